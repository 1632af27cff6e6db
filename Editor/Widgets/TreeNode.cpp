/*
 * Implements one row of a tree: its memory, its place in the hierarchy, its in-place rename and
 * the widgets drawn after its label. Ownership runs downwards, as deleting a node deletes its
 * children, while the parent pointers lead up to the root and decide whether a row still counts as
 * part of its tree. The end of a rename is queued with a weak handle, and resolve turns that back
 * into a node only while the row is alive and attached. Freed row memory and random bytes for
 * identifiers are kept per thread, so neither needs a lock.
 */
#include "Widgets/TreeNode.h"

#include <pthread.h>

#include <array>
#include <cstddef>

#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include <gfx/imgui_impl_gfx.h>
#include <platform/Crypto.h>

#include "Assets/Texture.h"
#include "Core/Charset.h"
#include "Core/Hash.h"
#include "Shell/MainWindow.h"
#include "Widgets/UiReport.h"
#include "Widgets/TreeView.h"

namespace GX
{
    namespace
    {
        constexpr int kAllowItemOverlap = ImGuiTreeNodeFlags_AllowItemOverlap;
        static_assert(kAllowItemOverlap == 4, "tree-node overlap flag");

        // Bytes of the system's cryptographic random source, read a block at a time: one read
        // per 256 identifiers instead of one each.
        struct RandomBlock
        {
            std::array<unsigned char, 4096> bytes{};
            // Starts as fully used, so the first request on a thread triggers a read.
            std::size_t used = bytes.size();
        };
        thread_local RandomBlock randomBlock;

        // A forked child reads a fresh block instead of repeating its parent's identifiers.
        void dropRandomBlock() { randomBlock.used = randomBlock.bytes.size(); }

        const unsigned char* nextRandomBytes16()
        {
            // A static initializer runs once per process, so the hook is registered once however
            // many threads ask. Only the forking thread survives in the child and the hook runs on
            // it, so resetting that thread's block is enough.
            static const int forkHook = pthread_atfork(nullptr, nullptr, dropRandomBlock);
            (void)forkHook;
            // Each identifier takes 16 bytes: after 256 of them used is 4096, 4096 + 16 exceeds
            // the size, and the block is read anew.
            if (randomBlock.used + 16 > randomBlock.bytes.size())
            {
                platform::randomBytes(randomBlock.bytes.data(), randomBlock.bytes.size());
                randomBlock.used = 0;
            }
            const unsigned char* bytes = randomBlock.bytes.data() + randomBlock.used;
            randomBlock.used += 16;
            // Points into the block, so the bytes must be used before this thread's next refill;
            // newId formats them at once.
            return bytes;
        }
    }

    namespace
    {
        // Freed blocks of plain nodes, each holding the next one's address; at most `limit` are kept (none in
        // an address-sanitized build, so that it still sees every use of a freed node).
        struct FreeNodes
        {
#if defined(__SANITIZE_ADDRESS__)
            // With 0, operator delete puts no block on the list, so head stays null and operator
            // new goes to the heap as well.
            static constexpr std::size_t limit = 0;
#else
            static constexpr std::size_t limit = 8192;
#endif
            void* head = nullptr;
            std::size_t count = 0;

            ~FreeNodes()
            {
                while (head)
                {
                    // The link sits inside the block itself and has to be read before the block is
                    // freed.
                    void* next = *static_cast<void**>(head);
                    ::operator delete(head);
                    head = next;
                }
                // Nodes freed after this (at exit) go back to the heap.
                count = limit;
            }
        };
        thread_local FreeNodes freeNodes;
    }

    void* TreeNode::operator new(std::size_t size)
    {
        // Derived classes inherit this operator; one of a different size goes to the heap, since
        // the listed blocks fit exactly sizeof(TreeNode).
        if (size == sizeof(TreeNode) && freeNodes.head)
        {
            void* block = freeNodes.head;
            freeNodes.head = *static_cast<void**>(block);
            --freeNodes.count;
            return block;
        }
        return ::operator new(size);
    }

    void TreeNode::operator delete(void* block, std::size_t size)
    {
        if (!block)
            return;
        // The virtual destructor makes size that of the real object, even when a derived row is
        // deleted through a TreeNode pointer. With 8192 blocks already listed, the next one goes
        // back to the heap.
        if (size == sizeof(TreeNode) && freeNodes.count < FreeNodes::limit)
        {
            *static_cast<void**>(block) = freeNodes.head;
            freeNodes.head = block;
            ++freeNodes.count;
            return;
        }
        ::operator delete(block);
    }

    TreeNode::TreeNode(TreeView* owner) : tree(owner) {}

    TreeNode::~TreeNode()
    {
        // Handles expire first, so resolve cannot return this node while its children are being
        // deleted.
        life.reset();
        TreeView::forgetDestroyedNode(this);
        // Each child deletes its own subtree in turn. The parent's list is not touched here, so
        // whoever deletes a single row must also take it out of parent->children, or the parent
        // would delete it again.
        for (TreeNode* child : children)
            delete child;
        children.clear();
    }

