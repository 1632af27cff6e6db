/*
 * Runs a 3D view panel: its own camera draws into a texture that is shown as an image, with
 * toolbar, statistics, transform handles and asset drops on top. Call init once before update,
 * which each frame resolves pending resizes, draws the window, then handles keys. Mouse events
 * arrive separately through InputManager subscriptions and set the flying, panning and orbiting
 * flags that later moves act on. Views share the settings record, the renderer's shadow and
 * outline state and the mouse owner. Links to the rest of the editor go through
 * SceneWindowServices, where an empty hook is skipped or replaced by a default.
 */
#include "Windows/SceneWindow.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>

#include <glm/gtc/matrix_transform.hpp>
#include <imgui.h>
#include <imgui_internal.h>

#include <gfx/imgui_impl_gfx.h>
#include <gizmo/Gizmo.h>

#include "Import/ModelImporter.h"
#include "Assets/Prefab.h"
#include "CSG/CSGBrush.h"
#include "CSG/CSGManager.h"
#include "Assets/Texture.h"
#include "Physics/RigidBody.h"
#include "Components/Transform.h"
#include "Core/Debug.h"
#include "Core/Engine.h"
#include "Core/EngineTables.h"
#include "Core/GameObject.h"
#include "Core/Hash.h"
#include "Core/IO.h"
#include "Core/ProjectSettings.h"
#include "Core/Time.h"
#include "Inspectors/TerrainEditor.h"
#include "Layout/PanelLayout.h"
#include "Math/Mathf.h"
#include "Renderer/Camera.h"
#include "Renderer/CameraPipeline.h"
#include "Renderer/Light.h"
#include "Renderer/Primitives.h"
#include "Renderer/RenderTexture.h"
#include "Renderer/Renderer.h"
#include "Renderer/StaticBatching.h"
#include "Serialization/Scene.h"
#include "Shell/MainWindow.h"
#include "Terrain/Terrain.h"
#include "Widgets/TreeNode.h"
#include "Widgets/TreeView.h"
#include "Widgets/UiReport.h"
#include "Widgets/Undo.h"
#include "Windows/Gizmo.h"

namespace GX
{
    // The current view follows focus and mouse presses and is the one whose handles and shortcuts
    // work. The mouse owner is the view in which a button gesture began; until it ends, the other
    // views ignore presses.
    SceneWindow* mainSceneView = nullptr;
    SceneWindow* currentSceneView = nullptr;
    SceneWindow* mouseOwnerView = nullptr;

    // Each hook may stay empty, so call sites test it before use. A hook added here also has to be
    // cleared in reset.
    SceneViewSettings* SceneWindowServices::settings = nullptr;
    std::function<bool()> SceneWindowServices::saveSettings;
    std::function<glm::ivec2()> SceneWindowServices::clientSize;
    std::function<void()> SceneWindowServices::duplicateSelection;
    std::function<void()> SceneWindowServices::deleteSelection;
    std::function<void()> SceneWindowServices::cancelCameraFocus;
    std::function<void(const std::string&, int)> SceneWindowServices::showToast;
    std::function<void(const std::vector<GameObject*>&)> SceneWindowServices::addGameObjectUndo;
    std::function<void(Transform*)> SceneWindowServices::insertHierarchyNode;
    std::function<void(const std::vector<std::string>&, bool)> SceneWindowServices::selectHierarchyNodes;
    std::function<void(const std::vector<GameObject*>&)> SceneWindowServices::showObjectInspector;
    std::function<void()> SceneWindowServices::updateTransformValues;
    std::function<void(const std::vector<Component*>&)> SceneWindowServices::setUiSelection;
    std::function<void()> SceneWindowServices::rebuildStaticBatches;
    std::function<void(const std::vector<Component*>&)> SceneWindowServices::rebuildCsg;
    std::function<bool()> SceneWindowServices::playing;
    std::function<void()> SceneWindowServices::clearHierarchySelection;
    int SceneWindowServices::terrainToolState() { return TerrainEditor::editMode; }
    bool SceneWindowServices::terrainToolActive() { return TerrainEditor::brushTool(TerrainEditor::editMode); }

    namespace
    {
        // These are the codes passed to InputManager. The speed presets use key1 + i for i from 0
        // to 2, so the codes of the three digit keys must follow one another.
        constexpr int keyA = 4, keyD = 7, keyE = 8, keyQ = 20, keyR = 21, keyS = 22, keyT = 23, keyW = 26;
        constexpr int key1 = 30, keyDelete = 76, keyLeftCtrl = 224, keyLeftShift = 225;
        // Carried assets sit on this layer until they are dropped. It must match the one low bit
        // missing from the ray mask in placeDroppedObject, bit 31, or the ray could land on the
        // carried object itself.
        constexpr int droppedLayer = 31;
        // Compared with "greater than", so a step of exactly 250 ms is logged and one a nanosecond
        // shorter is not.
        constexpr long long slowStepNs = 249999999;

        // What the handle library was last given, shared by every view: its
        // rectangle (x, y, width, height) and the clip (x, width, y, height).
        glm::vec4 lastGizmoRect(0.0f);
        glm::vec4 lastGizmoClip(0.0f);

        SceneViewSettings& settingsRecord()
        {
            // One fallback serves all views while no record is set, so changes made then are
            // shared and last until the program ends.
            static SceneViewSettings fallback;
            return SceneWindowServices::settings ? *SceneWindowServices::settings : fallback;
        }

        // Saves the settings file; a failed write is logged and the view goes on.
        void writeSettingsFile()
        {
            if (!SceneWindowServices::saveSettings)
                return;
            bool ok = false;
            try
            {
                ok = SceneWindowServices::saveSettings();
            }
            catch (const std::exception& error)
            {
                Debug::logError(std::string("Editor settings could not be saved: ") + error.what());
                return;
            }
            if (!ok)
                Debug::logError("Editor settings could not be saved");
        }

        template <typename F>
        void call(const F& hook)
        {
            if (hook)
                hook();
        }

        bool terrainToolActive() { return SceneWindowServices::terrainToolActive(); }

        void logSlow(const std::string& text, SceneWindow::Clock::time_point start)
        {
            const auto ns =
                std::chrono::duration_cast<std::chrono::nanoseconds>(SceneWindow::Clock::now() - start).count();
            // The milliseconds are cut, not rounded: 312900000 ns is logged as 312 ms.
            if (ns > slowStepNs)
                Debug::log(text + std::to_string(ns / 1000000) + " ms", Debug::Info, true);
        }

        ImTextureID textureId(Texture* texture)
        {
            return ImGui_ImplGfx_TextureId(texture->handle);
        }

        // Forward is +z in this camera's space. The result is normalized so that a rotation
        // slightly off unit length does not change step sizes or the orbit distance.
        glm::vec3 forwardOf(Transform* t)
        {
            return glm::normalize(t->getRotation() * glm::vec3(0.0f, 0.0f, 1.0f));
        }

        void visitObjects(GameObject* root, const std::function<void(GameObject*)>& visit)
        {
            Transform::iterateChildren(root->getTransform(), [&](Transform* t) {
                if (t->getGameObject())
                    visit(t->getGameObject());
                return true;
            });
        }

        // Rebuild flags and brushes collected while visiting moved transforms.
        struct RebuildCheck
        {
            bool staticBatches = false;
            bool csg = false;
            std::vector<Component*> brushes;

            bool done() const { return staticBatches && csg; }

            void visit(Transform* root)
            {
                if (done())
                    return;
                Transform::iterateChildren(root, [this](Transform* t) {
                    GameObject* object = t->getGameObject();
                    if (!object)
                        return true;
                    if (object->getBatchingStatic())
                        staticBatches = true;
                    if (auto* brush = object->getComponent<CSGBrush>("CSGBrush"))
                    {
                        brushes.push_back(brush);
                        // Bounds are refreshed during the visit, while the transform is already in
                        // its new place, so that the queued rebuild finds them up to date.
                        brush->updateBounds();
                        csg = true;
                    }
                    return true;
                });
            }

            // Rebuilds are deferred rather than run in the middle of a drag callback or an undo
            // step. The brush list is copied into the action because this object is a local of the
            // caller and is gone when the action runs.
            void queue() const
            {
                if (staticBatches)
                    MainWindow::addDeferredAction([] {
                        if (SceneWindowServices::rebuildStaticBatches)
                            SceneWindowServices::rebuildStaticBatches();
                        else
                            BatchedGeometry::getSingleton().rebuild(false);
                    });
                if (csg)
                {
                    std::vector<Component*> list = brushes;
                    MainWindow::addDeferredAction([list] {
                        if (SceneWindowServices::rebuildCsg)
                            SceneWindowServices::rebuildCsg(list);
                        else
                            CSGManager::getSingleton().rebuildForComponents(list);
                    });
                }
            }
        };
    }

    // Puts the hooks back to empty and ends any terrain tool. After this the views fall back to
    // the local settings record, and editorPlaying answers false.
    void SceneWindowServices::reset()
    {
        settings = nullptr;
        saveSettings = {};
        clientSize = {};
        duplicateSelection = {};
        deleteSelection = {};
        cancelCameraFocus = {};
        showToast = {};
        addGameObjectUndo = {};
        insertHierarchyNode = {};
        selectHierarchyNodes = {};
        showObjectInspector = {};
        updateTransformValues = {};
        setUiSelection = {};
        rebuildStaticBatches = {};
        rebuildCsg = {};
        playing = {};
        clearHierarchySelection = {};
        TerrainEditor::editMode = int(TerrainEditor::EditMode::None);
    }

    std::string formatMilliseconds(float value)
    {
        char text[64];
        std::snprintf(text, sizeof text, "%f", double(value));
        std::string s = text;
        // Cuts to three decimals without rounding: 16.666667 has its point at index 2 and nine
        // characters, so it is resized to six, "16.666". The length test leaves shorter text as it
        // is.
        const auto dot = s.find('.');
        if (dot != std::string::npos && s.size() > dot + 4)
            s.resize(dot + 4);
        return s;
    }

