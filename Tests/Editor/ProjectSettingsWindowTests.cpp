// The "Project Settings" panel and the tags window through real frames of the
// interface harness: the tag rows with their counts and filters, renaming,
// deleting and restoring by clicks and typing, the refused names, favourite
// sets stored in the editor settings, and the panel's start-up option.

#include <gtest/gtest.h>

#include <imgui.h>
#include <imgui_internal.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "CapturedLog.h"
#include "Core/Engine.h"
#include "Core/GameObject.h"
#include "Core/ProjectSettings.h"
#include "EditorUiHarness.h"
#include "Serialization/BinarySerializer.h"
#include "Settings/EditorSettings.h"
#include "Shell/MainWindow.h"
#include "Widgets/TreeView.h"
#include "Widgets/Undo.h"
#include "Windows/ProjectSettingsEditor.h"
#include "Windows/ProjectSettingsWindow.h"

namespace fs = std::filesystem;
using GX::ProjectSettings;
using NorvaEditorTest::UiHarness;

namespace
{
    class ProjectSettingsWindowTest : public ::testing::Test, protected testsupport::CapturedLog
    {
    protected:
        void SetUp() override
        {
            GX::Engine& engine = *GX::Engine::getSingleton();
            savedPath = engine.settingsPath;
            savedRuntime = engine.isRuntime;
            // The settings are global to the process; this copy is what TearDown puts back.
            savedSettings = ProjectSettings::global();
            ProjectSettings::global() = ProjectSettings();
            engine.isRuntime = false;
            const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
            root = fs::temp_directory_path() / ("norva-tags-" + std::to_string(::getpid()) + "-" + info->name());
            fs::remove_all(root);
            fs::create_directories(root / "Settings");
            engine.settingsPath = (root / "Settings").string() + "/";
            GX::MainWindow::clearDeferredActions();
            GX::Undo::clearUndo();
            captureLog();
            // Created after the paths and settings have been replaced, so it starts from the
            // scratch state.
            window = std::make_unique<GX::ProjectSettingsWindow>();
            // The window works on the fixture's object through this pointer, so that object has to
            // outlive it.
            window->settingsOverride = &editorSettings;
            window->tagsVisible = true;
        }

        void TearDown() override
        {
            // The window goes first, while the settings it points to and the test's paths still
            // hold.
            window.reset();
            GX::Engine& engine = *GX::Engine::getSingleton();
            // Removes the game objects the tests have created, which would otherwise be counted in
            // a later test's rows.
            engine.clear();
            GX::MainWindow::clearDeferredActions();
            GX::Debug::clearListeners();
            engine.settingsPath = savedPath;
            engine.isRuntime = savedRuntime;
            ProjectSettings::global() = savedSettings;
            std::error_code ec;
            fs::remove_all(root, ec);
        }

        NorvaEditorTest::Draw drawing()
        {
            return [this] {
                // Placed once they exist (their own first-use sizes come first).
                for (const char* name : {"Project Settings", GX::ProjectSettingsWindow::tagsWindowName})
                    if (ImGui::FindWindowByName(name))
                    {
                        // A window exists only after its first frame, so position and size take
                        // hold from the second one. That is why tests draw twice before they rely
                        // on the layout. The width is read at every draw, so a changed panelWidth
                        // counts from the next frame.
                        ImGui::SetWindowPos(name, ImVec2(0.0f, 0.0f));
                        ImGui::SetWindowSize(name, ImVec2(panelWidth, 700.0f));
                    }
                window->update();
            };
        }

        void frame() { ui.frame(drawing()); }

        // Items of a popup are keyed as "popup/control", others by their name alone. A missing
        // item is reported as a failure and gives a point outside the windows, so the click that
        // follows hits nothing and the test runs on.
        ImVec2 at(const std::string& name)
        {
            const auto found = window->drawnItems.find(name);
            if (found == window->drawnItems.end())
            {
                ADD_FAILURE() << name << " was not drawn";
                return ImVec2(-100.0f, -100.0f);
            }
            const auto& r = found->second;
            return ImVec2((r[0] + r[2]) * 0.5f, (r[1] + r[3]) * 0.5f);
        }

