// The interface harness itself: a drag through real frames, the deferred
// queue drained after Render, injected keys reaching the engine's input.

#include <gtest/gtest.h>

#include <SDL.h>
#include <imgui.h>

#include <string>
#include <vector>

#include "Core/InputManager.h"
#include "EditorUiHarness.h"
#include "Shell/MainWindow.h"

using NorvaEditorTest::UiHarness;

TEST(EditorHarness, DragFloatDraggedOverTenFramesIsDeactivatedAfterEditOnceOnRelease)
{
    UiHarness ui;
    float value = 1.0f;
    std::vector<int> editEnds;
    std::vector<float> endValues;
    // The same function draws every frame and catches the locals by reference, so value and the
    // two lists carry over from frame to frame.
    auto draw = [&] {
        ui.window([&] {
            ImGui::SetNextItemWidth(200.0f);
            // Equal limits of 0 and 0 mean no limits to ImGui, so the value can go past its start
            // freely.
            ImGui::DragFloat("##value", &value, 0.01f, 0.0f, 0.0f, "%.3f");
            ui.capture("drag");
            // ImGui answers this for the item submitted last; another widget between it and the
            // DragFloat would change the answer.
            if (ImGui::IsItemDeactivatedAfterEdit())
            {
                editEnds.push_back(ui.frameCount());
                endValues.push_back(value);
            }
        });
    };
    // The item has a rectangle to aim at once it has been drawn, hence one frame before the drag.
    ui.frame(draw);
    const NorvaEditorTest::Rect rect = ui.itemRect("drag");
    ASSERT_TRUE(rect.valid());
    const ImVec2 from = rect.center();
    // 0.01 per pixel: 200 pixels to the right moves the value from 1 to 3.
    ui.drag(from, ImVec2(from.x + 200.0f, from.y), 10, draw, false);
    EXPECT_TRUE(editEnds.empty()) << "no report while the button is held";
    EXPECT_NEAR(value, 3.0f, 0.02f);
    // The count is read before the next frame is drawn and so is that frame's number. The release
    // takes effect in it; the two further frames would show a repeated report.
    const int releaseFrame = ui.frameCount();
    ui.releaseButton(0);
    ui.frames(3, draw);
    ASSERT_EQ(editEnds.size(), 1u);
    EXPECT_EQ(editEnds[0], releaseFrame);
    EXPECT_NEAR(endValues[0], 3.0f, 0.02f);
}

TEST(EditorHarness, DeferredActionsRunAfterTheirFrameAndNestedOnesAFrameLater)
{
    UiHarness ui;
    std::vector<std::string> events;
    int frame = 0;
    ui.frame([&] {
        frame = ui.frameCount();
        events.push_back("draw " + std::to_string(frame));
        GX::MainWindow::addDeferredAction([&] {
            events.push_back("action of " + std::to_string(frame));
            // Added while the queue is being drained, this one waits for the end of the next
            // frame, which puts "nested" after "draw next".
            GX::MainWindow::addDeferredAction([&] { events.push_back("nested"); });
        });
        GX::MainWindow::addDeferredAction([&] { events.push_back("second"); });
        EXPECT_EQ(GX::MainWindow::deferredActionCount(), 2u) << "nothing runs while the interface is drawn";
    });
    ui.frame([&] { events.push_back("draw next"); });
    const std::vector<std::string> expected = {"draw 0", "action of 0", "second", "draw next", "nested"};
    EXPECT_EQ(events, expected);
}

TEST(EditorHarness, InjectedKeysAndButtonsReachTheEngineInputAndImGui)
{
    UiHarness ui;
    std::vector<int> keyDowns;
    const std::string id = GX::InputManager::subscribeKeyDownEvent([&](int code) { keyDowns.push_back(code); });
    bool ctrlInImGui = false;
    bool ctrlHeld = false;
    // The key is only injected here; the next frame delivers it, so the state is read inside that
    // frame's drawing.
    ui.holdCtrl(true);
    ui.frame([&] {
        ctrlInImGui = ImGui::GetIO().KeyCtrl;
        ctrlHeld = GX::InputManager::getKey(SDL_SCANCODE_LCTRL);
    });
    EXPECT_TRUE(ctrlInImGui);
    EXPECT_TRUE(ctrlHeld);
    EXPECT_FALSE(GX::InputManager::getKeyDown(SDL_SCANCODE_LCTRL)) << "the one-frame state ends with the frame";
    EXPECT_EQ(keyDowns, std::vector<int>{SDL_SCANCODE_LCTRL});
    ui.holdCtrl(false);
    ui.frame();
    EXPECT_FALSE(GX::InputManager::getKey(SDL_SCANCODE_LCTRL));

    // The subscription is static and its callback refers to the local list, so it must not outlive
    // the test.
    GX::InputManager::unsubscribe(id);
}
