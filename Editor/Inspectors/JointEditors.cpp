/*
 * Builds the inspector rows of the joint kinds and turns each edit into an undoable change of the
 * selected joints. Every init hands its list to the base class, stops if no component is left to
 * show, adds the shared rows and then the kind's own rows, with values read from the first
 * component. The change handlers give recordChange a getter and a setter, so they hold no undo
 * code themselves. Limits are radians in the joints and in the undo records, and degrees only in
 * the rows. "Auto" has its own undo and redo functions because its result is computed for each
 * joint instead of typed.
 */
#include "Inspectors/JointEditors.h"

#include "Core/GameObject.h"
#include "Inspectors/ComponentEdit.h"
#include "Math/Angles.h"
#include "Physics/Joint.h"
#include "Shell/MainWindow.h"
#include "Widgets/Property.h"

namespace GX
{
    namespace
    {
        // The keys go into the maps as Component pointers, and a void pointer may only be cast
        // back to the type it came from, so Component is named before Joint.
        Joint& jointOf(void* key) { return Edit::target<Component, Joint>(key); }

        // "Auto": undo puts back each joint's connected anchor (map 0); redo computes them again from the
        // transforms of that moment for the joints listed in map 1.
        void undoAutoConfigure(UndoData* u)
        {
            // Indexing map 0 of an empty list would be undefined, so a record without maps only
            // refreshes the inspector.
            if (!u->vec3Data.empty())
                for (const auto& [key, anchor] : u->vec3Data[0])
                    jointOf(key).setConnectedAnchor(anchor);
            refreshCurrentInspector();
        }
        void redoAutoConfigure(UndoData* u)
        {
            // Redo needs the second map, hence a size above 1. Only its keys are used; the vectors
            // stored with them are ignored.
            if (u->vec3Data.size() > 1)
                for (const auto& entry : u->vec3Data[1])
                    jointOf(entry.first).autoConfigureAnchors();
            refreshCurrentInspector();
        }

        // The overloads let callers convert by argument type: vec2 for hinge limits, vec3 for
        // cone-twist and free limits. A stored pi/2 becomes 90.
        glm::vec2 toDegrees(glm::vec2 radians) { return radians * RAD2DEG; }
        glm::vec3 toDegrees(glm::vec3 radians) { return radians * RAD2DEG; }
        glm::vec2 toRadians(glm::vec2 degrees) { return degrees * DEG2RAD; }
        glm::vec3 toRadians(glm::vec3 degrees) { return degrees * DEG2RAD; }
    }

    void JointEditor::addJointRows()
    {
        // front() needs a non-empty list, so callers must test components first, as each init here
        // does. With several joints selected the rows show the first one's values.
        const Joint& joint = *static_cast<Joint*>(components.front());
        // The joint names its connected object by a reference string, so the string is resolved to
        // an object before the slot can show it.
        PropGameObject* slot = addObjectSlot(
            "Connected object", objectByReference(joint.getConnectedObjectName()),
            [this](Property* row, GameObject* dropped) { onDropConnectedBody(row, dropped); });
        slot->buttonIcon = MainWindow::loadEditorIcon("Inspector/rigidbody.png");
        Edit::addRow<PropBool>(this, "Linked bodies collision", joint.getLinkedBodiesCollision(),
                               &JointEditor::onChangeLinkedBodiesCollision);
        Edit::addRow<PropVector3>(this, "Anchor", joint.getAnchor(), &JointEditor::onChangeAnchor);
        Edit::addRow<PropVector3>(this, "Connected anchor", joint.getConnectedAnchor(),
                                  &JointEditor::onChangeConnectedAnchor);
        auto* autoButton = new PropButton(this, "", "Auto");
        // The closure keeps this editor's pointer, so the button must not be clicked after the
        // editor is gone.
        autoButton->setOnClick([this](Property* row) { onClickAutoConfigure(row); });
        addProperty(autoButton);
    }

    void JointEditor::onDropConnectedBody(Property* row, GameObject* dropped)
    {
        // The row arrives as a plain Property, so the cast finds out whether it has a slot to
        // update. The change below is recorded either way.
        if (auto* slot = dynamic_cast<PropGameObject*>(row))
            slot->gameObject = dropped;
        // The step holds the reference string and not the dropped pointer, so undo and redo do not
        // depend on that object staying at the same address.
        recordChange<Joint>(
            "Change joint connected object", objectReference(dropped),
            [](const Joint& j) { return j.getConnectedObjectName(); },
            [](Joint& j, const std::string& name) { j.setConnectedObjectName(name); });
    }

    void JointEditor::onChangeLinkedBodiesCollision(Property*, bool value)
    {
        recordChange<Joint>(
            "Change joint bodies collision", value, [](const Joint& j) { return j.getLinkedBodiesCollision(); },
            [](Joint& j, bool v) { j.setLinkedBodiesCollision(v); });
    }

    void JointEditor::onChangeAnchor(Property*, glm::vec3 value)
    {
        recordChange<Joint>(
            "Change joint anchor", value, [](const Joint& j) { return j.getAnchor(); },
            [](Joint& j, const glm::vec3& v) { j.setAnchor(v); });
    }

    void JointEditor::onChangeConnectedAnchor(Property*, glm::vec3 value)
    {
        recordChange<Joint>(
            "Change joint connected anchor", value, [](const Joint& j) { return j.getConnectedAnchor(); },
            [](Joint& j, const glm::vec3& v) { j.setConnectedAnchor(v); });
    }

