/*
 * Lists the components that the selected objects share, one row each, and carries out the actions
 * of those rows: enable, copy, paste, remove and reorder. A row stores its component's position in
 * the first object's list; the menu and drag handlers go from that position back to the component,
 * and removal goes on to its counterparts in the other objects. Removing, or undoing a paste, only
 * detaches a component, so that the undo record can attach it again; those still detached when the
 * record is discarded are destroyed. Pastes, removals and reorders end by queueing a rebuild of
 * the rows.
 */
#include "Inspectors/ObjectEditor.h"

#include <algorithm>
#include <limits>
#include <unordered_map>

#include "Components/Transform.h"
#include "Core/GameObject.h"
#include "Inspectors/ComponentEditor.h"
#include "Inspectors/InspectorKinds.h"
#include "Inspectors/InspectorWindow.h"
#include "Inspectors/TransformEditor.h"
#include "Scripting/MonoScript.h"
#include "Shell/MainWindow.h"
#include "Shell/ObjectEditing.h"
#include "UI/UIElement.h"
#include "Widgets/Property.h"
#include "Widgets/TreeView.h"
#include "Widgets/Undo.h"
#include "Windows/HierarchyWindow.h"
#include "Windows/UIEditorWindow.h"

namespace GX
{
    ObjectEditor::TransformClipboard ObjectEditor::transformClipboard;

    // The mark for "not copied" is the largest float and not zero, because zero is an ordinary
    // position.
    glm::vec3 ObjectEditor::TransformClipboard::notSet3() { return glm::vec3(std::numeric_limits<float>::max()); }

    glm::quat ObjectEditor::TransformClipboard::notSetQuat()
    {
        const float big = std::numeric_limits<float>::max();
        return glm::quat(big, big, big, big);
    }

    // The comparison is true as soon as one component differs, so (0, 0, 0) counts as set and only
    // three largest floats count as not set.
    bool ObjectEditor::TransformClipboard::isSet(const glm::vec3& value) { return value != notSet3(); }

    bool ObjectEditor::TransformClipboard::isSet(const glm::quat& value) { return value != notSetQuat(); }

    // A kind that is not named here is skipped by a paste onto an object that already has one. The
    // names are compared with getComponentType, so they must be spelled exactly as it returns
    // them.
    bool ObjectEditor::isRepeatableKind(const std::string& typeName)
    {
        return typeName == "BoxCollider" || typeName == "SphereCollider" || typeName == "CapsuleCollider" ||
               typeName == "NavMeshObstacle" || typeName == "MonoScript";
    }

    // The menu handler counts without the "-" entries: copy is 0, the two whole pastes 1 and 2,
    // the world parts 3 to 5, the local parts 6 to 8 and "Paste component" 9. onComponentPopup
    // relies on these numbers, so a new or moved item must be changed there too.
    const std::vector<std::string>& ObjectEditor::transformMenuItems()
    {
        static const std::vector<std::string> items = {
            "Copy transform",       "-", "Paste world transform", "Paste local transform", "-",
            "Paste world position", "Paste world rotation", "Paste world scale", "-",
            "Paste local position", "Paste local rotation", "Paste local scale", "-",
            "Paste component"};
        return items;
    }

    // Without the separator, copy is 0, paste 1 and remove 2, as the switch in onComponentPopup
    // expects.
    const std::vector<std::string>& ObjectEditor::componentMenuItems()
    {
        static const std::vector<std::string> items = {"Copy component", "Paste component", "-",
                                                       "Remove component"};
        return items;
    }

    namespace
    {
        void updateIcon(GameObject* object)
        {
            if (hierarchyWindow && object)
                hierarchyWindow->updateNodeIcon(object->getTransform());
        }

        // Tells an attached component from a detached one. A detached component still names its
        // object through getGameObject but is missing from that object's list.
        bool inList(const GameObject* object, const Component* component)
        {
            const auto& list = object->getComponents();
            return std::find(list.begin(), list.end(), component) != list.end();
        }

