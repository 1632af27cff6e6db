/*
 * Builds the inspector rows for the selected scene objects and turns their edits into undo steps.
 * Object rows are filled from the first object, and their callbacks lead to the onChange handlers,
 * which write the new value to the edited objects. A handler keeps former and new values in
 * numbered maps of one undo record, and the apply functions replay those maps for undo and redo.
 * Some edits also update the hierarchy rows or queue rebuilds of static batches and CSG models.
 * The inspector's own rebuild is deferred, since it deletes the very rows whose callbacks ask for
 * it.
 */
#include "Inspectors/ObjectEditor.h"

#include <algorithm>
#include <cmath>
#include <set>

#include <imgui.h>

#include "Components/Transform.h"
#include "Core/Charset.h"
#include "Core/GameObject.h"
#include "Core/IO.h"
#include "Core/ProjectSettings.h"
#include "Inspectors/ComponentEditor.h"
#include "Inspectors/InspectorWindow.h"
#include "Renderer/Camera.h"
#include "Scripting/MonoScript.h"
#include "Shell/MainWindow.h"
#include "Shell/ObjectEditing.h"
#include "Widgets/Property.h"
#include "Widgets/TreeView.h"
#include "Widgets/UiReport.h"
#include "Widgets/Undo.h"
#include "Windows/HierarchyWindow.h"

namespace GX
{
    namespace
    {
        // Object names are kept in the active code page while the rows hold UTF-8, so a name is
        // converted on its way to a row.
        std::string toInterface(const std::string& text)
        {
            return Charset::convert(text.c_str(), Charset::activeCodePage(), Charset::CP_UTF8_);
        }

        // Text typed in a row must pass through here before setName. Stored as typed, its UTF-8
        // bytes would later be read as the active code page by toInterface, and letters outside
        // ASCII would come out wrong.
        std::string fromInterface(const std::string& text)
        {
            return Charset::convert(text.c_str(), Charset::CP_UTF8_, Charset::activeCodePage());
        }

        // Finds the row by the object's unique name, which the tree holds as the row's alias. The
        // result is null without a hierarchy window, a tree or an object, so callers test it
        // before they touch the row.
        TreeNode* hierarchyRow(GameObject* object)
        {
            if (!hierarchyWindow || !hierarchyWindow->treeView || !object)
                return nullptr;
            return hierarchyWindow->treeView->getNodeByAlias(object->getUniqueName());
        }

        // The row of the child's object among the row's children, or null.
        TreeNode* childRow(TreeNode* row, GameObject* child)
        {
            const std::string& alias = child->getUniqueName();
            for (TreeNode* node : row->children)
                if (node->alias == alias)
                    return node;
            return nullptr;
        }

        // Walks the tree rows alone and dims all descendants whatever their own state, since
        // nothing below a disabled object is active. The way back needs the objects too, which is
        // why brightenRows follows the transforms.
        void dimRows(TreeNode* row)
        {
            row->color.a = 0.5f;
            for (TreeNode* child : row->children)
                dimRows(child);
        }

        // Full opacity on the row and below it on rows of enabled, active objects (not below those that are not).
        void brightenRows(TreeNode* row, Transform* transform)
        {
            row->color.a = 1.0f;
            for (Transform* child : transform->getChildren())
            {
                // An inactive child keeps its present look, and its subtree is skipped with it. If
                // a parent is enabled again with child A active and child B disabled, A's row goes
                // to 1.0 while B's row and those below it stay at 0.5.
                GameObject* object = child->getGameObject();
                if (!object || !object->getActive())
                    continue;
                if (TreeNode* node = childRow(row, object))
                    brightenRows(node, child);
            }
        }

        // The hierarchy row's look after the object was enabled or disabled.
        void updateRowOpacity(GameObject* object)
        {
            TreeNode* row = hierarchyRow(object);
            if (!row)
                return;
            if (!object->getEnabled())
            {
                dimRows(row);
                return;
            }
            // An enabled object below an inactive parent is still not active, so its row is left
            // as it is. It brightens later, when this function runs for the ancestor that gets
            // enabled.
            if (Transform* parent = object->getTransform()->getParent())
                if (GameObject* owner = parent->getGameObject(); owner && !owner->getActive())
                    return;
            brightenRows(row, object->getTransform());
        }

