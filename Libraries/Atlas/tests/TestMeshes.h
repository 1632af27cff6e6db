#pragma once

#include "atlas/Atlas.h"

#include <cstdint>
#include <string>
#include <vector>

namespace atlas::test
{
    // An indexed triangle mesh with optional normals and UVs, flat arrays.
    struct TestMesh
    {
        std::vector<float> positions; // 3 per vertex
        std::vector<float> normals;   // 3 per vertex or empty
        std::vector<float> uvs;       // 2 per vertex or empty
        std::vector<std::uint32_t> indices;

        std::uint32_t vertexCount() const { return std::uint32_t(positions.size() / 3); }
        MeshDecl decl() const;
    };

    // Cube with corners at -half..half: 24 vertices (4 per face) with face normals and UVs.
    TestMesh splitCube(float half = 1.0f);
    // Cube with 8 shared corners, no normals, no UVs.
    TestMesh sharedCube(float half = 1.0f);
    // Latitude/longitude sphere: the longitude seam and the pole rows are
    // duplicated vertices, so the pole quads hold degenerate triangles.
    TestMesh uvSphere(std::uint32_t rings, std::uint32_t segments, float radius = 1.0f);
    // Flat grid of cells x cells quads in the xz plane, facing +y.
    TestMesh grid(std::uint32_t cells, float size = 1.0f);
    // Ramp winding upwards around the y axis for `turns` turns; its top view
    // overlaps itself after one turn.
    TestMesh helicoid(float turns, std::uint32_t steps, float innerRadius = 0.5f, float outerRadius = 1.5f,
                      float rise = 0.6f);
    // Every mesh of a model file, merged, through assimp; empty when it cannot be read.
    TestMesh loadModel(const std::string& path);
    bool canLoadModels();
}
