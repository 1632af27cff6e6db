// The "Build project" window driven through the interface harness: the scene
// list's context menu, drops from the assets tree, the startup scene, the
// window's size, and the Build button's folder.

#include <gtest/gtest.h>

#include <imgui.h>
#include <imgui_internal.h>

#include <platform/FileDialog.h>

#include "BuildTestSupport.h"
#include "Build/BuildSystemWin64.h"
#include "Build/DialogProjectBuild.h"
#include "Core/Engine.h"
#include "Core/ProjectSettings.h"
#include "EditorUiHarness.h"
#include "Serialization/BinarySerializer.h"
#include "Shell/MainWindow.h"
#include "Widgets/TreeNode.h"
#include "Widgets/TreeView.h"

using NorvaEditorTest::UiHarness;
namespace fs = std::filesystem;

namespace
{
    // Draws the real dialog beside two tree views and drives it with simulated mouse input.
    // Drawing is passed to the harness as a function, so a frame has to be drawn before a window
    // or row can be located. Settings are saved into a scratch folder.
    class BuildDialog : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            root = BuildTest::scratchFolder("dialog");
            GX::Engine& engine = *GX::Engine::getSingleton();
            savedSettingsPath = engine.settingsPath;
            // The dialog writes the settings file when its lists change, so the path is redirected
            // before the first frame.
            engine.settingsPath = (root / "Settings").string() + "/";
            fs::create_directories(engine.settingsPath);
            saved = GX::ProjectSettings::global();
            dialog.visible = true;
            dialog.buildSystem = &system;
            assetsTree.name = "Assets";
            otherTree.name = "Hierarchy";
        }
        void TearDown() override
        {
            // Queued builds may still refer to this fixture's dialog and build system, which are
            // about to be destroyed.
            GX::MainWindow::clearDeferredActions();
            // The handlers set by tests capture local variables by reference and must not outlive
            // the test.
            platform::setFileDialogHandler({});
            GX::ProjectSettings::global() = saved;
            GX::Engine::getSingleton()->settingsPath = savedSettingsPath;
            fs::remove_all(root);
        }

        // Without a parent the node goes below the tree's root. It is draggable, so the drop test
        // can pick it up.
        GX::TreeNode* add(GX::TreeView& tree, const std::string& name, GX::TreeNode* parent = nullptr)
        {
            auto* node = new GX::TreeNode(&tree);
            node->name = node->alias = name;
            node->draggable = true;
            (parent ? parent : tree.root)->addChild(node);
            return node;
        }

        // The trees on the left, the dialog on the right at (440, 20).
        NorvaEditorTest::Draw draw()
        {
            return [this] {
                ui.window([this] {
                    assetsTree.update();
                    ImGui::Separator();
                    otherTree.update();
                });
                // ImGui applies this position to the next window begun, so nothing may open a
                // window between this call and dialog.update().
                ImGui::SetNextWindowPos(ImVec2(440.0f, 20.0f));
                dialog.update();
            };
        }

        // Matches part of the name, because ImGui builds a child window's name from its parent's
        // name, its own label and an id. WasActive limits the search to windows drawn in the
        // previous frame, so at least one frame must have run.
        static ImGuiWindow* findWindow(const std::string& part)
        {
            for (ImGuiWindow* window : GImGui->Windows)
                if (std::string(window->Name).find(part) != std::string::npos && window->WasActive)
                    return window;
            return nullptr;
        }

        // The centre of scene row i in the list.
        ImVec2 sceneRow(int i)
        {
            // The dialog must have been drawn already, since the result of findWindow is used
            // without a null check. With a 13 pixel font and 4 pixel spacing the step is 17, so
            // row 2 is centred 2 * 17 + 6.5 = 40.5 pixels below the start of the list.
            ImGuiWindow* list = findWindow("##scenes_in_build");
            const float step = ImGui::GetFontSize() + GImGui->Style.ItemSpacing.y;
            return ImVec2(list->DC.CursorStartPos.x + 30.0f,
                          list->DC.CursorStartPos.y + step * float(i) + ImGui::GetFontSize() * 0.5f);
        }

        // The settings file as written.
        GX::ProjectSettings written()
        {
            // Read back from disk into a separate object, so a change that stayed in memory and
            // was not saved shows up as a difference.
            GX::ProjectSettings read;
            GX::BinarySerializer::loadFile(GX::Engine::getSingleton()->settingsPath + "Engine.settings", read,
                                           GX::ProjectSettings::typeName);
            return read;
        }

        void removeRow(int i)
        {
            // Mouse button 1 is the right button in ImGui and opens the row's context menu at the
            // pointer. The small offset from the pointer then lands on the menu's entry, and two
            // more frames let the menu close.
            ui.click(sceneRow(i), draw(), 1);
            const ImVec2 at = ImGui::GetIO().MousePos;
            ui.click(ImVec2(at.x + 25.0f, at.y + 12.0f), draw());
            ui.frames(2, draw());
        }

        UiHarness ui{1280, 800};
        GX::TreeView assetsTree, otherTree;
        GX::DialogProjectBuild dialog;
        GX::BuildSystemWin64 system;
        fs::path root;
        std::string savedSettingsPath;
        GX::ProjectSettings saved;
    };
}

