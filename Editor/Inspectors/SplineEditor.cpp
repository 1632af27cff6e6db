/*
 * Lets a group of splines be edited in inspector rows and in the scene views at once. init builds
 * the rows and one world-space handle per control point; a dragged handle writes its point through
 * its change callback, and a typed value writes the point and moves the handle. Points are kept in
 * the space of the spline's object, so each crossing between point and handle goes through that
 * object's matrix. placedAt tells a real drag from a handle the inspector placed itself, so it
 * must be set before a handle with a callback is moved. The undo and redo functions are free
 * functions that work from the recorded data alone and do not need the inspector that made the
 * step.
 */
#include "Inspectors/SplineEditor.h"

#include <algorithm>
#include <cmath>

#include "Components/Spline.h"
#include "Components/Transform.h"
#include "Core/EngineTables.h"
#include "Core/GameObject.h"
#include "Core/InputManager.h"
#include "Inspectors/ComponentEdit.h"
#include "Renderer/Camera.h"
#include "Renderer/Primitives.h"
#include "Renderer/Renderer.h"
#include "Shell/MainWindow.h"
#include "Widgets/Property.h"
#include "Widgets/TreeView.h"
#include "Windows/Gizmo.h"
#include "Windows/SceneWindow.h"

namespace GX
{
    namespace
    {
        constexpr glm::vec4 curveColor(1.0f, 1.0f, 0.0f, 1.0f);
        constexpr glm::vec4 selectedColor(0.0f, 0.7f, 0.0f, 1.0f);
        constexpr glm::vec4 pointColor(0.0f, 0.0f, 1.0f, 1.0f);
        // Measured in the curve parameter, where 0 is the start and 1 the end, so a spline is
        // drawn as roughly 200 short segments.
        constexpr float curveStep = 0.005f;
        constexpr float curveEnd = 0.995f;

        // Keys are made with Edit::keyOf<Component>, so they are read back through the same base
        // type before the result is taken as a Spline.
        Spline* splineOf(void* key) { return &Edit::target<Component, Spline>(key); }

        // A null spline or one without an object gets the identity, so local and world space
        // coincide for it and callers need no check of their own.
        glm::mat4 worldOf(const Spline* spline)
        {
            GameObject* object = spline ? spline->getGameObject() : nullptr;
            return object ? object->getTransform()->getTransformMatrix() : glm::mat4(1.0f);
        }

        // The inverse of toWorld. The fourth component is 1 so that the translation counts: with
        // an unrotated, unscaled object at (10, 0, 0), the world point (12, 0, 0) becomes (2, 0,
        // 0).
        glm::vec3 toLocal(const Spline* spline, const glm::vec3& world)
        {
            GameObject* object = spline ? spline->getGameObject() : nullptr;
            const glm::mat4 inverse = object ? object->getTransform()->getTransformMatrixInverse() : glm::mat4(1.0f);
            return glm::vec3(inverse * glm::vec4(world, 1.0f));
        }

        glm::vec3 toWorld(const Spline* spline, const glm::vec3& local)
        {
            return glm::vec3(worldOf(spline) * glm::vec4(local, 1.0f));
        }

        // Compares exactly, without a tolerance, so the smallest movement of an object counts. A
        // matrix holding a NaN differs even from itself, and followObjects then places that
        // spline's handles on each pass.
        bool sameMatrix(const glm::mat4& a, const glm::mat4& b)
        {
            for (int c = 0; c < 4; ++c)
                for (int r = 0; r < 4; ++r)
                    if (!(a[c][r] == b[c][r]))  // NaN never equals
                        return false;
            return true;
        }

        Gizmo* currentGizmo() { return currentSceneView ? currentSceneView->gizmo : nullptr; }

        bool gizmoAlive(const Gizmo* gizmo, int id)
        {
            if (!gizmo)
                return false;
            // The pointer is looked up among the open gizmos before it is dereferenced, because it
            // may be stale. The identifier then rules out a newer gizmo that happens to sit at the
            // same address.
            const std::vector<Gizmo*> open = sceneViewGizmos();
            return std::find(open.begin(), open.end(), gizmo) != open.end() && gizmo->id == id;
        }

