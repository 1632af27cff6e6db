// The terrain inspector: its tool bar and tool state, the settings page's fifteen setters with undo
// and redo through the main window, the brush dabs on real height samples and splat maps, strokes
// through the scene view with their undo steps, saved and reloaded ".terrain" files, the brush
// overlay on the recording back end, the layer steps and the mass tree placement.

#include <gtest/gtest.h>

#include <gfx/Recording.h>
#include <gfx/gfx.h>
#include <imgui.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <vector>

#include "Assets/Material.h"
#include "Assets/Texture.h"
#include "Components/Transform.h"
#include "Core/Engine.h"
#include "Core/GameObject.h"
#include "Core/InputManager.h"
#include "Core/Random.h"
#include "EmptyProgram.h"
#include "Inspectors/InspectorKinds.h"
#include "Inspectors/TerrainBrush.h"
#include "Inspectors/TerrainEditor.h"
#include "InspectorTestSupport.h"
#include "Renderer/Camera.h"
#include "Renderer/Renderer.h"
#include "Shell/Toast.h"
#include "Terrain/Terrain.h"
#include "TerrainStrokeInput.h"
#include "Widgets/UiReport.h"
#include "Windows/SceneWindow.h"
#include "XSession.h"

namespace
{
    using Mode = GX::TerrainEditor::EditMode;

    // Base of the tests below. The selected tool is a static member of TerrainEditor and outlives
    // any one inspector, so it is cleared both before and after a test.
    class TerrainInspector : public TestSupport::InspectorTest
    {
    protected:
        void SetUp() override
        {
            InspectorTest::SetUp();
            GX::TerrainEditor::editMode = 0;
            int counter = 0;
            // Replaces the random source by a fixed sequence, so that a run can be repeated: 7919,
            // 15838, 23757, 31676, then 39595 % 32768 = 6827. The lambda owns its copy of counter,
            // which is why it is mutable and may outlive SetUp.
            GX::Random::setSource([counter]() mutable { return (counter += 7919) % 32768; });
        }
        void TearDown() override
        {
            // The source and the input state are global, so they are put back here; a test of
            // another fixture would otherwise go on with this sequence or with a button still
            // held.
            GX::Random::setSource({});
            GX::InputManager::reset();
            InspectorTest::TearDown();
            GX::TerrainEditor::editMode = 0;
        }

        // A terrain of n samples on w units on a new object at the origin.
        GX::Terrain* terrain(const std::string& name, int n = 256, int w = 256)
        {
            // The world size goes first, because a smaller world can cut the number of samples:
            // the size test below sees 128 samples become 64 when the world shrinks to 64 units.
            GX::Terrain* t = withComponent<GX::Terrain>(name);
            t->setWorldSize(w);
            t->setSize(n);
            return t;
        }
        GX::TerrainEditor* inspectTerrains(const std::vector<GX::Terrain*>& list)
        {
            return inspect<GX::TerrainEditor>(list);
        }

        // Takes a copy of all n x n samples, so a later comparison is against the values of this
        // moment and is exact, with no tolerance.
        static std::vector<float> heightsOf(const GX::Terrain* t)
        {
            const std::size_t n = std::size_t(t->getSize()) * std::size_t(t->getSize());
            return std::vector<float>(t->getHeights(), t->getHeights() + n);
        }
        // The sample at offset (f, o) of a dab centred on hit point h (as the footprint addresses it).
        static float sampleAt(const GX::Terrain* t, const glm::vec3& h, int f, int o)
        {
            // The footprint is shifted by -1 in x and +1 in z against the hit point. For a hit at
            // (10, 0, -20), offset (0, 0) is the sample at x = 9, z = -19.
            return t->getHeight(glm::vec3(float(f) + h.x - 1.0f, 0.0f, float(o) + h.z + 1.0f));
        }
    };

    // Copies the pixel bytes, so the result stays as it is when a stroke or an undo writes into
    // the texture afterwards.
    std::vector<std::uint8_t> pixelsOf(const GX::Texture* t) { return std::vector<std::uint8_t>(t->pixels, t->pixels + t->size); }
}

// ---- Tool bar and tool state

TEST_F(TerrainInspector, ANewInspectorShowsOnlyTheToolBarAndEachButtonSelectsItsTool)
{
    GX::Terrain* t = terrain("Ground");
    // Starting from a real tool makes the None checked below a change and not merely the initial
    // value.
    GX::TerrainEditor::editMode = int(Mode::Flatten);
    inspectTerrains({t});
    // The inspector replacing another starts with no tool.
    window->inspectorWindow->editor.reset();
    EXPECT_EQ(GX::TerrainEditor::editMode, int(Mode::None));
    GX::TerrainEditor* editor = inspectTerrains({t});
    EXPECT_EQ(labels(), std::vector<std::string>{"Terrain editor"});
    EXPECT_EQ(editor->name, "TerrainEditor");
    const GX::InspectorKind* kind = GX::findInspectorKind("Terrain");
    ASSERT_NE(kind, nullptr);
    ASSERT_NE(kind->make, nullptr);
    // make() hands over a new editor that the caller has to delete, hence the unique_ptr.
    std::unique_ptr<GX::ComponentEditor> made(kind->make());
    EXPECT_NE(dynamic_cast<GX::TerrainEditor*>(made.get()), nullptr);
    made.reset();

    // The nine buttons, found through the interface report: each click selects its tool.
    const std::string report = (root / "ui.report").string();
    GX::UiReport::setFile(report);
    const char* tips[] = {"Raise terrain",       "Lower terrain", "Smooth terrain",  "Flatten terrain", "Paint textures",
                          "Paint trees",         "Paint detail meshes", "Paint grass", "Terrain settings"};
    // The report is written and read anew for each tool, since the page under the tool bar depends
    // on the tool and the layout may move with it. Tools count from 1 and tips from 0, so tool 9
    // is tips[8], "Terrain settings".
    for (int tool = 9; tool >= 1; --tool)
    {
        frame();
        GX::UiReport::endFrame(0, 0);
        testsupport::UiSnapshot snapshot;
        ASSERT_TRUE(testsupport::UiSnapshot::read(report, snapshot));
        const testsupport::ScreenRect button = snapshot.item(std::string("Terrain/") + tips[tool - 1]);
        ASSERT_TRUE(button.valid()) << tips[tool - 1];
        const ImVec2 centre = button.centre();
        // A second of interface time passes between clicks, so ImGui does not take two of them for
        // a double click.
        ui->advanceTime(1.0f, draw());
        ui->click(centre, draw());
        EXPECT_EQ(GX::TerrainEditor::editMode, tool) << tips[tool - 1];
    }
    GX::UiReport::setFile("");
}

