/*
 * Runs the editor session from window creation to the last settings save. start() brings up the
 * window, tool windows, icons and panels in a fixed order, copies the saved EditorSettings into
 * the panels, then stays inside run() until the editor closes. The scene is opened by a deferred
 * action once the loop is going, and from then on frames are counted so that a window hidden
 * behind a startup screen appears with content in it. After the loop the callbacks are taken down
 * and the panel state goes back into the settings file.
 */
#include "Shell/MainWindow.h"
#include "Windows/AnimationEditorWindow.h"
#include "Windows/FileSystemWatcher.h"

#include <SDL.h>
#include <imgui.h>

#include <algorithm>
#include <memory>

#include <gfx/gfx.h>

#include "Components/Transform.h"
#include "Inspectors/InspectorWindow.h"
#include "Core/Debug.h"
#include "Core/Engine.h"
#include "Core/IO.h"
#include "Layout/PanelLayout.h"
#include "Audio/AudioSource.h"
#include "Audio/SoundManager.h"
#include "Particles/ParticleSystem.h"
#include "Renderer/Renderer.h"
#include "Scripting/APIManager.h"
#include "Settings/EditorSettings.h"
#include "Shell/EditorPacing.h"
#include "Shell/HookCalls.h"
#include "Shell/Toast.h"
#include "Widgets/PropertyEditor.h"
#include "Widgets/Undo.h"
#include "Windows/Gizmo.h"
#include "Windows/AssetsWindow.h"
#include "Windows/ProjectSettingsEditor.h"
#include "Windows/ProjectSettingsWindow.h"
#include "Windows/HierarchyWindow.h"
#include "Windows/SceneWindow.h"

namespace GX
{
    namespace
    {
        // Whether a particle system plays or a sound is heard: both move on with every frame.
        bool somethingPlays()
        {
            // A paused source does not count as playing, and null entries in the list are skipped.
            for (const AudioSource* source : SoundManager::sources)
                if (source && source->isPlaying() && !source->isPaused())
                    return true;
            return ParticleEmitter::anyPlaying();
        }
    }

