/*
 * Makes creating and deleting objects, and adding components, undoable by keeping them allocated
 * and moving them out of and back into the scene. recordObjectsStep writes objects and their
 * sibling indices into an undo record, detachRecorded and attachRecorded move them, and
 * destroyDetached frees whatever is still out of the scene when the record is dropped. Components
 * follow the same pattern through the lambdas in addComponentUndo. Pointers in records and
 * selections may outlive what they point to, so the cleanup code asks Undo::destroyedObjects about
 * an address before reading through it.
 */
#include "Shell/MainWindow.h"

#include <algorithm>
#include <map>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "CSG/CSGBrush.h"
#include "CSG/CSGManager.h"
#include "Components/Transform.h"
#include "Core/Engine.h"
#include "Core/EngineTables.h"
#include "Core/GameObject.h"
#include "Inspectors/InspectorWindow.h"
#include "Renderer/StaticBatching.h"
#include "UI/UIElement.h"
#include "Shell/ObjectEditing.h"
#include "Widgets/PropertyEditor.h"
#include "Widgets/TreeNode.h"
#include "Widgets/TreeView.h"
#include "Widgets/Undo.h"
#include "Windows/Gizmo.h"
#include "Windows/HierarchyWindow.h"
#include "Windows/SceneWindow.h"
#include "Windows/UIEditorWindow.h"

// Undo records of object and component creation and deletion, and what the
// object commands share.

namespace GX
{
    // The discard action of addComponentUndo resets this when it destroys the component referred
    // to here.
    ComponentRef MainWindow::copiedComponent;

    void markObjectDestroyed(GameObject* object)
    {
        HierarchyWindow::markDestroyed(object);
    }

    namespace ObjectEditing
    {
        // Looks up the address alone and does not read through it, so a pointer to freed memory
        // may be asked about. An address without an entry, or with an entry set to false, counts
        // as alive.
        bool isDestroyed(const void* pointer)
        {
            const auto it = Undo::destroyedObjects.find(const_cast<void*>(pointer));
            return it != Undo::destroyedObjects.end() && it->second;
        }

        // Walks the subtree with an explicit stack and adds to what earlier calls collected, so
        // one scan can cover several objects. A null object or a scan that is already complete is
        // left alone. The stack is shared by all calls on a thread, so nothing called from the
        // loop may start another scan.
        void GeometryScan::scan(GameObject* object, bool creation)
        {
            if (!object || complete())
                return;
            // Parents before children, in child order; one reused stack and one text per type for every scan.
            static const std::string brushType = "CSGBrush";
            static const std::string modelType = "CSGModel";
            static thread_local std::vector<Transform*> pending;
            pending.clear();
            pending.push_back(object->getTransform());
            while (!pending.empty())
            {
                Transform* transform = pending.back();
                pending.pop_back();
                const auto& children = transform->getChildren();
                // Pushed in reverse because the stack pops from the back: children A, B, C go on
                // as C, B, A and come off as A, B, C. They are queued before the null check below,
                // so a transform without a game object still has its children walked.
                pending.insert(pending.end(), children.rbegin(), children.rend());
                GameObject* current = transform->getGameObject();
                if (!current)
                    continue;
                if (current->getBatchingStatic())
                    batching = true;
                if (Component* brush = current->getComponent(brushType))
                {
                    // In a creation step a brush counts even when it or its object is switched
                    // off; in a deletion step both must be on. Models need both in either case. An
                    // object that has a brush is not searched for a model.
                    if (creation || (current->getActive() && brush->getEnabled()))
                        csg.push_back(brush);
                }
                else if (Component* model = current->getComponent(modelType))
                {
                    if (current->getActive() && model->getEnabled())
                        csg.push_back(model);
                }
            }
        }

        void GeometryScan::queueRebuilds() const
        {
            if (batching)
                MainWindow::addDeferredAction([] { BatchedGeometry::getSingleton().rebuild(false); });
            // The component list is copied into the action, because the scan is a local of the
            // caller and may be gone when the deferred action runs.
            if (!csg.empty())
                MainWindow::addDeferredAction(
                    [components = csg] { CSGManager::getSingleton().rebuildForComponents(components); });
        }

