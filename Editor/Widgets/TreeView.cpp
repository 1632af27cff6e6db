/*
 * Draws a tree of rows with ImGui and turns mouse input on them into selection, renaming,
 * reordering and drops. On each update() the nodes below the root are walked with an explicit
 * stack, and drawRow either draws a row or just adds up its height when it lies outside the
 * window. Work that calls back or restructures the tree is mostly held until the walk is over:
 * drops wait in the pending fields for applyPendingDrop, while selection notices, double clicks
 * and reorders are queued as deferred actions that carry handles or aliases instead of raw
 * pointers. The selection and the filter matches each exist as an ordered vector plus a set for
 * quick lookup, and the set has to be refreshed after the vector changes. Before a node is
 * deleted, forgetSubtree must take it and its descendants out of these shared fields.
 */
#include "Widgets/TreeView.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>

#include <imgui.h>
#include <imgui_internal.h>

#include <gfx/imgui_impl_gfx.h>

#include "Assets/Texture.h"
#include "Core/Engine.h"
#include "Core/GameObject.h"
#include "Core/InputManager.h"
#include "Core/Time.h"
#include "Shell/MainWindow.h"
#include "Widgets/Property.h"
#include "Widgets/PropertyEditor.h"
#include "Widgets/UiReport.h"

namespace GX
{
    // Static, so all trees share this one pointer, and the click may have been in a different tree
    // from the one being updated. It is not owning; forgetSubtree and forgetDestroyedNode null it
    // when its node goes away.
    TreeNode* TreeView::lastClickedNode = nullptr;

    namespace
    {
        constexpr int kLeftCtrl = 224;
        constexpr int kLeftShift = 225;
        const ImU32 kInsertLineColor = IM_COL32(255, 255, 0, 255);

        // Changes A to Z only and leaves every other byte alone, so multi-byte characters survive
        // but accented letters still compare case-sensitively. The text is taken by value, so the
        // caller's string keeps its case.
        std::string lowerAscii(std::string text)
        {
            for (char& c : text)
                if (c >= 'A' && c <= 'Z')
                    c = char(c - 'A' + 'a');
            return text;
        }

        // Looks at direct children only. A node whose children are all hidden therefore gets no
        // arrow in drawRow, even though its child list is not empty.
        bool hasVisibleChild(const TreeNode* node)
        {
            for (const TreeNode* child : node->children)
                if (child->visible)
                    return true;
            return false;
        }

        // Calls f with every node below `node` (not `node` itself), in no particular order.
        template <typename F>
        void forEachDescendant(TreeNode* node, F f)
        {
            std::vector<TreeNode*> pending(node->children.begin(), node->children.end());
            while (!pending.empty())
            {
                TreeNode* current = pending.back();
                pending.pop_back();
                // f runs before the children of the node are read, so it must leave the node
                // alive; children it adds would be visited too.
                f(current);
                pending.insert(pending.end(), current->children.begin(), current->children.end());
            }
        }

        // A node counts as inside itself, so one call rules out both dropping a node on itself and
        // dropping it on its own descendant. A null node gives false.
        bool isInside(const TreeNode* node, const TreeNode* ancestor)
        {
            for (const TreeNode* p = node; p; p = p->parent)
                if (p == ancestor)
                    return true;
            return false;
        }

        // Only unlinks: the node stays allocated, keeps its subtree and its tree pointer, and the
        // caller must then attach it elsewhere or delete it. A node without a parent is left as it
        // is.
        void detach(TreeNode* node)
        {
            if (!node->parent)
                return;
            std::vector<TreeNode*>& siblings = node->parent->children;
            siblings.erase(std::remove(siblings.begin(), siblings.end(), node), siblings.end());
            node->parent = nullptr;
        }

        // Gives -1 both for a node without a parent and for one its parent does not list.
        int indexInParent(const TreeNode* node)
        {
            if (!node->parent)
                return -1;
            const std::vector<TreeNode*>& siblings = node->parent->children;
            const auto it = std::find(siblings.begin(), siblings.end(), node);
            return it == siblings.end() ? -1 : int(it - siblings.begin());
        }

        // Copies the texts, so the result stays usable in a deferred action even if the nodes are
        // gone by then.
        std::vector<std::string> aliasesOf(const std::vector<TreeNode*>& nodes)
        {
            std::vector<std::string> aliases;
            aliases.reserve(nodes.size());
            for (const TreeNode* node : nodes)
                aliases.push_back(node->alias);
            return aliases;
        }

        // The rows of an inspector continue through the row that hosts the inspector.
        TreeNode* hostRowOf(TreeNode* node)
        {
            // The type name is the only check before the static_cast, so a node carrying either of
            // these names has to be a Property.
            if (node->typeName != "Property" && node->typeName != "PropEditorHost")
                return nullptr;
            auto* property = static_cast<Property*>(node);
            return property->editor ? property->editor->hostNode : nullptr;
        }
    }

    // The shared pointer serves as a sign of life for the tree. Handles do not keep it alive, so
    // they expire as soon as the destructor resets it.
    TreeView::TreeView() : life(std::make_shared<TreeView*>(this))
    {
        // The root is never drawn as a row: update() starts at its children, and the upward walks
        // in this class stop when they reach it.
        root = new TreeNode(this);
        root->alias = TreeNode::newId();
    }

    // Null means the tree has been destroyed. Deferred actions must go through here instead of
    // capturing `this`, because they can run after the widget is gone.
    TreeView* TreeView::resolve(const Handle& handle)
    {
        const std::shared_ptr<TreeView*> alive = handle.lock();
        return alive ? *alive : nullptr;
    }

    TreeView::~TreeView()
    {
        // The order matters: handles expire first and root becomes null next, so whatever runs
        // during the deletion of the nodes finds no tree to resolve and no half-destroyed root.
        life.reset();
        TreeNode* doomed = root;
        root = nullptr;
        delete doomed;
    }

    bool TreeView::isSelected(TreeNode* node) const
    {
        return selectedSet.count(node) != 0;
    }

    // Must follow each change to selectedNodes, because isSelected reads only the set. update()
    // also calls it at the start, so a change made to the vector elsewhere shows up by the next
    // frame at the latest.
    void TreeView::syncSelectionSet()
    {
        selectedSet.clear();
        selectedSet.insert(selectedNodes.begin(), selectedNodes.end());
    }

