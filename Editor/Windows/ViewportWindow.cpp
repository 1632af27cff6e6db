/*
 * Each frame update() settles any pending resize, lets the toolbar pick targetCamera from the
 * renderer's list, copies that camera into the private one, shows the picture, handles the
 * right-button flight and renders. init() must have run first, because update() uses renderTexture
 * and camera without checking them. The private camera draws into cameraTarget, which borrows
 * handles from renderTexture, so the two are rebound together whenever the texture is released or
 * reset. Resizing is spread over several frames through resizeSettling, resizePending and
 * recoveryPending.
 */
#include "Windows/ViewportWindow.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include <imgui.h>
#include <imgui_internal.h>

#include <gfx/imgui_impl_gfx.h>

#include "Components/Transform.h"
#include "Core/Engine.h"
#include "Core/GameObject.h"
#include "Core/InputManager.h"
#include "Core/Time.h"
#include "Layout/PanelLayout.h"
#include "Renderer/Camera.h"
#include "Renderer/RenderTexture.h"
#include "Renderer/Renderer.h"
#include "Widgets/UiReport.h"
#include "Widgets/Undo.h"
#include "Windows/SceneWindow.h"

namespace GX
{
    namespace
    {
        constexpr int keyLeftShift = 225;

        void refreshTransformRows()
        {
            // The callback is optional; without one there are no rows to refresh.
            if (SceneWindowServices::updateTransformValues)
                SceneWindowServices::updateTransformValues();
        }

        // Sets every keyed transform's world pose from map `index`.
        void applyPose(UndoData* record, int index)
        {
            // Index 0 holds the poses before the gesture and 1 those after it. Both maps must have
            // the same keys, and each key must be a Transform, since the cast is unchecked.
            for (const auto& entry : record->vec3Data[std::size_t(index)])
            {
                auto* t = static_cast<Transform*>(entry.first);
                t->setPosition(entry.second, true);
                t->setRotation(record->quatData[std::size_t(index)][t], true);
            }
            refreshTransformRows();
        }
    }

    ViewportWindow::~ViewportWindow()
    {
        // Users go before what they use: the camera's object first, then the borrowed target, then
        // the texture that owns the handles.
        delete cameraObject;
        deleteBorrowedTarget(cameraTarget);
        delete renderTexture;
    }

    void ViewportWindow::bindCameraTarget()
    {
        // The previous target is handed in and replaced by the result, so camera->renderTarget has
        // to be set again each time. Call this after every release or reset of renderTexture;
        // otherwise the camera keeps the old handles.
        cameraTarget = borrowRenderTexture(renderTexture, cameraTarget);
        if (camera)
            camera->renderTarget = cameraTarget;
    }

    void ViewportWindow::init()
    {
        // Without the service the renderer's size stands in for the window's. The halving is in
        // integers, so a client width of 1281 gives 640 before fitting.
        const glm::ivec2 client = SceneWindowServices::clientSize ? SceneWindowServices::clientSize()
                                                                   : glm::ivec2(Renderer::width, Renderer::height);
        const glm::ivec2 size = SceneWindow::fitSize(glm::vec2(float(client.x / 2), float(client.y / 2)));
        renderTexture = new RenderTexture(size.x, size.y, false, gfx::TextureFormat::BGRA8);
        cameraObject = Engine::getSingleton()->createGameObject();
        cameraObject->setName("Camera Viewport Camera");
        cameraObject->detachFromScene();
        cameraObject->getTransform()->setPosition(glm::vec3(0.0f, 2.0f, 0.0f));
        camera = new Camera();
        camera->setDepth(10000);
        // update() calls renderFrame itself, so the camera must not also be drawn by the
        // renderer's own pass.
        camera->setAutoRender(false);
        camera->clearColor = glm::vec4(0.5f, 0.5f, 0.5f, 1.0f);
        camera->setFov(75.0f);
        camera->setEditorCamera(true);
        // Done before the component is added and its targets are created, so the camera already
        // has its output by then.
        bindCameraTarget();
        cameraObject->addComponent(camera);
        if (!camera->sceneTarget)
            camera->createRenderTargets();
        // Its picture is kept while the work recorded for its views would draw it again unchanged.
        gfx::setViewGroup(gfx::ViewId(viewBlock), Renderer::viewsPerCamera);
    }