// The tool bar wraps to the panel: in an Inspector as narrow as the default layout's at 1280 x 800 and at
// 1600 x 1000 every button lies inside the panel, the lines fill up in tool order, and each button still selects
// its tool.
TEST_F(TerrainInspector, TheToolBarWrapsToThePanelsWidthAndEveryToolStaysReachable)
{
    GX::Terrain* t = terrain("Ground");
    inspectTerrains({t});
    const std::string report = (root / "ui.report").string();
    GX::UiReport::setFile(report);
    const char* tips[] = {"Raise terrain",       "Lower terrain", "Smooth terrain",  "Flatten terrain", "Paint textures",
                          "Paint trees",         "Paint detail meshes", "Paint grass", "Terrain settings"};
    for (const float width : {180.0f, 240.0f, 304.0f})
    {
        // Draws the inspector's contents in a window of a fixed width, in place of the main
        // window's layout. It is passed to every frame and click of this test, so the buttons stay
        // where the snapshot saw them.
        auto narrow = [this, width] {
            ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
            ImGui::SetNextWindowSize(ImVec2(width, 600.0f));
            ImGui::Begin("Inspector", nullptr, ImGuiWindowFlags_NoSavedSettings);
            if (current())
                current()->update();
            ImGui::End();
        };
        // ImGui carries a window's measurements from one frame to the next, so the first frame at
        // a new width settles them and the second is the one to judge.
        ui->frame(narrow);
        ui->frame(narrow);
        GX::UiReport::endFrame(0, 0);
        testsupport::UiSnapshot snapshot;
        ASSERT_TRUE(testsupport::UiSnapshot::read(report, snapshot));
        int lines = 1;
        // Not valid until the first button has been stored, so the first button is compared with
        // nothing.
        testsupport::ScreenRect previous;
        for (const char* tip : tips)
        {
            const testsupport::ScreenRect button = snapshot.item(std::string("Terrain/") + tip);
            ASSERT_TRUE(button.valid()) << tip;
            EXPECT_LE(button.x + button.width, int(width)) << tip << " inside a panel " << width << " wide";
            if (previous.valid())
            {
                // A button lower than the one before it starts a new line; one that is not lower
                // has to lie to its right. Together this makes the lines fill in tool order.
                if (button.y > previous.y)
                    ++lines;
                else
                    EXPECT_GT(button.x, previous.x) << tip << ": left to right along its line";
            }
            previous = button;
        }
        EXPECT_GT(lines, 1) << "the nine buttons do not fit one line " << width << " wide";
        for (int tool = 1; tool <= 9; ++tool)
        {
            const ImVec2 centre = snapshot.item(std::string("Terrain/") + tips[tool - 1]).centre();
            ui->advanceTime(1.0f, narrow);
            ui->click(centre, narrow);
            EXPECT_EQ(GX::TerrainEditor::editMode, tool) << tips[tool - 1] << " in a panel " << width << " wide";
            // Going back to None keeps the contents under the tool bar as they were when the
            // snapshot was taken, so its button positions still hold for the next click.
            GX::TerrainEditor::editMode = int(Mode::None);
            ui->frame(narrow);
        }
    }
    GX::UiReport::setFile("");
}

TEST_F(TerrainInspector, TheSceneAndHierarchyLeaveSelectionToTheEditorForTheEightBrushToolsOnly)
{
    // Runs over both ends that do not count as brushes: 0 is no tool and 9 the settings page. For
    // those two the tool state is still reported, but the tool is not active.
    for (int mode = 0; mode <= 9; ++mode)
    {
        GX::TerrainEditor::editMode = mode;
        EXPECT_EQ(GX::SceneWindowServices::terrainToolState(), mode);
        EXPECT_EQ(GX::SceneWindowServices::terrainToolActive(), mode >= 1 && mode <= 8) << mode;
    }
}

// ---- Settings

TEST_F(TerrainInspector, DistanceStepsGiveEachTerrainItsOwnFractionalValueBackAndOpenTheSettingsPage)
{
    GX::Terrain* a = terrain("A", 64, 64);
    GX::Terrain* b = terrain("B", 64, 64);
    // The setters take whole numbers, but a terrain may hold fractions. A step that kept the old
    // values as integers, or one value for both terrains, would give 10 or 20 back and fail below.
    a->treeDrawDistance = 10.7f;
    b->treeDrawDistance = 20.25f;
    a->grassDrawDistance = 3.5f;
    GX::TerrainEditor* editor = inspectTerrains({a, b});
    editor->setTerrainTreeDrawDistance(33);
    EXPECT_EQ(undoName(), "Set terrain tree draw distance");
    EXPECT_FLOAT_EQ(a->treeDrawDistance, 33.0f);
    EXPECT_FLOAT_EQ(b->treeDrawDistance, 33.0f);

    // Undo after the inspector was closed and reopened: the values and the settings page come back.
    window->inspectorWindow->editor.reset();
    inspectTerrains({a, b});
    undo();
    EXPECT_FLOAT_EQ(a->treeDrawDistance, 10.7f);
    EXPECT_FLOAT_EQ(b->treeDrawDistance, 20.25f);
    EXPECT_EQ(GX::TerrainEditor::editMode, int(Mode::Settings));
    // Cleared so that the redo has to open the settings page itself; the undo has already opened
    // it once.
    GX::TerrainEditor::editMode = 0;
    redo();
    EXPECT_FLOAT_EQ(b->treeDrawDistance, 33.0f);
    EXPECT_EQ(GX::TerrainEditor::editMode, int(Mode::Settings));

    auto* shown = static_cast<GX::TerrainEditor*>(current());
    struct Case
    {
        void (GX::TerrainEditor::*set)(int);
        float GX::Terrain::*field;
        const char* text;
    };
    // Each case pairs a setter with the field it has to change and the name of its undo step, so a
    // setter wired to the wrong field fails on its own line.
    for (const Case& c : {Case{&GX::TerrainEditor::setTerrainTreeImpostorStartDistance,
                               &GX::Terrain::treeImpostorStartDistance, "Set terrain tree impostor start distance"},
                          Case{&GX::TerrainEditor::setTerrainDetailMeshesDrawDistance,
                               &GX::Terrain::detailMeshesDrawDistance, "Set terrain detail meshes draw distance"},
                          Case{&GX::TerrainEditor::setTerrainGrassDrawDistance, &GX::Terrain::grassDrawDistance,
                               "Set terrain grass draw distance"}})
    {
        // Written directly and so without a step of its own; the undo below has to return exactly
        // this fraction.
        a->*c.field = 7.75f;
        (shown->*c.set)(-4);
        EXPECT_EQ(undoName(), c.text);
        EXPECT_FLOAT_EQ(a->*c.field, -4.0f) << "no setter checks its value";
        undo();
        EXPECT_FLOAT_EQ(a->*c.field, 7.75f) << c.text;
    }
}

