#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "Components/Component.h"
#include "Core/Window.h"
#include "Math/AxisAlignedBox.h"

#include <imgui.h>

struct ImFont;

namespace GX
{
    class AssetsWindow;
    class ProjectSettingsWindow;
    class BuildSystemWin64;
    class ConsoleWindow;
    class GameWindow;
    class LightingWindow;
    class NavigationWindow;
    class Component;
    class DialogProgress;
    class DialogProjectBuild;
    class RenderTexture;
    class EditorSettings;
    class GameObject;
    class AnimationEditorWindow;
    class DialogAbout;
    class DialogAssetExporter;
    class FileSystemWatcher;
    class DialogCSGStairBuilder;
    class DialogRagdollBuilder;
    class DialogCropAnimationClip;
    class Gizmo;
    class HierarchyWindow;
    class InspectorWindow;
    class PanelLayout;
    class PropertyEditor;
    class SceneWindow;
    struct SceneViewSettings;
    class Texture;
    class Transform;
    class UIEditorWindow;
    class ViewportWindow;

    // Answers of the main window's questions.
    enum class DialogAnswer
    {
        Yes,
        No,
        Cancel,
    };

    // What the main window uses of the scene views, inspector, hierarchy,
    // prefab editor, toasts and dialogs. Each panel fills its entries when it
    // is created; an empty entry does nothing (questions, errors and the file
    // dialog then go to the platform's boxes and dialog).
    struct EditorPanelHooks
    {
        // The current scene view's camera transform (null: none).
        std::function<Transform*()> sceneCamera;
        // The main scene view's camera transform (null: none).
        std::function<Transform*()> mainSceneCamera;
        std::function<bool()> sceneViewFocused;
        std::function<bool()> sceneViewHovered;
        std::function<bool()> hierarchyFocused;
        // The current scene view's gizmo selection, in selection order.
        std::function<std::vector<Transform*>()> selection;
        // Bounds of the object and its children.
        std::function<AxisAlignedBox(Transform*)> objectBounds;
        // Empties every scene view's selection.
        std::function<void()> clearSceneSelections;
        // Stores the inspector's tree state and leaves no inspector.
        std::function<void()> clearInspector;
        std::function<void()> clearHierarchy;
        std::function<void()> refreshHierarchy;
        std::function<void()> reloadAssetFiles;
        // The prefab editor: focus, open draft, its save and history.
        std::function<bool()> prefabEditorFocused;
        std::function<bool()> prefabDraftOpen;
        std::function<bool()> saveDraft;
        std::function<void(int)> stepDraftHistory;
        std::function<bool()> confirmCloseDraft;
        std::function<void()> releasePrefabPreview;
        // The progress shown while a scene opens: title, then text and percent.
        std::function<void(const std::string&)> showProgress;
        std::function<void(const std::string&, float)> setProgress;
        std::function<void()> closeProgress;
        // A toast with an icon index (the default: GX::Toast's).
        std::function<void(const std::string&, int)> toast;
        // A Yes / No / Cancel question (text, caption); the default asks the platform's box.
        std::function<DialogAnswer(const std::string&, const std::string&)> ask;
        // An error box (text, caption); the default goes to the platform's message box.
        std::function<void(const std::string&, const std::string&)> showError;
        // The scene file dialog ("Scene files", "*.scene") starting in the folder (the default: the platform's);
        // the chosen full path with "/" separators, empty when cancelled.
        std::function<std::string(bool save, const std::string& startFolder)> sceneFileDialog;
        // Parts of the frame drawn by their panels: the main menu, the toolbar,
        // the prefab editor, the dialogs, the toasts, the animation editor's contents.
        std::function<void()> mainMenu;
        std::function<void()> toolbar;
        std::function<void()> prefabEditor;
        std::function<void()> dialogs;
        std::function<void()> toasts;  // the default draws GX::Toast's
        std::function<void()> animationEditor;
        // Puts the object inspector of the scene selection back in place of the prefab draft's.
        std::function<void()> restoreObjectInspector;
        // An extra scene view was opened (index 0 or 1): it becomes the current one.
        std::function<void(int)> extraViewOpened;
        // Start-up: the splash screen (shown with a status line, whether it has a
        // window, maximise-when-shown, closing), icons, panels, assets, and the prefab draft's closing.
        std::function<void(const std::string&)> showStartupScreen;
        std::function<bool()> startupScreenHasWindow;
        std::function<bool()> maximiseWhenShown;
        std::function<void()> closeStartupScreen;
        std::function<void()> loadIcons;
        std::function<void()> initPanels;
        std::function<void()> loadAssets;
        std::function<void()> closeDraft;
        // The gizmo's and the lighting window's values from the settings at start-up, and back at exit.
        std::function<void(const EditorSettings&)> restoreFromSettings;
        std::function<void(EditorSettings&)> storeIntoSettings;
        // After every frame once the first scene is prepared, with the count of such frames.
        std::function<void(int)> afterFrame;
        // Whether every frame must be drawn although nothing changes (an unattended run counting frames).
        std::function<bool()> keepDrawing;
        // F5 and Ctrl+Shift+C.
        std::function<void()> play;
        std::function<void()> copyRenderImage;

