// The native progress window: what it shows through the recording backend,
// and the real X11 window captured from the screen of xvfb-run.

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <string>

#include "Build/DialogProgress.h"
#include "RecordingProgress.h"

using GX::DialogProgress;

TEST(DialogProgress, BarsShowTheFractionTimesAHundredTruncatedInSinglePrecision)
{
    struct Case
    {
        float fraction;
        int shown;
    };
    const Case cases[] = {{0.999f, 99}, {1.0f, 100}, {0.7f, 70}, {0.25f, 25}, {0.0f, 0},
                          {-0.5f, 0},   {3.0f, 100}, {0.009f, 0}, {0.5f, 50}};
    for (const Case& c : cases)
        EXPECT_EQ(DialogProgress::barPosition(c.fraction), c.shown) << c.fraction;
    EXPECT_EQ(DialogProgress::barPosition(std::numeric_limits<float>::quiet_NaN()), 0);
    EXPECT_EQ(DialogProgress::barPosition(std::numeric_limits<float>::infinity()), 100);

    TestSupport::RecordingProgressScope recording;
    DialogProgress dialog;
    dialog.show();
    dialog.setProgress(0.999f);
    EXPECT_EQ(recording.state->bars[0], 99);
    dialog.setProgress(1.0f);
    EXPECT_EQ(recording.state->bars[0], 100);
    // The stored fraction is what was given.
    EXPECT_EQ(dialog.getProgress(), 1.0f);
}

TEST(DialogProgress, ValuesSetWhileHiddenAppearAtShowAndTheStoredFractionsStartAgain)
{
    TestSupport::RecordingProgressScope recording;
    const auto& w = *recording.state;
    DialogProgress dialog;
    EXPECT_EQ(dialog.getTitle(), "Progress");
    EXPECT_FALSE(dialog.isVisible());
    dialog.setTitle("Building project");
    dialog.setText("Compiling scripts...");
    dialog.setProgress(0.45f);
    EXPECT_EQ(w.windowsMade, 0);

    dialog.show();
    ASSERT_TRUE(w.open);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(w.caption, "Building project");
    EXPECT_EQ(w.labels[0], "Compiling scripts...");
    EXPECT_EQ(w.bars[0], 45);
    EXPECT_EQ(w.lines, 1);
    // 1280 x 1024 screen: 640 - 200, 512 - 100; 400 x 120.
    EXPECT_EQ(w.x, 440);
    EXPECT_EQ(w.y, 412);
    EXPECT_EQ(w.width, 400);
    EXPECT_EQ(w.height, 120);
    EXPECT_EQ(dialog.getProgress(), 0.0f);

    // A second show changes nothing, not even the bar.
    const std::size_t calls = w.calls.size();
    dialog.show();
    EXPECT_EQ(w.calls.size(), calls);
    EXPECT_EQ(w.bars[0], 45);

    dialog.hide();
    EXPECT_FALSE(w.open);
    EXPECT_FALSE(dialog.isVisible());
    dialog.hide();
    EXPECT_EQ(w.calls.back(), "destroy");
    EXPECT_EQ(std::count(w.calls.begin(), w.calls.end(), "destroy"), 1);

    // A fresh window after hide, centred again on another screen size.
    recording.state->screenWidth = 801;
    recording.state->screenHeight = 601;
    dialog.setTitle("Again");
    dialog.show();
    EXPECT_EQ(w.windowsMade, 2);
    EXPECT_EQ(w.x, 400 - 200);
    EXPECT_EQ(w.y, 300 - 100);
    EXPECT_EQ(w.caption, "Again");
    // The first bar shows the fraction stored before this show: 0 after the last show.
    EXPECT_EQ(w.bars[0], 0);
}

TEST(DialogProgress, TheSecondLineIsIgnoredUntilEnabledAndAddsSixtyFivePixels)
{
    TestSupport::RecordingProgressScope recording;
    const auto& w = *recording.state;
    {
        DialogProgress dialog;
        dialog.show();
        dialog.setText("object", true);
        dialog.setProgress(0.5f, true);
        EXPECT_EQ(dialog.getText(true), "");
        EXPECT_EQ(dialog.getProgress(true), 0.0f);
        EXPECT_EQ(w.lines, 1);
        // Enabled while shown: added at once, the window grows and keeps its place.
        dialog.enableSecondLine();
        EXPECT_EQ(w.lines, 2);
        EXPECT_EQ(w.height, 185);
        EXPECT_EQ(w.x, 440);
        dialog.setText("Processing object: Cube", true);
        dialog.setProgress(0.7f, true);
        EXPECT_EQ(w.labels[1], "Processing object: Cube");
        EXPECT_EQ(w.bars[1], 70);
        EXPECT_EQ(w.bars[0], 0);
    }
    // Enabled before the first show: 185 high with both lines from the start.
    DialogProgress dialog;
    dialog.enableSecondLine();
    dialog.setText("second", true);
    dialog.show();
    EXPECT_EQ(w.height, 185);
    EXPECT_EQ(w.lines, 2);
    EXPECT_EQ(w.labels[1], "second");
    EXPECT_NE(std::find(w.calls.begin(), w.calls.end(), "resize 400x185"), w.calls.end());
}

