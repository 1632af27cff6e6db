/*
 * Shows progress in a native window while the main thread is busy and cannot draw frames. The
 * dialog keeps title, texts and fractions itself and forwards them to a replaceable backend only
 * while a window is open, so values set earlier appear once it is shown. The second line has two
 * separate states: enabled, which survives hiding, and made, which belongs to the current window.
 * Each backend call that needs a window is guarded by one of the window flags.
 */
#include "Build/DialogProgress.h"

#include <platform/BlockingProgressWindow.h>

#include <cmath>

namespace GX
{
    namespace
    {
        // The label and bar boxes of each line (client pixels).
        struct LineLayout
        {
            int labelY;
            int barY;
        };
        // The second line sits 64 pixels below the first (10 + 64 = 74, 40 + 64 = 104). Its bar
        // ends at 104 + 24 = 128, past the basic height of 120 but inside the enlarged 185.
        constexpr LineLayout lineLayout[2] = {{10, 40}, {74, 104}};
        constexpr int left = 10, boxWidth = 360, labelHeight = 20, barHeight = 24;

        // The window wants a box with every label and bar update, while the backend interface
        // passes it once. This class therefore remembers the boxes from createLine, which has to
        // run before setLabel or setBar for the same line.
        class NativeBackend : public DialogProgress::Backend
        {
        public:
            bool screenSize(int& width, int& height) override { return platform::BlockingProgressWindow::screenSize(width, height); }
            bool createWindow(const std::string& title, int x, int y, int width, int height) override
            {
                return window.create(title, x, y, width, height);
            }
            void destroyWindow() override { window.destroy(); }
            void setCaption(const std::string& title) override { window.setTitle(title); }
            void resizeWindow(int width, int height) override { window.resize(width, height); }
            void createLine(int line, int labelX, int labelY, int labelWidth, int labelHeight, int barX, int barY,
                            int barWidth, int barHeight) override
            {
                window.setLabel(line, "", labelX, labelY, labelWidth, labelHeight);
                window.setBar(line, 0, barX, barY, barWidth, barHeight);
                boxes[line] = {labelX, labelY, labelWidth, labelHeight, barX, barY, barWidth, barHeight};
                window.showLine(line, true);
            }
            void setLabel(int line, const std::string& text) override
            {
                const Boxes& b = boxes[line];
                window.setLabel(line, text, b.lx, b.ly, b.lw, b.lh);
            }
            void setBar(int line, int position) override
            {
                const Boxes& b = boxes[line];
                window.setBar(line, position, b.bx, b.by, b.bw, b.bh);
            }
            void paint() override { window.paint(); }

        private:
            struct Boxes
            {
                int lx = 0, ly = 0, lw = 0, lh = 0, bx = 0, by = 0, bw = 0, bh = 0;
            };
            Boxes boxes[2];
            platform::BlockingProgressWindow window;
        };
    }

    std::unique_ptr<DialogProgress::Backend> DialogProgress::makeNativeBackend()
    {
        return std::make_unique<NativeBackend>();
    }

    // Replaceable from outside; an empty function is tolerated by the code that shows the window,
    // which then runs without one.
    std::function<std::unique_ptr<DialogProgress::Backend>()> DialogProgress::backendFactory =
        &DialogProgress::makeNativeBackend;

    DialogProgress::DialogProgress() = default;

    DialogProgress::~DialogProgress() { hide(); }

    int DialogProgress::barPosition(float fraction)
    {
        const float scaled = fraction * 100.0f;
        // NaN and values outside the range are handled before the cast, because converting them to
        // int could be undefined. For example -0.2 gives 0, 0.555 gives 55 and 1.5 gives 100.
        if (std::isnan(scaled) || scaled <= 0.0f)
            return 0;
        if (scaled >= 100.0f)
            return 100;
        return int(scaled);
    }

    void DialogProgress::show()
    {
        if (windowOpen)
            return;
        // Each window gets a backend of its own.
        backend = backendFactory ? backendFactory() : nullptr;
        int screenWidth = 0, screenHeight = 0;
        if (backend)
            backend->screenSize(screenWidth, screenHeight);
        // On a 1920 x 1080 screen the window is placed at 760, 440. If there is no backend or
        // creation fails, the open flag stays false and later calls only update the stored values.
        if (backend && backend->createWindow(title, screenWidth / 2 - 200, screenHeight / 2 - 100, width, height))
        {
            windowOpen = true;
            const LineLayout& first = lineLayout[0];
            backend->createLine(0, left, first.labelY, boxWidth, labelHeight, left, first.barY, boxWidth, barHeight);
            backend->setLabel(0, firstText);
            backend->setBar(0, barPosition(firstFraction));
            backend->paint();
            if (secondLine)
                showSecondLine();
        }
        // Reset after drawing, so the open bar keeps its position until the next progress call.
        // The visible flag below is set even when no window could be made.
        firstFraction = 0.0f;
        secondFraction = 0.0f;
        visible = true;
    }

    void DialogProgress::showSecondLine()
    {
        // Needs an open window and adds the line once per window; a repeated call does nothing.
        if (!windowOpen || secondLineMade)
            return;
        // Enlarged first, so that the new label and bar lie inside the window when they are
        // created.
        backend->resizeWindow(width, height + secondLineHeight);
        const LineLayout& second = lineLayout[1];
        backend->createLine(1, left, second.labelY, boxWidth, labelHeight, left, second.barY, boxWidth, barHeight);
        secondLineMade = true;
        backend->setLabel(1, secondText);
        // When this is called directly without the line being enabled, the bar is left as
        // createLine made it.
        if (secondLine)
            backend->setBar(1, barPosition(secondFraction));
        backend->paint();
    }

    void DialogProgress::hide()
    {
        // Cleared before the window test, since the dialog can count as visible without having a
        // window.
        visible = false;
        if (!windowOpen)
            return;
        backend->destroyWindow();
        windowOpen = false;
        // Reset so that the next window gets its second line again; texts and the enabled flag are
        // kept.
        secondLineMade = false;
    }

    void DialogProgress::setTitle(std::string text)
    {
        title = std::move(text);
        if (windowOpen)
            backend->setCaption(title);
    }

    void DialogProgress::setText(std::string text, bool second)
    {
        if (!second)
        {
            firstText = std::move(text);
            if (windowOpen)
                backend->setLabel(0, firstText);
            return;
        }
        // Text for a second line that is not enabled is dropped, not stored for later, so enabling
        // has to come first.
        if (!secondLine)
            return;
        secondText = std::move(text);
        if (secondLineMade)
            backend->setLabel(1, secondText);
    }

    void DialogProgress::setProgress(float fraction, bool second)
    {
        if (!second)
        {
            firstFraction = fraction;
            if (windowOpen)
                backend->setBar(0, barPosition(fraction));
            return;
        }
        // As with the text, an early fraction for the second line is lost.
        if (!secondLine)
            return;
        secondFraction = fraction;
        if (secondLineMade)
            backend->setBar(1, barPosition(fraction));
    }

    void DialogProgress::enableSecondLine()
    {
        // Set before the line is made, because that step reads the flag to decide whether to fill
        // the bar.
        secondLine = true;
        if (windowOpen && !secondLineMade)
            showSecondLine();
    }
}
