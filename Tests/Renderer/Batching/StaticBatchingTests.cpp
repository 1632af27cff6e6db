/*
 * Checks static batching from grouping to drawing: `rebuild` merges sub-meshes into batches in
 * world space and, when asked, unwraps lightmap coordinates, while `save` and `load` move the
 * batches through a binary cache. Almost all tests work on the one `BatchedGeometry` singleton, so
 * each step sees the batches the step before it left behind. Objects come from the base fixture,
 * logged errors gather in its `errors` list, and caches go to its library folder. The scene tests
 * install the batching service first and remove the renderer service at the end, because scene
 * saving and loading reach the cache through it.
 */
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include <algorithm>

#include <atlas/Atlas.h>
#include <zip.h>
#include <glm/gtc/quaternion.hpp>

#include "BatchingSupport.h"
#include "Core/Hash.h"
#include "Renderer/StaticBatchRecords.h"
#include "Serialization/BinarySerializer.h"

using GX::BatchedGeometry;

namespace
{
    // Holds a reference to the singleton, not a copy, so whatever a test does to `geometry` is
    // what the scene service and the renderer see.
    class StaticBatchingTests : public BatchingTest
    {
    protected:
        BatchedGeometry& geometry = BatchedGeometry::getSingleton();

        std::string cacheFile(const std::string& scenePath)
        {
            // The scene call returns a path relative to the library folder, so the folder is put
            // in front before the file system is asked.
            return libraryFolder + GX::Scene::getStaticGeometryCachePath(scenePath);
        }
    };
}

// Five batching static objects give four keys: stone on layer 0 (twice), stone on layer 4, wood,
// and stone without shadows. Batches appear in the order in which their first source is met, which
// the indices below rely on.
TEST_F(StaticBatchingTests, BatchKeySplitsByLayerAndCastShadows)
{
    GX::Material* stone = material("Stone.material");
    GX::Material* wood = material("Wood.material");
    object(cubeMesh(), stone, {0, 0, 0}, true, 0);
    object(cubeMesh(), stone, {3, 0, 0}, true, 0);
    object(cubeMesh(), stone, {6, 0, 0}, true, 4);
    object(cubeMesh(), wood, {9, 0, 0}, true, 0);
    object(cubeMesh(), stone, {12, 0, 0}, true, 0)->setCastShadows(false);
    object(cubeMesh(), stone, {15, 0, 0}, false, 0);  // not batching static

    geometry.rebuild(false);
    ASSERT_EQ(geometry.batches.size(), 4u);
    EXPECT_EQ(geometry.batches[0]->sourceCount, 2);
    EXPECT_EQ(geometry.batches[1]->layer, 4);
    EXPECT_EQ(geometry.batches[2]->material, wood);
    EXPECT_FALSE(geometry.batches[3]->getCastShadows());
    for (std::size_t i = 0; i < geometry.batches.size(); ++i)
    {
        // The id equals the place in the list and must stay so after every object has been sorted
        // in.
        EXPECT_EQ(geometry.batches[i]->id, int(i));
        EXPECT_EQ(geometry.batches[i]->owner, &geometry);
    }
    std::bitset<32> mask;
    mask.set(4);
    EXPECT_TRUE(geometry.batches[1]->checkLayerMask(mask));
    EXPECT_FALSE(geometry.batches[0]->checkLayerMask(mask));
}

// The limit of 64 sources counts sub-meshes, not renderers, so a single mesh can be spread over
// two batches. Each cube has 24 vertices and 36 indices, so the second batch holds exactly one
// cube.
TEST_F(StaticBatchingTests, SixtyFifthSubMeshOpensASecondBatch)
{
    GX::Material* stone = material("Stone.material");
    object(cubeMesh(65), stone);
    geometry.rebuild(false);
    ASSERT_EQ(geometry.batches.size(), 2u);
    EXPECT_EQ(geometry.batches[0]->sourceCount, 64);
    EXPECT_EQ(geometry.batches[1]->sourceCount, 1);
    EXPECT_EQ(geometry.batches[0]->vertices.size(), 64u * 24u);
    EXPECT_EQ(geometry.batches[1]->indices.size(), 36u);
    EXPECT_TRUE(gfx::isValid(geometry.batches[0]->vertexBuffer));
    EXPECT_TRUE(gfx::isValid(geometry.batches[0]->indexBuffer));
}