        // At the control as the last frame drew it (one frame first, so a window placed this frame has settled).
        void click(const std::string& name)
        {
            frame();
            ui.click(at(name), drawing());
            frame();
        }

        // Clicks into the field, selects what it holds and types the text.
        void typeInto(const std::string& field, const std::string& text)
        {
            click(field);
            // Ctrl is held for the A alone. Kept down, it would turn the Backspace and the typed
            // text into shortcuts.
            ui.holdCtrl(true);
            ui.pressKey(4 /* A */, drawing());
            ui.holdCtrl(false);
            ui.pressKey(42 /* Backspace */, drawing());
            ui.type(text, drawing());
            frame();
        }

        std::vector<std::string> rowTexts() const
        {
            std::vector<std::string> out;
            for (const auto& row : window->drawnRows)
                out.push_back(row.text);
            return out;
        }

        // Tells what the last drawn frame contained, which also shows whether a popup is open.
        bool drawn(const std::string& name) const { return window->drawnItems.count(name) != 0; }

        // Loaded into a new object, so values that exist only in memory cannot satisfy a check.
        GX::EditorSettings fromFile()
        {
            GX::EditorSettings read;
            GX::BinarySerializer::loadFile((root / "Settings" / "Editor.settings").string(), read,
                                           GX::EditorSettings::typeName);
            return read;
        }

        UiHarness ui{1000, 800};
        float panelWidth = 640.0f;
        // Declared before the window that points to it, so it is also destroyed after it.
        GX::EditorSettings editorSettings;
        std::unique_ptr<GX::ProjectSettingsWindow> window;
        fs::path root;

    private:
        std::string savedPath;
        bool savedRuntime = true;
        ProjectSettings savedSettings;
    };
}

TEST_F(ProjectSettingsWindowTest, RowsCountTheSceneAndFollowTheFilters)
{
    ProjectSettings::global().tags = {"Enemy", "Pickup"};
    // Tag ids start at 1: id 2 is "Pickup", the second name. Id 0 means no tag, so the second
    // object is counted in neither row.
    GX::Engine::getSingleton()->createGameObject()->setTag(2);
    GX::Engine::getSingleton()->createGameObject()->setTag(0);
    frame();
    frame();
    EXPECT_EQ(rowTexts(), (std::vector<std::string>{"1: Enemy (0 in scene)", "2: Pickup (1 in scene)"}));
    // Favourite boxes belong to a selected set, and none is selected yet.
    EXPECT_FALSE(window->drawnRows[0].favoriteBox);
    EXPECT_EQ(window->drawnRows[0].editButton, "Rename");
    EXPECT_TRUE(window->drawnRows[0].deleteButton);
    ASSERT_NE(ImGui::FindWindowByName(GX::ProjectSettingsWindow::tagsWindowName), nullptr);

    // The row keeps its id 2 although it is now the first one drawn.
    window->usedInSceneOnly = true;
    frame();
    EXPECT_EQ(rowTexts(), (std::vector<std::string>{"2: Pickup (1 in scene)"}));
}

