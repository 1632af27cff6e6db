// The Showcase sample built through the build dialog's path (collection, then
// build) into a folder, copied to a fresh folder outside the source and build
// trees and run there without arguments; its first scene frame against the
// Editor's standalone Player run of the same scene.

#include <gtest/gtest.h>

#include <FreeImage.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>

#include <platform/Process.h>

#include "BuildTestSupport.h"
#include "Assets/Material.h"
#include "Build/BuildSystemWin64.h"
#include "Build/DialogProgress.h"
#include "Build/DialogProjectBuild.h"
#include "Core/Engine.h"
#include "Core/IO.h"
#include "Core/ProjectSettings.h"
#include "GpuTestSetup.h"
#include "ProgramFolder.h"
#include "Scripting/APIManager.h"
#include "Shell/MainWindow.h"

namespace fs = std::filesystem;

namespace
{
    // The path ends in a slash because callers append file and folder names to it directly, as in
    // binDir() + "BuiltinResources/".
    std::string binDir() { return NorvaGpuTest::envOr("NORVA_BIN_DIR", NORVA_TEST_BIN_DIR) + "/"; }
    std::string sampleDir()
    {
        return NorvaGpuTest::envOr("NORVA_SOURCE_DIR", NORVA_TEST_SOURCE_DIR) + "/Samples/Showcase/";
    }

    struct ProgramRun
    {
        platform::ProcessResult result;
        std::string output, log;
    };

    // Runs a program to its end or for four minutes at most, and gathers what it left behind.
    // Console output and player.log are both read from the program's own folder, so two programs
    // sharing a folder would overwrite each other's files. The screenshot path goes in through the
    // environment, which leaves the argument list exactly as the caller gave it.
    ProgramRun run(const fs::path& program, const std::vector<std::string>& args, const std::string& screenshot)
    {
        platform::ProcessOptions options;
        options.outputFile = (program.parent_path() / "output.txt").string();
        options.timeout = std::chrono::minutes(4);
        options.environment = {"NORVA_PLAYER_FRAMES=7", "NORVA_PLAYER_QUIT=1", "NORVA_PLAYER_SCREENSHOT=" + screenshot};
        ProgramRun r;
        r.result = platform::runProcess(program.string(), args, options);
        r.output = BuildTest::readFile(options.outputFile);
        r.log = BuildTest::readFile(program.parent_path() / "player.log");
        return r;
    }

    // The largest difference of one channel between two same-sized screenshots.
    int worstChannel(const std::string& a, const std::string& b)
    {
        FIBITMAP* x = FreeImage_Load(FIF_PNG, a.c_str(), PNG_DEFAULT);
        FIBITMAP* y = FreeImage_Load(FIF_PNG, b.c_str(), PNG_DEFAULT);
        // 256 is one more than two 8-bit channels can differ by, so an image that failed to load
        // or has another size fails the tolerance check instead of passing as equal.
        int worst = 256;
        if (x && y && FreeImage_GetWidth(x) == FreeImage_GetWidth(y) &&
            FreeImage_GetHeight(x) == FreeImage_GetHeight(y))
        {
            worst = 0;
            for (unsigned row = 0; row < FreeImage_GetHeight(x); ++row)
                for (unsigned column = 0; column < FreeImage_GetWidth(x); ++column)
                {
                    RGBQUAD p{}, q{};
                    FreeImage_GetPixelColor(x, column, row, &p);
                    FreeImage_GetPixelColor(y, column, row, &q);
                    // The bytes are promoted to int before the subtraction, so 10 - 12 gives -2
                    // and counts as 2 rather than wrapping round. Alpha is not compared.
                    worst = std::max({worst, std::abs(p.rgbRed - q.rgbRed), std::abs(p.rgbGreen - q.rgbGreen),
                                      std::abs(p.rgbBlue - q.rgbBlue)});
                }
        }
        // Unloaded separately, since one image may have loaded while the other did not.
        if (x)
            FreeImage_Unload(x);
        if (y)
            FreeImage_Unload(y);
        return worst;
    }
}

