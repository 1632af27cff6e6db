#include "Shell/MainWindow.h"

#include <SDL.h>
#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

#include <gfx/gfx.h>

#include "Components/Transform.h"
#include "Core/InputManager.h"
#include "Core/Time.h"
#include "Core/GameObject.h"
#include "Shell/HookCalls.h"
#include "Widgets/UiReport.h"
#include "Windows/HierarchyWindow.h"

namespace GX
{
    namespace
    {
        constexpr int leftControl = SDL_SCANCODE_LCTRL;
        constexpr int leftShift = SDL_SCANCODE_LSHIFT;

        bool pressed(SDL_Scancode key) { return InputManager::getKeyDown(key); }

        // The frame's entry of the interface report: the selection, the first selected object's position and the
        // title, then the windows Dear ImGui drew.
        void reportFrame(const MainWindow& window)
        {
            std::string names;
            const std::vector<Transform*> selected = window.hooks.selection ? window.hooks.selection()
                                                                             : std::vector<Transform*>();
            for (Transform* t : selected)
                if (t && t->getGameObject())
                    names += (names.empty() ? "" : ", ") + t->getGameObject()->getName();
            UiReport::setValue("selection", names);
            if (!selected.empty() && selected.front())
            {
                const glm::vec3 p = selected.front()->getPosition();
                char text[96];
                std::snprintf(text, sizeof text, "%.4f %.4f %.4f", double(p.x), double(p.y), double(p.z));
                UiReport::setValue("position", text);
            }
            UiReport::setValue("title", window.title);
            // Views of the last frame replayed whose picture was kept (unchanged since they last drew).
            if (const gfx::Stats* stats = gfx::getStats())
                UiReport::setValue("reusedViews", std::to_string(stats->numReusedViews));
            int x = 0, y = 0;
            if (window.sdlWindow)
                SDL_GetWindowPosition(window.sdlWindow, &x, &y);
            UiReport::endFrame(x, y);
        }
    }

    void MainWindow::update()
    {
        if (hooks.mainSceneCamera)
            if (Transform* camera = hooks.mainSceneCamera())
            {
                lastCameraPosition = camera->getPosition();
                lastCameraRotation = camera->getRotation();
            }

        runDeferredActions();

        bool shortcuts = !InputManager::getMouseButton(InputManager::Left) &&
                         !InputManager::getMouseButton(InputManager::Right);
        if (ImGui::GetCurrentContext())
        {
            const ImGuiIO& io = ImGui::GetIO();
            shortcuts = shortcuts && !io.WantCaptureKeyboard && !io.WantTextInput;
        }
        if (shortcuts)
        {
            const bool control = InputManager::getKey(leftControl);
            const bool shift = InputManager::getKey(leftShift);
            if (control && !shift)
            {
                if (pressed(SDL_SCANCODE_N))
                    onSceneNew();
                if (pressed(SDL_SCANCODE_S))
                    saveCurrent();
                if (pressed(SDL_SCANCODE_O))
                    onSceneOpen();
                if (pressed(SDL_SCANCODE_Z))
                    onUndo();
                if (pressed(SDL_SCANCODE_Y))
                    onRedo();
            }
            if (control && shift)
            {
                if (pressed(SDL_SCANCODE_S))
                    onSceneSaveAs();
                if (pressed(SDL_SCANCODE_Z))
                    onRedo();
                if (pressed(SDL_SCANCODE_C))
                {
                    if (hooks.copyRenderImage)
                        hooks.copyRenderImage();
                    else
                        copyRenderImage();
                }
            }
            if (!control && !shift)
            {
                // During in-editor play F5 is the Game panel's (it frees the cursor); Shift+F5 leaves play.
                if (pressed(SDL_SCANCODE_F5) && !isPlaying)
                {
                    if (hooks.play)
                        hooks.play();
                    else
                        onPlay();
                }
                const bool hierarchyFocused = hooks.hierarchyFocused ? hooks.hierarchyFocused()
                                                                     : hierarchyPanel && hierarchyPanel->focused;
                if (pressed(SDL_SCANCODE_F) && (HookCalls::says(hooks.sceneViewFocused) ||
                                                HookCalls::says(hooks.sceneViewHovered) || hierarchyFocused))
                    frameSelection();
            }
        }

        advanceCameraFlight(Time::deltaTime);
        if (UiReport::enabled())
            reportFrame(*this);
    }

    void MainWindow::frameSelection()
    {
        if (!hooks.selection || !hooks.sceneCamera)
            return;
        const std::vector<Transform*> selected = hooks.selection();
        Transform* camera = hooks.sceneCamera();
        if (selected.empty() || camera == nullptr)
            return;

        AxisAlignedBox box(AxisAlignedBox::Extent::EXTENT_NULL);
        box.setExtents(glm::vec3(-0.5f), glm::vec3(0.5f));
        box.setNull();
        for (Transform* t : selected)
            if (t && hooks.objectBounds)
                box.merge(hooks.objectBounds(t));

        glm::vec3 size(0.0f);
        glm::vec3 centre(0.0f);
        float distance = 1.0f;
        if (box.isFinite())
        {
            size = box.getMaximum() - box.getMinimum();
            centre = (box.getMinimum() + box.getMaximum()) * 0.5f;
        }
        if (!box.isInfinite())
            for (int i = 0; i < 3; ++i)
                if (size[i] != std::numeric_limits<float>::infinity())
                    distance = std::max(distance, size[i]);

        const glm::vec3 forward = glm::normalize(camera->getRotation() * glm::vec3(0.0f, 0.0f, 1.0f));
        cameraFlightTarget = centre - forward * distance;
        cameraFlightActive = true;
    }

    void MainWindow::advanceCameraFlight(float deltaTime)
    {
        if (!cameraFlightActive)
            return;
        Transform* camera = hooks.sceneCamera ? hooks.sceneCamera() : nullptr;
        if (camera == nullptr)
        {
            cameraFlightActive = false;
            return;
        }
        const float k = std::clamp(10.0f * deltaTime, 0.0f, 1.0f);
        const glm::vec3 position = camera->getPosition();
        if (glm::distance(cameraFlightTarget, position) >= 0.1f)
            camera->setPosition(position + (cameraFlightTarget - position) * k);
        else
            cameraFlightActive = false;
    }
}
