#pragma once

#include <vector>

#include <glm/glm.hpp>

#include "Inspectors/ComponentEditor.h"

namespace GX
{
    // The inspector of sphere colliders: trigger flag, radius and offset; each
    // change goes through the collider's setter, which rebuilds the object's
    // live rigid body.
    class SphereColliderEditor : public ComponentEditor
    {
    public:
        // Stores the colliders, then builds the rows from the first one.
        void init(std::vector<Component*> list) override;

    private:
        void onChangeIsTrigger(Property* row, bool value);
        void onChangeRadius(Property* row, float value);
        void onChangeOffsetPosition(Property* row, glm::vec3 value);
    };

    // The inspector of terrain colliders: the trigger flag only (the height
    // field comes from the object's terrain).
    class TerrainColliderEditor : public ComponentEditor
    {
    public:
        TerrainColliderEditor();

        // Stores the colliders, then builds the row from the first one.
        void init(std::vector<Component*> list) override;

    private:
        void onChangeIsTrigger(Property* row, bool value);
    };

    // New collider inspectors (the object inspector's makers for "SphereCollider" and "TerrainCollider").
    ComponentEditor* newSphereColliderEditor();
    ComponentEditor* newTerrainColliderEditor();
}