        // Puts the object's component at position `to` of its list (the others keep their order).
        void placeComponent(GameObject* object, Component* component, int to)
        {
            // The wanted order is worked out on a copy; sortComponents then brings the real list
            // into that order by rank.
            std::vector<Component*> order = object->getComponents();
            const auto it = std::find(order.begin(), order.end(), component);
            if (it == order.end())
                return;
            order.erase(it);
            // The position counts in the list without the component, which makes it the final
            // index as well. In {Transform, A, B, C}, moving C to 1 gives {Transform, C, A, B},
            // and moving it from 1 to 3 restores the first order. A position of 0 is raised to 1,
            // so nothing goes in front of the first component.
            order.insert(order.begin() + std::clamp(to, 1, int(order.size())), component);
            std::unordered_map<const Component*, int> rank;
            for (std::size_t i = 0; i < order.size(); ++i)
                rank[order[i]] = int(i);
            // The lookup throws for a component without a rank. That cannot happen while the ranks
            // cover the whole list, as they do here.
            object->sortComponents([&rank](const Component* c) { return rank.at(c); });
            object->noticeComponents();
        }

        // Moves the component at position `from` of the object's list to position `to`.
        void moveComponent(GameObject* object, int from, int to)
        {
            const auto& list = object->getComponents();
            // Position 0 can neither be moved nor taken. Positions past the end are ignored, which
            // matters because this runs deferred and the list may have become shorter since they
            // were stored.
            if (from < 1 || from >= int(list.size()) || to < 1 || to >= int(list.size()))
                return;
            placeComponent(object, list[std::size_t(from)], to);
        }

        // For scripts the type is not enough: two MonoScript components of different classes would
        // end up in one row, so their class names must agree too.
        bool matches(const Component* a, Component* candidate)
        {
            if (candidate->getComponentType() != a->getComponentType() ||
                !candidate->isCompatible(const_cast<Component*>(a)))
                return false;
            if (a->getComponentType() != "MonoScript")
                return true;
            return static_cast<const MonoScript*>(a)->getClassName() ==
                   static_cast<const MonoScript*>(candidate)->getClassName();
        }

        // Detached components that the record alone still holds are destroyed for good.
        void destroyDetached(UndoData* record)
        {
            for (void* pointer : record->objectData[0])
            {
                auto* component = static_cast<Component*>(pointer);
                // Tested before anything is read from the component, because a destroyed one must
                // not be dereferenced.
                if (ObjectEditing::isDestroyed(component))
                    continue;
                GameObject* object = component->getGameObject();
                // A component that is back in its object's list is in use by the scene and stays.
                // Discarding a removal that was undone therefore destroys nothing.
                if (!object || ObjectEditing::isDestroyed(object) || inList(object, component))
                    continue;
                // The component goes back into the list first, so that removeComponent works on an
                // attached one. It is then entered as destroyed, since other records may still
                // hold its pointer.
                object->restoreComponent(component);
                object->removeComponent(component);
                Undo::destroyedObjects[component] = true;
            }
        }

        // The rebuilds that adding or removing these components asks for after the frame.
        void queueComponentRebuilds(const std::vector<Component*>& components)
        {
            ObjectEditing::GeometryScan scan;
            for (Component* component : components)
            {
                GameObject* object = component->getGameObject();
                if (!object)
                    continue;
                const std::string type = component->getComponentType();
                // A renderer concerns the static batches only on a batching static object, and a
                // brush its CSG model only when enabled on an active object. Other types ask for
                // nothing.
                if (type == "MeshRenderer" && object->getBatchingStatic())
                    scan.batching = true;
                if (type == "CSGBrush" && component->getEnabled() && object->getActive())
                    scan.csg.push_back(component);
            }
            scan.queueRebuilds();
        }

        // Takes a component out of its object's list (the record keeps it).
        void detachComponent(Component* component)
        {
            GameObject* object = component->getGameObject();
            // Detaching twice does nothing, so a replay can run over the whole record without
            // knowing the state of each entry.
            if (!object || !inList(object, component))
                return;
            if (component->isUiComponent() && MainWindow::singleton && MainWindow::singleton->uiEditorPanel)
            {
                // The UI editor must not keep a detached element selected, so the entry goes
                // before the component leaves its object.
                auto& selection = MainWindow::singleton->uiEditorPanel->selection;
                selection.erase(std::remove(selection.begin(), selection.end(), dynamic_cast<UIElement*>(component)),
                                selection.end());
            }
            object->releaseComponent(component);
            component->onDetach();
            updateIcon(object);
        }

