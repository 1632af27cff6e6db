// Unit-size primitive meshes: target sizes, normalisation of the baked mesh,
// the cache and its reuse.
#include "ImportTestSupport.h"

#include "Core/Hash.h"
#include "Core/IO.h"
#include "Import/PrimitiveMeshes.h"

#include <cfloat>
#include <chrono>
#include <map>
#include <thread>

using namespace importtest;

namespace
{
    // The bounds start inside out, so the first vertex sets both corners. If no vertex is added,
    // lo stays above hi and the size check fails.
    struct Bounds
    {
        glm::vec3 lo{FLT_MAX}, hi{-FLT_MAX};
        glm::vec3 size() const { return hi - lo; }
        glm::vec3 centre() const { return (lo + hi) * 0.5f; }
    };

    Bounds boundsOf(const GX::Mesh* mesh)
    {
        Bounds b;
        for (const GX::SubMesh* sub : mesh->subMeshes)
            for (const GX::MeshVertex& v : sub->vertices)
            {
                b.lo = glm::min(b.lo, v.position);
                b.hi = glm::max(b.hi, v.position);
            }
        return b;
    }

    // Maps each regular file below the folder to its last write time. Comparing two maps shows
    // files added, removed or written again in between.
    std::map<std::string, std::filesystem::file_time_type> snapshot(const std::string& folder)
    {
        std::map<std::string, std::filesystem::file_time_type> files;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
            if (entry.is_regular_file())
                files[entry.path().string()] = entry.last_write_time();
        return files;
    }

    void expectNear(const glm::vec3& actual, const glm::vec3& expected, float tolerance, const std::string& what)
    {
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(actual[i], expected[i], tolerance) << what << " axis " << i;
    }
}

// The target depends on the exact base name, without folder or extension. "plane" and "PlaneX" are
// not "Plane", so they get the default of 1 on each axis.
TEST(PrimitiveSizes, TargetsAndScalesByBaseName)
{
    EXPECT_EQ(GX::getPrimitiveTargetSize("Primitives/Plane.fbx"), glm::vec3(10, 0, 10));
    for (const char* name : {"Primitives/Cylinder.fbx", "Capsule.fbx", "Deep/Folder/Cone.obj"})
        EXPECT_EQ(GX::getPrimitiveTargetSize(name), glm::vec3(1, 2, 1)) << name;
    for (const char* name : {"Primitives/Cube.fbx", "Primitives/Teapot.fbx", "plane.fbx", "Primitives/PlaneX.fbx"})
        EXPECT_EQ(GX::getPrimitiveTargetSize(name), glm::vec3(1, 1, 1)) << name;

    // Target divided by size on each axis: 1/2, 2/4 and 1/2.
    expectNear(GX::getPrimitiveScale("Primitives/Cylinder.fbx", {2, 4, 2}), {0.5f, 0.5f, 0.5f}, 1e-6f, "cylinder");
    // The flat axis of the plane is left alone.
    expectNear(GX::getPrimitiveScale("Primitives/Plane.fbx", {20, 0, 20}), {0.5f, 1.0f, 0.5f}, 1e-6f, "plane");
    // Torus and teapot take one factor for all axes, 1 over the largest extent, which keeps their
    // proportions. Scaling each axis to 1 would make the torus as tall as it is wide. With no
    // extent at all the factor is 1, which avoids a division by zero.
    expectNear(GX::getPrimitiveScale("Primitives/Torus.fbx", {3, 1, 3}), glm::vec3(1.0f / 3.0f), 1e-6f, "torus");
    expectNear(GX::getPrimitiveScale("Primitives/Teapot.fbx", {6, 3, 4}), glm::vec3(1.0f / 6.0f), 1e-6f, "teapot");
    expectNear(GX::getPrimitiveScale("Primitives/Teapot.fbx", {0, 0, 0}), glm::vec3(1.0f), 1e-6f, "empty teapot");
    // Each axis on its own: 1/2, 1/0.5 and 1/4. A box that is not a cube comes out as one.
    expectNear(GX::getPrimitiveScale("Primitives/Cube.fbx", {2, 0.5f, 4}), {0.5f, 2.0f, 0.25f}, 1e-6f, "cube");
}