TEST_F(TerrainInspector, FlagStepsAndTheDrawFlagsSavedCopyFollowUndoEvenAfterTheInspectorWent)
{
    GX::Terrain* a = terrain("A", 64, 64);
    GX::TerrainEditor* editor = inspectTerrains({a});
    struct Case
    {
        void (GX::TerrainEditor::*set)(bool);
        bool GX::Terrain::*field;
        const char* text;
    };
    for (const Case& c : {Case{&GX::TerrainEditor::setTerrainTreesCastShadows, &GX::Terrain::treesCastShadows,
                               "Set terrain trees cast shadows"},
                          Case{&GX::TerrainEditor::setTerrainDetailMeshesCastShadows,
                               &GX::Terrain::detailMeshesCastShadows, "Set terrain detail meshes cast shadows"},
                          Case{&GX::TerrainEditor::setTerrainGrassCastShadows, &GX::Terrain::grassCastShadows,
                               "Set terrain grass cast shadows"},
                          Case{&GX::TerrainEditor::setTerrainDrawTrees, &GX::Terrain::drawTrees, "Set terrain draw trees"},
                          Case{&GX::TerrainEditor::setTerrainDrawDetailMeshes, &GX::Terrain::drawDetailMeshes,
                               "Set terrain draw detail meshes"},
                          Case{&GX::TerrainEditor::setTerrainDrawGrass, &GX::Terrain::drawGrass, "Set terrain draw grass"}})
    {
        // The flag has to start out true. Setting false over false would let the undo check pass
        // without the setter having done anything.
        ASSERT_TRUE(a->*c.field);
        (editor->*c.set)(false);
        EXPECT_EQ(undoName(), c.text);
        EXPECT_FALSE(a->*c.field);
        undo();
        EXPECT_TRUE(a->*c.field) << c.text;
    }
    // Checked apart from the table because this flag is read through a getter and has no public
    // field to point at.
    editor->setTerrainCastShadows(false);
    EXPECT_FALSE(a->getCastShadows());
    undo();
    EXPECT_TRUE(a->getCastShadows());

    editor->setTerrainDrawGrass(false);
    // The editor keeps its own copy of the draw flags, from which a sculpting stroke sets them
    // again when it ends. The setter has to change the copy too, or the next stroke would switch
    // the grass back on.
    EXPECT_FALSE(editor->savedDrawGrass);
    undo();
    EXPECT_TRUE(editor->savedDrawGrass) << "the saved copy restored by the sculpting stroke follows the step";
    window->inspectorWindow->editor.reset();
    redo();
    EXPECT_FALSE(a->drawGrass) << "with the inspector gone only the terrain changes";
}

TEST_F(TerrainInspector, SizeStepsRestoreHeightsSplatsAndLayersAndRedoResetsThem)
{
    GX::Terrain* a = terrain("A", 128, 256);
    // One mark in each kind of data the resize throws away: a height, a splat byte, a texture
    // layer and a grass layer. The undo has to return them all.
    a->getHeights()[5] = 4.5f;
    a->getSplatTextures()[0]->pixels[17] = 200;
    a->getTextureLayers().push_back({});
    a->addGrass();
    GX::TerrainEditor* editor = inspectTerrains({a});
    const std::vector<float> before = heightsOf(a);
    editor->setTerrainSize(64);
    EXPECT_EQ(undoName(), "Set terrain size");
    EXPECT_EQ(a->getSize(), 64);
    undo();
    EXPECT_EQ(a->getSize(), 128);
    EXPECT_EQ(heightsOf(a), before);
    EXPECT_EQ(a->getSplatTextures()[0]->pixels[17], 200);
    EXPECT_EQ(a->getTextureLayers().size(), 1u);
    EXPECT_EQ(a->getGrassLayers().size(), 1u);
    redo();
    EXPECT_EQ(a->getSize(), 64);
    // The redo resizes again and does not bring back any heights, so the marked sample is zero.
    EXPECT_EQ(a->getHeights()[5], 0.0f);

    // Choosing the current size again still resets the heights, and one step restores them.
    undo();
    // Fetched again from current(), which is right whether or not the undo replaced the inspector;
    // the older pointer might be dangling.
    editor = static_cast<GX::TerrainEditor*>(current());
    editor->setTerrainSize(128);
    EXPECT_EQ(a->getHeights()[5], 0.0f);
    undo();
    EXPECT_EQ(a->getHeights()[5], 4.5f);

    editor = static_cast<GX::TerrainEditor*>(current());
    // A world of 64 units also cuts the 128 samples to 64, so this one step has to restore two
    // sizes as well as the heights.
    editor->setTerrainWorldSize(64);
    EXPECT_EQ(undoName(), "Set terrain world size");
    EXPECT_EQ(a->getWorldSize(), 64);
    EXPECT_EQ(a->getSize(), 64);
    undo();
    EXPECT_EQ(a->getWorldSize(), 256);
    EXPECT_EQ(a->getSize(), 128);
    EXPECT_EQ(a->getHeights()[5], 4.5f);
}

TEST_F(TerrainInspector, AMissingFileIsLoggedWithItsFullPathAndUndoRestoresPathAndData)
{
    GX::Terrain* a = terrain("A", 64, 64);
    std::filesystem::create_directories(assets + "Terrains");
    // Saving also makes this the terrain's file path, which the undo below has to return to.
    a->save("Terrains/Old.terrain");
    // Changed after the save, so the terrain now differs from its file. An undo that merely loaded
    // Old.terrain again would not give 2.0.
    a->getHeights()[9] = 2.0f;
    GX::TerrainEditor* editor = inspectTerrains({a});
    log.clear();
    editor->setTerrainFilePath("Terrains/Missing.terrain");
    EXPECT_TRUE(logged("[" + assets + "Terrains/Missing.terrain] Error loading terrain: file does not exists",
                       GX::Debug::Error));
    // The new path is taken even though nothing could be loaded from it, while the heights stay as
    // they were.
    EXPECT_EQ(a->getFilePath(), "Terrains/Missing.terrain");
    EXPECT_EQ(a->getHeights()[9], 2.0f);
    // An edit made after the step. The undo goes back to the 2.0 held when the step was made and
    // so overwrites this 3.0.
    a->getHeights()[9] = 3.0f;
    undo();
    EXPECT_EQ(a->getFilePath(), "Terrains/Old.terrain");
    EXPECT_EQ(a->getHeights()[9], 2.0f);

    // A real file: its data is applied, and undo brings the edited data back.
    redo();
    a->getHeights()[9] = 8.0f;
    // Puts 8.0 into the file. The undo that follows takes the live heights away from 8.0 again, so
    // the 8.0 expected at the end can only have been read from Other.terrain.
    a->save("Terrains/Other.terrain");
    editor = static_cast<GX::TerrainEditor*>(current());
    undo();
    editor = static_cast<GX::TerrainEditor*>(current());
    editor->setTerrainFilePath("Terrains/Other.terrain");
    EXPECT_EQ(a->getHeights()[9], 8.0f);
}