        // ---- Menus, toolbar and play mode
        // The console's clearing (the default does nothing); its lines go to MainWindow::consoleLog.
        std::function<void()> consoleClear;
        // Dialogs the menus open: project build, asset exporter (true: export), About (logo, version).
        std::function<void()> showBuildDialog;
        std::function<void(bool)> showAssetExporter;
        std::function<void(Texture*, const std::string&)> showAbout;
        // The game assembly's script class names in list order (the default reads the script host's list).
        std::function<std::vector<std::string>()> scriptClassNames;
    };

    // The Editor's main window: its fonts and icons, the queue of actions that
    // run after the frame's interface, the shortcuts and the scene commands.
    class MainWindow : public Window
    {
    public:
        // Creates the editor settings; publishes the window and sets the undo stack's change callback.
        MainWindow();
        ~MainWindow() override;

        // The one main window of the process, null before it is made.
        static MainWindow* singleton;

        // Adds the Editor's font (editorFontPath, Latin and Cyrillic ranges) at the pixel size to the Dear ImGui atlas,
        // else, after a warning logged once per start-up, Dear ImGui's default
        // font at that size; then writes the two 16 x 16 icon glyphs U+E000 and
        // U+E001 (advance 18) into the built atlas. Needs a Dear ImGui context.
        static ImFont* loadEditorFont(float size);

        // The font file: executable folder + "Editor/Fonts/Roboto-Regular.ttf" unless set.
        static std::string editorFontPath;

        // The icon glyphs' patterns: 16 rows of 16 characters, '#' opaque, '.' clear.
        static const char* const iconGlyphPatterns[2][16];
        static constexpr unsigned short firstIconGlyph = 0xE000;

        // Appends a copy of the action to the deferred queue; callable from a running action (it then runs next frame).
        static void addDeferredAction(std::function<void()> action);
        // Runs the queued actions in queue order after the frame's interface; actions queued meanwhile wait.
        static void runDeferredActions();
        // Drops every queued action without running it.
        static void clearDeferredActions();
        // The number of actions waiting for the next drain.
        static std::size_t deferredActionCount();

        // The texture "Editor/Icons/" + relativePath beside the program, or null when it cannot be loaded.
        static Texture* loadEditorIcon(const std::string& relativePath);
        // The folder that holds "Editor/Icons/" (the executable folder unless set).
        static std::string editorIconRoot;

