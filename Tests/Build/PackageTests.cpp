// Asset packages: the path rule, listing with its collision rules, import
// into a project (skips, links, damaged entries) and export (checked files,
// refused names, links to outside the project), on packages made here with
// libzip and read back with Info-ZIP's unzip; the dialog's check boxes
// through the interface harness.

#include <gtest/gtest.h>

#include <imgui.h>
#include <imgui_internal.h>

#include <platform/FileDialog.h>
#include <platform/Process.h>

#include <zip.h>

#include "BuildTestSupport.h"
#include "Build/DialogAssetExporter.h"
#include "Build/DialogProgress.h"
#include "Core/Engine.h"
#include "EditorUiHarness.h"
#include "Shell/MainWindow.h"
#include "Widgets/TreeNode.h"
#include "Widgets/TreeView.h"

using NorvaEditorTest::UiHarness;
namespace fs = std::filesystem;

namespace
{
    // Runs the package dialog on archives made on the spot and then checks the files on disk, the
    // captured console lines and the dialog's own state. makePackage turns a list of Entry into a
    // zip file; the Packages fixture points the Engine singleton at a scratch project and restores
    // it afterwards. A typical test creates files or a package, calls list or listAssets, changes
    // check marks through row, and then calls importPackage or exportPackage. PackageDialog adds a
    // drawn window, so that its tests reach the same steps by mouse clicks.
    struct Entry
    {
        std::string name;  // ending in "/": a folder entry
        std::string bytes;
    };

    // A zip file holding the entries under their names as given.
    void makePackage(const fs::path& path, const std::vector<Entry>& entries)
    {
        int code = 0;
        zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
        // A failed ASSERT returns from makePackage but does not end the test that called it.
        ASSERT_NE(archive, nullptr);
        for (const Entry& entry : entries)
        {
            if (!entry.name.empty() && entry.name.back() == '/')
            {
                ASSERT_GE(zip_dir_add(archive, entry.name.c_str(), ZIP_FL_ENC_UTF_8), 0);
                continue;
            }
            // The final 0 leaves the bytes with the caller: libzip reads them in zip_close, so the
            // entries must stay alive and unchanged until then.
            zip_source_t* source = zip_source_buffer(archive, entry.bytes.data(), entry.bytes.size(), 0);
            ASSERT_GE(zip_file_add(archive, entry.name.c_str(), source, ZIP_FL_ENC_UTF_8), 0);
        }
        // The file is written here and not by the add calls, so a bad source may show up only in
        // this result.
        ASSERT_EQ(zip_close(archive), 0);
    }

