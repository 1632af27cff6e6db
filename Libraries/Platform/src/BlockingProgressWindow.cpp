/*
 * Shows a small X11 window of text lines with percentage bars, drawn entirely inside the caller's
 * own calls: no thread or event loop runs here. The line setters store their values in Impl and
 * then call paint, which redraws everything into a back buffer, copies it to the window and reads
 * the events that have piled up. Between calls an uncovered window therefore stays undrawn. An X
 * error makes the next paint destroy the window, after which the setters go on storing values
 * without drawing.
 */
#include "platform/BlockingProgressWindow.h"

#include "X11Surface.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>

namespace platform
{
    namespace
    {
        // Colours are 0xRRGGBB. fill hands them to X unconverted as pixel values, which relies on
        // a visual with red in the top byte and eight bits a channel.
        constexpr unsigned long windowColour = 0xFFFFFF;
        constexpr unsigned long textColour = 0x000000;
        constexpr unsigned long troughColour = 0xE6E6E6;
        constexpr unsigned long troughBorder = 0xBCBCBC;
        constexpr unsigned long barColour = 0x06B025;

        // Pixels from the window's top left corner. Sizes may be zero or negative: the drawing
        // code clamps them or skips the box.
        struct Box
        {
            int x = 0, y = 0, width = 0, height = 0;
        };

        // One text with its bar. It starts hidden, and its empty bar box keeps paint from drawing
        // a bar until setBar gives it a size.
        struct Line
        {
            bool shown = false;
            std::string text;
            Box label;
            // Percent filled; setBar keeps it within 0 to 100, so the filled part cannot run past
            // the trough.
            int position = 0;
            Box bar;
        };
    }

    // All the state of one window. destroy replaces it as a whole, so a new field needs a default
    // that means "no window".
    struct BlockingProgressWindow::Impl
    {
        x11::Surface surface;
        XftFont* font = nullptr;
        int width = 0, height = 0;
        Line lines[maxLines];

        void fill(const Box& box, unsigned long rgb)
        {
            // Draws to the back buffer only; nothing shows until paint copies it. The clamp
            // matters because a negative width turned unsigned would become a huge one.
            XSetForeground(surface.display, surface.gc, rgb);
            XFillRectangle(surface.display, surface.back, surface.gc, box.x, box.y, unsigned(std::max(0, box.width)),
                           unsigned(std::max(0, box.height)));
        }

        void text(const Box& box, const std::string& utf8)
        {
            // Without a font the texts are skipped while the bars are still drawn.
            if (!surface.draw || !font || utf8.empty())
                return;
            const auto xft = x11::lockXft();
            Display* display = surface.display;
            const int screen = DefaultScreen(display);
            // Xft wants 16 bits a channel: multiplying by 257 repeats the byte, so 0xFF becomes
            // 0xFFFF and 0x80 becomes 0x8080.
            XRenderColor c{std::uint16_t(((textColour >> 16) & 0xFF) * 257),
                           std::uint16_t(((textColour >> 8) & 0xFF) * 257), std::uint16_t((textColour & 0xFF) * 257),
                           0xFFFF};
            XftColor colour;
            XftColorAllocValue(display, DefaultVisual(display, screen), DefaultColormap(display, screen), &c, &colour);
            XRectangle clip{short(box.x), short(box.y), static_cast<unsigned short>(std::max(0, box.width)),
                            static_cast<unsigned short>(std::max(0, box.height))};
            // Text is neither wrapped nor shortened; what reaches beyond the box is cut off here.
            XftDrawSetClipRectangles(surface.draw, 0, 0, &clip, 1);
            // The first row of text starts at the box's top, as a static control draws it.
            XftDrawStringUtf8(surface.draw, &colour, font, box.x, box.y + font->ascent,
                              reinterpret_cast<const FcChar8*>(utf8.data()), int(utf8.size()));
            // The draw object is shared by all the lines, so a clip left behind would cut the next
            // text to this box.
            XftDrawSetClip(surface.draw, nullptr);
            XftColorFree(display, DefaultVisual(display, screen), DefaultColormap(display, screen), &colour);
        }

        // A back buffer of the window's current size in place of the old one.
        bool remakeBackBuffer()
        {
            // X refuses a pixmap with a zero side, hence at least one pixel each way. width and
            // height must hold the new size before this is called.
            surface.freeBackBuffer();
            return surface.makeBackBuffer(std::max(1, width), std::max(1, height));
        }
    };