        void attachComponent(Component* component, int position)
        {
            // The owner is read from the component itself, so a detached component must keep its
            // object pointer for as long as a record may bring it back.
            GameObject* object = component->getGameObject();
            if (!object || inList(object, component))
                return;
            object->restoreComponent(component);
            // A negative position leaves the component where restoreComponent puts it, which is
            // what redoing a paste uses. Undoing a removal passes the former index instead. In
            // both cases onAttach runs once the place in the list is final.
            if (position >= 0)
                placeComponent(object, component, position);
            component->onAttach();
            updateIcon(object);
        }

        std::vector<Component*> recorded(UndoData* record)
        {
            std::vector<Component*> list;
            for (void* pointer : record->objectData[0])
                list.push_back(static_cast<Component*>(pointer));
            return list;
        }

        // Map 0 holds the state of each component before the click and map 1 the state that the
        // click gave it.
        void replayEnabled(UndoData* record, std::size_t map)
        {
            std::vector<Component*> changed;
            for (const auto& [key, value] : record->boolData[map])
            {
                auto* component = static_cast<Component*>(key);
                component->setEnabled(value);
                changed.push_back(component);
            }
            refreshCurrentInspector();
            queueComponentRebuilds(changed);
        }

        void replayMatrices(UndoData* record, std::size_t map)
        {
            // Moving an object can leave static batches out of date, so the scan results are
            // gathered over all transforms and one rebuild is queued at the end.
            bool batching = false;
            for (const auto& [key, matrix] : record->matrixData[map])
            {
                auto* transform = static_cast<Transform*>(static_cast<Component*>(key));
                transform->setTransformMatrix(matrix);
                ObjectEditing::GeometryScan scan;
                scan.scan(transform->getGameObject(), true);
                batching = batching || scan.batching;
            }
            refreshCurrentInspector();
            if (batching)
                ObjectEditor::queueBatchRebuild();
        }

        void replayReorder(UndoData* record, std::size_t from, std::size_t to)
        {
            // The first map says where the component stands now and the second where it goes, both
            // keyed by object. After a move from 3 to 1, undo reads maps 0 and 1 and moves 1 to 3,
            // and redo reads maps 2 and 3 and moves 3 to 1.
            for (const auto& [key, position] : record->intData[from])
            {
                auto* object = static_cast<GameObject*>(key);
                const int target = record->intData[to][key];
                // Before C++20 a lambda cannot capture a structured binding by name, hence the
                // copy of position. The lambda takes plain values and not the record, and it tests
                // the object only when it runs, because the object may be destroyed in between.
                MainWindow::addDeferredAction([object, position = position, target] {
                    if (!ObjectEditing::isDestroyed(object))
                        moveComponent(object, position, target);
                });
            }
            // Queued behind the moves so that the rows are made from the new order. A direct call
            // here would still read the old one.
            MainWindow::addDeferredAction([] { refreshCurrentInspector(); });
        }
    }

    Component* ObjectEditor::componentAt(int position) const
    {
        // Positions come from rows and may be out of date; one that the list no longer has gives
        // null and is not read past the end.
        if (objects.empty() || position < 0)
            return nullptr;
        const auto& list = objects.front()->getComponents();
        return std::size_t(position) < list.size() ? list[std::size_t(position)] : nullptr;
    }

    std::vector<Component*> ObjectEditor::getSameComponents(Component* component) const
    {
        if (!component || objects.empty())
            return {};
        // Counts the matches that stand before the component in the first object, so that repeated
        // kinds pair up by order. For the second of two BoxColliders nth is 1, and in an object
        // with BoxCollider, MeshRenderer, BoxCollider the search passes the first collider at
        // count 0 and takes the last one at count 1.
        int nth = 0;
        for (Component* other : objects.front()->getComponents())
        {
            if (other == component)
                break;
            if (matches(component, other))
                ++nth;
        }
        std::vector<Component*> list = {component};
        for (std::size_t i = 1; i < objects.size(); ++i)
        {
            int count = 0;
            Component* found = nullptr;
            // The counter grows only for a match, since the right side of the condition is not
            // evaluated otherwise.
            for (Component* candidate : objects[i]->getComponents())
                if (matches(component, candidate) && count++ == nth)
                {
                    found = candidate;
                    break;
                }
            // One object without a counterpart empties the whole result: listComponents then makes
            // no row, and removeComponent does nothing. In a full result, entry i belongs to
            // object i.
            if (!found)
                return {};
            list.push_back(found);
        }
        return list;
    }

