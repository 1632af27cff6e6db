/*
 * Fills three vector rows from the first transform and turns each edit into an undo record plus a
 * write to every selected transform. Edits, undo and redo share one path: applyVector or
 * applyRotation sets a local value and scans the subtree into a Moved, then a single finish
 * updates the gizmo and queues the rebuilds. Records keep old values in map 0 and new ones in map
 * 1, keyed by component pointer. finish belongs after the loop, so that a rebuild is queued once
 * per edit and not once per transform.
 */
#include "Inspectors/TransformEditor.h"

#include <cmath>

#include "CSG/CSGBrush.h"
#include "CSG/CSGManager.h"
#include "Components/Transform.h"
#include "Core/GameObject.h"
#include "Inspectors/InspectorKinds.h"
#include "Inspectors/InspectorWindow.h"
#include "Math/Mathf.h"
#include "Renderer/StaticBatching.h"
#include "Shell/MainWindow.h"
#include "Widgets/Property.h"
#include "Widgets/Undo.h"
#include "Windows/Gizmo.h"

namespace GX
{
    namespace
    {
        enum class Part
        {
            Position,
            Rotation,
            Scale,
        };

        // What one edit's subtrees hold: a batching-static object, the CSG brushes moved.
        struct Moved
        {
            // Both fields only accumulate over the transforms of one edit, so a fresh Moved is
            // needed for each edit or replay.
            bool batching = false;
            std::vector<Component*> brushes;
        };

        // Notes the subtree's batching-static objects and brushes (their bounds made again at once).
        void visitSubtree(Transform* transform, Moved& moved)
        {
            Transform::iterateChildren(transform, [&](Transform* current) {
                GameObject* object = current->getGameObject();
                if (!object)
                    return true;
                if (object->getBatchingStatic())
                    moved.batching = true;
                if (auto* brush = dynamic_cast<CSGBrush*>(object->getComponent("CSGBrush")))
                {
                    // The bounds follow the transform already set by the caller; rebuilding the
                    // CSG model itself waits for finish.
                    brush->updateBounds();
                    moved.brushes.push_back(brush);
                }
                return true;
            });
        }

        void applyVector(Transform* transform, Part part, glm::vec3 value, Moved& moved)
        {
            // Any part other than Position is written as a scale. Rotation is a quaternion and has
            // to go through applyRotation instead.
            if (part == Part::Position)
                transform->setLocalPosition(value);
            else
                transform->setLocalScale(TransformEditor::safeScale(value));
            // Must come after the setter, since the brushes' bounds are made again during the
            // visit.
            visitSubtree(transform, moved);
        }

        void applyRotation(Transform* transform, const glm::quat& value, Moved& moved)
        {
            transform->setLocalRotation(value);
            visitSubtree(transform, moved);
        }

        // After every transform of one edit, undo or redo: the gizmo's pivot, then the rebuilds after the frame.
        void finish(const Moved& moved, bool replay)
        {
            // An ordinary edit comes from the rows themselves. Undo and redo change the transforms
            // behind them, so only then are the rows read again.
            if (replay && InspectorWindow::singleton)
                InspectorWindow::singleton->updateTransformValues();
            if (MainWindow::singleton)
                if (Gizmo* gizmo = MainWindow::singleton->selectionGizmo())
                    gizmo->updatePivot();
            // One flag leads to one rebuild, however many batching-static objects moved.
            if (moved.batching)
                MainWindow::addDeferredAction([] { BatchedGeometry::getSingleton().rebuild(false); });
            // The lambda copies the brush list, because `moved` is a local of the caller and is
            // gone when the deferred action runs.
            if (!moved.brushes.empty())
                MainWindow::addDeferredAction(
                    [brushes = moved.brushes] { CSGManager::getSingleton().rebuildForComponents(brushes); });
        }

        // The keys were stored as Component pointers, so the void pointer must first go back to
        // Component; only then can the cast to Transform adjust the address correctly.
        Transform* transformOf(void* key) { return static_cast<Transform*>(static_cast<Component*>(key)); }

        template <Part part>
        void replayVector(UndoData* record, std::size_t map)
        {
            Moved moved;
            // The recorded values are local, so a parent and its child can be restored in either
            // order with the same result.
            for (const auto& [key, value] : record->vec3Data[map])
                applyVector(transformOf(key), part, value, moved);
            finish(moved, true);
        }

        void replayRotation(UndoData* record, std::size_t map)
        {
            Moved moved;
            for (const auto& [key, value] : record->quatData[map])
                applyRotation(transformOf(key), value, moved);
            finish(moved, true);
        }

        // Written as byte escapes, so the text does not depend on the encoding assumed for the
        // source file.
        constexpr const char* degreeSuffix = "\xC2\xB0";
    }

    ComponentEditor* newTransformEditor() { return new TransformEditor(); }

    void updateTransformEditorValues(ComponentEditor* editor)
    {
        // The cast is unchecked: apart from null, callers may pass only a TransformEditor.
        if (editor)
            static_cast<TransformEditor*>(editor)->updateValues();
    }

    TransformEditor::TransformEditor() { setName("TransformEditor"); }