    // The dialog, the console capture and the rescan count are new for each test, as googletest
    // makes a fresh fixture object. The Engine paths, the beforeCreate hook and the file dialog
    // handler outlive it, so TearDown has to put them back.
    class Packages : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            root = BuildTest::scratchFolder("package");
            assets = root / "Project" / "Assets";
            fs::create_directories(assets);
            GX::Engine& engine = *GX::Engine::getSingleton();
            savedAssets = engine.assetsPath;
            savedRoot = engine.rootPath;
            // The paths in the singleton are given with a trailing slash throughout these tests; a
            // test that redirects them has to add it too.
            engine.assetsPath = assets.string() + "/";
            // Takes the place of the asset browser's rescan, so a test can tell whether an import
            // ran to its end.
            dialog.rescanAssets = [this] { ++rescans; };
        }
        void TearDown() override
        {
            // Tests set hooks that capture their local variables by reference; left in place,
            // these would dangle in the next test.
            GX::DialogAssetExporter::beforeCreate = nullptr;
            GX::MainWindow::clearDeferredActions();
            platform::setFileDialogHandler({});
            GX::Engine::getSingleton()->assetsPath = savedAssets;
            GX::Engine::getSingleton()->rootPath = savedRoot;
            // remove_all deletes a symbolic link itself and not what it points to.
            fs::remove_all(root);
        }

        // Lists the package as the import branch of `show` does once a file was chosen.
        void list(const fs::path& package)
        {
            dialog.mode = GX::DialogAssetExporter::Mode::Import;
            // Rows and entries of an earlier listing are dropped first, since several tests list
            // more than once.
            dialog.tree->clear();
            dialog.entries.clear();
            // Set before listing, because listPackage hides the dialog when it refuses a package,
            // and the tests read that from this flag.
            dialog.visible = true;
            dialog.listPackage(package.string());
        }

        // The export tree: rows for every file and folder below the assets folder, as the asset browser has them.
        void listAssets()
        {
            GX::TreeView source;
            std::function<void(const fs::path&, GX::TreeNode*)> add = [&](const fs::path& folder, GX::TreeNode* parent) {
                std::vector<fs::path> children;
                for (const auto& item : fs::directory_iterator(folder))
                    children.push_back(item.path());
                // The order of directory_iterator is unspecified; sorting makes the order of rows,
                // and with it the expected entry lists, the same on each run.
                std::sort(children.begin(), children.end());
                for (const fs::path& child : children)
                {
                    auto* node = new GX::TreeNode(&source);
                    node->name = node->alias = child.filename().string();
                    parent->addChild(node);
                    // is_directory follows links, so a linked folder gets rows for its contents as
                    // well. The export test for links depends on this.
                    if (fs::is_directory(child))
                        add(child, node);
                }
            };
            add(assets, source.root);
            dialog.mode = GX::DialogAssetExporter::Mode::Export;
            // Listing again gives new, checked rows, so check marks changed before the call are
            // lost.
            dialog.tree->clear();
            dialog.visible = true;
            dialog.copyTree(source.root, dialog.tree->root);
        }

        // The path is relative to the assets folder, with "/" between its parts; the result is
        // null when no row matches. Look a row up again after a new listing, which clears the
        // tree.
        GX::TreeNode* row(const std::string& path) { return GX::TreeView::findNodeByPath(path, dialog.tree->root); }

        // Its has and count take a level: in the messages expected here 0 goes with plain reports,
        // 1 with warnings and 2 with errors.
        BuildTest::ConsoleCapture console;
        GX::DialogAssetExporter dialog;
        fs::path root, assets;
        std::string savedAssets, savedRoot;
        int rescans = 0;
    };
}

TEST(PackagePaths, OnlyPlainRelativeNamesWithoutDeviceNamesAreValid)
{
    // A device name is compared up to the first dot and without regard to case: "con.backup.txt"
    // is refused as "con", while "prn2.txt" and "COM10.txt" pass because the part before the dot
    // is longer than the device name. A part ending in a dot or a space is refused even in the
    // middle of a path.
    const std::vector<std::pair<std::string, bool>> cases = {
        {"Con.txt", false},     {"con.backup.txt", false}, {"LPT1", false},          {"a./b", false},
        {"a /b", false},        {"a//b", false},           {"/a", false},            {"C:/a", false},
        {"a\\b", false},        {"", false},               {"a/", false},            {"..", false},
        {"a/./b", false},       {"a?b", false},            {"x\x01y", false},        {"a/NUL", false},
        {"b<c", false},         {"pipe|d", false},         {"COM0.txt", true},       {"COM10.txt", true},
        {"Models/Hero.fbx", true}, {"prn2.txt", true},     {"Textures/.hidden", true},
    };
    for (const auto& [path, valid] : cases)
        EXPECT_EQ(GX::validPackagePath(path), valid) << path;
    // Backslashes become slashes and the closing separator goes, so a folder entry can no longer
    // be told from a file by its normalized name.
    EXPECT_EQ(GX::normalizePackageEntryName("a\\b\\"), "a/b");
}