        // The rebuilds that an enable change of the objects' subtrees asks for: the static batches when one
        // of them is batching static, the CSG models of their enabled brushes.
        void queueEnableRebuilds(const std::vector<GameObject*>& changed)
        {
            // One scan gathers the needs of all objects, so the rebuilds are queued once after the
            // walk and not once per object.
            ObjectEditing::GeometryScan scan;
            for (GameObject* object : changed)
                Transform::iterateChildren(object->getTransform(), [&scan](Transform* transform) {
                    GameObject* current = transform->getGameObject();
                    if (!current)
                        return true;
                    scan.batching = scan.batching || current->getBatchingStatic();
                    // Tests the brush's own flag and not whether its object is active. This runs
                    // after setEnabled, so a test for active objects would leave out the brushes
                    // of an object that was just disabled.
                    if (Component* brush = current->getComponent("CSGBrush"); brush && brush->getEnabled())
                        scan.csg.push_back(brush);
                    return true;
                });
            scan.queueRebuilds();
        }

        // Replays one map of an enable step: map 0 holds the former values, map 1 the new ones.
        // The keys are untyped pointers, so the cast holds only for records that onChangeEnabled
        // filled with game objects.
        void applyEnabled(UndoData* record, std::size_t map)
        {
            std::vector<GameObject*> changed;
            for (const auto& [key, value] : record->boolData[map])
            {
                auto* object = static_cast<GameObject*>(key);
                object->setEnabled(value);
                updateRowOpacity(object);
                changed.push_back(object);
            }
            refreshCurrentInspector();
            queueEnableRebuilds(changed);
        }

        // The recorded names are already in the code page that setName takes, so only the
        // hierarchy row needs a conversion.
        void applyNames(UndoData* record, std::size_t map)
        {
            for (const auto& [key, value] : record->stringData[map])
            {
                auto* object = static_cast<GameObject*>(key);
                if (TreeNode* row = hierarchyRow(object))
                    row->name = toInterface(value);
                object->setName(value);
            }
            refreshCurrentInspector();
        }

        // Undo passes map 0 and redo map 1, as for names and layers; applyStatic differs, because
        // it needs four maps for each direction.
        void applyTags(UndoData* record, std::size_t map)
        {
            for (const auto& [key, value] : record->intData[map])
                static_cast<GameObject*>(key)->setTag(value);
            refreshCurrentInspector();
        }

        void applyLayers(UndoData* record, std::size_t map)
        {
            // One batching static object among the changed ones is enough for a rebuild of the
            // static batches, so the flag is gathered over the loop and acted on once.
            bool batching = false;
            for (const auto& [key, value] : record->intData[map])
            {
                auto* object = static_cast<GameObject*>(key);
                object->setLayer(value);
                batching = batching || object->getBatchingStatic();
            }
            refreshCurrentInspector();
            if (batching)
                ObjectEditor::queueBatchRebuild();
        }

        // The four flags in the order the object keeps them in the record: lighting, navigation, batching, occlusion.
        void setStaticFlags(GameObject* object, const bool flags[4])
        {
            object->setStatic(flags[0]);
            object->setNavigationStatic(flags[1]);
            object->setBatchingStatic(flags[2]);
            object->setOcclusionStatic(flags[3]);
        }

        // The argument is the first of four consecutive maps, one per flag: undo passes 0 and
        // reads maps 0 to 3, redo passes 4 and reads maps 4 to 7. Looping over the lighting map
        // alone reaches all objects, because onChangeStatic enters each object in all eight maps.
        void applyStatic(UndoData* record, std::size_t first)
        {
            for (const auto& [key, lighting] : record->intData[first])
            {
                auto* object = static_cast<GameObject*>(key);
                const bool flags[4] = {lighting != 0, record->intData[first + 1][key] != 0,
                                       record->intData[first + 2][key] != 0, record->intData[first + 3][key] != 0};
                setStaticFlags(object, flags);
            }
            refreshCurrentInspector();
            ObjectEditor::queueBatchRebuild();
        }

        // The edited objects, and with `descendants` everything below them, each once in visiting order.
        std::vector<GameObject*> changedSet(const std::vector<GameObject*>& objects, bool descendants)
        {
            std::vector<GameObject*> result;
            // An object can be selected together with its ancestor and would then be met twice. On
            // the second visit onChangeLayer and onChangeStatic would record the value they had
            // just set as the former one, and undo would no longer restore the original.
            std::set<GameObject*> seen;
            for (GameObject* object : objects)
            {
                if (!descendants)
                {
                    if (seen.insert(object).second)
                        result.push_back(object);
                    continue;
                }
                Transform::iterateChildren(object->getTransform(), [&](Transform* transform) {
                    if (GameObject* current = transform->getGameObject(); current && seen.insert(current).second)
                        result.push_back(current);
                    return true;
                });
            }
            return result;
        }

