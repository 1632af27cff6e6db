/*
 * Carries out what the user does to assets in the browser: showing an inspector, opening,
 * renaming, deleting, dropping and the context menu. Each action turns tree nodes into asset
 * paths, and diskPath makes full paths of them for work on the disk. Several of the tree reloads
 * are put off through MainWindow::addDeferredAction and first check a handle to the tree, since it
 * may be gone by then. The hooks are optional and are tested before use; a few have a built-in
 * fallback.
 */
#include "Windows/AssetsWindow.h"

#include <filesystem>

#include <platform/Desktop.h>
#include <platform/MessageBox.h>
#include <platform/System.h>

#include "Assets/AnimationClip.h"
#include "Assets/Cubemap.h"
#include "Assets/Material.h"
#include "Assets/Prefab.h"
#include "Assets/Texture.h"
#include "Audio/AudioClip.h"
#include "Audio/VideoClip.h"
#include "Core/Debug.h"
#include "Core/Engine.h"
#include "Core/EngineTables.h"
#include "Core/IO.h"
#include "Import/ModelAnimations.h"
#include "Renderer/StaticBatching.h"
#include "Scripting/APIManager.h"
#include "Serialization/Scene.h"
#include "Shell/MainWindow.h"
#include "Widgets/PropertyEditor.h"
#include "Widgets/TreeView.h"

namespace fs = std::filesystem;

namespace GX
{
    namespace
    {
        // Whether the folder holds a C# script at any depth.
        bool holdsScript(const std::string& folder)
        {
            // The error_code overloads keep this from throwing. A folder that is missing or can't
            // be read ends the loop at once, and the answer is then false.
            std::error_code ec;
            for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
                if (!it->is_directory(ec) && IO::getFileExtension(it->path().filename().string()) == "cs")
                    return true;
            return false;
        }

        void setName(PropertyEditor* editor, const char* name)
        {
            // The hooks may return no inspector, so null is accepted here. That lets callers store
            // and name the result in one expression.
            if (editor)
                editor->setName(name);
        }
    }

    void AssetsWindow::logConsoleError(const std::string& text)
    {
        // Without a main window, or before it has a console callback, the text goes to the debug
        // log instead.
        if (MainWindow::singleton && MainWindow::singleton->consoleLog)
            MainWindow::singleton->consoleLog(text, 2);
        else
            Debug::logError(text);
    }

    void AssetsWindow::onSelectionChanged(std::vector<std::string> aliases)
    {
        // An empty selection leaves the inspector that is showing in place.
        if (aliases.empty())
            return;
        // The first alias alone decides which kind of inspector opens. The other aliases matter
        // only to the texture and model branches, which take several assets.
        TreeNode* first = treeView->getNodeByAlias(aliases.front());
        if (!first || isFolderNode(first))
            return;
        const std::string assets = Engine::getSingleton()->assetsPath;
        const std::string path = TreeView::getNodePath(first);
        const std::string extension = IO::getFileExtension(path);
        // Stays null when the hook is not set, the asset does not load or the hook returns
        // nothing. In those cases the current inspector is kept.
        std::unique_ptr<PropertyEditor> next;
        if (extension == "material")
        {
            // The hook is tested before the load, so nothing is loaded when there is no inspector
            // to show it.
            if (hooks.materialInspector)
                if (Material* material = Material::load(assets, path))
                    setName((next = hooks.materialInspector(material)).get(), "MaterialEditor");
        }
        else if (extension == "cubemap")
        {
            if (hooks.cubemapInspector)
                if (Cubemap* cubemap = Cubemap::load(assets, path))
                    setName((next = hooks.cubemapInspector(cubemap)).get(), "CubemapEditor");
        }
        else if (tableContains(imageFileExtensions, extension))
        {
            if (hooks.textureInspector)
            {
                // Aliases without a node and textures that did not load are left out, so the list
                // can be shorter than the selection, or even empty.
                std::vector<Texture*> textures;
                for (const std::string& alias : aliases)
                    if (TreeNode* node = treeView->getNodeByAlias(alias))
                        if (Texture* texture = Texture::load(assets, TreeView::getNodePath(node), true,
                                                             Texture::CompressionDefault, false, true))
                            if (texture->loaded)
                                textures.push_back(texture);
                setName((next = hooks.textureInspector(textures)).get(), "TextureEditor");
            }
        }
        else if (tableContains(modelFileExtensions, extension) || extension == "prefab")
        {
            if (hooks.modelInspector)
            {
                // Paths are not filtered by extension: a mixed selection whose first node is a
                // model passes all its nodes that still exist.
                std::vector<std::string> paths;
                for (const std::string& alias : aliases)
                    if (TreeNode* node = treeView->getNodeByAlias(alias))
                        paths.push_back(TreeView::getNodePath(node));
                next = hooks.modelInspector(paths);
            }
            // After the frame: the tree must not change under the rows being drawn.
            MainWindow::addDeferredAction([this, alive = treeView->handle()] {
                // The action runs later, so the handle is resolved before any member is touched.
                // If the tree is gone, nothing is done.
                if (TreeView::resolve(alive))
                    reloadFiles();
            });
        }
        else if (tableContains(audioFileExtensions, extension))
        {
            if (hooks.audioClipInspector)
                if (AudioClip* clip = AudioClip::load(assets, path, true))
                    setName((next = hooks.audioClipInspector(clip)).get(), "AudioClipEditor");
        }
        else if (tableContains(videoFileExtensions, extension))
        {
            if (hooks.videoClipInspector)
                if (VideoClip* clip = VideoClip::load(assets, path, true))
                    setName((next = hooks.videoClipInspector(clip)).get(), "VideoClipEditor");
        }
        // Ownership of the new inspector passes to switchInspector.
        if (next)
            switchInspector(std::move(next));
    }