TEST_F(BuildDialog, RemovingTheStartupSceneClearsItAndRemovingAnotherKeepsIt)
{
    GX::ProjectSettings& settings = GX::ProjectSettings::global();
    settings.scenesInBuild = {"Scenes/A.scene", "Scenes/B.scene", "Scenes/C.scene"};
    settings.startupScene = "Scenes/B.scene";
    ui.frames(2, draw());
    ImGuiWindow* window = findWindow("Build project");
    ASSERT_NE(window, nullptr);
    // The exact size is the resting size without a message; the refusal test compares against the
    // same height.
    EXPECT_EQ(window->Size.x, 320.0f);
    EXPECT_EQ(window->Size.y, 375.0f);

    // Row 1 is Scenes/B.scene, the startup scene, so both the list and the startup scene have to
    // change.
    removeRow(1);
    EXPECT_EQ(settings.scenesInBuild, (std::vector<std::string>{"Scenes/A.scene", "Scenes/C.scene"}));
    EXPECT_EQ(settings.startupScene, "");
    EXPECT_EQ(written().scenesInBuild, settings.scenesInBuild);

    settings.startupScene = "Scenes/C.scene";
    // Removes A and moves C from row 1 to row 0. The startup scene is kept by its path, so the
    // shift does not affect it.
    removeRow(0);
    EXPECT_EQ(settings.scenesInBuild, std::vector<std::string>{"Scenes/C.scene"});
    EXPECT_EQ(settings.startupScene, "Scenes/C.scene");
    EXPECT_EQ(written().startupScene, "Scenes/C.scene");

    // A click selects a row; the window's close button hides it.
    ui.click(sceneRow(0), draw());
    EXPECT_EQ(dialog.selectedScene, 0);
}

TEST_F(BuildDialog, ScenesDroppedFromTheAssetsTreeAreAppendedEvenTwiceAndOtherDropsChangeNothing)
{
    GX::TreeNode* scenes = add(assetsTree, "Scenes");
    // The scene sits below a folder node, and the expected entry "Scenes/Level.scene" is made of
    // both names.
    GX::TreeNode* level = add(assetsTree, "Level.scene", scenes);
    GX::TreeNode* wood = add(assetsTree, "Wood.material", scenes);
    // Named like a scene but placed in the other tree, so the tree it comes from is what rules it
    // out.
    GX::TreeNode* foreign = add(otherTree, "Other.scene");
    // The children have to be drawn for rowLabel to find a place to start the drag.
    scenes->expanded = true;
    GX::ProjectSettings::global().scenesInBuild.clear();
    ui.frames(2, draw());
    // Row 3 stays empty throughout, as the list grows to two entries at most. The drops therefore
    // land on the free part of the list and not on a scene.
    const ImVec2 target = sceneRow(3);

    ui.drag(UiHarness::rowLabel(assetsTree, level), target, 8, draw());
    ui.frames(2, draw());
    // Dropping the same scene again is accepted and adds a second entry; the list does not remove
    // duplicates.
    ui.drag(UiHarness::rowLabel(assetsTree, level), target, 8, draw());
    ui.frames(2, draw());
    ui.drag(UiHarness::rowLabel(assetsTree, wood), target, 8, draw());
    ui.frames(2, draw());
    ui.drag(UiHarness::rowLabel(otherTree, foreign), target, 8, draw());
    ui.frames(2, draw());
    EXPECT_EQ(GX::ProjectSettings::global().scenesInBuild,
              (std::vector<std::string>{"Scenes/Level.scene", "Scenes/Level.scene"}));
    EXPECT_EQ(written().scenesInBuild.size(), 2u);
}

