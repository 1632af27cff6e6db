#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "Widgets/TreeNode.h"

namespace GX
{
    // The Editor's tree widget (hierarchy, asset browser, property grids): an
    // invisible root whose children are the top-level rows, selection, a name
    // filter, slow-click rename, check boxes, "DND_TreeView" drag and drop and
    // drag reordering. Callbacks that may change the tree run as deferred
    // actions after the frame. Main thread only.
    class TreeView
    {
    public:
        struct VisibleRow
        {
            TreeNode* node = nullptr;
            float rect[4] = {0, 0, 0, 0};
        };

        // Payload type of every tree-node drag; its data is the dragged node's address.
        static constexpr const char* payloadType = "DND_TreeView";
        // Name of the asset browser's tree, whose rows are the project's files.
        static constexpr const char* assetsTreeName = "Assets";

        std::vector<VisibleRow> visibleRows;
        bool columns = false;
        TreeNode* renameCandidate = nullptr;
        TreeNode* pendingDropSource = nullptr;
        TreeNode* pendingDropTarget = nullptr;
        TreeNode* rangeAnchor = nullptr;
        TreeNode* dragSource = nullptr;
        TreeNode* scrollToNode = nullptr;
        bool rowPressed = false;
        bool topPadding = false;
        bool dragging = false;
        bool selectionSwapped = false;
        TreeNode* insertLineNode = nullptr;
        bool dropTargetHovered = false;
        bool moveOnDrop = false;
        bool manualPostUpdate = false;
        bool multiSelect = true;
        bool reorderEnabled = false;
        bool reorderDropPending = false;
        bool filterIncludesParents = false;
        bool reordering = false;
        float renameTimer = 0.0f;
        std::string filter;
        std::vector<TreeNode*> filteredNodes;
        std::vector<TreeNode*> selectedNodes;
        std::vector<TreeNode*> savedSelection;
        TreeNode* root = nullptr;
        std::string name;
        std::function<void(std::vector<std::string>)> onSelectionChanged;
        std::function<void(TreeNode* dragged, TreeNode* target)> onDrop;
        std::function<void(TreeNode*, int)> onReorder;
        std::function<void(std::map<TreeNode*, std::pair<TreeNode*, std::pair<int, int>>>)> onNodesMoved;
        std::function<void(TreeNode*)> onDragStart;
        std::function<void()> onAfterUpdate;
        // The row hovered this frame (the whole row in two-column mode), or null.
        TreeNode* hoveredNode = nullptr;

        // The node last clicked with the left button in any tree view.
        static TreeNode* lastClickedNode;

        // Creates the root (alias a new UUID text).
        TreeView();
        // Deletes the root and every node.
        ~TreeView();
        TreeView(const TreeView&) = delete;
        TreeView& operator=(const TreeView&) = delete;

        // Draws the tree inside the owner's window; once per frame.
        void update();
        // The drop delivery after all rows (owners with manualPostUpdate call it).
        void applyPendingDrop();
        // Clears the selection after a click into empty space of the tree's window.
        void handleEmptyClick(bool rowWasPressed);

        // Detaches the node, forgets every reference to it and its subtree, deletes them, filters again.
        void deleteNode(TreeNode* node);
        // Deletes every top-level node and forgets the selection.
        void clear();
        // Collapses every node below the root.
        void collapseAll();
        // Stores the filter and rebuilds the filtered list.
        void setFilter(std::string text);
        // The selection becomes the nodes of those aliases (unknown ones skipped); their ancestors open.
        void selectNodes(const std::vector<std::string>& aliases, bool notify);
        // Opens the node's ancestors below the root.
        void expandParents(TreeNode* node);
        // First node in pre-order from the root (root included) with the alias, or null.
        TreeNode* getNodeByAlias(const std::string& alias);
        // The same search from a start node.
        TreeNode* findNodeByAlias(const std::string& alias, TreeNode* start);
        // Pre-order search by name or alias from the node (recursive) or among its children.
        void findNodeRecursive(const std::string& key, TreeNode* node, TreeNode** result, bool byName, bool recursive);
        // Names from the top-level node down, joined by "/", continuing through hosting rows.
        static std::string getNodePath(TreeNode* node);
        // The segments between "/" and "\\" separators (adjacent separators give empty ones).
        static std::vector<std::string> splitPath(const std::string& path);
        // Descends one level per "/" or "\\" segment by exact name; null when a segment matches nothing.
        static TreeNode* findNodeByPath(const std::string& path, TreeNode* start);
        // The Shift range from a to b in the visible order.
        std::vector<TreeNode*> getNodesBetween(TreeNode* rootNode, TreeNode* a, TreeNode* b, const std::string& filterText,
                                               const std::vector<TreeNode*>& filtered);
        // Sets `checked` on every descendant / on every ancestor below the root.
        void setChildrenChecked(TreeNode* node, bool value);
        void setParentsChecked(TreeNode* node, bool value);
        // Re-parents the dragged node (or the selection) under the target, then filters again.
        void moveNodes(TreeNode* target, TreeNode* dragged, bool moveSelection);
        // Whether x comes before y in this tree's order ("Hierarchy": scene order, "Assets": name).
        bool compareNodes(TreeNode* x, TreeNode* y);
        // Sorts nodes by compareNodes (each node's sort key computed once).
        void sortNodes(std::vector<TreeNode*>& nodes);
        // Replaces onReorder.
        void setOnReorder(std::function<void(TreeNode*, int)> callback);

        // A weak reference that deferred actions hold instead of the tree.
        using Handle = std::weak_ptr<TreeView*>;
        Handle handle() const { return life; }
        // The tree behind the handle while it exists, else null.
        static TreeView* resolve(const Handle& handle);

        // Whether the node is in the selection (constant time).
        bool isSelected(TreeNode* node) const;
        // Forgets a node being destroyed: ends a drag that carries it and clears lastClickedNode.
        static void forgetDestroyedNode(TreeNode* node);

    private:
        // Draws a top-level node and its open subtree.
        void updateRecursive(TreeNode* top, bool& pressed);
        void drawRow(TreeNode* node, bool& open, bool& pressed);
        void handleDragSource(TreeNode* node);
        void handleReorderBands(TreeNode* node, const float rect[4]);
        void handleDropTarget(TreeNode* node, const float rect[4]);
        void handleClicks(TreeNode* node, const float rect[4]);
        void queueSelection(const std::vector<TreeNode*>& nodes);
        void syncSelectionSet();
        void rebuildFilterSet();
        void forgetSubtree(TreeNode* node);
        void runReorder(std::vector<TreeNode::Handle> selection, TreeNode::Handle target, bool atTop);
        void flushSkipped();
        // Ends this tree's drag; a swapped selection comes back.
        void endDrag();

        std::shared_ptr<TreeView*> life;
        std::unordered_set<TreeNode*> selectedSet;
        std::unordered_set<TreeNode*> filteredSet;
        float skippedHeight = 0.0f;
        float defaultRowStep = 0.0f;
        bool doubleClickedThisFrame = false;
    };
}
