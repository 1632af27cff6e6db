/*
 * Drives `Raycast::cast` and `intersectRayTriangle` against small scenes whose hit distances can
 * be worked out by hand. Mesh renderers, static batches, recorded billboards, a terrain component
 * and CSG sub-meshes take part, the last two as fakes that serve fixed arrays. Most tests build
 * objects through the base fixture, cast along +z from z = -5, and then change one option or flag
 * to see which hits drop out. CSG geometry reaches the ray cast through the static hook
 * `Raycast::csgSubMeshes`, which must be set before casting and is reset after each test.
 */
#include <cfloat>

#include "BatchingSupport.h"
#include "Renderer/Raycast.h"

using GX::Raycast;
using GX::SceneRaycastHit;
using GX::SceneRaycastOptions;

namespace
{
    // All 32 bits are set, so no layer is masked out unless a test passes a mask of its own.
    constexpr std::uint32_t allLayers = 0xffffffffu;

    class FakeTerrain : public GX::Component, public GX::RaycastTerrain
    {
    public:
        std::string getComponentType() const override { return "Terrain"; }
        GX::AxisAlignedBox getRaycastBounds() override
        {
            // The box follows the object. The square is flat, so one unit of height is added above
            // and below it.
            glm::vec3 p = getGameObject()->getTransform()->getPosition();
            return GX::AxisAlignedBox(p - glm::vec3(10, 1, 10), p + glm::vec3(10, 1, 10));
        }
        bool getRaycastCastShadows() override { return true; }
        bool raycastVerticesPending() override { return pending; }
        const std::vector<glm::vec3>& getRaycastPositions() override { return positions; }
        const std::vector<std::uint32_t>& getRaycastIndices() override { return indices; }

        bool pending = false;
        // A flat square at y = 0 facing up.
        std::vector<glm::vec3> positions = {{-10, 0, -10}, {-10, 0, 10}, {10, 0, 10}, {10, 0, -10}};
        // Both triangles wind so that their cross product points to +y: for 0, 1, 2 the edges (0,
        // 0, 20) and (20, 0, 20) give (0, 400, 0). A ray going down therefore meets front faces.
        std::vector<std::uint32_t> indices = {0, 1, 2, 0, 2, 3};
    };

    class FakeCsg : public GX::RaycastCsgSubMesh
    {
    public:
        std::int32_t getLayer() override { return 0; }
        bool getCastShadows() override { return true; }
        // The box has no thickness in z, just like the square it encloses, so the bounds check
        // must accept a box whose minimum and maximum are equal on one axis.
        GX::AxisAlignedBox getBounds() override { return GX::AxisAlignedBox(glm::vec3(-1, -1, 2), glm::vec3(1, 1, 2)); }
        GX::Material* getMaterial() override { return material; }
        const std::vector<GX::MeshVertex>& getVertices() override { return vertices; }
        const std::vector<std::uint32_t>& getIndices() override { return indices; }
        bool getOwnerId(std::uint32_t vertex, std::int64_t& id) override
        {
            // Past the end of the list `id` is left untouched and only the return value says so.
            // With an empty list no vertex has an owner.
            if (vertex >= owners.size())
                return false;
            id = owners[vertex];
            return true;
        }

        GX::Material* material = nullptr;
        std::vector<GX::MeshVertex> vertices = quad(2.0f);
        std::vector<std::uint32_t> indices = {0, 1, 2, 0, 2, 3};
        std::vector<std::int64_t> owners;

        // A square at depth z facing -z.
        static std::vector<GX::MeshVertex> quad(float z)
        {
            // Only positions are filled in. With the indices 0, 1, 2 the edges (0, 2, 0) and (2,
            // 2, 0) give the normal (0, 0, -4), towards a ray that travels along +z.
            std::vector<GX::MeshVertex> v(4);
            v[0].position = {-1, -1, z};
            v[1].position = {-1, 1, z};
            v[2].position = {1, 1, z};
            v[3].position = {1, -1, z};
            return v;
        }
    };