        // ---- Scene file commands
        // "Norva Engine - " + name (or "New Scene.scene") + " *" when modified + " [" + renderer + "]".
        std::string sceneTitle() const;
        // Sets the title on the window (and in `title`).
        void updateWindowTitle();
        // Whether the undo position differs from the one of the last save.
        bool isSceneModified() const;
        void onSceneNew();
        void onSceneOpen();
        // Opens the scene at the path relative to the assets folder.
        void openScene(const std::string& path);
        // How the scene's file is taken by openSceneFile.
        enum class SceneFileRead
        {
            Read,      // read and parsed
            LastRead,  // the record the last load made of it (the caller found the file holding those bytes)
        };
        // openScene with the file taken as `read` says.
        void openSceneFile(const std::string& path, SceneFileRead read);
        // Saves the scene under the path relative to the assets folder; a failed
        // write keeps the scene modified under its old name. True when written.
        bool saveScene(const std::string& path);
        // True when the scene (or the prefab draft) was saved.
        bool onSceneSaveAs();
        // True when the caller may go on (nothing unsaved, dropped, or saved).
        bool checkUnsavedChanges();
        // A Yes / No / Cancel question (text, caption) through hooks.ask, else the platform's box.
        DialogAnswer askQuestion(const std::string& text, const std::string& caption);
        // The current scene again from its file (the record of its last read while the file holds the same
        // bytes); an empty scene when it has no file.
        void reloadScene();
        void saveLastScene();
        // Starts the program without arguments, detached (own session, no shell); false when it could not fork.
        static bool startDetached(const std::string& program);
        // Closes this window and starts the running program again, detached.
        void onProjectOpen();
        // Writes the layout file, then asks about unsaved changes; false keeps the window open.
        bool onClose() override;
        void onUndo();
        void onRedo();
        // Rescans the assets, except for the first restore after construction.
        void onRestore() override;

        // The chosen path relative to the assets folder when it lies inside it
        // (both made absolute and normalised, compared component by component); else false.
        static bool relativeToAssets(const std::string& chosen, const std::string& assetsFolder, std::string& relative);

        // ---- Start-up
        // The whole life of the Editor window: start-up, the frame loop, the
        // settings written back; false when the window could not start.
        bool start();
        // After each frame once the first scene is prepared (frame 1 on): logs "Editor ready" and shows the
        // window at frame 2, ends the start-up's skip of a focus return after frame 3, then the afterFrame hook.
        void afterReadyFrame(int frame, bool splashWindow);
        // Opens the last scene or prepares an empty one (run once, deferred).
        void prepareFirstFrame();
        // Dear ImGui's default style with the editor's spacing, rounding and colours.
        static void applyEditorTheme();
        // The listed modes without immediately repeated pairs, sorted by width.
        static std::vector<std::pair<int, int>> distinctDisplayModes(const std::vector<std::pair<int, int>>& listed);
        // The panels' visibility, camera pose and extra views from the settings, and back.
        void readSettingsIntoPanels();
        void writePanelsIntoSettings();
        // Display modes of the primary display (width, height).
        std::vector<std::pair<int, int>> displayModes;
        // The SDL flags the window was created with.
        std::uint32_t startFlags = 0;

        // ---- Frame
        // The whole interface of one frame: dock host, menus, panels, dialogs, toasts, compile overlay.
        void onUI();
        // Opens or focuses the extra scene view 0 or 1.
        void openExtraSceneView(int index);
        // Empties the selection of every scene view.
        void clearSceneSelections();
        // Stores the inspector's tree state and leaves no inspector.
        void clearInspector();
        // The hierarchy's tree emptied, or rebuilt from the scene (through the hooks when set).
        void clearHierarchy();
        void refreshHierarchy();
        // The default split table and dock list over a host of that size below y 58.
        static void buildDefaultLayout(PanelLayout& layout, ImVec2 size);
        // The asset browser's window name.
        static const char* const assetBrowserWindowName;

        // ---- Undo records of creation and deletion (MainWindowObjects.cpp)
        // Records the creation of the objects under the description.
        void addGameObjectUndo(std::vector<GameObject*> objects, std::string description);
        // Detaches the objects and records "Delete object(s)".
        void deleteGameObjectUndo(std::vector<GameObject*> objects);
        // Frees the objects that only the history's object steps keep (a done deletion's, an undone creation's), before
        // the history is cleared with its scene: Engine::clear frees only what the scene lists.
        void releaseDetachedObjects();
        // Records "Add " + type + " component"; nothing for an empty list.
        void addComponentUndo(std::vector<Component*> components);

