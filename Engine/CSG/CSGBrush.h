#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "Components/Component.h"
#include "Math/AxisAlignedBox.h"

namespace GX
{
    class Material;

    // Marks the object under which brushes are combined into one solid.
    class CSGModel : public Component
    {
    public:
        CSGModel() = default;
        ~CSGModel() override = default;

        std::string getComponentType() const override { return "CSGModel"; }
        // A new, enabled, empty model.
        Component* onClone() override;
    };

    // One closed primitive solid in its object's local space, with per-face
    // texturing, added to or subtracted from its model's solid. It draws
    // nothing itself: the CSG manager builds the model's geometry.
    class CSGBrush : public Component
    {
    public:
        enum class Type : std::int32_t
        {
            Cube = 0,
            Sphere = 1,
            Cone = 2,
            Cylinder = 3
        };

        // A polygon of the brush: 3 or 4 corners counter-clockwise seen from outside.
        struct Face
        {
            std::vector<std::uint32_t> indices;
            std::vector<glm::vec2> uvs;
            glm::vec2 uvScale = glm::vec2(1.0f);
            glm::vec2 uvOffset = glm::vec2(0.0f);
            float uvRotation = 0.0f;  // degrees
            bool smoothNormals = true;
            // Null: the default CSG material.
            Material* material = nullptr;
        };

        // A cube, not attached: null bounds.
        CSGBrush();
        ~CSGBrush() override = default;

        std::string getComponentType() const override { return "CSGBrush"; }
        // Sets the attached flag, then the bounds.
        void onAttach() override;
        void onStateChanged() override;
        // Same type, operation, shadows, subdivisions, vertices and faces (materials shared).
        Component* onClone() override;

        // Stores the type; 0..3 regenerate the geometry, other values keep it; then the bounds.
        void setBrushType(int type);
        // Replace the vertices and faces by the primitive (radius or half-size 1).
        void buildCube();
        void buildSphere();
        void buildCone();
        void buildCylinder();
        // The local box of the vertices, and the world box through the object's
        // world matrix; both null without an object.
        void updateBounds();
        // Any operation other than 1 adds.
        bool isSubtractive() const { return operation == 1; }

        std::int32_t brushType = 0;
        std::int32_t operation = 0;
        bool castShadows = true;
        AxisAlignedBox worldBounds;
        AxisAlignedBox localBounds;
        std::vector<glm::vec3> vertices;
        std::vector<Face> faces;
        std::int32_t segments = 16;
        std::int32_t stacks = 16;

    private:
        // The material of the first face, for the round generators.
        Material* firstFaceMaterial() const;
    };
}
