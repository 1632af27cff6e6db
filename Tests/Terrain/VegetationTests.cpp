// Trees, detail meshes and grass: placement, spacing, batches, removal and
// what each draws, on the recording back end.
#include "TerrainSupport.h"

#include "Renderer/Camera.h"

using GX::Terrain;
using GX::TerrainDetailMeshData;
using GX::TerrainGrassData;
using GX::TerrainTreeData;
using terraintest::TerrainTest;

namespace
{
    class VegetationTests : public TerrainTest
    {
    protected:
        Terrain* terrain = nullptr;
        GX::Mesh* box = nullptr;

        void SetUp() override
        {
            TerrainTest::SetUp();
            terrain = makeTerrain(object);
            box = boxMesh("box.mesh", glm::vec3(-2, 0, -2), glm::vec3(2, 10, 2));
        }

        TerrainTreeData* treeLayer()
        {
            auto* layer = new TerrainTreeData(terrain);
            layer->modelMeshes.push_back({box, {}, glm::mat4(1.0f)});
            layer->updateBounds();
            terrain->getTreeLayers().push_back(layer);
            return layer;
        }

        TerrainDetailMeshData* detailLayer()
        {
            auto* layer = new TerrainDetailMeshData(terrain);
            layer->modelMeshes.push_back({box, {}, glm::mat4(1.0f)});
            layer->updateBounds();
            terrain->getDetailMeshLayers().push_back(layer);
            return layer;
        }

        // `count` brush points 1.5 apart in rows of 40 around the centre.
        static std::vector<glm::vec2> grid(int count)
        {
            std::vector<glm::vec2> points;
            for (int i = 0; i < count; ++i)
                points.emplace_back(34.0f + float(i % 40) * 1.5f, 4.0f + float(i / 40) * 1.5f);
            return points;
        }
    };
}

TEST_F(VegetationTests, TreePlacementRules)
{
    auto* empty = new TerrainTreeData(terrain);
    terrain->getTreeLayers().push_back(empty);
    EXPECT_FALSE(empty->addTree(glm::vec2(64, 64), 1.0f));  // no model

    TerrainTreeData* a = treeLayer();
    TerrainTreeData* b = treeLayer();
    EXPECT_FALSE(a->addTree(glm::vec2(64, 64), 0.0f));
    ASSERT_TRUE(a->addTree(glm::vec2(64, 64), 0.5f));
    EXPECT_EQ(a->trees[0]->position, glm::vec3(0, 0, 0));
    // Closer than 1 / density on both axes, even on another layer.
    EXPECT_FALSE(b->addTree(glm::vec2(65.5f, 62.5f), 0.5f));
    EXPECT_TRUE(b->addTree(glm::vec2(66.5f, 64), 0.5f));

    // Local x = W / 2 is inside; local z = W / 2 is outside the margin.
    const float w = 256.0f;
    EXPECT_TRUE(a->addTree(glm::vec2(64 - w / 2, 10), 1.0f));
    EXPECT_EQ(a->trees.back()->position.x, 128.0f);
    EXPECT_FALSE(a->addTree(glm::vec2(20, w / 2 + 64), 1.0f));

    // Rotation and scale from the shared sequence, in that order.
    GX::Random::setSource([] { return 32767; });
    ASSERT_TRUE(a->addTree(glm::vec2(30, 30), 1.0f));
    EXPECT_FLOAT_EQ(a->trees.back()->rotation, 180.0f);
    EXPECT_FLOAT_EQ(a->trees.back()->scale, 1.25f);

    // New bounds give every tree a new scale, and its transform follows.
    a->setMinScale(2.0f);
    a->setMaxScale(2.0f);
    for (auto* tree : a->trees)
    {
        EXPECT_EQ(tree->scale, 2.0f);
        EXPECT_FLOAT_EQ(tree->getBounds(true).getMaximum().y - tree->getBounds(true).getMinimum().y, 20.0f);
    }
}

