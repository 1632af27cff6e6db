// The Animation Editor panel through the renderer layer (llvmpipe): node list, ruler, markers in white and the
// selected one in blue, and the red play head at the current frame (NORVA_TEST_SCREENSHOT_DIR keeps the picture).

#include <gtest/gtest.h>

#include <cstdlib>

#include "Assets/AnimationClip.h"
#include "Core/Hash.h"
#include "EditorUiHarness.h"
#include "Windows/AnimationEditorWindow.h"

TEST(AnimationEditorGpu, TimelineShowsMarkersAndThePlayHead)
{
    NorvaEditorTest::UiHarness ui(900, 400);
    std::string error;
    if (!ui.startGpu(error))
        GTEST_SKIP() << error;
    GX::AnimationClip* clip = GX::AnimationClip::create("/tmp/", "norva_anim_gpu.animation");
    clip->loaded = true;
    clip->duration = 40.0f;
    for (const char* name : {"Hips", "Spine", "Head"})
    {
        auto* node = new GX::AnimationClipNode();
        node->name = name;
        node->nameHash = GX::Hash::fnv1a(name);
        node->clip = clip;
        node->positionKeys = {{0.0, glm::vec3(0.0f)}, {10.0, glm::vec3(1.0f)}, {20.0, glm::vec3(2.0f)}};
        node->rotationKeys = {{5.0, glm::quat(1, 0, 0, 0)}};
        node->scaleKeys = {{30.0, glm::vec3(1.0f)}};
        clip->nodes.push_back(node);
    }
    GX::AnimationEditorWindow panel;
    panel.openClip(clip);
    panel.title = "Motion.animation";
    panel.selectedNode = clip->nodes[0];
    panel.selectedKey[GX::AnimationEditorWindow::PositionTrack] = 1;
    panel.currentFrame = 15;
    const auto draw = [&] {
        ui.window([&] {
            panel.focused = true;
            panel.update();
        });
    };
    ui.frame(draw);
    const NorvaEditorTest::Image image = ui.screenshot(draw);
    ASSERT_EQ(image.width, 900u);
    if (const char* out = std::getenv("NORVA_TEST_SCREENSHOT_DIR"))
        image.savePng(std::string(out) + "/animation-editor.png");

    // Red play head, white and blue markers somewhere in the picture.
    int red = 0, blue = 0, white = 0;
    for (std::uint32_t y = 0; y < image.height; ++y)
        for (std::uint32_t x = 0; x < image.width; ++x)
        {
            const ImVec4 p = image.at(int(x), int(y));
            red += p.x > 0.8f && p.y < 0.3f && p.z < 0.3f;
            blue += p.z > 0.7f && p.x < 0.4f && p.y > 0.35f && p.y < 0.65f;
            white += p.x > 0.75f && p.y > 0.75f && p.z > 0.75f;
        }
    EXPECT_GT(red, 20) << "the play head";
    EXPECT_GT(blue, 4) << "the selected key's marker";
    EXPECT_GT(white, 20) << "markers and text";
    panel.dropClip();
    delete clip;
}
