// The main window's scene commands, title, post-render step, shortcuts and
// camera flight, driven through the interface harness's frames.

#include <gtest/gtest.h>

#include <SDL.h>
#include <imgui.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include <platform/FileDialog.h>
#include <platform/MessageBox.h>

#include "CapturedLog.h"
#include "Components/Transform.h"
#include "Core/Engine.h"
#include "Core/GameObject.h"
#include "Core/IO.h"
#include "EditorUiHarness.h"
#include "MainWindowScratch.h"
#include "ScratchProject.h"
#include "Serialization/Scene.h"
#include "Settings/EditorSettings.h"
#include "Inspectors/InspectorWindow.h"
#include "Shell/MainWindow.h"
#include "Shell/Toast.h"
#include "Widgets/PropertyEditor.h"
#include "Widgets/Undo.h"
#include "RecordingProgress.h"
#include "Windows/SceneWindow.h"

using NorvaEditorTest::UiHarness;

namespace
{
    // Binary mode keeps the bytes as they are on disk. A file that cannot be opened gives an empty
    // string, since the stream iterator is at its end at once, so two equal results mean equal
    // files only when the files are known to exist.
    std::string readBytes(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // Each test gets a freshly opened window whose dialogs, toasts, cameras and progress display
    // end in the members below. A test that calls window.emplace() starts over with a new window,
    // and must set again the hooks it relies on.
    class MainWindowTest : public ::testing::Test, public TestSupport::MainWindowScratch
    {
    protected:
        void SetUp() override
        {
            // Comes first, because the next line already dereferences the window.
            openWindow("norva_mainwindow_");
            GX::MainWindow& w = *window;
            // Stands in for both the open and the save dialog, so the bool is ignored. The start
            // folder is recorded even when the choice is then refused, which makes dialogStarts a
            // count of the dialogs shown.
            w.hooks.sceneFileDialog = [this](bool, const std::string& start) {
                dialogStarts.push_back(start);
                return choice;
            };
            // The icon number is put directly before the text, with no separator: icon 1 and the
            // text "Scenes/Level.scene" saved, with its quotes, give 1"Scenes/Level.scene" saved.
            w.hooks.toast = [this](const std::string& text, int icon) { toasts.push_back(std::to_string(icon) + text); };
            // Both camera hooks hand out the address of the fixture's own transform, so a test can
            // read what the window did to the camera without a scene view. TearDown closes the
            // window while this member still exists.
            w.hooks.sceneCamera = [this] { return &camera; };
            w.hooks.mainSceneCamera = [this] { return &camera; };
            // Takes the place of the native progress window; a test that wants the native one sets
            // this hook to null.
            w.hooks.showProgress = [this](const std::string& t) { progressTitle = t; };
        }
        void TearDown() override { closeWindow(); }

        // One undoable change of the scene.
        void change(const std::string& name = "Change") { GX::Undo::addUndo(name); }

        GX::Transform camera;
        // The path the dialog hook returns. It stays empty until a test sets it, and an empty path
        // is refused as lying outside the assets folder.
        std::string choice;
        std::vector<std::string> toasts, dialogStarts;
        std::string progressTitle;
    };
}

// The title is compared right after each call, with no frame run in between, so it has to be
// refreshed by the command or by the undo change itself and not by drawing.
TEST_F(MainWindowTest, TitleFollowsChangesSavesAndUndo)
{
    GX::MainWindow& w = *window;
    w.onSceneNew();
    EXPECT_EQ(w.title, "Norva Engine - New Scene.scene [OpenGL 4.5]");
    // A new scene also puts the camera back to its starting place.
    EXPECT_EQ(camera.getPosition(), glm::vec3(0, 2, 0));
    change();
    EXPECT_EQ(w.title, "Norva Engine - New Scene.scene * [OpenGL 4.5]");

    // Save As of a new scene, the name typed without its extension.
    GX::Engine::getSingleton()->createGameObject()->setName("Box");
    // The choice is absolute and has no extension. Saving adds ".scene" and keeps the path
    // relative to the assets folder, so this becomes "Scenes/Level.scene".
    choice = assets + "Scenes/Level";
    ASSERT_TRUE(w.onSceneSaveAs());
    EXPECT_EQ(dialogStarts.back(), assets + "Scenes");
    EXPECT_TRUE(GX::IO::fileExists(assets + "Scenes/Level.scene"));
    EXPECT_EQ(w.scenePath, "Scenes/Level.scene");
    EXPECT_EQ(w.title, "Norva Engine - Level.scene [OpenGL 4.5]");
    // Compares the whole list, so a second toast for the same save would fail here too.
    EXPECT_EQ(toasts, (std::vector<std::string>{"1\"Scenes/Level.scene\" saved"}));
    EXPECT_EQ(w.settings->lastScene, "Scenes/Level.scene");
    // The settings file is written by the save itself, without waiting for the Editor to exit.
    EXPECT_TRUE(GX::IO::fileExists(w.settings->filePath));

    change("Second");
    EXPECT_EQ(w.title, "Norva Engine - Level.scene * [OpenGL 4.5]");
    // The save makes the present undo step the clean one. The undo below leaves that step and
    // brings the "*" back; the redo returns to it and the "*" goes, although nothing is saved
    // again.
    w.saveScene(w.scenePath);
    EXPECT_FALSE(w.isSceneModified());
    w.onUndo();
    EXPECT_EQ(w.title, "Norva Engine - Level.scene * [OpenGL 4.5]");
    w.onRedo();
    EXPECT_EQ(w.title, "Norva Engine - Level.scene [OpenGL 4.5]");

    // A name that holds ".scene" is kept as it is.
    choice = assets + "Scenes/Level.scene.bak";
    // The extension is looked for anywhere in the name, not just at its end, so no second ".scene"
    // is added after ".bak".
    ASSERT_TRUE(w.onSceneSaveAs());
    EXPECT_TRUE(GX::IO::fileExists(assets + "Scenes/Level.scene.bak"));
    EXPECT_EQ(w.sceneName, "Level.scene.bak");
}

TEST_F(MainWindowTest, OpeningASceneShowsTheNativeProgressWindowUntilItIsLoaded)
{
    GX::MainWindow& w = *window;
    // Without the fixture's hook the window falls back to the native progress window, which the
    // recording scope below catches.
    w.hooks.showProgress = nullptr;
    GX::Engine::getSingleton()->createGameObject()->setName("Box");
    ASSERT_TRUE(w.saveScene("Scenes/Level.scene"));
    // Empties the scene after the save, so the single object counted at the end must have come
    // from the file and is not the Box made above.
    w.onSceneNew();
    // Has to be in place before openScene, or the calls that create the window would not be
    // recorded.
    TestSupport::RecordingProgressScope recording;
    w.openScene("Scenes/Level.scene");
    const TestSupport::ProgressWindowState& shown = *recording.state;
    ASSERT_FALSE(shown.calls.empty());
    EXPECT_EQ(shown.calls.front(), "create Loading scene - Scenes/Level.scene 440,412 400x120");
    // One window serves the whole load, and the last call made on it is its destruction.
    EXPECT_EQ(shown.windowsMade, 1);
    EXPECT_FALSE(shown.open);
    EXPECT_EQ(shown.calls.back(), "destroy");
    EXPECT_EQ(GX::Engine::getSingleton()->getGameObjects().size(), 1u);
}

TEST_F(MainWindowTest, ChoicesOutsideTheAssetsFolderAreRefused)
{
    struct Case
    {
        std::string chosen;
        bool inside;
        std::string relative;
    };
    // The trailing slash matters: without it "/home/u/p/Assets2/a.scene" would begin with the
    // folder's name and pass for a file inside it.
    const std::string a = "/home/u/p/Assets/";
    // Paths are judged after they are put in normal form: "Scenes/../Scenes/b.scene" becomes
    // "Scenes/b.scene", a double slash becomes one, and "Assets/../x.scene" climbs out of the
    // folder. The folder must stand at the front of the path, not merely occur in it, and the
    // folder itself is not a valid choice.
    const Case cases[] = {
        {"/home/u/p/Assets/a.scene", true, "a.scene"},
        {"/home/u/p/Assets/Scenes/../Scenes/b.scene", true, "Scenes/b.scene"},
        {"/home/u/p/Assets//Scenes/c.scene", true, "Scenes/c.scene"},
        {"/mnt/copy/home/u/p/Assets/a.scene", false, ""},
        {"/home/u/p/Assets2/a.scene", false, ""},
        {"/home/u/p/Assets/../x.scene", false, ""},
        {"/home/u/p/Assets", false, ""},
        {"/home/u/p/Assets/", false, ""},
        {"", false, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.chosen);
        std::string relative;
        // The relative path is compared only for accepted choices; what it holds after a refusal
        // is not laid down.
        EXPECT_EQ(GX::MainWindow::relativeToAssets(c.chosen, a, relative), c.inside);
        if (c.inside)
        {
            EXPECT_EQ(relative, c.relative);
        }
    }

    GX::MainWindow& w = *window;
    // Holds the real assets path, but behind another folder, so a plain search for the assets
    // folder in the string would accept it.
    choice = "/mnt/copy" + assets + "Scenes/Level.scene";
    EXPECT_FALSE(w.onSceneSaveAs());
    w.onSceneOpen();
    // Two equal messages, one from Save As and one from Open.
    EXPECT_EQ(errors, (std::vector<std::string>(2, "Error|Select location inside project assets folder!")));
    EXPECT_FALSE(GX::IO::fileExists(assets + "Scenes/Level.scene"));
    // Open normally queues the load for after the frame; a refused choice must leave the queue
    // empty.
    EXPECT_EQ(GX::MainWindow::deferredActionCount(), 0u);
}

// A failed write keeps the old file, the old name and the modified mark; no toast, no last scene.
TEST_F(MainWindowTest, FailedSaveLosesNothing)
{
    GX::MainWindow& w = *window;
    ASSERT_TRUE(w.saveScene("Scenes/Old.scene"));
    const std::string before = readBytes(assets + "Scenes/Old.scene");
    // Drops the toast of the first, successful save, so the empty list checked below speaks for
    // the failed one alone.
    toasts.clear();
    // The scene now differs from Old.scene, so a write that went to the old file by mistake would
    // show in the byte comparison.
    GX::Engine::getSingleton()->createGameObject()->setName("Box");
    change();
    // A folder that already has the target's name makes the write fail, since no file can be put
    // in its place.
    std::filesystem::create_directories(assets + "Scenes/Taken.scene");
    EXPECT_FALSE(w.saveScene("Scenes/Taken.scene"));
    EXPECT_EQ(w.scenePath, "Scenes/Old.scene");
    EXPECT_EQ(w.title, "Norva Engine - Old.scene * [OpenGL 4.5]");
    EXPECT_TRUE(toasts.empty());
    EXPECT_EQ(w.settings->lastScene, "Scenes/Old.scene");
    EXPECT_EQ(readBytes(assets + "Scenes/Old.scene"), before);

    // The prompt's Yes through Save As into the same place fails, so the new scene is not made.
    w.scenePath.clear();
    // With the path cleared the scene counts as unnamed, so Yes leads on to the Save As dialog.
    // The chain is onSceneNew, the prompt, Save As and the failing write, and the failure has to
    // travel all the way back to stop the new scene.
    answer = GX::DialogAnswer::Yes;
    choice = assets + "Scenes/Taken.scene";
    w.onSceneNew();
    EXPECT_TRUE(w.isSceneModified());
    // The Box is still there: the scene was not cleared before the save was known to have worked.
    EXPECT_EQ(GX::Engine::getSingleton()->getGameObjects().size(), 1u);
}

// checkUnsavedChanges returns true when the caller may go on and drop the scene, and false when it
// must stop. The steps below go through the unmodified scene, Cancel, Yes during play, and No.
TEST_F(MainWindowTest, UnsavedChangesPrompt)
{
    GX::MainWindow& w = *window;
    EXPECT_TRUE(w.checkUnsavedChanges());
    // An unmodified scene passes without the user being asked.
    EXPECT_TRUE(questions.empty());
    change();
    answer = GX::DialogAnswer::Cancel;
    EXPECT_FALSE(w.checkUnsavedChanges());
    EXPECT_EQ(questions.back(),
              "Unsaved changes|Current scene has unsaved changes.\nDo you want to save current scene?");
    w.onSceneNew();
    EXPECT_TRUE(w.isSceneModified()) << "Cancel keeps the scene";

    // Yes cannot be carried out while the game runs, so it ends in an error and the caller is
    // stopped, just as with Cancel. The flag sits on the engine singleton and is put back
    // afterwards.
    GX::Engine::getSingleton()->isRuntime = true;
    answer = GX::DialogAnswer::Yes;
    EXPECT_FALSE(w.checkUnsavedChanges());
    EXPECT_EQ(errors.back(), "Unsaved changes|Can not save during play mode!");
    GX::Engine::getSingleton()->isRuntime = false;

    // In-editor play alone, without the engine's runtime flag, stops the caller as well.
    w.playMode = true;
    EXPECT_FALSE(w.checkUnsavedChanges());
    w.playMode = false;

    answer = GX::DialogAnswer::No;
    w.onSceneNew();
    EXPECT_FALSE(w.isSceneModified()) << "No drops the changes";
    // The new scene starts with an empty undo list, so no step of the dropped scene can be undone
    // into it.
    EXPECT_TRUE(GX::Undo::records.empty());
}

TEST_F(MainWindowTest, OpenLogsAndRemembersTheScene)
{
    GX::MainWindow& w = *window;
    GX::Engine::getSingleton()->createGameObject()->setName("Box");
    ASSERT_TRUE(w.saveScene("Scenes/Level.scene"));
    w.onSceneNew();
    // The save above has already set the last scene and written to the log. Both are cleared so
    // that the checks below see only what openScene does.
    w.settings->lastScene.clear();
    log.clear();
    w.openScene("Scenes/Level.scene");
    EXPECT_EQ(progressTitle, "Loading scene - Scenes/Level.scene");
    EXPECT_TRUE(logged("Opening scene: Scenes/Level.scene", GX::Debug::Info));
    // The line ends in a load time that differs from run to run, so only its start and its last
    // four characters, " ms)", are compared. An rfind from position 0 that returns 0 means "begins
    // with".
    bool finished = false;
    for (const testsupport::LogLine& line : log)
        finished = finished || (line.type == GX::Debug::Info &&
                                line.text.rfind("Scene loading finished: Scenes/Level.scene (", 0) == 0 &&
                                line.text.size() > 4 && line.text.substr(line.text.size() - 4) == " ms)");
    EXPECT_TRUE(finished);
    EXPECT_EQ(w.settings->lastScene, "Scenes/Level.scene");
    EXPECT_EQ(w.title, "Norva Engine - Level.scene [OpenGL 4.5]");
    EXPECT_EQ(GX::Engine::getSingleton()->getGameObjects().size(), 1u);

    // Open through the dialog is queued for after the frame.
    choice = assets + "Scenes/Level.scene";
    w.onSceneOpen();
    // The queue belongs to the class and not to the window, so it is emptied here instead of being
    // left for whatever runs next.
    EXPECT_EQ(GX::MainWindow::deferredActionCount(), 1u);
    GX::MainWindow::clearDeferredActions();
}

TEST_F(MainWindowTest, UndoOverInvalidRecordsAndCloseWritesTheLayout)
{
    GX::MainWindow& w = *window;
    // The address of a local int is enough to stand for an object: the undo data holds it as a
    // pointer, and the map of destroyed objects is keyed by that pointer.
    int object = 0;
    for (int i = 0; i < 3; ++i)
    {
        GX::UndoData* record = GX::Undo::addUndo("Edit");
        record->objectData.push_back({&object});
    }
    // Makes all three records invalid at once. A single undo then has to pass over each of them
    // and end at -1, the position with nothing left to undo, instead of stopping at the first.
    GX::Undo::destroyedObjects[&object] = true;
    w.onUndo();
    EXPECT_EQ(GX::Undo::position, -1);

    UiHarness ui;
    // Draws a panel in one frame so that ImGui has a window to write into its layout.
    ui.frame([] { ImGui::Begin("Panel"); ImGui::End(); });
    change();
    // The close is refused, yet the layout file must exist afterwards: writing it does not depend
    // on the answer.
    answer = GX::DialogAnswer::Cancel;
    EXPECT_FALSE(w.onClose()) << "Cancel keeps the Editor open";
    EXPECT_TRUE(GX::IO::fileExists(GX::MainWindow::layoutFilePath));
    // ImGui begins a window's section in its layout text with this header.
    EXPECT_NE(GX::IO::readText(GX::MainWindow::layoutFilePath).find("[Window][Panel]"), std::string::npos);
}

TEST_F(MainWindowTest, ShortcutsAndTheDeferredQueue)
{
    GX::MainWindow& w = *window;
    UiHarness ui;
    std::vector<std::string> events;
    char text[64] = "";
    bool textField = false;
    // The window's update runs inside the harness's frame, where ImGui's key and mouse state for
    // that frame can be read.
    auto draw = [&] {
        ui.window([&] {
            if (textField)
            {
                // Applies to the next widget, so it must come before the InputText.
                ImGui::SetKeyboardFocusHere();
                ImGui::InputText("##field", text, sizeof text);
            }
        });
        w.update();
    };
    w.hooks.stepDraftHistory = [&](int step) { events.push_back("draft " + std::to_string(step)); };

    // Order kept; an action queued by an action runs in the next post-render step.
    GX::MainWindow::addDeferredAction([&] {
        events.push_back("a");
        GX::MainWindow::addDeferredAction([&] { events.push_back("nested"); });
    });
    GX::MainWindow::addDeferredAction([&] { events.push_back("b"); });
    // Runs the actions that were queued when the step began. "nested" is added while they run and
    // waits for the following update, so an action that queues itself again cannot hold up a frame
    // for ever.
    w.update();
    EXPECT_EQ(events, (std::vector<std::string>{"a", "b"}));
    w.update();
    EXPECT_EQ(events.back(), "nested");
    events.clear();

    // One record puts the undo position at 0; undoing it gives -1. The checks below read the
    // position to tell whether a shortcut got through.
    change();
    ui.holdCtrl(true);
    ui.pressKey(SDL_SCANCODE_Z, draw);
    EXPECT_EQ(GX::Undo::position, -1) << "Ctrl+Z undoes";
    ui.pressKey(SDL_SCANCODE_Y, draw);
    EXPECT_EQ(GX::Undo::position, 0) << "Ctrl+Y redoes";

    // The right mouse button held: no shortcut.
    ui.pressButton(1);
    ui.pressKey(SDL_SCANCODE_Z, draw);
    EXPECT_EQ(GX::Undo::position, 0);
    ui.releaseButton(1);
    // One frame without the button lets its release be seen before the next key press.
    ui.frame(draw);

    // The right Control key is not Control.
    ui.holdCtrl(false);
    ui.keyDown(SDL_SCANCODE_RCTRL);
    ui.pressKey(SDL_SCANCODE_Z, draw);
    EXPECT_EQ(GX::Undo::position, 0);
    ui.keyUp(SDL_SCANCODE_RCTRL);
    // The left Control key is held again from here to the end of the test.
    ui.holdCtrl(true);

    // A text field takes Ctrl+Z.
    textField = true;
    // Focus asked for in one frame reaches the field in the next, so two frames pass before the
    // key is pressed.
    ui.frames(2, draw);
    ui.pressKey(SDL_SCANCODE_Z, draw);
    EXPECT_EQ(GX::Undo::position, 0);
    textField = false;
    // Likewise gives the field time to lose the focus once it is no longer drawn, or it would go
    // on taking the keys.
    ui.frames(2, draw);

    // Ctrl+S in in-editor play saves nothing; with the prefab editor focused, the draft.
    w.playMode = true;
    ui.pressKey(SDL_SCANCODE_S, draw);
    // The scene has no name yet, so a save would have opened the dialog; an empty list shows that
    // none was tried.
    EXPECT_TRUE(dialogStarts.empty());
    EXPECT_TRUE(toasts.empty());
    w.playMode = false;
    int draftSaves = 0;
    w.hooks.prefabEditorFocused = [] { return true; };
    w.hooks.prefabDraftOpen = [] { return true; };
    // Counts the calls and reports success, as the count is above 0 after the increment.
    w.hooks.saveDraft = [&] { return ++draftSaves > 0; };
    ui.pressKey(SDL_SCANCODE_S, draw);
    EXPECT_EQ(draftSaves, 1);
    EXPECT_TRUE(dialogStarts.empty());
    ui.pressKey(SDL_SCANCODE_Z, draw);
    // With the prefab editor focused, Ctrl+Z steps the draft's history by -1 and leaves the
    // scene's undo list alone.
    EXPECT_EQ(events, (std::vector<std::string>{"draft -1"}));
    // Without that focus Ctrl+S goes to the scene again, even though the draft is still open.
    w.hooks.prefabEditorFocused = nullptr;
    ui.pressKey(SDL_SCANCODE_S, draw);
    EXPECT_EQ(dialogStarts.size(), 1u) << "a new scene asks for its name";
    ui.holdCtrl(false);
    ui.frame(draw);
}

TEST_F(MainWindowTest, FrameSelectionFliesTheCamera)
{
    GX::MainWindow& w = *window;
    UiHarness ui;
    GX::Transform target;
    float width = 0.2f;
    std::vector<GX::Transform*> selection;
    bool hovered = true;
    w.hooks.selection = [&] { return selection; };
    w.hooks.sceneViewHovered = [&] { return hovered; };
    // A cube around (5, 0, 0) whose edge is the captured width, so changing the variable resizes
    // the selection for later calls.
    w.hooks.objectBounds = [&](GX::Transform*) {
        return GX::AxisAlignedBox(glm::vec3(5, 0, 0) - glm::vec3(width * 0.5f), glm::vec3(5, 0, 0) + glm::vec3(width * 0.5f));
    };
    auto draw = [&] { w.update(); };
    camera.setPosition(glm::vec3(0, 0, 0));
    // Looking along +X.
    camera.setRotation(glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0)));

    ui.pressKey(SDL_SCANCODE_F, draw);
    // The view is hovered, so the empty selection alone keeps the flight from starting.
    EXPECT_FALSE(w.cameraFlightActive) << "empty selection: nothing";

    selection = {&target};
    struct Case
    {
        float width;
        float distance;
    };
    // The camera backs off from the centre along its own view direction, here +X, by the size of
    // the box but by no less than 1. Width 0.2 gives distance 1 and the target x = 5 - 1 = 4;
    // width 30 gives distance 30 and x = 5 - 30 = -25.
    for (const Case c : {Case{0.2f, 1.0f}, Case{30.0f, 30.0f}})
    {
        SCOPED_TRACE(c.width);
        width = c.width;
        w.frameSelection();
        ASSERT_TRUE(w.cameraFlightActive);
        EXPECT_NEAR(w.cameraFlightTarget.x, 5.0f - c.distance, 1e-4f);
        EXPECT_NEAR(w.cameraFlightTarget.y, 0.0f, 1e-4f);
        EXPECT_NEAR(w.cameraFlightTarget.z, 0.0f, 1e-4f);
    }

    // Through the key: each frame min(1, 10 dt) of the way, stopping within 0.1.
    width = 0.2f;
    hovered = false;
    // Ends the flight started by the direct calls above, so that the flag can only be set again by
    // the key.
    w.cameraFlightActive = false;
    ui.pressKey(SDL_SCANCODE_F, draw);
    EXPECT_FALSE(w.cameraFlightActive) << "the view neither focused nor hovered";
    hovered = true;
    // At this delta each frame covers min(1, 10 * 0.05) = 0.5 of the distance that is left.
    ui.setFrameDelta(0.05f);
    // Key down and a single frame, so that just one step of the flight has been made when the
    // position is read: from 0 halfway to 4 is 2.
    ui.keyDown(SDL_SCANCODE_F);
    ui.frame(draw);
    ui.keyUp(SDL_SCANCODE_F);
    ASSERT_TRUE(w.cameraFlightActive);
    const glm::vec3 goal(4, 0, 0);
    EXPECT_NEAR(camera.getPosition().x, 2.0f, 1e-4f) << "half the way at dt 0.05";
    int frames = 0;
    // The distance left halves each frame: 2, 1, 0.5, 0.25, 0.125, 0.0625, and the last is within
    // 0.1. The limit of 100 frames keeps a flight that never ends from hanging the test.
    while (w.cameraFlightActive && frames < 100)
    {
        ui.frame(draw);
        ++frames;
    }
    EXPECT_FALSE(w.cameraFlightActive);
    EXPECT_LT(glm::distance(camera.getPosition(), goal), 0.1f);
    // The camera stays where the last step left it and is not snapped onto the goal.
    EXPECT_GT(glm::distance(camera.getPosition(), goal), 0.0f);
    EXPECT_EQ(w.lastCameraPosition, camera.getPosition());
}

