// The inspectors' images on the GPU (llvmpipe) through the interface harness:
// the text alignment buttons (tints, upright icons, tooltips, one click for
// every text) and the texture preview (upright image, border lines).
#include <gtest/gtest.h>

#include <cmath>

#include "Assets/Texture.h"
#include "Inspectors/TextEditor.h"
#include "Inspectors/TextureEditor.h"
#include "TextureFiles.h"
#include "UI/Text.h"
#include "UiInspectorSupport.h"

namespace
{
    // Runs the inspector on the GPU, because drawnAlphas finds an icon's draw commands by its GPU
    // handle and the screenshots are read pixel by pixel.
    class GpuTextInspector : public TestSupport::UiInspectorTest
    {
    protected:
        void SetUp() override
        {
            // The base SetUp has to run first: it creates the `ui` that startGpu works on. If the
            // ASSERT below fails, googletest skips the test body.
            UiInspectorTest::SetUp();
            std::string error;
            ASSERT_TRUE(ui->startGpu(error)) << error;
        }
        GX::Text* text(const std::string& name) { return add<GX::Text>(make(name)); }
        template <class R = GX::Property>
        R* textRow(const std::string& label) const { return hosted<R>("Text", label); }
        // Must give the very texture the inspector draws, since drawnAlphas compares handles. For
        // a null texture drawnAlphas returns an empty list, so a missing icon fails the
        // comparison.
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
    // With differing texts the first one decides the tint: its Center and Bottom are opaque, and
    // the second text's Right stays at 0.2 like the others.
    const float shownH[] = {0.2f, 1.0f, 0.2f};
    const float shownV[] = {0.2f, 0.2f, 1.0f};
    for (int i = 0; i < 3; ++i)
    {
        ASSERT_NE(icon(horizontal[i]), nullptr) << horizontal[i];
        // A list of one element also demands that a single draw command used the icon. The exact
        // comparison works because 0.2 is stored as 51 of 255, and 51 / 255 gives the same float
        // again.
        EXPECT_EQ(drawnAlphas(icon(horizontal[i])), std::vector<float>{shownH[i]}) << horizontal[i];
        EXPECT_EQ(drawnAlphas(icon(vertical[i])), std::vector<float>{shownV[i]}) << vertical[i];
    }

    // The scan ends with the pointer at (0, 0), so no button is hovered when the tooltip timing
    // starts.
    const std::vector<ImVec2> buttons = buttonCentres(textRow("Text horizontal alignment"));
    ASSERT_EQ(buttons.size(), 3u);
    const char* tips[] = {"Left", "Center", "Right"};
    // With frames of 0.1 s the tooltip must still be absent after 4 frames (0.4 s) and be there
    // after 3 more (0.7 s).
    ui->setFrameDelta(0.1f);
    for (int i = 0; i < 3; ++i)
    {
        // Going on to the next button has to hide the previous tooltip and start the delay again,
        // or the width after 0.4 s would not be 0.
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
    // One click makes one undo step for both texts, so the single undo below has to bring both
    // back.
    EXPECT_EQ(steps(), 1u);
    EXPECT_EQ(first->getTextHorizontalAlignment(), GX::TextHorizontalAlignment::Left);
    EXPECT_EQ(second->getTextHorizontalAlignment(), GX::TextHorizontalAlignment::Left);
    // drawnAlphas reads the last drawn frame, so the new tint needs a frame after the change.
    frame();
    EXPECT_EQ(drawnAlphas(icon("text_align_left.png")), std::vector<float>{1.0f}) << "the new alignment";

    undo();
    EXPECT_EQ(first->getTextHorizontalAlignment(), GX::TextHorizontalAlignment::Center);
    EXPECT_EQ(second->getTextHorizontalAlignment(), GX::TextHorizontalAlignment::Right) << "each its own";
}

TEST_F(GpuTextInspector, AlignmentIconsAreDrawnUpright)
{
    GX::Text* t = text("Upright");
    // Makes the first button the current one, whose icon is opaque and so bright enough to
    // compare.
    t->setTextVerticalAlignment(GX::TextVerticalAlignment::Top);
    showObjects({t->getGameObject()});
    frame();
    const std::vector<ImVec2> buttons = buttonCentres(textRow("Text vertical alignment"));
    ASSERT_EQ(buttons.size(), 3u);
    const NorvaEditorTest::Image shot = ui->screenshot(draw());
    shot.savePng("text_alignment_buttons.png");
    // The "Top" icon's first text line lies near the top of its frame: its rows against the mirrored ones.
    const int x0 = int(std::lround(buttons[0].x - 8.0f)), y0 = int(std::lround(buttons[0].y - 8.0f));
    // The icon is taken as 16 x 16 around the button's centre, hence the 8 pixels subtracted for
    // its corner. Only columns 4 to 11 are summed, which keeps the sides of the frame out.
    float upper = 0.0f, lower = 0.0f;
    for (int x = 4; x < 12; ++x)
        for (int y : {3, 4})
        {
            // Row y is mirrored to 15 - y: 3 against 12 and 4 against 11. An icon drawn upside
            // down would swap the two sums.
            const ImVec4 top = shot.at(x0 + x, y0 + y), bottom = shot.at(x0 + x, y0 + 15 - y);
            upper += top.x + top.y + top.z;
            lower += bottom.x + bottom.y + bottom.z;
        }
    EXPECT_GT(upper, lower * 2.0f) << "upper " << upper << ", lower " << lower << " at " << buttons[0].x << "," << buttons[0].y;
}

namespace
{
    // The texture preview drawn alone in an area 201 pixels wide (so the image is 200 wide) and 300 high.
    class GpuTexturePreview : public GpuTextInspector
    {
    protected:
        // The editor is a member of the fixture and would otherwise live until the fixture's
        // destructor, after the base TearDown has run.
        void TearDown() override
        {
            editor.reset();
            GpuTextInspector::TearDown();
        }
        // The halves are pure red and pure blue, so the image itself adds nothing to the green
        // pixels counted for the border lines.
        GX::Texture* picture(int width, int height)
        {
            const std::string path = assets + "Images/halves.tga";
            EXPECT_TRUE(TestSupport::writeHalvesTga(path, width, height, {255, 0, 0}, {0, 0, 255}));
            return GX::Texture::load(assets, "Images/halves.tga", true, GX::Texture::CompressionNone, false, true);
        }
        // Replaces the editor of an earlier call and sets areaTopLeft while drawing, so tests read
        // areaTopLeft only after this returns. The first frame lets ImGui settle the new windows
        // before the one that is captured.
        NorvaEditorTest::Image shoot(GX::Texture* texture)
        {
            editor = std::make_unique<GX::TextureEditor>();
            editor->init({texture});
            auto drawPreview = [this] {
                ui->window([this] {
                    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0.0f, 0.0f));
                    ImGui::BeginChild("preview", ImVec2(201.0f, 300.0f), false);
                    // Taken before drawPreview moves the cursor: the tests add image coordinates
                    // to it to find screen pixels.
                    areaTopLeft = ImGui::GetCursorScreenPos();
                    editor->drawPreview();
                    ImGui::EndChild();
                    ImGui::PopStyleVar();
                });
            };
            ui->frame(drawPreview);
            return ui->screenshot(drawPreview);
        }
        static bool green(const ImVec4& p) { return p.x < 0.1f && p.y > 0.9f && p.z < 0.1f; }
        static int greenPixels(const NorvaEditorTest::Image& shot)
        {
            int count = 0;
            for (int y = 0; y < int(shot.height); ++y)
                for (int x = 0; x < int(shot.width); ++x)
                    count += green(shot.at(x, y));
            return count;
        }

