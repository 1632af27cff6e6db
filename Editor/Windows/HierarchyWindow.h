#pragma once

#include <functional>
#include <map>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "Widgets/TreeNode.h"

namespace GX
{
    class Component;
    class GameObject;
    class Texture;
    class Transform;
    class TreeNode;
    class TreeView;
    struct UndoData;

    // What the hierarchy needs of the panels around it (gizmo, inspector,
    // main window commands, UI editor, terrain editor, stair builder, asset
    // browser). Each is optional; an unset one does nothing unless it says otherwise.
    struct HierarchyHooks
    {
        // The main scene view's gizmo selects exactly these (notify: the selection callback runs, the gizmo as sender).
        std::function<void(const std::vector<Transform*>&, bool notify)> selectObjects;
        // The gizmo's selection is emptied.
        std::function<void()> clearGizmoSelection;
        // The UI editor's selection is emptied; it also clears the inspector and the tree's selection.
        std::function<void()> clearUiEditorSelection;
        // The inspector's current editor reads its objects again.
        std::function<void()> refreshInspector;
        // The inspector's current editor is dropped (state saved, editor deleted, state loaded).
        std::function<void()> dropInspectorEditor;
        // A terrain sculpting or painting tool is active.
        std::function<bool()> terrainToolActive;
        // The object belongs to the stair builder's preview.
        std::function<bool(GameObject*)> isStairBuilderObject;
        // Draws the main window's create-object entries (in front of the camera, as children of the selection).
        std::function<void(bool inFrontOfCamera, bool asChildren)> drawObjectsMenu;
        // The main window's export of the selected objects.
        std::function<void()> exportSelected;
        // The main window's duplication of the selected objects (records its own step).
        std::function<void()> duplicateSelected;
        // Records the creation of one object as the undoable step "Add object".
        std::function<void(GameObject*)> addGameObjectUndo;
        // Rebuilds the CSG models of the brushes (unset: the CSG manager's quick rebuild).
        std::function<void(std::vector<Component*>)> rebuildCsg;
        // The asset browser reads its folder again.
        std::function<void()> reloadAssetFiles;
    };

    // The one hierarchy panel: a tree "Hierarchy" of game-object nodes (alias =
    // unique name) that mirrors the transform hierarchy, its toolbar, context
    // menu, in-place rename and drag and drop with undo. Main thread only.
    class HierarchyWindow
    {
    public:
        bool visible = true;
        bool dragging = false;
        TreeView* treeView = nullptr;
        bool focused = false;
        Texture* addIcon = nullptr;
        Texture* closeIcon = nullptr;
        Texture* exportIcon = nullptr;
        Texture* renameIcon = nullptr;
        Texture* deleteIcon = nullptr;
        Texture* duplicateIcon = nullptr;

        HierarchyHooks hooks;

        // Makes the tree view "Hierarchy" with its callbacks; becomes the global panel when there is none.
        HierarchyWindow();
        // Deletes the tree; clears the global pointer when it is this panel.
        ~HierarchyWindow();
        HierarchyWindow(const HierarchyWindow&) = delete;
        HierarchyWindow& operator=(const HierarchyWindow&) = delete;

        // Loads the toolbar and menu icons (null when a file is missing).
        void init();
        // Draws the panel when visible; once per frame inside the interface callback.
        void update();
        // The row above the tree: collapse, add-object popup, search field.
        void updateToolbar();
        // The tree's selection callback: the gizmo selects the objects of the aliases.
        void onSelectionChanged(std::vector<std::string> aliases);
        // Clears the gizmo selection and the tree, then inserts every root object in root order.
        void refreshHierarchy();
        // Adds the nodes of the object and its descendants under the parent's node; returns the object's node.
        TreeNode* insertNode(Transform* transform, Transform* parent);
        // The tree's nodes by alias (first in pre-order wins).
        std::unordered_map<std::string, TreeNode*> aliasNodes() const;
        // insertNode for each transform under its own parent, indexing the scene once.
        void insertNodes(const std::vector<Transform*>& transforms);
        // One node under the node of `parent` (searched in the whole tree), else at the top level.
        TreeNode* insertNode1(Transform* transform, Transform* parent);
        // One node appended to the parent node's children (the root's when null).
        TreeNode* insertNode2(Transform* transform, TreeNode* parentNode);
        // The texture of getObjectIconPath, or null when it cannot be loaded.
        Texture* getObjectIcon(GameObject* object);
        // Sets the icon of the object's node again; nothing when it has no node.
        void updateNodeIcon(Transform* transform);
        // Alpha 1 for an enabled, active object, else 0.5, on the node and its descendants.
        void updateNodeOpacity(TreeNode* node);
        // The context menu's item callback (0 export, 1 rename, 2 duplicate, 3 delete).
        void onNodePopupMenu(TreeNode* node, int item);
        // Applies an in-place rename with the step "Rename object"; false (nothing recorded) for an empty name.
        bool onNodeRenamed(TreeNode* node, std::string previousName);

