// The tool windows in the real Editor on a copy of the Showcase sample under
// an X server of its own, driven through the X server's pointer and keys:
// the console colouring the compiler's lines, the lighting and navigation
// panels editing and building, and the game panel during play. The
// screenshots stay in <temp>/norva-editor-x-shots/.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "XSession.h"

namespace fs = std::filesystem;
using testsupport::EditorSession;
using testsupport::ScreenRect;
using testsupport::UiSnapshot;

namespace
{
    // Pixels of the rectangle that are a saturated red (the console's error lines).
    int redPixels(const NorvaEditorTest::Image& image, const ScreenRect& rect)
    {
        return testsupport::countPixels(image, rect,
                                        [](const ImVec4& c) { return c.x > 0.8f && c.y < 0.2f && c.z < 0.2f; });
    }

    // How much bluer than red the rectangle is on average (the sample's sky is blue, its floor warm).
    float blueness(const NorvaEditorTest::Image& image, const ScreenRect& rect)
    {
        double sum = 0;
        int count = 0;
        testsupport::eachPixel(image, rect, [&](const ImVec4& c) {
            sum += c.z - c.x;
            ++count;
        });
        return count ? float(sum / count) : 0.0f;
    }

    // Pixels clearly bluer and greener than red, as the navigation overlay's tint leaves the floor.
    int tinted(const NorvaEditorTest::Image& image, const ScreenRect& rect)
    {
        return testsupport::countPixels(image, rect,
                                        [](const ImVec4& c) { return c.z - c.x > 0.3f && c.y - c.x > 0.15f; });
    }

    // Distinct colours in the rectangle (a rendered picture has many, a flat panel few).
    int distinctColours(const NorvaEditorTest::Image& image, const ScreenRect& rect)
    {
        std::vector<std::uint32_t> seen;
        for (int y = std::max(rect.y, 0); y < std::min(rect.y + rect.height, int(image.height)); y += 2)
            for (int x = std::max(rect.x, 0); x < std::min(rect.x + rect.width, int(image.width)); x += 2)
            {
                const std::uint8_t* p = &image.rgba[(std::size_t(y) * image.width + std::size_t(x)) * 4];
                seen.push_back(std::uint32_t(p[0]) << 16 | std::uint32_t(p[1]) << 8 | p[2]);
            }
        std::sort(seen.begin(), seen.end());
        return int(std::unique(seen.begin(), seen.end()) - seen.begin());
    }

    class ToolWindowsThroughX : public ::testing::Test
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

        // Clicks the marked item once it is reported.
        void clickItem(const std::string& name)
        {
            ASSERT_TRUE(editor.waitFor([&](const UiSnapshot& s) { return s.item(name).valid(); })) << name;
            editor.click(editor.ui().item(name).centre());
        }

        // The Lighting tab's "Bake lighting": the panel is taller than its place, so the wheel (X button 5) over
        // it scrolls to the button first.
        void clickBakeLighting()
        {
            clickItem("Tab/Lighting");
            ASSERT_TRUE(editor.waitFor([](const UiSnapshot& s) { return s.item("Lighting/Bake lighting").valid(); }));
            UiSnapshot shown = editor.waitFrames(3);
            const ScreenRect panel = shown.window("Lighting");
            for (int i = 0; i < 12 && shown.item("Lighting/Bake lighting").y + 20 > panel.y + panel.height; ++i)
            {
                editor.click(ImVec2(float(panel.x + panel.width / 2), float(panel.y + panel.height / 2)), 5);
                shown = editor.waitFrames(2);
            }
            clickItem("Lighting/Bake lighting");
        }

        // Opens the list of the inspector row's combo (it fills the row's right half) and clicks its entry (from
        // 0) of `entries`.
        void pickInInspectorList(const std::string& row, int entry, int entries)
        {
            const UiSnapshot ui = editor.waitFrames(2);
            const ScreenRect inspector = ui.window("Inspector");
            editor.click(ImVec2(float(inspector.x + inspector.width) - 40.0f, ui.item("Inspector/" + row).centre().y));
            const ScreenRect list = editor.comboList();
            ASSERT_TRUE(list.valid()) << "the " << row << " list opens";
            const float line = (float(list.height) - 16.0f) / float(entries);
            editor.click(ImVec2(list.centre().x, float(list.y) + 8.0f + line * (float(entry) + 0.5f)));
        }

        EditorSession editor;
    };
}

