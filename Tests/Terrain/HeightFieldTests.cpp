// The height field: the new terrain's mesh and bounds, height queries, size
// changes, and the draw protocol's bindings on the recording back end.
#include "TerrainSupport.h"

#include <algorithm>
#include <cmath>
#include <random>

using GX::Terrain;
using terraintest::TerrainTest;

namespace
{
    // Checks a terrain's height grid against the mesh drawn from it, the height queries and the
    // bindings of its draw. The tests write samples through the raw height array or setHeight,
    // draw a frame, then read the terrain's buffers or the draw kept by the recording back end.
    // Samples are stored row by row, with rows running towards +z and columns towards -x, so at
    // 128 samples and a cell of 2 column 0 lies at x = 128 and column 127 at x = -126. Bounds are
    // infinite until the first draw, and later edits reach the mesh with the next one, so edit,
    // draw and read must keep that order.
    class HeightFieldTests : public TerrainTest
    {
    };

    // Heights that name their sample: row * 1000 + column.
    void labelSamples(Terrain* terrain)
    {
        // A returned height then tells which sample was read: 65064 is row 65, column 64. Labels
        // stay distinct while there are at most 1000 columns.
        const int n = terrain->getSize();
        for (int r = 0; r < n; ++r)
            for (int c = 0; c < n; ++c)
                terrain->getHeights()[r * n + c] = float(r * 1000 + c);
    }

    // Gives null for an empty frame as well as for several draws, so callers assert on the pointer
    // before using it. The pointer refers into the frame's own list and is good only as long as
    // that list is.
    const gfx::recording::RecordedDraw* onlyDraw(const gfx::recording::RecordedFrame& frame)
    {
        return frame.draws.size() == 1 ? &frame.draws[0] : nullptr;
    }

    // Null means that nothing was bound at the stage, which lets a test check for a missing
    // binding as well as a present one.
    const gfx::recording::RecordedTexture* stage(const gfx::recording::RecordedDraw& draw, int s)
    {
        for (const auto& t : draw.textures)
            if (t.stage == s)
                return &t;
        return nullptr;
    }
}

TEST_F(HeightFieldTests, NewTerrainAfterAttachAndFirstDraw)
{
    Terrain* terrain = makeTerrain(object);
    ASSERT_NE(terrain->getHeights(), nullptr);
    EXPECT_EQ(terrain->getSize(), 128);
    EXPECT_EQ(terrain->getWorldSize(), 256);
    // Nothing has been built yet, so there is no extent to report; the finite box further down
    // comes from the first draw.
    EXPECT_TRUE(terrain->getBounds(false).isInfinite());
    ASSERT_EQ(terrain->getSplatTextures().size(), 2u);
    EXPECT_FALSE(terrain->getSplatTextures()[0]->immutable);

    const auto& frame = drawFrame(terrain);
    ASSERT_EQ(frame.draws.size(), 1u);
    // One vertex per sample: 128 * 128 = 16384.
    EXPECT_EQ(frame.draws[0].numVertices, 16384u);
    // 127 * 127 cells with two triangles of three indices each: 16129 * 6 = 96774.
    EXPECT_EQ(frame.draws[0].numIndices, 96774u);
    EXPECT_EQ(terrain->getVertexCount(), 16384u);
    EXPECT_EQ(terrain->getIndexCount(), 96774u);
    const GX::AxisAlignedBox box = terrain->getBounds(false);
    ASSERT_TRUE(box.isFinite());
    // The box is not centred on the object. Sample 64 sits at the origin, which leaves 64 cells on
    // one side and 63 on the other: 64 * 2 = 128 and 63 * 2 = 126.
    EXPECT_EQ(box.getMinimum(), glm::vec3(-126, 0, -128));
    EXPECT_EQ(box.getMaximum(), glm::vec3(128, 0, 126));
    // Flat: every normal points up.
    EXPECT_EQ(terrain->getVertices()[5000].normal, glm::vec3(0, 1, 0));
}

