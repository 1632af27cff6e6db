// The built Player run from outside with an argument list (GPU; run under
// xvfb-run): its command line, the missing shader compiler, the log on
// standard error, and a built game started from its archives.

#include <gtest/gtest.h>

#include <FreeImage.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <platform/Process.h>

#include "Core/Engine.h"
#include "Core/IO.h"
#include "Core/ProjectSettings.h"
#include "GpuTestSetup.h"
#include "ProgramFolder.h"

namespace fs = std::filesystem;

namespace
{
    std::string binDir() { return NorvaGpuTest::envOr("NORVA_BIN_DIR", NORVA_TEST_BIN_DIR); }
    std::string sampleDir()
    {
        return NorvaGpuTest::envOr("NORVA_SOURCE_DIR", NORVA_TEST_SOURCE_DIR) + "/Samples/Showcase/";
    }

    std::string readFile(const fs::path& path)
    {
        std::ifstream file(path, std::ios::binary);
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }

    // A program folder of its own below the test's root: the Player under
    // `program`, the shader compiler beside it when `withTool`.
    fs::path makeProgramFolder(const fs::path& root, const std::string& program, bool withTool)
    {
        return TestSupport::makeProgramFolder(binDir(), root, "Player", program, withTool);
    }

    // Writes a project's settings with the changes applied to the defaults.
    template <typename Change>
    void writeSettings(const std::string& project, Change change)
    {
        // Saving goes to the folder in the engine's settingsPath, which the whole process shares.
        // The path points at the project only while the file is written and is then put back. The
        // project path must end in a slash, because "Settings/" is appended to it directly.
        GX::Engine* engine = GX::Engine::getSingleton();
        const std::string previous = engine->settingsPath;
        engine->settingsPath = project + "Settings/";
        GX::IO::createDir(engine->settingsPath, true);
        GX::ProjectSettings settings;
        change(settings);
        GX::ProjectSettings::save(settings);
        engine->settingsPath = previous;
    }

    struct RunResult
    {
        platform::ProcessResult result;
        std::string output;  // standard output and error
        std::string log;     // player.log beside the program
    };

    // Runs the program to its end or for two minutes at most, then reads both texts into the
    // result. A later run from the same folder therefore cannot change an earlier result. An
    // environment passed by the caller replaces the default list as a whole, so it has to name the
    // frame count and the quit flag again or the Player would not end by itself.
    RunResult runPlayer(const fs::path& program, const std::vector<std::string>& args,
                  std::vector<std::string> environment = {"NORVA_PLAYER_FRAMES=1", "NORVA_PLAYER_QUIT=1"})
    {
        platform::ProcessOptions options;
        options.outputFile = (program.parent_path() / "output.txt").string();
        options.timeout = std::chrono::minutes(2);
        options.environment = std::move(environment);
        RunResult run;
        run.result = platform::runProcess(program.string(), args, options);
        run.output = readFile(options.outputFile);
        run.log = readFile(program.parent_path() / "player.log");
        return run;
    }

    class PlayerRun : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // A skip in SetUp also keeps the test body from running, so no case sees an empty
            // root.
            if (!std::getenv("DISPLAY"))
                GTEST_SKIP() << "needs a display (run under xvfb-run)";
            folder.emplace("player-run");
            root = folder->root;
        }
        // Filled in SetUp only after the display check, so a skipped case creates no folder. It
        // lives as long as the fixture, which covers each run made by the test body.
        std::optional<TestSupport::TemporaryFolder> folder;
        fs::path root;
    };

    struct ArgumentCase
    {
        // Also the name of the generated test, so it must be unique and consist of letters, digits
        // and underscores only.
        const char* what;
        std::vector<std::string> args;  // after the project root
        std::string expected;           // in the log line of the window
        bool fullScreenExclusiveSettings = false;
        bool nativeSettings = false;
    };

    class PlayerArgumentRun : public PlayerRun, public ::testing::WithParamInterface<ArgumentCase>
    {
    };

    // One size argument is enough to set the stored size and mode aside. With only "640" given,
    // the height is the parser's default 800, not the 200 of the settings, and the stored
    // full-screen mode is dropped (flags 36). With "true" the flags are 4133 even though the
    // settings ask for exclusive mode, which would give 37. The last case gives no size and takes
    // the display's own, so it needs a display of 1280 x 1024.
    const ArgumentCase argumentCases[] = {
        {"useLibraryInAnotherCase", {"", "", "UseLibrary"}, "; library {root}Assets/"},
        {"useLibraryWithATrailingBlank", {"", "", "useLibrary "}, "; library {root}Assets/"},
        {"useLibraryExactly", {"", "", "useLibrary"}, "; library {root}Library/"},
        {"fullScreenTrueCapitalised", {"", "", "", "640", "480", "True"}, ": 640 x 480, flags 36;"},
        {"fullScreenOne", {"", "", "", "640", "480", "1"}, ": 640 x 480, flags 36;"},
        {"widthNotANumber", {"", "", "", "abc", "480"}, ": 0 x 480, flags 36;"},
        {"widthWithoutHeight", {"", "", "", "640"}, ": 640 x 800, flags 36;", true},
        {"sizeAndTrueWhateverTheSettings", {"", "", "", "640", "480", "true"}, ": 640 x 480, flags 4133;", true},
        {"nativeResolutionWithoutWidth", {}, ": 1280 x 1024, flags 36;", false, true},
    };
}

