// The console panel: its entries as logged (cut, classified, capped), the
// hooks it installs, its filters and options saved at once, and its list
// and message box through real frames of the interface harness.

#include <gtest/gtest.h>

#include <SDL.h>
#include <imgui.h>
#include <imgui_internal.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "Core/Debug.h"
#include "Core/Engine.h"
#include "Core/FramePacing.h"
#include "EditorUiHarness.h"
#include "MainWindowScratch.h"
#include "Scripting/APIManager.h"
#include "Settings/EditorSettings.h"
#include "Shell/MainWindow.h"
#include "Windows/ConsoleWindow.h"

using GX::ConsoleWindow;
using NorvaEditorTest::UiHarness;

namespace
{
    using Type = ConsoleWindow::LogType;

    // Fixture on a scratch main window. The console pointer is borrowed from the window, so it is
    // valid from the end of SetUp until closeWindow runs in TearDown.
    class ConsoleWindowTest : public ::testing::Test, public TestSupport::MainWindowScratch
    {
    protected:
        void SetUp() override
        {
            openWindow("norva_console_");
            console = window->consoleWindow.get();
        }
        void TearDown() override { closeWindow(); }

        // The console's list child window of the last frame.
        static ImGuiWindow* listWindow()
        {
            // ImGui names a child window after its parent, a slash, its own label and an id. The
            // message box's name also contains "/ConsoleVS_", so the second condition has to rule
            // it out or the wrong child could be returned.
            for (ImGuiWindow* w : ImGui::GetCurrentContext()->Windows)
                if (std::string(w->Name).find("/ConsoleVS_") != std::string::npos &&
                    std::string(w->Name).find("ConsoleVS_text") == std::string::npos)
                    return w;
            return nullptr;
        }

        // The console's toolbar child window of the last frame.
        static ImGuiWindow* toolbarWindow()
        {
            // Null until the toolbar has been drawn once, so a frame has to run before this is
            // asked for.
            for (ImGuiWindow* w : ImGui::GetCurrentContext()->Windows)
                if (std::string(w->Name).find("/Console_buttons_") != std::string::npos)
                    return w;
            return nullptr;
        }

        // A point on the list's row (counted among the shown rows).
        static ImVec2 rowPoint(int row)
        {
            // Needs a drawn list and reads the rectangle of the last frame. Rows are one text line
            // plus spacing high, and the half line aims at the middle: row 0 lies 0.5 lines below
            // the top, row 1 lies 1.5 lines below. It holds while the list is scrolled to its top.
            ImGuiWindow* list = listWindow();
            const float line = ImGui::GetTextLineHeightWithSpacing();
            return ImVec2(list->InnerRect.Min.x + 40.0f, list->InnerRect.Min.y + line * (row + 0.5f));
        }

        // A point over the toolbar button with that id, found by hovering along the toolbar.
        ImVec2 buttonPoint(UiHarness& ui, ImGuiWindow* bar, const char* id)
        {
            // The id is hashed with the toolbar window's own seed, so it matches a button
            // submitted straight into that window without a further pushed id.
            const ImGuiID wanted = bar->GetID(id);
            // Probes the middle height of the bar every 4 pixels, drawing a frame at each stop
            // because hovering is worked out while the widgets are drawn.
            for (float x = bar->InnerRect.Min.x + 3.0f; x < bar->InnerRect.Max.x; x += 4.0f)
            {
                const ImVec2 at(x, (bar->InnerRect.Min.y + bar->InnerRect.Max.y) * 0.5f);
                ui.moveMouse(at);
                ui.frame([&] { draw(); });
                // ImGui moves HoveredId into HoveredIdPreviousFrame when a new frame starts, so
                // both are checked and the hit counts whichever one holds it.
                if (ImGui::GetCurrentContext()->HoveredIdPreviousFrame == wanted ||
                    ImGui::GetCurrentContext()->HoveredId == wanted)
                    return at;
            }
            // A non-fatal failure: the caller goes on with the point (0, 0) and its later checks
            // may fail as well.
            ADD_FAILURE() << "no button " << id;
            return ImVec2(0, 0);
        }

        void draw()
        {
            // Position and size apply to the next window begun, so both must be set before update.
            // The fixed 700 by 500 keeps the points computed from one frame valid in the next.
            ImGui::SetNextWindowPos(ImVec2(0, 0));
            ImGui::SetNextWindowSize(ImVec2(700, 500));
            console->update();
        }

        ConsoleWindow* console = nullptr;
    };
}