TEST_F(Packages, ListingRefusesCollidingAndEscapingNamesAndWritesNothing)
{
    struct Case
    {
        std::vector<Entry> entries;
        std::string refused;  // empty: the listing is accepted
    };
    // Names collide without regard to case, and the later entry is the one reported. A file cannot
    // also serve as a folder, whichever comes first: "a/b" then "a/b/c" refuses "a/b/c", the
    // reverse order refuses "a/b". A folder entry "a/" before "a/b" is no collision. Backslashes
    // are converted before the check, hence "../evil" for "..\\evil".
    const std::vector<Case> cases = {
        {{{"Models/Hero.fbx", "a"}, {"models/hero.FBX", "b"}}, "models/hero.FBX"},
        {{{"a/b", "1"}, {"a/b/c", "2"}}, "a/b/c"},
        {{{"a/b/c", "1"}, {"a/b", "2"}}, "a/b"},
        {{{"a/", ""}, {"a/b", "2"}}, ""},
        {{{"../evil.txt", "x"}}, "../evil.txt"},
        {{{"a/../../evil", "x"}}, "a/../../evil"},
        {{{"/etc/evil", "x"}}, "/etc/evil"},
        {{{"C:/evil", "x"}}, "C:/evil"},
        {{{"..\\evil", "x"}}, "../evil"},
        {{{"NUL", "x"}}, "NUL"},
    };
    int index = 0;
    for (const Case& c : cases)
    {
        const fs::path package = root / ("case" + std::to_string(index++) + ".package");
        makePackage(package, c.entries);
        // An empty assets folder for each case, so that a file from an earlier one cannot count as
        // existing.
        fs::remove_all(assets);
        fs::create_directories(assets);
        console.lines.clear();
        list(package);
        if (c.refused.empty())
        {
            EXPECT_TRUE(dialog.visible);
            EXPECT_EQ(console.count(2), 0) << console.all();
            // The package has two entries, but the folder entry "a/" is not kept, which leaves
            // "a/b".
            EXPECT_EQ(dialog.entries.size(), 1u);
            ASSERT_NE(row("a/b"), nullptr);
            EXPECT_TRUE(row("a/b")->showCheckbox);
        }
        else
        {
            EXPECT_FALSE(dialog.visible) << c.refused;
            EXPECT_TRUE(console.has("Invalid or duplicate package path: " + c.refused, 2)) << console.all();
        }
        // Importing whatever was listed writes nothing outside the assets folder.
        dialog.importPackage();
        // The accepted case proves that importPackage does write here, so the absence of files in
        // the refused cases means something.
        if (c.refused.empty())
            EXPECT_EQ(BuildTest::readFile(assets / "a" / "b"), "2");
    }
    EXPECT_FALSE(fs::exists(root / "evil.txt"));
    // Seen from Project/Assets, "../evil.txt" would end up here.
    EXPECT_FALSE(fs::exists(root / "Project" / "evil.txt"));
    EXPECT_FALSE(fs::exists(root / "evil"));
    EXPECT_FALSE(fs::exists("/etc/evil"));
}

TEST_F(Packages, AFileThatIsNoArchiveLeavesTheDialogOpenAndEmpty)
{
    BuildTest::writeFile(root / "not.package", "plain text, not a zip file");
    // A value from before, to show that a failed opening does not replace it.
    dialog.packagePath = "earlier.package";
    list(root / "not.package");
    EXPECT_TRUE(dialog.visible);
    EXPECT_TRUE(dialog.tree->root->children.empty());
    EXPECT_EQ(dialog.packagePath, "earlier.package");
    ASSERT_EQ(console.count(2), 1);
    // rfind with position 0 tests for a prefix. The size check after it makes sure that a reason
    // follows the prefix.
    EXPECT_EQ(console.lines[0].text.rfind("Failed to open package: ", 0), 0u);
    EXPECT_GT(console.lines[0].text.size(), std::string("Failed to open package: ").size());
}

TEST_F(Packages, ImportSkipsExistingFilesUntouchedAndReportsTheCounts)
{
    const fs::path package = root / "three.package";
    makePackage(package, {{"Models/Hero.fbx", "hero"}, {"Textures/Wood.png", "wood"}, {"Readme.txt", "readme"}});
    // Other bytes than the package holds, so that overwriting would be noticed.
    BuildTest::writeFile(assets / "Textures" / "Wood.png", "my own wood");
    list(package);
    ASSERT_TRUE(dialog.visible);
    // The present file has no check box and stays checked.
    EXPECT_FALSE(row("Textures/Wood.png")->showCheckbox);
    EXPECT_TRUE(row("Textures/Wood.png")->checked);
    EXPECT_TRUE(row("Models/Hero.fbx")->showCheckbox);

    dialog.importPackage();
    // Of three entries Hero.fbx and Readme.txt are new and Wood.png exists: 2 imported, 1 skipped.
    EXPECT_TRUE(console.has("Package import complete: 2 imported, 1 existing files skipped.", 0)) << console.all();
    EXPECT_EQ(BuildTest::readFile(assets / "Textures" / "Wood.png"), "my own wood");
    EXPECT_EQ(BuildTest::readFile(assets / "Models" / "Hero.fbx"), "hero");
    EXPECT_EQ(BuildTest::readFile(assets / "Readme.txt"), "readme");
    EXPECT_EQ(rescans, 1);
    EXPECT_FALSE(dialog.visible);
    EXPECT_FALSE(dialog.progress->isVisible());

    // Everything present now: nothing imported, and the rescan still runs.
    console.lines.clear();
    list(package);
    dialog.importPackage();
    EXPECT_TRUE(console.has("Package import complete: 0 imported, 3 existing files skipped.", 0)) << console.all();
    EXPECT_EQ(rescans, 2);
}

