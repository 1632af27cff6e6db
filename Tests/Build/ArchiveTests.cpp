// Resource archives written by packFiles: entry names below the data
// folders, UTF-8 names, the first of two equal names, files outside the
// project's folders and links that lead out of the project skipped (and the
// walk that leaves them out), failures reported with no archive left.

#include <gtest/gtest.h>

#include <random>

#include "BuildTestSupport.h"
#include "Build/BuildSystemWin64.h"
#include "Build/ProjectLinks.h"
#include "ScratchProject.h"

using GX::BuildSystemWin64;
namespace fs = std::filesystem;

namespace
{
    // Gives each case its own scratch folder with a project inside it. builtin, A and L all end in
    // a slash, because the cases build their paths by plain concatenation and packFiles names
    // entries by what follows these folders.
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
            // The engine is a singleton that outlives the case, and some cases point rootPath at
            // their own project, so the old value is kept for TearDown.
            savedRoot = GX::Engine::getSingleton()->rootPath;
        }
        void TearDown() override
        {
            GX::Engine::getSingleton()->rootPath = savedRoot;
            // The project object goes while its folder still exists; only then is the whole tree
            // removed.
            project.reset();
            fs::remove_all(root);
        }
        fs::path root;
        std::string builtin, A, L, savedRoot;
        std::unique_ptr<TestSupport::ScratchProject> project;
    };
}

TEST_F(Archive, EntriesAreNamedBelowTheirFolderInListOrderAndTheFirstOfOneNameStays)
{
    BuildTest::writeFile(builtin + "Shaders/StandardDeferred.shader", "shader");
    BuildTest::writeFile(A + "Szenen/Übersicht.scene", "scene");
    // This file and the next one differ only in their data folder, so both claim the entry name
    // "Data/LICENSE". Their contents differ to show which one was packed.
    BuildTest::writeFile(A + "Data/LICENSE", "no extension");
    BuildTest::writeFile(L + "Data/LICENSE", "the library's copy");
    BuildTest::writeFile(L + "Textures/0a1b.texture", std::string(50000, 'z'));
    BuildTest::writeFile(root / "outside.txt", "secret");
    BuildTest::ConsoleCapture console;
    const std::string archive = (root / "out" / "Assets.resources").string();
    fs::create_directories(root / "out");
    // Nine paths make four entries. "Data/LICENSE" comes up four times: from the assets, from the
    // library, from the assets again, and spelled "Data/./LICENSE". The outside file comes up
    // twice, the second time through three ".." steps that climb from Data to the assets folder,
    // the project and then the root.
    ASSERT_TRUE(BuildSystemWin64::packFiles({builtin + "Shaders/StandardDeferred.shader", A + "Szenen/Übersicht.scene",
                                             A + "Data/LICENSE", L + "Data/LICENSE", A + "Data/LICENSE",
                                             L + "Textures/0a1b.texture", (root / "outside.txt").string(),
                                             A + "Data/../../../outside.txt", A + "Data/./LICENSE"},
                                            archive))
        << console.all();
    const std::vector<std::string> expected = {"Shaders/StandardDeferred.shader", "Szenen/Übersicht.scene",
                                               "Data/LICENSE", "Textures/0a1b.texture"};
    EXPECT_EQ(BuildTest::entryNames(archive), expected);
    // The UTF-8 flag must be set for the one name with a non-ASCII letter and stay clear for the
    // plain ASCII names.
    for (const BuildTest::ZipEntry& entry : BuildTest::zipEntries(archive))
        EXPECT_EQ(entry.utf8(), entry.name == "Szenen/Übersicht.scene") << entry.name;
    std::string report;
    EXPECT_TRUE(BuildTest::unzipTest(archive, &report)) << report;
    EXPECT_EQ(BuildTest::unzipEntry(archive, "Data/LICENSE"), "no extension");
    EXPECT_EQ(BuildTest::unzipEntry(archive, "Textures/0a1b.texture"), std::string(50000, 'z'));
    // The two paths outside the project's folders were refused with a warning each.
    EXPECT_EQ(console.count(1), 2) << console.all();
    EXPECT_TRUE(console.has((root / "outside.txt").string(), 1));
    // Type 2 is an error: paths that are refused cost a warning but do not make packFiles fail.
    EXPECT_EQ(console.count(2), 0);
}

