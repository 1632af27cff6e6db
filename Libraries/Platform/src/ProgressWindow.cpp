#include "platform/ProgressWindow.h"

#include "X11Surface.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/Xft/Xft.h>

#include <poll.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace platform
{
    namespace
    {
        using Clock = std::chrono::steady_clock;

        constexpr std::uint32_t faceColour = 0xF0F0F0;
        constexpr std::uint32_t textColour = 0x000000;
        constexpr std::uint32_t greyTextColour = 0x838383;
        constexpr std::uint32_t trackColour = 0xE6E6E6;
        constexpr std::uint32_t trackBorder = 0xBCBCBC;
        constexpr std::uint32_t barColour = 0x06B025;
        constexpr std::uint32_t buttonColour = 0xE1E1E1;
        constexpr std::uint32_t buttonHover = 0xE5F1FB;
        constexpr std::uint32_t buttonBorder = 0xADADAD;
        constexpr std::uint32_t buttonBorderHover = 0x0078D7;
        constexpr std::uint32_t disabledColour = 0xCCCCCC;
        // Width of the marquee's block, and its move per step, in pixels.
        constexpr int marqueeBlock = 96;
        constexpr int marqueeMove = 8;

        bool inside(const ProgressWindow::Rect& r, int x, int y)
        {
            return x >= r.x && y >= r.y && x < r.x + r.width && y < r.y + r.height;
        }

        std::vector<std::string> splitLines(const std::string& text)
        {
            std::vector<std::string> lines(1);
            for (std::size_t i = 0; i < text.size(); ++i)
            {
                if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                    continue;
                if (text[i] == '\n' || text[i] == '\r')
                    lines.emplace_back();
                else
                    lines.back() += text[i];
            }
            return lines;
        }
    }

    struct ProgressWindow::Impl : x11::Surface
    {
        XftFont* font = nullptr;
        Atom deleteAtom = 0;
        Layout layout;
        std::string text;
        int position = 0;
        int range = 1;
        bool marquee = false;
        int marqueeStepMs = 70;
        int marqueeSteps = 0;
        Clock::time_point nextMarqueeStep;
        bool buttonEnabled = true;
        bool hover = false;
        bool pressed = false;
        bool dirty = true;

        unsigned long pixel(std::uint32_t rgb) const
        {
            // TrueColor visuals of 24 bits and up: the value is the pixel.
            return rgb;
        }
        void fill(const Rect& r, std::uint32_t rgb)
        {
            XSetForeground(display, gc, pixel(rgb));
            XFillRectangle(display, back, gc, r.x, r.y, unsigned(std::max(0, r.width)), unsigned(std::max(0, r.height)));
        }
        void frame(const Rect& r, std::uint32_t rgb)
        {
            XSetForeground(display, gc, pixel(rgb));
            XDrawRectangle(display, back, gc, r.x, r.y, unsigned(std::max(0, r.width - 1)),
                           unsigned(std::max(0, r.height - 1)));
        }
        int measure(const std::string& t) const
        {
            XGlyphInfo info;
            XftTextExtentsUtf8(display, font, reinterpret_cast<const FcChar8*>(t.data()), int(t.size()), &info);
            return int(info.xOff);
        }
        void drawString(const std::string& t, int x, int baseline, std::uint32_t rgb, const Rect& clipTo)
        {
            if (t.empty())
                return;
            XRenderColor c;
            c.red = std::uint16_t(((rgb >> 16) & 0xFF) * 257);
            c.green = std::uint16_t(((rgb >> 8) & 0xFF) * 257);
            c.blue = std::uint16_t((rgb & 0xFF) * 257);
            c.alpha = 0xFFFF;
            const int screen = DefaultScreen(display);
            XftColor colour;
            XftColorAllocValue(display, DefaultVisual(display, screen), DefaultColormap(display, screen), &c, &colour);
            XRectangle clip{short(clipTo.x), short(clipTo.y), static_cast<unsigned short>(std::max(0, clipTo.width)),
                            static_cast<unsigned short>(std::max(0, clipTo.height))};
            XftDrawSetClipRectangles(draw, 0, 0, &clip, 1);
            XftDrawStringUtf8(draw, &colour, font, x, baseline, reinterpret_cast<const FcChar8*>(t.data()),
                              int(t.size()));
            XftDrawSetClip(draw, nullptr);
            XftColorFree(display, DefaultVisual(display, screen), DefaultColormap(display, screen), &colour);
        }
    };

    ProgressWindow::ProgressWindow() : impl(std::make_unique<Impl>()) {}

    ProgressWindow::~ProgressWindow() { destroy(); }

    bool ProgressWindow::create(const std::string& title, const Layout& layout)
    {
        destroy();
        Impl& s = *impl;
        s.layout = layout;
        if (!s.open(x11::Connection::Progress))
            return false;
        const int screen = DefaultScreen(s.display);
        const Window root = RootWindow(s.display, screen);
        if (DefaultDepth(s.display, screen) < 24)
        {
            destroy();
            return false;
        }
        const int x = (DisplayWidth(s.display, screen) - layout.width) / 2;
        const int y = (DisplayHeight(s.display, screen) - layout.height) / 2;
        XSetWindowAttributes attributes{};
        attributes.background_pixel = faceColour;
        attributes.event_mask =
            ExposureMask | StructureNotifyMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask | LeaveWindowMask;
        s.window = XCreateWindow(s.display, root, x, y, unsigned(layout.width), unsigned(layout.height), 0,
                                 CopyFromParent, InputOutput, CopyFromParent, CWBackPixel | CWEventMask, &attributes);
        if (!s.window)
        {
            destroy();
            return false;
        }
        s.deleteAtom = s.describe(title, x, y, layout.width, layout.height);
        const bool buffered = s.makeBackBuffer(layout.width, layout.height);
        s.font = s.openTextFont();
        if (!buffered || !s.font)
        {
            destroy();
            return false;
        }
        XMapRaised(s.display, s.window);
        // An error on the way (the server refused a request) leaves no window.
        if (!s.check())
        {
            destroy();
            return false;
        }
        s.dirty = true;
        return true;
    }

    void ProgressWindow::destroy()
    {
        Impl& s = *impl;
        if (!s.display)
            return;
        s.closeFont(s.font);
        s.close();
        s = Impl{};
    }

    bool ProgressWindow::created() const { return impl->window != 0; }

    void ProgressWindow::redraw()
    {
        Impl& s = *impl;
        if (!s.window || s.failed())
            return;
        const auto xft = x11::lockXft();
        const Layout& l = s.layout;
        s.fill({0, 0, l.width, l.height}, faceColour);

        const int lineHeight = s.font->ascent + s.font->descent + 1;
        int baseline = l.text.y + s.font->ascent;
        for (const std::string& line : splitLines(s.text))
        {
            if (baseline - s.font->ascent >= l.text.y + l.text.height)
                break;
            s.drawString(line, l.text.x, baseline, textColour, l.text);
            baseline += lineHeight;
        }

        s.fill(l.bar, trackColour);
        s.frame(l.bar, trackBorder);
        const Rect inner{l.bar.x + 1, l.bar.y + 1, l.bar.width - 2, l.bar.height - 2};
        if (s.marquee)
        {
            const int travel = inner.width + marqueeBlock;
            const int offset = (s.marqueeSteps * marqueeMove) % travel - marqueeBlock;
            const int left = std::max(inner.x, inner.x + offset);
            const int right = std::min(inner.x + inner.width, inner.x + offset + marqueeBlock);
            if (right > left)
                s.fill({left, inner.y, right - left, inner.height}, barColour);
        }
        else if (s.range > 0)
        {
            const int filled = int(double(inner.width) * std::clamp(s.position, 0, s.range) / s.range);
            s.fill({inner.x, inner.y, filled, inner.height}, barColour);
        }

        const bool lit = s.buttonEnabled && s.hover;
        s.fill(l.button, !s.buttonEnabled ? faceColour : lit ? buttonHover : buttonColour);
        s.frame(l.button, !s.buttonEnabled ? disabledColour : lit ? buttonBorderHover : buttonBorder);
        const int labelWidth = s.measure(l.buttonLabel);
        s.drawString(l.buttonLabel, l.button.x + (l.button.width - labelWidth) / 2,
                     l.button.y + (l.button.height - (s.font->ascent + s.font->descent)) / 2 + s.font->ascent,
                     s.buttonEnabled ? textColour : greyTextColour, l.button);

        XCopyArea(s.display, s.back, s.window, s.gc, 0, 0, unsigned(l.width), unsigned(l.height), 0, 0);
        XFlush(s.display);
        s.dirty = false;
    }

    ProgressWindow::Event ProgressWindow::wait(int timeoutMs, int wakeFd)
    {
        Impl& s = *impl;
        if (!s.display)
            return Event::Closed;
        const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(std::max(0, timeoutMs));
        for (;;)
        {
            // An X error, or the loss of the connection, ends the window (never the process).
            if (s.failed())
                return Event::Closed;
            while (XPending(s.display) > 0)
            {
                XEvent event;
                XNextEvent(s.display, &event);
                if (event.xany.window != s.window)
                    continue;
                switch (event.type)
                {
                case Expose:
                    if (event.xexpose.count == 0)
                        s.dirty = true;
                    break;
                case DestroyNotify:
                    return Event::Closed;
                case ClientMessage:
                    if (Atom(event.xclient.data.l[0]) == s.deleteAtom)
                        return Event::CloseRequested;
                    break;
                case MotionNotify: {
                    const bool over = inside(s.layout.button, event.xmotion.x, event.xmotion.y);
                    if (over != s.hover)
                    {
                        s.hover = over;
                        s.dirty = true;
                    }
                    break;
                }
                case LeaveNotify:
                    if (s.hover)
                    {
                        s.hover = false;
                        s.dirty = true;
                    }
                    break;
                case ButtonPress:
                    if (event.xbutton.button == Button1)
                        s.pressed = s.buttonEnabled && inside(s.layout.button, event.xbutton.x, event.xbutton.y);
                    break;
                case ButtonRelease:
                    if (event.xbutton.button == Button1)
                    {
                        const bool click =
                            s.pressed && s.buttonEnabled && inside(s.layout.button, event.xbutton.x, event.xbutton.y);
                        s.pressed = false;
                        if (click)
                            return Event::ButtonPressed;
                    }
                    break;
                default:
                    break;
                }
            }
            const Clock::time_point now = Clock::now();
            if (s.marquee && now >= s.nextMarqueeStep)
            {
                ++s.marqueeSteps;
                s.nextMarqueeStep = now + std::chrono::milliseconds(s.marqueeStepMs);
                s.dirty = true;
            }
            if (s.dirty)
                redraw();
            if (now >= deadline)
                return Event::Timeout;
            Clock::time_point until = deadline;
            if (s.marquee)
                until = std::min(until, s.nextMarqueeStep);
            const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(until - now).count() + 1;
            pollfd fds[2] = {{ConnectionNumber(s.display), POLLIN, 0}, {wakeFd, POLLIN, 0}};
            if (poll(fds, wakeFd >= 0 ? 2 : 1, int(ms)) > 0 && wakeFd >= 0 && (fds[1].revents & POLLIN))
                return Event::Wake;
        }
    }

    void ProgressWindow::setText(const std::string& text)
    {
        if (impl->text != text)
        {
            impl->text = text;
            impl->dirty = true;
        }
    }

    void ProgressWindow::setPosition(int position, int range)
    {
        if (impl->position != position || impl->range != range)
        {
            impl->position = position;
            impl->range = range;
            impl->dirty = true;
        }
    }

    void ProgressWindow::setMarquee(bool on, int stepMs)
    {
        Impl& s = *impl;
        s.marqueeStepMs = std::max(1, stepMs);
        if (s.marquee == on)
            return;
        s.marquee = on;
        s.marqueeSteps = 0;
        s.nextMarqueeStep = Clock::now() + std::chrono::milliseconds(s.marqueeStepMs);
        s.dirty = true;
    }

    void ProgressWindow::setButtonEnabled(bool enabled)
    {
        if (impl->buttonEnabled != enabled)
        {
            impl->buttonEnabled = enabled;
            impl->pressed = impl->pressed && enabled;
            impl->dirty = true;
        }
    }

    const std::string& ProgressWindow::text() const { return impl->text; }
    bool ProgressWindow::marquee() const { return impl->marquee; }
    int ProgressWindow::marqueeSteps() const { return impl->marqueeSteps; }
    int ProgressWindow::position() const { return impl->position; }
    bool ProgressWindow::buttonEnabled() const { return impl->buttonEnabled; }
    std::string ProgressWindow::failure() const
    {
        return impl->display && impl->failed() ? x11::lastError(impl->display) : std::string();
    }
    unsigned long ProgressWindow::nativeHandle() const { return impl->window; }
}