        // Fetched once per step, then searched for each object. Without a hierarchy window or tree
        // the map is empty, so node lookups find nothing while the objects themselves are still
        // handled.
        NodeMap hierarchyNodes()
        {
            if (!hierarchyWindow || !hierarchyWindow->treeView)
                return {};
            return hierarchyWindow->aliasNodes();
        }

        namespace
        {
            // The object first, then the subtree of each child in child order; components in order.
            template <typename F>
            void eachComponentDepthFirst(GameObject* object, F&& visit)
            {
                std::vector<Transform*> pending = {object->getTransform()};
                while (!pending.empty())
                {
                    Transform* transform = pending.back();
                    pending.pop_back();
                    // The loop runs over a copy of the component list, so a visitor that makes its
                    // object gain or lose components does not invalidate the iterators.
                    if (GameObject* current = transform->getGameObject())
                        for (Component* component : std::vector<Component*>(current->getComponents()))
                            visit(component);
                    const auto& children = transform->getChildren();
                    for (auto it = children.rbegin(); it != children.rend(); ++it)
                        pending.push_back(*it);
                }
            }

            void showNode(GameObject* object, const NodeMap& nodes, bool visible)
            {
                const auto it = nodes.find(object->getUniqueName());
                // The node is hidden, not deleted, so attaching the object again needs just this
                // flag to bring it back.
                if (it != nodes.end())
                    it->second->visible = visible;
            }
        }

        // A negative sibling index marks a detached object; returning false for it keeps onDetach
        // from running twice. The components are told before the transform leaves the list, so
        // onDetach still finds the object in its place.
        bool detachObject(GameObject* object, const NodeMap& nodes)
        {
            Transform* transform = object->getTransform();
            if (transform->getSiblingIndex() < 0)
                return false;
            eachComponentDepthFirst(object, [](Component* component) { component->onDetach(); });
            transform->leaveSiblingList();
            showNode(object, nodes, false);
            return true;
        }

        // Mirrors detachObject: the transform enters the list first, so onAttach finds the object
        // in its place. An object that already has a place is left alone and gives false, so a
        // repeated attach changes nothing.
        bool attachObject(GameObject* object, int index, const NodeMap& nodes)
        {
            Transform* transform = object->getTransform();
            if (transform->getSiblingIndex() >= 0)
                return false;
            transform->enterSiblingList(index);
            eachComponentDepthFirst(object, [](Component* component) { component->onAttach(); });
            showNode(object, nodes, true);
            return true;
        }
    }

    namespace
    {
        using namespace ObjectEditing;

        std::vector<GameObject*> recordObjects(UndoData* record)
        {
            std::vector<GameObject*> objects;
            // Without this check objectData[0] would be read from an empty vector.
            if (record->objectData.empty())
                return objects;
            objects.reserve(record->objectData[0].size());
            for (void* pointer : record->objectData[0])
                objects.push_back(static_cast<GameObject*>(pointer));
            return objects;
        }

        // The sibling index stored for entry `entry` of the record's objects (0 when none was).
        int storedIndex(const UndoData* record, std::size_t entry)
        {
            return entry < record->objectIntData.size() ? record->objectIntData[entry] : 0;
        }

        // Detaches the record's objects (creation undo skips objects the engine no longer lists).
        void detachRecorded(UndoData* record, bool creation)
        {
            const NodeMap nodes = hierarchyNodes();
            std::unordered_set<GameObject*> live;
            if (creation)
            {
                // The set is searched by address, so a recorded object that the engine has dropped
                // is skipped without being read.
                const auto& all = Engine::getSingleton()->getGameObjects();
                live.insert(all.begin(), all.end());
            }
            GeometryScan scan;
            for (GameObject* object : recordObjects(record))
            {
                if (creation && !live.count(object))
                    continue;
                detachObject(object, nodes);
                // Just the root has left its sibling list; the transforms below it stay linked, so
                // the scan can still walk the whole subtree after the detach.
                scan.scan(object, creation);
            }
            Engine::getSingleton()->gameObjectsDirty = true;
            scan.queueRebuilds();
        }