TEST_F(TerrainInspector, AMaterialThatFailsToLoadIsKeptByTheStepAndItsRedo)
{
    GX::Terrain* a = terrain("A", 64, 64);
    GX::Terrain* b = terrain("B", 64, 64);
    GX::Material* builtin = a->getMaterial();
    // One terrain with the built-in material and one with none: the step has to remember the old
    // material per terrain, a null included.
    b->setMaterial(nullptr);
    std::unique_ptr<GX::Material> file(GX::Material::create(assets, "Ground.material"));
    file->save();
    // The file has to exist before the setter is called. The pointer loaded here is the one both
    // terrains are expected to hold afterwards, so loading the same path again has to give the
    // same object.
    GX::Material* made = GX::Material::load(assets, "Ground.material");
    ASSERT_NE(made, nullptr);
    GX::TerrainEditor* editor = inspectTerrains({a, b});
    editor->setTerrainMaterial("Ground.material");
    EXPECT_EQ(undoName(), "Set terrain material");
    EXPECT_EQ(a->getMaterial(), made);
    EXPECT_EQ(b->getMaterial(), made);
    undo();
    EXPECT_EQ(a->getMaterial(), builtin);
    EXPECT_EQ(b->getMaterial(), nullptr) << "a terrain without a material gets none back";

    editor = static_cast<GX::TerrainEditor*>(current());
    editor->setTerrainMaterial("Missing.material");
    // A failed load leaves each terrain with what it had and does not clear the material.
    EXPECT_EQ(a->getMaterial(), builtin);
    undo();
    // Undo and redo run over the failed step as well. A redo that applied the null result of the
    // load would take the material away from the first terrain.
    redo();
    EXPECT_EQ(a->getMaterial(), builtin) << "the redo keeps the material the step kept";
    EXPECT_EQ(b->getMaterial(), nullptr);
}

// ---- Brush dabs on real heights

TEST_F(TerrainInspector, ARaiseDabAddsStrengthTimesWeightInsideItsFootprintOnly)
{
    GX::Terrain* t = terrain("Ground", 256, 256);
    GX::TerrainDab dab;
    dab.tool = int(Mode::Raise);
    dab.hitPoint = glm::vec3(10.0f, 0.0f, -20.0f);
    GX::applyTerrainDab(*t, dab);
    // With the dab's default size and strength a sample gains 0.01 x (5 - distance): 0.05 at the
    // centre, 0.02 at distance 3 and 0.01 at distance 4.
    EXPECT_FLOAT_EQ(sampleAt(t, dab.hitPoint, 0, 0), 0.05f);
    EXPECT_FLOAT_EQ(sampleAt(t, dab.hitPoint, 3, 0), 0.02f);
    EXPECT_FLOAT_EQ(sampleAt(t, dab.hitPoint, 0, -4), 0.01f);
    // Changed samples lie at offsets -5..4 on both axes only: the same samples set by hand on another terrain.
    GX::Terrain* reference = terrain("Reference", 256, 256);
    // The range is not symmetric: -5 is visited and 5 is not. Samples further than 5 from the
    // centre, such as the corner (-5, -5) at about 7.07, get weight 0 from the max and stay as
    // they are.
    for (int o = -5; o < 5; ++o)
        for (int f = -5; f < 5; ++f)
        {
            const float m = std::max(0.0f, 5.0f - std::sqrt(float(f * f + o * o)));
            reference->setHeight(glm::vec3(float(f) + dab.hitPoint.x - 1.0f, 0.0f, float(o) + dab.hitPoint.z + 1.0f),
                                 0.01f * m);
        }
    // Compares the complete height fields exactly, so a single sample changed outside the
    // footprint would fail too.
    EXPECT_EQ(heightsOf(t), heightsOf(reference));

    // Size 10.5 visits -10..10; strength 0 changes nothing; Left Shift lowers.
    GX::Terrain* wide = terrain("Wide", 256, 256);
    // At offset 10 the weight is 10.5 - 10 = 0.5, so both ends of the range change by a small
    // amount. Offset 11 lies outside and keeps its zero.
    dab.size = 10.5f;
    dab.hitPoint = glm::vec3(0.0f);
    GX::applyTerrainDab(*wide, dab);
    EXPECT_GT(sampleAt(wide, dab.hitPoint, 10, 0), 0.0f);
    EXPECT_GT(sampleAt(wide, dab.hitPoint, -10, 0), 0.0f);
    EXPECT_EQ(sampleAt(wide, dab.hitPoint, 11, 0), 0.0f);
    const std::vector<float> raised = heightsOf(wide);
    dab.strength = 0.0f;
    GX::applyTerrainDab(*wide, dab);
    EXPECT_EQ(heightsOf(wide), raised);
    dab.strength = 1.0f;
    // The centre was raised by 0.01 x 10.5 = 0.105. The same dab with Shift takes that amount off
    // again.
    dab.shift = true;
    GX::applyTerrainDab(*wide, dab);
    EXPECT_FLOAT_EQ(sampleAt(wide, dab.hitPoint, 0, 0), 0.0f) << "Raise with Left Shift lowers by the same amount";
}

TEST_F(TerrainInspector, FlattenPicksItsHeightWithShiftSmoothLeavesFlatZeroAndHeightsStayInRange)
{
    GX::Terrain* t = terrain("Ground", 128, 128);
    for (std::size_t i = 0; i < 128 * 128; ++i)
        t->getHeights()[i] = 6.0f;
    // The loop writes into the height array directly, so the terrain has to be told that its data
    // changed.
    t->markDirty();
    GX::TerrainDab dab;
    dab.tool = int(Mode::Flatten);
    dab.shift = true;
    dab.hitPoint = glm::vec3(3.0f, 0.0f, 4.0f);
    // The picked height comes back in the result only; the dab is the caller's, and the test sets
    // its flattenHeight itself before the next dab.
    const GX::TerrainDabResult picked = GX::applyTerrainDab(*t, dab);
    EXPECT_TRUE(picked.flattenPicked);
    EXPECT_FLOAT_EQ(picked.flattenHeight, 6.0f);
    EXPECT_FLOAT_EQ(sampleAt(t, dab.hitPoint, 0, 0), 6.0f) << "picking changes nothing";
    dab.shift = false;
    dab.flattenHeight = 1.0f;
    dab.strength = 10.0f;
    GX::applyTerrainDab(*t, dab);
    // One sample from the centre the weight is 5 - 1 = 4 and strength 10 gives the factor 0.1, so
    // the height moves by -5 x 0.1 x 4 = -2, from 6 to 4.
    EXPECT_FLOAT_EQ(sampleAt(t, dab.hitPoint, 1, 0), 6.0f + (1.0f - 6.0f) * 0.1f * 4.0f);

    GX::Terrain* flat = terrain("Flat", 128, 128);
    dab.tool = int(Mode::Smooth);
    GX::applyTerrainDab(*flat, dab);
    // The average of zeros is zero, so Smooth must not bring in any offset of its own, even at
    // strength 10.
    EXPECT_EQ(heightsOf(flat), std::vector<float>(128 * 128, 0.0f));
    // Smooth pulls a spike towards its neighbours' average.
    flat->setHeight(glm::vec3(dab.hitPoint.x - 1.0f, 0.0f, dab.hitPoint.z + 1.0f), 9.0f);
    GX::applyTerrainDab(*flat, dab);
    const float smoothed = sampleAt(flat, dab.hitPoint, 0, 0);
    EXPECT_LT(smoothed, 9.0f);
    EXPECT_GT(smoothed, 0.0f);

    dab.tool = int(Mode::Raise);
    dab.strength = 20.0f;
    dab.size = 50.0f;
    // At the centre one dab adds 0.01 x 20 x 50 = 10. A hundred dabs would add 1000, so the result
    // shows the upper limit of 500.
    for (int i = 0; i < 100; ++i)
        GX::applyTerrainDab(*t, dab);
    EXPECT_FLOAT_EQ(sampleAt(t, dab.hitPoint, 0, 0), 500.0f);
    dab.tool = int(Mode::Lower);
    // From 500 it takes 100 dabs of -10 to reach -500; the other 100 show that the height stops
    // there.
    for (int i = 0; i < 200; ++i)
        GX::applyTerrainDab(*t, dab);
    EXPECT_FLOAT_EQ(sampleAt(t, dab.hitPoint, 0, 0), -500.0f);
}

