#pragma once

namespace platform
{
    // Makes Xlib safe to use from every thread of the process (XInitThreads) and installs the process's X error
    // handler: an error on one of the platform's own window connections (start-up screen, progress windows) ends
    // that window, every other error goes to the handler it replaced. Call first in main, before SDL starts and
    // before any other Xlib call; later calls do nothing.
    void setUpX11();
}