        // The transforms of the splines' objects.
        std::vector<Transform*> objectTransforms(const std::vector<Spline*>& list)
        {
            // Splines without an object are skipped, so the result can be shorter than the list
            // and its positions do not match those of the splines.
            std::vector<Transform*> transforms;
            for (Spline* spline : list)
                if (spline && spline->getGameObject())
                    transforms.push_back(spline->getGameObject()->getTransform());
            return transforms;
        }

        // The current scene view's gizmo selects the splines' objects at once, without notification.
        void selectSplineObjects(const std::vector<Spline*>& list)
        {
            if (Gizmo* gizmo = currentGizmo())
                gizmo->selectObjects(objectTransforms(list), nullptr, false);
        }

        void updateCurrentPivot()
        {
            if (Gizmo* gizmo = currentGizmo())
                gizmo->updatePivot();
        }

        template <class Map>
        std::vector<Spline*> keysOf(const Map& map)
        {
            // Uses the key of each entry and ignores the value, which lets the same function serve
            // the flag, point and drag maps. The order is that of the map, not of the inspector's
            // list.
            std::vector<Spline*> list;
            for (const auto& entry : map)
                list.push_back(splineOf(entry.first));
            return list;
        }

        // A step on a single point stores its index as one entry under a null key. A record
        // without it gives -1, which the callers take as nothing to apply.
        int recordedIndex(const UndoData* u)
        {
            if (u->intData.empty() || u->intData[0].empty())
                return -1;
            return u->intData[0].begin()->second;
        }

        // ---- Undo and redo

        template <std::size_t Index>
        void applyClosed(UndoData* u)
        {
            // Map 0 holds the old flags and map 1 the new ones, so one body serves as undo with
            // Index 0 and as redo with Index 1.
            if (u->boolData.size() <= Index)
                return;
            for (const auto& [key, flag] : u->boolData[Index])
                splineOf(key)->closed = flag;
            refreshCurrentInspector();
            selectSplineObjects(keysOf(u->boolData[Index]));
        }

        // A new point starts on top of the last one, or at the local origin when the spline is
        // empty: after (0, 0, 0) and (1, 0, 0) comes another (1, 0, 0). Redo calls this again
        // instead of storing a position, which gives the same point as long as the list is back in
        // its earlier state.
        void appendPoint(Spline& spline)
        {
            spline.points.push_back(spline.points.empty() ? glm::vec3(0.0f) : spline.points.back());
        }

        void undoAddPoint(UndoData* u)
        {
            // The step records just the splines, because an added point is the last one and
            // popping it is enough. An empty list is skipped, since pop_back on it is undefined.
            if (!u->objectData.empty())
                for (void* key : u->objectData[0])
                    if (Spline* spline = splineOf(key); !spline->points.empty())
                        spline->points.pop_back();
            refreshCurrentInspector();
            updateCurrentPivot();
        }

        void redoAddPoint(UndoData* u)
        {
            if (!u->objectData.empty())
                for (void* key : u->objectData[0])
                    appendPoint(*splineOf(key));
            refreshCurrentInspector();
            updateCurrentPivot();
        }

        void undoRemovePoint(UndoData* u)
        {
            const int index = recordedIndex(u);
            // An index equal to the size is allowed here, since it means insertion at the end:
            // when point 3 of four was removed, three remain and index 3 puts it back last.
            if (index >= 0 && !u->vec3Data.empty())
                for (const auto& [key, point] : u->vec3Data[0])
                    if (Spline* spline = splineOf(key); std::size_t(index) <= spline->points.size())
                        spline->points.insert(spline->points.begin() + index, point);
            refreshCurrentInspector();
            updateCurrentPivot();
        }

