// The lighting panel: every setting as an undo step that restores the
// engine value and the edit buffer, the edits made through real frames of
// the interface harness (combos, drags, check boxes, typed numbers), the
// clearing of baked data, the values across a scene save and reopen, and
// the bake command's outcomes with a stand-in bake (and with the real one of
// a scene that has nothing to bake).

#include <gtest/gtest.h>

#include <SDL.h>
#include <imgui.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

#include "Assets/Material.h"
#include "Core/Debug.h"
#include "Core/Engine.h"
#include "EditorUiHarness.h"
#include "Lightmapping/BakeProgress.h"
#include "Lightmapping/LightmapBaker.h"
#include "MainWindowScratch.h"
#include "Renderer/Environment.h"
#include "Renderer/Renderer.h"
#include "Renderer/RendererSceneService.h"
#include "Serialization/Scene.h"

#include "Settings/EditorSettings.h"
#include "Shell/MainWindow.h"
#include "ToolWindowMarks.h"
#include "Widgets/TreeNode.h"
#include "Widgets/TreeView.h"
#include "Widgets/Undo.h"
#include "Windows/LightingWindow.h"

namespace fs = std::filesystem;
using NorvaEditorTest::UiHarness;

namespace
{
    // Binary mode keeps each byte, including carriage returns and zeros, so contents can be
    // compared exactly. A file that can't be opened gives an empty string.
    std::string readFile(const fs::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // Fixture for the panel in a scratch main window. The settings it edits are statics of the
    // renderer and the baker, shared by all tests in the process, so SetUp saves them and TearDown
    // puts them back.
    class LightingWindowTest : public ::testing::Test, public TestSupport::MainWindowScratch
    {
    protected:
        void SetUp() override
        {
            // The scene files carry the renderer's environment through its scene service (as Renderer::init installs it).
            GX::installRendererSceneService();
            openWindow("norva_lighting_");
            lighting = window->lightingWindow.get();
            savedAmbient = GX::Renderer::ambient;
            savedFog = GX::Renderer::fog;
            savedGI = GX::Renderer::gi.realtimeEnabled;
            savedIntensity = GX::Renderer::gi.realtimeIntensity;
            savedSky = GX::Renderer::sky;
            savedBake[0] = GX::LightmapBaker::giEnabled;
            // The three slots are lightmap size, bounces and quality in that order, and TearDown
            // must read them back in the same order.
            savedSizes[0] = GX::LightmapBaker::defaultLightmapSize;
            savedSizes[1] = GX::LightmapBaker::giBounces;
            savedSizes[2] = GX::LightmapBaker::giQuality;
            savedBakeIntensity = GX::LightmapBaker::giIntensity;
            // Replaces the asset reload by a counter, so a test can tell that a reload was asked
            // for and how often.
            lighting->reloadAssets = [this] { ++reloads; };
        }
        void TearDown() override
        {
            GX::Renderer::ambient = savedAmbient;
            GX::Renderer::fog = savedFog;
            GX::Renderer::gi.realtimeEnabled = savedGI;
            GX::Renderer::gi.realtimeIntensity = savedIntensity;
            // Reset rather than restored: a request left by one test must not reach the next. The
            // sky material is likewise set to null, and a test that made a material deletes it
            // itself.
            GX::Renderer::gi.dirty = false;
            GX::Renderer::sky = savedSky;
            GX::Environment::skyMaterial = nullptr;
            GX::LightmapBaker::giEnabled = savedBake[0];
            GX::LightmapBaker::defaultLightmapSize = savedSizes[0];
            GX::LightmapBaker::giBounces = savedSizes[1];
            GX::LightmapBaker::giQuality = savedSizes[2];
            GX::LightmapBaker::giIntensity = savedBakeIntensity;
            GX::Scene::loadedScene.clear();
            // The lighting pointer belongs to the window and is not valid after this.
            closeWindow();
        }

        void draw()
        {
            ImGui::SetNextWindowPos(ImVec2(0, 0));
            ImGui::SetNextWindowSize(ImVec2(600, 900));
            lighting->update();
        }

        std::string lastStep() const
        {
            // position is the index of the last step done and -1 when there is none, which gives
            // an empty name. After an undo this names the step before the undone one.
            return GX::Undo::position >= 0 ? GX::Undo::records[std::size_t(GX::Undo::position)]->name : "";
        }

        GX::LightingWindow* lighting = nullptr;
        int reloads = 0;
        GX::AmbientSettings savedAmbient;
        GX::FogSettings savedFog;
        GX::SkySettings savedSky;
        bool savedGI = true, savedBake[1] = {true};
        float savedIntensity = 1.0f, savedBakeIntensity = 0.8f;
        int savedSizes[3] = {256, 1, 1};
    };

    // Two snapshots of the values the handlers change, compared as a whole.
    struct LightingValues
    {
        int skyModel;
        glm::vec4 ambient, ambientBuffer, fogColor, fogBuffer;
        bool realtimeGI, fog, includeSkybox, bakedGI;
        float realtimeIntensity, realtimeBuffer, fogStart, fogEnd, fogDensity, fogDensityBuffer, bakedIntensity,
            bakedBuffer;
        int fogMode, lightmapSize, bounces, quality;

        static LightingValues read(const GX::LightingWindow& w)
        {
            using GX::Renderer;
            using GX::LightmapBaker;
            // The values are matched to the fields by position. The order must follow the
            // declarations above, because two swapped floats would still compile.
            return {int(Renderer::sky.model), Renderer::ambient.color, w.ambientBuffer, Renderer::fog.color,
                    w.fogColorBuffer, Renderer::gi.realtimeEnabled, Renderer::fog.enabled, Renderer::fog.includeSkybox,
                    LightmapBaker::giEnabled, Renderer::gi.realtimeIntensity, w.realtimeGIIntensityBuffer,
                    Renderer::fog.startDistance, Renderer::fog.endDistance, Renderer::fog.density, w.fogDensityBuffer,
                    LightmapBaker::giIntensity, w.bakedGIIntensityBuffer, int(Renderer::fog.mode),
                    LightmapBaker::defaultLightmapSize, LightmapBaker::giBounces, LightmapBaker::giQuality};
        }
        bool operator==(const LightingValues& o) const
        {
            // A field added to the struct has to be added here too, or a step that fails to
            // restore it would pass unnoticed.
            return skyModel == o.skyModel && ambient == o.ambient && ambientBuffer == o.ambientBuffer &&
                   fogColor == o.fogColor && fogBuffer == o.fogBuffer && realtimeGI == o.realtimeGI && fog == o.fog &&
                   includeSkybox == o.includeSkybox && bakedGI == o.bakedGI &&
                   realtimeIntensity == o.realtimeIntensity && realtimeBuffer == o.realtimeBuffer &&
                   fogStart == o.fogStart && fogEnd == o.fogEnd && fogDensity == o.fogDensity &&
                   fogDensityBuffer == o.fogDensityBuffer && bakedIntensity == o.bakedIntensity &&
                   bakedBuffer == o.bakedBuffer && fogMode == o.fogMode && lightmapSize == o.lightmapSize &&
                   bounces == o.bounces && quality == o.quality;
        }
    };
}

TEST_F(LightingWindowTest, EveryHandlerIsOneStepThatUndoAndRedoRestore)
{
    // Sets the starting values that the handlers below receive as their old values, such as 1.5
    // for the realtime intensity. A different start would make the undo return to a value that was
    // not there before.
    GX::Renderer::sky.model = GX::SkyModel::Box;
    GX::Renderer::ambient.color = glm::vec4(0.1f, 0.2f, 0.3f, 1.0f);
    GX::Renderer::fog = GX::FogSettings();
    GX::Renderer::gi.realtimeEnabled = true;
    GX::Renderer::gi.realtimeIntensity = 1.5f;
    GX::LightmapBaker::giEnabled = true;
    GX::LightmapBaker::giIntensity = 0.8f;
    // Copies the engine values into the edit buffers, so both agree before the first snapshot.
    lighting->loadEditBuffers();
    GX::LightingWindow& w = *lighting;
    const glm::vec4 colour(0.9f, 0.4f, 0.2f, 0.75f);
    // The order matters at the end: the checks after the loop undo the last step, which must be
    // the one that switches realtime GI off.
    struct Case
    {
        const char* description;
        std::function<void()> change;
    } cases[] = {
        {"Change sky model", [&] { w.onChangeSkyModel(0, 1); }},
        {"Change ambient color", [&] { w.onChangeAmbientColor(GX::Renderer::ambient.color, colour); }},
        {"Change realtime GI intensity", [&] { w.onChangeRealtimeGIIntensity(1.5f, 3.25f); }},
        {"Change fog enabled", [&] { w.onChangeFogEnabled(false, true); }},
        {"Change fog color", [&] { w.onChangeFogColor(GX::Renderer::fog.color, colour); }},
        {"Change fog start distance", [&] { w.onChangeFogStartDistance(10.0f, 2.5f); }},
        {"Change fog end distance", [&] { w.onChangeFogEndDistance(100.0f, 42.0f); }},
        {"Change fog density", [&] { w.onChangeFogDensity(0.25f, 0.6f); }},
        {"Change fog type", [&] { w.onChangeFogType(0, 2); }},
        {"Change fog include skybox", [&] { w.onChangeFogIncludeSkybox(false, true); }},
        {"Change default lightmap size", [&] { w.onChangeLightmapSize(GX::LightmapBaker::defaultLightmapSize, 1024); }},
        {"Enable GI bake", [&] { w.onChangeGIBake(true, false); }},
        {"Change GI bounces", [&] { w.onChangeGIBounces(GX::LightmapBaker::giBounces, 4); }},
        {"Change GI intensity", [&] { w.onChangeGIIntensity(0.8f, 2.5f); }},
        {"Change GI quality", [&] { w.onChangeGIQuality(GX::LightmapBaker::giQuality, 3); }},
        {"Change realtime GI enabled", [&] { w.onChangeRealtimeGI(true, false); }},
    };
    for (const Case& c : cases)
    {
        const LightingValues before = LightingValues::read(w);
        const int position = GX::Undo::position;
        c.change();
        const LightingValues after = LightingValues::read(w);
        // A handler that changed nothing would pass the undo and redo checks below without proving
        // anything, so the change itself is checked first.
        EXPECT_FALSE(after == before) << c.description;
        // One handler call is one step, however many values it touches.
        EXPECT_EQ(GX::Undo::position, position + 1) << c.description;
        EXPECT_EQ(lastStep(), c.description);
        ASSERT_TRUE(GX::Undo::undo());
        EXPECT_TRUE(LightingValues::read(w) == before) << c.description;
        // The redo leaves the change in place, so each case starts from the result of the cases
        // before it.
        ASSERT_TRUE(GX::Undo::redo());
        EXPECT_TRUE(LightingValues::read(w) == after) << c.description;
    }
    // Realtime GI on again asks for the environment; off released it and cleared the request.
    EXPECT_FALSE(GX::Renderer::gi.dirty);
    // Takes back the step that switched realtime GI off, which turns it on again and sets the
    // request.
    GX::Undo::undo();
    EXPECT_TRUE(GX::Renderer::gi.realtimeEnabled);
    EXPECT_TRUE(GX::Renderer::gi.dirty);
}

TEST_F(LightingWindowTest, SkyMaterialStepsLoadByLocationAndName)
{
    // Material kept under a location and a name. The undo steps find it again by these two, and
    // the checks below expect the very same object back.
    GX::Material* first = GX::Material::create("memory/", "Sky/First.material");
    first->load();
    GX::Environment::skyMaterial = first;
    GX::Renderer::gi.realtimeEnabled = true;
    // Cleared first, so that the request seen after the drop comes from the change of sky.
    GX::Renderer::gi.dirty = false;
    // A null material is a valid drop and empties the sky. It records a step under its own name,
    // different from the one of the clear command below.
    lighting->onDropSkyboxMaterial(nullptr);
    EXPECT_EQ(lastStep(), "Change sky material");
    EXPECT_EQ(GX::Environment::skyMaterial, nullptr);
    EXPECT_TRUE(GX::Renderer::gi.dirty);
    GX::Undo::undo();
    EXPECT_EQ(GX::Environment::skyMaterial, first);
    lighting->onClearSkyboxMaterial();
    EXPECT_EQ(lastStep(), "Change skybox material");
    EXPECT_EQ(GX::Environment::skyMaterial, nullptr);
    GX::Undo::undo();
    EXPECT_EQ(GX::Environment::skyMaterial, first);
    GX::Undo::redo();
    EXPECT_EQ(GX::Environment::skyMaterial, nullptr);
    // The static pointer is emptied before the material is deleted, so it is not left pointing to
    // freed memory.
    GX::Environment::skyMaterial = nullptr;
    delete first;
}

TEST_F(LightingWindowTest, RowsEditThroughFrames)
{
    // Collects the rectangles of the named rows while a frame is drawn. A snapshot describes that
    // one frame, so a new one is taken after the layout may have changed.
    toolwintest::Marks marks;
    UiHarness ui(800, 1000);
    GX::Renderer::sky.model = GX::SkyModel::Box;
    GX::Renderer::fog = GX::FogSettings();
    GX::Renderer::fog.enabled = true;
    GX::Renderer::gi.realtimeEnabled = true;
    GX::LightmapBaker::giEnabled = true;
    GX::Renderer::ambient.color = glm::vec4(0.4f, 0.4f, 0.4f, 1.0f);
    // The engine values were set directly, so the buffers shown by the rows have to be brought in
    // line before the first frame.
    lighting->loadEditBuffers();
    auto d = [&] { draw(); };
    testsupport::UiSnapshot shot = marks.frame(ui, d);

    // "Box" while the model is already Box still records a step.
    const testsupport::ScreenRect skyModel = shot.item("Lighting/Sky model");
    ASSERT_TRUE(skyModel.valid());
    ui.click(skyModel.centre(), d);
    shot = marks.frame(ui, d);
    testsupport::ScreenRect popup;
    // ImGui gives a combo's popup a window name starting with "##Combo". rfind from position 0 is
    // a test for that prefix.
    for (const auto& [name, rect] : shot.windows)
        if (name.rfind("##Combo", 0) == 0)
            popup = rect;
    ASSERT_TRUE(popup.valid());
    // 12 pixels below the popup's top edge hits its first entry, which is "Box".
    ui.click(ImVec2(popup.centre().x, float(popup.y) + 12.0f), d);
    EXPECT_EQ(lastStep(), "Change sky model");
    EXPECT_EQ(GX::Renderer::sky.model, GX::SkyModel::Box);

    // The ambient colour follows the drag; one step at release whose old value is the colour before.
    shot = marks.frame(ui, d);
    const testsupport::ScreenRect ambient = shot.item("Lighting/Ambient light color");
    ASSERT_TRUE(ambient.valid());
    // Counts the records before the drag, so that steps made during the drag can be told from the
    // one at release.
    const int steps = int(GX::Undo::records.size());
    const ImVec2 red(float(ambient.x) + 10.0f, ambient.centre().y);
    // Drags the red part 60 pixels to the right in 6 moves. The last argument false keeps the
    // button held, so the state during the drag can be checked before releaseButton ends it.
    ui.drag(red, ImVec2(red.x + 60.0f, red.y), 6, d, false);
    EXPECT_GT(GX::Renderer::ambient.color.r, 0.45f);
    EXPECT_EQ(int(GX::Undo::records.size()), steps);
    // The release is noticed by the next drawn frame, which is when the step is recorded.
    ui.releaseButton();
    ui.frame(d);
    ASSERT_EQ(int(GX::Undo::records.size()), steps + 1);
    EXPECT_EQ(lastStep(), "Change ambient color");
    const glm::vec4 dragged = GX::Renderer::ambient.color;
    GX::Undo::undo();
    // Back to 0.4, the value before the drag began, and not to one of the values passed through on
    // the way. The edit buffer goes back as well.
    EXPECT_EQ(GX::Renderer::ambient.color, glm::vec4(0.4f, 0.4f, 0.4f, 1.0f));
    EXPECT_EQ(lighting->ambientBuffer, glm::vec4(0.4f, 0.4f, 0.4f, 1.0f));
    GX::Undo::redo();
    EXPECT_EQ(GX::Renderer::ambient.color, dragged);

    // The fog colour changes nothing until release.
    shot = marks.frame(ui, d);
    const testsupport::ScreenRect fogColor = shot.item("Lighting/Fog color");
    ASSERT_TRUE(fogColor.valid());
    const ImVec2 fogRed(float(fogColor.x) + 10.0f, fogColor.centre().y);
    // The fog colour starts at 1, so this drag goes left to lower it. While the button is held the
    // engine colour must stay white.
    ui.drag(fogRed, ImVec2(fogRed.x - 60.0f, fogRed.y), 6, d, false);
    EXPECT_EQ(GX::Renderer::fog.color, glm::vec4(1.0f));
    ui.releaseButton();
    ui.frame(d);
    EXPECT_LT(GX::Renderer::fog.color.r, 1.0f);
    EXPECT_EQ(lastStep(), "Change fog color");

    // 25 typed into the emptied start distance: two steps, 2 then 25.
    shot = marks.frame(ui, d);
    const testsupport::ScreenRect start = shot.item("Lighting/Fog start distance");
    ASSERT_TRUE(start.valid());
    // Clicking puts the field into typing mode. Ctrl+A then selects the old number, and Backspace
    // empties the field, which records no step.
    ui.click(start.centre(), d);
    ui.holdCtrl(true);
    ui.pressKey(SDL_SCANCODE_A, d);
    ui.holdCtrl(false);
    const int before = int(GX::Undo::records.size());
    ui.pressKey(SDL_SCANCODE_BACKSPACE, d);
    EXPECT_EQ(int(GX::Undo::records.size()), before);
    // The first digit is applied as soon as it is typed, giving 2, and the second gives 25.
    // Undoing therefore goes from 25 to 2 and then to the 10 of the default settings.
    ui.type("2", d);
    ui.frame(d);
    ui.type("5", d);
    ui.frame(d);
    ASSERT_EQ(int(GX::Undo::records.size()), before + 2);
    EXPECT_EQ(GX::Renderer::fog.startDistance, 25.0f);
    GX::Undo::undo();
    EXPECT_EQ(GX::Renderer::fog.startDistance, 2.0f);
    GX::Undo::undo();
    EXPECT_EQ(GX::Renderer::fog.startDistance, 10.0f);
    // Ends typing in the field before the clicks on other rows.
    ui.pressKey(SDL_SCANCODE_ESCAPE, d);

    // Realtime GI off hides its rows at once; "Baked GI" off hides its rows from the next frame.
    shot = marks.frame(ui, d);
    ASSERT_TRUE(shot.item("Lighting/Realtime GI intensity").valid());
    ui.click(shot.item("Lighting/Realtime GI").centre(), d);
    EXPECT_FALSE(GX::Renderer::gi.realtimeEnabled);
    shot = marks.frame(ui, d);
    EXPECT_FALSE(shot.item("Lighting/Realtime GI intensity").valid());
    EXPECT_FALSE(shot.item("Lighting/Update realtime GI").valid());
    ASSERT_TRUE(shot.item("Lighting/Baked GI quality").valid());
    // The click is made by hand in single frames, because the frame that handles the release has
    // to be drawn through marks to yield a snapshot.
    ui.moveMouse(shot.item("Lighting/Baked GI").centre());
    ui.frame(d);
    ui.pressButton();
    ui.frame(d);
    ui.releaseButton();
    shot = marks.frame(ui, d);
    EXPECT_FALSE(GX::LightmapBaker::giEnabled);
    EXPECT_EQ(lastStep(), "Enable GI bake");
    // The frame of the click still drew the rows; this one did not.
    shot = marks.frame(ui, d);
    EXPECT_FALSE(shot.item("Lighting/Baked GI quality").valid());
    // The bake button does not depend on the baked GI switch and is still drawn.
    EXPECT_TRUE(shot.item("Lighting/Bake lighting").valid());
}

TEST_F(LightingWindowTest, ClearBakedDataDeletesTheSceneLightmapsWithoutAStep)
{
    // The lightmap folder follows from the scene's path: "Scenes/Level.scene" leads to
    // "Scenes/Level/Lightmaps" below the assets folder. The path must be set before the button is
    // clicked.
    GX::Scene::loadedScene = "Scenes/Level.scene";
    const fs::path folder = fs::path(assets) / "Scenes/Level/Lightmaps";
    fs::create_directories(folder);
    std::ofstream(folder / "Level_0.lightmap.png") << "png";
    // A neighbour of the lightmap folder, to show that the deletion stops at that folder and
    // spares the rest of the scene's files.
    std::ofstream(fs::path(assets) / "Scenes/Level/Keep.txt") << "keep";
    const int steps = int(GX::Undo::records.size());
    UiHarness ui(800, 1000);
    toolwintest::Marks marks;
    auto d = [&] { draw(); };
    testsupport::UiSnapshot shot = marks.frame(ui, d);
    ui.click(shot.item("Lighting/Clear baked data").centre(), d);
    // By the end of this further frame the command has been carried out.
    ui.frame(d);
    EXPECT_FALSE(fs::exists(folder));
    EXPECT_TRUE(fs::exists(fs::path(assets) / "Scenes/Level/Keep.txt"));
    // Deleted files can't be brought back by an undo, so no step is recorded.
    EXPECT_EQ(int(GX::Undo::records.size()), steps);
    EXPECT_EQ(reloads, 1);
    // The window's restore skip is still armed: the reload did not go through it.
    EXPECT_TRUE(window->skipNextRestore);
}

TEST_F(LightingWindowTest, FogAndAmbientSurviveASceneSaveAndReopen)
{
    GX::Renderer::fog.enabled = true;
    GX::Renderer::fog.startDistance = 3.5f;
    GX::Renderer::fog.density = 0.625f;
    GX::Renderer::fog.color = glm::vec4(0.25f, 0.5f, 0.75f, 1.0f);
    GX::Renderer::ambient.color = glm::vec4(0.125f, 0.25f, 0.5f, 1.0f);
    window->onSceneNew();
    // Set again because starting a new scene may replace the values above. What counts is what the
    // engine holds at the moment of the save.
    GX::Renderer::fog.enabled = true;
    GX::Renderer::fog.startDistance = 3.5f;
    GX::Renderer::fog.density = 0.625f;
    GX::Renderer::fog.color = glm::vec4(0.25f, 0.5f, 0.75f, 1.0f);
    GX::Renderer::ambient.color = glm::vec4(0.125f, 0.25f, 0.5f, 1.0f);
    ASSERT_TRUE(window->saveScene("Scenes/Level.scene"));
    // Overwrites the engine values and then the buffers, so that the values found after opening
    // must have come from the file.
    GX::Renderer::fog = GX::FogSettings();
    GX::Renderer::ambient.color = glm::vec4(1.0f);
    lighting->loadEditBuffers();
    window->openScene("Scenes/Level.scene");
    EXPECT_TRUE(GX::Renderer::fog.enabled);
    // Compared exactly: 3.5, 0.625 and the colour parts are sums of powers of two, so a float
    // holds them without rounding.
    EXPECT_EQ(GX::Renderer::fog.startDistance, 3.5f);
    EXPECT_EQ(GX::Renderer::ambient.color, glm::vec4(0.125f, 0.25f, 0.5f, 1.0f));
    // The scene open filled the edit buffers.
    EXPECT_EQ(lighting->ambientBuffer, glm::vec4(0.125f, 0.25f, 0.5f, 1.0f));
    EXPECT_EQ(lighting->fogDensityBuffer, 0.625f);
    EXPECT_EQ(lighting->fogColorBuffer, glm::vec4(0.25f, 0.5f, 0.75f, 1.0f));
}

namespace
{
    // Adds a bake that shows no window and writes its reports below the scratch folder. Clean-up
    // is inherited from the base fixture.
    class BakeCommandTest : public LightingWindowTest
    {
    protected:
        void SetUp() override
        {
            // Must run first, since it opens the window and sets the lighting pointer used below.
            LightingWindowTest::SetUp();
            reportRoot = root / "EditorFolder";
            fs::create_directories(reportRoot);
            // The report folder is read when a bake starts, not here, so a test may change
            // reportRoot after SetUp.
            lighting->startProgress = [this](SDL_Window* owner) {
                GX::BakeProgressOptions options;
                options.display = GX::BakeProgressDisplay::Headless;
                options.reportRoot = reportRoot;
                return GX::BakeProgress::begin(owner, options);
            };
        }

