// The terrain inspector in the real Editor on a copy of the Showcase sample, under an X server of its
// own, driven through the server's pointer and keys: a terrain made from the Create Object menu (its
// file named in the save dialog) and lowered through its Position's Y field, Raise chosen on the tool
// bar with a typed strength, a drag over the scene view (the terrain beside the stroke still drawn),
// Ctrl+S, Ctrl+Z and Ctrl+S again, each save's ".terrain" read back; the layer panel and the settings
// page. The screenshots stay in <temp>/norva-editor-x-shots/ for a person to look at.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "InspectorXSession.h"
#include "Serialization/BinarySerializer.h"
#include "Serialization/STerrainData.h"

namespace fs = std::filesystem;
using testsupport::ScreenRect;
using testsupport::UiSnapshot;

namespace
{
    // The highest height sample of the ".terrain" file; -1e9 when it cannot be read.
    float highestSample(const fs::path& file)
    {
        GX::STerrainData record;
        try
        {
            std::ifstream in(file, std::ios::binary);
            GX::BinarySerializer().deserialize(in, &record, "Terrain");
        }
        catch (...)
        {
            return -1e9f;
        }
        if (record.heights.empty())
            return -1e9f;
        return *std::max_element(record.heights.begin(), record.heights.end());
    }

    // Largest difference of a channel's mean over a 15 x 15 patch around a screen point of two screenshots.
    float patchDifference(const NorvaEditorTest::Image& a, const NorvaEditorTest::Image& b, ImVec2 at)
    {
        if (a.width == 0 || a.width != b.width || a.height != b.height)
            return 1.0f;
        ImVec4 ma(0, 0, 0, 0), mb(0, 0, 0, 0);
        int n = 0;
        for (int dy = -7; dy <= 7; ++dy)
            for (int dx = -7; dx <= 7; ++dx)
            {
                const int x = std::clamp(int(at.x) + dx, 0, int(a.width) - 1);
                const int y = std::clamp(int(at.y) + dy, 0, int(a.height) - 1);
                const ImVec4 pa = a.at(x, y), pb = b.at(x, y);
                ma = ImVec4(ma.x + pa.x, ma.y + pa.y, ma.z + pa.z, 0);
                mb = ImVec4(mb.x + pb.x, mb.y + pb.y, mb.z + pb.z, 0);
                ++n;
            }
        return std::max({std::fabs(ma.x - mb.x), std::fabs(ma.y - mb.y), std::fabs(ma.z - mb.z)}) / float(n);
    }

    class TerrainSession : public testsupport::InspectorSession
    {
    public:
        // While the save dialog runs its own frames the interface report stands still: input then waits
        // a fixed time instead of counting reported frames.
        bool modal = false;

        // Ctrl and a click on the drag field: it opens for typing; the text replaces its value.
        void typeInto(const std::string& item, const std::string& text)
        {
            ctrlClick(ui().item(item).centre());
            key("ctrl+a");
            type(text);
            key("Return");
        }

    protected:
        void afterInput() override
        {
            if (modal)
                std::this_thread::sleep_for(std::chrono::milliseconds(600));
            else
                InspectorSession::afterInput();
        }
    };
}

