/*
 * Tests the building of navigation meshes, from grid arithmetic and the Detour adapters to whole
 * builds of a plane and an imported house. The first two tests call static helpers and adapters
 * directly; the others use a fixture that captures warnings and provides a scratch project
 * directory. Those set a scene path first, because it decides where buildNavMesh writes its file,
 * then build and inspect the mesh, the file or the debug triangles.
 */
#include "NavigationTestSupport.h"

#include <fastlz/FastLZ.h>

#include "Import/ModelImporter.h"
#include "Navigation/NavigationAdapters.h"

using namespace navtest;

TEST(NavigationGrid, TilesJobsAndBitsFollowTheSettings)
{
    // A tile is 48 cells of 0.3, or 14.4 units: 100 / 14.4 = 6.9 rounds up to 7, exactly 14.4
    // still fits one tile, and one cell more needs a second.
    EXPECT_EQ(GX::NavigationManager::tilesAcross(100.0f, 0.3f), 7);
    EXPECT_EQ(GX::NavigationManager::tilesAcross(14.4f, 0.3f), 1);
    EXPECT_EQ(GX::NavigationManager::tilesAcross(14.7f, 0.3f), 2);

    // 20 / 9 gives two tiles per job, and the last job takes what is left, 16 to 20. With fewer
    // tiles than workers there is one job per tile, so none is empty.
    auto jobs = GX::NavigationManager::partitionRow(20, 9);
    ASSERT_EQ(jobs.size(), 9u);
    for (size_t j = 0; j + 1 < jobs.size(); ++j)
        EXPECT_EQ(jobs[j], std::make_pair(int(j) * 2, int(j) * 2 + 2));
    EXPECT_EQ(jobs.back(), std::make_pair(16, 20));
    auto narrow = GX::NavigationManager::partitionRow(4, 9);
    ASSERT_EQ(narrow.size(), 4u);
    EXPECT_EQ(narrow[3], std::make_pair(3, 4));
    EXPECT_EQ(GX::NavigationManager::partitionRow(1, 1), (std::vector<std::pair<int, int>>{{0, 1}}));

    EXPECT_EQ(GX::NavigationManager::tileBits(10, 10), 9);  // 400 -> 512 tiles, 8192 polygons
    // One grid cell has room for four tiles, which need 2 bits.
    EXPECT_EQ(GX::NavigationManager::tileBits(1, 1), 2);
    // 200 x 200 x 4 = 160000 tiles would need 18 bits; the result is capped at 14.
    EXPECT_EQ(GX::NavigationManager::tileBits(200, 200), 14);
}

TEST(NavigationAdapters, AreasFlagsCompressionAndScratchMemory)
{
    struct Case
    {
        unsigned char area;
        unsigned char wantArea;
        unsigned short wantFlags;
    };
    for (Case c : {Case{63, 0, 1}, Case{0, 0, 1}, Case{2, 2, 1}, Case{4, 4, 1}, Case{1, 1, 2}, Case{3, 3, 5},
                   Case{7, 7, 99}})
    {
        unsigned char area = c.area;
        // A start value that classify does not produce for a known area: area 7 must leave both
        // area and flags as they were.
        unsigned short flags = 99;
        GX::MeshProcess::classify(area, flags);
        EXPECT_EQ(area, c.wantArea) << int(c.area);
        EXPECT_EQ(flags, c.wantFlags) << int(c.area);
    }

    GX::FastLZCompressor compressor;
    // The two sizes on either side of the switch between FastLZ's levels. The top three bits of
    // the first byte tell which one was used: 0 for level 1, 1 for level 2.
    for (int size : {65535, 65536})
    {
        std::vector<unsigned char> in(size_t(size), 7), out(size_t(compressor.maxCompressedSize(size)));
        int packed = 0;
        ASSERT_TRUE(dtStatusSucceed(compressor.compress(in.data(), size, out.data(), int(out.size()), &packed)));
        EXPECT_EQ(out[0] >> 5, size <= 65535 ? 0 : 1);
        std::vector<unsigned char> back(in.size());
        int unpacked = 0;
        ASSERT_TRUE(dtStatusSucceed(compressor.decompress(out.data(), packed, back.data(), size, &unpacked)));
        EXPECT_EQ(unpacked, size);
        EXPECT_TRUE(back == in);
        // Overwrites the level bits with 3, which is no level FastLZ knows, and keeps the lower
        // five; unpacking must then fail.
        out[0] = std::uint8_t((out[0] & 0x1F) | (3 << 5));
        EXPECT_TRUE(dtStatusFailed(compressor.decompress(out.data(), packed, back.data(), size, &unpacked)));
    }
    // Five random bytes need six: (int)(5 x 1.05) = 5 is refused, not overrun.
    unsigned char tiny[5] = {1, 9, 200, 4, 77};
    unsigned char packed[8];
    // The filler shows any write past the five bytes allowed: packed[5] must still hold it
    // afterwards.
    std::memset(packed, 0xEE, sizeof(packed));
    int n = 0;
    EXPECT_TRUE(dtStatusFailed(compressor.compress(tiny, 5, packed, compressor.maxCompressedSize(5), &n)));
    EXPECT_EQ(packed[5], 0xEE);

    GX::LinearAllocator allocator(100);
    EXPECT_NE(allocator.alloc(60), nullptr);
    // 60 + 41 = 101 exceeds the 100 bytes. The refused request must use up nothing, so that the
    // next 40 fit exactly.
    EXPECT_EQ(allocator.alloc(41), nullptr);
    EXPECT_NE(allocator.alloc(40), nullptr);
    allocator.reset();
    // reset gives the memory back but keeps the peak, here the full 100.
    EXPECT_EQ(allocator.getHighWaterMark(), 100u);
    EXPECT_NE(allocator.alloc(100), nullptr);
}