        // The children question of the layer and static rows: Cancel, or whether descendants change too.
        bool askChildren(const std::vector<GameObject*>& objects, const char* caption, bool& descendants)
        {
            descendants = false;
            const bool anyChildren = std::any_of(objects.begin(), objects.end(), [](GameObject* object) {
                return !object->getTransform()->getChildren().empty();
            });
            // Without children there is nothing to ask, and without a main window there is no
            // dialog to ask with. In both cases the edit goes ahead on the selected objects alone.
            if (!anyChildren || !MainWindow::singleton)
                return true;
            const DialogAnswer answer = MainWindow::singleton->askQuestion("Do you want to change children?", caption);
            if (answer == DialogAnswer::Cancel)
                return false;
            // Yes and No both let the edit go on; they differ only in how far it reaches.
            descendants = answer == DialogAnswer::Yes;
            return true;
        }

        // Item 0 is "Untagged" and project tag i stands at item i + 1, so the index picked in the
        // row is the very number that setTag receives.
        std::vector<std::string> tagItems()
        {
            std::vector<std::string> items = {"Untagged"};
            const std::vector<std::string>& tags = ProjectSettings::global().tags;
            // An emptied tag keeps its place under a substitute label, since leaving it out would
            // shift the items after it. With the tags "Enemy", "" and "Door", the second becomes
            // "Deleted tag 2" in the list and "Door" stays at index 3.
            for (std::size_t i = 0; i < tags.size(); ++i)
                items.push_back(tags[i].empty() ? "<Deleted tag " + std::to_string(i + 1) + ">" : tags[i]);
            return items;
        }

        // An index outside the list is shown as item 0, and the object keeps its own value. With 4
        // items, 3 gives 3, while 4 and -1 both give 0.
        int shownItem(int index, std::size_t count)
        {
            return index < 0 || std::size_t(index) >= count ? 0 : index;
        }

        constexpr float addComponentZoneHeight = 55.0f;
        constexpr float scriptZoneHeight = 50.0f;
        const ImVec2 addComponentButtonSize(150.0f, 30.0f);

        // The cursor moved right so that text of that width is centred in the available width.
        void centreFor(const char* text)
        {
            // The text starts half its width left of the middle. With the cursor at 8, a free
            // width of 300 and a text 100 wide, it lands at 8 + 150 - 50 = 108.
            const float width = std::ceil(ImGui::CalcTextSize(text).x);
            ImGui::SetCursorPosX(ImGui::GetCursorPosX() + ImGui::GetContentRegionAvail().x * 0.5f - width * 0.5f);
        }

        // The dragged tree row of this frame's "DND_TreeView" drag, or null.
        TreeNode* draggedRow()
        {
            // The payload carries a pointer to a node and not the node itself, hence the extra
            // dereference at the end. Type and size are tested first, because the bytes of another
            // kind of drag must not be read as a pointer.
            const ImGuiPayload* payload = ImGui::GetDragDropPayload();
            if (!payload || !payload->Data || !payload->IsDataType(TreeView::payloadType) ||
                payload->DataSize != int(sizeof(TreeNode*)))
                return nullptr;
            return *static_cast<TreeNode* const*>(payload->Data);
        }
    }

    // Sets the batching flag by hand, for callers that already know a rebuild is needed. The scan
    // lists no CSG brush, so only the static batches are asked for.
    void ObjectEditor::queueBatchRebuild()
    {
        ObjectEditing::GeometryScan scan;
        scan.batching = true;
        scan.queueRebuilds();
    }

    ObjectEditor::ObjectEditor()
    {
        name = "ObjectEditor";
        treeView->reorderEnabled = true;
        treeView->setOnReorder([this](TreeNode* row, int newIndex) { onReorder(row, newIndex); });
    }

    ObjectEditor::~ObjectEditor() = default;