        // ---- Object creation handlers
        GameObject* createEmptyObject(std::string name, bool asChild, bool recordUndo);
        void createPrimitive(std::string meshPath, bool asChild);
        GameObject* createUIObject(std::string name, bool asChild);
        void onCreateClouds();
        void onCreateImage(bool asChild);
        void onCreateText(bool asChild);
        void onCreateButton(bool asChild);
        void onCreateTextInput(bool asChild);
        void onCreateMask(bool asChild);

        // ---- Add-component handlers (on the selection)
        // True when the object has a component or script of that name; with showMessage an error box says so.
        bool componentExists(GameObject* object, std::string typeName, bool showMessage);
        void onAddCamera(bool recordUndo);
        void onAddDecalRenderer(bool recordUndo);
        void onAddLight(bool recordUndo);
        void onAddAudioListener(bool recordUndo);
        void onAddAudioSource(bool recordUndo);
        void onAddParticleSystem(bool recordUndo);
        void onAddWater(bool recordUndo);
        void onAddCanvas(bool recordUndo);
        void onAddImage(bool recordUndo);
        void onAddText(bool recordUndo);
        void onAddButton(bool recordUndo);
        void onAddTextInput(bool recordUndo);
        void onAddMask(bool recordUndo);
        void onAddSpline(bool recordUndo);
        void onAddVideoPlayer(bool recordUndo);
        void onAddCSGModel(bool recordUndo);
        void onAddCSGBrush(bool recordUndo);
        void onAddMeshRenderer();
        void onAddRigidBody();
        void onAddBoxCollider();
        void onAddSphereCollider();
        void onAddCapsuleCollider();
        void onAddMeshCollider();
        void onAddTerrainCollider();
        void onAddFixedJoint();
        void onAddHingeJoint();
        void onAddConeTwistJoint();
        void onAddFreeJoint();
        void onAddVehicle();
        void onAddNavMeshAgent();
        void onAddNavMeshObstacle();
        void onAddAnimation();
        void onAddScript(std::string className);
        void onAddTerrain(bool createObject, bool asChild);

        // ---- Object commands
        void onDelete();
        void onDuplicate();
        void onExportSelected();
        // Asks for a model file and exports the objects.
        void exportObjects(std::vector<GameObject*> objects);
        // Copies the current scene view's image to the clipboard.
        void copyRenderImage();
        // Queues a dropped file (screen coordinates) for the asset browser.
        void onDropFile(const std::string& path, int x, int y) override;

        // ---- Object work (MainWindowObjects*.cpp)
        // The entries of the "Create Object" menu.
        enum class ObjectEntry
        {
            Empty, Decal, Camera, Terrain, Water, Clouds, AudioSource, AudioListener,
            PointLight, SpotLight, DirectionalLight, Ragdoll, ParticleSystem,
            Cube, Sphere, Plane, Capsule, Cylinder, Pyramid, Cone, Tube, Torus, Teapot,
            Canvas, Image, Text, Button, TextInput, Mask,
            CSGModel, CubeBrush, SphereBrush, ConeBrush, CylinderBrush, Stair, Spline, VideoPlayer,
        };
        // Runs one "Create Object" entry (asChild: under the first selected object).
        void createObject(ObjectEntry entry, bool asChild);
        // Points the hierarchy's export, duplicate and creation records at these commands where no hook is set.
        void linkObjectCommands();
        // "Align With View": the first selected object takes the scene camera's world pose; no undo step.
        void onAlignWithView();
        // "Export scene...": every root object with its children.
        void onExportScene();
        // The current scene view's gizmo selection (through hooks.selection when set).
        std::vector<Transform*> selectedTransforms() const;
        // The gizmo of the current scene view (currentView()); null without views.
        Gizmo* selectionGizmo() const;
        // The current scene view's camera transform (null: none).
        Transform* sceneCameraTransform() const;
        // The inspector's current editor reads its objects again.
        void refreshInspector();
        // The console window's entry (text, type; 2 is an error); unset: the engine log's error line.
        std::function<void(const std::string&, int)> consoleLog;
        // Focus of the UI editor and the asset browser for Delete (unset: Dear ImGui's focused window by name).
        std::function<bool()> uiEditorFocused;
        std::function<bool()> assetBrowserFocused;
        // The image clipboard (PNG bytes; false when it failed; unset: the platform's X11 clipboard).
        std::function<bool(const std::vector<unsigned char>&)> setClipboardImage;
        // The component held by the object inspector's "Copy component" clipboard (null: empty).
        static ComponentRef copiedComponent;
        // What the ragdoll builder and the CSG stair builder dialogs need of a Create Object entry.
        struct BuilderDialogs
        {
            bool ragdollVisible = false;
            // Resets the part of the ragdoll builder's state that opening resets.
            std::function<void()> resetRagdoll;
            bool stairVisible = false;
            Texture* stairIcon = nullptr;
            GameObject* stairTarget = nullptr;
            std::vector<GameObject*> stairObjects;
            // Rebuilds the stair preview (queued after the frame).
            std::function<void()> rebuildStair;
        } builders;