TEST(MainWindowStart, DisplayModesDropAdjacentTwinsAndSortByWidth)
{
    using Modes = std::vector<std::pair<int, int>>;
    // Neighbouring twins are dropped before the sort. The six entries shrink to 1920, 800, 1280,
    // 800 and are then put in order of width. Sorting first would bring the two 800x600 entries
    // together and leave three.
    const Modes listed = {{1920, 1080}, {1920, 1080}, {800, 600}, {1280, 720}, {1280, 720}, {800, 600}};
    const Modes modes = GX::MainWindow::distinctDisplayModes(listed);
    ASSERT_EQ(modes.size(), 4u);
    EXPECT_EQ(modes[0], std::make_pair(800, 600));
    EXPECT_EQ(modes[1], std::make_pair(800, 600)) << "twins apart in the list stay";
    EXPECT_EQ(modes[2], std::make_pair(1280, 720));
    EXPECT_EQ(modes[3], std::make_pair(1920, 1080));
    EXPECT_TRUE(GX::MainWindow::distinctDisplayModes({}).empty());
}

// The first scene: the last one unless the empty-scene option is set or the file is gone.
TEST_F(MainWindowTest, FirstFrameOpensTheLastSceneOrAnEmptyOne)
{
    GX::MainWindow& w = *window;
    GX::Engine::getSingleton()->createGameObject()->setName("Box");
    ASSERT_TRUE(w.saveScene("Scenes/Level.scene"));
    struct Case
    {
        bool emptyOption;
        std::string last;
        bool opened;
    };
    // One row for each way to reach the choice: the last scene is there, the option overrides it,
    // its file is gone, or none was ever remembered. The same window goes through all rows, so the
    // second row also shows that the scene opened by the first is let go.
    const Case cases[] = {{false, "Scenes/Level.scene", true},
                          {true, "Scenes/Level.scene", false},
                          {false, "Scenes/Deleted.scene", false},
                          {false, "", false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.last + (c.emptyOption ? " empty option" : ""));
        w.settings->openEmptyScene = c.emptyOption;
        w.settings->lastScene = c.last;
        // Each row must be judged by its own messages, not by those of the row before.
        log.clear();
        w.prepareFirstFrame();
        EXPECT_EQ(logged("Preparing empty scene...", GX::Debug::Info), !c.opened);
        EXPECT_EQ(logged("Opening scene: Scenes/Level.scene", GX::Debug::Info), c.opened);
        EXPECT_TRUE(logged("Preparing first editor frame...", GX::Debug::Info));
        EXPECT_EQ(w.scenePath, c.opened ? "Scenes/Level.scene" : "");
        EXPECT_FALSE(w.isSceneModified());
        EXPECT_EQ(camera.getPosition(), c.opened ? camera.getPosition() : glm::vec3(0, 2, 0));
    }
}

