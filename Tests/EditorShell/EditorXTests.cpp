// The real Editor on a copy of the Showcase sample under an X server of its
// own (1600 x 1000), driven through the X server's pointer and keys as a
// person drives it; checked on the X server's screen and the Editor's
// interface report. The screenshots stay in <temp>/norva-editor-x-shots/.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>

#include "XSession.h"

using testsupport::EditorSession;
using testsupport::ScreenRect;
using testsupport::UiSnapshot;

namespace
{
    struct Colour
    {
        float r = 0, g = 0, b = 0;
    };

    // The mean colour of a screen rectangle.
    Colour meanColour(const NorvaEditorTest::Image& image, const ScreenRect& rect)
    {
        Colour sum;
        int count = 0;
        for (int y = std::max(rect.y, 0); y < std::min(rect.y + rect.height, int(image.height)); ++y)
            for (int x = std::max(rect.x, 0); x < std::min(rect.x + rect.width, int(image.width)); ++x)
            {
                const ImVec4 c = image.at(x, y);
                sum.r += c.x;
                sum.g += c.y;
                sum.b += c.z;
                ++count;
            }
        if (count)
            sum = Colour{sum.r / float(count), sum.g / float(count), sum.b / float(count)};
        return sum;
    }

    // Pixels of the rectangle within `tolerance` (0..1 per channel) of the colour.
    int countColour(const NorvaEditorTest::Image& image, const ScreenRect& rect, Colour colour, float tolerance)
    {
        int count = 0;
        for (int y = std::max(rect.y, 0); y < std::min(rect.y + rect.height, int(image.height)); ++y)
            for (int x = std::max(rect.x, 0); x < std::min(rect.x + rect.width, int(image.width)); ++x)
            {
                const ImVec4 c = image.at(x, y);
                count += std::fabs(c.x - colour.r) <= tolerance && std::fabs(c.y - colour.g) <= tolerance &&
                         std::fabs(c.z - colour.b) <= tolerance;
            }
        return count;
    }

    // Pixels of the rectangle that are a saturated red, green or blue (the gizmo's arrows).
    int countAxisColours(const NorvaEditorTest::Image& image, const ScreenRect& rect)
    {
        int count = 0;
        for (int y = std::max(rect.y, 0); y < std::min(rect.y + rect.height, int(image.height)); ++y)
            for (int x = std::max(rect.x, 0); x < std::min(rect.x + rect.width, int(image.width)); ++x)
            {
                const ImVec4 c = image.at(x, y);
                const float high = std::max({c.x, c.y, c.z}), low = std::min({c.x, c.y, c.z});
                count += high > 0.6f && low < 0.25f;
            }
        return count;
    }

    ScreenRect around(ImVec2 point, int half)
    {
        return ScreenRect{int(point.x) - half, int(point.y) - half, 2 * half, 2 * half};
    }

    std::string describe(const UiSnapshot& ui)
    {
        std::ostringstream text;
        text << "frame " << ui.frame << "\n";
        for (const auto& [name, rect] : ui.windows)
            text << "window " << name << " " << rect.x << " " << rect.y << " " << rect.width << " " << rect.height << "\n";
        for (const auto& [name, rect] : ui.items)
            text << "item " << name << " " << rect.x << " " << rect.y << "\n";
        for (const auto& [key, value] : ui.values)
            text << "value " << key << " " << value << "\n";
        return text.str();
    }

    std::vector<float> parseVector(const std::string& text)
    {
        std::istringstream in(text);
        std::vector<float> values;
        float v = 0;
        while (in >> v)
            values.push_back(v);
        return values;
    }

    class EditorThroughX : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            if (!editor.open(NORVA_EDITOR_PROGRAM, std::string(NORVA_TEST_SOURCE_DIR) + "/Samples/Showcase"))
            {
                if (editor.error().find("not installed") != std::string::npos)
                    GTEST_SKIP() << editor.error();
                FAIL() << editor.error();
            }
        }
        EditorSession editor;
    };
}