    std::vector<Component*> ObjectEditor::rowComponents(int position) const
    {
        return getSameComponents(componentAt(position));
    }

    void ObjectEditor::listComponents()
    {
        if (objects.empty())
            return;
        const std::vector<Component*> list = objects.front()->getComponents();
        for (std::size_t p = 0; p < list.size(); ++p)
        {
            Component* component = list[p];
            const std::string type = component->getComponentType();
            const InspectorKind* kind = findInspectorKind(type);
            // A type without an inspector gets no row but still counts in p. If the second of
            // three components is skipped, the two rows carry positions 0 and 2, so a position
            // must not be taken for a row number.
            if (!kind || !kind->make)
                continue;
            std::vector<Component*> same = getSameComponents(component);
            if (same.empty())
                continue;

            ComponentEditor* inspector = kind->make();
            if (kind->editorName)
                inspector->setName(kind->editorName);
            std::string label = type;
            if (type == "MonoScript")
                label = component->getManagedObject() ? static_cast<MonoScript*>(component)->getClassName()
                                                      : "MissingScript";
            auto* row = new PropEditorHost(this, label, inspector);
            if (kind->icon)
                row->icon = MainWindow::loadEditorIcon(kind->icon);
            inspector->init(same);
            // The menu and drag handlers find the component through this number. Adding, removing
            // or moving components can make it stale, which is why those actions rebuild the rows.
            row->userData = int(p);
            inspector->treeView->root->userData = int(p);
            // Remembered so that updateTransformValues can renew the values in these two
            // inspectors without making the rows again.
            if (kind->slot == InspectorSlot::Transform)
                transformEditor = inspector;
            else if (kind->slot == InspectorSlot::UIElement)
                uiElementEditor = inspector;

            const bool transform = type == "Transform";
            row->setPopupMenu(transform ? transformMenuItems() : componentMenuItems(),
                              [this](TreeNode* node, int item) { onComponentPopup(node, item); });
            // A Transform gets no checkbox, so it cannot be disabled from its row.
            if (!transform)
            {
                row->showCheckbox = true;
                row->checked = component->getEnabled();
                // The list is captured by value because the local one ends with this pass of the
                // loop. A click gives all counterparts the state that the row now shows.
                row->setOnCheck([this, same](TreeNode*, bool checked) { onChangeComponentEnabled(same, checked); });
            }
            addProperty(row);
            componentRows.push_back(row);
        }
    }

    void ObjectEditor::updateTransformValues()
    {
        for (ComponentEditor* inspector : {transformEditor, uiElementEditor})
        {
            // Either pointer is null when the selected objects do not share such a component.
            if (!inspector || inspector->components.empty())
                continue;
            const InspectorKind* kind = findInspectorKind(inspector->components.front()->getComponentType());
            if (kind && kind->updateValues)
                kind->updateValues(inspector);
        }
    }

    void ObjectEditor::onChangeComponentEnabled(const std::vector<Component*>& list, bool enabled)
    {
        UndoData* record = Undo::addUndo(enabled ? "Enable component" : "Disable component");
        record->boolData.resize(2);
        record->undoAction = [](UndoData* r) { replayEnabled(r, 0); };
        record->redoAction = [](UndoData* r) { replayEnabled(r, 1); };
        for (Component* component : list)
        {
            // The former state is kept per component, because the checkbox shows only the first
            // one and the others may differ from it.
            record->boolData[0][component] = component->getEnabled();
            record->boolData[1][component] = enabled;
            component->setEnabled(enabled);
        }
        queueComponentRebuilds(list);
    }

