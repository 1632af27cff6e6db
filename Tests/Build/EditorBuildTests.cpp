// The real Editor under an X server of its own (XSession.h), driven with the
// server's pointer as a person drives it: File > Build Project opens the
// build window, the sample's scene is dragged onto its list from the asset
// browser, "Build" opens the folder picker, whose first folder is chosen; the
// build runs, its native progress window on the screen, and the game it
// writes runs from a fresh folder without arguments. Removing the startup
// scene from the list clears it. The screenshots stay in
// <temp>/norva-editor-x-shots/ (build-*.png).

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <platform/Process.h>

#include "BuildTestSupport.h"
#include "XSession.h"

using testsupport::EditorSession;
using testsupport::ScreenRect;
using testsupport::UiSnapshot;
namespace fs = std::filesystem;

namespace
{
    // While the Editor's own frames stop (its folder picker runs frames of its
    // own, the build blocks them), input only waits a little.
    class BuildSession : public EditorSession
    {
    public:
        bool blocked = false;

    protected:
        void afterInput() override
        {
            if (blocked)
                std::this_thread::sleep_for(std::chrono::milliseconds(500));
            else
                EditorSession::afterInput();
        }
    };

    template <typename Ready>
    bool waitUntil(Ready ready, int seconds)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (!ready() && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        return ready();
    }

    std::string describe(const UiSnapshot& ui)
    {
        std::string text;
        for (const auto& [name, rect] : ui.windows)
            text += "window " + name + "\n";
        for (const auto& [name, rect] : ui.items)
            text += "item " + name + "\n";
        return text;
    }
}