TEST_F(Archive, LinksArePackedOnlyWhenTheyLeadInsideTheProjectAndEachOtherIsWarnedOnce)
{
    // The border for links is the engine's root path. It has to be the project folder and not the
    // assets folder, or the link to Notes, which lies beside the assets, would count as leading
    // outside.
    GX::Engine::getSingleton()->rootPath = (root / "project").string() + "/";
    BuildTest::writeFile(root / "secret.txt", "the machine's own file");
    BuildTest::writeFile(root / "elsewhere" / "a.txt", "outside a");
    BuildTest::writeFile(root / "elsewhere" / "b.txt", "outside b");
    BuildTest::writeFile(L + "Textures/real.texture", "the library's bytes");
    BuildTest::writeFile(root / "project" / "Notes" / "readme.txt", "beside the assets");
    BuildTest::writeFile(A + "plain.txt", "plain");
    fs::create_symlink(root / "secret.txt", A + "leak.txt");
    // A relative target counts from the folder that holds the link, so two steps up from the
    // assets folder reach the scratch root and its secret.txt.
    fs::create_symlink("../../secret.txt", A + "relative.txt");
    fs::create_symlink(root / "elsewhere", A + "External");
    // Creating a link does not check its target. This one resolves to nothing, and is treated like
    // a link to the outside.
    fs::create_symlink(root / "missing.txt", A + "dangling.txt");
    fs::create_symlink(L + "Textures/real.texture", A + "alias.texture");
    fs::create_symlink("../Notes", A + "Notes");
    // A link that leads inside, then out again.
    fs::create_symlink("leak.txt", A + "chain.txt");
    BuildTest::ConsoleCapture console;
    const std::string archive = (root / "a.resources").string();
    // Ten paths make three entries and five warnings: leak.txt is listed twice, and the two
    // External files share one folder link.
    ASSERT_TRUE(BuildSystemWin64::packFiles({A + "plain.txt", A + "leak.txt", A + "relative.txt", A + "External/a.txt",
                                             A + "External/b.txt", A + "dangling.txt", A + "alias.texture",
                                             A + "Notes/readme.txt", A + "chain.txt", A + "leak.txt"},
                                            archive))
        << console.all();
    // An entry carries the name of the link's own place, so the library's texture appears as
    // "alias.texture" and not as "Textures/real.texture".
    EXPECT_EQ(BuildTest::entryNames(archive),
              (std::vector<std::string>{"plain.txt", "alias.texture", "Notes/readme.txt"}));
    EXPECT_EQ(BuildTest::unzipEntry(archive, "alias.texture"), "the library's bytes") << "the target's bytes";
    EXPECT_EQ(BuildTest::unzipEntry(archive, "Notes/readme.txt"), "beside the assets");
    // One warning per link left out, naming it: the folder link once for its two files.
    for (const std::string link : {"leak.txt", "relative.txt", "External", "dangling.txt", "chain.txt"})
        EXPECT_TRUE(console.has("Not packed, a link to outside the project: " + A + link + " (to ", 1))
            << link << "\n" << console.all();
    EXPECT_EQ(console.count(1), 5) << console.all();
    EXPECT_EQ(console.count(2), 0) << console.all();
}

