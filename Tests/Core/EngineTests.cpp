/*
 * Checks how the engine replaces a missing data folder with an archive of the same name, and how
 * data files are then read from either place. Each test works in its own temporary folder, sets a
 * path on the engine singleton and compares the resulting path, the open archives and the log
 * lines. The singleton keeps paths and archive handles between tests, so the fixture resets them
 * in TearDown. LogCapture must be alive before the call whose messages are wanted.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include <unistd.h>
#include <zip.h>

#include "Core/ArchiveLibrary.h"
#include "Core/Debug.h"
#include "Core/IO.h"
#include "CoreDoubles.h"

using namespace CoreTest;
namespace fs = std::filesystem;

namespace
{
    // Both severities go into one vector, marked "I " or "E ", so their relative order can be
    // checked. The listeners capture this, so the destructor has to remove them before the vector
    // goes away.
    struct LogCapture
    {
        std::vector<std::string> lines;
        LogCapture()
        {
            GX::Debug::infoListener = [this](std::string m) { lines.push_back("I " + m); };
            GX::Debug::errorListener = [this](std::string m) { lines.push_back("E " + m); };
        }
        ~LogCapture() { GX::Debug::clearListeners(); }
    };

    class EngineArchives : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // The process id keeps test processes running side by side apart. The trailing slash
            // lets tests append names directly.
            dir = (fs::temp_directory_path() / ("norva_engine_" + std::to_string(::getpid()))).string() + "/";
            fs::remove_all(dir);
            fs::create_directories(dir);
        }
        void TearDown() override
        {
            auto& engine = *GX::Engine::getSingleton();
            // The map holds raw libzip handles, so each is released before the map is emptied.
            // zip_discard closes without writing anything back.
            for (auto& e : engine.archives)
                zip_discard(e.second);
            engine.archives.clear();
            engine.assetsPath.clear();
            engine.libraryPath.clear();
            engine.builtinResourcesPath.clear();
            fs::remove_all(dir);
        }
        void makeZip(const std::string& path)
        {
            int err = 0;
            zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
            ASSERT_NE(z, nullptr);
            // The final 0 tells libzip not to free the buffer. The data is read only in zip_close,
            // so it must live until then; a string literal does.
            zip_source_t* s = zip_source_buffer(z, "x", 1, 0);
            zip_file_add(z, "a.txt", s, 0);
            ASSERT_EQ(zip_close(z), 0);
        }
        std::string dir;
    };
}

TEST_F(EngineArchives, MissingFolderOpensItsArchive)
{
    auto& engine = *GX::Engine::getSingleton();
    makeZip(dir + "Assets.resources");
    LogCapture log;
    // No Assets folder exists, only Assets.resources, so "Assets/" becomes "Assets.resources/".
    engine.setAssetsPath(dir + "Assets/");
    EXPECT_EQ(engine.assetsPath, dir + "Assets.resources/");
    // The archive is stored under the path with its trailing slash, while the file on disk is
    // opened without it.
    std::string key = dir + "Assets.resources/";
    std::string file = dir + "Assets.resources";
    EXPECT_EQ(log.lines, (std::vector<std::string>{"I Trying to open archive: " + key, "I File exists: " + file,
                                                   "I Calling zip_open_z...",
                                                   "I Archive successfully opened: " + key}));
    zip_t* first = engine.getArchive(key);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(GX::zipFileExists(first, "a.txt"));

    log.lines.clear();
    // Opening the same key again must keep the first handle; replacing it would leak that handle
    // and break anyone still holding it.
    engine.openArchive(key);
    EXPECT_EQ(log.lines.back(), "I Archive already opened: " + key);
    EXPECT_EQ(engine.getArchive(key), first);

    // Keys are compared exactly.
    log.lines.clear();
    EXPECT_EQ(engine.getArchive(file), nullptr);
    EXPECT_EQ(log.lines, std::vector<std::string>{"E No archives opened by path \"" + file + "\""});
}

TEST_F(EngineArchives, RelativeAssetsFolder)
{
    auto& engine = *GX::Engine::getSingleton();
    makeZip(dir + "Assets.resources");
    fs::path previous = fs::current_path();
    // The relative path is resolved against the working directory, so this must be changed before
    // setAssetsPath and can be put back right after it.
    fs::current_path(dir);
    LogCapture log;
    engine.setAssetsPath("Assets/");
    fs::current_path(previous);
    EXPECT_EQ(engine.assetsPath, "Assets.resources/");
    ASSERT_EQ(log.lines.size(), 4u);
    EXPECT_EQ(log.lines[0], "I Trying to open archive: Assets.resources/");
    EXPECT_EQ(log.lines[1], "I File exists: Assets.resources");
    // Works although the working directory is back to the old one, since the lookup compares the
    // key text and does not touch the disk.
    EXPECT_NE(engine.getArchive("Assets.resources/"), nullptr);
}

TEST_F(EngineArchives, ExistingEmptyMissingAndBrokenArchives)
{
    auto& engine = *GX::Engine::getSingleton();
    LogCapture log;
    fs::create_directories(dir + "Assets");
    // An existing folder wins: the path is kept and nothing is logged. An empty path is also
    // stored as it is, with no archive tried.
    engine.setAssetsPath(dir + "Assets/");
    EXPECT_EQ(engine.assetsPath, dir + "Assets/");
    engine.setAssetsPath("");
    EXPECT_EQ(engine.assetsPath, "");
    EXPECT_TRUE(log.lines.empty());
    EXPECT_TRUE(engine.archives.empty());

    engine.setBuiltinResourcesPath(dir + "BuiltinResources/");
    // The path is switched to the archive form even though that archive does not exist; only the
    // error line and the empty map show that nothing was opened.
    EXPECT_EQ(engine.builtinResourcesPath, dir + "BuiltinResources.resources/");
    EXPECT_EQ(log.lines.back(), "E File not found: " + dir + "BuiltinResources.resources");
    EXPECT_TRUE(engine.archives.empty());

    std::ofstream(dir + "Library.resources") << "not a zip archive";
    engine.setLibraryPath(dir + "Library/");
    EXPECT_EQ(engine.libraryPath, dir + "Library.resources/");
    // rfind with position 0 acts as a "starts with" check. The next line then demands some text
    // after the prefix, without tying the test to its wording.
    EXPECT_EQ(log.lines.back().rfind("E Failed to open archive: ", 0), 0u);
    EXPECT_GT(log.lines.back().size(), std::string("E Failed to open archive: ").size());
    EXPECT_TRUE(engine.archives.empty());
}

TEST_F(EngineArchives, WithoutTheArchiveLibraryNoArchiveOpensWithOneErrorAndItComesBack)
{
    auto& engine = *GX::Engine::getSingleton();
    makeZip(dir + "Assets.resources");
    const std::string key = dir + "Assets.resources/";
    // Counts the error about the library being unavailable. It must stay at one although
    // ensureOpen and setAssetsPath both run into the missing library.
    const auto unavailable = [](const std::vector<std::string>& lines) {
        return std::count_if(lines.begin(), lines.end(), [](const std::string& line) {
            return line.find("): archives can be neither read nor written") != std::string::npos;
        });
    };
    LogCapture log;
    // Switches to a library name that cannot be loaded. This state belongs to the process and not
    // to the engine, so the test has to load the default library again further down.
    ASSERT_FALSE(GX::ArchiveLibrary::reopen("libnorva-no-archive-library.so.0"));
    ASSERT_FALSE(log.lines.empty());
    EXPECT_EQ(log.lines.back().rfind("E Archive library unavailable (libnorva-no-archive-library.so.0", 0), 0u);
    EXPECT_FALSE(GX::ArchiveLibrary::ensureOpen());

    engine.setAssetsPath(dir + "Assets/");
    EXPECT_EQ(log.lines.back(), "E Failed to open archive: Archive library unavailable");
    EXPECT_TRUE(engine.archives.empty());
    EXPECT_EQ(unavailable(log.lines), 1);

    // Back with the library, the same archive opens and reads.
    ASSERT_TRUE(GX::ArchiveLibrary::reopen(GX::ArchiveLibrary::defaultName));
    // Paths are not set again; openArchive with the same key is enough, as the failed attempt left
    // no entry behind.
    engine.openArchive(key);
    EXPECT_EQ(log.lines.back(), "I Archive successfully opened: " + key);
    zip_t* archive = engine.getArchive(key);
    ASSERT_NE(archive, nullptr);
    EXPECT_TRUE(GX::zipFileExists(archive, "a.txt"));
    EXPECT_EQ(unavailable(log.lines), 1);
}

TEST_F(EngineArchives, DataFilesComeFromTheFolderOrTheArchiveInItsPlace)
{
    auto& engine = *GX::Engine::getSingleton();
    // A directory with a file-like name, to show that only regular files are read.
    fs::create_directories(dir + "Data/Folder.bin");
    std::ofstream(dir + "Data/a.txt", std::ios::binary) << "disk\r\nline";
    std::ofstream(dir + "Data/Empty.bin", std::ios::binary);
    {
        int err = 0;
        zip_t* z = zip_open((dir + "Packed.resources").c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
        ASSERT_NE(z, nullptr);
        static const char packed[] = "zip\r\nline";
        // sizeof counts the terminating zero, so 1 is taken off: 9 bytes are stored. The array is
        // static and outlives zip_close, which reads it.
        zip_file_add(z, "a.txt", zip_source_buffer(z, packed, sizeof packed - 1, 0), 0);
        ASSERT_EQ(zip_close(z), 0);
    }
    engine.setAssetsPath(dir + "Packed/");
    ASSERT_EQ(engine.assetsPath, dir + "Packed.resources/");

    auto text = [](const std::optional<std::vector<unsigned char>>& bytes) {
        return bytes ? std::string(bytes->begin(), bytes->end()) : std::string("<none>");
    };
    const std::string folder = dir + "Data/";
    const std::string archive = engine.assetsPath;
    struct Case
    {
        std::string folder, name, bytes, text;
    };
    // Bytes come back untouched, while text has "\r\n" turned into "\n". Text from a folder also
    // ends in an added "\n" ("disk\nline\n"), text from an archive does not ("zip\nline"). An
    // empty file stays empty, and a missing one reads as empty text, so only the bytes tell those
    // two apart.
    const Case cases[] = {
        {folder, "a.txt", "disk\r\nline", "disk\nline\n"},
        {folder, "Empty.bin", "", ""},
        {folder, "missing.txt", "<none>", ""},
        {folder, "Folder.bin", "<none>", ""}, // not a regular file
        {archive, "a.txt", "zip\r\nline", "zip\nline"},
        {archive, "missing.txt", "<none>", ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.folder + c.name);
        EXPECT_EQ(text(GX::IO::readDataFile(c.folder, c.name)), c.bytes);
        EXPECT_EQ(GX::IO::readDataText(c.folder, c.name), c.text);
    }
    EXPECT_EQ(text(GX::IO::readFile(folder + "a.txt")), "disk\r\nline");
    EXPECT_EQ(text(GX::IO::readFile(folder + "Folder.bin")), "<none>");
}
