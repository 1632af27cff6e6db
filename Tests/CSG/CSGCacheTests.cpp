/*
 * Checks the files that keep a model's rebuilt geometry, so that opening a scene can skip the
 * boolean work. Geometry goes from a rebuild through the manager's save to disk and back through
 * its load, and the tests compare both ends, damage the bytes in between, or let a whole scene
 * save and load drive the same path. A geometry's manager pointer tells its origin: null after a
 * load, the manager itself after a rebuild. Tests that load directly clear the manager first, so
 * that leftovers cannot pass for loaded data.
 */
#include "CSGSupport.h"

#include <algorithm>
#include <cstring>
#include <fstream>

#include "CSG/CSGRecords.h"
#include "Core/Hash.h"
#include "Core/IO.h"
#include "Serialization/BinarySerializer.h"

using csgtest::CSGTest;
using GX::CSGGeometry;

namespace
{
    class CSGCacheTests : public CSGTest
    {
    protected:
        // Ends in a separator, since the tests join it to relative names by plain concatenation.
        std::string library() const { return scratch->libraryFolder; }

        // A closed box with a closed hollow. Half extents of 3, 1, 3 less 2.5, 0.8, 2.5 leave
        // walls 0.5 thick at the sides and 0.2 at floor and ceiling, so the result has both outer
        // and inner surfaces.
        GX::CSGModel* room(const std::string& name, glm::vec3 at = glm::vec3(0.0f))
        {
            GX::CSGModel* m = model(name);
            m->getGameObject()->getTransform()->setPosition(at);
            brush(m, name + "Walls", 0, at, glm::vec3(3, 1, 3));
            brush(m, name + "Hollow", 0, at, glm::vec3(2.5f, 0.8f, 2.5f), true);
            return m;
        }

        // Returns the file's raw bytes; a file that cannot be opened gives an empty string.
        std::string readFile(const std::string& path) const
        {
            std::ifstream in(path, std::ios::binary);
            return std::string(std::istreambuf_iterator<char>(in), {});
        }

        void writeFile(const std::string& path, const std::string& bytes) const
        {
            // An output stream does not create folders, so the parents are made first. The
            // temporary stream on the next line closes at the end of its statement, which puts the
            // bytes on disk before the caller reads them.
            std::filesystem::create_directories(std::filesystem::path(path).parent_path());
            std::ofstream(path, std::ios::binary) << bytes;
        }
    };
}

TEST_F(CSGCacheTests, VertexRecordTakes112Bytes)
{
    // The two records differ by one vertex and nothing else, so headers and hashes cancel out in
    // the subtraction and the size of one vertex remains. A change here would change the file
    // layout.
    GX::SCSGSubMesh one, two;
    one.vertices.resize(1);
    two.vertices.resize(2);
    one.brushHashes.resize(1);
    two.brushHashes.resize(1);
    EXPECT_EQ(GX::BinarySerializer::toBytes(two).size() - GX::BinarySerializer::toBytes(one).size(), 112u);
}

