// The camera viewport's placeholder on llvmpipe: the grey panel with "No Camera"
// centred in light grey.

#include <gtest/gtest.h>

#include "SceneViewSupport.h"

#include "Windows/ViewportWindow.h"

class SceneViewScreenshot : public BatchingTest
{
};

TEST_F(SceneViewScreenshot, ViewportWithoutCameraShowsTheNoCameraPlaceholder)
{
    NorvaEditorTest::UiHarness ui(800, 600);
    std::string error;
    ASSERT_TRUE(ui.startGpu(error)) << error;
    GX::SceneWindowServices::reset();
    GX::SceneWindowServices::clientSize = [] { return glm::ivec2(800, 600); };
    GX::ViewportWindow viewport;
    viewport.init();
    viewport.isOpen = true;
    const auto draw = [&] {
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(800, 600));
        viewport.update();
    };
    ui.frame(draw);
    const NorvaEditorTest::Image image = ui.screenshot(draw);
    ASSERT_EQ(image.width, 800u);
    // Away from the text: the placeholder's 64/255 grey.
    const ImVec4 grey = image.at(100, 400);
    EXPECT_NEAR(grey.x, 64.0f / 255.0f, 0.02f);
    EXPECT_NEAR(grey.y, 64.0f / 255.0f, 0.02f);
    EXPECT_NEAR(grey.z, 64.0f / 255.0f, 0.02f);
    // "No Camera" near the centre of the area below the toolbar: light grey text pixels.
    int text = 0;
    for (int y = 280; y < 340; ++y)
        for (int x = 340; x < 460; ++x)
        {
            const ImVec4 c = image.at(x, y);
            if (c.x > 0.6f && c.y > 0.6f && c.z > 0.6f)
                ++text;
        }
    EXPECT_GT(text, 20) << "the text \"No Camera\"";
    GX::SceneWindowServices::reset();
}
