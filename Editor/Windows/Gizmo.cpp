/*
 * Turns mouse input and drags on a manipulation library's handles into selection changes and
 * transform edits. init() ties a gizmo to a camera and subscribes to input; a press claims the
 * shared activeGizmo, and releasing the left button without orbiting leads to selectAtPoint().
 * draw() runs the handles on the pivot matrix and, once the pointer has travelled far enough,
 * moves the selected transforms with that pivot. hasSelection, the library's enable state and the
 * pivot have to follow the selection, and updatePivot() rebuilds the pivot from it. drawViewCube()
 * steers the camera, and report() publishes screen positions.
 */
#include "Windows/Gizmo.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <glm/gtx/matrix_decompose.hpp>
#include <gizmo/Gizmo.h>
#include <imgui.h>
#include <imgui_internal.h>

#include "CSG/CSGBrush.h"
#include "Components/Transform.h"
#include "Core/Debug.h"
#include "Core/Engine.h"
#include "Core/GameObject.h"
#include "Core/Hash.h"
#include "Math/Mathf.h"
#include "Renderer/Camera.h"
#include "Renderer/MeshRenderer.h"
#include "Renderer/Renderer.h"
#include "Widgets/UiReport.h"

namespace GX
{
    namespace
    {
        constexpr int keyLeftCtrl = 224;
        constexpr int keyLeftAlt = 226;
        // Pixels the pointer must travel from the press before a drag moves objects.
        constexpr float dragThreshold = 4.0f;

        // Counts up and is not reused, so each gizmo has its own id to pass to gizmo::SetID()
        // before it uses the library.
        int nextGizmoId = 1;

        bool keyHeld(int scanCode)
        {
            return InputManager::getKey(scanCode);
        }

        glm::mat4 identityPivot()
        {
            const float t[3] = {0, 0, 0}, r[3] = {0, 0, 0}, s[3] = {1, 1, 1};
            glm::mat4 m(1.0f);
            gizmo::RecomposeMatrixFromComponents(t, r, s, glm::value_ptr(m));
            return m;
        }

        // Pushes an (x, width, y, height) rectangle as the draw list's clip rectangle.
        void pushClip(const glm::vec4& rect)
        {
            // The width comes second and y third: (10, 800, 20, 600) gives the corners (10, 20)
            // and (810, 620). The last argument intersects the rectangle with the clip already in
            // force, so drawing can't leave the enclosing window.
            ImGui::GetWindowDrawList()->PushClipRect(ImVec2(rect.x, rect.z), ImVec2(rect.x + rect.y, rect.z + rect.w),
                                                     true);
        }
    }

    // The gizmo that took the current press. While it is set, other gizmos ignore presses, and it
    // is given up when no button is held, so a drag that crosses into another view stays with the
    // first.
    Gizmo* Gizmo::activeGizmo = nullptr;

    // Kept in a replaceable function, so picking can run against something other than the engine's
    // scene.
    Gizmo::RaycastFunction Gizmo::raycast = [](const SceneRaycastOptions& options, const glm::vec3& origin,
                                               const glm::vec3& direction, std::uint32_t mask) {
        return Engine::getSingleton()->raycast(options, origin, direction, mask);
    };

    Gizmo::Gizmo() : id(nextGizmoId++) {}

    Gizmo::~Gizmo()
    {
        // A gizmo normally lives as long as the program; one that goes earlier
        // takes its registrations with it so that nothing calls a freed gizmo.
        if (!renderCallbackId.empty())
            Renderer::removeRenderCallback(renderCallbackId);
        // An empty id means init() never subscribed, so there is nothing to take back.
        for (const std::string* subscription : {&mouseDownCallbackId, &mouseUpCallbackId, &mouseMoveCallbackId})
            if (!subscription->empty())
                InputManager::unsubscribe(*subscription);
        if (activeGizmo == this)
            activeGizmo = nullptr;
        freeLocalBounds();
    }