        std::unique_ptr<GX::TextureEditor> editor;
        ImVec2 areaTopLeft;
    };
}

TEST_F(GpuTexturePreview, ALeftBorderOfTenOnAHundredPixelSourceShownTwoHundredWideIsALineTwentyPixelsIn)
{
    GX::Texture* texture = picture(100, 50);
    // The border is in source pixels: at 200 / 100 = 2 screen pixels each, 10 becomes 20. Columns
    // 19 and 21 must not be green, so the line is one pixel wide.
    texture->border[0] = 10.0f;
    const NorvaEditorTest::Image shot = shoot(texture);
    shot.savePng("texture_preview_border.png");
    // The image is 200 x 100, centred in the 200 x 280 area: its top-left corner at (0, 90).
    const int left = int(areaTopLeft.x), top = int(areaTopLeft.y + 140.0f - 50.0f);
    EXPECT_TRUE(green(shot.at(left + 20, top + 50))) << "the left border's line";
    EXPECT_FALSE(green(shot.at(left + 19, top + 50)));
    EXPECT_FALSE(green(shot.at(left + 21, top + 50)));
    // Column 100 is clear of the line at 20, and rows 10 and 90 lie well inside the halves, which
    // meet at row 50.
    const ImVec4 upper = shot.at(left + 100, top + 10), lower = shot.at(left + 100, top + 90);
    EXPECT_GT(upper.x, 0.8f) << "the image's top half (red) at the top";
    EXPECT_LT(upper.z, 0.2f);
    EXPECT_GT(lower.z, 0.8f) << "its bottom half (blue) below";
    // Right and bottom borders of 0 draw their lines on the image's right and bottom edges, the top one on its top.
    EXPECT_TRUE(green(shot.at(left + 100, top))) << "the top line";
}

TEST_F(GpuTexturePreview, NoBorderDrawsNoLinesAndATextureWithoutSourceSizeOnlyItsSize)
{
    // With all borders 0 even the edge lines are left out, whereas one border above 0 brings them
    // all.
    EXPECT_EQ(greenPixels(shoot(picture(100, 50))), 0);

    GX::Texture empty;
    const NorvaEditorTest::Image shot = shoot(&empty);
    shot.savePng("texture_preview_empty.png");
    EXPECT_EQ(greenPixels(shot), 0);
    // Counts light pixels in the last 30 rows of the 280 high image area, where the size text
    // stands.
    int bright = 0;
    for (int y = int(areaTopLeft.y) + 250; y < int(areaTopLeft.y) + 280; ++y)
        for (int x = int(areaTopLeft.x); x < int(areaTopLeft.x) + 200; ++x)
            bright += shot.at(x, y).x > 0.6f;
    EXPECT_GT(bright, 10) << "the size text \"0x0\" near the bottom";
}