    void TreeView::rebuildFilterSet()
    {
        filteredSet.clear();
        filteredSet.insert(filteredNodes.begin(), filteredNodes.end());
    }

    // Clears the references that outlive a single tree's bookkeeping: the shared last click, the
    // drag state of the node's own tree and ImGui's drag payload. It reads node->tree, so it has
    // to run while that pointer is still valid.
    void TreeView::forgetDestroyedNode(TreeNode* node)
    {
        if (lastClickedNode == node)
            lastClickedNode = nullptr;
        if (node->tree && node->tree->dragSource == node)
        {
            node->tree->dragSource = nullptr;
            node->tree->dragging = false;
        }
        // Nodes can be destroyed when no ImGui context exists, for example at shutdown, and then
        // there is no payload to look at.
        ImGuiContext* context = ImGui::GetCurrentContext();
        if (!context || !context->DragDropActive)
            return;
        const ImGuiPayload& payload = context->DragDropPayload;
        // The payload bytes are a raw TreeNode pointer, so type and size are checked before they
        // are read as one. Left in place, the payload would hand a dangling pointer to the next
        // drop target.
        if (payload.IsDataType(payloadType) && payload.DataSize == int(sizeof(TreeNode*)) &&
            *static_cast<TreeNode* const*>(payload.Data) == node)
            ImGui::ClearDragDrop();
    }

    // Replaces the run of skipped rows by one empty item. ImGui adds the vertical item spacing
    // after any item, so that spacing is taken off first: three skipped rows of 20 with a spacing
    // of 4 need a Dummy of 56, which moves the cursor by 60. It must run before anything is drawn
    // at the cursor, or that item would land too high.
    void TreeView::flushSkipped()
    {
        if (skippedHeight <= 0.0f)
            return;
        ImGui::Dummy(ImVec2(0.0f, skippedHeight - ImGui::GetStyle().ItemSpacing.y));
        skippedHeight = 0.0f;
    }

    void TreeView::update()
    {
        visibleRows.clear();
        hoveredNode = nullptr;
        syncSelectionSet();
        if (topPadding)
            ImGui::Dummy(ImVec2(0.0f, 2.0f));

        ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(5.0f, 2.0f));
        // Indexing with the size read again on each turn copes with top-level nodes being added
        // while a row is drawn, which would invalidate an iterator.
        for (std::size_t i = 0; i < root->children.size(); ++i)
            updateRecursive(root->children[i], rowPressed);
        // Rows skipped at the end of the tree still need their height in the window's content,
        // otherwise the scroll range would stop at the last drawn row.
        flushSkipped();
        ImGui::PopStyleVar();

        // Measures the time since the last plain click for the slow second click that starts a
        // rename. Growth stops once 4 seconds are reached, far beyond the 1.2 that drawRow still
        // accepts.
        if (renameCandidate && renameTimer < 4.0f)
            renameTimer += Time::deltaTime;