    // Meant to be called once per gizmo: the callbacks capture this, and the destructor can only
    // remove the registrations whose ids are stored here.
    void Gizmo::init(Camera* newCamera)
    {
        camera = newCamera;
        renderCallbackId = Renderer::addRenderCallback(
            [this](int view, int, int baseView, RenderCamera* renderCamera) {
                // The callback can run for other cameras as well; without the comparison the
                // component gizmos would be drawn into their views too.
                if (enabled && renderCamera && renderCamera == static_cast<RenderCamera*>(camera))
                    drawComponentGizmos(view, baseView, camera);
            },
            0);
        gizmo::SetID(id);
        gizmo::Enable(false);
        hasSelection = false;
        updatePivot();
        mouseDownCallbackId = InputManager::subscribeMouseDownEvent(
            [this](InputManager::MouseButton button, int x, int y) { onMouseDown(button, x, y); });
        mouseUpCallbackId = InputManager::subscribeMouseUpEvent(
            [this](InputManager::MouseButton button, int x, int y) { onMouseUp(button, x, y); });
        mouseMoveCallbackId = InputManager::subscribeMouseMoveEvent([this](int x, int y) { onMouseMove(x, y); });
    }

    void Gizmo::onMouseDown(InputManager::MouseButton button, int x, int y)
    {
        if (!hovered || (activeGizmo && activeGizmo != this))
            return;
        activeGizmo = this;
        // While an Alt orbit runs, further presses change no button state.
        if (altOrbit)
            return;
        switch (button)
        {
            case InputManager::MouseButton::Left:
                // Each button counts only if neither of the others is held, so at most one of the
                // three flags is set at a time.
                if (!rightButtonDown && !middleButtonDown)
                {
                    leftButtonDown = true;
                    if (keyHeld(keyLeftAlt))
                        altOrbit = true;
                }
                break;
            case InputManager::MouseButton::Right:
                if (!leftButtonDown && !middleButtonDown)
                    rightButtonDown = true;
                break;
            case InputManager::MouseButton::Middle:
                if (!leftButtonDown && !rightButtonDown)
                    middleButtonDown = true;
                break;
        }
        if (leftButtonDown && !rightButtonDown && !middleButtonDown && enabled)
        {
            // Makes draw() store a fresh start matrix for this press. pressPosition is later
            // compared with ImGui's MousePos, so both have to use the same coordinates.
            startMatrixStored = false;
            pressPosition = glm::vec2(float(x), float(y));
        }
    }

    void Gizmo::onMouseUp(InputManager::MouseButton button, int x, int y)
    {
        // Hovering is not tested here: a release outside the view must still clear the flags, or
        // the button would stay held for this gizmo.
        if (activeGizmo != this)
            return;
        switch (button)
        {
            case InputManager::MouseButton::Left:
            {
                // Both flags are read before they are cleared, since the release that ends an
                // orbit must not also pick an object.
                const bool wasDown = leftButtonDown;
                const bool wasOrbit = altOrbit;
                leftButtonDown = false;
                altOrbit = false;
                if (wasDown && !wasOrbit)
                    selectAtPoint(float(x), float(y), keyHeld(keyLeftCtrl));
                break;
            }
            case InputManager::MouseButton::Right:
                rightButtonDown = false;
                break;
            case InputManager::MouseButton::Middle:
                middleButtonDown = false;
                break;
        }
        if (!leftButtonDown && !rightButtonDown && !middleButtonDown)
            activeGizmo = nullptr;
    }

    // A drag is followed in draw(), which reads the pointer from ImGui.
    void Gizmo::onMouseMove(int, int) {}

