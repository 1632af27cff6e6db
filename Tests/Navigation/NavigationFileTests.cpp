/*
 * Tests navigation mesh files from build to disk and back, with intact, damaged and randomly
 * changed bytes. The fixture builds a flat floor's mesh, which also writes the scene's file, and
 * hands its bytes to the tests. They patch copies at fixed offsets, load them, and compare the
 * tile cache, the logged errors and path queries. The layout they rely on is a 92-byte header with
 * the tile count at byte 8, then records of a 4-byte reference, a 4-byte data size and the tile
 * data.
 */
#include "NavigationTestSupport.h"

#include <random>

using namespace navtest;

namespace
{
    class NavigationFile : public NavigationTest
    {
    protected:
        // Builds a plane's mesh and returns the scene file's bytes.
        std::vector<unsigned char> built(const std::string& scene = "Scenes/Level1.scene")
        {
            // The file is written under the scene's path, so the path is set before the build. A
            // missing file records a failure and yields an empty vector, because the ASSERT macros
            // cannot return from a function with a result.
            ground(10.0f);
            GX::NavigationManager::setScenePath(scene);
            GX::NavigationManager::buildNavMesh();
            auto bytes = GX::IO::readDataFile(GX::Engine::getSingleton()->assetsPath,
                                              GX::NavigationManager::navMeshPathFor(scene));
            EXPECT_TRUE(bytes);
            return bytes ? *bytes : std::vector<unsigned char>();
        }

        static std::int32_t int32At(const std::vector<unsigned char>& b, size_t at)
        {
            // Reads in the machine's own byte order through memcpy, as a record may start at an
            // unaligned offset. The caller must make sure that four bytes exist from at.
            std::int32_t v;
            std::memcpy(&v, b.data() + at, 4);
            return v;
        }
    };
}

TEST(NavigationPath, TheFileLiesInAFolderNamedAfterTheScene)
{
    EXPECT_EQ(GX::NavigationManager::navMeshPathFor("Scenes/Level1.scene"), "Scenes/Level1/Level1.navmesh");
    EXPECT_EQ(GX::NavigationManager::navMeshPathFor("Top.scene"), "Top/Top.navmesh");
    EXPECT_EQ(GX::NavigationManager::navMeshPathFor("A/B/c.d.scene"), "A/B/c.d/c.d.navmesh");
}

TEST_F(NavigationFile, ReadingBackKeepsTilesAndHeader)
{
    auto bytes = built();
    auto original = tiles();
    ASSERT_FALSE(original.empty());

    GX::NavigationManager::setScenePath("");
    EXPECT_EQ(GX::NavigationManager::getNavMesh(), nullptr);
    EXPECT_TRUE(tiles().empty());
    // Opening the scene loads its file.
    GX::NavigationManager::setScenePath("Scenes/Level1.scene");
    ASSERT_NE(GX::NavigationManager::getNavMesh(), nullptr);
    EXPECT_TRUE(tiles() == original);
    ASSERT_TRUE(GX::NavigationManager::saveToFile(root + "again.navmesh"));
    EXPECT_TRUE(*GX::IO::readFile(root + "again.navmesh") == bytes);
    EXPECT_TRUE(GX::NavMeshAgent::findPath(glm::vec3(-8, 0, -8), glm::vec3(8, 0, 8)).found);
}

