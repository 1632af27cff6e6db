/*
 * Holds the inspectors of box, capsule, mesh, sphere and terrain colliders. Each init stores the
 * list, reads the first collider and adds rows bound to the editor's onChange methods. Those
 * methods pass a getter and a setter on, either to recordChange with the concrete type or, through
 * the shared helpers, to Edit::change with the Collider base, so that a change becomes one undo
 * step. A list must hold only colliders of its editor's kind, because the casts from Component are
 * unchecked.
 */
#include "Inspectors/ColliderEditors.h"

#include "Inspectors/ComponentEdit.h"
#include "Math/Mathf.h"
#include "Physics/BoxCollider.h"
#include "Physics/CapsuleCollider.h"
#include "Physics/MeshCollider.h"
#include "Physics/SphereCollider.h"
#include "Physics/TerrainCollider.h"
#include "Widgets/Property.h"

namespace GX
{
    namespace
    {
        // The rows and steps that box and capsule colliders share: trigger flag and placement, each
        // through the collider's setter (which rebuilds the object's live body).

        void changeIsTrigger(const std::vector<Component*>& colliders, const std::string& text, bool value)
        {
            // Works on the Collider base, so the mesh inspector uses it as well. The caller
            // supplies the text, which lets the undo step name the kind of collider.
            Edit::change<Component, Collider>(
                colliders, text, value, [](const Collider& c) { return c.getIsTrigger(); },
                [](Collider& c, bool v) { c.setIsTrigger(v); });
        }

        void changeOffsetPosition(const std::vector<Component*>& colliders, const std::string& text,
                                  const glm::vec3& value)
        {
            // The position is recorded as the vector itself, with no conversion, unlike the
            // rotation below.
            Edit::change<Component, Collider>(
                colliders, text, value, [](const Collider& c) { return c.getOffsetPosition(); },
                [](Collider& c, const glm::vec3& v) { c.setOffsetPosition(v); });
        }

        // Entered as Euler degrees (x, y, z); recorded and applied as the quaternion.
        void changeOffsetRotation(const std::vector<Component*>& colliders, const std::string& text,
                                  const glm::vec3& degrees)
        {
            // The arguments run z, y, x: degrees (10, 20, 30) are passed as 30, 20, 10. Converting
            // before the change is recorded makes old and new values both quaternions, so undo
            // restores the exact former rotation without a detour through angles.
            Edit::change<Component, Collider>(
                colliders, text, eulerToQuaternion(degrees.z, degrees.y, degrees.x),
                [](const Collider& c) { return c.getOffsetRotation(); },
                [](Collider& c, const glm::quat& q) { c.setOffsetRotation(q); });
        }

        // The placement rows, after the collider's own ones; the rotation shown in 0..360 degrees.
        template <class E>
        void addPlacementRows(E* editor, const Collider& first, void (E::*onPosition)(Property*, glm::vec3),
                              void (E::*onRotation)(Property*, glm::vec3))
        {
            // The handlers are member pointers of the concrete editor, which is why this is a
            // template on E; an editor using it needs both handlers with this signature.
            Edit::addRow<PropVector3>(editor, "Offset Position", first.getOffsetPosition(), onPosition);
            // The angles are worked out from the stored quaternion, not remembered from the input,
            // so they can differ from the numbers typed while describing the same rotation.
            Edit::addRow<PropVector3>(editor, "Offset Rotation", quaternionToEuler(first.getOffsetRotation()),
                                      onRotation);
        }
    }

    BoxColliderEditor::BoxColliderEditor() { setName("BoxColliderEditor"); }

    ComponentEditor* newBoxColliderEditor() { return new BoxColliderEditor(); }

    // The rows take their values from the first collider, though an edit goes to the whole list.
    // An empty list leaves the inspector without rows.
    void BoxColliderEditor::init(std::vector<Component*> list)
    {
        // list is moved from here; components is what the code below must read.
        ComponentEditor::init(std::move(list));
        if (components.empty())
            return;
        const BoxCollider& collider = *static_cast<BoxCollider*>(components.front());
        Edit::addRow<PropBool>(this, "Is Trigger", collider.getIsTrigger(), &BoxColliderEditor::onChangeIsTrigger);
        Edit::addRow<PropVector3>(this, "Size", collider.getSize(), &BoxColliderEditor::onChangeSize);
        // Called last so that the placement rows follow the box's own ones; the capsule inspector
        // keeps the same order.
        addPlacementRows(this, collider, &BoxColliderEditor::onChangeOffsetPosition,
                         &BoxColliderEditor::onChangeOffsetRotation);
    }