        // Drops come first, while the selection is still the dragged one. handleEmptyClick needs
        // dropTargetHovered and rowPressed as the rows left them, so both are reset only after it.
        // With manualPostUpdate set none of this happens here, and a drop stays pending until
        // other code applies it.
        if (!manualPostUpdate)
        {
            applyPendingDrop();
            handleEmptyClick(rowPressed);
            dropTargetHovered = false;
            if (onAfterUpdate)
                onAfterUpdate();
            if (ImGui::IsMouseReleased(ImGuiMouseButton_Left))
                rowPressed = false;
        }
    }

    // Draws one top-level node and whatever is open below it, in display order. `pressed` is only
    // ever set to true here, and the caller decides when to reset it.
    void TreeView::updateRecursive(TreeNode* top, bool& pressed)
    {
        // A work list of open rows (no recursion): each frame walks one node's children.
        struct Frame
        {
            TreeNode* node;
            std::size_t next;
            bool pop;
        };
        std::vector<Frame> stack;
        auto visit = [&](TreeNode* node) {
            // A hidden node takes its whole subtree with it, since nothing is pushed for its
            // children.
            if (!node->visible)
                return;
            if (!filter.empty() && !filteredSet.count(node))
            {
                // A row that fails the filter is not drawn, but its children are still examined,
                // even if it is collapsed. No tree scope was opened for it, hence pop is false,
                // and a matching descendant appears at the indent of the nearest drawn ancestor.
                stack.push_back({node, 0, false});
                return;
            }
            if (node->customDraw)
            {
                // A custom row draws itself at the cursor, so the skipped height has to be laid
                // out first. Its children are not walked here.
                flushSkipped();
                node->update(false);
                return;
            }
            bool open = false;
            drawRow(node, open, pressed);
            // Whenever drawRow reports open it has left one ImGui tree scope pushed, whether the
            // row was drawn or skipped. The frame records that one TreePop is owed once the
            // children are done.
            if (open)
                stack.push_back({node, 0, true});
        };
        visit(top);
        while (!stack.empty())
        {
            Frame& frame = stack.back();
            if (frame.next >= frame.node->children.size())
            {
                // `frame` refers to the element that pop_back destroys, so the flag is copied out
                // beforehand.
                const bool pop = frame.pop;
                stack.pop_back();
                if (pop)
                {
                    flushSkipped();
                    ImGui::TreePop();
                }
                continue;
            }
            // visit may push onto the stack and reallocate it. The index is therefore advanced
            // before the call, and `frame` must not be used after it.
            visit(frame.node->children[frame.next++]);
        }
    }

    // Sets `open` when the children should follow, and `pressed` when the left button is down over
    // the row. The order inside is strict, because many ImGui queries refer to the last submitted
    // item.
    void TreeView::drawRow(TreeNode* node, bool& open, bool& pressed)
    {
        ImGuiWindow* window = ImGui::GetCurrentWindow();
        const ImGuiStyle& style = ImGui::GetStyle();

        // A row outside the window only takes its height (plain trees have rows of one height; rows of a
        // two-column tree are skipped once drawn, by the height they took then).
        const float step = node->drawnHeight > 0.0f ? node->drawnHeight : defaultRowStep;
        const bool heightKnown = !columns || node->drawnHeight > 0.0f;
        // These rows must be drawn even when off screen: scrolling needs the item's position,
        // ImGui needs the drag source submitted during the drag, and insertLineNode is only reset
        // by drawing it.
        if (heightKnown && step > 0.0f && node != scrollToNode && node != dragSource && node != insertLineNode &&
            !node->editMode)
        {
            // The cursor does not move for skipped rows, so their sum is added. With the cursor at
            // 100, 40 already skipped and a step of 20, the row spans 140 to 160; if the clip
            // rectangle starts at 170 it is skipped and the sum becomes 60.
            const float rowTop = window->DC.CursorPos.y + skippedHeight;
            if (rowTop + step < window->ClipRect.Min.y || rowTop > window->ClipRect.Max.y)
            {
                skippedHeight += step;
                node->hovered = false;
                open = node->expanded && !node->children.empty();
                // Gives the children the same indent and ID scope they would have under a drawn
                // parent, so their ImGui IDs do not change as the parent scrolls out of view.
                if (open)
                    ImGui::TreePush(node->alias.c_str());
                return;
            }
        }
        flushSkipped();
        const float startY = window->DC.CursorPos.y;

        const bool expandable = node->alwaysExpandable || hasVisibleChild(node);
        int flags = ImGuiTreeNodeFlags_OpenOnDoubleClick | ImGuiTreeNodeFlags_OpenOnArrow;
        if (!expandable)
            flags |= ImGuiTreeNodeFlags_Leaf;
        if (columns || node->fullWidth)
            flags |= ImGuiTreeNodeFlags_SpanAvailWidth;
        flags |= node->treeNodeFlags;
        if (isSelected(node) && !node->editMode)
            flags |= ImGuiTreeNodeFlags_Selected;

        // handleReorderBands sets this node after its row has passed this point, so the line
        // appears on the following draw. Since it is cleared here, the line vanishes unless the
        // mouse keeps setting it.
        if (node == insertLineNode)
        {
            const ImVec2 at = window->DC.CursorPos;
            window->DrawList->AddLine(ImVec2(at.x, at.y - 1.0f), ImVec2(window->WorkRect.Max.x, at.y - 1.0f),
                                      kInsertLineColor);
            insertLineNode = nullptr;
        }

        const bool twoColumns = columns && !node->fullWidth;
        bool tableBegun = false;
        if (twoColumns)
        {
            const std::string tableId = node->alias + "_columns";
            // Each row is a table of its own, told apart by the alias. BeginTable can return
            // false, and then neither TableNextColumn nor EndTable may be called, which is why the
            // result is kept.
            tableBegun = ImGui::BeginTable(tableId.c_str(), 2, ImGuiTableFlags_Resizable | ImGuiTableFlags_Reorderable);
            if (tableBegun)
                ImGui::TableNextColumn();
        }

        if (node->showCheckbox)
        {
            const std::string label = "##" + node->alias + "_checkbox";
            if (ImGui::Checkbox(label.c_str(), &node->checked))
            {
                if (node->propagateCheck)
                {
                    // Checking a node also checks its ancestors, while unchecking leaves them as
                    // they are. Descendants take the new value either way. onCheck is then called
                    // once, for the clicked node, and not for those changed along with it.
                    if (node->checked && node->parent != root)
                        setParentsChecked(node, true);
                    setChildrenChecked(node, node->checked);
                }
                if (node->onCheck)
                    node->onCheck(node, node->checked);
            }
            if (UiReport::enabled())
                UiReport::markItem(std::string(ImGui::GetCurrentWindow()->RootWindow->Name) + "/" + node->name +
                                   "/check box");
            ImGui::SameLine();
        }

        if (node->icon)
        {
            // The texture coordinates run from (0,1) to (1,0), which flips the image vertically.
            ImGui::Image(ImGui_ImplGfx_TextureId(node->icon->handle), ImVec2(16.0f, 16.0f), ImVec2(0.0f, 1.0f),
                         ImVec2(1.0f, 0.0f), ImVec4(1, 1, 1, 1), ImVec4(0, 0, 0, 0));
            ImGui::SameLine();
        }

        // node->expanded is the real state and overrides what ImGui remembers, so code such as
        // collapseAll or expandParents takes effect simply by writing the field.
        ImGui::SetNextItemOpen(node->expanded);
        ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(node->color.r, node->color.g, node->color.b, node->color.a));
        // The alias serves as ID, so renaming a node does not make ImGui treat it as a new item.
        // Passing the name through "%s" keeps a percent sign in it from being read as a format.
        open = ImGui::TreeNodeEx(node->alias.c_str(), flags, "%s", node->editMode ? "" : node->name.c_str());
        ImGui::PopStyleColor();
        const bool toggled = ImGui::IsItemToggledOpen();

        if (node == scrollToNode)
        {
            // 0.5 centres the row vertically. Clearing the request makes it a single jump;
            // otherwise the user could not scroll away.
            ImGui::SetScrollHereY(0.5f);
            scrollToNode = nullptr;
        }
        node->hovered = ImGui::IsItemHovered();
        bool rowHovered = node->hovered;

        // Order is left, top, right, bottom. The helpers called below rely on this layout.
        float rect[4] = {ImGui::GetItemRectMin().x, ImGui::GetItemRectMin().y, ImGui::GetItemRectMax().x,
                         ImGui::GetItemRectMax().y};
        // Rows can reach this point while off screen, for example as drag source, so the overlap
        // is tested again before the row is listed as visible.
        if (rect[2] >= window->ClipRect.Min.x && rect[0] <= window->ClipRect.Max.x &&
            rect[3] >= window->ClipRect.Min.y && rect[1] <= window->ClipRect.Max.y)
        {
            VisibleRow row;
            row.node = node;
            std::copy(rect, rect + 4, row.rect);
            visibleRows.push_back(row);
            if (UiReport::enabled())
                UiReport::markRect(std::string(window->RootWindow->Name) + "/" + node->name, rect[0], rect[1],
                                   rect[2] - rect[0], rect[3] - rect[1]);
        }
        // Stretches the row to the window's right side so that drops and reorder bands also work
        // beside a short label. A window at x 100 with width 300 and no scroll gives 392.
        if (columns)
            rect[2] = window->Pos.x + window->Size.x - 8.0f - window->Scroll.x;

        // Must come before any other item is submitted, because BeginDragDropSource attaches to
        // the last item, which is still the tree row.
        if (node->draggable)
            handleDragSource(node);
        if (reorderEnabled && dragging)
            handleReorderBands(node, rect);
        if (tableBegun)
            ImGui::TableNextColumn();
        // Without copying the click into the node, the next SetNextItemOpen would restore the old
        // state and undo it.
        if (toggled)
            node->expanded = !node->expanded;

        // If a table was begun, its second column is current at this point, so what the node
        // submits lands there.
        node->update(open);

        if (twoColumns)
        {
            // Without a table, the scope opened by TreeNodeEx simply stays pushed. In both cases
            // exactly one scope is left for an open row, which updateRecursive pops.
            if (tableBegun)
            {
                // The row's tree scope ends inside its table; its children continue in one of their own.
                if (open)
                    ImGui::TreePop();
                ImGui::EndTable();
                if (open)
                    ImGui::TreePush(node->alias.c_str());
            }
            // The second column can be taller than the label. The combined rectangle is registered
            // as an item of its own, so the hover test covers both columns, even where widgets of
            // the row lie on top.
            rect[3] = std::max(rect[3], ImGui::GetItemRectMax().y);
            const ImRect full(ImVec2(rect[0], rect[1]), ImVec2(rect[2], rect[3]));
            ImGui::ItemAdd(full, window->GetID(node->id().c_str()));
            rowHovered = ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenOverlapped);
        }

        if (rowHovered)
            hoveredNode = node;
        if (!node->supportedFormats.empty())
            handleDropTarget(node, rect);

        // Clicks.
        ImGuiIO& io = ImGui::GetIO();
        // Decides whether a click belongs to the row itself. The arrow is judged by where the
        // button went down, not where it was released: with a font size of 13 and a padding of 5,
        // presses within 23 pixels of the left edge only toggle. Rows without an arrow accept the
        // whole width.
        auto counts = [&](int button) {
            if (!rowHovered || dropTargetHovered || dragging)
                return false;
            if (expandable && io.MouseClickedPos[button].x - rect[0] <= ImGui::GetFontSize() + style.FramePadding.x * 2.0f)
                return false;
            return true;
        };
        // A right click on a row that is already selected changes nothing, so a multiple selection
        // survives it.
        if (ImGui::IsMouseReleased(ImGuiMouseButton_Right) && counts(ImGuiMouseButton_Right) && !isSelected(node))
            selectNodes({node->alias}, true);
        // Remembered until the release, so that a press on a row that ends over empty space does
        // not clear the selection in handleEmptyClick.
        if (ImGui::IsMouseDown(ImGuiMouseButton_Left) && rowHovered && !dropTargetHovered && !dragging)
            pressed = true;
        bool doubleClicked = false;
        if (ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left) && counts(ImGuiMouseButton_Left))
        {
            doubleClicked = true;
            renameCandidate = nullptr;
            renameTimer = 0.0f;
            // The callback may change or delete nodes, which would upset the walk in progress. The
            // handle is resolved again when the action runs, since the node may be gone by then.
            MainWindow::addDeferredAction([handle = node->handle()]() {
                if (TreeNode* target = TreeNode::resolve(handle); target && target->onDoubleClick)
                    target->onDoubleClick(target);
            });
        }
        if (ImGui::IsMouseReleased(ImGuiMouseButton_Left) && counts(ImGuiMouseButton_Left))
        {
            lastClickedNode = node;
            const bool ctrl = InputManager::getKey(kLeftCtrl);
            const bool shift = InputManager::getKey(kLeftShift);
            // Toggles this row within the selection and leaves rangeAnchor alone. The vector and
            // set change at once, so rows drawn later in this frame already show it, while
            // listeners hear of it through the queued action.
            if (multiSelect && ctrl)
            {
                const auto it = std::find(selectedNodes.begin(), selectedNodes.end(), node);
                if (it != selectedNodes.end())
                    selectedNodes.erase(it);
                else
                    selectedNodes.push_back(node);
                sortNodes(selectedNodes);
                syncSelectionSet();
                queueSelection(selectedNodes);
            }
            else if (multiSelect && shift)
            {
                // Without an earlier plain click there is no start for a range, and a shift click
                // does nothing. The anchor is kept, so further shift clicks span new ranges from
                // the same row.
                if (rangeAnchor)
                {
                    selectedNodes = getNodesBetween(root, rangeAnchor, node, filter, filteredNodes);
                    sortNodes(selectedNodes);
                    syncSelectionSet();
                    queueSelection(selectedNodes);
                }
            }
            else
            {
                selectedNodes = {node};
                syncSelectionSet();
                rangeAnchor = node;
                queueSelection(selectedNodes);
                if (!doubleClicked)
                {
                    // A second click on the same row starts the rename only if it comes between
                    // 0.4 and 1.2 seconds after the previous one. A click after 0.6 seconds opens
                    // the editor; one after 0.2 or 1.5 seconds only restarts the timer and leaves
                    // the row as candidate.
                    if (renameCandidate == node && renameTimer > 0.4f && renameTimer < 1.2f)
                    {
                        node->setEditMode(true, false);
                        renameCandidate = nullptr;
                    }
                    else if (renameCandidate != node)
                        renameCandidate = node;
                }
                renameTimer = 0.0f;
            }
        }

        // The cursor already includes the item spacing, so this is the full step to the next row,
        // as flushSkipped expects. Two-column rows vary in height and therefore do not feed the
        // shared default.
        const float height = window->DC.CursorPos.y - startY;
        if (height > 0.0f)
        {
            node->drawnHeight = height;
            if (!twoColumns)
                defaultRowStep = height;
        }
    }

    // Runs selectNodes later with notification. Only aliases travel, so a node deleted in the
    // meantime is just not found, and a destroyed tree makes the action do nothing.
    void TreeView::queueSelection(const std::vector<TreeNode*>& nodes)
    {
        MainWindow::addDeferredAction([tree = handle(), aliases = aliasesOf(nodes)]() {
            if (TreeView* self = resolve(tree))
                self->selectNodes(aliases, true);
        });
    }

    void TreeView::handleDragSource(TreeNode* node)
    {
        if (!ImGui::BeginDragDropSource(ImGuiDragDropFlags_SourceNoDisableHover))
            return;
        TreeNode* carried = node;
        // ImGui copies the bytes of the pointer, so handing over the address of a local is fine.
        // The value is the node's address, not the node.
        ImGui::SetDragDropPayload(payloadType, &carried, sizeof carried);
        ImGui::TextUnformatted("...");
        ImGui::EndDragDropSource();
        // ImGui gets here on each frame of the drag, but what follows must happen only once, at
        // its start.
        if (dragging)
            return;
        dragSource = node;
        dragging = true;
        sortNodes(selectedNodes);
        if (onDragStart)
            onDragStart(node);
        // Dragging an unselected row makes it the whole selection for the time of the drag, so
        // that the drop code can always work on selectedNodes. endDrag puts the saved selection
        // back.
        if (!isSelected(node))
        {
            selectionSwapped = true;
            savedSelection = selectedNodes;
            selectedNodes = {node};
        }
        syncSelectionSet();
    }

    // Handles the narrow gaps between rows, where a release means insertion rather than a drop
    // onto a row.
    void TreeView::handleReorderBands(TreeNode* node, const float rect[4])
    {
        // During a drag the pressed row is the active item and would normally block the hover
        // test, hence the extra flag.
        if (!ImGui::IsWindowHovered(ImGuiHoveredFlags_AllowWhenBlockedByActiveItem | ImGuiHoveredFlags_ChildWindows))
            return;
        const ImVec2 mouse = ImGui::GetMousePos();
        if (mouse.x < rect[0] || mouse.x > rect[2])
            return;
        // On release the reorder is queued with the selection as it is now.
        auto queueOnRelease = [&](bool atTop) {
            if (!ImGui::IsMouseReleased(ImGuiMouseButton_Left))
                return;
            // Keeps applyPendingDrop from also treating this release as a drop onto a row;
            // runReorder clears it. The selection is captured now because endDrag may restore the
            // saved one before the action runs.
            reorderDropPending = true;
            std::vector<TreeNode::Handle> selection;
            for (TreeNode* selected : selectedNodes)
                selection.push_back(selected->handle());
            MainWindow::addDeferredAction([tree = handle(), selection, target = node->handle(), atTop]() {
                if (TreeView* self = resolve(tree))
                    self->runReorder(selection, target, atTop);
            });
        };
        // Only the first top-level row has a band above it. If that row spans 100 to 120, a mouse
        // between 90 and 100 inserts before it, and one between 119 and 124 inserts after it, as
        // for any other row.
        if (!root->children.empty() && root->children.front() == node && mouse.y < rect[1] && mouse.y > rect[1] - 10.0f)
        {
            insertLineNode = node;
            queueOnRelease(true);
        }
        else if (mouse.y > rect[3] - 1.0f && mouse.y < rect[3] + 4.0f)
        {
            ImGui::GetWindowDrawList()->AddLine(ImVec2(rect[0], rect[3] + 1.0f), ImVec2(rect[2], rect[3] + 1.0f),
                                                kInsertLineColor);
            queueOnRelease(false);
        }
    }

    // Moves the captured rows next to the target, keeping their order. Handles that no longer
    // resolve are dropped, and if the target itself is gone nothing moves, but the drag state is
    // still cleaned up.
    void TreeView::runReorder(std::vector<TreeNode::Handle> selection, TreeNode::Handle targetHandle, bool atTop)
    {
        std::vector<TreeNode*> captured;
        for (const TreeNode::Handle& handle : selection)
            if (TreeNode* node = TreeNode::resolve(handle))
                captured.push_back(node);
        std::vector<TreeNode*> set = captured;
        // If the dragged row is not among the captured ones, it alone is moved.
        if (dragSource && std::find(set.begin(), set.end(), dragSource) == set.end())
        {
            if (set.empty())
                set.push_back(dragSource);
            else
                set = {dragSource};
        }

        TreeNode* target = TreeNode::resolve(targetHandle);
        // Maps each node to its old parent and a pair of old and new index. The new index stays -1
        // for nodes that are passed over, so a row moved from place 2 to the front ends with {2,
        // 0}.
        std::map<TreeNode*, std::pair<TreeNode*, std::pair<int, int>>> moved;
        for (TreeNode* node : set)
            moved[node] = {node->parent, {indexInParent(node), -1}};

        if (target && std::find(set.begin(), set.end(), target) == set.end())
        {
            reordering = true;
            TreeNode* anchor = target;
            bool asFirstChildren = false;
            // Below an expanded row the gap lies between it and its first child, so the moved rows
            // become its first children instead of its next siblings.
            if (!atTop && !target->children.empty() && target->expanded)
            {
                anchor = target->children.front();
                asFirstChildren = true;
            }
            TreeNode* newParent = atTop ? target->parent : anchor->parent;
            int k = 0;
            for (TreeNode* node : set)
            {
                if (node->tree != target->tree || !newParent)
                    continue;
                // Putting a node below itself would cut the branch off as a loop. With atTop the
                // new parent is the root, which lies inside no row, so the test is not needed.
                if (!atTop && isInside(anchor, node))
                    continue;
                // Both callbacks run before the node is detached, so they still see it under its
                // old parent. A move within the same parent triggers neither.
                if (node->parent != newParent)
                {
                    if (const auto& onParentDrop = newParent->dropCallback())
                        onParentDrop(newParent, node);
                    if (onDrop)
                        onDrop(node, newParent);
                    detach(node);
                    newParent->addChild(node);
                }
                std::vector<TreeNode*>& siblings = newParent->children;
                int index = 0;
                if (atTop || asFirstChildren)
                    index = k;
                else
                {
                    const int anchorIndex = indexInParent(anchor);
                    const int own = indexInParent(node);
                    // k counts the rows already placed, so each one lands after the previous.
                    // Taking a node out from before the anchor shifts the anchor down by one,
                    // hence the correction: in A B C D, moving B behind C gives 2 + 0 + 1 = 3,
                    // minus 1 is 2, and after B is erased the insert yields A C B D.
                    index = anchorIndex + k + 1;
                    if (own < anchorIndex)
                        --index;
                }
                siblings.erase(std::remove(siblings.begin(), siblings.end(), node), siblings.end());
                index = std::clamp(index, 0, int(siblings.size()));
                siblings.insert(siblings.begin() + index, node);
                ++k;
                if (onReorder)
                    onReorder(node, index);
                moved[node].second.second = index;
            }
            reordering = false;
            // Called once for the whole batch, after onReorder has reported the single moves and
            // after `reordering` is false again.
            if (onNodesMoved)
                onNodesMoved(moved);
        }
        reorderDropPending = false;
        dragSource = nullptr;
        // Selects by the captured rows, not by `set`, and without notifying listeners.
        selectNodes(aliasesOf(captured), false);
    }

    // Only records the drop, since rows are still being drawn; applyPendingDrop acts on it after
    // the walk. The format is checked there as well, not here.
    void TreeView::handleDropTarget(TreeNode* node, const float rect[4])
    {
        const std::string targetId = "##" + node->alias + "_dnd_target";
        const ImRect bb(ImVec2(rect[0], rect[1]), ImVec2(rect[2], rect[3]));
        if (!ImGui::BeginDragDropTargetCustom(bb, ImGui::GetID(targetId.c_str())))
            return;
        // Already true while a drag hovers over the row, before any release, and thereby stops the
        // row from treating the release as a click.
        dropTargetHovered = true;
        if (const ImGuiPayload* payload = ImGui::AcceptDragDropPayload(payloadType))
        {
            // The first target to accept the drop keeps it; later ones in the same frame are
            // ignored.
            if (!pendingDropTarget && payload->DataSize == int(sizeof(TreeNode*)))
            {
                pendingDropSource = *static_cast<TreeNode* const*>(payload->Data);
                pendingDropTarget = node;
            }
        }
        ImGui::EndDragDropTarget();
    }

    void TreeView::applyPendingDrop()
    {
        if (pendingDropSource && pendingDropTarget && !reorderDropPending)
        {
            // Either callback may delete the target or the dragged node, so both are looked up
            // again through their handles after each call, and the raw pointers must not be
            // trusted in between.
            const TreeNode::Handle targetHandle = pendingDropTarget->handle();
            const TreeNode::Handle draggedHandle = pendingDropSource->handle();
            TreeNode* target = pendingDropTarget;
            TreeNode* dragged = pendingDropSource;
            pendingDropSource = pendingDropTarget = nullptr;
            if (target->isSupportedFormat(dragged->format, dragged->tree))
            {
                if (const auto& onTargetDrop = target->dropCallback())
                    onTargetDrop(target, dragged);
                target = TreeNode::resolve(targetHandle);
                dragged = TreeNode::resolve(draggedHandle);
                if (target && dragged && onDrop)
                    onDrop(dragged, target);
                target = TreeNode::resolve(targetHandle);
                dragged = TreeNode::resolve(draggedHandle);
            }
            if (moveOnDrop && target && dragged)
                moveNodes(target, dragged, true);
        }
        pendingDropSource = pendingDropTarget = nullptr;
        // Has to come after moveNodes, which moves selectedNodes: endDrag may bring back the
        // selection from before the drag.
        if (ImGui::IsMouseReleased(ImGuiMouseButton_Left) && dragging)
            endDrag();
    }

    // Leaves dragSource set, because a queued runReorder still reads it and clears it afterwards.
    void TreeView::endDrag()
    {
        dragging = false;
        if (!selectionSwapped)
            return;
        selectionSwapped = false;
        selectedNodes = savedSelection;
        savedSelection.clear();
        syncSelectionSet();
    }

    // Clears the selection on a left release over empty space. Any hovered item, a drop, a press
    // that touched a row, an open rename or a held Ctrl or Shift key prevents it.
    void TreeView::handleEmptyClick(bool rowWasPressed)
    {
        if (!ImGui::IsMouseReleased(ImGuiMouseButton_Left) || !ImGui::IsWindowHovered(ImGuiHoveredFlags_ChildWindows))
            return;
        if (ImGui::IsAnyItemHovered() || GImGui->HoveredIdPreviousFrame != 0 || dropTargetHovered || rowWasPressed)
            return;
        for (const TreeNode* node : selectedNodes)
            if (node->editMode)
                return;
        if (InputManager::getKey(kLeftCtrl) || InputManager::getKey(kLeftShift))
            return;
        selectNodes({}, true);
        renameCandidate = nullptr;
        renameTimer = 0.0f;
    }

    // Needs the subtree intact, as it collects the descendants through the child lists; call it
    // before deleting anything. It frees nothing itself.
    void TreeView::forgetSubtree(TreeNode* node)
    {
        std::unordered_set<TreeNode*> doomed = {node};
        forEachDescendant(node, [&](TreeNode* current) { doomed.insert(current); });
        auto drop = [&](std::vector<TreeNode*>& list) {
            list.erase(std::remove_if(list.begin(), list.end(), [&](TreeNode* n) { return doomed.count(n) != 0; }),
                       list.end());
        };
        drop(selectedNodes);
        drop(savedSelection);
        drop(filteredNodes);
        syncSelectionSet();
        rebuildFilterSet();
        for (TreeNode** member : {&lastClickedNode, &rangeAnchor, &renameCandidate, &scrollToNode, &pendingDropTarget,
                                  &pendingDropSource, &insertLineNode})
            if (*member && doomed.count(*member))
                *member = nullptr;
        if (dragSource && doomed.count(dragSource))
        {
            // savedSelection has already been pruned above, so the selection endDrag restores
            // contains none of the doomed nodes.
            dragSource = nullptr;
            endDrag();
        }
    }

    void TreeView::deleteNode(TreeNode* node)
    {
        if (!node || node == root)
            return;
        // Unlink, forget, delete, in this order: the parent must not list a dead child, and
        // forgetSubtree must read the nodes while they exist. Setting the same filter again then
        // rebuilds the matches.
        detach(node);
        forgetSubtree(node);
        delete node;
        setFilter(filter);
    }

    void TreeView::clear()
    {
        // All children are forgotten while still linked. They are then swapped out of the root, so
        // the tree already looks empty while they are destroyed.
        for (TreeNode* child : root->children)
            forgetSubtree(child);
        std::vector<TreeNode*> children;
        children.swap(root->children);
        for (TreeNode* child : children)
            delete child;
        setFilter(filter);
        // Clears the selection without calling onSelectionChanged.
        selectedNodes.clear();
        savedSelection.clear();
        syncSelectionSet();
    }

    void TreeView::collapseAll()
    {
        forEachDescendant(root, [](TreeNode* node) { node->expanded = false; });
        scrollToNode = nullptr;
    }

    // Also serves to rebuild the matches after nodes were moved or deleted, by passing the current
    // text. An empty text removes the filter, but branches opened by an earlier search stay open.
    void TreeView::setFilter(std::string text)
    {
        filter = std::move(text);
        filteredNodes.clear();
        filteredSet.clear();
        if (filter.empty())
            return;
        const std::string needle = lowerAscii(filter);
        struct Frame
        {
            TreeNode* node;
            std::size_t next;
        };
        std::vector<Frame> stack = {{root, 0}};
        while (!stack.empty())
        {
            Frame& top = stack.back();
            if (top.next >= top.node->children.size())
            {
                stack.pop_back();
                continue;
            }
            TreeNode* node = top.node->children[top.next++];
            // Matches the text anywhere in the name, so "cub" finds "My CUBE". The length test
            // spares names that are too short the lowercase copy.
            if (needle.size() <= node->name.size() && lowerAscii(node->name).find(needle) != std::string::npos)
            {
                // Opens the way to each match. The set insertion guards against duplicates, since
                // a parent can be reached through several matching children or match by itself.
                for (TreeNode* p = node->parent; p && p != root; p = p->parent)
                {
                    p->expanded = true;
                    if (filterIncludesParents && filteredSet.insert(p).second)
                        filteredNodes.push_back(p);
                }
                if (filteredSet.insert(node).second)
                    filteredNodes.push_back(node);
            }
            stack.push_back({node, 0});
        }
    }

    // Replaces the selection by the nodes with these aliases, in the order given, not in tree
    // order. Unknown and repeated aliases are dropped, and the parents of each selected node are
    // expanded.
    void TreeView::selectNodes(const std::vector<std::string>& aliases, bool notify)
    {
        selectedNodes.clear();
        if (!aliases.empty())
        {
            // Keyed by views of the given texts: no alias is copied.
            std::unordered_map<std::string_view, TreeNode*> found;
            // The views point into `aliases`, so those strings must stay unchanged until the end
            // of this block.
            found.reserve(aliases.size());
            for (const std::string& alias : aliases)
                found.emplace(alias, nullptr);
            // Counts distinct aliases, so the walk can stop as soon as each has been found.
            std::size_t missing = found.size();
            // Pushing in reverse makes the first child come off the back first, so nodes are
            // visited from top to bottom. If two share an alias, the upper one wins.
            std::vector<TreeNode*> pending(root->children.rbegin(), root->children.rend());
            while (!pending.empty() && missing > 0)
            {
                TreeNode* node = pending.back();
                pending.pop_back();
                const auto it = found.find(std::string_view(node->alias));
                if (it != found.end() && !it->second)
                {
                    it->second = node;
                    --missing;
                }
                pending.insert(pending.end(), node->children.rbegin(), node->children.rend());
            }
            std::unordered_set<TreeNode*> added;
            for (const std::string& alias : aliases)
            {
                TreeNode* node = found[alias];
                if (!node || !added.insert(node).second)
                    continue;
                selectedNodes.push_back(node);
                if (node->parent != root)
                    expandParents(node);
            }
        }
        syncSelectionSet();
        // Listeners get the aliases as requested, including those for which no node was found.
        if (notify && onSelectionChanged)
            onSelectionChanged(aliases);
    }

    // Opens the ancestors only; the node's own state does not change.
    void TreeView::expandParents(TreeNode* node)
    {
        if (!node)
            return;
        for (TreeNode* p = node->parent; p && p != root; p = p->parent)
            p->expanded = true;
    }

    TreeNode* TreeView::getNodeByAlias(const std::string& alias)
    {
        return findNodeByAlias(alias, root);
    }

    // Returns null when nothing matches. The start node itself is tested too, so getNodeByAlias
    // can return the root.
    TreeNode* TreeView::findNodeByAlias(const std::string& alias, TreeNode* start)
    {
        TreeNode* result = nullptr;
        findNodeRecursive(alias, start, &result, false, true);
        return result;
    }

    // Leaves *result untouched when there is no match, so the caller must set it beforehand. The
    // recursive form tests `node` first and then everything below it from top to bottom; the other
    // form looks at direct children only and not at `node`.
    void TreeView::findNodeRecursive(const std::string& key, TreeNode* node, TreeNode** result, bool byName,
                                     bool recursive)
    {
        if (!node || !result)
            return;
        auto matches = [&](const TreeNode* n) { return (byName ? n->name : n->alias) == key; };
        if (!recursive)
        {
            for (TreeNode* child : node->children)
                if (matches(child))
                {
                    *result = child;
                    return;
                }
            return;
        }
        std::vector<TreeNode*> pending = {node};
        while (!pending.empty())
        {
            TreeNode* current = pending.back();
            pending.pop_back();
            if (matches(current))
            {
                *result = current;
                return;
            }
            pending.insert(pending.end(), current->children.rbegin(), current->children.rend());
        }
    }

    // Collects names from the node upwards and joins them in reverse. At the top level of an
    // inspector it goes on in the tree that hosts it: a row "Size" in an inspector hosted by
    // "Camera" under "Scene" gives "Scene/Camera/Size". Roots have no parent and so add no name.
    std::string TreeView::getNodePath(TreeNode* node)
    {
        std::vector<const std::string*> parts;
        for (TreeNode* current = node; current && current->parent;)
        {
            parts.push_back(&current->name);
            const bool topLevel = current->tree && current->parent == current->tree->root;
            if (!topLevel)
            {
                current = current->parent;
                continue;
            }
            current = hostRowOf(current);
        }
        std::string path;
        for (auto it = parts.rbegin(); it != parts.rend(); ++it)
        {
            // The second test keeps the separator after an empty first name, so "" and "A" become
            // "/A", which splitPath turns back into the same two parts.
            if (!path.empty() || it != parts.rbegin())
                path += '/';
            path += **it;
        }
        return path;
    }

    // Splits at both kinds of slash and keeps empty parts: "a//b" gives "a", "" and "b", and an
    // empty path gives one empty part. A name that contains a slash therefore cannot be found by
    // path.
    std::vector<std::string> TreeView::splitPath(const std::string& path)
    {
        std::vector<std::string> segments(1);
        for (char c : path)
        {
            if (c == '/' || c == '\\')
                segments.emplace_back();
            else
                segments.back() += c;
        }
        return segments;
    }

    // Follows the names one level at a time, beginning with the children of `start`, whose own
    // name is not part of the path. Among siblings of the same name the first is taken.
    TreeNode* TreeView::findNodeByPath(const std::string& path, TreeNode* start)
    {
        if (path.empty() || !start)
            return nullptr;
        TreeNode* current = start;
        for (const std::string& segment : splitPath(path))
        {
            const std::vector<TreeNode*>* children = &current->children;
            if (current->typeName == "PropEditorHost")
            {
                // A row that hosts an editor is continued by the top-level rows of that editor's
                // tree, in place of its own children.
                auto* host = static_cast<PropEditorHost*>(current);
                if (host->hostedEditor && host->hostedEditor->treeView)
                    children = &host->hostedEditor->treeView->root->children;
            }
            TreeNode* next = nullptr;
            for (TreeNode* child : *children)
                if (child->name == segment)
                {
                    next = child;
                    break;
                }
            if (!next)
                return nullptr;
            current = next;
        }
        return current;
    }

    std::vector<TreeNode*> TreeView::getNodesBetween(TreeNode* rootNode, TreeNode* a, TreeNode* b,
                                                     const std::string& filterText,
                                                     const std::vector<TreeNode*>& filtered)
    {
        if (!rootNode || !a || !b)
            return {};
        // Both ends must appear in the list of open rows below, so their ancestors are expanded
        // first. This changes the tree even though the function reads like a query.
        for (TreeNode* end : {a, b})
            for (TreeNode* p = end->parent; p && p != rootNode; p = p->parent)
                p->expanded = true;
        std::vector<TreeNode*> order;
        for (TreeNode* top : rootNode->children)
        {
            order.push_back(top);
            if (top->expanded)
                top->collectExpandedChildren(order);
        }
        const auto ia = std::find(order.begin(), order.end(), a);
        const auto ib = std::find(order.begin(), order.end(), b);
        if (ia == order.end() || ib == order.end())
            return {b};
        const std::unordered_set<TreeNode*> kept(filtered.begin(), filtered.end());
        // With a filter active, rows in between count only if they match, but the two ends are
        // always kept.
        auto keep = [&](TreeNode* n) { return filterText.empty() || n == a || n == b || kept.count(n); };
        std::vector<TreeNode*> result;
        // Each loop leaves out its lower end, which is pushed up front. With rows 1 to 5, going
        // from 4 to 2 and from 2 to 4 both give 4, 2, 3; when both ends are the same row it
        // appears once.
        if (ib < ia)
        {
            result.push_back(a);
            for (auto it = ib; it != ia; ++it)
                if (keep(*it))
                    result.push_back(*it);
        }
        else
        {
            result.push_back(b);
            for (auto it = ia; it != ib; ++it)
                if (keep(*it))
                    result.push_back(*it);
        }
        return result;
    }

    // Changes the descendants but not the node itself, and calls no onCheck.
    void TreeView::setChildrenChecked(TreeNode* node, bool value)
    {
        if (node)
            forEachDescendant(node, [value](TreeNode* current) { current->checked = value; });
    }

    void TreeView::setParentsChecked(TreeNode* node, bool value)
    {
        if (!node)
            return;
        for (TreeNode* p = node->parent; p && p != root; p = p->parent)
            p->checked = value;
    }

    // Works only inside this tree; a node dragged in from another one is ignored. With
    // moveSelection the selected rows are moved, and `dragged` goes along only if it is one of
    // them.
    void TreeView::moveNodes(TreeNode* target, TreeNode* dragged, bool moveSelection)
    {
        if (!target || !dragged || dragged->tree != this)
            return;
        auto moveOne = [&](TreeNode* node) {
            // Passes over a node that is the target, that contains the target, or that is already
            // its child. The second case would otherwise form a loop.
            if (node == target || isInside(target, node) || target == node->parent)
                return;
            detach(node);
            target->addChild(node);
        };
        if (moveSelection)
        {
            const std::vector<TreeNode*> selection = selectedNodes;
            for (TreeNode* node : selection)
                moveOne(node);
        }
        else
            moveOne(dragged);
        setFilter(filter);
    }

    namespace
    {
        // Looks the object up by the node's alias. A node without a matching object gets -1 and so
        // sorts ahead of the others.
        int hierarchyIndex(const TreeNode* node)
        {
            Engine* engine = Engine::getSingleton();
            GameObject* object = engine->getGameObjectByUniqueName(node->alias);
            return object ? engine->getGameObjectIndex(object) : -1;
        }
    }

    // The order depends on the tree's name. For any other tree no node is less than another, so
    // they all count as equal. Names compare byte by byte, which puts "Zoo" before "apple".
    bool TreeView::compareNodes(TreeNode* x, TreeNode* y)
    {
        if (name == "Hierarchy")
            return hierarchyIndex(x) < hierarchyIndex(y);
        if (name == "Assets")
            return x->name < y->name;
        return false;
    }

    void TreeView::sortNodes(std::vector<TreeNode*>& nodes)
    {
        if (nodes.size() < 2)
            return;
        if (name == "Hierarchy")
        {
            // Each index is looked up once per node instead of on every comparison. The stable
            // sort keeps nodes with equal indices in the order they had.
            std::unordered_map<TreeNode*, int> index;
            for (TreeNode* node : nodes)
                index.emplace(node, hierarchyIndex(node));
            std::stable_sort(nodes.begin(), nodes.end(),
                             [&](TreeNode* x, TreeNode* y) { return index[x] < index[y]; });
        }
        else if (name == "Assets")
            std::stable_sort(nodes.begin(), nodes.end(), [](TreeNode* x, TreeNode* y) { return x->name < y->name; });
    }

    // Replaces the earlier callback. An empty function turns the notice off, because runReorder
    // tests it before calling.
    void TreeView::setOnReorder(std::function<void(TreeNode*, int)> callback)
    {
        onReorder = std::move(callback);
    }
}
