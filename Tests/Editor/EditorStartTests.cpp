// The main window's whole start on a real window (run under Xvfb): the
// start-up log in order, the window hidden until "Editor ready" when a
// start-up screen shows, the settings written at exit; and screenshots of the
// default layout and the compile overlay.

#include <gtest/gtest.h>

#include <SDL.h>
#include <imgui.h>
#include <imgui_internal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include <platform/MessageBox.h>

#include "Core/Debug.h"
#include "Core/Engine.h"
#include "Core/IO.h"
#include "Core/Window.h"
#include "EditorUiHarness.h"
#include "Layout/PanelLayout.h"
#include "Renderer/Renderer.h"
#include "ScratchProject.h"
#include "Settings/EditorSettings.h"
#include "Shell/MainWindow.h"
#include "Windows/ConsoleWindow.h"
#include "Widgets/Undo.h"
#include "WindowDoubles.h"

namespace
{
    // Runs a real main window against a throwaway project folder. SetUp points process-wide state
    // (runtime services, settings path, log folder, layout file, message boxes, the info listener)
    // at members of the fixture or at that folder, and TearDown puts it back, so that no later
    // test in the process sees it. Tests that need the full start call startAndClose and then read
    // what its frame hook gathered in hiddenAt.
    class EditorStart : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // GoogleTest still calls TearDown after a skip here, so TearDown must work when
            // nothing below has run; resetting the empty project optional, for one, does nothing.
            if (!std::getenv("DISPLAY"))
                GTEST_SKIP() << "needs a display (run under xvfb-run)";
            GX::RuntimeServices::set(&services);
            const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
            // The test name and process id keep runs side by side out of each other's folders.
            root = std::filesystem::temp_directory_path() /
                   ("norva_editorstart_" + std::string(info->name()) + "_" + std::to_string(getpid()));
            project.emplace(root, (root / "Builtin").string() + "/");
            std::filesystem::create_directories(root / "Settings");
            GX::Engine::getSingleton()->settingsPath = (root / "Settings").string() + "/";
            GX::Window::logFolderOverride = (root).string() + "/";
            GX::MainWindow::layoutFilePath = (root / "imgui.ini").string();
            GX::PanelLayout::main().clear();
            // Message boxes are swallowed, since nobody is there to answer one in an unattended
            // run.
            platform::setMessageBoxHandler([](platform::MessageBoxKind, const std::string&, const std::string&) {});
            // The listener holds a pointer to this fixture, so TearDown has to clear it before the
            // fixture goes away.
            GX::Debug::infoListener = [this](std::string line) { heard.push_back(line); };
        }
        void TearDown() override
        {
            GX::RuntimeServices::set(nullptr);
            GX::Window::logFolderOverride.clear();
            GX::MainWindow::layoutFilePath.clear();
            GX::PanelLayout::main().clear();
            platform::setMessageBoxHandler(nullptr);
            GX::Debug::clearListeners();
            GX::Undo::clearUndo();
            GX::Engine::getSingleton()->settingsPath.clear();
            // Starting the Editor leaves this flag false, which a test below checks, so it is set
            // back for whatever runs next.
            GX::Engine::getSingleton()->isRuntime = true;
            // Comes last, when the static paths above no longer point into the project's folder.
            project.reset();
        }

        // Starts the Editor window and closes it after `frames` frames past the first scene.
        void startAndClose(GX::MainWindow& window, int frames)
        {
            // The hook stays in the window after this method has returned, so the frame count is
            // captured by copy and not by reference.
            window.hooks.afterFrame = [&, frames](int n) {
                const Uint32 flags = SDL_GetWindowFlags(window.sdlWindow);
                hiddenAt.push_back((flags & SDL_WINDOW_HIDDEN) != 0);
                if (n == 1 && onFirstFrame)
                    onFirstFrame();
                // With frames = 3, calls 1 and 2 only record and call 3 ends the run. onLastFrame
                // runs before running is cleared, so what it changes is already in place when the
                // settings are written at exit.
                if (n >= frames)
                {
                    if (onLastFrame)
                        onLastFrame();
                    window.running = false;
                }
            };
            // The frames run inside start(): when it returns, the hook has filled hiddenAt and
            // ended the loop, so callers can check results straight away.
            ASSERT_TRUE(window.start());
        }

        WindowDoubles::RecordingServices services;
        std::filesystem::path root;
        std::optional<TestSupport::ScratchProject> project;
        std::vector<std::string> heard;
        std::vector<bool> hiddenAt;
        std::function<void()> onFirstFrame;
        std::function<void()> onLastFrame;
    };

    // Keeps the order and the repeats of the log, not those of the wanted list. Comparing the
    // result with the expected lines therefore checks order and count: a second "Editor ready"
    // would give eight lines and fail.
    std::vector<std::string> startupLines(const std::vector<std::string>& heard)
    {
        const std::vector<std::string> wanted = {"Loading editor fonts...",       "Loading editor icons...",
                                                 "Initializing editor panels...", "Loading project assets...",
                                                 "Preparing empty scene...",      "Preparing first editor frame...",
                                                 "Editor ready"};
        std::vector<std::string> lines;
        for (const std::string& line : heard)
            if (std::find(wanted.begin(), wanted.end(), line) != wanted.end())
                lines.push_back(line);
        return lines;
    }
}