        void attachRecorded(UndoData* record, bool creation)
        {
            const NodeMap nodes = hierarchyNodes();
            GeometryScan scan;
            const std::vector<GameObject*> objects = recordObjects(record);
            for (std::size_t i = 0; i < objects.size(); ++i)
            {
                // The record holds its indices in ascending order, and inserting in that order
                // puts siblings back where they were. With A, B, C, D and the second and fourth
                // deleted, A and C remain; B goes in at 1, giving A, B, C, and D then goes in at
                // 3. The other way round, 3 would lie beyond the end of a list of two.
                attachObject(objects[i], storedIndex(record, i), nodes);
                scan.scan(objects[i], creation);
            }
            Engine::getSingleton()->gameObjectsDirty = true;
            scan.queueRebuilds();
        }

        // Takes transforms and UI elements marked destroyed out of every view's and the UI editor's selection.
        void forgetDestroyedSelections()
        {
            for (Gizmo* gizmo : sceneViewGizmos())
            {
                auto& list = gizmo->selection;
                const auto end = std::remove_if(list.begin(), list.end(), [](Transform* t) { return isDestroyed(t); });
                // The gizmo is handed its selection again only when something was taken out of it.
                if (end != list.end())
                {
                    list.erase(end, list.end());
                    gizmo->selectObjects(list, nullptr, false);
                }
            }
            if (uiEditorWindow)
            {
                auto& list = uiEditorWindow->selection;
                // The marks are kept by address, and addComponentUndo sets them through Component
                // pointers. The cast asks for that same address, even if the UIElement pointer
                // itself has a different one.
                const auto gone = [](UIElement* element) { return isDestroyed(static_cast<Component*>(element)); };
                list.erase(std::remove_if(list.begin(), list.end(), gone), list.end());
            }
        }

        // Destroys the record's objects that are detached and not yet destroyed.
        void destroyDetached(UndoData* record)
        {
            // Present state decides what is freed, not the kind of step: an undone creation and a
            // deletion in force both leave objects detached, while an undone deletion has them
            // back in the scene, where they are kept. Collecting and deleting are separate passes,
            // so this loop is through with its checks before the first object is freed.
            std::vector<GameObject*> collected;
            const std::vector<GameObject*> objects = recordObjects(record);
            for (std::size_t i = 0; i < objects.size(); ++i)
            {
                GameObject* object = objects[i];
                // This check has to come first: the object may have been freed already, and the
                // lines below read through the pointer.
                if (isDestroyed(object))
                    continue;
                Transform* transform = object->getTransform();
                if (Transform* parent = transform->getParent(); parent && isDestroyed(parent))
                {
                    // Its parent went before it while it was out of the parent's list.
                    transform->forgetParent();
                    collected.push_back(object);
                    continue;
                }
                // An object with a place among its siblings belongs to the scene and must outlive
                // the record.
                if (transform->getSiblingIndex() >= 0)
                    continue;
                // Links the object into its parent's list again for the deletion that follows.
                // onAttach is not called, so its components stay detached.
                transform->enterSiblingList(storedIndex(record, i));
                collected.push_back(object);
            }
            if (collected.empty())
                return;
            const NodeMap nodes = hierarchyNodes();
            Engine& engine = *Engine::getSingleton();
            for (GameObject* object : collected)
            {
                // A descendant listed beside its ancestor went with it (and its node with the ancestor's).
                if (isDestroyed(object))
                    continue;
                // A hit means that the window and its tree exist, since hierarchyNodes returns an
                // empty map without them; that is why the next lines need no null check.
                const auto it = nodes.find(object->getUniqueName());
                if (it != nodes.end())
                    hierarchyWindow->treeView->deleteNode(it->second);
                // The node lookup and the marking are given the live object, so both must come
                // before the delete. The marks are what later rounds of this loop and the
                // selection cleanup go by.
                markObjectDestroyed(object);
                delete object;
                engine.gameObjectsDirty = true;
            }
            forgetDestroyedSelections();
        }