TEST_F(ToolWindowsThroughX, ConsoleLightingNavigationAndGamePanelsThroughThePointer)
{
    // A script with an undeclared name, compiled from the console's toolbar.
    const fs::path script = editor.projectFolder() / "Assets" / "Broken.cs";
    std::ofstream(script) << "using NorvaEngine;\npublic class Broken : MonoBehaviour\n{\n"
                             "    void Start() { int x = undeclaredName; }\n}\n";
    editor.waitFrames(3);
    clickItem("Console/##compile_scripts");
    ASSERT_TRUE(editor.waitFor([](const UiSnapshot& s) { return s.item("Console/##console_errors").valid(); },
                               std::chrono::seconds(60)));
    ASSERT_TRUE(editor.waitForOutput("C# compilation failed", std::chrono::seconds(90))) << editor.output();
    UiSnapshot ui = editor.waitFrames(4);
    const ScreenRect console = ui.window("Console");
    ASSERT_TRUE(console.valid());
    NorvaEditorTest::Image shot = editor.screenshotNamed("toolwin-console");
    EXPECT_GT(redPixels(shot, console), 40) << "the compiler's error line is red";

    // The lighting panel: fog on through its check box is one step (the title shows the change).
    clickItem("Tab/Lighting");
    ASSERT_TRUE(editor.waitFor([](const UiSnapshot& s) { return s.item("Lighting/Enable fog").valid(); }));
    ui = editor.waitFrames(2);
    const ScreenRect fog = ui.item("Lighting/Enable fog");
    editor.click(ImVec2(float(fog.x + 10), fog.centre().y));
    EXPECT_TRUE(editor.waitFor([](const UiSnapshot& s) { return s.item("Lighting/Fog color").valid() ||
                                                              !s.item("Lighting/Fog start distance").valid(); }));
    ui = editor.waitFrames(3);
    editor.screenshotNamed("toolwin-lighting");
    EXPECT_NE(ui.value("title").find(" *"), std::string::npos) << ui.value("title");

    // The navigation panel builds the scene's mesh; the file is listed.
    clickItem("Tab/Navigation");
    ASSERT_TRUE(editor.waitFor([](const UiSnapshot& s) { return s.item("Navigation/Build NavMesh").valid(); }));
    editor.waitFrames(2);
    editor.screenshotNamed("toolwin-navigation");
    clickItem("Navigation/Build NavMesh");
    // The sample has no "Navigation static" object: the build runs and says so.
    EXPECT_TRUE(editor.waitForOutput("[NavMesh] input data is empty", std::chrono::seconds(60))) << editor.output();

    // Play: the game panel shows the camera's picture; F5 keeps play, Shift+F5 ends it.
    editor.moveTo(ImVec2(float(ui.window("Scene").x + 40), float(ui.window("Scene").y + 80)));
    fs::remove(script);
    editor.key("F5");
    editor.waitFrames(10);
    clickItem("Tab/Game");
    ASSERT_TRUE(editor.waitFor([](const UiSnapshot& s) { return s.window("Game").valid(); }, std::chrono::seconds(60)))
        << editor.output();
    ui = editor.waitFrames(8);
    shot = editor.screenshotNamed("toolwin-game");
    const ScreenRect game = ui.window("Game");
    EXPECT_GT(distinctColours(shot, ScreenRect{game.x + 4, game.y + 26, game.width - 8, game.height - 30}), 40)
        << "the camera's picture fills the panel";
    const int band = game.height / 6;
    EXPECT_GT(blueness(shot, ScreenRect{game.x + 4, game.y + 26, game.width - 8, band}),
              blueness(shot, ScreenRect{game.x + 4, game.y + game.height - band - 4, game.width - 8, band}) + 0.1f)
        << "upright: the sky at the top";
    editor.key("F5");
    ui = editor.waitFrames(4);
    EXPECT_TRUE(ui.window("Game").valid()) << "F5 alone keeps play";
    editor.key("shift+F5");
    EXPECT_TRUE(editor.waitFor([](const UiSnapshot& s) { return !s.window("Game").valid(); },
                               std::chrono::seconds(60)))
        << "leaving play closes the panel";
}

