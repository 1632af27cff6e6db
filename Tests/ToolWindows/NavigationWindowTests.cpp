// The navigation panel: its ten rows through real frames (each accepted
// change one undo step, refused cell sizes none), the build's progress line,
// "Clear NavMesh" with an agent on the mesh, and the overlay's upload.

#include <gtest/gtest.h>

#include <SDL.h>
#include <imgui.h>

#include <filesystem>
#include <string>

#include "Build/DialogProgress.h"
#include "Core/Engine.h"
#include "EditorUiHarness.h"
#include "MainWindowScratch.h"
#include "Navigation/NavMeshAgent.h"
#include "Navigation/NavigationManager.h"
#include "PhysicsTestSupport.h"
#include "Renderer/MeshRenderer.h"
#include "Shell/MainWindow.h"
#include "ToolWindowMarks.h"
#include "Widgets/Undo.h"
#include "Windows/NavigationWindow.h"
#include "RecordingProgress.h"

namespace fs = std::filesystem;
using NorvaEditorTest::UiHarness;

namespace
{
    // Drives the navigation panel through simulated mouse and keyboard frames and checks what
    // reaches the static NavigationManager settings, the Undo records and the baked file on disk.
    // A gesture runs draw(), which calls the panel's update(); the marks of a finished frame say
    // where to click next. The manager outlives each test, so its scene path and settings are
    // reset both before and after one. The build and overlay tests replace the panel's callbacks
    // with lambdas that count calls or supply data.
    class NavigationWindowTest : public ::testing::Test, public TestSupport::MainWindowScratch
    {
    protected:
        void SetUp() override
        {
            openWindow("norva_navwindow_");
            navigation = window->navigationWindow.get();
            // Counts reload requests in place of whatever the panel would otherwise call; the
            // build test expects exactly one.
            navigation->reloadAssets = [this] { ++reloads; };
            GX::NavigationManager::setScenePath("");
            GX::NavigationManager::setSettings(GX::NavMeshSettings());
            GX::NavigationManager::setWorkerCount(0);
        }
        void TearDown() override
        {
            // The manager's state is static, so a path or a cell size of 7 left here would carry
            // over into whatever test runs next in the process.
            GX::NavigationManager::setScenePath("");
            GX::NavigationManager::setSettings(GX::NavMeshSettings());
            closeWindow();
        }

        void draw()
        {
            // ImGui applies both calls to the next window begun, so they must come before
            // update(). The fixed rectangle fits inside the 800x600 harness.
            ImGui::SetNextWindowPos(ImVec2(0, 0));
            ImGui::SetNextWindowSize(ImVec2(600, 600));
            navigation->update();
        }

        // Clicks into the row's field, empties it and types the text one character a frame.
        void typeInto(UiHarness& ui, toolwintest::Marks& marks, const std::string& row, const std::string& text)
        {
            // Feeding one character per frame makes the panel see every intermediate text, which
            // is what the step counts in the tests rely on. The position comes from a freshly
            // drawn frame. A failed ASSERT_TRUE leaves this helper only, so the calling test
            // carries on.
            auto d = [&] { draw(); };
            const testsupport::ScreenRect field = marks.frame(ui, d).item("Navigation/" + row);
            ASSERT_TRUE(field.valid()) << row;
            ui.click(field.centre(), d);
            // Ctrl+A selects the old value so that one Backspace empties the field. Ctrl is
            // released first, so that Backspace arrives as a plain key.
            ui.holdCtrl(true);
            ui.pressKey(SDL_SCANCODE_A, d);
            ui.holdCtrl(false);
            ui.pressKey(SDL_SCANCODE_BACKSPACE, d);
            for (char c : text)
                ui.type(std::string(1, c), d);
            ui.frame(d);
            // Return ends the edit without a step of its own: "0.25" is expected to give three
            // steps, all from its characters.
            ui.pressKey(SDL_SCANCODE_RETURN, d);
        }

        std::string lastStep() const
        {
            // A negative position means no step is applied and gives an empty name. The position
            // moves back on undo, so read this before undoing.
            return GX::Undo::position >= 0 ? GX::Undo::records[std::size_t(GX::Undo::position)]->name : "";
        }