// A new project (no settings file yet): the scene saved in it opens at the next start, whether the
// settings were written again at exit or not.
TEST_F(MainWindowTest, ANewProjectReopensOnTheSceneLastSaved)
{
    // A copy of the path, since the window it is read through is replaced below.
    const std::string path = window->settings->filePath;
    std::filesystem::remove(path);
    for (bool writtenAtExit : {true, false})
    {
        SCOPED_TRACE(writtenAtExit ? "written at exit" : "ended without writing");
        // The first pass leaves a settings file behind. Without this the second pass would not
        // begin as a new project and would open Main.scene straight away.
        std::filesystem::remove(path);
        // A new window plays the part of a new start of the Editor. It comes without the fixture's
        // hooks, so those needed are set again.
        window.emplace();
        window->hooks.sceneCamera = window->hooks.mainSceneCamera = [this] { return &camera; };
        window->hooks.reloadAssetFiles = [] {};
        // Loading comes before prepareFirstFrame, which takes the last scene from the settings.
        // Here the file does not exist yet, so an empty scene is expected.
        GX::EditorSettings::load(path);
        window->prepareFirstFrame();
        ASSERT_EQ(window->scenePath, "");
        GX::Engine::getSingleton()->createGameObject()->setName("Box");
        // The save already records the scene in the settings file, which is what the second pass,
        // with no write at exit, depends on.
        ASSERT_TRUE(window->saveScene("Main.scene"));
        if (writtenAtExit)
        {
            window->writePanelsIntoSettings();
            ASSERT_TRUE(window->settings->save(window->settings->filePath));
        }

        // The engine is a singleton and outlives the window. Clearing it makes sure that the Box
        // found after the restart was read from Main.scene.
        GX::Engine::getSingleton()->clear();
        window.emplace();
        window->hooks.sceneCamera = window->hooks.mainSceneCamera = [this] { return &camera; };
        GX::EditorSettings::load(path);
        log.clear();
        window->prepareFirstFrame();
        EXPECT_EQ(window->scenePath, "Main.scene");
        EXPECT_TRUE(logged("Opening scene: Main.scene", GX::Debug::Info));
        // Stops the test here if the list is empty, because front() on an empty list is undefined.
        ASSERT_EQ(GX::Engine::getSingleton()->getGameObjects().size(), 1u);
        EXPECT_EQ(GX::Engine::getSingleton()->getGameObjects().front()->getName(), "Box");
        GX::Engine::getSingleton()->clear();
    }
}

