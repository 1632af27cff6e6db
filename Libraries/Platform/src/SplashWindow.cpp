#include "platform/SplashWindow.h"

#include "X11Surface.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/Xft/Xft.h>
#include <X11/extensions/Xrandr.h>

#include <poll.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace platform
{
    namespace
    {
        XRenderColor renderColour(std::uint32_t rgb)
        {
            XRenderColor c;
            c.red = std::uint16_t(((rgb >> 16) & 0xFF) * 257);
            c.green = std::uint16_t(((rgb >> 8) & 0xFF) * 257);
            c.blue = std::uint16_t((rgb & 0xFF) * 257);
            c.alpha = 0xFFFF;
            return c;
        }

        // The monitor holding the point, else the first; the whole screen without RandR.
        void monitorUnderPointer(Display* display, Window root, int& mx, int& my, int& mw, int& mh)
        {
            mx = 0;
            my = 0;
            mw = DisplayWidth(display, DefaultScreen(display));
            mh = DisplayHeight(display, DefaultScreen(display));
            Window rootReturn, child;
            int px = 0, py = 0, wx, wy;
            unsigned int mask;
            XQueryPointer(display, root, &rootReturn, &child, &px, &py, &wx, &wy, &mask);
            int count = 0;
            XRRMonitorInfo* monitors = XRRGetMonitors(display, root, True, &count);
            if (!monitors)
                return;
            int chosen = count > 0 ? 0 : -1;
            for (int i = 0; i < count; ++i)
                if (px >= monitors[i].x && px < monitors[i].x + monitors[i].width && py >= monitors[i].y &&
                    py < monitors[i].y + monitors[i].height)
                    chosen = i;
            if (chosen >= 0)
            {
                mx = monitors[chosen].x;
                my = monitors[chosen].y;
                mw = monitors[chosen].width;
                mh = monitors[chosen].height;
            }
            XRRFreeMonitors(monitors);
        }
    }

    struct SplashWindow::Impl : x11::Surface
    {
        Atom deleteAtom = 0;
        std::vector<XftFont*> fonts;
        int x = 0, y = 0, width = 0, height = 0;
    };

    SplashWindow::SplashWindow() : impl(std::make_unique<Impl>()) {}

    SplashWindow::~SplashWindow() { destroy(); }

    bool SplashWindow::create(const std::string& title, int width, int height)
    {
        destroy();
        Impl& s = *impl;
        if (!s.open(x11::Connection::Splash))
            return false;
        const int screen = DefaultScreen(s.display);
        const Window root = RootWindow(s.display, screen);
        int mx, my, mw, mh;
        monitorUnderPointer(s.display, root, mx, my, mw, mh);
        s.width = width;
        s.height = height;
        s.x = mx + (mw - width) / 2;
        s.y = my + (mh - height) / 2;

        XSetWindowAttributes attributes{};
        attributes.background_pixel = BlackPixel(s.display, screen);
        attributes.event_mask = ExposureMask | StructureNotifyMask;
        s.window = XCreateWindow(s.display, root, s.x, s.y, unsigned(width), unsigned(height), 1,
                                 CopyFromParent, InputOutput, CopyFromParent, CWBackPixel | CWEventMask, &attributes);
        if (!s.window)
        {
            destroy();
            return false;
        }
        // No decorations (Motif hints: flags = decorations, decorations = none).
        const long motif[5] = {2, 0, 0, 0, 0};
        const Atom motifAtom = XInternAtom(s.display, "_MOTIF_WM_HINTS", False);
        XChangeProperty(s.display, s.window, motifAtom, motifAtom, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(motif), 5);
        const Atom type = XInternAtom(s.display, "_NET_WM_WINDOW_TYPE", False);
        const Atom splash = XInternAtom(s.display, "_NET_WM_WINDOW_TYPE_SPLASH", False);
        XChangeProperty(s.display, s.window, type, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&splash), 1);
        // The close button asks through WM_DELETE_WINDOW, which is answered by ignoring it.
        s.deleteAtom = s.describe(title, s.x, s.y, width, height);

        if (!s.makeBackBuffer(width, height))
        {
            destroy();
            return false;
        }
        XMapRaised(s.display, s.window);
        XMoveWindow(s.display, s.window, s.x, s.y);
        // An error on the way (the server refused a request) leaves no window.
        if (!s.check())
        {
            destroy();
            return false;
        }
        return true;
    }

    void SplashWindow::destroy()
    {
        Impl& s = *impl;
        if (!s.display)
            return;
        for (XftFont* font : s.fonts)
            s.closeFont(font);
        s.fonts.clear();
        s.close();
        s = Impl{};
    }

    bool SplashWindow::created() const { return impl->window != 0; }
    int SplashWindow::x() const { return impl->x; }
    int SplashWindow::y() const { return impl->y; }
    int SplashWindow::width() const { return impl->width; }
    int SplashWindow::height() const { return impl->height; }

    SplashWindow::Event SplashWindow::wait(int timeoutMs, int wakeFd)
    {
        Impl& s = *impl;
        // An X error, or the loss of the connection, ends the window (never the process).
        if (!s.display || s.failed())
            return Event::Closed;
        if (XPending(s.display) == 0)
        {
            pollfd fds[2] = {{ConnectionNumber(s.display), POLLIN, 0}, {wakeFd, POLLIN, 0}};
            if (poll(fds, wakeFd >= 0 ? 2 : 1, timeoutMs) <= 0)
                return Event::Timeout;
            if (wakeFd >= 0 && (fds[1].revents & POLLIN))
                return Event::Wake;
        }
        while (XPending(s.display) > 0)
        {
            XEvent event;
            XNextEvent(s.display, &event);
            if (event.xany.window != s.window)
                continue;
            if (event.type == Expose && event.xexpose.count == 0)
                return Event::Redraw;
            if (event.type == DestroyNotify)
                return Event::Closed;
        }
        return Event::Timeout;
    }

    int SplashWindow::loadFont(const std::string& family, double pixelSize, int weight, const std::string& fallbackFile)
    {
        Impl& s = *impl;
        if (!s.display || s.failed())
            return -1;
        const auto xft = x11::lockXft();
        const int xftWeight = weight >= 600 ? XFT_WEIGHT_DEMIBOLD : XFT_WEIGHT_MEDIUM - 20;
        XftFont* font = XftFontOpen(s.display, DefaultScreen(s.display), XFT_FAMILY, XftTypeString, family.c_str(),
                                    XFT_PIXEL_SIZE, XftTypeDouble, pixelSize, XFT_WEIGHT, XftTypeInteger, xftWeight,
                                    nullptr);
        if (!font && !fallbackFile.empty())
            font = XftFontOpen(s.display, DefaultScreen(s.display), XFT_FILE, XftTypeString, fallbackFile.c_str(),
                               XFT_PIXEL_SIZE, XftTypeDouble, pixelSize, nullptr);
        if (!font)
            return -1;
        s.fonts.push_back(font);
        return int(s.fonts.size()) - 1;
    }

    void SplashWindow::fill(int x, int y, int w, int h, std::uint32_t rgb)
    {
        Impl& s = *impl;
        if (!s.draw || s.failed())
            return;
        const auto xft = x11::lockXft();
        XftColor colour;
        XRenderColor c = renderColour(rgb);
        colour.color = c;
        XftColorAllocValue(s.display, DefaultVisual(s.display, DefaultScreen(s.display)),
                           DefaultColormap(s.display, DefaultScreen(s.display)), &c, &colour);
        XftDrawRect(s.draw, &colour, x, y, unsigned(std::max(0, w)), unsigned(std::max(0, h)));
        XftColorFree(s.display, DefaultVisual(s.display, DefaultScreen(s.display)),
                     DefaultColormap(s.display, DefaultScreen(s.display)), &colour);
    }

    void SplashWindow::drawImage(int x, int y, int w, int h, const std::uint8_t* rgba, std::uint32_t background)
    {
        Impl& s = *impl;
        if (!s.draw || !rgba || w <= 0 || h <= 0 || s.failed())
            return;
        const int screen = DefaultScreen(s.display);
        XImage* image = XCreateImage(s.display, DefaultVisual(s.display, screen), unsigned(DefaultDepth(s.display, screen)),
                                     ZPixmap, 0, nullptr, unsigned(w), unsigned(h), 32, 0);
        if (!image)
            return;
        image->data = static_cast<char*>(std::malloc(std::size_t(image->bytes_per_line) * std::size_t(h)));
        if (!image->data)
        {
            XDestroyImage(image);
            return;
        }
        const int br = int((background >> 16) & 0xFF), bg = int((background >> 8) & 0xFF), bb = int(background & 0xFF);
        for (int row = 0; row < h; ++row)
            for (int col = 0; col < w; ++col)
            {
                const std::uint8_t* p = rgba + (std::size_t(row) * std::size_t(w) + std::size_t(col)) * 4;
                const int a = p[3];
                const unsigned long r = unsigned((p[0] * a + br * (255 - a)) / 255);
                const unsigned long g = unsigned((p[1] * a + bg * (255 - a)) / 255);
                const unsigned long b = unsigned((p[2] * a + bb * (255 - a)) / 255);
                XPutPixel(image, col, row, (r << 16) | (g << 8) | b);
            }
        XPutImage(s.display, s.back, s.gc, image, 0, 0, x, y, unsigned(w), unsigned(h));
        XDestroyImage(image);
    }

    void SplashWindow::drawText(int font, const std::string& text, int left, int top, int right, int bottom,
                                std::uint32_t rgb, Align align, bool ellipsis)
    {
        Impl& s = *impl;
        if (!s.draw || font < 0 || font >= int(s.fonts.size()) || text.empty() || s.failed())
            return;
        const auto xft = x11::lockXft();
        XftFont* f = s.fonts[std::size_t(font)];
        auto measure = [&](const std::string& t) {
            XGlyphInfo info;
            XftTextExtentsUtf8(s.display, f, reinterpret_cast<const FcChar8*>(t.data()), int(t.size()), &info);
            return int(info.xOff);
        };
        std::string shown = text;
        const int room = right - left;
        if (ellipsis && measure(shown) > room)
        {
            const std::string dots = "\xE2\x80\xA6";
            while (!shown.empty() && measure(shown + dots) > room)
            {
                // Drop one UTF-8 character.
                std::size_t cut = shown.size() - 1;
                while (cut > 0 && (static_cast<unsigned char>(shown[cut]) & 0xC0) == 0x80)
                    --cut;
                shown.resize(cut);
            }
            shown += dots;
        }
        const int textWidth = measure(shown);
        int x = left;
        if (align == Align::Centre)
            x = left + (room - textWidth) / 2;
        else if (align == Align::Right)
            x = right - textWidth;
        const int y = top + (bottom - top - (f->ascent + f->descent)) / 2 + f->ascent;
        XftColor colour;
        XRenderColor c = renderColour(rgb);
        const int screen = DefaultScreen(s.display);
        XftColorAllocValue(s.display, DefaultVisual(s.display, screen), DefaultColormap(s.display, screen), &c, &colour);
        XRectangle clip{short(left), short(top), static_cast<unsigned short>(std::max(0, room)),
                        static_cast<unsigned short>(std::max(0, bottom - top))};
        XftDrawSetClipRectangles(s.draw, 0, 0, &clip, 1);
        XftDrawStringUtf8(s.draw, &colour, f, x, y, reinterpret_cast<const FcChar8*>(shown.data()), int(shown.size()));
        XftDrawSetClip(s.draw, nullptr);
        XftColorFree(s.display, DefaultVisual(s.display, screen), DefaultColormap(s.display, screen), &colour);
    }

    void SplashWindow::present()
    {
        Impl& s = *impl;
        if (!s.window || s.failed())
            return;
        XCopyArea(s.display, s.back, s.window, s.gc, 0, 0, unsigned(s.width), unsigned(s.height), 0, 0);
        XFlush(s.display);
    }
}