        // ---- Menus and toolbar (MainWindowMenu.cpp, MainWindowToolbar.cpp)
        // Loads one icon per path that the menu tables name.
        void loadMenuIcons();
        // Loads the 17 toolbar icons in list order (empty slots for the missing ones).
        void loadToolbarIcons();
        // A tooltip for the last item once it has been hovered more than 0.5 s, wrapped at 35 font sizes.
        static void showItemTooltip(const std::string& text);
        // One frame of the main menu bar.
        void updateMainMenu();
        // One frame of the toolbar window "Tools" and its two popups.
        void updateMainToolbar();
        // The Create Object entries, at the current level or in a submenu "Create"; each entry captures asChild.
        void updateObjectsMenu(bool drawDirectly, bool asChild);
        // The Add Component entries at the current level, with the script classes under "Scripts".
        void updateComponentsMenu();
        // Ctrl+S: the prefab draft when the prefab editor has the focus, else the scene (Save As without a path).
        void saveCurrent();
        // "Undo" / "Redo", each followed by the record's description in quotes when there is one.
        static std::string undoLabel();
        static std::string redoLabel();
        // One toolbar button of this frame: icon position, tooltip, white tint, arrow button.
        struct ToolbarButton
        {
            int icon = 0;
            std::string tooltip;
            bool white = true;
            const char* arrowId = nullptr;
            bool separatorBefore = false;
        };
        // The toolbar's buttons from the current state, in drawing order.
        std::vector<ToolbarButton> toolbarButtons() const;
        // What choosing toolbar button i does.
        void pressToolbarButton(std::size_t index);
        static const char* const toolbarIconPaths[17];
        // Icons by path, and the toolbar's by list position.
        std::map<std::string, Texture*> menuIcons;
        std::vector<Texture*> toolbarIcons;
        // Tags window open flag (the project settings' tag window).
        bool tagsWindowVisible = false;

        // ---- Play mode (MainWindowPlay.cpp)
        // True while in-editor play runs (the same flag as playMode).
        static bool isPlaying;
        // Queues runPlayMode, once the scene has a file.
        void onPlay();
        // Starts the standalone Player, or enters or leaves in-editor play.
        void runPlayMode();
        // With save on play: saves the prefab draft (prefab editor focused) or a modified scene.
        void saveIfModified();
        // The Player's arguments after its path: root, scripts folder, scene, "useLibrary", width, height, full screen.
        std::vector<std::string> playerArguments() const;
        // "Player" in the program folder, else "../Player/Player" there; empty with the second path in `tried`.
        std::string findPlayer(std::string& tried) const;
        // The folder searched for the Player (the executable folder unless set).
        static std::string playerFolder;
        // Draws the "Game" panel (GameWindow::update) with its open flag kept in panels.game.
        void drawGamePanel();
        // The "Game" panel: its render texture, sizes and pending resize.
        std::unique_ptr<GameWindow> gameWindow;
        // The tab that was in front in the Game panel's leaf when play started (given back when it ends).
        std::string tabBeforePlay;