    // Runs again on the same inspector when rebuild calls it. The list comes by value, so rebuild
    // can pass the member itself: a copy is made first and then moved back into it.
    void ObjectEditor::init(std::vector<GameObject*> list)
    {
        objects = std::move(list);
        // Nulls are dropped once here, and the handlers then use the objects without testing them.
        // If none remain, no rows are made.
        objects.erase(std::remove(objects.begin(), objects.end(), nullptr), objects.end());
        // These pointers belong to the rows of the previous build, which rebuild has deleted by
        // now. They are cleared before the early return, so an empty selection keeps none of them.
        transformEditor = nullptr;
        uiElementEditor = nullptr;
        componentRows.clear();
        staticRow = nullptr;
        if (objects.empty())
            return;
        // The rows show the first object's values only. Where other objects differ, they keep
        // their values until the row is edited.
        GameObject* first = objects.front();

        auto* enabledRow = new PropBool(this, "Enabled", first->getEnabled());
        enabledRow->setOnChange([this](Property* row, bool value) { onChangeEnabled(row, value); });
        addProperty(enabledRow);

        auto* nameRow = new PropString(this, "Name", toInterface(first->getName()));
        nameRow->setOnChange([this](Property* row, std::string text) { onChangeName(row, std::move(text)); });
        addProperty(nameRow);

        const std::vector<std::string> tags = tagItems();
        auto* tagRow = new PropComboBox(this, "Tag", tags);
        tagRow->currentIndex = shownItem(first->getTag(), tags.size());
        tagRow->setOnChange([this](Property* row, int index) { onChangeTag(row, index); });
        addProperty(tagRow);

        const std::vector<std::string> layers = getLayerNames();
        auto* layerRow = new PropComboBox(this, "Layer", layers);
        layerRow->currentIndex = shownItem(first->getLayer(), layers.size());
        layerRow->setOnChange([this](Property* row, int index) { onChangeLayer(row, index); });
        addProperty(layerRow);

        // The item order is a contract with onChangeStatic: item 0 switches all flags together,
        // items 1 to 4 stand for flags 0 to 3. The pointer is kept so that the checks can be
        // renewed after an edit without a rebuild.
        staticRow = new PropComboBox(
            this, "Static", {"All", "Lighting static", "Navigation static", "Batching static", "Occlusion static"});
        staticRow->setOnChange([this](Property* row, int item) { onChangeStatic(row, item); });
        updateStaticRow();
        addProperty(staticRow);

        // Comes last, so the component rows stand below the five object rows, the number that
        // fixedRowCount states.
        listComponents();
    }

    void ObjectEditor::updateStaticRow()
    {
        if (!staticRow || objects.empty())
            return;
        const GameObject* first = objects.front();
        const bool flags[4] = {first->getLightingStatic(), first->getNavigationStatic(), first->getBatchingStatic(),
                               first->getOcclusionStatic()};
        const bool any = flags[0] || flags[1] || flags[2] || flags[3];
        // Item 0 names what picking it will do: clear all flags if the first object has one, set
        // them all if it has none. With batching alone set, item 0 reads "None", the checks are
        // false, false, false, true, false and the row shows "Yes".
        staticRow->items[0] = any ? "None" : "All";
        staticRow->itemChecks = {false, flags[0], flags[1], flags[2], flags[3]};
        staticRow->currentText = any ? "Yes" : "No";
    }

    void ObjectEditor::update()
    {
        // The call order is the order on screen: the rows, then the button, then the drop zone.
        PropertyEditor::update();
        drawAddComponent();
        drawScriptDropZone();
    }

    void ObjectEditor::drawAddComponent()
    {
        // The popup is opened and begun inside this same child window. ImGui derives a popup's id
        // from the current window, so with the two calls in different windows it would not appear.
        ImGui::BeginChild("AddComponentButton", ImVec2(0.0f, addComponentZoneHeight), false);
        centreFor("Add component");
        const bool clicked = ImGui::Button("Add component", addComponentButtonSize);
        if (UiReport::enabled())
            UiReport::markItem("Inspector/Add component");
        if (clicked)
            ImGui::OpenPopup("AddComponent_popup");
        if (ImGui::BeginPopup("AddComponent_popup", ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoTitleBar |
                                                        ImGuiWindowFlags_NoSavedSettings))
        {
            if (MainWindow::singleton)
                MainWindow::singleton->updateComponentsMenu();
            ImGui::EndPopup();
        }
        // EndChild is owed whatever BeginChild returned, whereas EndPopup may follow only a
        // BeginPopup that returned true.
        ImGui::EndChild();
    }

