/*
 * Rasterises square occluders into a software occlusion buffer and then asks that buffer whether a
 * small quad is hidden. Each test places occluders through the fixture, calls rasterizeOccluders,
 * checks how many were drawn, and in most cases confirms the count with testQuad. The view,
 * projection and buffer are shared, so the quad is tested under the same camera that drew the
 * occluders.
 */
#include "PipelineSupport.h"

#include <glm/gtc/matrix_transform.hpp>
#include <occlusion/MaskedOcclusion.h>

#include "Assets/Mesh.h"
#include "Components/Transform.h"
#include "Renderer/MeshRenderer.h"
#include "Renderer/OcclusionCulling.h"

using GX::Renderer;

namespace
{
    // A square of `side` in the XY plane, facing +Z (counter-clockwise seen from +Z).
    GX::Mesh* makeSquare(float side)
    {
        // The caller owns the mesh; the fixture deletes it in TearDown.
        auto* mesh = new GX::Mesh();
        auto* subMesh = new GX::SubMesh();
        const float h = side * 0.5f;
        for (const glm::vec3& p : {glm::vec3(-h, -h, 0), glm::vec3(h, -h, 0), glm::vec3(h, h, 0), glm::vec3(-h, h, 0)})
        {
            GX::MeshVertex vertex;
            vertex.position = p;
            subMesh->vertices.push_back(vertex);
        }
        // Two triangles sharing the diagonal from corner 0 to corner 2, both keeping the
        // counter-clockwise order of the corners.
        subMesh->indices = {0, 1, 2, 0, 2, 3};
        mesh->subMeshes.push_back(subMesh);
        return mesh;
    }
}

class OcclusionTest : public PipelineTest
{
protected:
    GX::Mesh* square = nullptr;
    glm::mat4 view = glm::lookAtRH(glm::vec3(0.0f), glm::vec3(0, 0, -1), glm::vec3(0, 1, 0));
    // The 4:3 aspect and the near distance of 0.1 match the 1280 x 960 resolution and near clip
    // plane given to the buffer in SetUp.
    glm::mat4 projection = glm::perspectiveRH_ZO(glm::radians(60.0f), 4.0f / 3.0f, 0.1f, 1000.0f);

    void SetUp() override
    {
        PipelineTest::SetUp();
        Renderer::occlusionBuffer = occlusion::MaskedOcclusion::create();
        ASSERT_TRUE(Renderer::occlusionBuffer);
        Renderer::occlusionBuffer->setResolution(1280, 960);
        Renderer::occlusionBuffer->setNearClipPlane(0.1f);
        square = makeSquare(10.0f);
    }

    void TearDown() override
    {
        // The scene goes first because its renderers still point at the square deleted next.
        GX::Engine::getSingleton()->clear();
        delete square;
        Renderer::occlusionBuffer.reset();
        PipelineTest::TearDown();
    }

    GX::MeshRenderer* occluderAt(const glm::vec3& position, bool occlusionStatic = true)
    {
        GX::GameObject* object = nullptr;
        auto* renderer = attach<GX::MeshRenderer>(object);
        object->setOcclusionStatic(occlusionStatic);
        object->getTransform()->setPosition(position);
        renderer->setMesh(square, false);
        return renderer;
    }

    // A small square of side 2 at `centre`, tested against the buffer.
    occlusion::CullingResult testQuad(const glm::vec3& centre)
    {
        // The vertices stay in homogeneous clip space, with no division by w. The final argument
        // of testTriangles counts triangles, so 2 stands for the six indices.
        const glm::mat4 clip = projection * view;
        std::vector<glm::vec4> vertices;
        for (const glm::vec3& p : {glm::vec3(-1, -1, 0), glm::vec3(1, -1, 0), glm::vec3(1, 1, 0), glm::vec3(-1, 1, 0)})
            vertices.push_back(clip * glm::vec4(centre + p, 1.0f));
        const std::uint32_t indices[] = {0, 1, 2, 0, 2, 3};
        return Renderer::occlusionBuffer->testTriangles(vertices.data(), vertices.size(), indices, 2);
    }
};