    void Gizmo::selectAtPoint(float x, float y, bool additive)
    {
        // Has to come before IsUsing(), which would otherwise be asked with whichever id was set
        // last.
        gizmo::SetID(id);
        if (!enabled)
            return;

        bool endsDrag = false;
        if (gizmo::IsUsing())
        {
            // The release of a real drag must not pick what lies under the pointer; it only ends
            // the manipulation further down.
            if (manipulationStarted)
                endsDrag = true;
            else
            {
                // A press on a handle that never became a drag: pick instead.
                gizmo::Enable(false);
                startMatrixStored = false;
                // The library may have shifted the pivot matrix by less than the drag threshold
                // while no object moved; this puts it back on the selection.
                updatePivot();
            }
        }

        const bool skipPick = endsDrag || gizmo::IsViewCubeHovered(id) || gizmo::IsViewCubeDragging() ||
                              rightButtonDown || middleButtonDown || !hovered;
        if (!skipPick && camera)
        {
            std::vector<Transform*> previous = selection;
            float px = x, py = y;
            // Maps window pixels to pixels of the render target. With viewRect (100, 800, 50,
            // 600), a 1600x1200 target and no viewport offset, the point (500, 350) becomes (800,
            // 600), the centre of both. Without a target or with an empty rectangle the point is
            // used as it is.
            if (camera->renderTarget && viewRect.y > 0.0f && viewRect.w > 0.0f)
            {
                const float tw = float(camera->renderTarget->width), th = float(camera->renderTarget->height);
                px = (x - viewRect.x) * tw / viewRect.y + tw * camera->getViewportX();
                py = (y - viewRect.z) * th / viewRect.w + th * camera->getViewportY();
            }
            const auto [origin, direction] = camera->viewportPointToRay(px, py);

            SceneRaycastOptions options;
            options.includeBillboards = true;
            options.billboardCamera = camera;
            options.includeStaticBatches = false;
            options.includeCsg = true;
            options.resolveCsgObjects = true;
            const auto started = std::chrono::steady_clock::now();
            std::vector<SceneRaycastHit> hits = raycast(options, origin, direction, 0xffffffffu);
            const auto milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(
                                          std::chrono::steady_clock::now() - started)
                                          .count();
            // Only slow picks are logged; a normal click leaves no message.
            if (milliseconds >= 100)
                Debug::log("Gizmo " + std::to_string(id) + " selection raycast took " + std::to_string(milliseconds) +
                               " ms; hits=" + std::to_string(hits.size()),
                           Debug::Info, true);

            // A hit that names no object (an unresolved CSG surface) selects nothing.
            Transform* picked = nullptr;
            // The first hit that names a transform wins, so the order in which raycast returns its
            // hits decides what is picked.
            for (const SceneRaycastHit& hit : hits)
                if (hit.transform)
                {
                    picked = hit.transform;
                    break;
                }
            if (picked)
                selectObject(picked, additive, true, nullptr);
            else if (!additive)
            {
                selection.clear();
                if (onSelectionChanged)
                    onSelectionChanged(selection, previous, nullptr);
                gizmo::Enable(false);
                hasSelection = false;
                updatePivot();
            }
        }

        if (endsDrag)
        {
            // The callbacks run before endManipulation() clears manipulationStarted. Once it is
            // cleared, the next draw() can't report the end of the same drag a second time.
            callAll(manipulateEndCallbacks, selection);
            gizmo::Enable(false);
        }
        endManipulation();
        freeLocalBounds();
    }

    void Gizmo::selectObject(Transform* transform, bool additive, bool notify, void* sender)
    {
        // An unselectable object leaves the selection as it was, even for a plain click that would
        // otherwise have cleared it.
        if (transform && std::find(unselectable.begin(), unselectable.end(), transform) != unselectable.end())
            return;
        std::vector<Transform*> previous = selection;
        if (!additive)
            selection.clear();
        if (transform)
        {
            // An additive pick toggles: with A and B selected, picking B leaves A. A plain pick of
            // B has cleared the list first, so it leaves B selected.
            auto it = std::find(selection.begin(), selection.end(), transform);
            if (it != selection.end())
                selection.erase(it);
            else
                selection.push_back(transform);
        }
        // Without notify only the list changes. The caller then has to bring hasSelection, the
        // library's enable state and the pivot up to date, as clearSelection() does.
        if (!notify)
            return;
        hasSelection = !selection.empty();
        gizmo::SetID(id);
        gizmo::Enable(hasSelection);
        updatePivot();
        if (onSelectionChanged)
            onSelectionChanged(selection, previous, sender);
    }

