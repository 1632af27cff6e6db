/*
 * Keeps the assets tree in step with the assets folder on disk. reloadFiles drives this: it lists
 * the paths the tree holds, lets addNewFiles scan the disk and add missing nodes, then compares
 * both lists to unload and remove what has disappeared. Both lists must use the same form, paths
 * relative to the assets folder with "/" between names, or unchanged files would look deleted and
 * added. Changes to the tree also clear the browser's items and mark it for refresh. Sorting is
 * deferred, so new nodes stand at the end of their parent until the queued action runs.
 */
#include "Windows/AssetsWindow.h"

#include <algorithm>
#include <cctype>
#include <clocale>
#include <cwctype>
#include <unordered_map>
#include <unordered_set>

#include <sys/stat.h>

#include "Assets/AnimationClip.h"
#include "Assets/Asset.h"
#include "Assets/Mesh.h"
#include "Assets/Shader.h"
#include "Assets/Texture.h"
#include "Core/Engine.h"
#include "Core/EngineTables.h"
#include "Core/Hash.h"
#include "Core/IO.h"
#include "Inspectors/InspectorWindow.h"
#include "Prefabs/PrefabEditorWindow.h"
#include "Shell/MainWindow.h"
#include "Widgets/PropertyEditor.h"
#include "Widgets/TreeView.h"

namespace GX
{
    namespace
    {
        // The entries of `list` that `other` lacks, in the order of `list`.
        std::vector<std::string> without(const std::vector<std::string>& list, const std::vector<std::string>& other)
        {
            // The set makes each lookup cheap, so two long listings can be compared without
            // scanning one for every entry of the other.
            const std::unordered_set<std::string> drop(other.begin(), other.end());
            std::vector<std::string> result;
            for (const std::string& entry : list)
                if (!drop.count(entry))
                    result.push_back(entry);
            return result;
        }

        // Lower case by the default locale, byte by byte.
        std::string lowerName(const std::string& name)
        {
            std::string lower = name;
            // The cast is needed because std::tolower is undefined for negative values, which a
            // plain char can hold for bytes above 127.
            for (char& c : lower)
                c = char(std::tolower(static_cast<unsigned char>(c)));
            return lower;
        }
    }

    // Builds a node with its icon, menu and callbacks but does not attach it; the caller adds it
    // to a parent. The disk argument must be a full path that starts with assetsPath, because the
    // thumbnail path is cut out of it by length.
    TreeNode* AssetsWindow::makeNode(const std::string& name, const std::string& disk)
    {
        TreeNode* node = new TreeNode(treeView);
        node->name = name;
        node->alias = generateUUID();
        node->isFolder = IO::isDirectory(disk);
        node->draggable = true;
        // Folders get an empty format, so a folder called "old.png" is not treated as an image.
        node->format = node->isFolder ? std::string() : IO::getFileExtension(name);
        if (node->isFolder)
            node->icon = iconFolder ? iconFolder : getFileIcon("");
        else
        {
            node->icon = getFileIcon(node->format);
            if (tableContains(imageFileExtensions, node->format))
            {
                const std::string relative = disk.substr(Engine::getSingleton()->assetsPath.size());
                // Without a thumbnail the icon for the file type, set above, stays.
                if (Texture* thumbnail = getThumbnail(relative, false))
                    node->icon = thumbnail;
            }
        }
        // The menu callback receives only an index, so the four common entries keep the same
        // positions for every node and extras go after them.
        std::vector<std::string> items = {"Rename", "Delete", "Show in Explorer", "Reload"};
        std::vector<Texture*> icons = {menuIcons[0], menuIcons[1], menuIcons[2], menuIcons[3]};
        const std::string& ext = node->format;
        if (tableContains(modelFileExtensions, ext))
        {
            // The "-" entry has no icon of its own: a model ends up with six entries but five
            // icons.
            items.insert(items.end(), {"-", "Extract animations"});
            icons.push_back(menuIcons[4]);
        }
        else if (ext == "animation")
        {
            items.insert(items.end(), {"-", "Crop animation"});
            icons.push_back(menuIcons[6]);
        }
        else if (tableContains(videoFileExtensions, ext))
        {
            items.insert(items.end(), {"-", "Extract audio"});
            icons.push_back(menuIcons[5]);
        }
        node->setPopupMenu(std::move(items), [this](TreeNode* n, int index) { onNodePopupMenu(n, index); });
        node->popupIcons = std::move(icons);
        node->setOnPopup([this](TreeNode* n) { updateAssetsPopup(true, n); });
        node->setOnRename([this](TreeNode* n, std::string old) { return onNodeRename(n, std::move(old)); });
        node->onDoubleClick = [this](TreeNode* n) { onNodeDoubleClick(n); };
        if (node->isFolder)
        {
            // Only folders accept drops, so the format list and the drop callback are set for them
            // alone.
            static const TreeNode::FormatList folderFormats{"*.", "::GameObject"};
            node->setSupportedFormats(folderFormats);
            node->setOnDrop([this](TreeNode* target, TreeNode* dragged) { onNodeDrop(target, dragged); });
        }
        return node;
    }