TEST_F(Packages, AnUncheckedEntryIsNotImported)
{
    const fs::path package = root / "two.package";
    makePackage(package, {{"Keep/A.txt", "a"}, {"Keep/B.txt", "b"}});
    list(package);
    // Has to follow the listing, which creates the row as checked.
    row("Keep/B.txt")->checked = false;
    dialog.importPackage();
    EXPECT_TRUE(fs::exists(assets / "Keep" / "A.txt"));
    EXPECT_FALSE(fs::exists(assets / "Keep" / "B.txt"));
    // The unchecked entry appears in neither number: two entries, 1 imported and 0 skipped.
    EXPECT_TRUE(console.has("Package import complete: 1 imported, 0 existing files skipped.", 0)) << console.all();
}

TEST_F(Packages, AParentFolderThatIsALinkStopsTheImportEvenWhenSwappedInAfterTheCheck)
{
    const fs::path outside = root / "Outside";
    fs::create_directories(outside);
    const fs::path package = root / "linked.package";
    // The order matters: the entry below the link comes first, so the missing Other folder shows
    // that the import stops there and does not go on with the next entry.
    makePackage(package, {{"Linked/evil.txt", "evil"}, {"Other/fine.txt", "fine"}});

    // A link already there.
    fs::create_directory_symlink(outside, assets / "Linked");
    list(package);
    dialog.importPackage();
    EXPECT_TRUE(console.has("Package import stopped after 0 files: Redirected asset directory: Linked/evil.txt", 2))
        << console.all();
    EXPECT_FALSE(fs::exists(outside / "evil.txt"));
    EXPECT_FALSE(fs::exists(assets / "Other"));
    EXPECT_EQ(rescans, 0);

    // A real folder at the check, swapped for a link before anything is created.
    fs::remove(assets / "Linked");
    fs::create_directories(assets / "Linked");
    console.lines.clear();
    list(package);
    // The hook gets the entry's path between the check of its parent folders and the creation of
    // the file, the moment at which a check made only once would be out of date.
    GX::DialogAssetExporter::beforeCreate = [&](const std::string& path) {
        if (path != "Linked/evil.txt")
            return;
        // Works because the folder is still empty; fs::remove throws for a folder with contents.
        fs::remove(assets / "Linked");
        fs::create_directory_symlink(outside, assets / "Linked");
    };
    dialog.importPackage();
    EXPECT_TRUE(console.has("Package import stopped after 0 files: Redirected asset directory: Linked/evil.txt", 2))
        << console.all();
    // Stricter than looking for evil.txt: a temporary file left behind the link would fail this
    // too.
    EXPECT_TRUE(fs::is_empty(outside));
    EXPECT_EQ(rescans, 0);
}

TEST_F(Packages, AnEntryLongerThanItsRecordedSizeStopsTheImportWithoutAPartialFile)
{
    const fs::path package = root / "crafted.package";
    // libzip records the true size, 5000, which the code below then lowers to 100 in the finished
    // file.
    makePackage(package, {{"Good.txt", "good"}, {"Big.bin", std::string(5000, 'z')}});
    // Both headers of Big.bin claim 100 bytes.
    std::string bytes = BuildTest::readFile(package);
    // Zip headers store numbers with the low byte first: 100 becomes the bytes 64 00 00 00 in
    // hexadecimal.
    auto patch = [&](std::size_t at, std::uint32_t value) {
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = char((value >> (8 * i)) & 0xff);
    };
    int patched = 0;
    // The name stands once in the entry's local header and once in the central directory. The step
    // of 7 is the length of "Big.bin".
    for (std::size_t at = 0; (at = bytes.find("Big.bin", at)) != std::string::npos; at += 7)
    {
        // In a local header the name follows 30 fixed bytes and the uncompressed size is at offset
        // 22; in a central record these are 46 and 24. Testing the position first keeps the
        // unsigned subtraction from wrapping around.
        if (at >= 30 && bytes.compare(at - 30, 4, std::string("PK\x03\x04", 4)) == 0)
            patch(at - 30 + 22, 100), ++patched;
        else if (at >= 46 && bytes.compare(at - 46, 4, std::string("PK\x01\x02", 4)) == 0)
            patch(at - 46 + 24, 100), ++patched;
    }
    // Both copies have to agree, or the test would exercise a mismatch between headers and not a
    // wrong size.
    ASSERT_EQ(patched, 2);
    BuildTest::writeFile(package, bytes);

    list(package);
    ASSERT_EQ(dialog.entries.size(), 2u);
    dialog.importPackage();
    // Either message will do, as it depends on whether the size check or the inflating notices
    // first. "After 1 files" counts Good.txt.
    const bool sized = console.has("Package import stopped after 1 files: Invalid uncompressed size: Big.bin", 2);
    const bool inflate = console.has("Package import stopped after 1 files: Cannot decompress Big.bin", 2);
    EXPECT_TRUE(sized || inflate) << console.all();
    EXPECT_FALSE(fs::exists(assets / "Big.bin"));
    // An import that stops keeps the files finished before; only the entry that failed leaves
    // nothing.
    EXPECT_EQ(BuildTest::readFile(assets / "Good.txt"), "good");
    EXPECT_EQ(rescans, 0);
}