    glm::vec4 fpsColor(int fps)
    {
        // The limits belong to the upper band: 29 is red, 30 and 54 are yellow, 55 is green.
        if (fps >= 0 && fps < 30)
            return {1.0f, 0.0f, 0.0f, 1.0f};
        if (fps >= 30 && fps < 55)
            return {1.0f, 1.0f, 0.0f, 1.0f};
        return {0.0f, 1.0f, 0.0f, 1.0f};
    }

    std::vector<Gizmo*> sceneViewGizmos()
    {
        std::vector<Gizmo*> gizmos;
        // The current view is usually one of the other three, so a gizmo already in the list is
        // skipped. Without that, a caller changing each gizmo in turn would treat one twice.
        for (SceneWindow* view : {mainSceneView, currentSceneView, extraSceneViews[0], extraSceneViews[1]})
            if (view && view->gizmo && std::find(gizmos.begin(), gizmos.end(), view->gizmo) == gizmos.end())
                gizmos.push_back(view->gizmo);
        return gizmos;
    }

    bool editorPlaying()
    {
        return SceneWindowServices::playing && SceneWindowServices::playing();
    }

    // Only the gizmo exists after construction. The camera, the textures and the subscriptions
    // come with init, so the view must not be updated before it.
    SceneWindow::SceneWindow(std::string name, int viewBlock, bool persistSettings)
        : name(std::move(name)), gizmo(new Gizmo()), viewBlock(viewBlock), persistSettings(persistSettings)
    {
    }

    SceneWindow::~SceneWindow()
    {
        // The callbacks hold this pointer, so they are removed before anything they use is
        // deleted; an event arriving later would otherwise reach a dead view.
        InputManager::unsubscribe(mouseDownSubscription);
        InputManager::unsubscribe(mouseUpSubscription);
        InputManager::unsubscribe(mouseMoveSubscription);
        auto& wheel = InputManager::mouseWheelSubscribers;
        wheel.erase(std::remove_if(wheel.begin(), wheel.end(),
                                   [this](const auto& entry) { return entry.first == mouseWheelSubscription; }),
                    wheel.end());
        if (!renderCallbackId.empty())
            Renderer::removeRenderCallback(renderCallbackId);
        if (mouseOwnerView == this)
            mouseOwnerView = nullptr;
        // The current view is settled while mainSceneView still holds its old value: an extra view
        // hands over to the main one, and the main view hands over to none. Clearing mainSceneView
        // first would lose that distinction.
        if (currentSceneView == this)
            currentSceneView = mainSceneView != this ? mainSceneView : nullptr;
        if (mainSceneView == this)
            mainSceneView = nullptr;
        delete gizmo;
        delete cameraObject;  // detached from the scene, owned here
        // The camera target goes before the render texture because it only borrows the texture's
        // handles; they are taken out of it here and released once, by the texture.
        deleteBorrowedTarget(cameraTarget);
        delete renderTexture;
    }

    void SceneWindow::pictureUvs(bool editorCamera, glm::vec2& uv0, glm::vec2& uv1)
    {
        // The editor composite samples the scene through the top-left origin correction; a game camera's
        // composite (FXAA) does not, so its picture in a texture lies the other way up on a top-left backend.
        const gfx::Caps* caps = gfx::getCaps();
        const bool bottomLeft = caps && caps->originBottomLeft;
        const bool flip = editorCamera ? bottomLeft : caps && !bottomLeft;
        // On a top-left backend the editor picture uses (0,0) to (1,1) and a game camera's picture
        // (0,1) to (1,0); a bottom-left backend swaps the two. Without device caps neither is
        // flipped.
        uv0 = glm::vec2(0.0f, flip ? 1.0f : 0.0f);
        uv1 = glm::vec2(1.0f, flip ? 0.0f : 1.0f);
    }

    glm::ivec2 SceneWindow::fitSize(glm::vec2 size)
    {
        const float w = std::max(size.x, 8.0f);
        const float h = std::max(size.y, 8.0f);
        // Scales down to fit 1280 x 720 with the proportions kept, and never up. A 2560 x 720
        // window has factors 1 and 0.5, so the target is 1280 x 360; a 640 x 480 one stays as it
        // is. Sides are kept at 8 or more, so a collapsed window still gives a usable texture.
        const float s = std::min({720.0f / h, 1280.0f / w, 1.0f});
        return {std::max(int(s * w), 8), std::max(int(s * h), 8)};
    }

    // Points a camera target at the render texture's resources without owning them. The handles
    // are copied, so this has to be repeated after each reset or release of the texture, or the
    // target keeps the old ones. A null target is created, a given one is reused, and the caller
    // stores the result.
    CameraRenderTarget* borrowRenderTexture(RenderTexture* texture, CameraRenderTarget* target)
    {
        if (!target)
        {
            target = new CameraRenderTarget(8, 8, gfx::TextureFormat::BGRA8, true);
            // Drop the target's own textures: it only ever shows the render texture's.
            if (gfx::isValid(target->frameBuffer))
                gfx::destroy(target->frameBuffer);
            else
            {
                if (gfx::isValid(target->color))
                    gfx::destroy(target->color);
                if (gfx::isValid(target->depth))
                    gfx::destroy(target->depth);
            }
        }
        target->frameBuffer = texture->frameBuffer;
        target->color = texture->colorHandle;
        target->depth = texture->depthHandle;
        target->width = std::uint16_t(std::max(texture->width, 8));
        target->height = std::uint16_t(std::max(texture->height, 8));
        return target;
    }

    void deleteBorrowedTarget(CameraRenderTarget* target)
    {
        if (!target)
            return;
        // The handles belong to the render texture, so they are blanked before the delete; the
        // target must not take them along.
        target->frameBuffer = {};
        target->color = {};
        target->depth = {};
        delete target;
    }

    void SceneWindow::bindCameraTarget()
    {
        // The same target object is reused on later calls, so pointers to it held by the camera
        // stay good while its handles and size change.
        cameraTarget = borrowRenderTexture(renderTexture, cameraTarget);
        if (camera)
            camera->renderTarget = cameraTarget;
    }

    // Builds the view in an order that matters: the texture before the camera target made from it,
    // the camera before the gizmo that looks through it, and both before applySettings, which
    // writes to them. Calling it twice would subscribe the handlers twice.
    void SceneWindow::init()
    {
        viewId = generateUUID();
        mouseDownSubscription = InputManager::subscribeMouseDownEvent(
            [this](InputManager::MouseButton button, int x, int y) { handleMouseDown(button, x, y); });
        mouseUpSubscription = InputManager::subscribeMouseUpEvent(
            [this](InputManager::MouseButton button, int x, int y) { handleMouseUp(button, x, y); });
        mouseMoveSubscription = InputManager::subscribeMouseMoveEvent([this](int x, int y) { handleMouseMove(x, y); });
        mouseWheelSubscription = generateUUID();
        InputManager::mouseWheelSubscribers.emplace_back(mouseWheelSubscription,
                                                         [this](int x, int y) { handleMouseWheel(x, y); });

        cameraIcon = MainWindow::loadEditorIcon("Toolbar/camera.png");
        viewIcon = MainWindow::loadEditorIcon("Toolbar/view.png");
        gridIcon = MainWindow::loadEditorIcon("Toolbar/grid.png");
        navMeshIcon = MainWindow::loadEditorIcon("Toolbar/navmesh.png");
        shadowsIcon = MainWindow::loadEditorIcon("Toolbar/shadows.png");
        pointLightIcon = MainWindow::loadEditorIcon("Gizmo/point_light.png");
        spotLightIcon = MainWindow::loadEditorIcon("Gizmo/spot_light.png");
        dirLightIcon = MainWindow::loadEditorIcon("Gizmo/dir_light.png");
        cameraGizmoIcon = MainWindow::loadEditorIcon("Gizmo/camera.png");

        glm::ivec2 size(8, 8);
        // Only the main view, marked by a negative block, starts at the client area's size. The
        // others start with 8 x 8 and get their real size once watchSize has seen their window.
        if (viewBlock < 0)
        {
            const glm::ivec2 client = SceneWindowServices::clientSize ? SceneWindowServices::clientSize()
                                                                       : glm::ivec2(Renderer::width, Renderer::height);
            size = fitSize(glm::vec2(client));
        }
        renderTexture = new RenderTexture(size.x, size.y, false, gfx::TextureFormat::BGRA8);

        cameraObject = Engine::getSingleton()->createGameObject();
        cameraObject->setName(name + " Camera");
        cameraObject->getTransform()->setPosition(glm::vec3(0.0f, 2.0f, 0.0f));
        // Taken out of the scene so that the camera is not one of its objects; from here on the
        // view owns it and the destructor deletes it.
        cameraObject->detachFromScene();

        camera = new Camera();
        camera->clearColor = glm::vec4(0.5f, 0.5f, 0.5f, 1.0f);
        camera->setFov(75.0f);
        camera->setEditorCamera(true);
        // The main camera is drawn in the renderer's own frame. Extra views draw themselves in
        // update through renderFrame with their block.
        camera->setAutoRender(viewBlock < 0);
        camera->setDepth(-1);
        bindCameraTarget();
        cameraObject->addComponent(camera);
        // The component may already have made its targets when it was added, so they are created
        // only if still absent.
        if (!camera->sceneTarget)
            camera->createRenderTargets();
        if (!camera->areRenderTargetsValid())
            Debug::logError("Failed to create render resources for " + name);
        keepUnchangedPicture();

        gizmo->init(camera);
        gizmo->onSelectionChanged = [this](std::vector<Transform*>& selection, std::vector<Transform*>& previous,
                                           void* sender) { onSelectionChanged(selection, previous, sender); };
        // During a handle drag the shown transform values follow each movement; undo and rebuilds
        // wait for the start and end callbacks below.
        gizmo->manipulateCallbacks.emplace_back(generateUUID(), [](std::vector<Transform*>&) {
            call(SceneWindowServices::updateTransformValues);
        });
        gizmo->addManipulateStartCallback([this](std::vector<Transform*>& t) { onGizmoStartManipulate(t); });
        gizmo->addManipulateEndCallback([this](std::vector<Transform*>& t) { onGizmoEndManipulate(t); });

        applySettings();

        const std::vector<std::string> extensions = modelFileExtensions;
        // The extension list is copied into the callback, so it does not depend on this function's
        // local or on later changes to the global list.
        onDragEnter = [this, extensions] { onDropTreeNode(extensions); };
        onDragLeave = [this] { removeDroppedObject(); };

        renderCallbackId = Renderer::addRenderCallback(
            [this](int view, int baseView, int, RenderCamera* pass) {
                if (pass == static_cast<RenderCamera*>(camera))
                    renderEditorOverlays(view, baseView, camera);
            },
            0);
    }