    bool ViewportWindow::cameraTargetsSized(glm::ivec2 size) const
    {
        // sceneTarget is tested first, so the size is compared only when targets exist.
        return camera->sceneTarget && camera->areRenderTargetsValid() && camera->getTargetSize() == size;
    }

    void ViewportWindow::update()
    {
        if (!isOpen)
            return;
        const glm::ivec2 size = SceneWindow::fitSize(pendingSize);
        // Recovery is tested before a new resize, so the release and the rebuild fall in different
        // frames. A resize that becomes due meanwhile keeps its flag and is handled on the next
        // frame.
        if (recoveryPending)
        {
            // A wrong or invalid texture means rebuilding everything in order: texture, borrowed
            // target, then the camera's own targets. If only the camera's targets are off, the
            // texture is kept.
            if (!renderTexture->isValid() || renderTexture->width != size.x || renderTexture->height != size.y)
            {
                renderTexture->reset(size.x, size.y);
                bindCameraTarget();
                camera->createRenderTargets();
                camera->setEnabled(targetCamera != nullptr);
            }
            else if (!cameraTargetsSized(size))
            {
                bindCameraTarget();
                camera->createRenderTargets();
                camera->setEnabled(targetCamera != nullptr);
            }
            recoveryPending = false;
        }
        else if (resizePending)
        {
            // A panel dragged wider and then back to its old size ends up here with everything
            // matching, and nothing is torn down.
            const bool same = renderTexture->isValid() && renderTexture->width == size.x &&
                              renderTexture->height == size.y && cameraTargetsSized(size);
            if (!same)
            {
                // The old targets are dropped here and rebuilt by the recovery branch on the next
                // update. Until then the areRenderTargetsValid test before renderFrame keeps the
                // camera from drawing without them.
                camera->setEnabled(false);
                camera->destroyRenderTargets();
                renderTexture->release();
                bindCameraTarget();
                recoveryPending = true;
            }
            resizePending = false;
        }

        // Zero padding lets the picture reach the panel's edges. The value is read when the window
        // begins, so it is popped straight away and does not affect the contents.
        ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0.0f, 0.0f));
        PanelLayout& layout = PanelLayout::main();
        const bool visible = layout.begin("Camera Viewport", &isOpen,
                                          ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse |
                                              ImGuiWindowFlags_NoCollapse);
        ImGui::PopStyleVar();
        if (visible)
        {
            focused = ImGui::IsWindowFocused();
            windowPos = glm::vec2(ImGui::GetWindowPos().x, ImGui::GetWindowPos().y);
            updateToolbar();
            // Runs after the toolbar, which may have changed the target, and before the picture,
            // whose UVs depend on the editor-camera flag set here.
            syncCamera();
            const ImVec2 avail = ImGui::GetContentRegionAvail();
            // At least one pixel each way, because ImGui's InvisibleButton rejects a zero size.
            availableSize = glm::vec2(std::max(avail.x, 1.0f), std::max(avail.y, 1.0f));
            // Every change of size restarts the 100 ms wait, so a long drag of the border rebuilds
            // the targets once, after it stops. Meanwhile the old picture is stretched to the new
            // size. lastSize starts at zero, so the first visible frame also takes this path.
            if (availableSize != lastSize && availableSize.x > 0.0f && availableSize.y > 0.0f)
            {
                lastSize = pendingSize = availableSize;
                lastResizeTime = Clock::now();
                resizeSettling = true;
            }
            else if (resizeSettling && Clock::now() - lastResizeTime >= std::chrono::milliseconds(100))
            {
                resizeSettling = false;
                resizePending = true;
            }
            const ImVec2 imageSize(availableSize.x, availableSize.y);
            if (targetCamera && renderTexture->colorTexture && gfx::isValid(renderTexture->colorHandle))
            {
                glm::vec2 uv0, uv1;
                SceneWindow::pictureUvs(camera->isEditorCamera(), uv0, uv1);
                ImGui::Image(ImGui_ImplGfx_TextureId(renderTexture->colorHandle), imageSize, ImVec2(uv0.x, uv0.y),
                             ImVec2(uv1.x, uv1.y));
            }
            else
            {
                // The button takes the picture's place as the last item, so the hover test below
                // works the same in both branches; draw list calls add no item.
                ImGui::InvisibleButton("##camera_viewport_empty", imageSize);
                const ImVec2 min = ImGui::GetItemRectMin(), max = ImGui::GetItemRectMax();
                ImDrawList* draw = ImGui::GetWindowDrawList();
                draw->AddRectFilled(min, max, 0xFF404040u);
                const ImVec2 text = ImGui::CalcTextSize("No Camera");
                draw->AddText(ImVec2((min.x + max.x - std::ceil(text.x)) * 0.5f, (min.y + max.y - text.y) * 0.5f),
                              0xFFBEBEBEu, "No Camera");
            }
            hovered = ImGui::IsItemHovered();
            // The focus was read before the click was handled, so the flag is set by hand for this
            // frame.
            if (hovered && ImGui::IsMouseDown(ImGuiMouseButton_Right))
            {
                ImGui::SetWindowFocus();
                focused = true;
            }
            updateNavigation();
            // Copied again because navigation may just have moved the target; without this the
            // picture would trail the flight by a frame.
            syncCamera();
            if (targetCamera && !editorPlaying() && camera->areRenderTargetsValid())
                camera->renderFrame(viewBlock);
        }
        else
            hovered = focused = false;
        // Called whether or not the panel is visible, to pair with layout.begin.
        layout.end();
    }

    void ViewportWindow::updateToolbar()
    {
        ImGui::SetCursorPos(ImVec2(5.0f, 22.0f));
        std::vector<Camera*> candidates;
        // Left out are the panel's own camera, editor cameras and cameras without an object, whose
        // name could not be shown.
        for (RenderCamera* entry : Renderer::cameras)
        {
            auto* c = dynamic_cast<Camera*>(entry);
            if (c && c != camera && !c->isEditorCamera() && c->getGameObject())
                candidates.push_back(c);
        }
        // Only pointers are compared, so a target that has left the renderer's list is replaced
        // without being dereferenced. This must come before any other use of targetCamera in the
        // frame. With no candidates it becomes null.
        if (std::find(candidates.begin(), candidates.end(), targetCamera) == candidates.end())
            targetCamera = candidates.empty() ? nullptr : candidates.front();
        ImGui::SetNextItemWidth(180.0f);
        const std::string preview = targetCamera ? targetCamera->getGameObject()->getName() : "No Camera";
        const bool listOpen = ImGui::BeginCombo("##viewport_camera", preview.c_str());
        // Marked only while the list is closed, when the combo itself is still the last item.
        if (!listOpen)
            UiReport::markItem("Camera Viewport/Camera");
        if (listOpen)
        {
            for (std::size_t i = 0; i < candidates.size(); ++i)
            {
                // The index as ID keeps cameras with equal names apart.
                ImGui::PushID(int(i));
                const bool selected = candidates[i] == targetCamera;
                if (ImGui::Selectable(candidates[i]->getGameObject()->getName().c_str(), selected))
                    targetCamera = candidates[i];
                if (selected)
                    ImGui::SetItemDefaultFocus();
                ImGui::PopID();
            }
            ImGui::EndCombo();
        }
        ImGui::SameLine();
        updateCameraSettings(targetCamera, editorPlaying());
    }

    void ViewportWindow::updateCameraSettings(Camera* target, bool playing)
    {
        // The edits go to the scene camera itself; the panel's camera picks them up in the next
        // syncCamera, later in the same frame.
        ImGui::SetNextItemWidth(140.0f);
        if (!ImGui::BeginCombo("##viewport_camera_settings", "Camera settings", ImGuiComboFlags_HeightLarge))
            return;
        if (!target)
        {
            ImGui::TextDisabled("No camera selected");
            ImGui::EndCombo();
            return;
        }
        ImGui::BeginDisabled(playing);
        ImGui::TextUnformatted("Camera speed");
        // The speed belongs to the current scene view, not to the target, and updateNavigation
        // flies with it. With no view the row shows 1.0 and edits are dropped.
        SceneWindow* view = currentSceneView;
        float speed = view ? view->baseSpeed : 1.0f;
        ImGui::SetNextItemWidth(-1.0f);
        // The drag must stay on the left of the &&, so that the row is drawn even without a view.
        if (ImGui::DragFloat("##viewport_camera_speed", &speed, 0.05f, 0.05f, FLT_MAX, "%.3f",
                             ImGuiSliderFlags_AlwaysClamp) &&
            view)
            view->setCameraSpeed(speed);
        ImGui::Separator();
        ImGui::TextUnformatted("Clipping plane distance");
        float farClip = target->getFarClipDistance();
        ImGui::SetNextItemWidth(-1.0f);
        // The far plane stays beyond the near one: with near at 0.3 the lowest value is 0.301.
        // AlwaysClamp applies this to typed values too.
        if (ImGui::DragFloat("##viewport_camera_far", &farClip, 0.1f, target->getNearClipDistance() + 0.001f, FLT_MAX,
                             "%.3f", ImGuiSliderFlags_AlwaysClamp))
            target->setFarClipDistance(farClip);
        ImGui::Separator();
        ImGui::TextUnformatted("Projection");
        const bool ortho = target->getProjectionType() != ProjectionType::Perspective;
        ImGui::SetNextItemWidth(-1.0f);
        if (ImGui::BeginCombo("##viewport_projection", ortho ? "Orthographic" : "Perspective"))
        {
            if (ImGui::Selectable("Perspective", !ortho))
                target->setProjectionType(0);
            if (ImGui::Selectable("Orthographic", ortho))
                target->setProjectionType(1);
            ImGui::EndCombo();
        }
        if (ortho)
        {
            ImGui::TextUnformatted("Size");
            float size = target->getOrthographicSize();
            ImGui::SetNextItemWidth(-1.0f);
            // Equal bounds of 0 mean no limits in ImGui, so the range is checked by hand; zero,
            // negative, infinite and NaN sizes all fail it.
            if (ImGui::DragFloat("##viewport_camera_ortho", &size, 1.0f, 0.0f, 0.0f, "%.3f") && size > 0.0f &&
                size < FLT_MAX)
                target->setOrthographicSize(size);
        }
        else
        {
            ImGui::TextUnformatted("Field of view");
            float fov = target->getFov();
            ImGui::SetNextItemWidth(-1.0f);
            if (ImGui::DragFloat("##viewport_camera_fov", &fov, 0.1f, 1.0f, 179.0f, "%.3f",
                                 ImGuiSliderFlags_AlwaysClamp))
                target->setFov(std::clamp(fov, 1.0f, 179.0f));
        }
        ImGui::EndDisabled();
        ImGui::EndCombo();
    }

    void ViewportWindow::syncCamera()
    {
        // With nothing to show, the camera is switched off and marked as an editor camera again
        // until a target appears.
        if (!targetCamera || !targetCamera->getGameObject())
        {
            if (camera->getEnabled())
                camera->setEnabled(false);
            camera->setEditorCamera(true);
            return;
        }
        if (!camera->getEnabled())
            camera->setEnabled(true);
        camera->setEditorCamera(false);
        Transform* from = targetCamera->getTransform();
        Transform* to = camera->getTransform();
        // World poses are copied, so the target's parents need no counterpart here.
        to->setPosition(from->getPosition(), true);
        to->setRotation(from->getRotation(), true);
        camera->setProjectionType(targetCamera->getProjectionType());
        // The target's own values may lie outside the panel's limits: a field of view of 200 is
        // drawn as 179, and a negative near plane as 0. A camera setting missing from this list
        // has no effect on the picture.
        camera->setFov(std::clamp(targetCamera->getFov(), 1.0f, 179.0f));
        camera->setNearClipDistance(std::max(targetCamera->getNearClipDistance(), 0.0f));
        camera->setFarClipDistance(targetCamera->getFarClipDistance());
        camera->setOrthographicSize(targetCamera->getOrthographicSize());
        camera->clearColor = targetCamera->clearColor;
        camera->clearFlags = targetCamera->clearFlags;
        camera->setViewportX(targetCamera->getViewportX());
        camera->setViewportY(targetCamera->getViewportY());
        camera->flipX = targetCamera->flipX;
        camera->flipY = targetCamera->flipY;
        camera->invertCulling = targetCamera->invertCulling;
        camera->occlusionCulling = targetCamera->occlusionCulling;
        camera->cullingMask = targetCamera->cullingMask;
    }

    void ViewportWindow::updateNavigation()
    {
        if (!navigating)
        {
            // The duration is exactly 0 only on the frame of the press, so a button pressed
            // elsewhere and dragged onto the picture starts no flight.
            if (!hovered || !targetCamera || ImGui::GetIO().MouseDownDuration[ImGuiMouseButton_Right] != 0.0f)
                return;
            navigating = true;
            navigatedCamera = targetCamera;
            startPosition = targetCamera->getTransform()->getPosition();
            startRotation = targetCamera->getTransform()->getRotation();
        }
        // If the target changes during a flight, the flight ends below without an undo step.
        if (navigatedCamera && navigatedCamera->getGameObject() && navigatedCamera == targetCamera)
        {
            Transform* t = navigatedCamera->getTransform();
            ImGuiIO& io = ImGui::GetIO();
            if (ImGui::IsMouseDown(ImGuiMouseButton_Right))
            {
                const ImVec2 delta = io.MouseDelta;
                if (delta.x != 0.0f || delta.y != 0.0f)
                {
                    t->rotate(glm::vec3(0.0f, 1.0f, 0.0f), -0.15f * delta.x, true);
                    t->rotate(glm::vec3(1.0f, 0.0f, 0.0f), 0.15f * delta.y, false);
                }
                // Keys typed into a text field must not move the camera; turning with the mouse
                // still works.
                if (!io.WantTextInput)
                {
                    SceneWindow* view = currentSceneView;
                    const float speed = view ? (InputManager::getKey(keyLeftShift) ? view->fastSpeed : view->baseSpeed)
                                             : 1.0f;
                    moveWithFlightKeys(t, speed * Time::deltaTime);
                }
            }
            // The flight goes on until the release frame. The button no longer counts as down
            // then, so the pose recorded is the last one flown.
            if (!ImGui::IsMouseReleased(ImGuiMouseButton_Right))
                return;
            finishNavigation();
        }
        navigating = false;
        navigatedCamera = nullptr;
    }

    void ViewportWindow::finishNavigation()
    {
        Transform* t = navigatedCamera->getTransform();
        const glm::vec3 p = t->getPosition();
        const glm::quat q = t->getRotation();
        // A plain click leaves no undo step. The absolute value is needed because q and -q are the
        // same rotation; a dot product of 0.999999 is a turn of about 0.16 degrees.
        if (glm::distance(startPosition, p) > 0.000001f || std::fabs(glm::dot(startRotation, q)) < 0.999999f)
        {
            UndoData* record = Undo::addUndo("Navigate camera in Camera Viewport");
            record->vec3Data.resize(2);
            record->quatData.resize(2);
            record->vec3Data[0][t] = startPosition;
            record->quatData[0][t] = startRotation;
            record->vec3Data[1][t] = p;
            record->quatData[1][t] = q;
            // The actions capture nothing and read both poses from the record, so they do not
            // depend on this window.
            record->undoAction = [](UndoData* r) { applyPose(r, 0); };
            record->redoAction = [](UndoData* r) { applyPose(r, 1); };
        }
        refreshTransformRows();
    }
}