class NavigationBuild : public NavigationTest
{
};

TEST_F(NavigationBuild, WithoutStaticGeometryWarnsAndLeavesNoMesh)
{
    GX::GameObject* plain = ground();
    // The geometry is there, but without the static flag the build must not see it.
    plain->setNavigationStatic(false);
    GX::NavigationManager::setScenePath("Scenes/Empty.scene");
    GX::NavigationManager::buildNavMesh();
    EXPECT_EQ(GX::NavigationManager::getNavMesh(), nullptr);
    EXPECT_EQ(GX::NavigationManager::getQuery(), nullptr);
    ASSERT_FALSE(warnings.empty());
    EXPECT_EQ(warnings.back(), "[NavMesh] input data is empty. No static geometry in the scene");
    EXPECT_FALSE(std::filesystem::exists(root + "Assets/Scenes/Empty/Empty.navmesh"));
}

TEST_F(NavigationBuild, AFlatPlaneGivesACornerToCornerPathProgressAndTheSceneFile)
{
    ground(10.0f);
    GX::NavigationManager::setScenePath("Scenes/Level1.scene");
    std::vector<std::array<int, 3>> progress;
    GX::NavigationManager::buildNavMesh([&](int p, int total, int done) { progress.push_back({p, total, done}); });

    ASSERT_NE(GX::NavigationManager::getNavMesh(), nullptr);
    ASSERT_NE(GX::NavigationManager::getQuery(), nullptr);
    const int tw = GX::NavigationManager::tilesAcross(20.0f, 0.3f);
    // One report per row of tiles. The plane is 20 units square, so tw is 2: two reports, the last
    // saying 100 percent, 4 tiles in total and 4 done.
    ASSERT_EQ(int(progress.size()), tw);
    EXPECT_EQ(progress.back(), (std::array<int, 3>{100, tw * tw, tw * tw}));

    auto path = GX::NavMeshAgent::findPath(glm::vec3(-9.0f, 0.0f, -9.0f), glm::vec3(9.0f, 0.0f, 9.0f));
    ASSERT_TRUE(path.found);
    ASSERT_GE(path.count, 2);
    EXPECT_NEAR(path.x[0], -9.0f, 0.5f);
    EXPECT_NEAR(path.z[size_t(path.count - 1)], 9.0f, 0.5f);
    EXPECT_NEAR(path.y[size_t(path.count - 1)], 0.0f, 0.3f);

    const std::string file = root + "Assets/Scenes/Level1/Level1.navmesh";
    auto bytes = GX::IO::readFile(file);
    ASSERT_TRUE(bytes);
    // The fixed header takes 92 bytes: the obstacle limit, its last field, starts at 88 and is 4
    // bytes long. Tile data follows it.
    ASSERT_GE(bytes->size(), 92u);
    EXPECT_EQ(std::vector<unsigned char>(bytes->begin(), bytes->begin() + 4),
              (std::vector<unsigned char>{0x54, 0x45, 0x53, 0x54}));
    std::int32_t version, count, width, obstacles;
    // Copied out instead of read through a cast pointer, so the buffer needs no particular
    // alignment.
    std::memcpy(&version, bytes->data() + 4, 4);
    std::memcpy(&count, bytes->data() + 8, 4);
    std::memcpy(&width, bytes->data() + 60, 4);
    std::memcpy(&obstacles, bytes->data() + 88, 4);
    EXPECT_EQ(version, 1);
    EXPECT_EQ(count, int(tiles().size()));
    EXPECT_EQ(width, 48);
    EXPECT_EQ(obstacles, 128);

    // The debug triangles lie on the plane and are not rebuilt while the mesh stays.
    const auto& triangles = GX::NavigationManager::getDebugTriangles();
    ASSERT_FALSE(triangles.empty());
    EXPECT_EQ(triangles.size() % 3, 0u);
    for (const glm::vec3& v : triangles)
    {
        // The mesh is made of cells, so its edge may lie up to one cell of 0.3 beyond the plane;
        // the extra 0.01 covers rounding.
        EXPECT_LE(std::abs(v.x), 10.0f + 0.31f);
        EXPECT_NEAR(v.y, 0.0f, 0.35f);
    }
    const glm::vec3* first = triangles.data();
    // The same address shows that the stored list was returned, not a new one.
    EXPECT_EQ(GX::NavigationManager::getDebugTriangles().data(), first);
}