    void SceneWindow::followDrawnStats()
    {
        // The renderer's figures of a frame come from the layer's replay of the frame before it, while the layer
        // tells of its last replay whether it kept the picture: the figures taken are those of a replay that drew.
        if (!shownStats)
            shownStats = std::make_unique<FrameStats>();
        // The flag tested is the one stored by the previous call, and it is refreshed only
        // afterwards. Swapping the two steps would pair the figures with the wrong replay. While
        // the picture is reused, the last drawn figures stay on display.
        if (drawnBeforeLast)
            *shownStats = Renderer::stats.lastFrame;
        // A negative block stands for the main view, whose views start at 0, hence the lower
        // limit.
        const int base = std::max(viewBlock, 0) + CameraPipeline::firstPassView;
        drawnBeforeLast = !gfx::isViewReused(gfx::ViewId(base + CameraPipeline::Output));
    }

    void SceneWindow::keepUnchangedPicture() const
    {
        // The renderer layer leaves a group's replay out while its work and what it reads are as at its last
        // replay. The main view's block starts with the shadow maps of every view's point and spot lights: a
        // group of their own, so that another view's change does not draw this one again.
        if (viewBlock < 0)
        {
            // The main block is split in two: views 0 up to but not including firstPassView, then
            // the rest up to viewsPerCamera. The counts must add up to the whole block, or some
            // views would belong to no group.
            gfx::setViewGroup(0, CameraPipeline::firstPassView);
            gfx::setViewGroup(CameraPipeline::firstPassView, Renderer::viewsPerCamera - CameraPipeline::firstPassView);
        }
        else
            gfx::setViewGroup(gfx::ViewId(viewBlock), Renderer::viewsPerCamera);
    }

    // Copies the shared record into this view, its camera and gizmo. The shadow switch and the
    // outline are renderer-wide, so they change for the other views too.
    void SceneWindow::applySettings()
    {
        const SceneViewSettings& s = settingsRecord();
        speedPresets[0] = s.cameraSpeedPreset1;
        speedPresets[1] = s.cameraSpeedPreset2;
        speedPresets[2] = s.cameraSpeedPreset3;
        speedPresetIndex = s.cameraSpeedPreset;
        // The stored angle may come from a hand-edited file; it is held to 1 to 179 degrees, the
        // range the settings slider offers.
        camera->setFov(std::clamp(s.cameraFieldOfView, 1.0f, 179.0f));
        camera->setFarClipDistance(s.cameraFarClipPlane);
        // A preset index outside 0 to 2 keeps the speed the view already has. The fast speed is
        // derived afterwards, so it stays twice whichever base applies.
        if (speedPresetIndex >= 0 && speedPresetIndex <= 2)
            baseSpeed = speedPresets[speedPresetIndex];
        fastSpeed = 2.0f * baseSpeed;
        currentSpeed = baseSpeed;
        showStats = s.showStats;
        iconSize = s.iconsSize;
        gizmo->showBounds = s.showBounds;
        gizmo->showGrassBounds = s.showGrassBounds;
        gizmo->showTreesBounds = s.showTreesBounds;
        gizmo->showDetailMeshesBounds = s.showDetailMeshesBounds;
        showNavMesh = s.showNavMesh;
        showGrid = s.showGrid;
        Renderer::shadows.enabled = s.showShadows;
        Renderer::outline.color = s.selectionOutlineColor;
        Renderer::outline.thickness = s.selectionOutlineThickness;
        camera->occlusionCulling = s.occlusionCulling;
    }

    // Writes the view's values back into the record and then the file; views made without
    // persistSettings do nothing here. Outline colour and thickness are missing on purpose of the
    // data flow: drawViewSettings edits them in the record itself.
    void SceneWindow::saveSettings()
    {
        if (!persistSettings)
            return;
        SceneViewSettings& s = settingsRecord();
        s.cameraSpeedPreset1 = speedPresets[0];
        s.cameraSpeedPreset2 = speedPresets[1];
        s.cameraSpeedPreset3 = speedPresets[2];
        s.cameraSpeedPreset = speedPresetIndex;
        s.cameraFieldOfView = camera->getFov();
        s.cameraFarClipPlane = camera->getFarClipDistance();
        s.showStats = showStats;
        s.iconsSize = iconSize;
        s.showBounds = gizmo->showBounds;
        s.showGrassBounds = gizmo->showGrassBounds;
        s.showTreesBounds = gizmo->showTreesBounds;
        s.showDetailMeshesBounds = gizmo->showDetailMeshesBounds;
        s.showNavMesh = showNavMesh;
        s.showGrid = showGrid;
        s.showShadows = Renderer::shadows.enabled;
        s.occlusionCulling = camera->occlusionCulling;
        writeSettingsFile();
    }

    bool SceneWindow::targetsMatch(glm::ivec2 size) const
    {
        // The texture, its two handles and the camera's own targets must all be valid and fit the
        // wanted size. The camera is asked for its target size last because it draws through the
        // borrowed target, which can lag behind the texture.
        return renderTexture && renderTexture->isValid() && gfx::isValid(renderTexture->colorHandle) &&
               gfx::isValid(renderTexture->depthHandle) && renderTexture->width == size.x &&
               renderTexture->height == size.y && camera->areRenderTargetsValid() && camera->sceneTarget &&
               camera->sceneTarget->width == camera->getTargetSize().x &&
               camera->getTargetSize() == size;
    }

    // First half of a resize. The camera is switched off before its targets go, and the target is
    // bound again so that it no longer holds the released handles. The pending flag makes the next
    // open update call recreateRenderTarget, so release and creation fall in different frames.
    void SceneWindow::releaseTargets()
    {
        camera->setEnabled(false);
        camera->destroyRenderTargets();
        renderTexture->release();
        bindCameraTarget();
        recoveryPending = true;
    }

    void SceneWindow::recreateRenderTarget()
    {
        const Clock::time_point start = Clock::now();
        const glm::ivec2 size = fitSize(pendingSize);
        // Three cases: a missing or wrongly sized texture is reset and bound again; if everything
        // fits, the camera is merely switched back on; if only the camera's own targets are off,
        // the texture is kept and just those are made anew.
        if (!renderTexture->isValid() || renderTexture->width != size.x || renderTexture->height != size.y)
        {
            renderTexture->reset(size.x, size.y);
            bindCameraTarget();
        }
        else if (targetsMatch(size))
        {
            camera->setEnabled(true);
            return;
        }
        bindCameraTarget();
        // The camera's targets are made from the size of the bound target, so binding has to come
        // before this pair of calls.
        camera->destroyRenderTargets();
        camera->createRenderTargets();
        camera->setEnabled(true);
        if (!camera->areRenderTargetsValid())
            Debug::logError("Failed to create render resources for " + name);
        logSlow(name + " GPU resize took ", start);
    }

    void SceneWindow::watchSize()
    {
        // Waits until the size has been stable for 100 ms before asking for a resize. While an
        // edge is dragged each change restarts the clock, so the targets are rebuilt once at the
        // end and the image is stretched meanwhile. A size with a zero side is remembered but
        // starts no resize.
        if (windowSize != lastSize)
        {
            lastSize = windowSize;
            if (windowSize.x > 0.0f && windowSize.y > 0.0f)
            {
                pendingSize = windowSize;
                lastResizeTime = Clock::now();
                resizeSettling = true;
            }
        }
        else if (resizeSettling && Clock::now() - lastResizeTime >= std::chrono::milliseconds(100))
        {
            resizeSettling = false;
            resizePending = true;
        }
    }

    void SceneWindow::checkSceneLoad()
    {
        // Cleared first so that the check runs once per scene load, whichever way it ends.
        checkAfterSceneLoad = false;
        GameObject* object = camera->getGameObject();
        const bool targetValid = renderTexture && renderTexture->isValid();
        const bool cameraValid = camera->areRenderTargetsValid();
        const glm::vec3 p = camera->getTransform()->getPosition();
        char position[128];
        std::snprintf(position, sizeof position, "%f,%f,%f", double(p.x), double(p.y), double(p.z));
        Debug::log(name + " after scene load: enabled=" + std::to_string(int(camera->getEnabled())) +
                       ", active=" + std::to_string(int(object && object->getActive())) +
                       ", target=" + std::to_string(int(targetValid)) +
                       ", cameraResources=" + std::to_string(int(cameraValid)) +
                       ", renderables=" + std::to_string(Renderer::renderables.size()) + ", position=" + position,
                   Debug::Info, true);
        if (targetValid && cameraValid)
        {
            camera->setEnabled(true);
            return;
        }
        Debug::log(name + " render resources incomplete; scheduling recovery.", Debug::Warning, true);
        // The camera stays off while its targets are incomplete. The request set below is handled
        // by the next two updates, one that releases and one that recreates. Without a known
        // window size the texture's present size is asked for again.
        camera->setEnabled(false);
        if (windowSize.x > 0.0f && windowSize.y > 0.0f)
            pendingSize = windowSize;
        else
            pendingSize = glm::vec2(renderTexture->width, renderTexture->height);
        resizePending = true;
    }

    glm::vec2 SceneWindow::windowToTarget(glm::vec2 point) const
    {
        const glm::ivec2 target = camera->getTargetSize();
        const float w = windowSize.x, h = windowSize.y - headerHeight;
        if (w <= 0.0f || h <= 0.0f)
            return point;
        // Removes the window corner and the header, then scales to the target. For a window at
        // (100, 50) of 800 x 622 with a header of 22 and a target of 800 x 622, the point (500,
        // 372) gives x 400 and y 300 * 622 / 600 = 311, the middle of the target. The camera's
        // viewport offset is added last.
        return {(point.x - windowPos.x) * float(target.x) / w + float(target.x) * camera->getViewportX(),
                (point.y - windowPos.y - headerHeight) * float(target.y) / h + float(target.y) * camera->getViewportY()};
    }

