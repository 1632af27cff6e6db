// The ".terrain" file: its size, round trips, splat records, missing and
// damaged files, the resource archive, and scene saving around it.
#include "TerrainSupport.h"

#include <fstream>
#include <iterator>

#include <zip.h>

#include <BulletCollision/BroadphaseCollision/btBroadphaseProxy.h>
#include <BulletCollision/CollisionShapes/btCollisionShape.h>

#include "Core/IO.h"
#include "GpuTestSetup.h"
#include "Navigation/NavigationManager.h"
#include "Physics/TerrainCollider.h"
#include "Physics/TerrainHeights.h"
#include "Serialization/BinarySerializer.h"
#include "Serialization/ComponentKinds.h"
#include "Serialization/SComponents.h"
#include "Terrain/TerrainKinds.h"

using GX::Terrain;
using terraintest::TerrainTest;

namespace
{
    // Covers the path of a terrain to disk and back: save writes a record of it as bytes, load
    // reads them into another terrain, and the two are compared through the records they produce.
    // Damaged input is made by changing those bytes or by serializing a record with bad values. A
    // load that finds an unusable file must leave the terrain's data as it was and make it
    // unsavable, so that a scene save does not overwrite the file until the terrain is edited.
    // Other tests follow the same data into the archive, component kinds, collider, navigation
    // input and mesh cache. Several of them change engine-wide state and put it back at the end.
    class TerrainFileTests : public TerrainTest
    {
    protected:
        void SetUp() override
        {
            // The base class provides the project whose assets folder is used on the next line, so
            // it is set up first. Saving does not create missing folders, hence the directory made
            // here.
            TerrainTest::SetUp();
            GX::IO::createDir(project->assetsFolder + "Terrains", true);
        }

        // Gives an empty string when the file cannot be opened, so check the size before indexing
        // into the result.
        std::string bytesOf(const std::string& name) const
        {
            std::ifstream in(project->assetsFolder + name, std::ios::binary);
            return std::string(std::istreambuf_iterator<char>(in), {});
        }

        // Replaces the whole file. The stream closes on return, so a load that follows sees the
        // complete bytes.
        void writeBytes(const std::string& name, const std::string& bytes) const
        {
            std::ofstream out(project->assetsFolder + name, std::ios::binary | std::ios::trunc);
            out << bytes;
        }

        // A value snapshot of the terrain. Comparing two of these compares content, not the
        // pointers and buffers of the live objects.
        static GX::STerrainData recordOf(Terrain* terrain)
        {
            GX::STerrainData record;
            terrain->getTerrainData(record);
            return record;
        }
    };
}

TEST_F(TerrainFileTests, DefaultTerrainSavesItsExactLayoutAndLoadsEqual)
{
    Terrain* terrain = makeTerrain(object);
    // Values that a new terrain does not have; without them the comparison below would also hold
    // for a load that did nothing.
    terrain->getHeights()[77] = 2.5f;
    terrain->getSplatTextures()[1]->pixels[9] = 200;
    terrain->save("Terrains/A.terrain");
    const std::string bytes = bytesOf("Terrains/A.terrain");
    // Heights take 16384 * 4 = 65536 bytes and the two splat maps 2 * 65536 = 131072. The
    // remaining 152 bytes are everything else, so a change to the stored fields shows up here.
    EXPECT_EQ(bytes.size(), 196760u);

    GX::STerrainData read;
    GX::BinarySerializer::fromBytes(bytes, read, "Terrain");
    EXPECT_EQ(read.heights.size(), 16384u);
    ASSERT_EQ(read.splatTextures.size(), 2u);
    EXPECT_EQ(read.splatTextures[0].pixels.size(), 65536u);
    EXPECT_TRUE(read.material.empty());

    GX::GameObject* other = nullptr;
    Terrain* copy = makeTerrain(other);
    copy->load("Terrains/A.terrain");
    EXPECT_EQ(recordOf(copy), recordOf(terrain));
    EXPECT_EQ(copy->getFilePath(), "Terrains/A.terrain");
    // The file names no material, and loading it still leaves both terrains with the same one.
    EXPECT_EQ(copy->getMaterial(), terrain->getMaterial());
}