    std::string TreeNode::newId()
    {
        return formatUUID(nextRandomBytes16());
    }

    void TreeNode::addChild(TreeNode* child)
    {
        if (!child)
            return;
        // From here on this node deletes the child, so the child must not stay in another node's
        // list. Its tree pointer remains as the constructor set it.
        children.push_back(child);
        child->parent = this;
    }

    std::string TreeNode::getPath()
    {
        return TreeView::getNodePath(this);
    }

    bool TreeNode::isInTree() const
    {
        if (!tree)
            return false;
        // Only parent pointers are followed, so the root itself passes, and removing a row from
        // children without clearing its parent does not change the answer.
        const TreeNode* node = this;
        while (node->parent)
            node = node->parent;
        return node == tree->root;
    }

    TreeNode* TreeNode::resolve(const Handle& handle)
    {
        const std::shared_ptr<TreeNode*> alive = handle.lock();
        if (!alive || !*alive || !(*alive)->isInTree())
            return nullptr;
        return *alive;
    }

    void TreeNode::collectExpandedChildren(std::vector<TreeNode*>& list)
    {
        // Depth first: with A expanded over A1 and A2, followed by B, the list gets A, A1, A2, B.
        // This node is not added and its own expanded flag is not consulted.
        for (TreeNode* child : children)
        {
            list.push_back(child);
            if (child->expanded)
                child->collectExpandedChildren(list);
        }
    }

    bool TreeNode::isSupportedFormat(const std::string& dragFormat, TreeView* sourceTree)
    {
        if (supportedFormats.empty())
            return false;
        // The two special entries count only in first place; further down they are compared as
        // plain text. This one accepts every format from the row's own tree, the next one every
        // format from a tree named Assets.
        if (supportedFormats[0] == "*." && sourceTree == tree)
            return true;
        if (supportedFormats[0] == "::Asset" && sourceTree && sourceTree->name == "Assets")
            return true;
        for (const std::string& entry : supportedFormats)
            if (entry == dragFormat)
                return true;
        return false;
    }

    void TreeNode::setEditMode(bool edit, bool cancel)
    {
        // Only a change of state counts: saved row flags are taken once and restored once.
        if (!editable || edit == editMode)
            return;
        editMode = edit;
        if (edit)
        {
            // The end of the edit puts these copies back, so changes made to either field during
            // the edit are lost.
            savedTreeNodeFlags = treeNodeFlags;
            savedFullWidth = fullWidth;
            editBuffer = name;
            treeNodeFlags = kAllowItemOverlap;
            fullWidth = false;
            return;
        }
        treeNodeFlags = savedTreeNodeFlags;
        fullWidth = savedFullWidth;
        // Taken before the new text goes in, since the deferred action needs the old name twice:
        // as the callback's argument and to undo a refused rename.
        const std::string previousName = name;
        if (!cancel && editBuffer != name)
            name = editBuffer;
        if (!renameCallback())
            return;
        // By the time this runs the row may be gone or its callback cleared, hence the handle and
        // the second check. A cancelled edit is queued too, with name unchanged.
        MainWindow::addDeferredAction([node = handle(), previousName]() {
            TreeNode* self = resolve(node);
            if (!self || !self->renameCallback())
                return;
            const std::string converted =
                Charset::convert(previousName.c_str(), Charset::CP_UTF8_, Charset::activeCodePage());
            // The callback finds the new name in self->name and gets the old one as its argument.
            // If it refuses a rename from a to b by returning false, a comes back.
            if (!self->renameCallback()(self, converted))
                self->name = previousName;
        });
    }

    bool TreeNode::beginPopup(const std::string& popupId)
    {
        // This popup opens only through the OpenPopup call in update. The other kind opens itself
        // on a click on the item submitted just before, which is the small button when one is
        // shown.
        if (showButton && popupOnButton)
            return ImGui::BeginPopup(popupId.c_str());
        return ImGui::BeginPopupContextItem(popupId.c_str(), popupMouseButton);
    }