        void redoRemovePoint(UndoData* u)
        {
            const int index = recordedIndex(u);
            // Unlike the undo, this needs an existing element, so the index must be below the
            // size. The recorded point is not used, just its key.
            if (index >= 0 && !u->vec3Data.empty())
                for (const auto& [key, point] : u->vec3Data[0])
                    if (Spline* spline = splineOf(key); std::size_t(index) < spline->points.size())
                        spline->points.erase(spline->points.begin() + index);
            refreshCurrentInspector();
            updateCurrentPivot();
        }

        template <std::size_t Index>
        void applyPoint(UndoData* u)
        {
            // Index 0 restores each spline's own earlier point and Index 1 sets the new one. Both
            // use the single index recorded for the whole step.
            const int index = recordedIndex(u);
            if (index < 0 || u->vec3Data.size() <= Index)
                return;
            for (const auto& [key, point] : u->vec3Data[Index])
                if (Spline* spline = splineOf(key); std::size_t(index) < spline->points.size())
                    spline->points[std::size_t(index)] = point;
            refreshCurrentInspector();
            selectSplineObjects(keysOf(u->vec3Data[Index]));
        }

        // A drag's step: points of map Index; the objects selected are those of map 0.
        template <std::size_t Index>
        void applyMove(UndoData* u)
        {
            // Passing this check also means that map 0 exists, which the selection at the end
            // relies on.
            if (u->indexedVec3Data.size() <= Index)
                return;
            for (const auto& [key, points] : u->indexedVec3Data[Index])
            {
                // Indices the spline does not have are skipped one by one, so the rest of the step
                // is still applied.
                Spline* spline = splineOf(key);
                for (const auto& [index, point] : points)
                    if (index >= 0 && std::size_t(index) < spline->points.size())
                        spline->points[std::size_t(index)] = point;
            }
            refreshCurrentInspector();
            selectSplineObjects(keysOf(u->indexedVec3Data[0]));
        }
    }

    SplineEditor::SplineEditor()
    {
        setName("SplineEditor");
        // Without a current scene view nothing is registered; callbackGizmo then stays null and
        // the destructor's gizmoAlive test fails as it should.
        if (Gizmo* gizmo = currentGizmo())
        {
            callbackGizmo = gizmo;
            callbackGizmoId = gizmo->id;
            // The callbacks capture this inspector, so they must not outlive it. The returned
            // identifiers are what the destructor needs to take them off again.
            manipulateStartId = gizmo->addManipulateStartCallback(
                [this](std::vector<Transform*>& selection) { onGizmoManipulateStart(selection); });
            manipulateEndId = gizmo->addManipulateEndCallback(
                [this](std::vector<Transform*>& selection) { onGizmoManipulateEnd(selection); });
        }
    }

    SplineEditor::~SplineEditor()
    {
        // Callbacks that lead back into this object are removed before the handles they use are
        // deleted. An empty identifier means init has not registered the drawing.
        if (!renderCallbackId.empty())
            Renderer::removeRenderCallback(renderCallbackId);
        if (gizmoAlive(callbackGizmo, callbackGizmoId))
        {
            callbackGizmo->removeManipulateStartCallback(manipulateStartId);
            callbackGizmo->removeManipulateEndCallback(manipulateEndId);
        }
        releaseHandles();
    }

    ComponentEditor* newSplineEditor() { return new SplineEditor(); }

    // A perspective view shrinks things in proportion to their distance, and growing by the same
    // proportion cancels that: the size is 1 at distance 50 and 2 at distance 100.
    float SplineEditor::iconSize(float distance) { return std::fabs(distance) * 0.02f; }

    std::vector<Spline*> SplineEditor::splines() const
    {
        std::vector<Spline*> list;
        // The cast is unchecked, so init must be given components that really are splines. Null
        // entries are dropped.
        for (Component* component : components)
            if (component)
                list.push_back(static_cast<Spline*>(component));
        return list;
    }