    void ObjectEditor::drawScriptDropZone()
    {
        TreeNode* dragged = draggedRow();
        if (!dragged || IO::getFileExtension(dragged->name) != "cs")
            return;
        ImGui::PushStyleColor(ImGuiCol_ChildBg, ImVec4(1.0f, 1.0f, 1.0f, 0.1f));
        ImGui::BeginChild("DND_Component", ImVec2(0.0f, scriptZoneHeight), true);
        centreFor("Drag and drop script here");
        ImGui::TextUnformatted("Drag and drop script here");
        ImGui::EndChild();
        ImGui::PopStyleColor();
        // ImGui ties a drop target to the last item, here the child window that was just ended.
        // Another item drawn in between would become the target instead.
        if (ImGui::BeginDragDropTarget())
        {
            // The payload comes back only when the mouse button is released over the zone, so
            // merely hovering adds nothing.
            if (const ImGuiPayload* payload = ImGui::AcceptDragDropPayload(TreeView::payloadType))
                if (payload->DataSize == int(sizeof(TreeNode*)))
                    if (TreeNode* node = *static_cast<TreeNode* const*>(payload->Data))
                        onDropScript(TreeView::getNodePath(node));
            ImGui::EndDragDropTarget();
        }
    }

    // Each object gets a MonoScript of its own, enabled and given its class name before it is
    // added. The class comes from the file name alone, so Scripts/Player.cs gives Player. An empty
    // class name or selection adds nothing.
    void ObjectEditor::onDropScript(const std::string& fileName)
    {
        const std::string className = IO::getFileNameWithoutExtension(fileName);
        if (className.empty() || objects.empty())
            return;
        std::vector<Component*> added;
        for (GameObject* object : objects)
        {
            auto* script = new MonoScript();
            script->setEnabled(true);
            script->setClassName(className);
            object->addComponent(script);
            added.push_back(script);
        }
        // All new scripts go over in a single call, which keeps the drop to one undo step however
        // many objects are selected.
        if (MainWindow::singleton)
            MainWindow::singleton->addComponentUndo(added);
        updateEditor();
    }

    void ObjectEditor::updateEditor()
    {
        // Several requests before the deferred action runs lead to one rebuild. The flag drops
        // before that rebuild starts, so a later request queues a new one.
        if (rebuildQueued)
            return;
        rebuildQueued = true;
        // The action may outlive this inspector: it acts only while the panel shows it since the same switch.
        MainWindow::addDeferredAction([this, alive = std::weak_ptr<const bool>(life)] {
            // This test must come before any member is read: once the inspector is gone, the
            // captured pointer dangles and even rebuildQueued must not be touched.
            if (alive.expired())
                return;
            rebuildQueued = false;
            const InspectorWindow* panel = InspectorWindow::singleton;
            if (panel && panel->editor.get() == this)
                rebuild();
        });
    }

    void ObjectEditor::rebuild()
    {
        InspectorWindow* panel = InspectorWindow::singleton;
        // Scroll and row states are taken while the old rows still exist and given back after init
        // has made the new ones.
        const float scroll = panel ? panel->scrollY : 0.0f;
        if (panel && panel->editor.get() == this)
            panel->saveState();
        // Walks a copy of the children, because deleting a row changes the list it stands in.
        const std::vector<TreeNode*> rows = treeView->root->children;
        for (TreeNode* row : rows)
        {
            // The row leaves the property list before it is deleted, so that list never keeps a
            // pointer to a freed row.
            properties.erase(std::remove(properties.begin(), properties.end(), row), properties.end());
            treeView->deleteNode(row);
        }
        init(objects);
        if (panel && panel->editor.get() == this)
        {
            panel->loadState();
            panel->scrollToRestore = scroll;
        }
    }

    // ---- Object rows

    void ObjectEditor::onChangeEnabled(Property*, bool value)
    {
        UndoData* record = Undo::addUndo(value ? "Enable object" : "Disable object");
        record->boolData.resize(2);
        // The replay functions capture nothing and work from the record alone, because an undo
        // step can outlive this inspector.
        record->undoAction = [](UndoData* r) { applyEnabled(r, 0); };
        record->redoAction = [](UndoData* r) { applyEnabled(r, 1); };
        for (GameObject* object : objects)
        {
            // Former values are kept per object, so undo restores a mixed selection: one enabled
            // and one disabled object, both disabled by this edit, come back as enabled and
            // disabled.
            record->boolData[0][object] = object->getEnabled();
            record->boolData[1][object] = value;
            object->setEnabled(value);
            updateRowOpacity(object);
        }
        queueEnableRebuilds(objects);
    }

