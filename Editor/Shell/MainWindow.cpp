/*
 * Builds the main window's panels and dialogs, ties them together through hooks, and withdraws
 * shared pointers on destruction. The window owns its parts and hands plain pointers or lambdas
 * holding this to the others, so it has to outlive their use. Beside that stands a process-wide
 * queue: work added with addDeferredAction waits until runDeferredActions takes it. A focus return
 * runs onRestore, which rescans the assets unless the start-up flag asks for one skip.
 */
#include "Shell/MainWindow.h"

#include <algorithm>
#include <utility>

#include "Assets/Texture.h"
#include "Core/IO.h"
#include "Components/Transform.h"
#include "Build/BuildSystemWin64.h"
#include "Build/DialogAbout.h"
#include "Build/DialogAssetExporter.h"
#include "Build/DialogCSGStairBuilder.h"
#include "Build/DialogRagdollBuilder.h"
#include "Build/DialogCropAnimationClip.h"
#include "Build/DialogProgress.h"
#include "Windows/FileSystemWatcher.h"
#include "Build/DialogProjectBuild.h"
#include "Prefabs/PrefabEditorWindow.h"
#include "Inspectors/InspectorWindow.h"
#include "Inspectors/ObjectEditor.h"
#include "Settings/EditorSettings.h"
#include "Widgets/PropertyEditor.h"
#include "Windows/AssetsWindow.h"
#include "Core/EngineTables.h"
#include "Windows/AnimationEditorWindow.h"
#include "Windows/ConsoleWindow.h"
#include "Windows/GameWindow.h"
#include "Windows/LightingWindow.h"
#include "Windows/NavigationWindow.h"
#include "Windows/HierarchyWindow.h"
#include "Windows/ProjectSettingsWindow.h"
#include "Windows/SceneWindow.h"
#include "Windows/UIEditorWindow.h"
#include "Windows/ViewportWindow.h"
#include "Widgets/Undo.h"

namespace GX
{
    std::vector<std::function<void()>> MainWindow::deferredActions;
    std::string MainWindow::editorIconRoot;
    MainWindow* MainWindow::singleton = nullptr;

    MainWindow::MainWindow()
        : settings(std::make_unique<EditorSettings>()), sceneProgress(std::make_unique<DialogProgress>())
    {
        // Both singletons are published before the panels are made, so that code run by the
        // panels' constructors can already reach them.
        singleton = this;
        EditorSettings::singleton = settings.get();
        inspectorWindow = std::make_unique<InspectorWindow>();
        hierarchyPanel = std::make_unique<HierarchyWindow>();
        assetsPanel = std::make_unique<AssetsWindow>();
        projectSettingsPanel = std::make_unique<ProjectSettingsWindow>();
        sceneView = std::make_unique<SceneWindow>("Scene", -1, true);
        mainSceneView = currentSceneView = sceneView.get();
        viewportPanel = std::make_unique<ViewportWindow>();
        uiEditorPanel = std::make_unique<UIEditorWindow>();
        uiEditorWindow = uiEditorPanel.get();
        animationEditorPanel = std::make_unique<AnimationEditorWindow>();
        // Keys are local values: "Paste value" takes the copied transform's local position, rotation and scale.
        AnimationEditorWindow::copiedTransform = [] {
            const ObjectEditor::TransformClipboard& copied = ObjectEditor::transformClipboard;
            AnimationEditorWindow::CopiedTransform t;
            t.position = copied.localPosition;
            t.rotation = copied.localRotation;
            t.scale = copied.localScale;
            return t;
        };
        aboutDialog = std::make_unique<DialogAbout>();
        cropDialog = std::make_unique<DialogCropAnimationClip>();
        stairBuilder = std::make_unique<DialogCSGStairBuilder>();
        ragdollBuilder = std::make_unique<DialogRagdollBuilder>();
        builders.resetRagdoll = [this] { ragdollBuilder->open(); };
        builders.rebuildStair = [this] { stairBuilder->rebuild(); };
        // Looks the object up when asked, so it follows every later change of stairObjects.
        hierarchyPanel->hooks.isStairBuilderObject = [this](GameObject* object) {
            return std::find(builders.stairObjects.begin(), builders.stairObjects.end(), object) !=
                   builders.stairObjects.end();
        };
        hooks.showAbout = [this](Texture* logo, const std::string& version) { aboutDialog->open(logo, version); };
        hooks.animationEditor = [this] {
            animationEditorPanel->focused = animationEditorFocused;
            animationEditorPanel->update();
        };
        sceneViewSettings = std::make_unique<SceneViewSettings>();
        connectSceneEditing();
        linkObjectCommands();
        PrefabEditorWindow::installHooks(hooks);
        connectAssetBrowser();
        Undo::onChanged = [this] { updateWindowTitle(); };
        buildSystem = std::make_unique<BuildSystemWin64>();
        buildResourcesProgress = std::make_unique<DialogProgress>();
        buildResourcesProgress->enableSecondLine();
        // The build system and the dialog borrow these pointers; the window's own members keep the
        // objects alive.
        buildSystem->progressDialog = buildResourcesProgress.get();
        buildDialog = std::make_unique<DialogProjectBuild>();
        buildDialog->buildSystem = buildSystem.get();
        buildDialog->openProjectSettings = [this] { panels.projectSettings = true; };
        hooks.showBuildDialog = [this] { buildDialog->visible = true; };
        assetExporter = std::make_unique<DialogAssetExporter>();
        assetExporter->assets = assetsPanel.get();
        // A rescan even before the first focus return, which it leaves to be skipped.
        assetExporter->rescanAssets = [this] {
            // onRestore clears the flag, so it is saved around the call. With skipNextRestore
            // true: it is set to false, the rescan runs, and true comes back, so the first real
            // focus return is still skipped.
            const bool skip = skipNextRestore;
            skipNextRestore = false;
            onRestore();
            skipNextRestore = skip;
        };
        hooks.showAssetExporter = [this](bool exporting) {
            assetExporter->show(exporting ? DialogAssetExporter::Mode::Export : DialogAssetExporter::Mode::Import);
        };
        connectToolWindows();
    }