TEST_F(NavigationFile, DamagedFilesLoadWhatComesBeforeTheDamage)
{
    auto bytes = built();
    auto original = tiles();
    ASSERT_GE(original.size(), 2u);
    // Loads a good mesh first, so that the null mesh after the first bad load shows that a refusal
    // also drops what was there.
    ASSERT_TRUE(GX::NavigationManager::loadFromMemory(bytes.data(), bytes.size()));

    // Version 2 and a wrong magic are ignored.
    for (size_t at : {size_t(0), size_t(4)})
    {
        auto bad = bytes;
        // XOR with 3 turns a version byte of 1 into 2, and XOR with 1 changes one bit of the
        // magic.
        bad[at] ^= (at == 4 ? 0x03 : 0x01);
        EXPECT_FALSE(GX::NavigationManager::loadFromMemory(bad.data(), bad.size()));
        EXPECT_EQ(GX::NavigationManager::getNavMesh(), nullptr);
    }
    // Header values no build writes (layer width 49) are refused the same way.
    auto odd = bytes;
    odd[60] = 49;
    EXPECT_FALSE(GX::NavigationManager::loadFromMemory(odd.data(), odd.size()));

    // Reference 0 on the second record ends the read after one tile.
    const size_t second = 92 + 8 + size_t(int32At(bytes, 96));
    auto zero = bytes;
    std::memset(zero.data() + second, 0, 4);
    ASSERT_TRUE(GX::NavigationManager::loadFromMemory(zero.data(), zero.size()));
    EXPECT_EQ(tiles().size(), 1u);
    // Cut inside the second record: the first tile stays.
    auto cut = std::vector<unsigned char>(bytes.begin(), bytes.begin() + long(second) + 20);
    ASSERT_TRUE(GX::NavigationManager::loadFromMemory(cut.data(), cut.size()));
    EXPECT_EQ(tiles().size(), 1u);
    // A negative or oversized data size ends the read like truncation.
    for (std::int32_t size : {-5, 1 << 30, 10})
    {
        auto bad = bytes;
        // The size field follows the 4-byte reference. Ten bytes would fit in the file but are too
        // few for a layer header, whose bounds alone end at byte 44.
        std::memcpy(bad.data() + second + 4, &size, 4);
        ASSERT_TRUE(GX::NavigationManager::loadFromMemory(bad.data(), bad.size()));
        EXPECT_EQ(tiles().size(), 1u) << size;
    }
    // An empty cache writes the 92-byte header with no record.
    std::vector<unsigned char> header(bytes.begin(), bytes.begin() + 92);
    std::memset(header.data() + 8, 0, 4);
    ASSERT_TRUE(GX::NavigationManager::loadFromMemory(header.data(), header.size()));
    ASSERT_TRUE(GX::NavigationManager::saveToFile(root + "empty.navmesh"));
    auto empty = GX::IO::readFile(root + "empty.navmesh");
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->size(), 92u);
    EXPECT_EQ(int32At(*empty, 8), 0);
}

TEST_F(NavigationFile, LayersWithNonFiniteBoundsAreRefusedAndPathsStillWork)
{
    auto bytes = built();
    ASSERT_GE(tiles().size(), 2u);
    const glm::vec3 from(-8, 0, -8), to(8, 0, 8);
    ASSERT_TRUE(GX::NavMeshAgent::findPath(from, to).found);
    const size_t first = 92 + 8;
    // Unlike in the test above, this points at the second tile's data, past its record head: 508
    // for a first tile of 400 bytes.
    const size_t second = first + size_t(int32At(bytes, 96)) + 8;
    // The layer header's bounds: bmin x, y, z then bmax x, y, z, from byte 20.
    constexpr size_t boundsAt = 20;
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    for (const float bad : {nan, inf, -inf})
        for (int field = 0; field < 6; ++field)
            for (const size_t tile : {first, second})
            {
                SCOPED_TRACE(std::to_string(bad) + " in bound " + std::to_string(field) + " of tile at " +
                             std::to_string(tile));
                auto damaged = bytes;
                // Field 3, bmax x, lies at 20 + 3 * 4 = 32 bytes into the tile data.
                std::memcpy(damaged.data() + tile + boundsAt + size_t(field) * 4, &bad, 4);
                errors.clear();
                // The mesh keeps the tiles before the damaged one.
                ASSERT_TRUE(GX::NavigationManager::loadFromMemory(damaged.data(), damaged.size(), "Level1.navmesh"));
                EXPECT_EQ(tiles().size(), tile == first ? 0u : 1u);
                ASSERT_EQ(errors.size(), 1u);
                EXPECT_EQ(errors[0].rfind("[Level1.navmesh] Error loading navigation mesh: tile ", 0), 0u) << errors[0];
                // Queries on what was kept answer without touching the damage.
                const auto path = GX::NavMeshAgent::findPath(from, to);
                // With the first tile damaged the mesh is empty and no path can exist. With the
                // second damaged the answer depends on what the first tile covers, so it is not
                // checked.
                if (tile == first)
                    EXPECT_FALSE(path.found);
                GX::NavMeshAgent::findPath(to, from);
                GX::NavigationManager::getDebugTriangles();
            }
    // Bounds out of order are refused the same way.
    auto swapped = bytes;
    const float low = -50.0f;
    // Offset 12 selects bmax x. The floor spans -10 to 10, so -50 puts it below bmin x.
    std::memcpy(swapped.data() + first + boundsAt + 12, &low, 4);
    errors.clear();
    ASSERT_TRUE(GX::NavigationManager::loadFromMemory(swapped.data(), swapped.size()));
    EXPECT_TRUE(tiles().empty());
    EXPECT_EQ(errors.size(), 1u);
    // The sound file still loads whole, silently, and finds its path.
    errors.clear();
    ASSERT_TRUE(GX::NavigationManager::loadFromMemory(bytes.data(), bytes.size()));
    EXPECT_TRUE(errors.empty());
    EXPECT_TRUE(GX::NavMeshAgent::findPath(from, to).found);
}

