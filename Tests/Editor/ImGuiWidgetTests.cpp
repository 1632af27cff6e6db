// The engine's own ImGui widgets driven through real frames: the splitter,
// the image-and-text button, the image button by id, the two-line list.

#include <gtest/gtest.h>

#include <imgui.h>

#include <utility>
#include <vector>

#include "EditorUiHarness.h"
#include "Renderer/Renderer.h"
#include "UI/ImGuiWidgets.h"

using NorvaEditorTest::Rect;
using NorvaEditorTest::UiHarness;

namespace
{
    // Widens the int to pointer size before the cast, so the conversion works between types of
    // equal width. The result is only a number to tell textures apart: the tests check rectangles
    // and clicks, not pixels.
    ImTextureID fakeTexture(int n)
    {
        return reinterpret_cast<ImTextureID>(static_cast<std::intptr_t>(n));
    }
}

TEST(EngineImGuiWidgets, SplitterMovesBothPanesAndStopsAtTheMinimum)
{
    // Expected panes for a start of 100 and 200 with a minimum of 50; each pair still adds up to
    // 300. A drag of 80 gives 180 and 120. A drag of 180 would give 280 and 20, so it stops at 250
    // and 50; -80 stops at 50 and 250.
    struct Case
    {
        float drag;
        float size1;
        float size2;
    };
    for (const Case& c : {Case{80.0f, 180.0f, 120.0f}, Case{180.0f, 250.0f, 50.0f}, Case{-80.0f, 50.0f, 250.0f}})
    {
        UiHarness ui;
        float size1 = 100.0f, size2 = 200.0f;
        bool draggedSeen = false;
        auto draw = [&] {
            ui.window([&] {
                // Or-ed over the frames, because a drag spans several and a later false would wipe
                // out the true.
                draggedSeen |= ImGui::Splitter(true, 8.0f, &size1, &size2, 50.0f, 50.0f, 200.0f);
                ui.capture("splitter");
            });
        };
        // One frame has to be drawn before the bar's rectangle can be read and used as the drag's
        // start.
        ui.frame(draw);
        const Rect bar = ui.itemRect("splitter");
        ASSERT_FLOAT_EQ(bar.width(), 8.0f);
        ASSERT_FLOAT_EQ(bar.height(), 200.0f);
        ui.drag(bar.center(), ImVec2(bar.center().x + c.drag, bar.center().y), 8, draw);
        EXPECT_FLOAT_EQ(size1, c.size1) << "drag " << c.drag;
        EXPECT_FLOAT_EQ(size2, c.size2) << "drag " << c.drag;
        EXPECT_TRUE(draggedSeen);
    }
}

TEST(EngineImGuiWidgets, ImageButtonWithTextSizesItsLabelFromTheButtonSize)
{
    UiHarness ui;
    bool pressed = false;
    auto draw = [&] {
        ui.window([&] {
            // A height of -1 leaves the height to the content, which the check on `sized.height()`
            // relies on.
            pressed |= ImGui::ImageButtonWithText(fakeTexture(1), "Material", ImVec2(16, 16), ImVec2(0, 1),
                                                  ImVec2(1, 0), ImVec2(200, -1));
            ui.capture("sized");
            // An empty label gives ImGui nothing to build an id from, so "##empty" supplies one
            // without showing text.
            ImGui::ImageButtonWithText(fakeTexture(1), "", ImVec2(16, 16), ImVec2(0, 0), ImVec2(1, 1), ImVec2(-1, -1),
                                       ImVec4(0, 0, 0, 0), ImVec4(1, 1, 1, 1), "##empty");
            ui.capture("empty");
        });
    };
    ui.frame(draw);
    const ImGuiStyle& style = ImGui::GetStyle();
    const Rect sized = ui.itemRect("sized");
    // Takes the image, one inner gap and the padding of both sides off the button's width; what
    // remains is the label's share. The expected 169 therefore depends on the style in force.
    const float label = sized.width() - 16.0f - style.ItemInnerSpacing.x - 2.0f * style.FramePadding.x;
    EXPECT_FLOAT_EQ(label, 169.0f);
    EXPECT_FLOAT_EQ(sized.height(), 16.0f + 2.0f * style.FramePadding.y) << "the image is taller than the text";
    const Rect empty = ui.itemRect("empty");
    EXPECT_FLOAT_EQ(empty.width(), 16.0f + 2.0f * style.FramePadding.x) << "no gap and no text";
    ui.click(sized.center(), draw);
    EXPECT_TRUE(pressed);
}