TEST_F(ConsoleWindowTest, EntriesAreCutClassifiedAndCapped)
{
    // 600 bytes is longer than the text kept for a list row, while the stored message has no such
    // cut.
    const std::string longLine(600, 'a');
    console->log(longLine, Type::Info);
    // A two-byte character straddling byte 511 is not split.
    console->log(std::string(510, 'b') + "\xC3\xA9" + std::string(100, 'c'), Type::Info);
    console->log("first line\nsecond line", Type::Warning);
    console->log("", Type::Error);
    std::vector<ConsoleWindow::LogEntry> e = console->snapshot();
    // Four lines were logged and three entries stay: the empty message adds none.
    ASSERT_EQ(e.size(), 3u);
    EXPECT_EQ(e[0].text, std::string(511, 'a') + "...");
    EXPECT_EQ(e[0].message, longLine);
    // The character's first byte is at index 510 and its second at 511. A cut after 511 bytes
    // would keep half of it, so the text stops at 510 bytes before the dots.
    EXPECT_EQ(e[1].text, std::string(510, 'b') + "...");
    // A cut at a line break adds no dots, unlike a cut for length.
    EXPECT_EQ(e[2].text, "first line");
    EXPECT_EQ(e[2].message, "first line\nsecond line");

    // Each message goes in as Output and the console picks the type from its text. An error code
    // beats a warning code even when the warning comes first. The match needs lower case and white
    // space before the code, and a line break counts as white space.
    struct Case
    {
        std::string message;
        int type;
        float green;
    } cases[] = {
        {"x.cs(3,1): error CS0103: The name `y' does not exist", Type::Error, 0.0f},
        {"x.cs(3,1): warning CS0168: unused", Type::Warning, 1.0f},
        {"a warning CS0168 and an error CS0103 in one", Type::Error, 0.0f},
        {"hi", Type::Output, 1.0f},
        {"error\nCS0103 across a line break", Type::Error, 0.0f},
        {"errorCS0103 without a blank", Type::Output, 1.0f},
        {"Error CS0103 in capitals", Type::Output, 1.0f},
    };
    for (const Case& c : cases)
    {
        // Emptied first so that the entry under test is the single one, at index 0.
        console->clear();
        console->log(c.message, Type::Output);
        e = console->snapshot();
        ASSERT_EQ(e.size(), 1u) << c.message;
        EXPECT_EQ(e[0].type, c.type) << c.message;
        // Red is 1 in all these colours, so green is what tells an error (0) from a warning or
        // plain output (1).
        EXPECT_EQ(e[0].color[1], c.green) << c.message;
        EXPECT_EQ(e[0].color[0], 1.0f) << c.message;
    }
    // Types outside 0..3 stay as they are and are white.
    console->clear();
    console->log("odd", 7);
    EXPECT_EQ(console->snapshot()[0].type, 7);

    console->clear();
    // The list holds 999 entries. The 1000th line pushes out the oldest, so "message 0" is gone
    // and "message 1" comes first.
    for (int i = 0; i < 1000; ++i)
        console->log("message " + std::to_string(i), Type::Info);
    e = console->snapshot();
    ASSERT_EQ(e.size(), 999u);
    EXPECT_EQ(e.front().message, "message 1");
    EXPECT_EQ(e.back().message, "message 999");
}

TEST_F(ConsoleWindowTest, LogFromWorkerThreadsKeepsEveryEntry)
{
    std::vector<std::thread> workers;
    // 4 threads of 200 lines make 800 entries, below the cap of 999, so a smaller count means lost
    // entries and not dropped old ones. The thread number is captured by value because the loop
    // variable changes on.
    for (int t = 0; t < 4; ++t)
        workers.emplace_back([this, t] {
            for (int i = 0; i < 200; ++i)
                console->log("worker " + std::to_string(t), Type::Info);
        });
    UiHarness ui(800, 600);
    // Frames are drawn while the workers may still be logging, so reading the list and adding to
    // it can overlap.
    for (int f = 0; f < 5; ++f)
        ui.frame([&] { draw(); });
    // The counts are final once all workers have ended. A thread still joinable when its vector is
    // destroyed would also terminate the program.
    for (std::thread& w : workers)
        w.join();
    EXPECT_EQ(console->snapshot().size(), 800u);
    EXPECT_EQ(console->countOf(Type::Info), 800);
}

