#pragma once

#include <functional>
#include <memory>
#include <string>

namespace GX
{
    // The Editor's native progress window for work that blocks the frame: a
    // title, one text line and bar, optionally a second line and bar below.
    // The window is made by `show` and destroyed by `hide`; every change is
    // drawn at once, since no frame is drawn while the work runs. Main thread only.
    class DialogProgress
    {
    public:
        // What the dialog asks of its window (the native one, or a test's recorder).
        class Backend
        {
        public:
            virtual ~Backend() = default;
            // The primary screen's size; false without a screen.
            virtual bool screenSize(int& width, int& height) = 0;
            // A window at the position and size (client pixels) with the caption; false on failure.
            virtual bool createWindow(const std::string& title, int x, int y, int width, int height) = 0;
            virtual void destroyWindow() = 0;
            virtual void setCaption(const std::string& title) = 0;
            // Keeps the position and the Z order.
            virtual void resizeWindow(int width, int height) = 0;
            // Line 0 or 1: its label's box and its bar's box, shown from now on.
            virtual void createLine(int line, int labelX, int labelY, int labelWidth, int labelHeight, int barX,
                                    int barY, int barWidth, int barHeight) = 0;
            virtual void setLabel(int line, const std::string& text) = 0;
            // 0..100.
            virtual void setBar(int line, int position) = 0;
            // Draws the whole window now.
            virtual void paint() = 0;
        };

        // Makes the backend of each window that `show` opens (the default: the native X11 window).
        static std::function<std::unique_ptr<Backend>()> backendFactory;
        // The native backend itself.
        static std::unique_ptr<Backend> makeNativeBackend();

        static constexpr int width = 400;
        static constexpr int height = 120;
        // Added to the height by the second line.
        static constexpr int secondLineHeight = 65;

        // Title "Progress", empty texts, fractions 0, one line; no window.
        DialogProgress();
        ~DialogProgress();
        DialogProgress(const DialogProgress&) = delete;
        DialogProgress& operator=(const DialogProgress&) = delete;

        // Makes and shows the window centred on the screen with the stored
        // title, first text and first fraction (and the second line when
        // enabled); then both stored fractions read 0. Nothing when shown.
        void show();
        // Destroys the window (nothing when there is none) and clears the visible flag.
        void hide();
        void setTitle(std::string text);
        // The first line, or the second (ignored until the second line is enabled).
        void setText(std::string text, bool second = false);
        // The bar shows fraction x 100 truncated (0.999 shows 99), limited to 0..100.
        void setProgress(float fraction, bool second = false);
        // From now on the dialog has its second line (added at once when shown).
        void enableSecondLine();
        // Adds the second line to the open window.
        void showSecondLine();

        bool isVisible() const { return visible; }
        bool hasWindow() const { return windowOpen; }
        bool secondLineEnabled() const { return secondLine; }
        const std::string& getTitle() const { return title; }
        const std::string& getText(bool second = false) const { return second ? secondText : firstText; }
        float getProgress(bool second = false) const { return second ? secondFraction : firstFraction; }
        // The bar position of a fraction: x 100 in single precision, truncated, 0..100 (0 for NaN).
        static int barPosition(float fraction);

    private:
        std::string title = "Progress";
        std::string firstText;
        std::string secondText;
        float firstFraction = 0.0f;
        float secondFraction = 0.0f;
        bool secondLine = false;
        bool visible = false;
        bool windowOpen = false;
        bool secondLineMade = false;
        std::unique_ptr<Backend> backend;
    };
}