    void SplineEditor::init(std::vector<Component*> list)
    {
        ComponentEditor::init(std::move(list));
        // A rebuild of this same inspector starts the scene side anew.
        if (!renderCallbackId.empty())
            Renderer::removeRenderCallback(renderCallbackId);
        // addHandle appends to the spline's list, so handles left from an earlier build would push
        // the new ones away from their point numbers.
        releaseHandles();
        // A drag end that arrives after the rebuild finds no step and does nothing.
        pendingDrag = nullptr;

        renderCallbackId = Renderer::addRenderCallback(
            [this](int view, int, int firstView, RenderCamera* camera) { drawGizmos(view, firstView, camera); }, 0);
        pointIcon = MainWindow::loadEditorIcon("Gizmo/particle_system.png");

        // Cleared so that updatePoints does not try to take down a row of an earlier build.
        pointsRow = nullptr;
        const std::vector<Spline*> edited = splines();
        if (edited.empty())
            return;
        // The box shows the first spline's flag, but a change is written to all the edited
        // splines.
        auto* closed = new PropBool(this, "Closed", edited.front()->closed);
        closed->setOnChange([this](Property*, bool value) { onChangeClosed(value); });
        addProperty(closed);
        updatePoints();

        // lastMatrices has no entries for these handles yet, so the first followObjects places
        // them once more.
        for (Spline* spline : edited)
        {
            const glm::mat4 world = worldOf(spline);
            for (const glm::vec3& point : spline->points)
                addHandle(spline, glm::vec3(world * glm::vec4(point, 1.0f)));
        }
    }

    Transform* SplineEditor::addHandle(Spline* spline, const glm::vec3& position)
    {
        std::vector<Transform*>& list = handles[spline];
        auto* handle = new Transform();
        // The position is set before the change callback is attached, so this first placement
        // cannot write to the spline.
        handle->setPosition(position, true);
        placedAt[handle] = position;
        // The slot in the list is also the number of the point this handle writes. It is fixed in
        // the callback, so handles must be added in point order and not be taken out of the middle
        // of the list.
        const std::size_t n = list.size();
        list.push_back(handle);
        // Only a handle that really moved writes its point: a round trip through the matrices would
        // save float noise into the scene.
        handle->setOnChange([this, handle, spline, n] {
            const glm::vec3 at = handle->getPosition();
            glm::vec3& placed = placedAt[handle];
            if (at == placed)
                return;
            placed = at;
            // The spline may have lost points since the handle was made; a move of a surplus
            // handle is then dropped.
            if (n < spline->points.size())
                spline->points[n] = toLocal(spline, at);
        });
        return handle;
    }

    void SplineEditor::releaseHandles()
    {
        if (handles.empty())
            return;
        // All handles are gathered first, so that each gizmo can be cleared of them in one pass
        // before any is deleted.
        std::vector<Transform*> owned;
        for (auto& [spline, list] : handles)
            owned.insert(owned.end(), list.begin(), list.end());
        const auto ours = [&owned](Transform* t) { return std::find(owned.begin(), owned.end(), t) != owned.end(); };
        for (Gizmo* gizmo : sceneViewGizmos())
        {
            // The filtering is done on a copy, and the gizmo gets the result through
            // selectObjects. A gizmo that holds none of these handles is left untouched.
            std::vector<Transform*> kept = gizmo->selection;
            const auto end = std::remove_if(kept.begin(), kept.end(), ours);
            if (end == kept.end())
                continue;
            kept.erase(end, kept.end());
            gizmo->selectObjects(kept, nullptr, false);
        }
        // Deletion has to wait until the gizmos have let go, or their selections would keep
        // pointers to freed transforms. The callback is cleared first so that nothing can reach
        // this inspector through a dying handle.
        for (Transform* handle : owned)
        {
            handle->setOnChange(nullptr);
            delete handle;
        }
        handles.clear();
        placedAt.clear();
        lastMatrices.clear();
    }

    bool SplineEditor::findHandle(const Transform* transform, Spline*& spline, int& index) const
    {
        for (const auto& [owner, list] : handles)
        {
            // The place in the list is the point's number. The two output arguments are written on
            // success alone, so callers must test the result before using them.
            const auto it = std::find(list.begin(), list.end(), transform);
            if (it != list.end())
            {
                spline = owner;
                index = int(it - list.begin());
                return true;
            }
        }
        return false;
    }