TEST(EditorBuild, TheRealEditorBuildsTheSampleThroughItsMenuAndTheGameRunsFromAFreshFolder)
{
    BuildSession editor;
    if (!editor.open(NORVA_EDITOR_PROGRAM, std::string(NORVA_TEST_SOURCE_DIR) + "/Samples/Showcase"))
        GTEST_SKIP() << editor.error();
    // The build copies the Player from the Editor's folder.
    const fs::path bin = fs::path(editor.folder()) / "bin";
    fs::copy_file(fs::path(NORVA_EDITOR_PROGRAM).parent_path() / "Player", bin / "Player");
    const fs::path output = editor.folder() / "Game Build";
    fs::create_directories(output);
    const std::string settingsFile = (editor.projectFolder() / "Settings" / "Engine.settings").string();

    // File > Build Project.
    editor.click(editor.ui().item("Menu/File").centre());
    ASSERT_TRUE(editor.waitFor([](const UiSnapshot& ui) { return ui.item("Menu/Build Project").valid(); }))
        << describe(editor.ui());
    editor.click(editor.ui().item("Menu/Build Project").centre());
    ASSERT_TRUE(editor.waitFor([](const UiSnapshot& ui) { return ui.item("Build project/Build").valid(); }))
        << describe(editor.ui());

    // The scene dragged from the asset browser onto the list (saved at once).
    editor.click(editor.ui().item("Assets/folder/Scenes").centre());
    ASSERT_TRUE(editor.waitFor(
        [](const UiSnapshot& ui) { return ui.item("Assets/item/Scenes/Showcase.scene").valid(); }))
        << describe(editor.ui());
    editor.drag(editor.ui().item("Assets/item/Scenes/Showcase.scene").centre(),
                editor.ui().item("Build project/Scenes in build").centre(), 10);
    ASSERT_TRUE(editor.waitFor([](const UiSnapshot& ui) { return ui.item("Build project/scene/0").valid(); }))
        << describe(editor.ui());
    EXPECT_NE(BuildTest::readFile(settingsFile).find("Scenes/Showcase.scene"), std::string::npos);
    editor.screenshotNamed("build-1-window");

    // "Build": the folder picker (its own frames, centred on the window) lists
    // the session folder's folders, "Game Build/" first; it is chosen with OK.
    const UiSnapshot before = editor.ui();
    editor.blocked = true;
    editor.click(before.item("Build project/Build").centre());
    std::this_thread::sleep_for(std::chrono::seconds(2));
    editor.screenshotNamed("build-2-picker");
    editor.click(ImVec2(float(before.originX + 335), float(before.originY + 255)));
    editor.click(ImVec2(float(before.originX + 819), float(before.originY + 588)));
    bool sawProgress = false;
    const bool built = waitUntil(
        [&] {
            const std::vector<std::string> names = editor.windowNames();
            for (const std::string& name : names)
                if (name == "Building project" || name == "Preparing resources")
                {
                    if (!sawProgress)
                        editor.screenshotNamed("build-3-progress");
                    sawProgress = true;
                    return false;
                }
            return fs::exists(output / "Settings" / "Engine.settings");
        },
        120);
    editor.blocked = false;
    ASSERT_TRUE(built) << editor.output();
    EXPECT_TRUE(editor.waitFor([&](const UiSnapshot&) {
        const std::vector<std::string> names = editor.windowNames();
        return std::find(names.begin(), names.end(), "Building project") == names.end();
    })) << "the progress window is gone when the build ends";
    // "Building done!" is in the console (the screenshot); the folder holds the whole game.
    editor.screenshotNamed("build-4-done");
    for (const char* file : {"Project", "shadercRelease", "Assets.resources", "BuiltinResources.resources",
                             "MainAssembly.dll", "NorvaEngine.dll", "Mono/lib/mono", "Shaders/bgfx_shader.sh"})
        EXPECT_TRUE(fs::exists(output / file)) << file;

    // "Remove" in the scene row's context menu: the startup scene goes with it.
    editor.click(editor.ui().item("Build project/scene/0").centre(), 3);
    ASSERT_TRUE(editor.waitFor([](const UiSnapshot& ui) { return ui.hasWindowStartingWith("##Popup_"); }))
        << describe(editor.ui());
    ScreenRect popup;
    for (const auto& [name, rect] : editor.ui().windows)
        if (name.rfind("##Popup_", 0) == 0)
            popup = rect;
    editor.click(popup.centre());
    EXPECT_TRUE(editor.waitFor([](const UiSnapshot& ui) { return !ui.item("Build project/scene/0").valid(); }));
    EXPECT_TRUE(waitUntil([&] { return BuildTest::readFile(settingsFile).find("Scenes/Showcase.scene") == std::string::npos; },
                          10))
        << "neither the list nor the startup scene names it";
    editor.screenshotNamed("build-5-removed");
    editor.stopProgram();

    // The game (named after the project copy's folder) moved to a fresh folder and run without arguments.
    const fs::path fresh = editor.folder() / "elsewhere" / "Game";
    fs::create_directories(fresh.parent_path());
    fs::copy(output, fresh, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    platform::ProcessOptions options;
    options.outputFile = (fresh / "output.txt").string();
    options.timeout = std::chrono::minutes(4);
    const std::string shot = (fs::temp_directory_path() / "norva-editor-x-shots" / "build-6-game.png").string();
    options.environment = {"DISPLAY=" + editor.display(), "NORVA_PLAYER_FRAMES=7", "NORVA_PLAYER_QUIT=1",
                           "NORVA_PLAYER_SCREENSHOT=" + shot, "ALSOFT_DRIVERS=null", "LIBGL_ALWAYS_SOFTWARE=1"};
    const platform::ProcessResult game = platform::runProcess((fresh / "Project").string(), {}, options);
    EXPECT_EQ(game.exitCode, 0) << BuildTest::readFile(fresh / "output.txt");
    const std::string log = BuildTest::readFile(fresh / "player.log");
    EXPECT_NE(log.find("Scene opened: Scenes/Showcase.scene"), std::string::npos) << log;
    EXPECT_EQ(log.find("Error"), std::string::npos) << log;
}