TEST_F(Packages, ExportWritesTheCheckedFilesUnderRelativeNamesWithoutFolders)
{
    BuildTest::writeFile(assets / "Models" / "Hero.fbx", "hero");
    // The bytes c3 a9 are one accented letter in UTF-8, which makes this the name outside ASCII.
    BuildTest::writeFile(assets / "Models" / "H\xc3\xa9ros.fbx", "heros");
    BuildTest::writeFile(assets / "Models" / "Skip.fbx", "skip");
    BuildTest::writeFile(assets / "Scenes" / "Main.scene", "scene");
    listAssets();
    row("Models/Skip.fbx")->checked = false;
    // A checked file below an unchecked folder still goes in.
    row("Scenes")->checked = false;

    const fs::path package = root / "mypack.package";
    dialog.exportPackage(package.string());
    EXPECT_TRUE(console.has("Assets successfully exported!", 0)) << console.all();
    EXPECT_FALSE(dialog.visible);
    EXPECT_FALSE(dialog.progress->isVisible());
    // The rows were sorted by bytes, so "Hero" (65 hexadecimal for its "e") comes before the name
    // with c3. That puts the accented name at index 1 for the check of the flag.
    EXPECT_EQ(BuildTest::entryNames(package),
              (std::vector<std::string>{"Models/Hero.fbx", "Models/H\xc3\xa9ros.fbx", "Scenes/Main.scene"}));
    // A name beyond ASCII carries the UTF-8 flag.
    EXPECT_TRUE(BuildTest::zipEntries(package)[1].utf8());
    EXPECT_TRUE(BuildTest::unzipTest(package));
    EXPECT_EQ(BuildTest::unzipEntry(package, "Models/Hero.fbx"), "hero");

    // An upper-case extension is a package too.
    console.lines.clear();
    // The export above hid the dialog but left its rows and check marks, so the same files can be
    // exported again without a new listing.
    dialog.exportPackage((root / "mypack.PACKAGE").string());
    EXPECT_TRUE(console.has("Assets successfully exported!", 0)) << console.all();
    EXPECT_TRUE(fs::exists(root / "mypack.PACKAGE"));
}