        // The report's text (the one file in BakeReports).
        std::string report() const
        {
            // Returns the first file found, in no set order. The answer is clear while the folder
            // holds a single report, so a test that bakes again removes the folder first. The
            // iterator throws when the folder does not exist.
            for (const fs::directory_entry& e : fs::directory_iterator(reportRoot / "BakeReports"))
                return readFile(e.path());
            return "";
        }

        fs::path reportRoot;
    };
}

TEST_F(BakeCommandTest, OutcomesAreReportedLoggedAndAssetsReloadedEachTime)
{
    // A bake that returns without throwing counts as completed.
    lighting->bake = [](GX::BakeProgress&) {};
    lighting->runBake();
    EXPECT_TRUE(loggedContaining("Lighting bake report: " + (reportRoot / "BakeReports").string()));
    EXPECT_TRUE(logged("Lighting bake completed.", GX::Debug::Info));
    EXPECT_NE(report().find("Completed"), std::string::npos);
    EXPECT_EQ(reloads, 1);

    // Cancelled: the previous lightmaps stay byte for byte.
    const fs::path maps = fs::path(assets) / "Scenes/Level/Lightmaps";
    fs::create_directories(maps);
    // The length is given because the text contains a zero byte, at which a plain literal would
    // end. It counts 1 for the first byte, 11 for "PNG old map", 1 for the zero and 1 for the last
    // byte, 14 in all.
    std::ofstream(maps / "Level_0.lightmap.png", std::ios::binary) << std::string("\x89PNG old map\0\x01", 14);
    const std::string old = readFile(maps / "Level_0.lightmap.png");
    fs::remove_all(reportRoot / "BakeReports");
    // Emptied before each outcome, so that a message of the previous bake can't satisfy the
    // checks.
    log.clear();
    // Cancelling travels as an exception of its own type. It is logged as information and not as a
    // failure, and the assets are reloaded all the same.
    lighting->bake = [](GX::BakeProgress&) { throw GX::BakeCancelled(); };
    lighting->runBake();
    EXPECT_TRUE(logged("Lighting bake cancelled. Previous lightmap files preserved.", GX::Debug::Info));
    EXPECT_FALSE(loggedContaining("failed"));
    EXPECT_NE(report().find("Cancelled; previous lightmap files preserved"), std::string::npos);
    EXPECT_EQ(readFile(maps / "Level_0.lightmap.png"), old);
    EXPECT_EQ(reloads, 2);

    fs::remove_all(reportRoot / "BakeReports");
    log.clear();
    // Any text of the exception goes into both the log and the report.
    lighting->bake = [](GX::BakeProgress&) { throw std::runtime_error("x"); };
    lighting->runBake();
    EXPECT_TRUE(logged("Lighting bake failed: x", GX::Debug::Error));
    EXPECT_NE(report().find("Failed: x"), std::string::npos);
    EXPECT_EQ(reloads, 3);

    log.clear();
    // Here the progress itself can't be started, so the bake must not be called, yet the fourth
    // reload still happens. The return type is spelled out because a body that just throws would
    // be taken as returning void.
    lighting->startProgress = [](SDL_Window*) -> GX::BakeProgress {
        throw std::runtime_error("Cannot create lighting progress window");
    };
    bool baked = false;
    lighting->bake = [&](GX::BakeProgress&) { baked = true; };
    lighting->runBake();
    EXPECT_TRUE(logged("Cannot start lighting bake: Cannot create lighting progress window", GX::Debug::Error));
    EXPECT_FALSE(baked);
    EXPECT_EQ(reloads, 4);
}

TEST_F(BakeCommandTest, ABakeOfNothingLogsWhyBeforeItCompleted)
{
    // The real bake of an open scene without a static object.
    GX::Scene::loadedScene = "Scenes/Empty.scene";
    // The bake callback was not replaced, so this runs the one the window came with.
    lighting->runBake();
    const std::string why = "Nothing was baked: no static objects";
    // The log's size stands for "not found". A missing completion line fails the assertion below,
    // and a missing warning fails the order check, since its index would then be larger than the
    // other.
    std::size_t warned = log.size(), completed = log.size();
    for (std::size_t i = 0; i < log.size(); ++i)
    {
        if (log[i].text == why && log[i].type == GX::Debug::Warning)
            warned = std::min(warned, i);
        if (log[i].text == "Lighting bake completed." && log[i].type == GX::Debug::Info)
            completed = i;
    }
    ASSERT_LT(completed, log.size());
    EXPECT_LT(warned, completed);
    // Report lines are a key, a tab, a value and a carriage return with line feed. readFile's
    // binary mode keeps the line ends as written.
    EXPECT_NE(report().find("warning\t" + why + "\r\n"), std::string::npos);
    EXPECT_NE(report().find("result\tCompleted\r\n"), std::string::npos);
}

TEST_F(BakeCommandTest, WithoutAReportFileTheBakeStillRuns)
{
    // A file where the report folder would go.
    reportRoot = root / "NotAFolder";
    // A plain file under that name prevents a folder from being made there. SetUp's progress
    // callback sees the new path because it reads reportRoot at the start of the bake.
    std::ofstream(reportRoot) << "file";
    bool baked = false;
    lighting->bake = [&](GX::BakeProgress&) { baked = true; };
    lighting->runBake();
    EXPECT_TRUE(logged("Lighting bake report could not be created; live progress remains available.",
                       GX::Debug::Warning));
    // The missing report gives a warning and does not stop the bake, which goes on to its normal
    // completion message.
    EXPECT_TRUE(baked);
    EXPECT_TRUE(logged("Lighting bake completed.", GX::Debug::Info));
}

TEST_F(BakeCommandTest, TheButtonQueuesTheBakeOutsideTheFrame)
{
    int bakes = 0;
    lighting->bake = [&](GX::BakeProgress&) { ++bakes; };
    UiHarness ui(800, 1000);
    toolwintest::Marks marks;
    auto d = [&] { draw(); };
    testsupport::UiSnapshot shot = marks.frame(ui, d);
    // The click is split into its frames so that those after the release can be counted: no bake
    // after the first, one after the second.
    ui.moveMouse(shot.item("Lighting/Bake lighting").centre());
    ui.frame(d);
    ui.pressButton();
    ui.frame(d);
    ui.releaseButton();
    ui.frame(d);
    // The button's action queues the bake itself, which runs one drain later.
    EXPECT_EQ(bakes, 0);
    ui.frame(d);
    EXPECT_EQ(bakes, 1);
}

TEST_F(LightingWindowTest, BakeSettingsComeFromTheEditorSettingsAndGoBack)
{
    // A local settings object with values of its own, so the checks show that the baker took them
    // from here and not from the window's settings.
    GX::EditorSettings s;
    s.bakedGI = false;
    s.bakedGIBounces = 4;
    s.bakedGIIntensity = 2.25f;
    s.bakedGIQuality = 3;
    s.defaultLightmapSize = 1024;
    GX::LightingWindow::readBakeSettings(s);
    EXPECT_FALSE(GX::LightmapBaker::giEnabled);
    EXPECT_EQ(GX::LightmapBaker::giBounces, 4);
    EXPECT_EQ(GX::LightmapBaker::giIntensity, 2.25f);
    EXPECT_EQ(GX::LightmapBaker::giQuality, 3);
    EXPECT_EQ(GX::LightmapBaker::defaultLightmapSize, 1024);
    // Changes two of the five values through the panel. The other three keep what was read, so the
    // write back is checked for edited and for untouched values alike.
    lighting->onChangeGIBounces(4, 2);
    lighting->onChangeLightmapSize(1024, 64);
    // At exit the main window writes them back before it saves.
    window->writePanelsIntoSettings();
    EXPECT_EQ(window->settings->bakedGIBounces, 2);
    EXPECT_EQ(window->settings->defaultLightmapSize, 64);
    EXPECT_FALSE(window->settings->bakedGI);
    EXPECT_EQ(window->settings->bakedGIIntensity, 2.25f);
}

// A ".material" row dragged from the "Assets" tree onto the sky material button sets the sky (one step);
// a ".png" row, or a row of another tree, is refused.
TEST_F(LightingWindowTest, SkyMaterialDropsFromTheAssetsTreeOnly)
{
    GX::Environment::skyMaterial = nullptr;
    // Written to disk and then deleted from memory, so a later drop has to load the material from
    // its file.
    GX::Material* made = GX::Material::create(assets, "Sky.material");
    made->load();
    made->save();
    delete made;
    ASSERT_TRUE(fs::exists(fs::path(assets) / "Sky.material"));

    GX::TreeView tree;
    tree.name = "Assets";
    auto row = [&](const std::string& name) {
        auto* node = new GX::TreeNode(&tree);
        node->name = name;
        node->alias = name;
        // Both rows can be dragged, so a refused image is the drop target's decision and not a
        // drag that never began.
        node->draggable = true;
        tree.root->addChild(node);
        return node;
    };
    GX::TreeNode* material = row("Sky.material");
    GX::TreeNode* image = row("Sky.png");
    toolwintest::Marks marks;
    UiHarness ui(900, 1000);
    auto d = [&] {
        draw();
        // The lighting panel takes the x range 0 to 600 and the tree 650 to 870. They don't
        // overlap, and both fit into the 900 pixels of the display.
        ImGui::SetNextWindowPos(ImVec2(650, 0));
        ImGui::SetNextWindowSize(ImVec2(220, 300));
        ImGui::Begin("AssetsTree");
        tree.update();
        ImGui::End();
    };
    const testsupport::ScreenRect button = marks.frame(ui, d).item("Lighting/Sky material button");
    ASSERT_TRUE(button.valid());
    const std::size_t steps = GX::Undo::records.size();
    // The refused row is tried first, while the sky is still empty, so a wrongly accepted image
    // would show up as a step or as a material.
    ui.drag(UiHarness::rowLabel(tree, image), button.centre(), 8, d);
    ui.frames(2, d);
    EXPECT_EQ(GX::Undo::records.size(), steps) << "a .png is refused";
    EXPECT_EQ(GX::Environment::skyMaterial, nullptr);

    ui.drag(UiHarness::rowLabel(tree, material), button.centre(), 8, d);
    // Gives the drop and the work it queues time to finish before the checks.
    ui.frames(2, d);
    ASSERT_EQ(GX::Undo::records.size(), steps + 1);
    EXPECT_EQ(lastStep(), "Change sky material");
    ASSERT_NE(GX::Environment::skyMaterial, nullptr);
    // Compared by name, because the object deleted above is gone and the sky holds one loaded for
    // the drop.
    EXPECT_EQ(GX::Environment::skyMaterial->getName(), "Sky.material");

    // "Clear" beside it.
    const testsupport::ScreenRect clear = marks.frame(ui, d).item("Lighting/Sky material");
    ui.click(clear.centre(), d);
    EXPECT_EQ(lastStep(), "Change skybox material");
    EXPECT_EQ(GX::Environment::skyMaterial, nullptr);
    // The undo brings the material back by its location and name, as the drop did.
    GX::Undo::undo();
    ASSERT_NE(GX::Environment::skyMaterial, nullptr);
    EXPECT_EQ(GX::Environment::skyMaterial->getName(), "Sky.material");
    GX::Environment::skyMaterial = nullptr;
}
