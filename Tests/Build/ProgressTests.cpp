// The native progress window as the recording backend sees it.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <string>

#include "Build/DialogProgress.h"
#include "RecordingProgress.h"

using GX::DialogProgress;

TEST(DialogProgress, BarsShowTheFractionTimesAHundredTruncatedInSinglePrecision)
{
    // Each case pairs a fraction with the whole percentage the bar must show, including values
    // below 0 and above 1, which clamp to 0 and 100.
    struct Case
    {
        float fraction;
        int shown;
    };
    // The 0.7f case pins the single precision: 0.7f is slightly below 0.7, so a product in double
    // would be 69.9999988 and truncate to 69, while the float product rounds to exactly 70. The
    // 0.999f case pins truncation, since 99.9 must give 99.
    const Case cases[] = {{0.999f, 99}, {1.0f, 100}, {0.7f, 70}, {0.25f, 25}, {0.0f, 0},
                          {-0.5f, 0},   {3.0f, 100}, {0.009f, 0}, {0.5f, 50}};
    for (const Case& c : cases)
        EXPECT_EQ(DialogProgress::barPosition(c.fraction), c.shown) << c.fraction;
    // NaN fails every ordered comparison, so a clamp built on comparisons alone can let it
    // through; it has to end as an empty bar.
    EXPECT_EQ(DialogProgress::barPosition(std::numeric_limits<float>::quiet_NaN()), 0);
    EXPECT_EQ(DialogProgress::barPosition(std::numeric_limits<float>::infinity()), 100);

    // Declared before the dialog so that it is destroyed after it, and the recording outlasts the
    // window's owner.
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
    // A reference, not a copy: later expectations read the state as it is after each dialog call.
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
    // The bar shows 45 while the stored fraction is already 0, because show hands the value to the
    // bar and then resets it.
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
    // Integer division drops the odd pixel: 801 / 2 is 400 and 601 / 2 is 300, so the window lands
    // at 200, 200.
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
        // The inner block ends this dialog before the next one is shown on the same recording.
        DialogProgress dialog;
        dialog.show();
        dialog.setText("object", true);
        dialog.setProgress(0.5f, true);
        // Values for the disabled line are dropped by the setters, not kept for later.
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
    // This must follow enableSecondLine, or the text would be discarded.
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
    // Set before show, which is when the window is made.
    recording.state->failCreate = true;
    DialogProgress dialog;
    dialog.show();
    // Visibility follows show and hide, while hasWindow tells whether a native window exists.
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_FALSE(dialog.hasWindow());
    dialog.setText("kept");
    dialog.setProgress(0.3f);
    EXPECT_EQ(dialog.getText(), "kept");
    EXPECT_EQ(dialog.getProgress(), 0.3f);
    dialog.hide();
    EXPECT_FALSE(dialog.isVisible());
}