TEST_P(PlayerArgumentRun, SizeModeAndLibraryFollowTheArguments)
{
    const ArgumentCase& c = GetParam();
    const fs::path bin = makeProgramFolder(root, "Player", true);
    const std::string project = (root / "project").string() + "/";
    GX::IO::createDir(project + "Assets/", true);
    writeSettings(project, [&](GX::ProjectSettings& s) {
        // Without a startup scene and without a scene argument the Player has nothing to open,
        // which leads to the warning checked at the end.
        s.startupScene.clear();
        // 320 x 200 differs from the parser's default of 1280 x 800, so a window size in the log
        // shows which of the two sources it came from.
        s.screenWidth = 320;
        s.screenHeight = 200;
        s.useNativeResolution = c.nativeSettings;
        s.fullScreen = c.fullScreenExclusiveSettings;
        s.exclusiveMode = c.fullScreenExclusiveSettings;
    });
    // The project root is the first argument, so index 2 of a case's list is the library argument
    // and indices 3 to 5 are width, height and full screen.
    std::vector<std::string> args{project};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const RunResult run = runPlayer(bin / "Player", args);
    ASSERT_TRUE(run.result.started) << run.result.error;
    EXPECT_EQ(run.result.exitCode, 0) << run.output;
    std::string expected = c.expected;
    // The table is built before the temporary project exists, so "{root}" stands in for its path.
    // The 6 is the length of that token: "; library {root}Library/" becomes "; library " followed
    // by the project path and "Library/". Cases without the token are searched for as they are.
    const std::size_t at = expected.find("{root}");
    if (at != std::string::npos)
        expected.replace(at, 6, project);
    EXPECT_NE(run.log.find("Player window \"Player\""), std::string::npos) << run.log;
    EXPECT_NE(run.log.find(expected), std::string::npos) << expected << "\n" << run.log;
    // No scene anywhere: the warning, and the window keeps running.
    EXPECT_NE(run.log.find("Startup scene is not set\n"), std::string::npos) << run.log;
    EXPECT_NE(run.log.find("Quitting after 1 frames\n"), std::string::npos) << run.log;
}

// The generator names each test after its case, so a failure reads as the case name instead of an
// index.
INSTANTIATE_TEST_SUITE_P(Cases, PlayerArgumentRun, ::testing::ValuesIn(argumentCases),
                         [](const ::testing::TestParamInfo<ArgumentCase>& info) { return info.param.what; });

TEST_F(PlayerRun, AnArgumentWithBlanksQuotesAndUmlautsArrivesAsOne)
{
    const fs::path bin = makeProgramFolder(root, "Player", true);
    // Blanks and quotes would split or shorten the path if the arguments were joined into one
    // command line without quoting, and the umlauts check that bytes outside ASCII pass unchanged.
    const std::string project = (root / "with blanks \"quoted\" Grüße").string() + "/";
    GX::IO::createDir(project + "Assets/", true);
    const RunResult run = runPlayer(bin / "Player", {project, "", "", "", "320", "200"});
    ASSERT_TRUE(run.result.started) << run.result.error;
    EXPECT_EQ(run.result.exitCode, 0) << run.output;
    // The newline in the pattern ties the match to the end of the log line, so a path that was cut
    // short or had something added to it does not match.
    EXPECT_NE(run.log.find("; library " + project + "Assets/\n"), std::string::npos) << run.log;
}

