// The spline and water inspectors in the real Editor, under an X server of its
// own, on a copy of the Showcase sample given a spline object "Path" beside the
// cube and a water object "Lake": the spline's curve and point icons in the
// scene view with its inspector, a click on a point icon that selects its
// handle (the icon turns green, the inspector stays), and the water's rows.
// Checked on the interface report; the screenshots stay in
// <temp>/norva-editor-x-shots/.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <algorithm>
#include <array>
#include <cstdlib>
#include <string>

#include <glm/glm.hpp>

#include "Serialization/SComponents.h"
#include "Serialization/SEffects.h"
#include "Serialization/SGameObject.h"
#include "ShowcaseCopy.h"
#include "InspectorXSession.h"

namespace fs = std::filesystem;
using testsupport::InspectorSession;
using testsupport::countPixels;
using testsupport::UiSnapshot;

namespace
{
    // The Showcase sample copied to `to` with "Path" (a spline whose point 0 is its object's origin) above the
    // cube and "Lake" (a water) below it.
    bool effectsShowcase(const fs::path& to)
    {
        return testsupport::copyShowcase(to, NORVA_TEST_SOURCE_DIR, [](GX::SScene& record) {
            glm::vec3 cube(0.0f);
            bool found = false;
            for (const GX::SGameObject& object : record.gameObjects)
                if (object.name == "Cube")
                {
                    cube = object.position.getValue();
                    found = true;
                }
            GX::SGameObject path;
            path.name = "Path";
            path.uniqueName = "Path-x-test";
            path.position = GX::SVector3(cube + glm::vec3(-1.5f, 1.5f, 0.0f));
            GX::SSpline spline;
            spline.index = 1;
            for (const glm::vec3& p : {glm::vec3(0, 0, 0), glm::vec3(1, 0.8f, 0), glm::vec3(2, -0.3f, 0.5f),
                                       glm::vec3(3, 0.5f, 0)})
                spline.points.emplace_back(p);
            path.splines.push_back(spline);
            record.gameObjects.push_back(path);

            GX::SGameObject lake;
            lake.name = "Lake";
            lake.uniqueName = "Lake-x-test";
            lake.position = GX::SVector3(glm::vec3(cube.x, 0.05f, cube.z - 4.0f));
            GX::SWater water;
            water.index = 1;
            water.size = 40;
            lake.waters.push_back(water);
            record.gameObjects.push_back(lake);
            return found;
        });
    }

    // The pixel's red, green and blue as 0..255.
    std::array<int, 3> bytes(const ImVec4& c)
    {
        return {int(c.x * 255.0f + 0.5f), int(c.y * 255.0f + 0.5f), int(c.z * 255.0f + 0.5f)};
    }
    // Colour tests for testsupport::countPixels (the view's haze pales the overlays, so the tests ask for a
    // dominant channel, not an exact colour).
    bool yellowish(const ImVec4& c)
    {
        const auto [r, g, b] = bytes(c);
        return r > b + 25 && g > b + 25;
    }
    bool blue(const ImVec4& c)
    {
        const auto [r, g, b] = bytes(c);
        return b > 190 && b > r + 100 && b > g + 90;
    }
    bool green(const ImVec4& c)
    {
        const auto [r, g, b] = bytes(c);
        return g > r + 40 && g > b + 30;
    }

    testsupport::ScreenRect around(ImVec2 centre, int halfWidth, int halfHeight)
    {
        testsupport::ScreenRect r;
        r.x = int(centre.x) - halfWidth;
        r.y = int(centre.y) - halfHeight;
        r.width = 2 * halfWidth;
        r.height = 2 * halfHeight;
        return r;
    }
}