TEST_F(EditorStart, ScreenshotsOfTheDefaultLayoutAndTheCompileOverlay)
{
    // This test never calls start(): the harness provides the frame and onUI is drawn into it
    // directly.
    NorvaEditorTest::UiHarness ui(1280, 800);
    std::string error;
    if (!ui.startGpu(error))
        GTEST_SKIP() << error;
    GX::MainWindow window;
    window.animationEditorVisible = false;
    GX::MainWindow::applyEditorTheme();
    auto draw = [&] { window.onUI(); };
    ui.frames(3, draw);
    const NorvaEditorTest::Image layout = ui.screenshot(draw);
    ASSERT_EQ(layout.width, 1280u);
    layout.savePng((std::filesystem::path(GX::IO::getExecutableDir()) / "editor-default-layout.png").string());
    // The centre holds the scene panel's window background below its tab bar.
    const ImVec4 centre = layout.at(600, 400);
    EXPECT_NEAR(centre.x, 0.16f, 0.03f);

    // Setting the flag is enough to draw the overlay; no scripts are compiled.
    window.scriptsCompiling = true;
    ui.frame(draw);
    const NorvaEditorTest::Image overlay = ui.screenshot(draw);
    overlay.savePng((std::filesystem::path(GX::IO::getExecutableDir()) / "editor-compile-overlay.png").string());
    // The panels are dimmed; the box in the middle is not.
    EXPECT_LT(overlay.at(600, 300).x, centre.x - 0.03f);
    // Samples (520, 365), left of and above the centre (640, 400) of the 1280x800 picture but
    // still inside the box, so it must keep the undimmed 0.16.
    EXPECT_NEAR(overlay.at(640 - 120, 400 - 35).x, 0.16f, 0.03f);
}

TEST_F(EditorStart, WithoutStartupScreenShownAtOnceLogsInOrderAndSavesSettings)
{
    GX::MainWindow window;
    startAndClose(window, 3);
    EXPECT_EQ(window.startFlags, 164u);
    const std::vector<std::string> expected = {"Loading editor fonts...",       "Loading editor icons...",
                                               "Initializing editor panels...", "Loading project assets...",
                                               "Preparing empty scene...",      "Preparing first editor frame...",
                                               "Editor ready"};
    // The start-up lines reach the console, the engine log's listener once the main window starts.
    std::vector<std::string> shown;
    for (const GX::ConsoleWindow::LogEntry& entry : window.consoleWindow->snapshot())
        shown.push_back(entry.message);
    EXPECT_EQ(startupLines(shown), expected);
    EXPECT_EQ(window.title, "Norva Engine - New Scene.scene [OpenGL 4.5]");
    EXPECT_FALSE(GX::Engine::getSingleton()->isRuntime);
    EXPECT_TRUE(GX::IO::fileExists((root / "Settings" / "Editor.settings").string()));
    // front() on an empty vector is undefined, so an empty list has to stop the test here.
    ASSERT_FALSE(hiddenAt.empty());
    EXPECT_FALSE(hiddenAt.front());
}

TEST_F(EditorStart, WithStartupScreenHiddenUntilEditorReady)
{
    GX::MainWindow window;
    int closes = 0;
    std::size_t closedAfterFrames = 0;
    std::string status;
    // The screen has its window once it is shown, as the real one does.
    bool shown = false;
    window.hooks.startupScreenHasWindow = [&] { return shown; };
    window.hooks.showStartupScreen = [&](const std::string& s) {
        status = s;
        shown = true;
    };
    window.hooks.closeStartupScreen = [&] {
        // Only the first close notes the frame count; later ones are allowed, hence the "at least
        // one" check below. The hook adds to hiddenAt after a frame, so a close during the second
        // frame sees a size of 1.
        if (closes++ == 0)
            closedAfterFrames = hiddenAt.size();
    };
    // Closed after the last start-up line (any console line opens the console again).
    onLastFrame = [&] {
        window.panels.console = false;
        window.consoleWindow->setVisible(false);
    };
    startAndClose(window, 3);
    EXPECT_EQ(status, "Opening project...");
    EXPECT_EQ(window.startFlags, 40u);
    ASSERT_EQ(hiddenAt.size(), 3u);
    EXPECT_TRUE(hiddenAt[0]) << "hidden until the third frame logs Editor ready";
    EXPECT_FALSE(hiddenAt[1]);
    EXPECT_GE(closes, 1);
    EXPECT_EQ(closedAfterFrames, 1u) << "closed in the frame that shows the window, not when the Editor ends";

    // The settings written at exit come back at the next start.
    GX::EditorSettings::singleton = nullptr;
    GX::MainWindow next;
    // The file has to be loaded before readSettingsIntoPanels, which passes the loaded values on
    // to the new window's panels.
    GX::EditorSettings::load((root / "Settings" / "Editor.settings").string());
    next.readSettingsIntoPanels();
    EXPECT_FALSE(next.panels.console);
}