    void AssetsWindow::onNodeDoubleClick(TreeNode* node)
    {
        if (!node)
            return;
        const std::string path = TreeView::getNodePath(node);
        const std::string extension = IO::getFileExtension(path);
        if (extension == "prefab")
        {
            // The path is captured by value, so the node need not outlive this call. The hook is
            // tested again inside because it may have been cleared by the time the action runs.
            if (hooks.openPrefab)
                MainWindow::addDeferredAction([this, path] {
                    if (hooks.openPrefab)
                        hooks.openPrefab(path);
                });
        }
        else if (extension == "scene")
        {
            // The scene opens only if checkUnsavedChanges returns true, so that call has to come
            // first.
            if (MainWindow* window = MainWindow::singleton; window && window->checkUnsavedChanges())
                window->openScene(path);
        }
        else if (extension == "cs")
            platform::shellOpen(diskPath(path));
        else if (extension == "animation")
        {
            if (!hooks.openAnimationClip)
                return;
            AnimationClip* clip = AnimationClip::load(Engine::getSingleton()->assetsPath, path, true);
            // A clip that failed to load is dropped without a message.
            if (clip && clip->loaded)
                hooks.openAnimationClip(clip);
        }
    }

    // Moves the selected assets to the trash, then reloads the tree in a deferred action. The
    // nodes stay in the tree during the loop, although their files are already gone.
    void AssetsWindow::deleteSelection(TreeNode* clicked)
    {
        // Emptied before any file goes, since the inspector may be showing one of the assets about
        // to be deleted.
        emptyInspector();
        // A click outside the selection replaces it, so the menu acts on the clicked node and not
        // on nodes selected earlier.
        if (!treeView->isSelected(clicked))
            setSelection({clicked->alias}, false);
        const std::string assets = Engine::getSingleton()->assetsPath;
        bool scriptsDeleted = false;
        // A copy, so the loop does not depend on the tree's own list staying unchanged.
        const std::vector<TreeNode*> selected = treeView->selectedNodes;
        for (TreeNode* node : selected)
        {
            // A child goes to the trash together with its selected parent. With Props and
            // Props/rock.png both selected, only Props is handled.
            if (node->parent && treeView->isSelected(node->parent))
                continue;
            const std::string full = diskPath(TreeView::getNodePath(node));
            // The assets folder itself is never moved to the trash.
            if (full == assets || node == treeView->root)
                continue;
            // Must be asked before the move, because afterwards there is no folder left to search
            // for scripts.
            if (IO::isDirectory(full) ? holdsScript(full) : IO::getFileExtension(full) == "cs")
                scriptsDeleted = true;
            std::string reason;
            platform::moveToTrash(full, &reason);
            std::error_code ec;
            // Success is judged by whether something is still at the path, not by what moveToTrash
            // returns. symlink_status does not follow links, so a link left behind counts as a
            // failure even if its target is missing.
            if (fs::symlink_status(full, ec).type() != fs::file_type::not_found)
            {
                logConsoleError("Failed to delete asset(s)");
                if (!reason.empty())
                    Debug::log("[" + full + "] could not go to the trash: " + reason, Debug::Error, true);
            }
        }
        MainWindow::addDeferredAction([this, scriptsDeleted, alive = treeView->handle()] {
            if (!TreeView::resolve(alive))
                return;
            if (hooks.clearScriptsChanged)
                hooks.clearScriptsChanged();
            reloadFiles();
            // Scripts are compiled again only if one was deleted. Deleting a folder that holds
            // Enemy/Move.cs leads to a rebuild; deleting a folder of textures does not.
            if (!scriptsDeleted)
                return;
            if (hooks.rebuildScripts)
                hooks.rebuildScripts();
            else
                APIManager::rebuildLibrary(APIManager::CompileConfiguration::Debug);
        });
        // Cleared now and not in the deferred action, so the selection does not keep pointing at
        // deleted files until the reload.
        setSelection({}, false);
    }