TEST_F(PlayerRun, OnlyAnEighthArgumentSlashDPutsTheLogOnStandardError)
{
    const fs::path bin = makeProgramFolder(root, "Player", true);
    const std::string project = (root / "project").string() + "/";
    GX::IO::createDir(project + "Assets/", true);
    // The root is the first argument and the size the fifth and sixth. The empty seventh leaves
    // full screen off, which makes "/d" the eighth.
    const RunResult eighth = runPlayer(bin / "Player", {project, "", "", "", "320", "200", "", "/d"});
    EXPECT_EQ(eighth.result.exitCode, 0) << eighth.output;
    // Both messages stand in one pattern, so nothing may be written between them.
    EXPECT_NE(eighth.output.find("Window initialization started\nSDL window created successfully\n"),
              std::string::npos)
        << eighth.output;
    EXPECT_NE(eighth.output.find("Startup scene is not set\n"), std::string::npos) << eighth.output;
    // The first list has "/d" one position too early. The second has it as the fourth argument and
    // a capital "/D" as the eighth, so both the position and the exact case count.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{project, "", "", "", "320", "200", "/d"},
          std::vector<std::string>{project, "", "", "/d", "320", "200", "", "/D"}})
    {
        const RunResult other = runPlayer(bin / "Player", args);
        EXPECT_EQ(other.result.exitCode, 0) << other.output;
        // The message must be missing from the output but present in player.log. The second half
        // shows that the log was written and merely not copied to standard error.
        EXPECT_EQ(other.output.find("Window initialization started"), std::string::npos) << other.output;
        EXPECT_NE(other.log.find("Window initialization started"), std::string::npos) << other.log;
    }
}

