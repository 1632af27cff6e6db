// The prefab draft inspector's sections drawn through the renderer layer (llvmpipe): the mesh renderer and
// light sections with their rows (NORVA_TEST_SCREENSHOT_DIR keeps the picture).

#include <gtest/gtest.h>

#include <cstdlib>

#include "EditorUiHarness.h"
#include "Prefabs/PrefabFields.h"

namespace
{
    namespace PF = GX::PrefabFields;
    using NorvaEditorTest::UiHarness;
}

TEST(PrefabFieldsGpu, LightAndMeshRendererSections)
{
    UiHarness ui(700, 900);
    std::string error;
    if (!ui.startGpu(error))
        GTEST_SKIP() << error;
    std::vector<GX::SMeshRenderer> renderers(1);
    renderers[0].materialNames = {"Materials/Steel.material"};
    renderers[0].meshSourceFile = "Models/Engine.glb";
    std::vector<GX::SLight> lights(1);
    const NorvaEditorTest::Image image = ui.screenshot([&] {
        ui.window([&] {
            PF::componentSection(renderers);
            PF::componentSection(lights);
        });
    });
    ASSERT_EQ(image.width, 700u);
    if (const char* out = std::getenv("NORVA_TEST_SCREENSHOT_DIR"))
        image.savePng(std::string(out) + "/prefab-fields.png");
    // Header rows are drawn in the header colour across the width.
    const ImVec4 header = image.at(350, 12);
    EXPECT_GT(header.z, header.x) << "a bluish header bar at the top";
}