    // Appends the paths below the node, and its own path unless it is the root, with each parent
    // ahead of its children. A root holding A (with a.png inside) and B gives "A", "A/a.png", "B".
    // reloadFiles relies on this order when it removes folders.
    void AssetsWindow::collectNodePaths(TreeNode* node, std::vector<std::string>& list)
    {
        if (!node)
            return;
        struct Frame
        {
            TreeNode* node;
            std::string path;
        };
        // An explicit stack replaces recursion, so deep folders cannot exhaust the call stack.
        // Each frame carries its full path, which saves walking up to the root for every node.
        std::vector<Frame> pending;
        const std::string start = node == treeView->root ? std::string() : TreeView::getNodePath(node);
        if (!start.empty())
            list.push_back(start);
        // Pushed in reverse because the stack hands back the last entry first; the children then
        // come out in tree order.
        for (auto it = node->children.rbegin(); it != node->children.rend(); ++it)
            pending.push_back({*it, start.empty() ? (*it)->name : start + "/" + (*it)->name});
        while (!pending.empty())
        {
            Frame frame = std::move(pending.back());
            pending.pop_back();
            if (!frame.path.empty())
                list.push_back(frame.path);
            for (auto it = frame.node->children.rbegin(); it != frame.node->children.rend(); ++it)
                pending.push_back({*it, frame.path + "/" + (*it)->name});
        }
    }