// Panels, extra views and the camera pose written at exit come back at the next start.
TEST_F(MainWindowTest, PanelsAndCameraSurviveARestart)
{
    {
        // The reference lives only in this inner block, so it cannot be used after emplace has
        // destroyed the window it names.
        GX::MainWindow& w = *window;
        w.panels.console = false;
        w.inspectorWindow->visible = false;
        w.animationEditorVisible = true;
        w.openExtraSceneView(1);
        w.lastCameraPosition = glm::vec3(3, 4, 5);
        w.lastCameraRotation = glm::angleAxis(0.5f, glm::vec3(0, 1, 0));
        // Runs as part of writePanelsIntoSettings, so it has to be set before that call. The value
        // 3 returns through restoreFromSettings below.
        w.hooks.storeIntoSettings = [](GX::EditorSettings& s) { s.gizmoOperation = 3; };
        w.writePanelsIntoSettings();
        ASSERT_TRUE(w.settings->save(w.settings->filePath));
    }
    const std::string path = window->settings->filePath;
    window.emplace();
    window->hooks.mainSceneCamera = [this] { return &camera; };
    int gizmoOperation = -1;
    // Must be set before readSettingsIntoPanels, which calls it.
    window->hooks.restoreFromSettings = [&](const GX::EditorSettings& s) { gizmoOperation = s.gizmoOperation; };
    GX::EditorSettings::load(path);
    window->readSettingsIntoPanels();
    EXPECT_EQ(gizmoOperation, 3) << "the gizmo's operation comes back";
    EXPECT_FALSE(window->panels.console);
    EXPECT_FALSE(window->inspectorWindow->visible);
    EXPECT_TRUE(window->animationEditorVisible);
    // Only view 1 was opened, so view 0 must come back without a camera: the views keep their own
    // index and do not move up.
    EXPECT_FALSE(window->extraViews[0].camera);
    ASSERT_TRUE(window->extraViews[1].camera);
    EXPECT_TRUE(window->extraViews[1].open);
    EXPECT_EQ(camera.getPosition(), glm::vec3(3, 4, 5));
    // The dot product of two unit quaternions is 1 when they are the same rotation; the tolerance
    // allows for rounding on the way through the file.
    EXPECT_NEAR(glm::dot(camera.getRotation(), glm::angleAxis(0.5f, glm::vec3(0, 1, 0))), 1.0f, 1e-5f);

    // A version 4 file with only the first asset browser flag opens the browser.
    window->settings->assetsWindowVisible = true;
    // The fields are set by hand instead of being read from an old file. The panel is closed as
    // well, so only the read below can open it.
    window->settings->assetBrowserVisible = false;
    window->panels.assets = false;
    window->readSettingsIntoPanels();
    EXPECT_TRUE(window->panels.assets);
}