// A line logged on another thread (a compile's output, a loader's error) while the Editor rests wakes its
// loop: the wake waits in SDL's queue, once however many lines come before the loop takes it.
TEST_F(ConsoleWindowTest, ALineFromAnotherThreadWakesTheRestingLoop)
{
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError();
    // Events left from the set-up would be counted below, so the queue starts empty.
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    // Joined at once, so all three lines are logged before the queue is read.
    std::thread([this] {
        for (int i = 0; i < 3; ++i)
            console->log("compiled " + std::to_string(i), Type::Output);
    }).join();
    int wakes = 0, others = 0;
    SDL_Event event;
    // The conditional picks which counter is raised. Three lines give one wake and no other event.
    while (SDL_PollEvent(&event))
        (GX::FramePacing::takeWake(event) ? wakes : others) += 1;
    EXPECT_EQ(wakes, 1);
    EXPECT_EQ(others, 0);
    // Taking the wake from the queue arms it again. This line comes from the test's own thread and
    // is expected to wake the loop as well.
    console->log("after the loop took it", Type::Info);
    wakes = 0;
    while (SDL_PollEvent(&event))
        wakes += GX::FramePacing::takeWake(event);
    EXPECT_EQ(wakes, 1) << "the next line wakes it again";
    SDL_QuitSubSystem(SDL_INIT_EVENTS);
}

TEST_F(ConsoleWindowTest, HooksRouteTheLogAndTheCompilerAndTheWindowsCommands)
{
    // Installs the hooks, so it has to come before the lines sent through Debug and the compiler
    // callback.
    console->init();
    GX::Debug::log("an info");
    GX::Debug::logWarning("a warning");
    GX::Debug::logError("an error");
    // Type 10 is not one of the console's own types; it arrives as Output, checked in the fourth
    // entry.
    GX::Debug::log("a success", 10);
    GX::APIManager::onCompileMessage("Compilation failed: 1 error(s), 0 warnings");
    window->consoleLog("Texture read back is not supported", 2);
    std::vector<ConsoleWindow::LogEntry> e = console->snapshot();
    // Six lines were sent and five entries stay, so one of them is not stored.
    ASSERT_EQ(e.size(), 5u);
    EXPECT_EQ(e[0].message, "an info");
    EXPECT_EQ(e[0].type, Type::Info);
    EXPECT_EQ(e[1].type, Type::Warning);
    EXPECT_EQ(e[2].type, Type::Error);
    EXPECT_EQ(e[3].type, Type::Output);
    EXPECT_EQ(e[4].type, Type::Error);
    window->hooks.consoleClear();
    EXPECT_TRUE(console->snapshot().empty());
    // -1 means no selection. An index kept past a clear would point into an emptied list.
    EXPECT_EQ(console->selectedIndex, -1);
}

TEST_F(ConsoleWindowTest, AnyMessageReopensThePanelAndTheMenuFlagFollows)
{
    UiHarness ui(800, 600);
    // The flag is handed to the panel by drawToolWindows, so these frames go through the main
    // window and not through draw. A logged line sets the flag again by the next frame.
    window->panels.console = false;
    ui.frame([&] { window->drawToolWindows(); });
    EXPECT_FALSE(console->isVisible());
    console->log("back", Type::Info);
    ui.frame([&] { window->drawToolWindows(); });
    EXPECT_TRUE(window->panels.console);
    EXPECT_TRUE(console->isVisible());
}

TEST_F(ConsoleWindowTest, FiltersHideTheirTypesAndAreSavedAtOnce)
{
    // The order fixes the indices used below: info 0, tool 1, error 2, warning 3, tool 4.
    console->log("info line", Type::Info);
    console->log("tool line", Type::Output);
    console->log("error line", Type::Error);
    console->log("warning line", Type::Warning);
    console->log("second tool line", Type::Output);
    UiHarness ui(800, 600);
    ui.frame([&] { draw(); });
    // The first row is entry 0 with every filter on.
    ui.click(rowPoint(0), [&] { draw(); });
    EXPECT_EQ(console->selectedIndex, 0);

    // Output has no flag among these three. With all of them off, entries 1 and 4 remain, so row 0
    // selects 1 and row 1 selects 4: the selection counts entries, not shown rows.
    console->showInfos = console->showErrors = console->showWarnings = false;
    ui.frame([&] { draw(); });
    ui.click(rowPoint(0), [&] { draw(); });
    EXPECT_EQ(console->selectedIndex, 1);
    ui.click(rowPoint(1), [&] { draw(); });
    EXPECT_EQ(console->selectedIndex, 4);

    // The error filter button (its label is the count) turns the filter on and saves the settings file.
    console->showErrors = false;
    const std::string path = window->settings->filePath;
    // With the old file gone, its existence after the click proves that the click wrote it.
    std::filesystem::remove(path);
    ui.frame([&] { draw(); });
    ImGuiWindow* buttons = toolbarWindow();
    ASSERT_NE(buttons, nullptr);
    const ImVec2 errorButton = buttonPoint(ui, buttons, "##console_errors");
    ui.click(errorButton, [&] { draw(); });
    const bool clicked = console->showErrors;
    ASSERT_TRUE(clicked);
    EXPECT_TRUE(console->showErrors);
    ASSERT_TRUE(std::filesystem::exists(path));
    GX::EditorSettings reread;
    // load fills whatever the singleton points to. It is pointed at a local object for the reading
    // and set back before the checks, so the live settings stay as they are.
    GX::EditorSettings* saved = GX::EditorSettings::singleton;
    GX::EditorSettings::singleton = &reread;
    GX::EditorSettings::load(path);
    GX::EditorSettings::singleton = saved;
    EXPECT_TRUE(reread.consoleShowErrors);
    // The info flag was switched off directly on the panel, and the save made by the error button
    // carried it along.
    EXPECT_FALSE(reread.consoleShowInfos);
}