// The window's GL starts through EGL; a user's choice of GLX, or an EGL that
// cannot load, gives a GLX window instead, and the start goes on alike.
TEST_F(PlayerRun, TheWindowsGLStartsThroughEGLElseThroughGLX)
{
    const fs::path bin = makeProgramFolder(root, "Player", true);
    const std::string project = (root / "project").string() + "/";
    GX::IO::createDir(project + "Assets/", true);
    struct Case
    {
        const char* what;
        // The run takes one variable more than the usual ones. The default case repeats a setting
        // that is already in the list, so its environment stays the same in effect.
        const char* variable;  // besides the run's own
        const char* loaded;    // the driver library the window loads
    };
    const Case cases[] = {
        {"by default", "NORVA_PLAYER_FRAMES=1", "libEGL_mesa.so"},
        {"the user asks for GLX", "SDL_VIDEO_X11_FORCE_EGL=0", "libGLX_mesa.so"},
        {"EGL cannot load", "SDL_VIDEO_EGL_DRIVER=/nonexistent/libEGL.so.1", "libGLX_mesa.so"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // LD_DEBUG=files makes the glibc loader report the libraries it loads on standard error,
        // which ends up in run.output. The Player's own messages are checked in run.log.
        const RunResult run = runPlayer(bin / "Player", {project, "", "", "", "320", "200"},
                                        {"NORVA_PLAYER_FRAMES=1", "NORVA_PLAYER_QUIT=1", "LD_DEBUG=files", c.variable});
        ASSERT_TRUE(run.result.started) << run.result.error;
        EXPECT_EQ(run.result.exitCode, 0) << run.log;
        EXPECT_NE(run.log.find("SDL window created successfully\n"), std::string::npos) << run.log;
        EXPECT_NE(run.log.find("Renderer initialization completed successfully\n"), std::string::npos) << run.log;
        EXPECT_NE(run.log.find("Quitting after 1 frames\n"), std::string::npos) << run.log;
        EXPECT_EQ(run.log.find("Window creation failed"), std::string::npos) << run.log;
        // The pattern stops before the version suffix, so it matches whichever version of the
        // driver is installed.
        EXPECT_NE(run.output.find(std::string("file=") + c.loaded), std::string::npos);
        // The temporary string serves only for the search. The pointer refers to one of the two
        // literals and stays valid after the statement.
        const char* other = std::string(c.loaded).find("EGL") != std::string::npos ? "libGLX_mesa.so" : "libEGL_mesa.so";
        // The other driver must not appear at all. A start that loaded both, for instance by
        // trying one and falling back, would fail here.
        EXPECT_EQ(run.output.find(std::string("file=") + other), std::string::npos);
    }
}

TEST_F(PlayerRun, AStartToTheFirstFrameLoadsNoneOfTheLibrariesOpenedOnFirstUse)
{
    const fs::path bin = makeProgramFolder(root, "Player", true);
    const std::string project = (root / "project").string() + "/";
    GX::IO::createDir(project + "Assets/", true);
    // One frame is drawn, so the check covers the whole start and not just the program's load. The
    // project is empty, which leaves no asset that would call for an importer or an archive.
    const RunResult run = runPlayer(bin / "Player", {project, "", "", "", "320", "200"},
                                    {"NORVA_PLAYER_FRAMES=1", "NORVA_PLAYER_QUIT=1", "LD_DEBUG=files"});
    ASSERT_TRUE(run.result.started) << run.result.error;
    EXPECT_EQ(run.result.exitCode, 0) << run.log;
    EXPECT_NE(run.log.find("Quitting after 1 frames\n"), std::string::npos) << run.log;
    // The driver is seen loading, so the loader's list is there to read.
    EXPECT_NE(run.output.find("file=libEGL_mesa.so"), std::string::npos);
    // The loader reports libraries named as link dependencies as well as those opened at run time.
    // Linking the Player directly against one of these four would therefore fail here too, even if
    // nothing calls it.
    for (const char* library : {"libassimp.so", "libdraco.so", "libzip.so", "libfreeimage.so"})
        EXPECT_EQ(run.output.find(std::string("file=") + library), std::string::npos) << library;
}

TEST_F(PlayerRun, AMissingShaderCompilerEndsTheStartWithCodeOne)
{
    // The second pass puts a folder where the tool's file belongs. A plain test for existence
    // would accept it, but the Player has to treat the tool as missing.
    for (const bool folderInstead : {false, true})
    {
        SCOPED_TRACE(folderInstead);
        fs::remove_all(root / "bin");
        const fs::path bin = makeProgramFolder(root, "Player", false);
        if (folderInstead)
            fs::create_directory(bin / "shadercRelease");
        // A stale log is emptied first.
        std::ofstream(bin / "player.log") << "old line\n";
        const RunResult run = runPlayer(bin / "Player", {});
        ASSERT_TRUE(run.result.started) << run.result.error;
        EXPECT_EQ(run.result.exitCode, 1);
        const std::string text = "Player cannot start: shadercRelease is missing.\nRestore this file next to Player "
                                 "and try again.\n\nExpected path:\n" +
                                 (bin / "shadercRelease").string();
        // The whole log is compared, not searched. Equality proves that the old line is gone and
        // that nothing was logged before or after the message, so the start ended ahead of the
        // renderer.
        EXPECT_EQ(run.log, text + "\nStartup cancelled before renderer initialization; exit code 1.\n");
        EXPECT_NE(run.output.find(text + "\n"), std::string::npos) << run.output;
        // The message box stand-in of tests writes its title and text to standard error.
        EXPECT_NE(run.output.find("[Player - missing shader compiler] " + text), std::string::npos) << run.output;
    }
}

TEST_F(PlayerRun, ABuiltGameRunsFromItsArchivesWithoutArguments)
{
    FreeImage_Initialise(FALSE);
    // The sample run from its folders; its library is its assets folder, so
    // the mesh caches land there, as a build packs them.
    const fs::path player = makeProgramFolder(root / "folder", "Player", true);
    const std::string project = (root / "folder" / "project").string() + "/";
    GX::IO::copyDir(sampleDir(), project);
    // Removing the sample's Library folder keeps caches from earlier work out of the comparison.
    GX::IO::deleteDir(project + "Library/");
    const std::string folderShot = (root / "folder.png").string();
    // The empty fourth argument keeps Assets as the library folder. This run must come before the
    // packing, since it fills Assets with the caches that go into the archive.
    const RunResult folder = runPlayer(player / "Player", {project, "", "", "", "1280", "800"},
                                       {"NORVA_PLAYER_FRAMES=7", "NORVA_PLAYER_QUIT=1",
                                        "NORVA_PLAYER_SCREENSHOT=" + folderShot});
    EXPECT_EQ(folder.result.exitCode, 0) << folder.output;

    // The built game: the Player under the game's name beside the packed data.
    const fs::path game = makeProgramFolder(root / "game", "Showcase", true);
    // With the loose folder gone, the built-in resources can only come from the archive packed
    // next.
    fs::remove(game / "BuiltinResources");
    // The canonical path resolves symbolic links, so the packing starts from the real folder.
    ASSERT_TRUE(NorvaGpuTest::packFolder(fs::canonical(fs::path(binDir()) / "BuiltinResources").string(),
                                         (game / "BuiltinResources.resources").string()));
    ASSERT_TRUE(NorvaGpuTest::packFolder(project + "Assets", (game / "Assets.resources").string()));
    fs::create_directories(game / "Shaders");
    fs::create_directories(game / "Settings");
    fs::copy_file(sampleDir() + "Settings/Engine.settings", game / "Settings/Engine.settings");

    const std::string gameShot = (root / "game.png").string();
    // The frame count matches the first run, so both pictures show the same point of the scene. No
    // arguments are passed, so the game has to find its data, its scene and the size of 1280 x 800
    // from its own folder and defaults.
    const RunResult built = runPlayer(game / "Showcase", {},
                                      {"NORVA_PLAYER_FRAMES=7", "NORVA_PLAYER_QUIT=1",
                                       "NORVA_PLAYER_SCREENSHOT=" + gameShot});
    ASSERT_TRUE(built.result.started) << built.result.error;
    EXPECT_EQ(built.result.exitCode, 0) << built.output;
    // The archive's path with a closing slash serves as the library, addressed as if it were a
    // folder.
    EXPECT_NE(built.log.find("Player window \"Showcase\": 1280 x 800, flags 36; library " +
                             (game / "Assets.resources/").string()),
              std::string::npos)
        << built.log;
    EXPECT_NE(built.log.find("Scene opened: Scenes/Showcase.scene"), std::string::npos) << built.log;
    EXPECT_EQ(built.log.find("Error"), std::string::npos) << built.log;

    FIBITMAP* a = FreeImage_Load(FIF_PNG, gameShot.c_str(), PNG_DEFAULT);
    FIBITMAP* b = FreeImage_Load(FIF_PNG, folderShot.c_str(), PNG_DEFAULT);
    ASSERT_NE(a, nullptr) << gameShot;
    ASSERT_NE(b, nullptr) << folderShot;
    // The sizes are asserted before the loop because FreeImage_GetPixelColor leaves the colour
    // untouched for a pixel outside the picture. Both colours start at zero, so such pixels would
    // compare as equal.
    ASSERT_EQ(FreeImage_GetWidth(a), 1280u);
    ASSERT_EQ(FreeImage_GetHeight(a), 800u);
    ASSERT_EQ(FreeImage_GetWidth(b), 1280u);
    ASSERT_EQ(FreeImage_GetHeight(b), 800u);
    // Holds the largest difference found in any channel. Every second column and row is read,
    // which gives 640 * 400 = 256000 samples.
    int worst = 0;
    for (unsigned y = 0; y < 800; y += 2)
        for (unsigned x = 0; x < 1280; x += 2)
        {
            RGBQUAD p{}, q{};
            FreeImage_GetPixelColor(a, x, y, &p);
            FreeImage_GetPixelColor(b, x, y, &q);
            // The channels are bytes that are promoted to int before the subtraction, so a
            // difference can be negative and abs gives its size: 120 against 123 counts as 3.
            worst = std::max({worst, std::abs(p.rgbRed - q.rgbRed), std::abs(p.rgbGreen - q.rgbGreen),
                              std::abs(p.rgbBlue - q.rgbBlue)});
        }
    // A difference of up to 2 of 255 steps passes at each sampled pixel. Since the maximum is
    // tested and not an average, a single pixel that is off by 3 fails the test.
    EXPECT_LE(worst, 2);
    FreeImage_Unload(a);
    FreeImage_Unload(b);
    FreeImage_DeInitialise();
}