    void SplineEditor::placeHandle(Transform* handle, const glm::vec3& position)
    {
        // Recorded first: the change callback then sees a handle at rest.
        placedAt[handle] = position;
        handle->setPosition(position, true);
    }

    void SplineEditor::placeHandles(Spline* spline, const glm::mat4& world)
    {
        const auto found = handles.find(spline);
        if (found == handles.end())
            return;
        const std::vector<Transform*>& list = found->second;
        // The two lists can differ in length for a while: drawGizmos adds missing handles later,
        // and a removed point leaves a surplus one. Only the pairs that exist on both sides are
        // placed.
        const std::size_t count = std::min(list.size(), spline->points.size());
        for (std::size_t n = 0; n < count; ++n)
            placeHandle(list[n], glm::vec3(world * glm::vec4(spline->points[n], 1.0f)));
    }

    void SplineEditor::update()
    {
        PropertyEditor::update();
        // Rebuilding reads the points again, so the result of a drag appears in the rows once the
        // button is released. It is done after the base class has finished its own update.
        if (currentSceneView && currentSceneView->focused && InputManager::getMouseButtonUp(0))
            updatePoints();
        followObjects();
    }

    void SplineEditor::followObjects()
    {
        for (Spline* spline : splines())
        {
            const glm::mat4 world = worldOf(spline);
            // A spline seen for the first time gets a zero matrix. No real world matrix equals it,
            // as an affine one has a 1 in its last element, so the handles are placed at least
            // once.
            glm::mat4& last = lastMatrices.try_emplace(spline, glm::mat4(0.0f)).first->second;
            // While the object stands still its handles are left alone, and a handle being dragged
            // is not disturbed.
            if (sameMatrix(world, last))
                continue;
            last = world;
            placeHandles(spline, world);
        }
    }

    void SplineEditor::updatePoints()
    {
        if (pointsRow)
        {
            // The row leaves the property list before its node is deleted, so the list does not
            // keep a dangling pointer. The point rows are children of this one and were not added
            // to the list themselves.
            properties.erase(std::remove(properties.begin(), properties.end(), pointsRow), properties.end());
            treeView->deleteNode(pointsRow);
            pointsRow = nullptr;
        }
        const std::vector<Spline*> edited = splines();
        if (edited.empty())
            return;
        pointsRow = new Property(this, "Points");
        pointsRow->setButtonText("+");
        pointsRow->setShowButton(true);
        pointsRow->setOnButtonClick([this](TreeNode*) { onAddPoint(); });
        addProperty(pointsRow);
        const std::vector<glm::vec3>& points = edited.front()->points;
        for (std::size_t n = 0; n < points.size(); ++n)
        {
            // Captured by value, so each row keeps its own number after the loop. When points are
            // added or removed these numbers no longer fit, and the rows must be built again.
            const int index = int(n);
            auto* row = new PropVector3(this, "Point " + std::to_string(n), points[n]);
            row->setOnChange([this, index](Property*, glm::vec3 value) { onChangePoint(index, value); });
            row->setPopupMenu({"Remove"}, [this, index](TreeNode*, int item) { onPointPopup(index, item); });
            pointsRow->addChild(row);
        }
    }

    void SplineEditor::updateGizmo()
    {
        Gizmo* gizmo = currentGizmo();
        if (!gizmo)
            return;
        // The action runs later, when objects, the gizmo or this inspector may be gone. It
        // therefore carries names instead of transforms, checks the gizmo by its identifier and
        // does not capture this.
        std::vector<std::string> names;
        for (Transform* transform : objectTransforms(splines()))
            names.push_back(transform->getGameObject()->getUniqueName());
        MainWindow::addDeferredAction([gizmo, id = gizmo->id, names] {
            if (!gizmoAlive(gizmo, id))
                return;
            std::vector<Transform*> transforms;
            // A name that no longer leads to an object is left out of the selection.
            for (const std::string& name : names)
                if (GameObject* object = objectByReference(name))
                    transforms.push_back(object->getTransform());
            gizmo->selectObjects(transforms, nullptr, false);
        });
    }