    void ObjectEditor::onComponentPopup(TreeNode* row, int item)
    {
        if (!row || !row->userData.has_value())
            return;
        // The cast throws if the row holds another type than int, so this handler fits only rows
        // made by listComponents.
        const int position = std::any_cast<int>(row->userData);
        Component* first = componentAt(position);
        if (!first)
            return;
        TransformClipboard& clip = transformClipboard;
        if (first->getComponentType() != "Transform")
        {
            switch (item)
            {
            case 0:
                // Keeps a pointer to the live component and not a snapshot. The clone is made when
                // pasting, so edits made after the copy are pasted too. Clearing transformCopied
                // turns off the whole pastes 1 and 2, while single parts from an earlier transform
                // copy stay available.
                MainWindow::copiedComponent = first;
                clip.transformCopied = false;
                return;
            case 1: pasteComponent(); return;
            case 2: removeComponent(position); return;
            default: return;
            }
        }

        auto* transform = static_cast<Transform*>(first);
        if (item == 0)
        {
            // Copying a transform replaces a copied component, so "Paste component" does nothing
            // until a component is copied again. World and local values are both stored, since the
            // choice between them is made when pasting.
            MainWindow::copiedComponent = nullptr;
            clip.transformCopied = true;
            clip.worldPosition = transform->getPosition();
            clip.worldRotation = transform->getRotation();
            clip.worldScale = transform->getScale();
            clip.localPosition = transform->getLocalPosition();
            clip.localRotation = transform->getLocalRotation();
            clip.localScale = transform->getLocalScale();
            return;
        }
        if (item == 9)
        {
            pasteComponent();
            return;
        }

        using C = TransformClipboard;
        // Whole pastes need a transform as the latest copy and all three of its parts; a single
        // paste needs only its own part. The check runs before the undo record is made, so a
        // refused paste leaves no step behind.
        const bool whole = clip.transformCopied;
        bool allowed = false;
        switch (item)
        {
        case 1: allowed = whole && C::isSet(clip.worldPosition) && C::isSet(clip.worldRotation) && C::isSet(clip.worldScale); break;
        case 2: allowed = whole && C::isSet(clip.localPosition) && C::isSet(clip.localRotation) && C::isSet(clip.localScale); break;
        case 3: allowed = C::isSet(clip.worldPosition); break;
        case 4: allowed = C::isSet(clip.worldRotation); break;
        case 5: allowed = C::isSet(clip.worldScale); break;
        case 6: allowed = C::isSet(clip.localPosition); break;
        case 7: allowed = C::isSet(clip.localRotation); break;
        case 8: allowed = C::isSet(clip.localScale); break;
        default: break;
        }
        if (!allowed)
            return;

        // All pasted scales go through safeScale, world and local alike, while positions and
        // rotations are written as they were copied.
        const auto safe = &TransformEditor::safeScale;
        UndoData* record = addTransformUndo(position, item == 1 || item == 2 || item == 3 || item == 6,
                                            item == 1 || item == 2 || item == 4 || item == 7,
                                            item == 1 || item == 2 || item == 5 || item == 8);
        for (GameObject* object : objects)
        {
            Transform* t = object->getTransform();
            switch (item)
            {
            case 1:
                t->setPosition(clip.worldPosition);
                t->setRotation(clip.worldRotation);
                t->setScale(safe(clip.worldScale));
                break;
            case 2: t->setLocalTransform(clip.localPosition, clip.localRotation, safe(clip.localScale)); break;
            case 3: t->setPosition(clip.worldPosition); break;
            case 4: t->setRotation(clip.worldRotation); break;
            case 5: t->setScale(safe(clip.worldScale)); break;
            case 6: t->setLocalPosition(clip.localPosition); break;
            case 7: t->setLocalRotation(clip.localRotation); break;
            case 8: t->setLocalScale(safe(clip.localScale)); break;
            default: break;
            }
            // Redo applies this matrix and does not repeat the paste, so a later change of the
            // clipboard cannot alter it. It has to be read after the setters above.
            record->matrixData[1][t] = t->getTransformMatrix();
        }
        updateEditor();
    }

