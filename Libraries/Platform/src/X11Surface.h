#pragma once

#include <X11/Xlib.h>
#include <X11/Xft/Xft.h>

#include <string>

namespace platform::x11
{
    // A window of its own connection drawn through a back buffer: the parts
    // the start-up screen and the progress window share.
    struct Surface
    {
        Display* display = nullptr;
        Window window = 0;
        Pixmap back = 0;
        GC gc = nullptr;
        XftDraw* draw = nullptr;

        // Title (also as UTF-8 _NET_WM_NAME), fixed size hints at (x, y) and
        // the close box's WM_DELETE_WINDOW protocol; returns that protocol's atom.
        Atom describe(const std::string& title, int x, int y, int width, int height);
        // The back buffer, its graphics context and Xft drawable; false when one is missing.
        bool makeBackBuffer(int width, int height);
        // Frees what exists and closes the connection; fonts go first (the caller's).
        void close();
    };
}