TEST_F(StaticBatchingTests, SkipsDisabledRenderersInactiveObjectsAndEmptyMaterialSlots)
{
    GX::Material* stone = material("Stone.material");
    // Created but not loaded, which must be treated like an empty slot.
    GX::Material* unloaded = GX::Material::create(assetsFolder, "Unloaded.material");
    object(cubeMesh(), stone)->setEnabled(false);
    object(cubeMesh(), stone)->getGameObject()->setEnabled(false);
    GX::MeshRenderer* slots = object(cubeMesh(3), stone);
    // Only the third slot can be used, so this renderer adds one source. The object below adds its
    // first sub-mesh, which makes two.
    slots->setSharedMaterials({nullptr, unloaded, stone});
    object(cubeMesh(2), stone)->setSharedMaterials({stone});  // second slot out of range

    geometry.rebuild(false);
    ASSERT_EQ(geometry.batches.size(), 1u);
    EXPECT_EQ(geometry.batches[0]->sourceCount, 2);
    delete unloaded;
}

// The second object is turned, scaled and moved, so a transform that is left out or applied in the
// wrong order shows in the merged vertex.
TEST_F(StaticBatchingTests, SourcesAreMergedInWorldSpace)
{
    GX::Material* stone = material("Stone.material");
    object(cubeMesh(), stone);
    GX::MeshRenderer* moved = object(cubeMesh(), stone, {10, 0, 0});
    const glm::quat quarter = glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0));
    moved->getGameObject()->getTransform()->setRotation(quarter);
    moved->getGameObject()->getTransform()->setScale(glm::vec3(2.0f));

    geometry.rebuild(false);
    ASSERT_EQ(geometry.batches.size(), 1u);
    BatchedGeometry::Batch& batch = *geometry.batches[0];
    ASSERT_EQ(batch.vertices.size(), 48u);
    ASSERT_EQ(batch.indices.size(), 72u);
    // Indices count from the start of the merged vertex list, so those of the second cube are
    // raised by the 24 vertices of the first.
    EXPECT_EQ(batch.indices[36], 24u);  // second source's indices follow its vertices

    const GX::MeshVertex& source = moved->getMesh()->subMeshes[0]->vertices[0];
    const GX::MeshVertex& merged = batch.vertices[24];
    // Scale first, then rotation, then translation.
    const glm::vec3 expected = glm::vec3(10, 0, 0) + quarter * (source.position * 2.0f);
    EXPECT_NEAR(glm::distance(merged.position, expected), 0.0f, 1e-4f);
    // Rotated, not scaled.
    EXPECT_NEAR(glm::distance(merged.normal, quarter * source.normal), 0.0f, 1e-5f);
    EXPECT_EQ(merged.texcoord0, source.texcoord0);
    EXPECT_EQ(merged.color[0], 200);

    // The first cube starts at x = -1. The second is centred at 10 and reaches 2 to each side, so
    // it ends at 12.
    EXPECT_NEAR(batch.bounds.getMinimum().x, -1.0f, 1e-4f);
    EXPECT_NEAR(batch.bounds.getMaximum().x, 12.0f, 1e-4f);
    EXPECT_EQ(batch.getBounds(true).getMaximum(), batch.getBounds(false).getMaximum());
}

// The name is an MD5 chain: each source hashes the name so far, the object's unique name and the
// sub-mesh index. It therefore changes when a source is added, removed or put in another place.
TEST_F(StaticBatchingTests, LightmapNameChainsOverSourcesInOrder)
{
    GX::Material* stone = material("Stone.material");
    GX::MeshRenderer* a = object(cubeMesh(), stone);
    GX::MeshRenderer* b = object(cubeMesh(2), stone);
    const std::string ua = a->getGameObject()->getUniqueName();
    const std::string ub = b->getGameObject()->getUniqueName();

    geometry.rebuild(false);
    ASSERT_EQ(geometry.batches.size(), 1u);
    std::string chained = GX::Hash::md5(ua + "_0");
    // The second object has two sub-meshes and so takes two links, `_0` and `_1`.
    chained = GX::Hash::md5(chained + ub + "_0");
    chained = GX::Hash::md5(chained + ub + "_1");
    EXPECT_EQ(geometry.batches[0]->lightmapName, chained);

    // The rebuild walks the engine's object list: turn it round.
    std::vector<GX::GameObject*>& list = engine.getGameObjects();
    // The sources are the same and only their order differs, which must be enough to give another
    // name.
    std::reverse(list.begin(), list.end());
    geometry.rebuild(false);
    EXPECT_NE(geometry.batches[0]->lightmapName, chained);
}