    UndoData* ObjectEditor::addTransformUndo(int, bool, bool, bool)
    {
        UndoData* record = Undo::addUndo("Paste transform");
        record->matrixData.resize(2);
        record->undoAction = [](UndoData* r) { replayMatrices(r, 0); };
        record->redoAction = [](UndoData* r) { replayMatrices(r, 1); };
        ObjectEditing::GeometryScan scan;
        for (GameObject* object : objects)
        {
            // Must run before the caller changes any transform, or map 0 would take the pasted
            // matrix and undo would have no effect.
            Transform* t = object->getTransform();
            record->matrixData[0][t] = t->getTransformMatrix();
            record->matrixData[1][t] = record->matrixData[0][t];
            scan.scan(object, true);
        }
        // The rebuild is only queued here, so it runs after the caller has moved the transforms
        // and sees their new places.
        if (scan.batching)
            queueBatchRebuild();
        return record;
    }

    void ObjectEditor::pasteComponent()
    {
        Component* source = MainWindow::copiedComponent;
        if (!source)
            return;
        const std::string type = source->getComponentType();
        UndoData* record = Undo::addUndo("Paste component");
        record->objectData.resize(1);
        record->pointerData.resize(1);
        std::vector<Component*> added;
        for (GameObject* object : objects)
        {
            // With a Camera copied and three objects selected, one of which already has a Camera,
            // two copies are made. A BoxCollider would go onto all three.
            if (!isRepeatableKind(type) && object->getComponent(type))
                continue;
            // Each object needs a clone of its own; one without a clone is passed over.
            Component* copy = source->onClone();
            if (!copy)
                continue;
            object->addComponent(copy);
            record->objectData[0].push_back(copy);
            record->pointerData[0][object] = object;
            updateIcon(object);
            added.push_back(copy);
        }
        // If no object took a copy, the record made above is withdrawn, so that the undo list gets
        // no step without effect.
        if (added.empty())
        {
            Undo::removeUndo(record);
            return;
        }
        record->undoAction = [](UndoData* r) {
            // Undo detaches the copies without destroying them, so redo can attach the same ones
            // and other records that point to them stay valid.
            for (Component* component : recorded(r))
                detachComponent(component);
            refreshCurrentInspector();
        };
        record->redoAction = [](UndoData* r) {
            for (Component* component : recorded(r))
                attachComponent(component, -1);
            refreshCurrentInspector();
        };
        // Destroys the copies if the paste stands undone when the record is dropped. Copies that
        // are still attached stay with their objects.
        record->discardAction = destroyDetached;
        updateEditor();
    }

    void ObjectEditor::removeComponent(int position)
    {
        const std::vector<Component*> list = rowComponents(position);
        // The list is empty when the position is stale or an object has no counterpart. A
        // Transform is refused here for any caller, not only because its menu lacks the item.
        if (list.empty() || list.front()->getComponentType() == "Transform")
            return;
        UndoData* record = Undo::addUndo("Remove component");
        record->objectData.resize(1);
        record->intData.resize(1);
        record->pointerData.resize(1);
        std::vector<Component*> removed;
        for (Component* component : list)
        {
            GameObject* object = component->getGameObject();
            const auto& components = object->getComponents();
            // The index is read while the component is still attached, and undo hands it to
            // attachComponent. In {Transform, MeshRenderer, MonoScript} the renderer has index 1,
            // so it returns between the other two.
            const int former = int(std::find(components.begin(), components.end(), component) - components.begin());
            // Empties the clipboard if it points to this component, since a later paste would
            // otherwise clone one that has left the scene.
            if (MainWindow::copiedComponent == component)
                MainWindow::copiedComponent = nullptr;
            record->objectData[0].push_back(component);
            record->intData[0][component] = former;
            record->pointerData[0][object] = object;
            removed.push_back(component);
        }
        // The rebuild tests read the components while they are still attached.
        queueComponentRebuilds(removed);
        for (Component* component : removed)
            detachComponent(component);
        record->undoAction = [](UndoData* r) {
            const std::vector<Component*> components = recorded(r);
            for (Component* component : components)
                attachComponent(component, r->intData[0][component]);
            refreshCurrentInspector();
            // Queued after attaching, whereas redo queues before detaching. In both directions the
            // components are in their objects' lists when they are examined.
            queueComponentRebuilds(components);
        };
        record->redoAction = [](UndoData* r) {
            const std::vector<Component*> components = recorded(r);
            // The clipboard is tested again, because the component may have been copied between
            // the undo and this redo.
            for (Component* component : components)
                if (MainWindow::copiedComponent == component)
                    MainWindow::copiedComponent = nullptr;
            queueComponentRebuilds(components);
            for (Component* component : components)
                detachComponent(component);
            refreshCurrentInspector();
        };
        record->discardAction = destroyDetached;
        updateEditor();
    }