    // Returns everything found on disk, not just what was new; reloadFiles needs the full list to
    // detect deletions. Nodes are created only for paths missing from the known list.
    std::vector<std::string> AssetsWindow::addNewFiles(std::vector<std::string> known)
    {
        refreshBrowser = true;
        browserItems.clear();
        const std::string assets = Engine::getSingleton()->assetsPath;
        std::vector<std::string> found;
        // Cuts the assets path out of a full path: with "/p/Assets/" as assets,
        // "/p/Assets/Props/a.png" becomes "Props/a.png". A path that does not contain it is
        // returned unchanged.
        auto relative = [&assets](const std::string& full) {
            const std::size_t at = full.find(assets);
            return at == std::string::npos ? full : full.substr(0, at) + full.substr(at + assets.size());
        };
        IO::listFiles(
            assets, true,
            [&](std::string folder) {
                // Folders are recorded as well as files, so an empty folder also gets a node and
                // is not mistaken for a deleted one.
                found.push_back(relative(folder));
                return true;
            },
            [&](std::string folder, std::string name) {
                // A prefab save's temporary file is no asset; one a killed save left goes when the project opens.
                if (PrefabEditorWindow::isSaveTemporary(name))
                {
                    if (removingSaveTemporaries)
                        PrefabEditorWindow::removeStaleTemporary(folder + name);
                    return true;
                }
                found.push_back(relative(folder + name));
                return true;
            });

        // Children by name, indexed once per parent that a candidate reaches.
        std::unordered_map<TreeNode*, std::unordered_map<std::string, TreeNode*>> childIndex;
        // Returns a reference to the slot for that name, which is null if there is no such child.
        // The caller stores the new node through it, so later candidates below the same folder
        // find it. The reference survives rehashing, as unordered_map elements do not move.
        auto childNamed = [&childIndex](TreeNode* parent, const std::string& name) -> TreeNode*& {
            auto it = childIndex.find(parent);
            if (it == childIndex.end())
            {
                it = childIndex.emplace(parent, std::unordered_map<std::string, TreeNode*>()).first;
                for (TreeNode* child : parent->children)
                    it->second.emplace(child->name, child);
            }
            return it->second[name];
        };
        bool added = false;
        for (const std::string& candidate : without(found, known))
        {
            TreeNode* current = treeView->root;
            std::string parentPath;
            // Walks the path from the root and creates each missing level. For "A/B/c.png" that
            // can mean A, then A/B, then the file, so the listing need not name folders before
            // their contents.
            for (const std::string& component : TreeView::splitPath(candidate))
            {
                TreeNode*& child = childNamed(current, component);
                if (!child)
                {
                    const std::string disk = assets + parentPath + component;
                    child = makeNode(component, disk);
                    current->addChild(child);
                    added = true;
                }
                parentPath += component + "/";
                current = child;
            }
        }
        // Nothing added leaves the order as it was sorted.
        if (added)
            sortTree();
        return found;
    }

    void AssetsWindow::sortTree()
    {
        // The sort runs later, so callers must not expect the final order when this returns.
        MainWindow::addDeferredAction([this, alive = treeView->handle()] {
            if (TreeView::resolve(alive))
                sortNodeChildren(treeView->root);
        });
    }

    // Sorts the whole subtree, folders before files, and by lower-case name within each group.
    // Names that differ only in case compare equal, and their order is then unspecified.
    void AssetsWindow::sortNodeChildren(TreeNode* node)
    {
        if (!node)
            return;
        const std::string assets = Engine::getSingleton()->assetsPath;
        // The lower-case key is computed once per child rather than in every comparison.
        struct Keyed
        {
            std::string key;
            TreeNode* node;
        };
        // Each entry pairs a parent with its path prefix, which is empty for the root and
        // otherwise ends in "/", so a child's disk path is a plain concatenation.
        std::vector<std::pair<TreeNode*, std::string>> pending = {{node, node == treeView->root ? "" : node->getPath() + "/"}};
        while (!pending.empty())
        {
            auto [parent, prefix] = std::move(pending.back());
            pending.pop_back();
            std::vector<Keyed> folders, files;
            for (TreeNode* child : parent->children)
            {
                Keyed keyed{lowerName(child->name), child};
                // The disk decides what counts as a folder here, not the node's isFolder flag.
                if (IO::isDirectory(assets + prefix + child->name))
                    folders.push_back(std::move(keyed));
                else
                    files.push_back(std::move(keyed));
            }
            auto byKey = [](const Keyed& a, const Keyed& b) { return a.key < b.key; };
            std::sort(folders.begin(), folders.end(), byKey);
            std::sort(files.begin(), files.end(), byKey);
            // This drops only the pointers. Every child is already in one of the two lists and is
            // put back below.
            parent->children.clear();
            for (const Keyed& k : folders)
                parent->children.push_back(k.node);
            for (const Keyed& k : files)
                parent->children.push_back(k.node);
            for (TreeNode* child : parent->children)
                if (!child->children.empty())
                    pending.push_back({child, prefix + child->name + "/"});
        }
        refreshBrowser = true;
    }