    void SplineEditor::onChangeClosed(bool value)
    {
        UndoData* u = Edit::beginChange("Change spline closed", &applyClosed<0>, &applyClosed<1>);
        auto& maps = Edit::values<bool>(*u);
        for (Spline* spline : splines())
        {
            void* key = Edit::keyOf<Component>(spline);
            // The old flag is saved per spline before it is overwritten: if two splines hold true
            // and false and both are set to true, undo brings back true and false.
            maps[0][key] = spline->closed;
            maps[1][key] = value;
            spline->closed = value;
        }
    }

    void SplineEditor::onAddPoint()
    {
        UndoData* u = Edit::beginChange("Add spline point", &undoAddPoint, &redoAddPoint);
        u->objectData.resize(1);
        for (Spline* spline : splines())
        {
            // No position is recorded; undoAddPoint removes the last point and redoAddPoint
            // derives it again.
            u->objectData[0].push_back(Edit::keyOf<Component>(spline));
            appendPoint(*spline);
        }
        updateGizmo();
        refreshCurrentInspector();
    }

    void SplineEditor::onPointPopup(int index, int item)
    {
        if (item == 0 && index >= 0)
        {
            // Splines too short for this index are left out, and no undo step is begun when none
            // has the point. With index 4 and splines of six and three points, just the first
            // loses one.
            std::vector<Spline*> holding;
            for (Spline* spline : splines())
                if (std::size_t(index) < spline->points.size())
                    holding.push_back(spline);
            if (!holding.empty())
            {
                UndoData* u = Edit::beginChange("Remove spline point", &undoRemovePoint, &redoRemovePoint);
                u->vec3Data.resize(1);
                u->intData.resize(1);
                // The null key is where recordedIndex looks; one index serves all the splines of
                // the step.
                u->intData[0][nullptr] = index;
                for (Spline* spline : holding)
                {
                    // The point must be saved before it is erased, as this is the copy undo
                    // inserts again.
                    u->vec3Data[0][Edit::keyOf<Component>(spline)] = spline->points[std::size_t(index)];
                    spline->points.erase(spline->points.begin() + index);
                }
            }
        }
        updateGizmo();
        refreshCurrentInspector();
    }

    void SplineEditor::onChangePoint(int index, glm::vec3 value)
    {
        if (index < 0)
            return;
        std::vector<Spline*> holding;
        for (Spline* spline : splines())
            if (std::size_t(index) < spline->points.size())
                holding.push_back(spline);
        if (holding.empty())
            return;
        // Begun after the checks above, so a change that no spline can take leaves no empty step
        // in the history.
        UndoData* u = Edit::beginChange("Change spline point", &applyPoint<0>, &applyPoint<1>);
        auto& maps = Edit::values<glm::vec3>(*u);
        u->intData.resize(1);
        u->intData[0][nullptr] = index;
        for (Spline* spline : holding)
        {
            void* key = Edit::keyOf<Component>(spline);
            maps[0][key] = spline->points[std::size_t(index)];
            // The splines get the same local coordinates, not the same offset: typing (1, 2, 3)
            // puts this point of each one at (1, 2, 3) in its own object's space.
            maps[1][key] = value;
            // Rows and undo can run ahead of the handles, so a missing handle is tolerated here
            // and the point is still changed.
            const auto found = handles.find(spline);
            if (found != handles.end() && std::size_t(index) < found->second.size())
                placeHandle(found->second[std::size_t(index)], toWorld(spline, value));
            // Exactly the value typed, not its round trip through the matrices.
            spline->points[std::size_t(index)] = value;
        }
    }

