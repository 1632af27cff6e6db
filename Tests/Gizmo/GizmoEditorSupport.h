#pragma once

// A scene view's gizmo over a scene of cubes: an editor camera at the origin
// looking along +Z into a 1280 x 720 target shown in a 1920 x 1080 view,
// driven through the interface harness.

#include <imgui.h>

#include <functional>
#include <string>
#include <vector>

#include "BatchingSupport.h"
#include "EditorUiHarness.h"

#include "Components/Transform.h"
#include "Core/InputManager.h"
#include "Renderer/Camera.h"
#include "Renderer/CameraPipeline.h"
#include "PipelineSupport.h"
#include "Windows/Gizmo.h"

#include <gizmo/Gizmo.h>


namespace gizmoeditor
{
    constexpr int leftCtrl = 224;
    constexpr int leftAlt = 226;

    // The interface harness's frames (the main loop's order: SDL events through
    // the input manager's handlers, then the interface) with the scene view's
    // drawing inside a window filling the display.
    class Frames
    {
    public:
        explicit Frames(int width = 1920, int height = 1080) : ui(width, height) {}

        void move(glm::vec2 at) { ui.moveMouse(ImVec2(at.x, at.y)); }
        void button(int which, bool down) { down ? ui.pressButton(which) : ui.releaseButton(which); }
        void key(int scanCode, bool down) { down ? ui.keyDown(scanCode) : ui.keyUp(scanCode); }

        // Input first (handlers run), then the interface with `draw`.
        void frame(const std::function<void()>& draw = {}) { ui.frame(inWindow(draw)); }
        // Moves there (a frame), presses (a frame), releases (a frame).
        void click(glm::vec2 at, const std::function<void()>& draw, int which = 0)
        {
            ui.click(ImVec2(at.x, at.y), inWindow(draw), which);
        }
        // Presses at `from`, moves to `to` over `steps` frames, releases there.
        void drag(glm::vec2 from, glm::vec2 to, int steps, const std::function<void()>& draw)
        {
            ui.drag(ImVec2(from.x, from.y), ImVec2(to.x, to.y), steps, inWindow(draw));
        }

        NorvaEditorTest::UiHarness ui;

    private:
        std::function<void()> inWindow(const std::function<void()>& draw)
        {
            return [this, draw] {
                ui.window(
                    [&] {
                        gizmo::BeginFrame();
                        if (draw)
                            draw();
                    },
                    "Scene");
            };
        }
    };

    // The view's camera, its target and its gizmo over the batching cases' scene.
    class GizmoTest : public BatchingTest
    {
    protected:
        // Made before the gizmo subscribes to the input manager.
        Frames frames;
        GX::Camera* camera = nullptr;
        GX::CameraRenderTarget* target = nullptr;
        GX::Gizmo* gizmo = nullptr;
        GX::Material* mat = nullptr;
        GX::Gizmo::RaycastFunction savedRaycast;

        void SetUp() override
        {
            BatchingTest::SetUp();
            savedRaycast = GX::Gizmo::raycast;
            GX::GameObject* object = engine.createGameObject();
            camera = new GX::Camera();
            object->addComponent(camera);
            camera->setEditorCamera(true);
            target = new GX::CameraRenderTarget(1280, 720, gfx::TextureFormat::BGRA8, true);
            camera->renderTarget = target;
            mat = material("m.material");
            gizmo = new GX::Gizmo();
            gizmo->init(camera);
            gizmo->enabled = true;
            gizmo->hovered = true;
            gizmo->viewRect = glm::vec4(0, 1920, 0, 1080);
            gizmo->clipRect = gizmo->viewRect;
        }

        void TearDown() override
        {
            delete gizmo;
            GX::Gizmo::raycast = savedRaycast;
            camera->renderTarget = nullptr;
            engine.clear();
            delete target;
            BatchingTest::TearDown();
        }

        // The camera's matrices into the gizmo, as the scene view copies them each frame.
        void copyCamera()
        {
            gizmo->viewMatrix = camera->getViewMatrix();
            gizmo->projectionMatrix = camera->getRenderProjection();
        }

        // The scene view's frame: the matrices, the handles while something is selected, the view cube.
        std::function<void()> sceneView()
        {
            return [this] {
                copyCamera();
                if (!gizmo->selection.empty())
                    gizmo->draw();
                gizmo->drawViewCube();
            };
        }