TEST_F(TerrainFileTests, LayersAndVegetationRoundTrip)
{
    Terrain* terrain = makeTerrain(object);
    terrain->getTextureLayers().push_back({nullptr, nullptr, 12.0f});
    GX::TerrainGrassData* grass = terrain->addGrass();
    grass->setMinSize(glm::vec2(0.5f, 1.0f));
    // Two instances more than one batch of 2048 holds, so that a second, nearly empty batch is
    // needed.
    for (int i = 0; i < 2050; ++i)
        grass->addInstance(glm::vec3(float(i % 100), 0, float(i / 100)), 10.0f, 1.0f, 2.0f);
    grass->rebuildAll();
    auto* details = new GX::TerrainDetailMeshData(terrain);
    terrain->getDetailMeshLayers().push_back(details);
    // Assigning the field stores the path alone, without the import that setMeshPath performs, so
    // the model need not exist.
    details->meshPath = "Models/rock.obj";
    details->addMeshes({}, 1.0f);
    terrain->treeImpostorStartDistance = 12.0f;
    terrain->drawGrass = false;
    terrain->setCastShadows(false);
    terrain->save("Terrains/B.terrain");

    GX::GameObject* other = nullptr;
    Terrain* copy = makeTerrain(other);
    copy->load("Terrains/B.terrain");
    const GX::STerrainData a = recordOf(terrain), b = recordOf(copy);
    // Compares the full records; the checks after it look at state rebuilt from them, such as the
    // grass batches.
    EXPECT_EQ(a, b);
    ASSERT_EQ(b.grass.size(), 1u);
    EXPECT_EQ(b.grass[0].instances.size(), 2050u);
    ASSERT_EQ(copy->getGrassLayers()[0]->batches.size(), 2u);
    // The second batch holds 2050 - 2048 = 2 instances of four vertices each.
    EXPECT_EQ(copy->getGrassLayers()[0]->batches[1]->vertexCount, 8u);
    EXPECT_EQ(copy->treeImpostorStartDistance, 12.0f);
    EXPECT_FALSE(copy->getCastShadows());
    EXPECT_EQ(copy->getTextureLayers()[0].worldSize, 12.0f);
}

TEST_F(TerrainFileTests, FilesReallocateAndIgnoreExtraSplats)
{
    GX::STerrainData record;
    // Differs from the 128 samples of a new terrain, so loading has to replace the height array
    // and the splat maps.
    record.size = 300;
    record.worldSize = 600;
    record.heights.assign(300 * 300, 1.0f);
    for (int i = 0; i < 3; ++i)
    {
        GX::STerrainSplatTexture splat;
        // Each map is filled with its own value, 10, 11 or 12, which shows later which ones were
        // kept and in what order.
        splat.pixels.assign(300 * 300 * 4, std::uint8_t(10 + i));
        record.splatTextures.push_back(splat);
    }
    writeBytes("Terrains/Big.terrain", GX::BinarySerializer::toBytes(record, "Terrain"));

    Terrain* terrain = makeTerrain(object);
    terrain->load("Terrains/Big.terrain");
    EXPECT_EQ(terrain->getSize(), 300);
    EXPECT_EQ(terrain->getWorldSize(), 600);
    EXPECT_EQ(terrain->getHeights()[300 * 300 - 1], 1.0f);
    ASSERT_EQ(terrain->getSplatTextures().size(), 2u);
    EXPECT_EQ(terrain->getSplatTextures()[0]->width, 300);
    EXPECT_EQ(terrain->getSplatTextures()[0]->pixels[0], 10);
    // The last byte of the second map: it was read in full and the third map, filled with 12, did
    // not replace it.
    EXPECT_EQ(terrain->getSplatTextures()[1]->pixels[300 * 300 * 4 - 1], 11);
    drawFrame(terrain);
    EXPECT_EQ(terrain->getVertexCount(), 90000u);
}

