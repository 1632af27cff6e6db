// The real Editor on a copy of the Showcase sample under an X server of its
// own (1600 x 1000), driven through the X server's pointer and keys as a
// person drives it; checked on the X server's screen and the Editor's
// interface report. The screenshots stay in <temp>/norva-editor-x-shots/.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <chrono>
#include <filesystem>
#include <sstream>
#include <thread>

#include "XSession.h"

namespace fs = std::filesystem;

using testsupport::EditorSession;
using testsupport::ScreenRect;
using testsupport::around;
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
        testsupport::eachPixel(image, rect, [&](const ImVec4& c) {
            sum.r += c.x;
            sum.g += c.y;
            sum.b += c.z;
            ++count;
        });
        if (count)
            sum = Colour{sum.r / float(count), sum.g / float(count), sum.b / float(count)};
        return sum;
    }

    // Pixels of the rectangle within `tolerance` (0..1 per channel) of the colour.
    int countColour(const NorvaEditorTest::Image& image, const ScreenRect& rect, Colour colour, float tolerance)
    {
        return testsupport::countPixels(image, rect, [&](const ImVec4& c) {
            return std::fabs(c.x - colour.r) <= tolerance && std::fabs(c.y - colour.g) <= tolerance &&
                   std::fabs(c.z - colour.b) <= tolerance;
        });
    }

    // Pixels of the rectangle that are a saturated red, green or blue (the gizmo's arrows).
    int countAxisColours(const NorvaEditorTest::Image& image, const ScreenRect& rect)
    {
        return testsupport::countPixels(image, rect, [](const ImVec4& c) {
            return std::max({c.x, c.y, c.z}) > 0.6f && std::min({c.x, c.y, c.z}) < 0.25f;
        });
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

namespace
{
    // The Editor with every frame slowed down on purpose: input comes while a frame is drawn.
    class SlowFramesThroughX : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            if (!editor.open(NORVA_EDITOR_PROGRAM, std::string(NORVA_TEST_SOURCE_DIR) + "/Samples/Showcase",
                             {"NORVA_EDITOR_FRAME_DELAY_MS=300"}))
            {
                if (editor.error().find("not installed") != std::string::npos)
                    GTEST_SKIP() << editor.error();
                FAIL() << editor.error();
            }
        }

        // The selection's position Y once the report shows it (NaN when there is none).
        float positionY(const UiSnapshot& s) const
        {
            const std::vector<float> p = parseVector(s.value("position"));
            return p.size() == 3 ? p[1] : std::nanf("");
        }

        // Ctrl+click into Position Y, the text typed, Return tapped within a few milliseconds.
        void typeIntoPositionY(const std::string& text)
        {
            const ScreenRect field = editor.ui().item("Inspector/Position/Y");
            ASSERT_TRUE(field.valid()) << describe(editor.ui());
            editor.ctrlClick(field.centre());
            editor.type(text);
            editor.tap("Return");
        }

        EditorSession editor;
    };

    int toasts(const UiSnapshot& s)
    {
        int count = 0;
        for (const auto& window : s.windows)
            count += window.first.rfind("##toastMsg_", 0) == 0 && window.first != "##toastMsg_0";
        return count;
    }
}

// With frames of 0.3 s and more, keys pressed and released within one frame
// still act, each once: Return ends the typing into Position Y, Ctrl+Z undoes
// one step, Ctrl+S saves once.
TEST_F(SlowFramesThroughX, KeysTappedWithinOneFrameActEachOnce)
{
    UiSnapshot ui = editor.waitFrames(3);
    editor.click(ui.item("Hierarchy/Cube").centre());
    ASSERT_TRUE(editor.waitFor([](const UiSnapshot& s) {
        return s.value("selection") == "Cube" && s.item("Inspector/Position/Y").valid();
    })) << describe(editor.ui());
    ASSERT_NEAR(positionY(editor.ui()), 0.75f, 1e-4f);

    typeIntoPositionY("3");
    EXPECT_TRUE(editor.waitFor([&](const UiSnapshot& s) { return std::fabs(positionY(s) - 3.0f) < 1e-4f; }))
        << "Return tapped within a frame applies the value: " << describe(editor.ui());
    typeIntoPositionY("5");
    ASSERT_TRUE(editor.waitFor([&](const UiSnapshot& s) { return std::fabs(positionY(s) - 5.0f) < 1e-4f; }))
        << describe(editor.ui());
    editor.screenshotNamed("x-slow-typed");

    const ScreenRect scene = editor.ui().window("Scene");
    editor.moveTo(ImVec2(float(scene.x + 40), float(scene.y + 80)));
    editor.tap("ctrl+z");
    EXPECT_TRUE(editor.waitFor([&](const UiSnapshot& s) { return std::fabs(positionY(s) - 3.0f) < 1e-4f; }))
        << describe(editor.ui());
    ui = editor.waitFrames(4);
    EXPECT_NEAR(positionY(ui), 3.0f, 1e-4f) << "one step undone, not two";

    ASSERT_NE(ui.value("title").find(" *"), std::string::npos) << ui.value("title");
    const fs::path file = editor.projectFolder() / "Assets" / "Scenes" / "Showcase.scene";
    const auto before = fs::last_write_time(file);
    editor.tap("ctrl+s");
    EXPECT_TRUE(editor.waitFor([](const UiSnapshot& s) { return s.value("title").find(" *") == std::string::npos; }))
        << "saved: " << editor.ui().value("title");
    EXPECT_NE(fs::last_write_time(file), before);
    ui = editor.waitFrames(4);
    EXPECT_EQ(toasts(ui), 1) << "one save, one toast: " << describe(ui);
    editor.screenshotNamed("x-slow-saved");
    EXPECT_TRUE(editor.programRunning()) << editor.output();
}

