#pragma once

#include <vector>

namespace platform
{
    // Puts a PNG image on the system clipboard: the "CLIPBOARD" selection,
    // owned on a connection and thread of its own, answers "TARGETS" and
    // "image/png" until another program takes it. Returns false when there is
    // no display or the selection could not be owned.
    bool setClipboardImage(const std::vector<unsigned char>& png);

    // Whether this process still owns the clipboard.
    bool ownsClipboard();

    // Hands the image to a running clipboard manager (when there is one and
    // the clipboard is still ours) and stops serving; also run at exit.
    void releaseClipboard();
}
