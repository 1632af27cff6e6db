/*
 * Keeps the scene's object tree and the engine's transform hierarchy in step, in both directions.
 * Each row's alias is its object's unique name, and nearly every operation starts by resolving
 * aliases to live objects. A frame draws the toolbar and tree, then runs the tree's end-of-frame
 * work, which can call back here to select, rename, re-parent or reorder. Those handlers change
 * the engine and write undo records whose parallel maps are keyed by transform or object. Undo and
 * redo run as static functions through the global panel pointer. Work that must wait is deferred
 * under names or handles, since pointers may be stale by then.
 */
#include "Windows/HierarchyWindow.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string_view>
#include <unordered_set>

#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include <gfx/imgui_impl_gfx.h>

#include "Assets/Prefab.h"
#include "Assets/Texture.h"
#include "CSG/CSGBrush.h"
#include "CSG/CSGManager.h"
#include "Components/Component.h"
#include "Components/Transform.h"
#include "Core/Charset.h"
#include "Core/Engine.h"
#include "Core/EngineTables.h"
#include "Core/GameObject.h"
#include "Core/IO.h"
#include "Import/ModelImporter.h"
#include "Layout/PanelLayout.h"
#include "Serialization/Scene.h"
#include "Shell/MainWindow.h"
#include "Terrain/Terrain.h"
#include "Widgets/TreeNode.h"
#include "Widgets/TreeView.h"
#include "Widgets/UiReport.h"
#include "Widgets/Undo.h"

namespace GX
{
    // Set by the first panel constructed and cleared when that same panel is destroyed. The static
    // undo and redo functions and the deferred actions reach the panel through it, so each has to
    // cope with null.
    HierarchyWindow* hierarchyWindow = nullptr;

    // The live objects of the scene, indexed once for one operation.
    struct HierarchyWindow::ObjectIndex
    {
        // The maps hold plain pointers and own nothing. An index describes the moment it was
        // built, so it has to be rebuilt, or told through forget(), once objects are destroyed. On
        // a duplicate key, emplace keeps the first object.
        std::unordered_map<std::string, GameObject*> byName;
        std::unordered_map<std::size_t, GameObject*> byHash;
        // Lets a stored transform pointer be tested by address alone, without dereferencing it.
        // The undo replay depends on this, because its records can outlive the objects they name.
        std::unordered_set<const Transform*> transforms;

        // Indexes every object the engine holds now.
        ObjectIndex()
        {
            for (GameObject* object : Engine::getSingleton()->getGameObjects())
            {
                byName.emplace(object->getUniqueName(), object);
                byHash.emplace(object->getUniqueNameHash(), object);
                transforms.insert(object->getTransform());
            }
        }

        // Indexes only the given transforms and their descendants.
        explicit ObjectIndex(const std::vector<Transform*>& subtrees)
        {
            for (Transform* top : subtrees)
                if (top)
                    Transform::iterateChildren(top, [this](Transform* transform) {
                        if (GameObject* object = transform->getGameObject())
                        {
                            byName.emplace(object->getUniqueName(), object);
                            byHash.emplace(object->getUniqueNameHash(), object);
                        }
                        // Recorded even when the transform has no object, so live() answers for
                        // every transform visited. Returning true keeps the walk going.
                        transforms.insert(transform);
                        return true;
                    });
        }

        // The object of that unique name, or null.
        GameObject* find(const std::string& uniqueName) const
        {
            const auto it = byName.find(uniqueName);
            return it == byName.end() ? nullptr : it->second;
        }

        // Whether the transform belongs to a live object (null counts as live: the top level).
        bool live(const Transform* transform) const { return !transform || transforms.count(transform) != 0; }

        // Forgets the object and its descendants (they are about to be destroyed).
        void forget(GameObject* object)
        {
            // Has to run while the objects still exist: it walks their transforms and reads their
            // names to find the entries to erase.
            Transform::iterateChildren(object->getTransform(), [&](Transform* transform) {
                if (GameObject* current = transform->getGameObject())
                {
                    byName.erase(current->getUniqueName());
                    byHash.erase(current->getUniqueNameHash());
                }
                transforms.erase(transform);
                return true;
            });
        }
    };

    namespace
    {
        // Serves both as the format of each object row and as an entry in the accepted drop
        // formats, which is what lets one row be dropped on another. Changing it in one place only
        // would break that match.
        constexpr const char* kObjectFormat = "::GameObject";
        constexpr float kInactiveAlpha = 0.5f;

        float objectAlpha(const GameObject* object)
        {
            // Looks at the object's own getActive() result and at no ancestor here, so the dimming
            // of a child depends on what that call reports for the child.
            return object->getActive() ? 1.0f : kInactiveAlpha;
        }

        // Every node below the start (not the start itself) by alias, first in pre-order wins.
        std::unordered_map<std::string, TreeNode*> nodesByAlias(TreeNode* start)
        {
            std::unordered_map<std::string, TreeNode*> nodes;
            // An explicit stack replaces recursion. Children go in reversed so the first one is on
            // top: for A, B the stack holds B, A and A is popped first. This gives the pre-order
            // that makes emplace keep the earliest node of a repeated alias.
            std::vector<TreeNode*> pending(start->children.rbegin(), start->children.rend());
            while (!pending.empty())
            {
                TreeNode* node = pending.back();
                pending.pop_back();
                nodes.emplace(node->alias, node);
                pending.insert(pending.end(), node->children.rbegin(), node->children.rend());
            }
            return nodes;
        }

        // The node of the transform's object (the root for the top level), or null.
        TreeNode* nodeOf(TreeView* tree, const std::unordered_map<std::string, TreeNode*>& nodes, Transform* transform)
        {
            // A null transform stands for the top level, so it maps to the root node instead of
            // counting as a failed lookup.
            if (!transform)
                return tree->root;
            const auto it = nodes.find(transform->getGameObject()->getUniqueName());
            return it == nodes.end() ? nullptr : it->second;
        }

        // Moves the node under the parent node at the index (clamped; -1 appends).
        void placeNode(TreeNode* node, TreeNode* parentNode, int index)
        {
            if (!node || !parentNode || node == parentNode)
                return;
            // The node leaves its old list before the new list is measured, so the index counts
            // positions without it. With siblings A, B, C, moving A to 2 first leaves B, C, then
            // inserts at 2 and gives B, C, A. Measuring first would give a position past the end
            // of the shortened list.
            if (node->parent)
            {
                auto& siblings = node->parent->children;
                siblings.erase(std::remove(siblings.begin(), siblings.end(), node), siblings.end());
            }
            auto& children = parentNode->children;
            const int last = int(children.size());
            const int at = index < 0 ? last : std::clamp(index, 0, last);
            children.insert(children.begin() + at, node);
            node->parent = parentNode;
        }

        // The transform's index among its siblings (0 when not found), or in the root list (-1 when not found).
        int siblingIndexOf(Transform* transform)
        {
            // Under a parent a negative index becomes 0, so an undo record holds a usable
            // position. At the top level the negative value is passed on, and callers have to
            // accept it.
            const int index = transform->getSiblingIndex();
            return index < 0 && transform->getParent() ? 0 : index;
        }

        // Moves the transform to the index among its parent's children or in the root list, clamped to the last one.
        void moveToIndex(Transform* transform, int index)
        {
            // With three siblings an index of 5 becomes 2 and an index of -1 becomes 0. The count
            // is tested first because std::clamp needs its upper bound to be no smaller than its
            // lower one.
            Engine& engine = *Engine::getSingleton();
            if (Transform* parent = transform->getParent())
            {
                const int count = int(parent->getChildren().size());
                if (count > 0)
                    parent->setChildIndex(transform, std::clamp(index, 0, count - 1));
            }
            else
            {
                const int count = int(engine.rootTransforms.size());
                if (count > 0)
                    engine.setRootObjectIndex(transform->getGameObject(), std::clamp(index, 0, count - 1));
            }
            // Set in both branches, even if the object ended where it already was.
            engine.gameObjectsDirty = true;
        }