    void Gizmo::selectObjects(std::vector<Transform*> transforms, void* sender, bool notify)
    {
        std::vector<Transform*> previous = selection;
        // The list is taken as given: neither unselectable objects nor duplicates are filtered
        // out. Unlike in selectObject(), notify governs only the callback here; the pivot is
        // updated either way.
        selection = std::move(transforms);
        hasSelection = !selection.empty();
        gizmo::SetID(id);
        gizmo::Enable(hasSelection);
        updatePivot();
        if (notify && onSelectionChanged)
            onSelectionChanged(selection, previous, sender);
    }

    void Gizmo::clearSelection()
    {
        // Passing no transform and no additive flag empties the list; onSelectionChanged is not
        // called.
        selectObject(nullptr, false, false, nullptr);
        gizmo::SetID(id);
        gizmo::Enable(false);
        hasSelection = false;
        updatePivot();
    }

    void Gizmo::copySelection(Gizmo* other)
    {
        if (!other || other == this)
            return;
        selection = other->selection;
        // The pivot is copied, not recomputed, so both gizmos show it at the same place even if
        // their centre modes differ. Only the distance is worked out anew, as it depends on this
        // gizmo's own camera.
        matrix = other->matrix;
        freeLocalBounds();
        hasSelection = !selection.empty();
        gizmo::SetID(id);
        gizmo::Enable(hasSelection);
        cameraDistance = 10.0f;
        if (hasSelection && camera && camera->getTransform())
            cameraDistance = glm::distance(camera->getTransform()->getPosition(), glm::vec3(matrix[3]));
    }

    void Gizmo::setCenterMode(int mode)
    {
        centerMode = mode;
        updatePivot();
    }

    void Gizmo::updatePivot()
    {
        freeLocalBounds();
        cameraDistance = 10.0f;
        // Callers set hasSelection first; with a stale false the pivot would go to the origin in
        // spite of a selection.
        if (!hasSelection)
        {
            matrix = identityPivot();
            return;
        }
        const glm::vec3 position = getSelectionCenter(selection);
        glm::vec3 rotation(0.0f), scale(1.0f);
        // Only a single object lends the pivot its rotation and scale. Several objects share an
        // unrotated pivot of scale one, so the local axes start out along the world's.
        if (selection.size() == 1 && selection[0])
        {
            rotation = quaternionToEuler(selection[0]->getRotation());
            scale = selection[0]->getScale();
        }
        if (camera && camera->getTransform())
            cameraDistance = glm::distance(camera->getTransform()->getPosition(), position);
        gizmo::RecomposeMatrixFromComponents(&position.x, &rotation.x, &scale.x, glm::value_ptr(matrix));
    }

    glm::vec3 Gizmo::getSelectionCenter(std::vector<Transform*>& transforms)
    {
        if (transforms.empty())
            return glm::vec3(0.0f);
        // Mode 1 averages the positions, other modes take the middle of the joint bounds. For
        // three objects without meshes or children at x = 0, 2 and 10, the average is 4 and the
        // middle of the bounds is 5.
        if (centerMode == 1)
        {
            glm::vec3 sum(0.0f);
            for (Transform* transform : transforms)
                if (transform)
                    sum += transform->getPosition();
            return sum * std::pow(float(transforms.size()), -1.0f);
        }
        AxisAlignedBox box;
        for (Transform* transform : transforms)
            getObjectBounds(transform, box);
        // If nothing was merged, for example because no object is in the scene, the box is not
        // finite and the centre falls back to the origin.
        return box.isFinite() ? (box.getMinimum() + box.getMaximum()) * 0.5f : glm::vec3(0.0f);
    }

    void Gizmo::getObjectBounds(Transform* transform, AxisAlignedBox& box)
    {
        if (!transform)
            return;
        GameObject* object = transform->getGameObject();
        if (!object)
        {
            box.mergePoint(transform->getPosition());
            return;
        }
        // Returning here leaves out the whole subtree, children included.
        if (!object->isInScene())
            return;
        if (auto* renderer = object->getComponent<MeshRenderer>("MeshRenderer"))
            box.merge(renderer->getBounds(true));
        else
            box.mergePoint(transform->getPosition());
        // Children count even when the parent has no renderer, so an empty group is centred on its
        // own position and its contents together.
        for (Transform* child : transform->getChildren())
            getObjectBounds(child, box);
    }