    void SceneWindow::beginGizmoFrame()
    {
        // The handle library keeps one global state, so each view sets it up anew before drawing:
        // frame, draw list, id, matrices and rectangle. The draw list is taken from a transparent
        // child window without input, so the handles lie over the image and leave the mouse to it.
        gizmo::BeginFrame();
        ImGui::PushStyleColor(ImGuiCol_WindowBg, ImVec4(0.0f, 0.0f, 0.0f, 0.0f));
        ImGui::PushStyleColor(ImGuiCol_ChildBg, ImVec4(0.0f, 0.0f, 0.0f, 0.0f));
        ImGui::PushStyleColor(ImGuiCol_Border, ImVec4(0.0f, 0.0f, 0.0f, 0.0f));
        ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
        ImGui::SetCursorPos(ImVec2(0.0f, 0.0f));
        const glm::vec4 clip = lastGizmoClip;
        ImGui::PushClipRect(ImVec2(clip.x, clip.z), ImVec2(clip.x + clip.y, clip.z + clip.w), false);
        // The child uses the rectangle given last, which is zero before the first view has drawn.
        // ImGui reads a size of 0 as the remaining space, so each side is at least 1.
        ImGui::BeginChild("gizmo", ImVec2(std::max(lastGizmoRect.z, 1.0f), std::max(lastGizmoRect.w, 1.0f)), false,
                          ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoScrollbar |
                              ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoMouseInputs |
                              ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoBringToFrontOnFocus |
                              ImGuiWindowFlags_NoNav);
        gizmo::SetDrawlist(ImGui::GetWindowDrawList());
        ImGui::EndChild();
        ImGui::PopClipRect();
        ImGui::PopStyleVar();
        ImGui::PopStyleColor(3);

        // A separate id per view keeps the handles of several views from being taken for one
        // another.
        gizmo::SetID(gizmo->id);
        gizmo->viewMatrix = camera->getViewMatrix();
        gizmo->projectionMatrix =
            camera->useFixedProjectionMatrix ? camera->fixedProjectionMatrix : camera->getRenderProjection();
        const glm::vec4& r = gizmo->viewRect;
        // Reorders from x, width, y, height to x, y, width, height: (100, 800, 72, 600) becomes
        // (100, 72, 800, 600). The clip below keeps the first order, which the PushClipRect call
        // above relies on.
        lastGizmoRect = glm::vec4(r.x, r.z, r.y, r.w);
        gizmo::SetRect(lastGizmoRect.x, lastGizmoRect.y, lastGizmoRect.z, lastGizmoRect.w);
        lastGizmoClip = gizmo->clipRect;
    }

    // One frame of the view. Target changes come first, before the image is submitted; then the
    // window with hover, drops, overlays and handles; keys last, since they depend on the focus
    // found while drawing.
    void SceneWindow::update()
    {
        const Clock::time_point start = Clock::now();
        focused = false;
        ImGuiIO& io = ImGui::GetIO();
        followDrawnStats();
        if (isOpen)
        {
            // The else keeps release and creation apart: releaseTargets sets recoveryPending
            // during this update, and only the next one acts on it.
            if (recoveryPending)
            {
                recreateRenderTarget();
                recoveryPending = false;
            }
            else if (resizePending)
            {
                const glm::ivec2 size = fitSize(pendingSize);
                // The size may have returned to the old one while it settled. Then nothing is
                // released and the call only switches the camera on.
                if (targetsMatch(size))
                    recreateRenderTarget();
                else
                    releaseTargets();
                resizePending = false;
            }
            // The check waits for resizes in progress, because during one the targets are missing
            // on purpose and would be reported as broken.
            if (checkAfterSceneLoad && !resizeSettling && !resizePending && !recoveryPending)
                checkSceneLoad();

            ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0.0f, 0.0f));
            PanelLayout& layout = PanelLayout::main();
            const bool visible =
                layout.begin(name.c_str(), &isOpen,
                             ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse |
                                 ImGuiWindowFlags_NoCollapse);
            ImGui::PopStyleVar();
            // The main view's camera draws in the renderer's frame, only while its picture can be seen.
            if (viewBlock < 0)
                camera->setAutoRender(visible);
            if (visible)
            {
                focused = ImGui::IsWindowFocused();
                // A docked view's window begins below its tab bar and has no title bar of its own.
                headerHeight = (ImGui::GetCurrentWindow()->Flags & ImGuiWindowFlags_NoTitleBar) ? 0.0f : 22.0f;
                const ImVec2 pos = ImGui::GetWindowPos();
                const ImVec2 size = ImGui::GetWindowSize();
                windowPos = glm::vec2(pos.x, pos.y);
                windowSize = glm::vec2(size.x, size.y);
                const ImVec2 mouse = io.MousePos;
                // The 6 pixels below the header are left out, so a pointer on the window's upper
                // edge does not count as over the view.
                mouseOverView = mouse.x > pos.x && mouse.x < pos.x + size.x && mouse.y > pos.y + headerHeight + 6.0f &&
                                mouse.y < pos.y + size.y;
                // The camera draws the whole target; the image rectangle maps the pointer (windowToTarget).
                watchSize();

                const bool wasHovered = hovered;
                // An asset dragged from another panel keeps that panel's item active: its drag still hovers the image.
                const bool carrying = ImGui::GetDragDropPayload() != nullptr;
                const ImGuiHoveredFlags hoverFlags = carrying ? ImGuiHoveredFlags_AllowWhenBlockedByActiveItem : 0;
                bool imageHovered = false;
                if (size.x > 0.0f && size.y - headerHeight > 0.0f && renderTexture->colorTexture &&
                    gfx::isValid(renderTexture->colorHandle))
                {
                    glm::vec2 uv0, uv1;
                    pictureUvs(true, uv0, uv1);
                    ImGui::SetCursorPos(ImVec2(0.0f, headerHeight));
                    ImGui::Image(ImGui_ImplGfx_TextureId(renderTexture->colorHandle), ImVec2(size.x, size.y - headerHeight),
                                 ImVec2(uv0.x, uv0.y), ImVec2(uv1.x, uv1.y), ImVec4(1, 1, 1, 1), ImVec4(0, 0, 0, 0));
                    imageHovered = ImGui::IsItemHovered(hoverFlags);
                }
                else
                {
                    // No image: the area still takes the pointer so drags and navigation work.
                    ImGui::SetCursorPos(ImVec2(0.0f, headerHeight));
                    ImGui::Dummy(ImVec2(std::max(size.x, 1.0f), std::max(size.y - headerHeight, 1.0f)));
                    imageHovered = ImGui::IsItemHovered(hoverFlags);
                }
                hovered = imageHovered;
                // The current view is kept when focus moves to another panel, so its handles stay
                // usable while, say, the inspector has the focus.
                if (focused)
                    currentSceneView = this;
                // ImGui focuses a window on a left click; the right button starts a flight, whose
                // keys are read only while focused, so the focus is set by hand.
                if (hovered && ImGui::IsMouseDown(ImGuiMouseButton_Right))
                {
                    ImGui::SetWindowFocus();
                    focused = true;
                }
                if (!dragStartedOverView && hovered && !carrying)
                    dragStartedOverView =
                        ImGui::IsMouseDragging(ImGuiMouseButton_Left) || ImGui::IsMouseDragging(ImGuiMouseButton_Right);

                const bool leftReleased = ImGui::IsMouseReleased(ImGuiMouseButton_Left);
                // Entering and leaving are reported on a change of hover, except in the frame of a
                // release: a leave reported then could delete the object that is about to be
                // dropped.
                if (!leftReleased && hovered != wasHovered)
                {
                    if (hovered && onDragEnter)
                        onDragEnter();
                    else if (!hovered && onDragLeave)
                        onDragLeave();
                }
                if (leftReleased && carrying)
                {
                    // A quick drag may enter the image and end in one frame: the object is made at the release.
                    if (!droppedObject && hovered && onDragEnter)
                        onDragEnter();
                    if (droppedObject)
                    {
                        // The object is placed once more at the release point, then addObjectUndo
                        // gives it its real layers and records it. Clearing droppedObject
                        // afterwards ends the carrying while the object stays in the scene.
                        placeDroppedObject(int(io.MousePos.x), int(io.MousePos.y));
                        addObjectUndo(droppedObject->getGameObject());
                    }
                    droppedObject = nullptr;
                }

                const ImRect dropRect(ImVec2(pos.x + 4.0f, pos.y + headerHeight + 8.0f),
                                      ImVec2(pos.x + size.x - 4.0f, pos.y + size.y - 4.0f));
                // Accepting the payload makes ImGui treat the image as a valid target. The result
                // is not needed, because the drop itself is handled by the release test above.
                if (ImGui::BeginDragDropTargetCustom(dropRect, ImGui::GetID(viewId.c_str())))
                {
                    ImGui::AcceptDragDropPayload(TreeView::payloadType);
                    ImGui::EndDragDropTarget();
                }

                updateToolbar();
                if (showStats)
                    drawStats();
                if (BatchedGeometry::getSingleton().needsRebuild())
                    drawWarning();

                gizmo->hovered = hovered;
                gizmo->viewRect = glm::vec4(pos.x, size.x, pos.y + headerHeight, size.y - headerHeight);
                // The clip starts 28 pixels lower, the height of the toolbar, so that handles are
                // not drawn over it: a picture 600 high leaves 572. Both rectangles are in x,
                // width, y, height order.
                gizmo->clipRect = glm::vec4(pos.x, size.x, pos.y + headerHeight + 28.0f, size.y - headerHeight - 28.0f);
                beginGizmoFrame();
                // Handles belong to the current view alone, and a terrain brush switches them off
                // so that a stroke does not drag the selection.
                gizmo->enabled = currentSceneView == this && !terrainToolActive();
                if (gizmo->enabled && !gizmo->selection.empty())
                    gizmo->draw();
                gizmo->drawViewCube();
                if (UiReport::enabled())
                    gizmo->report();

                // An extra view draws into its own block, after its size and targets are settled
                // above; in play mode its last picture stays.
                if (viewBlock >= 0 && !editorPlaying() && camera->areRenderTargetsValid())
                    camera->renderFrame(viewBlock);
            }
            else
                gizmo->hovered = false;
            layout.end();