        // The first "CSGBrush" of the subtree, parents before children, appended to the list.
        bool collectBrush(Transform* transform, std::vector<Component*>& brushes)
        {
            // Returning false from the callback stops the walk, so a subtree adds at most one
            // brush to the list, however many it contains. The caller's list is extended, not
            // cleared, so several subtrees can share it.
            bool found = false;
            Transform::iterateChildren(transform, [&](Transform* current) {
                GameObject* object = current->getGameObject();
                if (Component* brush = object ? object->getComponent("CSGBrush") : nullptr)
                {
                    brushes.push_back(brush);
                    found = true;
                    return false;
                }
                return true;
            });
            return found;
        }

        int nonScriptComponents(const GameObject* object)
        {
            // The transform is counted too. A result of 2 therefore means the transform and one
            // other component, however many scripts are attached.
            int count = 0;
            for (const Component* component : object->getComponents())
                if (component->getComponentType() != "MonoScript")
                    ++count;
            return count;
        }

        bool nearlyEqual(float a, float b)
        {
            // The tolerance is absolute for values up to 1 and relative above that. 0.5 and 0.5002
            // differ by more than 0.0001 and fail, while 1000 and 1000.05 pass because the
            // tolerance there is about 0.1. The 1.0 in the maximum keeps it from shrinking to
            // nothing near zero.
            const float scale = std::max({1.0f, std::fabs(a), std::fabs(b)});
            return std::fabs(a - b) <= 0.0001f * scale;
        }

        bool isStairStep(const GameObject* object)
        {
            // A step is a childless object with a brush of type 0 and operation 0 and nothing else
            // but its transform and scripts. The dynamic_cast also gives null when there is no
            // such component, so a missing brush simply fails the test.
            const auto* brush = dynamic_cast<const CSGBrush*>(object->getComponent("CSGBrush"));
            return brush && brush->brushType == 0 && brush->operation == 0 && nonScriptComponents(object) == 2 &&
                   object->getTransform()->getChildren().empty();
        }

        bool stepsNamed(const std::vector<Transform*>& steps)
        {
            // Accepts the names "Step 0" to "Step n-1" in any order. For three steps, "Step 2",
            // "Step 0", "Step 1" pass, while "Step 3" is out of range and "Step 01" has a leading
            // zero. As each number must be below n and unseen, passing all n steps proves that
            // none is missing.
            std::vector<bool> seen(steps.size(), false);
            for (const Transform* step : steps)
            {
                const std::string name = step->getGameObject()->getName();
                // Six characters is the prefix of five plus at least one digit, so substr(5) below
                // is never empty.
                if (name.size() < 6 || name.compare(0, 5, "Step ") != 0)
                    return false;
                const std::string digits = name.substr(5);
                // The limit of nine digits keeps the number within what std::stoul can return, so
                // a long name is refused here instead of throwing an exception.
                if (digits.size() > 9 || (digits.size() > 1 && digits[0] == '0') ||
                    !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
                    return false;
                const std::size_t number = std::stoul(digits);
                if (number >= steps.size() || seen[number])
                    return false;
                seen[number] = true;
            }
            return true;
        }

        bool stepsShaped(std::vector<Transform*> steps)
        {
            // Works on its own copy of the list, because the sort further down must not change the
            // order of the object's real children.
            for (const Transform* step : steps)
            {
                const glm::quat& r = step->getLocalRotation();
                if (std::fabs(r.x) > 0.0001f || std::fabs(r.y) > 0.0001f || std::fabs(r.z) > 0.0001f ||
                    std::fabs(r.w - 1.0f) > 0.0001f)
                    return false;
                const glm::vec3& p = step->getLocalPosition();
                const glm::vec3& s = step->getLocalScale();
                // Writing the scale test as !(s > 0) rejects NaN as well as zero and negative
                // values. Non-finite values have to be gone before the sort, since a NaN height
                // would break the ordering that std::stable_sort requires.
                for (int i = 0; i < 3; ++i)
                    if (!std::isfinite(p[i]) || !std::isfinite(s[i]) || !(s[i] > 0.0f))
                        return false;
            }
            // Puts the steps in order from lowest to highest, so the formulas below can use the
            // position in the list as the step number, whatever the sibling order is.
            std::stable_sort(steps.begin(), steps.end(), [](const Transform* a, const Transform* b) {
                return a->getLocalPosition().y < b->getLocalPosition().y;
            });
            const glm::vec3 p0 = steps.front()->getLocalPosition();
            const glm::vec3 s0 = steps.front()->getLocalScale();
            // The depth comes from the highest step because it is the one equal to the unit t in
            // both patterns: for i = n - 1 the factor n - i is 1.
            const float t = steps.back()->getLocalScale().z;
            const float n = float(steps.size());
            bool open = true;
            bool solid = true;
            for (std::size_t index = 0; index < steps.size(); ++index)
            {
                const float i = float(index);
                const glm::vec3& p = steps[index]->getLocalPosition();
                const glm::vec3& s = steps[index]->getLocalScale();
                // Shared by both patterns: equal width and height scales, equal x, and a rise of
                // twice the height scale per step. With s0.y = 0.1 and p0.y = 0, the heights are
                // 0, 0.2, 0.4.
                if (!nearlyEqual(s.x, s0.x) || !nearlyEqual(s.y, s0.y) || !nearlyEqual(p.x, p0.x) ||
                    !nearlyEqual(p.y, p0.y + 2.0f * i * s0.y))
                    return false;
                // Two depth layouts are tracked side by side. For n = 3, t = 0.5 and p0.z = 0, the
                // open one has depth scales 0.5, 0.5, 0.5 at z 0, -1, -2. The solid one has 1.5,
                // 1, 0.5 at z 0, -0.5, -1. One layout has to hold for every step; a mixture clears
                // both flags.
                open = open && nearlyEqual(s.z, t) && nearlyEqual(p.z, p0.z - 2.0f * i * t);
                solid = solid && nearlyEqual(s.z, (n - i) * t) && nearlyEqual(p.z, p0.z - i * t);
            }
            return open || solid;
        }

        // The brushes named by their objects' unique names, looked up again when the deferred rebuild runs.
        std::vector<std::string> brushOwners(const std::vector<Component*>& brushes)
        {
            // Names are stored instead of component pointers because a brush or its object may be
            // destroyed before the deferred action runs.
            std::vector<std::string> names;
            for (Component* brush : brushes)
                if (brush->getGameObject())
                    names.push_back(brush->getGameObject()->getUniqueName());
            return names;
        }
    }

    HierarchyWindow::HierarchyWindow()
    {
        treeView = new TreeView();
        treeView->name = "Hierarchy";
        treeView->moveOnDrop = true;
        // Leaves the tree's end-of-frame steps to update(), which first has to offer the whole
        // region as a drop target and set the flags those steps read.
        treeView->manualPostUpdate = true;
        treeView->reorderEnabled = true;
        treeView->topPadding = true;
        // The lambdas capture this. The panel owns the tree and deletes it in its destructor, so
        // they do not outlive the panel as long as nobody copies them elsewhere.
        treeView->onSelectionChanged = [this](std::vector<std::string> aliases) { onSelectionChanged(std::move(aliases)); };
        treeView->setOnReorder([this](TreeNode* node, int index) { onSiblingIndex(node, index); });
        treeView->onNodesMoved = [this](std::map<TreeNode*, std::pair<TreeNode*, std::pair<int, int>>> moved) {
            onReorder(std::move(moved));
        };
        // The root accepts the same formats as the rows. A drop on it means the top level, and the
        // handlers turn the root node into a null parent.
        treeView->root->setSupportedFormats(dropFormats());
        treeView->root->setOnDrop([this](TreeNode* target, TreeNode* dragged) { onDropNode(target, dragged); });
        // These callbacks are filled in once and every row points at this one set, so changing
        // them here changes all rows at the same time.
        rowCallbacks.onPopup = [this](TreeNode*) {
            if (hooks.drawObjectsMenu && ImGui::BeginMenu("Create"))
            {
                hooks.drawObjectsMenu(false, true);
                ImGui::EndMenu();
            }
        };
        rowCallbacks.onPopupItem = [this](TreeNode* clicked, int item) { onNodePopupMenu(clicked, item); };
        rowCallbacks.onRename = [this](TreeNode* renamed, std::string previous) {
            return onNodeRenamed(renamed, std::move(previous));
        };
        rowCallbacks.onDrop = [this](TreeNode* target, TreeNode* dragged) { onDropNode(target, dragged); };
        // A second panel leaves the pointer alone, so undo, redo and deferred actions keep working
        // on the first one.
        if (!hierarchyWindow)
            hierarchyWindow = this;
    }