    void ObjectEditor::onChangeName(Property*, std::string text)
    {
        // An empty text is ignored before the record is made, so it changes no name and leaves no
        // undo step.
        if (text.empty())
            return;
        // The objects take the converted name, while the hierarchy rows below take the text as it
        // was typed.
        const std::string stored = fromInterface(text);
        UndoData* record = Undo::addUndo("Rename object");
        record->stringData.resize(2);
        record->undoAction = [](UndoData* r) { applyNames(r, 0); };
        record->redoAction = [](UndoData* r) { applyNames(r, 1); };
        for (GameObject* object : objects)
        {
            record->stringData[0][object] = object->getName();
            record->stringData[1][object] = stored;
            object->setName(stored);
            if (TreeNode* row = hierarchyRow(object))
                row->name = text;
        }
    }

    void ObjectEditor::onChangeTag(Property*, int index)
    {
        UndoData* record = Undo::addUndo("Change object tag");
        record->intData.resize(2);
        record->undoAction = [](UndoData* r) { applyTags(r, 0); };
        record->redoAction = [](UndoData* r) { applyTags(r, 1); };
        for (GameObject* object : objects)
        {
            record->intData[0][object] = object->getTag();
            record->intData[1][object] = index;
            object->setTag(index);
        }
    }

    void ObjectEditor::onChangeLayer(Property* row, int layer)
    {
        bool descendants = false;
        if (!askChildren(objects, "Change layer", descendants))
        {
            // The objects are unchanged after Cancel, but the combo box may already show the
            // picked layer. The rebuild sets it back from the first object.
            updateEditor();
            return;
        }
        UndoData* record = Undo::addUndo("Change object layer");
        record->intData.resize(2);
        record->undoAction = [](UndoData* r) { applyLayers(r, 0); };
        record->redoAction = [](UndoData* r) { applyLayers(r, 1); };
        bool batching = false;
        for (GameObject* object : changedSet(objects, descendants))
        {
            record->intData[0][object] = object->getLayer();
            record->intData[1][object] = layer;
            // The object's rigid body takes the new layer's collisions with it.
            object->setLayer(layer);
            batching = batching || object->getBatchingStatic();
        }
        if (batching)
            ObjectEditor::queueBatchRebuild();
        // No rebuild follows a successful change, so the row is brought to the new layer here.
        static_cast<PropComboBox*>(row)->currentIndex = layer;
    }

    void ObjectEditor::onChangeStatic(Property*, int item)
    {
        // The item indexes the four flags as item - 1, so anything outside 0 to 4 must stop here.
        if (objects.empty() || item < 0 || item > 4)
            return;
        bool descendants = false;
        if (!askChildren(objects, "Change static", descendants))
        {
            updateEditor();
            return;
        }
        // The target is worked out from the first object before the loop, because the loop changes
        // that object too. Read inside the loop, its new flags would switch the following objects
        // the opposite way.
        const GameObject* first = objects.front();
        const bool firstFlags[4] = {first->getLightingStatic(), first->getNavigationStatic(),
                                    first->getBatchingStatic(), first->getOcclusionStatic()};
        const bool none = !(firstFlags[0] || firstFlags[1] || firstFlags[2] || firstFlags[3]);

        UndoData* record = Undo::addUndo("Change object static");
        record->intData.resize(8);
        record->undoAction = [](UndoData* r) { applyStatic(r, 0); };
        record->redoAction = [](UndoData* r) { applyStatic(r, 4); };
        for (GameObject* object : changedSet(objects, descendants))
        {
            bool flags[4] = {object->getLightingStatic(), object->getNavigationStatic(), object->getBatchingStatic(),
                             object->getOcclusionStatic()};
            // Maps 0 to 3 take the former flags and maps 4 to 7 the new ones, so flag i is found
            // at i and at 4 + i.
            for (int i = 0; i < 4; ++i)
                record->intData[std::size_t(i)][object] = flags[i] ? 1 : 0;
            // Item 0 gives all four flags one value; another item changes its own flag and leaves
            // the other three as this object had them. If the first object has batching set, item
            // 3 clears flags[2] on all objects, including one where it was clear already.
            if (item == 0)
                std::fill(flags, flags + 4, none);
            else
                flags[item - 1] = !firstFlags[item - 1];
            for (int i = 0; i < 4; ++i)
                record->intData[std::size_t(4 + i)][object] = flags[i] ? 1 : 0;
            setStaticFlags(object, flags);
        }
        updateStaticRow();
        // Navigation and occlusion flags leave the static batches as they are.
        if (item == 0 || item == 1 || item == 3)
            ObjectEditor::queueBatchRebuild();
    }
}
