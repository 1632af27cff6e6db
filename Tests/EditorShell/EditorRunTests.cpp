#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include <FreeImage.h>
#include <platform/Process.h>

#include "ProgramFolder.h"
#include "Shell/ProjectSelector.h"

namespace fs = std::filesystem;

TEST(EditorRun, ClosingTheSelectorEndsWithZeroAfterItWasShownOnItsSecondFrame)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs an X server";
    // The Editor in a program folder of its own: its log and layout stay there.
    const TestSupport::ProgramFolder editor(fs::path(NORVA_EDITOR_PROGRAM).parent_path().string(), "NorvaEditor");
    const fs::path folder = fs::temp_directory_path() / ("norva-editor-close-" + std::to_string(getpid()));
    fs::create_directories(folder);
    platform::ProcessOptions options;
    options.outputFile = (folder / "output.txt").string();
    options.timeout = std::chrono::seconds(120);
    options.environment = {"APPDATA=" + folder.string(), "NORVA_EDITOR_QUIT_FRAMES=4"};
    const platform::ProcessResult result = platform::runProcess(editor.program, {"/d"}, options);
    std::ifstream in(options.outputFile);
    std::stringstream text;
    text << in.rdbuf();
    const std::string output = text.str();
    fs::remove_all(folder);
    EXPECT_EQ(result.exitCode, 0) << output;
    const std::size_t loaded = output.find("Project selector: loaded 0 recent projects");
    const std::size_t shown = output.find("Project selector: shown");
    const std::size_t closing = output.find("Project selector: closing after 4 frames");
    ASSERT_NE(loaded, std::string::npos) << output;
    ASSERT_NE(shown, std::string::npos) << output;
    ASSERT_NE(closing, std::string::npos) << output;
    EXPECT_LT(loaded, shown);
    EXPECT_LT(shown, closing);
    EXPECT_EQ(output.find("Project opened"), std::string::npos);
}

// A file where the Editor's application-data folder goes: opening a project
// logs the failed save of the recent-projects list and the Editor goes on
// into the main window and ends with 0.
TEST(EditorRun, UnusableApplicationDataFolderLogsTheFailedSaveAndGoesOn)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs an X server";
    const TestSupport::ProgramFolder editor(fs::path(NORVA_EDITOR_PROGRAM).parent_path().string(), "NorvaEditor");
    const fs::path folder = fs::temp_directory_path() / ("norva-editor-blocked-" + std::to_string(getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder / "config");
    std::ofstream(folder / "config" / "NorvaEngine") << "a file, not a folder";
    fs::create_directories(folder / "Game" / "Assets");
    const std::string project = (folder / "Game").string() + "/";
    platform::ProcessOptions options;
    options.outputFile = (folder / "output.txt").string();
    options.timeout = std::chrono::seconds(180);
    options.workingDir = folder.string();
    options.environment = {"APPDATA=" + (folder / "config").string(), "NORVA_EDITOR_OPEN_PROJECT=" + project,
                           "NORVA_EDITOR_FRAMES=3", "NORVA_EDITOR_QUIT=1"};
    const platform::ProcessResult result = platform::runProcess(editor.program, {"/d"}, options);
    std::ifstream in(options.outputFile);
    std::stringstream text;
    text << in.rdbuf();
    const std::string output = text.str();
    fs::remove_all(folder);
    EXPECT_EQ(result.exitCode, 0) << output;
    EXPECT_NE(output.find("Couldn't save projects list: "), std::string::npos) << output;
    EXPECT_NE(output.find("Project opened: " + project), std::string::npos) << output;
    EXPECT_NE(output.find("Editor: closing after 5 frames"), std::string::npos) << output;
}

namespace
{
    // Counts of the pixels of a PNG that match each test, and the share of its most common colour.
    struct PictureFacts
    {
        bool loaded = false;
        int red = 0, blue = 0, green = 0;
        double commonestShare = 1.0;
    };