TEST_F(TerrainFileTests, MissingAndDamagedFilesChangeNothing)
{
    Terrain* terrain = makeTerrain(object);
    terrain->getHeights()[3] = 9.0f;
    log.clear();
    terrain->load("Terrains/A.terrain");
    EXPECT_TRUE(logged("[" + project->assetsFolder + "Terrains/A.terrain] Error loading terrain: file does not exists",
                       GX::Debug::Error));
    EXPECT_EQ(terrain->getHeights()[3], 9.0f);
    // There is no file to protect when the path does not exist, so saving stays allowed. A file
    // that exists but cannot be used has the opposite result further down.
    EXPECT_TRUE(terrain->isSavable());

    // A newer file version.
    GX::GameObject* source = nullptr;
    Terrain* writer = makeTerrain(source);
    writer->save("Terrains/New.terrain");
    std::string bytes = bytesOf("Terrains/New.terrain");
    // Guards the write to byte 69, which would be out of range for the empty string that a failed
    // read returns.
    ASSERT_GT(bytes.size(), 73u);
    bytes[69] = 1;
    writeBytes("Terrains/New.terrain", bytes);
    terrain->load("Terrains/New.terrain");
    EXPECT_TRUE(logged("[" + project->assetsFolder +
                               "Terrains/New.terrain] Error loading terrain: Incompatible file format. This file was "
                               "created with newer engine version",
                           GX::Debug::Error));
    EXPECT_EQ(terrain->getHeights()[3], 9.0f);
    // The terrain does not hold what is in the file, so writing it out now would destroy the
    // file's content.
    EXPECT_FALSE(terrain->isSavable());

    // The next scene save leaves the file byte for byte.
    GX::registerTerrainKinds();
    const GX::ComponentKind* kind = GX::ComponentKinds::find("Terrain");
    ASSERT_NE(kind, nullptr);
    GX::SGameObject saved;
    kind->save(terrain, 1, saved);
    ASSERT_EQ(saved.terrains.size(), 1u);
    // The path is taken over even though the load failed. The scene therefore keeps its reference
    // to the file.
    EXPECT_EQ(saved.terrains[0].filePath, "Terrains/New.terrain");
    EXPECT_EQ(bytesOf("Terrains/New.terrain"), bytes);
    // A second save checks that the first one did not make the terrain savable again.
    kind->save(terrain, 1, saved);
    EXPECT_EQ(bytesOf("Terrains/New.terrain"), bytes);
    // Until the terrain is edited: heights, splat maps, layers or settings.
    const std::vector<std::function<void()>> edits = {
        [&] { terrain->setHeight(glm::vec3(0), 1.0f); },
        [&] { terrain->getSplatTextures()[1]->pixels[0] = 3; },
        [&] { terrain->getTextureLayers().push_back({}); },
        [&] { terrain->grassDrawDistance = 10.0f; },
    };
    for (const auto& edit : edits)
    {
        // Loading the file again restores the unsavable state, so each edit is judged alone. One
        // of the edits is a plain field write with no setter to notice it, so isSavable has to
        // detect the change itself.
        terrain->load("Terrains/New.terrain");
        ASSERT_FALSE(terrain->isSavable());
        edit();
        EXPECT_TRUE(terrain->isSavable());
    }
    // The last edit left the terrain savable, so this save does write, and the file becomes a
    // readable one that serves as the source for the cuts below.
    kind->save(terrain, 1, saved);
    EXPECT_NE(bytesOf("Terrains/New.terrain"), bytes);

    // Truncated files and absurd sizes: an error, no crash, no change.
    const std::string good = bytesOf("Terrains/New.terrain");
    // The cuts range from the first few bytes to a file that lacks only its last byte.
    for (std::size_t cut : {std::size_t(10), std::size_t(80), good.size() / 2, good.size() - 1})
    {
        writeBytes("Terrains/Cut.terrain", good.substr(0, cut));
        // The message may differ with the place of the cut, so only the growth of the log is
        // checked.
        const std::size_t before = log.size();
        terrain->load("Terrains/Cut.terrain");
        EXPECT_GT(log.size(), before) << cut;
        EXPECT_EQ(terrain->getSize(), 128);
    }
    for (int size : {100000, 0, -5})
    {
        GX::STerrainData record;
        record.size = size;
        writeBytes("Terrains/Huge.terrain", GX::BinarySerializer::toBytes(record, "Terrain"));
        terrain->load("Terrains/Huge.terrain");
        // The size itself is refused here, with another message than the one for too few heights,
        // so the range check has to come before the heights are counted.
        EXPECT_TRUE(logged("[" + project->assetsFolder +
                                   "Terrains/Huge.terrain] Error loading terrain: Reading from file failed",
                               GX::Debug::Error));
        EXPECT_EQ(terrain->getSize(), 128);
    }
    GX::STerrainData flat;
    flat.worldSize = 0;
    writeBytes("Terrains/Flat.terrain", GX::BinarySerializer::toBytes(flat, "Terrain"));
    terrain->load("Terrains/Flat.terrain");
    // A world size of 0 is refused too, and the terrain keeps its 256.
    EXPECT_EQ(terrain->getWorldSize(), 256);

    // A name that climbs out of the assets folder is refused.
    EXPECT_THROW(terrain->save("../Outside.terrain"), std::exception);
    // The path would have led to the project root, one level above the assets folder; the
    // exception must come before anything is written there.
    EXPECT_FALSE(GX::IO::fileExists(project->root.string() + "/Outside.terrain"));
}