TEST(BuiltGame, TheShowcaseSampleBuiltFromTheEditorRunsFromAFreshFolderAsItsStandalonePlayerRunShowsIt)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs a display (run under xvfb-run)";
    TestSupport::TemporaryFolder work("built-game");
    const std::string project = (work.root / "Showcase").string() + "/";
    fs::copy(sampleDir(), project, fs::copy_options::recursive);
    // A Library folder copied along with the sample would hand the build ready-made results;
    // without it the build has to produce its own.
    fs::remove_all(project + "Library");

    // The Editor's engine paths over the project.
    GX::Engine& engine = *GX::Engine::getSingleton();
    // The order matters: the paths are put back by index further down, saved[0] being the project
    // name and saved[5] the builtin resources.
    const std::vector<std::string> saved = {engine.projectName,  engine.rootPath,     engine.assetsPath,
                                            engine.libraryPath,  engine.settingsPath, engine.builtinResourcesPath};
    engine.projectName = "Showcase";
    engine.rootPath = project;
    engine.assetsPath = project + "Assets/";
    engine.libraryPath = project + "Library/";
    engine.settingsPath = project + "Settings/";
    engine.builtinResourcesPath = binDir() + "BuiltinResources/";
    engine.isRuntime = false;
    fs::create_directories(engine.libraryPath);
    // Loaded after settingsPath points at the copy, because the next two checks are about the
    // sample's own settings.
    GX::ProjectSettings::load();
    // The untouched sample builds: its settings list its scene, which is the startup scene.
    EXPECT_EQ(GX::ProjectSettings::global().scenesInBuild, std::vector<std::string>{"Scenes/Showcase.scene"});
    EXPECT_EQ(GX::ProjectSettings::global().startupScene, "Scenes/Showcase.scene");
    // Materials loaded during the collection go through this hook; the empty function lets them
    // load without compiling their shaders.
    GX::Material::compileShader = [](GX::Shader*, const std::string&) {};

    // The build dialog's action: collection, then the build.
    GX::BuildSystemWin64::editorFolder = binDir();
    GX::BuildSystemWin64 system;
    GX::DialogProgress progress;
    progress.enableSecondLine();
    system.progressDialog = &progress;
    GX::DialogProjectBuild dialog;
    dialog.buildSystem = &system;
    // The folder name holds a space, so the build has to cope with one in its output path. The
    // trailing slash is needed because the archive names are appended directly.
    const std::string output = (work.root / "Build Output").string() + "/";
    fs::create_directories(output);
    BuildTest::ConsoleCapture console;
    // Queueing does no building yet: the work happens in runDeferredActions, which is why the
    // clock starts after this call.
    dialog.queueBuild(output);
    const auto started = std::chrono::steady_clock::now();
    GX::MainWindow::runDeferredActions();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    // Stops the test here on failure, since the rest reads the archives and starts the program
    // that a finished build leaves in the folder.
    ASSERT_TRUE(console.has("Building done!", 0)) << console.all();
    EXPECT_EQ(console.count(2), 0) << console.all();
    std::printf("build of the sample: %.2f s; Assets.resources %ju bytes, BuiltinResources.resources %ju bytes\n",
                seconds, std::uintmax_t(fs::file_size(output + "Assets.resources")),
                std::uintmax_t(fs::file_size(output + "BuiltinResources.resources")));
    EXPECT_TRUE(BuildTest::hasEntry(output + "Assets.resources", "Scenes/Showcase.scene"));
    EXPECT_TRUE(BuildTest::hasEntry(output + "Assets.resources", "Materials/Gold.material"));

    // The Editor's standalone Player run of the scene (its Debug scripts compiled as at the Editor's start).
    GX::APIManager::compileLibrary(GX::APIManager::CompileConfiguration::Debug);
    engine.projectName = saved[0];
    engine.rootPath = saved[1];
    engine.assetsPath = saved[2];
    engine.libraryPath = saved[3];
    engine.settingsPath = saved[4];
    engine.builtinResourcesPath = saved[5];
    GX::BuildSystemWin64::editorFolder.clear();

    // The game moved to a fresh folder (links kept as links); the shader cache
    // is put beside it only to spare the compile of every stage again.
    const fs::path fresh = work.root / "elsewhere" / "Showcase Game";
    // fs::copy creates the last folder of its target but not the missing ones above it.
    fs::create_directories(fresh.parent_path());
    fs::copy(output, fresh, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    std::error_code ec;
    // The trailing slash of binDir() makes the first parent_path() strip just the slash; the
    // second goes up a folder, so the cache is looked for beside the program folder. The error
    // code makes the copy optional: without a cache the run is merely slower.
    fs::copy(fs::path(binDir()).parent_path().parent_path() / "ShaderCache", fresh.parent_path() / "ShaderCache",
             fs::copy_options::recursive, ec);
    // With the build folder gone, a game that still reached back to it by an absolute path would
    // fail.
    fs::remove_all(output);

    FreeImage_Initialise(FALSE);
    const std::string gameShot = (work.root / "game.png").string();
    const ProgramRun game = run(fresh / "Showcase", {}, gameShot);
    ASSERT_TRUE(game.result.started) << game.result.error;
    EXPECT_EQ(game.result.exitCode, 0) << game.output << game.log;
    EXPECT_NE(game.log.find("Scene opened: Scenes/Showcase.scene"), std::string::npos) << game.log;
    EXPECT_EQ(game.log.find("Error"), std::string::npos) << game.log;

    // The Player gets a folder of its own, so its output.txt and player.log stay apart from the
    // game's.
    const fs::path player = TestSupport::makeProgramFolder(binDir(), work.root / "editor", "Player");
    const std::string playerShot = (work.root / "player.png").string();
    const ProgramRun standalone = run(player / "Player",
                               {project, "Project/bin/Debug/", "Scenes/Showcase.scene", "useLibrary", "1280", "800",
                                "false"},
                               playerShot);
    EXPECT_EQ(standalone.result.exitCode, 0) << standalone.output;
    // Two steps out of 255 are tolerated per channel: 120 against 122 passes, 123 does not.
    // Differing sizes give 256 and fail here too.
    EXPECT_LE(worstChannel(gameShot, playerShot), 2);
    // Kept for a person to look at.
    const std::string keep = NorvaGpuTest::envOr("NORVA_BUILT_GAME_SHOT", "");
    if (!keep.empty())
        fs::copy_file(gameShot, keep, fs::copy_options::overwrite_existing);
    FreeImage_DeInitialise();
}