TEST_F(NavigationBuild, OneWorkerOrManyWriteTheSameFile)
{
    ground(12.0f);
    GX::NavigationManager::setScenePath("Scenes/Same.scene");
    const std::string file = root + "Assets/Scenes/Same/Same.navmesh";
    GX::NavigationManager::setWorkerCount(1);
    GX::NavigationManager::buildNavMesh();
    // Read before the second build, which writes to the same path.
    auto single = GX::IO::readFile(file);
    GX::NavigationManager::setWorkerCount(7);
    GX::NavigationManager::buildNavMesh();
    auto many = GX::IO::readFile(file);
    ASSERT_TRUE(single && many);
    // More than a bare header, so the comparison below cannot pass on two files without tiles.
    EXPECT_GT(single->size(), 92u);
    EXPECT_TRUE(*single == *many);
}

TEST_F(NavigationBuild, BadCellSizesAreRefusedWithAWarning)
{
    GX::NavMeshSettings bad;
    const size_t before = warnings.size();
    for (float v : {0.0f, -1.0f, std::numeric_limits<float>::infinity(), std::nanf("")})
    {
        bad.cellSize = v;
        EXPECT_FALSE(GX::NavigationManager::setSettings(bad));
        // The good value goes back before the other field is tried, so each refusal has one cause.
        // Four values in two fields make the 8 warnings counted below.
        bad.cellSize = 0.3f;
        bad.cellHeight = v;
        EXPECT_FALSE(GX::NavigationManager::setSettings(bad));
        bad.cellHeight = 0.1f;
    }
    // Refused settings must leave the active ones as they were.
    EXPECT_EQ(GX::NavigationManager::getSettings().cellSize, 0.3f);
    EXPECT_EQ(warnings.size() - before, 8u);
}

TEST_F(NavigationBuild, AnImportedHouseBuildsTilesInsideItsBounds)
{
    const std::string source = "/usr/share/assimp/models/IFC/AC14-FZK-Haus.ifc";
    // The model comes from a system package, so the test is skipped, not failed, where that is
    // missing.
    if (!std::filesystem::exists(source))
        GTEST_SKIP() << source << " is not installed (assimp-testmodels)";
    std::filesystem::copy_file(source, root + "Assets/AC14-FZK-Haus.ifc");
    GX::GameObject* model = GX::instantiateModel(GX::Engine::getSingleton()->assetsPath, "AC14-FZK-Haus.ifc");
    ASSERT_NE(model, nullptr);
    GX::AxisAlignedBox bounds;
    for (GX::Transform* t : GX::Transform::getAllChildren(model->getTransform()))
    {
        t->getGameObject()->setNavigationStatic(true);
        // Imported objects may have no renderer, or one without a mesh; they are marked static but
        // add nothing to the bounds.
        if (auto* r = t->getGameObject()->getComponent<GX::MeshRenderer>("MeshRenderer"))
            if (r->getMesh())
                bounds.merge(r->getBounds(true));
    }
    ASSERT_TRUE(bounds.isFinite());
    GX::NavigationManager::setScenePath("Scenes/House.scene");
    GX::NavigationManager::buildNavMesh();
    // Kept for the comparison at the end, when the mesh has been loaded from its file.
    auto built = tiles();
    ASSERT_FALSE(built.empty());
    const auto& triangles = GX::NavigationManager::getDebugTriangles();
    ASSERT_FALSE(triangles.empty());
    // Cells on the edge may reach past the house, so one cell of overhang is allowed.
    const float cell = 0.3f;
    for (const glm::vec3& v : triangles)
    {
        EXPECT_GE(v.x, bounds.getMinimum().x - cell);
        EXPECT_LE(v.x, bounds.getMaximum().x + cell);
        EXPECT_GE(v.z, bounds.getMinimum().z - cell);
        EXPECT_LE(v.z, bounds.getMaximum().z + cell);
    }
    // Reads back the file the build wrote; the loaded tiles must equal the built ones, so saving
    // and loading lose nothing.
    ASSERT_TRUE(GX::NavigationManager::loadFromFile(root + "Assets/Scenes/House/House.navmesh"));
    EXPECT_TRUE(tiles() == built);
}