// "Bake lighting" runs the baker on the open scene after the frame, with its own progress window, and the
// outcome reaches the log; the Editor draws on afterwards.
TEST_F(ToolWindowsThroughX, BakeLightingRunsTheBakerAndTheEditorGoesOn)
{
    editor.waitFrames(3);
    clickBakeLighting();
    const bool started = editor.waitForOutput("Lighting bake report", std::chrono::seconds(60));
    editor.screenshotNamed("toolwin-bake");
    ASSERT_TRUE(started) << editor.output();
    const bool ended = editor.waitForOutput("Lighting bake completed.", std::chrono::seconds(240)) ||
                       editor.output().find("Lighting bake failed: ") != std::string::npos;
    EXPECT_TRUE(ended) << editor.output();
    const UiSnapshot ui = editor.waitFrames(3);
    editor.screenshotNamed("toolwin-after-bake");
    EXPECT_TRUE(ui.item("Lighting/Bake lighting").valid());
}

// Bake after bake, the Sun's render mode changed through its inspector row before each: fifty bakes in a row,
// each with its progress window on the screen, each baking the mode just chosen (its report's light line says
// so); no X error reaches the log and the Editor draws on.
TEST_F(ToolWindowsThroughX, FiftyBakesInARowWithTheSunsRenderModeChangedBeforeEach)
{
    editor.waitFrames(3);
    const auto count = [](const std::string& text, const std::string& part) {
        int n = 0;
        for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
            ++n;
        return n;
    };
    const std::vector<std::string> modes = {"Realtime", "Mixed", "Baked"};
    for (int bake = 1; bake <= 50; ++bake)
    {
        SCOPED_TRACE("bake " + std::to_string(bake));
        // The Sun in the inspector, its "Render mode" list opened and the next mode picked.
        clickItem("Tab/Inspector");
        if (!editor.waitFor([](const UiSnapshot& s) { return s.item("Inspector/Render mode").valid(); },
                            std::chrono::seconds(5)))
        {
            clickItem("Hierarchy/Sun");
            ASSERT_TRUE(editor.waitFor([](const UiSnapshot& s) { return s.item("Inspector/Render mode").valid(); }))
                << editor.output();
        }
        const int mode = bake % 3;
        pickInInspectorList("Render mode", mode, int(modes.size()));
        ASSERT_TRUE(editor.waitFor([](const UiSnapshot& s) { return !s.hasWindowStartingWith("##Combo"); }));

        clickBakeLighting();
        ASSERT_TRUE(editor.waitFor(
            [&](const UiSnapshot&) { return count(editor.output(), "Lighting bake completed.") == bake; },
            std::chrono::seconds(120)))
            << editor.output();

        // The bake's report names the mode it baked the Sun with.
        const std::string output = editor.output();
        const std::string marker = "Lighting bake report: ";
        const std::size_t at = output.rfind(marker);
        ASSERT_NE(at, std::string::npos);
        const std::string report = output.substr(at + marker.size(), output.find('\n', at) - at - marker.size());
        std::ifstream in(report);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_NE(text.find("light\tSun\ttype=2\tmode=" + std::to_string(mode) + "\t"), std::string::npos)
            << modes[std::size_t(mode)] << " in " << report;
        ASSERT_TRUE(editor.programRunning()) << editor.output();
    }
    editor.screenshotNamed("toolwin-fifty-bakes");
    const std::string output = editor.output();
    EXPECT_EQ(output.find("X Error"), std::string::npos) << output;
    EXPECT_EQ(output.find("X error"), std::string::npos) << output;
    EXPECT_EQ(output.find("Lighting bake failed"), std::string::npos) << output;
    EXPECT_EQ(count(output, "Lighting bake completed."), 50);
    EXPECT_TRUE(editor.waitFrames(3).item("Lighting/Bake lighting").valid()) << "the Editor draws on";
}