    // The share of the pixels in the rectangle (top-left origin) that are a dark panel grey (35..50 on every channel).
    double panelGreyShare(const fs::path& path, int left, int top, int right, int bottom)
    {
        FIBITMAP* file = FreeImage_Load(FIF_PNG, path.string().c_str(), 0);
        if (!file)
            return 0.0;
        FIBITMAP* bitmap = FreeImage_ConvertTo32Bits(file);
        FreeImage_Unload(file);
        const int height = int(FreeImage_GetHeight(bitmap));
        int grey = 0, all = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x)
            {
                RGBQUAD c;
                if (!FreeImage_GetPixelColor(bitmap, unsigned(x), unsigned(height - 1 - y), &c))
                    continue;
                ++all;
                grey += c.rgbRed >= 35 && c.rgbRed <= 50 && c.rgbGreen >= 35 && c.rgbGreen <= 50 && c.rgbBlue >= 35 &&
                        c.rgbBlue <= 50;
            }
        FreeImage_Unload(bitmap);
        return all ? double(grey) / double(all) : 0.0;
    }

    PictureFacts examinePicture(const fs::path& path)
    {
        PictureFacts facts;
        FIBITMAP* file = FreeImage_Load(FIF_PNG, path.string().c_str(), 0);
        if (!file)
            return facts;
        FIBITMAP* bitmap = FreeImage_ConvertTo32Bits(file);
        FreeImage_Unload(file);
        const unsigned width = FreeImage_GetWidth(bitmap), height = FreeImage_GetHeight(bitmap);
        std::map<std::uint32_t, int> colours;
        for (unsigned y = 0; y < height; ++y)
            for (unsigned x = 0; x < width; ++x)
            {
                RGBQUAD c;
                FreeImage_GetPixelColor(bitmap, x, y, &c);
                const int r = c.rgbRed, g = c.rgbGreen, b = c.rgbBlue;
                ++colours[std::uint32_t(r << 16 | g << 8 | b)];
                // The lit, tone-mapped sample's red plastic, blue matte and green rubber.
                facts.red += r >= g + 25 && r >= b + 5;
                facts.blue += b > r + 50 && b > g + 25;
                facts.green += g > r + 30 && g > b + 10;
            }
        FreeImage_Unload(bitmap);
        int commonest = 0;
        for (const auto& [colour, count] : colours)
            commonest = std::max(commonest, count);
        facts.loaded = width > 0 && height > 0;
        facts.commonestShare = facts.loaded ? double(commonest) / double(width * height) : 1.0;
        return facts;
    }
}

// The run command's way in: the Editor opens the bundled sample from the
// selector's list (listed first, the other entry kept) and its scene view
// shows the sample scene: the red cube, the blue cylinder and the green torus;
// the interface around it is drawn as well (after the selector's run).
TEST(EditorRun, OpenedOnTheSampleTheSceneViewShowsTheSampleScene)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs an X server";
    // The Editor in a program folder of its own: its log and layout stay there.
    const TestSupport::ProgramFolder editor(fs::path(NORVA_EDITOR_PROGRAM).parent_path().string(), "NorvaEditor");
    const fs::path folder = fs::temp_directory_path() / ("norva-editor-sample-" + std::to_string(getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder / "Other" / "Assets");
    fs::copy(fs::path(NORVA_TEST_SOURCE_DIR) / "Samples" / "Showcase", folder / "Showcase", fs::copy_options::recursive);
    const std::string sample = (folder / "Showcase").string() + "/";
    const std::string other = (folder / "Other").string() + "/";
    ::setenv("APPDATA", folder.string().c_str(), 1);
    {
        GX::ProjectSelector list;
        GX::SProject entry;
        entry.name = "Other";
        entry.path = other;
        entry.projectVersion = "1.0";
        list.recentProjects.projects.push_back(entry);
        list.saveProjectList();
    }

    const fs::path shots = fs::current_path();
    platform::ProcessOptions options;
    options.outputFile = (folder / "output.txt").string();
    options.timeout = std::chrono::seconds(240);
    options.environment = {"APPDATA=" + folder.string(),
                           "NORVA_EDITOR_OPEN_PROJECT=" + sample,
                           "NORVA_EDITOR_SCREENSHOT=" + (shots / "editor-sample-window.png").string(),
                           "NORVA_EDITOR_SCENE_SCREENSHOT=" + (shots / "editor-sample-scene.png").string(),
                           "NORVA_EDITOR_FRAMES=30",
                           "NORVA_EDITOR_QUIT=1"};
    fs::remove(shots / "editor-sample-scene.png");
    const platform::ProcessResult result = platform::runProcess(editor.program, {"/d"}, options);
    std::ifstream in(options.outputFile);
    std::stringstream text;
    text << in.rdbuf();
    const std::string output = text.str();
    EXPECT_EQ(result.exitCode, 0) << output;
    EXPECT_NE(output.find("Project opened: " + sample), std::string::npos) << output;
    EXPECT_NE(output.find("Opening scene: Scenes/Showcase.scene"), std::string::npos) << output;
    EXPECT_NE(output.find("Scene after scene load: enabled=1, active=1, target=1, cameraResources=1, renderables=8"),
              std::string::npos)
        << output;

    GX::ProjectSelector list;
    list.loadProjectList();
    ::unsetenv("APPDATA");
    ASSERT_EQ(list.recentProjects.projects.size(), 2u);
    EXPECT_EQ(list.recentProjects.projects[0].path, sample);
    EXPECT_EQ(list.recentProjects.projects[1].path, other);

    const PictureFacts scene = examinePicture(shots / "editor-sample-scene.png");
    ASSERT_TRUE(scene.loaded) << output;
    EXPECT_LT(scene.commonestShare, 0.6) << "more than a clear colour";
    EXPECT_GT(scene.red, 1500) << "the red cube";
    EXPECT_GT(scene.blue, 1000) << "the blue cylinder";
    EXPECT_GT(scene.green, 400) << "the green torus";
    // The window's interface is drawn too: below its nodes the hierarchy panel is its plain background.
    EXPECT_GT(panelGreyShare(shots / "editor-sample-window.png", 850, 340, 1020, 420), 0.95);
    fs::remove_all(folder);
}