        // One record over the objects, sorted by their sibling indices (kept beside them); their parents as
        // references.
        UndoData* recordObjectsStep(std::vector<GameObject*> objects, const std::string& description)
        {
            // The sibling indices are read now and nothing is moved, so the objects must still
            // stand in their lists; one already detached would be stored with a negative index.
            // The caller sets the three actions on the returned record.
            UndoData* record = Undo::addUndo(description);
            record->objectData.resize(1);
            record->pointerData.resize(1);
            std::vector<std::pair<int, GameObject*>> placed;
            placed.reserve(objects.size());
            std::map<void*, void*>& parents = record->pointerData[0];
            const Transform* lastParent = nullptr;
            for (GameObject* object : objects)
            {
                if (!object)
                    continue;
                Transform* transform = object->getTransform();
                Transform* parent = transform->getParent();
                placed.emplace_back(transform->getSiblingIndex(), object);
                // Siblings usually come together: their parent is entered once.
                if (parent && parent != lastParent)
                    parents[parent] = parent;
                lastParent = parent;
            }
            // In stored sibling order; equal indices keep the given order (copies usually come in it already).
            const auto before = [](const auto& a, const auto& b) { return a.first < b.first; };
            // Given indices 2, 0, 2 (the equal ones under different parents), the record stores 0,
            // 2, 2. attachRecorded depends on this order.
            if (!std::is_sorted(placed.begin(), placed.end(), before))
                std::stable_sort(placed.begin(), placed.end(), before);
            std::vector<void*>& list = record->objectData[0];
            list.reserve(placed.size());
            record->objectIntData.reserve(placed.size());
            for (const auto& entry : placed)
            {
                // Both lists must grow together: storedIndex takes entry i of objectIntData as the
                // place of entry i of objectData[0].
                list.push_back(entry.second);
                record->objectIntData.push_back(entry.first);
            }
            Engine::getSingleton()->gameObjectsDirty = true;
            return record;
        }
    }

    // Meant for objects that are already in the scene. Passing true makes undo skip objects the
    // engine no longer lists, and makes the geometry scan count switched-off brushes too.
    void MainWindow::addGameObjectUndo(std::vector<GameObject*> objects, std::string description)
    {
        UndoData* record = recordObjectsStep(std::move(objects), description);
        record->undoAction = [](UndoData* r) { detachRecorded(r, true); };
        record->redoAction = [](UndoData* r) { attachRecorded(r, true); };
        // Assign the plain function here, not a lambda around it: releaseDetachedObjects
        // recognises object records by finding this very function pointer in discardAction.
        record->discardAction = destroyDetached;
    }

    // Records the deletion without carrying it out: the first detach is left to the caller and has
    // to come after this call, because the sibling indices are read during it.
    void MainWindow::deleteGameObjectUndo(std::vector<GameObject*> objects)
    {
        UndoData* record = recordObjectsStep(std::move(objects), "Delete object(s)");
        record->undoAction = [](UndoData* r) { attachRecorded(r, false); };
        record->redoAction = [](UndoData* r) { detachRecorded(r, false); };
        record->discardAction = destroyDetached;
    }

    // Frees the detached objects but leaves the records in place, so it has to run before
    // Undo::clearUndo, while the records can still be walked. If such a record is discarded later,
    // its objects carry the destroyed mark and are passed over.
    void MainWindow::releaseDetachedObjects()
    {
        for (UndoData* record : Undo::records)
        {
            if (!record)
                continue;
            using Discard = void (*)(UndoData*);
            // target() gives null unless the stored callable has exactly this type, so component
            // records, whose discard action is a lambda, are passed over.
            const Discard* discard = record->discardAction.target<Discard>();
            if (discard && *discard == &destroyDetached)
                destroyDetached(record);
        }
    }

    namespace
    {
        std::vector<Component*> recordComponents(UndoData* record)
        {
            std::vector<Component*> components;
            for (void* pointer : record->objectData[0])
                components.push_back(static_cast<Component*>(pointer));
            return components;
        }

        // Rebuilds the brush geometry at once, whereas the object steps queue theirs as a deferred
        // action. The inspector is refreshed even if the step moved no component.
        void finishComponentStep(const std::vector<Component*>& brushes)
        {
            if (MainWindow::singleton)
                MainWindow::singleton->refreshInspector();
            if (!brushes.empty())
                CSGManager::getSingleton().rebuildForComponents(brushes);
        }