    BlockingProgressWindow::BlockingProgressWindow() : impl(std::make_unique<Impl>()) {}

    BlockingProgressWindow::~BlockingProgressWindow() { destroy(); }

    bool BlockingProgressWindow::screenSize(int& width, int& height)
    {
        // Needs the connection but no window, so a caller can work out a position before create.
        // On failure the two outputs are left untouched.
        Display* display = x11::connection(x11::Connection::BlockingProgress);
        if (!display || x11::connectionLost(display))
            return false;
        width = DisplayWidth(display, DefaultScreen(display));
        height = DisplayHeight(display, DefaultScreen(display));
        return true;
    }

    bool BlockingProgressWindow::create(const std::string& title, int x, int y, int width, int height)
    {
        // A second create replaces the window, and the lines of the old one go with it. Lines set
        // while no surface was open are kept, since destroy then returns early.
        destroy();
        Impl& s = *impl;
        x11::Surface& w = s.surface;
        if (!w.open(x11::Connection::BlockingProgress))
            return false;
        const int screen = DefaultScreen(w.display);
        s.width = width;
        s.height = height;
        XSetWindowAttributes attributes{};
        attributes.background_pixel = windowColour;
        // Exposure events drive both the wait at the end of this method and the recopying in
        // paint.
        attributes.event_mask = ExposureMask | StructureNotifyMask;
        w.window = XCreateWindow(w.display, RootWindow(w.display, screen), x, y, unsigned(std::max(1, width)),
                                 unsigned(std::max(1, height)), 0, CopyFromParent, InputOutput, CopyFromParent,
                                 CWBackPixel | CWEventMask, &attributes);
        if (!w.window)
        {
            destroy();
            return false;
        }
        // A caption without sizing; the close box's request is read and ignored.
        w.describe(title, x, y, width, height);
        const Atom type = XInternAtom(w.display, "_NET_WM_WINDOW_TYPE", False);
        const Atom dialog = XInternAtom(w.display, "_NET_WM_WINDOW_TYPE_DIALOG", False);
        XChangeProperty(w.display, w.window, type, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&dialog), 1);
        // The result is looked at only after the font is opened; destroy then releases whatever
        // was made.
        const bool buffered = w.makeBackBuffer(std::max(1, width), std::max(1, height));
        s.font = w.openTextFont();
        if (!buffered)
        {
            destroy();
            return false;
        }
        XMapRaised(w.display, w.window);
        // Repeats the position after mapping, as a window manager may have chosen its own place
        // for the new window.
        XMoveWindow(w.display, w.window, x, y);
        // An error on the way (the server refused a request) leaves no window.
        if (!w.check())
        {
            destroy();
            return false;
        }
        // The first drawing must not go to a window that is not on the screen
        // yet: wait (briefly) for its first exposure.
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
        XEvent event;
        while (!XCheckTypedWindowEvent(w.display, w.window, Expose, &event))
        {
            // The time left is worked out anew on each pass, so other events waking the poll
            // cannot stretch the wait beyond 500 ms. Running out of time is no failure: create
            // still returns true.
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                break;
            // XCheckTypedWindowEvent has flushed the requests when it finds nothing, so the map
            // request is on its way before this sleep. It leaves events of other types queued for
            // paint.
            pollfd fd{ConnectionNumber(w.display), POLLIN, 0};
            ::poll(&fd, 1, int(left.count()));
        }
        return true;
    }

    void BlockingProgressWindow::destroy()
    {
        // A null display means nothing is open, which makes repeated calls and the destructor
        // harmless.
        Impl& s = *impl;
        if (!s.surface.display)
            return;
        x11::Surface& w = s.surface;
        // The font goes first, while the surface still has its connection.
        w.closeFont(s.font);
        w.close();
        // Resets the object in place, so references to it such as those in paint stay valid and
        // now show no window.
        s = Impl{};
    }

    // Can turn false without a call to destroy by the owner, once paint has met an X error.
    bool BlockingProgressWindow::created() const { return impl->surface.window != 0; }

    unsigned long BlockingProgressWindow::windowId() const { return impl->surface.window; }

    void BlockingProgressWindow::setTitle(const std::string& title)
    {
        x11::Surface& w = impl->surface;
        if (!w.window || w.failed())
            return;
        // XStoreName sets the older WM_NAME property; window managers that know _NET_WM_NAME
        // prefer that one, which is declared as UTF-8.
        XStoreName(w.display, w.window, title.c_str());
        const Atom utf8 = XInternAtom(w.display, "UTF8_STRING", False);
        XChangeProperty(w.display, w.window, XInternAtom(w.display, "_NET_WM_NAME", False), utf8, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(title.data()), int(title.size()));
        // No paint follows here, so the requests would otherwise wait in Xlib's buffer.
        XFlush(w.display);
    }

    void BlockingProgressWindow::resize(int width, int height)
    {
        Impl& s = *impl;
        x11::Surface& w = s.surface;
        if (!w.window || w.failed())
            return;
        s.width = width;
        s.height = height;
        XSizeHints hints{};
        // Equal minimum and maximum sizes keep the user from resizing the window. They must change
        // along with the size, or a window manager could hold it to the old one.
        hints.flags = PSize | PMinSize | PMaxSize;
        hints.width = hints.min_width = hints.max_width = width;
        hints.height = hints.min_height = hints.max_height = height;
        XSetWMNormalHints(w.display, w.window, &hints);
        XResizeWindow(w.display, w.window, unsigned(std::max(1, width)), unsigned(std::max(1, height)));
        // The labels and bars keep their boxes; the caller moves them with setLabel and setBar.
        s.remakeBackBuffer();
        paint();
    }

    void BlockingProgressWindow::setLabel(int line, const std::string& text, int x, int y, int width, int height)
    {
        if (line < 0 || line >= maxLines)
            return;
        // Stored even while the line is hidden or no window exists, and drawn once both allow it.
        Line& l = impl->lines[line];
        l.text = text;
        l.label = {x, y, width, height};
        paint();
    }

    void BlockingProgressWindow::setBar(int line, int position, int x, int y, int width, int height)
    {
        if (line < 0 || line >= maxLines)
            return;
        Line& l = impl->lines[line];
        // Out-of-range values are pulled to the nearest end: 130 is drawn as 100, -5 as 0.
        l.position = std::clamp(position, 0, 100);
        l.bar = {x, y, width, height};
        paint();
    }

    void BlockingProgressWindow::showLine(int line, bool shown)
    {
        if (line < 0 || line >= maxLines)
            return;
        // Hiding keeps the text, the position and both boxes, so showing the line again brings
        // them back.
        impl->lines[line].shown = shown;
        paint();
    }

    void BlockingProgressWindow::paint()
    {
        Impl& s = *impl;
        x11::Surface& w = s.surface;
        // An X error, or the loss of the connection, ends the window (never the process).
        if (w.window && w.failed())
            destroy();
        // Also catches the case just above: destroy has reset the surface that w refers to.
        if (!w.window || !w.draw)
            return;
        // Each paint starts from an empty background, which is what removes hidden lines and old
        // text.
        s.fill({0, 0, s.width, s.height}, windowColour);
        for (const Line& line : s.lines)
        {
            if (!line.shown)
                continue;
            s.text(line.label, line.text);
            const Box& bar = line.bar;
            // The border takes one pixel on each side, so a box of two pixels or less has no
            // inside to fill.
            if (bar.width <= 2 || bar.height <= 2)
                continue;
            s.fill(bar, troughBorder);
            s.fill({bar.x + 1, bar.y + 1, bar.width - 2, bar.height - 2}, troughColour);
            // Scaled to the inside of the border and rounded down: a bar 202 wide at 50 gives 200
            // * 50 / 100 = 100 pixels, one 52 wide at 1 gives 0.
            const int filled = (bar.width - 2) * line.position / 100;
            s.fill({bar.x + 1, bar.y + 1, filled, bar.height - 2}, barColour);
        }
        XCopyArea(w.display, w.back, w.window, w.gc, 0, 0, unsigned(s.width), unsigned(s.height), 0, 0);
        // What arrived since the last call: an exposure is drawn again, a close request is ignored.
        while (XPending(w.display) > 0)
        {
            XEvent event;
            XNextEvent(w.display, &event);
            // A count of zero marks the last of a run of exposures, so one copy of the finished
            // back buffer serves them all.
            if (event.xany.window == w.window && event.type == Expose && event.xexpose.count == 0)
                XCopyArea(w.display, w.back, w.window, w.gc, 0, 0, unsigned(s.width), unsigned(s.height), 0, 0);
        }
        // A round trip: what was drawn is on the screen when the call returns.
        XSync(w.display, False);
    }
}