TEST_F(TerrainFileTests, FilesWithFewerHeightsThanTheirSizeSquaredAreRefused)
{
    Terrain* terrain = makeTerrain(object);
    terrain->getHeights()[3] = 9.0f;
    struct Case
    {
        int size;
        std::size_t heights;
        bool loads;
    };
    // The largest size with no sample at all (a file of a few bytes), one sample short, and exactly enough.
    for (const Case c : {Case{4096, 0, false}, Case{200, 200 * 200 - 1, false}, Case{3, 9, true}})
    {
        SCOPED_TRACE(c.size);
        GX::STerrainData record;
        record.size = c.size;
        record.worldSize = 512;
        record.heights.assign(c.heights, 2.5f);
        writeBytes("Terrains/Short.terrain", GX::BinarySerializer::toBytes(record, "Terrain"));
        // Cleared for each case, so that the check for a missing error looks only at this load.
        log.clear();
        terrain->load("Terrains/Short.terrain");
        const std::string error = "[" + project->assetsFolder + "Terrains/Short.terrain] Error loading terrain: " +
                                  "the file holds " + std::to_string(c.heights) +
                                  " height samples, fewer than its size squared (" +
                                  std::to_string(std::size_t(c.size) * std::size_t(c.size)) + ")";
        // Works in both directions: a refused file must log the error, and the file that loads
        // must not.
        EXPECT_EQ(logged(error, GX::Debug::Error), !c.loads);
        if (c.loads)
        {
            EXPECT_EQ(terrain->getSize(), 3);
            EXPECT_EQ(terrain->getHeights()[8], 2.5f);
            // The accepted case comes last in the list, because it replaces the 128 x 128 heights
            // that the refused cases check below.
            continue;
        }
        // The terrain keeps what it had.
        EXPECT_EQ(terrain->getSize(), 128);
        EXPECT_EQ(terrain->getWorldSize(), 256);
        EXPECT_EQ(terrain->getHeights()[3], 9.0f);
        EXPECT_FALSE(terrain->isSavable());
    }
}

TEST_F(TerrainFileTests, WritingFailuresReachTheCaller)
{
    Terrain* terrain = makeTerrain(object);
    try
    {
        terrain->save("NoSuchFolder/T.terrain");
        // Reached only when save returns normally; the catch block then never runs and the message
        // would go unchecked.
        FAIL() << "no exception";
    }
    catch (const std::exception& e)
    {
        EXPECT_STREQ(e.what(), "Writing to file failed");
    }
}