TEST(DialogProgress, AWindowThatCannotBeMadeStillMarksTheDialogShownAndKeepsTheValues)
{
    TestSupport::RecordingProgressScope recording;
    recording.state->failCreate = true;
    DialogProgress dialog;
    dialog.show();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_FALSE(dialog.hasWindow());
    dialog.setText("kept");
    dialog.setProgress(0.3f);
    EXPECT_EQ(dialog.getText(), "kept");
    EXPECT_EQ(dialog.getProgress(), 0.3f);
    dialog.hide();
    EXPECT_FALSE(dialog.isVisible());
}

namespace
{
    Window findByName(Display* display, Window parent, const std::string& title)
    {
        Window root, parentReturn;
        Window* children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(display, parent, &root, &parentReturn, &children, &count))
            return 0;
        Window found = 0;
        for (unsigned int i = 0; i < count && !found; ++i)
        {
            char* name = nullptr;
            if (XFetchName(display, children[i], &name) && name)
            {
                if (title == name)
                    found = children[i];
                XFree(name);
            }
            if (!found)
                found = findByName(display, children[i], title);
        }
        if (children)
            XFree(children);
        return found;
    }

    unsigned long pixelAt(XImage* image, int x, int y) { return XGetPixel(image, x, y) & 0xFFFFFF; }
}

TEST(DialogProgress, TheNativeWindowShowsItsTitleLinesAndBarsOnTheScreen)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs an X server (run under xvfb-run)";
    DialogProgress dialog;
    dialog.setTitle("Building project");
    dialog.enableSecondLine();
    dialog.setText("Packing assets...");
    dialog.setProgress(0.7f);
    dialog.show();
    ASSERT_TRUE(dialog.hasWindow());
    dialog.setText("Processing object: Übersicht", true);
    dialog.setProgress(0.25f, true);

    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    const Window window = findByName(display, DefaultRootWindow(display), "Building project");
    ASSERT_NE(window, 0u);
    XWindowAttributes attributes{};
    ASSERT_TRUE(XGetWindowAttributes(display, window, &attributes));
    EXPECT_EQ(attributes.width, 400);
    EXPECT_EQ(attributes.height, 185);
    const int screenWidth = DisplayWidth(display, DefaultScreen(display));
    const int screenHeight = DisplayHeight(display, DefaultScreen(display));
    int x = 0, y = 0;
    Window child;
    XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child);
    EXPECT_EQ(x, screenWidth / 2 - 200);
    EXPECT_EQ(y, screenHeight / 2 - 100);

    // The screen's pixels, as a person sees them.
    XImage* image = XGetImage(display, DefaultRootWindow(display), x, y, 400, 185, AllPlanes, ZPixmap);
    ASSERT_NE(image, nullptr);
    // Bar 1 (10, 40, 360 x 24) filled to 70 %, bar 2 (10, 104) to 25 %.
    const unsigned long green = 0x06B025, trough = 0xE6E6E6;
    EXPECT_EQ(pixelAt(image, 11 + 240, 52), green);
    EXPECT_EQ(pixelAt(image, 11 + 255, 52), trough);
    EXPECT_EQ(pixelAt(image, 11 + 80, 116), green);
    EXPECT_EQ(pixelAt(image, 11 + 95, 116), trough);
    // Text drawn in black on white in both labels.
    auto darkIn = [&](int top) {
        int dark = 0;
        for (int py = top; py < top + 20; ++py)
            for (int px = 10; px < 200; ++px)
                if (pixelAt(image, px, py) < 0x404040)
                    ++dark;
        return dark;
    };
    EXPECT_GT(darkIn(10), 20);
    EXPECT_GT(darkIn(74), 20);
    EXPECT_EQ(pixelAt(image, 395, 5), 0xFFFFFFul);

    // Saved for a person to look at.
    const std::string shot = std::string(::testing::TempDir()) + "progress-window.ppm";
    if (FILE* file = std::fopen(shot.c_str(), "wb"))
    {
        std::fprintf(file, "P6\n400 185\n255\n");
        for (int py = 0; py < 185; ++py)
            for (int px = 0; px < 400; ++px)
            {
                const unsigned long p = pixelAt(image, px, py);
                const unsigned char rgb[3] = {static_cast<unsigned char>(p >> 16), static_cast<unsigned char>(p >> 8),
                                              static_cast<unsigned char>(p)};
                std::fwrite(rgb, 1, 3, file);
            }
        std::fclose(file);
    }
    XDestroyImage(image);

    dialog.hide();
    XSync(display, False);
    EXPECT_EQ(findByName(display, DefaultRootWindow(display), "Building project"), 0u);
    XCloseDisplay(display);
}