TEST_F(StaticBatchingTests, UnwrappingGivesLightmapUvsAndClearsStaleLightmaps)
{
    GX::Material* stone = material("Stone.material");
    // Material and layer match those of the object below, but only this one is lighting static, so
    // the two end up in different batches.
    object(cubeMesh(), stone)->getGameObject()->setStatic(true);
    object(cubeMesh(), stone, {5, 0, 0});  // not lighting static: kept as it is

    geometry.rebuild(false);
    // Rebuilding without unwrapping leaves a lighting static batch without fresh lightmap
    // coordinates, and the flag records that. Unwrapping clears it.
    EXPECT_TRUE(geometry.lightmapsStale);
    geometry.rebuild(true);
    EXPECT_FALSE(geometry.lightmapsStale);
    ASSERT_EQ(geometry.batches.size(), 2u);
    BatchedGeometry::Batch& lit = *geometry.batches[0];
    ASSERT_TRUE(lit.lightmapStatic);
    EXPECT_TRUE(lit.hasLightmapUvs);
    EXPECT_EQ(lit.indices.size(), 36u);
    // Unwrapping may split and reorder vertices, so they can't be compared one by one with the
    // source. What must hold is that the coordinates stay within 0 to 1 and each position is still
    // a cube corner.
    for (const GX::MeshVertex& v : lit.vertices)
    {
        EXPECT_GE(v.texcoord1.x, 0.0f);
        EXPECT_LE(v.texcoord1.x, 1.0f);
        EXPECT_GE(v.texcoord1.y, 0.0f);
        EXPECT_LE(v.texcoord1.y, 1.0f);
        EXPECT_NEAR(std::abs(v.position.x), 1.0f, 1e-5f);  // copies of cube corners
    }
    // A batch that is not lighting static is not unwrapped and keeps its 24 vertices.
    EXPECT_FALSE(geometry.batches[1]->hasLightmapUvs);
    EXPECT_EQ(geometry.batches[1]->vertices.size(), 24u);

    geometry.clear();
    geometry.rebuild(true);
    EXPECT_FALSE(geometry.lightmapsStale);
    engine.clear();
    geometry.rebuild(false);
    EXPECT_FALSE(geometry.lightmapsStale);  // no batches
}

TEST_F(StaticBatchingTests, UnwrapFailuresThrowTheirTexts)
{
    // The batch belongs to a local owner and never enters the singleton's list, so the unwrap step
    // is tested without a rebuild.
    BatchedGeometry owner;
    BatchedGeometry::Batch batch(&owner);
    batch.vertices.resize(3);
    // Index 5 is beyond the three vertices. The atlas library refuses the mesh, and its own text
    // is appended to the message.
    batch.indices = {0, 1, 5};
    try
    {
        BatchedGeometry::unwrapLightmapAtlas(batch);
        FAIL() << "out-of-range index accepted";
    }
    catch (const std::runtime_error& e)
    {
        EXPECT_EQ(std::string(e.what()), "Cannot unwrap static lightmap atlas: " +
                                             std::string(atlas::toString(atlas::AddMeshError::IndexOutOfRange)));
    }
    // The indices are valid now, but the triangle has no area, so the failure comes from a later
    // check with a text of its own.
    batch.indices = {0, 1, 2};  // every corner at the origin
    try
    {
        BatchedGeometry::unwrapLightmapAtlas(batch);
        FAIL() << "degenerate surface accepted";
    }
    catch (const std::runtime_error& e)
    {
        EXPECT_EQ(std::string(e.what()), "Static lightmap atlas has no usable surface");
    }
    // A failed unwrap must leave the batch as it was, so that it can still be drawn.
    EXPECT_EQ(batch.indices.size(), 3u);  // geometry untouched
}