TEST_F(OcclusionTest, NearOccluderHidesWhatIsBehindButNotBeside)
{
    occluderAt({0, 0, -20});
    EXPECT_EQ(GX::OcclusionCulling::rasterizeOccluders(view, projection, nullptr, 1000.0f), 1);
    // The occluder reaches 5 to each side at distance 20, so its shadow reaches 10 at distance 40.
    // The quad at x = 0 spans -1 to 1 and is covered; the one at x = 16 spans 15 to 17 and is
    // clear of it, yet still inside the view, whose half width there is about 30.8.
    EXPECT_EQ(testQuad({0, 0, -40}), occlusion::CullingResult::Occluded);
    EXPECT_EQ(testQuad({16, 0, -40}), occlusion::CullingResult::Visible);
    EXPECT_EQ(testQuad({0, 0, -10}), occlusion::CullingResult::Visible);  // in front of it
}

TEST_F(OcclusionTest, MaximumDistanceIsInclusive)
{
    struct Case
    {
        float distance;
        int rasterised;
    };
    for (const Case& c : {Case{20.0f, 1}, Case{20.01f, 0}})
    {
        // Removes the previous case's occluder, which at distance 20 would still be counted in the
        // second case. The square itself survives, as the fixture owns it.
        GX::Engine::getSingleton()->clear();
        occluderAt({0, 0, -c.distance});
        EXPECT_EQ(GX::OcclusionCulling::rasterizeOccluders(view, projection, nullptr, 20.0f), c.rasterised)
            << c.distance;
        // In the second case this also shows that nothing drawn by the first remains in the
        // buffer.
        EXPECT_EQ(testQuad({0, 0, -40}) == occlusion::CullingResult::Occluded, c.rasterised == 1);
    }
}

TEST_F(OcclusionTest, OnlyStaticUnskinnedRenderersOcclude)
{
    GX::MeshRenderer* skinned = occluderAt({0, 0, -20});
    skinned->setSkinned(true);
    occluderAt({0, 0, -20}, false);
    // Each object fails one condition only: the first is static but skinned, the second unskinned
    // but not static.
    EXPECT_EQ(GX::OcclusionCulling::rasterizeOccluders(view, projection, nullptr, 1000.0f), 0);
    EXPECT_EQ(testQuad({0, 0, -40}), occlusion::CullingResult::Visible);

    GX::MeshRenderer* plain = occluderAt({0, 0, -20});
    plain->getGameObject()->setEnabled(false);
    EXPECT_EQ(GX::OcclusionCulling::occluderOf(plain->getGameObject()), nullptr);
}

TEST_F(OcclusionTest, FrustumPlanesSkipObjectsOutsideTheView)
{
    // Static, unskinned and within the maximum distance, so only the planes can reject it. The
    // other tests pass null planes and do without this check.
    occluderAt({0, 0, 40});  // behind the camera
    GX::FrustumPlanes planes{};
    GX::computeFrustumPlanes(planes, view, projection);
    EXPECT_EQ(GX::OcclusionCulling::rasterizeOccluders(view, projection, &planes, 1000.0f), 0);
}

TEST_F(OcclusionTest, CoarsestLevelOfDetailIsUsed)
{
    // The full list is empty; only the last level-of-detail list has triangles.
    square->subMeshes[0]->lodIndices = {{}, {0, 1, 2, 0, 2, 3}};
    const std::vector<std::uint32_t> full = square->subMeshes[0]->indices;
    square->subMeshes[0]->indices.clear();
    occluderAt({0, 0, -20});
    // The full list and the first level are both empty, so choosing either would leave nothing to
    // hide the quad.
    EXPECT_EQ(GX::OcclusionCulling::rasterizeOccluders(view, projection, nullptr, 1000.0f), 1);
    EXPECT_EQ(testQuad({0, 0, -40}), occlusion::CullingResult::Occluded);
    square->subMeshes[0]->indices = full;
}
