// On llvmpipe: the camera viewport's placeholder (the grey panel with "No
// Camera" centred in light grey) and a canvas in the UI editor with the
// selected element's outline.

#include <gtest/gtest.h>

#include "SceneViewSupport.h"

#include <cmath>
#include <filesystem>

#include "Core/Engine.h"
#include "Core/GameObject.h"
#include "UI/Canvas.h"
#include "UI/Image.h"
#include "Windows/UIEditorWindow.h"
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

// A 1280 x 720 canvas in the UI editor at zoom 0.5 with one selected image: its outline in (0, 0.71, 1) and the canvas frame in white.
TEST_F(SceneViewScreenshot, UIEditorShowsACanvasWithTheSelectedElementsOutline)
{
    NorvaEditorTest::UiHarness ui(800, 600);
    std::string error;
    ASSERT_TRUE(ui.startGpu(error)) << error;
    engine.isRuntime = false;
    GX::SceneWindowServices::reset();
    GX::GameObject* canvasObject = engine.createGameObject();
    auto* canvas = new GX::Canvas();
    canvasObject->addComponent(canvas);
    canvas->setRefScreenSize(glm::vec2(1280.0f, 720.0f));
    GX::GameObject* object = engine.createGameObject();
    object->getTransform()->setParent(canvasObject->getTransform());
    object->getTransform()->setPosition(glm::vec3(640.0f, 360.0f, 0.0f));
    auto* element = new GX::Image();
    object->addComponent(element);
    element->setSize(glm::vec2(200, 100));
    GX::UIEditorWindow editor;
    editor.zoom = 0.5f;
    editor.selection = {element};
    const auto draw = [&] {
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(800, 600));
        editor.update();
    };
    ui.frames(2, draw);
    const NorvaEditorTest::Image image = ui.screenshot(draw);
    ASSERT_EQ(image.width, 800u);
    image.savePng((std::filesystem::current_path() / "ui-editor-canvas-outline.png").string());
    const GX::UIRect r = element->getRect();
    int outline = 0;
    for (int x = int(r.left) + 4; x < int(r.right) - 4; ++x)
        for (int y = int(r.top) - 2; y <= int(r.top) + 2; ++y)
        {
            const ImVec4 c = image.at(x, y);
            if (c.x < 0.1f && std::abs(c.y - 0.71f) < 0.05f && c.z > 0.9f)
                ++outline;
        }
    EXPECT_GT(outline, int(r.right - r.left) / 2) << "the selection outline along the element's top edge";
    int frame = 0;
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 800; ++x)
        {
            const ImVec4 c = image.at(x, y);
            if (c.x > 0.95f && c.y > 0.95f && c.z > 0.95f)
                ++frame;
        }
    EXPECT_GT(frame, 400) << "the canvas frame in white";
    engine.isRuntime = true;
}
