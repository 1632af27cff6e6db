/*
 * Exercises the cache that maps location plus name to an asset object, from registration to
 * destruction. Most tests build a small Note, register it with load(), and then look it up, unload
 * it or delete it to see which key survives. Fakes for the scripting layer record what creating
 * and deleting an asset asks of them. The later tests go through the real loaders, with refused
 * names, a zip archive and a rewritten texture. Services are global, so a test that installs one
 * has to reset it before it ends; the fixture empties the cache.
 */
#include "AssetTestSupport.h"

#include "Assets/AssetRecords.h"
#include "Assets/AssetServices.h"
#include "Assets/Prefab.h"
#include "Core/Services.h"
#include "Serialization/BinarySerializer.h"

#include <zip.h>

using namespace assettest;
using GX::Texture;

namespace
{
    // A plain asset kind for the cache tests.
    class Note : public GX::Asset
    {
    public:
        // Constructing a Note does not register it; load() does. With a null cls no script twin is
        // requested.
        explicit Note(std::string location_, std::string name_, bool persistent_ = false, MonoClass* cls = nullptr)
            : GX::Asset(cls)
        {
            location = std::move(location_);
            name = std::move(name_);
            persistent = persistent_;
        }
        std::string getAssetType() override { return "Note"; }
    };

    // Stands in for the script runtime. The object it returns is just the address of twin, good
    // for comparing but not for use as a real MonoObject, and 77 is an arbitrary handle the test
    // can recognise.
    struct FakeScripting : GX::ScriptingService
    {
        bool isRunning() const override { return running; }
        MonoObject* newObject(MonoClass*) override { return reinterpret_cast<MonoObject*>(&twin); }
        std::uint32_t pin(MonoObject*) override { return 77; }
        void unpin(std::uint32_t handle) override { unpinned.push_back(handle); }
        bool running = true;
        int twin = 0;
        std::vector<std::uint32_t> unpinned;
    };

    // Logs each write of an asset pointer into a twin; a null asset means the link was cleared.
    struct FakeTwinWriter : GX::AssetTwinWriter
    {
        void setAssetPointer(MonoObject* twin, GX::Asset* asset) override { writes.push_back({twin, asset}); }
        std::vector<std::pair<MonoObject*, GX::Asset*>> writes;
    };

    using AssetCache = AssetTest;
}

TEST_F(AssetCache, KeysArePlainConcatenationsAndCompareExactly)
{
    auto* note = new Note("Assets/", "a.png");
    note->load();
    EXPECT_EQ(GX::Asset::getLoadedAsset("Assets/", "a.png"), note);
    // Location and name are joined without a separator, so any split of "Assets/a.png" finds the
    // same asset. Case counts.
    EXPECT_EQ(GX::Asset::getLoadedAsset("Assets/a", ".png"), note);
    EXPECT_EQ(GX::Asset::getLoadedAsset("Assets/", "A.png"), nullptr);
    EXPECT_EQ(GX::Asset::getLoadedAsset("Assets", "/a.png"), note);

    // The alias replaces the name in the key.
    auto* aliased = new Note("Assets/", "b.png");
    // Set before load(), because that is when the key is registered.
    aliased->alias = "other.png";
    aliased->load();
    EXPECT_EQ(GX::Asset::getLoadedAsset("Assets/", "other.png"), aliased);
    EXPECT_EQ(GX::Asset::getLoadedAsset("Assets/", "b.png"), nullptr);
    // The destructor removes the entry under the alias too.
    delete aliased;
    EXPECT_EQ(GX::Asset::getLoadedAsset("Assets/", "other.png"), nullptr);
}

TEST_F(AssetCache, UnloadKeepsTheAssetRegistered)
{
    auto* note = new Note("Assets/", "n.txt");
    note->load();
    note->unload();
    EXPECT_FALSE(note->loaded);
    EXPECT_EQ(GX::Asset::getLoadedAsset("Assets/", "n.txt"), note);

    // A persistent asset ignores unload() and stays loaded.
    auto* kept = new Note("Assets/", "p.txt", true);
    kept->load();
    kept->unload();
    EXPECT_TRUE(kept->loaded);
}