TEST(EffectInspectorsThroughX, ASplineShowsItsCurveAndIconsAClickedIconTurnsGreenAndTheWaterShowsItsRows)
{
    const fs::path source = fs::temp_directory_path() / ("norva-effects-x-" + std::to_string(getpid()));
    ASSERT_TRUE(effectsShowcase(source));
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
    ASSERT_TRUE(ui.item("Hierarchy/Path").valid()) << editor.output();
    editor.click(ui.item("Hierarchy/Path").centre());
    ASSERT_TRUE(editor.waitFor([](const UiSnapshot& s) { return s.item("Inspector/Closed").valid(); }))
        << editor.output();
    ui = editor.waitFrames(4);
    for (const char* row : {"Spline", "Closed", "Points"})
        EXPECT_TRUE(ui.item(std::string("Inspector/") + row).valid()) << row;
    const testsupport::ScreenRect scene = ui.window("Scene");
    ASSERT_TRUE(scene.valid());
    // The curve and its icons lie around the object's origin (the view cube and the blue cylinder farther off).
    testsupport::ScreenRect origin = ui.item("Scene/object/Path");
    ASSERT_TRUE(origin.valid());
    const testsupport::ScreenRect curveArea = around(origin.centre(), 250, 150);
    NorvaEditorTest::Image shot = editor.screenshotNamed("inspector-spline-curve");
    EXPECT_GT(countPixels(shot, curveArea, yellowish), 40) << "the yellow curve";
    EXPECT_GT(countPixels(shot, curveArea, blue), 30) << "the blue icons";

    // Point 0 sits at the object's origin, which the view reports: with the select tool (Q, the view focused
    // through its title bar) no handle lies there, so a click picks the icon.
    editor.click(ImVec2(float(scene.x + scene.width / 2), float(scene.y + 8)));
    editor.key("q");
    ui = editor.waitFrames(3);
    origin = ui.item("Scene/object/Path");
    ASSERT_TRUE(origin.valid());
    editor.click(origin.centre());
    ui = editor.waitFrames(4);
    EXPECT_TRUE(ui.item("Inspector/Closed").valid()) << "the inspector stays";
    shot = editor.screenshotNamed("inspector-spline-point-selected");
    EXPECT_GT(countPixels(shot, around(origin.centre(), 15, 15), green), 10) << "the picked icon is green";
    EXPECT_GT(countPixels(shot, curveArea, blue), 10) << "the others stay blue";

    ui = editor.waitFrames(2);
    ASSERT_TRUE(ui.item("Hierarchy/Lake").valid());
    editor.click(ui.item("Hierarchy/Lake").centre());
    ASSERT_TRUE(editor.waitFor([](const UiSnapshot& s) { return s.item("Inspector/Water settings").valid(); }))
        << editor.output();
    ui = editor.waitFrames(4);
    for (const char* row : {"Water", "Size", "Reflections", "Reflect skybox", "Reflect objects",
                            "Reflections distance", "Reflections quality", "Water settings"})
        EXPECT_TRUE(ui.item(std::string("Inspector/") + row).valid()) << row;
    const testsupport::ScreenRect lake = ui.item("Scene/object/Lake");
    ASSERT_TRUE(lake.valid());
    const testsupport::ScreenRect surface = around(lake.centre(), 120, 60);
    const NorvaEditorTest::Image before = editor.screenshotNamed("inspector-water");

    // A uniform typed into "Water settings" (Transparency 0) changes the picture; no material file is written.
    const auto materialFiles = [&] {
        int count = 0;
        for (const auto& entry : fs::recursive_directory_iterator(editor.projectFolder() / "Assets"))
            count += entry.path().extension() == ".material" ? 1 : 0;
        return count;
    };
    const int files = materialFiles();
    const testsupport::ScreenRect transparency = ui.item("Inspector/Transparency");
    ASSERT_TRUE(transparency.valid());
    editor.ctrlClick(ImVec2(float(transparency.x + transparency.width) + 60.0f, transparency.centre().y));
    editor.key("ctrl+a");
    editor.type("0");
    editor.key("Return");
    ui = editor.waitFrames(6);
    const NorvaEditorTest::Image after = editor.screenshotNamed("inspector-water-opaque");
    int changed = 0;
    for (int y = surface.y; y < surface.y + surface.height; ++y)
        for (int x = surface.x; x < surface.x + surface.width; ++x)
        {
            const std::size_t i = (std::size_t(y) * before.width + std::size_t(x)) * 4;
            int most = 0;
            for (std::size_t c = 0; c < 3; ++c)
                most = std::max(most, std::abs(int(after.rgba[i + c]) - int(before.rgba[i + c])));
            changed += most > 20 ? 1 : 0;
        }
    EXPECT_GT(changed, 2000) << "the surface looks different";
    EXPECT_EQ(materialFiles(), files);
    editor.stopProgram();
}