    void AssetsWindow::onNodePopupMenu(TreeNode* node, int index)
    {
        if (!node)
            return;
        const std::string assets = Engine::getSingleton()->assetsPath;
        const std::string path = TreeView::getNodePath(node);
        const std::string extension = IO::getFileExtension(node->name);
        switch (index)
        {
        case 0:
            // Renaming is for one node at a time: with two or more selected, the entry does
            // nothing.
            if (treeView->selectedNodes.size() <= 1 && node->editable)
                node->setEditMode(true, false);
            break;
        case 1:
            deleteSelection(node);
            break;
        case 2:
        {
            // Follows the same rule as deletion, the whole selection or else just the clicked
            // node, but leaves the selection as it is.
            std::vector<TreeNode*> nodes = treeView->isSelected(node) ? treeView->selectedNodes
                                                                       : std::vector<TreeNode*>{node};
            for (TreeNode* shown : nodes)
            {
                const std::string full = diskPath(TreeView::getNodePath(shown));
                // If the file manager can't show the item, its containing folder is opened, or the
                // assets folder when the path has no folder part.
                if (!platform::showItemInFileManager(full))
                    platform::shellOpen(IO::getFilePath(full).empty() ? assets : IO::getFilePath(full));
            }
            break;
        }
        case 3:
            // Captures the path and extension as strings, so the action does not rely on the node
            // still being there.
            MainWindow::addDeferredAction([this, path, extension] {
                if (hooks.reloadChangedFile)
                    hooks.reloadChangedFile(path);
                // Runs after the reload above, so that the static batches are built from the
                // changed model.
                if (tableContains(modelFileExtensions, extension))
                {
                    if (hooks.rebuildStaticBatches)
                        hooks.rebuildStaticBatches();
                    else
                        BatchedGeometry::getSingleton().rebuild(false);
                }
            });
            break;
        case 4:
            // What this entry does depends on the extension: models, animation clips and videos
            // each have a branch, and for other files nothing happens.
            if (tableContains(modelFileExtensions, extension))
            {
                importAnimations(assets, path);
                MainWindow::addDeferredAction([this, alive = treeView->handle()] {
                    if (TreeView::resolve(alive))
                        reloadFiles();
                });
            }
            else if (extension == "animation")
            {
                AnimationClip* clip = AnimationClip::load(assets, path, true);
                if (hooks.cropAnimationClip)
                    hooks.cropAnimationClip(clip);
            }
            else if (tableContains(videoFileExtensions, extension))
            {
                VideoClip* clip = VideoClip::load(assets, path, true);
                if (clip && clip->loaded)
                    Debug::log("FFmpeg support is disabled in the modern runtime; video audio extraction is unavailable",
                               Debug::Warning, true);
                MainWindow::addDeferredAction([this, alive = treeView->handle()] {
                    if (TreeView::resolve(alive))
                        reloadFiles();
                });
            }
            break;
        default:
            break;
        }
    }

