// The real Editor under the X server of xvfb-run, driven with the server's
// own pointer (xdotool): File > Build Project opens the build window, its
// "Build" button the folder picker, whose OK takes the folder it shows; the
// build runs, its native progress window on the screen, and the game it
// writes runs from a fresh folder without arguments. Removing the startup
// scene from the list clears it. Screenshots of the
// steps are kept in NORVA_EDITOR_BUILD_SHOTS (a folder) when set.

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <pngwrite/PNGWrite.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <thread>

#include <platform/Process.h>

#include "BuildTestSupport.h"
#include "Core/Engine.h"
#include "Core/ProjectSettings.h"
#include "ProgramFolder.h"

namespace fs = std::filesystem;

namespace
{
    std::string binDir() { return std::string(NORVA_TEST_BIN_DIR) + "/"; }
    std::string sampleDir() { return std::string(NORVA_TEST_SOURCE_DIR) + "/Samples/Showcase/"; }

    std::string xdotool(const std::vector<std::string>& args)
    {
        platform::ProcessOptions options;
        const fs::path out = fs::temp_directory_path() / ("norva-xdotool-" + std::to_string(::getpid()));
        options.outputFile = out.string();
        options.timeout = std::chrono::seconds(20);
        platform::runProcess("/usr/bin/xdotool", args, options);
        std::string text = BuildTest::readFile(out);
        fs::remove(out);
        return text;
    }

    void rightClickAt(int x, int y)
    {
        xdotool({"mousemove", std::to_string(x), std::to_string(y), "sleep", "0.3", "mousemove_relative", "1", "0",
                 "sleep", "0.4", "mousedown", "3", "sleep", "0.25", "mouseup", "3", "sleep", "0.6"});
    }

    // A press and a release a few frames apart (Dear ImGui sees both), after a
    // warp and a one-pixel move (a warp alone moves no hover).
    void clickAt(int x, int y)
    {
        xdotool({"mousemove", std::to_string(x), std::to_string(y), "sleep", "0.3", "mousemove_relative", "1", "0",
                 "sleep", "0.4", "mousedown", "1", "sleep", "0.25", "mouseup", "1", "sleep", "0.6"});
    }

    // The screen as a PNG.
    void screenshot(const std::string& path)
    {
        Display* display = XOpenDisplay(nullptr);
        if (!display)
            return;
        const int width = DisplayWidth(display, DefaultScreen(display));
        const int height = DisplayHeight(display, DefaultScreen(display));
        XImage* image = XGetImage(display, DefaultRootWindow(display), 0, 0, unsigned(width), unsigned(height),
                                  AllPlanes, ZPixmap);
        std::vector<std::uint8_t> png;
        if (image && pngwrite::encodeRGB8(std::uint32_t(width), std::uint32_t(height),
                                          [&](std::uint32_t row, std::uint8_t* rgb) {
                                              for (int x = 0; x < width; ++x)
                                              {
                                                  const unsigned long p = XGetPixel(image, x, int(row));
                                                  rgb[3 * x] = std::uint8_t(p >> 16);
                                                  rgb[3 * x + 1] = std::uint8_t(p >> 8);
                                                  rgb[3 * x + 2] = std::uint8_t(p);
                                              }
                                          },
                                          png))
            BuildTest::writeFile(path, std::string(png.begin(), png.end()));
        if (image)
            XDestroyImage(image);
        XCloseDisplay(display);
    }

    // Whether a window title is the one looked for: the Editor's main window
    // ("Norva Engine - <scene> [<renderer>]", not the start-up screen's
    // "Norva Engine - Loading") when `wanted` is empty, else exactly `wanted`.
    bool titleMatches(const std::string& title, const std::string& wanted)
    {
        if (!wanted.empty())
            return title == wanted;
        return title.rfind("Norva Engine - ", 0) == 0 && title.find(" [") != std::string::npos;
    }

