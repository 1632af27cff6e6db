/*
 * Collects the triangles that cast shadows in a bake and feeds them, in world space, to a
 * BakeShadowBvh. Mesh and terrain objects, static batches and CSG geometry all end in one template
 * that checks indices, transforms corners and lets the progress object run its checks along the
 * way. Gathering has to come before the structure's build. The ray counter used by the shadow
 * queries is here too.
 */
#include <stdexcept>

#include "Assets/Mesh.h"
#include "CSG/CSGGeometry.h"
#include "CSG/CSGManager.h"
#include "Components/Transform.h"
#include "Core/GameObject.h"
#include "Lightmapping/BakeProgress.h"
#include "Lightmapping/BakeShadowBvh.h"
#include "Lightmapping/LightmapBaker.h"
#include "Renderer/MeshRenderer.h"
#include "Renderer/StaticBatching.h"
#include "Terrain/Terrain.h"
#include "Terrain/TerrainDraw.h"

namespace GX
{

    namespace
    {
        // Shared by mesh and terrain vertices, which need only a `position`. An exception, whether
        // from a bad index or a cancelled bake, leaves the triangles added so far in `bvh`, so a
        // partly filled structure should be discarded.
        template <typename Vertex>
        void addTriangles(BakeShadowBvh& bvh, BakeProgress* progress, const Vertex* vertices, std::size_t vertexCount,
                          const std::uint32_t* indices, std::size_t indexCount, const glm::mat4& world)
        {
            if (indexCount % 3 != 0)
                throw std::runtime_error("Invalid shadow triangle index count");
            for (std::size_t i = 0; i < indexCount; i += 3)
            {
                if (indices[i] >= vertexCount || indices[i + 1] >= vertexCount || indices[i + 2] >= vertexCount)
                    throw std::runtime_error("Shadow triangle vertex index out of bounds");
                glm::dvec3 p[3];
                // The transform runs in single precision and is widened afterwards. A query
                // excludes its own triangle by exact comparison, so whatever fills a
                // BakeShadowQuery must reach the same values in the same corner order, or the
                // texel's own triangle is not recognised.
                for (int k = 0; k < 3; ++k)
                    p[k] = glm::dvec3(glm::vec3(world * glm::vec4(vertices[indices[i + std::size_t(k)]].position, 1.0f)));
                bvh.addTriangle(p[0], p[1], p[2]);
                // The index advances by 3, so 3072 means a poll every 1024 triangles, starting
                // with the first. The poll may throw BakeCancelled.
                if (progress && i % 3072 == 0)
                    progress->poll(false);
            }
        }
    }

    // A progress object takes precedence over the plain counters, so a ray is never counted in
    // both; with neither set it is not counted. The progress call can throw BakeCancelled, which
    // then passes out through the shadow query.
    void LightmapBaker::countRay()
    {
        if (currentProgress)
            currentProgress->countRayQuery();
        else if (currentCounters)
            ++currentCounters->rayQueries;
    }

    void LightmapBaker::addShadowTriangles(BakeShadowBvh& bvh, BakeProgress* progress, const MeshVertex* vertices,
                                           std::size_t vertexCount, const std::uint32_t* indices,
                                           std::size_t indexCount, const glm::mat4& world)
    {
        addTriangles(bvh, progress, vertices, vertexCount, indices, indexCount, world);
    }

    void LightmapBaker::addTerrainShadowTriangles(BakeShadowBvh& bvh, BakeProgress* progress,
                                                  const TerrainVertex* vertices, std::size_t vertexCount,
                                                  const std::uint32_t* indices, std::size_t indexCount,
                                                  const glm::mat4& world)
    {
        addTriangles(bvh, progress, vertices, vertexCount, indices, indexCount, world);
    }

    // Batching-static objects are turned away here because batches are gathered separately;
    // accepting them could enter the same surfaces twice.
    bool LightmapBaker::isBakedObject(GameObject* object)
    {
        return object && object->getActive() && object->getLightingStatic() && !object->getBatchingStatic();
    }

    void LightmapBaker::gatherShadowCasters(BakeShadowBvh& bvh, BakeProgress* progress,
                                            const std::vector<GameObject*>& objects)
    {
        const glm::mat4 identity(1.0f);
        for (GameObject* object : objects)
        {
            if (!isBakedObject(object) || !object->getTransform())
                continue;
            const glm::mat4 world = object->getTransform()->getTransformMatrix();
            // An object with a MeshRenderer is never looked at for terrain, even when that
            // renderer is disabled or casts no shadow.
            if (auto* renderer = dynamic_cast<MeshRenderer*>(object->getComponent("MeshRenderer")))
            {
                Mesh* mesh = renderer->getMesh();
                if (!renderer->getEnabled() || !renderer->getCastShadows() || !mesh)
                    continue;
                for (SubMesh* subMesh : mesh->subMeshes)
                    if (subMesh)
                        addShadowTriangles(bvh, progress, subMesh->vertices.data(), subMesh->vertices.size(),
                                           subMesh->indices.data(), subMesh->indices.size(), world);
            }
            else if (auto* terrain = dynamic_cast<Terrain*>(object->getComponent("Terrain")))
            {
                // A terrain still marked dirty is left out, as are ones without vertex or index
                // data.
                if (terrain->getEnabled() && terrain->getRaycastCastShadows() && !terrain->isDirty() &&
                    terrain->getVertices() && terrain->getIndices())
                    addTerrainShadowTriangles(bvh, progress, terrain->getVertices(), terrain->getVertexCount(),
                                              terrain->getIndices(), terrain->getIndexCount(), world);
            }
        }
        // Batches and CSG sub-meshes are passed with the identity matrix, so their vertices are
        // taken as world positions already. Batches must also be marked lightmapStatic.
        for (BatchedGeometry::Batch* batch : BatchedGeometry::getSingleton().batches)
            if (batch && batch->lightmapStatic && batch->getCastShadows())
                addShadowTriangles(bvh, progress, batch->vertices.data(), batch->vertices.size(),
                                   batch->indices.data(), batch->indices.size(), identity);
        // CSG geometry has no static or active test here: each non-null sub-mesh that casts
        // shadows is added.
        for (CSGGeometry* geometry : CSGManager::getSingleton().geometries)
            if (geometry)
                for (CSGGeometry::SubMesh* subMesh : geometry->subMeshes)
                    if (subMesh && subMesh->getCastShadows())
                        addShadowTriangles(bvh, progress, subMesh->vertices.data(), subMesh->vertices.size(),
                                           subMesh->indices.data(), subMesh->indices.size(), identity);
    }
}