    class RaycastTests : public BatchingTest
    {
    protected:
        void TearDown() override
        {
            // The hook is static and outlives the test, while the lambda stored by the CSG test
            // refers to a local object. Left in place, it would be called with a dangling
            // reference by a later cast.
            Raycast::csgSubMeshes = nullptr;
            BatchingTest::TearDown();
        }

        static std::vector<SceneRaycastHit> castZ(const SceneRaycastOptions& options, glm::vec3 origin,
                                                  std::uint32_t mask = allLayers)
        {
            // The direction has length 1, so distances come out in world units: a face at z = -1
            // seen from z = -5 is 4 away.
            return Raycast::cast(options, origin, glm::vec3(0, 0, 1), mask);
        }

        // The two triangles of a unit billboard at depth z, as the renderer records them.
        static void recordBillboard(GX::Transform* owner, float z)
        {
            GX::BillboardRecord record;
            record.transform = owner;
            const glm::vec3 a(-0.5f, -0.5f, z), b(0.5f, -0.5f, z), c(0.5f, 0.5f, z), d(-0.5f, 0.5f, z);
            // The corners wind towards +z, so a cast along +z sees the back of the billboard and a
            // cast along -z its front.
            record.points = {a, b, c, a, c, d};
            GX::Renderer::billboards.push_back(record);
        }
    };
}

TEST_F(RaycastTests, TriangleTest)
{
    const glm::vec3 p0(0, 0, 0), p1(1, 0, 0), p2(0, 1, 0);
    // The normal is passed in by the caller, so its side decides which face counts as the front.
    const glm::vec3 n = glm::cross(p1 - p0, p2 - p0);  // +z
    struct Case
    {
        const char* name;
        glm::vec3 origin, direction;
        bool backFaces;
        bool hit;
        float distance;
    };
    // The distance is the factor t for which origin + t * direction lies on the triangle: from z =
    // 3 with direction -2 it is 1.5. A miss must report 0. The edge case has x + y = 1, exactly on
    // the long side, and counts as a hit. In the nearly parallel case t would be about 0.008 and
    // the point inside the triangle, so only a threshold on the slope can refuse it.
    const Case cases[] = {
        {"front face", {0.25f, 0.25f, 3}, {0, 0, -1}, false, true, 3.0f},
        {"direction length scales the distance", {0.25f, 0.25f, 3}, {0, 0, -2}, false, true, 1.5f},
        {"back face refused", {0.25f, 0.25f, -3}, {0, 0, 1}, false, false, 0.0f},
        {"back face allowed", {0.25f, 0.25f, -3}, {0, 0, 1}, true, true, 3.0f},
        {"behind the origin", {0.25f, 0.25f, -3}, {0, 0, -1}, true, false, 0.0f},
        {"outside", {0.75f, 0.75f, 3}, {0, 0, -1}, false, false, 0.0f},
        {"on the edge", {0.5f, 0.5f, 3}, {0, 0, -1}, false, true, 3.0f},
        {"parallel", {0.25f, 0.25f, 0}, {1, 0, 0}, true, false, 0.0f},
        {"nearly parallel", {0.25f, 0.25f, 1e-9f}, {1, 0, -FLT_EPSILON}, true, false, 0.0f},
    };
    for (const Case& c : cases)
    {
        const auto [hit, distance] = GX::intersectRayTriangle(c.origin, c.direction, p0, p1, p2, n, c.backFaces);
        EXPECT_EQ(hit, c.hit) << c.name;
        EXPECT_FLOAT_EQ(distance, c.distance) << c.name;
    }
    // Projections onto the other axis pairs.
    const glm::vec3 q0(0, 0, 0), q1(0, 0, 1), q2(1, 0, 0);  // normal +y
    EXPECT_TRUE(GX::intersectRayTriangle({0.2f, 5, 0.2f}, {0, -1, 0}, q0, q1, q2, glm::cross(q1 - q0, q2 - q0), false).first);
    const glm::vec3 r0(0, 0, 0), r1(0, 1, 0), r2(0, 0, 1);  // normal +x
    EXPECT_TRUE(GX::intersectRayTriangle({5, 0.2f, 0.2f}, {-1, 0, 0}, r0, r1, r2, glm::cross(r1 - r0, r2 - r0), false).first);
    // 0.8 + 0.8 is more than 1, so the point is beyond the long side although it is still inside
    // the triangle's bounding square.
    EXPECT_FALSE(GX::intersectRayTriangle({5, 0.8f, 0.8f}, {-1, 0, 0}, r0, r1, r2, glm::cross(r1 - r0, r2 - r0), false).first);
}