// The name hashed includes the folder, so models with the same file name in different folders get
// separate cache files.
TEST(PrimitiveSizes, CacheNamesLiveInTheUnitScaleFolder)
{
    EXPECT_EQ(GX::primitiveCacheName("Primitives/Cone.fbx"),
              "Primitives/UnitScaleV1/" + GX::Hash::md5("Primitives/Cone.fbx_unit_scale_v1") + ".mesh");
}

using PrimitiveMeshes = ImportTest;

// Bakes each shipped model and checks the result against its standard size. The baked mesh is an
// asset of the library folder, while sourceFile and sourceLocation still point to the model it
// came from.
TEST_F(PrimitiveMeshes, ShippedPrimitivesBakeToTheirStandardSizes)
{
    const std::string builtin = GX::Engine::getSingleton()->builtinResourcesPath;
    struct Case
    {
        const char* name;
        glm::vec3 size;
    };
    for (const Case& c : {Case{"Cylinder", {1, 2, 1}}, Case{"Capsule", {1, 2, 1}}, Case{"Cone", {1, 2, 1}},
                          Case{"Plane", {10, 0, 10}}, Case{"Cube", {1, 1, 1}}, Case{"Sphere", {1, 1, 1}},
                          Case{"Pyramid", {1, 1, 1}}, Case{"Tube", {1, 1, 1}}, Case{"Torus", {1, 0.25f, 1}},
                          Case{"Teapot", {1, 3.15f / 6.4332f, 4.0f / 6.4332f}}})
    {
        const std::string name = std::string("Primitives/") + c.name + ".fbx";
        GX::Mesh* mesh = GX::loadPrimitiveMesh(builtin, name);
        ASSERT_NE(mesh, nullptr) << name;
        EXPECT_TRUE(mesh->loaded);
        EXPECT_EQ(mesh->getName(), GX::primitiveCacheName(name));
        EXPECT_EQ(mesh->getLocation(), library);
        EXPECT_EQ(mesh->sourceFile, name);
        EXPECT_EQ(mesh->sourceLocation, builtin);
        EXPECT_TRUE(GX::IO::fileExists(library + GX::primitiveCacheName(name)));
        ASSERT_EQ(mesh->subMeshes.size(), 1u);
        EXPECT_TRUE(mesh->subMeshes[0]->hasLightmapUVs) << name;
        const Bounds b = boundsOf(mesh);
        expectNear(b.size(), c.size, 2e-3f, name);
        expectNear(b.centre(), glm::vec3(0.0f), 1e-4f, name);
        // Normals stay unit length.
        for (const GX::MeshVertex& v : mesh->subMeshes[0]->vertices)
        {
            // Zero normals are left out, as they have no direction and can't have unit length.
            if (glm::dot(v.normal, v.normal) > 0.0f)
            {
                EXPECT_NEAR(glm::length(v.normal), 1.0f, 1e-4f);
            }
        }
    }
    // Built-in models never get a materials folder beside them.
    EXPECT_FALSE(std::filesystem::exists(builtin + "Primitives/Materials"));
    // Nothing created while loading the models may remain in the scene.
    EXPECT_TRUE(GX::Engine::getSingleton()->rootTransforms.empty());
}