    void Gizmo::draw()
    {
        gizmo::SetID(id);
        gizmo::Operation op = gizmo::TRANSLATE;
        switch (operation)
        {
            case 2: op = gizmo::ROTATE; break;
            case 3: op = gizmo::SCALE; break;
            case 1: op = gizmo::TRANSLATE; break;
            default:
                // An unknown operation still goes through the calls below, but with the handles
                // switched off.
                gizmo::Enable(false);
                op = gizmo::TRANSLATE;
                break;
        }
        CSGBrush* brush = nullptr;
        if (op == gizmo::SCALE && !selection.empty() && selection[0] && selection[0]->getGameObject())
        {
            // Scaling a brush drags the sides of its box instead of scale handles. Only the first
            // selected object decides this.
            brush = dynamic_cast<CSGBrush*>(selection[0]->getGameObject()->getComponent("CSGBrush"));
            if (brush)
                op = gizmo::BOUNDS;
        }

        const bool ctrl = keyHeld(keyLeftCtrl);
        // Ctrl inverts the setting: it snaps while snapping is off and moves freely while it is
        // on.
        const bool snapping = snapEnabled != ctrl;
        glm::vec3 snap(0.0f);
        if (snapping)
        {
            const float step = operation == 1 ? translateSnap : operation == 2 ? rotateSnap : operation == 3 ? scaleSnap : 0.0f;
            snap = glm::vec3(step);
        }

        const bool inputAllowed = !rightButtonDown && !middleButtonDown && !gizmo::IsViewCubeDragging() &&
                                  !gizmo::IsViewCubeHovered(id) && hovered && !altOrbit && !keyHeld(keyLeftAlt);
        // A drag under way is not cut off, so it goes on when the pointer leaves the view or
        // passes over the view cube.
        if (!inputAllowed && !gizmo::IsUsing())
            gizmo::Enable(false);

        gizmo::SetOrthographic(camera && camera->getProjectionType() == ProjectionType::Orthographic);
        gizmo::SetDrawlist();
        // viewRect is stored as x, width, y, height, while the call takes x, y, width, height;
        // hence the swapped members.
        gizmo::SetRect(viewRect.x, viewRect.z, viewRect.y, viewRect.w);

        if (op == gizmo::BOUNDS)
        {
            // The array is filled once and kept between frames, so the brush's changing bounds are
            // not read back in while its box is dragged. freeLocalBounds() makes the next frame
            // read them again. A brush without finite bounds starts with the box from 0 to 1.
            if (!localBounds)
            {
                localBounds = new float[6]{0, 0, 0, 1, 1, 1};
                const AxisAlignedBox& box = brush->localBounds;
                if (box.isFinite())
                {
                    const glm::vec3& lo = box.getMinimum();
                    const glm::vec3& hi = box.getMaximum();
                    const float values[6] = {lo.x, lo.y, lo.z, hi.x, hi.y, hi.z};
                    std::copy(values, values + 6, localBounds);
                }
            }
        }
        else
            freeLocalBounds();

        pushClip(clipRect);
        // Manipulate() can change the matrix in the very frame the handle is gripped, so the start
        // of the drag has to be taken from this copy.
        const glm::mat4 before = matrix;
        gizmo::Manipulate(glm::value_ptr(viewMatrix), glm::value_ptr(projectionMatrix), op,
                          space == 0 ? gizmo::LOCAL : gizmo::WORLD, glm::value_ptr(matrix), nullptr, &snap.x,
                          op == gizmo::BOUNDS ? localBounds : nullptr, op == gizmo::BOUNDS ? &snap.x : nullptr);
        ImGui::GetWindowDrawList()->PopClipRect();

        const bool using_ = gizmo::IsUsing();
        if (using_ && !startMatrixStored)
        {
            startMatrix = before;
            startMatrixStored = true;
        }
        const ImVec2 mouse = ImGui::GetIO().MousePos;
        // Measured from the press: a move from (100, 100) to (102, 102) is about 2.8 pixels and
        // does nothing, one to (103, 103) is about 4.2 and starts the drag. Once started, the drag
        // goes on even if the pointer returns to the press.
        const bool moved =
            startMatrixStored && glm::distance(glm::vec2(mouse.x, mouse.y), pressPosition) >= dragThreshold;

        if (using_)
        {
            if (moved && !manipulationStarted)
            {
                manipulating = true;
                manipulationStarted = true;
                relativeMatrices.clear();
                const glm::mat4 inverseStart = glm::inverse(startMatrix);
                for (Transform* transform : selection)
                    if (transform)
                        relativeMatrices[transform] = inverseStart * transform->getTransformMatrix();
                // Called before any object moves, so callbacks can still read the original
                // transforms.
                callAll(manipulateStartCallbacks, selection);
            }
            if (manipulationStarted)
            {
                currentMatrix = matrix;
                const bool multiple = selection.size() > 1;
                for (Transform* transform : selection)
                    if (transform)
                        applyTransform(transform, currentMatrix * relativeMatrices[transform], int(op), multiple);
                callAll(manipulateCallbacks, selection);
            }
        }
        else if (manipulationStarted)
        {
            callAll(manipulateEndCallbacks, selection);
            endManipulation();
            return;
        }

        // Covers a release without a drag, where the pivot may have shifted slightly under the
        // handle.
        if (ImGui::IsMouseReleased(ImGuiMouseButton_Left))
            updatePivot();
    }