TEST_F(VegetationTests, TreesSwitchToImpostorsByDistance)
{
    TerrainTreeData* layer = treeLayer();
    ASSERT_TRUE(layer->addTree(glm::vec2(64, 64), 1.0f));
    TerrainTreeData::TreeMesh* tree = layer->trees[0];
    GX::GameObject* eye = GX::Engine::getSingleton()->createGameObject();
    auto* camera = new GX::Camera();
    eye->addComponent(camera);

    const gfx::ProgramHandle savedBillboard = GX::Renderer::programs.treeBillboard;
    GX::Renderer::programs.treeBillboard = testProgram();
    struct Case
    {
        float distance;
        bool overriding;
        std::size_t draws;
        bool transient;
    };
    const Case cases[] = {
        {90.0f, true, 1, false},    // at the impostor start: the full model
        {250.0f, true, 0, false},   // impostors cast no shadows
        {250.0f, false, 1, true},   // at the draw distance: the impostor
        {250.5f, false, 0, false},  // beyond: nothing
    };
    for (const Case& c : cases)
    {
        eye->getTransform()->setPosition(glm::vec3(c.distance, 0, 0));
        tree->onRender(camera, 0, GX::Renderer::stateOpaque, c.overriding ? overrideProgram : gfx::ProgramHandle{},
                       GX::RenderPath::Forward, [] {});
        gfx::frame();
        const auto& frame = gfx::recording::lastFrame();
        ASSERT_EQ(frame.draws.size(), c.draws) << c.distance;
        if (c.draws)
        {
            EXPECT_EQ(frame.draws[0].transientVertices, c.transient);
            if (c.transient)
            {
                EXPECT_EQ(frame.draws[0].numVertices, 6u);
                EXPECT_EQ(frame.draws[0].program.idx, testProgram().idx);
                EXPECT_EQ(frame.draws[0].state & GFX_STATE_WRITE_A, 0u);
            }
        }
    }
    GX::Renderer::programs.treeBillboard = savedBillboard;

    // A box 10 tall and 4 wide gives a 10 x 10 quad, v flipped for a top-left origin.
    std::vector<glm::vec2> uvs;
    const std::vector<glm::vec4> quad = TerrainTreeData::TreeMesh::impostorQuad(layer->bounds, true, uvs);
    ASSERT_EQ(quad.size(), 6u);
    EXPECT_EQ(quad[2].x - quad[0].x, 10.0f);
    EXPECT_EQ(quad[1].y - quad[0].y, 10.0f);
    EXPECT_EQ(uvs[0], glm::vec2(0, 1));
    EXPECT_EQ(uvs[1], glm::vec2(0, 0));
}

TEST_F(VegetationTests, DetailMeshBatchesFillRemoveAndBake)
{
    TerrainDetailMeshData* layer = detailLayer();
    layer->addMeshes(grid(129), 1.0f);
    ASSERT_EQ(layer->batches.size(), 2u);
    EXPECT_EQ(layer->batches[0]->instances.size(), 128u);
    EXPECT_EQ(layer->batches[1]->instances.size(), 1u);
    // Baked: instances x source vertices.
    ASSERT_EQ(layer->batches[0]->meshBuffers.size(), 1u);
    ASSERT_EQ(layer->batches[0]->meshBuffers[0].size(), 1u);
    EXPECT_EQ(layer->batches[0]->meshBuffers[0][0].vertexCount, 128u * 8u);
    EXPECT_EQ(layer->batches[0]->meshBuffers[0][0].indexCount, 128u * 12u);
    EXPECT_TRUE(layer->batches[0]->getBounds(false).isFinite());

    // New scale bounds rescale and re-bake every instance.
    layer->setMinScale(0.5f);
    layer->setMaxScale(0.5f);
    EXPECT_EQ(layer->batches[1]->instances[0].scale, 0.5f);
    EXPECT_FLOAT_EQ(layer->batches[1]->getBounds(false).getMaximum().y, 5.0f);

    // Spacing: the same points again place nothing.
    layer->addMeshes(grid(10), 1.0f);
    EXPECT_EQ(layer->batches[0]->instances.size() + layer->batches[1]->instances.size(), 129u);

    // A single-point stroke has no span and removes nothing.
    const glm::vec2 last = grid(129).back();
    layer->removeMeshes({last}, 5.0f);
    EXPECT_EQ(layer->batches.size(), 2u);
    // A two-point stroke removes it, and the emptied batch goes.
    layer->removeMeshes({last, last + glm::vec2(3, 3)}, 0.5f);
    ASSERT_EQ(layer->batches.size(), 1u);
    EXPECT_EQ(layer->batches[0]->instances.size(), 128u);

    // Drawn whole while its box is within the draw distance of the camera.
    GX::GameObject* eye = GX::Engine::getSingleton()->createGameObject();
    auto* camera = new GX::Camera();
    eye->addComponent(camera);
    eye->getTransform()->setPosition(glm::vec3(0, 0, 200));
    EXPECT_TRUE(drawFrame(layer->batches[0], camera).draws.empty());
    eye->getTransform()->setPosition(glm::vec3(0, 0, -20));
    EXPECT_EQ(drawFrame(layer->batches[0], camera).draws.size(), 1u);
    terrain->drawDetailMeshes = false;
    EXPECT_TRUE(drawFrame(layer->batches[0], camera).draws.empty());
}