    // The screen position of the first viewable window whose title matches.
    bool findWindow(Display* display, Window parent, const std::string& wanted, int& x, int& y)
    {
        Window root, parentReturn;
        Window* children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(display, parent, &root, &parentReturn, &children, &count))
            return false;
        bool found = false;
        for (unsigned int i = 0; i < count && !found; ++i)
        {
            char* name = nullptr;
            XWindowAttributes attributes{};
            if (XFetchName(display, children[i], &name) && name)
            {
                if (titleMatches(name, wanted) &&
                    XGetWindowAttributes(display, children[i], &attributes) && attributes.map_state == IsViewable)
                {
                    Window child;
                    XTranslateCoordinates(display, children[i], root, 0, 0, &x, &y, &child);
                    found = true;
                }
                XFree(name);
            }
            if (!found)
                found = findWindow(display, children[i], wanted, x, y);
        }
        if (children)
            XFree(children);
        return found;
    }

    // The screen position of the window (see titleMatches); false when none is shown.
    bool windowAt(const std::string& wanted, int& x, int& y)
    {
        Display* display = XOpenDisplay(nullptr);
        if (!display)
            return false;
        const bool found = findWindow(display, DefaultRootWindow(display), wanted, x, y);
        XCloseDisplay(display);
        return found;
    }

    bool windowShown(const std::string& wanted)
    {
        int x = 0, y = 0;
        return windowAt(wanted, x, y);
    }

    // Waits until `ready` holds, at most `seconds`.
    template <typename Ready>
    bool waitFor(Ready ready, int seconds)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (std::chrono::steady_clock::now() < until)
        {
            if (ready())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        return ready();
    }
}