    HierarchyWindow::~HierarchyWindow()
    {
        // Cleared before the tree is deleted, so code that goes through the global pointer finds
        // null and not a panel that is half destroyed. The comparison keeps a second panel from
        // clearing the first one's registration.
        if (hierarchyWindow == this)
            hierarchyWindow = nullptr;
        delete treeView;
    }

    const std::vector<std::string>& HierarchyWindow::dropFormats()
    {
        // Built on the first call and kept for the rest of the program. The rows borrow this list
        // instead of copying it, so it must stay a static. The model extensions are copied at that
        // first call; later changes to them would not show up here.
        static const std::vector<std::string> formats = [] {
            std::vector<std::string> list = modelFileExtensions;
            list.insert(list.end(), {"*.", kObjectFormat, "prefab", "terrain"});
            return list;
        }();
        return formats;
    }

    void HierarchyWindow::init()
    {
        // An icon that is null does not stop the panel: the toolbar falls back to text buttons for
        // the add and clear icons. Rows created before this call carry the icon pointers held at
        // that time.
        addIcon = MainWindow::loadEditorIcon("Toolbar/add.png");
        closeIcon = MainWindow::loadEditorIcon("Hierarchy/close.png");
        exportIcon = MainWindow::loadEditorIcon("Menu/export.png");
        renameIcon = MainWindow::loadEditorIcon("Menu/rename.png");
        deleteIcon = MainWindow::loadEditorIcon("Menu/delete_object.png");
        duplicateIcon = MainWindow::loadEditorIcon("Menu/duplicate_object.png");
    }

    void HierarchyWindow::update()
    {
        if (!visible)
            return;
        const ImGuiWindowFlags flags =
            ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse | ImGuiWindowFlags_NoCollapse;
        // Docked through the Editor's panel layout (a floating window when it holds no "Hierarchy").
        PanelLayout& layout = PanelLayout::main();
        // end() is called on this path too, so begin() and end() stay paired whether or not the
        // contents are drawn.
        if (!layout.begin("Hierarchy", &visible, flags))
        {
            layout.end();
            return;
        }
        focused = ImGui::IsWindowFocused();
        updateToolbar();

        ImGui::BeginChild("##HierarchyVS1", ImVec2(0.0f, 0.0f), false);
        treeView->update();
        ImGui::EndChild();
        // Has to follow EndChild directly, as the query is about the last item, which is then the
        // whole child region. The flag keeps it true while a pressed or dragged row is the active
        // item.
        const bool regionHovered = ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenBlockedByActiveItem);
        // Hovering the tree region counts as focus, even when another window holds the keyboard
        // focus.
        if (!focused)
            focused = regionHovered;

        // Remembered in a member because Dear ImGui reports no dragging once the button is up. On
        // the release frame this flag is what still tells a finished drag from a click.
        if (ImGui::IsMouseDragging(ImGuiMouseButton_Left))
            dragging = true;

        // The region is a target on every frame of the drag: Dear ImGui delivers only to a target accepted before.
        const bool released = ImGui::IsMouseReleased(ImGuiMouseButton_Left);
        if (ImGui::BeginDragDropTarget())
        {
            if (released)
                treeView->dropTargetHovered = true;
            if (const ImGuiPayload* payload = ImGui::AcceptDragDropPayload(TreeView::payloadType))
            {
                // The region lies under the rows, so a drop that a row or a reorder gap has
                // already claimed must not also become a drop on the root. The size test comes
                // before the payload is read as a node pointer.
                if (!treeView->pendingDropTarget && !treeView->reorderDropPending &&
                    payload->DataSize == int(sizeof(TreeNode*)))
                {
                    treeView->pendingDropSource = *static_cast<TreeNode* const*>(payload->Data);
                    treeView->pendingDropTarget = treeView->root;
                }
            }
            ImGui::EndDragDropTarget();
        }

        // The tree runs with manualPostUpdate: its end of frame happens here.
        treeView->applyPendingDrop();
        // Reads rowPressed and dragging, so both are reset further down. Clearing them earlier
        // would make the end of a row press or a drag look like a click on empty space.
        treeView->handleEmptyClick(treeView->rowPressed || dragging);
        treeView->dropTargetHovered = false;
        if (treeView->onAfterUpdate)
            treeView->onAfterUpdate();
        if (released)
            treeView->rowPressed = false;

        // Covers clicks on the panel outside the tree: IsWindowHovered without flags does not
        // count the child region, whose clicks went to handleEmptyClick above. The hovered id of
        // the previous frame also rules out a widget that the item test misses.
        if (released && !dragging && ImGui::IsWindowHovered() && !ImGui::IsAnyItemHovered() &&
            GImGui->HoveredIdPreviousFrame == 0)
            treeView->selectNodes({}, true);
        // Comes last because the two click tests above still need to know that this release ended
        // a drag.
        if (released)
            dragging = false;
        layout.end();
    }

    void HierarchyWindow::updateToolbar()
    {
        if (ImGui::Button("Collapse all"))
            treeView->collapseAll();
        ImGui::SameLine();
        const ImVec4 clear(0, 0, 0, 0);
        const ImVec4 untinted(1, 1, 1, 1);
        bool openAdd = false;
        // The texture coordinates run from (0, 1) to (1, 0), which flips the picture vertically.
        // The clear button uses the same flip.
        if (addIcon)
            openAdd = ImGui::ImageButton(ImGui_ImplGfx_TextureId(addIcon->handle), ImVec2(16, 16), ImVec2(0, 1),
                                         ImVec2(1, 0), -1, clear, untinted);
        else
            openAdd = ImGui::Button("+");
        // OpenPopup and BeginPopup have to be called with the same text at the same level of the
        // ID stack. Recording the click in a flag keeps both here, outside either button variant.
        if (openAdd)
            ImGui::OpenPopup("add_object_popup");
        if (ImGui::BeginPopup("add_object_popup"))
        {
            if (hooks.drawObjectsMenu)
                hooks.drawObjectsMenu(true, false);
            ImGui::EndPopup();
        }

        ImGui::SameLine();
        // Kept so that the placeholder can be drawn back over the input field after the cursor has
        // moved past it.
        const float fieldLeft = ImGui::GetCursorPosX();
        const bool hasFilter = !treeView->filter.empty();
        // Leaves 25 pixels for the clear button when there is a filter: of 200 available, the
        // field takes 175, otherwise all 200. The test uses the filter as it was before this
        // frame's edit, so the button appears one frame after the first character.
        const float width = ImGui::GetContentRegionAvail().x - (hasFilter ? 25.0f : 0.0f);
        ImGui::SetNextItemWidth(width);
        // The field edits a copy, so the tree's filter changes through setFilter alone.
        std::string text = treeView->filter;
        if (ImGui::InputText("##HierarchyFilter", &text))
            treeView->setFilter(text);
        UiReport::markItem("Hierarchy/Search...");
        if (hasFilter)
        {
            ImGui::SameLine(0.0f, -5.0f);
            bool pressed = false;
            ImGui::PushID("HierarchyFilterClear");
            if (closeIcon)
                pressed = ImGui::ImageButton(ImGui_ImplGfx_TextureId(closeIcon->handle), ImVec2(15, 15), ImVec2(0, 1),
                                             ImVec2(1, 0), -1, clear, untinted);
            else
                pressed = ImGui::Button("x", ImVec2(15, 15));
            ImGui::PopID();
            if (pressed)
                treeView->setFilter("");
        }
        else
        {
            ImGui::SameLine(fieldLeft + 5.0f);
            ImGui::TextColored(ImVec4(1, 1, 1, 0.5f), "%s", "Search...");
        }
        ImGui::Separator();
    }

