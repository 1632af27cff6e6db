/*
 * Exercises the publishing of a finished lightmap folder on real directories under the temp path.
 * prepare makes a staging folder and picks a backup name beside the target, the test writes files
 * into staging, and commit swaps staging in for the old folder. The publishers under test live in
 * inner blocks, so their destructors have run before the final checks look at the disk. Failed
 * moves are forced by replacing the publisher's rename member.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>

#include "LightmapTestSupport.h"
#include "Lightmapping/LightmapPublisher.h"

namespace fs = std::filesystem;
using LightmapTest::message;
using GX::LightmapPublisher;

namespace
{
    // A scratch directory for one test, removed when the test ends. The process id in its name
    // keeps two runs at the same time from deleting each other's files.
    struct Folder
    {
        fs::path root;
        explicit Folder(const std::string& name)
            : root(fs::temp_directory_path() / ("norva-publisher-" + name + "-" + std::to_string(::getpid())))
        {
            fs::remove_all(root);
            fs::create_directories(root);
        }
        ~Folder() { fs::remove_all(root); }
        // Lists direct children by name only. A set makes the comparison independent of the order
        // in which the directory is read.
        std::set<std::string> entries() const
        {
            std::set<std::string> names;
            for (const auto& e : fs::directory_iterator(root))
                names.insert(e.path().filename().string());
            return names;
        }
    };

    void write(const fs::path& file, const std::string& text)
    {
        // The temporary stream closes at the end of the statement, so the text is in the file
        // before the next step. The parent folder must exist, since the stream does not create it.
        std::ofstream(file, std::ios::binary) << text;
    }

    std::string read(const fs::path& file)
    {
        std::ifstream in(file, std::ios::binary);
        // A missing file reads as an empty string, so a comparison with the expected text fails
        // instead of throwing.
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

}

TEST(LightmapPublisher, FirstAndSecondBakeSwapTheFolderAndDropTheBackup)
{
    Folder f("swap");
    // The "Scene" folder does not exist yet, so prepare has to create the parents as well as
    // staging.
    const fs::path target = f.root / "Scene" / "Lightmaps";
    {
        LightmapPublisher p = LightmapPublisher::prepare(target);
        EXPECT_EQ(p.target, target);
        // Staging has to be a sibling of the target, because a rename cannot move a folder across
        // file systems.
        EXPECT_EQ(p.staging.parent_path(), target.parent_path());
        EXPECT_EQ(p.staging.filename().string().rfind("Lightmaps.baking-", 0), 0u);
        EXPECT_EQ(p.backup.filename().string().rfind("Lightmaps.previous-", 0), 0u);
        EXPECT_TRUE(fs::is_directory(p.staging));
        write(p.staging / "a.lightmap.png", "first");
        p.commit();
        EXPECT_FALSE(fs::exists(p.backup));
        EXPECT_FALSE(fs::exists(p.staging));
    }
    EXPECT_EQ(read(target / "a.lightmap.png"), "first");
    EXPECT_EQ(std::set<std::string>{"Lightmaps"}, [&] {
        std::set<std::string> n;
        for (const auto& e : fs::directory_iterator(target.parent_path()))
            n.insert(e.path().filename().string());
        return n;
    }());

    {
        // A trailing separator names the same folder.
        LightmapPublisher p = LightmapPublisher::prepare(target.string() + "/");
        EXPECT_EQ(p.target, target);
        write(p.staging / "b.lightmap.png", "second");
        p.commit();
    }
    // The second bake replaces the folder as a whole, so a file present only in the first one must
    // not survive.
    EXPECT_FALSE(fs::exists(target / "a.lightmap.png"));
    EXPECT_EQ(read(target / "b.lightmap.png"), "second");
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(target.parent_path()))
        ++count;
    EXPECT_EQ(count, 1u);
}

TEST(LightmapPublisher, BadNamesAndTakenStagingFoldersAreRefused)
{
    Folder f("names");
    // The last path component has to be exactly "Lightmaps": another case is refused, and so is a
    // folder below it.
    EXPECT_EQ(message([&] { LightmapPublisher::prepare(f.root / "lightmaps"); }), "Invalid lightmap output directory");
    EXPECT_EQ(message([&] { LightmapPublisher::prepare(f.root / "Lightmaps" / "x"); }),
              "Invalid lightmap output directory");
    // The refusal comes before anything is created, so the root is still empty.
    EXPECT_EQ(f.entries(), std::set<std::string>{});

    const fs::path target = f.root / "Lightmaps";
    fs::create_directories(target);
    // Here only the backup name for suffix 17 is taken. That alone must be enough to refuse, or
    // the later move aside would meet an existing folder.
    fs::create_directory(f.root / "Lightmaps.previous-17");
    EXPECT_EQ(message([&] { LightmapPublisher::prepare(target, "17"); }),
              "Cannot create unique lightmap staging directory");
    // A staging folder already there is somebody else's: refused and kept.
    fs::create_directory(f.root / "Lightmaps.baking-18");
    EXPECT_EQ(message([&] { LightmapPublisher::prepare(target, "18"); }),
              "Cannot create unique lightmap staging directory");
    EXPECT_TRUE(fs::is_directory(f.root / "Lightmaps.baking-18"));
    // The exact set also shows that the refused attempt with 17 left no staging folder behind.
    EXPECT_EQ(f.entries(), (std::set<std::string>{"Lightmaps", "Lightmaps.previous-17", "Lightmaps.baking-18"}));

}

TEST(LightmapPublisher, AFailedMoveInRestoresTheOldFolderOrSaysWhereItIs)
{
    Folder f("restore");
    const fs::path target = f.root / "Lightmaps";
    fs::create_directories(target);
    write(target / "old.lightmap.png", "old");
    {
        LightmapPublisher p = LightmapPublisher::prepare(target);
        write(p.staging / "new.lightmap.png", "new");
        // Only the move of staging into place fails. The old folder really goes to the backup name
        // and can really be moved back, which is the path under test.
        p.rename = [&p](const fs::path& from, const fs::path& to, std::error_code& error) {
            if (from == p.staging)
                error = std::make_error_code(std::errc::permission_denied);
            else
                fs::rename(from, to, error);
        };
        const std::string m = message([&] { p.commit(); });
        EXPECT_NE(m.find("rename"), std::string::npos) << m;
    }
    EXPECT_EQ(read(target / "old.lightmap.png"), "old");
    // Both helper names are gone: the backup was moved back and staging was removed with the
    // publisher.
    EXPECT_EQ(f.entries(), std::set<std::string>{"Lightmaps"});

    fs::path backup;
    {
        LightmapPublisher p = LightmapPublisher::prepare(target);
        // Copied out because the publisher is gone when the checks after the block need the path.
        backup = p.backup;
        // The old folder goes aside, then nothing moves any more.
        p.rename = [&p](const fs::path& from, const fs::path& to, std::error_code& error) {
            if (from == p.target)
                fs::rename(from, to, error);
            else
                error = std::make_error_code(std::errc::permission_denied);
        };
        EXPECT_EQ(message([&] { p.commit(); }), "Cannot restore previous lightmaps; preserved at " + backup.string());
    }
    EXPECT_FALSE(fs::exists(target));
    EXPECT_EQ(read(backup / "old.lightmap.png"), "old");
    // The destructor clears staging but has to leave the backup, which now holds the only copy of
    // the old lightmaps.
    EXPECT_EQ(f.entries(), std::set<std::string>{backup.filename().string()});
}

// No commit is called, as when a bake stops halfway. Leaving the block has to remove staging with
// its three files and must not touch the target.
TEST(LightmapPublisher, AnAbandonedPublisherRemovesStagingAndLeavesLightmapsAlone)
{
    Folder f("abandon");
    const fs::path target = f.root / "Lightmaps";
    fs::create_directories(target);
    write(target / "kept.lightmap.png", "kept");
    fs::path staging;
    {
        LightmapPublisher p = LightmapPublisher::prepare(target);
        staging = p.staging;
        for (int i = 0; i < 3; ++i)
            write(p.staging / ("m" + std::to_string(i) + ".lightmap.png"), "partial");
    }
    EXPECT_FALSE(fs::exists(staging));
    EXPECT_EQ(f.entries(), std::set<std::string>{"Lightmaps"});
    EXPECT_EQ(read(target / "kept.lightmap.png"), "kept");
}