// The focus gained when the window is first shown does not rescan the assets; later ones do. A window
// manager that gives no focus at start-up (or gives it late) does not take the user's first return: once the
// start-up's frames are over, every return rescans.
TEST_F(MainWindowTest, FirstRestoreSkipsTheRescan)
{
    for (bool focusedAtStart : {true, false})
    {
        SCOPED_TRACE(focusedAtStart ? "focused at start-up" : "no focus at start-up");
        // The skip at start-up is used up once per window, so each pass needs a new one.
        window.emplace();
        GX::MainWindow& w = *window;
        int rescans = 0, hookFrames = 0;
        w.hooks.reloadAssetFiles = [&] { ++rescans; };
        w.hooks.afterFrame = [&](int) { ++hookFrames; };
        w.afterReadyFrame(1, false);
        w.afterReadyFrame(2, false);
        if (focusedAtStart)
            w.onRestore();
        EXPECT_EQ(rescans, 0);
        // The frames themselves cause no rescan. They end the start-up, and with it the skip,
        // which in the second pass has not been used by any focus.
        w.afterReadyFrame(3, false);
        w.afterReadyFrame(4, false);
        // The hook ran for all four frames, those of the start-up included.
        EXPECT_EQ(hookFrames, 4);
        EXPECT_EQ(rescans, 0);
        w.onRestore();
        EXPECT_EQ(rescans, 1) << "the first return after the start-up";
        w.onRestore();
        EXPECT_EQ(rescans, 2);
    }
}

