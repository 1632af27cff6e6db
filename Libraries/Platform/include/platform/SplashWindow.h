#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace platform
{
    // A borderless window for a start-up screen, on the thread that creates it,
    // through the process's connection for it (kept between windows). Drawing
    // goes to a back buffer that `present` copies to the window in one step. An
    // X error on the connection ends the window (Closed), never the process.
    class SplashWindow
    {
    public:
        enum class Align { Left, Centre, Right };
        enum class Event { Timeout, Wake, Redraw, Closed };

        SplashWindow();
        ~SplashWindow();
        SplashWindow(const SplashWindow&) = delete;
        SplashWindow& operator=(const SplashWindow&) = delete;

        // Shows a window of the size, centred on the monitor under the pointer
        // (the first one when none); false on failure (no X server, or one that
        // refused a request).
        bool create(const std::string& title, int width, int height);
        // Closes the window; nothing when not created.
        void destroy();
        bool created() const;
        // The window's position on the screen after `create`.
        int x() const;
        int y() const;
        int width() const;
        int height() const;

        // Waits at most `timeoutMs` for the next thing to act on; Wake when the
        // descriptor `wakeFd` (an eventfd of the caller's, -1: none) became readable;
        // Closed when the window is gone or an X error ended it.
        Event wait(int timeoutMs, int wakeFd = -1);

        // Loads a font by family (fontconfig), pixel size and weight (400 normal,
        // 600 semibold), falling back to `fallbackFile`; returns a font slot, -1 on failure.
        int loadFont(const std::string& family, double pixelSize, int weight, const std::string& fallbackFile);
        void fill(int x, int y, int w, int h, std::uint32_t rgb);
        // An RGBA image (rows top first) blended over the solid `background`.
        void drawImage(int x, int y, int w, int h, const std::uint8_t* rgba, std::uint32_t background);
        // One line of UTF-8 text in the box, vertically centred; too long a line
        // is cut with an ellipsis when `ellipsis` is set.
        void drawText(int font, const std::string& text, int left, int top, int right, int bottom,
                      std::uint32_t rgb, Align align, bool ellipsis);
        // Copies the back buffer to the window.
        void present();

    private:
        struct Impl;
        std::unique_ptr<Impl> impl;
    };
}
