/*
 * Builds the inspector rows for rigid bodies and turns each row's edit into one recordChange call.
 * init reads the first body once to fill the rows and ties each row to an onChange handler. A
 * handler does not touch a body itself: it hands recordChange a label, the new value, a function
 * that reads the current value from a body and one that writes a value to it. Reader and writer
 * must therefore cover the same property. The three freeze flags of a group travel as one
 * glm::vec3, so that a click on one axis is recorded as a single value.
 */
#include "Inspectors/RigidBodyEditor.h"

#include "Inspectors/ComponentEdit.h"
#include "Physics/RigidBody.h"
#include "Widgets/Property.h"

namespace GX
{
    namespace
    {
        // Three axis flags as the record keeps them: 1 for a set flag, 0 for a clear one.
        glm::vec3 flagVector(bool x, bool y, bool z)
        {
            return glm::vec3(x ? 1.0f : 0.0f, y ? 1.0f : 0.0f, z ? 1.0f : 0.0f);
        }

        // Gives the flags in the same 0 or 1 form as flagVector, so a body's present state and a
        // new row value can be compared directly.
        glm::vec3 freezePosition(const RigidBody& b)
        {
            return flagVector(b.getFreezePositionX(), b.getFreezePositionY(), b.getFreezePositionZ());
        }
        glm::vec3 freezeRotation(const RigidBody& b)
        {
            return flagVector(b.getFreezeRotationX(), b.getFreezeRotationY(), b.getFreezeRotationZ());
        }
        // Reverses flagVector: a non-zero component sets the axis and zero clears it, so (1, 0, 1)
        // freezes X and Z and frees Y. All three axes are written, including those the user did
        // not click.
        void setFreezePosition(RigidBody& b, const glm::vec3& flags)
        {
            b.setFreezePositionX(flags.x != 0.0f);
            b.setFreezePositionY(flags.y != 0.0f);
            b.setFreezePositionZ(flags.z != 0.0f);
        }
        void setFreezeRotation(RigidBody& b, const glm::vec3& flags)
        {
            b.setFreezeRotationX(flags.x != 0.0f);
            b.setFreezeRotationY(flags.y != 0.0f);
            b.setFreezeRotationZ(flags.z != 0.0f);
        }
    }

    // The object comes from a plain new and no pointer to it is kept here, so the caller has to
    // hold on to it. It has no rows until init is called.
    ComponentEditor* newRigidBodyEditor() { return new RigidBodyEditor(); }

    void RigidBodyEditor::init(std::vector<Component*> list)
    {
        // Must come first: the list is moved away here, so the code below reads the stored
        // components instead.
        ComponentEditor::init(std::move(list));
        if (components.empty())
            return;
        // The cast is unchecked, so the list may hold rigid bodies only.
        const RigidBody& body = *static_cast<RigidBody*>(components.front());

        // The handler is a member pointer, so one helper serves both freeze groups. The row's
        // callback copies it along with this, because the helper's own parameters are gone by the
        // time a flag is clicked.
        auto addFlags = [this](const char* label, const bool (&flags)[3],
                               void (RigidBodyEditor::*handler)(Property*, bool*)) {
            auto* row = new PropBool3(this, label, "X", "Y", "Z", flags);
            row->setOnChange([this, handler](Property* r, bool* v) { (this->*handler)(r, v); });
            addProperty(row);
        };

        Edit::addRow<PropBool>(this, "Static", body.getIsStatic(), &RigidBodyEditor::onChangeStatic);
        Edit::addRow<PropBool>(this, "Kinematic", body.getIsKinematic(), &RigidBodyEditor::onChangeKinematic);
        Edit::addRow<PropBool>(this, "Use own gravity", body.getUseOwnGravity(),
                               &RigidBodyEditor::onChangeUseOwnGravity);
        // The row exists only if the flag was set when the rows were built, which is why
        // onChangeUseOwnGravity asks for a rebuild.
        if (body.getUseOwnGravity())
            Edit::addRow<PropVector3>(this, "Gravity", body.getGravity(), &RigidBodyEditor::onChangeGravity);
        Edit::addRow<PropFloat>(this, "Friction", body.getFriction(), &RigidBodyEditor::onChangeFriction);
        Edit::addRow<PropFloat>(this, "Bounciness", body.getBounciness(), &RigidBodyEditor::onChangeBounciness);
        Edit::addRow<PropFloat>(this, "Linear damping", body.getLinearDamping(),
                                &RigidBodyEditor::onChangeLinearDamping);
        Edit::addRow<PropFloat>(this, "Angular damping", body.getAngularDamping(),
                                &RigidBodyEditor::onChangeAngularDamping);
        Edit::addRow<PropFloat>(this, "Mass", body.getMass(), &RigidBodyEditor::onChangeMass);
        const bool position[3] = {body.getFreezePositionX(), body.getFreezePositionY(), body.getFreezePositionZ()};
        addFlags("Freeze Position", position, &RigidBodyEditor::onChangeFreezePosition);
        const bool rotation[3] = {body.getFreezeRotationX(), body.getFreezeRotationY(), body.getFreezeRotationZ()};
        addFlags("Freeze Rotation", rotation, &RigidBodyEditor::onChangeFreezeRotation);
    }