// Focus in a scene view while the prefab draft's inspector shows queues the hand-back; focus in the prefab editor does not.
TEST_F(MainWindowTest, PrefabInspectorIsHandedBackAfterTheFrame)
{
    GX::MainWindow& w = *window;
    w.animationEditorVisible = false;
    UiHarness ui;
    bool sceneFocused = true, prefabFocused = true;
    int handBacks = 0;
    w.hooks.sceneViewFocused = [&] { return sceneFocused; };
    w.hooks.prefabEditorFocused = [&] { return prefabFocused; };
    w.hooks.restoreObjectInspector = [&] { ++handBacks; };
    w.inspectorWindow->editor = std::make_unique<GX::PropertyEditor>();
    // The window recognises the draft's inspector by this name; with the name changed further
    // down, the same focus no longer asks for a hand-back.
    w.inspectorWindow->editor->name = "PrefabDraftInspector";
    auto draw = [&] { w.onUI(); };
    ui.frames(2, draw);
    // Both views report focus here, and the prefab editor's takes precedence over the scene
    // view's.
    EXPECT_EQ(handBacks, 0);
    prefabFocused = false;
    ui.frame(draw);
    // One frame is enough: the hand-back has been queued and run by the time the harness's frame
    // returns.
    EXPECT_EQ(handBacks, 1);
    // The hook here only counts, so the test itself puts the object's inspector in place, as a
    // finished hand-back would leave it.
    w.inspectorWindow->editor->name = "ObjectEditor";
    ui.frames(2, draw);
    EXPECT_EQ(handBacks, 1);
}