TEST_F(CSGCacheTests, SaveThenLoadGivesTheSameGeometry)
{
    GX::CSGModel* m = room("Room");
    GX::Material* stone = GX::Material::create(engine.assetsPath, "Stone.material");
    stone->load();
    stone->save();
    auto* walls = m->getGameObject()->getTransform()->getChildren()[0]->getGameObject()->getComponent<GX::CSGBrush>(
        "CSGBrush");
    // A second material on one face forces the geometry into at least two sub-meshes, one with the
    // default material and one with the stone.
    walls->faces[2].material = stone;
    walls->getGameObject()->setLayer(3);
    manager.rebuild(m, true);
    CSGGeometry* g = manager.findGeometry(m);
    ASSERT_NE(g, nullptr);
    ASSERT_GE(g->subMeshes.size(), 2u);
    // Every colour byte value survives: channel c of the k-th vertex of the
    // geometry holds (4k + c) mod 256.
    std::size_t k = 0;
    for (CSGGeometry::SubMesh* s : g->subMeshes)
        for (GX::MeshVertex& v : s->vertices)
        {
            for (int c = 0; c < 4; ++c)
                v.color[c] = std::uint8_t((4 * k + std::size_t(c)) % 256);
            ++k;
        }
    // Four channels over 64 vertices cover all 256 byte values: vertex 63 holds 252 to 255.
    ASSERT_GE(k, 64u);
    // Holds its arrays by value, because clearing the manager below releases the sub-meshes. The
    // material stays a pointer and is compared by identity.
    struct Copy
    {
        std::vector<GX::MeshVertex> vertices;
        std::vector<std::uint32_t> indices;
        std::vector<std::uint64_t> hashes;
        std::string name;
        std::int64_t layer;
        bool shadows;
        GX::Material* material;
    };
    std::vector<Copy> saved;
    for (CSGGeometry::SubMesh* s : g->subMeshes)
        saved.push_back({s->vertices, s->indices, s->brushHashes, s->name, s->layer, s->getCastShadows(), s->material});

    // The name is built from the scene's path without its extension and a hash over the scene name
    // and the object's unique name, so two models of one scene get different files.
    const std::string name = GX::Scene::getCSGCachePath("Scenes/Room.scene", m->getGameObject()->getUniqueName());
    EXPECT_EQ(name, "Scenes/Room/CSG Geometry/" + GX::Hash::md5("Room_" + m->getGameObject()->getUniqueName() + "_csg") +
                        ".mesh");
    std::filesystem::create_directories(std::filesystem::path(library() + name).parent_path());
    manager.save(library(), name, m);
    ASSERT_TRUE(GX::IO::fileExists(library() + name));

    // The default material is stored as "".
    GX::SCSGGeometry record;
    ASSERT_TRUE(record.load(library(), name));
    std::size_t defaults = 0;
    for (const GX::SCSGSubMesh& s : record.subMeshes)
    {
        // Adds one for each sub-mesh whose stored material name is empty.
        defaults += s.material.empty();
        EXPECT_TRUE(s.material.empty() || s.material == "Stone.material");
    }
    EXPECT_GE(defaults, 1u);

    manager.clear();
    ASSERT_TRUE(manager.load(library(), name, m));
    g = manager.findGeometry(m);
    ASSERT_NE(g, nullptr);
    // A loaded geometry has no manager, which the scene test below uses to tell loading from
    // rebuilding.
    EXPECT_EQ(g->manager, nullptr);
    EXPECT_FALSE(g->lightmapUVsPending);
    ASSERT_EQ(g->subMeshes.size(), saved.size());
    for (std::size_t i = 0; i < saved.size(); ++i)
    {
        CSGGeometry::SubMesh* s = g->subMeshes[i];
        EXPECT_EQ(s->name, saved[i].name);
        EXPECT_EQ(s->layer, saved[i].layer);
        EXPECT_EQ(s->getCastShadows(), saved[i].shadows);
        EXPECT_EQ(s->material, saved[i].material);
        EXPECT_EQ(s->indices, saved[i].indices);
        EXPECT_EQ(s->brushHashes, saved[i].hashes);
        ASSERT_EQ(s->vertices.size(), saved[i].vertices.size());
        // Comparing bytes instead of values demands that each float returns bit for bit, with no
        // rounding on the way.
        for (std::size_t k = 0; k < s->vertices.size(); ++k)
            ASSERT_EQ(std::memcmp(&s->vertices[k], &saved[i].vertices[k], sizeof(GX::MeshVertex)), 0)
                << i << " " << k;
        EXPECT_EQ(s->triangleCount, int(s->indices.size() / 3));
        EXPECT_FALSE(s->bounds.isNull());
    }

    // Loading again replaces the entry instead of adding a second one.
    ASSERT_TRUE(manager.load(library(), name, m));
    EXPECT_EQ(manager.geometries.size(), 1u);
}

TEST_F(CSGCacheTests, NothingIsWrittenWithoutSubMeshes)
{
    GX::CSGModel* m = model("Bare");
    manager.rebuild(m, true);
    const std::string name = "Scenes/Room/CSG Geometry/bare.mesh";
    // The folder exists, so a missing file afterwards means that save chose to write nothing, not
    // that it failed to open the path.
    std::filesystem::create_directories(library() + "Scenes/Room/CSG Geometry");
    manager.save(library(), name, m);
    EXPECT_FALSE(GX::IO::fileExists(library() + name));
    // A cache that is not there is an ordinary result: load returns false and logs nothing, unlike
    // the damaged files in the next test.
    EXPECT_FALSE(manager.load(library(), name, m));
    EXPECT_TRUE(log.empty());
}

TEST_F(CSGCacheTests, DamagedCachesAreRefusedWithTheirReason)
{
    GX::CSGModel* m = room("Room");
    manager.rebuild(m, true);
    const std::string name = "Scenes/Room/CSG Geometry/room.mesh";
    std::filesystem::create_directories(library() + "Scenes/Room/CSG Geometry");
    manager.save(library(), name, m);
    const std::string good = readFile(library() + name);
    ASSERT_GT(good.size(), 200u);

    // Another data type, with the same content.
    GX::SCSGGeometry record;
    ASSERT_TRUE(record.load(library(), name));
    const std::string otherType = GX::BinarySerializer::toBytes(record, "Batched Geometry");
    // An index past the vertices, and a missing brush hash.
    GX::SCSGGeometry badIndex = record;
    // An index equal to the vertex count is the first one out of range, since valid ones end at
    // count - 1. It catches a check written with > instead of >=.
    badIndex.subMeshes[0].indices[4] = std::uint32_t(badIndex.subMeshes[0].vertices.size());
    GX::SCSGGeometry badHashes = record;
    badHashes.subMeshes[0].brushHashes.pop_back();

    struct Case
    {
        const char* name;
        std::string bytes;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"truncated", good.substr(0, good.size() / 2), "Reading from file failed"},
        {"data type", otherType, "Incompatible data type"},
        {"index", GX::BinarySerializer::toBytes(badIndex, GX::SCSGGeometry::dataType), "Invalid sub-mesh data"},
        {"hashes", GX::BinarySerializer::toBytes(badHashes, GX::SCSGGeometry::dataType), "Invalid sub-mesh data"},
    };
    for (const Case& c : cases)
    {
        // Log and manager are both reset for each case, so neither an earlier message nor an
        // earlier geometry can decide the result.
        log.clear();
        writeFile(library() + name, c.bytes);
        manager.clear();
        EXPECT_FALSE(manager.load(library(), name, m)) << c.name;
        EXPECT_EQ(manager.findGeometry(m), nullptr) << c.name;
        EXPECT_TRUE(logged("Error loading CSG geometry cache: " + c.message, GX::Debug::Error)) << c.name;
    }
}