TEST(EditorBuild, TheRealEditorBuildsTheSampleThroughItsMenuAndTheGameRunsFromAFreshFolder)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs a display (run under xvfb-run)";
    if (!fs::exists("/usr/bin/xdotool"))
        GTEST_SKIP() << "needs xdotool";
    TestSupport::TemporaryFolder work("editor-build");
    const std::string shots = std::getenv("NORVA_EDITOR_BUILD_SHOTS") ? std::getenv("NORVA_EDITOR_BUILD_SHOTS") : "";
    auto shot = [&](const std::string& name) {
        if (!shots.empty())
            screenshot(shots + "/" + name + ".png");
    };

    // The project: the sample with its scene in the build list (as dropped from the asset browser).
    const std::string project = (work.root / "Showcase").string() + "/";
    fs::copy(sampleDir(), project, fs::copy_options::recursive);
    GX::Engine& engine = *GX::Engine::getSingleton();
    const std::string savedSettings = engine.settingsPath;
    engine.settingsPath = project + "Settings/";
    GX::ProjectSettings settings;
    GX::ProjectSettings::load(settings);
    settings.scenesInBuild = {"Scenes/Showcase.scene"};
    GX::ProjectSettings::save(settings);
    engine.settingsPath = savedSettings;

    // The Editor laid out as the build lays it out, with the Player beside it.
    const fs::path bin = TestSupport::makeProgramFolder(binDir(), work.root / "editor", "NorvaEditor");
    fs::copy_file(binDir() + "Player", bin / "Player");
    // The folder picker starts in the working folder, which is the output folder.
    const fs::path output = work.root / "Game Build";
    fs::create_directories(output);
    fs::create_directories(work.root / "appdata");
    platform::ProcessOptions options;
    options.workingDir = output.string();
    options.environment = {"APPDATA=" + (work.root / "appdata").string(), "NORVA_EDITOR_OPEN_PROJECT=" + project};
    platform::Process editor;
    ASSERT_TRUE(editor.start((bin / "NorvaEditor").string(), {}, options)) << editor.startError();
    std::mutex lock;
    std::string output_text;
    std::thread reader([&] {
        std::string line;
        while (editor.readLine(line))
        {
            std::lock_guard<std::mutex> guard(lock);
            output_text += line + "\n";
        }
    });
    auto log = [&] { return BuildTest::readFile(bin / "editor.log"); };
    auto finish = [&] {
        editor.kill();
        editor.wait();
        reader.join();
    };

    const bool opened =
        waitFor([&] { return log().find("Scene loading finished: Scenes/Showcase.scene") != std::string::npos; }, 120);
    if (!opened)
        finish();
    ASSERT_TRUE(opened) << log();
    std::this_thread::sleep_for(std::chrono::seconds(2));
    int x = -1, y = -1;
    windowAt("", x, y);
    std::printf("Editor window at %d, %d\n", x, y);
    if (x < 0 || y < 0)
        finish();
    ASSERT_GE(x, 0);
    shot("1-editor");

    // File > Build Project.
    clickAt(x + 21, y + 11);
    shot("2-file-menu");
    clickAt(x + 68, y + 164);
    shot("3-build-window");
    // The window's "Build" button, then the picker's OK (the folder it shows: the working folder).
    clickAt(x + 353, y + 416);
    shot("4-folder-picker");
    clickAt(x + 819, y + 588);
    // The progress window on the screen while the build runs.
    for (int i = 0; i < 6; ++i)
    {
        shot("5-progress-" + std::to_string(i));
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
    }
    // The console shows "Building done!"; from outside, the settings copied last and the window gone tell it.
    const bool built = waitFor(
        [&] {
            return fs::exists(output / "Settings" / "Engine.settings") &&
                   !windowShown("Building project") && windowShown("");
        },
        90);
    shot("6-after-build");
    // The window stays; "Remove" in its scene row's context menu takes the
    // startup scene off the list and clears it, saved at once.
    rightClickAt(x + 142, y + 169);
    shot("7-scene-menu");
    clickAt(x + 142 + 30, y + 169 + 16);
    const std::string settingsFile = project + "Settings/Engine.settings";
    const bool removed = waitFor(
        [&] { return BuildTest::readFile(settingsFile).find("Scenes/Showcase.scene") == std::string::npos; }, 10);
    std::this_thread::sleep_for(std::chrono::seconds(1));
    shot("8-scene-removed");
    finish();
    EXPECT_TRUE(removed) << "the list and the startup scene no longer name the scene";
    ASSERT_TRUE(built) << log();
    for (const char* file : {"Showcase", "shadercRelease", "Assets.resources", "BuiltinResources.resources",
                             "MainAssembly.dll", "NorvaEngine.dll", "Mono/lib/mono", "Shaders/bgfx_shader.sh"})
        EXPECT_TRUE(fs::exists(output / file)) << file;

    // The game moved to a fresh folder and run without arguments.
    const fs::path fresh = work.root / "elsewhere" / "Game";
    fs::create_directories(fresh.parent_path());
    fs::copy(output, fresh, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    platform::ProcessOptions gameOptions;
    gameOptions.outputFile = (fresh / "output.txt").string();
    gameOptions.timeout = std::chrono::minutes(4);
    const std::string gameShot = (work.root / "game.png").string();
    gameOptions.environment = {"NORVA_PLAYER_FRAMES=7", "NORVA_PLAYER_QUIT=1", "NORVA_PLAYER_SCREENSHOT=" + gameShot};
    const platform::ProcessResult game = platform::runProcess((fresh / "Showcase").string(), {}, gameOptions);
    EXPECT_EQ(game.exitCode, 0) << BuildTest::readFile(fresh / "output.txt");
    const std::string gameLog = BuildTest::readFile(fresh / "player.log");
    EXPECT_NE(gameLog.find("Scene opened: Scenes/Showcase.scene"), std::string::npos) << gameLog;
    EXPECT_EQ(gameLog.find("Error"), std::string::npos) << gameLog;
    EXPECT_TRUE(fs::exists(gameShot));
    if (!shots.empty() && fs::exists(gameShot))
        fs::copy_file(gameShot, shots + "/9-game.png", fs::copy_options::overwrite_existing);
}