// Start-up leaves the main window alone; a click on "Cube" in the Hierarchy
// selects it (row highlighted, outline and gizmo on the cube); a drag of the
// gizmo's X arrow moves it and Ctrl+Z puts it back; a click on the sphere in
// the scene view selects "Sphere"; "Cu" typed in the search field filters the
// rows; a right click on a row opens its menu, whose "Duplicate" copies the
// selected row's object (Ctrl+Z takes the copy away).
TEST_F(EditorThroughX, HierarchySceneViewSearchAndRowMenuTakeThePointer)
{
    UiSnapshot ui = editor.waitFrames(3);
    const std::vector<std::string> windows = editor.windowNames();
    ASSERT_EQ(windows.size(), 1u) << "only the main window after start-up; first: " << (windows.empty() ? "" : windows[0]);
    EXPECT_EQ(windows[0].rfind("Norva Engine - Showcase.scene", 0), 0u) << windows[0];

    // The row.
    const ScreenRect cubeRow = ui.item("Hierarchy/Cube");
    ASSERT_TRUE(cubeRow.valid()) << describe(ui);
    // The row's right end, past its label.
    const ScreenRect rowEnd{cubeRow.x + cubeRow.width - 40, cubeRow.y + 2, 32, cubeRow.height - 4};
    const Colour rowBefore = meanColour(editor.screenshotNamed("x-start"), rowEnd);
    editor.click(cubeRow.centre());
    ASSERT_TRUE(editor.waitFor([](const UiSnapshot& s) { return s.value("selection") == "Cube"; }))
        << describe(editor.ui()) << editor.output();
    ui = editor.waitFrames(3);
    editor.moveTo(ImVec2(float(ui.window("Scene").x + 20), float(ui.window("Scene").y + 60)));
    ui = editor.waitFrames(2);
    NorvaEditorTest::Image shot = editor.screenshotNamed("x-cube-selected");
    const Colour rowAfter = meanColour(shot, rowEnd);
    EXPECT_GT(rowAfter.r + rowAfter.g + rowAfter.b, rowBefore.r + rowBefore.g + rowBefore.b + 0.15f)
        << "the selected row is highlighted: " << cubeRow.x << "," << cubeRow.y << " " << cubeRow.width << "x"
        << cubeRow.height;
    const ImVec2 cube(float(ui.item("Scene/object/Cube").x), float(ui.item("Scene/object/Cube").y));
    ASSERT_TRUE(ui.item("Scene/object/Cube").valid()) << describe(ui);
    EXPECT_GT(countColour(shot, around(cube, 90), Colour{1.0f, 0.62f, 0.07f}, 0.12f), 60)
        << "the selection outline around the cube";
    EXPECT_GT(countAxisColours(shot, around(cube, 90)), 150) << "the gizmo's arrows on the cube";

    // The arrow.
    const ScreenRect arrow = ui.item("Scene/gizmo/AxisX");
    ASSERT_TRUE(arrow.valid()) << describe(ui);
    const std::vector<float> before = parseVector(ui.value("position"));
    ASSERT_EQ(before.size(), 3u);
    const ImVec2 from = arrow.centre();
    const ImVec2 along = ImVec2(from.x - cube.x, from.y - cube.y);
    const float length = std::sqrt(along.x * along.x + along.y * along.y);
    ASSERT_GT(length, 5.0f);
    editor.drag(from, ImVec2(from.x + along.x / length * 80.0f, from.y + along.y / length * 80.0f), 8);
    ui = editor.waitFrames(3);
    const std::vector<float> moved = parseVector(ui.value("position"));
    ASSERT_EQ(moved.size(), 3u);
    EXPECT_GT(moved[0] - before[0], 0.3f) << "moved along +X";
    EXPECT_NEAR(moved[1], before[1], 1e-3f);
    EXPECT_NEAR(moved[2], before[2], 1e-3f);
    EXPECT_NE(ui.value("title").find(" *"), std::string::npos) << ui.value("title");
    editor.screenshotNamed("x-cube-moved");
    editor.moveTo(ImVec2(float(ui.window("Scene").x + 20), float(ui.window("Scene").y + 60)));
    editor.key("ctrl+z");
    ui = editor.waitFrames(3);
    const std::vector<float> back = parseVector(ui.value("position"));
    ASSERT_EQ(back.size(), 3u);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(back[std::size_t(i)], before[std::size_t(i)], 1e-4f) << "Ctrl+Z puts it back";

    // The sphere in the scene view.
    const ScreenRect sphere = ui.item("Scene/object/Sphere");
    ASSERT_TRUE(sphere.valid()) << describe(ui);
    editor.click(ImVec2(float(sphere.x), float(sphere.y)));
    EXPECT_TRUE(editor.waitFor([](const UiSnapshot& s) { return s.value("selection") == "Sphere"; }))
        << describe(editor.ui());

    // The search field.
    const ScreenRect search = editor.ui().item("Hierarchy/Search...");
    ASSERT_TRUE(search.valid());
    editor.click(search.centre());
    editor.type("Cu");
    EXPECT_TRUE(editor.waitFor([](const UiSnapshot& s) {
        return s.item("Hierarchy/Cube").valid() && !s.item("Hierarchy/Sphere").valid() &&
               !s.item("Hierarchy/Ground").valid();
    })) << describe(editor.ui());
    editor.screenshotNamed("x-search");

    // The row's menu.
    const ScreenRect filteredCube = editor.ui().item("Hierarchy/Cube");
    ASSERT_TRUE(filteredCube.valid());
    editor.click(filteredCube.centre(), 3);
    EXPECT_TRUE(editor.waitFor([](const UiSnapshot& s) { return s.hasWindowStartingWith("##Popup"); }))
        << describe(editor.ui());
    editor.screenshotNamed("x-row-menu");
    // A click beside the menu closes it.
    const ScreenRect hierarchy = editor.ui().window("Hierarchy");
    editor.click(ImVec2(hierarchy.centre().x, float(hierarchy.y + hierarchy.height - 20)));
    ASSERT_TRUE(editor.waitFor([](const UiSnapshot& s) { return !s.hasWindowStartingWith("##Popup"); }));

    // The menu's "Duplicate" on the selected row: the copy's row follows it (the later of the two "Cube" rows is
    // the one reported), and Ctrl+Z takes it away again.
    editor.click(filteredCube.centre());
    ASSERT_TRUE(editor.waitFor([](const UiSnapshot& s) { return s.value("selection") == "Cube"; }))
        << describe(editor.ui());
    editor.click(filteredCube.centre(), 3);
    ASSERT_TRUE(editor.waitFor([](const UiSnapshot& s) { return s.item("Hierarchy row menu/Duplicate").valid(); }))
        << describe(editor.ui());
    editor.click(editor.ui().item("Hierarchy row menu/Duplicate").centre());
    const int cubeY = filteredCube.y;
    EXPECT_TRUE(editor.waitFor([cubeY](const UiSnapshot& s) {
        return s.item("Hierarchy/Cube").valid() && s.item("Hierarchy/Cube").y > cubeY &&
               !s.hasWindowStartingWith("##Popup");
    })) << describe(editor.ui());
    editor.screenshotNamed("x-row-duplicated");
    editor.moveTo(ImVec2(float(editor.ui().window("Scene").x + 20), float(editor.ui().window("Scene").y + 60)));
    editor.key("ctrl+z");
    EXPECT_TRUE(editor.waitFor([cubeY](const UiSnapshot& s) {
        return s.item("Hierarchy/Cube").valid() && s.item("Hierarchy/Cube").y == cubeY;
    })) << describe(editor.ui());

    // The scene toolbar's "Camera settings" opens its panel.
    ASSERT_TRUE(editor.waitFor([](const UiSnapshot& s) { return !s.hasWindowStartingWith("##Popup"); }));
    const ScreenRect cameraSettings = editor.ui().item("Scene/Camera settings");
    ASSERT_TRUE(cameraSettings.valid()) << describe(editor.ui());
    editor.click(cameraSettings.centre());
    EXPECT_TRUE(editor.waitFor([](const UiSnapshot& s) { return s.hasWindowStartingWith("##Combo"); }))
        << describe(editor.ui());
    editor.screenshotNamed("x-camera-settings");
    EXPECT_TRUE(editor.programRunning()) << editor.output();
}

