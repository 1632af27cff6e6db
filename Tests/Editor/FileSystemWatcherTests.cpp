// The Assets folder watched on a thread of its own, changed by "another
// program" (this test) through writes, renames and new folders; and what the
// main window does with it when it gets the focus back.

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <algorithm>
#include <filesystem>
#include <map>
#include <fstream>
#include <thread>

#include <platform/Process.h>

#include "Assets/Asset.h"
#include "Assets/Mesh.h"
#include "Import/ModelImporter.h"
#include "Scripting/APIManager.h"
#include "Windows/AssetsWindow.h"
#include "MainWindowScratch.h"
#include "MaterialInspectorSupport.h"
#include "Windows/FileSystemWatcher.h"

namespace
{
    namespace fs = std::filesystem;
    using Clock = std::chrono::steady_clock;

    // Waits up to two seconds for the condition (the watcher's thread works meanwhile).
    template <typename Test>
    bool eventually(Test test)
    {
        // The deadline runs on the steady clock, so a change of the system time can neither
        // shorten nor stretch the wait.
        const auto until = Clock::now() + std::chrono::seconds(2);
        while (Clock::now() < until)
        {
            // Returning at the first success keeps a passing test fast; the full two seconds are
            // spent just when the condition stays false.
            if (test())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // One more look after the deadline, for a condition that came true during the last 10 ms
        // sleep.
        return test();
    }

    // Lets the watcher take in what came so far.
    void settle() { std::this_thread::sleep_for(std::chrono::milliseconds(150)); }

    // The stream is a temporary that dies at the end of the statement, so the text is flushed and
    // the file closed before the caller goes on to rename it or wait for its event.
    void write(const fs::path& file, const std::string& text) { std::ofstream(file, std::ios::trunc) << text; }

    // The flag and the queue are static members of the watcher, shared with its thread and with
    // every other test in the process. That is why they are reset on both sides of a test, not
    // just once.
    class WatcherTest : public ::testing::Test
    {
    protected:
        // The process id keeps two test runs at the same time apart. Tests within one run share
        // the path, so SetUp has to clear it first.
        fs::path folder = fs::temp_directory_path() / ("norva_watch_" + std::to_string(getpid()));
        GX::FileSystemWatcher watcher;

        void SetUp() override
        {
            // A run that was broken off may have left the folder behind; remove_all does nothing
            // if it is missing.
            fs::remove_all(folder);
            fs::create_directories(folder / "Scripts");
            write(folder / "Scripts" / "A.cs", "class A {}");
            write(folder / "wall.png", "png");
            GX::FileSystemWatcher::scriptsChanged = false;
            GX::FileSystemWatcher::takeChangedFiles();
            // The files above are written before the watch begins, so a test starts from a known
            // state. Queue entries are relative to the path given here: a change of wall.png
            // arrives as "wall.png".
            watcher.start(folder.string() + "/");
            settle();
        }

        void TearDown() override
        {
            // The thread ends before the folder is deleted and the queue emptied; otherwise it
            // could still report something after the reset and leave it to the next test.
            watcher.stop();
            fs::remove_all(folder);
            GX::FileSystemWatcher::scriptsChanged = false;
            GX::FileSystemWatcher::takeChangedFiles();
        }

        static std::vector<std::string> queued()
        {
            // The watcher's thread may append at the same moment, so the list is copied under its
            // mutex; the copy is complete before the lock is released. Unlike takeChangedFiles,
            // this leaves the entries in the queue.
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
    // The wait above ends with the first entry. The pause gives a second one, from the second
    // write, time to show up before the queue is compared.
    settle();
    EXPECT_EQ(queued(), std::vector<std::string>{"wall.png"}) << "one entry however often it was written";

    // "x.cs~" is a script name: the flag, never the queue.
    GX::FileSystemWatcher::scriptsChanged = false;
    write(folder / "x.cs~", "backup");
    EXPECT_TRUE(eventually([] { return GX::FileSystemWatcher::scriptsChanged.load(); }));
    // The queue has not been drained since the first part of the test, so wall.png is still its
    // single entry.
    EXPECT_EQ(queued(), std::vector<std::string>{"wall.png"});

    // A file in a folder made meanwhile is seen.
    fs::create_directories(folder / "New" / "Deep");
    // The watcher has to take in the two new folders before a file is written into the deeper one,
    // hence the pause between.
    settle();
    write(folder / "New" / "Deep" / "rock.png", "rock");
    // The size is tested before index 1 is read. wall.png still holds index 0, so the new file
    // comes second, with its path relative to the watched folder and forward slashes.
    EXPECT_TRUE(eventually([] { return queued().size() == 2 && queued()[1] == "New/Deep/rock.png"; }));
}

TEST_F(WatcherTest, RenamesBetweenScriptsSetNothingAndASaveThroughARenameDoes)
{
    fs::rename(folder / "Scripts" / "A.cs", folder / "Scripts" / "B.cs");
    // Something that must not happen cannot be polled for: eventually would return on its first
    // look. A fixed pause gives a wrong report the time to arrive.
    settle();
    EXPECT_FALSE(GX::FileSystemWatcher::scriptsChanged.load()) << "a rename between two script names";
    EXPECT_TRUE(queued().empty());

    // What "sed -i" and most editors do: write a temporary file, rename it over the script.
    write(folder / "Scripts" / "sedXYZ123", "class B { }");
    settle();
    // The target is a script name as before, but the source is not, so B.cs now has content the
    // watcher has not seen under a script name.
    fs::rename(folder / "Scripts" / "sedXYZ123", folder / "Scripts" / "B.cs");
    EXPECT_TRUE(eventually([] { return GX::FileSystemWatcher::scriptsChanged.load(); }));
}

TEST_F(WatcherTest, LostEventsQueueWhatWasWrittenSinceTheLastDrainAndMarkTheScripts)
{
    // With the thread stopped, the direct call of queueChangedSinceLastDrain below is the one
    // thing that can fill the queue or raise the flag.
    watcher.stop();
    write(folder / "old.png", "written before the drain");
    // The pauses on both sides of the drain keep the write times clearly before or after it, even
    // where the file system's time stamps are coarse.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    GX::FileSystemWatcher::takeChangedFiles();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    fs::create_directories(folder / "Later");
    write(folder / "Later" / "new.png", "written after it");
    write(folder / "Scripts" / "B.cs", "class B {}");
    GX::FileSystemWatcher::queueChangedSinceLastDrain(folder.string() + "/");
    // old.png and wall.png were written before the drain and are left out. B.cs is newer, but a
    // script, so it shows in the flag instead of the list.
    EXPECT_EQ(queued(), std::vector<std::string>{"Later/new.png"});
    EXPECT_TRUE(GX::FileSystemWatcher::scriptsChanged.load());
}

TEST_F(WatcherTest, StopEndsTheThreadAtOnce)
{
    const auto begin = Clock::now();
    // The measured time is that of the whole call, so a stop that waited for another file event
    // would go over the limit. TearDown calls stop again, so a second call on a stopped watcher
    // has to be harmless.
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
        // The type name is free to choose so that the object can pose as another kind of asset:
        // the git test below registers one as "Texture".
        explicit CountingAsset(std::string type = "Counting") : type(std::move(type)) {}
        int reloads = 0;
        void reload() override { ++reloads; }
        std::string getAssetType() override { return type; }

    private:
        std::string type;
    };

    // The fixture starts no watcher itself. Its tests can put paths into the queue by hand, which
    // takes the thread's timing out of the result.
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
    // No asset is loaded under this path. It has to be passed over and still leave the queue with
    // the rest.
    GX::FileSystemWatcher::queueChangedFile("Unknown/file.txt");
    GX::FileSystemWatcher::scriptsChanged = true;
    GX::MainWindow::playMode = true;
    window->reloadChangedFiles();
    EXPECT_EQ(asset->reloads, 1);
    EXPECT_TRUE(GX::FileSystemWatcher::scriptsChanged.load()) << "no compile in play mode: the flag waits";
    EXPECT_TRUE(GX::FileSystemWatcher::takeChangedFiles().empty()) << "the queue was drained";
    // playMode is static, so a value left at true would reach the tests that follow.
    GX::MainWindow::playMode = false;

    // The first restore after start reloads nothing.
    GX::FileSystemWatcher::queueChangedFile("Materials/Rock.material");
    // The skip is used up by one restore. The first onRestore leaves the count at 1 and the path
    // in the queue; the second finds that same path and brings the count to 2, with nothing queued
    // in between.
    window->skipNextRestore = true;
    window->onRestore();
    EXPECT_EQ(asset->reloads, 1);
    // The flag still stands from the play mode part. Without this reset the second restore, now
    // outside play mode, would find scripts to compile.
    GX::FileSystemWatcher::scriptsChanged = false;
    window->onRestore();
    EXPECT_EQ(asset->reloads, 2);
    // The entry is taken out of the loaded assets before the object is deleted, so the table never
    // holds a pointer to a dead asset.
    GX::Asset::setLoadedAsset(assets, "Materials/Rock.material", nullptr);
    delete asset;
}

namespace
{
    // An 8 x 8 24-bit BMP of one colour.
    void writeBmp(const fs::path& file, unsigned char r, unsigned char g, unsigned char b)
    {
        // A 14-byte file header and a 40-byte info header make 54 bytes. A row is 8 * 3 = 24
        // bytes, already a multiple of four, so BMP's row padding is not needed and the file has
        // 54 + 192 = 246 bytes.
        std::string bytes(54 + 8 * 8 * 3, '\0');
        auto put = [&](std::size_t at, std::uint32_t value, int size) {
            // BMP numbers are little-endian, lowest byte first: 246 in four bytes becomes f6 00 00
            // 00, whatever the byte order of the machine.
            for (int i = 0; i < size; ++i)
                bytes[at + i] = char((value >> (8 * i)) & 0xff);
        };
        bytes[0] = 'B';
        bytes[1] = 'M';
        // In order: file size, offset of the pixels, size of the info header, width, height,
        // colour planes and bits per pixel. The fields not set stay zero, which for the
        // compression means plain pixels.
        put(2, std::uint32_t(bytes.size()), 4);
        put(10, 54, 4);
        put(14, 40, 4);
        put(18, 8, 4);
        put(22, 8, 4);
        put(26, 1, 2);
        put(28, 24, 2);
        for (std::size_t p = 54; p < bytes.size(); p += 3)
        {
            // BMP keeps a pixel as blue, green, red, the reverse of the parameters.
            bytes[p] = char(b);
            bytes[p + 1] = char(g);
            bytes[p + 2] = char(r);
        }
        std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
    }

    std::string readAll(const fs::path& file)
    {
        // A file that cannot be opened gives an empty string, not an error, so callers have to
        // test for empty before they compare contents.
        std::ifstream in(file, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

    // The project's root is the scratch project, so thumbnails go to its Temp folder.
    class RevisionTest : public ReloadTest
    {
    protected:
        void SetUp() override { openWindow("norva_reload_revision_", true); }
        void TearDown() override
        {
            watcher.stop();
            // The test's callback holds a reference to a local counter, which is gone by now; it
            // must not be left for a later compile to call.
            GX::APIManager::onCompileStarted = nullptr;
            ReloadTest::TearDown();
        }
        bool git(const std::vector<std::string>& args)
        {
            // The commands run inside the Assets folder, and the identity goes along with each
            // one, so that a commit works on a machine where git has no user set up.
            std::vector<std::string> all = {"-C", assets, "-c", "user.name=Norva Test", "-c", "user.email=test@norva.invalid"};
            all.insert(all.end(), args.begin(), args.end());
            platform::ProcessOptions options;
            options.outputFile = root.string() + "/git.log";
            // The sanitizer build preloads its runtime into the tests; git is not built with it.
            options.environment = {"LD_PRELOAD="};
            return platform::runProcess("/usr/bin/git", all, options).exitCode == 0;
        }
        GX::FileSystemWatcher watcher;
    };
}

TEST_F(RevisionTest, AnotherRevisionCheckedOutByGitReloadsTheTextureOnceWithANewThumbnailAndCompilesOnce)
{
    if (!fs::exists("/usr/bin/git"))
        GTEST_SKIP() << "git is not installed";
    fs::create_directories(fs::path(assets) / "Textures");
    fs::create_directories(fs::path(assets) / "Scripts");
    writeBmp(fs::path(assets) / "Textures" / "wall.bmp", 255, 0, 0);
    write(fs::path(assets) / "Scripts" / "Player.cs", "public class Player {}\n");
    ASSERT_TRUE(git({"init", "-q"}));
    ASSERT_TRUE(git({"add", "-A"}));
    ASSERT_TRUE(git({"commit", "-q", "-m", "red"}));
    // The second commit leaves the green image on disk. Checking out HEAD~1 later brings the red
    // one back, as a change made by git and not by the test.
    writeBmp(fs::path(assets) / "Textures" / "wall.bmp", 0, 255, 0);
    write(fs::path(assets) / "Scripts" / "Player.cs", "public class Player { public int Score; }\n");
    ASSERT_TRUE(git({"commit", "-q", "-a", "-m", "green"}));

    auto* texture = new CountingAsset("Texture");
    GX::Asset::setLoadedAsset(assets, "Textures/wall.bmp", texture);
    // The thumbnail is asked for while the image is green, so an old cache file exists that the
    // reload has to replace.
    ASSERT_NE(window->assetsPanel->getThumbnail("Textures/wall.bmp", false), nullptr);
    const fs::path thumbnail = root / "Temp" / "IconCache" / "Textures" / "wall.png";
    const std::string greenThumbnail = readAll(thumbnail);
    ASSERT_FALSE(greenThumbnail.empty());

    watcher.start(assets);
    settle();
    // What came in up to here is dropped, so the flag and the queue checked below come from the
    // checkout.
    GX::FileSystemWatcher::scriptsChanged = false;
    GX::FileSystemWatcher::takeChangedFiles();
    ASSERT_TRUE(git({"checkout", "-q", "HEAD~1"}));
    ASSERT_TRUE(eventually([] {
        std::lock_guard<std::mutex> lock(GX::FileSystemWatcher::changedFilesMutex);
        const auto& files = GX::FileSystemWatcher::changedFiles;
        // The path is searched for instead of comparing the whole list: the repository's own files
        // lie below Assets too and change in the same checkout.
        return std::find(files.begin(), files.end(), "Textures/wall.bmp") != files.end();
    }));
    // The image may be reported before the script. The pause lets the rest of the checkout arrive,
    // so that one restore handles it together and the second finds nothing.
    settle();
    EXPECT_TRUE(GX::FileSystemWatcher::scriptsChanged.load());

    int compiles = 0;
    GX::APIManager::onCompileStarted = [&] { ++compiles; };
    window->skipNextRestore = false;
    window->onRestore();
    EXPECT_EQ(texture->reloads, 1);
    EXPECT_EQ(compiles, 1);
    EXPECT_NE(readAll(thumbnail), greenThumbnail) << "the thumbnail was made anew from the red image";
    // Nothing waits for the next focus event.
    window->onRestore();
    EXPECT_EQ(texture->reloads, 1);
    EXPECT_EQ(compiles, 1);
    GX::Asset::setLoadedAsset(assets, "Textures/wall.bmp", nullptr);
    delete texture;
}

TEST_F(RevisionTest, ThreeReExportedModelsAreEachReImportedWithOneStaticBatchRebuild)
{
    const fs::path models = "/usr/share/assimp/models/OBJ";
    if (!fs::exists(models / "box.obj"))
        GTEST_SKIP() << "assimp-testmodels is not installed";
    fs::create_directories(fs::path(assets) / "Models");
    const std::vector<std::string> names = {"box.obj", "spider.obj", "WusonOBJ.obj"};
    for (const std::string& name : names)
        fs::copy_file(models / name, fs::path(assets) / "Models" / name);
    // Imported and in use: each model's meshes loaded from their cache files.
    std::map<std::string, std::vector<fs::path>> caches;
    // The paths of the cache files are noted at the first import; the same files are looked at
    // again after the reload.
    for (const std::string& name : names)
        for (const GX::ModelMeshEntry& entry : GX::getModelMeshes(assets, "Models/" + name))
            caches[name].push_back(fs::path(entry.mesh->getLocation() + entry.mesh->getName()));
    for (const std::string& name : names)
        ASSERT_FALSE(caches[name].empty()) << name;
    // The pause puts reExported clearly after the first import, so a cache file with a later time
    // must come from the second one.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const auto reExported = fs::file_time_type::clock::now();
    // Re-exported: written again by the modelling program.
    for (const std::string& name : names)
    {
        fs::copy_file(models / name, fs::path(assets) / "Models" / name, fs::copy_options::overwrite_existing);
        // No watcher runs in this test, so the paths are queued by hand.
        GX::FileSystemWatcher::queueChangedFile("Models/" + name);
    }
    // Earlier steps may have left actions waiting, so the difference is what counts: one rebuild
    // per model would give three more, not one.
    const std::size_t queuedActions = GX::MainWindow::deferredActionCount();
    window->reloadChangedFiles();
    EXPECT_EQ(GX::MainWindow::deferredActionCount(), queuedActions + 1) << "one static-batch rebuild";
    for (const std::string& name : names)
        for (const fs::path& cache : caches[name])
        {
            // last_write_time throws for a missing file, so its existence is asserted first.
            ASSERT_TRUE(fs::exists(cache)) << cache;
            EXPECT_GT(fs::last_write_time(cache), reExported) << name << " is imported again";
        }
}

namespace
{
    // The material inspector's scratch project, its Assets folder watched.
    class WatchedMaterial : public materialtest::MaterialInspector
    {
    protected:
        void TearDown() override
        {
            watcher.stop();
            GX::FileSystemWatcher::scriptsChanged = false;
            GX::FileSystemWatcher::takeChangedFiles();
            MaterialInspector::TearDown();
        }
        GX::FileSystemWatcher watcher;
    };
}

TEST_F(WatchedMaterial, AnotherProgramsSaveByRenameOverAMaterialReloadsItAndTheInspectorShowsTheNewValue)
{
    GX::Material* material = makeMaterial("Mats/wall.material");
    const fs::path file = fileOf(material);
    // The other program's version of the file: the gloss at 0.8.
    material->setUniformFloat("glossVal", 0.8f);
    material->save();
    const std::string edited = materialtest::bytesOf(file);
    material->setUniformFloat("glossVal", 0.5f);
    material->save();
    // If both saves gave the same bytes, the rename would change nothing and the checks below
    // would prove nothing.
    ASSERT_NE(materialtest::bytesOf(file), edited);
    showMaterial(material);
    ASSERT_FLOAT_EQ(row<GX::PropFloat>("Gloss")->value, 0.5f);

    GX::FileSystemWatcher::scriptsChanged = false;
    GX::FileSystemWatcher::takeChangedFiles();
    watcher.start(assets);
    settle();
    const fs::path temporary = file.string() + ".tmp";
    // The temporary file lies beside the material, so the rename stays within one file system and
    // swaps the content in one step. Its own name may be queued as well, which is why the wait
    // searches for the material's path.
    write(temporary, edited);
    fs::rename(temporary, file);
    EXPECT_TRUE(eventually([] {
        std::lock_guard<std::mutex> lock(GX::FileSystemWatcher::changedFilesMutex);
        const auto& files = GX::FileSystemWatcher::changedFiles;
        return std::find(files.begin(), files.end(), "Mats/wall.material") != files.end();
    })) << "the renamed file is queued under its own name";
    EXPECT_FALSE(GX::FileSystemWatcher::scriptsChanged.load());

    // The focus event, as the Editor runs it: the rescan, then the reload of what changed.
    window->hooks.reloadAssetFiles = [this] { window->assetsPanel->reloadFiles(); };
    window->skipNextRestore = false;
    window->onRestore();
    frame();
    // The pointer has to stay the same: the inspector was given this object, and a newly created
    // one would leave it showing the old material.
    EXPECT_EQ(GX::Material::load(assets, "Mats/wall.material"), material) << "reloaded in place";
    EXPECT_FLOAT_EQ(material->getUniformFloat("glossVal"), 0.8f);
    // The row is looked up again after the frame, not kept from before the reload, since the
    // inspector may have built its rows anew.
    ASSERT_NE(row<GX::PropFloat>("Gloss"), nullptr);
    EXPECT_FLOAT_EQ(row<GX::PropFloat>("Gloss")->value, 0.8f) << "the inspector shows the file's new value";
}