// The restart's child runs without a shell or arguments and outlives the call.
TEST_F(MainWindowTest, DetachedStartRunsTheProgram)
{
    const std::string marker = (root / "started").string();
    const std::string program = (root / "program").string();
    {
        // The inner block closes the stream, so the whole script is on disk before it is started.
        std::ofstream script(program);
        // The script writes the number of its arguments into the marker, so "0" shows both that it
        // ran and that it was given none.
        script << "#!/bin/sh\necho \"$#\" > '" << marker << "'\n";
    }
    // Gives the owner the right to execute; a newly written file does not have it, and the start
    // would fail.
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    ASSERT_TRUE(GX::MainWindow::startDetached(program));
    // There is no handle to wait on, so the marker is polled for up to 200 * 10 ms = 2 s, ending
    // as soon as it holds text.
    for (int i = 0; i < 200 && GX::IO::readText(marker).empty(); ++i)
        usleep(10000);
    EXPECT_EQ(GX::IO::readText(marker), "0\n");
}

// Without hooks the prompt and the dialog are the platform's.
TEST_F(MainWindowTest, PlatformBoxAndFileDialogStandIn)
{
    GX::MainWindow& w = *window;
    w.hooks.ask = nullptr;
    w.hooks.sceneFileDialog = nullptr;
    std::vector<platform::MessageBoxRequest> boxes;
    // The handlers only copy the requests; the checks follow after the call has returned.
    platform::setMessageBoxAnswerHook([&](const platform::MessageBoxRequest& r) {
        boxes.push_back(r);
        return platform::MessageBoxResult::Yes;
    });
    std::vector<platform::FileDialogRequest> dialogs;
    platform::setFileDialogHandler([&](const platform::FileDialogRequest& r) {
        dialogs.push_back(r);
        platform::FileDialogResult result;
        result.chosen = true;
        result.path = assets + "Scenes/Level";
        return result;
    });
    // The scene has no name, so Yes at the box leads to the save dialog, and one call goes through
    // both platform handlers.
    change();
    EXPECT_TRUE(w.checkUnsavedChanges());
    // Both handlers capture locals of this test. They are taken out before the ASSERT lines, which
    // may return early and would leave handlers that refer to dead variables.
    platform::setMessageBoxAnswerHook(nullptr);
    platform::setFileDialogHandler(nullptr);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].title, "Unsaved changes");
    EXPECT_EQ(boxes[0].buttons, platform::MessageBoxButtons::YesNoCancel);
    EXPECT_EQ(boxes[0].icon, platform::MessageBoxIcon::Question);
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].kind, platform::FileDialogKind::Save);
    ASSERT_EQ(dialogs[0].fileTypes.size(), 1u);
    EXPECT_EQ(dialogs[0].fileTypes[0], std::make_pair(std::string("Scene files"), std::string("*.scene")));
    EXPECT_EQ(dialogs[0].startFolder, assets + "Scenes");
    EXPECT_TRUE(GX::IO::fileExists(assets + "Scenes/Level.scene"));
}