TEST_F(CSGCacheTests, SavedSceneOfTwoModelsReloadsFromItsCaches)
{
    GX::CSGModel* a = room("RoomA");
    GX::CSGModel* b = room("RoomB", glm::vec3(20, 0, 0));
    const std::string uniqueA = a->getGameObject()->getUniqueName();
    const std::string uniqueB = b->getGameObject()->getUniqueName();
    // A null model rebuilds all models. Leaving out the lightmap UVs here gives the scene save
    // something to complete.
    manager.rebuild(nullptr, false);
    ASSERT_EQ(manager.geometries.size(), 2u);
    ASSERT_TRUE(GX::Scene::save(engine.assetsPath, "Scenes/Room.scene"));
    // Saving rebuilt both with lightmap UVs and wrote one cache each.
    EXPECT_FALSE(manager.geometries[0]->lightmapUVsPending);
    const std::string cacheA = library() + GX::Scene::getCSGCachePath("Scenes/Room.scene", uniqueA);
    const std::string cacheB = library() + GX::Scene::getCSGCachePath("Scenes/Room.scene", uniqueB);
    ASSERT_TRUE(GX::IO::fileExists(cacheA));
    ASSERT_TRUE(GX::IO::fileExists(cacheB));

    // Mark cache A: a reload that reads it shows the mark, a rebuild would not.
    GX::SCSGGeometry record;
    ASSERT_TRUE(record.load(library(), GX::Scene::getCSGCachePath("Scenes/Room.scene", uniqueA)));
    // The rooms span y from -1 to 1, so a lift of 100 puts the marked one between 99 and 101. The
    // limit of 50 used below separates the two clearly.
    for (GX::SCSGSubMesh& s : record.subMeshes)
        for (GX::SCSGSubMeshVertexBuffer& v : s.vertices)
            v.position.y += 100.0f;
    record.save(library(), GX::Scene::getCSGCachePath("Scenes/Room.scene", uniqueA));

    GX::Scene::load(engine.assetsPath, "Scenes/Room.scene");
    EXPECT_TRUE(errorsStartingWith("CSG").empty());
    ASSERT_EQ(manager.geometries.size(), 2u);
    for (CSGGeometry* g : manager.geometries)
    {
        ASSERT_NE(g->model, nullptr);
        // The geometries are matched by their owner's unique name, which survives the save and
        // load, so the test does not depend on their order in the list.
        const std::string owner = g->model->getGameObject()->getUniqueName();
        EXPECT_EQ(g->manager, nullptr);  // loaded, not rebuilt
        EXPECT_FALSE(g->lightmapUVsPending);
        const float y = g->subMeshes[0]->vertices[0].position.y;
        if (owner == uniqueA)
            EXPECT_GT(y, 50.0f);
        else
            EXPECT_LT(y, 50.0f);
    }

    // The brushes came back with the scene, with their bounds.
    GX::GameObject* walls = nullptr;
    for (GX::GameObject* o : engine.getGameObjects())
        if (o->getName() == "RoomBWalls")
            walls = o;
    ASSERT_NE(walls, nullptr);
    auto* brush = walls->getComponent<GX::CSGBrush>("CSGBrush");
    ASSERT_NE(brush, nullptr);
    EXPECT_EQ(brush->operation, 0);
    EXPECT_EQ(brush->faces.size(), 6u);
    // Centre 20 plus half extent 3. The brush position counts as a world position although its
    // parent also stands at 20; applied twice it would give 43.
    EXPECT_NEAR(brush->worldBounds.getMaximum().x, 23.0f, 1e-4f);

    // A cache that cannot be read makes the scene rebuild that model.
    writeFile(cacheB, "broken");
    GX::Scene::load(engine.assetsPath, "Scenes/Room.scene");
    ASSERT_EQ(manager.geometries.size(), 2u);
    int rebuilt = 0;
    // Adds one for each geometry the manager built itself. Room A's cache is still readable, so
    // the count is 1: damage to one file must not cost the other model its cache.
    for (CSGGeometry* g : manager.geometries)
        rebuilt += g->manager == &manager;
    EXPECT_EQ(rebuilt, 1);
    EXPECT_TRUE(loggedContaining("Error loading CSG geometry cache: "));
}