    void HierarchyWindow::onSelectionChanged(std::vector<std::string> aliases)
    {
        if (hooks.terrainToolActive && hooks.terrainToolActive() && hooks.dropInspectorEditor)
            hooks.dropInspectorEditor();
        const ObjectIndex index;
        std::vector<Transform*> objects;
        std::vector<Transform*> stairObjects;
        // An alias without an object is skipped, so a row that outlived its object cannot put a
        // dead pointer into the selection.
        for (const std::string& alias : aliases)
        {
            GameObject* object = index.find(alias);
            if (!object)
                continue;
            if (hooks.isStairBuilderObject && hooks.isStairBuilderObject(object))
                stairObjects.push_back(object->getTransform());
            else
                objects.push_back(object->getTransform());
        }
        if (hooks.selectObjects)
        {
            // Ordinary objects win over stair builder objects. Selecting A and a stair passes just
            // A with true; a stair alone is passed with false; an empty selection passes an empty
            // list with true, which lets the receiver drop its old one.
            if (stairObjects.empty() || !objects.empty())
                hooks.selectObjects(objects, true);
            else
                hooks.selectObjects(stairObjects, false);
        }
        // Tests the ordinary objects alone, so selecting nothing but stair builder objects clears
        // the UI editor's selection as well.
        if (objects.empty() && hooks.clearUiEditorSelection)
            hooks.clearUiEditorSelection();
    }

    void HierarchyWindow::refreshHierarchy()
    {
        if (hooks.clearGizmoSelection)
            hooks.clearGizmoSelection();
        // The rows are rebuilt as new nodes, so node pointers taken before this call must not be
        // used after it. Code that has to survive a refresh keeps the alias or a handle instead.
        treeView->clear();
        const ObjectIndex index;
        // A copy of the root list, so the loop does not depend on the engine's own container while
        // rows are created.
        const std::vector<Transform*> roots(Engine::getSingleton()->rootTransforms.begin(),
                                            Engine::getSingleton()->rootTransforms.end());
        for (Transform* root : roots)
            insertSubtree(root, nullptr, index);
        // Setting the filter to its present value looks redundant, but it makes the tree apply the
        // text to the new rows.
        treeView->setFilter(treeView->filter);
    }

    TreeNode* HierarchyWindow::insertNode(Transform* transform, Transform* parent)
    {
        // Indexes every object in the engine for one insertion. For many transforms insertNodes()
        // is the cheaper way, as it builds no index and applies the filter once at the end.
        const ObjectIndex index;
        TreeNode* node = insertSubtree(transform, parent, index);
        treeView->setFilter(treeView->filter);
        return node;
    }

    std::unordered_map<std::string, TreeNode*> HierarchyWindow::aliasNodes() const
    {
        // A snapshot: it goes out of date as soon as rows are added, deleted or rebuilt.
        return nodesByAlias(treeView->root);
    }

    void HierarchyWindow::insertNodes(const std::vector<Transform*>& transforms)
    {
        // The subtrees are what is inserted, so they need no liveness index; each parent's node is searched once
        // (siblings usually come together: the last parent is checked before the map).
        std::unordered_map<const Transform*, TreeNode*> parentNodes;
        const Transform* lastParent = nullptr;
        TreeNode* lastParentNode = nullptr;
        for (Transform* transform : transforms)
        {
            if (!transform || !transform->getGameObject())
                continue;
            Transform* parent = transform->getParent();
            TreeNode* parentNode = nullptr;
            if (parent)
            {
                // A missing parent row is not remembered: a null result is searched again for the
                // next sibling, here and in the map below. A row created earlier in the same loop
                // can therefore still be found. While the result stays null, the object goes under
                // the root.
                if (parent != lastParent || !lastParentNode)
                {
                    TreeNode*& cached = parentNodes[parent];
                    if (!cached)
                        cached = parentNodeOf(parent);
                    lastParent = parent;
                    lastParentNode = cached;
                }
                parentNode = lastParentNode;
            }
            // Passes no index, so nothing below tests whether a transform is live. The caller has
            // to supply transforms that exist.
            insertBelow(transform, parentNode, nullptr);
        }
        treeView->setFilter(treeView->filter);
    }

    TreeNode* HierarchyWindow::insertSubtree(Transform* transform, Transform* parent, const ObjectIndex& index)
    {
        if (!transform || !transform->getGameObject() || !index.live(transform))
            return nullptr;
        // If the parent has no row, the null node makes insertNode2 attach the object to the root
        // instead of dropping it.
        return insertBelow(transform, parentNodeOf(parent), &index);
    }

    TreeNode* HierarchyWindow::insertBelow(Transform* transform, TreeNode* topNode, const ObjectIndex* index)
    {
        // The transform must not be null, as its children are read below without a test. Rows are
        // created parent first, because each child needs its parent's finished node.
        TreeNode* result = insertNode2(transform, topNode);
        // One stack's storage for every call on the thread (a nested call takes a fresh one).
        static thread_local std::vector<std::pair<Transform*, TreeNode*>> spare;
        std::vector<std::pair<Transform*, TreeNode*>> pending;
        // Takes over the storage left by the previous call and leaves spare empty. A nested call
        // then finds an empty vector and cannot disturb this stack.
        pending.swap(spare);
        pending.clear();
        const auto& top = transform->getChildren();
        for (auto it = top.rbegin(); it != top.rend(); ++it)
            pending.emplace_back(*it, result);
        while (!pending.empty())
        {
            // Taken from the back: the children are pushed in reverse, so the first child comes next.
            const auto [current, parentNode] = pending.back();
            // The entry was copied out before the pop. A reference to it would be left dangling
            // here, and pushing the children could move the storage as well.
            pending.pop_back();
            // Skipping an entry skips its whole branch, as its children are never pushed. Without
            // an index the liveness test is left out.
            if (!current || !current->getGameObject() || (index && !index->live(current)))
                continue;
            TreeNode* node = insertNode2(current, parentNode);
            const auto& children = current->getChildren();
            for (auto it = children.rbegin(); it != children.rend(); ++it)
                pending.emplace_back(*it, node);
        }
        // Hands the storage back with its capacity, so the next call on this thread need not
        // allocate again.
        pending.swap(spare);
        return result;
    }

    TreeNode* HierarchyWindow::parentNodeOf(Transform* parent)
    {
        if (!parent || !parent->getGameObject())
            return nullptr;
        // Searches the tree by alias on every call, which is why insertNodes() caches the result
        // per parent.
        return treeView->getNodeByAlias(parent->getGameObject()->getUniqueName());
    }

    TreeNode* HierarchyWindow::insertNode1(Transform* transform, Transform* parent)
    {
        return insertNode2(transform, parentNodeOf(parent));
    }

    TreeNode* HierarchyWindow::insertNode2(Transform* transform, TreeNode* parentNode)
    {
        if (!transform || !transform->getGameObject())
            return nullptr;
        // A null parent node means the root here, so callers need no special case for the top
        // level.
        return makeNode(transform->getGameObject(), parentNode ? parentNode : treeView->root);
    }