TEST(TerrainInspectorThroughX, ATerrainFromTheMenuIsRaisedByADragAndUndoneAndItsFileFollows)
{
    TerrainSession editor;
    if (!editor.openOn(std::string(NORVA_TEST_SOURCE_DIR) + "/Samples/Showcase"))
    {
        if (editor.error().find("not installed") != std::string::npos)
            GTEST_SKIP() << editor.error();
        FAIL() << editor.error();
    }
    const fs::path terrainFile = editor.projectFolder() / "Assets/Ground.terrain";

    // Create Object > Rendering > Terrain asks where the file goes: a name typed into the save dialog.
    ASSERT_TRUE(editor.choose({"Create Object", "Rendering"}));
    ASSERT_TRUE(editor.waitFor([](const UiSnapshot& ui) { return ui.item("Menu/Terrain").valid(); }));
    editor.modal = true;
    editor.click(editor.ui().item("Menu/Terrain").centre());
    // The dialog runs frames of its own (no interface report): 640 x 420, centred in the 1920 x 1080 window.
    std::this_thread::sleep_for(std::chrono::seconds(6));
    const UiSnapshot before = editor.ui();
    const ImVec2 dialog(float(before.originX) + (1920.0f - 640.0f) / 2.0f, float(before.originY) + (1080.0f - 420.0f) / 2.0f);
    editor.click(ImVec2(dialog.x + 180.0f, dialog.y + 420.0f - 8.0f - 10.0f - 23.0f));
    editor.type("Ground.terrain");
    editor.screenshotNamed("terrain-save-dialog");
    editor.click(ImVec2(dialog.x + 500.0f, dialog.y + 420.0f - 8.0f - 10.0f));
    editor.modal = false;
    ASSERT_TRUE(editor.waitFor([](const UiSnapshot& ui) { return ui.item("Terrain/Raise terrain").valid(); }))
        << editor.output();
    ASSERT_TRUE(fs::exists(terrainFile));
    UiSnapshot ui = editor.waitFrames(3);
    for (const char* tool : {"Raise terrain", "Lower terrain", "Smooth terrain", "Flatten terrain", "Paint textures",
                             "Paint trees", "Paint detail meshes", "Paint grass", "Terrain settings"})
        EXPECT_TRUE(ui.item(std::string("Terrain/") + tool).valid()) << tool;
    EXPECT_FALSE(ui.item("Terrain/Brush size").valid()) << "no tool yet: the tool bar only";
    editor.screenshotNamed("terrain-tool-bar");

    // The new terrain stands just below the camera: a raised stroke would climb towards the eye (each dab
    // hits the bump the dab before made) and, once it rises over the camera, its top faces away from it.
    // Lowered through its Position's Y field, the camera looks down on it from 7 units.
    ASSERT_TRUE(ui.item("Inspector/Position/Y").valid());
    editor.typeInto("Inspector/Position/Y", "-3");
    ASSERT_TRUE(editor.waitFor([](const UiSnapshot& s) { return s.item("Terrain/Raise terrain").valid(); }));
    ui = editor.waitFrames(3);

    // Raise with the strongest brush, then a drag across the middle of the scene view.
    editor.click(ui.item("Terrain/Raise terrain").centre());
    ASSERT_TRUE(editor.waitFor([](const UiSnapshot& s) { return s.item("Terrain/Brush strength").valid(); }));
    editor.typeInto("Terrain/Brush strength", "20");
    editor.typeInto("Terrain/Brush size", "4");
    ui = editor.waitFrames(3);
    const ScreenRect scene = ui.window("Scene");
    ASSERT_TRUE(scene.valid());
    // Some way ahead of the camera, which stands just above the new terrain.
    const ImVec2 from(float(scene.x) + float(scene.width) * 0.42f, float(scene.y) + float(scene.height) * 0.5f);
    const ImVec2 to(float(scene.x) + float(scene.width) * 0.58f, float(scene.y) + float(scene.height) * 0.5f);
    editor.moveTo(from);
    editor.waitFrames(3);
    const NorvaEditorTest::Image flat = editor.screenshotNamed("terrain-brush-disc");
    editor.drag(from, to, 16);
    editor.moveTo(ImVec2(to.x, to.y + 120.0f));
    editor.waitFrames(4);
    const NorvaEditorTest::Image raised = editor.screenshotNamed("terrain-raised");
    // Far from the stroke, near the camera, the terrain is still drawn as before it.
    for (const float across : {0.1f, 0.9f})
    {
        const ImVec2 at(float(scene.x) + float(scene.width) * across, float(scene.y) + float(scene.height) * 0.9f);
        EXPECT_LT(patchDifference(flat, raised, at), 0.03f) << "terrain beside the stroke at " << across;
    }

    editor.key("ctrl+s");
    ASSERT_TRUE(editor.waitFor([&](const UiSnapshot&) { return highestSample(terrainFile) > 1.0f; },
                               std::chrono::seconds(30)))
        << "the saved file holds the bump: " << highestSample(terrainFile);

    editor.moveTo(ImVec2(float(scene.x) + 30.0f, float(scene.y) + 60.0f));
    editor.key("ctrl+z");
    editor.waitFrames(4);
    editor.key("ctrl+s");
    EXPECT_TRUE(editor.waitFor([&](const UiSnapshot&) { return highestSample(terrainFile) == 0.0f; },
                               std::chrono::seconds(30)))
        << "undone and saved: flat again, " << highestSample(terrainFile);
    editor.screenshotNamed("terrain-undone");

    // Paint textures: the layer panel with a new layer; the settings page.
    ui = editor.ui();
    editor.click(ui.item("Terrain/Paint textures").centre());
    ASSERT_TRUE(editor.waitFor([](const UiSnapshot& s) { return s.item("Terrain/Add").valid(); }));
    editor.click(editor.ui().item("Terrain/Add").centre());
    editor.waitFrames(4);
    editor.screenshotNamed("terrain-layer-panel");
    editor.click(editor.ui().item("Terrain/Terrain settings").centre());
    ASSERT_TRUE(editor.waitFor([](const UiSnapshot& s) { return s.item("Terrain/Terrain file").valid(); }));
    ui = editor.waitFrames(3);
    for (const char* row : {"Terrain file", "Material", "Size", "World size", "Tree impostor start distance",
                            "Tree draw distance", "Detail meshes draw distance", "Grass draw distance",
                            "Terrain cast shadows", "Trees cast shadows", "Detail meshes cast shadows",
                            "Grass cast shadows", "Draw trees", "Draw detail meshes", "Draw grass"})
        EXPECT_TRUE(ui.item(std::string("Terrain/") + row).valid()) << row;
    EXPECT_LT(ui.item("Terrain/Terrain file").y, ui.item("Terrain/Draw grass").y);
    editor.screenshotNamed("terrain-settings");
}

