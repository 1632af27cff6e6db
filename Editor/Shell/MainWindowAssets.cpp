/*
 * Wires the asset browser to the rest of the editor through callbacks, and brings changed files on
 * disk into the running engine. Connecting fills hook slots on the window, the hierarchy panel and
 * the assets panel, so those panels can request inspectors, dialogs, imports and rebuilds without
 * calling the window's methods directly. File changes arrive either in batches taken from the
 * watcher or singly through a hook, and both paths end in the same per-file reload. Its boolean
 * result decides whether the inspector is refreshed.
 */
#include "Shell/MainWindow.h"

#include <algorithm>

#include "Build/DialogCropAnimationClip.h"
#include "Build/SolutionWorker.h"
#include "Core/Engine.h"
#include "Assets/Asset.h"
#include "Assets/Mesh.h"
#include "Core/EngineTables.h"
#include "Core/IO.h"
#include "Import/ModelImporter.h"
#include "Inspectors/AudioEditors.h"
#include "Inspectors/CubemapEditor.h"
#include "Inspectors/MaterialEditor.h"
#include "Inspectors/Model3DEditor.h"
#include "Inspectors/TextureEditor.h"
#include "Inspectors/VideoClipEditor.h"
#include "Scripting/APIManager.h"
#include "Prefabs/PrefabEditorWindow.h"
#include "Renderer/StaticBatching.h"
#include "Windows/AnimationEditorWindow.h"
#include "Windows/AssetsImport.h"
#include "Windows/FileSystemWatcher.h"
#include "Windows/AssetsWindow.h"
#include "Windows/HierarchyWindow.h"

namespace GX
{
    // Each slot is filled only while empty, so calling this again keeps existing handlers and adds
    // those skipped earlier because a panel was still null. Without an assets panel nothing is
    // installed, not even the hierarchy panel's hook.
    void MainWindow::connectAssetBrowser()
    {
        if (!assetsPanel)
            return;
        if (!hooks.reloadAssetFiles)
            hooks.reloadAssetFiles = [this] {
                // The panel is looked up through the window at call time, so the hook does nothing
                // if the pointer is null by then.
                if (assetsPanel)
                    assetsPanel->reloadFiles();
            };
        if (!assetBrowserFocused)
            assetBrowserFocused = [this] { return assetsPanel && assetsPanel->focused; };
        if (hierarchyPanel && !hierarchyPanel->hooks.reloadAssetFiles)
            hierarchyPanel->hooks.reloadAssetFiles = [this] {
                if (assetsPanel)
                    assetsPanel->reloadFiles();
            };
        AssetsWindowHooks& links = assetsPanel->hooks;
        // The inspector factories build a new editor, initialise it before handing it out, and
        // pass ownership to the caller as a base-class pointer.
        if (!links.videoClipInspector)
            links.videoClipInspector = [](VideoClip* clip) -> std::unique_ptr<PropertyEditor> {
                auto editor = std::make_unique<VideoClipEditor>();
                editor->init(clip);
                return editor;
            };
        if (!links.cubemapInspector)
            links.cubemapInspector = [](Cubemap* cubemap) -> std::unique_ptr<PropertyEditor> {
                auto editor = std::make_unique<CubemapEditor>();
                editor->init(cubemap);
                return editor;
            };
        if (!links.materialInspector)
            links.materialInspector = [](Material* material) -> std::unique_ptr<PropertyEditor> {
                auto editor = std::make_unique<MaterialEditor>();
                editor->init(material, true);
                return editor;
            };
        if (!links.modelInspector)
            links.modelInspector = [](const std::vector<std::string>& paths) -> std::unique_ptr<PropertyEditor> {
                auto editor = std::make_unique<Model3DEditor>();
                editor->init(paths);
                return editor;
            };
        if (!links.textureInspector)
            links.textureInspector = [](const std::vector<Texture*>& textures) -> std::unique_ptr<PropertyEditor> {
                auto editor = std::make_unique<TextureEditor>();
                editor->init(textures);
                return editor;
            };
        if (!links.audioClipInspector)
            links.audioClipInspector = [](AudioClip* clip) -> std::unique_ptr<PropertyEditor> {
                auto editor = std::make_unique<AudioClipEditor>();
                editor->init(clip);
                return editor;
            };
        if (!links.openPrefab)
            links.openPrefab = [](const std::string& path) { PrefabEditorWindow::open(path); };
        // Both animation hooks hang on the one openAnimationClip test, so a handler already set
        // there also leaves animationEditorClip untouched. The panel is tested here and not inside
        // the lambdas, so it must stay valid while they can be called.
        if (animationEditorPanel && !links.openAnimationClip)
        {
            links.animationEditorClip = [this] { return animationEditorPanel->clip; };
            links.openAnimationClip = [this](AnimationClip* clip) {
                // A null clip means "let go of the current clip"; the editor's visibility is left
                // as it was.
                if (!clip)
                {
                    animationEditorPanel->dropClip();
                    return;
                }
                animationEditorPanel->openClip(clip);
                animationEditorVisible = true;
            };
        }
        if (cropDialog && !links.cropAnimationClip)
            links.cropAnimationClip = [this](AnimationClip* clip) {
                if (!clip)
                {
                    cropDialog->visible = false;
                    return;
                }
                cropDialog->open(clip, [this] {
                    // The file reload is queued instead of running inside the dialog's callback.
                    // Because it runs later, the panel is tested again at that point.
                    addDeferredAction([this] {
                        if (assetsPanel)
                            assetsPanel->reloadFiles();
                    });
                });
            };
        if (!links.regenerateSolution)
            links.regenerateSolution = SolutionWorker::regenerateForAssets;
        if (!links.importDroppedFiles)
            links.importDroppedFiles = [this] {
                if (importDroppedFiles(AssetsWindow::droppedFiles, Engine::getSingleton()->assetsPath) && assetsPanel)
                    assetsPanel->reloadFiles();
            };
        if (!links.reloadChangedFile)
            links.reloadChangedFile = [this](const std::string& path) {
                if (reloadChangedFile(path))
                    refreshInspector();
            };
        // Clearing the flag without compiling means the next reloadChangedFiles() call starts no
        // script rebuild for changes flagged so far.
        if (!links.clearScriptsChanged)
            links.clearScriptsChanged = [] { FileSystemWatcher::scriptsChanged = false; };
        if (!links.rebuildStaticBatches)
            links.rebuildStaticBatches = [] { BatchedGeometry::getSingleton().rebuild(false); };
    }

