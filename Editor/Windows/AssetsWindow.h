#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Widgets/TreeNode.h"

namespace GX
{
    class AnimationClip;
    class AudioClip;
    class Cubemap;
    class Material;
    class PropertyEditor;
    class Shader;
    class Texture;
    class TreeView;
    class VideoClip;

    // What the asset browser asks of the inspectors, editors and tools around
    // it. Each entry is optional; an unset one does nothing (an inspector hook
    // that is unset or answers null leaves the inspector as it is).
    struct AssetsWindowHooks
    {
        // Inspectors of the selected assets, already given their targets.
        std::function<std::unique_ptr<PropertyEditor>(Material*)> materialInspector;
        std::function<std::unique_ptr<PropertyEditor>(Cubemap*)> cubemapInspector;
        std::function<std::unique_ptr<PropertyEditor>(const std::vector<Texture*>&)> textureInspector;
        // Models and prefabs, by their paths relative to the assets folder.
        std::function<std::unique_ptr<PropertyEditor>(const std::vector<std::string>&)> modelInspector;
        std::function<std::unique_ptr<PropertyEditor>(AudioClip*)> audioClipInspector;
        std::function<std::unique_ptr<PropertyEditor>(VideoClip*)> videoClipInspector;
        // The inspector switch: the shown inspector's state saved, it is replaced by `next`
        // (null: none), the new one's state loaded. Unset: the main window's inspector.
        std::function<void(std::unique_ptr<PropertyEditor> next)> showInspector;
        // Opens a prefab (path relative to the assets folder) in the prefab editor.
        std::function<void(const std::string&)> openPrefab;
        // The animation editor: the clip it shows (null: none), and pointing it at a clip
        // (selection and editing state reset, title the clip's file name, made visible; null shows none).
        std::function<AnimationClip*()> animationEditorClip;
        std::function<void(AnimationClip*)> openAnimationClip;
        // The crop dialog: shown for the clip (with a completion that reloads the tree), hidden for null.
        std::function<void(AnimationClip*)> cropAnimationClip;
        // The C# project files from every path of the assets folder (relative).
        std::function<void(const std::vector<std::string>&)> regenerateSolution;
        // Reloads one changed asset (path relative to the assets folder).
        std::function<void(const std::string&)> reloadChangedFile;
        // Clears the watcher's "scripts changed" mark.
        std::function<void()> clearScriptsChanged;
        // Recompiles the project's scripts.
        std::function<void()> rebuildScripts;
        // Rebuilds the scene's static batches.
        std::function<void()> rebuildStaticBatches;
        // Imports this frame's dropped files (AssetsWindow::droppedFiles, claimed ones into their folders).
        std::function<void()> importDroppedFiles;
    };

    // The Editor's asset browser: the tree "Assets" kept in step with the
    // project's Assets folder, the panel that draws it as a folder tree and a
    // grid or list of items, the icons and thumbnails, the dialogs, the context
    // menu and the operations on the files. Node names and paths are UTF-8 (the
    // active code page). Main thread only.
    class AssetsWindow
    {
    public:
        struct DroppedFile
        {
            // The path as the window system reports it (UTF-8).
            std::string path;
            // The drop point in the coordinates of the browser's hit test.
            float x = 0.0f;
            float y = 0.0f;
            // Set once the browser found the folder under the point.
            bool claimed = false;
            std::string targetFolder;
        };

        // Appended in drop order by the main window; claimed while the browser draws.
        static inline std::vector<DroppedFile> droppedFiles;

        // Every field at its initial value; the tree "Assets" made; published as assetsWindow.
        AssetsWindow();
        // Deletes the tree; clears assetsWindow when it is this browser.
        ~AssetsWindow();
        AssetsWindow(const AssetsWindow&) = delete;
        AssetsWindow& operator=(const AssetsWindow&) = delete;

        // Loads the icons and reads the assets folder the first time (the project has opened: the temporary files
        // prefab saves that did not finish left are removed as the walk meets them).
        void init();
        // Draws the panel for this frame (nothing while not visible).
        void update();
        // Hands this frame's dropped files to the import (hooks.importDroppedFiles), then empties the queue.
        void importDroppedFiles();
        // Shows the asset (path relative to the assets folder) selected in its folder, the inspector unchanged;
        // nothing when no node has that path.
        void focusOnFile(std::string path);