            if (!io.WantCaptureKeyboard && !io.WantTextInput)
            {
                ctrlHeld = InputManager::getKey(keyLeftCtrl);
                shiftHeld = InputManager::getKey(keyLeftShift);
                if (focused)
                {
                    currentSpeed = shiftHeld ? fastSpeed : baseSpeed;
                    if (flying)
                        moveWithKeys();
                }
            }
        }
        // Tested again instead of an else, since the window's close button can clear isOpen during
        // this very update.
        if (!isOpen)
        {
            if (viewBlock < 0)
                camera->setAutoRender(false);
            mouseOverView = false;
            hovered = false;
            if (currentSceneView == this)
                currentSceneView = mainSceneView;
        }
        // Bound to the current view and not to focus, so one press acts in a single view. Typing
        // in a text field takes the keyboard away from it.
        if (currentSceneView == this && !io.WantCaptureKeyboard && !io.WantTextInput)
        {
            ctrlHeld = InputManager::getKey(keyLeftCtrl);
            shiftHeld = InputManager::getKey(keyLeftShift);
            applyShortcuts();
        }
        logSlow(name + " update took ", start);
    }

    // ---- Toolbar and overlays

    void SceneWindow::updateToolbar()
    {
        ImGui::SetCursorPos(ImVec2(0.0f, std::max(0.0f, headerHeight - 2.0f)));
        ImVec4 background = ImGui::GetStyleColorVec4(ImGuiCol_ChildBg);
        background.w = 0.8f;
        ImGui::PushStyleColor(ImGuiCol_ChildBg, background);
        const bool visible = ImGui::BeginChild("SceneToolbar", ImVec2(windowSize.x, 28.0f), false);
        ImGui::PopStyleColor();
        if (visible)
        {
            auto icon = [](Texture* texture, float y) {
                // A missing icon leaves an empty 16 x 16 space, so the controls after it keep
                // their places.
                ImGui::SetCursorPosY(y);
                if (texture)
                    ImGui::Image(textureId(texture), ImVec2(16, 16));
                else
                    ImGui::Dummy(ImVec2(16, 16));
                ImGui::SameLine();
            };
            ImGui::SetCursorPosX(3.0f);
            icon(cameraIcon, 6.0f);
            ImGui::SetCursorPosY(3.0f);
            ImGui::SetNextItemWidth(140.0f);
            const bool cameraSettings = ImGui::BeginCombo("##camera_settings", "Camera settings", ImGuiComboFlags_HeightLarge);
            if (!cameraSettings)
                UiReport::markItem(name + "/Camera settings");
            if (cameraSettings)
            {
                drawCameraSettings();
                ImGui::EndCombo();
            }
            ImGui::SameLine();
            ImGui::SeparatorEx(ImGuiSeparatorFlags_Vertical);
            ImGui::SameLine();
            icon(viewIcon, 6.0f);
            ImGui::SetCursorPosY(3.0f);
            ImGui::SetNextItemWidth(140.0f);
            const bool viewSettings = ImGui::BeginCombo("##view_settings", "View settings", ImGuiComboFlags_HeightLarge);
            if (!viewSettings)
                UiReport::markItem(name + "/View settings");
            if (viewSettings)
            {
                drawViewSettings();
                ImGui::EndCombo();
            }
            ImGui::SameLine();
            ImGui::SeparatorEx(ImGuiSeparatorFlags_Vertical);
            ImGui::SameLine();
            auto toggle = [this](Texture* texture, bool& state, const char* tooltip) {
                // The texture's handle tells the buttons apart; without a texture the hash of the
                // tooltip does. Both scopes are popped before the click is handled.
                ImGui::PushID(texture ? int(texture->handle.idx) : int(std::hash<std::string>()(tooltip)));
                ImGui::PushID("#image");
                const ImVec4 tint = state ? ImVec4(1, 1, 1, 1) : ImVec4(0.5f, 0.5f, 0.5f, 1.0f);
                bool clicked = false;
                if (texture)
                    clicked = ImGui::ImageButton(textureId(texture), ImVec2(16, 16), ImVec2(0, 0), ImVec2(1, 1), -1,
                                                 ImVec4(0, 0, 0, 0), tint);
                else
                    clicked = ImGui::Button(tooltip, ImVec2(0, 0));
                ImGui::PopID();
                ImGui::PopID();
                MainWindow::showItemTooltip(tooltip);
                if (clicked)
                {
                    // The state is a reference to the view's or the renderer's own flag. It must
                    // be flipped before saveSettings, which reads those flags back into the
                    // record.
                    state = !state;
                    saveSettings();
                }
                ImGui::SameLine();
            };
            toggle(gridIcon, showGrid, "Toggle grid");
            toggle(navMeshIcon, showNavMesh, "Toggle NavMesh");
            toggle(shadowsIcon, Renderer::shadows.enabled, "Toggle shadows");
        }
        ImGui::EndChild();
    }

    void SceneWindow::selectSpeedPreset(int index)
    {
        // Indices outside 0 to 2 are ignored. Choosing the active preset again shows no toast but
        // still resets the speed and saves.
        if (index < 0 || index > 2)
            return;
        if (index != speedPresetIndex && SceneWindowServices::showToast)
            SceneWindowServices::showToast("Camera speed preset " + std::to_string(index + 1), 6);
        baseSpeed = currentSpeed = speedPresets[index];
        fastSpeed = 2.0f * baseSpeed;
        speedPresetIndex = index;
        saveSettings();
    }

    void SceneWindow::setCameraSpeed(float value)
    {
        baseSpeed = std::max(value, 0.05f);
        currentSpeed = baseSpeed;
        fastSpeed = 2.0f * baseSpeed;
        // The new speed also becomes the value of the selected preset, so switching to another one
        // and back returns to it. The minimum of 0.05 keeps the camera from standing still.
        if (speedPresetIndex >= 0 && speedPresetIndex <= 2)
            speedPresets[speedPresetIndex] = baseSpeed;
        saveSettings();
    }

    void SceneWindow::drawCameraSettings()
    {
        ImGui::TextUnformatted("Camera speed");
        for (int i = 0; i < 3; ++i)
        {
            if (i > 0)
                ImGui::SameLine();
            // Remembered before the button, because a click changes speedPresetIndex. Testing
            // again for the pop would leave the style stack unbalanced in that frame.
            const bool inactive = i != speedPresetIndex;
            if (inactive)
                ImGui::PushStyleVar(ImGuiStyleVar_Alpha, 0.5f);
            const std::string label = std::to_string(i + 1);
            if (ImGui::Button(label.c_str(), ImVec2(45, 22)))
                selectSpeedPreset(i);
            MainWindow::showItemTooltip("Camera speed preset " + label);
            if (inactive)
                ImGui::PopStyleVar();
        }
        ImGui::SetNextItemWidth(-1.0f);
        float speed = baseSpeed;
        if (ImGui::DragFloat("##CameraSpeed", &speed, 0.05f, 0.05f, FLT_MAX, "%.3f", ImGuiSliderFlags_AlwaysClamp))
            setCameraSpeed(speed);
        ImGui::Separator();
        ImGui::TextUnformatted("Position");
        glm::vec3 position = camera->getTransform()->getPosition();
        ImGui::SetNextItemWidth(-1.0f);
        if (ImGui::InputFloat3("##CameraPositionX", &position.x, "%.3f"))
            camera->getTransform()->setPosition(position, true);
        ImGui::Separator();
        ImGui::TextUnformatted("Clipping plane distance: ");
        float farClip = camera->getFarClipDistance();
        ImGui::SetNextItemWidth(-1.0f);
        // The lower limit lies 0.001 beyond the near plane, so the view volume cannot become
        // empty; the clamp flag applies it to typed values as well.
        if (ImGui::DragFloat("##CameraFarClipPlane", &farClip, 0.1f, camera->getNearClipDistance() + 0.001f, FLT_MAX,
                             "%.3f", ImGuiSliderFlags_AlwaysClamp))
        {
            camera->setFarClipDistance(farClip);
            saveSettings();
        }
        ImGui::Separator();
        ImGui::TextUnformatted("Projection: ");
        // Read once before the combo, so after a change the matching size or angle control appears
        // in the next frame.
        const bool ortho = camera->getProjectionType() != ProjectionType::Perspective;
        ImGui::SetNextItemWidth(145.0f);
        if (ImGui::BeginCombo("##camera_projection", ortho ? "Orthographic" : "Perspective"))
        {
            if (ImGui::Selectable("Perspective", !ortho))
            {
                camera->setProjectionType(0);
                saveSettings();
            }
            if (ImGui::Selectable("Orthographic", ortho))
            {
                camera->setProjectionType(1);
                saveSettings();
            }
            ImGui::EndCombo();
        }
        if (ortho)
        {
            ImGui::TextUnformatted("Size: ");
            float orthoSize = camera->getOrthographicSize();
            ImGui::SetNextItemWidth(-1.0f);
            // Equal limits mean no limits to ImGui, so the value may be dragged to zero or below;
            // such values are dropped here and the old size stays.
            if (ImGui::DragFloat("##", &orthoSize, 1.0f, 0.0f, 0.0f, "%.3f") && orthoSize > 0.0f && orthoSize < FLT_MAX)
                camera->setOrthographicSize(orthoSize);
        }
        else
        {
            ImGui::TextUnformatted("Field of view: ");
            float fov = camera->getFov();
            ImGui::SetNextItemWidth(-1.0f);
            if (ImGui::DragFloat("##CameraFOV", &fov, 0.1f, 1.0f, 179.0f, "%.2f", ImGuiSliderFlags_AlwaysClamp))
            {
                camera->setFov(std::clamp(fov, 1.0f, 179.0f));
                saveSettings();
            }
        }
    }

    void SceneWindow::drawViewSettings()
    {
        static const char* const modes[] = {"Shaded",
                                            "Base color (deferred)",
                                            "World normals (deferred)",
                                            "Metalness (deferred)",
                                            "Roughness (deferred)",
                                            "Material AO (deferred)",
                                            "Device depth (deferred)",
                                            "Direct lighting (deferred)"};
        int mode = int(camera->debugView);
        // The index is used both for the list and as a DebugView value, so the order of the labels
        // must follow that enum. A value outside 0 to 7 shows as Shaded.
        if (mode < 0 || mode > 7)
            mode = 0;
        if (ImGui::Combo("Display mode", &mode, modes, 8))
            camera->debugView = DebugView(mode > 7 ? 0 : mode);
        if (camera->debugView != DebugView::Shaded)
            ImGui::TextDisabled("G-buffer diagnostics: Forward surfaces are not included.");
        ImGui::Separator();
        if (ImGui::Checkbox("Show stats", &showStats))
            saveSettings();
        ImGui::Separator();
        if (ImGui::Checkbox("Show bounds", &gizmo->showBounds))
            saveSettings();
        ImGui::Separator();
        if (ImGui::Checkbox("Show grass bounds", &gizmo->showGrassBounds))
            saveSettings();
        if (ImGui::Checkbox("Show trees bounds", &gizmo->showTreesBounds))
            saveSettings();
        if (ImGui::Checkbox("Show detail meshes bounds", &gizmo->showDetailMeshesBounds))
            saveSettings();
        ImGui::Separator();
        if (ImGui::Checkbox("Occlusion culling", &camera->occlusionCulling))
            saveSettings();
        ImGui::Separator();
        ImGui::TextUnformatted("Selection outline");
        // Edited in the shared record directly. After each change the value is passed on to the
        // renderer and the file is written without going through saveSettings.
        SceneViewSettings& s = settingsRecord();
        ImGui::SetNextItemWidth(ImGui::GetContentRegionAvail().x);
        if (ImGui::ColorEdit4("##selection_outline_color", &s.selectionOutlineColor.x, ImGuiColorEditFlags_AlphaBar))
        {
            Renderer::outline.color = s.selectionOutlineColor;
            writeSettingsFile();
        }
        auto preset = [&s](const char* label, glm::vec4 color) {
            if (ImGui::SmallButton(label))
            {
                s.selectionOutlineColor = color;
                Renderer::outline.color = color;
                writeSettingsFile();
            }
        };
        preset("Default orange", glm::vec4(1.0f, 0.62f, 0.07f, 1.0f));
        ImGui::SameLine();
        preset("Bright scene preset", glm::vec4(0.02f, 0.08f, 0.14f, 1.0f));
        ImGui::SetNextItemWidth(ImGui::GetContentRegionAvail().x);
        if (ImGui::DragFloat("##selection_outline_thickness", &s.selectionOutlineThickness, 0.1f, 1.0f, 12.0f,
                             "Thickness: %.1f px", ImGuiSliderFlags_AlwaysClamp))
        {
            Renderer::outline.thickness = s.selectionOutlineThickness;
            writeSettingsFile();
        }
        ImGui::Separator();
        const float textWidth = std::ceil(ImGui::CalcTextSize("Icons size").x);
        // Centres the label: with 200 pixels free and a text 60 wide, the cursor moves right by
        // 70.
        ImGui::SetCursorPosX(ImGui::GetCursorPosX() + (ImGui::GetContentRegionAvail().x - textWidth) * 0.5f);
        ImGui::TextUnformatted("Icons size");
        ImGui::SetNextItemWidth(ImGui::GetContentRegionAvail().x);
        if (ImGui::DragFloat("##icons_size", &iconSize, 0.01f, 0.0f, 1.5f, "%.3f", ImGuiSliderFlags_AlwaysClamp))
            saveSettings();
    }

    void SceneWindow::drawStats()
    {
        const ProjectSettings& project = ProjectSettings::global();
        // The scale comes from the automatic control or from the fixed project value. The extra
        // line, and the 20 pixels of height for it, appear only when dynamic resolution is on and
        // really lowers the resolution below 1.
        const float scale =
            project.autoDynamicResolution ? Camera::automaticScale : project.dynamicResolutionValue;
        const bool dynamic = project.dynamicResolution && scale < 1.0f;
        ImGui::SetCursorPos(ImVec2(5.0f, headerHeight + 30.0f));
        ImGui::PushStyleColor(ImGuiCol_ChildBg, ImVec4(0.15f, 0.15f, 0.15f, 0.8f));
        ImGui::BeginChild("Stats", ImVec2(200.0f, dynamic ? 153.0f : 133.0f), true);
        ImGui::PopStyleColor();
        const FrameStats& stats = shownStats ? *shownStats : Renderer::stats.lastFrame;
        const glm::vec4 c = fpsColor(Time::frameRate);
        ImGui::TextColored(ImVec4(c.r, c.g, c.b, c.a), "FPS: %d", Time::frameRate);
        ImGui::Text("Frame time (ms): %s", formatMilliseconds(stats.frameTimeMs).c_str());
        ImGui::Separator();
        ImGui::Text("CPU time (ms): %s", formatMilliseconds(stats.cpuTimeMs).c_str());
        ImGui::Text("GPU time (ms): %s", formatMilliseconds(stats.gpuTimeMs).c_str());
        ImGui::Separator();
        ImGui::Text("Draw calls: %u", stats.drawCalls);
        ImGui::Text("Triangles: %u", stats.triangles);
        ImGui::Separator();
        ImGui::Text("GPU memory used: %lldMB", static_cast<long long>(Renderer::stats.gpuMemoryUsedMB));
        if (dynamic)
        {
            ImGui::Separator();
            ImGui::Text("Dynamic resolution: %.2f", double(scale));
        }
        ImGui::EndChild();
        ImGui::SameLine();
    }

    void SceneWindow::drawWarning()
    {
        // Sits beside the statistics box when that is shown: its left edge 5 plus its width 200
        // plus a gap of 10 gives 215.
        ImGui::SetCursorPos(ImVec2(showStats ? 215.0f : 5.0f, headerHeight + 30.0f));
        ImGui::PushStyleColor(ImGuiCol_ChildBg, ImVec4(0.15f, 0.15f, 0.15f, 0.8f));
        ImGui::BeginChild("Warning Messages", ImVec2(260.0f, 36.0f), true);
        ImGui::PopStyleColor();
        ImGui::TextColored(ImVec4(1, 0, 0, 1), "Static geometry needs to be rebuilt");
        ImGui::SameLine();
        if (ImGui::Button("Rebuild"))
            MainWindow::addDeferredAction([] { BatchedGeometry::getSingleton().rebuild(true); });
        ImGui::EndChild();
    }

    void SceneWindow::renderEditorOverlays(int viewId, int, Camera* passCamera)
    {
        if (passCamera != camera)
            return;
        const auto view = gfx::ViewId(viewId);
        const gfx::ProgramHandle program = Renderer::programs.simple;
        // Icons are textured and tinted (the plain program would draw solid squares).
        const gfx::ProgramHandle iconProgram = Renderer::programs.billboard;
        const glm::quat facing = camera->getTransform()->getRotation();
        // Lights without an object have no place to be drawn at and are skipped. The icon takes
        // the light's colour with full opacity, whatever alpha the colour holds.
        for (Light* light : Renderer::lights)
        {
            if (!light || !light->getGameObject())
                continue;
            Texture* icon = pointLightIcon;
            if (light->getType() == LightType::Spot)
                icon = spotLightIcon;
            else if (light->getType() == LightType::Directional)
                icon = dirLightIcon;
            if (!icon)
                continue;
            glm::vec4 color = light->color;
            color.a = 1.0f;
            Primitives::drawBillboard(light->getGameObject()->getTransform(), icon, color, iconSize, view,
                                      iconProgram, facing);
        }
        for (RenderCamera* other : Renderer::cameras)
        {
            // Only game cameras get an icon: this view's own camera would be drawn at the eye
            // point, and other editor cameras are no part of the scene.
            auto* c = dynamic_cast<Camera*>(other);
            if (!c || c == camera || c->isEditorCamera() || !c->getGameObject() || !cameraGizmoIcon)
                continue;
            Primitives::drawBillboard(c->getTransform(), cameraGizmoIcon, glm::vec4(1.0f), iconSize, view,
                                      iconProgram, facing);
        }
        if (!showGrid)
            return;
        const glm::vec3 p = camera->getTransform()->getPosition();
        Primitives::drawGrid(glm::mat4(1.0f), 1.0f, glm::vec4(0.8f, 0.8f, 0.8f, 0.8f), view, program, p);
        // The lines move with the camera in whole units so that they stay on grid positions. At x
        // 12.7 cx is 12, and the red line runs from -20 to 43. Truncation goes towards zero, so
        // -3.6 gives -3.
        const float cx = std::trunc(p.x), cz = std::trunc(p.z);
        Primitives::drawLines(glm::mat4(1.0f), {glm::vec3(cx - 32.0f, 0.0f, cz), glm::vec3(cx + 31.0f, 0.0f, cz)},
                              glm::vec4(0.8f, 0.0f, 0.0f, 0.8f), view, Primitives::gridState, program);
        Primitives::drawLines(glm::mat4(1.0f), {glm::vec3(cx, 0.0f, cz - 32.0f), glm::vec3(cx, 0.0f, cz + 31.0f)},
                              glm::vec4(0.0f, 0.0f, 0.8f, 0.8f), view, Primitives::gridState, program);
    }

    // ---- Input

    void SceneWindow::handleMouseDown(InputManager::MouseButton button, int, int)
    {
        // Subscriptions deliver the press to each view. Only a hovered one takes it, and not while
        // another view is still in a gesture.
        if (!hovered || (mouseOwnerView && mouseOwnerView != this))
            return;
        mouseOwnerView = this;
        onMouseDown(button);
    }

    void SceneWindow::onMouseDown(InputManager::MouseButton button)
    {
        currentSceneView = this;
        if (button == InputManager::MouseButton::Right)
        {
            // The gestures exclude one another, so a second button does not start another
            // movement. While an asset is carried neither flying nor panning can begin.
            if (!orbiting && !panning && !droppedObject)
                flying = true;
        }
        else if (button == InputManager::MouseButton::Middle)
        {
            if (!droppedObject && !orbiting && !flying)
                panning = true;
        }
        else if (button == InputManager::MouseButton::Left)
        {
            if (!flying && !panning)
            {
                orbiting = true;
                Transform* t = camera->getTransform();
                const glm::vec3 p = t->getPosition();
                const glm::vec3 f = forwardOf(t);
                // The pivot is put on the view axis, at the selection's distance and not at its
                // centre, so the camera does not jump when orbiting starts. With the camera at the
                // origin looking along z and a centre at (3, 0, 4), the distance is 5 and the
                // pivot (0, 0, 5).
                if (gizmo->selection.empty())
                    orbitPivot = p + 2.0f * f;
                else
                    orbitPivot = p + glm::distance(p, gizmo->getSelectionCenter(gizmo->selection)) * f;
            }
        }
    }

    void SceneWindow::handleMouseUp(InputManager::MouseButton button, int, int)
    {
        if (mouseOwnerView != this)
            return;
        if (button == InputManager::MouseButton::Left)
            orbiting = false;
        else if (button == InputManager::MouseButton::Right)
        {
            if (!droppedObject)
                flying = false;
        }
        else if (button == InputManager::MouseButton::Middle)
            panning = false;
        // The case of a drag that began over the view and ended outside it, with nothing carried:
        // the flag makes ImGui ignore the mouse while it is set. The context is tested because
        // mouse events can arrive without one.
        if (ImGui::GetCurrentContext() && !ImGui::GetDragDropPayload() && dragStartedOverView && !mouseOverView &&
            !droppedObject)
            ImGui::GetIO().ConfigFlags |= ImGuiConfigFlags_NoMouse;
        dragStartedOverView = false;
        // Ownership lasts until no gesture is left, so releasing one of two held buttons does not
        // hand the mouse to another view.
        if (!orbiting && !flying && !panning)
            mouseOwnerView = nullptr;
    }

    void SceneWindow::handleMouseMove(int x, int y)
    {
        if (mouseOwnerView == this)
            onMouseMove(x, y);
        else
        {
            // The position is followed even without ownership, so the first move after a press
            // measures a small step and the camera does not leap.
            lastMousePos = glm::vec2(float(x), float(y));
            // A drag from another panel never gives the view the mouse: its object follows the pointer all the same.
            if (droppedObject)
                placeDroppedObject(x, y);
        }
    }

    void SceneWindow::onMouseMove(int x, int y)
    {
        const Clock::time_point start = Clock::now();
        const float dx = float(x) - lastMousePos.x;
        const float dy = float(y) - lastMousePos.y;
        Transform* t = camera->getTransform();
        if (flying)
        {
            // Turning uses the y axis and tilting the x axis, with different final arguments, in
            // that order. A move of 100 pixels gives 15 in the unit rotate takes, with opposite
            // signs for the two.
            t->rotate(glm::vec3(0.0f, 1.0f, 0.0f), -0.15f * dx, true);
            t->rotate(glm::vec3(1.0f, 0.0f, 0.0f), 0.15f * dy, false);
        }
        // Read after the flight rotation, so that the axes belong to the camera's present
        // orientation.
        const glm::vec3 up = glm::normalize(t->getRotation() * glm::vec3(0.0f, 1.0f, 0.0f));
        const glm::vec3 right = glm::normalize(t->getRotation() * glm::vec3(1.0f, 0.0f, 0.0f));
        if (panning)
        {
            // Panning scales with the base speed: at speed 10 the factor is 0.005, so 100 pixels
            // shift the camera by 0.5 units. Holding Shift has no effect here.
            const float k = baseSpeed * 0.025f * 0.02f;
            t->setPosition(t->getPosition() + up * (dy * k) + right * (dx * k), true);
        }
        if (orbiting && !flying && !panning && gizmo->altOrbit && !droppedObject)
        {
            const glm::vec3 a = right * (0.15f * dy) + up * (-0.15f * dx);
            const glm::quat r = eulerToQuaternion(a.z, a.y, a.x);
            // Read from right to left: move the pivot to the origin, rotate, move back. The
            // distance to the pivot is therefore kept.
            const glm::mat4 m = glm::translate(glm::mat4(1.0f), orbitPivot) * glm::mat4_cast(r) *
                                glm::translate(glm::mat4(1.0f), -orbitPivot);
            const glm::vec3 position = glm::vec3(m * glm::vec4(t->getPosition(), 1.0f));
            t->setPosition(position, true);
            const glm::vec3 direction = orbitPivot - position;
            // A camera standing exactly on the pivot has no direction to look in, and normalizing
            // a zero vector would spoil the rotation, so the old one stays. The left-handed
            // look-at fits the +z forward used by forwardOf.
            if (glm::length(direction) > 0.0f)
                t->setRotation(glm::quatLookAtLH(glm::normalize(direction), glm::vec3(0.0f, 1.0f, 0.0f)), true);
        }
        lastMousePos = glm::vec2(float(x), float(y));
        if (droppedObject)
            placeDroppedObject(x, y);
        logSlow(name + " mouse move took ", start);
    }

    void SceneWindow::placeDroppedObject(int x, int y)
    {
        const glm::vec2 target = windowToTarget(glm::vec2(float(x), float(y)));
        const auto [origin, direction] = camera->viewportPointToRay(target.x, target.y);
        SceneRaycastOptions options;
        options.includeCsg = true;
        // The mask has bits 0 to 30 set and leaves out bit 31, the layer the carried object was
        // put on when it entered the view.
        const std::vector<SceneRaycastHit> hits =
            Engine::getSingleton()->raycast(options, origin, direction, 0x7FFFFFFFu);
        // The fallback is 7 units ahead along the ray. It is also used when the first hit names
        // neither a transform nor a CSG part, so a drop over empty sky still gives a visible
        // object.
        glm::vec3 position = origin + 7.0f * direction;
        if (!hits.empty() && (hits.front().transform || hits.front().csgSubMesh))
            position = hits.front().point;
        droppedObject->setPosition(position, true);
    }

    void SceneWindow::handleMouseWheel(int, int v)
    {
        if (!hovered || orbiting)
            return;
        if (camera->getProjectionType() != ProjectionType::Perspective)
        {
            const float b = -float(v) * baseSpeed * 0.1f;
            const float s = camera->getOrthographicSize() + b;
            // One step at base speed 10 changes the size by 1, so 5 becomes 4. If the result is
            // zero or less, the step's own amount is used instead, which keeps the size positive.
            camera->setOrthographicSize(s > 0.0f ? s : -b);
        }
        else
        {
            Transform* t = camera->getTransform();
            t->setPosition(t->getPosition() + forwardOf(t) * float(v) * baseSpeed * 0.1f, true);
        }
        // A wheel move overrides a camera focus that is still running, which would otherwise pull
        // the camera back.
        call(SceneWindowServices::cancelCameraFocus);
    }

    void moveWithFlightKeys(Transform* t, float d, const std::function<void()>& onMove)
    {
        static const std::pair<int, glm::vec3> moves[] = {{keyW, {0, 0, 1}},  {keyS, {0, 0, -1}}, {keyA, {1, 0, 0}},
                                                          {keyD, {-1, 0, 0}}, {keyQ, {0, -1, 0}}, {keyE, {0, 1, 0}}};
        for (const auto& [key, offset] : moves)
        {
            if (!InputManager::getKey(key))
                continue;
            // The offset is turned by the camera's rotation, so keys move along its own axes, up
            // and down included. Held keys add up, each with the full distance d, and the callback
            // runs once per key.
            t->setPosition(t->getPosition() + t->getRotation() * (offset * d), true);
            if (onMove)
                onMove();
        }
    }

    void SceneWindow::moveWithKeys()
    {
        // Speed times frame time makes the movement independent of the frame rate: speed 10 and a
        // frame of 0.02 s give 0.2 units.
        moveWithFlightKeys(camera->getTransform(), currentSpeed * Time::deltaTime,
                           [] { call(SceneWindowServices::cancelCameraFocus); });
    }

    void SceneWindow::applyShortcuts()
    {
        // While flying, Q, W and E move the camera, so the handle keys are ignored then. The speed
        // presets below stay available in flight.
        if (!flying)
        {
            // The position in the table is the operation number stored in the gizmo and the
            // settings: Q is 0, W 1, E 2 and R 3. Reordering the keys changes their meaning.
            static const int operationKeys[] = {keyQ, keyW, keyE, keyR};
            for (int i = 0; i < 4; ++i)
            {
                if (!InputManager::getKeyDown(operationKeys[i]))
                    continue;
                gizmo->operation = i;
                settingsRecord().gizmoOperation = i;
                writeSettingsFile();
            }
            if (InputManager::getKeyDown(keyT))
            {
                gizmo->space = !gizmo->space;
                settingsRecord().gizmoSpace = gizmo->space;
                writeSettingsFile();
            }
        }
        for (int i = 0; i < 3; ++i)
            if (InputManager::getKeyDown(key1 + i))
                selectSpeedPreset(i);
        // Held Ctrl ends the function here, so Ctrl with Delete does not delete the selection.
        if (ctrlHeld)
        {
            if (InputManager::getKeyDown(keyD) && !shiftHeld)
                call(SceneWindowServices::duplicateSelection);
            return;
        }
        if (!shiftHeld && InputManager::getKeyDown(keyDelete))
            call(SceneWindowServices::deleteSelection);
    }

    // ---- Asset drops

    void SceneWindow::onDropTreeNode(const std::vector<std::string>& modelExtensions)
    {
        const ImGuiPayload* payload = ImGui::GetDragDropPayload();
        // Type and size are checked before the bytes are read as a node pointer. A frame count of
        // -1 marks a payload whose data has not been delivered yet.
        if (!payload || !payload->Data || payload->DataFrameCount == -1 || !payload->IsDataType(TreeView::payloadType) ||
            payload->DataSize != int(sizeof(TreeNode*)))
            return;
        TreeNode* node = *static_cast<TreeNode* const*>(payload->Data);
        // Only the asset browser's rows name files; a hierarchy row of the same name is no asset.
        if (!node || !node->tree || node->tree->name != TreeView::assetsTreeName)
            return;
        const std::string path = TreeView::getNodePath(node);
        const std::string ext = IO::getFileExtension(path);
        Engine& engine = *Engine::getSingleton();
        if (std::find(modelExtensions.begin(), modelExtensions.end(), ext) != modelExtensions.end())
        {
            // Named by its path below the assets folder, as every other import of the model names it.
            GameObject* object = instantiateModel(engine.assetsPath, path);
            if (!object)
                return;
            // Models bring no layers of their own to restore. The empty map tells addObjectUndo to
            // put the whole object on layer 0.
            savedLayers.clear();
            object->setLayer(droppedLayer, true);
            droppedObject = object->getTransform();
        }
        else if (ext == "prefab")
        {
            Prefab* prefab = Prefab::load(engine.assetsPath, path);
            if (!prefab)
                return;
            GameObject* object =
                Scene::instantiatePrefab(prefab->scene, glm::vec3(0.0f), glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
            if (!object)
                return;
            savedLayers.clear();
            // The layers are stored before the object moves to the drag layer; afterwards the
            // prefab's own values would be lost.
            storeLayers(object, savedLayers);
            object->setLayer(droppedLayer, true);
            droppedObject = object->getTransform();
        }
        else if (ext == "terrain")
        {
            savedLayers.clear();
            GameObject* object = engine.createGameObject();
            object->setName(IO::getFileNameWithoutExtension(node->name));
            object->setLayer(droppedLayer, true);
            auto* terrain = new Terrain();
            // The component is attached before load, so that the terrain already has its object
            // when the file is read.
            object->addComponent(terrain);
            terrain->load(path);
            droppedObject = object->getTransform();
        }
        // The object would otherwise stay at its starting place until the next mouse move.
        if (droppedObject)
            placeDroppedObject(int(ImGui::GetIO().MousePos.x), int(ImGui::GetIO().MousePos.y));
    }

    void SceneWindow::removeDroppedObject()
    {
        // Without an active drag there is nothing to undo: after a drop droppedObject is null, and
        // the object belongs to the scene.
        if (!ImGui::GetDragDropPayload() || !droppedObject)
            return;
        GameObject* object = droppedObject->getGameObject();
        Engine& engine = *Engine::getSingleton();
        auto& roots = engine.rootTransforms;
        // The transform leaves the root list before its object is deleted, so the list does not
        // keep a dangling pointer. The dirty flag then has the engine renew its list of objects.
        roots.erase(std::remove(roots.begin(), roots.end(), droppedObject), roots.end());
        delete object;
        engine.gameObjectsDirty = true;
        droppedObject = nullptr;
    }

    void SceneWindow::storeLayers(GameObject* root, std::map<GameObject*, int>& layers)
    {
        visitObjects(root, [&layers](GameObject* object) { layers[object] = object->getLayer(); });
    }

    void SceneWindow::restoreLayers(GameObject* root, std::map<GameObject*, int>& layers)
    {
        visitObjects(root, [&layers](GameObject* object) {
            const auto it = layers.find(object);
            // Each object is set on its own, with false as the second argument, because children
            // can have layers different from their parent's. Objects not in the map get layer 0.
            object->setLayer(it != layers.end() ? it->second : 0, false);
            if (auto* body = dynamic_cast<RigidBody*>(object->getComponent("Rigidbody")))
                body->updateLayerCollisions();
        });
    }

    void SceneWindow::addObjectUndo(GameObject* object)
    {
        if (!object)
            return;
        // The inspector is emptied first while a terrain tool is in use, so that the new object
        // can take the place of the terrain being edited.
        if (terrainToolActive() && SceneWindowServices::showObjectInspector)
            SceneWindowServices::showObjectInspector({});
        if (!savedLayers.empty())
        {
            restoreLayers(object, savedLayers);
            savedLayers.clear();
        }
        else
            object->setLayer(0, true);
        // The order matters: the old selection is dropped, the creation recorded, the hierarchy
        // node inserted, and the object selected last. Selecting finds hierarchy nodes by name, so
        // the node has to exist by then.
        gizmo->selectObject(nullptr, false, true, nullptr);
        if (SceneWindowServices::addGameObjectUndo)
            SceneWindowServices::addGameObjectUndo({object});
        if (SceneWindowServices::insertHierarchyNode)
            SceneWindowServices::insertHierarchyNode(object->getTransform());
        gizmo->selectObject(object->getTransform(), false, true, nullptr);
        dragStartedOverView = false;
    }

    // ---- Selection

    void SceneWindow::onSelectionChanged(std::vector<Transform*>& selection, std::vector<Transform*>& previous,
                                         void* sender)
    {
        const Clock::time_point start = Clock::now();
        // Brush strokes click on the terrain all the time; while a brush is active such clicks
        // must not alter the other views or the inspector.
        if (terrainToolActive())
            return;
        if (selection.empty() && previous.empty())
            return;
        // The main and the extra views copy this gizmo's selection, this view excepted, so the
        // handles agree everywhere before the panels are told.
        if (mainSceneView && mainSceneView != this)
            mainSceneView->gizmo->copySelection(gizmo);
        for (SceneWindow* view : extraSceneViews)
            if (view && view != this)
                view->gizmo->copySelection(gizmo);
        syncSelection(selection, sender);
        logSlow(name + " selection took ", start);
    }

    void SceneWindow::syncSelection(std::vector<Transform*>& selection, void* sender)
    {
        std::vector<std::string> names;
        std::vector<Component*> uiComponents;
        std::vector<GameObject*> objects;
        names.reserve(selection.size());
        for (Transform* t : selection)
        {
            GameObject* object = t ? t->getGameObject() : nullptr;
            if (!object)
                continue;
            objects.push_back(object);
            names.push_back(object->getUniqueName());
            for (Component* component : object->getComponents())
                if (component->isUiComponent())
                    uiComponents.push_back(component);
        }
        // The hierarchy scrolls to the node only for a single object picked without a sender. With
        // a sender, such as the hierarchy itself, its scroll position is left alone.
        if (SceneWindowServices::selectHierarchyNodes)
            SceneWindowServices::selectHierarchyNodes(names, !sender && selection.size() == 1 && names.size() == 1);
        if (SceneWindowServices::setUiSelection)
            SceneWindowServices::setUiSelection(uiComponents);
        // An empty selection clears the inspector, but one that holds only transforms without
        // objects leaves it as it was.
        if (SceneWindowServices::showObjectInspector && (selection.empty() || !objects.empty()))
            SceneWindowServices::showObjectInspector(objects);
    }

    // ---- Gizmo drag undo

    namespace
    {
        // Serves undo and redo; the numbers choose the slots of the record. The matrices are not
        // applied: their map only supplies the list of transforms, and position, rotation and
        // scale come from the other maps.
        void applyTransformRecord(UndoData* record, int matrixMap, int positionMap, int scaleMap, int rotationMap)
        {
            RebuildCheck check;
            for (const auto& entry : record->matrixData[matrixMap])
            {
                auto* t = static_cast<Transform*>(entry.first);
                t->setLocalPosition(record->vec3Data[positionMap][t]);
                t->updateTransform();
                t->setLocalRotation(record->quatData[rotationMap][t]);
                t->updateTransform();
                glm::vec3 scale = record->vec3Data[scaleMap][t];
                // A zero scale makes the matrix impossible to invert, so such an axis is set to
                // 0.0001.
                for (int i = 0; i < 3; ++i)
                    if (scale[i] == 0.0f)
                        scale[i] = 0.0001f;
                t->setLocalScale(scale);
                t->updateTransform();
                t->updateChildrenTransform();
                check.visit(t);
            }
            // The handles are moved to the restored place first, then the shown values, and the
            // rebuilds are queued last, once every transform is in position.
            if (mainSceneView)
                mainSceneView->gizmo->updatePivot();
            call(SceneWindowServices::updateTransformValues);
            check.queue();
        }
    }

    void SceneWindow::onGizmoStartManipulate(std::vector<Transform*>& transforms)
    {
        // A drag without a single real object adds no record. The pending pointer then stays null,
        // which tells the end callback to do nothing.
        if (std::none_of(transforms.begin(), transforms.end(), [](Transform* t) { return t && t->getGameObject(); }))
            return;
        pendingTransformUndo = Undo::addUndo("Transform object");
        // Slot 0 of the matrices and rotations holds the start and slot 1 the end. The vectors
        // take four: start position, start scale, end position, end scale. The indices in the undo
        // and redo actions must match this layout.
        pendingTransformUndo->matrixData.resize(2);
        pendingTransformUndo->vec3Data.resize(4);
        pendingTransformUndo->quatData.resize(2);
        for (Transform* t : transforms)
        {
            if (!t || !t->getGameObject())
                continue;
            pendingTransformUndo->matrixData[0][t] = t->getTransformMatrix();
            pendingTransformUndo->vec3Data[0][t] = t->getLocalPosition();
            pendingTransformUndo->vec3Data[1][t] = t->getLocalScale();
            pendingTransformUndo->quatData[0][t] = t->getLocalRotation();
        }
        pendingTransformUndo->undoAction = [](UndoData* record) { applyTransformRecord(record, 0, 0, 1, 0); };
    }

    void SceneWindow::onGizmoEndManipulate(std::vector<Transform*>& transforms)
    {
        // Filled only when the drag's start made a record. It is set back to null below, so the
        // next drag cannot write into this one.
        if (!pendingTransformUndo)
            return;
        RebuildCheck check;
        for (Transform* t : transforms)
        {
            if (!t || !t->getGameObject())
                continue;
            check.visit(t);
            pendingTransformUndo->matrixData[1][t] = t->getTransformMatrix();
            pendingTransformUndo->vec3Data[2][t] = t->getLocalPosition();
            pendingTransformUndo->vec3Data[3][t] = t->getLocalScale();
            pendingTransformUndo->quatData[1][t] = t->getLocalRotation();
        }
        pendingTransformUndo->redoAction = [](UndoData* record) { applyTransformRecord(record, 1, 2, 3, 1); };
        pendingTransformUndo = nullptr;
        // Static batches and CSG are rebuilt once after the drag, not during it, and only if a
        // moved object or one of its children takes part in them.
        check.queue();
    }
}
