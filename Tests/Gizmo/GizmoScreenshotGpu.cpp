// The scene view's handles and view cube drawn by the Dear ImGui renderer
// backend on llvmpipe (the interface harness's GPU mode).
#include <gtest/gtest.h>

#include <cstdlib>

#include <glm/gtc/matrix_transform.hpp>

#include "BatchingSupport.h"
#include "EditorUiHarness.h"

#include "Renderer/Camera.h"
#include "Windows/Gizmo.h"

#include <gizmo/Gizmo.h>

namespace
{
    bool lit(const ImVec4& c)
    {
        return c.x + c.y + c.z > 0.3f;
    }
}

class GizmoScreenshot : public BatchingTest
{
};

TEST_F(GizmoScreenshot, ASelectedCubeShowsHandlesAtItsPivotAndTheViewCubeTopRight)
{
    NorvaEditorTest::UiHarness ui(800, 600);
    std::string error;
    ASSERT_TRUE(ui.startGpu(error)) << error;
    const std::int32_t savedWidth = GX::Renderer::width, savedHeight = GX::Renderer::height;

    GX::GameObject* cameraObject = engine.createGameObject();
    auto* camera = new GX::Camera();
    cameraObject->addComponent(camera);
    camera->setEditorCamera(true);
    // Seen from above and aside, so that three faces of the view cube show.
    const glm::quat turned = glm::angleAxis(0.5f, glm::vec3(0, 1, 0)) * glm::angleAxis(0.4f, glm::vec3(1, 0, 0));
    cameraObject->getTransform()->setRotation(turned);
    GX::MeshRenderer* cube = object(cubeMesh(), material("m.material"), turned * glm::vec3(0, 0, 10), false);

    // A view rectangle inside the display: the cube sits at its offset.
    const glm::vec4 rect(40, 720, 20, 560);  // x, width, y, height
    GX::Gizmo gizmo;
    gizmo.init(camera);
    gizmo.enabled = gizmo.hovered = true;
    gizmo.viewRect = gizmo.clipRect = rect;
    gizmo.selectObjects({cube->getGameObject()->getTransform()}, nullptr, false);
    // The camera draws to the screen, of the view's size.
    GX::Renderer::width = 720;
    GX::Renderer::height = 560;

    const auto view = [&] {
        ui.window([&] {
            gizmo::BeginFrame();
            gizmo.viewMatrix = camera->getViewMatrix();
            gizmo.projectionMatrix = camera->getRenderProjection();
            gizmo.draw();
            gizmo.drawViewCube();
        });
    };
    ui.moveMouse(ImVec2(5, 5));
    const NorvaEditorTest::Image image = ui.screenshot(view);
    ASSERT_EQ(image.width, 800u);

    // The three axes meet at the pivot, the centre of the view rectangle: each
    // colour shows within the handles' reach, nothing far out.
    const int cx = int(rect.x + rect.y * 0.5f), cy = int(rect.z + rect.w * 0.5f);
    int axis[3] = {0, 0, 0}, far = 0;
    for (int y = cy - 120; y <= cy + 120; ++y)
        for (int x = cx - 120; x <= cx + 120; ++x)
        {
            const ImVec4 c = image.at(x, y);
            const float channel[3] = {c.x, c.y, c.z};
            for (int i = 0; i < 3; ++i)
                if (channel[i] > 0.5f && channel[i] > 2.0f * channel[(i + 1) % 3] &&
                    channel[i] > 2.0f * channel[(i + 2) % 3])
                {
                    if (std::abs(x - cx) <= 80 && std::abs(y - cy) <= 80)
                        ++axis[i];
                    else
                        ++far;
                }
        }
    EXPECT_GT(axis[0], 30);
    EXPECT_GT(axis[1], 30);
    EXPECT_GT(axis[2], 30);
    EXPECT_EQ(far, 0);
    // The 100 x 100 view cube at (x + width - 105, y + 32), nothing left of it at its height.
    const int qx = int(rect.x + rect.y - 105.0f), qy = int(rect.z + 32.0f);
    EXPECT_TRUE(lit(image.at(qx + 50, qy + 50)));
    EXPECT_FALSE(lit(image.at(qx - 20, qy + 50)));
    EXPECT_FALSE(lit(image.at(qx + 50, qy - 10)));
    // Nothing far from both.
    EXPECT_FALSE(lit(image.at(int(rect.x) + 20, int(rect.z + rect.w) - 20)));

    GX::Renderer::width = savedWidth;
    GX::Renderer::height = savedHeight;
}