TEST_F(Packages, ExportTakesALinkOnlyWhenItLeadsInsideTheProject)
{
    // The fixture sets only assetsPath; this test needs the project's root as well, since links
    // are judged by whether they leave the project.
    GX::Engine::getSingleton()->rootPath = (root / "Project").string() + "/";
    BuildTest::writeFile(root / "hostname", "the machine's name");
    BuildTest::writeFile(root / "elsewhere" / "x.txt", "outside");
    BuildTest::writeFile(assets / "Real" / "rock.txt", "rock");
    fs::create_symlink(root / "hostname", assets / "leak.txt");
    fs::create_symlink(root / "elsewhere", assets / "Shared");
    // A relative target is resolved from the folder of the link, so this leads to
    // Assets/Real/rock.txt.
    fs::create_symlink("Real/rock.txt", assets / "alias.txt");
    listAssets();
    ASSERT_NE(row("Shared/x.txt"), nullptr) << "the asset browser lists what a folder link holds";

    const fs::path package = root / "links.package";
    dialog.exportPackage(package.string());
    ASSERT_TRUE(console.has("Assets successfully exported!", 0)) << console.all();
    // The link inside the project is packed as an entry of its own under the link's name, next to
    // the file it points to.
    EXPECT_EQ(BuildTest::entryNames(package), (std::vector<std::string>{"Real/rock.txt", "alias.txt"}));
    EXPECT_EQ(BuildTest::unzipEntry(package, "alias.txt"), "rock") << "the target's bytes";
    const std::string hostname = (root / "hostname").string();
    EXPECT_TRUE(console.has("Not exported, a link to outside the project: leak.txt (to " + hostname + ")", 1))
        << console.all();
    EXPECT_TRUE(console.has("Not exported, a link to outside the project: Shared (to ", 1)) << console.all();
    // One warning for leak.txt and one for Shared; the file x.txt below Shared adds no third.
    EXPECT_EQ(console.count(1), 2) << console.all();

    // Only such links checked: nothing is left to export.
    for (GX::TreeNode* top : dialog.tree->root->children)
        dialog.setCheckedRecursive(top, top->name == "leak.txt");
    console.lines.clear();
    dialog.exportPackage((root / "none.package").string());
    // Links that are left out do not count as files, so the result is the same as with nothing
    // checked.
    EXPECT_TRUE(console.has("Error exporting package. No files specified", 2)) << console.all();
    EXPECT_FALSE(fs::exists(root / "none.package"));
}

TEST_F(Packages, ExportOverAValidPackageLeavesOnlyTheNewEntries)
{
    const fs::path package = root / "over.package";
    makePackage(package, {{"Old/Gone.txt", "old"}, {"Kept.txt", "the old bytes"}, {"Folder/", ""}});
    // Three names show that entryNames reports folder entries too, so a leftover "Folder/" would
    // be seen in the list after the export.
    ASSERT_EQ(BuildTest::entryNames(package).size(), 3u);
    BuildTest::writeFile(assets / "Kept.txt", "the new bytes");
    BuildTest::writeFile(assets / "New" / "Fresh.txt", "fresh");
    listAssets();

    dialog.exportPackage(package.string());
    ASSERT_TRUE(console.has("Assets successfully exported!", 0)) << console.all();
    // The export replaces the archive and does not merge into it: Old/Gone.txt is gone and
    // Kept.txt appears once.
    EXPECT_EQ(BuildTest::entryNames(package), (std::vector<std::string>{"Kept.txt", "New/Fresh.txt"}));
    EXPECT_EQ(BuildTest::unzipEntry(package, "Kept.txt"), "the new bytes");
    EXPECT_TRUE(BuildTest::unzipTest(package));
}

TEST_F(Packages, RefusedAndFailedExportsLeaveNoFileOrTheOldOneAsItWas)
{
    BuildTest::writeFile(assets / "A.txt", "a");
    BuildTest::writeFile(assets / "B.txt", "b");
    listAssets();

    dialog.exportPackage((root / "x.zip").string());
    // The extension is refused before a file is created, although there are checked files to
    // export.
    EXPECT_TRUE(console.has("Error exporting package. Can not write to file of unsupported package format (.zip)", 2));
    EXPECT_FALSE(fs::exists(root / "x.zip"));

    for (GX::TreeNode* top : dialog.tree->root->children)
        dialog.setCheckedRecursive(top, false);
    dialog.exportPackage((root / "none.package").string());
    EXPECT_TRUE(console.has("Error exporting package. No files specified", 2));
    EXPECT_FALSE(fs::exists(root / "none.package"));
    EXPECT_FALSE(dialog.progress->isVisible());

    // A checked file whose name no package may hold fails the export; the package already there stays.
    BuildTest::writeFile(assets / "What?.txt", "?");
    // Listed again to get a row for the new file; this also checks A.txt and B.txt again, which
    // were unchecked above.
    listAssets();
    // The content need not be a valid archive, as it is only compared with what is there after the
    // failed export.
    BuildTest::writeFile(root / "old.package", "the old package");
    console.lines.clear();
    dialog.exportPackage((root / "old.package").string());
    EXPECT_TRUE(console.has("Cannot export invalid package path: What?.txt", 2)) << console.all();
    // One bad name fails the whole export, even with valid files checked, and the existing file is
    // not touched.
    EXPECT_EQ(BuildTest::readFile(root / "old.package"), "the old package");
    EXPECT_FALSE(dialog.progress->isVisible());
}