TEST(EngineImGuiWidgets, ImageButtonsWithTheSameTextureArePressedByTheirOwnId)
{
    UiHarness ui;
    std::vector<int> presses;
    auto draw = [&] {
        ui.window([&] {
            for (int id : {1, 2})
            {
                // Both buttons pass texture 7, so an id derived from the texture would make them
                // collide; only `id` tells them apart.
                if (ImGui::ImageButtonWithID(fakeTexture(7), ImVec2(20, 20), id))
                    presses.push_back(id);
                ui.capture(id == 1 ? "first" : "second");
            }
        });
    };
    ui.frame(draw);
    EXPECT_FLOAT_EQ(ui.itemRect("first").width(), 20.0f + 2.0f * ImGui::GetStyle().FramePadding.x);
    // Clicked in the reverse of the drawing order, so {2, 1} can only come from the clicks, with
    // one entry for each.
    ui.click(ui.itemRect("second").center(), draw);
    ui.click(ui.itemRect("first").center(), draw);
    EXPECT_EQ(presses, (std::vector<int>{2, 1}));
}

TEST(EngineImGuiWidgets, TwoLineListReportsTheClickedEntryAndItsRemoveButton)
{
    UiHarness ui;
    // The selection outlives a single call and is shared, so it starts from a value that cannot
    // satisfy the later check for 1.
    ImGui::twoLineListSelection = -1;
    const std::vector<std::pair<std::string, std::string>> projects = {{"First", "/p/first"}, {"Second", "/p/second"}};
    std::vector<int> removed;
    bool clicked = false;
    bool emptyReported = true;
    ImVec2 origin;
    float width = 0.0f;
    auto draw = [&] {
        ui.window([&] {
            // Read inside the window just before the list is drawn, since the click positions
            // below are offsets from the list's top left corner.
            origin = ImGui::GetCursorScreenPos();
            width = ImGui::GetContentRegionAvail().x;
            clicked = ImGui::TwoLineSelectableList(projects, [&](int index) { removed.push_back(index); });
        });
    };
    // `emptyReported` starts as true, so the check also proves that the call ran and returned
    // false.
    ui.frame([&] { ui.window([&] { emptyReported = ImGui::TwoLineSelectableList({}, nullptr); }); });
    EXPECT_FALSE(emptyReported);

    ui.frame(draw);
    bool clickedAny = false;
    auto watch = [&] {
        draw();
        clickedAny |= clicked;
    };
    // With rows 48 high, 48 + 30 = 78 falls in the second row (48 to 96), which is index 1.
    ui.click(ImVec2(origin.x + 30.0f, origin.y + 48.0f + 30.0f), watch);
    EXPECT_TRUE(clickedAny);
    EXPECT_EQ(ImGui::twoLineListSelection, 1);
    EXPECT_TRUE(removed.empty());

    // Left edge of the Remove button, 70 plus the padding in from the right edge. With a width of
    // 400 and a padding of 4 it would be 326 from the origin, and the click goes 30 further right.
    const float removeLeft = origin.x + width - ImGui::GetStyle().FramePadding.x - 70.0f;
    clickedAny = false;
    ui.click(ImVec2(removeLeft + 30.0f, origin.y + 48.0f + 23.0f), watch);
    EXPECT_EQ(removed, std::vector<int>{1});
    EXPECT_EQ(ImGui::twoLineListSelection, 1) << "Remove does not change the selection";
}

// At a few frames a second two quick clicks land a frame or two apart: still a double click.
TEST(ImGuiDoubleClick, SlowFramesStillGiveDoubleClicks)
{
    NorvaEditorTest::UiHarness ui;
    ui.setFrameDelta(0.2f);
    bool doubled = false;
    const auto draw = [&] {
        ui.window([&] {
            ImGui::Button("Target", ImVec2(100, 40));
            doubled = doubled || (ImGui::IsItemHovered() && ImGui::IsMouseDoubleClicked(0));
        });
    };
    const auto frame = [&] {
        // ImGui reads MouseDoubleClickTime when it begins a frame, so a value set here counts from
        // the next frame on. That is why a frame runs before the first press.
        GX::keepDoubleClicksAtLowFrameRates(ImGui::GetIO());
        draw();
    };
    ui.moveMouse(ImVec2(20, 20));
    ui.frame(frame);
    ui.pressButton(0);
    ui.frame(frame);
    ui.releaseButton(0);
    ui.frame(frame);
    // The second press comes two frames after the first, 2 x 0.2 = 0.4 s: over the usual limit of
    // 0.3 but within the widened 0.5.
    ui.pressButton(0);
    ui.frame(frame);
    EXPECT_TRUE(doubled) << "presses 0.4 s apart at 5 frames a second";
    EXPECT_FLOAT_EQ(ImGui::GetIO().MouseDoubleClickTime, 0.5f);

    // Going back to fast frames must lower the limit again, so the call has to set it both ways
    // and not only raise it.
    ui.setFrameDelta(1.0f / 60.0f);
    ui.frame(frame);
    EXPECT_FLOAT_EQ(ImGui::GetIO().MouseDoubleClickTime, 0.3f) << "fast frames keep the usual time";
}