// Without a toast hook the save's toast goes to the Editor's toasts.
TEST_F(MainWindowTest, SaveToastDefaultsToTheEditorToasts)
{
    // Toasts are shared by the whole process, so those of earlier tests are dropped before the
    // count below.
    GX::Toast::reset();
    GX::MainWindow::editorIconRoot = (root / "NoIcons").string() + "/";
    GX::Toast::init();
    window->hooks.toast = nullptr;
    ASSERT_TRUE(window->saveScene("Scenes/Level.scene"));
    // After one save there are two records, and the save's own is the second.
    ASSERT_EQ(GX::Toast::records().size(), 2u);
    EXPECT_EQ(GX::Toast::records()[1].text, "\"Scenes/Level.scene\" saved");
    EXPECT_EQ(GX::Toast::records()[1].icon, GX::Toast::iconSave);
    // Static state, put back so that later tests do not look for icons in this test's folder.
    GX::MainWindow::editorIconRoot.clear();
    GX::Toast::reset();
}

// The scene views' record takes the editor settings, and a view's save writes them back into the settings file.
TEST_F(MainWindowTest, SceneViewSettingsGoThroughTheEditorSettings)
{
    GX::MainWindow& w = *window;
    GX::EditorSettings& s = *w.settings;
    s.showGrid = false;
    s.cameraSpeedPreset2 = 7.0f;
    s.gizmoOperation = 2;
    s.selectionOutlineColor = glm::vec4(0.1f, 0.2f, 0.3f, 1.0f);
    GX::SceneViewSettings& record = *GX::SceneWindowServices::settings;
    // The scene views must share the window's own record and not a copy, or the values read below
    // would never reach them.
    ASSERT_EQ(&record, w.sceneViewSettings.get());
    GX::MainWindow::readSceneViewSettings(s, record);
    EXPECT_FALSE(record.showGrid);
    EXPECT_EQ(record.cameraSpeedPreset2, 7.0f);
    EXPECT_EQ(record.gizmoOperation, 2);
    EXPECT_EQ(record.selectionOutlineColor, glm::vec4(0.1f, 0.2f, 0.3f, 1.0f));

    // From here the values go the other way: changed in the record, written by the view's save
    // into the editor settings and their file.
    record.showStats = true;
    record.cameraFieldOfView = 60.0f;
    record.selectionOutlineColor = glm::vec4(1.0f, 0.0f, 0.0f, 1.0f);
    ASSERT_TRUE(GX::SceneWindowServices::saveSettings());
    // Reading the file again shows that the values reached the disk and not just the settings in
    // memory.
    GX::EditorSettings::load(s.filePath);
    EXPECT_TRUE(s.showStats);
    EXPECT_EQ(s.cameraFieldOfView, 60.0f);
    EXPECT_EQ(s.selectionOutlineColor.getValue(), glm::vec4(1.0f, 0.0f, 0.0f, 1.0f));
    // Set before the first read and not touched since, so it shows that the save keeps the values
    // it was not asked to change.
    EXPECT_FALSE(s.showGrid);
}

// The title's "*" follows whether the scene differs from its file through
// twenty undos and redos, and through a new change made after undoing below
// the saved step (the list then holds as many steps as at the save).
TEST_F(MainWindowTest, TitleStaysModifiedWhileTheSceneDiffersFromItsFile)
{
    GX::MainWindow& w = *window;
    w.onSceneNew();
    // More steps than are undone below, so the twenty undos stop at step 5 and never run out of
    // records.
    for (int i = 0; i < 25; ++i)
        change("Step " + std::to_string(i));
    GX::Engine::getSingleton()->createGameObject()->setName("Box");
    choice = assets + "Scenes/Long";
    ASSERT_TRUE(w.onSceneSaveAs());
    EXPECT_FALSE(w.isSceneModified());
    for (int i = 0; i < 20; ++i)
    {
        w.onUndo();
        EXPECT_NE(w.title.find(" *"), std::string::npos) << "undo " << i;
    }
    for (int i = 0; i < 20; ++i)
    {
        // Checked before each redo, so even the last pass, with 19 of 20 steps redone, must still
        // show the "*".
        EXPECT_NE(w.title.find(" *"), std::string::npos) << "redo " << i;
        w.onRedo();
    }
    EXPECT_EQ(w.title.find(" *"), std::string::npos) << "back at the saved step";

    // Undo below the saved step, then a new change: as many steps as at the save, yet not the saved scene.
    w.onUndo();
    // Saved at 25 steps, one undo leaves 24 and this change makes 25 again. Comparing the number
    // of steps alone would wrongly call the scene unmodified.
    change("Another");
    EXPECT_TRUE(w.isSceneModified());
    EXPECT_NE(w.title.find(" *"), std::string::npos);
}
