/*
 * Draws the project selector in an ImGui test harness and works it with simulated mouse and
 * keyboard input. Each test passes the same draw function to the harness, which runs frames around
 * the input, and then checks the selector's public state, the recorded message boxes or the saved
 * list. Clicks are aimed at fixed pixel positions, so the tests also pin down the layout for an
 * 800 x 465 display.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include <imgui_internal.h>

#include <platform/MessageBox.h>

#include "EditorUiHarness.h"
#include "Serialization/BinarySerializer.h"
#include "Shell/ProjectSelector.h"
#include "UI/ImGuiWidgets.h"

namespace fs = std::filesystem;

namespace
{
    // The selector's frames in an 800 x 465 harness with a private list file.
    class SelectorUi : public ::testing::Test
    {
    protected:
        fs::path base = fs::temp_directory_path() / ("norva-selector-ui-" + std::to_string(getpid()));
        GX::ProjectSelector selector;
        std::unique_ptr<NorvaEditorTest::UiHarness> ui;
        std::vector<std::string> messages;

        void SetUp() override
        {
            fs::remove_all(base);
            fs::create_directories(base / "appdata");
            setenv("APPDATA", (base / "appdata").c_str(), 1);
            platform::setMessageBoxAnswerHook([this](const platform::MessageBoxRequest& r) {
                messages.push_back(r.text);
                return platform::MessageBoxResult::Ok;
            });
            // The selection is a global of the widget code and would otherwise carry over from the
            // previous test.
            ImGui::twoLineListSelection = -1;
            ui = std::make_unique<NorvaEditorTest::UiHarness>(800, 465);
        }

        void TearDown() override
        {
            ui.reset();
            platform::setMessageBoxAnswerHook(nullptr);
            unsetenv("APPDATA");
            fs::remove_all(base);
        }

        NorvaEditorTest::Draw draw()
        {
            return [this] { selector.onUI(); };
        }

        // Fills the stored projects and the displayed rows together, index for index, because the
        // list is set directly and not loaded. The "Assets" folder is needed for an entry to open
        // when clicked.
        void addProjects(int count)
        {
            for (int i = 0; i < count; ++i)
            {
                const std::string path = (base / ("P" + std::to_string(i))).string() + "/";
                fs::create_directories(path + "Assets");
                GX::SProject p;
                p.name = "P" + std::to_string(i);
                p.path = path;
                p.projectVersion = "1.0";
                selector.recentProjects.projects.push_back(p);
                selector.displayList.emplace_back(p.name, p.path);
            }
        }
    };
}

TEST_F(SelectorUi, WindowFillsTheDisplayWithItsFlags)
{
    ui->frame(draw());
    ImGuiWindow* window = ImGui::FindWindowByName("project_selector");
    ASSERT_NE(window, nullptr);
    // Only the low 16 bits are compared, so flags that ImGui keeps in higher bits do not affect
    // the test.
    EXPECT_EQ(int(window->Flags) & 0xFFFF, 0x202F);
    EXPECT_EQ(window->Size.x, 800.0f);
    EXPECT_EQ(window->Size.y, 465.0f);
    EXPECT_EQ(selector.width, 800);
    EXPECT_EQ(selector.height, 465);
}

TEST_F(SelectorUi, NewSwitchesToTheFormAndBackKeepsTheFields)
{
    ui->frame(draw());
    // "NEW" sits at (width - 120, 28).
    ui->moveMouse(ImVec2(800 - 110, 35));
    // ImGui needs a frame with the mouse in place, so that the button is hovered before it is
    // pressed.
    ui->frame(draw());
    ui->pressButton();
    ui->frame(draw());
    // Checked while the button is still down: the page changes on the press, not on the release.
    EXPECT_EQ(selector.page, 1);
    ui->releaseButton();
    ui->frame(draw());
    // Type into both fields, then "Back" at (half - 100, 225) and back again.
    ui->click(ImVec2(400 - 100 + 50, 140 + 8), draw());
    ui->type("Game", draw());
    // The first text goes in before this click, since typed characters go to the field that has
    // the focus.
    ui->click(ImVec2(400 - 100 + 50, 190 + 8), draw());
    ui->type("/w", draw());
    ui->click(ImVec2(400 - 100 + 40, 225 + 10), draw());
    EXPECT_EQ(selector.page, 0);
    EXPECT_EQ(selector.projectName, "Game");
    EXPECT_EQ(selector.projectLocation, "/w");
}

TEST_F(SelectorUi, RemoveOnTheThirdOfFiveLeavesFourInOrder)
{
    addProjects(5);
    ui->frame(draw());
    // Each row is 48 px from y = 70; "Remove" is 70 px left of the content's right edge, 13 px down.
    ui->click(ImVec2(800 - 70 + 30, 70 + 48 * 2 + 13 + 10), draw());
    // The click was at (760, 189). Rows are counted from 0, so the third starts at 70 + 96 = 166,
    // and 23 px further down is inside its button.
    ASSERT_EQ(selector.recentProjects.projects.size(), 4u);
    std::vector<std::string> names;
    for (const GX::SProject& p : selector.recentProjects.projects)
        names.push_back(p.name);
    EXPECT_EQ(names, (std::vector<std::string>{"P0", "P1", "P3", "P4"}));
    EXPECT_EQ(selector.displayList.size(), 4u);
    GX::SProjectInfo saved;
    GX::BinarySerializer::loadFile((base / "appdata" / "NorvaEngine" / "Projects.bin").string(), saved, "Project List");
    EXPECT_EQ(saved.projects.size(), 4u);
    // P3 has moved up into the removed entry's index, in the file as well as in memory.
    EXPECT_EQ(saved.projects[2].name, "P3");
    // With the index back at -1, no later frame removes a second entry.
    EXPECT_EQ(selector.entryToRemove, -1);
}

TEST_F(SelectorUi, ClickingAnEntryOpensItAndStopsTheSelector)
{
    addProjects(3);
    ui->frame(draw());
    // The click is at y = 138, inside the second row (118 to 166), and far left of its "Remove"
    // button.
    ui->click(ImVec2(200, 70 + 48 * 1 + 20), draw());
    EXPECT_FALSE(selector.running);
    EXPECT_EQ(selector.recentProjects.projects[0].name, "P1");
    EXPECT_TRUE(messages.empty());
}

TEST_F(SelectorUi, CreateWithAnEmptyNameShowsTheErrorAndStays)
{
    // Goes straight to the form; both fields are still empty.
    selector.page = 1;
    ui->frame(draw());
    ui->click(ImVec2(400 + 20 + 40, 225 + 10), draw());
    EXPECT_TRUE(selector.running);
    EXPECT_EQ(messages, (std::vector<std::string>{"Error creating project. Project name or path is not valid!"}));
    EXPECT_EQ(selector.page, 1);
}