TEST_F(RaycastTests, CubeHitFromOutsideButNotFromInside)
{
    GX::MeshRenderer* renderer = object(cubeMesh(), material("Stone.material"), glm::vec3(0.0f), false);
    // The cube reaches from -1 to 1. The ray also passes through the side at z = 1, but a single
    // hit is expected.
    std::vector<SceneRaycastHit> hits = castZ({}, {0, 0, -5});
    ASSERT_EQ(hits.size(), 1u);
    const SceneRaycastHit& hit = hits[0];
    EXPECT_FLOAT_EQ(hit.distance, 4.0f);
    EXPECT_NEAR(glm::distance(glm::normalize(hit.normal), glm::vec3(0, 0, -1)), 0.0f, 1e-6f);
    EXPECT_NEAR(glm::distance(hit.point, glm::vec3(0, 0, -1)), 0.0f, 1e-6f);
    EXPECT_EQ(hit.meshRenderer, renderer);
    EXPECT_EQ(hit.transform, renderer->getGameObject()->getTransform());
    EXPECT_EQ(hit.batch, nullptr);
    EXPECT_EQ(hit.csgSubMesh, nullptr);
    EXPECT_EQ(hit.material, nullptr);  // only with details
    EXPECT_EQ(hit.csgOwnerId, -1);

    // From the centre the ray can only leave through the inner side of a face, which is a back
    // face and is not reported.
    EXPECT_TRUE(castZ({}, {0, 0, 0}).empty());
    EXPECT_TRUE(castZ({}, {5, 0, -5}).empty());
}

TEST_F(RaycastTests, DetailsOfAMeshRendererHit)
{
    GX::Material* stone = material("Stone.material");
    GX::Mesh* mesh = cubeMesh();
    mesh->subMeshes[0]->materialName = "Stone.material";
    GX::MeshRenderer* renderer = object(mesh, stone, {0, 0, 3}, false);
    GX::Transform* transform = renderer->getGameObject()->getTransform();
    // With scale 2 at z = 3 the cube reaches from z = 1 to z = 5, so the near face is 1 + 5 = 6
    // away.
    transform->setScale(glm::vec3(2.0f));
    for (GX::MeshVertex& v : mesh->subMeshes[0]->vertices)
        v.normal *= 3.0f;  // stored unnormalised

    SceneRaycastOptions options;
    options.withDetails = true;
    std::vector<SceneRaycastHit> hits = castZ(options, {0.5f, 0.5f, -5});
    ASSERT_EQ(hits.size(), 1u);
    const SceneRaycastHit& hit = hits[0];
    EXPECT_FLOAT_EQ(hit.distance, 6.0f);
    EXPECT_EQ(hit.material, stone);
    EXPECT_EQ(hit.subMeshIndex, 0);
    for (int k = 0; k < 3; ++k)
    {
        // Vertices are reported in world space: local z = -1 becomes -1 * 2 + 3 = 1. The normals
        // must have length 1 again in spite of the tripled input and the scale.
        EXPECT_NEAR(hit.vertices[k].z, 1.0f, 1e-5f);
        EXPECT_NEAR(glm::distance(hit.vertexNormals[k], glm::vec3(0, 0, -1)), 0.0f, 1e-6f);
    }
    // Different values show that real texture coordinates were copied and not one default for all
    // corners.
    EXPECT_NE(hit.uv0[0], hit.uv0[1]);
}