TEST_F(AssetCache, PerKindUnloadSparesOtherKindsAndPersistentAssets)
{
    auto* a = new Note("X/", "a");
    auto* b = new Note("X/", "b", true);
    a->load();
    b->load();
    GX::Texture* white = GX::Texture::createNullTexture("system/", "White");
    // Matches the text returned by getAssetType(), so both notes survive.
    GX::Asset::unloadAllOfType("Texture");
    EXPECT_EQ(GX::Asset::getLoadedAsset("system/", "White"), nullptr);
    EXPECT_EQ(GX::Asset::getLoadedAsset("X/", "a"), a);
    (void)white;

    GX::Asset::unloadAllOfType("Note");
    EXPECT_EQ(GX::Asset::getLoadedAsset("X/", "a"), nullptr);
    EXPECT_EQ(GX::Asset::getLoadedAsset("X/", "b"), b);

    // Unlike the per-kind call, this one removes persistent assets as well, here b.
    GX::Asset::unloadAll();
    EXPECT_TRUE(GX::Asset::getLoadedAssets().empty());
    GX::Asset::unloadAll(); // an empty cache stays empty
    EXPECT_TRUE(GX::Asset::getLoadedAssets().empty());
}

TEST_F(AssetCache, ASecondAssetCannotTakeAKeyAndAStrayOneLeavesItAlone)
{
    auto* first = new Note("X/", "same");
    first->load();
    auto* second = new Note("X/", "same");
    // In debug builds the death check runs in a child process and the parent's objects stay
    // untouched. With NDEBUG the statement runs right here, so load() must also leave the key to
    // first when no assertion stops it.
    EXPECT_DEBUG_DEATH(second->load(), "Asset is already loaded by this path");
    EXPECT_EQ(GX::Asset::getLoadedAsset("X/", "same"), first);
    // Deleting the stray object must not remove the registered one.
    delete second;
    EXPECT_EQ(GX::Asset::getLoadedAsset("X/", "same"), first);

    auto* nameless = new Note("X/", "");
    EXPECT_DEBUG_DEATH(nameless->load(), "Name is not specified");
    EXPECT_FALSE(nameless->loaded);
    delete nameless;
}

TEST_F(AssetCache, TwinIsMadeOnlyWhileScriptsRunAndClearedOnDelete)
{
    FakeScripting scripting;
    FakeTwinWriter writer;
    // Installed before the Note is built, since the twin is created in the asset's constructor.
    GX::Services::setScripting(&scripting);
    GX::AssetTwinWriter::set(&writer);
    // Any non-null address will do as the class; the fakes never read through it.
    auto* cls = reinterpret_cast<MonoClass*>(&scripting);

    auto* note = new Note("X/", "twin", false, cls);
    ASSERT_NE(note->managedObject, nullptr);
    EXPECT_EQ(note->gcHandle, 77u);
    ASSERT_EQ(writer.writes.size(), 1u);
    EXPECT_EQ(writer.writes[0].second, note);
    delete note;
    // One write for linking the twin and one for clearing it on delete. The handle is unpinned as
    // well.
    ASSERT_EQ(writer.writes.size(), 2u);
    EXPECT_EQ(writer.writes[1].second, nullptr); // the twin's asset_ptr is cleared
    EXPECT_EQ(scripting.unpinned, std::vector<std::uint32_t>{77u});

    scripting.running = false;
    auto* early = new Note("X/", "early", false, cls);
    EXPECT_EQ(early->managedObject, nullptr);
    // Without a twin this does nothing: the write count below stays at 2.
    early->releaseManagedObject();
    delete early;
    EXPECT_EQ(writer.writes.size(), 2u);

    // Both fakes live on this stack frame, so the global pointers must be cleared before it ends.
    GX::Services::setScripting(nullptr);
    GX::AssetTwinWriter::set(nullptr);
}

