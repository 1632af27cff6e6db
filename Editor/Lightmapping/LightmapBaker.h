#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

namespace GX
{
    class BakeProgress;
    class BakeShadowBvh;
    class GameObject;
    struct MeshVertex;
    struct TerrainVertex;

    // What a worker thread of a bake counts instead of the progress object,
    // which belongs to the bake thread.
    struct BakeWorkerCounters
    {
        std::uint64_t shadedTexels = 0;
        std::uint64_t rayQueries = 0;
    };

    // The lightmap baker of the open scene.
    class LightmapBaker
    {
    public:
        // The bake's context on this thread; null outside a bake. The bake
        // thread reports through currentProgress, workers into currentCounters.
        static thread_local BakeProgress* currentProgress;
        static thread_local BakeShadowBvh* currentShadowBvh;
        static thread_local BakeWorkerCounters* currentCounters;

        // One ray counted on this thread's progress or counters (nothing without either).
        static void countRay();

        // The triangles of a mesh surface (100-byte vertices) moved by `world`;
        // throws std::runtime_error "Invalid shadow triangle index count" or
        // "Shadow triangle vertex index out of bounds". `progress` may be null.
        static void addShadowTriangles(BakeShadowBvh& bvh, BakeProgress* progress, const MeshVertex* vertices,
                                       std::size_t vertexCount, const std::uint32_t* indices, std::size_t indexCount,
                                       const glm::mat4& world);
        // The same for a terrain's 64-byte vertices.
        static void addTerrainShadowTriangles(BakeShadowBvh& bvh, BakeProgress* progress,
                                              const TerrainVertex* vertices, std::size_t vertexCount,
                                              const std::uint32_t* indices, std::size_t indexCount,
                                              const glm::mat4& world);
        // Every shadow caster of the bake, in order: the baked objects' mesh
        // renderers (or else terrains), the lightmap batches, the CSG
        // sub-meshes; then the build, polling the progress.
        static void gatherShadowCasters(BakeShadowBvh& bvh, BakeProgress* progress,
                                        const std::vector<GameObject*>& objects);
        // Active, "Lighting static" and not "Batching static".
        static bool isBakedObject(GameObject* object);
    };
}
