// The real Editor under an X server of its own (XSession.h), driven with the
// server's pointer as a person drives it: File > Build Project opens the
// build window; the sample's scene, which its settings list, is removed and
// "Build" refuses the empty list with what to do; the scene is dragged onto the
// list from the asset browser, slowly and quickly, and chosen as the startup
// scene; "Build" opens the folder picker, whose first folder is chosen; the
// build runs, its native progress window on the screen, and the game it
// writes runs from a fresh folder without arguments; a link in Assets to a file
// outside the project stays out of it with one warning. Removing the startup
// scene from the list clears it. The screenshots stay in
// <temp>/norva-editor-x-shots/ (build-*.png).

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <platform/Process.h>

#include <zip.h>

#include "BuildTestSupport.h"
#include "XSession.h"

using testsupport::EditorSession;
using testsupport::ScreenRect;
using testsupport::UiSnapshot;
namespace fs = std::filesystem;

namespace
{
    // The build window's drags and its list's context menu.
    class BuildSession : public EditorSession
    {
    public:
        // A quick drag as a hand makes it at a few frames a second, by relative steps: the press and the first
        // step sent at once (within one of the Editor's frames), a step a frame later, and the last step with
        // the release sent at once.
        void quickDrag(ImVec2 from, ImVec2 to)
        {
            moveTo(from);
            const auto step = [&](float share) {
                return std::vector<std::string>{"mousemove_relative", "--",
                                                std::to_string(int((to.x - from.x) * share)),
                                                std::to_string(int((to.y - from.y) * share))};
            };
            std::vector<std::string> pressAndGo = {"mousedown", "1"};
            for (const std::string& part : step(0.4f))
                pressAndGo.push_back(part);
            xdotool(pressAndGo);
            waitFrames(1);
            xdotool(step(0.3f));
            waitFrames(1);
            std::vector<std::string> arriveAndRelease = step(0.3f);
            arriveAndRelease.insert(arriveAndRelease.end(), {"mouseup", "1"});
            xdotool(arriveAndRelease);
            waitFrames(3);
        }
        // "Remove" in the context menu of the list's first row.
        void removeFirstScene()
        {
            click(ui().item("Build project/scene/0").centre(), 3);
            if (!waitFor([](const UiSnapshot& ui) { return ui.hasWindowStartingWith("##Popup_"); }))
                return;
            ScreenRect popup;
            for (const auto& [name, rect] : ui().windows)
                if (name.rfind("##Popup_", 0) == 0)
                    popup = rect;
            click(popup.centre());
            waitFor([](const UiSnapshot& ui) { return !ui.item("Build project/scene/0").valid(); });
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
    // A link in Assets to a file of the machine outside the project: left out of the game with one warning.
    BuildTest::writeFile(editor.folder() / "hostname", "the machine's own file");
    const fs::path leak = editor.projectFolder() / "Assets" / "leak.txt";
    fs::create_symlink(editor.folder() / "hostname", leak);
    auto warnings = [](const UiSnapshot& ui) {
        const std::string counts = ui.value("consoleCounts");
        const std::size_t comma = counts.find(" errors, ");
        return comma == std::string::npos ? -1 : std::atoi(counts.c_str() + comma + 9);
    };
    const int warningsBefore = warnings(editor.ui());

    // File > Build Project.
    editor.click(editor.ui().item("Menu/File").centre());
    ASSERT_TRUE(editor.waitFor([](const UiSnapshot& ui) { return ui.item("Menu/Build Project").valid(); }))
        << describe(editor.ui());
    editor.click(editor.ui().item("Menu/Build Project").centre());
    ASSERT_TRUE(editor.waitFor([](const UiSnapshot& ui) { return ui.item("Build project/Build").valid(); }))
        << describe(editor.ui());

    // The sample lists its scene, the startup scene. Removed from the list (the startup scene goes with it),
    // "Build" is refused with what to do, and no folder is asked for.
    ASSERT_TRUE(editor.ui().item("Build project/scene/0").valid()) << describe(editor.ui());
    editor.removeFirstScene();
    ASSERT_FALSE(editor.ui().item("Build project/scene/0").valid()) << describe(editor.ui());
    EXPECT_TRUE(waitUntil([&] { return BuildTest::readFile(settingsFile).find("Scenes/Showcase.scene") == std::string::npos; },
                          10))
        << "neither the list nor the startup scene names it";
    editor.click(editor.ui().item("Build project/Build").centre());
    ASSERT_TRUE(editor.waitFor([](const UiSnapshot& ui) { return ui.item("Build project/refusal").valid(); }))
        << describe(editor.ui());
    std::this_thread::sleep_for(std::chrono::seconds(1));
    EXPECT_TRUE(editor.ui().item("Build project/Build").valid()) << "no folder picker: the Editor's frames go on";
    editor.screenshotNamed("build-0-refused");

    // The scene dragged from the asset browser onto the list (saved at once): slowly, then quickly after
    // another removal, with the last move and the release between two frames.
    editor.click(editor.ui().item("Assets/folder/Scenes").centre());
    ASSERT_TRUE(editor.waitFor(
        [](const UiSnapshot& ui) { return ui.item("Assets/item/Scenes/Showcase.scene").valid(); }))
        << describe(editor.ui());
    editor.drag(editor.ui().item("Assets/item/Scenes/Showcase.scene").centre(),
                editor.ui().item("Build project/Scenes in build").centre(), 10);
    ASSERT_TRUE(editor.waitFor([](const UiSnapshot& ui) { return ui.item("Build project/scene/0").valid(); }))
        << describe(editor.ui());
    EXPECT_FALSE(editor.ui().item("Build project/refusal").valid()) << "the change takes the message away";
    editor.removeFirstScene();
    ASSERT_FALSE(editor.ui().item("Build project/scene/0").valid()) << describe(editor.ui());
    editor.quickDrag(editor.ui().item("Assets/item/Scenes/Showcase.scene").centre(),
                     editor.ui().item("Build project/Scenes in build").centre());
    ASSERT_TRUE(editor.waitFor([](const UiSnapshot& ui) { return ui.item("Build project/scene/0").valid(); }))
        << describe(editor.ui());
    EXPECT_FALSE(editor.ui().item("Build project/scene/1").valid()) << "added once";
    EXPECT_NE(BuildTest::readFile(settingsFile).find("Scenes/Showcase.scene"), std::string::npos);

    // Chosen as the startup scene.
    editor.click(editor.ui().item("Build project/Startup scene").centre());
    ASSERT_TRUE(editor.waitFor([](const UiSnapshot& ui) { return ui.item("Build project/startup/0").valid(); }))
        << describe(editor.ui());
    editor.click(editor.ui().item("Build project/startup/0").centre());
    ASSERT_TRUE(waitUntil([&] {
        const std::string text = BuildTest::readFile(settingsFile);
        const std::size_t first = text.find("Scenes/Showcase.scene");
        return first != std::string::npos && text.find("Scenes/Showcase.scene", first + 1) != std::string::npos;
    }, 10)) << "listed and the startup scene";
    editor.screenshotNamed("build-1-window");

    // "Build": the folder picker (its own frames, centred on the window) lists
    // the session folder's folders, "Game Build/" first; it is chosen with OK.
    const UiSnapshot before = editor.ui();
    editor.framesBlocked = true;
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
    editor.framesBlocked = false;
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
    for (const char* archive : {"Assets.resources", "BuiltinResources.resources"})
        EXPECT_FALSE(BuildTest::hasEntry(output / archive, "leak.txt")) << archive;
    EXPECT_TRUE(editor.waitFor([&](const UiSnapshot& ui) {
        return ui.value("consoleLastWarning") == "Not packed, a link to outside the project: " + leak.string() +
                                                     " (to " + (editor.folder() / "hostname").string() + ")";
    })) << editor.ui().value("consoleLastWarning");
    EXPECT_GE(warningsBefore, 0);
    EXPECT_EQ(warnings(editor.ui()), warningsBefore + 1) << editor.ui().value("consoleCounts");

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
    const char* keep = std::getenv("NORVA_TEST_KEEP_DIR");
    const std::string shot =
        ((keep && *keep ? fs::path(keep) : fs::temp_directory_path()) / "norva-editor-x-shots" / "build-6-game.png").string();
    options.environment = {"DISPLAY=" + editor.display(), "NORVA_PLAYER_FRAMES=7", "NORVA_PLAYER_QUIT=1",
                           "NORVA_PLAYER_SCREENSHOT=" + shot, "ALSOFT_DRIVERS=null", "LIBGL_ALWAYS_SOFTWARE=1"};
    const platform::ProcessResult game = platform::runProcess((fresh / "Project").string(), {}, options);
    EXPECT_EQ(game.exitCode, 0) << BuildTest::readFile(fresh / "output.txt");
    const std::string log = BuildTest::readFile(fresh / "player.log");
    EXPECT_NE(log.find("Scene opened: Scenes/Showcase.scene"), std::string::npos) << log;
    EXPECT_EQ(log.find("Error"), std::string::npos) << log;
}

namespace
{
    // The save and open dialogs run frames of their own, 640 x 420 centred on the 1280 x 800 window (as the
    // folder picker above): a name typed into their name field and confirmed with "Save" or "OK".
    void chooseInFileDialog(BuildSession& editor, const UiSnapshot& before, const std::string& name)
    {
        const float left = float(before.originX + 320), bottom = float(before.originY + 610);
        editor.click(ImVec2(left + 60.0f, bottom - 45.0f));
        editor.type(name);
        editor.screenshotNamed("package-file-dialog");
        editor.click(ImVec2(left + 500.0f, bottom - 22.0f));
    }
}

TEST(EditorBuild, TheRealEditorExportsCheckedAssetsAndImportsAPackageThroughItsMenu)
{
    BuildSession editor;
    if (!editor.open(NORVA_EDITOR_PROGRAM, std::string(NORVA_TEST_SOURCE_DIR) + "/Samples/Showcase"))
        GTEST_SKIP() << editor.error();
    const fs::path project = editor.projectFolder();

    // Assets > Export Package: every asset listed and checked; the "Scenes" folder unchecked.
    editor.click(editor.ui().item("Menu/Assets").centre());
    ASSERT_TRUE(editor.waitFor([](const UiSnapshot& ui) { return ui.item("Menu/Export Package").valid(); }))
        << describe(editor.ui());
    editor.click(editor.ui().item("Menu/Export Package").centre());
    ASSERT_TRUE(editor.waitFor([](const UiSnapshot& ui) {
        return ui.item("Export Assets/Export").valid() && ui.item("Export Assets/Scenes").valid();
    })) << describe(editor.ui());
    editor.click(editor.waitFrames(3).item("Export Assets/Scenes/check box").centre());
    editor.waitFrames(3);
    editor.screenshotNamed("package-1-export");

    const UiSnapshot before = editor.ui();
    editor.framesBlocked = true;
    editor.click(before.item("Export Assets/Export").centre());
    std::this_thread::sleep_for(std::chrono::seconds(2));
    chooseInFileDialog(editor, before, "mypack");
    ASSERT_TRUE(waitUntil([&] { return fs::exists(project / "mypack.package"); }, 60)) << editor.output();
    editor.framesBlocked = false;
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const std::vector<std::string> names = BuildTest::entryNames(project / "mypack.package");
    EXPECT_FALSE(names.empty());
    for (const std::string& name : names)
    {
        EXPECT_NE(name.rfind("Scenes/", 0), 0u) << name;
        EXPECT_NE(name.back(), '/') << name;
    }
    EXPECT_TRUE(BuildTest::unzipTest(project / "mypack.package"));

    // Assets > Import Package with a package of one new file.
    {
        int code = 0;
        zip_t* archive = zip_open((project / "extra.package").c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
        ASSERT_NE(archive, nullptr);
        static const char note[] = "imported through the menu";
        zip_file_add(archive, "Imported/Note.txt", zip_source_buffer(archive, note, sizeof(note) - 1, 0),
                     ZIP_FL_ENC_UTF_8);
        ASSERT_EQ(zip_close(archive), 0);
    }
    editor.click(editor.ui().item("Menu/Assets").centre());
    ASSERT_TRUE(editor.waitFor([](const UiSnapshot& ui) { return ui.item("Menu/Import Package").valid(); }));
    const UiSnapshot menu = editor.ui();
    editor.framesBlocked = true;
    editor.click(menu.item("Menu/Import Package").centre());
    std::this_thread::sleep_for(std::chrono::seconds(2));
    chooseInFileDialog(editor, menu, "extra.package");
    editor.framesBlocked = false;
    ASSERT_TRUE(editor.waitFor([](const UiSnapshot& ui) {
        return ui.item("Import Assets/Import").valid() && ui.item("Import Assets/Imported").valid();
    })) << describe(editor.ui());
    editor.screenshotNamed("package-2-import");
    // Centred on the main window, as the export window was.
    const ScreenRect importWindow = editor.ui().window("Import Assets");
    const ScreenRect exportWindow = before.window("Export Assets");
    EXPECT_NEAR(importWindow.centre().x, exportWindow.centre().x, 2.0f);
    EXPECT_NEAR(importWindow.centre().y, exportWindow.centre().y, 2.0f);
    editor.click(editor.ui().item("Import Assets/Import").centre());
    ASSERT_TRUE(waitUntil([&] { return fs::exists(project / "Assets" / "Imported" / "Note.txt"); }, 30));
    EXPECT_EQ(BuildTest::readFile(project / "Assets" / "Imported" / "Note.txt"), "imported through the menu");
    // The asset browser's rescan lists the new folder.
    EXPECT_TRUE(editor.waitFor([](const UiSnapshot& ui) { return ui.item("Assets/folder/Imported").valid(); }))
        << describe(editor.ui());
    editor.screenshotNamed("package-3-imported");
    editor.stopProgram();
}