TEST_F(TerrainInspector, PaintingALayerRaisesItsChannelAndLowersOnlyTheLayersAfterIt)
{
    GX::Terrain* t = terrain("Ground", 256, 256);
    // A splat map has four channels, so the fifth layer lands in the second map. The dab therefore
    // has to work across two textures.
    for (int i = 0; i < 5; ++i)
        t->getTextureLayers().push_back({});
    const std::vector<GX::Texture*>& splats = t->getSplatTextures();
    ASSERT_EQ(splats.size(), 2u);
    // All channels start at 100, also the three that belong to no layer, so any write to them
    // becomes visible.
    for (GX::Texture* s : splats)
        std::memset(s->pixels, 100, std::size_t(s->size));
    GX::TerrainDab dab;
    dab.tool = int(Mode::PaintTextures);
    dab.texture = 2;
    dab.strength = 10.0f;
    dab.hitPoint = glm::vec3(0.5f, 0.0f, 0.5f);
    GX::applyTerrainDab(*t, dab);
    // The centre pixel: brush space x mirrored, one sample per unit.
    const glm::vec3 b = GX::terrainBrushCenter(*t, dab.hitPoint);
    const int q = splats[0]->width;
    // Rows follow the z of the brush space and columns its x; the casts cut the position down to
    // the pixel it falls in.
    const std::size_t pixel = std::size_t(int(b.z)) * std::size_t(q) + std::size_t(int(b.x));
    // Layer 4 reads map 1, channel 0; layer 2 reads map 0, channel 2.
    auto weight = [&](int layer) { return int(splats[std::size_t(layer / 4)]->pixels[pixel * 4 + std::size_t(layer % 4)]); };
    // 5 x 0.1 x 255 = 127.5, cut to 127. Layer 2 goes from 100 to 227, while layers 3 and 4 would
    // fall to -27 and stop at 0.
    const int a = int(5.0f * 0.1f * 255.0f);
    EXPECT_EQ(weight(2), std::min(255, 100 + a));
    EXPECT_EQ(weight(3), 0);
    EXPECT_EQ(weight(4), 0);
    EXPECT_EQ(weight(0), 100);
    EXPECT_EQ(weight(1), 100);
    EXPECT_EQ(int(splats[1]->pixels[pixel * 4 + 1]), 100) << "channels of no layer stay";
}

// ---- Strokes through the scene view

namespace
{
    // Adds a scene view with a camera 200 units above the origin, looking straight down, so a
    // window pixel and a terrain position correspond in a simple way. Strokes are then fed in as
    // mouse positions and button states, frame by frame.
    class TerrainStroke : public TerrainInspector
    {
    protected:
        GX::SceneWindow* view = nullptr;
        gfx::ProgramHandle program;

        void SetUp() override
        {
            TerrainInspector::SetUp();
            view = window->sceneView.get();
            view->init();
            view->windowPos = glm::vec2(0.0f);
            // The window is the camera's target plus the header, so one pixel of the window below
            // the header is one pixel of the picture and the mouse needs no scaling.
            view->windowSize = glm::vec2(view->camera->getTargetSize()) + glm::vec2(0.0f, view->headerHeight);
            // Set by hand, since no real mouse is over the view. A press does nothing to the
            // terrain while this is false.
            view->hovered = true;
            GX::Transform* eye = view->cameraObject->getTransform();
            eye->setPosition(glm::vec3(0.0f, 200.0f, 0.0f));
            eye->setRotation(glm::quat(glm::radians(glm::vec3(90.0f, 0.0f, 0.0f))));
            // The terrain's draw needs a program to submit with. An empty one that declares these
            // uniforms will do, since the tests look at heights and pixels and not at a picture.
            program = testsupport::createEmptyProgram(
                {{"u_textureCount", gfx::UniformKind::Vec4, 1, 0}, {"u_textureSizes", gfx::UniformKind::Vec4, 5, 0}});
        }
        void TearDown() override
        {
            // The program belongs to this fixture and is destroyed first, while everything the
            // base class set up still stands.
            gfx::destroy(program);
            TerrainInspector::TearDown();
        }

        // Draws the terrain once, as a frame does, so that its vertices match the heights (scene rays need them).
        void drawTerrain(GX::Terrain* t)
        {
            t->onRender(nullptr, 0, GX::Renderer::stateOpaque, program, GX::RenderPath::Deferred, [] {});
            gfx::frame();
        }
        // The window pixel that sees the world point straight below the camera at (x, z).
        glm::vec2 pixelOver(float x, float z) const { return TerrainStrokeInput::pixelOver(*view, x, z); }
        // One frame of the tool window with the left button's state of this frame.
        void input(glm::vec2 mouse, bool down, bool held, bool up)
        {
            TerrainStrokeInput::leftButtonFrame(mouse, down, held, up, [this] { frame(); });
        }
        // Presses at the first point, drags through the others and releases at the last one, so
        // three points make four input frames. The path must not be empty, because front() and
        // back() are read without a check.
        void stroke(std::vector<glm::vec2> path, const std::vector<GX::Terrain*>& drawn)
        {
            for (GX::Terrain* t : drawn)
                drawTerrain(t);
            input(path.front(), true, true, false);
            for (std::size_t i = 1; i < path.size(); ++i)
            {
                // Drawn before every move, because the dab of the previous frame changed the
                // heights and the next scene ray is tested against the drawn vertices.
                for (GX::Terrain* t : drawn)
                    drawTerrain(t);
                input(path[i], false, true, false);
            }
            input(path.back(), false, false, true);
        }
    };
}