    // Shared pointers are cleared only if they still name this window's objects, so a newer
    // window's values survive. The extra views are reset by hand because extraViews is declared
    // before sceneView: members are destroyed in reverse order, which would free the main view
    // first.
    MainWindow::~MainWindow()
    {
        if (singleton == this)
        {
            // The undo callback captured this window and would call into freed memory if left set.
            singleton = nullptr;
            Undo::onChanged = nullptr;
        }
        if (EditorSettings::singleton == settings.get())
            EditorSettings::singleton = nullptr;
        if (SceneWindowServices::settings == sceneViewSettings.get())
            SceneWindowServices::reset();
        // The shared list would otherwise keep pointers to views freed below.
        for (SceneViewSlot& slot : extraViews)
            for (SceneWindow*& view : extraSceneViews)
                if (slot.view && view == slot.view.get())
                    view = nullptr;
        if (uiEditorWindow == uiEditorPanel.get())
            uiEditorWindow = nullptr;
        // The extra views go before the main view they fall back to.
        for (SceneViewSlot& slot : extraViews)
            slot.view.reset();
    }

    void MainWindow::addDeferredAction(std::function<void()> action)
    {
        deferredActions.push_back(std::move(action));
    }

    void MainWindow::runDeferredActions()
    {
        if (deferredActions.empty())
            return;
        std::vector<std::function<void()>> running;
        // Swapping empties the queue first: an action that queues another adds to deferredActions
        // while the loop walks running. With two actions queued and the first adding a third, two
        // run now and one stays for the next call.
        running.swap(deferredActions);
        for (std::function<void()>& action : running)
            if (action)
                action();
    }

    // Called from a running action, this drops only what was queued since the drain began; the
    // rest of that batch still runs.
    void MainWindow::clearDeferredActions()
    {
        deferredActions.clear();
    }

    std::size_t MainWindow::deferredActionCount()
    {
        return deferredActions.size();
    }

    Texture* MainWindow::loadEditorIcon(const std::string& relativePath)
    {
        if (relativePath.empty())
            return nullptr;
        // The root has to end in "/", as the next line appends to it directly: "/opt/app/" gives
        // "/opt/app/Editor/Icons/".
        const std::string root = editorIconRoot.empty() ? IO::getExecutableDir() : editorIconRoot;
        const std::string folder = root + "Editor/Icons/";
        if (!IO::fileExists(folder + relativePath))
            return nullptr;
        return Texture::load(folder, relativePath, false, Texture::CompressionNone, true, false);
    }

    void MainWindow::clearInspector()
    {
        // The hook runs before the panel is emptied, while the inspector still holds what the hook
        // may want to store.
        if (hooks.clearInspector)
            hooks.clearInspector();
        inspectorWindow->clear();
    }

    void MainWindow::onRestore()
    {
        if (!skipNextRestore)
        {
            if (hooks.reloadAssetFiles)
                hooks.reloadAssetFiles();
            reloadChangedFiles();
        }
        // Cleared on both paths, so one set flag skips a single restore at most.
        skipNextRestore = false;
    }
}