// The tool bar in the Inspector of the default layout with the Editor's window at 1280 x 800 and at 1600 x 1000:
// a terrain file dropped from the Asset Browser on the Hierarchy and selected, every tool button lies inside the
// Inspector, and a click on the last one ("Terrain settings") and on another brings up that tool's rows.
TEST(TerrainInspectorThroughX, EveryToolOfTheToolBarIsReachableAt1280x800And1600x1000)
{
    const fs::path project = fs::temp_directory_path() / ("norva-terrain-bar-" + std::to_string(::getpid()));
    fs::remove_all(project);
    fs::copy(std::string(NORVA_TEST_SOURCE_DIR) + "/Samples/Showcase", project, fs::copy_options::recursive);
    fs::create_directories(project / "Assets/Terrains");
    {
        GX::STerrainData record;
        record.size = 16;
        record.worldSize = 16;
        record.heights.assign(16 * 16, 0.0f);
        std::ofstream(project / "Assets/Terrains/Field.terrain", std::ios::binary)
            << GX::BinarySerializer::toBytes(record, "Terrain");
    }
    testsupport::EditorSession editor(1920, 1200);
    const bool opened = editor.open(NORVA_EDITOR_PROGRAM, project);
    fs::remove_all(project);
    if (!opened)
    {
        if (editor.error().find("not installed") != std::string::npos)
            GTEST_SKIP() << editor.error();
        FAIL() << editor.error();
    }
    // The terrain file dragged from the Asset Browser onto the Hierarchy, then selected there.
    UiSnapshot ui = editor.waitFrames(3);
    editor.click(ui.item("Assets/folder/Terrains").centre());
    ASSERT_TRUE(editor.waitFor([](const UiSnapshot& s) { return s.item("Assets/item/Terrains/Field.terrain").valid(); }));
    ui = editor.waitFrames(2);
    const ScreenRect hierarchy = ui.window("Hierarchy");
    editor.drag(ui.item("Assets/item/Terrains/Field.terrain").centre(),
                ImVec2(hierarchy.centre().x, float(hierarchy.y + hierarchy.height - 40)), 10);
    ASSERT_TRUE(editor.waitFor([](const UiSnapshot& s) { return s.item("Hierarchy/Field").valid(); }))
        << editor.output();

    const char* tools[] = {"Raise terrain", "Lower terrain", "Smooth terrain", "Flatten terrain", "Paint textures",
                           "Paint trees", "Paint detail meshes", "Paint grass", "Terrain settings"};
    // Selected once: a second click on the selected row within 1.2 s would start its rename.
    editor.click(editor.waitFrames(3).item("Hierarchy/Field").centre());
    for (const auto [width, height] : {std::pair{1280, 800}, std::pair{1600, 1000}})
    {
        const std::string size = std::to_string(width) + "x" + std::to_string(height);
        ASSERT_TRUE(editor.resize(width, height)) << size;
        ASSERT_TRUE(editor.waitFor([](const UiSnapshot& s) { return s.item("Terrain/Raise terrain").valid(); }))
            << size;
        ui = editor.waitFrames(3);
        const ScreenRect inspector = ui.window("Inspector");
        ASSERT_TRUE(inspector.valid()) << size;
        for (const char* tool : tools)
        {
            const ScreenRect button = ui.item(std::string("Terrain/") + tool);
            ASSERT_TRUE(button.valid()) << tool << " at " << size;
            EXPECT_LE(button.x + button.width, inspector.x + inspector.width) << tool << " inside the Inspector at "
                                                                              << size;
        }
        editor.screenshotNamed("terrain-tool-bar-" + size);
        editor.click(ui.item("Terrain/Terrain settings").centre());
        EXPECT_TRUE(editor.waitFor([](const UiSnapshot& s) { return s.item("Terrain/World size").valid(); }))
            << "the settings page at " << size;
        editor.click(editor.waitFrames(2).item("Terrain/Paint grass").centre());
        EXPECT_TRUE(editor.waitFor([](const UiSnapshot& s) { return s.item("Terrain/Brush size").valid(); }))
            << "Paint grass's rows at " << size;
    }
    EXPECT_TRUE(editor.programRunning()) << editor.output();
}
