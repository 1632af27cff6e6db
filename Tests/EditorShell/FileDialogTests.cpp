/*
 * Tests the Editor's own file dialog on a small folder tree in the temp folder. Some tests set the
 * dialog's fields and call accept() directly; others draw it in an interface harness and click at
 * computed screen positions. The last two cover input around the modal loop: SDL events that
 * arrive between frames, and keys or buttons let go while the dialog took the events. Those two
 * work on process-wide state (the SDL queue, InputManager, UiInput::main()), so they clear it
 * before or after use.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <SDL.h>
#include <imgui_internal.h>

#include "EditorUiHarness.h"
#include "Core/InputManager.h"
#include "Core/UiInput.h"
#include "Shell/FileDialog.h"

namespace fs = std::filesystem;

namespace
{
    class Dialog : public ::testing::Test
    {
    protected:
        // The process id keeps test programs that run at the same time out of each other's
        // folders.
        fs::path base = fs::temp_directory_path() / ("norva-dialog-" + std::to_string(getpid()));
        NorvaEditorTest::UiHarness ui{800, 600};

        void SetUp() override
        {
            fs::remove_all(base);
            // Made in the order b, a, so a sorted listing cannot come from creation order alone;
            // ".hidden" is there to be left out.
            for (const char* folder : {"b-folder", "a-folder", "a-folder/inner", ".hidden"})
                fs::create_directories(base / folder);
            for (const char* file : {"z.scene", "m.scene", "notes.txt", "a-folder/x.scene"})
                std::ofstream(base / file) << "x";
        }
        void TearDown() override { fs::remove_all(base); }

        platform::FileDialogRequest request(platform::FileDialogKind kind)
        {
            platform::FileDialogRequest r;
            r.kind = kind;
            r.startFolder = base.string();
            r.fileTypes = {{"Scenes", "*.scene"}, {"All files", "*"}};
            return r;
        }

        // Names in the dialog's own order, folders marked with a trailing "/", so one comparison
        // checks order, content and kind.
        static std::vector<std::string> names(const GX::FileDialog& dialog)
        {
            std::vector<std::string> result;
            for (const auto& e : dialog.entries)
                result.push_back(e.folder ? e.name + "/" : e.name);
            return result;
        }
    };
}

TEST_F(Dialog, ListsFoldersFirstThenFilesOfTheType)
{
    GX::FileDialog open(request(platform::FileDialogKind::Open));
    EXPECT_EQ(open.folder, base.string() + "/");
    EXPECT_EQ(names(open), (std::vector<std::string>{"a-folder/", "b-folder/", "m.scene", "z.scene"}));
    open.typeIndex = 1;
    // Entering the same folder again rebuilds the entries with the new type; notes.txt then
    // appears between m.scene and z.scene.
    open.enterFolder(open.folder);
    EXPECT_EQ(names(open), (std::vector<std::string>{"a-folder/", "b-folder/", "m.scene", "notes.txt", "z.scene"}));
    GX::FileDialog folder(request(platform::FileDialogKind::Folder));
    EXPECT_EQ(names(folder), (std::vector<std::string>{"a-folder/", "b-folder/"}));
}

TEST_F(Dialog, DoubleClickEntersAFolderAndOkPicksTheSelectedFolder)
{
    GX::FileDialog dialog(request(platform::FileDialogKind::Folder));
    bool done = false;
    auto draw = [&] { done = dialog.drawFrame(); };
    // The entries' child window exists in ImGui's window list only after a frame was drawn.
    ui.frame(draw);
    // The first entry's row: the top of the entries' child window plus its padding.
    float rowY = -1.0f;
    // ImGui gives a child window a longer name built from its parent's, hence the search for a
    // part of it. Half a text line below the padding is the middle of the first row. If nothing
    // matches, rowY stays -1 and the assertion stops the test before a click goes astray.
    for (ImGuiWindow* window : ImGui::GetCurrentContext()->Windows)
        if (std::string(window->Name).find("##entries") != std::string::npos)
            rowY = window->Pos.y + window->WindowPadding.y + ImGui::GetTextLineHeight() * 0.5f;
    ASSERT_GT(rowY, 0.0f);
    ui.doubleClick(ImVec2(200.0f, rowY), draw);
    EXPECT_EQ(dialog.folder, base.string() + "/a-folder/");
    EXPECT_EQ(names(dialog), (std::vector<std::string>{"inner/"}));
    // The same point now lies on "inner", the first row of the folder just entered; a single click
    // selects it without entering.
    ui.click(ImVec2(200.0f, rowY), draw);
    EXPECT_EQ(dialog.selected, 0);
    EXPECT_TRUE(dialog.accept());
    EXPECT_EQ(dialog.result().path, base.string() + "/a-folder/inner");
    EXPECT_EQ(dialog.result().displayName, "inner");
    EXPECT_FALSE(done);
}

TEST_F(Dialog, SaveTakesOnlyPlainNamesAndOpenOnlyExistingFiles)
{
    GX::FileDialog save(request(platform::FileDialogKind::Save));
    // In turn: no name, a path out of the folder, the parent folder, and the name of an existing
    // folder.
    for (const char* name : {"", "../escape.scene", "..", "a-folder"})
    {
        save.typedName = name;
        EXPECT_FALSE(save.accept()) << name;
    }
    save.typedName = "new.scene";
    ASSERT_TRUE(save.accept());
    EXPECT_EQ(save.result().path, base.string() + "/new.scene");
    EXPECT_EQ(save.result().displayName, "new.scene");

    GX::FileDialog open(request(platform::FileDialogKind::Open));
    open.typedName = "missing.scene";
    EXPECT_FALSE(open.accept());
    open.typedName = "m.scene";
    EXPECT_TRUE(open.accept());
}

TEST_F(Dialog, CancelFinishesWithoutChoiceAndModalWithoutPresenterCancels)
{
    GX::FileDialog dialog(request(platform::FileDialogKind::Folder));
    bool done = false;
    NorvaEditorTest::Rect cancel;
    auto draw = [&] {
        done = dialog.drawFrame();
    };
    // Puts the window on screen before the click. The position below assumes a 640 x 420 window
    // centred in the 800 x 600 interface: its right edge is at 720 and its bottom at 510, so the
    // click lands at (660, 494).
    ui.frame(draw);
    // "Cancel" is the last button, 100 px left of the window's right edge.
    ui.click(ImVec2(400.0f + 320.0f - 60.0f, 300.0f + 210.0f - 16.0f), draw);
    EXPECT_TRUE(done);
    EXPECT_FALSE(dialog.result().chosen);
    // With no function to present frames, runModal has to come back with nothing chosen instead of
    // waiting for input.
    GX::FileDialog::presentFrame = nullptr;
    EXPECT_FALSE(GX::FileDialog::runModal(request(platform::FileDialogKind::Folder)).chosen);
}

// A press and its release that reach the dialog's loop between two of its
// frames still click: the button goes up a frame later.
TEST_F(Dialog, APressAndReleaseBetweenTwoFramesStillClick)
{
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError();
    int clicks = 0;
    auto draw = [&] {
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(200, 100));
        ImGui::Begin("Click", nullptr, ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoSavedSettings);
        // The button covers x 10 to 90 and y 10 to 40, so the events at (40, 25) hit it.
        ImGui::SetCursorPos(ImVec2(10, 10));
        clicks += ImGui::Button("OK", ImVec2(80, 30));
        ImGui::End();
    };
    // Motion and button events use different members of SDL's event union, so the position goes
    // into the one that fits the type.
    auto push = [](Uint32 type, int x, int y) {
        SDL_Event event{};
        event.type = type;
        if (type == SDL_MOUSEMOTION)
        {
            event.motion.x = x;
            event.motion.y = y;
        }
        else
        {
            event.button.button = SDL_BUTTON_LEFT;
            event.button.x = x;
            event.button.y = y;
        }
        SDL_PushEvent(&event);
    };
    // Events left in the queue by earlier code would otherwise be read by the first modalFrame.
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    push(SDL_MOUSEMOTION, 40, 25);
    // ImGui finds the hovered window from the previous frame's layout: the first frame creates the
    // window, the second can see the pointer over it.
    GX::FileDialog::modalFrame(ui.context(), draw);
    GX::FileDialog::modalFrame(ui.context(), draw);
    push(SDL_MOUSEBUTTONDOWN, 40, 25);
    push(SDL_MOUSEBUTTONUP, 40, 25);
    // The button reports its click on release, so press and release need a frame each; the third
    // would show a click counted twice.
    for (int frame = 0; frame < 3; ++frame)
        GX::FileDialog::modalFrame(ui.context(), draw);
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(ImGui::GetIO().MouseDown[0]) << "released after the click";
    SDL_QuitSubSystem(SDL_INIT_EVENTS);
}

// The dialog takes every event while it runs: Ctrl and S let go there (after Ctrl+S opened it) are let go for
// the Editor's input and its interface too, so its next shortcut (F5) is not read as Ctrl+F5. A key still held
// stays held.
TEST_F(Dialog, KeysAndButtonsLetGoOfDuringTheDialogAreLetGoForTheEditor)
{
    using GX::InputManager;
    ImGui::SetCurrentContext(ui.context());
    ImGuiIO& io = ImGui::GetIO();
    for (int code : {SDL_SCANCODE_LCTRL, SDL_SCANCODE_S, SDL_SCANCODE_A})
    {
        // InputManager and ImGui each keep a record of the keys, and ImGui holds Ctrl in a
        // separate flag as well; all of them must be let go.
        InputManager::keys[code] = true;
        io.KeysDown[code] = true;
    }
    io.KeyCtrl = true;
    InputManager::mouseButtons[InputManager::Left] = true;
    InputManager::mouseButtons[InputManager::Right] = true;
    // The interface's own record of the buttons, from the main loop's events.
    for (Uint8 b : {Uint8(SDL_BUTTON_LEFT), Uint8(SDL_BUTTON_RIGHT)})
    {
        SDL_Event press{};
        press.type = SDL_MOUSEBUTTONDOWN;
        press.button.button = b;
        GX::UiInput::main().processEvent(io, press);
    }
    // Laid out like SDL's keyboard state, one byte per scancode: A is still held, Ctrl and S are
    // up. The button mask passed below likewise has just the right button down.
    std::vector<unsigned char> keyboard(SDL_NUM_SCANCODES, 0);
    keyboard[SDL_SCANCODE_A] = 1;

    GX::FileDialog::letGoOfReleasedInput(keyboard.data(), int(keyboard.size()), SDL_BUTTON_RMASK);
    EXPECT_FALSE(InputManager::getKey(SDL_SCANCODE_LCTRL));
    EXPECT_FALSE(InputManager::getKey(SDL_SCANCODE_S));
    EXPECT_TRUE(InputManager::getKey(SDL_SCANCODE_A));
    EXPECT_FALSE(io.KeysDown[SDL_SCANCODE_LCTRL]);
    EXPECT_FALSE(io.KeysDown[SDL_SCANCODE_S]);
    EXPECT_TRUE(io.KeysDown[SDL_SCANCODE_A]);
    EXPECT_FALSE(io.KeyCtrl);
    EXPECT_FALSE(InputManager::getMouseButton(InputManager::Left));
    EXPECT_TRUE(InputManager::getMouseButton(InputManager::Right));
    // A press may still be passed on for one frame before its release, so the buttons are read
    // after the second.
    GX::UiInput::main().beginFrame(io);
    GX::UiInput::main().beginFrame(io);
    EXPECT_FALSE(io.MouseDown[0]) << "the interface's next frames read the left button up";
    EXPECT_TRUE(io.MouseDown[1]);
    // A and the right button are still down here in records that outlive this test; clear them for
    // the tests that follow.
    GX::UiInput::main().letGoOfButtonsNotIn(0);
    InputManager::keys[SDL_SCANCODE_A] = false;
    InputManager::mouseButtons[InputManager::Right] = false;
}