TEST_F(StaticBatchingTests, CacheRoundTripKeepsGeometryAndConvertsColours)
{
    GX::Material* stone = material("Stone.material");
    GX::MeshRenderer* lit = object(cubeMesh(), stone, {2, 3, 4}, true, 7);
    // Layer, lightmap size, shadow flag and position are all set to something other than the plain
    // case, so a field lost in the cache would be noticed.
    lit->getGameObject()->setStatic(true);
    lit->lightmapSize = 3;
    lit->setCastShadows(false);
    object(cubeMesh(), stone, {0, 0, 0});
    geometry.rebuild(true);
    ASSERT_EQ(geometry.batches.size(), 2u);
    // Copies are needed because `load` replaces the batches, and references into the old ones
    // would be left dangling.
    std::vector<GX::MeshVertex> before = geometry.batches[0]->vertices;
    std::vector<std::uint32_t> beforeIndices = geometry.batches[0]->indices;
    const std::string name = geometry.batches[0]->lightmapName;

    geometry.save(libraryFolder, "batches.mesh");
    // The file is read once as a bare record, to check what was written apart from what `load`
    // makes of it.
    GX::SBatchedGeometry record;
    ASSERT_TRUE(record.load(libraryFolder, "batches.mesh"));
    ASSERT_EQ(record.batches.size(), 2u);
    const GX::SBatch& stored = record.batches[0];
    EXPECT_EQ(stored.materialName, "Stone.material");
    EXPECT_EQ(stored.lightmapName, name);
    EXPECT_TRUE(stored.lightmapStatic);
    EXPECT_TRUE(stored.hasLightmapUvs);
    EXPECT_FALSE(stored.castShadows);
    EXPECT_EQ(stored.lightmapSize, 3);
    EXPECT_EQ(stored.layer, 7);
    EXPECT_EQ(stored.id, 0);
    // Colours are bytes in the batch but floats in the file, each divided by 255.
    EXPECT_FLOAT_EQ(stored.vertices[0].color.r, 200.0f / 255.0f);
    EXPECT_FLOAT_EQ(stored.vertices[0].color.b, 7.0f / 255.0f);

    ASSERT_TRUE(geometry.load(libraryFolder, "batches.mesh"));
    EXPECT_FALSE(geometry.lightmapsStale);
    ASSERT_EQ(geometry.batches.size(), 2u);
    BatchedGeometry::Batch& loaded = *geometry.batches[0];
    // The file holds only the material's name, and loading must find the same object again.
    EXPECT_EQ(loaded.material, stone);
    EXPECT_EQ(loaded.layer, 7);
    EXPECT_EQ(loaded.lightmapSize, 3);
    EXPECT_FALSE(loaded.getCastShadows());
    EXPECT_EQ(loaded.indices, beforeIndices);
    ASSERT_EQ(loaded.vertices.size(), before.size());
    for (std::size_t i = 0; i < before.size(); ++i)
    {
        EXPECT_EQ(loaded.vertices[i].position, before[i].position);
        EXPECT_EQ(loaded.vertices[i].texcoord0, before[i].texcoord0);
        EXPECT_EQ(loaded.vertices[i].texcoord1, before[i].texcoord1);
        for (int c = 0; c < 4; ++c)
        {
            // The way back from float to byte cuts off the fraction, so a byte can come back one
            // lower. The expected value repeats that calculation instead of comparing with the
            // original byte.
            const float stored = float(before[i].color[c]) / 255.0f;
            EXPECT_EQ(loaded.vertices[i].color[c], std::uint8_t(stored * 255.0f)) << i;
        }
        EXPECT_EQ(loaded.vertices[i].blendWeights, glm::vec4(0.0f));
    }
    // The cube is centred at (2, 3, 4), so it begins at x = 1 and ends at z = 5.
    EXPECT_NEAR(loaded.bounds.getMinimum().x, 1.0f, 1e-5f);
    EXPECT_NEAR(loaded.bounds.getMaximum().z, 5.0f, 1e-5f);
    EXPECT_TRUE(gfx::isValid(loaded.vertexBuffer));
}