TEST_F(TerrainStroke, AStrokeOverTheSceneViewRaisesTheFirstTerrainAndUndoRestoresEveryTerrainBitForBit)
{
    GX::Terrain* a = terrain("A", 256, 256);
    GX::Terrain* b = terrain("B", 128, 256);
    // Both terrains are 256 units wide. At x = 400 the second one covers about 272 to 528 and the
    // first -128 to 128, so the stroke near the origin can only hit the first.
    b->getTransform()->setPosition(glm::vec3(400.0f, 0.0f, 0.0f));
    // A value of its own in each terrain, so a snapshot that mixed the two up or fell back to a
    // flat field would not pass.
    a->getHeights()[1000] = 1.25f;
    b->getHeights()[77] = -3.5f;
    std::filesystem::create_directories(assets + "Terrains");
    a->save("Terrains/A.terrain");
    b->save("Terrains/B.terrain");
    const std::vector<float> beforeA = heightsOf(a), beforeB = heightsOf(b);
    inspectTerrains({a, b});
    GX::TerrainEditor::editMode = int(Mode::Raise);
    frame();

    stroke({pixelOver(0.0f, 0.0f), pixelOver(3.0f, 0.0f), pixelOver(6.0f, 1.0f)}, {a});
    EXPECT_EQ(undoName(), "Paint terrain height");
    EXPECT_NE(heightsOf(a), beforeA);
    // The hit at (3, 0) has its centre sample at x = 2, z = 1, the point read here. That one dab
    // alone adds about 0.05, hence a bound just below it.
    EXPECT_GT(a->getHeight(glm::vec3(2.0f, 0.0f, 1.0f)), 0.04f);
    EXPECT_TRUE(a->drawGrass && a->drawTrees && a->drawDetailMeshes) << "the draw flags come back after the stroke";

    // The saved scene writes the live heights; a fresh terrain reading the file gets them.
    ASSERT_TRUE(window->saveScene("Scenes/Stroke.scene"));
    const std::vector<float> stroked = heightsOf(a);
    // Outside the scene, so that the scene's saves leave its file alone.
    auto fresh = std::make_unique<GX::Terrain>();
    fresh->load("Terrains/A.terrain");
    EXPECT_EQ(heightsOf(fresh.get()), stroked);

    // Cleared so that the tool found after the undo has to come from the step.
    GX::TerrainEditor::editMode = 0;
    undo();
    EXPECT_EQ(GX::TerrainEditor::editMode, int(Mode::Raise)) << "undo selects the stroke's tool";
    // Saving the scene writes the terrain files as well, so after this the files have to hold the
    // restored heights and not those of the stroke.
    ASSERT_TRUE(window->saveScene("Scenes/Stroke.scene"));
    fresh->load("Terrains/A.terrain");
    EXPECT_EQ(heightsOf(fresh.get()), beforeA);
    // The second terrain was never touched by the brush but belongs to the same step, so its file
    // is checked too.
    fresh->load("Terrains/B.terrain");
    EXPECT_EQ(heightsOf(fresh.get()), beforeB);
    redo();
    EXPECT_EQ(heightsOf(a), stroked);

    // A terrain resized outside the history no longer fits its snapshot: skipped with an error.
    b->setSize(64);
    log.clear();
    undo();
    // Skipping one terrain does not stop the step: the first still gets its old heights back.
    EXPECT_EQ(heightsOf(a), beforeA);
    EXPECT_EQ(b->getSize(), 64);
    EXPECT_TRUE(logged("Terrain \"B\" skipped by the undo step: its size changed since the stroke", GX::Debug::Error));
}

TEST_F(TerrainStroke, APressWhoseRayMissesStillRecordsAHeightStepAndAnEmptyVegetationStrokeRecordsNone)
{
    GX::Terrain* a = terrain("A", 128, 128);
    const std::vector<float> before = heightsOf(a);
    inspectTerrains({a});
    GX::TerrainEditor::editMode = int(Mode::Raise);
    frame();
    // Not drawn yet: the ray finds no vertices.
    input(pixelOver(0.0f, 0.0f), true, true, false);
    input(pixelOver(0.0f, 0.0f), false, false, true);
    // A height step is recorded for the press even if no dab landed. Undoing and redoing it has to
    // leave the heights as they are.
    EXPECT_EQ(undoName(), "Paint terrain height");
    EXPECT_EQ(heightsOf(a), before);
    undo();
    EXPECT_EQ(heightsOf(a), before);
    redo();

    // Counted after the redo, so the step above is included and any new record would raise the
    // number.
    const std::size_t steps = GX::Undo::records.size();
    a->getTreeLayers().push_back(new GX::TerrainTreeData(a));  // no model: nothing can be placed
    GX::TerrainEditor::editMode = int(Mode::PaintTrees);
    frame();
    stroke({pixelOver(0.0f, 0.0f), pixelOver(4.0f, 4.0f)}, {a});
    // Unlike the height tools, the tree tool keeps a step only when the stroke changed something,
    // so an empty stroke does not add an undo that does nothing.
    EXPECT_EQ(GX::Undo::records.size(), steps) << "a tree stroke that placed nothing leaves no step";
    EXPECT_TRUE(a->getTreeLayers()[0]->trees.empty());

    // A press outside the view only arms the button; its release touches no history.
    view->hovered = false;
    GX::TerrainEditor::editMode = int(Mode::Raise);
    input(pixelOver(0.0f, 0.0f), true, true, false);
    input(pixelOver(0.0f, 0.0f), false, false, true);
    EXPECT_EQ(GX::Undo::records.size(), steps);
}

TEST_F(TerrainStroke, ATextureStrokeAndItsUndoGoThroughTheSplatMaps)
{
    GX::Terrain* a = terrain("A", 128, 128);
    // Two layers, and the stroke paints the second, so its channel has room to rise from where it
    // starts.
    a->getTextureLayers().push_back({});
    a->getTextureLayers().push_back({});
    GX::TerrainEditor* editor = inspectTerrains({a});
    editor->selectedTexture = 1;
    GX::TerrainEditor::editMode = int(Mode::PaintTextures);
    frame();
    const std::vector<std::uint8_t> before = pixelsOf(a->getSplatTextures()[0]);
    stroke({pixelOver(0.0f, 0.0f), pixelOver(2.0f, 0.0f)}, {a});
    EXPECT_EQ(undoName(), "Paint terrain texture");
    const std::vector<std::uint8_t> painted = pixelsOf(a->getSplatTextures()[0]);
    EXPECT_NE(painted, before);
    GX::TerrainEditor::editMode = 0;
    undo();
    EXPECT_EQ(pixelsOf(a->getSplatTextures()[0]), before);
    EXPECT_EQ(GX::TerrainEditor::editMode, int(Mode::PaintTextures));
    redo();
    EXPECT_EQ(pixelsOf(a->getSplatTextures()[0]), painted);

    // Resized outside the history, its splat maps no longer fit the snapshot: skipped with an error.
    a->setSize(64);
    const std::vector<std::uint8_t> resized = pixelsOf(a->getSplatTextures()[0]);
    log.clear();
    undo();
    EXPECT_EQ(pixelsOf(a->getSplatTextures()[0]), resized);
    EXPECT_TRUE(logged("Terrain \"A\" skipped by the undo step: its splat maps changed since the stroke",
                       GX::Debug::Error));
}

// ---- Brush overlay (recording back end)