TEST_F(ProjectSettingsWindowTest, DeleteKeepsIdsAndRestoreNamesAgain)
{
    ProjectSettings::global().tags = {"Enemy", "Pickup"};
    frame();
    frame();
    // This only opens the question; the tag stays until the popup's own button is clicked.
    click("Delete 1");
    ASSERT_TRUE(drawn("Delete tag/Delete"));
    click("Delete tag/Delete");
    // The name is emptied, but its place in the list stays. Removing the entry would turn "Pickup"
    // into id 1, and objects that store 2 would lose their tag.
    EXPECT_EQ(ProjectSettings::global().tags, (std::vector<std::string>{"", "Pickup"}));
    ProjectSettings read;
    ProjectSettings::load(read);
    EXPECT_EQ(read.tags, (std::vector<std::string>{"", "Pickup"}));
    EXPECT_FALSE(drawn("Delete tag/Delete"));
    // Emptied places are hidden unless showDeleted is set.
    EXPECT_EQ(rowTexts(), (std::vector<std::string>{"2: Pickup (0 in scene)"}));

    window->showDeleted = true;
    frame();
    EXPECT_EQ(rowTexts(), (std::vector<std::string>{"1: <deleted> (0 in scene)", "2: Pickup (0 in scene)"}));
    EXPECT_EQ(window->drawnRows[0].editButton, "Restore");
    EXPECT_FALSE(window->drawnRows[0].deleteButton);
    EXPECT_FALSE(drawn("Delete 1"));

    // The item keeps its name "Rename 1" although the button now reads "Restore".
    click("Rename 1");
    typeInto("Edit tag/Name", "Boss");
    click("Edit tag/Save");
    // The new name fills place 1 again instead of being appended as a third tag.
    EXPECT_EQ(ProjectSettings::global().tags, (std::vector<std::string>{"Boss", "Pickup"}));
    EXPECT_FALSE(drawn("Edit tag/Save"));
    EXPECT_EQ(GX::Undo::position, -1);
}

TEST_F(ProjectSettingsWindowTest, RefusedNamesKeepThePopupOpen)
{
    ProjectSettings::global().tags = {"Enemy", "Pickup"};
    frame();
    struct Case
    {
        const char* typed;
        bool accepted;
    };
    // Blanks around a name do not count: " Untagged " is refused as the reserved name, the tab
    // leaves nothing, "Pickup" exists already, and "  Coin \n" is stored as "Coin".
    const Case cases[] = {{" Untagged ", false}, {"\t", false}, {"Pickup", false}, {"  Coin \n", true}};
    for (const Case& c : cases)
    {
        click("Add tag");
        typeInto("Edit tag/Name", c.typed);
        click("Edit tag/Save");
        if (c.accepted)
        {
            EXPECT_FALSE(drawn("Edit tag/Save")) << c.typed;
            continue;
        }
        EXPECT_EQ(window->tagError, "Enter a non-empty, unique name.") << c.typed;
        EXPECT_TRUE(drawn("Edit tag/Save")) << c.typed;
        // A refused name leaves the popup open, so it is closed here before the next case clicks
        // "Add tag" behind it.
        click("Edit tag/Cancel");
    }
    // One new entry after four attempts: refused names leave no empty place behind.
    EXPECT_EQ(ProjectSettings::global().tags, (std::vector<std::string>{"Enemy", "Pickup", "Coin"}));

    // Pickup saved unchanged from its own row is its own name.
    click("Rename 2");
    // The check for duplicates has to leave out the row being edited, or saving without a change
    // would be refused.
    click("Edit tag/Save");
    EXPECT_FALSE(drawn("Edit tag/Save"));
    EXPECT_EQ(ProjectSettings::global().tags, (std::vector<std::string>{"Enemy", "Pickup", "Coin"}));
}

