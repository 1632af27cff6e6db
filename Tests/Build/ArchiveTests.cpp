// Resource archives written by packFiles: entry names below the data
// folders, UTF-8 names, the first of two equal names, files outside the
// project's folders skipped, failures reported with no archive left.

#include <gtest/gtest.h>

#include <random>

#include "BuildTestSupport.h"
#include "Build/BuildSystemWin64.h"
#include "ScratchProject.h"

using GX::BuildSystemWin64;
namespace fs = std::filesystem;

namespace
{
    class Archive : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            root = BuildTest::scratchFolder("archive");
            builtin = (root / "builtin").string() + "/";
            fs::create_directories(builtin);
            project = std::make_unique<TestSupport::ScratchProject>(root / "project", builtin);
            A = project->assetsFolder;
            L = project->libraryFolder;
        }
        void TearDown() override
        {
            project.reset();
            fs::remove_all(root);
        }
        fs::path root;
        std::string builtin, A, L;
        std::unique_ptr<TestSupport::ScratchProject> project;
    };
}

TEST_F(Archive, EntriesAreNamedBelowTheirFolderInListOrderAndTheFirstOfOneNameStays)
{
    BuildTest::writeFile(builtin + "Shaders/StandardDeferred.shader", "shader");
    BuildTest::writeFile(A + "Szenen/Übersicht.scene", "scene");
    BuildTest::writeFile(A + "Data/LICENSE", "no extension");
    BuildTest::writeFile(L + "Data/LICENSE", "the library's copy");
    BuildTest::writeFile(L + "Textures/0a1b.texture", std::string(50000, 'z'));
    BuildTest::writeFile(root / "outside.txt", "secret");
    BuildTest::ConsoleCapture console;
    const std::string archive = (root / "out" / "Assets.resources").string();
    fs::create_directories(root / "out");
    ASSERT_TRUE(BuildSystemWin64::packFiles({builtin + "Shaders/StandardDeferred.shader", A + "Szenen/Übersicht.scene",
                                             A + "Data/LICENSE", L + "Data/LICENSE", A + "Data/LICENSE",
                                             L + "Textures/0a1b.texture", (root / "outside.txt").string(),
                                             A + "Data/../../../outside.txt", A + "Data/./LICENSE"},
                                            archive))
        << console.all();
    const std::vector<std::string> expected = {"Shaders/StandardDeferred.shader", "Szenen/Übersicht.scene",
                                               "Data/LICENSE", "Textures/0a1b.texture"};
    EXPECT_EQ(BuildTest::entryNames(archive), expected);
    for (const BuildTest::ZipEntry& entry : BuildTest::zipEntries(archive))
        EXPECT_EQ(entry.utf8(), entry.name == "Szenen/Übersicht.scene") << entry.name;
    std::string report;
    EXPECT_TRUE(BuildTest::unzipTest(archive, &report)) << report;
    EXPECT_EQ(BuildTest::unzipEntry(archive, "Data/LICENSE"), "no extension");
    EXPECT_EQ(BuildTest::unzipEntry(archive, "Textures/0a1b.texture"), std::string(50000, 'z'));
    // The two paths outside the project's folders were refused with a warning each.
    EXPECT_EQ(console.count(1), 2) << console.all();
    EXPECT_TRUE(console.has((root / "outside.txt").string(), 1));
    EXPECT_EQ(console.count(2), 0);
}

TEST_F(Archive, EntriesAreDeflatedAndReadBackWhole)
{
    std::mt19937 random(7);
    std::string noise(100000, '\0');
    for (char& c : noise)
        c = char(random());
    BuildTest::writeFile(A + "noise.bin", noise);
    BuildTest::writeFile(A + "text.txt", std::string(100000, 'a'));
    BuildTest::writeFile(A + "empty.txt", "");
    const std::string archive = (root / "a.resources").string();
    ASSERT_TRUE(BuildSystemWin64::packFiles({A + "noise.bin", A + "text.txt", A + "empty.txt"}, archive));
    const std::vector<BuildTest::ZipEntry> entries = BuildTest::zipEntries(archive);
    ASSERT_EQ(entries.size(), 3u);
    for (const BuildTest::ZipEntry& entry : entries)
        EXPECT_EQ(entry.method, 8) << entry.name;
    EXPECT_EQ(entries[1].size, 100000u);
    EXPECT_TRUE(BuildTest::unzipTest(archive));
    EXPECT_EQ(BuildTest::unzipEntry(archive, "noise.bin"), noise);
    EXPECT_EQ(BuildTest::unzipEntry(archive, "text.txt"), std::string(100000, 'a'));
    // Noise grows by a few block headers only; the repeated text shrinks to almost nothing.
    EXPECT_LT(fs::file_size(archive), 100000u + 1000u);
}

TEST_F(Archive, AnExistingArchiveIsAddedToAndAnEmptyListWritesNoFile)
{
    BuildTest::writeFile(A + "one.txt", "1");
    BuildTest::writeFile(A + "two.txt", "2");
    const std::string archive = (root / "a.resources").string();
    ASSERT_TRUE(BuildSystemWin64::packFiles({A + "one.txt"}, archive));
    BuildTest::writeFile(A + "one.txt", "changed");
    ASSERT_TRUE(BuildSystemWin64::packFiles({A + "one.txt", A + "two.txt"}, archive));
    EXPECT_EQ(BuildTest::entryNames(archive), (std::vector<std::string>{"one.txt", "two.txt"}));
    EXPECT_EQ(BuildTest::unzipEntry(archive, "one.txt"), "1");

    const std::string none = (root / "none.resources").string();
    EXPECT_TRUE(BuildSystemWin64::packFiles({}, none));
    EXPECT_FALSE(fs::exists(none));
}

TEST_F(Archive, AnArchiveThatCannotBeWrittenIsReportedAndLeavesNoFile)
{
    BuildTest::writeFile(A + "one.txt", "1");
    BuildTest::ConsoleCapture console;
    // A folder that does not exist.
    const std::string nowhere = (root / "missing" / "a.resources").string();
    EXPECT_FALSE(BuildSystemWin64::packFiles({A + "one.txt"}, nowhere));
    EXPECT_TRUE(console.has("\"" + nowhere + "\"", 2)) << console.all();
    EXPECT_FALSE(fs::exists(nowhere));

    // A listed file that is gone when the archive is written.
    const std::string archive = (root / "a.resources").string();
    EXPECT_FALSE(BuildSystemWin64::packFiles({A + "one.txt", A + "gone.txt"}, archive));
    EXPECT_TRUE(console.has(A + "gone.txt", 2)) << console.all();
    EXPECT_FALSE(fs::exists(archive));
    // Nor a half-written file beside it.
    for (const fs::directory_entry& entry : fs::directory_iterator(root))
        EXPECT_EQ(entry.path().filename().string().find("a.resources"), std::string::npos) << entry.path();
}
