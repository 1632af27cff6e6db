/*
 * Draws the in-editor game view and keeps its texture at the size of the image. update() measures
 * the content area; a change goes through onResize(), which hands the work to MainWindow's
 * deferred actions, and applyResize() later makes or resets the texture and has the cameras that
 * draw into it rebuild their targets. Until that action has run, update() shows the old texture or
 * none. The canvases and the script GUI go into a child window laid over the image, and the play
 * keys are handled last.
 */
#include "Windows/GameWindow.h"

#include <SDL.h>
#include <imgui.h>

#include <algorithm>
#include <vector>

#include <gfx/gfx.h>
#include <gfx/imgui_impl_gfx.h>

#include "Core/Engine.h"
#include "Core/GameObject.h"
#include "Core/InputManager.h"
#include "Layout/PanelLayout.h"
#include "Windows/PanelTabMark.h"
#include "Renderer/Camera.h"
#include "Renderer/RenderTexture.h"
#include "Renderer/Renderer.h"
#include "Scripting/APIManager.h"
#include "Shell/MainWindow.h"
#include "UI/Canvas.h"
#include "Windows/SceneWindow.h"

namespace GX
{
    GameWindow::GameWindow() = default;
    GameWindow::~GameWindow() = default;

    void GameWindow::onResize()
    {
        // Written before the check, so a resize already queued uses the newest size: 640x360
        // followed by 700x400 before the queue runs gives one action, at 700x400.
        pendingSize = areaSize;
        if (resizePending)
            return;
        resizePending = true;
        // The action holds this, so the window has to live until the action has run.
        MainWindow::addDeferredAction([this] { applyResize(); });
    }

    void GameWindow::applyResize()
    {
        // The fraction is cut off and each side is held at the minimum: an area of 640.7 by 5
        // becomes 640 by 8.
        const int width = std::max(RenderTexture::minimumSize, int(pendingSize.x));
        const int height = std::max(RenderTexture::minimumSize, int(pendingSize.y));
        // A texture already at the size (made so as play starts) is kept, and so are the targets of
        // cameras that already fit it.
        const bool sized = renderTexture && renderTexture->isValid() && renderTexture->width == width &&
                           renderTexture->height == height;
        if (!renderTexture)
            renderTexture = std::make_unique<RenderTexture>(width, height);
        else if (!sized)
            renderTexture->reset(width, height);
        ++resizesApplied;
        for (RenderCamera* candidate : Renderer::cameras)
        {
            auto* camera = dynamic_cast<Camera*>(candidate);
            if (!camera || RenderTexture::targetOf(camera) != renderTexture.get())
                continue;
            if (sized && camera->renderTargetsFit())
                continue;
            if (gfx::isValid(camera->gBuffer) && gfx::isValid(camera->lightBuffer))
                camera->createHdrTargets();
            else
                camera->createRenderTargets();
        }
        // Cleared before the script call, so a resize requested from within OnWindowResized can
        // queue a new action.
        resizePending = false;
        if (Engine::getSingleton()->isRuntime)
        {
            int w = width, h = height;
            void* arguments[2] = {&w, &h};
            APIManager::callFunction("OnWindowResized", arguments, "int,int");
        }
    }

    void GameWindow::update()
    {
        const bool inPlay = playing ? playing() : MainWindow::isPlaying;
        if (!visible)
        {
            focused = false;
            return;
        }
        ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0.0f, 0.0f));
        PanelLayout& layout = PanelLayout::main();
        const bool shown = layout.begin("Game", &visible,
                                        ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse |
                                            ImGuiWindowFlags_NoCollapse);
        ImGui::PopStyleVar();
        focused = shown && ImGui::IsWindowFocused(ImGuiFocusedFlags_RootAndChildWindows);
        if (shown && !inPlay)
            ImGui::TextWrapped("Game output appears during Play. Use Camera Viewport to preview a camera while editing.");
        else if (shown)
        {
            const ImVec2 windowPos = ImGui::GetWindowPos();
            const ImVec2 windowSize = ImGui::GetWindowSize();
            position = glm::vec2(windowPos.x, windowPos.y);
            size = glm::vec2(windowSize.x, windowSize.y);
            // The image's area is the content region: the texture matches it pixel for pixel.
            const ImVec2 area = ImGui::GetContentRegionAvail();
            const ImVec2 areaOrigin = ImGui::GetCursorScreenPos();
            areaSize = glm::vec2(area.x, area.y);
            // lastSize also takes empty sizes, so 640x360, 0x0, 640x360 queues a second resize;
            // applyResize() then finds the texture at that size and keeps it.
            if (areaSize != lastSize)
            {
                if (areaSize.x > 0.0f && areaSize.y > 0.0f)
                    onResize();
                lastSize = areaSize;
            }
            if (areaSize.x > 0.0f && areaSize.y > 0.0f)
            {
                // The texture can still be missing while its first resize waits in the queue; the
                // interface below is drawn all the same.
                if (renderTexture && gfx::isValid(renderTexture->colorHandle))
                {
                    // The game cameras' picture lies as the camera viewport's does.
                    glm::vec2 uv0, uv1;
                    SceneWindow::pictureUvs(false, uv0, uv1);
                    ImGui::Image(ImGui_ImplGfx_TextureId(renderTexture->colorHandle), area, ImVec2(uv0.x, uv0.y),
                                 ImVec2(uv1.x, uv1.y));
                }
                // The child window is placed back at the image's origin, so the cursor is saved
                // here and restored after it.
                const ImVec2 after = ImGui::GetCursorPos();
                for (Canvas* canvas : Renderer::canvases)
                {
                    GameObject* owner = canvas->getGameObject();
                    if (canvas->getEnabled() && owner && owner->getActive())
                        canvas->screenOffset = glm::vec2(areaOrigin.x, areaOrigin.y);
                }
                ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0.0f, 0.0f));
                ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
                ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
                ImGui::SetCursorScreenPos(areaOrigin);
                if (ImGui::BeginChild("##GameUI", area, false, ImGuiWindowFlags_NoBackground))
                {
                    if (drawGameUI)
                        drawGameUI();
                    else
                    {
                        const std::vector<GameObject*> objects = Engine::getSingleton()->getGameObjects();
                        Renderer::renderCanvases(objects, glm::vec2(0.0f));
                        APIManager::callFunction("OnGUI", nullptr, "");
                    }
                }
                // ImGui requires EndChild() whatever BeginChild() returned.
                ImGui::EndChild();
                ImGui::PopStyleVar(3);
                ImGui::SetCursorPos(after);
            }
        }
        layout.end();
        markPanelTab("Game");

        const ImGuiIO& io = ImGui::GetIO();
        if (inPlay && !io.WantCaptureKeyboard && !io.WantTextInput && InputManager::getKeyDown(SDL_SCANCODE_F5))
        {
            if (InputManager::getKey(SDL_SCANCODE_LSHIFT))
            {
                if (togglePlay)
                    togglePlay();
            }
            else
            {
                if (InputManager::cursorLocked)
                    InputManager::setCursorLocked(false);
                InputManager::setCursorVisible(true);
                SDL_ShowCursor(1);
            }
        }
        // A panel that was hidden on entry has already returned above, so visible is false here
        // only when layout.begin() cleared it this frame. Closing the panel therefore toggles play
        // once, not on each later frame.
        if (!visible && inPlay && togglePlay)
            togglePlay();
    }
}