TEST_F(AssetCache, NamesMustStayInsideTheirLocation)
{
    struct Case
    {
        const char* name;
        bool ok;
    };
    // What counts is whether the path climbs above its start at any point. "a/../b.png" goes down,
    // back up and down again, so it passes; "a/../../b" ends one level above and fails.
    // Backslashes count as separators, and rooted, drive-letter and empty names are refused.
    const Case cases[] = {
        {"a.png", true},         {"Textures/Wood.png", true}, {"a/../b.png", true},   {"./a.png", true},
        {".png", true},          {"../a.png", false},         {"a/../../b", false},  {"/etc/passwd", false},
        {"\\share\\x", false},   {"C:/x.png", false},         {"a\\..\\..\\b", false}, {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GX::Asset::checkName("Assets/", c.name), c.ok) << c.name;
    EXPECT_TRUE(logged("[Assets/../a.png] Asset name must be relative to its location", GX::Debug::Error));

    // The loaders refuse such names even when the file exists.
    ASSERT_TRUE(writeSolid(root + "outside.png", 4, 4));
    log.clear();
    // The file lies in root, one level above assets, so a refusal comes from the name and not from
    // a failed lookup.
    EXPECT_EQ(GX::Texture::load(assets, "../outside.png"), nullptr);
    EXPECT_EQ(GX::Prefab::load(assets, "../outside.png"), nullptr);
    EXPECT_EQ(GX::Cubemap::load(assets, "/" + root + "outside.png"), nullptr);
    // One line for each of the three refused loads.
    EXPECT_EQ(log.size(), 3u);
}

TEST_F(AssetCache, ReadsRecordsFromAnOpenedArchive)
{
    // A packed data folder: its location is the archive's path with a "/".
    GX::SCubemap record;
    record.faces = {"", "", "", "", "", ""};
    const std::string bytes = GX::BinarySerializer::toBytes(record, "Cubemap");
    const std::string zipPath = root + "Packed.resources";
    int err = 0;
    zip_t* z = zip_open(zipPath.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    ASSERT_NE(z, nullptr);
    // Handed over to libzip, which frees it, so it needs malloc.
    char* copy = static_cast<char*>(malloc(bytes.size()));
    memcpy(copy, bytes.data(), bytes.size());
    zip_file_add(z, "Sky/Day.cubemap", zip_source_buffer(z, copy, bytes.size(), 1), ZIP_FL_ENC_UTF_8);
    ASSERT_EQ(zip_close(z), 0);

    GX::Engine& engine = *GX::Engine::getSingleton();
    const std::string location = zipPath + "/";
    engine.openArchive(location);
    ASSERT_NE(engine.archives[location], nullptr);

    EXPECT_TRUE(GX::Asset::fileExists(location, "Sky/Day.cubemap"));
    EXPECT_FALSE(GX::Asset::fileExists(location, "Sky/Night.cubemap"));
    GX::SCubemap read;
    GX::Asset::readRecord(location, "Sky/Day.cubemap", read, "Cubemap");
    EXPECT_EQ(read.faces.size(), 6u);
    EXPECT_NE(GX::Cubemap::load(location, "Sky/Day.cubemap"), nullptr);

    // The fixture's TearDown does not know about archives, so the test unloads the assets, closes
    // the archive and erases its entry itself.
    GX::Asset::unloadAll();
    zip_close(engine.archives[location]);
    engine.archives.erase(location);
}

TEST_F(AssetCache, ProjectTextureReloadRebuildsCachesThroughTheService)
{
    GX::AssetCacheService::install();
    ASSERT_TRUE(writeSolid(assets + "Textures/t.png", 8, 8));
    Texture* t = Texture::load(assets, "Textures/t.png", false, Texture::CompressionNone);
    ASSERT_NE(t, nullptr);
    const auto entries = GX::Services::assets().getLoadedAssets();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].key, assets + "Textures/t.png");
    EXPECT_EQ(entries[0].type, "Texture");
    EXPECT_EQ(GX::Services::assets().getTextureCachePath(entries[0].asset), t->getCachePath());

    // A new source size shows once the caches are rebuilt.
    ASSERT_TRUE(writeSolid(assets + "Textures/t.png", 16, 16));
    // Reloading works in place: the same Texture object stays registered, so pointers to it remain
    // valid, and its width goes from 8 to 16.
    GX::reloadTextures(nullptr);
    EXPECT_EQ(GX::Asset::getLoadedAsset(assets, "Textures/t.png"), t);
    EXPECT_EQ(t->width, 16);
    GX::Services::setAssets(nullptr);
}

TEST_F(AssetCache, DeletingEverythingCopesWithAssetsThatDeleteOthers)
{
    // An owner that deletes another registered asset from its destructor, and
    // one asset registered under two keys.
    struct Owner : Note
    {
        // Sorts ahead of "b-owned", so a sweep in key order meets the owner first and loses a
        // later entry while it is deleting.
        Owner(Note* owned_) : Note("X/", "a-owner"), owned(owned_) {}
        ~Owner() override { delete owned; }
        Note* owned;
    };
    for (int round = 0; round < 2; ++round)
    {
        auto* owned = new Note("X/", "b-owned");
        owned->load();
        auto* owner = new Owner(owned);
        owner->load();
        auto* twice = new Note("X/", "c-twice");
        twice->load();
        // A second key for the same object: the sweep has to delete it once and drop both entries.
        GX::Asset::setLoadedAsset("X/", "d-alias", twice);
        if (round == 0)
            GX::Asset::unloadAllOfType("Note");
        else
            GX::Asset::unloadAll();
        EXPECT_TRUE(GX::Asset::getLoadedAssets().empty()) << round;
    }
}