    TreeNode* HierarchyWindow::makeNode(GameObject* object, TreeNode* parentNode)
    {
        TreeNode* node = new TreeNode(treeView);
        // Reserves room for all direct children, so the list does not have to grow while
        // insertBelow() adds them one by one.
        node->children.reserve(object->getTransform()->getChildren().size());
        node->name = object->getName();
        // The alias is the link back to the object and has to match its unique name; the name
        // above is just the text shown. Renaming therefore changes the name and leaves the alias
        // alone.
        node->alias = object->getUniqueName();
        node->aliasHash = object->getUniqueNameHash();
        node->icon = getObjectIcon(object);
        node->color = glm::vec4(1.0f, 1.0f, 1.0f, objectAlpha(object));
        node->draggable = true;
        node->format = kObjectFormat;
        node->editable = true;
        // The popup lists, drop formats and callbacks are shared by every object row.
        static const std::vector<std::string> popupTexts = {"-", "Export...", "-", "Rename", "Duplicate", "Delete"};
        // Borrowed from a static list, so a row holds no copy of its own. The separators are not
        // counted in the item number: Export is 0, Rename 1, Duplicate 2 and Delete 3, as
        // onNodePopupMenu() expects. Reordering the texts means changing that switch and the icon
        // order too.
        static const TreeNode::ItemList popupItems = TreeNode::ItemList::borrowed(popupTexts);
        node->popupItems = popupItems;
        const Texture* const icons[] = {exportIcon, renameIcon, duplicateIcon, deleteIcon};
        // The shared icon list is rebuilt when one of the four pointers has changed, for example
        // for the first row made after init() loaded them. Otherwise every row reuses the same
        // list.
        if (!std::equal(std::begin(icons), std::end(icons), popupIcons.begin(), popupIcons.end()))
            popupIcons = TreeNode::IconList({exportIcon, renameIcon, duplicateIcon, deleteIcon});
        node->popupIcons = popupIcons;
        node->popupCallbackOrder = 0;
        // The row points into this panel, so the tree has to go before rowCallbacks does. Deleting
        // the tree in the destructor's body ensures that, since members are destroyed after the
        // body.
        node->sharedCallbacks = &rowCallbacks;
        static const TreeNode::FormatList formats = TreeNode::FormatList::borrowed(dropFormats());
        node->supportedFormats = formats;
        parentNode->addChild(node);
        return node;
    }

    std::string HierarchyWindow::getObjectIconPath(GameObject* object)
    {
        return iconPath(object);
    }

    const char* HierarchyWindow::iconPath(GameObject* object)
    {
        // The checks below run in a fixed order: camera, too many components, stair, this table,
        // brush shape, and last the empty icon. The function returns string literals or entries of
        // this table, so the pointers stay valid and getObjectIcon() may compare them by address.
        static const std::vector<std::pair<const char*, const char*>> byComponent = {
            {"MeshRenderer", "Editor/Icons/Hierarchy/mesh_renderer.png"},
            {"DecalRenderer", "Editor/Icons/Hierarchy/decal_renderer.png"},
            {"Light", "Editor/Icons/Hierarchy/light.png"},
            {"Terrain", "Editor/Icons/Inspector/terrain.png"},
            {"ParticleSystem", "Editor/Icons/Inspector/particle_system.png"},
            {"Canvas", "Editor/Icons/Hierarchy/canvas.png"},
            {"Image", "Editor/Icons/Hierarchy/image.png"},
            {"Text", "Editor/Icons/Hierarchy/text.png"},
            {"Button", "Editor/Icons/Hierarchy/button.png"},
            {"TextInput", "Editor/Icons/Hierarchy/text_input.png"},
            {"Mask", "Editor/Icons/Hierarchy/mask.png"},
            {"AudioSource", "Editor/Icons/Inspector/audio_source.png"},
            {"AudioListener", "Editor/Icons/Inspector/audio_listener.png"},
            {"Water", "Editor/Icons/Inspector/water.png"},
            {"Spline", "Editor/Icons/Inspector/spline.png"},
            {"VideoPlayer", "Editor/Icons/Inspector/video_player.png"}};
        const char* const empty = "Editor/Icons/Hierarchy/empty.png";
        if (!object)
            return empty;
        // One pass over the components: the first rule (in table order) that any of them matches.
        static const std::unordered_map<std::string_view, std::size_t> ruleOfType = [] {
            std::unordered_map<std::string_view, std::size_t> rules;
            for (std::size_t i = 0; i < byComponent.size(); ++i)
                rules.emplace(byComponent[i].first, i);
            return rules;
        }();
        bool camera = false;
        bool scripts = false;
        int count = 0;
        // The table size stands for "no rule matched". Being larger than any real index, it also
        // lets std::min take the first match without a special case.
        std::size_t rule = byComponent.size();
        const Component* const transform = object->getTransform();
        for (const Component* component : object->getComponents())
        {
            // The transform counts, but it is no camera, script or rule: its type need not be asked.
            if (component == transform)
            {
                ++count;
                continue;
            }
            const std::string_view type = component->componentType();
            camera = camera || type == "Camera";
            if (type != "MonoScript")
                ++count;
            else
                scripts = true;
            const auto found = ruleOfType.find(type);
            if (found != ruleOfType.end())
                rule = std::min(rule, found->second);
        }
        if (camera)
            return "Editor/Icons/Hierarchy/camera.png";
        // The transform is included, so an object with more than one other non-script component
        // gets the neutral icon. A transform with a Light shows the light icon; adding a
        // MeshRenderer makes the count 3 and gives the empty one. A camera was already handled
        // above and keeps its icon.
        if (count > 2)
            return empty;
        // A stair's parent has just a transform, perhaps with scripts; the brushes sit on its
        // children. Checking the count first spares most objects the walk over their children.
        if (count == 1 && looksLikeStair(object))
            return "Editor/Icons/CSG/stair.png";
        if (rule < byComponent.size())
            return byComponent[rule].second;
        // The transform alone and no script: there is no brush to look for.
        if (count <= 1 && !scripts)
            return empty;
        if (const auto* brush = dynamic_cast<const CSGBrush*>(object->getComponent("CSGBrush")))
        {
            // Type 0 and any type without a case of its own share the cube icon.
            switch (brush->brushType)
            {
            case 1: return "Editor/Icons/CSG/brush_sphere.png";
            case 2: return "Editor/Icons/CSG/brush_cone.png";
            case 3: return "Editor/Icons/CSG/brush_cylinder.png";
            default: return "Editor/Icons/CSG/brush_cube.png";
            }
        }
        return empty;
    }

    bool HierarchyWindow::looksLikeStair(GameObject* object)
    {
        if (!object)
            return false;
        const std::vector<Transform*>& steps = object->getTransform()->getChildren();
        // One step is not enough: a lone cube brush under a parent would meet the shape test
        // trivially.
        if (steps.size() < 2)
            return false;
        for (const Transform* step : steps)
            if (!step->getGameObject() || !isStairStep(step->getGameObject()))
                return false;
        // Either proof will do. Steps that were moved or resized are still known by their names,
        // and renamed steps by their geometry.
        return stepsNamed(steps) || stepsShaped(steps);
    }

    Texture* HierarchyWindow::getObjectIcon(GameObject* object)
    {
        // Keyed by the rule's own path texts, so a lookup builds no string; rows made together mostly repeat
        // the last one.
        const char* path = iconPath(object);
        // Compares addresses, not text, which works because iconPath() returns pointers to fixed
        // texts. A path built at run time would defeat this shortcut and could leave a dangling
        // pointer behind.
        if (path == lastIconPath)
            return lastIcon;
        Texture* const texture = cachedIcon(path);
        lastIconPath = path;
        lastIcon = texture;
        return texture;
    }

    Texture* HierarchyWindow::cachedIcon(const char* path)
    {
        const auto cached = iconCache.find(path);
        if (cached != iconCache.end())
            return cached->second;
        static const std::string prefix = "Editor/Icons/";
        // The loader takes the path without the common prefix: "Editor/Icons/Hierarchy/light.png"
        // becomes "Hierarchy/light.png". Every path in iconPath() has to start with this prefix,
        // because its length is cut off without a check.
        Texture* texture = MainWindow::loadEditorIcon(std::string(path).substr(prefix.size()));
        // A null result is stored too, so an icon that failed to load is not tried again for each
        // new row.
        iconCache.emplace(path, texture);
        return texture;
    }

    void HierarchyWindow::updateNodeIcon(Transform* transform)
    {
        if (!transform || !transform->getGameObject())
            return;
        GameObject* object = transform->getGameObject();
        // An object without a row is ignored; this refreshes existing rows and creates none.
        if (TreeNode* node = treeView->getNodeByAlias(object->getUniqueName()))
            node->icon = getObjectIcon(object);
    }