    void MainWindow::applyEditorTheme()
    {
        ImGuiStyle& style = ImGui::GetStyle();
        // Resets to the ImGui defaults first, so colours and sizes not set below have known values
        // and a second call gives the same theme as the first.
        style = ImGuiStyle();
        style.WindowRounding = 0.0f;
        style.ColorButtonPosition = ImGuiDir_Left;
        style.IndentSpacing = 15.0f;
        style.FrameRounding = 4.0f;
        style.GrabRounding = 3.0f;
        style.ItemSpacing = ImVec2(8.0f, 2.0f);
        ImVec4* c = style.Colors;
        c[ImGuiCol_WindowBg] = ImVec4(0.16f, 0.16f, 0.16f, 0.94f);
        c[ImGuiCol_ChildBg] = ImVec4(0.14f, 0.14f, 0.14f, 0.0f);
        c[ImGuiCol_PopupBg] = ImVec4(0.15f, 0.15f, 0.15f, 0.94f);
        c[ImGuiCol_Border] = ImVec4(0.22f, 0.22f, 0.22f, 1.0f);
        c[ImGuiCol_BorderShadow] = ImVec4(0.11f, 0.11f, 0.11f, 0.0f);
        c[ImGuiCol_FrameBg] = ImVec4(0.1f, 0.1f, 0.1f, 0.54f);
        c[ImGuiCol_FrameBgHovered] = ImVec4(0.32f, 0.32f, 0.32f, 0.4f);
        c[ImGuiCol_FrameBgActive] = ImVec4(0.27f, 0.27f, 0.27f, 0.67f);
        c[ImGuiCol_TitleBg] = ImVec4(0.15f, 0.15f, 0.15f, 1.0f);
        c[ImGuiCol_TitleBgActive] = ImVec4(0.14f, 0.14f, 0.14f, 1.0f);
        c[ImGuiCol_TitleBgCollapsed] = ImVec4(0.12f, 0.12f, 0.12f, 1.0f);
        c[ImGuiCol_ScrollbarBg] = ImVec4(0.08f, 0.08f, 0.08f, 0.23f);
        c[ImGuiCol_CheckMark] = ImVec4(0.6f, 0.6f, 0.6f, 1.0f);
        c[ImGuiCol_SliderGrab] = ImVec4(0.33f, 0.33f, 0.33f, 1.0f);
        c[ImGuiCol_SliderGrabActive] = ImVec4(0.45f, 0.45f, 0.45f, 1.0f);
        c[ImGuiCol_Button] = ImVec4(0.42f, 0.42f, 0.42f, 0.47f);
        c[ImGuiCol_ButtonHovered] = ImVec4(0.4f, 0.4f, 0.4f, 1.0f);
        c[ImGuiCol_ButtonActive] = ImVec4(0.49f, 0.49f, 0.49f, 1.0f);
        c[ImGuiCol_Header] = ImVec4(0.36f, 0.36f, 0.36f, 0.31f);
        c[ImGuiCol_HeaderHovered] = ImVec4(0.44f, 0.44f, 0.44f, 0.8f);
        c[ImGuiCol_HeaderActive] = ImVec4(0.64f, 0.64f, 0.64f, 1.0f);
        c[ImGuiCol_Separator] = ImVec4(0.3f, 0.3f, 0.3f, 0.5f);
        c[ImGuiCol_SeparatorHovered] = ImVec4(0.46f, 0.46f, 0.46f, 0.78f);
        c[ImGuiCol_SeparatorActive] = ImVec4(0.45f, 0.45f, 0.45f, 1.0f);
        // Zero alpha hides the corner grips. Windows can still be resized by their borders,
        // because start() turns on ConfigWindowsResizeFromEdges.
        c[ImGuiCol_ResizeGrip] = c[ImGuiCol_ResizeGripHovered] = c[ImGuiCol_ResizeGripActive] = ImVec4(0, 0, 0, 0);
        c[ImGuiCol_Tab] = ImVec4(0.26f, 0.26f, 0.26f, 0.86f);
        c[ImGuiCol_TabHovered] = ImVec4(0.4f, 0.4f, 0.4f, 0.8f);
        c[ImGuiCol_TabActive] = ImVec4(0.35f, 0.35f, 0.35f, 1.0f);
        c[ImGuiCol_TabUnfocused] = ImVec4(0.19f, 0.19f, 0.19f, 0.94f);
        c[ImGuiCol_TabUnfocusedActive] = ImVec4(0.31f, 0.31f, 0.31f, 0.94f);
        c[ImGuiCol_TextSelectedBg] = ImVec4(0.72f, 0.72f, 0.72f, 0.35f);
        c[ImGuiCol_NavHighlight] = ImVec4(0.6f, 0.6f, 0.6f, 1.0f);
    }

