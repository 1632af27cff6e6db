// The built Player on a scene whose data files are damaged (GPU; run under
// xvfb-run): a navigation mesh with a NaN in a tile's bounds, a terrain file
// of size 4096 without heights, a particle burst of 4 294 967 295 and (when
// the team's fixture is here) an Ogg Vorbis clip that crashed libogg. Each
// logs its loading error or its clamp; the Player runs its frames and exits 0.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include <recastnavigation/DetourNavMesh.h>
#include <recastnavigation/DetourTileCache.h>
#include <recastnavigation/DetourTileCacheBuilder.h>

#include <platform/Process.h>

#include "GpuTestSetup.h"
#include "ProgramFolder.h"
#include "Serialization/BinarySerializer.h"
#include "Serialization/SAudioNavigation.h"
#include "Serialization/SComponents.h"
#include "Serialization/SGameObject.h"
#include "Serialization/SParticleSystem.h"
#include "Serialization/STerrainData.h"
#include "TestAudio.h"

namespace fs = std::filesystem;

namespace
{
    std::string binDir() { return NorvaGpuTest::envOr("NORVA_BIN_DIR", NORVA_TEST_BIN_DIR); }

    // Appends the value's bytes as they lie in memory, in the host's byte order and with any
    // padding, so T must be trivially copyable.
    template <typename T>
    void put(std::string& out, const T& value)
    {
        out.append(reinterpret_cast<const char*>(&value), sizeof(T));
    }

    // A ".navmesh" file of one tile record whose layer header holds a NaN bound.
    std::string navMeshWithANaNBound()
    {
        std::string bytes;
        put(bytes, std::int32_t(0x54534554));
        put(bytes, std::int32_t(1));
        put(bytes, std::int32_t(1));
        dtNavMeshParams mesh {};
        // The sizes agree with each other: 48 cells of 0.3 make a tile 14.4 wide, which is also
        // the upper bound of the layer below.
        mesh.tileWidth = mesh.tileHeight = 14.4f;
        mesh.maxTiles = 64;
        mesh.maxPolys = 4096;
        put(bytes, mesh);
        dtTileCacheParams cache {};
        cache.cs = 0.3f;
        cache.ch = 0.2f;
        cache.width = cache.height = 48;
        cache.walkableHeight = 2.0f;
        cache.walkableRadius = 0.6f;
        cache.walkableClimb = 0.9f;
        cache.maxSimplificationError = 1.3f;
        cache.maxTiles = 64;
        cache.maxObstacles = 128;
        put(bytes, cache);
        dtTileCacheLayerHeader layer {};
        layer.magic = DT_TILECACHE_MAGIC;
        layer.version = DT_TILECACHE_VERSION;
        // An ordered comparison with NaN is false, so a check that only rejects a minimum above
        // its maximum would let this bound through. The loader has to test for it in another way.
        layer.bmin[0] = std::numeric_limits<float>::quiet_NaN();
        layer.bmax[0] = layer.bmax[1] = layer.bmax[2] = 14.4f;
        layer.width = layer.height = 48;
        // The last usable cell is an inclusive index, so a layer 48 cells wide ends at 47.
        layer.maxx = layer.maxy = 47;
        put(bytes, std::uint32_t(1));
        // The stated size covers the header and the eight zero bytes appended after it. The record
        // is therefore as long as it claims, and the loader gets as far as the header instead of
        // stopping at a short read.
        put(bytes, std::int32_t(sizeof layer + 8));
        put(bytes, layer);
        bytes.append(8, '\0');
        return bytes;
    }

    std::string readFile(const fs::path& path)
    {
        std::ifstream file(path, std::ios::binary);
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }
}