// "Build" with a list that cannot be built asks for no folder and queues nothing: the window says what to
// do (and the console); a change of the list or the startup scene takes the message away.
TEST_F(BuildDialog, AListWithoutTheStartupSceneIsRefusedWithWhatToDo)
{
    std::vector<platform::FileDialogKind> asked;
    // Takes the place of the system's folder picker. It records that it was asked and returns a
    // result with nothing chosen.
    platform::setFileDialogHandler([&](const platform::FileDialogRequest& request) {
        asked.push_back(request.kind);
        return platform::FileDialogResult{};
    });
    struct Case
    {
        std::vector<std::string> list;
        std::string startup;
        std::string says;
    };
    // The empty list is checked before the startup scene: the second case has a startup scene and
    // still gets the message about missing scenes. Some texts here are just the beginning of the
    // message, which is why the checks search for them.
    const Case cases[] = {
        {{}, "", "No scenes in the build: drop a scene from the Asset Browser onto \"Scenes in build\""},
        {{}, "Scenes/A.scene", "No scenes in the build"},
        {{"Scenes/A.scene"}, "", "No startup scene: choose the scene the game starts with as the \"Startup scene\""},
        {{"Scenes/A.scene"}, "Scenes/B.scene", "The startup scene \"Scenes/B.scene\" is not in the build"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.says);
        GX::ProjectSettings::global().scenesInBuild = c.list;
        GX::ProjectSettings::global().startupScene = c.startup;
        // The same text is expected from the build system's check, in the dialog's refusal and on
        // the console as an error.
        EXPECT_NE(GX::BuildSystemWin64::sceneListProblem().find(c.says), std::string::npos);
        BuildTest::ConsoleCapture console;
        dialog.chooseFolderAndBuild();
        EXPECT_TRUE(asked.empty());
        // Neither a folder request nor a queued action: the refusal comes before both.
        EXPECT_EQ(GX::MainWindow::deferredActionCount(), 0u);
        EXPECT_NE(dialog.refusal.find(c.says), std::string::npos) << dialog.refusal;
        EXPECT_TRUE(console.has("Build not started: " + dialog.refusal, 2)) << console.all();
    }
    // Shown in the window, which grows to hold it; still every line inside.
    ui.frames(2, draw());
    ImGuiWindow* window = findWindow("Build project");
    ASSERT_NE(window, nullptr);
    EXPECT_GT(window->Size.y, 375.0f);
    // The lowest point the contents reached must lie within the window's bottom edge, so the
    // message pushes nothing out of sight.
    EXPECT_LE(window->DC.CursorMaxPos.y, window->Pos.y + window->Size.y);

    // The startup scene chosen from the list: the message goes, and "Build" asks for the folder.
    GX::ProjectSettings::global().scenesInBuild = {"Scenes/A.scene"};
    ImGuiWindow* list = findWindow("##scenes_in_build");
    ASSERT_NE(list, nullptr);
    // The combo box has no window of its own to look up while closed, so its place is worked out
    // from the scene list: two font heights below the list's bottom edge.
    const ImVec2 combo(window->Pos.x + 100.0f, list->Pos.y + list->Size.y + ImGui::GetFontSize() * 2.0f);
    ui.click(combo, draw());
    ui.frames(2, draw());
    // The first entry of the opened combo lies a little more than one font height below the box.
    // Here it is Scenes/A.scene, the one scene in the list.
    ui.click(ImVec2(combo.x, combo.y + ImGui::GetFontSize() + 8.0f), draw());
    ui.frames(2, draw());
    EXPECT_EQ(GX::ProjectSettings::global().startupScene, "Scenes/A.scene");
    EXPECT_TRUE(dialog.refusal.empty());
    // The window fits its size to the contents of earlier frames, so it needs more frames to
    // shrink back to 375 after the message is gone.
    ui.frames(2, draw());
    EXPECT_EQ(findWindow("Build project")->Size.y, 375.0f);
    // The handler again returns nothing chosen, so being asked for the folder is the whole effect.
    dialog.chooseFolderAndBuild();
    EXPECT_EQ(asked, std::vector<platform::FileDialogKind>{platform::FileDialogKind::Folder});
}