        void updateIcon(GameObject* object)
        {
            if (hierarchyWindow && object)
                hierarchyWindow->updateNodeIcon(object->getTransform());
        }
    }

    // Expects components that are already on their objects. Nulls are dropped first, and if
    // nothing remains no record is made. The description takes its type from the first component,
    // as in "Add CSGBrush component", even when the others differ.
    void MainWindow::addComponentUndo(std::vector<Component*> components)
    {
        components.erase(std::remove(components.begin(), components.end(), nullptr), components.end());
        if (components.empty())
            return;
        UndoData* record = Undo::addUndo("Add " + components.front()->getComponentType() + " component");
        record->objectData.resize(1);
        record->pointerData.resize(1);
        for (Component* component : components)
        {
            record->objectData[0].push_back(component);
            if (GameObject* object = component->getGameObject())
                record->pointerData[0][object] = object;
        }
        record->undoAction = [](UndoData* r) {
            std::vector<Component*> brushes;
            for (Component* component : recordComponents(r))
            {
                GameObject* object = component->getGameObject();
                // A component that was not released is skipped, so its onDetach is not called. A
                // released one must still return its object from getGameObject, because redo and
                // discard find the object that way.
                if (!object || !object->releaseComponent(component))
                    continue;
                component->onDetach();
                updateIcon(object);
                if (component->getComponentType() == "CSGBrush")
                    brushes.push_back(component);
            }
            finishComponentStep(brushes);
        };
        record->redoAction = [](UndoData* r) {
            std::vector<Component*> brushes;
            for (Component* component : recordComponents(r))
            {
                GameObject* object = component->getGameObject();
                if (!object)
                    continue;
                const auto& list = object->getComponents();
                // A component that is already on its object is passed over, so redo neither lists
                // it twice nor calls onAttach again.
                if (std::find(list.begin(), list.end(), component) != list.end())
                    continue;
                object->restoreComponent(component);
                component->onAttach();
                updateIcon(object);
                if (component->getComponentType() == "CSGBrush")
                    brushes.push_back(component);
            }
            finishComponentStep(brushes);
        };
        record->discardAction = [](UndoData* r) {
            for (Component* component : recordComponents(r))
            {
                if (isDestroyed(component))
                    continue;
                GameObject* object = component->getGameObject();
                // An object destroyed meanwhile leaves its detached component behind: nothing safe to call.
                if (!object || isDestroyed(object))
                    continue;
                const auto& list = object->getComponents();
                // Being in the list means the added component is in use by its object, so dropping
                // the record must not destroy it.
                if (std::find(list.begin(), list.end(), component) != list.end())
                    continue;
                // Put back just so that removeComponent finds it on its object; onAttach is not
                // called in between.
                object->restoreComponent(component);
                object->removeComponent(component);
                // Set before forgetDestroyedSelections runs below, since that finds dead selection
                // entries by these marks.
                Undo::destroyedObjects[component] = true;
                if (MainWindow::copiedComponent == component)
                    MainWindow::copiedComponent = nullptr;
            }
            forgetDestroyedSelections();
        };
    }

    // ---- Shared state of the commands

    Gizmo* MainWindow::selectionGizmo() const
    {
        SceneWindow* view = currentView();
        return view ? view->gizmo : nullptr;
    }

    std::vector<Transform*> MainWindow::selectedTransforms() const
    {
        // A set hook has the last word: its answer is returned even when it is empty, without
        // asking the gizmo.
        if (hooks.selection)
            return hooks.selection();
        Gizmo* gizmo = selectionGizmo();
        // The caller gets a copy, so it may change the selection while walking the result. Without
        // a view or gizmo the result is empty.
        return gizmo ? gizmo->selection : std::vector<Transform*>();
    }

    Transform* MainWindow::sceneCameraTransform() const
    {
        if (hooks.sceneCamera)
            return hooks.sceneCamera();
        SceneWindow* view = currentView();
        return view && view->cameraObject ? view->cameraObject->getTransform() : nullptr;
    }

    void MainWindow::refreshInspector()
    {
        inspectorWindow->refresh();
    }
}