    void ObjectEditor::onReorder(TreeNode* row, int)
    {
        if (objects.empty())
            return;
        const std::size_t count = objects.front()->getComponents().size();
        const bool sameCounts = std::all_of(objects.begin(), objects.end(), [count](GameObject* object) {
            return object->getComponents().size() == count;
        });
        // The row still carries the position its component had before the drag, as no rebuild has
        // run since.
        Component* moved = row && row->userData.has_value() ? componentAt(std::any_cast<int>(row->userData)) : nullptr;
        if (!sameCounts || !moved || moved->getComponentType() == "Transform" || !row->parent ||
            row->parent != treeView->root)
        {
            // A refused drop needs the rebuild too: the tree already shows the row at its new
            // place while the component list is unchanged.
            updateEditor();
            return;
        }
        const int from = std::any_cast<int>(row->userData);

        // The drop lands where its neighbouring component rows stand: before the next one when moving up,
        // after the previous one when moving down.
        const std::vector<TreeNode*>& rows = treeView->root->children;
        const auto at = std::find(rows.begin(), rows.end(), row);
        // Object rows and component rows share one root. Rows that are not component rows give -1,
        // so the searches below pass over them, and their user data is never cast to int.
        auto storedPosition = [this](TreeNode* node) {
            const bool component = std::find(componentRows.begin(), componentRows.end(), node) != componentRows.end();
            return component && node->userData.has_value() ? std::any_cast<int>(node->userData) : -1;
        };
        // The searches go outward from the dropped row and stop at the nearest component row on
        // each side; -1 means that there is none.
        int before = -1, after = -1;
        for (auto it = at; it != rows.begin();)
            if ((before = storedPosition(*--it)) >= 0)
                break;
        for (auto it = at + 1; it != rows.end(); ++it)
            if ((after = storedPosition(*it)) >= 0)
                break;
        int to = -1;
        // Take Transform 0, A 1, B 2, C 3. C dropped between Transform and A has after = 1, below
        // 3, so it goes to 1. A dropped below C has before = 3, above 1, so it goes to 3. B put
        // back in its place has before = 1 and after = 3, neither case applies, and it stays at 2.
        if (after >= 0 && after < from)
            to = after;
        else if (before >= 0 && before > from)
            to = before;
        else if (after < 0 && before < 0)
            to = -1;
        else
            to = from;
        // A row dropped above the first component row has after = 0, which becomes 1, so the first
        // component keeps its place.
        if (to >= 0)
            to = std::clamp(to, 1, int(count) - 1);
        if (to < 0 || to == from)
        {
            updateEditor();
            return;
        }

        GameObject* first = objects.front();
        UndoData* record = Undo::addUndo("Reorder components");
        record->intData.resize(4);
        // Maps 0 and 1 are the start and target for undo, maps 2 and 3 those for redo, hence the
        // same two numbers in swapped order.
        record->intData[0][first] = to;
        record->intData[1][first] = from;
        record->intData[2][first] = from;
        record->intData[3][first] = to;
        record->undoAction = [](UndoData* r) { replayReorder(r, 0, 1); };
        record->redoAction = [](UndoData* r) { replayReorder(r, 2, 3); };
        // The move is queued ahead of the rebuild that updateEditor asks for, so that the rows are
        // made from the new order.
        MainWindow::addDeferredAction([first, from, to] {
            if (!ObjectEditing::isDestroyed(first))
                moveComponent(first, from, to);
        });
        updateEditor();
    }
}