TEST_F(Packages, AModelWithItsTexturesTravelsIntoAnEmptyProjectByteForByte)
{
    const fs::path model = "/usr/share/assimp/models/glTF2/BoxTextured-glTF";
    if (!fs::exists(model))
        GTEST_SKIP() << "assimp-testmodels is not installed";
    fs::create_directories(assets / "Models");
    fs::copy(model, assets / "Models" / "Box", fs::copy_options::recursive);
    listAssets();
    const fs::path package = root / "box.package";
    dialog.exportPackage(package.string());
    ASSERT_TRUE(console.has("Assets successfully exported!", 0)) << console.all();

    const fs::path second = root / "Second" / "Assets";
    fs::create_directories(second);
    // Redirected before listing, because the listing already compares the entries with the files
    // in the assets folder. Otherwise all of them would count as existing.
    GX::Engine::getSingleton()->assetsPath = second.string() + "/";
    list(package);
    dialog.importPackage();
    EXPECT_TRUE(console.has("Package import complete: 3 imported, 0 existing files skipped.", 0)) << console.all();
    for (const auto& item : fs::directory_iterator(model))
    {
        const fs::path copy = second / "Models" / "Box" / item.path().filename();
        ASSERT_TRUE(fs::exists(copy)) << copy;
        // cmp exits with 0 only when both files have the same bytes.
        const platform::ProcessResult cmp = platform::runProcess("/usr/bin/cmp", {item.path().string(), copy.string()});
        EXPECT_EQ(cmp.exitCode, 0) << copy;
    }
}

namespace
{
    // The dialog drawn by the harness, as the main window draws it.
    class PackageDialog : public Packages
    {
    protected:
        // The harness calls the returned function once for each frame it draws.
        NorvaEditorTest::Draw draw()
        {
            return [this] { dialog.update(); };
        }
        ImGuiWindow* window(const char* title)
        {
            ImGuiWindow* found = ImGui::FindWindowByName(title);
            // ImGui keeps a window's record after it was last drawn, so finding it by name is not
            // enough: a window that is no longer drawn gives null here.
            return found && found->WasActive ? found : nullptr;
        }
        // A point on the check box left of a row.
        ImVec2 box(GX::TreeNode* node)
        {
            // The check box lies outside the row's rectangle, so the point is 10 pixels left of
            // its edge. The row has to be drawn, with its parent folders expanded.
            const NorvaEditorTest::Rect rect = UiHarness::rowRect(*dialog.tree, node);
            return ImVec2(rect.minX - 10.0f, rect.center().y);
        }
        UiHarness ui{1280, 800};
    };
}

