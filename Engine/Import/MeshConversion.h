#pragma once

#include <cstdint>
#include <utility>
#include <vector>

struct aiMesh;

namespace GX
{
    class SubMesh;

    struct MeshConversionOptions
    {
        // A second UV set from a lightmap atlas (the vertices are re-indexed around it).
        bool lightmapUVs = false;
        bool generateLod = false;
        std::int32_t lodLevels = 2;
        float lodError = 0.25f;
        // Edge collapse that keeps the topology; otherwise the sloppy simplifier.
        bool preserveTopology = false;
    };

    // (bone index, weight) of one vertex.
    using BoneInfluences = std::vector<std::pair<std::int32_t, float>>;

    // Keeps the four strongest influences, in ascending order of weight, and
    // scales them to sum to 1 (weights summing to 0 stay as they are).
    void limitInfluences(BoneInfluences& influences);

    // The LOD index lists of a triangle list: level i of L aims at
    // (1 - i / (L + 1)) of the indices, each simplified from the full list.
    std::vector<std::vector<std::uint32_t>> buildLodIndices(const std::vector<std::uint32_t>& indices,
                                                            const float* positions, std::size_t vertexCount,
                                                            std::size_t positionStride, std::int32_t levels,
                                                            float targetError, bool preserveTopology);

    // Fills the vertices, indices, LOD lists, bones and lightmap flag of
    // `target` from an Assimp mesh; the material is left to the caller.
    void convertMesh(const aiMesh* source, const MeshConversionOptions& options, SubMesh& target);
}