    void BoxColliderEditor::onChangeIsTrigger(Property*, bool value)
    {
        changeIsTrigger(components, "Change box collider is trigger", value);
    }

    void BoxColliderEditor::onChangeSize(Property*, glm::vec3 value)
    {
        // Needs the concrete type, because the size is read and written through BoxCollider;
        // trigger flag and placement go through the base helpers instead.
        recordChange<BoxCollider>(
            "Change box collider size", value, [](const BoxCollider& c) { return c.getSize(); },
            [](BoxCollider& c, const glm::vec3& v) { c.setSize(v); });
    }

    void BoxColliderEditor::onChangeOffsetPosition(Property*, glm::vec3 value)
    {
        changeOffsetPosition(components, "Change box collider position", value);
    }

    void BoxColliderEditor::onChangeOffsetRotation(Property*, glm::vec3 value)
    {
        // value holds degrees as typed in the row; the helper does the conversion, so it must not
        // be converted here.
        changeOffsetRotation(components, "Change box collider rotation", value);
    }

    CapsuleColliderEditor::CapsuleColliderEditor() { setName("CapsuleColliderEditor"); }

    ComponentEditor* newCapsuleColliderEditor() { return new CapsuleColliderEditor(); }

    void CapsuleColliderEditor::init(std::vector<Component*> list)
    {
        ComponentEditor::init(std::move(list));
        if (components.empty())
            return;
        const CapsuleCollider& collider = *static_cast<CapsuleCollider*>(components.front());
        Edit::addRow<PropBool>(this, "Is Trigger", collider.getIsTrigger(),
                               &CapsuleColliderEditor::onChangeIsTrigger);
        // Radius and height are separate rows and separate undo steps, so changing one leaves the
        // other's recorded values alone.
        Edit::addRow<PropFloat>(this, "Radius", collider.getRadius(), &CapsuleColliderEditor::onChangeRadius);
        Edit::addRow<PropFloat>(this, "Height", collider.getHeight(), &CapsuleColliderEditor::onChangeHeight);
        addPlacementRows(this, collider, &CapsuleColliderEditor::onChangeOffsetPosition,
                         &CapsuleColliderEditor::onChangeOffsetRotation);
    }

    void CapsuleColliderEditor::onChangeIsTrigger(Property*, bool value)
    {
        changeIsTrigger(components, "Change capsule collider is trigger", value);
    }

    void CapsuleColliderEditor::onChangeRadius(Property*, float value)
    {
        // The value goes to setRadius unaltered: neither this method nor the row's creation sets a
        // limit.
        recordChange<CapsuleCollider>(
            "Change capsule collider radius", value, [](const CapsuleCollider& c) { return c.getRadius(); },
            [](CapsuleCollider& c, float v) { c.setRadius(v); });
    }

    void CapsuleColliderEditor::onChangeHeight(Property*, float value)
    {
        recordChange<CapsuleCollider>(
            "Change capsule collider height", value, [](const CapsuleCollider& c) { return c.getHeight(); },
            [](CapsuleCollider& c, float v) { c.setHeight(v); });
    }

    void CapsuleColliderEditor::onChangeOffsetPosition(Property*, glm::vec3 value)
    {
        changeOffsetPosition(components, "Change capsule collider position", value);
    }

    void CapsuleColliderEditor::onChangeOffsetRotation(Property*, glm::vec3 value)
    {
        changeOffsetRotation(components, "Change capsule collider rotation", value);
    }

    MeshColliderEditor::MeshColliderEditor() { setName("MeshColliderEditor"); }

    ComponentEditor* newMeshColliderEditor() { return new MeshColliderEditor(); }

    void MeshColliderEditor::init(std::vector<Component*> list)
    {
        ComponentEditor::init(std::move(list));
        if (components.empty())
            return;
        // A mesh collider gets no placement rows, just the trigger flag and the convex switch.
        const MeshCollider& collider = *static_cast<MeshCollider*>(components.front());
        Edit::addRow<PropBool>(this, "Is Trigger", collider.getIsTrigger(), &MeshColliderEditor::onChangeIsTrigger);
        Edit::addRow<PropBool>(this, "Convex", collider.getConvex(), &MeshColliderEditor::onChangeConvex);
    }

