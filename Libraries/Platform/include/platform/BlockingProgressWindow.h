#pragma once

#include <memory>
#include <string>

namespace platform
{
    // A small top-level window of text lines and 0-100 bars for the main thread
    // while it blocks on long work: every change is drawn at once (on the
    // screen when the call returns), and the events that arrived since
    // (exposure, the window manager's close) are handled on the next call. A
    // close asked by the window manager is ignored. The windows share one X11
    // connection of their own, opened on first use; an X error on it ends the
    // window, never the process.
    class BlockingProgressWindow
    {
    public:
        // The line slots; each has a label and a bar below it.
        static constexpr int maxLines = 2;

        BlockingProgressWindow();
        ~BlockingProgressWindow();
        BlockingProgressWindow(const BlockingProgressWindow&) = delete;
        BlockingProgressWindow& operator=(const BlockingProgressWindow&) = delete;

        // The size of the default screen, or false without a display.
        static bool screenSize(int& width, int& height);

        // Maps a window with a caption (no sizing) at the position and size and
        // waits briefly for it to be shown; false on failure (nothing left open).
        bool create(const std::string& title, int x, int y, int width, int height);
        // Closes the window; nothing when not created.
        void destroy();
        bool created() const;

        void setTitle(const std::string& title);
        // Keeps the position, changes the size.
        void resize(int width, int height);
        // A line's label (UTF-8) at its box and its bar's box; `shown` false hides both.
        void setLabel(int line, const std::string& text, int x, int y, int width, int height);
        void setBar(int line, int position, int x, int y, int width, int height);
        void showLine(int line, bool shown);
        // Draws the whole window now.
        void paint();

        // The X11 window id (0 when not created), for tests that look for it.
        unsigned long windowId() const;

    private:
        struct Impl;
        std::unique_ptr<Impl> impl;
    };
}