    void Gizmo::applyTransform(Transform* transform, glm::mat4 dragged, int libraryOperation, bool multiple)
    {
        if (!transform)
            return;
        // The operation is the library's value, not the 1 to 3 held in the member operation.
        // Moving takes just the last column, so rotation and scale are not touched by a round trip
        // through decompose().
        if (libraryOperation == gizmo::TRANSLATE)
        {
            transform->setPosition(glm::vec3(dragged[3]), true);
            return;
        }
        glm::vec3 scale(1.0f), translation(0.0f), skew(0.0f);
        glm::quat rotation(1.0f, 0.0f, 0.0f, 0.0f);
        glm::vec4 perspective(0.0f);
        if (!glm::decompose(dragged, scale, rotation, translation, skew, perspective))
        {
            // A flattened axis does not decompose; its scale is still the
            // axes' lengths (a zero one is stored as 0.0001), without rotation.
            const bool affine = dragged[0][3] == 0.0f && dragged[1][3] == 0.0f && dragged[2][3] == 0.0f &&
                                dragged[3][3] == 1.0f;
            // Columns of length 2, 0 and 1 give the scale (2, 0, 1). With a bottom row other than
            // 0, 0, 0, 1 the lengths are not trusted and the scale becomes one.
            scale = affine ? glm::vec3(glm::length(glm::vec3(dragged[0])), glm::length(glm::vec3(dragged[1])),
                                       glm::length(glm::vec3(dragged[2])))
                           : glm::vec3(1.0f);
            rotation = glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
            translation = glm::vec3(dragged[3]);
        }
        if (libraryOperation == gizmo::ROTATE)
        {
            // Several objects circle the common pivot, so their positions change as well; a single
            // one turns about its own position.
            if (multiple)
                transform->setPosition(translation, false);
            // A quaternion of length zero would divide by zero, so the identity stands in for it.
            const float length = glm::length(rotation);
            rotation = length > 0.0f ? rotation / length : glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
            transform->setRotation(rotation, true);
            return;
        }
        // Dragging a side of the box shifts its centre, so the position is needed here even for a
        // single object.
        if (multiple || libraryOperation == gizmo::BOUNDS)
            transform->setPosition(translation, false);
        // The transform's setter keeps zero components at 0.0001, derives the
        // local scale from the parent's, calls the change callback and updates the children.
        transform->setScale(scale, true);
    }

