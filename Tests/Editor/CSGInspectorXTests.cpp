// The CSG brush inspector in the real Editor, under an X server of its own,
// on a copy of the Showcase sample with a cube brush under a CSG model: the
// brush picked in the Hierarchy shows its rows, and the pointer resting on
// "Face 0" (moved there through the server, as a person moves it) shows the
// yellow face quad in the scene view, gone again once the pointer leaves.
// The screenshots stay in <temp>/norva-editor-x-shots/.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "CSG/CSGBrush.h"
#include "Serialization/BinarySerializer.h"
#include "Serialization/SCSGBrush.h"
#include "Serialization/SGameObject.h"
#include "InspectorXSession.h"

namespace fs = std::filesystem;
using testsupport::InspectorSession;
using testsupport::UiSnapshot;

namespace
{
    // The Showcase sample copied to `to` with a root "Brushes" (a CSG model) holding "Block", a cube brush.
    bool brushShowcase(const fs::path& to)
    {
        fs::remove_all(to);
        fs::copy(std::string(NORVA_TEST_SOURCE_DIR) + "/Samples/Showcase", to, fs::copy_options::recursive);
        const fs::path scene = to / "Assets/Scenes/Showcase.scene";
        GX::SScene record;
        {
            std::ifstream in(scene, std::ios::binary);
            GX::BinarySerializer().deserialize(in, &record, "Scene");
        }
        GX::SGameObject& model = record.gameObjects.emplace_back();
        model.name = "Brushes";
        model.uniqueName = "brushes-model-x";
        GX::SCSGModel modelRecord;
        modelRecord.index = 1;
        model.csgModels.push_back(modelRecord);

        GX::SGameObject& block = record.gameObjects.emplace_back();
        block.name = "Block";
        block.uniqueName = "block-brush-x";
        block.parentName = model.uniqueName;
        block.position = GX::SVector3(2.5f, 2.0f, -2.0f);
        GX::SCSGBrush brush;
        brush.index = 1;
        const GX::CSGBrush cube;
        for (const glm::vec3& v : cube.vertices)
            brush.vertices.emplace_back(v);
        for (const GX::CSGBrush::Face& face : cube.faces)
        {
            GX::SFaceInfo& f = brush.faces.emplace_back();
            f.indices = face.indices;
            for (const glm::vec2& uv : face.uvs)
                f.texCoords.emplace_back(uv);
        }
        block.csgBrushes.push_back(brush);
        std::ofstream out(scene, std::ios::binary | std::ios::trunc);
        out << GX::BinarySerializer::toBytes(record, "Scene");
        return out.good();
    }

    // Pixels inside the rectangle that turned towards yellow from `plain` to `shot`, as half of the
    // highlight's yellow blended over them does: red and green up, blue down.
    int yellowedPixels(const NorvaEditorTest::Image& shot, const NorvaEditorTest::Image& plain,
                       const testsupport::ScreenRect& area)
    {
        int count = 0;
        for (int y = area.y; y < area.y + area.height && y < int(shot.height); ++y)
            for (int x = area.x; x < area.x + area.width && x < int(shot.width); ++x)
            {
                const ImVec4 a = shot.at(x, y), b = plain.at(x, y);
                count += a.x > b.x + 0.04f && a.y > b.y + 0.04f && a.z < b.z - 0.1f;
            }
        return count;
    }
}

TEST(CSGInspectorThroughX, HoveringFace0OfACubeBrushShowsTheYellowQuadInTheSceneView)
{
    const fs::path source = fs::temp_directory_path() / ("norva-csg-x-" + std::to_string(getpid()));
    ASSERT_TRUE(brushShowcase(source));
    InspectorSession editor;
    if (!editor.openOn(source))
    {
        fs::remove_all(source);
        if (editor.error().find("not installed") != std::string::npos)
            GTEST_SKIP() << editor.error();
        FAIL() << editor.error();
    }
    fs::remove_all(source);
    UiSnapshot ui = editor.waitFrames(3);
    ASSERT_TRUE(ui.item("Hierarchy/Brushes").valid()) << editor.output();
    // The model's node opens with a click on its arrow; then the brush is picked.
    if (!ui.item("Hierarchy/Block").valid())
    {
        const testsupport::ScreenRect brushes = ui.item("Hierarchy/Brushes");
        editor.click(ImVec2(float(brushes.x) + 0.5f * float(brushes.height), brushes.centre().y));
        ASSERT_TRUE(editor.waitFor([](const UiSnapshot& s) { return s.item("Hierarchy/Block").valid(); }));
        ui = editor.waitFrames(2);
    }
    editor.click(ui.item("Hierarchy/Block").centre());
    ASSERT_TRUE(editor.waitFor([](const UiSnapshot& s) { return s.item("Inspector/Face 0").valid(); }))
        << editor.output();
    ui = editor.waitFrames(3);
    for (const char* row : {"CSGBrush", "Type", "Operation", "Cast shadows", "Brush", "Faces", "Face 0"})
        EXPECT_TRUE(ui.item(std::string("Inspector/") + row).valid()) << row;
    EXPECT_FALSE(ui.item("Inspector/Segments").valid()) << "a cube has no segments";

    testsupport::ScreenRect scene = ui.window("Scene");
    if (!scene.valid())
    {
        // The scene view's window by its place: left of the Hierarchy.
        const testsupport::ScreenRect hierarchy = ui.window("Hierarchy");
        scene = testsupport::ScreenRect{0, 0, hierarchy.x, hierarchy.y + hierarchy.height};
    }
    ASSERT_TRUE(scene.valid());
    const NorvaEditorTest::Image before = editor.screenshotNamed("inspector-csg-brush");

    editor.moveTo(ui.item("Inspector/Face 0").centre());
    ui = editor.waitFrames(4);
    const NorvaEditorTest::Image lit = editor.screenshotNamed("inspector-csg-face0-hovered");
    EXPECT_GT(yellowedPixels(lit, before, scene), 400) << "the quad over face 0";

    editor.moveTo(ui.item("Inspector/Type").centre());
    ui = editor.waitFrames(4);
    const NorvaEditorTest::Image after = editor.screenshotNamed("inspector-csg-face0-left");
    EXPECT_LT(yellowedPixels(after, before, scene), 20) << "gone with the pointer";
    editor.stopProgram();
}
