// Files dropped from outside onto the asset browser, copied into the folder
// that claimed them: copies never overwrite, folders and files already in the
// project are refused, unclaimed drops and gone folders are logged; and the
// inside test by path components.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include "CapturedLog.h"
#include "ScratchProject.h"
#include "Windows/AssetsImport.h"

namespace
{
    namespace fs = std::filesystem;

    // Fixture for the import tests. SetUp rebuilds a project with Assets/Textures and a separate
    // source folder outside it, and TearDown removes the source folder again. b.png exists on both
    // sides with different contents, and the collision check depends on that.
    class DropImportTest : public ::testing::Test, public testsupport::CapturedLog
    {
    protected:
        // The process id keeps parallel runs of the test program apart. Tests within one process
        // reuse the same two paths, so SetUp has to rebuild what it needs.
        fs::path root = fs::temp_directory_path() / ("norva_drop_import_" + std::to_string(getpid()));
        fs::path outside = fs::temp_directory_path() / ("norva_drop_source_" + std::to_string(getpid()));
        std::optional<TestSupport::ScratchProject> project;

        void SetUp() override
        {
            captureLog();
            project.emplace(root, (root / "Builtin").string() + "/");
            fs::create_directories(root / "Assets" / "Textures");
            // Leftovers of a run that never reached TearDown go first; removing a path that does
            // not exist is no error.
            fs::remove_all(outside);
            fs::create_directories(outside / "Folder");
            // Each source file holds its own name as text, so reading a copy tells which file it
            // came from.
            for (const char* name : {"a.png", "b.png", "c.png"})
                std::ofstream(outside / name) << name;
            std::ofstream(root / "Assets" / "Textures" / "b.png") << "already here";
        }

        void TearDown() override
        {
            project.reset();
            fs::remove_all(outside);
            GX::Debug::clearListeners();
        }

        // Builds a drop as the browser hands it over once a folder has claimed it, so the import
        // can be tested without drawing a panel. The folder is written relative to Assets.
        static GX::AssetsWindow::DroppedFile claimed(const fs::path& path, const std::string& folder)
        {
            GX::AssetsWindow::DroppedFile file;
            file.path = path.string();
            file.claimed = true;
            file.targetFolder = folder;
            return file;
        }

        std::string read(const fs::path& file) const
        {
            // A file that cannot be opened reads as an empty string, so a missing copy fails the
            // comparison with its expected text instead of throwing.
            std::ifstream in(file);
            return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        }
    };
}

TEST_F(DropImportTest, CopiesNeverOverwriteAndEachOutcomeIsLogged)
{
    const std::vector<GX::AssetsWindow::DroppedFile> files = {
        claimed(outside / "a.png", "Textures"), claimed(outside / "b.png", "Textures"),
        claimed(outside / "c.png", "Textures")};
    // The call still returns true although b.png is refused: one skipped file neither fails the
    // batch nor stops c.png after it from being copied.
    EXPECT_TRUE(GX::importDroppedFiles(files, project->assetsFolder));
    EXPECT_EQ(read(root / "Assets" / "Textures" / "a.png"), "a.png");
    EXPECT_EQ(read(root / "Assets" / "Textures" / "b.png"), "already here") << "never overwritten";
    EXPECT_EQ(read(root / "Assets" / "Textures" / "c.png"), "c.png");
    EXPECT_TRUE(logged("Imported: " + (outside / "a.png").string() + " -> Textures", GX::Debug::Info));
    int skipped = 0;
    // The tail of this message is the system's own wording, so the line is matched by its start
    // and by the word copy_file. With position 0, rfind can match nowhere but at the beginning of
    // the text.
    for (const auto& line : log)
        skipped += line.type == GX::Debug::Warning &&
                   line.text.rfind("Asset import skipped: " + (outside / "b.png").string() + " - ", 0) == 0 &&
                   line.text.find("copy_file") != std::string::npos;
    EXPECT_EQ(skipped, 1);
}

TEST_F(DropImportTest, RefusedDrops)
{
    // The link lies outside the project but leads to a file inside it. It must be refused like the
    // file itself, so comparing the dropped path as written would not be enough.
    fs::create_symlink(root / "Assets" / "Textures" / "b.png", outside / "link.png");
    GX::AssetsWindow::DroppedFile unclaimed;
    unclaimed.path = (outside / "a.png").string();
    struct Case
    {
        GX::AssetsWindow::DroppedFile file;
        std::string message;
    };
    // Each case has one thing wrong with it: a folder, a missing file, a file of the project, a
    // link to one, a target that does not exist, and a target that climbs out of Assets.
    const std::vector<Case> cases = {
        {claimed(outside / "Folder", ""), "Drop files only; directory import is not supported"},
        {claimed(outside / "missing.png", ""), "Drop files only; directory import is not supported"},
        {claimed(root / "Assets" / "Textures" / "b.png", ""),
         "Use internal asset drag-and-drop for files already in this project"},
        {claimed(outside / "link.png", ""), "Use internal asset drag-and-drop for files already in this project"},
        {claimed(outside / "a.png", "Gone"), "Target folder no longer exists"},
        {claimed(outside / "a.png", "../../"), "Target is outside Assets"},
    };
    for (const Case& c : cases)
    {
        // Without this, a message left by an earlier case could satisfy the check of a later one.
        log.clear();
        EXPECT_FALSE(GX::importDroppedFiles({c.file}, project->assetsFolder)) << c.message;
        EXPECT_TRUE(logged("Asset import skipped: " + c.file.path + " - " + c.message, GX::Debug::Warning))
            << c.file.path;
    }
    log.clear();
    EXPECT_FALSE(GX::importDroppedFiles({unclaimed}, project->assetsFolder));
    EXPECT_TRUE(logged("Drop ignored: place files over Assets or Asset Browser: " + unclaimed.path, GX::Debug::Warning));
    // a.png was offered three times, to Gone, to ../../ and unclaimed; none of these may leave a
    // copy in Assets.
    EXPECT_FALSE(fs::exists(root / "Assets" / "a.png"));
}

TEST(PathInside, ComparesWholeComponentsExactly)
{
    // The test creates none of these paths, so the answers have to come from the names alone.
    const fs::path base = fs::temp_directory_path() / "norva_inside" / "Assets";
    EXPECT_TRUE(GX::isPathInside(base, base));
    EXPECT_TRUE(GX::isPathInside(base / "x" / "y.png", base));
    // As plain text this path starts with the base; it lies outside only once the two dots are
    // resolved.
    EXPECT_FALSE(GX::isPathInside(base / ".." / "x", base));
    // Assets2 starts with the letters of Assets, so a comparison by characters would wrongly
    // accept it.
    EXPECT_FALSE(GX::isPathInside(base.parent_path() / "Assets2" / "x", base));
    EXPECT_FALSE(GX::isPathInside(base.parent_path() / "assets" / "x", base)) << "another name on this file system";
}