    void MainWindow::reloadChangedFiles()
    {
        // The exchange must stay last: short-circuiting then leaves the flag set during runtime,
        // play mode or compilation, so a later call still rebuilds. Reading and clearing in one
        // step lets one raised flag start one rebuild.
        if (!Engine::getSingleton()->isRuntime && !playMode && !scriptsCompiling &&
            FileSystemWatcher::scriptsChanged.exchange(false))
            APIManager::rebuildLibrary(APIManager::CompileConfiguration::Debug);
        bool models = false;
        bool reloaded = false;
        for (const std::string& path : FileSystemWatcher::takeChangedFiles())
        {
            // The call stands left of the || so that every file is processed; swapped round, files
            // after the first successful reload would be skipped.
            reloaded = reloadChangedFile(path) || reloaded;
            std::string extension = IO::getFileExtension(path);
            // Lower-casing makes Rock.FBX and rock.fbx compare alike, which requires the entries
            // in modelFileExtensions to be lower case.
            std::transform(extension.begin(), extension.end(), extension.begin(), ::tolower);
            models = models || std::find(modelFileExtensions.begin(), modelFileExtensions.end(), extension) !=
                                   modelFileExtensions.end();
        }
        // Batches are rebuilt once per call, however many models changed: three models and one
        // loaded texture queue one rebuild and cause one inspector refresh.
        if (models)
            addDeferredAction([] { BatchedGeometry::getSingleton().rebuild(false); });
        if (reloaded)
            refreshInspector();
    }

    // Returns true only when an already loaded asset was reloaded. A model is reimported yet gives
    // false, which is why reloadChangedFiles() detects models by extension itself.
    bool MainWindow::reloadChangedFile(const std::string& path)
    {
        const std::string assets = Engine::getSingleton()->assetsPath;
        std::string extension = IO::getFileExtension(path);
        std::transform(extension.begin(), extension.end(), extension.begin(), ::tolower);
        if (std::find(modelFileExtensions.begin(), modelFileExtensions.end(), extension) != modelFileExtensions.end())
        {
            reimportModel(assets, Engine::getSingleton()->libraryPath, path);
            return false;
        }
        Asset* asset = Asset::getLoadedAsset(assets, path);
        // An asset that isn't loaded has no in-memory copy to update, so the change is ignored
        // here.
        if (!asset)
            return false;
        asset->reload();
        // The thumbnail is requested after reload(), so it follows the updated texture.
        if (asset->getAssetType() == "Texture" && assetsPanel)
            assetsPanel->getThumbnail(path, true);
        return true;
    }
}
