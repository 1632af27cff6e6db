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
        // An immutable list; copies share it, so many nodes can hold one long list.
        template <typename T>
        class SharedList
        {
        public:
            using value_type = T;
            using const_iterator = typename std::vector<T>::const_iterator;
            using iterator = const_iterator;

            SharedList() = default;
            SharedList(std::vector<T> list) : items(std::make_shared<const std::vector<T>>(std::move(list))) {}
            SharedList(std::initializer_list<T> list) : SharedList(std::vector<T>(list)) {}
            // A list that outlives every copy (a static one): copies share it without counting references.
            static SharedList borrowed(const std::vector<T>& list)
            {
                SharedList shared;
                shared.items = std::shared_ptr<const std::vector<T>>(std::shared_ptr<const std::vector<T>>(), &list);
                return shared;
            }

            // The entries (an empty list when none was given).
            const std::vector<T>& list() const { return items ? *items : none(); }
            bool empty() const { return list().empty(); }
            std::size_t size() const { return list().size(); }
            const T& operator[](std::size_t index) const { return list()[index]; }
            const T& front() const { return list().front(); }
            const T& back() const { return list().back(); }
            const_iterator begin() const { return list().begin(); }
            const_iterator end() const { return list().end(); }

            friend bool operator==(const SharedList& a, const SharedList& b) { return a.list() == b.list(); }
            friend bool operator==(const SharedList& a, const std::vector<T>& b) { return a.list() == b; }
            friend bool operator==(const std::vector<T>& a, const SharedList& b) { return a == b.list(); }
            friend bool operator!=(const SharedList& a, const std::vector<T>& b) { return !(a == b); }

        private:
            static const std::vector<T>& none()
            {
                static const std::vector<T> empty;
                return empty;
            }
            std::shared_ptr<const std::vector<T>> items;
        };
        // Drop formats, popup items and popup icons: shared lists.
        using FormatList = SharedList<std::string>;
        using ItemList = SharedList<std::string>;
        using IconList = SharedList<Texture*>;

        // A weak reference that deferred actions hold instead of the node.
        using Handle = std::weak_ptr<TreeNode*>;

        // All members at their defaults, owned by the tree; the id is made on its first request.
        explicit TreeNode(TreeView* tree);
        // Deletes the subtree; ends a drag that carries this node.
        virtual ~TreeNode();
        TreeNode(const TreeNode&) = delete;
        TreeNode& operator=(const TreeNode&) = delete;

        // Plain nodes come from a per-thread list of freed node blocks (bounded), derived ones from the heap:
        // trees make and drop rows by the thousand.
        static void* operator new(std::size_t size);
        static void operator delete(void* block, std::size_t size);

        // Draws the row's trailing widgets; `open` is the row's tree-node result.
        virtual void update(bool open);

        TreeView* tree = nullptr;
        std::string name;
        std::string alias;
        std::uint64_t aliasHash = 0;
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
        ItemList popupItems;
        IconList popupIcons;
        FormatList supportedFormats;
        std::function<void(TreeNode*, int)> onPopupItem;
        std::function<void(TreeNode*, TreeNode*)> onDrop;
        std::function<bool(TreeNode*, std::string)> onRename;
        std::function<void(TreeNode*)> onDoubleClick;
        std::function<void(TreeNode*)> onPopup;
        std::function<void(TreeNode*, bool)> onCheck;

        // Callbacks that many rows share, kept by the rows' owner for as long as the rows live: a row that does not
        // set one of these kinds itself calls the shared one.
        struct SharedCallbacks
        {
            std::function<void(TreeNode*, int)> onPopupItem;
            std::function<void(TreeNode*, TreeNode*)> onDrop;
            std::function<bool(TreeNode*, std::string)> onRename;
            std::function<void(TreeNode*)> onPopup;
        };
        const SharedCallbacks* sharedCallbacks = nullptr;

        // The row's own callback of each kind, else the shared one (an empty function when neither is set).
        const std::function<void(TreeNode*, int)>& popupItemCallback() const
        {
            return onPopupItem || !sharedCallbacks ? onPopupItem : sharedCallbacks->onPopupItem;
        }
        const std::function<void(TreeNode*, TreeNode*)>& dropCallback() const
        {
            return onDrop || !sharedCallbacks ? onDrop : sharedCallbacks->onDrop;
        }
        const std::function<bool(TreeNode*, std::string)>& renameCallback() const
        {
            return onRename || !sharedCallbacks ? onRename : sharedCallbacks->onRename;
        }
        const std::function<void(TreeNode*)>& popupCallback() const
        {
            return onPopup || !sharedCallbacks ? onPopup : sharedCallbacks->onPopup;
        }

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
        // The row's widget id: a newId text made on the first request, then kept.
        const std::string& id() const
        {
            if (idText.empty())
                idText = newId();
            return idText;
        }

        // Each replaces one member.
        void setButtonText(std::string text);
        void setOnButtonClick(std::function<void(TreeNode*)> callback);
        void setSupportedFormats(FormatList formats);
        void setOnDrop(std::function<void(TreeNode*, TreeNode*)> callback);
        void setOnRename(std::function<bool(TreeNode*, std::string)> callback);
        void setOnPopup(std::function<void(TreeNode*)> callback);
        void setOnCheck(std::function<void(TreeNode*, bool)> callback);
        // Sets the popup items and the item callback together.
        void setPopupMenu(ItemList items, std::function<void(TreeNode*, int)> callback);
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
        mutable std::string idText;
    };
}
