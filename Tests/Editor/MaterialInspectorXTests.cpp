// The mesh renderer inspector with its embedded material inspector in the real
// Editor on a copy of the Showcase sample, under an X server of its own,
// driven through the server's pointer and keys: "Cube" shows "Material 0" and
// "RedPlastic.material", a red channel typed into the material's Color
// recolours the cube in the scene view and rewrites the material file, and
// Ctrl+Z brings both back. The screenshots stay in <temp>/norva-editor-x-shots/.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Serialization/BinarySerializer.h"
#include "Serialization/SMaterial.h"
#include "InspectorXSession.h"

namespace fs = std::filesystem;
using testsupport::EditorSession;
using testsupport::ScreenRect;
using testsupport::UiSnapshot;

namespace
{
    class MaterialSession : public testsupport::InspectorSession
    {
    public:
        fs::path materialFile() const { return projectFolder() / "Assets/Materials/RedPlastic.material"; }
        // The red channel of the material's colour as its file holds it (-1 when unreadable).
        float fileRed() const
        {
            GX::SMaterial record;
            std::ifstream in(materialFile(), std::ios::binary);
            if (!in)
                return -1.0f;
            GX::BinarySerializer().deserialize(in, &record, "Material");
            for (const GX::SUniform& uniform : record.uniforms)
                if (uniform.name == "vColor")
                    return uniform.colorValue.r;
            return -1.0f;
        }
        // Which pixels of the scene view look red (the red plastic cube, the X handle of the gizmo).
        std::vector<bool> redPixels(const std::string& shot) const
        {
            const NorvaEditorTest::Image image = screenshotNamed(shot);
            const ScreenRect scene = ui().window("Scene");
            std::vector<bool> red;
            for (int y = scene.y; y < scene.y + scene.height && y < int(image.height); ++y)
                for (int x = scene.x; x < scene.x + scene.width && x < int(image.width); ++x)
                {
                    const ImVec4 p = image.at(x, y);
                    red.push_back(p.x - std::max(p.y, p.z) > 0.15f);
                }
            return red;
        }
    };
}

TEST(MaterialInspectorThroughX, ACubesEmbeddedMaterialColourRecoloursTheSceneAndTheFileAndUndoRestoresBoth)
{
    MaterialSession editor;
    if (!editor.openOn(std::string(NORVA_TEST_SOURCE_DIR) + "/Samples/Showcase"))
    {
        if (editor.error().find("not installed") != std::string::npos)
            GTEST_SKIP() << editor.error();
        FAIL() << editor.error();
    }
    const ScreenRect cube = editor.ui().item("Hierarchy/Cube");
    ASSERT_TRUE(cube.valid());
    editor.click(cube.centre());
    ASSERT_TRUE(editor.waitFor([](const UiSnapshot& s) {
        return s.item("Inspector/Material 0").valid() && s.item("Inspector/RedPlastic.material").valid();
    })) << editor.output();
    UiSnapshot ui = editor.waitFrames(5);
    for (const char* row : {"MeshRenderer", "Cast shadows", "Lightmap size", "LOD max distance", "Materials",
                            "Material 0", "RedPlastic.material", "Shader", "Color"})
        EXPECT_TRUE(ui.item(std::string("Inspector/") + row).valid()) << row;
    EXPECT_LT(ui.item("Inspector/Material 0").y, ui.item("Inspector/RedPlastic.material").y);
    const float red = editor.fileRed();
    EXPECT_GT(red, 0.5f);
    const std::vector<bool> redBefore = editor.redPixels("material-cube-red");
    const auto count = [](const std::vector<bool>& a, const std::vector<bool>& b, bool bValue) {
        std::size_t n = 0;
        for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
            n += a[i] && b[i] == bValue;
        return n;
    };
    const std::size_t red0 = count(redBefore, redBefore, true);

    // The colour's red field (right of the swatch): Ctrl and a click open it for typing.
    editor.openField("Color", 40.0f);
    editor.key("ctrl+a");
    editor.type("0");
    editor.key("Return");
    EXPECT_TRUE(editor.waitFor([&](const UiSnapshot&) { return editor.fileRed() == 0.0f; }))
        << "red in the file: " << editor.fileRed();
    editor.waitFrames(5);
    const std::vector<bool> redAfter = editor.redPixels("material-cube-recoloured");
    // The cube's pixels are red no more; the gizmo's red handle stays.
    const std::size_t lost = count(redBefore, redAfter, false);
    EXPECT_GT(lost, 400u) << "red pixels before: " << red0;
    EXPECT_GT(lost * 4, red0) << "the cube is a large part of the red";

    // Ctrl+Z with the pointer over the scene view.
    const ScreenRect scene = editor.ui().window("Scene");
    editor.moveTo(ImVec2(float(scene.x + 20), float(scene.y + 60)));
    editor.key("ctrl+z");
    EXPECT_TRUE(editor.waitFor([&](const UiSnapshot&) { return editor.fileRed() == red; }))
        << "the file's red comes back: " << editor.fileRed();
    editor.waitFrames(5);
    const std::vector<bool> redUndone = editor.redPixels("material-cube-undone");
    EXPECT_GT(count(redBefore, redUndone, true) * 10, red0 * 9) << "the cube is red again";
    EXPECT_GT(count(redUndone, redAfter, false), 400u) << "red where the recoloured cube was not";
    editor.stopProgram();
}