    void RigidBodyEditor::onChangeStatic(Property*, bool value)
    {
        recordChange<RigidBody>(
            "Change rigidbody is static", value, [](const RigidBody& b) { return b.getIsStatic(); },
            [](RigidBody& b, bool v) { b.setIsStatic(v); });
    }

    void RigidBodyEditor::onChangeKinematic(Property*, bool value)
    {
        recordChange<RigidBody>(
            "Change rigidbody is kinematic", value, [](const RigidBody& b) { return b.getIsKinematic(); },
            [](RigidBody& b, bool v) { b.setIsKinematic(v); });
    }

    void RigidBodyEditor::onChangeUseOwnGravity(Property*, bool value)
    {
        // Rows::Rebuild is passed only here, as this is the one value that decides which rows init
        // adds.
        recordChange<RigidBody>(
            "Change rigidbody use own gravity", value, [](const RigidBody& b) { return b.getUseOwnGravity(); },
            [](RigidBody& b, bool v) { b.setUseOwnGravity(v); }, Rows::Rebuild);
    }

    void RigidBodyEditor::onChangeGravity(Property*, glm::vec3 value)
    {
        // The writer sets the vector without looking at the own-gravity flag.
        recordChange<RigidBody>(
            "Change rigidbody gravity", value, [](const RigidBody& b) { return b.getGravity(); },
            [](RigidBody& b, const glm::vec3& v) { b.setGravity(v); });
    }

    void RigidBodyEditor::onChangeFriction(Property*, float value)
    {
        // The number is passed on as it arrives, with no range applied at this level; the same
        // holds for bounciness, both dampings and mass.
        recordChange<RigidBody>(
            "Change rigidbody friction", value, [](const RigidBody& b) { return b.getFriction(); },
            [](RigidBody& b, float v) { b.setFriction(v); });
    }

    void RigidBodyEditor::onChangeBounciness(Property*, float value)
    {
        recordChange<RigidBody>(
            "Change rigidbody bounciness", value, [](const RigidBody& b) { return b.getBounciness(); },
            [](RigidBody& b, float v) { b.setBounciness(v); });
    }

    void RigidBodyEditor::onChangeLinearDamping(Property*, float value)
    {
        recordChange<RigidBody>(
            "Change rigidbody linear damping", value, [](const RigidBody& b) { return b.getLinearDamping(); },
            [](RigidBody& b, float v) { b.setLinearDamping(v); });
    }

    void RigidBodyEditor::onChangeAngularDamping(Property*, float value)
    {
        recordChange<RigidBody>(
            "Change rigidbody angular damping", value, [](const RigidBody& b) { return b.getAngularDamping(); },
            [](RigidBody& b, float v) { b.setAngularDamping(v); });
    }

    void RigidBodyEditor::onChangeMass(Property*, float value)
    {
        recordChange<RigidBody>(
            "Change rigidbody mass", value, [](const RigidBody& b) { return b.getMass(); },
            [](RigidBody& b, float v) { b.setMass(v); });
    }

    void RigidBodyEditor::onChangeFreezePosition(Property*, bool* flags)
    {
        // A null pointer leaves the bodies unchanged; otherwise it must point to three flags in X,
        // Y, Z order.
        if (!flags)
            return;
        recordChange<RigidBody>("Change rigidbody freeze position", flagVector(flags[0], flags[1], flags[2]),
                                freezePosition, [](RigidBody& b, const glm::vec3& v) { setFreezePosition(b, v); });
    }

    void RigidBodyEditor::onChangeFreezeRotation(Property*, bool* flags)
    {
        if (!flags)
            return;
        // Ticking only Y arrives as {false, true, false} and is recorded as (0, 1, 0), which
        // setFreezeRotation turns back into three flags.
        recordChange<RigidBody>("Change rigidbody freeze rotation", flagVector(flags[0], flags[1], flags[2]),
                                freezeRotation, [](RigidBody& b, const glm::vec3& v) { setFreezeRotation(b, v); });
    }
}
