#pragma once

#include <any>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

namespace GX
{
    class TreeView;
    class Texture;

    // One row of an Editor tree: its texts, flags and callbacks. The tree view
    // draws the row's tree-node widget; update draws what follows the label
    // (the small button, the context popup, the rename field). Created with
    // new; a node owns its children and its user data.
    class TreeNode
    {
    public:
        // An immutable list of drop formats; copies share it, so many nodes can hold one long list.
        class FormatList
        {
        public:
            FormatList() = default;
            FormatList(std::vector<std::string> list)
                : items(std::make_shared<const std::vector<std::string>>(std::move(list))) {}
            FormatList(std::initializer_list<std::string> list) : FormatList(std::vector<std::string>(list)) {}

            // The entries (an empty list when none was given).
            const std::vector<std::string>& list() const { return items ? *items : none(); }
            bool empty() const { return list().empty(); }
            std::size_t size() const { return list().size(); }
            const std::string& operator[](std::size_t index) const { return list()[index]; }
            const std::string& front() const { return list().front(); }
            const std::string& back() const { return list().back(); }
            std::vector<std::string>::const_iterator begin() const { return list().begin(); }
            std::vector<std::string>::const_iterator end() const { return list().end(); }

        private:
            static const std::vector<std::string>& none()
            {
                static const std::vector<std::string> empty;
                return empty;
            }
            std::shared_ptr<const std::vector<std::string>> items;
        };

        // A weak reference that deferred actions hold instead of the node.
        using Handle = std::weak_ptr<TreeNode*>;

        // All members at their defaults, owned by the tree, id from newId.
        explicit TreeNode(TreeView* tree);
        // Deletes the subtree; ends a drag that carries this node.
        virtual ~TreeNode();
        TreeNode(const TreeNode&) = delete;
        TreeNode& operator=(const TreeNode&) = delete;

        // Draws the row's trailing widgets; `open` is the row's tree-node result.
        virtual void update(bool open);

        TreeView* tree = nullptr;
        std::string name;
        std::string alias;
        std::uint64_t aliasHash = 0;
        std::string id;
        TreeNode* parent = nullptr;
        std::vector<TreeNode*> children;
        bool expanded = false;
        bool isFolder = false;
        Texture* icon = nullptr;
        int treeNodeFlags = 0;
        bool fullWidth = true;
        bool alwaysExpandable = false;
        bool draggable = false;
        int popupMouseButton = 1;
        std::string format;
        int selectedPopupItem = -1;
        std::any userData;
        bool editMode = false;
        bool editable = true;
        bool checked = false;
        bool showCheckbox = false;
        bool propagateCheck = false;
        bool popupOnButton = true;
        bool customDraw = false;
        bool visible = true;
        bool hovered = false;
        glm::vec4 color = glm::vec4(1.0f);
        std::string typeName = "TreeNode";
        bool showButton = false;
        std::string buttonText = "...";
        std::function<void(TreeNode*)> onButtonClick;
        int savedTreeNodeFlags = 0;
        bool savedFullWidth = false;
        std::string editBuffer;
        int popupCallbackOrder = 1;
        std::vector<std::string> popupItems;
        std::vector<Texture*> popupIcons;
        FormatList supportedFormats;
        std::function<void(TreeNode*, int)> onPopupItem;
        std::function<void(TreeNode*, TreeNode*)> onDrop;
        std::function<bool(TreeNode*, std::string)> onRename;
        std::function<void(TreeNode*)> onDoubleClick;
        std::function<void(TreeNode*)> onPopup;
        std::function<void(TreeNode*, bool)> onCheck;

        // Appends the child and sets its parent (no detaching from a previous parent).
        void addChild(TreeNode* child);
        // The node's path in its tree (TreeView::getNodePath).
        std::string getPath();
        // Starts (edit) or ends the in-place rename; ending queues the deferred onRename call. No change of state, no effect.
        void setEditMode(bool edit, bool cancel);
        // Whether a node of `dragFormat` dragged from `sourceTree` may be dropped here.
        bool isSupportedFormat(const std::string& dragFormat, TreeView* sourceTree);
        // Appends the children in order, each expanded child followed by its own collected children.
        void collectExpandedChildren(std::vector<TreeNode*>& list);

        // A new random version-4 UUID text.
        static std::string newId();

        // Each replaces one member.
        void setButtonText(std::string text);
        void setOnButtonClick(std::function<void(TreeNode*)> callback);
        void setSupportedFormats(FormatList formats);
        void setOnDrop(std::function<void(TreeNode*, TreeNode*)> callback);
        void setOnRename(std::function<bool(TreeNode*, std::string)> callback);
        void setOnPopup(std::function<void(TreeNode*)> callback);
        void setOnCheck(std::function<void(TreeNode*, bool)> callback);
        // Sets the popup items and the item callback together.
        void setPopupMenu(std::vector<std::string> items, std::function<void(TreeNode*, int)> callback);
        // Shows the row button; the popup opens on the left button when the button opens it, else the right.
        void setShowButton(bool show);

        // A handle that stops resolving once the node is deleted (its shared cell is made on the first request).
        Handle handle() const
        {
            if (!life)
                life = std::make_shared<TreeNode*>(const_cast<TreeNode*>(this));
            return life;
        }
        // The node behind the handle while it is alive and still reachable from its tree's root, else null.
        static TreeNode* resolve(const Handle& handle);
        // Whether the node is reachable from its tree's root.
        bool isInTree() const;

        // Height of the row when last drawn (0 before); rows scrolled out of view use it.
        float drawnHeight = 0.0f;

    private:
        // Begins the row's popup by the button or context rule; true while it is open.
        bool beginPopup(const std::string& popupId);

        mutable std::shared_ptr<TreeNode*> life;
    };
}