TEST_F(RaycastTests, NearestHitFirstAndFiltersOfObjects)
{
    GX::Material* stone = material("Stone.material");
    // The far cube is created first, so the expected order can only come from sorting by distance,
    // not from the order of creation.
    GX::MeshRenderer* far = object(cubeMesh(), stone, {0, 0, 10}, false);
    GX::MeshRenderer* near = object(cubeMesh(), stone, {0, 0, 0}, false, 3);
    std::vector<SceneRaycastHit> hits = castZ({}, {0, 0, -5});
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[0].meshRenderer, near);
    EXPECT_EQ(hits[1].meshRenderer, far);
    EXPECT_FLOAT_EQ(hits[1].distance, 14.0f);

    // Bit 3 selects the near cube alone, and the inverted mask the far one alone.
    EXPECT_EQ(castZ({}, {0, 0, -5}, 1u << 3).size(), 1u);
    EXPECT_EQ(castZ({}, {0, 0, -5}, ~(1u << 3)).size(), 1u);

    SceneRaycastOptions shadows;
    shadows.castShadowsFilter = true;
    shadows.castShadowsValue = true;
    // With the filter on, an object passes only if its flag equals the wanted value, so the near
    // cube drops out.
    near->setCastShadows(false);
    ASSERT_EQ(castZ(shadows, {0, 0, -5}).size(), 1u);
    EXPECT_EQ(castZ(shadows, {0, 0, -5})[0].meshRenderer, far);

    // Either switch hides an object: the renderer's own flag here, and the game object's flag
    // below.
    near->setEnabled(false);
    EXPECT_EQ(castZ({}, {0, 0, -5}).size(), 1u);
    far->getGameObject()->setEnabled(false);
    EXPECT_TRUE(castZ({}, {0, 0, -5}).empty());
}

TEST_F(RaycastTests, StaticFilterSendsBatchedObjectsThroughTheirBatches)
{
    GX::Material* stone = material("Stone.material");
    GX::MeshRenderer* batched = object(cubeMesh(), stone, {0, 0, 0}, true);
    batched->getGameObject()->setStatic(true);
    GX::BatchedGeometry::getSingleton().rebuild(false);

    SceneRaycastOptions options;
    options.staticFilter = true;
    options.staticValue = true;
    // Under the static filter the batched object is not hit itself, and its batch was not asked
    // for, so nothing is left.
    EXPECT_TRUE(castZ(options, {0, 0, -5}).empty());

    options.includeStaticBatches = true;
    std::vector<SceneRaycastHit> hits = castZ(options, {0, 0, -5});
    ASSERT_EQ(hits.size(), 1u);
    // A batch hit names the batch and its material, even without details, but no transform or
    // renderer, since a batch can merge several objects.
    EXPECT_EQ(hits[0].batch, GX::BatchedGeometry::getSingleton().batches[0]);
    EXPECT_EQ(hits[0].transform, nullptr);
    EXPECT_EQ(hits[0].meshRenderer, nullptr);
    EXPECT_EQ(hits[0].material, stone);
    EXPECT_FLOAT_EQ(hits[0].distance, 4.0f);
    EXPECT_EQ(hits[0].csgOwnerId, -1);

    // The filter applies to batches too: asking for non-static geometry removes the batch as well.
    options.staticValue = false;
    EXPECT_TRUE(castZ(options, {0, 0, -5}).empty());
    // Without the filter the object itself is reached too.
    SceneRaycastOptions unfiltered;
    unfiltered.includeStaticBatches = true;
    // The cube and its merged copy lie in the same place, and both are reported.
    EXPECT_EQ(castZ(unfiltered, {0, 0, -5}).size(), 2u);
}

