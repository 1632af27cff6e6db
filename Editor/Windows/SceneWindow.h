#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "Core/EngineTables.h"
#include "Core/InputManager.h"

namespace GX
{
    class Camera;
    class Component;
    class GameObject;
    class Gizmo;
    class RenderTexture;
    class Texture;
    class Transform;
    struct CameraRenderTarget;
    struct FrameStats;
    struct UndoData;

    // The scene view's stored preferences, named as in the editor settings.
    struct SceneViewSettings
    {
        bool showGrid = true;
        bool showNavMesh = false;
        bool showShadows = true;
        int gizmoOperation = 1;
        int gizmoSpace = 1;
        float cameraSpeedPreset1 = 4.0f;
        float cameraSpeedPreset2 = 10.0f;
        float cameraSpeedPreset3 = 15.0f;
        int cameraSpeedPreset = 0;
        float cameraFieldOfView = 75.0f;
        float cameraFarClipPlane = 5500.0f;
        bool showStats = false;
        float iconsSize = 0.35f;
        bool occlusionCulling = false;
        bool showBounds = false;
        bool showGrassBounds = false;
        bool showTreesBounds = false;
        bool showDetailMeshesBounds = false;
        glm::vec4 selectionOutlineColor = glm::vec4(1.0f, 0.62f, 0.07f, 1.0f);
        float selectionOutlineThickness = 3.0f;
        bool snapToGrid = false;
        float snapUIPositionStep = 16.0f;
    };

    // Where the views read and write their settings and reach the panels beside them.
    struct SceneWindowServices
    {
        // The settings record the views read (the shell points it at the editor settings).
        static SceneViewSettings* settings;
        // Writes the settings file; false when it could not be written.
        static std::function<bool()> saveSettings;
        // The main window's client size in pixels.
        static std::function<glm::ivec2()> clientSize;
        // Editor commands and panels; empty hooks do nothing.
        static std::function<void()> duplicateSelection;
        static std::function<void()> deleteSelection;
        static std::function<void()> cancelCameraFocus;
        static std::function<void(const std::string& text, int icon)> showToast;
        static std::function<void(const std::vector<GameObject*>&)> addGameObjectUndo;
        static std::function<void(Transform*)> insertHierarchyNode;
        static std::function<void(const std::vector<std::string>& uniqueNames, bool scrollToSingle)> selectHierarchyNodes;
        static std::function<void(const std::vector<GameObject*>&)> showObjectInspector;
        static std::function<void()> updateTransformValues;
        static std::function<void(const std::vector<Component*>&)> setUiSelection;
        static std::function<void()> rebuildStaticBatches;
        static std::function<void(const std::vector<Component*>&)> rebuildCsg;
        // In-editor play mode runs.
        static std::function<bool()> playing;
        // Empties the hierarchy tree's selection without notification.
        static std::function<void()> clearHierarchySelection;
        // The terrain editor's tool (TerrainEditor::editMode): 0 none, 1..8 a sculpting or painting tool, 9 the
        // settings page.
        static int terrainToolState();
        // Whether a sculpting or painting tool is chosen: the terrain editor then owns the pointer over the scene.
        static bool terrainToolActive();
        // Restores every hook and the settings pointer to their defaults.
        static void reset();
    };

    // A 3D scene view: the image of its own editor camera with navigation,
    // gizmo, asset drops, toolbar and overlays.
    class SceneWindow
    {
    public:
        using Clock = std::chrono::steady_clock;

        RenderTexture* renderTexture = nullptr;
        bool isOpen = true;
        std::string name;
        std::string viewId;
        Gizmo* gizmo = nullptr;
        GameObject* cameraObject = nullptr;
        int viewBlock = -1;
        bool persistSettings = true;
        std::string mouseDownSubscription;
        std::string mouseUpSubscription;
        std::string mouseMoveSubscription;
        std::string mouseWheelSubscription;
        std::string renderCallbackId;
        bool orbiting = false;
        bool flying = false;
        bool panning = false;
        bool ctrlHeld = false;
        bool shiftHeld = false;
        bool mouseOverView = false;
        // The strip above the image: the window's own title bar (22), none when docked under a tab bar.
        float headerHeight = 22.0f;
        glm::vec2 windowPos = glm::vec2(0.0f);
        glm::vec2 windowSize = glm::vec2(0.0f);
        glm::vec2 lastSize = glm::vec2(0.0f);
        glm::vec2 pendingSize = glm::vec2(0.0f);
        Clock::time_point lastResizeTime = Clock::now();
        bool resizeSettling = false;
        bool resizePending = false;
        bool recoveryPending = false;
        bool checkAfterSceneLoad = false;
        glm::vec2 lastMousePos = glm::vec2(0.0f);
        std::map<GameObject*, int> savedLayers;
        float speedPresets[3] = {0.0f, 0.0f, 0.0f};
        int speedPresetIndex = 0;
        float currentSpeed = 1.0f;
        float baseSpeed = 1.0f;
        float fastSpeed = 2.0f;
        float iconSize = 0.35f;
        bool focused = false;
        bool hovered = false;
        bool dragStartedOverView = false;
        bool showStats = false;
        // The renderer's figures of the last frame that drew this view's picture, which the statistics show.
        std::unique_ptr<FrameStats> shownStats;
        bool showNavMesh = false;
        bool showGrid = true;
        Texture* cameraIcon = nullptr;
        Texture* viewIcon = nullptr;
        Texture* shadowsIcon = nullptr;
        Texture* gridIcon = nullptr;
        Texture* navMeshIcon = nullptr;
        Texture* pointLightIcon = nullptr;
        Texture* spotLightIcon = nullptr;
        Texture* dirLightIcon = nullptr;
        Texture* cameraGizmoIcon = nullptr;
        Camera* camera = nullptr;
        Transform* droppedObject = nullptr;
        glm::vec3 orbitPivot = glm::vec3(0.0f);
        std::function<void()> onDragEnter;
        std::function<void()> onDragLeave;
        UndoData* pendingTransformUndo = nullptr;
        // The camera's view of renderTexture (its handles are borrowed).
        CameraRenderTarget* cameraTarget = nullptr;