TEST_F(TerrainInspector, TheBrushIsADiscAndAnOutlineInTheCallbacksViewForTheBrushToolsOnly)
{
    GX::Terrain* t = terrain("Ground", 128, 128);
    // A slope along x: each column is 0.25 higher than the one before. The brush's rim therefore
    // has different heights around the circle, which a flat terrain would hide.
    for (int i = 0; i < 128 * 128; ++i)
        t->getHeights()[i] = float(i % 128) * 0.25f;
    t->markDirty();
    GX::TerrainEditor* editor = inspectTerrains({t});
    editor->brushHitPoint = glm::vec3(10.0f, 0.0f, -5.0f);
    editor->brushSize = 4.0f;

    // The uniforms are shared by the whole process, so they are created only if no earlier test
    // has done it.
    if (!gfx::isValid(GX::Renderer::uniform(GX::BuiltinUniform::Color)))
        GX::Renderer::createUniforms();
    // The shared program is swapped for an empty one here and put back at the end, since other
    // tests draw with it as well.
    const gfx::ProgramHandle saved = GX::Renderer::programs.simple;
    GX::Renderer::programs.simple = testsupport::createEmptyProgram({{"u_color", gfx::UniformKind::Vec4, 1, 0}});
    // The first frame() flushes whatever was submitted before, so the recorded frame holds the
    // callback's draws alone. Callbacks of other owners are skipped by id, and the draws are
    // filtered by the view that was asked for.
    auto drawsIn = [&](int view) {
        gfx::frame();
        for (const GX::RenderCallback& callback : GX::Renderer::renderCallbacks)
            if (callback.id == editor->renderCallbackId)
                callback.function(view, 0, 0, nullptr);
        gfx::frame();
        std::vector<gfx::recording::RecordedDraw> draws;
        for (const auto& d : gfx::recording::lastFrame().draws)
            if (d.view == view)
                draws.push_back(d);
        return draws;
    };

    for (int mode : {int(Mode::None), int(Mode::Settings)})
    {
        GX::TerrainEditor::editMode = mode;
        EXPECT_TRUE(drawsIn(40).empty()) << mode;
    }
    GX::TerrainEditor::editMode = int(Mode::Raise);
    // View 289 is above 255: an id cut down to eight bits would be 33, and the filter would then
    // find no draws.
    const auto draws = drawsIn(40 + 249);
    ASSERT_EQ(draws.size(), 2u);
    // The rim has 33 points. The outline uses just these; the strip of the disc adds the centre
    // after each one but the first, 33 + 32 = 65.
    EXPECT_EQ(draws[0].numVertices, 65u);
    EXPECT_EQ(draws[1].numVertices, 33u);
    EXPECT_EQ(draws[0].state & GFX_STATE_PT_MASK, GFX_STATE_PT_TRISTRIP);
    EXPECT_EQ(draws[1].state & GFX_STATE_PT_MASK, GFX_STATE_PT_LINESTRIP);
    EXPECT_NE(draws[1].state & GFX_STATE_LINEAA, 0u);
    for (const auto& d : draws)
    {
        // The depth test always passes, so the brush stays visible where a hill would cover it.
        EXPECT_EQ(d.state & GFX_STATE_DEPTH_TEST_MASK, GFX_STATE_DEPTH_TEST_ALWAYS);
        EXPECT_EQ(d.state & GFX_STATE_BLEND_MASK, GFX_STATE_BLEND_ALPHA_ACCUMULATE & GFX_STATE_BLEND_MASK);
        EXPECT_EQ(d.state & GFX_STATE_WRITE_MASK, GFX_STATE_WRITE_MASK);
    }
    ASSERT_EQ(draws[0].uniforms.count("u_color"), 1u);
    EXPECT_EQ(draws[0].uniforms.at("u_color"), (std::vector<float>{0.301f, 0.905f, 1.0f, 0.5f}));
    EXPECT_EQ(draws[1].uniforms.at("u_color"), (std::vector<float>{0.7f, 0.905f, 1.0f, 0.8f}));

    // The disc fans out from the centre after every rim point but the first; the rim lies 0.1 below the surface.
    const std::vector<glm::vec3> disc = editor->brushPoints(true, 4.0f);
    ASSERT_EQ(disc.size(), 65u);
    const float centre = t->getInterpolatedHeight(editor->brushHitPoint);
    // Entries 0 and 1 are rim points; from there the centre takes each even place, 2 to 64, which
    // turns the strip into a fan.
    for (std::size_t i = 2; i < disc.size(); i += 2)
        EXPECT_EQ(disc[i], glm::vec3(10.0f, centre, -5.0f)) << i;
    // The first rim point lies on the negative x side, at 10 - 4 = 6.
    EXPECT_NEAR(disc[0].x, 10.0f - 4.0f, 1e-5f);
    EXPECT_FLOAT_EQ(disc[0].y, t->getInterpolatedHeight(glm::vec3(disc[0].x, 0.0f, disc[0].z)) - 0.1f);
    // At the corner the rim is clamped per axis to the extent the samples cover.
    editor->brushHitPoint = glm::vec3(62.0f, 0.0f, 62.0f);
    for (const glm::vec3& p : editor->brushPoints(false, 10.0f))
    {
        EXPECT_GE(p.x, 1.0f - 64.0f);
        EXPECT_LE(p.x, 64.0f);
        EXPECT_GE(p.z, -64.0f);
        EXPECT_LE(p.z, 64.0f - 1.0f);
    }

    // No brush for a disabled terrain or an inactive object, whatever the tool.
    t->setEnabled(false);
    EXPECT_TRUE(drawsIn(41).empty());
    t->setEnabled(true);
    t->getGameObject()->setEnabled(false);
    EXPECT_TRUE(drawsIn(41).empty());
    t->getGameObject()->setEnabled(true);
    EXPECT_EQ(drawsIn(41).size(), 2u);

    gfx::destroy(GX::Renderer::programs.simple);
    GX::Renderer::programs.simple = saved;
    window->inspectorWindow->editor.reset();
    for (const GX::RenderCallback& callback : GX::Renderer::renderCallbacks)
        EXPECT_NE(callback.id, editor->renderCallbackId) << "the inspector removes its callback";
}

// ---- Layers