TEST_F(RaycastTests, BillboardsFromBothSidesAndUnaffectedByLayers)
{
    GX::MeshRenderer* cube = object(cubeMesh(), material("Stone.material"), {0, 0, 0}, false);
    GX::GameObject* icon = engine.createGameObject();
    recordBillboard(icon->getTransform(), 3.0f);

    SceneRaycastOptions options;
    options.includeBillboards = true;
    options.includeStaticBatches = true;
    // CSG is asked for while no hook is set, which must simply add no hits.
    options.includeCsg = true;
    std::vector<SceneRaycastHit> hits = castZ(options, {0, 0, -5});
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[0].meshRenderer, cube);
    EXPECT_EQ(hits[1].transform, icon->getTransform());
    EXPECT_FLOAT_EQ(hits[1].distance, 8.0f);

    // Mask 0 rejects the cube's layer, but billboards are not tested against the mask.
    hits = castZ(options, {0, 0, -5}, 0);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].transform, icon->getTransform());

    // From the other side the billboard is 10 - 3 = 7 away, so both of its faces can be hit.
    hits = Raycast::cast(options, {0, 0, 10}, {0, 0, -1}, 0);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_FLOAT_EQ(hits[0].distance, 7.0f);

    options.includeBillboards = false;
    EXPECT_TRUE(castZ(options, {0, 0, -5}, 0).empty());
}

TEST_F(RaycastTests, TerrainIsSkippedWhileItsVerticesArePending)
{
    GX::GameObject* ground = engine.createGameObject();
    auto* terrain = new FakeTerrain();
    ground->addComponent(terrain);
    ground->getTransform()->setPosition({0, -2, 0});

    // At x = z = 1 the ray runs through the diagonal shared by both triangles, and still one hit
    // is expected. The square is moved down to y = -2, so it is 5 + 2 = 7 away.
    std::vector<SceneRaycastHit> hits = Raycast::cast({}, {1, 5, 1}, {0, -1, 0}, allLayers);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_FLOAT_EQ(hits[0].distance, 7.0f);
    EXPECT_EQ(hits[0].transform, ground->getTransform());
    EXPECT_NEAR(hits[0].point.y, -2.0f, 1e-6f);
    EXPECT_GT(hits[0].normal.y, 0.0f);

    // The arrays are still full here, so the flag alone must keep the terrain out.
    terrain->pending = true;
    EXPECT_TRUE(Raycast::cast({}, {1, 5, 1}, {0, -1, 0}, allLayers).empty());
    // The flag is reset first, so that the empty result below comes from the missing indices.
    terrain->pending = false;
    terrain->indices.clear();
    EXPECT_TRUE(Raycast::cast({}, {1, 5, 1}, {0, -1, 0}, allLayers).empty());
}

TEST_F(RaycastTests, CsgHitsCarryTheirOwnerAndResolveIt)
{
    GX::GameObject* brush = engine.createGameObject();
    FakeCsg csg;
    csg.material = material("Csg.material");
    // One entry for each of the four vertices, all holding the hash of the brush's unique name.
    csg.owners.assign(4, std::int64_t(brush->getUniqueNameHash()));
    Raycast::csgSubMeshes = [&csg] { return std::vector<GX::RaycastCsgSubMesh*>{&csg}; };

    SceneRaycastOptions options;
    // CSG is left out unless asked for, even with the hook set.
    EXPECT_TRUE(castZ(options, {0.5f, 0.2f, -5}).empty());
    options.includeCsg = true;
    std::vector<SceneRaycastHit> hits = castZ(options, {0.5f, 0.2f, -5});
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].csgSubMesh, &csg);
    EXPECT_EQ(hits[0].material, csg.material);
    EXPECT_EQ(hits[0].csgOwnerId, std::int64_t(brush->getUniqueNameHash()));
    // The owner's id is reported at once, but it is not looked up until `resolveCsgObjects` is set
    // below.
    EXPECT_EQ(hits[0].transform, nullptr);

    options.resolveCsgObjects = true;
    hits = castZ(options, {0.5f, 0.2f, -5});
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].transform, brush->getTransform());

    csg.owners.clear();  // no owner kept for the vertex
    hits = castZ(options, {0.5f, 0.2f, -5});
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].csgOwnerId, -1);
    EXPECT_EQ(hits[0].transform, nullptr);
    // CSG obeys the layer mask, unlike billboards.
    EXPECT_TRUE(castZ(options, {0.5f, 0.2f, -5}, 0).empty());
}