TEST(PlayerDamagedFiles, EachDamagedFileLogsItsErrorAndThePlayerRunsOnAndExitsZero)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs a display (run under xvfb-run)";
    // The process id keeps test processes that run at the same time out of each other's folders.
    // An old folder can still carry the same id, so it is removed before use.
    const fs::path root = fs::temp_directory_path() / ("norva-player-damaged-" + std::to_string(::getpid()));
    fs::remove_all(root);
    const fs::path assets = root / "Assets";
    fs::create_directories(assets / "Scenes" / "Damaged");
    fs::create_directories(assets / "Terrains");

    GX::SGameObject object;
    object.name = "Damage";
    object.uniqueName = "damage-id";
    GX::STerrain terrain;
    terrain.index = 1;
    terrain.filePath = "Terrains/Huge.terrain";
    object.terrains.push_back(terrain);
    GX::SParticleEmitter emitter;
    // This is the largest 32-bit unsigned value, 2^32 - 1. The Player has to cut it to 100000
    // before it emits anything, and the log line checked below carries both numbers.
    emitter.emissionCount = 4294967295u;
    emitter.maxParticles = 4294967295u;
    emitter.emissionRate = 0.0f;
    GX::SParticleSystem particles;
    particles.index = 2;
    particles.emitters.push_back(emitter);
    object.particleSystems.push_back(particles);
    const fs::path clip = TestAudio::sharedFixture("damaged-audio/seek-then-read-crash.ogg");
    // An empty path means the fixture is absent. The scene then has no audio source, and the check
    // on the audio error at the end is skipped by the same condition.
    if (!clip.empty())
    {
        fs::copy_file(clip, assets / "damaged.ogg");
        GX::SAudioSource source;
        source.index = 3;
        source.clipName = "damaged.ogg";
        source.playOnStart = true;
        source.loop = true;
        object.audioSources.push_back(source);
    }
    GX::SScene scene;
    scene.gameObjects.push_back(object);
    ASSERT_TRUE(GX::BinarySerializer::saveFile((assets / "Scenes/Damaged.scene").string(), scene, "Scene"));
    GX::STerrainData huge;
    // Only the size is set and the heights stay empty. The loader expects 4096 * 4096 = 16777216
    // samples and finds 0, the two numbers in the expected message.
    huge.size = 4096;
    // The stream is a temporary that closes at the end of the statement, so the bytes are on disk
    // before the Player starts. The same holds for the navigation mesh.
    std::ofstream(assets / "Terrains/Huge.terrain", std::ios::binary) << GX::BinarySerializer::toBytes(huge, "Terrain");
    // No argument or component names this file. It is found through the scene's own path:
    // Scenes/Damaged.scene leads to Scenes/Damaged/Damaged.navmesh.
    std::ofstream(assets / "Scenes/Damaged/Damaged.navmesh", std::ios::binary) << navMeshWithANaNBound();

    platform::ProcessOptions options;
    options.outputFile = (root / "output.txt").string();
    options.timeout = std::chrono::minutes(3);
    // The Player ends by itself after 20 frames, and OpenAL Soft's null driver lets audio start on
    // a machine without a sound device.
    options.environment = {"NORVA_PLAYER_FRAMES=20", "NORVA_PLAYER_QUIT=1", "ALSOFT_DRIVERS=null"};
    // The Player in a program folder of its own: its log stays there.
    const TestSupport::ProgramFolder player(binDir(), "Player");
    // Arguments count by position, so unused ones are passed as empty strings. The eighth, "/d",
    // sends the log to standard error and so into the output file that is searched below.
    const platform::ProcessResult result = platform::runProcess(
        player.program, {root.string() + "/", "", "Scenes/Damaged.scene", "", "320", "200", "", "/d"}, options);
    // The output is read before the first assertion, so that a failure can print it.
    const std::string out = readFile(options.outputFile);
    ASSERT_TRUE(result.started) << result.error;
    EXPECT_FALSE(result.timedOut) << out;
    EXPECT_EQ(result.exitCode, 0) << out;
    const std::string folder = assets.string() + "/";
    for (const std::string& line :
         {"[" + folder + "Scenes/Damaged/Damaged.navmesh] Error loading navigation mesh: tile 0 has a damaged layer header",
          "[" + folder + "Terrains/Huge.terrain] Error loading terrain: the file holds 0 height samples, fewer than its "
                         "size squared (16777216)",
          std::string("emission count 4294967295 is above the limit of 100000; clamped to it"),
          std::string("Quitting after 20 frames")})
        EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
    if (!clip.empty())
        EXPECT_NE(out.find("[" + folder + "damaged.ogg] Error loading audio clip: no sound could be decoded"),
                  std::string::npos)
            << out;
    else
        std::printf("the shared fixture damaged-audio/seek-then-read-crash.ogg is not here: no clip in the scene\n");
    fs::remove_all(root);
}
