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
    class BuildDialog : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            root = BuildTest::scratchFolder("dialog");
            GX::Engine& engine = *GX::Engine::getSingleton();
            savedSettingsPath = engine.settingsPath;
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
            GX::MainWindow::clearDeferredActions();
            platform::setFileDialogHandler({});
            GX::ProjectSettings::global() = saved;
            GX::Engine::getSingleton()->settingsPath = savedSettingsPath;
            fs::remove_all(root);
        }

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
                ImGui::SetNextWindowPos(ImVec2(440.0f, 20.0f));
                dialog.update();
            };
        }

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
            ImGuiWindow* list = findWindow("##scenes_in_build");
            const float step = ImGui::GetFontSize() + GImGui->Style.ItemSpacing.y;
            return ImVec2(list->DC.CursorStartPos.x + 30.0f,
                          list->DC.CursorStartPos.y + step * float(i) + ImGui::GetFontSize() * 0.5f);
        }

        // The settings file as written.
        GX::ProjectSettings written()
        {
            GX::ProjectSettings read;
            GX::BinarySerializer::loadFile(GX::Engine::getSingleton()->settingsPath + "Engine.settings", read,
                                           GX::ProjectSettings::typeName);
            return read;
        }

        void removeRow(int i)
        {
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
    EXPECT_EQ(window->Size.x, 320.0f);
    EXPECT_EQ(window->Size.y, 375.0f);

    removeRow(1);
    EXPECT_EQ(settings.scenesInBuild, (std::vector<std::string>{"Scenes/A.scene", "Scenes/C.scene"}));
    EXPECT_EQ(settings.startupScene, "");
    EXPECT_EQ(written().scenesInBuild, settings.scenesInBuild);

    settings.startupScene = "Scenes/C.scene";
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
    GX::TreeNode* level = add(assetsTree, "Level.scene", scenes);
    GX::TreeNode* wood = add(assetsTree, "Wood.material", scenes);
    GX::TreeNode* foreign = add(otherTree, "Other.scene");
    scenes->expanded = true;
    GX::ProjectSettings::global().scenesInBuild.clear();
    ui.frames(2, draw());
    const ImVec2 target = sceneRow(3);

    ui.drag(UiHarness::rowLabel(assetsTree, level), target, 8, draw());
    ui.frames(2, draw());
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

TEST_F(BuildDialog, TheChosenFolderGetsOneTrailingSlashAndIsMadeBeforeTheBuildIsQueued)
{
    EXPECT_EQ(GX::DialogProjectBuild::outputFolderOf("/games/out"), "/games/out/");
    EXPECT_EQ(GX::DialogProjectBuild::outputFolderOf("/games/out///"), "/games/out/");
    EXPECT_EQ(GX::DialogProjectBuild::outputFolderOf("\\games\\out\\"), "/games/out/");
    EXPECT_EQ(GX::DialogProjectBuild::outputFolderOf("/"), "/");

    std::vector<platform::FileDialogKind> asked;
    std::string chosen = (root / "Builds" / "Game 1").string() + "//";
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
    const ImVec2 build(window->DC.CursorPosPrevLine.x - 12.0f,
                       window->DC.CursorPosPrevLine.y + window->DC.PrevLineSize.y * 0.5f);
    EXPECT_LT(build.x, window->Pos.x + window->Size.x);
    ui.moveMouse(build);
    ui.frame(draw());
    ui.pressButton();
    ui.frame(draw());
    ui.releaseButton();
    // The release runs the button (and the dialog); the action waits for the frame's end.
    GX::MainWindow::clearDeferredActions();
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
    EXPECT_TRUE(console.has("\"" + chosen + "/\" cannot be created", 2)) << console.all();
    // A cancelled picker does nothing.
    chosen.clear();
    dialog.chooseFolderAndBuild();
    EXPECT_EQ(GX::MainWindow::deferredActionCount(), 0u);
}
