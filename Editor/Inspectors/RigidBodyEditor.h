#pragma once

#include <vector>

#include <glm/glm.hpp>

#include "Inspectors/ComponentEditor.h"

namespace GX
{
    // The inspector of rigid bodies: the static, kinematic and own-gravity
    // flags, the own gravity, the material numbers, the mass and the per-axis
    // freezing; every value goes through the body's setter, so a live body
    // takes it at once.
    class RigidBodyEditor : public ComponentEditor
    {
    public:
        // Stores the bodies, then builds the rows from the first body ("Gravity" only while it uses its own).
        void init(std::vector<Component*> list) override;

    private:
        void onChangeStatic(Property* row, bool value);
        void onChangeKinematic(Property* row, bool value);
        void onChangeUseOwnGravity(Property* row, bool value);
        void onChangeGravity(Property* row, glm::vec3 value);
        void onChangeFriction(Property* row, float value);
        void onChangeBounciness(Property* row, float value);
        void onChangeLinearDamping(Property* row, float value);
        void onChangeAngularDamping(Property* row, float value);
        void onChangeMass(Property* row, float value);
        void onChangeFreezePosition(Property* row, bool* flags);
        void onChangeFreezeRotation(Property* row, bool* flags);
    };

    // A new rigid body inspector (the object inspector's maker for "Rigidbody").
    ComponentEditor* newRigidBodyEditor();
}
