#pragma once

#include <memory>
#include <string>

namespace platform
{
    // A small fixed-size top-level window with a status text, a progress bar
    // and one push button, through the process's connection for these windows
    // (kept between windows), used from the thread that creates it. The close
    // box asks through CloseRequested and never closes the window by itself;
    // an X error on the connection ends the window (Closed), never the process.
    class ProgressWindow
    {
    public:
        struct Rect
        {
            int x = 0, y = 0, width = 0, height = 0;
        };
        struct Layout
        {
            int width = 0, height = 0;
            Rect text;
            Rect bar;
            Rect button;
            std::string buttonLabel;
        };
        enum class Event { Timeout, Wake, ButtonPressed, CloseRequested, Closed };

        ProgressWindow();
        ~ProgressWindow();
        ProgressWindow(const ProgressWindow&) = delete;
        ProgressWindow& operator=(const ProgressWindow&) = delete;

        // Shows the window (centred on the screen); false, with nothing left
        // open, on failure (no X server, or one that refused a request).
        bool create(const std::string& title, const Layout& layout);
        void destroy();
        bool created() const;

        // Waits at most `timeoutMs` for input, drawing as needed and stepping
        // the marquee; Wake when the caller's descriptor `wakeFd` became readable;
        // Closed when the window is gone (destroyed by another client, or ended
        // by an X error: failure() then says which).
        Event wait(int timeoutMs, int wakeFd = -1);

        // UTF-8 text; "\r\n" or "\n" break lines.
        void setText(const std::string& text);
        // A bar from 0 to `range` filled to `position`.
        void setPosition(int position, int range);
        // A block moving along the bar by one step every `stepMs` while on.
        void setMarquee(bool on, int stepMs);
        void setButtonEnabled(bool enabled);

        const std::string& text() const;
        bool marquee() const;
        // Moves made by the marquee since it started.
        int marqueeSteps() const;
        int position() const;
        bool buttonEnabled() const;
        // The X error (or lost connection) that ended the window, empty when none did.
        std::string failure() const;
        // The X11 window id (0 when none), for tests that look for it.
        unsigned long nativeHandle() const;

    private:
        struct Impl;
        std::unique_ptr<Impl> impl;
        void redraw();
    };
}
