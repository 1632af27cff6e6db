// The camera viewport: its initial target, the placeholder without a camera,
// and a right-button flight recorded as one undo step.

#include "SceneViewSupport.h"

#include <imgui_internal.h>

#include "Core/GameObject.h"
#include "Renderer/Renderer.h"
#include "Windows/ViewportWindow.h"

using namespace sceneview;

// The tests run the viewport panel against a scene camera it finds by itself. makeViewport() fixes
// the client size and initialises the panel, sceneCamera() supplies a target, and each
// ui->frame(drawViewport()) lets the panel react to the input queued before it. A flight therefore
// spans several frames: hover, press, move, release. The outcome is read from the target's
// transform and from the global undo stack.
class ViewportWindowTest : public SceneViewTest
{
protected:
    std::unique_ptr<GX::ViewportWindow> viewport;

    void TearDown() override
    {
        // The viewport must go while the base fixture is still set up. Left to the member's
        // destructor, it would outlive the base TearDown.
        viewport.reset();
        SceneViewTest::TearDown();
    }

    GX::ViewportWindow& makeViewport(glm::ivec2 client)
    {
        // The size service is set before init(), which makes the render target from it. The lambda
        // copies client because it stays installed after this call returns.
        GX::SceneWindowServices::clientSize = [client] { return client; };
        // A second call replaces the earlier viewport, which is destroyed before the new one is
        // initialised.
        viewport = std::make_unique<GX::ViewportWindow>();
        viewport->init();
        viewport->isOpen = true;
        return *viewport;
    }

    std::function<void()> drawViewport()
    {
        return [this] {
            ImGui::SetNextWindowPos(ImVec2(0, 0));
            // With an 800x600 panel at the origin, (400, 300) is its centre and (900, 700) lies
            // outside.
            ImGui::SetNextWindowSize(ImVec2(800, 600));
            viewport->update();
        };
    }

    GX::Camera* sceneCamera()
    {
        GX::GameObject* object = engine.createGameObject();
        object->setName("Main Camera");
        auto* c = new GX::Camera();
        object->addComponent(c);
        return c;
    }
};

TEST_F(ViewportWindowTest, InitialTargetIsHalfTheClientSizeFitted)
{
    struct Case
    {
        glm::ivec2 client, target;
    };
    // Half of 1920x1080 already fits. Half of 3000x1600 is 1500x800, which is scaled by 1280 /
    // 1500 to a height of 682.67 and cut to 682.
    for (const Case& c : {Case{{1920, 1080}, {960, 540}}, Case{{3000, 1600}, {1280, 682}}})
    {
        GX::ViewportWindow& v = makeViewport(c.client);
        EXPECT_EQ(v.renderTexture->width, c.target.x);
        EXPECT_EQ(v.renderTexture->height, c.target.y);
        EXPECT_EQ(v.camera->getDepth(), 10000);
        EXPECT_EQ(v.cameraObject->getName(), "Camera Viewport Camera");
    }
}

TEST_F(ViewportWindowTest, WithoutCameraShowsPlaceholderAndDisablesItsCamera)
{
    // No scene camera has been made, so the panel finds no target.
    GX::ViewportWindow& v = makeViewport({1920, 1080});
    ui->frame(drawViewport());
    EXPECT_EQ(v.targetCamera, nullptr);
    EXPECT_FALSE(v.camera->getEnabled());
    EXPECT_TRUE(v.camera->isEditorCamera());
    bool grey = false, text = false;
    for (ImGuiWindow* window : ImGui::GetCurrentContext()->Windows)
        if (std::string(window->Name) == "Camera Viewport")
            for (const ImDrawVert& vertex : window->DrawList->VtxBuffer)
            {
                // The colour channels are equal in both greys, so the comparison does not depend
                // on their byte order.
                grey = grey || vertex.col == 0xFF404040u;
                text = text || vertex.col == 0xFFBEBEBEu;
            }
    EXPECT_TRUE(grey) << "the 0xFF404040 placeholder";
    EXPECT_TRUE(text) << "\"No Camera\" in 0xFFBEBEBE";
}

TEST_F(ViewportWindowTest, FlightUndoesToStartAndRedoesToEndOnce)
{
    makeView();
    GX::Camera* target = sceneCamera();
    GX::ViewportWindow& v = makeViewport({1920, 1080});
    ui->frame(drawViewport());
    // The panel picks up the scene camera during its first frame, without being told about it.
    ASSERT_EQ(v.targetCamera, target);
    EXPECT_FALSE(v.camera->isEditorCamera());
    const glm::vec3 start = target->getTransform()->getPosition();
    // A frame with the cursor inside comes before the press, so the press begins over the panel.
    ui->moveMouse(ImVec2(400, 300));
    ui->frame(drawViewport());
    ui->pressButton(1);
    ui->frame(drawViewport());
    ASSERT_TRUE(v.navigating);
    ui->keyDown(keyW);
    // One long frame with W held gives an exact distance: speed 4 for 0.5 seconds is 2 units. It
    // runs before the cursor moves, so the path is straight along z.
    ui->setFrameDelta(0.5f);
    ui->frame(drawViewport());
    // The key is up and the frame time normal again before the cursor moves, so the last frames
    // add no distance.
    ui->keyUp(keyW);
    ui->setFrameDelta(1.0f / 60.0f);
    ui->moveMouse(ImVec2(450, 300));
    ui->frame(drawViewport());
    ui->releaseButton(1);
    ui->frame(drawViewport());
    EXPECT_FALSE(v.navigating);
    const glm::vec3 end = target->getTransform()->getPosition();
    EXPECT_NEAR(end.z - start.z, 4.0f * 0.5f, 1e-4f);
    ASSERT_TRUE(GX::Undo::undo());
    EXPECT_NEAR(glm::distance(target->getTransform()->getPosition(), start), 0.0f, 1e-5f);
    ASSERT_TRUE(GX::Undo::redo());
    EXPECT_NEAR(glm::distance(target->getTransform()->getPosition(), end), 0.0f, 1e-5f);
    // If each frame of the flight had been recorded, more steps would be left to redo.
    EXPECT_FALSE(GX::Undo::redo()) << "one step";
}

TEST_F(ViewportWindowTest, StillReleaseAndEarlierPressRecordNothing)
{
    makeView();
    sceneCamera();
    GX::ViewportWindow& v = makeViewport({1920, 1080});
    ui->moveMouse(ImVec2(400, 300));
    ui->frame(drawViewport());
    ui->pressButton(1);
    ui->frame(drawViewport());
    ui->releaseButton(1);
    ui->frame(drawViewport());
    // Undo returns false when the stack is empty, so a press and release without movement leaves
    // no step behind.
    EXPECT_FALSE(GX::Undo::undo()) << "a still release";

    ui->moveMouse(ImVec2(900, 700));  // outside the panel
    ui->frame(drawViewport());
    ui->pressButton(1);
    ui->frame(drawViewport());
    // The button is still held as the cursor enters the panel. Two frames pass, so a start delayed
    // by one frame would show as well.
    ui->moveMouse(ImVec2(400, 300));
    ui->frame(drawViewport());
    ui->frame(drawViewport());
    EXPECT_FALSE(v.navigating) << "a press begun earlier";
    ui->releaseButton(1);
    ui->frame(drawViewport());
    EXPECT_FALSE(GX::Undo::undo());
}