    void Gizmo::report() const
    {
        if (!UiReport::enabled() || !ImGui::GetCurrentContext())
            return;
        const std::string prefix = std::string(ImGui::GetCurrentWindow()->RootWindow->Name) + "/";
        const glm::vec4 rect(viewRect.x, viewRect.z, viewRect.y, viewRect.w);
        const glm::mat4 viewProjection = projectionMatrix * viewMatrix;
        auto mark = [&](float x, float y, const std::string& name) { UiReport::markRect(prefix + name, x, y, 1.0f, 1.0f); };
        for (GameObject* object : Engine::getSingleton()->getGameObjects())
        {
            if (!object || !object->isInScene())
                continue;
            const glm::vec4 clip = viewProjection * glm::vec4(object->getTransform()->getPosition(), 1.0f);
            // Points at or behind the camera plane have no valid projection; dividing by a
            // negative w would mirror them into the view.
            if (clip.w <= 0.0f)
                continue;
            // Goes from the range -1 to 1 to pixels, with y flipped. In a view at (100, 50) of
            // 800x600, projected coordinates of 0.5 and 0.5 land at (700, 200).
            const float x = rect.x + (clip.x / clip.w * 0.5f + 0.5f) * rect.z;
            const float y = rect.y + (0.5f - clip.y / clip.w * 0.5f) * rect.w;
            if (x >= rect.x && y >= rect.y && x < rect.x + rect.z && y < rect.y + rect.w)
                mark(x, y, "object/" + object->getName());
        }
        if (selection.empty() || manipulating || operation < 1 || operation > 3)
            return;
        // Indexed by the integer value of HitTest()'s result, so the order has to match the
        // library's handles. Entry 0 stands for no handle and is not reported.
        static const char* const names[] = {"None",    "AxisX",  "AxisY",  "AxisZ",  "PlaneYZ",
                                            "PlaneZX", "PlaneXY", "RingX", "RingY",  "RingZ",
                                            "RingScreen", "ScaleX", "ScaleY", "ScaleZ", "ScaleUniform"};
        constexpr int handleCount = int(sizeof(names) / sizeof(names[0]));
        gizmo::View view;
        view.view = viewMatrix;
        view.projection = projectionMatrix;
        view.rect = rect;
        view.orthographic = camera && camera->getProjectionType() == ProjectionType::Orthographic;
        const gizmo::Operation op = operation == 2 ? gizmo::ROTATE : operation == 3 ? gizmo::SCALE : gizmo::TRANSLATE;
        const gizmo::Mode mode = space == 0 ? gizmo::LOCAL : gizmo::WORLD;
        // Each handle's hits on a coarse grid about the gizmo's centre; the hit nearest their mean is reported.
        const glm::vec4 clip = viewProjection * glm::vec4(glm::vec3(matrix[3]), 1.0f);
        if (clip.w <= 0.0f)
            return;
        const glm::vec2 centre(rect.x + (clip.x / clip.w * 0.5f + 0.5f) * rect.z,
                               rect.y + (0.5f - clip.y / clip.w * 0.5f) * rect.w);
        std::vector<std::vector<glm::vec2>> hits(handleCount);
        // Makes 101 points per side, or 10201 hit tests a call. Parts of a handle more than 200
        // pixels from the centre on either axis are not found.
        constexpr float reach = 200.0f, step = 4.0f;
        for (float dy = -reach; dy <= reach; dy += step)
            for (float dx = -reach; dx <= reach; dx += step)
            {
                const glm::vec2 point = centre + glm::vec2(dx, dy);
                const int handle = int(gizmo::HitTest(view, matrix, op, mode, point));
                if (handle > 0 && handle < handleCount)
                    hits[std::size_t(handle)].push_back(point);
            }
        for (int handle = 1; handle < handleCount; ++handle)
        {
            const std::vector<glm::vec2>& points = hits[std::size_t(handle)];
            if (points.empty())
                continue;
            glm::vec2 mean(0.0f);
            for (const glm::vec2& p : points)
                mean += p;
            mean /= float(points.size());
            // The mean itself may miss the handle: that of a ring lies in its empty middle. The
            // nearest tested point is sure to be a hit.
            const glm::vec2 best = *std::min_element(points.begin(), points.end(), [&](const glm::vec2& a, const glm::vec2& b) {
                return glm::distance(a, mean) < glm::distance(b, mean);
            });
            mark(best.x, best.y, std::string("gizmo/") + names[handle]);
        }
    }