    void TreeNode::update(bool /*open*/)
    {
        const std::string popupId = alias + "_popup";
        if (showButton)
        {
            ImGui::SameLine();
            // The last argument leaves text after ## out of the measure, as the button does with
            // its label. Text 12 wide with a padding of 4 gives 12 + 2 * 4 = 20.
            const ImVec2 textSize = ImGui::CalcTextSize(buttonText.c_str(), nullptr, true);
            const float width = textSize.x + ImGui::GetStyle().FramePadding.x * 2.0f;
            // Scoped by the node, so equal button texts on sibling rows stay apart.
            ImGui::PushID(alias.c_str());
            const bool pressed = ImGui::Button(buttonText.c_str(), ImVec2(width, 18.0f));
            ImGui::PopID();
            if (UiReport::enabled())
            {
                const ImVec2 min = ImGui::GetItemRectMin();
                const ImVec2 max = ImGui::GetItemRectMax();
                UiReport::markRect(std::string(ImGui::GetCurrentWindow()->RootWindow->Name) + "/" + name + "/button",
                                   min.x, min.y, max.x - min.x, max.y - min.y);
            }
            if (pressed)
            {
                // OpenPopup must stay outside the PushID scope above, because ImGui derives the
                // popup's id from the id stack and beginPopup looks it up without that scope. With
                // no menu items, the click goes to onButtonClick even when popupOnButton is set.
                if (popupOnButton && !popupItems.empty())
                    ImGui::OpenPopup(popupId.c_str());
                else if (onButtonClick)
                    onButtonClick(this);
            }
        }

        ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(8.0f, 4.0f));
        if (!popupItems.empty())
        {
            if (beginPopup(popupId))
            {
                // Order 0 puts the callback's content above the items and 1 below them; with other
                // values it is not called beside items.
                if (popupCallbackOrder == 0 && popupCallback())
                    popupCallback()(this);
                // Counts selectable items only: in Open, -, Delete the last one has index 1, which
                // is what the callback receives and which icon it uses.
                int index = 0;
                for (const std::string& item : popupItems)
                {
                    if (item == "-")
                    {
                        ImGui::Separator();
                        continue;
                    }
                    if (index < int(popupIcons.size()) && popupIcons[std::size_t(index)])
                    {
                        // The V coordinate runs from 1 down to 0, which flips the image
                        // vertically.
                        ImGui::Image(ImGui_ImplGfx_TextureId(popupIcons[std::size_t(index)]->handle), ImVec2(16, 16),
                                     ImVec2(0, 1), ImVec2(1, 0), ImVec4(1, 1, 1, 1), ImVec4(0, 0, 0, 0));
                        ImGui::SameLine();
                    }
                    ImGui::PushID(index);
                    const bool chosen = ImGui::Selectable(item.c_str(), index == selectedPopupItem);
                    if (UiReport::enabled())
                        UiReport::markItem((tree ? tree->name : std::string()) + " row menu/" + item);
                    // Runs inside the loop over popupItems, so the callback must not replace that
                    // list or delete this row directly; such work belongs in a deferred action.
                    if (chosen && popupItemCallback())
                        popupItemCallback()(this, index);
                    ImGui::PopID();
                    ++index;
                }
                if (popupCallbackOrder == 1 && popupCallback())
                    popupCallback()(this);
                ImGui::EndPopup();
            }
        }
        else if (popupCallback())
        {
            // Without items the callback supplies the whole content, and popupCallbackOrder plays
            // no part.
            if (beginPopup(popupId))
            {
                popupCallback()(this);
                ImGui::EndPopup();
            }
        }
        ImGui::PopStyleVar();

        if (editMode)
        {
            ImGui::SameLine();
            // Asks for focus every frame on behalf of the next widget, so no other widget may come
            // between this and the text field.
            ImGui::SetKeyboardFocusHere();
            ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(3.0f, 1.0f));
            ImGui::SetNextItemWidth(-FLT_MIN);
            const std::string label = "##" + alias + "_edit";
            ImGui::InputText(label.c_str(), &editBuffer);
            // Has to be read right after the field, as IsItemHovered refers to the last item. It
            // tells a click in the field, which keeps the edit going, from one elsewhere, which
            // accepts the text.
            const bool fieldHovered = ImGui::IsItemHovered();
            ImGui::PopStyleVar();
            // Tested first, so Escape wins when Enter is down as well.
            if (ImGui::IsKeyDown(ImGui::GetKeyIndex(ImGuiKey_Escape)))
                setEditMode(false, true);
            else if (ImGui::IsKeyDown(ImGui::GetKeyIndex(ImGuiKey_Enter)))
                setEditMode(false, false);
            else if (ImGui::IsMouseClicked(ImGuiMouseButton_Left) && !fieldHovered)
                setEditMode(false, false);
        }
    }

    void TreeNode::setButtonText(std::string text) { buttonText = std::move(text); }
    void TreeNode::setOnButtonClick(std::function<void(TreeNode*)> callback) { onButtonClick = std::move(callback); }
    void TreeNode::setSupportedFormats(FormatList formats) { supportedFormats = std::move(formats); }
    void TreeNode::setOnDrop(std::function<void(TreeNode*, TreeNode*)> callback) { onDrop = std::move(callback); }
    void TreeNode::setOnRename(std::function<bool(TreeNode*, std::string)> callback) { onRename = std::move(callback); }
    void TreeNode::setOnPopup(std::function<void(TreeNode*)> callback) { onPopup = std::move(callback); }
    void TreeNode::setOnCheck(std::function<void(TreeNode*, bool)> callback) { onCheck = std::move(callback); }

    void TreeNode::setPopupMenu(ItemList items, std::function<void(TreeNode*, int)> callback)
    {
        popupItems = std::move(items);
        // An empty callback here lets popupItemCallback fall back to the shared one.
        onPopupItem = std::move(callback);
    }

    void TreeNode::setShowButton(bool show)
    {
        showButton = show;
        // Worked out from popupOnButton at this moment and not from show, so popupOnButton has to
        // be set before this call.
        popupMouseButton = popupOnButton ? 0 : 1;
    }
}
