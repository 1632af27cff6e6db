#pragma once

#include <vector>

#include <glm/glm.hpp>

#include "Inspectors/ComponentEditor.h"

namespace GX
{
    class GameObject;

    // The rows every joint inspector starts with: the connected object (a
    // hierarchy object dropped on it), the linked-bodies collision flag, both
    // anchors and "Auto", which computes the connected anchor.
    class JointEditor : public ComponentEditor
    {
    protected:
        JointEditor() = default;

        // Adds the shared rows, read from the first joint.
        void addJointRows();

        void onDropConnectedBody(Property* row, GameObject* dropped);
        void onChangeLinkedBodiesCollision(Property* row, bool value);
        void onChangeAnchor(Property* row, glm::vec3 value);
        void onChangeConnectedAnchor(Property* row, glm::vec3 value);
        void onClickAutoConfigure(Property* row);
    };

    // Cone-twist joints: the shared rows and "Limits" (swing and twist spans in degrees).
    class ConeTwistJointEditor : public JointEditor
    {
    public:
        ConeTwistJointEditor();
        // Stores the joints, then builds the rows from the first one.
        void init(std::vector<Component*> list) override;

    private:
        void onChangeLimits(Property* row, glm::vec3 degrees);
    };

    // Free joints: the shared rows, "Limit min" and "Limit max" in degrees.
    class FreeJointEditor : public JointEditor
    {
    public:
        FreeJointEditor();
        // Stores the joints, then builds the rows from the first one.
        void init(std::vector<Component*> list) override;

    private:
        void onChangeLimitMin(Property* row, glm::vec3 degrees);
        void onChangeLimitMax(Property* row, glm::vec3 degrees);
    };

    // Fixed joints: the shared rows only.
    class FixedJointEditor : public JointEditor
    {
    public:
        FixedJointEditor();
        // Stores the joints, then builds the rows from the first one.
        void init(std::vector<Component*> list) override;
    };

    // Hinge joints: the shared rows, "Axis" and "Limits" (lower, upper in degrees).
    class HingeJointEditor : public JointEditor
    {
    public:
        HingeJointEditor();
        // Stores the joints, then builds the rows from the first one.
        void init(std::vector<Component*> list) override;

    private:
        void onChangeAxis(Property* row, glm::vec3 value);
        void onChangeLimits(Property* row, glm::vec2 degrees);
    };

    // New joint inspectors (the object inspector's makers for the joint kinds).
    ComponentEditor* newConeTwistJointEditor();
    ComponentEditor* newFreeJointEditor();
    ComponentEditor* newFixedJointEditor();
    ComponentEditor* newHingeJointEditor();
}