        // A view named `name`; viewBlock < 0 for the main view; creates the gizmo.
        SceneWindow(std::string name, int viewBlock, bool persistSettings);
        ~SceneWindow();
        SceneWindow(const SceneWindow&) = delete;
        SceneWindow& operator=(const SceneWindow&) = delete;

        // The render-target size for a window size: at most 1280 x 720 at its aspect, at least 8 x 8.
        static glm::ivec2 fitSize(glm::vec2 size);
        // Texture coordinates that show a camera's picture (drawn into a texture) upright: flipped for an editor
        // camera on a bottom-left-origin backend, for a game camera on a top-left one.
        static void pictureUvs(bool editorCamera, glm::vec2& uv0, glm::vec2& uv1);

        // Subscribes the handlers, loads the icons, makes the target, the camera and the gizmo hooks, applies the settings.
        void init();
        // The view's frame: targets, window, image, toolbar, overlays, gizmo, keys.
        void update();
        // Writes the view's values into the settings and saves them (only when persistSettings).
        void saveSettings();
        // The toolbar strip under the title bar.
        void updateToolbar();
        // Icons and grid in this view's camera pass.
        void renderEditorOverlays(int viewId, int baseView, Camera* camera);
        // Rebuilds the targets for pendingSize.
        void recreateRenderTarget();

        // ---- Input and editing
        void onMouseDown(InputManager::MouseButton button);
        void onMouseMove(int x, int y);
        void handleMouseDown(InputManager::MouseButton button, int x, int y);
        void handleMouseUp(InputManager::MouseButton button, int x, int y);
        void handleMouseMove(int x, int y);
        void handleMouseWheel(int x, int y);
        // Keyboard movement of a flying camera by the frame's delta.
        void moveWithKeys();
        // Q/W/E/R/T, the speed presets, Ctrl+D and Delete.
        void applyShortcuts();
        // Selects speed preset 0..2 (a toast when it changes) and saves.
        void selectSpeedPreset(int index);
        // Sets the speed from a typed value (at least 0.05) into the active preset and saves.
        void setCameraSpeed(float value);
        // Creates the provisional object of a dragged model, prefab or terrain.
        void onDropTreeNode(const std::vector<std::string>& modelExtensions);
        // Deletes the provisional object without a record.
        void removeDroppedObject();
        // Keeps a dropped object: layers restored, "Add object" recorded, inserted and selected.
        void addObjectUndo(GameObject* object);
        void onSelectionChanged(std::vector<Transform*>& selection, std::vector<Transform*>& previous, void* sender);
        void syncSelection(std::vector<Transform*>& selection, void* sender);
        void onGizmoStartManipulate(std::vector<Transform*>& transforms);
        void onGizmoEndManipulate(std::vector<Transform*>& transforms);
        // The pointer (window pixels) in the camera's target pixels, through the image rectangle.
        glm::vec2 windowToTarget(glm::vec2 point) const;
        // Places the dropped object under the pointer, or 7 units ahead.
        void placeDroppedObject(int x, int y);

        static void storeLayers(GameObject* root, std::map<GameObject*, int>& layers);
        static void restoreLayers(GameObject* root, std::map<GameObject*, int>& layers);

        // The handle library's frame inside the view's window: a transparent
        // child as its canvas, the view's matrices, rectangle and clip.
        void beginGizmoFrame();

    private:
        void applySettings();
        // Takes the renderer's figures when they are of a frame that drew the picture.
        void followDrawnStats();
        // Declares the view's renderer views as groups whose picture is kept while it would not change.
        void keepUnchangedPicture() const;
        void watchSize();
        void checkSceneLoad();
        void releaseTargets();
        bool targetsMatch(glm::ivec2 size) const;
        // Whether the frame replayed before the last drew the picture (the renderer's figures are of that one).
        bool drawnBeforeLast = true;
        void bindCameraTarget();
        void drawStats();
        void drawWarning();
        void drawCameraSettings();
        void drawViewSettings();
    };

    extern SceneWindow* mainSceneView;
    extern SceneWindow* currentSceneView;
    extern SceneWindow* mouseOwnerView;
    // extraSceneViews (two slots, null until opened) lives with the engine's tables.

    // The gizmos of the open scene views (main, current and extra), each once.
    std::vector<Gizmo*> sceneViewGizmos();

    // A camera target that shows the render texture's frame buffer (handles borrowed); made when `target` is null.
    CameraRenderTarget* borrowRenderTexture(RenderTexture* texture, CameraRenderTarget* target);
    // Deletes a borrowing target without touching the render texture's handles.
    void deleteBorrowedTarget(CameraRenderTarget* target);
    // Moves the transform by its rotation x distance per held W, S, A, D, Q, E (forward, back, left, right, down, up); calls onMove after each.
    void moveWithFlightKeys(Transform* transform, float distance, const std::function<void()>& onMove = {});
    // In-editor play mode runs (false without the shell's hook).
    bool editorPlaying();
    // "Frame time (ms): "-style number: six decimals cut after the third.
    std::string formatMilliseconds(float value);
    // The statistics FPS colour: red below 30, yellow below 55, else green.
    glm::vec4 fpsColor(int fps);
}