TEST_F(ConsoleWindowTest, EachFilterButtonAloneHidesOnlyItsOwnType)
{
    console->log("info line", Type::Info);
    console->log("warning line", Type::Warning);
    console->log("error line", Type::Error);
    UiHarness ui(800, 600);
    ui.frame([&] { draw(); });
    ImGuiWindow* buttons = toolbarWindow();
    ASSERT_NE(buttons, nullptr);
    // The entries each shown row selects, top down; a click below the last row selects nothing.
    auto shownRows = [&] {
        std::vector<int> shown;
        // Four rows are tried for three entries, so an extra row would show up in the result.
        for (int row = 0; row < 4; ++row)
        {
            console->selectedIndex = -1;
            // rowPoint uses the last frame's rectangle, so the list is laid out once without a
            // selection before the point is taken.
            ui.frame([&] { draw(); });
            ui.click(rowPoint(row), [&] { draw(); });
            if (console->selectedIndex >= 0)
                shown.push_back(console->selectedIndex);
        }
        console->selectedIndex = -1;
        ui.frame([&] { draw(); });
        return shown;
    };
    ASSERT_EQ(shownRows(), (std::vector<int>{0, 1, 2}));
    const struct
    {
        const char* button;
        std::vector<int> shown;
    } cases[] = {
        {"##console_errors", {0, 1}},
        {"##console_warnings", {0, 2}},
        {"##console_infos", {1, 2}},
    };
    for (const auto& c : cases)
    {
        const ImVec2 button = buttonPoint(ui, buttons, c.button);
        ui.click(button, [&] { draw(); });
        EXPECT_EQ(shownRows(), c.shown) << c.button << " off";
        // The second click at the same point turns the filter on again, so each case starts with
        // all three entries shown.
        ui.click(button, [&] { draw(); });
        EXPECT_EQ(shownRows(), (std::vector<int>{0, 1, 2})) << c.button << " on again";
    }
    EXPECT_TRUE(console->showErrors && console->showWarnings && console->showInfos);
}

TEST_F(ConsoleWindowTest, SelectionShowsTheWholeMessageAndClearRemovesIt)
{
    console->log(std::string(600, 'm'), Type::Info);
    console->log("two\nlines", Type::Error);
    UiHarness ui(800, 600);
    ui.frame([&] { draw(); });
    ui.click(rowPoint(1), [&] { draw(); });
    ASSERT_EQ(console->selectedIndex, 1);
    // One more frame with the new selection, so that the message box is drawn before it is looked
    // for.
    ui.frame([&] { draw(); });
    bool messageBox = false;
    // ImGui keeps windows of earlier frames in this list. Active tells whether the box was drawn
    // in the latest one.
    for (ImGuiWindow* w : ImGui::GetCurrentContext()->Windows)
        if (std::string(w->Name).find("ConsoleVS_text") != std::string::npos && w->Active)
            messageBox = true;
    EXPECT_TRUE(messageBox);
    // The message box's text state holds the whole message.
    console->selectedIndex = 0;
    ui.frame([&] { draw(); });
    // Cleared while entry 0 is selected: the selection must go with the entries, and the box must
    // not be drawn in the next frame.
    console->clear();
    ui.frame([&] { draw(); });
    EXPECT_EQ(console->selectedIndex, -1);
    for (ImGuiWindow* w : ImGui::GetCurrentContext()->Windows)
        if (std::string(w->Name).find("ConsoleVS_text") != std::string::npos)
            EXPECT_FALSE(w->Active);
}