        // Borrowed from the window's smart pointer, so it must not be used after closeWindow().
        GX::NavigationWindow* navigation = nullptr;
        int reloads = 0;
    };

    // Pairs a row's visible label with the setting it edits. The member pointer lets one loop read
    // any of the float fields with the .* operator.
    struct RowCase
    {
        const char* label;
        float GX::NavMeshSettings::*field;
    };
    const RowCase rowCases[10] = {
        {"Walkable slope angle", &GX::NavMeshSettings::walkableSlopeAngle},
        {"Walkable height", &GX::NavMeshSettings::walkableHeight},
        {"Walkable climb", &GX::NavMeshSettings::walkableClimb},
        {"Walkable radius", &GX::NavMeshSettings::walkableRadius},
        {"Max edge length", &GX::NavMeshSettings::maxEdgeLength},
        {"Max simplification error", &GX::NavMeshSettings::maxSimplificationError},
        {"Min region area", &GX::NavMeshSettings::minRegionArea},
        {"Merge region area", &GX::NavMeshSettings::mergeRegionArea},
        {"Cell size", &GX::NavMeshSettings::cellSize},
        {"Cell height", &GX::NavMeshSettings::cellHeight},
    };
}

TEST_F(NavigationWindowTest, ProgressLineAndBar)
{
    TestSupport::RecordingProgressScope recording;
    // The arguments run percent, total, done: 40, 5, 2 reads as "40% (2/5 tiles)", and the bar
    // takes the percent as a fraction, 0.4.
    navigation->reportBuildProgress(40, 5, 2);
    EXPECT_EQ(navigation->progressDialog->getText(), "Baking NavMesh... 40% (2/5 tiles)");
    EXPECT_FLOAT_EQ(navigation->progressDialog->getProgress(), 0.4f);
}

TEST_F(NavigationWindowTest, TypedValuesAreOneStepPerChangeAndEveryRowUndoesAndRedoes)
{
    toolwintest::Marks marks;
    UiHarness ui(800, 600);
    const int before = int(GX::Undo::records.size());
    typeInto(ui, marks, "Walkable height", "0.25");
    // "0" then "0.2" then "0.25": the "0." in between changes nothing.
    ASSERT_EQ(int(GX::Undo::records.size()), before + 3);
    EXPECT_FLOAT_EQ(GX::NavigationManager::getSettings().walkableHeight, 0.25f);
    // Undo walks back through each typed value, 0.25 to 0.2 to 0, and then to 0.8, the default
    // that SetUp restored.
    GX::Undo::undo();
    EXPECT_FLOAT_EQ(GX::NavigationManager::getSettings().walkableHeight, 0.2f);
    GX::Undo::undo();
    EXPECT_FLOAT_EQ(GX::NavigationManager::getSettings().walkableHeight, 0.0f);
    GX::Undo::undo();
    EXPECT_FLOAT_EQ(GX::NavigationManager::getSettings().walkableHeight, 0.8f);
    // The three undone steps could still be redone; dropping them gives the loop an empty history.
    GX::Undo::clearUndo();

    for (const RowCase& row : rowCases)
    {
        // Taken before typing, because undo must bring back exactly this value. The single
        // character "7" makes one step, so one undo is enough.
        const float old = GX::NavigationManager::getSettings().*row.field;
        typeInto(ui, marks, row.label, "7");
        EXPECT_FLOAT_EQ(GX::NavigationManager::getSettings().*row.field, 7.0f) << row.label;
        std::string description = std::string("Change navigation ") + row.label;
        for (char& c : description)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        // Lowercasing the whole text also hits its first letter, so that is put back: "Change
        // navigation Cell size" becomes "Change navigation cell size".
        description[0] = 'C';
        EXPECT_EQ(lastStep(), description);
        GX::Undo::undo();
        EXPECT_FLOAT_EQ(GX::NavigationManager::getSettings().*row.field, old) << row.label;
        GX::Undo::redo();
        EXPECT_FLOAT_EQ(GX::NavigationManager::getSettings().*row.field, 7.0f) << row.label;
    }

    // A cell size of 0 is refused by the manager: no step, the value stays.
    const int steps = int(GX::Undo::records.size());
    // The loop ended each row with a redo, so the cell size is 7 here and must still be 7 after
    // the refusal.
    typeInto(ui, marks, "Cell size", "0");
    EXPECT_EQ(int(GX::Undo::records.size()), steps);
    EXPECT_FLOAT_EQ(GX::NavigationManager::getSettings().cellSize, 7.0f);
}

