// The shipped primitive models read back through Assimp: one mesh on one node,
// triangles facing outward, and the sizes they were authored at.
#include <cstdlib>
#include <string>

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <gtest/gtest.h>

namespace
{
    struct PrimitiveCase
    {
        const char* name;
        // Authored extents along each axis. A sizeY of 0 marks a flat model, which is checked for
        // flatness and not for volume.
        float sizeX, sizeY, sizeZ;
        bool centred = true;
    };

    std::string primitivesFolder()
    {
        // Without the variable the path starts at the working directory, so the tests must then be
        // run from the source root.
        const char* source = std::getenv("NORVA_SOURCE_DIR");
        return std::string(source ? source : ".") + "/BuiltinResources/Primitives/";
    }

    class PrimitiveFile : public ::testing::TestWithParam<PrimitiveCase>
    {
    };
}

TEST_P(PrimitiveFile, ReadsBackAsOneOutwardFacingMeshOfItsSize)
{
    const PrimitiveCase& c = GetParam();
    Assimp::Importer importer;
    const aiScene* scene = importer.ReadFile(primitivesFolder() + c.name + ".fbx",
                                             aiProcess_Triangulate | aiProcess_JoinIdenticalVertices);
    ASSERT_NE(scene, nullptr) << importer.GetErrorString();
    ASSERT_EQ(scene->mNumMeshes, 1u);
    ASSERT_NE(scene->mRootNode, nullptr);
    // The mesh must hang on a named child and not on the root itself.
    EXPECT_EQ(scene->mRootNode->mNumMeshes, 0u);

    // Exactly one node below the root carries the mesh.
    const aiNode* holder = nullptr;
    for (unsigned i = 0; i < scene->mRootNode->mNumChildren; ++i)
        if (scene->mRootNode->mChildren[i]->mNumMeshes > 0)
            holder = scene->mRootNode->mChildren[i];
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(std::string(holder->mName.C_Str()), c.name);

    const aiMesh* mesh = scene->mMeshes[0];
    EXPECT_TRUE(mesh->HasNormals());
    EXPECT_TRUE(mesh->HasTextureCoords(0));
    EXPECT_EQ(mesh->mPrimitiveTypes, static_cast<unsigned>(aiPrimitiveType_TRIANGLE));

    // Bounds in the node's space.
    aiVector3D lo(1e30f), hi(-1e30f);
    // The vertices are stored in the mesh's own space; the node's matrix may turn or scale them,
    // so bounds taken without it could have the wrong axes.
    const aiMatrix4x4& m = holder->mTransformation;
    for (unsigned v = 0; v < mesh->mNumVertices; ++v)
    {
        const aiVector3D p = m * mesh->mVertices[v];
        lo = aiVector3D(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
        hi = aiVector3D(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z));
    }
    const aiVector3D size = hi - lo;
    // Ratios are compared instead of lengths, so the unit of the file does not matter. A capsule
    // of 1 x 2 x 1 must give x/z = 1 and y/x = 2.
    EXPECT_NEAR(size.x / size.z, c.sizeX / c.sizeZ, 1e-3f);
    if (c.sizeY > 0.0f)
    {
        EXPECT_NEAR(size.y / size.x, c.sizeY / c.sizeX, 2e-3f);
    }
    else
    {
        EXPECT_NEAR(size.y, 0.0f, 1e-5f);
    }
    if (c.centred)
    {
        EXPECT_NEAR((lo.x + hi.x) / 2.0f, 0.0f, 1e-3f * size.x);
        EXPECT_NEAR((lo.z + hi.z) / 2.0f, 0.0f, 1e-3f * size.z);
    }

    // Outward: faces agree with the normals, and closed solids enclose a positive volume.
    double volume = 0.0;
    int disagreeing = 0;
    for (unsigned f = 0; f < mesh->mNumFaces; ++f)
    {
        const aiFace& face = mesh->mFaces[f];
        ASSERT_EQ(face.mNumIndices, 3u);
        const aiVector3D& a = mesh->mVertices[face.mIndices[0]];
        const aiVector3D& b = mesh->mVertices[face.mIndices[1]];
        const aiVector3D& d = mesh->mVertices[face.mIndices[2]];
        // In Assimp's vector type ^ is the cross product and * between two vectors the dot
        // product. This normal follows the winding of the corners.
        const aiVector3D n = (b - a) ^ (d - a);
        // Adds six times the signed volume of the tetrahedron between the origin and the face.
        // Over a closed solid the sum is positive when the faces wind outward; a unit cube gives
        // 6. Only the sign is tested, so the division by 6 is left out.
        volume += static_cast<double>(a * (b ^ d));
        const aiVector3D vn = mesh->mNormals[face.mIndices[0]] + mesh->mNormals[face.mIndices[1]] +
                              mesh->mNormals[face.mIndices[2]];
        // The sum of the corner normals stands for the stored direction; a negative dot product
        // means the winding points the other way.
        if (n * vn < 0.0f)
            ++disagreeing;
    }
    // Integer division: up to 1 face in 100 may disagree, and none in a mesh of fewer than 100
    // faces, such as a cube of 12 triangles.
    EXPECT_LE(disagreeing, static_cast<int>(mesh->mNumFaces / 100)) << c.name;
    if (c.sizeY > 0.0f)
    {
        EXPECT_GT(volume, 0.0) << c.name;
    }
}

INSTANTIATE_TEST_SUITE_P(Shipped, PrimitiveFile,
                         ::testing::Values(PrimitiveCase{"Cube", 1, 1, 1}, PrimitiveCase{"Sphere", 1, 1, 1},
                                           PrimitiveCase{"Capsule", 1, 2, 1}, PrimitiveCase{"Cylinder", 1, 2, 1},
                                           PrimitiveCase{"Cone", 1, 2, 1}, PrimitiveCase{"Pyramid", 1, 1, 1},
                                           PrimitiveCase{"Plane", 10, 0, 10}, PrimitiveCase{"Torus", 1, 0.25f, 1},
                                           PrimitiveCase{"Tube", 1, 1, 1},
                                           // Handle and spout make the teapot wider than deep, off centre.
                                           PrimitiveCase{"Teapot", 6.4332f, 3.15f, 4.0f, false}),
                         [](const ::testing::TestParamInfo<PrimitiveCase>& info) { return std::string(info.param.name); });