        // ---- Post-render step
        // Records the camera pose, runs the deferred actions, the shortcuts and the camera flight.
        void update();
        // Aims the camera flight at the selection; nothing for an empty selection.
        void frameSelection();
        // One step of the camera flight with the frame's delta.
        void advanceCameraFlight(float deltaTime);

        // The layout file beside the program, unless set.
        static std::string layoutFilePath;

        // ---- Fields
        ImFont* regularFont = nullptr;
        ImFont* largeFont = nullptr;
        std::string sceneName;
        std::string scenePath;
        bool scriptsCompiling = false;
        // Set until the start-up is over: the first restore or focus event while it is (the window shown) rescans
        // nothing, the start-up's own rescan having just run.
        bool skipNextRestore = true;
        int undoPositionAtLastSave = -1;
        // The serial of the record at that position (Undo::currentSerial).
        std::uint64_t undoSerialAtLastSave = 0;
        glm::vec3 cameraFlightTarget = glm::vec3(0.0f);
        bool cameraFlightActive = false;
        // The in-editor play flag (commands that change the scene are refused while set); isPlaying.
        static bool& playMode;
        // The main scene view camera's world pose of the last frame.
        glm::vec3 lastCameraPosition = glm::vec3(0.0f, 2.0f, 0.0f);
        glm::quat lastCameraRotation = glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
        // The last title set.
        std::string title;
        std::unique_ptr<EditorSettings> settings;
        // The hierarchy panel.
        std::unique_ptr<HierarchyWindow> hierarchyPanel;
        // The asset browser.
        std::unique_ptr<AssetsWindow> assetsPanel;
        // Points the asset browser's hooks and the window's asset hooks at each other (where unset).
        void connectAssetBrowser();
        // The "Project Settings" panel and the tags window; their open flags are panels.projectSettings and
        // tagsWindowVisible.
        std::unique_ptr<ProjectSettingsWindow> projectSettingsPanel;
        // The progress window of opening a scene (when no hook shows another).
        std::unique_ptr<DialogProgress> sceneProgress;
        // The game build, the two-line window of its resource collection and the "Build project" window.
        std::unique_ptr<BuildSystemWin64> buildSystem;
        std::unique_ptr<DialogProgress> buildResourcesProgress;
        std::unique_ptr<DialogProjectBuild> buildDialog;
        EditorPanelHooks hooks;

        // ---- Tool windows (MainWindowTools.cpp)
        // The console panel; it fills consoleLog and hooks.consoleClear.
        std::unique_ptr<ConsoleWindow> consoleWindow;
        // The "Lighting" and "Navigation" panels.
        std::unique_ptr<LightingWindow> lightingWindow;
        std::unique_ptr<NavigationWindow> navigationWindow;
        // Creates the tool windows and points the window's hooks at them.
        void connectToolWindows();
        // Start-up: the tool windows' hooks, settings and icons (after the editor settings are loaded).
        void initToolWindows();
        // One frame of the tool windows.
        void drawToolWindows();
        // The tool windows' settings back into the editor settings (at exit).
        void writeToolWindowsIntoSettings(EditorSettings& s);
        // The lighting window's edit buffers are filled at the first frame (and at each scene open).
        bool lightingBuffersLoaded = false;
        // The console's open flag as the frame last left it (the menu's change is told apart from the console's own).
        bool consoleFlagSeen = true;