TEST_F(Archive, TheProjectWalkEntersLinksIntoTheProjectButNeverGoesRoundALoop)
{
    GX::Engine::getSingleton()->rootPath = (root / "project").string() + "/";
    BuildTest::writeFile(A + "a.txt", "a");
    BuildTest::writeFile(A + "Sub/b.txt", "b");
    BuildTest::writeFile(L + "cache.bin", "c");
    BuildTest::writeFile(root / "elsewhere" / "x.txt", "x");
    // Followed blindly, this link would give Sub/Back/a.txt, Sub/Back/Sub/Back/a.txt and so on
    // without end.
    fs::create_symlink("..", A + "Sub/Back");     // the assets folder again
    fs::create_symlink("../Library", A + "Lib");  // inside the project
    fs::create_symlink(root / "elsewhere", A + "Out");
    std::vector<std::string> told;
    // The callback gets the path of each link that is left out; its second argument does not
    // matter here.
    GX::ProjectLinks links([&](const std::string& link, const std::string&) { told.push_back(link); });
    std::vector<std::string> files;
    links.listFiles(A, [&](const std::string& file) { files.push_back(file.substr(A.size())); });
    // Directory order is up to the file system, so the names are sorted before they are compared.
    std::sort(files.begin(), files.end());
    // Sub/b.txt and a.txt appear once each although Sub/Back leads to them again, and the
    // library's file is listed under the link's name, Lib.
    EXPECT_EQ(files, (std::vector<std::string>{"Lib/cache.bin", "Sub/b.txt", "a.txt"}));
    EXPECT_EQ(told, std::vector<std::string>{A + "Out"});
    // The question is answered for the whole path, so a plain file is judged by the folder link
    // above it.
    EXPECT_TRUE(links.leadsInside(A + "Lib/cache.bin"));
    EXPECT_FALSE(links.leadsInside(A + "Out/x.txt"));
    EXPECT_FALSE(links.leadsInside(A + "missing.txt")) << "what does not resolve leads nowhere";
}

TEST_F(Archive, EntriesAreDeflatedAndReadBackWhole)
{
    // A fixed seed gives the same bytes on every run, so the size limit at the end cannot pass
    // once and fail the next time.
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
    // The size must hold before the case goes on, because entries[1] is read below.
    ASSERT_EQ(entries.size(), 3u);
    // Method 8 is deflate in the zip format; even the empty file is expected to use it instead of
    // being stored.
    for (const BuildTest::ZipEntry& entry : entries)
        EXPECT_EQ(entry.method, 8) << entry.name;
    // Entries keep the order of the list, so index 1 is text.txt, and size is the length before
    // compression.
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
    // The file changes between the two calls, so the bytes read back tell whether the old entry
    // was kept or replaced.
    BuildTest::writeFile(A + "one.txt", "changed");
    // An entry already in the archive wins over a new file of the same name, just as the first of
    // two equal names wins within one list. Only two.txt is added.
    ASSERT_TRUE(BuildSystemWin64::packFiles({A + "one.txt", A + "two.txt"}, archive));
    EXPECT_EQ(BuildTest::entryNames(archive), (std::vector<std::string>{"one.txt", "two.txt"}));
    EXPECT_EQ(BuildTest::unzipEntry(archive, "one.txt"), "1");

    const std::string none = (root / "none.resources").string();
    // Having nothing to pack counts as success.
    EXPECT_TRUE(BuildSystemWin64::packFiles({}, none));
    EXPECT_FALSE(fs::exists(none));
}

TEST_F(Archive, AnArchiveThatCannotBeWrittenIsReportedAndLeavesNoFile)
{
    BuildTest::writeFile(A + "one.txt", "1");
    BuildTest::ConsoleCapture console;
    // A folder that does not exist.
    const std::string nowhere = (root / "missing" / "a.resources").string();
    // packFiles does not create the archive's folder; it returns false and logs an error with the
    // quoted path.
    EXPECT_FALSE(BuildSystemWin64::packFiles({A + "one.txt"}, nowhere));
    EXPECT_TRUE(console.has("\"" + nowhere + "\"", 2)) << console.all();
    EXPECT_FALSE(fs::exists(nowhere));

    // A listed file that is gone when the archive is written.
    const std::string archive = (root / "a.resources").string();
    // one.txt could be packed, but a single missing file fails the whole call, so no archive with
    // only part of the list remains.
    EXPECT_FALSE(BuildSystemWin64::packFiles({A + "one.txt", A + "gone.txt"}, archive));
    EXPECT_TRUE(console.has(A + "gone.txt", 2)) << console.all();
    // The loop below looks for the archive's name anywhere in a file name, so a temporary file
    // such as "a.resources" with an added ending would be found too.
    EXPECT_FALSE(fs::exists(archive));
    // Nor a half-written file beside it.
    for (const fs::directory_entry& entry : fs::directory_iterator(root))
        EXPECT_EQ(entry.path().filename().string().find("a.resources"), std::string::npos) << entry.path();
}