    // Drops a size that equals the one just before it, then sorts by width from narrow to wide.
    // For example 1920x1080, 1920x1080, 1280x720 becomes 1280x720, 1920x1080. An empty list gives
    // an empty result.
    std::vector<std::pair<int, int>> MainWindow::distinctDisplayModes(const std::vector<std::pair<int, int>>& listed)
    {
        std::vector<std::pair<int, int>> modes;
        for (const auto& mode : listed)
            if (modes.empty() || modes.back() != mode)
                modes.push_back(mode);
        // Compares widths only. The stable sort keeps sizes of equal width in their listed order,
        // so 1920x1200 listed before 1920x1080 stays before it.
        std::stable_sort(modes.begin(), modes.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        return modes;
    }

    // The reverse of writePanelsIntoSettings(). A value kept in both places has to be handled in
    // both methods, otherwise a change made during the session is not carried over to the next
    // one. It dereferences inspectorWindow without a check, so that must exist by now, while the
    // scene view may be absent.
    void MainWindow::readSettingsIntoPanels()
    {
        const EditorSettings& s = *settings;
        panels.scene = s.sceneWindowVisible;
        panels.cameraViewport = s.cameraViewportWindowVisible;
        panels.console = s.consoleWindowVisible;
        inspectorWindow->visible = s.inspectorWindowVisible;
        panels.hierarchy = s.hierarchyWindowVisible;
        // Either of two stored flags opens the assets panel. The write-back gives both flags the
        // same value, so they agree after one save.
        panels.assets = s.assetsWindowVisible || s.assetBrowserVisible;
        panels.projectSettings = s.projectSettingsWindowVisible;
        tagsWindowVisible = s.tagsWindowVisible;
        panels.lighting = s.lightingWindowVisible;
        panels.navigation = s.navigationWindowVisible;
        panels.uiEditor = s.uiEditorWindowVisible;
        animationEditorVisible = s.animationEditorWindowVisible;
        if (sceneView)
        {
            Gizmo& gizmo = *sceneView->gizmo;
            gizmo.operation = s.gizmoOperation;
            gizmo.space = s.gizmoSpace;
            gizmo.snapEnabled = s.snapToGrid;
            gizmo.translateSnap = s.snapPositionStep;
            gizmo.rotateSnap = s.snapRotationStep;
            gizmo.scaleSnap = s.snapScaleStep;
            // The centre mode goes through its setter, unlike the plain fields above; the toolbar
            // does the same when the mode changes.
            gizmo.setCenterMode(s.gizmoCenterMode);
        }
        // Both the hook and the camera it returns are optional. Without them the stored pose is
        // still remembered below.
        if (hooks.mainSceneCamera)
            if (Transform* camera = hooks.mainSceneCamera())
            {
                camera->setPosition(s.cameraPosition.getValue());
                camera->setRotation(s.cameraRotation.getValue());
            }
        // Kept apart from the camera, because writePanelsIntoSettings() stores these two values
        // and does not ask the camera.
        lastCameraPosition = s.cameraPosition.getValue();
        lastCameraRotation = s.cameraRotation.getValue();
        if (hooks.restoreFromSettings)
            hooks.restoreFromSettings(s);
        if (s.sceneView2Visible)
            openExtraSceneView(0);
        if (s.sceneView3Visible)
            openExtraSceneView(1);
        // Set after the extra views are opened, so the main view is the current one at startup
        // whatever those calls selected. The toolbar takes its gizmo from currentSceneView, and a
        // null here makes it fall back to the stored settings.
        currentExtraView = -1;
        currentSceneView = sceneView.get();
    }

    // Copies the live state into the settings object in memory only; start() saves it to disk
    // afterwards.
    void MainWindow::writePanelsIntoSettings()
    {
        EditorSettings& s = *settings;
        s.sceneWindowVisible = panels.scene;
        s.consoleWindowVisible = panels.console;
        s.inspectorWindowVisible = inspectorWindow->visible;
        s.hierarchyWindowVisible = panels.hierarchy;
        s.assetsWindowVisible = panels.assets;
        s.assetBrowserVisible = panels.assets;
        s.lightingWindowVisible = panels.lighting;
        s.navigationWindowVisible = panels.navigation;
        s.uiEditorWindowVisible = panels.uiEditor;
        s.animationEditorWindowVisible = animationEditorVisible;
        // An extra view counts as visible only when it has a camera and is open. Slot 0 belongs to
        // sceneView2Visible and slot 1 to sceneView3Visible, matching the indexes used when
        // reading.
        s.sceneView2Visible = extraViews[0].camera && extraViews[0].open;
        s.sceneView3Visible = extraViews[1].camera && extraViews[1].open;
        s.cameraViewportWindowVisible = panels.cameraViewport;
        s.projectSettingsWindowVisible = panels.projectSettings;
        s.tagsWindowVisible = tagsWindowVisible;
        s.cameraPosition = lastCameraPosition;
        s.cameraRotation = lastCameraRotation;
        // Without a scene view the gizmo settings keep their present values, including those the
        // toolbar has stored.
        if (sceneView)
        {
            const Gizmo& gizmo = *sceneView->gizmo;
            s.gizmoOperation = gizmo.operation;
            s.gizmoSpace = gizmo.space;
            s.snapToGrid = gizmo.snapEnabled;
            s.snapPositionStep = gizmo.translateSnap;
            s.snapRotationStep = gizmo.rotateSnap;
            s.snapScaleStep = gizmo.scaleSnap;
            s.gizmoCenterMode = gizmo.centerMode;
        }
        writeToolWindowsIntoSettings(s);
        if (hooks.storeIntoSettings)
            hooks.storeIntoSettings(s);
    }

    // Runs as a deferred action from start(). The last scene is opened only if the settings do not
    // ask for an empty one, a name is stored and the file still exists; a deleted or renamed scene
    // therefore leads to an empty scene. The two path parts are joined without adding a separator.
    void MainWindow::prepareFirstFrame()
    {
        const std::string assets = Engine::getSingleton()->assetsPath;
        if (!settings->openEmptyScene && !settings->lastScene.empty() && IO::fileExists(assets + settings->lastScene))
            openScene(settings->lastScene);
        else
        {
            // The history is cleared before its position and serial are recorded as the saved
            // state. Recorded earlier, they would describe the old history and not the emptied
            // one.
            Debug::log("Preparing empty scene...");
            Undo::clearUndo();
            undoPositionAtLastSave = Undo::position;
            undoSerialAtLastSave = Undo::currentSerial();
            onSceneNew();
            refreshHierarchy();
        }
        Debug::log("Preparing first editor frame...", Debug::Info, true);
    }

    // Called from the loop with a count that starts at 1 once prepareFirstFrame() has finished.
    // Frame 2 logs readiness and reveals a hidden window, frame 3 ends the skipping of restores,
    // and the hook gets each counted frame. Without a splash window the main window was created
    // visible, so frame 2 only logs.
    void MainWindow::afterReadyFrame(int frame, bool splashWindow)
    {
        if (frame == 2)
        {
            Debug::log("Editor ready", Debug::Info, true);
            if (splashWindow && sdlWindow)
            {
                // A window created hidden was not given the maximised flag, so it is maximised
                // here, before it is shown.
                if (hooks.maximiseWhenShown && hooks.maximiseWhenShown())
                    SDL_MaximizeWindow(sdlWindow);
                SDL_ShowWindow(sdlWindow);
                SDL_RaiseWindow(sdlWindow);
                // The startup screen closes after the main window is shown and raised, so one of
                // the two is up throughout the change.
                if (hooks.closeStartupScreen)
                    hooks.closeStartupScreen();
            }
        }
        // The window has been shown and its focus event, when the window manager sends one at once, handled: from
        // now on every return reloads, also the first when that event never came (or comes late).
        else if (frame == 3)
            skipNextRestore = false;
        if (hooks.afterFrame)
            hooks.afterFrame(frame);
    }

    // Returns false only when init() fails. Otherwise it blocks until the loop ends and returns
    // true after the settings have been saved.
    bool MainWindow::start()
    {
        if (hooks.showStartupScreen)
            hooks.showStartupScreen("Opening project...");
        // Asked once the screen is shown: a screen with a window hides the main window until it closes the screen.
        const bool splashWindow = hooks.startupScreenHasWindow && hooks.startupScreenHasWindow();
        Engine* engine = Engine::getSingleton();
        engine->isRuntime = false;

        const std::string name = gfx::getRendererName(gfx::RendererType::OpenGL);
        // Behind a startup window the main window starts hidden and afterReadyFrame() shows it
        // later; otherwise it is visible and maximised from the start.
        const std::uint32_t flags = splashWindow ? SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE
                                                 : SDL_WINDOW_SHOWN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_MAXIMIZED;
        startFlags = flags;
        // The loop that would normally lead to closing the startup screen is never reached on this
        // path, so the screen is closed here.
        if (!init("Norva Engine [" + name + "]", 1280, 800, flags))
        {
            if (hooks.closeStartupScreen)
                hooks.closeStartupScreen();
            return false;
        }
        title = "Norva Engine [" + name + "]";

        EditorSettings::load(engine->settingsPath + "Editor.settings");
        initToolWindows();
        Renderer::clearColor = glm::vec4(0.25f, 0.25f, 0.25f, 1.0f);
        // The flag is set before two frames are drawn from inside the callback, so the UI can
        // already reflect the compiling state by the time the callback returns.
        APIManager::onCompileStarted = [this] {
            scriptsCompiling = true;
            Renderer::renderFrame();
            Renderer::renderFrame();
        };
        APIManager::onCompileFinished = [this] {
            scriptsCompiling = false;
            inspectorWindow->refresh();
        };

        // ImGui's IO and style need a context. Without one the fonts stay unloaded and only the
        // log line is written.
        if (ImGui::GetCurrentContext())
        {
            // A null name stops ImGui from reading or writing its own layout file; which panels
            // are visible comes from EditorSettings.
            ImGui::GetIO().IniFilename = nullptr;
            ImGui::GetIO().ConfigWindowsResizeFromEdges = true;
            applyEditorTheme();
            Debug::log("Loading editor fonts...");
            regularFont = loadEditorFont(14.0f);
            largeFont = loadEditorFont(25.0f);
        }
        else
            Debug::log("Loading editor fonts...");
        Debug::log("Loading editor icons...");
        loadToolbarIcons();
        loadMenuIcons();
        if (animationEditorPanel)
            animationEditorPanel->loadIcons();
        if (hooks.loadIcons)
            hooks.loadIcons();
        Debug::log("Initializing editor panels...");
        Toast::init();
        initSceneEditing();
        if (hierarchyPanel)
            hierarchyPanel->init();
        if (assetsPanel)
        {
            assetsPanel->init();
            // The watcher is created only when there is an assets panel and the assets folder
            // exists.
            if (IO::dirExists(Engine::getSingleton()->assetsPath))
            {
                fileWatcher = std::make_unique<FileSystemWatcher>();
                fileWatcher->start();
            }
        }
        if (hooks.initPanels)
            hooks.initPanels();
        Debug::log("Loading project assets...");
        if (hooks.loadAssets)
            hooks.loadAssets();
        if (projectSettingsPanel && projectSettingsPanel->editor)
            projectSettingsPanel->editor->init();
        SDL_EventState(SDL_DROPFILE, SDL_ENABLE);

        std::vector<std::pair<int, int>> listed;
        // Asks the first display only. SDL returns a negative count on failure, so the loop is
        // skipped and the toolbar's size list stays empty.
        const int count = SDL_GetNumDisplayModes(0);
        for (int i = 0; i < count; ++i)
        {
            SDL_DisplayMode mode;
            if (SDL_GetDisplayMode(0, i, &mode) != 0)
                break;
            // SDL lists a size once per refresh rate, for example 1920x1080 at 60 and at 144 Hz,
            // which is why repeats are removed below.
            listed.emplace_back(mode.w, mode.h);
        }
        displayModes = distinctDisplayModes(listed);

        refreshHierarchy();
        // Comes after the panels are initialised, since it writes into them and may open extra
        // scene views.
        readSettingsIntoPanels();

        // Shared between the deferred action, which sets it, and the loop callback, which reads
        // it. The outer action only queues the inner one, so the scene is not opened while the
        // first action runs but in a later one.
        auto ready = std::make_shared<bool>(false);
        addDeferredAction([this, ready] {
            addDeferredAction([this, ready] {
                prepareFirstFrame();
                *ready = true;
            });
        });
        Renderer::setUICallback([this] { onUI(); });
        const std::string postRender = Renderer::addPostRenderCallback([this] { update(); });

        // Counts frames since the scene became ready; frames before that are not counted.
        int readyFrames = 0;
        // Every frame is drawn until the window shows, and while something runs that a frame moves on.
        EditorPacing::instance().busy = [&] {
            // Reads the window flags afresh on each call, so drawing goes on until the window is
            // really shown and not merely until the second frame.
            const bool hidden = sdlWindow && (SDL_GetWindowFlags(sdlWindow) & SDL_WINDOW_HIDDEN);
            return readyFrames < 2 || hidden || isPlaying || scriptsCompiling || deferredActionCount() > 0 ||
                   HookCalls::says(hooks.keepDrawing) || somethingPlays();
        };
        run([&] {
            // The count is raised before the call, so the first ready frame is number 1 and the
            // window appears on number 2.
            if (*ready)
                afterReadyFrame(++readyFrames, splashWindow);
        });

        // This callback refers to locals of this function, such as readyFrames, so it must be gone
        // before the function returns. The callbacks below hold this and are removed as well.
        EditorPacing::instance().busy = nullptr;
        if (hooks.closeDraft)
            hooks.closeDraft();
        Renderer::removePostRenderCallback(postRender);
        Renderer::setUICallback(nullptr);
        APIManager::onCompileStarted = nullptr;
        APIManager::onCompileFinished = nullptr;
        writePanelsIntoSettings();
        settings->save(settings->filePath);
        // Covers a loop that ended before frame 2, and a startup screen without a window, which
        // afterReadyFrame() does not close. The hook can therefore be called twice in one session.
        if (hooks.closeStartupScreen)
            hooks.closeStartupScreen();
        return true;
    }
}