    void SplineEditor::drawGizmos(int view, int, RenderCamera* renderCamera)
    {
        Camera* camera = renderCamera ? renderCamera->asCamera() : nullptr;
        Transform* eye = camera ? camera->getTransform() : nullptr;
        if (!eye)
            return;
        const gfx::ProgramHandle program = Renderer::programs.billboard;
        const gfx::ViewId target = gfx::ViewId(view);
        const glm::vec3 eyePosition = eye->getPosition();
        const glm::quat facing = eye->getRotation();
        const Gizmo* gizmo = currentGizmo();
        const glm::mat4 identity(1.0f);
        std::vector<glm::vec3> segment(2);

        for (Spline* spline : splines())
        {
            // The segments join neighbouring samples, 0 to 0.005, then 0.005 to 0.01 and so on.
            // The test follows the step, so at least one segment is drawn, and curveEnd lies one
            // step below 1 to keep sampling from running a full step past the end.
            float t = 0.0f;
            do
            {
                segment[0] = spline->getSplinePoint(t);
                t += curveStep;
                segment[1] = spline->getSplinePoint(t);
                Primitives::drawLines(identity, segment, curveColor, target, Primitives::gridState, program);
            } while (t < curveEnd);

            std::vector<Transform*>& list = handles[spline];
            // Points can be added without a new init. Making the missing handles here is what
            // keeps list[n] below within range for each point.
            while (list.size() < spline->points.size())
                addHandle(spline, toWorld(spline, glm::vec3(0.0f)));

            // The loop runs over the points, so a surplus handle left by a removed point is not
            // drawn.
            for (std::size_t n = 0; n < spline->points.size(); ++n)
            {
                Transform* handle = list[n];
                const bool selected =
                    gizmo && std::find(gizmo->selection.begin(), gizmo->selection.end(), handle) != gizmo->selection.end();
                const float size = iconSize(glm::distance(handle->getPosition(), eyePosition));
                Primitives::drawBillboard(handle, pointIcon, selected ? selectedColor : pointColor, size, target,
                                          program, facing);
            }
        }
    }

    void SplineEditor::onGizmoManipulateStart(std::vector<Transform*>& selection)
    {
        std::map<Spline*, std::map<int, glm::vec3>> before;
        for (Transform* transform : selection)
        {
            Spline* spline = nullptr;
            int index = 0;
            if (findHandle(transform, spline, index))
                before[spline][index] = toLocal(spline, transform->getPosition());
        }
        // A drag of ordinary objects, with none of these handles in the selection, begins no step
        // here.
        if (before.empty())
            return;
        // Redo stays empty until the drag ends, because the new positions are not known yet.
        pendingDrag = Edit::beginChange("Move spline point", &applyMove<0>, nullptr);
        // The history owns the record and may free it during the drag. The serial number tells
        // this step from a later one allocated at the same address.
        pendingSerial = pendingDrag->serial;
        // Map 0 holds the points before the drag and map 1 those after it. Dragging point 2 stores
        // its old place in map 0 under index 2, and the end of the drag stores its new place in
        // map 1 under the same index.
        pendingDrag->indexedVec3Data.resize(2);
        for (auto& [spline, points] : before)
            pendingDrag->indexedVec3Data[0][Edit::keyOf<Component>(spline)] = std::move(points);
    }

    void SplineEditor::onGizmoManipulateEnd(std::vector<Transform*>& selection)
    {
        if (!pendingDrag)
            return;
        // The step may have been dropped meanwhile (a new step after an undo): then only forget it.
        const bool kept = std::find(Undo::records.begin(), Undo::records.end(), pendingDrag) != Undo::records.end() &&
                          pendingDrag->serial == pendingSerial;
        // The pointer is searched for in the history first, and its serial is read only if it was
        // found, so a freed record is not dereferenced.
        if (kept)
        {
            // The handles' change callbacks write the points while they move, so this loop only
            // records where they ended.
            for (Transform* transform : selection)
            {
                Spline* spline = nullptr;
                int index = 0;
                if (findHandle(transform, spline, index))
                    pendingDrag->indexedVec3Data[1][Edit::keyOf<Component>(spline)][index] =
                        toLocal(spline, transform->getPosition());
            }
            // Attached once map 1 is filled, since applyMove<1> reads from it.
            pendingDrag->redoAction = &applyMove<1>;
        }
        pendingDrag = nullptr;
    }
}
