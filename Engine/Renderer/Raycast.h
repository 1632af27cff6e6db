#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include <glm/glm.hpp>

#include "Assets/Mesh.h"
#include "Math/AxisAlignedBox.h"
#include "Renderer/StaticBatching.h"

namespace GX
{
    class Material;
    class MeshRenderer;
    class RenderCamera;
    class Transform;

    // What a terrain component offers to scene rays (found under the component
    // type "Terrain").
    class RaycastTerrain
    {
    public:
        virtual ~RaycastTerrain() = default;
        virtual AxisAlignedBox getRaycastBounds() = 0; // world space
        virtual bool getRaycastCastShadows() = 0;
        // True while the vertices wait to be rebuilt after an edit.
        virtual bool raycastVerticesPending() = 0;
        virtual const std::vector<glm::vec3>& getRaycastPositions() = 0; // object space
        virtual const std::vector<std::uint32_t>& getRaycastIndices() = 0;
    };

    // One sub-mesh of the scene's CSG geometry, in world space.
    class RaycastCsgSubMesh
    {
    public:
        virtual ~RaycastCsgSubMesh() = default;
        virtual std::int32_t getLayer() = 0;
        virtual bool getCastShadows() = 0;
        virtual AxisAlignedBox getBounds() = 0;
        virtual Material* getMaterial() = 0;
        virtual const std::vector<MeshVertex>& getVertices() = 0;
        virtual const std::vector<std::uint32_t>& getIndices() = 0;
        // The owner id kept for a vertex, when there is one.
        virtual bool getOwnerId(std::uint32_t vertex, std::int64_t& id) = 0;
    };

    struct SceneRaycastOptions
    {
        // Objects only when their lighting-static flag equals staticValue and
        // they are not batching static; batches by their lighting-static flag.
        bool staticFilter = false;
        bool staticValue = false;
        bool includeBillboards = false;
        // With billboards: only those drawn in that camera's last pass (all when null).
        const RenderCamera* billboardCamera = nullptr;
        bool castShadowsFilter = false;
        bool castShadowsValue = false;
        // Triangle corners, vertex normals, UVs and the material of a hit.
        bool withDetails = false;
        bool includeStaticBatches = false;
        bool includeCsg = false;
        // Find the object of the brush that made a CSG hit.
        bool resolveCsgObjects = false;
    };

    struct SceneRaycastHit
    {
        Transform* transform = nullptr;
        MeshRenderer* meshRenderer = nullptr;
        BatchedGeometry::Batch* batch = nullptr;
        RaycastCsgSubMesh* csgSubMesh = nullptr;
        int subMeshIndex = 0;
        glm::vec3 point = glm::vec3(0.0f);
        // (P1 - P0) x (P2 - P0) in world space, not normalised.
        glm::vec3 normal = glm::vec3(0.0f);
        std::array<glm::vec3, 3> vertices{};
        std::array<glm::vec3, 3> vertexNormals{};
        std::array<glm::vec2, 3> uv0{};
        std::array<glm::vec2, 3> uv1{};
        Material* material = nullptr;
        // In units of the direction's length.
        float distance = 0.0f;
        std::int64_t csgOwnerId = -1;
    };

    // Ray against one triangle with its face normal. The front side always
    // counts; the back side only when allowed. Parallel rays never hit.
    std::pair<bool, float> intersectRayTriangle(const glm::vec3& origin, const glm::vec3& direction,
                                                const glm::vec3& p0, const glm::vec3& p1, const glm::vec3& p2,
                                                const glm::vec3& normal, bool backFaces);

    class Raycast
    {
    public:
        // Every surface of the scene's render geometry on the ray, nearest
        // first. Bit n of layerMask admits layer n; billboards ignore it.
        static std::vector<SceneRaycastHit> cast(const SceneRaycastOptions& options, const glm::vec3& origin,
                                                 const glm::vec3& direction, std::uint32_t layerMask);

        // The CSG sub-meshes to test; none until a CSG system installs a source.
        static std::function<std::vector<RaycastCsgSubMesh*>()> csgSubMeshes;
    };
}