TEST_F(StaticBatchingTests, ColourBytesAreTruncatedOnLoad)
{
    GX::SBatchedGeometry record;
    GX::SBatch& batch = record.batches.emplace_back();
    batch.vertices.resize(1);
    // Each channel tells truncation from rounding or wrapping. The third is just under 1 after
    // scaling and must give 0, where rounding would give 1. The fourth would scale to 510 and must
    // end at 255.
    batch.vertices[0].color = glm::vec4(0.999f, 0.5f, 1.0f / 255.0f - 1e-6f, 2.0f);
    record.save(libraryFolder, "colours.mesh");
    ASSERT_TRUE(geometry.load(libraryFolder, "colours.mesh"));
    ASSERT_EQ(geometry.batches.size(), 1u);
    const std::uint8_t* c = geometry.batches[0]->vertices[0].color;
    EXPECT_EQ(c[0], 254);  // 254.745
    EXPECT_EQ(c[1], 127);  // 127.5
    EXPECT_EQ(c[2], 0);
    EXPECT_EQ(c[3], 255);  // out of range stays a byte
    // No material was named in the record, and the batch is kept all the same.
    EXPECT_EQ(geometry.batches[0]->material, nullptr);
}

TEST_F(StaticBatchingTests, MissingAndDamagedCaches)
{
    GX::Material* stone = material("Stone.material");
    object(cubeMesh(), stone);
    // There must be batches beforehand, or the checks for an empty list below would prove nothing.
    geometry.rebuild(false);

    // A missing cache is an ordinary case: the result is false and old batches are dropped, but
    // nothing is logged. A damaged one gives the same result and logs one error.
    EXPECT_FALSE(geometry.load(libraryFolder, "absent.mesh"));
    EXPECT_TRUE(geometry.batches.empty());
    EXPECT_TRUE(errors.empty()) << (errors.empty() ? "" : errors[0]);

    geometry.rebuild(false);
    geometry.save(libraryFolder, "damaged.mesh");
    const auto path = std::filesystem::path(libraryFolder) / "damaged.mesh";
    std::filesystem::resize_file(path, std::filesystem::file_size(path) / 2);
    EXPECT_FALSE(geometry.load(libraryFolder, "damaged.mesh"));
    EXPECT_TRUE(geometry.batches.empty());
    ASSERT_EQ(errors.size(), 1u);
    // `rfind` with position 0 can only match at the start, so this tests the prefix and leaves the
    // rest of the message open.
    EXPECT_EQ(errors[0].rfind("Error loading batched geometry: ", 0), 0u) << errors[0];

    errors.clear();
    GX::SBatchedGeometry wrongType;
    // The bytes are well formed but carry another type name, which must be refused like damage.
    // The temporary stream closes at the end of the statement, so the file is complete before it
    // is read.
    std::ofstream(libraryFolder + "other.mesh", std::ios::binary) << GX::BinarySerializer::toBytes(wrongType, "Scene");
    EXPECT_FALSE(geometry.load(libraryFolder, "other.mesh"));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].rfind("Error loading batched geometry: ", 0), 0u);
}

// One index out of range discards the whole index list, not just the bad entry. The load still
// succeeds and keeps the batch, but logs one error and creates no index buffer.
TEST_F(StaticBatchingTests, IndicesOutsideTheVerticesAreDropped)
{
    GX::SBatchedGeometry record;
    GX::SBatch& batch = record.batches.emplace_back();
    batch.vertices.resize(3);
    batch.indices = {0, 1, 9};
    record.save(libraryFolder, "bad.mesh");
    ASSERT_TRUE(geometry.load(libraryFolder, "bad.mesh"));
    ASSERT_EQ(geometry.batches.size(), 1u);
    EXPECT_TRUE(geometry.batches[0]->indices.empty());
    EXPECT_FALSE(gfx::isValid(geometry.batches[0]->indexBuffer));
    EXPECT_EQ(errors.size(), 1u);
}