    glm::quat TransformEditor::rotationFromAngles(glm::vec3 angles)
    {
        // Typing 90 gives 89.999, and so does 90.00005; 89.99 and -90 pass through as typed.
        if (std::fabs(angles.x - 90.0f) < 0.0001f)
            angles.x = 89.999f;
        // The angles are passed in the order Z, Y, X, the reverse of their order in the row.
        return eulerToQuaternion(angles.z, angles.y, angles.x);
    }

    glm::vec3 TransformEditor::shownAngles(const glm::quat& rotation)
    {
        // Converting from a quaternion leaves small float errors; rounding shows 45 where the
        // result is 44.99998.
        return roundNearIntegers(quaternionToEuler(rotation));
    }

    glm::vec3 TransformEditor::safeScale(glm::vec3 scale)
    {
        // A zero factor would leave the local matrix without an inverse. (2, 0, -3) becomes (2,
        // 0.0001, -3), while a tiny value such as 0.00001 stays. Negative zero compares equal to
        // 0.0f and is replaced too.
        for (int i = 0; i < 3; ++i)
            if (scale[i] == 0.0f)
                scale[i] = 0.0001f;
        return scale;
    }

    void TransformEditor::init(std::vector<Component*> list)
    {
        ComponentEditor::init(std::move(list));
        // Cleared before the empty check, so updateValues never writes to rows of an earlier
        // selection.
        positionRow = rotationRow = scaleRow = nullptr;
        if (components.empty())
            return;
        auto* first = static_cast<Transform*>(components.front());

        positionRow = new PropVector3(this, "Position", first->getLocalPosition());
        positionRow->setOnChange([this](Property* row, glm::vec3 value) { onChangePosition(row, value); });
        rotationRow = new PropVector3(this, "Rotation", shownAngles(first->getLocalRotation()));
        rotationRow->suffixX = rotationRow->suffixY = rotationRow->suffixZ = degreeSuffix;
        rotationRow->setOnChange([this](Property* row, glm::vec3 value) { onChangeRotation(row, value); });
        scaleRow = new PropVector3(this, "Scale", first->getLocalScale());
        scaleRow->setOnChange([this](Property* row, glm::vec3 value) { onChangeScale(row, value); });
        for (PropVector3* row : {positionRow, rotationRow, scaleRow})
        {
            row->axisStyle = true;
            addProperty(row);
        }
    }

    void TransformEditor::updateValues()
    {
        // The three rows are made together in init, so testing one of them covers all.
        if (components.empty() || !positionRow)
            return;
        auto* first = static_cast<Transform*>(components.front());
        positionRow->value = first->getLocalPosition();
        rotationRow->value = shownAngles(first->getLocalRotation());
        scaleRow->value = first->getLocalScale();
    }

    void TransformEditor::onChangePosition(Property*, glm::vec3 value)
    {
        UndoData* record = Undo::addUndo("Change object position");
        // Both maps must exist before the loop indexes them.
        record->vec3Data.resize(2);
        record->undoAction = [](UndoData* r) { replayVector<Part::Position>(r, 0); };
        record->redoAction = [](UndoData* r) { replayVector<Part::Position>(r, 1); };
        Moved moved;
        for (Component* component : components)
        {
            auto* transform = static_cast<Transform*>(component);
            // The old value has to be read before applyVector overwrites it. The new one is
            // absolute: objects at different positions all end up at the typed one.
            record->vec3Data[0][component] = transform->getLocalPosition();
            record->vec3Data[1][component] = value;
            applyVector(transform, Part::Position, value, moved);
        }
        finish(moved, false);
    }

    void TransformEditor::onChangeRotation(Property*, glm::vec3 value)
    {
        // Converted once for the whole selection. The record keeps the quaternion, so redo sets
        // exactly this rotation without going through the angles again.
        const glm::quat rotation = rotationFromAngles(value);
        UndoData* record = Undo::addUndo("Change object rotation");
        record->quatData.resize(2);
        record->undoAction = [](UndoData* r) { replayRotation(r, 0); };
        record->redoAction = [](UndoData* r) { replayRotation(r, 1); };
        Moved moved;
        for (Component* component : components)
        {
            auto* transform = static_cast<Transform*>(component);
            record->quatData[0][component] = transform->getLocalRotation();
            record->quatData[1][component] = rotation;
            applyRotation(transform, rotation, moved);
        }
        finish(moved, false);
    }

    void TransformEditor::onChangeScale(Property*, glm::vec3 value)
    {
        UndoData* record = Undo::addUndo("Change object scale");
        record->vec3Data.resize(2);
        record->undoAction = [](UndoData* r) { replayVector<Part::Scale>(r, 0); };
        record->redoAction = [](UndoData* r) { replayVector<Part::Scale>(r, 1); };
        Moved moved;
        for (Component* component : components)
        {
            auto* transform = static_cast<Transform*>(component);
            record->vec3Data[0][component] = transform->getLocalScale();
            // The typed value is recorded unguarded; redo passes it through safeScale again, so a
            // typed 0 is set as 0.0001 both times.
            record->vec3Data[1][component] = value;
            applyVector(transform, Part::Scale, value, moved);
        }
        finish(moved, false);
    }
}