    void Gizmo::drawViewCube()
    {
        gizmo::SetID(id);
        // Other methods switch the library off when nothing is selected or input is blocked; the
        // cube has to work then too.
        gizmo::Enable(true);
        gizmo::SetDrawlist();
        gizmo::SetViewCubeInputAllowed(!rightButtonDown && !middleButtonDown && hovered);

        const glm::mat4 before = viewMatrix;
        pushClip(clipRect);
        // The cube is 100 pixels wide and starts 105 from the right edge, which leaves a margin of
        // 5: in a view from x = 0 to 800 it covers 695 to 795. cameraDistance comes from the
        // latest pivot or selection copy.
        gizmo::ViewManipulate(glm::value_ptr(viewMatrix), cameraDistance,
                              glm::vec2(viewRect.x + viewRect.y - 105.0f, viewRect.z + 32.0f), glm::vec2(100.0f, 100.0f),
                              0x00000000u);
        ImGui::GetWindowDrawList()->PopClipRect();

        if ((gizmo::IsViewCubeHovered(id) || viewMatrix != before) && !rightButtonDown && !middleButtonDown)
        {
            // The camera's view is a look-at along its local +Z: negating the X
            // and Z rows gives back the inverse of its world matrix.
            viewMatrix = glm::mat4(glm::vec4(-1, 0, 0, 0), glm::vec4(0, 1, 0, 0), glm::vec4(0, 0, -1, 0),
                                   glm::vec4(0, 0, 0, 1)) *
                         viewMatrix;
            // The member viewMatrix now holds the flipped matrix, so it has to be set from the
            // camera again before it serves as a view.
            if (camera && camera->getTransform())
                camera->getTransform()->setTransformMatrix(glm::inverse(viewMatrix));
        }
    }

    std::string Gizmo::addManipulateStartCallback(TransformsCallback callback)
    {
        // The returned id is the only key by which the matching remove method finds the entry.
        std::string uuid = generateUUID();
        manipulateStartCallbacks.emplace_back(uuid, std::move(callback));
        return uuid;
    }

    std::string Gizmo::addManipulateEndCallback(TransformsCallback callback)
    {
        std::string uuid = generateUUID();
        manipulateEndCallbacks.emplace_back(uuid, std::move(callback));
        return uuid;
    }

    void Gizmo::removeManipulateStartCallback(const std::string& id) { removeEntry(manipulateStartCallbacks, id); }

    void Gizmo::removeManipulateEndCallback(const std::string& id) { removeEntry(manipulateEndCallbacks, id); }

    void Gizmo::removeEntry(CallbackList& callbacks, const std::string& id)
    {
        // The parameter id hides the gizmo's own id. An id that matches no entry removes nothing.
        callbacks.erase(std::remove_if(callbacks.begin(), callbacks.end(),
                                       [&id](const auto& entry) { return entry.first == id; }),
                        callbacks.end());
    }

    void Gizmo::freeLocalBounds()
    {
        // Deleting a null pointer does nothing, and the reset to null makes repeated calls
        // harmless and tells draw() to fill the array anew.
        delete[] localBounds;
        localBounds = nullptr;
    }

    void Gizmo::endManipulation()
    {
        manipulating = false;
        manipulationStarted = false;
        startMatrixStored = false;
        relativeMatrices.clear();
        // Comes last, so the pivot is rebuilt from where the objects ended up. No callbacks are
        // called here; callers run the end callbacks beforehand.
        updatePivot();
    }

    void Gizmo::callAll(CallbackList& callbacks, std::vector<Transform*>& transforms)
    {
        // A copy: a callback may remove its own entry.
        const CallbackList entries = callbacks;
        for (const auto& entry : entries)
            if (entry.second)
                entry.second(transforms);
    }
}