    // Releases the loaded asset behind a deleted file, choosing by extension. The path is relative
    // to the assets folder. rebuildBatches is only ever set to true, so one flag can collect the
    // result over many calls.
    void AssetsWindow::unloadDeletedAsset(const std::string& path, bool& rebuildBatches)
    {
        const std::string assets = Engine::getSingleton()->assetsPath;
        const std::string extension = IO::getFileExtension(path);
        if (tableContains(modelFileExtensions, extension))
        {
            // Every mesh of the model: none may keep referring to a file that is gone.
            std::vector<Mesh*> meshes;
            for (const auto& [key, asset] : Asset::getLoadedAssets())
                if (asset && asset->getAssetType() == "Mesh")
                {
                    auto* mesh = static_cast<Mesh*>(asset);
                    if (mesh->getSourceFile() == path)
                        meshes.push_back(mesh);
                }
            for (Mesh* mesh : meshes)
            {
                // The mesh's own file is a cache made from the model. It goes too, or it would
                // outlive its source.
                const std::string cache = mesh->getLocation() + mesh->getName();
                if (IO::fileExists(cache))
                    IO::deleteFile(cache);
                mesh->unload();
                rebuildBatches = true;
            }
            return;
        }
        if (tableContains(imageFileExtensions, extension))
        {
            for (const auto& [key, asset] : Asset::getLoadedAssets())
                if (asset && asset->getAssetType() == "Texture" && asset->getName() == path)
                {
                    auto* texture = static_cast<Texture*>(asset);
                    const std::string cache = texture->getCachePath();
                    if (IO::fileExists(cache))
                        IO::deleteFile(cache);
                    texture->unload();
                    // The loop must stop here: unload may change the table it is iterating over.
                    break;
                }
            return;
        }
        Asset* asset = Asset::getLoadedAsset(assets, path);
        // The animation editor lets go of the clip before it is unloaded, otherwise it would keep
        // showing a clip whose data is gone.
        if (extension == "animation" && asset && hooks.animationEditorClip && hooks.openAnimationClip &&
            hooks.animationEditorClip() == asset)
            hooks.openAnimationClip(nullptr);
        if (asset && asset->loaded)
            asset->unload();
    }

    void AssetsWindow::reloadFiles()
    {
        refreshBrowser = true;
        browserItems.clear();
        std::vector<std::string> known;
        // Must be taken before addNewFiles, which puts the new nodes into the tree; collected
        // afterwards, nothing would count as added.
        collectNodePaths(treeView->root, known);
        const std::vector<std::string> found = addNewFiles(known);
        const std::vector<std::string> added = without(found, known);
        // With known "A", "A/x.png", "B" and found "A", "B", "C", added is "C" and deleted is
        // "A/x.png".
        const std::vector<std::string> deleted = without(known, found);
        if (!deleted.empty())
        {
            // Emptied before anything is unloaded, since the inspector may be showing one of the
            // deleted assets.
            emptyInspector();
            bool rebuildBatches = false;
            for (const std::string& path : deleted)
            {
                // Unloading works by path and runs for each deleted entry, even when removing the
                // parent folder has already taken the node away.
                unloadDeletedAsset(path, rebuildBatches);
                // A path below one deleted already has no node left.
                if (TreeNode* node = TreeView::findNodeByPath(path, treeView->root))
                    removeNode(node);
            }
            if (rebuildBatches && hooks.rebuildStaticBatches)
                MainWindow::addDeferredAction([this, alive = treeView->handle()] {
                    // The tree and the hook are checked again, because either may have gone
                    // between queueing and running.
                    if (TreeView::resolve(alive) && hooks.rebuildStaticBatches)
                        hooks.rebuildStaticBatches();
                });
        }
        // The solution and the shader list are refreshed only when the set of paths changed; an
        // edit inside an existing file does not trigger them.
        if (!added.empty() || !deleted.empty())
        {
            if (hooks.regenerateSolution)
                hooks.regenerateSolution(found);
            reloadShaderList();
        }
    }

