#pragma once

#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "Inspectors/ComponentEditor.h"

namespace GX
{
    class Property;
    class PropVector3;
    class Transform;
    struct UndoData;

    // The "Position", "Rotation" (Euler angles in degrees) and "Scale" rows of
    // the selected objects' transforms. Each edit writes the local value of
    // every transform, records one step, and keeps the subtree's world values,
    // the gizmo's pivot, the static batches and the CSG models in step.
    class TransformEditor : public ComponentEditor
    {
    public:
        TransformEditor();

        // Stores the transforms and makes the three rows from the first one.
        void init(std::vector<Component*> list) override;
        // The rows take the first transform's values (no handler runs, nothing is recorded).
        void updateValues();

        void onChangePosition(Property* row, glm::vec3 value);
        void onChangeRotation(Property* row, glm::vec3 value);
        void onChangeScale(Property* row, glm::vec3 value);

        // The quaternion that typed angles stand for: an X angle within 0.0001 of 90 becomes 89.999 first.
        static glm::quat rotationFromAngles(glm::vec3 angles);
        // The angles shown for a rotation: whole numbers where they are within 0.0001 of one.
        static glm::vec3 shownAngles(const glm::quat& rotation);
        // Zero scale components (of either sign) become 0.0001; the others stay.
        static glm::vec3 safeScale(glm::vec3 scale);

        PropVector3* positionRow = nullptr;
        PropVector3* rotationRow = nullptr;
        PropVector3* scaleRow = nullptr;
    };
}