TEST_F(ProjectSettingsWindowTest, FavoriteSetsLiveInTheEditorSettings)
{
    ProjectSettings::global().tags = {"Enemy", "Pickup"};
    frame();
    click("New / copy set");
    typeInto("Save favorite set/Set name", "Mine");
    click("Save favorite set/Save");
    ASSERT_EQ(editorSettings.tagFavoriteSets.size(), 1u);
    EXPECT_EQ(editorSettings.tagFavoriteSets[0].name, "Mine");
    // No set was selected, so there was nothing to copy and the new one starts empty.
    EXPECT_TRUE(editorSettings.tagFavoriteSets[0].tags.empty());
    // The new set becomes the selected one, which is what makes the boxes appear in the rows.
    EXPECT_EQ(window->favoriteSet, 0);
    frame();
    ASSERT_EQ(window->drawnRows.size(), 2u);
    EXPECT_TRUE(window->drawnRows[0].favoriteBox);
    EXPECT_TRUE(window->drawnRows[1].favoriteBox);

    click("Favorite 2");
    // The set stores tag ids, not row positions.
    EXPECT_EQ(editorSettings.tagFavoriteSets[0].tags, (std::vector<int32_t>{2}));
    GX::EditorSettings read = fromFile();
    ASSERT_EQ(read.tagFavoriteSets.size(), 1u);
    EXPECT_EQ(read.tagFavoriteSets[0].tags, (std::vector<int32_t>{2}));

    // The same name again is refused; with a leading blank it is another name (a copy of the selected set).
    click("New / copy set");
    typeInto("Save favorite set/Set name", "Mine");
    click("Save favorite set/Save");
    EXPECT_EQ(window->setError, "Enter a unique, non-empty set name.");
    EXPECT_EQ(editorSettings.tagFavoriteSets.size(), 1u);
    // The popup is still open after the refusal, so the name is simply typed again.
    typeInto("Save favorite set/Set name", " Mine");
    click("Save favorite set/Save");
    ASSERT_EQ(editorSettings.tagFavoriteSets.size(), 2u);
    // Unlike tag names, set names keep their blanks, so this one differs from "Mine".
    EXPECT_EQ(editorSettings.tagFavoriteSets[1].name, " Mine");
    EXPECT_EQ(editorSettings.tagFavoriteSets[1].tags, (std::vector<int32_t>{2}));
    // The copy is selected now, so the filter and the click below act on it and not on "Mine".
    EXPECT_EQ(window->favoriteSet, 1);

    window->favoritesOnly = true;
    frame();
    EXPECT_EQ(rowTexts(), (std::vector<std::string>{"2: Pickup (0 in scene)"}));
    // Unchecking takes the id out again.
    click("Favorite 2");
    EXPECT_TRUE(editorSettings.tagFavoriteSets[1].tags.empty());
    EXPECT_EQ(fromFile().tagFavoriteSets[1].tags, (std::vector<int32_t>{}));
}

TEST_F(ProjectSettingsWindowTest, PanelShowsTheInspectorFromTwoHundredPixels)
{
    window->tagsVisible = false;
    window->projectSettingsVisible = true;
    window->editor->init();
    // Starts as true, so that the click on the option has to turn it off.
    editorSettings.openEmptyScene = true;
    panelWidth = 190.0f;
    frame();
    frame();
    // Drawing the tree fills this list. Emptied by hand, it stays empty only if the next frame
    // leaves the tree out.
    window->editor->treeView->visibleRows.clear();
    frame();
    EXPECT_TRUE(drawn("Startup"));
    // The window really has the narrow width; a minimum size would make the check below
    // meaningless.
    EXPECT_EQ(ImGui::FindWindowByName("Project Settings")->Size.x, 190.0f);
    EXPECT_TRUE(window->editor->treeView->visibleRows.empty());

    // The option saves at once.
    click("Startup");
    EXPECT_FALSE(editorSettings.openEmptyScene);
    EXPECT_FALSE(fromFile().openEmptyScene);

    // Its tooltip while hovered.
    ui.moveMouse(at("Startup"));
    // The mouse rests on the option for a few frames, so the hover can register and the tooltip
    // can be drawn.
    ui.frames(3, drawing());
    // Dear ImGui's internal name for its first tooltip window.
    ImGuiWindow* tooltip = ImGui::FindWindowByName("##Tooltip_00");
    ASSERT_NE(tooltip, nullptr);
    // A window object stays after it was last shown, so finding it is not enough; one of the flags
    // must say that it was in use in these frames.
    EXPECT_TRUE(tooltip->Active || tooltip->WasActive);

    // Exactly at the limit, which belongs to the widths that show the inspector: 190 hides it, 200
    // does not.
    panelWidth = 200.0f;
    frame();
    frame();
    EXPECT_FALSE(window->editor->treeView->visibleRows.empty());
    EXPECT_EQ(std::string(GX::ProjectSettingsWindow::startupTooltip),
              "Applies next time this project opens. Disable to restore the last scene.");
}