    void HierarchyWindow::updateNodeOpacity(TreeNode* node)
    {
        applyOpacity(node, ObjectIndex());
    }

    void HierarchyWindow::applyOpacity(TreeNode* node, const ObjectIndex& index)
    {
        if (!node)
            return;
        std::vector<TreeNode*> pending = {node};
        while (!pending.empty())
        {
            TreeNode* current = pending.back();
            pending.pop_back();
            // Covers the node and everything below it, matching by hash and so comparing no
            // strings. A row without a live object keeps its colour, but its children are still
            // visited.
            const auto it = index.byHash.find(current->aliasHash);
            if (current != treeView->root && it != index.byHash.end())
                current->color.a = objectAlpha(it->second);
            pending.insert(pending.end(), current->children.begin(), current->children.end());
        }
    }

    void HierarchyWindow::queueOpacityRefresh(TreeNode* node)
    {
        // Handles are stored because the tree or the row may be gone when the action runs. If the
        // row no longer resolves, or none was given, the refresh falls back to the whole tree from
        // the root, so the opacity is still brought up to date.
        MainWindow::addDeferredAction([tree = treeView->handle(), handle = node ? node->handle() : TreeNode::Handle()]() {
            if (!TreeView::resolve(tree) || !hierarchyWindow)
                return;
            TreeNode* target = TreeNode::resolve(handle);
            hierarchyWindow->updateNodeOpacity(target ? target : hierarchyWindow->treeView->root);
            if (hierarchyWindow->hooks.refreshInspector)
                hierarchyWindow->hooks.refreshInspector();
        });
    }

    void HierarchyWindow::finishStructureStep(const std::vector<Component*>& brushes)
    {
        // Nodes were moved by hand: the filtered rows follow.
        treeView->setFilter(treeView->filter);
        if (hooks.refreshInspector)
            hooks.refreshInspector();
        queueCsgRebuild(brushes);
    }

    void HierarchyWindow::queueCsgRebuild(const std::vector<Component*>& brushes)
    {
        if (brushes.empty())
            return;
        // The hook is copied into the action along with the names, so the rebuild does not need
        // the panel to exist any more. The objects are looked up afresh; one deleted or stripped
        // of its brush in the meantime drops out.
        MainWindow::addDeferredAction([owners = brushOwners(brushes), hook = hooks.rebuildCsg]() {
            const ObjectIndex index;
            std::vector<Component*> found;
            for (const std::string& owner : owners)
                if (GameObject* object = index.find(owner))
                    if (Component* brush = object->getComponent("CSGBrush"))
                        found.push_back(brush);
            if (found.empty())
                return;
            if (hook)
                hook(found);
            else
                CSGManager::getSingleton().rebuildForComponents(found);
        });
    }

    void HierarchyWindow::markDestroyed(GameObject* object)
    {
        if (!object)
            return;
        // Has to run before the delete, as it walks the live subtree. It records the addresses of
        // the transforms, objects and components, so the undo system can recognise pointers that
        // no longer refer to anything.
        Transform::iterateChildren(object->getTransform(), [](Transform* transform) {
            Undo::destroyedObjects[transform] = true;
            if (GameObject* current = transform->getGameObject())
            {
                Undo::destroyedObjects[current] = true;
                for (Component* component : current->getComponents())
                    Undo::destroyedObjects[component] = true;
            }
            return true;
        });
    }

    void HierarchyWindow::onNodePopupMenu(TreeNode* node, int item)
    {
        if (!node)
            return;
        switch (item)
        {
        case 0:
            if (hooks.exportSelected)
                hooks.exportSelected();
            break;
        case 1:
            // Renaming works on one row, so a multiple selection leaves the command without
            // effect.
            if (treeView->selectedNodes.size() <= 1 && node->editable)
                node->setEditMode(true, false);
            break;
        case 2:
            // Deferred, with the hook copied, so the duplication does not change the tree while it
            // is still drawing this row's popup.
            if (hooks.duplicateSelected)
                MainWindow::addDeferredAction([hook = hooks.duplicateSelected]() { hook(); });
            break;
        case 3:
        {
            // The aliases are collected before the selection is emptied below, since that empties
            // the list they come from. With nothing selected, the clicked row alone is deleted.
            std::vector<std::string> aliases;
            if (treeView->selectedNodes.empty())
                aliases.push_back(node->alias);
            else
                for (TreeNode* selected : treeView->selectedNodes)
                    aliases.push_back(selected->alias);
            treeView->selectNodes({}, false);
            // Carries names and a tree handle instead of node pointers, so rows that disappear
            // before the action runs do no harm. deleteObjects() skips what it cannot find.
            MainWindow::addDeferredAction([tree = treeView->handle(), aliases]() {
                if (TreeView::resolve(tree) && hierarchyWindow)
                    hierarchyWindow->deleteObjects(aliases);
            });
            break;
        }
        default: break;
        }
    }

    void HierarchyWindow::deleteObjects(std::vector<std::string> aliases)
    {
        // Objects and nodes are looked up again per alias: a descendant goes with its ancestor.
        ObjectIndex index;
        std::unordered_map<std::string, TreeNode*> nodes = nodesByAlias(treeView->root);
        Engine& engine = *Engine::getSingleton();
        for (const std::string& alias : aliases)
        {
            if (GameObject* object = index.find(alias))
            {
                // The order matters: forget() and markDestroyed() both read the subtree, so the
                // delete comes last. For the aliases Parent and Child, deleting Parent also
                // forgets Child, so the second lookup finds nothing and Child is not deleted
                // twice.
                index.forget(object);
                markDestroyed(object);
                delete object;
                engine.gameObjectsDirty = true;
            }
            const auto it = nodes.find(alias);
            if (it == nodes.end())
                continue;
            TreeNode* node = it->second;
            // Takes the row's whole subtree out of the map before deleteNode() removes it, so a
            // later alias cannot lead to a node that went with its ancestor.
            std::vector<TreeNode*> pending = {node};
            while (!pending.empty())
            {
                TreeNode* current = pending.back();
                pending.pop_back();
                nodes.erase(current->alias);
                pending.insert(pending.end(), current->children.begin(), current->children.end());
            }
            treeView->deleteNode(node);
        }
        if (hooks.clearGizmoSelection)
            hooks.clearGizmoSelection();
        if (hooks.clearUiEditorSelection)
            hooks.clearUiEditorSelection();
        if (hooks.dropInspectorEditor)
            hooks.dropInspectorEditor();
    }

    bool HierarchyWindow::onNodeRenamed(TreeNode* node, std::string previousName)
    {
        (void)previousName;
        // Returning false reports the rename as refused, for an empty name as well as for a row
        // whose object is gone.
        if (!node || node->name.empty())
            return false;
        GameObject* object = Engine::getSingleton()->getGameObjectByUniqueName(node->alias);
        if (!object)
            return false;
        UndoData* record = Undo::addUndo("Rename object");
        record->stringData.resize(2);
        // The row's text is UTF-8 while the object stores its name in the active code page.
        // applyRename() converts the other way when it writes the name back to a row.
        const std::string name = Charset::convert(node->name.c_str(), Charset::CP_UTF8_, Charset::activeCodePage());
        // Map 0 holds the old name and map 1 the new one; undo and redo differ just in which map
        // they apply. The old name must be read before setName() below.
        record->stringData[0][object] = object->getName();
        record->stringData[1][object] = name;
        record->undoAction = &HierarchyWindow::undoRename;
        record->redoAction = &HierarchyWindow::redoRename;
        object->setName(name);
        if (hooks.refreshInspector)
            hooks.refreshInspector();
        return true;
    }

    namespace
    {
        void applyRename(UndoData* record, std::size_t map)
        {
            if (!record || record->stringData.size() <= map)
                return;
            HierarchyWindow* panel = hierarchyWindow;
            for (const auto& [key, name] : record->stringData[map])
            {
                GameObject* object = static_cast<GameObject*>(key);
                // The object is renamed even without a panel or a row, so undo also works while
                // the tree does not show it.
                if (panel)
                    if (TreeNode* node = panel->treeView->getNodeByAlias(object->getUniqueName()))
                        node->name = Charset::convert(name.c_str(), Charset::activeCodePage(), Charset::CP_UTF8_);
                object->setName(name);
            }
            if (panel && panel->hooks.refreshInspector)
                panel->hooks.refreshInspector();
        }
    }