// An Editor left alone rests: no frame is drawn for seconds. A pointer move
// draws again, a tooltip still shows after its delay; play mode and a playing
// particle system draw on without input.
TEST_F(EditorThroughX, AnIdleEditorRestsWhilePlayModeAndAParticlePreviewDrawOn)
{
    const auto resting = [](const UiSnapshot& s) { return s.value("resting") == "1"; };
    const auto framesWithoutInput = [&](int ms) {
        const long long first = editor.ui().frame;
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        return editor.ui().frame - first;
    };
    ASSERT_TRUE(editor.waitFor(resting)) << describe(editor.ui());
    EXPECT_EQ(framesWithoutInput(3000), 0) << "no frame while nothing changes";
    const ScreenRect row = editor.ui().item("Hierarchy/Sphere");
    const long long before = editor.ui().frame;
    editor.moveTo(row.centre());
    EXPECT_GT(editor.ui().frame, before) << "the pointer wakes it";
    EXPECT_TRUE(editor.waitFor(resting));

    // The pointer left on a toolbar button: its tip shows after half a second though nothing else moves.
    const ScreenRect tool = editor.ui().item("Menu/Transform space: Local");
    ASSERT_TRUE(tool.valid()) << describe(editor.ui());
    editor.moveTo(tool.centre());
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    EXPECT_TRUE(editor.ui().hasWindowStartingWith("##Tooltip")) << describe(editor.ui());
    EXPECT_TRUE(editor.waitFor(resting));

    // Play: every frame is drawn until Shift+F5 ends it.
    const ScreenRect scene = editor.ui().window("Scene");
    editor.moveTo(ImVec2(float(scene.x + 40), float(scene.y + 80)));
    editor.key("F5");
    editor.waitFrames(10);
    ASSERT_TRUE(editor.waitFor([](const UiSnapshot& s) { return s.item("Tab/Game").valid(); })) << describe(editor.ui());
    editor.click(editor.ui().item("Tab/Game").centre());
    ASSERT_TRUE(editor.waitFor([](const UiSnapshot& s) { return s.window("Game").valid(); }, std::chrono::seconds(60)))
        << editor.output();
    EXPECT_GT(framesWithoutInput(2000), 3) << "play mode draws on";
    editor.key("shift+F5");
    ASSERT_TRUE(editor.waitFor([](const UiSnapshot& s) { return !s.window("Game").valid(); }, std::chrono::seconds(60)));
    EXPECT_TRUE(editor.waitFor(resting)) << describe(editor.ui());

    // A particle system with an emitter, playing in the scene view, keeps it drawing.
    ASSERT_TRUE(editor.choose({"Create Object", "Effects"}));
    ASSERT_TRUE(editor.waitFor([](const UiSnapshot& s) { return s.item("Menu/Particle System").valid(); }));
    const ScreenRect entry = editor.ui().item("Menu/Particle System");
    editor.moveTo(ImVec2(float(entry.x + 4), entry.centre().y));
    editor.click(entry.centre());
    ASSERT_TRUE(editor.waitFor([](const UiSnapshot& s) {
        return s.value("selection") == "Particle System" && s.item("Inspector/Emitters/button").valid();
    })) << describe(editor.ui());
    editor.click(editor.waitFrames(3).item("Inspector/Emitters/button").centre());
    // The emitter's rows follow (its first, "0", and its material; the rest lie below the panel's edge).
    ASSERT_TRUE(editor.waitFor([](const UiSnapshot& s) { return s.item("Inspector/0").valid(); }))
        << describe(editor.ui());
    // The row's button, right of its label.
    const ScreenRect play = editor.waitFrames(3).item("Inspector/Play");
    ASSERT_TRUE(play.valid()) << describe(editor.ui());
    editor.click(ImVec2(float(play.x + play.width) + 40.0f, play.centre().y));
    editor.moveTo(ImVec2(float(scene.x + 40), float(scene.y + 80)));
    editor.waitFrames(6);
    editor.screenshotNamed("x-idle-particles");
    EXPECT_GT(framesWithoutInput(2000), 3) << "the particles move on" << editor.output();
    editor.screenshotNamed("x-idle-particles-later");
    EXPECT_TRUE(editor.programRunning()) << editor.output();
}
