#include "X11Surface.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

namespace platform::x11
{
    Atom Surface::describe(const std::string& title, int x, int y, int width, int height)
    {
        XStoreName(display, window, title.c_str());
        const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
        XChangeProperty(display, window, XInternAtom(display, "_NET_WM_NAME", False), utf8, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(title.c_str()), int(title.size()));
        XSizeHints hints{};
        hints.flags = PPosition | PSize | PMinSize | PMaxSize;
        hints.x = x;
        hints.y = y;
        hints.width = hints.min_width = hints.max_width = width;
        hints.height = hints.min_height = hints.max_height = height;
        XSetWMNormalHints(display, window, &hints);
        Atom deleteAtom = XInternAtom(display, "WM_DELETE_WINDOW", False);
        XSetWMProtocols(display, window, &deleteAtom, 1);
        return deleteAtom;
    }

    bool Surface::makeBackBuffer(int width, int height)
    {
        const int screen = DefaultScreen(display);
        back = XCreatePixmap(display, window, unsigned(width), unsigned(height), unsigned(DefaultDepth(display, screen)));
        gc = XCreateGC(display, back, 0, nullptr);
        draw = XftDrawCreate(display, back, DefaultVisual(display, screen), DefaultColormap(display, screen));
        return back && gc && draw;
    }

    void Surface::close()
    {
        if (!display)
            return;
        if (draw)
            XftDrawDestroy(draw);
        if (gc)
            XFreeGC(display, gc);
        if (back)
            XFreePixmap(display, back);
        if (window)
            XDestroyWindow(display, window);
        XCloseDisplay(display);
        *this = Surface{};
    }
}