    void MeshColliderEditor::onChangeIsTrigger(Property*, bool value)
    {
        changeIsTrigger(components, "Change mesh collider is trigger", value);
    }

    // The setter lambda does two things, and as it is the one handed to recordChange, the rebuild
    // belongs to every use of it and not just to the first edit.
    void MeshColliderEditor::onChangeConvex(Property*, bool value)
    {
        recordChange<MeshCollider>(
            "Change mesh collider is convex", value, [](const MeshCollider& c) { return c.getConvex(); },
            [](MeshCollider& c, bool v) {
                c.setConvex(v);
                // Must follow setConvex, so that the shape is rebuilt with the new flag; in the
                // other order it would be built while the old one is still set.
                c.rebuildShape();
            });
    }

    ComponentEditor* newSphereColliderEditor() { return new SphereColliderEditor(); }

    // Adds the position row itself instead of calling addPlacementRows, which would also add a
    // rotation. Turning a sphere about its own centre does not change it, so there is no such row.
    void SphereColliderEditor::init(std::vector<Component*> list)
    {
        ComponentEditor::init(std::move(list));
        if (components.empty())
            return;
        const SphereCollider& collider = *static_cast<SphereCollider*>(components.front());

        Edit::addRow<PropBool>(this, "Is Trigger", collider.getIsTrigger(), &SphereColliderEditor::onChangeIsTrigger);
        Edit::addRow<PropFloat>(this, "Radius", collider.getRadius(), &SphereColliderEditor::onChangeRadius);
        Edit::addRow<PropVector3>(this, "Offset Position", collider.getOffsetPosition(),
                                  &SphereColliderEditor::onChangeOffsetPosition);
    }

    void SphereColliderEditor::onChangeIsTrigger(Property*, bool value)
    {
        // Recorded with the concrete SphereCollider type rather than through changeIsTrigger;
        // getter and setter have the same names, so the two forms must be kept in step when the
        // flag's handling changes.
        recordChange<SphereCollider>(
            "Change sphere collider is trigger", value, [](const SphereCollider& c) { return c.getIsTrigger(); },
            [](SphereCollider& c, bool v) { c.setIsTrigger(v); });
    }

    void SphereColliderEditor::onChangeRadius(Property*, float value)
    {
        recordChange<SphereCollider>(
            "Change sphere collider radius", value, [](const SphereCollider& c) { return c.getRadius(); },
            [](SphereCollider& c, float v) { c.setRadius(v); });
    }

    void SphereColliderEditor::onChangeOffsetPosition(Property*, glm::vec3 value)
    {
        // Like changeOffsetPosition, but typed to SphereCollider, as are the other changes in this
        // inspector.
        recordChange<SphereCollider>(
            "Change sphere collider position", value, [](const SphereCollider& c) { return c.getOffsetPosition(); },
            [](SphereCollider& c, const glm::vec3& v) { c.setOffsetPosition(v); });
    }

    TerrainColliderEditor::TerrainColliderEditor() { setName("TerrainColliderEditor"); }

    ComponentEditor* newTerrainColliderEditor() { return new TerrainColliderEditor(); }

    // The trigger flag is the single row here; a terrain collider's size and placement are not
    // offered for editing in this inspector.
    void TerrainColliderEditor::init(std::vector<Component*> list)
    {
        ComponentEditor::init(std::move(list));
        if (components.empty())
            return;
        const TerrainCollider& collider = *static_cast<TerrainCollider*>(components.front());
        Edit::addRow<PropBool>(this, "Is Trigger", collider.getIsTrigger(), &TerrainColliderEditor::onChangeIsTrigger);
    }

    void TerrainColliderEditor::onChangeIsTrigger(Property*, bool value)
    {
        // Uses the concrete type, as the sphere inspector does, so a change to changeIsTrigger
        // does not reach terrain colliders.
        recordChange<TerrainCollider>(
            "Change terrain collider is trigger", value, [](const TerrainCollider& c) { return c.getIsTrigger(); },
            [](TerrainCollider& c, bool v) { c.setIsTrigger(v); });
    }
}