TEST_F(TerrainFileTests, TheArchiveCopyLoadsEqual)
{
    Terrain* terrain = makeTerrain(object);
    terrain->getHeights()[100] = 4.0f;
    // Must come before packing, which copies the files as they are at that moment.
    terrain->save("Terrains/A.terrain");
    const std::string zipPath = project->root.string() + "/Assets.resources";
    ASSERT_TRUE(NorvaGpuTest::packFolder(project->assetsFolder, zipPath));
    GX::Engine& engine = *GX::Engine::getSingleton();
    // The same string, with its trailing slash, is both the key of the open archive and the assets
    // path, which is how a load finds its way into the zip.
    const std::string location = zipPath + "/";
    engine.openArchive(location);
    ASSERT_NE(engine.archives[location], nullptr);
    const std::string savedAssets = engine.assetsPath;
    engine.assetsPath = location;

    GX::GameObject* other = nullptr;
    Terrain* copy = makeTerrain(other);
    copy->load("Terrains/A.terrain");
    EXPECT_EQ(copy->getHeights()[100], 4.0f);
    EXPECT_EQ(recordOf(copy), recordOf(terrain));

    log.clear();
    copy->load("Terrains/Missing.terrain");
    EXPECT_TRUE(logged("[" + location + "Terrains/Missing.terrain] Error loading terrain: file does not exists",
                           GX::Debug::Error));

    // The engine is a singleton that outlives this test, so the path is put back before the
    // archive it points to goes away.
    engine.assetsPath = savedAssets;
    // Closing needs the handle still stored in the map. Afterwards that handle is invalid, so the
    // entry is erased right away.
    zip_close(engine.archives[location]);
    engine.archives.erase(location);
}

TEST_F(TerrainFileTests, SceneKindSavesAndLoadsTheFile)
{
    GX::registerTerrainKinds();
    Terrain* terrain = makeTerrain(object);
    terrain->getHeights()[5] = 3.0f;
    terrain->save("Terrains/S.terrain");
    // Changed after the explicit save. The loaded copy can have 4 only if saving the component
    // kind writes the terrain file again.
    terrain->getHeights()[5] = 4.0f;
    const GX::ComponentKind* kind = GX::ComponentKinds::find("Terrain");
    ASSERT_NE(kind, nullptr);
    GX::SGameObject record;
    kind->save(terrain, 1, record);

    GX::GameObject* other = GX::Engine::getSingleton()->createGameObject();
    GX::ComponentLoadContext context = GX::ComponentLoadContext::fromEngine();
    // The loader hands each component it makes to this callback, which attaches it to the new
    // object.
    context.attach = [other](GX::LoadedComponent& loaded) { other->addComponent(loaded.component); };
    std::vector<GX::LoadedComponent> made;
    kind->load(record, other, context, made);
    ASSERT_EQ(made.size(), 1u);
    auto* loaded = static_cast<Terrain*>(made[0].component);
    EXPECT_EQ(loaded->getHeights()[5], 4.0f);

    // A clone refers to the same file and takes its heights when refreshed.
    auto* clone = static_cast<Terrain*>(GX::ComponentKinds::clone(loaded));
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->getFilePath(), "Terrains/S.terrain");
    // Only the path is carried over at first; the heights arrive when onRefresh reads the file.
    EXPECT_EQ(clone->getHeights(), nullptr);
    clone->onRefresh();
    EXPECT_EQ(clone->getHeights()[5], 4.0f);
    // The clone was never added to an object, so the test has to delete it.
    delete clone;
}

TEST_F(TerrainFileTests, TheTerrainColliderReadsTheHeights)
{
    GX::registerTerrainKinds();
    Terrain* terrain = makeTerrain(object);
    terrain->setSize(16);
    // Set after setSize, which resets the heights.
    terrain->getHeights()[0] = 3.0f;
    auto* collider = new GX::TerrainCollider();
    object->addComponent(collider);
    ASSERT_NE(collider->getCollisionShape(), nullptr);
    EXPECT_EQ(collider->getCollisionShape()->getShapeType(), TERRAIN_SHAPE_PROXYTYPE);
    object->removeComponent(collider);
    // The service is global state, so it is cleared for later tests, after the collider has been
    // removed.
    GX::TerrainHeightService::set(nullptr);
}

