// The light and camera inspectors in the real Editor on a copy of the
// Showcase sample, under an X server of its own, driven through the server's
// pointer and keys as a person drives it: the rows the lamp and the camera
// show, an intensity typed into the lamp's inspector, Ctrl+S, and the Editor
// started again on the saved project. Checked on the interface report and
// the saved scene file; the screenshots stay in <temp>/norva-editor-x-shots/.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "Serialization/BinarySerializer.h"
#include "Serialization/SComponents.h"
#include "Serialization/SGameObject.h"
#include "InspectorXSession.h"

namespace fs = std::filesystem;
using testsupport::EditorSession;
using testsupport::UiSnapshot;

namespace
{
    using testsupport::InspectorSession;

    bool skipWithoutX(const EditorSession& editor)
    {
        return editor.error().find("not installed") != std::string::npos;
    }

    // The lamp's light as the scene file holds it.
    bool lampLight(const fs::path& project, GX::SLight& light)
    {
        GX::SScene record;
        std::ifstream in(project / "Assets/Scenes/Showcase.scene", std::ios::binary);
        GX::BinarySerializer().deserialize(in, &record, "Scene");
        for (const GX::SGameObject& object : record.gameObjects)
            if (object.name == "Lamp" && !object.lights.empty())
            {
                light = object.lights.front();
                return true;
            }
        return false;
    }
}

TEST(InspectorsThroughX, LampAndCameraShowTheirRowsAndATypedIntensitySurvivesSaveAndRestart)
{
    fs::path saved;
    {
        InspectorSession editor;
        if (!editor.openOn(std::string(NORVA_TEST_SOURCE_DIR) + "/Samples/Showcase"))
        {
            if (skipWithoutX(editor))
                GTEST_SKIP() << editor.error();
            FAIL() << editor.error();
        }

        ASSERT_TRUE(editor.select("Lamp", "Intensity")) << editor.output();
        UiSnapshot ui = editor.waitFrames(3);
        for (const char* row : {"Light", "Type", "Render mode", "Color", "Intensity", "Lightstyle (a-z)", "Radius",
                                "Cast shadows"})
            EXPECT_TRUE(ui.item(std::string("Inspector/") + row).valid()) << row;
        for (const char* row : {"Shadow bias", "Outer angle", "Inner angle", "Range"})
            EXPECT_FALSE(ui.item(std::string("Inspector/") + row).valid()) << row << ": the lamp casts no shadows";
        EXPECT_LT(ui.item("Inspector/Intensity").y, ui.item("Inspector/Radius").y);
        editor.screenshotNamed("inspector-lamp");

        ASSERT_TRUE(editor.select("Main Camera", "FOV")) << editor.output();
        ui = editor.waitFrames(3);
        for (const char* row : {"Camera", "Clear flags", "Culling mask", "Clear color", "Depth", "Projection", "FOV",
                                "Clipping planes", "Viewport position", "Viewport size", "Occlusion culling"})
            EXPECT_TRUE(ui.item(std::string("Inspector/") + row).valid()) << row;
        EXPECT_FALSE(ui.item("Inspector/Size").valid()) << "a perspective camera";
        editor.screenshotNamed("inspector-main-camera");

        ASSERT_TRUE(editor.select("Lamp", "Intensity"));
        editor.openField("Intensity");
        editor.key("ctrl+a");
        editor.type("5");
        editor.key("Return");
        editor.waitFrames(3);
        editor.key("ctrl+s");
        GX::SLight light;
        EXPECT_TRUE(editor.waitFor([&](const UiSnapshot&) {
            return lampLight(editor.projectFolder(), light) && light.intensity == 5.0f;
        })) << "intensity in the saved scene: " << light.intensity;
        EXPECT_FALSE(light.castShadows);
        editor.screenshotNamed("inspector-lamp-saved");
        saved = editor.folder().parent_path() / "norva-inspector-x-saved";
        fs::remove_all(saved);
        fs::copy(editor.projectFolder(), saved, fs::copy_options::recursive);
        editor.stopProgram();
    }

    InspectorSession again;
    ASSERT_TRUE(again.openOn(saved)) << again.error();
    ASSERT_TRUE(again.select("Lamp", "Intensity")) << again.output();
    again.waitFrames(3);
    again.screenshotNamed("inspector-lamp-after-restart");
    GX::SLight light;
    ASSERT_TRUE(lampLight(again.projectFolder(), light));
    EXPECT_FLOAT_EQ(light.intensity, 5.0f);
    again.stopProgram();
    fs::remove_all(saved);
}