    void HierarchyWindow::undoRename(UndoData* record)
    {
        applyRename(record, 0);
    }

    void HierarchyWindow::redoRename(UndoData* record)
    {
        applyRename(record, 1);
    }

    void HierarchyWindow::onDropNode(TreeNode* target, TreeNode* dragged)
    {
        if (!target || !dragged)
            return;
        Engine& engine = *Engine::getSingleton();
        if (dragged->tree == treeView)
        {
            // While a drag carries an unselected node the tree shows it alone and keeps the real selection aside.
            const std::vector<TreeNode*>& current =
                treeView->selectionSwapped ? treeView->savedSelection : treeView->selectedNodes;
            // Compares aliases instead of pointers, so a selection that refers to the same object
            // through another node still counts.
            const bool selected = std::any_of(current.begin(), current.end(),
                                              [&](TreeNode* node) { return node->alias == dragged->alias; });
            if (!selected)
            {
                // The dragged node stays the selection after the drag ends.
                treeView->selectionSwapped = false;
                treeView->savedSelection.clear();
                treeView->selectNodes({dragged->alias}, true);
            }
            const ObjectIndex index;
            // Null stands for the top level, and the code below treats a target row without an
            // object the same way.
            GameObject* targetObject = target == treeView->root ? nullptr : index.find(target->alias);
            Transform* targetTransform = targetObject ? targetObject->getTransform() : nullptr;
            // While reordering, onReorder() writes the record, with positions. Recording here too
            // would give one drag two undo steps.
            if (!treeView->reordering)
            {
                UndoData* record = Undo::addUndo("Move objects");
                record->intData.resize(1);
                record->objectData.resize(1);
                record->pointerData.resize(5);
                record->undoAction = &HierarchyWindow::undoMove;
                record->redoAction = &HierarchyWindow::redoMove;
                for (TreeNode* node : treeView->selectedNodes)
                {
                    if (node == target)
                        continue;
                    GameObject* object = index.find(node->alias);
                    if (!object)
                        continue;
                    Transform* transform = object->getTransform();
                    // Already at the top level, so dropping on the root changes nothing and needs
                    // no record.
                    if (!targetObject && !transform->getParent())
                        continue;
                    // Leaves out moves that would put an object below itself or leave it where it
                    // is. onNodesMoved() applies the same tests, so the record matches what is
                    // really moved.
                    if (targetTransform && (targetTransform->isDescendantOf(transform) ||
                                            transform->getParent() == targetTransform || transform == targetTransform))
                        continue;
                    // The old index and parent have to be stored before onNodesMoved() changes
                    // them. intData[0] is the old index; pointerData holds the old parent in 0,
                    // the new parent in 1, the row in 2, its old parent row in 3 and the target
                    // row in 4.
                    record->intData[0][transform] = siblingIndexOf(transform);
                    record->pointerData[0][transform] = transform->getParent();
                    record->pointerData[1][transform] = targetTransform;
                    record->pointerData[2][transform] = node;
                    record->pointerData[3][transform] = node->parent;
                    record->pointerData[4][transform] = target;
                    record->objectData[0].push_back(transform);
                }
                auto& moved = record->objectData[0];
                // Undo puts the objects back in ascending order of their old index. With A, B, C
                // and the first two moved out, A returns to 0 and then B to 1. The other way
                // round, B would go to 1 behind C, and A in front would give A, C, B.
                std::stable_sort(moved.begin(), moved.end(), [&](void* a, void* b) {
                    return record->intData[0][a] < record->intData[0][b];
                });
                // If nothing qualified, the record is withdrawn so that the user does not get an
                // undo step that does nothing.
                if (moved.empty())
                    Undo::removeUndo(record);
            }
            // The scene is changed here for both kinds of drag; the branch above just prepares the
            // undo record.
            onNodesMoved(treeView->selectedNodes, target);
            return;
        }

        // Besides its own rows, the panel accepts nothing but nodes from the tree named "Assets".
        if (!dragged->tree || dragged->tree->name != "Assets")
            return;
        GameObject* targetObject = target == treeView->root ? nullptr : engine.getGameObjectByUniqueName(target->alias);
        Transform* parent = targetObject ? targetObject->getTransform() : nullptr;
        const std::string path = TreeView::getNodePath(dragged);
        const std::string extension = IO::getFileExtension(path);
        GameObject* created = nullptr;
        if (std::find(modelFileExtensions.begin(), modelFileExtensions.end(), extension) != modelFileExtensions.end())
        {
            created = instantiateModel(engine.assetsPath, path);
            if (created && parent)
                created->getTransform()->setParent(parent);
            if (hooks.reloadAssetFiles)
                hooks.reloadAssetFiles();
        }
        else if (extension == "prefab")
        {
            Prefab* prefab = Prefab::load(engine.assetsPath, path);
            if (prefab)
                created = Scene::instantiatePrefab(prefab->scene, glm::vec3(0.0f), glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
            if (created && parent)
                created->getTransform()->setParent(parent);
        }
        else if (extension == "terrain")
        {
            created = engine.createGameObject();
            created->setName(IO::getFileNameWithoutExtension(dragged->name));
            created->setLayer(15, true);
            Terrain* terrain = new Terrain();
            created->addComponent(terrain);
            terrain->load(path);
            if (parent)
                created->getTransform()->setParent(parent);
        }
        if (!created)
            return;
        Transform* transform = created->getTransform();
        // Set after the parent, so the zero is relative to it and the new object appears at the
        // parent's origin, or at the world origin at the top level. The transforms are updated
        // afterwards to take in the new position.
        transform->setLocalPosition(glm::vec3(0.0f));
        transform->updateTransform();
        transform->updateChildrenTransform();
        // The row is added last, when the object has its final name, parent and children, because
        // insertNode() copies the name and walks the children.
        insertNode(transform, parent);
        if (hooks.addGameObjectUndo)
            hooks.addGameObjectUndo(created);
    }

    std::vector<bool> HierarchyWindow::onNodesMoved(std::vector<TreeNode*> nodes, TreeNode* target)
    {
        const ObjectIndex index;
        GameObject* targetObject = target == treeView->root ? nullptr : index.find(target->alias);
        Transform* targetTransform = targetObject ? targetObject->getTransform() : nullptr;
        std::vector<Component*> brushes;
        for (TreeNode* node : nodes)
        {
            GameObject* object = index.find(node->alias);
            if (!object)
                continue;
            Transform* transform = object->getTransform();
            // The root as target detaches the object. Otherwise the tests keep an object from
            // becoming its own descendant and skip a parent that is already right. Rows are not
            // touched here, just the engine's hierarchy.
            if (!targetObject)
                transform->setParent(nullptr);
            else if (!targetTransform->isDescendantOf(transform) && transform->getParent() != targetTransform &&
                     object != targetObject)
                transform->setParent(targetTransform);
            // Collected even if the parent stayed the same, so a drop that merely changes the
            // order still triggers a rebuild of the brush.
            collectBrush(transform, brushes);
            applyOpacity(node, index);
        }
        // The rows are refreshed once more in a deferred action, when this drop has been fully
        // handled. A target that is gone by then leads to a refresh of the whole tree.
        queueOpacityRefresh(target);
        queueCsgRebuild(brushes);
        return {true};
    }

    void HierarchyWindow::onSiblingIndex(TreeNode* node, int index)
    {
        if (!node)
            return;
        Engine& engine = *Engine::getSingleton();
        GameObject* object = engine.getGameObjectByUniqueName(node->alias);
        if (!object)
            return;
        Transform* transform = object->getTransform();
        // The object was not re-parented (it is an ancestor of the target): the index is among other siblings.
        GameObject* parentObject = !node->parent || node->parent == treeView->root
                                       ? nullptr
                                       : engine.getGameObjectByUniqueName(node->parent->alias);
        Transform* expected = parentObject ? parentObject->getTransform() : nullptr;
        // The tree and the engine disagree about the parent, so the row's index means nothing in
        // the engine's sibling list and is ignored.
        if (transform->getParent() != expected)
            return;
        if (Transform* parent = transform->getParent())
        {
            // An index outside the list is ignored here, whereas the undo functions clamp it.
            if (index >= 0 && index < int(parent->getChildren().size()))
                parent->setChildIndex(transform, index);
        }
        else if (index >= 0 && index < int(engine.rootTransforms.size()))
            engine.setRootObjectIndex(object, index);
        engine.gameObjectsDirty = true;
    }

    void HierarchyWindow::onReorder(std::map<TreeNode*, std::pair<TreeNode*, std::pair<int, int>>> moved)
    {
        UndoData* record = Undo::addUndo("Reorder objects");
        record->intData.resize(2);
        // The pair in the argument is the old parent row, then the old and new index. intData
        // keeps the old index in 0 and the new one in 1; pointerData keeps the old and new parent
        // in 0 and 1, the row in 2, and its old and new parent row in 3 and 4.
        record->objectData.resize(1);
        record->pointerData.resize(5);
        record->undoAction = &HierarchyWindow::undoReorder;
        record->redoAction = &HierarchyWindow::redoReorder;
        const ObjectIndex index;
        std::vector<Component*> brushes;
        for (const auto& [node, before] : moved)
        {
            GameObject* object = index.find(node->alias);
            if (!object)
                continue;
            TreeNode* oldParentNode = before.first;
            GameObject* oldParent =
                !oldParentNode || oldParentNode == treeView->root ? nullptr : index.find(oldParentNode->alias);
            Transform* transform = object->getTransform();
            // Comes before the test that may skip the record, so the brush is rebuilt even for a
            // move that cannot be undone separately.
            collectBrush(transform, brushes);
            // The former parent is now the object itself or lies below it, so restoring it would
            // make a loop in the hierarchy. Such a move is left out of the record.
            if (oldParent && (oldParent->getTransform()->isDescendantOf(transform) || object == oldParent))
                continue;
            record->intData[0][transform] = before.second.first;
            record->intData[1][transform] = before.second.second;
            record->pointerData[0][transform] = oldParent ? oldParent->getTransform() : nullptr;
            // Read from the transform as it is now, so the re-parenting has to be done before this
            // function is called.
            record->pointerData[1][transform] = transform->getParent();
            record->pointerData[2][transform] = node;
            record->pointerData[3][transform] = oldParentNode;
            record->pointerData[4][transform] = node->parent;
            record->objectData[0].push_back(transform);
        }
        auto& list = record->objectData[0];
        // Ascending by old index: undoReorder() relies on this order when it allows for the
        // entries still to come.
        std::stable_sort(list.begin(), list.end(),
                         [&](void* a, void* b) { return record->intData[0][a] < record->intData[0][b]; });
        if (list.empty())
            Undo::removeUndo(record);
        queueCsgRebuild(brushes);
    }

    void HierarchyWindow::replayStructure(UndoData* record, std::size_t parentMap, const Placement& place)
    {
        HierarchyWindow* panel = hierarchyWindow;
        // Shared by all four undo and redo functions. parentMap picks the map with the parents to
        // restore, 0 for the old and 1 for the new. The place callback sets the position in the
        // engine and returns the index for the row, or -1 to append it.
        if (!record || record->objectData.empty() || record->pointerData.size() <= parentMap)
            return;
        // Nodes are found again by unique name (a refresh may have rebuilt the tree); stored parents must be live.
        const ObjectIndex index;
        std::unordered_map<std::string, TreeNode*> nodes;
        if (panel)
            nodes = nodesByAlias(panel->treeView->root);
        std::vector<Component*> brushes;
        const std::vector<void*> list = record->objectData[0];
        for (std::size_t i = 0; i < list.size(); ++i)
        {
            void* key = list[i];
            auto* transform = static_cast<Transform*>(key);
            auto* parent = static_cast<Transform*>(record->pointerData[parentMap][key]);
            // live() compares addresses and dereferences nothing, so it has to come before any use
            // of the stored pointers. It accepts null as the top level, which is right for the
            // parent but not for the moved transform, hence the extra test.
            if (!index.live(transform) || !index.live(parent) || !transform)
                continue;
            // The parent comes first, because place() works with an index among the siblings under
            // that parent.
            if (transform->getParent() != parent)
                transform->setParent(parent);
            collectBrush(transform, brushes);
            // The last argument is the number of entries still to follow: 2, 1, 0 for a list of
            // three.
            const int at = place(transform, key, list.size() - 1 - i);
            if (!panel)
                continue;
            TreeNode* node = nodeOf(panel->treeView, nodes, transform);
            TreeNode* parentNode = nodeOf(panel->treeView, nodes, parent);
            if (!node || !parentNode)
                continue;
            // A row already under the right parent stays where it is when place() gives no index;
            // otherwise it would be pushed to the end for no reason.
            if (at >= 0 || node->parent != parentNode)
                placeNode(node, parentNode, at);
            panel->applyOpacity(node, index);
        }
        if (panel)
            panel->finishStructureStep(brushes);
    }

    void HierarchyWindow::undoMove(UndoData* record)
    {
        if (!record || record->intData.empty())
            return;
        replayStructure(record, 0, [record](Transform* transform, void* key, std::size_t) {
            const int a = record->intData[0][key];
            if (Transform* parent = transform->getParent())
            {
                // An index beyond the present siblings leaves the object where setParent() put it.
                // The row gets the same index, but placeNode() clamps it.
                if (a >= 0 && a < int(parent->getChildren().size()))
                    parent->setChildIndex(transform, a);
            }
            else
                Engine::getSingleton()->setRootObjectIndex(transform->getGameObject(), a);
            return a;
        });
    }

    void HierarchyWindow::redoMove(UndoData* record)
    {
        // A move by dropping on a row records no target position, so redo just sets the parent and
        // appends the row.
        replayStructure(record, 1, [](Transform*, void*, std::size_t) { return -1; });
    }

    void HierarchyWindow::undoReorder(UndoData* record)
    {
        if (!record || record->intData.empty())
            return;
        replayStructure(record, 0, [record](Transform* transform, void* key, std::size_t later) {
            Engine& engine = *Engine::getSingleton();
            const int b = record->intData[0][key];
            const int c0 = siblingIndexOf(transform);
            // If the object now sits before its old place, the entries still to come may sit
            // before it too and will leave gaps. Take A, B, C, D with C and D dragged to the
            // front: C, D, A, B. C goes to 2 + 1 = 3, giving D, A, B, C; then D goes to 3 + 0,
            // giving A, B, C, D. Without the addition the result would be A, C, B, D.
            int c = c0 < b ? b + int(later) : b;
            // Clamped: b + later may reach the number of siblings.
            if (Transform* parent = transform->getParent())
            {
                // The inner maximum keeps the upper bound at 0 for an empty list, since std::clamp
                // requires the bounds to be in order.
                c = std::clamp(c, 0, std::max(0, int(parent->getChildren().size()) - 1));
                if (c != c0)
                    parent->setChildIndex(transform, c);
                engine.gameObjectsDirty = true;
            }
            else
            {
                c = std::clamp(c, 0, std::max(0, int(engine.rootTransforms.size()) - 1));
                engine.setRootObjectIndex(transform->getGameObject(), c);
            }
            // Returns the clamped index, so the row goes to the same position as the transform.
            return c;
        });
    }

    void HierarchyWindow::redoReorder(UndoData* record)
    {
        if (!record || record->intData.size() < 2)
            return;
        replayStructure(record, 1, [record](Transform* transform, void* key, std::size_t) {
            const int a = record->intData[1][key];
            // The engine's position is clamped in moveToIndex() and the row's in placeNode(), so
            // the stored index can be returned as it is.
            moveToIndex(transform, a);
            return a;
        });
    }
}