    void JointEditor::onClickAutoConfigure(Property*)
    {
        // A recordChange call takes one new value for the whole selection. Here each joint gets
        // its own result, so the record is filled by hand.
        UndoData* u = Edit::beginChange("Joint auto configure", &undoAutoConfigure, &redoAutoConfigure);
        auto& maps = Edit::values<glm::vec3>(*u);
        for (Component* c : components)
        {
            if (!c)
                continue;
            Joint& joint = *static_cast<Joint*>(c);
            // The old anchor has to be read before autoConfigureAnchors overwrites it, or undo
            // would put back the computed one.
            maps[0][c] = joint.getConnectedAnchor();
            // The zero vector is a placeholder: the entry exists so that redo finds this joint's
            // key.
            maps[1][c] = glm::vec3(0.0f);
            joint.autoConfigureAnchors();
        }
        // The "Connected anchor" row still shows the value from before the click, so the editor is
        // refreshed once all joints are done.
        updateEditor();
    }

    ConeTwistJointEditor::ConeTwistJointEditor() { setName("ConeTwistJointEditor"); }

    ComponentEditor* newConeTwistJointEditor() { return new ConeTwistJointEditor(); }

    void ConeTwistJointEditor::init(std::vector<Component*> list)
    {
        // The list is moved away here, so everything below must read components and not list.
        ComponentEditor::init(std::move(list));
        if (components.empty())
            return;
        addJointRows();
        const auto& joint = *static_cast<ConeTwistJoint*>(components.front());
        Edit::addRow<PropVector3>(this, "Limits", toDegrees(joint.getLimits()), &ConeTwistJointEditor::onChangeLimits);
    }

    void ConeTwistJointEditor::onChangeLimits(Property*, glm::vec3 degrees)
    {
        // Converting before the call keeps the record, the getter and the setter all in radians,
        // so undo and redo need no conversion. A typed 90 is recorded as about 1.5708.
        recordChange<ConeTwistJoint>(
            "Change joint limits", toRadians(degrees), [](const ConeTwistJoint& j) { return j.getLimits(); },
            [](ConeTwistJoint& j, const glm::vec3& v) { j.setLimits(v); });
    }

    FreeJointEditor::FreeJointEditor() { setName("FreeJointEditor"); }

    ComponentEditor* newFreeJointEditor() { return new FreeJointEditor(); }

    void FreeJointEditor::init(std::vector<Component*> list)
    {
        ComponentEditor::init(std::move(list));
        if (components.empty())
            return;
        addJointRows();
        const auto& joint = *static_cast<FreeJoint*>(components.front());
        Edit::addRow<PropVector3>(this, "Limit min", toDegrees(joint.getLimitMin()), &FreeJointEditor::onChangeLimitMin);
        Edit::addRow<PropVector3>(this, "Limit max", toDegrees(joint.getLimitMax()), &FreeJointEditor::onChangeLimitMax);
    }

    // The setters turn an exact 0 into -1e-8 (min) or 1e-8 (max), also on undo and redo.
    void FreeJointEditor::onChangeLimitMin(Property*, glm::vec3 degrees)
    {
        // The two bounds are separate undo steps, and neither handler compares its bound with the
        // other.
        recordChange<FreeJoint>(
            "Change joint limit min", toRadians(degrees), [](const FreeJoint& j) { return j.getLimitMin(); },
            [](FreeJoint& j, const glm::vec3& v) { j.setLimitMin(v); });
    }

    void FreeJointEditor::onChangeLimitMax(Property*, glm::vec3 degrees)
    {
        recordChange<FreeJoint>(
            "Change joint limit max", toRadians(degrees), [](const FreeJoint& j) { return j.getLimitMax(); },
            [](FreeJoint& j, const glm::vec3& v) { j.setLimitMax(v); });
    }

    FixedJointEditor::FixedJointEditor() { setName("FixedJointEditor"); }

    ComponentEditor* newFixedJointEditor() { return new FixedJointEditor(); }

    void FixedJointEditor::init(std::vector<Component*> list)
    {
        ComponentEditor::init(std::move(list));
        // This kind has no row of its own, so the component is never cast to a fixed joint.
        if (!components.empty())
            addJointRows();
    }

    HingeJointEditor::HingeJointEditor() { setName("HingeJointEditor"); }

    ComponentEditor* newHingeJointEditor() { return new HingeJointEditor(); }

    void HingeJointEditor::init(std::vector<Component*> list)
    {
        ComponentEditor::init(std::move(list));
        if (components.empty())
            return;
        addJointRows();
        const auto& joint = *static_cast<HingeJoint*>(components.front());
        // The axis passes through unchanged; only the limits below are angles that need
        // converting.
        Edit::addRow<PropVector3>(this, "Axis", joint.getAxis(), &HingeJointEditor::onChangeAxis);
        Edit::addRow<PropVector2>(this, "Limits", toDegrees(joint.getLimits()), &HingeJointEditor::onChangeLimits);
    }

    void HingeJointEditor::onChangeAxis(Property*, glm::vec3 value)
    {
        recordChange<HingeJoint>(
            "Change joint axis", value, [](const HingeJoint& j) { return j.getAxis(); },
            [](HingeJoint& j, const glm::vec3& v) { j.setAxis(v); });
    }

    void HingeJointEditor::onChangeLimits(Property*, glm::vec2 degrees)
    {
        // The vec2 overload is chosen here: a typed (-45, 90) is recorded as about (-0.785,
        // 1.571).
        recordChange<HingeJoint>(
            "Change joint limits", toRadians(degrees), [](const HingeJoint& j) { return j.getLimits(); },
            [](HingeJoint& j, const glm::vec2& v) { j.setLimits(v); });
    }
}
