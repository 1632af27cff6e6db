// The game panel: its deferred resize (one per burst, the last size, 8
// pixels at least), the play keys through real frames of the interface
// harness, and closing it during play.

#include <gtest/gtest.h>

#include <SDL.h>
#include <imgui.h>
#include <imgui_internal.h>

#include "Core/Engine.h"
#include "Core/InputManager.h"
#include "EditorUiHarness.h"
#include "Renderer/RenderTexture.h"
#include "Shell/MainWindow.h"
#include "Windows/GameWindow.h"

using NorvaEditorTest::UiHarness;

namespace
{
    // Runs the panel without a main window: its callbacks read and change the fixture's own play
    // state. Play is on at the start, and toggles counts how often the panel asked to switch it.
    class GameWindowTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            game.playing = [this] { return playing; };
            game.togglePlay = [this] {
                ++toggles;
                playing = !playing;
            };
            game.drawGameUI = [this] { ++uiFrames; };
        }
        void TearDown() override
        {
            // The cursor flags are static, so a locked or hidden cursor would carry over into the
            // next test.
            GX::InputManager::cursorLocked = false;
            GX::InputManager::cursorVisible = true;
        }

        void draw()
        {
            ImGui::SetNextWindowPos(ImVec2(10, 10));
            ImGui::SetNextWindowSize(ImVec2(400, 300));
            game.update();
        }

        GX::GameWindow game;
        bool playing = true;
        int toggles = 0;
        int uiFrames = 0;
    };
}

TEST_F(GameWindowTest, ResizesAreDeferredOncePerBurstAtTheLastSizeAndAtLeastEight)
{
    UiHarness ui(800, 600);
    // Three requests queue one action, which reads the size when it runs. Of the last size, 5 by
    // 120.7, the width is raised to 8 and the height loses its fraction to become 120.
    game.areaSize = glm::vec2(300, 200);
    game.onResize();
    game.areaSize = glm::vec2(310, 210);
    game.onResize();
    game.areaSize = glm::vec2(5, 120.7f);
    game.onResize();
    EXPECT_EQ(GX::MainWindow::deferredActionCount(), 1u);
    GX::MainWindow::runDeferredActions();
    EXPECT_EQ(game.resizesApplied, 1);
    ASSERT_TRUE(game.renderTexture);
    EXPECT_EQ(game.renderTexture->width, 8);
    EXPECT_EQ(game.renderTexture->height, 120);
    EXPECT_FALSE(game.resizePending);

    // Through frames: the image's area, not the whole panel, sets the texture.
    ui.frames(3, [&] { draw(); });
    // The drawn area differs from 5 by 120.7, so one more resize follows. The frames after it keep
    // the size and add none.
    EXPECT_EQ(game.resizesApplied, 2);
    EXPECT_EQ(glm::vec2(game.renderTexture->width, game.renderTexture->height), game.areaSize);
    EXPECT_LT(game.areaSize.y, game.size.y);
    EXPECT_EQ(game.size, glm::vec2(400, 300));
    EXPECT_GT(uiFrames, 0);
}

TEST_F(GameWindowTest, OutsidePlayOnlyTheHintIsDrawn)
{
    // Outside play the panel neither asks for a texture size nor calls the game's interface, so no
    // action is queued.
    playing = false;
    UiHarness ui(800, 600);
    ui.frames(3, [&] { draw(); });
    EXPECT_EQ(game.resizesApplied, 0);
    EXPECT_EQ(uiFrames, 0);
    EXPECT_EQ(GX::MainWindow::deferredActionCount(), 0u);
}

TEST_F(GameWindowTest, F5FreesTheCursorShiftF5EndsPlayNeitherWhileTyping)
{
    UiHarness ui(800, 600);
    auto d = [&] { draw(); };
    ui.frame(d);
    GX::InputManager::cursorLocked = true;
    GX::InputManager::cursorVisible = false;
    ui.pressKey(SDL_SCANCODE_F5, d);
    EXPECT_FALSE(GX::InputManager::cursorLocked);
    EXPECT_TRUE(GX::InputManager::cursorVisible);
    EXPECT_TRUE(playing);
    EXPECT_EQ(toggles, 0);

    ui.holdShift(true);
    ui.pressKey(SDL_SCANCODE_F5, d);
    // Released at once, or later keys would still count as shifted.
    ui.holdShift(false);
    EXPECT_EQ(toggles, 1);
    EXPECT_FALSE(playing);

    // A text field with the keyboard keeps both keys.
    playing = true;
    GX::InputManager::cursorLocked = true;
    char text[16] = "";
    // The field is submitted in each of these frames; a frame without it would lose its keyboard
    // focus.
    auto typing = [&] {
        draw();
        ImGui::SetNextWindowPos(ImVec2(450, 10));
        ImGui::Begin("Field");
        ImGui::InputText("##field", text, sizeof(text));
        ImGui::End();
    };
    ui.frame(typing);
    ImGuiWindow* field = ImGui::FindWindowByName("Field");
    ASSERT_NE(field, nullptr);
    // The click gives the field the keyboard before the keys are pressed.
    ui.click(ImVec2(field->InnerRect.Min.x + 20, field->InnerRect.Min.y + 10), typing);
    ui.pressKey(SDL_SCANCODE_F5, typing);
    ui.holdShift(true);
    ui.pressKey(SDL_SCANCODE_F5, typing);
    ui.holdShift(false);
    // Both keys left their marks unchanged: the cursor is still locked, and the count is still the
    // 1 from the first part.
    EXPECT_TRUE(GX::InputManager::cursorLocked);
    EXPECT_EQ(toggles, 1);
}

TEST_F(GameWindowTest, ClosingThePanelDuringPlayEndsIt)
{
    UiHarness ui(800, 600);
    auto d = [&] { draw(); };
    ui.frame(d);
    ImGuiWindow* panel = ImGui::FindWindowByName("Game");
    ASSERT_NE(panel, nullptr);
    // The close button sits at the right end of the title bar. With the panel at (10, 10) and 400
    // wide, the click lands at (400, 19).
    ui.click(ImVec2(panel->Pos.x + panel->Size.x - 10.0f, panel->Pos.y + 9.0f), d);
    EXPECT_FALSE(game.visible);
    EXPECT_EQ(toggles, 1);
    EXPECT_FALSE(playing);
}