        // The Inspector panel: its shown inspector, scroll, hover and visible flag.
        std::unique_ptr<InspectorWindow> inspectorWindow;
        bool animationEditorVisible = true;
        bool animationEditorFocused = false;
        // Open flags of the panels drawn by the frame.
        struct PanelFlags
        {
            bool hierarchy = true, assets = true, lighting = true, projectSettings = false, navigation = true,
                 scene = true, cameraViewport = false, console = true, game = true, uiEditor = true;
        } panels;
        // An extra scene view: title, renderer view base, open flag, the view and its camera's transform.
        struct SceneViewSlot
        {
            std::string title;
            int viewBase = -1;
            bool open = false;
            std::unique_ptr<SceneWindow> view;
            Transform* camera = nullptr;
        };
        SceneViewSlot extraViews[2];
        // The extra view opened last (-1: the main view is current).
        int currentExtraView = -1;
        // Frames left in which "Inspector" and "Scene" are made the selected tabs.
        int tabSelectionCounter = 3;

        // ---- Scene editing windows (MainWindowFrame.cpp)
        // The main scene view "Scene", the camera viewport and the UI editor, made by the constructor.
        std::unique_ptr<SceneWindow> sceneView;
        std::unique_ptr<ViewportWindow> viewportPanel;
        std::unique_ptr<UIEditorWindow> uiEditorPanel;
        // The "Animation Editor" panel's contents, drawn inside drawAnimationEditor's frame.
        std::unique_ptr<AnimationEditorWindow> animationEditorPanel;
        // "About Norva Engine" (Help menu) and "Crop animation clip" (the asset browser's "Crop animation").
        std::unique_ptr<DialogAbout> aboutDialog;
        std::unique_ptr<DialogCropAnimationClip> cropDialog;
        // "Create Stair" (the create-object entry "Stair").
        std::unique_ptr<DialogCSGStairBuilder> stairBuilder;
        // "Export Assets" / "Import Assets" (Assets > Export Package, Import Package).
        std::unique_ptr<DialogAssetExporter> assetExporter;
        // "Create Ragdoll" (the create-object entry "Ragdoll").
        std::unique_ptr<DialogRagdollBuilder> ragdollBuilder;
        // Watches the Assets folder while the Editor runs (started with the asset browser).
        std::unique_ptr<FileSystemWatcher> fileWatcher;
        // After the window got the focus back: recompiles the scripts when one changed (not in play mode or while
        // a compile runs) and reloads every other changed file by its kind; one static-batch rebuild for models,
        // and the shown inspector's rows rebuilt once when an asset read itself again.
        void reloadChangedFiles();
        // Reloads one file (path relative to the assets folder): a model is imported again with its meshes
        // dropped first; another file's loaded asset reads itself again (a texture's thumbnail too). True when
        // a loaded asset read itself again (the inspector may show what it held).
        bool reloadChangedFile(const std::string& path);
        // The views' settings record: read from `settings` before the views use it, written back by each save.
        std::unique_ptr<SceneViewSettings> sceneViewSettings;
        // Points the views' services at this window, fills the hooks the views provide and links the hierarchy.
        void connectSceneEditing();
        // Start-up: the settings record filled, then the main view and the viewport initialised.
        void initSceneEditing();
        // The current scene view (the main view when none other is).
        SceneWindow* currentView() const;
        // Every scene view's one-shot check after a scene was opened; the UI editor's selection emptied.
        void onSceneOpened();
        // The views' record from the editor settings, and back.
        static void readSceneViewSettings(const EditorSettings& from, SceneViewSettings& to);
        static void writeSceneViewSettings(const SceneViewSettings& from, EditorSettings& to);

    private:
        void runStandalonePlayer();
        void enterEditorPlay();
        void leaveEditorPlay();
        ImVec2 displaySize() const;
        // The scene view has focus, the prefab editor not, and the draft's inspector shows.
        bool draftInspectorToHandBack() const;
        void drawDockHost();
        void drawAnimationEditor();
        void drawCompileOverlay();
        bool askSaveAs();
        // Through the hook, else the platform's box and file dialog.
        std::string chooseSceneFile(bool save, const std::string& startFolder);
        void showError(const std::string& text, const std::string& caption);
        static std::vector<std::function<void()>> deferredActions;
    };

    // Marks the object, its transform, its components and every object below it destroyed for the undo history.
    void markObjectDestroyed(GameObject* object);
}