TEST_F(TerrainInspector, LayerStepsAddRemoveAndRestoreOnEveryTerrainAndMoveTheSelection)
{
    GX::Terrain* a = terrain("A", 64, 64);
    GX::Terrain* b = terrain("B", 64, 64);
    GX::TerrainEditor* editor = inspectTerrains({a, b});
    for (int i = 0; i < 5; ++i)
        editor->addTerrainTexture();
    EXPECT_EQ(undoName(), "Add terrain texture");
    // Taken after the fifth layer, the most a terrain may have. A refused sixth must leave the
    // history as well as the layers alone.
    const std::size_t steps = GX::Undo::records.size();
    editor->addTerrainTexture();
    EXPECT_EQ(GX::Undo::records.size(), steps) << "a sixth texture layer is refused without a step";
    EXPECT_EQ(a->getTextureLayers().size(), 5u);
    EXPECT_EQ(b->getTextureLayers().size(), 5u);
    // Marks the layer that is about to be removed. The undo has to return it to the same index
    // with this value, not as a default layer.
    a->getTextureLayers()[1].worldSize = 7.5f;

    editor->selectedTexture = 3;
    editor->removeTerrainTexture(1);
    EXPECT_EQ(undoName(), "Remove terrain texture");
    // Removing any layer moves an existing selection to the first one, here from 3 to 0, so it
    // cannot point past the end of the shorter list.
    EXPECT_EQ(editor->selectedTexture, 0);
    EXPECT_EQ(a->getTextureLayers().size(), 4u);
    undo();
    ASSERT_EQ(a->getTextureLayers().size(), 5u);
    EXPECT_FLOAT_EQ(a->getTextureLayers()[1].worldSize, 7.5f);
    editor = static_cast<GX::TerrainEditor*>(current());
    editor->selectedTexture = -1;
    editor->removeTerrainTexture(0);
    EXPECT_EQ(editor->selectedTexture, -1) << "nothing selected stays so";

    // Grass: the record survives a round trip through its bytes.
    editor->addTerrainGrass();
    EXPECT_EQ(undoName(), "Add terrain grass");
    // These values are set after the add step, so they exist nowhere in the history yet. The
    // removal has to record them itself for the undo to bring them back.
    a->getGrassLayers()[0]->setMinSize(glm::vec2(0.25f, 0.5f));
    a->getGrassLayers()[0]->addInstance(glm::vec3(1, 0, 2), 30.0f, 0.5f, 0.75f);
    GX::TerrainEditor::editMode = 0;
    editor->removeTerrainGrass(0);
    EXPECT_TRUE(a->getGrassLayers().empty());
    undo();
    ASSERT_EQ(a->getGrassLayers().size(), 1u);
    EXPECT_EQ(a->getGrassLayers()[0]->minSize, glm::vec2(0.25f, 0.5f));
    ASSERT_EQ(a->getGrassLayers()[0]->batches.size(), 1u);
    EXPECT_EQ(a->getGrassLayers()[0]->batches[0]->instances.size(), 1u);
    EXPECT_EQ(GX::TerrainEditor::editMode, int(Mode::PaintGrass));
    // The second undo reaches the add step, which put a layer on both terrains, so both have to
    // lose it.
    undo();
    EXPECT_TRUE(a->getGrassLayers().empty()) << "undo of the add removes the layer again";
    EXPECT_TRUE(b->getGrassLayers().empty());
}

TEST_F(TerrainInspector, UndoingATreeLayerRemovalBringsBackItsModelScalesAndEveryTree)
{
    std::filesystem::copy_file("/usr/share/assimp/models/OBJ/box.obj", assets + "box.obj");
    GX::Terrain* a = terrain("A", 128, 128);
    GX::TerrainEditor* editor = inspectTerrains({a});
    editor->addTerrainTree();
    EXPECT_EQ(undoName(), "Add terrain tree");
    // This pointer is good only until the layer is removed. The undo builds a new layer, which is
    // why it is fetched again further down.
    GX::TerrainTreeData* layer = a->getTreeLayers()[0];
    layer->setMeshPath("box.obj");
    // A layer without a model takes no trees, so the test stops here if the import gave none.
    ASSERT_FALSE(layer->modelMeshes.empty()) << "box.obj imported";
    layer->setMinScale(0.5f);
    layer->setMaxScale(0.75f);
    // Ten trees in a row, 5 units apart from x = 20 to x = 65, far enough from each other for each
    // one to be accepted.
    for (int i = 0; i < 10; ++i)
        ASSERT_TRUE(layer->addTree(glm::vec2(20.0f + 5.0f * float(i), 40.0f), 1.0f));
    // Copies of the values and not pointers to the trees, since the trees go away with their
    // layer.
    std::vector<glm::vec3> positions;
    std::vector<float> scales;
    for (const auto* tree : layer->trees)
    {
        positions.push_back(tree->position);
        scales.push_back(tree->scale);
    }
    editor->selectedTree = 0;
    editor->removeTerrainTree(0);
    EXPECT_EQ(undoName(), "Remove terrain tree");
    EXPECT_TRUE(a->getTreeLayers().empty());
    undo();
    ASSERT_EQ(a->getTreeLayers().size(), 1u);
    layer = a->getTreeLayers()[0];
    EXPECT_EQ(layer->meshPath, "box.obj");
    EXPECT_FLOAT_EQ(layer->minScale, 0.5f);
    EXPECT_FLOAT_EQ(layer->maxScale, 0.75f);
    // The sizes are compared first, and the test stops if they differ, so the loop below cannot
    // read past the end of the shorter list.
    ASSERT_EQ(layer->trees.size(), positions.size());
    for (std::size_t i = 0; i < positions.size(); ++i)
    {
        EXPECT_EQ(layer->trees[i]->position, positions[i]);
        EXPECT_FLOAT_EQ(layer->trees[i]->scale, scales[i]);
    }
    EXPECT_EQ(GX::TerrainEditor::editMode, int(Mode::PaintTrees));
}

// ---- Mass placement

TEST_F(TerrainInspector, MassPlacementNeedsATreeLayerAndKeepsItsSpacing)
{
    GX::Toast::reset();
    GX::Toast::init();
    GX::Terrain* a = terrain("A", 128, 128);
    GX::TerrainEditor* editor = inspectTerrains({a});
    editor->massPlaceTrees();
    ASSERT_GE(GX::Toast::records().size(), 2u);
    EXPECT_EQ(GX::Toast::records()[1].text, "No trees added in terrain");
    EXPECT_EQ(GX::Toast::records()[1].icon, GX::Toast::iconWarning);

    auto* empty = new GX::TerrainTreeData(a);
    auto* layer = new GX::TerrainTreeData(a);
    layer->modelMeshes.push_back({});
    // The layer without a model stands first, so code that simply took the first layer would place
    // nothing and fail the next checks.
    a->getTreeLayers() = {empty, layer};
    editor->numberOfTrees = 100;
    const std::size_t steps = GX::Undo::records.size();
    editor->massPlaceTrees();
    EXPECT_TRUE(empty->trees.empty()) << "a layer without a model receives none";
    // The number of trees is the number of attempts and not of successes: an attempt may be turned
    // down, so the count lies between 11 and 100.
    EXPECT_GT(layer->trees.size(), 10u);
    EXPECT_LE(layer->trees.size(), 100u);
    EXPECT_EQ(GX::Undo::records.size(), steps) << "no undo step";
    for (std::size_t i = 0; i < layer->trees.size(); ++i)
        for (std::size_t j = i + 1; j < layer->trees.size(); ++j)
        {
            const glm::vec3 d = layer->trees[i]->position - layer->trees[j]->position;
            // Two trees are too close only if both axes differ by less than 0.1. A pair 0.05 apart
            // in x but 3 apart in z is allowed.
            EXPECT_FALSE(std::fabs(d.x) < 0.1f && std::fabs(d.z) < 0.1f) << i << " " << j;
        }
    const std::size_t first = layer->trees.size();
    editor->massPlaceTrees();
    EXPECT_GT(layer->trees.size(), first) << "a second placement adds to the first";
    // Zero attempts must add nothing and must leave the trees already placed where they are.
    editor->numberOfTrees = 0;
    const std::size_t second = layer->trees.size();
    editor->massPlaceTrees();
    EXPECT_EQ(layer->trees.size(), second);
    GX::Toast::reset();
}