// The sample as it comes (nothing static), then its Ground made "Lighting static" through the Inspector's Static
// row with the Sun still Realtime, then the Sun made Mixed: the first two bakes log why they baked nothing, each
// before its "Lighting bake completed.", the third bakes the Ground's lightmap and warns of nothing.
TEST_F(ToolWindowsThroughX, BakesThatBakeNothingSayWhyInTheLog)
{
    editor.waitFrames(3);
    const std::string completed = "Lighting bake completed.";
    const std::string noStatic = "Nothing was baked: no static objects";
    const std::string noLight = "Nothing was baked: no light with a Mixed or Baked render mode";
    // Bakes once more; the output from the end of the bake before to this one's completion line.
    std::size_t from = 0;
    auto bake = [&](int number) {
        clickBakeLighting();
        std::size_t end = std::string::npos;
        const bool ended = editor.waitFor(
            [&](const UiSnapshot&) {
                end = editor.output().find(completed, from);
                return end != std::string::npos;
            },
            std::chrono::seconds(120));
        EXPECT_TRUE(ended) << "bake " << number << ": " << editor.output();
        const std::string output = editor.output();
        const std::string part = ended ? output.substr(from, end - from) : std::string();
        from = ended ? end + completed.size() : output.size();
        return part;
    };

    std::string part = bake(1);
    EXPECT_NE(part.find(noStatic), std::string::npos) << part;
    EXPECT_EQ(part.find(noLight), std::string::npos) << part;

    // The Inspector's tab shares its place with the Lighting tab the bake was started from.
    clickItem("Hierarchy/Ground");
    ASSERT_TRUE(editor.waitFor([](const UiSnapshot& s) { return s.value("selection") == "Ground"; }));
    clickItem("Tab/Inspector");
    ASSERT_TRUE(editor.waitFor([](const UiSnapshot& s) { return s.item("Inspector/Static").valid(); }))
        << editor.output();
    // "All", "Lighting static", "Navigation static", ...: the second entry of five.
    pickInInspectorList("Static", 1, 5);
    editor.waitFrames(3);
    part = bake(2);
    EXPECT_NE(part.find(noLight), std::string::npos) << part;
    EXPECT_EQ(part.find(noStatic), std::string::npos) << part;

    clickItem("Hierarchy/Sun");
    clickItem("Tab/Inspector");
    ASSERT_TRUE(editor.waitFor([](const UiSnapshot& s) { return s.item("Inspector/Render mode").valid(); }))
        << editor.output();
    // "Realtime", "Mixed", "Baked".
    pickInInspectorList("Render mode", 1, 3);
    ASSERT_TRUE(editor.waitFor([](const UiSnapshot& s) { return !s.hasWindowStartingWith("##Combo"); }));
    part = bake(3);
    EXPECT_EQ(part.find("Nothing was baked"), std::string::npos) << part;
    EXPECT_TRUE(fs::exists(editor.projectFolder() / "Assets/Scenes/Showcase/Lightmaps/Showcase/Ground_0.lightmap.png"));
    editor.screenshotNamed("toolwin-bakes-that-say-why");
}

// "Ground" made "Navigation static" through the Inspector's Static row, then "Build NavMesh" writes the
// scene's ".navmesh" with the progress window, and the panel draws on.
TEST_F(ToolWindowsThroughX, BuildNavMeshOverANavigationStaticGround)
{
    editor.waitFrames(3);
    clickItem("Hierarchy/Ground");
    ASSERT_TRUE(editor.waitFor([](const UiSnapshot& s) { return s.value("selection") == "Ground"; }));
    ASSERT_TRUE(editor.waitFor([](const UiSnapshot& s) { return s.item("Inspector/Static").valid(); }))
        << editor.output();
    // "All", "Lighting static", "Navigation static", ...: the third entry of five.
    pickInInspectorList("Static", 2, 5);
    UiSnapshot ui = editor.waitFrames(3);
    editor.screenshotNamed("toolwin-static");

    clickItem("Tab/Navigation");
    ASSERT_TRUE(editor.waitFor([](const UiSnapshot& s) { return s.item("Navigation/Build NavMesh").valid(); }));
    editor.waitFrames(2);
    clickItem("Navigation/Build NavMesh");
    const fs::path navmesh = editor.projectFolder() / "Assets/Scenes/Showcase/Showcase.navmesh";
    bool built = false;
    for (int i = 0; i < 200 && !built; ++i)
    {
        editor.waitFrames(1);
        built = fs::exists(navmesh);
    }
    EXPECT_TRUE(built) << editor.output();
    ui = editor.waitFrames(3);
    const NorvaEditorTest::Image before = editor.screenshotNamed("toolwin-navmesh-built");

    // The scene view's "Toggle NavMesh" (the second of its toolbar's toggles, after the grid's) tints the mesh.
    const ScreenRect scene = ui.window("Scene");
    editor.click(ImVec2(float(scene.x) + 406.0f, float(scene.y) + 13.0f));
    editor.moveTo(ImVec2(float(scene.x) + 20.0f, float(scene.y) + 300.0f));
    editor.waitFrames(4);
    const NorvaEditorTest::Image after = editor.screenshotNamed("toolwin-navmesh-shown");
    const ScreenRect floor{scene.x, scene.y + scene.height / 2, scene.width, scene.height / 2};
    EXPECT_GT(tinted(after, floor), tinted(before, floor) + 2000) << "the mesh tinted (0, 0.66, 1, 0.5) over the floor";
}