TEST_F(NavigationWindowTest, BuildListsTheFileAndClearFreesMeshQueryAndFile)
{
    GX::GameObject* floor = GX::Engine::getSingleton()->createGameObject();
    floor->setName("Ground");
    auto* renderer = new GX::MeshRenderer();
    floor->addComponent(renderer);
    // A slab 20 by 20 units wide with its top at y = 0 gives the bake a floor to work on.
    renderer->setMesh(physicstest::boxesMesh("Ground", {{glm::vec3(-10, -0.5f, -10), glm::vec3(10, 0, 10)}}), false);
    floor->setNavigationStatic(true);
    // The scene path decides where the bake is written: "Scenes/Level.scene" gives
    // "Scenes/Level/Level.navmesh". The folder is created before the build is started.
    GX::NavigationManager::setScenePath("Scenes/Level.scene");
    fs::create_directories(fs::path(assets) / "Scenes/Level");

    TestSupport::RecordingProgressScope recording;
    toolwintest::Marks marks;
    UiHarness ui(800, 600);
    auto d = [&] { draw(); };
    ui.click(marks.frame(ui, d).item("Navigation/Build NavMesh").centre(), d);
    ui.frame(d);
    const fs::path file = fs::path(assets) / "Scenes/Level/Level.navmesh";
    ASSERT_TRUE(fs::exists(file));
    EXPECT_EQ(reloads, 1);
    EXPECT_FALSE(navigation->progressDialog->isVisible());
    ASSERT_NE(GX::NavigationManager::getQuery(), nullptr);
    EXPECT_FALSE(GX::NavigationManager::getDebugTriangles().empty());

    // The agent is added after the build and updated once while the mesh exists, so that Clear
    // happens under an agent that has already run.
    GX::GameObject* walker = GX::Engine::getSingleton()->createGameObject();
    auto* agent = new GX::NavMeshAgent();
    walker->addComponent(agent);
    GX::NavigationManager::update(true);

    const int steps = int(GX::Undo::records.size());
    ui.click(marks.frame(ui, d).item("Navigation/Clear NavMesh").centre(), d);
    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(GX::NavigationManager::getNavMesh(), nullptr);
    EXPECT_EQ(GX::NavigationManager::getTileCache(), nullptr);
    EXPECT_EQ(GX::NavigationManager::getQuery(), nullptr);
    EXPECT_TRUE(GX::NavigationManager::getDebugTriangles().empty());
    // Clearing removes the file and the mesh in memory but records no undo step.
    EXPECT_EQ(int(GX::Undo::records.size()), steps);
    // The agent's next frame reads no freed mesh (ASan builds check it).
    GX::NavigationManager::update(true);
}

TEST_F(NavigationWindowTest, WithToggleNavMeshOffTheOverlayTouchesNoBuffer)
{
    std::vector<glm::vec3> triangles(30, glm::vec3(1.0f));
    int reads = 0;
    // The explicit return type matters: without it the lambda would return a copy, and the
    // reference handed on would dangle.
    navigation->triangleSource = [&]() -> const std::vector<glm::vec3>& {
        ++reads;
        return triangles;
    };
    bool shown = false;
    // Captures the flag by reference, so setting shown to true further down changes the answer
    // without installing a new callback.
    navigation->navMeshShown = [&] { return shown; };
    navigation->renderNavMesh(3);
    // While hidden, the source is not even asked for its triangles, so the vertex count, buffer
    // and upload count keep their initial values.
    EXPECT_EQ(reads, 0);
    EXPECT_EQ(navigation->overlayVertexCount, 0);
    EXPECT_EQ(navigation->overlayVertexBuffer, 0xFFFF);
    EXPECT_EQ(navigation->overlayUploads, 0);
    shown = true;
    navigation->renderNavMesh(3);
    // One shown frame reads the source exactly once and takes all 30 vertices, which are 10
    // triangles.
    EXPECT_EQ(reads, 1);
    EXPECT_EQ(navigation->overlayVertexCount, 30);
}
