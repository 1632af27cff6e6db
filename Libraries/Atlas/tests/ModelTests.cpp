/*
 * Unwraps real model files read through assimp and checks that each result matches its source
 * mesh, has no overlapping triangles and keeps its charts apart. Models absent from disk are
 * passed over, and the test counts as skipped when assimp is not built in or no model was found.
 */
#include "AtlasChecks.h"

#include <filesystem>

using namespace atlas;
using namespace atlas::test;

namespace
{
    const char* const kModels[] = {
        "/usr/share/assimp/models/OBJ/spider.obj",
        "/usr/share/assimp/models/OBJ/WusonOBJ.obj",
        "/usr/share/assimp/models/PLY/Wuson.ply",
        "/usr/share/assimp/models/STL/sphereWithHole.stl",
    };
}

// Real models: several meshes, thin parts, non-manifold edges and seams.
TEST(AtlasModels, TestModelsUnwrapCleanly)
{
    if (!canLoadModels())
        GTEST_SKIP() << "built without assimp";
    int found = 0;
    for (const char* path : kModels)
    {
        if (!std::filesystem::exists(path))
            continue;
        SCOPED_TRACE(path);
        const TestMesh mesh = loadModel(path);
        // loadModel gives an empty mesh for a file it cannot read, so a model that is installed
        // but unreadable fails here rather than being skipped.
        ASSERT_FALSE(mesh.indices.empty());
        ++found;
        Atlas atlas;
        ASSERT_EQ(atlas.addMesh(mesh.decl()), AddMeshError::Success);
        ASSERT_EQ(atlas.generate({}, callerPackOptions()), GenerateResult::Success);
        EXPECT_TRUE(meshMatchesSource(atlas, 0, mesh));
        EXPECT_TRUE(noTriangleOverlap(atlas));
        EXPECT_TRUE(chartsApart(atlas, 4));
    }
    if (found == 0)
        GTEST_SKIP() << "assimp test models are not installed";
}
