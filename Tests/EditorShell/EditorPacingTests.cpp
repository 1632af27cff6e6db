// The Editor's frame pacing: when its loop rests and for how long.

#include <gtest/gtest.h>

#include <SDL.h>
#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include <string>

#include "EditorUiHarness.h"
#include "Shell/EditorPacing.h"

namespace
{
    // Counts every event as input, so `input` and `total` stay equal; a default FrameEvents stands
    // for a frame without input.
    GX::FrameEvents input(int count = 1)
    {
        GX::FrameEvents events;
        events.input = count;
        events.total = count;
        return events;
    }

    // The rests after `frames` frames without input, following one with input.
    std::vector<std::uint32_t> restsAfterInput(GX::EditorPacing& pacing, int frames)
    {
        // Index 0 is the frame with the input, so index i is the i-th quiet frame after it and the
        // result holds frames + 1 rests.
        std::vector<std::uint32_t> rests{pacing.restAfterFrame(input())};
        for (int i = 0; i < frames; ++i)
            rests.push_back(pacing.restAfterFrame({}));
        return rests;
    }
}

TEST(EditorPacing, AfterInputTheInterfaceSettlesForItsFramesThenTheLoopRests)
{
    NorvaEditorTest::UiHarness ui;
    GX::EditorPacing pacing;
    const std::vector<std::uint32_t> rests = restsAfterInput(pacing, GX::EditorPacing::settleFrames + 2);
    for (int i = 0; i <= GX::EditorPacing::settleFrames; ++i)
        EXPECT_EQ(rests[std::size_t(i)], 0u) << "frame " << i << " after the input is drawn at once";
    // The rests are compared as whole milliseconds, the unit restAfterFrame returns.
    const auto longest = std::uint32_t(GX::EditorPacing::longestRest.count());
    EXPECT_EQ(rests[std::size_t(GX::EditorPacing::settleFrames) + 1], longest) << "no timer: the longest rest";
    EXPECT_TRUE(pacing.resting());
    EXPECT_EQ(pacing.restAfterFrame(input()), 0u) << "input draws again";
    EXPECT_FALSE(pacing.resting());
}

TEST(EditorPacing, WhatRunsHeldKeysAndTimersKeepOrBoundTheRest)
{
    NorvaEditorTest::UiHarness ui;
    GX::EditorPacing pacing;
    // One frame past the settling ones, so the loop already rests and a 0 below can only come from
    // the condition under test.
    restsAfterInput(pacing, GX::EditorPacing::settleFrames + 1);
    bool running = true;
    // Captures `running` by reference: clearing the flag is enough to let the loop rest again.
    pacing.busy = [&] { return running; };
    EXPECT_EQ(pacing.restAfterFrame({}), 0u) << "something that runs draws every frame";
    running = false;
    EXPECT_GT(pacing.restAfterFrame({}), 0u);

    // A key held (a repeat, a drag) keeps the frames coming.
    ImGui::GetIO().KeysDown[SDL_SCANCODE_BACKSPACE] = true;
    EXPECT_EQ(pacing.restAfterFrame({}), 0u);
    // Each held state is released before the next check, or it would still force a 0 there.
    ImGui::GetIO().KeysDown[SDL_SCANCODE_BACKSPACE] = false;
    ImGui::GetIO().MouseDown[0] = true;
    EXPECT_EQ(pacing.restAfterFrame({}), 0u);
    ImGui::GetIO().MouseDown[0] = false;

    // A timer due in 0.3 s ends the rest then, and the frame after it draws.
    pacing.wakeWithin(0.3);
    const std::uint32_t rest = pacing.restAfterFrame({});
    // The margin below 300 ms allows for time that passes between the two calls, the one above for
    // rounding.
    EXPECT_GT(rest, 250u);
    EXPECT_LE(rest, 301u);
    pacing.wakeWithin(0.0);
    EXPECT_EQ(pacing.restAfterFrame({}), 0u) << "a timer that is due";
    EXPECT_EQ(pacing.restAfterFrame({}), std::uint32_t(GX::EditorPacing::longestRest.count())) << "and gone";
}

TEST(EditorPacing, AFieldBeingEditedRestsOnlyUntilItsCaretBlinks)
{
    NorvaEditorTest::UiHarness ui;
    GX::EditorPacing pacing;
    std::string value = "12";
    auto draw = [&] {
        ui.window([&] {
            ImGui::InputText("##field", &value);
            ui.capture("field");
        });
    };
    // The field must be drawn once before its captured rectangle can be clicked; the frames after
    // the click let Dear ImGui activate it and raise WantTextInput.
    ui.frame(draw);
    ui.click(ui.itemRect("field").center(), draw);
    ui.frames(2, draw);
    ASSERT_TRUE(ImGui::GetIO().WantTextInput);
    // Uses up exactly the settling frames without drawing the field, so CursorAnim stands still
    // until the rest is measured.
    restsAfterInput(pacing, GX::EditorPacing::settleFrames);
    // The caret shows from its reset (-0.3 s) to 0.8 s into each 1.2 s.
    const float anim = GImGui->InputTextState.CursorAnim;
    // From 0.8 s on the caret is hidden and the expected rest below would be zero or negative.
    ASSERT_LT(anim, 0.8f);
    const std::uint32_t rest = pacing.restAfterFrame({});
    // With the caret at 0.2 s, for example, (0.8 - 0.2) * 1000 gives a rest of about 600 ms.
    EXPECT_NEAR(double(rest), (0.8 - double(anim)) * 1000.0, 3.0) << "the rest ends as the caret hides";
}
