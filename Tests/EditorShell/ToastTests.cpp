/*
 * Drives the toast list through whole UI frames and checks both its records and the ImGui windows
 * they become. The tests post messages, run frames whose callback calls GX::Toast::update with the
 * harness height, then read records() or look windows up by name. The list belongs to GX::Toast
 * and not to the fixture, so it is reset before and after a test; otherwise leftover records would
 * shift the indexes the next test relies on.
 */
#include <gtest/gtest.h>

#include <imgui_internal.h>

#include "Core/Time.h"
#include "EditorUiHarness.h"
#include "Shell/Toast.h"

namespace
{
    // Toasts drawn in an 800 x 600 harness; the icons are not loaded.
    class Toasts : public ::testing::Test
    {
    protected:
        NorvaEditorTest::UiHarness ui{800, 600};

        void SetUp() override { GX::Toast::reset(); }
        void TearDown() override { GX::Toast::reset(); }

        NorvaEditorTest::Draw draw()
        {
            return [] { GX::Toast::update(600); };
        }

        // The index is the record's position in records(): 0 is the placeholder and 1 the newest
        // message. The result is null when no window of that name has been created.
        static ImGuiWindow* toastWindow(int index)
        {
            return ImGui::FindWindowByName(("##toastMsg_" + std::to_string(index)).c_str());
        }
    };
}

TEST_F(Toasts, PostedBeforeInitNeverShow)
{
    GX::Toast::showMessage("early", 0);
    EXPECT_TRUE(GX::Toast::records().empty());
    ui.frames(2, draw());
    EXPECT_EQ(toastWindow(0), nullptr);
    EXPECT_EQ(toastWindow(1), nullptr);
}

TEST_F(Toasts, ThreeInOneFrameStackNewestLowestWithTextUnchanged)
{
    GX::Toast::init();
    GX::Toast::showMessage("first 100%", 0);
    GX::Toast::showMessage("second %s %d", 0);
    GX::Toast::showMessage("third", 0);
    ui.frames(2, draw());
    ASSERT_EQ(GX::Toast::records().size(), 4u);
    EXPECT_EQ(GX::Toast::records()[0].text, "##dummy");
    EXPECT_EQ(GX::Toast::records()[1].text, "third");
    EXPECT_EQ(GX::Toast::records()[3].text, "first 100%");
    for (int i = 1; i <= 3; ++i)
    {
        ImGuiWindow* window = toastWindow(i);
        ASSERT_NE(window, nullptr) << i;
        // Slots are 42 units high and counted up from the bottom edge at 600, so indexes 1, 2 and
        // 3 land at y 558, 516 and 474.
        EXPECT_EQ(window->Pos.y, 600.0f - 42.0f * float(i)) << i;
        EXPECT_EQ(window->Pos.x, 10.0f) << i;
    }
    // The placeholder sits just below the visible area.
    ASSERT_NE(toastWindow(0), nullptr);
    EXPECT_EQ(toastWindow(0)->Pos.y, 600.0f);
    // The text is drawn as it is: the window fits "first 100%", not a formatted string.
    const float expected = ImGui::CalcTextSize("first 100%").x + ImGui::GetStyle().WindowPadding.x * 2.0f;
    EXPECT_NEAR(toastWindow(3)->Size.x, expected, 1.0f);
}

TEST_F(Toasts, LiveAboutSixHundredFramesAndFadeAfterFourHundredFifty)
{
    GX::Toast::init();
    GX::Toast::showMessage("saved", 0);
    int visible = 0;
    int firstFaded = -1;
    // The limit of 700 ends the loop even if the toast stays; visible would then be 700 and miss
    // the expected 600.
    for (int frame = 0; frame < 700; ++frame)
    {
        ui.frame(draw());
        const auto& records = GX::Toast::records();
        if (records.size() < 2)
            break;
        ++visible;
        if (firstFaded < 0 && records[1].timer < 5.0f)
            firstFaded = frame;
    }
    EXPECT_NEAR(visible, 600, 2);
    EXPECT_NEAR(firstFaded, 450, 2);
    // The placeholder stays.
    ASSERT_EQ(GX::Toast::records().size(), 1u);
    EXPECT_EQ(GX::Toast::records()[0].timer, 1.0f);
}