        // ---- Tree
        // Reconciles the tree with the disk: new nodes added, gone ones deleted and their assets unloaded.
        void reloadFiles();
        // Adds nodes for every listed path not in `known`; returns every path found (relative). A prefab save's
        // temporary file is never listed.
        std::vector<std::string> addNewFiles(std::vector<std::string> known);
        // Queues one deferred sort of the whole tree.
        void sortTree();
        // Folders first, then files, each by lower-cased name; recursively.
        void sortNodeChildren(TreeNode* node);
        // Appends the node's path (when not empty), then its descendants' depth first.
        void collectNodePaths(TreeNode* node, std::vector<std::string>& list);
        // Every ".shader" of the built-in resources and of the assets folder with a name.
        void reloadShaderList();
        // Deletes the node and its subtree from the tree; the item list is rebuilt at the next frame.
        void removeNode(TreeNode* node);
        // A placeholder folder in in-place rename below the target (the selection or the root when null).
        void createFolder(TreeNode* target);

        // ---- Icons and thumbnails
        // The icon of a lower-case extension ("" is a folder); null only when the files are missing.
        Texture* getFileIcon(std::string extension);
        // The 16 x 16 thumbnail texture of the image at the path (relative to the assets folder);
        // with rebuild the file is made anew. Null when the image is missing or cannot be decoded.
        Texture* getThumbnail(std::string path, bool rebuild);

        // ---- Callbacks of the tree and the panel
        void onSelectionChanged(std::vector<std::string> aliases);
        void onNodeDoubleClick(TreeNode* node);
        // 0 rename, 1 delete, 2 show in file manager, 3 reload, 4 extract or crop.
        void onNodePopupMenu(TreeNode* node, int index);
        // The node carries its new name; false restores the old one.
        bool onNodeRename(TreeNode* node, std::string oldName);
        void onNodeDrop(TreeNode* target, TreeNode* dragged);

        // The "Create" list: the popup "add_asset_popup" (asMenu false) or the sub-menu "Create".
        void updateAssetsPopup(bool asMenu, TreeNode* parent);

        // ---- New-asset templates
        // The entries of the "Create" list after "Folder".
        enum class TemplateKind
        {
            Script,
            Material,
            Cubemap,
            Shader,
            Animation,
        };
        // A placeholder in in-place rename below the target (parent, else the single selected node, else the
        // root; a file's folder for a file); ending the rename writes the asset from its template, or only
        // removes the placeholder for an empty name or an existing file. Null (nothing) with several selected.
        TreeNode* createFromTemplate(TemplateKind kind, TreeNode* parent);
        // The text of a new C# script or shader, line ends LF (written to disk as CR LF).
        static std::string scriptTemplate(const std::string& className);
        static std::string shaderTemplate(const std::string& shaderName);

        // ---- Panel helpers
        bool isFolderNode(TreeNode* node) const;
        void openFolder(std::string path);
        bool isFolderVisible(TreeNode* node) const;
        // Marks the pending dropped files whose point lies in the rectangle for the folder.
        void claimDroppedFiles(TreeNode* folder, float minX, float minY, float maxX, float maxY);
        // The full path on disk of a node path.
        std::string diskPath(const std::string& nodePath) const;
        // The item list as the contents area shows it (rebuilt when its inputs changed).
        void refreshItemList(TreeNode* listedFolder);
        // The number of columns of the contents area for an available width.
        int columnCountFor(float availableWidth) const;
        // Whether a name can be applied by the naming and rename dialogs.
        static bool isValidAssetName(const std::string& name);

        // ---- Fields
        std::vector<Shader*> shaderList;
        bool visible = true;
        bool searchAllAssets = false;
        bool refreshBrowser = true;
        bool cachedSearchAllAssets = false;
        bool cachedSortDescending = false;
        std::string cachedFolderPath;
        std::string cachedSearchText;
        std::vector<TreeNode*> browserItems;
        std::string folderSearchText;
        float folderPaneWidth = 240.0f;
        std::string nameDialogNodeAlias;
        std::string nameDialogText;
        bool iconView = true;
        bool sortDescending = false;
        std::string currentFolderPath;
        std::string searchText;
        std::vector<std::string> folderHistory = {std::string()};
        int folderHistoryIndex = 0;
        std::string renameNodeAlias;
        std::string renameText;
        std::string renameError;
        std::string deleteRequestAlias;
        std::vector<std::string> deleteAliases;
        std::string scrollToAlias;
        TreeView* treeView = nullptr;

