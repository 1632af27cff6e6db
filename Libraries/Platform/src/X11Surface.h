#pragma once

#include <X11/Xlib.h>
#include <X11/Xft/Xft.h>

#include <mutex>
#include <string>

namespace platform::x11
{
    // The platform's own window connections, one per kind, each used by one thread at a time. A connection is
    // opened on first use and kept for the process: Xft and Xrender keep state per connection that a closed one
    // leaves behind, and a new connection at the same address would meet it (a wrong request code, then Xlib's
    // default handler ends the process).
    enum class Connection { Splash, Progress, BlockingProgress };

    // The kind's connection (null when no X server answers); one that an I/O error ended is replaced by a new one.
    Display* connection(Connection kind);
    // The X errors the server reported on the connection so far (counted, not fatal).
    unsigned errorCount(Display* display);
    // Whether an I/O error ended the connection (the server went away or dropped it).
    bool connectionLost(Display* display);
    // The last error on the connection as the log shows it, empty when none.
    std::string lastError(Display* display);

    // Held around every Xft call: Xft keeps its list of connections in globals without a lock of its own, and
    // the start-up screen, the progress windows and the main thread's windows draw text on threads of their own.
    std::unique_lock<std::recursive_mutex> lockXft();

    // A window of its own connection drawn through a back buffer: the parts
    // the start-up screen and the progress windows share.
    struct Surface
    {
        Display* display = nullptr;
        Window window = 0;
        Pixmap back = 0;
        GC gc = nullptr;
        XftDraw* draw = nullptr;
        // The connection's error count when the window was made.
        unsigned errorsAtStart = 0;

        // Takes the kind's connection; false when there is none.
        bool open(Connection kind);
        // Whether an X error or the loss of the connection since `open` ended the window.
        bool failed() const;
        // Title (also as UTF-8 _NET_WM_NAME), fixed size hints at (x, y) and
        // the close box's WM_DELETE_WINDOW protocol; returns that protocol's atom.
        Atom describe(const std::string& title, int x, int y, int width, int height);
        // The back buffer, its graphics context and Xft drawable; false when one is missing.
        bool makeBackBuffer(int width, int height);
        // Frees the back buffer, its context and drawable.
        void freeBackBuffer();
        // The progress windows' text font: DejaVu Sans of 12 pixels, else "sans-9"; null when neither opens.
        XftFont* openTextFont() const;
        // Closes a font opened on the connection (null: nothing); a lost connection took it already.
        void closeFont(XftFont* font) const;
        // A round trip; false when it brought an error (or the connection is lost).
        bool check();
        // Frees what exists and destroys the window; the connection stays for the next window, with the events
        // still queued for this one dropped. Fonts go first (the caller's).
        void close();
    };
}