TEST_F(StaticBatchingTests, SavingWithoutBatchesWritesNothing)
{
    geometry.save(libraryFolder, "none.mesh");
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(libraryFolder) / "none.mesh"));

    GX::SBatchedGeometry empty;
    // Saving the record directly does write a file for an empty list, unlike `geometry.save`
    // above.
    empty.save(libraryFolder, "empty.mesh");
    object(cubeMesh(), material("Stone.material"));
    geometry.rebuild(false);
    // An empty cache is a valid one: the load succeeds and replaces the batch built above with
    // nothing.
    ASSERT_TRUE(geometry.load(libraryFolder, "empty.mesh"));
    EXPECT_TRUE(geometry.batches.empty());
    EXPECT_FALSE(geometry.lightmapsStale);
}

TEST_F(StaticBatchingTests, SceneSaveWritesOrRemovesTheCache)
{
    // Connects batching to the scene code, so that saving a scene also writes its cache. The last
    // line of the test takes the renderer service out again so that it does not reach into other
    // tests.
    GX::installStaticBatching();
    const std::string scene = "Scenes/Level1.scene";
    const std::string cache = cacheFile(scene);
    // The cache has a folder named after the scene, and its file name is the MD5 of the scene's
    // name without folder and extension.
    EXPECT_NE(cache.find("Scenes/Level1/Static Geometry/" + GX::Hash::md5("Level1") + ".mesh"), std::string::npos);

    object(cubeMesh(), material("Stone.material"));
    geometry.rebuild(true);
    ASSERT_TRUE(GX::Scene::save(assetsFolder, scene));
    EXPECT_TRUE(std::filesystem::exists(cache));

    // Both are emptied, since the batches live apart from the objects. Saving must now delete the
    // old cache, or a later load would bring the vanished batches back.
    engine.clear();
    geometry.clear();
    ASSERT_TRUE(GX::Scene::save(assetsFolder, scene));
    EXPECT_FALSE(std::filesystem::exists(cache));
    GX::SceneServices::setRenderer(nullptr);
}

TEST_F(StaticBatchingTests, SceneLoadReadsTheCacheOrRebuildsOnDamage)
{
    GX::installStaticBatching();
    const std::string scene = "Scenes/Level1.scene";
    object(cubeMesh(), material("Stone.material"));
    geometry.rebuild(true);
    ASSERT_TRUE(GX::Scene::save(assetsFolder, scene));

    GX::Scene::load(assetsFolder, scene);
    ASSERT_EQ(geometry.batches.size(), 1u);
    EXPECT_EQ(geometry.batches[0]->vertices.size(), 24u);
    EXPECT_TRUE(errors.empty()) << (errors.empty() ? "" : errors[0]);

    const std::string cache = cacheFile(scene);
    // Forty bytes are too few for the record. The error is logged, but the scene must still finish
    // loading with its object and its name in place.
    std::filesystem::resize_file(cache, 40);
    GX::Scene::load(assetsFolder, scene);
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors[0].rfind("Error loading batched geometry: ", 0), 0u) << errors[0];
    EXPECT_EQ(engine.getGameObjects().size(), 1u);
    EXPECT_EQ(GX::Scene::loadedScene, scene);

    // Clearing the scene also has to clear the batches, which the engine's object list does not
    // own.
    GX::Scene::clear();
    EXPECT_TRUE(geometry.batches.empty());
    GX::SceneServices::setRenderer(nullptr);
}