        Texture* iconAdd = nullptr;
        Texture* iconFolder = nullptr;
        Texture* iconMesh = nullptr;
        Texture* iconTexture = nullptr;
        Texture* iconMaterial = nullptr;
        Texture* iconScene = nullptr;
        Texture* iconShader = nullptr;
        Texture* iconCubemap = nullptr;
        Texture* iconScript = nullptr;
        Texture* iconAudioClip = nullptr;
        Texture* iconFont = nullptr;
        Texture* iconPrefab = nullptr;
        Texture* iconText = nullptr;
        Texture* iconAnimationClip = nullptr;
        Texture* iconTerrain = nullptr;
        Texture* iconPackage = nullptr;
        Texture* iconNavMesh = nullptr;
        Texture* iconVideoClip = nullptr;
        Texture* menuIcons[7] = {};
        bool focused = false;

        AssetsWindowHooks hooks;

        // The columns of the contents area in the last frame.
        int lastColumnCount = 1;
        // The items and folder rows drawn in the last frame with their rectangles (screen pixels).
        struct DrawnRow
        {
            TreeNode* node = nullptr;
            float rect[4] = {0, 0, 0, 0};
        };
        std::vector<DrawnRow> drawnItems;
        std::vector<DrawnRow> drawnFolderRows;
        // The rectangle of the "Contents" child window in the last frame (screen pixels).
        float contentsRect[4] = {0, 0, 0, 0};

        // The icon file below "Editor/Icons/" of each kind icon, in field order (iconFolder first).
        static const char* const kindIconPaths[17];
        static const char* const menuIconPaths[7];

    private:
        // Set while init's walk runs: it removes the temporary files of prefab saves that did not finish.
        bool removingSaveTemporaries = false;
        void updateBrowser();
        void drawFolderPane(TreeNode* current, float limit, float height);
        void drawContentsPane(float limit, float height);
        void drawToolbar();
        void drawItems(TreeNode* listedFolder);
        void drawFolderTree(TreeNode* node);
        void browserItemActions(TreeNode* node);
        void browserDropTarget(TreeNode* node);
        void updateNameDialog();
        void updateRenameDialog();
        void updateDeleteDialog();
        void goToHistory(int index);
        TreeNode* currentFolderNode();
        TreeNode* makeNode(const std::string& name, const std::string& diskPath);
        void setSelection(const std::vector<std::string>& aliases, bool notify);
        void switchInspector(std::unique_ptr<PropertyEditor> next);
        void emptyInspector();
        void unloadDeletedAsset(const std::string& path, bool& rebuildBatches);
        void moveSelectionInto(TreeNode* target);
        void savePrefabInto(TreeNode* target, TreeNode* dragged);
        void deleteSelection(TreeNode* clicked);
        void logConsoleError(const std::string& text);
        // The naming step of a template placeholder: its file written (or not), then the placeholder removed.
        bool finishTemplate(TemplateKind kind, const TreeNode::Handle& target, TreeNode* placeholder);

        Texture* defaultFileIcon = nullptr;
    };

    // Moves a file or folder to `to`, never replacing what is there: a rename
    // within one file system, else a copy checked by size then the source
    // removed. The source stays whenever the move fails. Empty on success.
    std::string moveAssetItem(const std::string& from, const std::string& to);

    // Decodes the image at `source` (type from its content), makes it 32 bpp, boxes it down to
    // 16 x 16 and writes it as an RGBA PNG at `target`; false when it cannot.
    bool makeThumbnailFile(const std::string& source, const std::string& target);

    // Whether `inner` lies inside the folder `outer` or is it, compared by whole path components.
    bool pathWithin(const std::string& inner, const std::string& outer);

    // When no window named `windowName` was begun yet and the saved layout has nothing for it but has a
    // window named `legacyName`, the next window begun takes the legacy window's position and size.
    void adoptLegacyWindowSettings(const std::string& windowName, const std::string& legacyName);

    // The Editor's asset browser (null until the main window made it).
    extern AssetsWindow* assetsWindow;
}