TEST_F(HeightFieldTests, HeightQueriesReadTheTruncatedClampedSample)
{
    Terrain* terrain = makeTerrain(object);
    // Queries take world positions, so with the object moved off the origin they pass only if its
    // position is subtracted first.
    object->getTransform()->setPosition(glm::vec3(10, 0, -20));
    labelSamples(terrain);
    const glm::vec3 centre(10, 0, -20);
    struct Case
    {
        glm::vec3 offset;
        float expected;
    };
    // The object's own position falls on row 64, column 64. The last case uses coordinates far too
    // large for an int, so they have to be clamped before they are converted to an index.
    const Case cases[] = {
        {{0, 0, 0}, 64 * 1000 + 64},
        {{0, 0, -1000}, 0 * 1000 + 64},     // beyond -z: row 0
        {{1000, 0, 0}, 64 * 1000 + 0},      // beyond +x: column 0
        {{0, 0, 1000}, 127 * 1000 + 64},    // beyond +z: row 127
        {{-1000, 0, 0}, 64 * 1000 + 127},   // beyond -x: column 127
        {{1e30f, 0, -1e30f}, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(terrain->getHeight(centre + c.offset), c.expected) << c.offset.x << " " << c.offset.z;

    terrain->setHeight(centre + glm::vec3(0, 0, 3.5f), 7.0f);  // row 65.75 -> 65
    // The write picks its sample by the same truncation as the read: 3.5 / 2 = 1.75 rows past row
    // 64 lands in row 65, not in the nearer row 66.
    EXPECT_EQ(terrain->getHeights()[65 * 128 + 64], 7.0f);
    EXPECT_TRUE(terrain->isDirty());
}

TEST_F(HeightFieldTests, InterpolatedHeightFollowsTheCellTriangles)
{
    Terrain* terrain = makeTerrain(object);
    float* h = terrain->getHeights();
    // Cell (64, 64) even row, cell (65, 64) odd row.
    h[64 * 128 + 64] = 0;
    h[64 * 128 + 65] = 4;
    h[65 * 128 + 64] = 8;
    h[65 * 128 + 65] = 12;
    h[66 * 128 + 64] = 2;
    h[66 * 128 + 65] = 6;
    // Row r = z / 2 + 64, column c = 128 - (x / 2 + 64).
    auto at = [](float r, float c) { return glm::vec3((64.0f - c) * 2.0f, 0.0f, (r - 64.0f) * 2.0f); };
    // In an even row the diagonal joins (64, 64) and (65, 65). The row fraction 0.25 is below the
    // column fraction 0.5, so the triangle holding (64, 65) applies: 0 + 2 + 2 = 4.
    EXPECT_FLOAT_EQ(terrain->getInterpolatedHeight(at(64.25f, 64.5f)), 0 + 4 * 0.5f + (12 - 4) * 0.25f);
    // Now the row fraction is the larger one, which selects the triangle holding (65, 64): 1 + 6 =
    // 7.
    EXPECT_FLOAT_EQ(terrain->getInterpolatedHeight(at(64.75f, 64.25f)), 0 + (12 - 8) * 0.25f + 8 * 0.75f);
    // Odd row: above and below the other diagonal.
    EXPECT_FLOAT_EQ(terrain->getInterpolatedHeight(at(65.75f, 64.5f)), 12 - 6 + 2 + (6 - 12) * 0.75f + (6 - 2) * 0.5f);
    // In an odd row the sum of the fractions decides. Here 0.25 + 0.25 is below 1, so the triangle
    // at corner (65, 64) gives 8 + 1 - 1.5 = 7.5; the point before it sums to 1.25 and uses the
    // far triangle, giving 5.5.
    EXPECT_FLOAT_EQ(terrain->getInterpolatedHeight(at(65.25f, 64.25f)), 8 + (12 - 8) * 0.25f + (2 - 8) * 0.25f);
}

TEST_F(HeightFieldTests, InterpolatedHeightIsTheHeightOfTheDrawnTriangle)
{
    Terrain* terrain = makeTerrain(object);
    // Corners off any plane: each cell's diagonal decides the height between the samples.
    std::mt19937 random(5);
    // The fixed seed makes a failing point reproducible from one run to the next.
    std::uniform_real_distribution<float> spread(-6.0f, 6.0f);
    const int n = terrain->getSize();
    for (int i = 0; i < n * n; ++i)
        terrain->getHeights()[i] = spread(random);
    // The heights must be in place before this draw, since it builds the vertices and indices that
    // the search below walks.
    drawFrame(terrain);
    const GX::TerrainVertex* vertices = terrain->getVertices();
    const std::uint32_t* indices = terrain->getIndices();
    ASSERT_GT(terrain->getIndexCount(), 0u);

    // The height at (x, z) of the drawn triangle under it.
    auto drawnHeight = [&](float x, float z, bool& found) {
        // Tries the triangles one after another and solves for the point's barycentric weights in
        // the xz plane, ignoring y until a triangle is found.
        for (std::uint32_t t = 0; t + 2 < terrain->getIndexCount(); t += 3)
        {
            const glm::vec3 a = vertices[indices[t]].position, b = vertices[indices[t + 1]].position,
                            c = vertices[indices[t + 2]].position;
            // Twice the signed area of the triangle seen from above. Dividing by the signed value
            // makes the weights come out the same for either winding.
            const float d = (b.z - c.z) * (a.x - c.x) + (c.x - b.x) * (a.z - c.z);
            if (d == 0.0f)
                continue;
            const float u = ((b.z - c.z) * (x - c.x) + (c.x - b.x) * (z - c.z)) / d;
            const float v = ((c.z - a.z) * (x - c.x) + (a.x - c.x) * (z - c.z)) / d;
            const float w = 1.0f - u - v;
            // The small tolerance keeps a point on a shared edge from being rejected by both
            // neighbours through rounding.
            if (u >= -1e-5f && v >= -1e-5f && w >= -1e-5f)
            {
                found = true;
                return u * a.y + v * b.y + w * c.y;
            }
        }
        // Zero is also a possible height, so only the flag tells a miss from a hit.
        found = false;
        return 0.0f;
    };
    // Points on both sides of either diagonal, in cells of even and odd rows and columns.
    const float fractions[][2] = {{0.2f, 0.7f}, {0.7f, 0.2f}, {0.3f, 0.4f}, {0.85f, 0.6f}, {0.1f, 0.15f}};
    int checked = 0;
    for (const int row : {40, 41, 90, 91})
        for (const int column : {30, 31})
            for (const auto& f : fractions)
            {
                // Row r = z / 2 + 64, column c = 128 - (x / 2 + 64).
                const float r = float(row) + f[0], c = float(column) + f[1];
                // Inverse of the row and column mapping. Row 40.2 and column 30.7 give x = 33.3 *
                // 2 = 66.6 and z = -23.8 * 2 = -47.6.
                const glm::vec3 at((64.0f - c) * 2.0f, 0.0f, (r - 64.0f) * 2.0f);
                bool found = false;
                const float drawn = drawnHeight(at.x, at.z, found);
                ASSERT_TRUE(found) << r << " " << c;
                EXPECT_NEAR(terrain->getInterpolatedHeight(at), drawn, 1e-3f) << "row " << r << " column " << c;
                ++checked;
            }
    // Four rows, two columns and five fractions: 4 * 2 * 5 = 40 points compared.
    EXPECT_EQ(checked, 40);
}

TEST_F(HeightFieldTests, MeshAndQueriesUseTheirOwnCells)
{
    Terrain* terrain = makeTerrain(object);
    // A world size above the sample count leaves the count alone, but 300 / 128 is no longer a
    // whole number, so the two cell sizes part.
    terrain->setWorldSize(300);
    EXPECT_EQ(terrain->getSize(), 128);
    EXPECT_EQ(terrain->getWorldSize(), 300);
    labelSamples(terrain);
    drawFrame(terrain);
    // Mesh cell 2 (integer division): column 0 at x = 64 * 2.
    EXPECT_EQ(terrain->getVertices()[0].position.x, 128.0f);
    EXPECT_EQ(terrain->getVertices()[1].position.x, 126.0f);
    // Query cell 2.34375: z = 2.2 is row 64 (a cell of 2 would give 65).
    EXPECT_EQ(terrain->getHeight(glm::vec3(0, 0, 2.2f)), 64 * 1000 + 64);
}

TEST_F(HeightFieldTests, SizeChangesKeepLayersAndRemoveInstances)
{
    Terrain* terrain = makeTerrain(object);
    GX::Mesh* mesh = boxMesh("tree.mesh", glm::vec3(-1, 0, -1), glm::vec3(1, 4, 1));
    auto* trees = new GX::TerrainTreeData(terrain);
    trees->modelMeshes.push_back({mesh, {}, glm::mat4(1.0f)});
    trees->updateBounds();
    terrain->getTreeLayers().push_back(trees);
    ASSERT_TRUE(trees->addTree(glm::vec2(64, 64), 1.0f));
    GX::TerrainGrassData* grass = terrain->addGrass();
    grass->material = terrain->getMaterial();
    ASSERT_TRUE(grass->addGrass({{60, 60}, {70, 70}}, 1.0f));
    terrain->getTextureLayers().push_back({});
    terrain->getHeights()[0] = 5.0f;

    // 300 samples exceed the world size of 256, so the world size is raised to match. The height
    // array starts again from zero and the placed trees and grass go, while the layers that held
    // them stay.
    terrain->setSize(300);
    EXPECT_EQ(terrain->getSize(), 300);
    EXPECT_EQ(terrain->getWorldSize(), 300);
    EXPECT_EQ(terrain->getHeights()[0], 0.0f);
    ASSERT_EQ(terrain->getTreeLayers().size(), 1u);
    EXPECT_TRUE(terrain->getTreeLayers()[0]->trees.empty());
    ASSERT_EQ(terrain->getGrassLayers().size(), 1u);
    EXPECT_TRUE(terrain->getGrassLayers()[0]->batches.empty());
    EXPECT_EQ(terrain->getTextureLayers().size(), 1u);
    ASSERT_EQ(terrain->getSplatTextures().size(), 2u);
    EXPECT_EQ(terrain->getSplatTextures()[0]->width, 300);

    terrain->setSize(128);
    GX::TerrainGrassData* kept = terrain->getGrassLayers()[0];
    kept->material = terrain->getMaterial();
    ASSERT_TRUE(kept->addGrass({{60, 60}}, 1.0f));
    // The opposite direction: a world size below the 128 samples pulls the sample count down to
    // 100.
    terrain->setWorldSize(100);
    EXPECT_EQ(terrain->getSize(), 100);
    EXPECT_EQ(terrain->getWorldSize(), 100);
    ASSERT_EQ(terrain->getGrassLayers().size(), 1u);
    EXPECT_TRUE(terrain->getGrassLayers()[0]->batches.empty());
    EXPECT_EQ(terrain->getTreeLayers().size(), 1u);

    // Out of range: ignored with an error, nothing changes.
    log.clear();
    // 4097 is one past the largest accepted size. The three refused calls log one error each,
    // which is the count checked below.
    terrain->setSize(0);
    terrain->setSize(4097);
    terrain->setWorldSize(0);
    EXPECT_EQ(terrain->getSize(), 100);
    EXPECT_EQ(terrain->getWorldSize(), 100);
    EXPECT_EQ(std::count_if(log.begin(), log.end(), [](const testsupport::LogLine& l) { return l.type == GX::Debug::Error; }), 3);
}

TEST_F(HeightFieldTests, LayerBindingsAndTheTextureTable)
{
    Terrain* terrain = makeTerrain(object);
    {
        // The inner scope ends the use of this pointer before the next frame is drawn.
        const auto* draw = onlyDraw(drawFrame(terrain));
        ASSERT_NE(draw, nullptr);
        EXPECT_EQ(draw->uniforms.at("u_textureCount")[0], 0.0f);
        const std::vector<float>& sizes = draw->uniforms.at("u_textureSizes");
        // Five layers of four floats. The whole table is sent, zeroed, even when the terrain has
        // no layers.
        ASSERT_EQ(sizes.size(), 20u);
        for (float v : sizes)
            EXPECT_EQ(v, 0.0f);
        ASSERT_NE(stage(*draw, 10), nullptr);
        ASSERT_NE(stage(*draw, 11), nullptr);
        EXPECT_EQ(stage(*draw, 10)->texture, terrain->getSplatTextures()[0]->handle);
    }

    GX::Texture* normal = GX::Texture::create("memory/", "n.png", 4, 4, GX::Texture::FormatRGBA8, nullptr, 0, false);
    normal->load();
    terrain->getTextureLayers().push_back({nullptr, nullptr, 0.0f});
    terrain->getTextureLayers().push_back({nullptr, normal, 8.0f});
    for (int i = 0; i < 4; ++i)
        terrain->getTextureLayers().push_back({nullptr, normal, 4.0f});
    const auto* draw = onlyDraw(drawFrame(terrain));
    ASSERT_NE(draw, nullptr);
    EXPECT_EQ(draw->uniforms.at("u_textureCount")[0], 6.0f);  // every layer counts
    const std::vector<float>& sizes = draw->uniforms.at("u_textureSizes");
    // Entry 4 * i is the terrain's world size over the layer's. A layer size of 0 is replaced by
    // 0.001, so there is no division by zero; layer 1 gives 256 / 8 = 32.
    EXPECT_FLOAT_EQ(sizes[0], 256.0f / 0.001f);
    // Entry 4 * i + 2 tells whether the layer has a normal map: 0 for layer 0, 1 for layer 1 at
    // index 6.
    EXPECT_EQ(sizes[2], 0.0f);
    EXPECT_FLOAT_EQ(sizes[4], 32.0f);
    EXPECT_EQ(sizes[6], 1.0f);
    // A layer without a normal map binds the null texture at stage i + 5.
    ASSERT_NE(stage(*draw, 5), nullptr);
    EXPECT_EQ(stage(*draw, 5)->texture, GX::Renderer::nullTexture->handle);
    EXPECT_EQ(stage(*draw, 6)->texture, normal->handle);
    // Layer 4's normal map: only for a pass that reads it (none here).
    EXPECT_EQ(stage(*draw, 9), nullptr);
    EXPECT_NE(stage(*draw, 4), nullptr);
}

TEST_F(HeightFieldTests, RenderPathMismatchDrawsNothingAndReleasesTheCallback)
{
    Terrain* terrain = makeTerrain(object);
    const auto savedCompile = GX::Material::compileShader;
    // The compile hook is static and shared by all materials, so it is replaced just for this
    // setup and put back before the terrain is drawn.
    GX::Material::compileShader = [](GX::Shader*, const std::string&) {};
    GX::Shader* shader = GX::Shader::create("memory/", "ForwardOnly.shader");
    shader->loadFromSource("render_mode forward\npass\n{\n}\n");
    shader->load();
    GX::Material* material = GX::Material::create("memory/", "Ground.material");
    material->setShader(shader);
    material->load();
    GX::Material::compileShader = savedCompile;
    terrain->setMaterial(material);

    auto token = std::make_shared<int>(0);
    terrain->onRender(nullptr, 0, 0, gfx::ProgramHandle{}, GX::RenderPath::Deferred, [token] { ++*token; });
    gfx::frame();
    EXPECT_TRUE(gfx::recording::lastFrame().draws.empty());
    // The callback held a second reference to the token. A count of 1 shows that it was destroyed,
    // and the value 0 that it never ran.
    EXPECT_EQ(token.use_count(), 1);
    EXPECT_EQ(*token, 0);

    // A disabled terrain draws nothing either.
    terrain->setEnabled(false);
    EXPECT_TRUE(drawFrame(terrain).draws.empty());
}

TEST_F(HeightFieldTests, ACleanFrameUploadsNothing)
{
    Terrain* terrain = makeTerrain(object);
    drawFrame(terrain);
    EXPECT_EQ(terrain->uploadCount, 1u);
    drawFrame(terrain);
    drawFrame(terrain);
    EXPECT_EQ(terrain->uploadCount, 1u);
    // One edit marks the terrain dirty, so the next draw rebuilds and uploads exactly once more.
    terrain->setHeight(glm::vec3(0), 3.0f);
    drawFrame(terrain);
    EXPECT_EQ(terrain->uploadCount, 2u);
    const GX::AxisAlignedBox box = terrain->getBounds(false);
    EXPECT_EQ(box.getMaximum().y, 3.0f);
    // Scene rays see the rebuilt mesh.
    EXPECT_FALSE(terrain->raycastVerticesPending());
    EXPECT_EQ(terrain->getRaycastPositions().size(), 16384u);
    EXPECT_EQ(terrain->getRaycastIndices().size(), 96774u);
}

TEST_F(HeightFieldTests, NormalsAndTangentsFollowTheSlope)
{
    Terrain* terrain = makeTerrain(object);
    // Rising by one cell per column: the ground climbs towards -x.
    for (int r = 0; r < 128; ++r)
        for (int c = 0; c < 128; ++c)
            terrain->getHeights()[r * 128 + c] = float(c) * 2.0f;
    drawFrame(terrain);
    const float a = std::sqrt(0.5f);
    // An inner sample and two opposite corners. Corners lack neighbours on two sides, yet must
    // yield the same slope: height rises by 2 per cell of 2, so the normal leans 45 degrees
    // towards +x.
    for (int index : {64 * 128 + 64, 0, 128 * 128 - 1})
    {
        const GX::TerrainVertex& v = terrain->getVertices()[index];
        EXPECT_NEAR(glm::distance(v.normal, glm::vec3(a, a, 0)), 0.0f, 1e-5f) << index;
        EXPECT_NEAR(glm::distance(v.tangent, glm::vec3(-a, a, 0)), 0.0f, 1e-5f) << index;
        EXPECT_NEAR(glm::distance(v.bitangent, glm::vec3(0, 0, 1)), 0.0f, 1e-5f) << index;
    }
    // Texture coordinates sit at the sample centres.
    EXPECT_EQ(terrain->getVertices()[1].texcoord0, glm::vec2(1.5f / 128.0f, 0.5f / 128.0f));
}
