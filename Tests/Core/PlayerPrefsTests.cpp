/*
 * Checks the PlayerPrefs store in memory, its binary file, and how Engine loads it when the
 * library path is set. The helpers build files field by field without calling save, so a change of
 * layout shows even if save and load still agree with each other. Loading replaces the whole store
 * or leaves it as it was. The last case works on the Engine and PlayerPrefs singletons and puts
 * their state back at the end.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "Core/Debug.h"
#include "Core/Engine.h"
#include "Core/Hash.h"
#include "Core/PlayerPrefs.h"

#include <zip.h>

using GX::PlayerPrefs;
namespace fs = std::filesystem;

namespace
{
    std::string readFile(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    void writeFile(const std::string& path, const std::string& bytes)
    {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    }

    // The bytes come out in the machine's own order, which the expected files thus take for
    // granted.
    std::string i32(int32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); }
    std::string f32(float v) { return std::string(reinterpret_cast<const char*>(&v), 4); }
    // A string is its byte length as an int32 and then the bytes without a terminator, so "k"
    // takes 5 bytes.
    std::string str(const std::string& s) { return i32(static_cast<int32_t>(s.size())) + s; }

    // The common header built by hand: signature digest, byte order, type digest, format 0.
    std::string header()
    {
        // The signature digest has no length before it, the type digest has one: 32 + 1 + (4 + 32)
        // + 4 = 73 bytes.
        return GX::Hash::md5("Norva Engine") + std::string(1, '\0') + str("105dafc643bf36bfb18f8985b9354fb7") + i32(0);
    }

    std::string entry(const std::string& key, const std::string& s, int32_t i, float f)
    {
        // Each entry opens with an int32 of its own. The order is key, string, int, float, so
        // entry("k", "s", 7, 1.5f) takes 4 + 5 + 5 + 4 + 4 = 22 bytes.
        return i32(0) + str(key) + str(s) + i32(i) + f32(f);
    }

    // The keys run from k0 to k(n-1) and serve as the old content that a load must replace or
    // keep.
    PlayerPrefs storeOf(int n)
    {
        PlayerPrefs p;
        for (int i = 0; i < n; ++i)
            p.setInt("k" + std::to_string(i), i);
        return p;
    }

    class PlayerPrefsFiles : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // The process id keeps test processes that run side by side out of each other's
            // folder.
            dir = (fs::temp_directory_path() / ("norva_prefs_" + std::to_string(::getpid()))).string() + "/";
            fs::remove_all(dir);
            fs::create_directories(dir);
        }
        void TearDown() override { fs::remove_all(dir); }
        std::string dir;
    };
}

TEST(PlayerPrefs, SettingAndDeleting)
{
    PlayerPrefs p;
    // One entry holds an int, a float and a string together. Setting one of them leaves the others
    // alone, so "score" stays a single entry with 5 and 1.5.
    p.setInt("score", 5);
    p.setFloat("score", 1.5f);
    ASSERT_EQ(p.entries.size(), 1u);
    EXPECT_EQ(p.entries[0].intValue, 5);
    EXPECT_EQ(p.entries[0].floatValue, 1.5f);
    EXPECT_EQ(p.entries[0].stringValue, "");

    // Keys differ by case, so "Score" becomes a second entry beside "score".
    p.setString("Score", "x");
    p.setString("name", "Ann");
    EXPECT_EQ(p.entries.size(), 3u);
    EXPECT_EQ(p.entries[2].key, "name");
    EXPECT_EQ(p.getString("name"), "Ann");
    EXPECT_EQ(p.getInt("missing", 9), 9);
    EXPECT_FALSE(p.hasKey("SCORE"));

    p.deleteKey("score");
    // Deleting a key that is not there does nothing, and the entries that remain keep their order.
    p.deleteKey("absent");
    ASSERT_EQ(p.entries.size(), 2u);
    EXPECT_EQ(p.entries[0].key, "Score");
    EXPECT_EQ(p.entries[1].key, "name");
    p.deleteAll();
    EXPECT_TRUE(p.entries.empty());
}

TEST_F(PlayerPrefsFiles, FileLayout)
{
    PlayerPrefs empty;
    empty.save(dir + "PlayerPrefs.bin");
    std::string bytes = readFile(dir + "PlayerPrefs.bin");
    // The 73 bytes of the header are followed by an int32 and the entry count, 81 in all. The type
    // digest starts at 32 + 1 + 4 = 37, after its length.
    ASSERT_EQ(bytes.size(), 81u);
    EXPECT_EQ(bytes.substr(37, 32), "105dafc643bf36bfb18f8985b9354fb7");
    EXPECT_EQ(bytes, header() + i32(0) + i32(0));

    PlayerPrefs one;
    one.setString("k", "s");
    one.setInt("k", 7);
    one.setFloat("k", 1.5f);
    one.save(dir + "PlayerPrefs.bin");
    EXPECT_EQ(readFile(dir + "PlayerPrefs.bin"), header() + i32(0) + i32(1) + entry("k", "s", 7, 1.5f));

    // Loading the empty file empties a store.
    writeFile(dir + "empty.bin", header() + i32(0) + i32(0));
    PlayerPrefs full = storeOf(3);
    full.load(dir + "empty.bin");
    EXPECT_TRUE(full.entries.empty());
}

TEST_F(PlayerPrefsFiles, LoadReplacesTheStore)
{
    writeFile(dir + "two.bin", header() + i32(0) + i32(2) + entry("a", "x", 1, 0.5f) + entry("b", "", -2, 0.0f));
    PlayerPrefs p = storeOf(5);
    p.load(dir + "two.bin");
    ASSERT_EQ(p.entries.size(), 2u);
    EXPECT_EQ(p.entries[0].key, "a");
    EXPECT_EQ(p.entries[0].stringValue, "x");
    EXPECT_EQ(p.entries[0].floatValue, 0.5f);
    EXPECT_EQ(p.entries[1].intValue, -2);

    // A missing file changes nothing.
    p.load(dir + "none.bin");
    EXPECT_EQ(p.entries.size(), 2u);
}

TEST_F(PlayerPrefsFiles, DamagedFilesLeaveTheStoreAsItWas)
{
    const std::string good = header() + i32(0) + i32(2) + entry("a", "x", 1, 0.5f) + entry("b", "", -2, 0.0f);
    // In turn: a count far above the data, a last entry short by 3 bytes, a negative count, a
    // header cut at 40 bytes, an empty file, and a key length near the int32 limit. Each must end
    // in invalid_argument, so a huge count or length must not lead to a failed allocation instead.
    const std::string damaged[] = {
        header() + i32(0) + i32(0x7fffffff) + entry("a", "x", 1, 0.5f),
        good.substr(0, good.size() - 3),
        header() + i32(0) + i32(-1),
        header().substr(0, 40),
        std::string(),
        header() + i32(0) + i32(1) + i32(0) + i32(0x7ffffff0),
    };
    for (const std::string& bytes : damaged)
    {
        writeFile(dir + "bad.bin", bytes);
        PlayerPrefs p = storeOf(3);
        EXPECT_THROW(p.load(dir + "bad.bin"), std::invalid_argument);
        // The second file breaks off only in its last entry, so entries read before the failure
        // must not reach the store.
        ASSERT_EQ(p.entries.size(), 3u);
        EXPECT_EQ(p.entries[2].key, "k2");
    }
}

TEST_F(PlayerPrefsFiles, LibraryPathLoadsTheStore)
{
    GX::Engine& engine = *GX::Engine::getSingleton();
    PlayerPrefs& store = PlayerPrefs::getSingleton();
    store.deleteAll();
    std::string oldRoot = engine.rootPath;
    engine.rootPath = dir;

    // A packed library keeps the preferences beside the game.
    writeFile(dir + "PlayerPrefs.bin", header() + i32(0) + i32(1) + entry("root", "", 1, 0.0f));
    // There is no Library folder yet, so the engine turns to Library.resources/ and reads the
    // preferences from rootPath. Once the folder exists, the same call picks it and the file
    // inside.
    engine.setLibraryPath(dir + "Library/");
    EXPECT_EQ(engine.libraryPath, dir + "Library.resources/");
    ASSERT_EQ(store.entries.size(), 1u);
    EXPECT_EQ(store.entries[0].key, "root");

    fs::create_directories(dir + "Library");
    writeFile(dir + "Library/PlayerPrefs.bin", header() + i32(0) + i32(1) + entry("library", "", 2, 0.0f));
    engine.setLibraryPath(dir + "Library/");
    EXPECT_EQ(store.entries[0].key, "library");
    EXPECT_EQ(PlayerPrefs::getFilePath(), dir + "Library/PlayerPrefs.bin");

    // A damaged file is reported and nothing else happens.
    std::vector<std::string> errors;
    GX::Debug::errorListener = [&](std::string m) { errors.push_back(m); };
    // The count promises 1000 entries and none follow, so reading runs into the end of the file.
    writeFile(dir + "Library/PlayerPrefs.bin", header() + i32(0) + i32(1000));
    // The exception that load throws for such a file must not leave setLibraryPath. It turns into
    // one error message, and the entry loaded before stays.
    EXPECT_NO_THROW(engine.setLibraryPath(dir + "Library/"));
    GX::Debug::clearListeners();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "[" + dir + "Library/PlayerPrefs.bin] Error loading player preferences: Reading from file failed");
    ASSERT_EQ(store.entries.size(), 1u);
    EXPECT_EQ(store.entries[0].key, "library");

    // zip_discard frees each archive without writing to it. The handles are invalid from then on,
    // so the map is emptied at once.
    for (auto& e : engine.archives)
        zip_discard(e.second);
    engine.archives.clear();
    engine.libraryPath.clear();
    engine.rootPath = oldRoot;
    store.deleteAll();
}