TEST_F(VegetationTests, GrassBatchesAndQuads)
{
    GX::TerrainGrassData* layer = terrain->addGrass();
    EXPECT_FALSE(layer->addGrass({{64, 64}}, 1.0f));  // no material
    layer->material = terrain->getMaterial();
    EXPECT_FALSE(layer->addGrass({}, 1.0f));
    EXPECT_FALSE(layer->addGrass({{-500, -500}}, 1.0f));  // outside: nothing placed

    // The 2049th instance opens a second batch.
    std::vector<glm::vec2> points;
    for (int i = 0; i < 2049; ++i)
        points.emplace_back(4.0f + float(i % 60) * 2.0f, 4.0f + float(i / 60) * 2.0f);
    ASSERT_TRUE(layer->addGrass(points, 1.0f));
    ASSERT_EQ(layer->batches.size(), 2u);
    EXPECT_EQ(layer->batches[0]->instances.size(), 2048u);
    EXPECT_EQ(layer->batches[0]->vertexCount, 4u * 2048u);
    EXPECT_EQ(layer->batches[1]->indexCount, 6u);

    // Loading: the first batch is built the moment it holds 2048.
    GX::TerrainGrassData* loaded = terrain->addGrass();
    for (int i = 0; i < 2048; ++i)
        loaded->addInstance(glm::vec3(float(i), 0, 0), 0.0f, 1.0f, 1.0f);
    EXPECT_EQ(loaded->batches[0]->vertexCount, 8192u);
    loaded->addInstance(glm::vec3(0), 0.0f, 1.0f, 1.0f);
    EXPECT_EQ(loaded->batches.size(), 2u);
    EXPECT_EQ(loaded->batches[1]->vertexCount, 0u);

    // A quad turned 90 degrees spans z.
    GX::TerrainGrassData* turned = terrain->addGrass();
    turned->addInstance(glm::vec3(1, 2, 3), 90.0f, 2.0f, 5.0f);
    turned->rebuildAll();
    const GX::TerrainVertex* v = turned->batches[0]->vertices;
    EXPECT_NEAR(v[0].position.x, 1.0f, 1e-5f);
    EXPECT_NEAR(v[3].position.x, 1.0f, 1e-5f);
    EXPECT_NEAR(std::fabs(v[3].position.z - v[0].position.z), 2.0f, 1e-5f);
    EXPECT_NEAR(v[1].position.y - v[0].position.y, 5.0f, 1e-5f);
    EXPECT_NEAR(std::fabs(v[0].normal.x), 1.0f, 1e-5f);

    // Equal bounds give exactly that size.
    layer->setMinSize(glm::vec2(1.5f, 3.0f));
    layer->setMaxSize(glm::vec2(1.5f, 3.0f));
    for (const auto& g : layer->batches[1]->instances)
    {
        EXPECT_EQ(g.width, 1.5f);
        EXPECT_EQ(g.height, 3.0f);
    }

    // Removal: one instance per batch and point; the emptied batch is deleted.
    const glm::vec2 last = points.back();
    EXPECT_FALSE(layer->removeGrass({last}, 1.0f));
    EXPECT_TRUE(layer->removeGrass({last, last + glm::vec2(4, 4)}, 1.0f));
    EXPECT_EQ(layer->batches.size(), 1u);

    terrain->removeGrass(5);
    EXPECT_EQ(terrain->getGrassLayers().size(), 3u);
    terrain->removeGrass(0);
    EXPECT_EQ(terrain->getGrassLayers().size(), 2u);
    EXPECT_EQ(terrain->getGrassLayers()[0], loaded);
}

TEST_F(VegetationTests, HeightUpdatesPutInstancesBackOnTheSurface)
{
    TerrainTreeData* trees = treeLayer();
    ASSERT_TRUE(trees->addTree(glm::vec2(64, 64), 1.0f));
    GX::TerrainGrassData* grass = terrain->addGrass();
    grass->addInstance(glm::vec3(0, 0, 0), 0, 1, 1);
    grass->rebuildAll();
    TerrainDetailMeshData* details = detailLayer();
    details->addMeshes({{64, 64}}, 1.0f);

    std::fill(terrain->getHeights(), terrain->getHeights() + 128 * 128, 6.0f);
    terrain->updateGrassHeights();
    EXPECT_EQ(trees->trees[0]->position.y, 6.0f);
    EXPECT_EQ(grass->batches[0]->instances[0].y, 6.0f);
    EXPECT_EQ(grass->batches[0]->vertices[0].position.y, 6.0f);
    EXPECT_EQ(details->batches[0]->instances[0].y, 6.0f);
    EXPECT_EQ(details->batches[0]->getBounds(false).getMinimum().y, 6.0f);

    // Trees follow the terrain's transform.
    object->getTransform()->setPosition(glm::vec3(0, 10, 0));
    EXPECT_EQ(trees->trees[0]->worldMatrix[3].y, 16.0f);
}