TEST_F(PackageDialog, CheckBoxesFollowFoldersAndParentsAndTheTopBoxClearsAll)
{
    BuildTest::writeFile(assets / "Models" / "Hero.fbx", "hero");
    BuildTest::writeFile(assets / "Models" / "Deep" / "Rock.fbx", "rock");
    BuildTest::writeFile(assets / "Notes.txt", "notes");
    listAssets();
    for (const char* folder : {"Models", "Models/Deep"})
        row(folder)->expanded = true;
    // Two frames, because window relies on WasActive, which ImGui takes from the frame before;
    // after a single frame a new window would still give null.
    ui.frames(2, draw());
    ImGuiWindow* exportWindow = window("Export Assets");
    ASSERT_NE(exportWindow, nullptr);
    EXPECT_EQ(exportWindow->Size.x, 300.0f);
    EXPECT_EQ(exportWindow->Size.y, 500.0f);

    // Unchecking a folder unchecks everything below it.
    ui.click(box(row("Models")), draw());
    EXPECT_FALSE(row("Models")->checked);
    EXPECT_FALSE(row("Models/Hero.fbx")->checked);
    EXPECT_FALSE(row("Models/Deep/Rock.fbx")->checked);
    EXPECT_TRUE(row("Notes.txt")->checked);
    // Checking a row checks its parents.
    ui.click(box(row("Models/Deep/Rock.fbx")), draw());
    // Checking goes upwards to the parents but not sideways: Hero.fbx, unchecked with its folder,
    // stays so.
    EXPECT_TRUE(row("Models/Deep")->checked);
    EXPECT_TRUE(row("Models")->checked);
    EXPECT_FALSE(row("Models/Hero.fbx")->checked);
    std::vector<std::string> files;
    dialog.collectCheckedFiles(files, dialog.tree->root);
    // Checked folders are passed through but not listed themselves, so "Models" is absent although
    // it is checked.
    EXPECT_EQ(files, (std::vector<std::string>{"Models/Deep/Rock.fbx", "Notes.txt"}));

    // The top box clears every row; Export then reports no files and writes none.
    const ImVec2 top(exportWindow->DC.CursorStartPos.x + 8.0f,
                     exportWindow->DC.CursorStartPos.y + ImGui::GetFrameHeight() * 0.5f);
    ui.click(top, draw());
    EXPECT_FALSE(dialog.checkAll);
    EXPECT_FALSE(row("Notes.txt")->checked);
    EXPECT_FALSE(row("Models/Deep/Rock.fbx")->checked);

    std::vector<platform::FileDialogKind> asked;
    // Answers in place of the system's dialog, so the click below returns at once; the recorded
    // kinds show how often it was asked.
    platform::setFileDialogHandler([&](const platform::FileDialogRequest& request) {
        asked.push_back(request.kind);
        EXPECT_EQ(request.fileTypes, (std::vector<std::pair<std::string, std::string>>{{"Package files", "*.package"}}));
        platform::FileDialogResult result;
        result.chosen = true;
        result.path = (root / "mypack").string();
        return result;
    });
    ui.frames(1, draw());
    exportWindow = window("Export Assets");
    // There is no lookup for the button, so its place is worked out from the last line drawn: 12
    // pixels left of the line's end and half its height down. A new item after the button on that
    // line would move the click elsewhere.
    const ImVec2 button(exportWindow->DC.CursorPosPrevLine.x - 12.0f,
                        exportWindow->DC.CursorPosPrevLine.y + exportWindow->DC.PrevLineSize.y * 0.5f);
    ui.click(button, draw());
    ui.frame(draw());
    EXPECT_EQ(asked, std::vector<platform::FileDialogKind>{platform::FileDialogKind::Save});
    EXPECT_TRUE(console.has("Error exporting package. No files specified", 2)) << console.all();
    EXPECT_FALSE(fs::exists(root / "mypack.package"));
    // The dialog closes even though there was nothing to export.
    EXPECT_FALSE(dialog.visible);
}

TEST_F(PackageDialog, ImportModeAsksForAPackageListsItAndTheButtonExtracts)
{
    const fs::path package = root / "two.package";
    makePackage(package, {{"Sounds/Hit.wav", "hit"}, {"Sounds/Miss.wav", "miss"}});
    // The handler captures this by reference, so giving it a new value later changes the next
    // answer without installing another handler.
    std::string chosen = (root / "missing.package").string();
    platform::setFileDialogHandler([&](const platform::FileDialogRequest& request) {
        EXPECT_EQ(request.kind, platform::FileDialogKind::Open);
        platform::FileDialogResult result;
        result.chosen = true;
        result.path = chosen;
        return result;
    });
    // A chosen path with no file behind it leaves the dialog closed.
    dialog.show(GX::DialogAssetExporter::Mode::Import);
    EXPECT_FALSE(dialog.visible);

    chosen = package.string();
    dialog.show(GX::DialogAssetExporter::Mode::Import);
    ASSERT_TRUE(dialog.visible);
    EXPECT_EQ(dialog.packagePath, package.string());
    // Rows below a closed folder are not drawn, and the click on Miss.wav needs the place of its
    // row.
    row("Sounds")->expanded = true;
    ui.frames(2, draw());
    ImGuiWindow* importWindow = window("Import Assets");
    ASSERT_NE(importWindow, nullptr);
    ui.click(box(row("Sounds/Miss.wav")), draw());
    EXPECT_FALSE(row("Sounds/Miss.wav")->checked);
    importWindow = window("Import Assets");
    const ImVec2 button(importWindow->DC.CursorPosPrevLine.x - 12.0f,
                        importWindow->DC.CursorPosPrevLine.y + importWindow->DC.PrevLineSize.y * 0.5f);
    ui.click(button, draw());
    ui.frame(draw());
    // Miss.wav was unchecked by the click, so one of the two entries is imported and none is
    // counted as skipped.
    EXPECT_TRUE(console.has("Package import complete: 1 imported, 0 existing files skipped.", 0)) << console.all();
    EXPECT_EQ(BuildTest::readFile(assets / "Sounds" / "Hit.wav"), "hit");
    EXPECT_FALSE(fs::exists(assets / "Sounds" / "Miss.wav"));
}