        // A cube object at `position` (non-static, so the scene ray tests it).
        GX::Transform* cube(glm::vec3 position, float scale = 1.0f)
        {
            GX::MeshRenderer* renderer = object(cubeMesh(), mat, position, false);
            GX::Transform* t = renderer->getGameObject()->getTransform();
            t->setScale(glm::vec3(scale));
            return t;
        }

        // The screen direction (unit, window pixels) of a world axis at a point.
        glm::vec2 screenAxis(glm::vec3 at, glm::vec3 axis)
        {
            return glm::normalize(windowPixel(at + axis) - windowPixel(at));
        }

        gizmo::View libraryView()
        {
            copyCamera();
            gizmo::View v;
            v.view = gizmo->viewMatrix;
            v.projection = gizmo->projectionMatrix;
            v.rect = glm::vec4(gizmo->viewRect.x, gizmo->viewRect.z, gizmo->viewRect.y, gizmo->viewRect.w);
            return v;
        }

        // A pixel on `handle` of the gizmo's matrix for the library operation, nearest the pivot's screen point
        // plus `towards` (pixels); (-1, -1) when none is found.
        glm::vec2 handlePixel(gizmo::Handle handle, gizmo::Operation op, glm::vec2 towards = glm::vec2(0.0f))
        {
            const gizmo::View v = libraryView();
            const glm::vec2 centre = windowPixel(glm::vec3(gizmo->matrix[3])) + towards;
            glm::vec2 best(-1.0f);
            float bestDistance = 1e9f;
            for (int y = -240; y <= 240; y += 2)
                for (int x = -240; x <= 240; x += 2)
                {
                    const glm::vec2 p = centre + glm::vec2(float(x), float(y));
                    if (gizmo::HitTest(v, gizmo->matrix, op, gizmo->space == 0 ? gizmo::LOCAL : gizmo::WORLD, p,
                                       gizmo->localBounds) != handle)
                        continue;
                    const float d = glm::length(glm::vec2(float(x), float(y)));
                    if (d < bestDistance)
                    {
                        bestDistance = d;
                        best = p;
                    }
                }
            return best;
        }

        // The window pixel of a world point (through the target's mapping into the view).
        glm::vec2 windowPixel(glm::vec3 world)
        {
            const glm::vec4 clip = camera->getRenderProjection() * camera->getViewMatrix() * glm::vec4(world, 1.0f);
            const glm::vec2 ndc = glm::vec2(clip) / clip.w;
            const glm::vec2 pixel((ndc.x * 0.5f + 0.5f) * 1280.0f, (0.5f - ndc.y * 0.5f) * 720.0f);
            return glm::vec2(gizmo->viewRect.x, gizmo->viewRect.z) +
                   pixel * glm::vec2(gizmo->viewRect.y / 1280.0f, gizmo->viewRect.w / 720.0f);
        }
    };

    // Camera passes on the recording back end: the pipeline's programs as the camera pipeline cases set them.
    class GizmoPassTest : public GizmoTest
    {
    protected:
        std::vector<std::pair<gfx::ProgramHandle*, gfx::ProgramHandle>> saved;
        std::int32_t savedWidth = 0, savedHeight = 0;

        void SetUp() override
        {
            GizmoTest::SetUp();
            GX::Renderer::projectSettings = &GX::ProjectSettings::global();
            savedWidth = GX::Renderer::width;
            savedHeight = GX::Renderer::height;
            GX::Renderer::width = 1280;
            GX::Renderer::height = 720;
            for (gfx::ProgramHandle* field :
                 {&GX::Renderer::programs.combine, &GX::Renderer::programs.backBuffer,
                  &GX::Renderer::programs.reflection, &GX::Renderer::programs.presentation,
                  &GX::Renderer::programs.bloom, &GX::Renderer::programs.fxaa, &GX::Renderer::programs.final,
                  &GX::Renderer::programs.billboard, &GX::Renderer::programs.simple})
            {
                saved.emplace_back(field, *field);
                *field = testProgram();
            }
        }
        void TearDown() override
        {
            GX::CameraPipeline::releaseBloomTargets(camera);
            for (auto& [field, value] : saved)
                *field = value;
            GX::Renderer::width = savedWidth;
            GX::Renderer::height = savedHeight;
            GX::Renderer::projectSettings = nullptr;
            GizmoTest::TearDown();
        }
    };
}
