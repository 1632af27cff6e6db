#pragma once

// A scene view's gizmo over a scene of cubes: an editor camera at the origin
// looking along +Z into a 1280 x 720 target shown in a 1920 x 1080 view, and
// Dear ImGui frames in the main loop's order (SDL events through the input
// manager and into Dear ImGui, the frame's drawing, the end of the frame).

#include <SDL.h>
#include <imgui.h>

#include <functional>
#include <string>
#include <vector>

#include "BatchingSupport.h"

#include "Components/Transform.h"
#include "Core/InputManager.h"
#include "Renderer/Camera.h"
#include "Renderer/CameraPipeline.h"
#include "PipelineSupport.h"
#include "Windows/Gizmo.h"

#include <gizmo/Gizmo.h>

#include "GizmoTestSupport.h"

namespace gizmoeditor
{
    constexpr int leftCtrl = 224;
    constexpr int leftAlt = 226;

    // Frames with input given as SDL events; each runs the input manager's
    // handlers before the interface, as the window's main loop does.
    class Frames
    {
    public:
        // The handle library's test context (font atlas built) of that display size.
        explicit Frames(float width = 1920.0f, float height = 1080.0f) : imgui(width, height) { releaseAll(); }
        ~Frames() { releaseAll(); }

        // Keys and buttons up; the subscriptions stay.
        static void releaseAll()
        {
            GX::InputManager::keys.clear();
            GX::InputManager::keysDown.clear();
            GX::InputManager::keysUp.clear();
            for (int i = 0; i < 32; ++i)
                GX::InputManager::mouseButtons[i] = GX::InputManager::mouseButtonsDown[i] =
                    GX::InputManager::mouseButtonsUp[i] = false;
        }

        void move(glm::vec2 at)
        {
            SDL_Event e{};
            e.type = SDL_MOUSEMOTION;
            e.motion.x = int(at.x);
            e.motion.y = int(at.y);
            pending.push_back(e);
            mouse = at;
        }
        void button(int button, bool down)
        {
            SDL_Event e{};
            e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
            e.button.button = Uint8(button == 0 ? SDL_BUTTON_LEFT : button == 1 ? SDL_BUTTON_RIGHT : SDL_BUTTON_MIDDLE);
            e.button.x = int(mouse.x);
            e.button.y = int(mouse.y);
            pending.push_back(e);
        }
        void key(int scanCode, bool down)
        {
            SDL_Event e{};
            e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
            e.key.keysym.scancode = SDL_Scancode(scanCode);
            pending.push_back(e);
        }

        // Input first (handlers run), then the interface with `draw`.
        void frame(const std::function<void()>& draw = {})
        {
            ImGuiIO& io = ImGui::GetIO();
            for (const SDL_Event& e : pending)
            {
                GX::InputManager::processEvent(e);
                if (e.type == SDL_MOUSEMOTION)
                    io.MousePos = ImVec2(float(e.motion.x), float(e.motion.y));
                else if (e.type == SDL_MOUSEBUTTONDOWN || e.type == SDL_MOUSEBUTTONUP)
                {
                    const int b = e.button.button == SDL_BUTTON_LEFT ? 0 : e.button.button == SDL_BUTTON_RIGHT ? 1 : 2;
                    io.MousePos = ImVec2(float(e.button.x), float(e.button.y));
                    io.MouseDown[b] = e.type == SDL_MOUSEBUTTONDOWN;
                }
            }
            pending.clear();
            ImGui::NewFrame();
            ImGui::SetNextWindowPos(ImVec2(0, 0));
            ImGui::SetNextWindowSize(io.DisplaySize);
            ImGui::Begin("Scene", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                               ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoSavedSettings);
            gizmo::BeginFrame();
            if (draw)
                draw();
            ImGui::End();
            ImGui::Render();
            GX::InputManager::updateEndFrame();
        }

        // Moves there (a frame), presses (a frame), releases (a frame).
        void click(glm::vec2 at, const std::function<void()>& draw, int which = 0)
        {
            move(at);
            frame(draw);
            button(which, true);
            frame(draw);
            button(which, false);
            frame(draw);
        }

        // Presses at `from`, moves to `to` over `steps` frames, releases there.
        void drag(glm::vec2 from, glm::vec2 to, int steps, const std::function<void()>& draw)
        {
            move(from);
            frame(draw);
            button(0, true);
            frame(draw);
            for (int i = 1; i <= steps; ++i)
            {
                move(from + (to - from) * (float(i) / float(steps)));
                frame(draw);
            }
            button(0, false);
            frame(draw);
        }

    private:
        gizmotest::ImGuiFrames imgui;
        std::vector<SDL_Event> pending;
        glm::vec2 mouse = glm::vec2(-1.0f);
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