TEST_F(BuildDialog, TheChosenFolderGetsOneTrailingSlashAndIsMadeBeforeTheBuildIsQueued)
{
    GX::ProjectSettings::global().scenesInBuild = {"Scenes/A.scene"};
    GX::ProjectSettings::global().startupScene = "Scenes/A.scene";
    // Backslashes become slashes and a run of trailing slashes becomes one. The root "/" stays as
    // it is and does not turn into "//" or an empty path.
    EXPECT_EQ(GX::DialogProjectBuild::outputFolderOf("/games/out"), "/games/out/");
    EXPECT_EQ(GX::DialogProjectBuild::outputFolderOf("/games/out///"), "/games/out/");
    EXPECT_EQ(GX::DialogProjectBuild::outputFolderOf("\\games\\out\\"), "/games/out/");
    EXPECT_EQ(GX::DialogProjectBuild::outputFolderOf("/"), "/");

    std::vector<platform::FileDialogKind> asked;
    // Neither Builds nor the folder inside it exists yet, so the dialog has to create both levels.
    // The doubled slash also passes through the real path of the button.
    std::string chosen = (root / "Builds" / "Game 1").string() + "//";
    // chosen is captured by reference, so assigning to it later changes the answer of this same
    // handler; an empty string stands for a cancelled picker.
    platform::setFileDialogHandler([&](const platform::FileDialogRequest& request) {
        asked.push_back(request.kind);
        platform::FileDialogResult result;
        result.chosen = !chosen.empty();
        result.path = chosen;
        return result;
    });
    ui.frames(2, draw());
    // The "Build" button ends the window's last line.
    ImGuiWindow* window = findWindow("Build project");
    ASSERT_NE(window, nullptr);
    // ImGui keeps where the last line ended and how high it was. Twelve pixels back from that end
    // and half the line's height down is a point on the button, wherever the layout has put it.
    const ImVec2 build(window->DC.CursorPosPrevLine.x - 12.0f,
                       window->DC.CursorPosPrevLine.y + window->DC.PrevLineSize.y * 0.5f);
    EXPECT_LT(build.x, window->Pos.x + window->Size.x);
    // The click is spelled out frame by frame because the queue has to be inspected inside the
    // frame that handles the release.
    ui.moveMouse(build);
    ui.frame(draw());
    ui.pressButton();
    ui.frame(draw());
    ui.releaseButton();
    // The release runs the button (and the dialog); the action waits for the frame's end.
    GX::MainWindow::clearDeferredActions();
    // The check runs right after the dialog is drawn, while the queued action is still waiting.
    // The queue was cleared just before, so the count of one belongs to this click.
    ui.frame([&] {
        draw()();
        EXPECT_EQ(GX::MainWindow::deferredActionCount(), 1u);
    });
    EXPECT_EQ(asked, std::vector<platform::FileDialogKind>{platform::FileDialogKind::Folder});
    EXPECT_TRUE(fs::is_directory(root / "Builds" / "Game 1"));

    // A folder that cannot be made is reported; nothing is queued.
    BuildTest::writeFile(root / "file", "a file");
    chosen = (root / "file" / "sub").string();
    BuildTest::ConsoleCapture console;
    dialog.chooseFolderAndBuild();
    EXPECT_EQ(GX::MainWindow::deferredActionCount(), 0u);
    // The message shows the folder after normalising, with its single trailing slash, and not the
    // text the picker returned.
    EXPECT_TRUE(console.has("\"" + chosen + "/\" cannot be created", 2)) << console.all();
    // A cancelled picker does nothing.
    chosen.clear();
    dialog.chooseFolderAndBuild();
    EXPECT_EQ(GX::MainWindow::deferredActionCount(), 0u);
}