TEST_F(StaticBatchingTests, CacheReadsFromAResourceArchive)
{
    GX::SBatchedGeometry record;
    GX::SBatch& batch = record.batches.emplace_back();
    batch.lightmapName = "packed";
    batch.vertices.resize(3);
    batch.indices = {0, 1, 2};
    const std::string bytes = GX::BinarySerializer::toBytes(record, GX::SBatchedGeometry::dataType);

    const std::string zipPath = libraryFolder + "Packed.resources";
    int err = 0;
    zip_t* z = zip_open(zipPath.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    ASSERT_NE(z, nullptr);
    // The last argument of `zip_source_buffer` hands the memory to libzip, which releases it with
    // `free`. It must therefore come from `malloc`, and must not be freed here.
    char* copy = static_cast<char*>(std::malloc(bytes.size()));
    std::memcpy(copy, bytes.data(), bytes.size());
    zip_file_add(z, "Level/batches.mesh", zip_source_buffer(z, copy, bytes.size(), 1), ZIP_FL_ENC_UTF_8);
    // The archive is written only on closing, so this has to come before the engine opens it.
    ASSERT_EQ(zip_close(z), 0);
    // The path with its trailing slash is the key under which the engine keeps the open archive,
    // and `load` must be given the same string.
    const std::string location = zipPath + "/";
    engine.openArchive(location);

    // An entry absent from the archive is treated like an absent file: false, with no error.
    EXPECT_FALSE(geometry.load(location, "Level/absent.mesh"));
    EXPECT_TRUE(errors.empty());
    ASSERT_TRUE(geometry.load(location, "Level/batches.mesh"));
    ASSERT_EQ(geometry.batches.size(), 1u);
    EXPECT_EQ(geometry.batches[0]->lightmapName, "packed");
    EXPECT_EQ(geometry.batches[0]->indices.size(), 3u);

    // The handle is closed before its entry is erased, since afterwards there would be no way to
    // reach it.
    zip_close(engine.archives[location]);
    engine.archives.erase(location);
}

TEST_F(StaticBatchingTests, BatchDrawsOncePerOverrideAndNothingWithoutALoadedShader)
{
    GX::Material* stone = material("Stone.material");
    object(cubeMesh(), stone);
    geometry.rebuild(false);
    ASSERT_EQ(geometry.batches.size(), 1u);
    BatchedGeometry::Batch& batch = *geometry.batches[0];
    int submits = 0;
    // Handed to `onRender` as the submit callback, so the number of calls is the number of draws.
    auto count = [&submits] { ++submits; };
    gfx::ProgramHandle overrideProgram;
    // Set by hand and not backed by a loaded program, it is enough to make `onRender` take the
    // override path.
    overrideProgram.idx = 1;

    batch.onRender(nullptr, 0, 0, overrideProgram, GX::RenderPath::Forward, count);
    EXPECT_EQ(submits, 1);
    // The test shaders are never compiled or loaded: the material's own passes draw nothing.
    batch.onRender(nullptr, 0, 0, gfx::ProgramHandle{}, GX::RenderPath::Forward, count);
    EXPECT_EQ(submits, 1);
    batch.material = nullptr;  // a material that no longer exists: overrides still draw it
    batch.onRender(nullptr, 0, 0, overrideProgram, GX::RenderPath::Forward, count);
    EXPECT_EQ(submits, 2);
    gfx::frame();

    GX::Renderer::removeRenderable(&batch);
    // Creating the buffers must also put the batch back into the renderer's list, from which it
    // was just removed.
    batch.createBuffers();
    const auto& listed = GX::Renderer::renderables;
    EXPECT_NE(std::find(listed.begin(), listed.end(), &batch), listed.end());
    // After `clear` the batch is deleted, so this pointer may only be compared with the list's
    // entries, never followed.
    const GX::Renderable* raw = &batch;
    geometry.clear();  // a deleted batch leaves the renderer's list
    EXPECT_EQ(std::find(listed.begin(), listed.end(), raw), listed.end());
}

TEST_F(StaticBatchingTests, SceneServiceLogsAFailedUnwrap)
{
    // The counter gives each mesh a name of its own, so this one does not collide with another in
    // memory.
    GX::Mesh* flat = GX::Mesh::create("memory/", "flat" + std::to_string(meshCounter++) + ".mesh");
    auto* subMesh = new GX::SubMesh();
    subMesh->vertices.resize(3);  // every corner at the origin
    subMesh->indices = {0, 1, 2};
    flat->addSubMesh(subMesh);
    flat->load();
    // The object has to be lighting static, or the surface without area would never reach the
    // unwrap step.
    object(flat, material("Stone.material"))->getGameObject()->setStatic(true);

    GX::StaticBatchingSceneService service;
    geometry.markForRebuild();
    EXPECT_TRUE(service.batchesNeedRebuild());
    // The service catches the exception and logs it. The request is used up even though unwrapping
    // failed, so the same failure is not repeated at the next check.
    service.rebuildBatches();
    EXPECT_FALSE(service.batchesNeedRebuild());
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "Error building static batches: Static lightmap atlas has no usable surface");
    // The merged batch survives the failed unwrap.
    EXPECT_TRUE(service.hasBatches());
    service.clearBatches();
    EXPECT_FALSE(service.hasBatches());
}