// Window > Camera Viewport shows the sample's main camera upright (its blue
// sky above, the fogged ground below), and its camera list opens.
TEST_F(EditorThroughX, CameraViewportShowsTheMainCameraUprightAndItsCameraListOpens)
{
    UiSnapshot ui = editor.waitFrames(2);
    ASSERT_TRUE(ui.item("Menu/Window").valid()) << describe(ui);
    editor.click(ui.item("Menu/Window").centre());
    ASSERT_TRUE(editor.waitFor([](const UiSnapshot& s) { return s.item("Menu/Camera Viewport").valid(); }))
        << describe(editor.ui());
    editor.click(editor.ui().item("Menu/Camera Viewport").centre());
    ASSERT_TRUE(editor.waitFor([](const UiSnapshot& s) { return s.window("Camera Viewport").valid(); }))
        << describe(editor.ui());
    // The picture settles after the panel's first resize.
    editor.moveTo(ImVec2(5.0f, 5.0f));
    ui = editor.waitFrames(8);
    const ScreenRect panel = ui.window("Camera Viewport");
    const NorvaEditorTest::Image shot = editor.screenshotNamed("x-camera-viewport");
    // Below the panel's title and toolbar (about 45 pixels) lies the picture.
    const int top = panel.y + 50, height = panel.height - 55;
    const Colour upper = meanColour(shot, ScreenRect{panel.x + 10, top, panel.width - 20, height / 6});
    const Colour lower = meanColour(shot, ScreenRect{panel.x + 10, top + height - height / 6, panel.width - 20, height / 6});
    EXPECT_GT(upper.b - upper.r, lower.b - lower.r + 0.1f)
        << "the blue sky on top: upper " << upper.r << "," << upper.g << "," << upper.b << " lower " << lower.r << ","
        << lower.g << "," << lower.b;

    const ScreenRect list = ui.item("Camera Viewport/Camera");
    ASSERT_TRUE(list.valid()) << describe(ui);
    editor.click(list.centre());
    EXPECT_TRUE(editor.waitFor([](const UiSnapshot& s) { return s.hasWindowStartingWith("##Combo"); }))
        << describe(editor.ui());
    editor.screenshotNamed("x-camera-list");
    editor.click(list.centre());

    // Create Object > Primitives > Cube: a new cube in the standard material, not the missing-material magenta.
    ASSERT_TRUE(editor.waitFor([](const UiSnapshot& s) { return !s.hasWindowStartingWith("##Combo"); }));
    editor.click(editor.ui().item("Menu/Create Object").centre());
    ASSERT_TRUE(editor.waitFor([](const UiSnapshot& s) { return s.item("Menu/Primitives").valid(); }));
    editor.moveTo(editor.ui().item("Menu/Primitives").centre());
    ASSERT_TRUE(editor.waitFor([](const UiSnapshot& s) { return s.item("Menu/Cube").valid(); }));
    const ScreenRect cubeEntry = editor.ui().item("Menu/Cube");
    // Along the submenu's row first, so the pointer does not cross the entries below.
    editor.moveTo(ImVec2(float(cubeEntry.x + 4), cubeEntry.centre().y));
    editor.click(cubeEntry.centre());
    ASSERT_TRUE(editor.waitFor([](const UiSnapshot& s) { return s.value("selection") == "Cube"; }))
        << describe(editor.ui());
    ui = editor.waitFrames(4);
    const NorvaEditorTest::Image created = editor.screenshotNamed("x-new-cube");
    EXPECT_LT(countColour(created, ui.window("Scene"), Colour{1.0f, 0.0f, 1.0f}, 0.2f), 40)
        << "no magenta in the scene view";
}