TEST_F(PrimitiveMeshes, TheSecondCallTouchesNoFile)
{
    const std::string builtin = GX::Engine::getSingleton()->builtinResourcesPath;
    GX::Mesh* first = GX::loadPrimitiveMesh(builtin, "Primitives/Cube.fbx");
    ASSERT_NE(first, nullptr);
    const auto before = snapshot(root);
    // Gives a file written again by the next call a different time, which is what the snapshots
    // compare.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // The same pointer shows that the registered mesh is returned and no second one is made.
    EXPECT_EQ(GX::loadPrimitiveMesh(builtin, "Primitives/Cube.fbx"), first);
    EXPECT_EQ(snapshot(root), before);

    // With the cache file and no registered mesh, the file is read, not rebuilt.
    GX::Asset::unloadAll();
    GX::Mesh* reread = GX::loadPrimitiveMesh(builtin, "Primitives/Cube.fbx");
    ASSERT_NE(reread, nullptr);
    EXPECT_TRUE(reread->loaded);
    EXPECT_EQ(reread->sourceLocation, builtin);
    EXPECT_EQ(snapshot(root), before);
}

// The file is named Cylinder to get the target 1 x 2 x 1. The box is 4 high and reaches from y = 0
// to 4; scaling by 0.5 gives 0 to 2, and centring moves that to -1 to 1.
TEST_F(PrimitiveMeshes, ModelledOffCentreAndLargerBecomesStandard)
{
    SceneBuilder b;
    b.addNode(b.root(), "Body", {b.addMesh(box({2, 4, 2}, {0, 2, 0}))});
    ASSERT_TRUE(b.write(assets + "Shapes/Cylinder.dae", "collada"));
    GX::Mesh* mesh = GX::loadPrimitiveMesh(assets, "Shapes/Cylinder.dae");
    ASSERT_NE(mesh, nullptr);
    const Bounds bounds = boundsOf(mesh);
    expectNear(bounds.size(), {1, 2, 1}, 1e-5f, "size");
    expectNear(bounds.centre(), {0, 0, 0}, 1e-5f, "centre");
}

// Bounds and scale are taken over all nodes together, so the parts keep their places relative to
// each other. Normalising each submesh alone would put both boxes at the origin with the same
// size.
TEST_F(PrimitiveMeshes, MeshesOfSeveralNodesShareOneSpace)
{
    SceneBuilder b;
    const unsigned cube = b.addMesh(box());
    b.addNode(b.root(), "Left", {cube}, translation(-2, 0, 0));
    // The scaling applies first and the move second, so the box is stretched about its own centre
    // and still sits at x = 2.
    b.addNode(b.root(), "Right", {cube}, translation(2, 0, 0) * scaling(1, 3, 1));
    ASSERT_TRUE(b.write(assets + "Shapes/Pair.dae", "collada"));
    GX::Mesh* mesh = GX::loadPrimitiveMesh(assets, "Shapes/Pair.dae");
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(mesh->subMeshes.size(), 2u);
    // 5 wide, 3 high, 1 deep before; each axis scaled to 1.
    Bounds left, right;
    for (const GX::MeshVertex& v : mesh->subMeshes[0]->vertices)
        left.lo = glm::min(left.lo, v.position), left.hi = glm::max(left.hi, v.position);
    for (const GX::MeshVertex& v : mesh->subMeshes[1]->vertices)
        right.lo = glm::min(right.lo, v.position), right.hi = glm::max(right.hi, v.position);
    // In x the pair spans -2.5 to 2.5, so the factor is 1/5 and the left box goes from -2.5 and
    // -1.5 to -0.5 and -0.3. In y the right box is 3 high, so the factor is 1/3 and the left box's
    // half height of 0.5 becomes 1/6.
    expectNear(left.lo, {-0.5f, -1.0f / 6.0f, -0.5f}, 1e-5f, "left min");
    expectNear(left.hi, {-0.3f, 1.0f / 6.0f, 0.5f}, 1e-5f, "left max");
    expectNear(right.lo, {0.3f, -0.5f, -0.5f}, 1e-5f, "right min");
    expectNear(right.hi, {0.5f, 0.5f, 0.5f}, 1e-5f, "right max");
}

