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

    // The inspector of box colliders: trigger flag, size and placement; a new
    // size replaces the collider's box and rebuilds the object's live body.
    class BoxColliderEditor : public ComponentEditor
    {
    public:
        BoxColliderEditor();

        // Stores the colliders, then builds the rows from the first one.
        void init(std::vector<Component*> list) override;

    private:
        void onChangeIsTrigger(Property* row, bool value);
        void onChangeSize(Property* row, glm::vec3 value);
        void onChangeOffsetPosition(Property* row, glm::vec3 value);
        void onChangeOffsetRotation(Property* row, glm::vec3 value);
    };

    // The inspector of capsule colliders: trigger flag, radius, height and
    // placement; a new radius or height replaces the capsule.
    class CapsuleColliderEditor : public ComponentEditor
    {
    public:
        CapsuleColliderEditor();

        // Stores the colliders, then builds the rows from the first one.
        void init(std::vector<Component*> list) override;

    private:
        void onChangeIsTrigger(Property* row, bool value);
        void onChangeRadius(Property* row, float value);
        void onChangeHeight(Property* row, float value);
        void onChangeOffsetPosition(Property* row, glm::vec3 value);
        void onChangeOffsetRotation(Property* row, glm::vec3 value);
    };

    // The inspector of mesh colliders: trigger flag and convex flag; the
    // convex flag rebuilds the shape from the object's mesh renderer.
    class MeshColliderEditor : public ComponentEditor
    {
    public:
        MeshColliderEditor();

        // Stores the colliders, then builds the rows from the first one.
        void init(std::vector<Component*> list) override;

    private:
        void onChangeIsTrigger(Property* row, bool value);
        void onChangeConvex(Property* row, bool value);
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

    // New collider inspectors (the object inspector's makers for the collider kinds).
    ComponentEditor* newBoxColliderEditor();
    ComponentEditor* newCapsuleColliderEditor();
    ComponentEditor* newMeshColliderEditor();
    ComponentEditor* newSphereColliderEditor();
    ComponentEditor* newTerrainColliderEditor();
}
