// The inspectors' images on the GPU (llvmpipe) through the interface harness:
// the text alignment buttons (tints, upright icons, tooltips, one click for
// every text).
#include <gtest/gtest.h>

#include <cmath>

#include "Inspectors/TextEditor.h"
#include "UI/Text.h"
#include "UiInspectorSupport.h"

namespace
{
    class GpuTextInspector : public TestSupport::UiInspectorTest
    {
    protected:
        void SetUp() override
        {
            UiInspectorTest::SetUp();
            std::string error;
            ASSERT_TRUE(ui->startGpu(error)) << error;
        }
        GX::Text* text(const std::string& name) { return add<GX::Text>(make(name)); }
        template <class R = GX::Property>
        R* textRow(const std::string& label) const { return hosted<R>("Text", label); }
        GX::Texture* icon(const std::string& file) const { return GX::MainWindow::loadEditorIcon("Inspector/" + file); }
    };
}

TEST_F(GpuTextInspector, TheCurrentAlignmentIsOpaqueTheTooltipsNameThemAndOneClickAlignsEveryText)
{
    GX::Text* first = text("First");
    GX::Text* second = text("Second");
    first->setTextHorizontalAlignment(GX::TextHorizontalAlignment::Center);
    second->setTextHorizontalAlignment(GX::TextHorizontalAlignment::Right);
    first->setTextVerticalAlignment(GX::TextVerticalAlignment::Bottom);
    showObjects({first->getGameObject(), second->getGameObject()});
    frame();
    const char* horizontal[] = {"text_align_left.png", "text_align_center.png", "text_align_right.png"};
    const char* vertical[] = {"text_align_top.png", "text_align_middle.png", "text_align_bottom.png"};
    const float shownH[] = {0.2f, 1.0f, 0.2f};
    const float shownV[] = {0.2f, 0.2f, 1.0f};
    for (int i = 0; i < 3; ++i)
    {
        ASSERT_NE(icon(horizontal[i]), nullptr) << horizontal[i];
        EXPECT_EQ(drawnAlphas(icon(horizontal[i])), std::vector<float>{shownH[i]}) << horizontal[i];
        EXPECT_EQ(drawnAlphas(icon(vertical[i])), std::vector<float>{shownV[i]}) << vertical[i];
    }

    const std::vector<ImVec2> buttons = buttonCentres(textRow("Text horizontal alignment"));
    ASSERT_EQ(buttons.size(), 3u);
    const char* tips[] = {"Left", "Center", "Right"};
    ui->setFrameDelta(0.1f);
    for (int i = 0; i < 3; ++i)
    {
        ui->moveMouse(buttons[std::size_t(i)]);
        ui->frames(4, draw());
        EXPECT_EQ(tooltipWidth(), 0.0f) << "0.4 s over " << tips[i];
        ui->frames(3, draw());
        EXPECT_FLOAT_EQ(tooltipWidth(), ImGui::CalcTextSize(tips[i]).x) << tips[i];
    }

    ui->advanceTime(1.0f, draw());
    ui->click(buttons[0], draw());
    frame();
    EXPECT_EQ(undoName(), "Change text horizontal alignment");
    EXPECT_EQ(steps(), 1u);
    EXPECT_EQ(first->getTextHorizontalAlignment(), GX::TextHorizontalAlignment::Left);
    EXPECT_EQ(second->getTextHorizontalAlignment(), GX::TextHorizontalAlignment::Left);
    frame();
    EXPECT_EQ(drawnAlphas(icon("text_align_left.png")), std::vector<float>{1.0f}) << "the new alignment";

    undo();
    EXPECT_EQ(first->getTextHorizontalAlignment(), GX::TextHorizontalAlignment::Center);
    EXPECT_EQ(second->getTextHorizontalAlignment(), GX::TextHorizontalAlignment::Right) << "each its own";
}

TEST_F(GpuTextInspector, AlignmentIconsAreDrawnUpright)
{
    GX::Text* t = text("Upright");
    t->setTextVerticalAlignment(GX::TextVerticalAlignment::Top);
    showObjects({t->getGameObject()});
    frame();
    const std::vector<ImVec2> buttons = buttonCentres(textRow("Text vertical alignment"));
    ASSERT_EQ(buttons.size(), 3u);
    const NorvaEditorTest::Image shot = ui->screenshot(draw());
    shot.savePng("text_alignment_buttons.png");
    // The "Top" icon's first text line lies near the top of its frame: its rows against the mirrored ones.
    const int x0 = int(std::lround(buttons[0].x - 8.0f)), y0 = int(std::lround(buttons[0].y - 8.0f));
    float upper = 0.0f, lower = 0.0f;
    for (int x = 4; x < 12; ++x)
        for (int y : {3, 4})
        {
            const ImVec4 top = shot.at(x0 + x, y0 + y), bottom = shot.at(x0 + x, y0 + 15 - y);
            upper += top.x + top.y + top.z;
            lower += bottom.x + bottom.y + bottom.z;
        }
    EXPECT_GT(upper, lower * 2.0f) << "upper " << upper << ", lower " << lower << " at " << buttons[0].x << "," << buttons[0].y;
}