    // Rebuilds the list from nothing, built-in shaders first and then the project's. A shader that
    // loads but declares no name is left out.
    void AssetsWindow::reloadShaderList()
    {
        shaderList.clear();
        Engine& engine = *Engine::getSingleton();
        for (const std::string& root : {engine.builtinResourcesPath, engine.assetsPath})
        {
            // A root that is unset or absent is skipped, so the other one is still listed.
            if (root.empty() || !IO::dirExists(root))
                continue;
            IO::listFiles(root, true, {}, [this, &root](std::string folder, std::string name) {
                if (IO::getFileExtension(name) != "shader")
                    return true;
                std::string full = folder + name;
                const std::size_t at = full.find(root);
                // Shader::load takes the root and the path below it separately, so the root is cut
                // from the full path.
                if (at != std::string::npos)
                    full.erase(at, root.size());
                if (Shader* shader = Shader::load(root, full))
                    if (!shader->declaredName.empty())
                        shaderList.push_back(shader);
                return true;
            });
        }
    }

    // Deletes the node through the tree, after clearing the browser items so that they are built
    // anew from what remains. Do not call it from a callback of the same node; defer it, as the
    // rename handlers do.
    void AssetsWindow::removeNode(TreeNode* node)
    {
        browserItems.clear();
        refreshBrowser = true;
        treeView->deleteNode(node);
    }

    // Works like createFromTemplate: a placeholder is named in the tree, and the folder is made
    // only once the name is confirmed. Nothing happens when several nodes are selected.
    void AssetsWindow::createFolder(TreeNode* target)
    {
        if (treeView->selectedNodes.size() > 1)
            return;
        if (!target)
            target = treeView->selectedNodes.empty() ? treeView->root : treeView->selectedNodes.front();
        target->expanded = true;
        if (target != treeView->root && !IO::isDirectory(diskPath(target->getPath())))
            target = target->parent ? target->parent : treeView->root;
        TreeNode* placeholder = new TreeNode(treeView);
        placeholder->alias = "##" + generateUUID();
        placeholder->icon = getFileIcon("");
        placeholder->isFolder = true;
        placeholder->setEditMode(true, false);
        placeholder->setOnRename([this](TreeNode* node, std::string) {
            const std::string name = node->name;
            const std::string disk = diskPath(node->getPath());
            // Separators are refused, so "a/b" creates nothing and one entry makes exactly one
            // folder level.
            const bool accepted =
                !name.empty() && name.find('/') == std::string::npos && name.find('\\') == std::string::npos;
            bool created = false;
            // mkdir returns 0 on success, and the process umask narrows the 0777 mode. An existing
            // folder or a failed call leaves created false, and then only the placeholder
            // disappears.
            if (accepted && !IO::dirExists(disk))
                created = ::mkdir(disk.c_str(), 0777) == 0;
            // Deferred because the node is still running this very callback.
            MainWindow::addDeferredAction([this, handle = node->handle(), created] {
                // The placeholder has to go before the reload. It carries the new folder's name,
                // so its path would count as known and no real node would be made.
                if (TreeNode* doomed = TreeNode::resolve(handle))
                    removeNode(doomed);
                if (created)
                    reloadFiles();
            });
            return true;
        });
        target->addChild(placeholder);
        refreshBrowser = true;
        browserItems.clear();
    }

    // ---- The inspector switch

    void AssetsWindow::switchInspector(std::unique_ptr<PropertyEditor> next)
    {
        if (hooks.showInspector)
            hooks.showInspector(std::move(next));
        else if (InspectorWindow::singleton)
            InspectorWindow::singleton->show(std::move(next));
    }

    // A null editor stands for an inspector that shows nothing.
    void AssetsWindow::emptyInspector()
    {
        switchInspector(nullptr);
    }
}