// A node with a negative scale turns a right-handed tangent frame into a left-handed one. The
// baked normal, tangent and bitangent must show that flip while keeping unit length and right
// angles.
TEST_F(PrimitiveMeshes, MirroredNodesKeepConsistentTangentFrames)
{
    SceneBuilder b;
    MeshSpec quad;
    quad.positions = {aiVector3D(0, 0, 0), aiVector3D(1, 0, 0), aiVector3D(0, 1, 0), aiVector3D(1, 1, 0)};
    quad.indices = {0, 1, 2, 1, 3, 2};
    const unsigned plain = b.addMesh(quad);
    b.addNode(b.root(), "Mirrored", {plain}, scaling(-1, 1, 1));
    b.finish();
    // The normals and texture coordinates are written into the finished scene, so finish() has to
    // run first.
    aiMesh* mesh = b.scene->mMeshes[plain];
    mesh->mNormals = new aiVector3D[4];
    mesh->mTextureCoords[0] = new aiVector3D[4];
    mesh->mNumUVComponents[0] = 2;
    for (unsigned v = 0; v < 4; ++v)
    {
        mesh->mNormals[v] = aiVector3D(0, 0, 1);
        // u grows with x and v with y, so the tangent points along +x and the bitangent along +y
        // before the node mirrors x.
        mesh->mTextureCoords[0][v] = aiVector3D(mesh->mVertices[v].x, mesh->mVertices[v].y, 0);
    }
    // The exporter is called directly here and does not create missing folders.
    std::filesystem::create_directories(assets + "Shapes");
    Assimp::Exporter exporter;
    ASSERT_EQ(exporter.Export(b.scene, "collada", assets + "Shapes/Mirror.dae"), aiReturn_SUCCESS);

    GX::Mesh* baked = GX::loadPrimitiveMesh(assets, "Shapes/Mirror.dae");
    ASSERT_NE(baked, nullptr);
    ASSERT_EQ(baked->subMeshes.size(), 1u);
    for (const GX::MeshVertex& v : baked->subMeshes[0]->vertices)
    {
        EXPECT_NEAR(glm::length(v.normal), 1.0f, 1e-5f);
        EXPECT_NEAR(glm::dot(v.normal, v.tangent), 0.0f, 1e-5f);
        // The bitangent is the normal-tangent cross product, signed by the mirrored frame.
        const glm::vec3 cross = glm::cross(v.normal, v.tangent);
        EXPECT_NEAR(std::abs(glm::dot(v.bitangent, cross)), 1.0f, 1e-5f);
        // With normal +z and the tangent mirrored to -x, the cross product is -y while the
        // bitangent stays +y, giving -1. A bitangent computed from the cross product alone would
        // give +1.
        EXPECT_LT(glm::dot(v.bitangent, cross), 0.0f);
    }
}

TEST_F(PrimitiveMeshes, AModelWithoutRenderersGivesNothing)
{
    // Default hooks take the place of the ones the fixture uses, so the import attaches no
    // renderer and there is no mesh to bake.
    GX::meshRendererHooks() = GX::MeshRendererHooks();
    const std::string builtin = GX::Engine::getSingleton()->builtinResourcesPath;
    EXPECT_EQ(GX::loadPrimitiveMesh(builtin, "Primitives/Cube.fbx"), nullptr);
    EXPECT_TRUE(logged("[Primitives/Cube.fbx] Built-in primitive has no mesh renderer", GX::Debug::Error));
    // The failed attempt must leave neither an object in the scene nor a cache file, which a later
    // call could take for a finished mesh.
    EXPECT_TRUE(GX::Engine::getSingleton()->rootTransforms.empty());
    EXPECT_FALSE(GX::IO::fileExists(library + GX::primitiveCacheName("Primitives/Cube.fbx")));

    EXPECT_EQ(GX::loadPrimitiveMesh(builtin, "Primitives/NoSuch.fbx"), nullptr);
}