TEST_F(TerrainFileTests, TheNavigationBuildReadsTheLastDrawnMesh)
{
    GX::registerTerrainKinds();
    Terrain* terrain = makeTerrain(object);
    object->setNavigationStatic(true);
    object->getTransform()->setPosition(glm::vec3(0, 5, 0));
    // The build takes its geometry from the drawn mesh, so a frame must come first.
    drawFrame(terrain);
    const GX::NavigationInput input = GX::NavigationManager::gatherInput();
    // Three floats per vertex. Index 1 is therefore the y of the first vertex: height 0 plus the
    // object's 5, which shows that the positions are in world space.
    ASSERT_EQ(input.vertices.size(), 3u * 16384u);
    EXPECT_EQ(input.triangles.size(), 96774u);
    EXPECT_EQ(input.vertices[1], 5.0f);
    EXPECT_TRUE(input.bounds.isFinite());
}

TEST_F(TerrainFileTests, ModelLayersImportInTheEditorAndReadTheLibraryInThePlayer)
{
    const std::string model = "/usr/share/assimp/models/OBJ/box.obj";
    if (!std::filesystem::exists(model))
        GTEST_SKIP() << "assimp-testmodels is not installed";
    std::filesystem::create_directories(project->assetsFolder + "Models");
    std::filesystem::copy_file(model, project->assetsFolder + "Models/box.obj");
    GX::Engine& engine = *GX::Engine::getSingleton();

    // The editor imports the model and places instances.
    engine.isRuntime = false;
    Terrain* terrain = makeTerrain(object);
    auto* trees = new GX::TerrainTreeData(terrain);
    terrain->getTreeLayers().push_back(trees);
    trees->setMeshPath("Models/box.obj");
    ASSERT_FALSE(trees->modelMeshes.empty());
    ASSERT_TRUE(trees->addTree(glm::vec2(64, 64), 1.0f));
    auto* details = new GX::TerrainDetailMeshData(terrain);
    terrain->getDetailMeshLayers().push_back(details);
    details->setMeshPath("Models/box.obj");
    details->addMeshes({{60, 60}, {70, 70}}, 1.0f);
    terrain->save("Terrains/M.terrain");
    // This record and the mesh name are copies, so they remain usable after the engine is cleared
    // below.
    const GX::STerrainData saved = recordOf(terrain);
    ASSERT_EQ(saved.trees.size(), 1u);
    ASSERT_FALSE(saved.trees[0].meshes.empty());
    const std::string meshName = saved.trees[0].meshes[0].mesh;
    ASSERT_FALSE(meshName.empty());
    EXPECT_TRUE(GX::IO::fileExists(project->libraryFolder + meshName));
    engine.clear();
    GX::Mesh::unloadAll();

    // The player reads the cached meshes, importing again only a missing one.
    engine.isRuntime = true;
    // The first pass finds the cached mesh on disk. The second clears the engine and the loaded
    // meshes before deleting the file, so nothing in memory can stand in for it and the model has
    // to be imported again.
    for (bool removeCache : {false, true})
    {
        SCOPED_TRACE(removeCache ? "cache removed" : "cache present");
        if (removeCache)
        {
            engine.clear();
            GX::Mesh::unloadAll();
            GX::IO::deleteFile(project->libraryFolder + meshName);
        }
        GX::GameObject* owner = nullptr;
        Terrain* loaded = makeTerrain(owner);
        loaded->load("Terrains/M.terrain");
        ASSERT_EQ(loaded->getTreeLayers().size(), 1u);
        ASSERT_FALSE(loaded->getTreeLayers()[0]->modelMeshes.empty());
        GX::Mesh* mesh = loaded->getTreeLayers()[0]->modelMeshes[0].mesh;
        ASSERT_NE(mesh, nullptr);
        // The name has to match in both passes, because the saved record refers to the mesh by it.
        EXPECT_EQ(mesh->getName(), meshName);
        EXPECT_EQ(loaded->getTreeLayers()[0]->trees.size(), 1u);
        ASSERT_EQ(loaded->getDetailMeshLayers().size(), 1u);
        ASSERT_EQ(loaded->getDetailMeshLayers()[0]->batches.size(), 1u);
        EXPECT_EQ(loaded->getDetailMeshLayers()[0]->batches[0]->instances.size(), 2u);
        EXPECT_EQ(loaded->getDetailMeshLayers()[0]->batches[0]->meshBuffers.size(), 1u);
        EXPECT_EQ(recordOf(loaded), saved);
    }
}
