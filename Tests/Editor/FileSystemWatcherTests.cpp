// The Assets folder watched on a thread of its own, changed by "another
// program" (this test) through writes, renames and new folders; and what the
// main window does with it when it gets the focus back.

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

#include "Assets/Asset.h"
#include "MainWindowScratch.h"
#include "Windows/FileSystemWatcher.h"

namespace
{
    namespace fs = std::filesystem;
    using Clock = std::chrono::steady_clock;

    // Waits up to two seconds for the condition (the watcher's thread works meanwhile).
    template <typename Test>
    bool eventually(Test test)
    {
        const auto until = Clock::now() + std::chrono::seconds(2);
        while (Clock::now() < until)
        {
            if (test())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return test();
    }

    // Lets the watcher take in what came so far.
    void settle() { std::this_thread::sleep_for(std::chrono::milliseconds(150)); }

    void write(const fs::path& file, const std::string& text) { std::ofstream(file, std::ios::trunc) << text; }

    class WatcherTest : public ::testing::Test
    {
    protected:
        fs::path folder = fs::temp_directory_path() / ("norva_watch_" + std::to_string(getpid()));
        GX::FileSystemWatcher watcher;

        void SetUp() override
        {
            fs::remove_all(folder);
            fs::create_directories(folder / "Scripts");
            write(folder / "Scripts" / "A.cs", "class A {}");
            write(folder / "wall.png", "png");
            GX::FileSystemWatcher::scriptsChanged = false;
            GX::FileSystemWatcher::takeChangedFiles();
            watcher.start(folder.string() + "/");
            settle();
        }

        void TearDown() override
        {
            watcher.stop();
            fs::remove_all(folder);
            GX::FileSystemWatcher::scriptsChanged = false;
            GX::FileSystemWatcher::takeChangedFiles();
        }

        static std::vector<std::string> queued()
        {
            std::lock_guard<std::mutex> lock(GX::FileSystemWatcher::changedFilesMutex);
            return GX::FileSystemWatcher::changedFiles;
        }
    };
}

TEST_F(WatcherTest, ScriptsSetTheFlagAndOtherFilesAreQueuedOnce)
{
    write(folder / "Scripts" / "A.cs", "class A { int x; }");
    write(folder / "Scripts" / "A.cs", "class A { int y; }");
    EXPECT_TRUE(eventually([] { return GX::FileSystemWatcher::scriptsChanged.load(); }));
    EXPECT_TRUE(queued().empty()) << "scripts are compiled, not queued";

    write(folder / "wall.png", "new png");
    write(folder / "wall.png", "newer png");
    ASSERT_TRUE(eventually([] { return !queued().empty(); }));
    settle();
    EXPECT_EQ(queued(), std::vector<std::string>{"wall.png"}) << "one entry however often it was written";

    // "x.cs~" is a script name: the flag, never the queue.
    GX::FileSystemWatcher::scriptsChanged = false;
    write(folder / "x.cs~", "backup");
    EXPECT_TRUE(eventually([] { return GX::FileSystemWatcher::scriptsChanged.load(); }));
    EXPECT_EQ(queued(), std::vector<std::string>{"wall.png"});

    // A file in a folder made meanwhile is seen.
    fs::create_directories(folder / "New" / "Deep");
    settle();
    write(folder / "New" / "Deep" / "rock.png", "rock");
    EXPECT_TRUE(eventually([] { return queued().size() == 2 && queued()[1] == "New/Deep/rock.png"; }));
}

TEST_F(WatcherTest, RenamesBetweenScriptsSetNothingAndASaveThroughARenameDoes)
{
    fs::rename(folder / "Scripts" / "A.cs", folder / "Scripts" / "B.cs");
    settle();
    EXPECT_FALSE(GX::FileSystemWatcher::scriptsChanged.load()) << "a rename between two script names";
    EXPECT_TRUE(queued().empty());

    // What "sed -i" and most editors do: write a temporary file, rename it over the script.
    write(folder / "Scripts" / "sedXYZ123", "class B { }");
    settle();
    fs::rename(folder / "Scripts" / "sedXYZ123", folder / "Scripts" / "B.cs");
    EXPECT_TRUE(eventually([] { return GX::FileSystemWatcher::scriptsChanged.load(); }));
}

TEST_F(WatcherTest, StopEndsTheThreadAtOnce)
{
    const auto begin = Clock::now();
    watcher.stop();
    EXPECT_LT(Clock::now() - begin, std::chrono::milliseconds(100));
    EXPECT_FALSE(watcher.running());
}

namespace
{
    // A loaded asset that counts its reloads.
    class CountingAsset : public GX::Asset
    {
    public:
        int reloads = 0;
        void reload() override { ++reloads; }
        std::string getAssetType() override { return "Counting"; }
    };

    class ReloadTest : public ::testing::Test, public TestSupport::MainWindowScratch
    {
    protected:
        void SetUp() override { openWindow("norva_reload_changed_"); }
        void TearDown() override
        {
            GX::FileSystemWatcher::scriptsChanged = false;
            GX::FileSystemWatcher::takeChangedFiles();
            closeWindow();
        }
    };
}

TEST_F(ReloadTest, ChangedFilesReloadTheirAssetsAndPlayModeKeepsTheScriptFlag)
{
    auto* asset = new CountingAsset();
    GX::Asset::setLoadedAsset(assets, "Materials/Rock.material", asset);
    GX::FileSystemWatcher::queueChangedFile("Materials/Rock.material");
    GX::FileSystemWatcher::queueChangedFile("Unknown/file.txt");
    GX::FileSystemWatcher::scriptsChanged = true;
    GX::MainWindow::playMode = true;
    window->reloadChangedFiles();
    EXPECT_EQ(asset->reloads, 1);
    EXPECT_TRUE(GX::FileSystemWatcher::scriptsChanged.load()) << "no compile in play mode: the flag waits";
    EXPECT_TRUE(GX::FileSystemWatcher::takeChangedFiles().empty()) << "the queue was drained";
    GX::MainWindow::playMode = false;

    // The first restore after start reloads nothing.
    GX::FileSystemWatcher::queueChangedFile("Materials/Rock.material");
    window->skipNextRestore = true;
    window->onRestore();
    EXPECT_EQ(asset->reloads, 1);
    GX::FileSystemWatcher::scriptsChanged = false;
    window->onRestore();
    EXPECT_EQ(asset->reloads, 2);
    GX::Asset::setLoadedAsset(assets, "Materials/Rock.material", nullptr);
    delete asset;
}