    // Runs when the node already carries its new name, and oldName is the one it had before.
    // Returns false when the rename is refused or fails. With oldName "rock.png" and the node now
    // "stone.png" in Props, the file moves from Props/rock.png to Props/stone.png.
    bool AssetsWindow::onNodeRename(TreeNode* node, std::string oldName)
    {
        // The list is sorted and filtered by name, so it is rebuilt. Clearing it also tells a
        // drawItems loop in progress to stop.
        refreshBrowser = true;
        browserItems.clear();
        const std::string newPath = diskPath(TreeView::getNodePath(node));
        const std::string oldPath = IO::getFilePath(newPath) + oldName;
        // An unchanged name succeeds without touching the disk.
        if (oldName == node->name)
            return true;
        std::error_code ec;
        // A name that is already taken is refused without a message box, so an existing file is
        // not overwritten.
        if (fs::symlink_status(newPath, ec).type() != fs::file_type::not_found && IO::fileExists(newPath))
            return false;
        // An empty string means the move worked; otherwise it holds the text to show.
        const std::string error = moveAssetItem(oldPath, newPath);
        if (error.empty())
            return true;
        platform::MessageBoxRequest request;
        request.title = "Error";
        request.text = error;
        request.icon = platform::MessageBoxIcon::Error;
        platform::askMessageBox(request);
        return false;
    }

    // Moves the whole selection into the target folder. A failed move is logged and the others
    // still go ahead.
    void AssetsWindow::moveSelectionInto(TreeNode* target)
    {
        const std::string assets = Engine::getSingleton()->assetsPath;
        const std::vector<TreeNode*> selected = treeView->selectedNodes;
        std::vector<std::string> fullPaths;
        for (TreeNode* node : selected)
            fullPaths.push_back(diskPath(TreeView::getNodePath(node)));
        // Nodes inside a selected folder move with it.
        std::vector<bool> inside(selected.size(), false);
        // With Props and Props/rock.png selected, rock.png is marked and only Props is moved.
        // Moving both would look for rock.png at a place it has already left, or pull it out of
        // its folder.
        for (std::size_t f = 0; f < selected.size(); ++f)
            if (IO::isDirectory(fullPaths[f]))
                for (std::size_t s = 0; s < selected.size(); ++s)
                    if (s != f && pathWithin(fullPaths[s], fullPaths[f]))
                        inside[s] = true;
        // The root stands for the empty path. A target of Textures gives assets +
        // "Textures/rock.png", and the root gives assets + "rock.png", so assetsPath has to end
        // with a separator.
        const std::string targetPath = target == treeView->root ? std::string() : TreeView::getNodePath(target);
        for (std::size_t i = 0; i < selected.size(); ++i)
        {
            if (inside[i])
                continue;
            const std::string& source = fullPaths[i];
            const std::string destination =
                assets + targetPath + (targetPath.empty() ? "" : "/") + IO::getFileName(source);
            // Into itself, into its own subtree, or onto its own place.
            if (pathWithin(destination, source))
                continue;
            const std::string error = moveAssetItem(source, destination);
            if (!error.empty())
                Debug::log("[" + source + "] could not be moved to " + destination + ": " + error, Debug::Error, true);
        }
        setSelection({}, false);
        reloadFiles();
    }

    // Saves a game object dragged from the hierarchy as a prefab in the target folder. The node's
    // alias finds the object, and its visible name becomes the file name.
    void AssetsWindow::savePrefabInto(TreeNode* target, TreeNode* dragged)
    {
        Engine& engine = *Engine::getSingleton();
        const std::string assets = engine.assetsPath;
        const std::string targetPath = target == treeView->root ? std::string() : TreeView::getNodePath(target);
        const std::string folder = targetPath.empty() ? std::string() : targetPath + "/";
        if (!IO::isDirectory(assets + folder))
            return;
        GameObject* object = engine.getGameObjectByUniqueName(dragged->alias);
        if (!object)
            return;
        // Object names are free text, so one such as "Door/Left" is refused here before it can act
        // as a path.
        if (!isValidAssetName(dragged->name))
        {
            Debug::logWarning("The object \"" + dragged->name + "\" has a name no file can take; no prefab was saved");
            return;
        }
        const std::string name = folder + dragged->name + ".prefab";
        // A prefab already at this path is unloaded before the new one is saved there. There is no
        // prompt.
        if (IO::fileExists(assets + name))
            if (Prefab* prefab = Prefab::load(assets, name))
                prefab->unload();
        Scene::savePrefab(assets, name, object);
        addNewFiles({});
    }

    void AssetsWindow::onNodeDrop(TreeNode* target, TreeNode* dragged)
    {
        if (!target || !dragged || !dragged->tree)
            return;
        // A drag inside this tree moves the whole selection, not just the dragged node. A drag
        // from the hierarchy saves a prefab, and drags from other trees are ignored.
        if (dragged->tree == treeView)
            moveSelectionInto(target);
        else if (dragged->tree->name == "Hierarchy")
            savePrefabInto(target, dragged);
    }
}