        // The drop callback of the root and of every object node.
        void onDropNode(TreeNode* target, TreeNode* dragged);
        // Re-parents the objects of the nodes under the target's object (top level for the root); one true value.
        std::vector<bool> onNodesMoved(std::vector<TreeNode*> nodes, TreeNode* target);
        // Records the reorder that the tree view has just performed as "Reorder objects".
        void onReorder(std::map<TreeNode*, std::pair<TreeNode*, std::pair<int, int>>> moved);
        // The tree view's per-node reorder: the node's object moves to that index among its siblings.
        void onSiblingIndex(TreeNode* node, int index);

        // The icon file of the object ("Editor/Icons/..." below the editor icon root).
        static std::string getObjectIconPath(GameObject* object);
        // The stair rule: two or more children, each an unrotated add-cube brush alone, named or shaped as steps.
        static bool looksLikeStair(GameObject* object);
        // The drop formats of every node: the model extensions, then "*.", "::GameObject", "prefab", "terrain".
        static const std::vector<std::string>& dropFormats();
        // Marks the object, its transform, its components and its descendants destroyed for the undo history.
        static void markDestroyed(GameObject* object);
        // The undo (map 0) and redo (map 1) of a "Rename object" record.
        static void undoRename(UndoData* record);
        static void redoRename(UndoData* record);

    private:
        struct ObjectIndex;

        TreeNode* makeNode(GameObject* object, TreeNode* parentNode);
        TreeNode* insertSubtree(Transform* transform, Transform* parent, const ObjectIndex& index);
        // The nodes of the transform and its descendants below topNode (the root's when null); descendants not
        // live in the index are skipped, every one without an index. Returns the transform's node.
        TreeNode* insertBelow(Transform* transform, TreeNode* topNode, const ObjectIndex* index);
        // The node of the parent's object (first in pre-order), or null for no parent or no node.
        TreeNode* parentNodeOf(Transform* parent);
        void deleteObjects(std::vector<std::string> aliases);
        void applyOpacity(TreeNode* node, const ObjectIndex& index);
        void queueCsgRebuild(const std::vector<Component*>& brushes);
        void finishStructureStep(const std::vector<Component*>& brushes);
        void queueOpacityRefresh(TreeNode* node);
        // Moves the node and transform of every entry: the transform's sibling index, given the entries after it.
        using Placement = std::function<int(Transform* transform, void* key, std::size_t later)>;
        // One undo or redo of a structural record: each live entry goes under the parent of pointer map
        // `parentMap`, then `place` sets its index (the node's too; a negative one appends a re-parented node).
        static void replayStructure(UndoData* record, std::size_t parentMap, const Placement& place);
        static void undoMove(UndoData* record);
        static void redoMove(UndoData* record);
        static void undoReorder(UndoData* record);
        static void redoReorder(UndoData* record);

        // The icon file of the object, one of the rule's fixed texts.
        static const char* iconPath(GameObject* object);

        // The texture of one of iconPath's texts, loaded on its first request.
        Texture* cachedIcon(const char* path);

        std::unordered_map<const char*, Texture*> iconCache;
        const char* lastIconPath = nullptr;
        Texture* lastIcon = nullptr;
        // The popup icons every object row shares (made again when an icon changes).
        TreeNode::IconList popupIcons;
        // The popup, rename and drop callbacks of every object row.
        TreeNode::SharedCallbacks rowCallbacks;
    };

    // The Editor's hierarchy panel (null until the main window made it).
    extern HierarchyWindow* hierarchyWindow;
}
