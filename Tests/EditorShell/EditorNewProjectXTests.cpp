// A new project in the real Editor as a newcomer meets it, under an X server
// of its own with a window manager (openbox) and driven through the server's
// pointer and keys (XSession.h): Ctrl+S saves the new scene through the file
// dialog and the next start opens it, after File > Exit and after SIGTERM;
// F5 brings the Game tab to the front and Shift+F5 gives the Scene tab back;
// a file copied into Assets while another program has the focus shows in the
// Asset Browser at the first return. The screenshots stay in
// <temp>/norva-editor-x-shots/ (new-project-*.png).

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <thread>

#include <platform/Process.h>

#include "XSession.h"

using testsupport::EditorSession;
using testsupport::ScreenRect;
using testsupport::UiSnapshot;
namespace fs = std::filesystem;

namespace
{
    // A session that tells which window has the X focus and saves through the Editor's modal file dialog.
    class NewProjectSession : public EditorSession
    {
    public:
        // The name of the window with the X focus.
        std::string focusedWindow() const
        {
            platform::ProcessOptions options;
            options.environment = {"DISPLAY=" + display()};
            options.pipeStandardError = false;
            platform::Process query;
            std::string name;
            if (query.start("xdotool", {"getwindowfocus", "getwindowname"}, options))
            {
                query.readLine(name);
                query.wait();
            }
            return name;
        }
        // Types a name into the modal file dialog (640 x 420, centred on the Editor's window) and saves.
        void saveInFileDialog(const UiSnapshot& before, const std::string& name)
        {
            const ScreenRect bar = before.window("##MainMenuBar");
            const ScreenRect host = before.window("Main");
            const float width = float(bar.width), height = float(host.y - before.originY + host.height);
            const float left = float(before.originX) + width * 0.5f - 320.0f;
            const float bottom = float(before.originY) + height * 0.5f + 210.0f;
            framesBlocked = true;
            std::this_thread::sleep_for(std::chrono::seconds(2));
            click(ImVec2(left + 60.0f, bottom - 45.0f));
            type(name);
            screenshotNamed("new-project-1-save-dialog");
            click(ImVec2(left + 500.0f, bottom - 22.0f));
            framesBlocked = false;
        }
    };

    // An empty project folder as the project selector's "Create" makes it.
    fs::path makeNewProject()
    {
        const fs::path project = fs::temp_directory_path() / ("norva-new-project-x-" + std::to_string(::getpid()));
        fs::remove_all(project);
        for (const char* folder : {"Assets", "Temp", "Settings", "Project", "Library"})
            fs::create_directories(project / folder);
        return project;
    }

    bool titleNames(const UiSnapshot& ui, const std::string& scene)
    {
        return ui.value("title").find("Norva Engine - " + scene + " ") == 0;
    }

    bool drawn(const UiSnapshot& ui, const std::string& window) { return ui.window(window).valid(); }

    std::string windows(const UiSnapshot& ui)
    {
        std::string text;
        for (const auto& [name, rect] : ui.windows)
            text += name + "\n";
        return text;
    }
}

TEST(EditorNewProjectThroughX, ASavedSceneReopensThePlayTabsSwitchAndACopiedFileShowsAtTheFirstReturn)
{
    const fs::path source = makeNewProject();
    NewProjectSession editor;
    const bool managed = editor.startWindowManager();
    if (!managed && editor.error().find("not installed") == std::string::npos)
        FAIL() << editor.error();
    if (!editor.open(NORVA_EDITOR_PROGRAM, source))
    {
        fs::remove_all(source);
        if (editor.error().find("not installed") != std::string::npos)
            GTEST_SKIP() << editor.error();
        FAIL() << editor.error();
    }
    fs::remove_all(source);
    const fs::path assets = editor.projectFolder() / "Assets";
    UiSnapshot ui = editor.waitFrames(3);
    ASSERT_TRUE(titleNames(ui, "New Scene.scene")) << ui.value("title");

    // Ctrl+S on the new scene asks for its name: "Main" is saved as Main.scene.
    editor.click(ui.window("Scene").centre());
    ui = editor.waitFrames(2);
    editor.key("ctrl+s");
    editor.saveInFileDialog(ui, "Main");
    ASSERT_TRUE(editor.waitFor([](const UiSnapshot& s) { return titleNames(s, "Main.scene"); }))
        << editor.ui().value("title");
    EXPECT_TRUE(fs::is_regular_file(assets / "Main.scene"));

    // F5: the Game tab comes to the front of the Scene tab's place; Shift+F5 ends play and the Scene tab is back.
    editor.key("F5");
    ASSERT_TRUE(editor.waitFor([](const UiSnapshot& s) { return drawn(s, "Game") && !drawn(s, "Scene"); }))
        << windows(editor.ui());
    editor.screenshotNamed("new-project-2-play");
    editor.key("shift+F5");
    ASSERT_TRUE(editor.waitFor([](const UiSnapshot& s) { return drawn(s, "Scene") && !drawn(s, "Game"); }))
        << windows(editor.ui());

    // File > Exit, then a new start: the saved scene opens.
    ASSERT_TRUE(editor.choose({"File", "Exit"}));
    for (int i = 0; i < 300 && editor.programRunning(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_FALSE(editor.programRunning()) << "File > Exit ends the Editor";
    ASSERT_TRUE(editor.reopen()) << editor.error();
    ui = editor.waitFrames(3);
    EXPECT_TRUE(titleNames(ui, "Main.scene")) << ui.value("title") << "\n" << editor.output();
    editor.screenshotNamed("new-project-3-reopened");

    // Another program has the focus while a file is copied into Assets; the first click back into the Editor
    // shows it in the Asset Browser.
    if (managed && fs::exists("/usr/bin/xmessage"))
    {
        ASSERT_FALSE(ui.item("Assets/item/Copied.txt").valid());
        ASSERT_TRUE(editor.focusAway());
        editor.waitFrames(2);
        ASSERT_EQ(editor.focusedWindow(), "xmessage");
        std::ofstream(assets / "Copied.txt") << "copied in by another program\n";
        std::this_thread::sleep_for(std::chrono::milliseconds(800));
        EXPECT_FALSE(editor.ui().item("Assets/item/Copied.txt").valid()) << "nothing reloads while away";
        editor.click(editor.ui().window("Hierarchy").centre());
        EXPECT_TRUE(editor.waitFor([](const UiSnapshot& s) { return s.item("Assets/item/Copied.txt").valid(); },
                                   std::chrono::seconds(20)))
            << "shown at the first return";
        editor.screenshotNamed("new-project-4-copied");
    }

    // Saved as another scene, then ended by SIGTERM: the next start opens that one.
    ui = editor.waitFrames(2);
    editor.click(ui.window("Scene").centre());
    editor.waitFrames(2);
    editor.key("ctrl+shift+s");
    editor.saveInFileDialog(ui, "Second");
    ASSERT_TRUE(editor.waitFor([](const UiSnapshot& s) { return titleNames(s, "Second.scene"); }))
        << editor.ui().value("title");
    EXPECT_GE(editor.terminateProgram(), 0) << "SIGTERM ends the Editor";
    ASSERT_TRUE(editor.reopen()) << editor.error();
    ui = editor.waitFrames(3);
    EXPECT_TRUE(titleNames(ui, "Second.scene")) << ui.value("title") << "\n" << editor.output();
    EXPECT_TRUE(editor.programRunning());
}