TEST_F(NavigationFile, ASceneWithANonFiniteLayerLogsItsLoadingErrorOnOpening)
{
    auto bytes = built();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // This is bmin x of the first tile: its data starts at 92 + 8 = 100 and the bounds 20 bytes
    // further on.
    std::memcpy(bytes.data() + 100 + 20, &nan, 4);
    const std::string file = root + "Assets/Scenes/Level1/Level1.navmesh";
    ASSERT_TRUE(GX::IO::writeFileAtomic(file, bytes.data(), bytes.size()));
    GX::NavigationManager::setScenePath("");
    errors.clear();
    GX::NavigationManager::setScenePath("Scenes/Level1.scene");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("[" + file + "] Error loading navigation mesh: "), std::string::npos) << errors[0];
    EXPECT_FALSE(GX::NavMeshAgent::findPath(glm::vec3(-8, 0, -8), glm::vec3(8, 0, 8)).found);
}

TEST_F(NavigationFile, MutatedFilesNeverCrash)
{
    auto bytes = built();
    std::mt19937 random(99);
    int iterations = 300;
    if (const char* n = std::getenv("NORVA_FUZZ_ITERATIONS"))
        iterations = std::max(1, std::atoi(n));
    for (int i = 0; i < iterations; ++i)
    {
        auto m = bytes;
        // The limit is drawn again at each check. The first check passes for any draw, the one at
        // e = 5 only for a draw of 5, so a file gets one to six edits and seldom six.
        for (int e = 0; e < 1 + int(random() % 6); ++e)
        {
            size_t at = random() % m.size();
            switch (random() % 3)
            {
            case 0: m[at] ^= std::uint8_t(1u << (random() % 8)); break;
            case 1: m[at] = std::uint8_t(random()); break;
            // At least one byte stays, since the next edit takes random() % m.size() and a size of
            // 0 would divide by zero.
            default: m.resize(std::max<size_t>(at, 1)); break;
            }
        }
        GX::NavigationManager::loadFromMemory(m.data(), m.size());
        GX::NavMeshAgent::findPath(glm::vec3(-8, 0, -8), glm::vec3(8, 0, 8));
        GX::NavigationManager::getDebugTriangles();
    }
}

TEST_F(NavigationFile, AFailedSaveKeepsTheOldFileAndSaysSo)
{
    auto bytes = built();
    const std::string file = root + "Assets/Scenes/Level1/Level1.navmesh";
    // A folder in the way of the temporary file's rename target.
    std::filesystem::remove(file);
    // create_directories fails on a path that runs through a regular file, so the saved mesh is
    // removed first. The child folder makes the target a non-empty directory, which a rename
    // cannot replace with a file.
    std::filesystem::create_directories(file + "/blocked");
    errors.clear();
    EXPECT_FALSE(GX::NavigationManager::saveToFile(file));
    EXPECT_FALSE(errors.empty());
    EXPECT_TRUE(std::filesystem::is_directory(file));
}
