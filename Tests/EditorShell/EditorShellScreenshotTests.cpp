// The selector's pages, a toast with its icon and the folder dialog drawn on
// the GPU through the gfx Dear ImGui backend and read back.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include <gfx/gfx.h>
#include <imgui.h>

#include "Assets/Asset.h"
#include "Core/Engine.h"
#include "Core/Time.h"
#include "EditorUiHarness.h"
#include "Shell/FileDialog.h"
#include "Shell/MainWindow.h"
#include "Shell/ProjectSelector.h"
#include "Shell/Toast.h"

using NorvaEditorTest::Image;
using NorvaEditorTest::UiHarness;
namespace fs = std::filesystem;

namespace
{
    bool near(const ImVec4& a, const ImVec4& b, float tolerance = 4.0f / 255.0f)
    {
        return std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance &&
               std::fabs(a.z - b.z) <= tolerance;
    }

    // NORVA_EDITOR_DUMP=<prefix> writes the screenshots as PPM files for a look.
    void dump(const Image& shot, const char* name)
    {
        const char* prefix = std::getenv("NORVA_EDITOR_DUMP");
        if (!prefix)
            return;
        FILE* file = std::fopen((std::string(prefix) + name + ".ppm").c_str(), "wb");
        if (!file)
            return;
        std::fprintf(file, "P6\n%u %u\n255\n", shot.width, shot.height);
        for (std::size_t i = 0; i < shot.rgba.size(); i += 4)
            std::fwrite(&shot.rgba[i], 1, 3, file);
        std::fclose(file);
    }

    class ShellScreens : public ::testing::Test
    {
    protected:
        fs::path base = fs::temp_directory_path() / ("norva-shell-shot-" + std::to_string(getpid()));

        void SetUp() override
        {
            fs::remove_all(base);
            fs::create_directories(base / "appdata");
            fs::create_directories(base / "Library");
            setenv("APPDATA", (base / "appdata").c_str(), 1);
        }
        void TearDown() override
        {
            GX::Toast::reset();
            GX::Asset::unloadAll();
            GX::Engine::getSingleton()->libraryPath.clear();
            unsetenv("APPDATA");
            fs::remove_all(base);
        }
    };
}

TEST_F(ShellScreens, SelectorPagesPlaceTheirPartsAndColours)
{
    UiHarness ui(800, 465);
    std::string error;
    ASSERT_TRUE(ui.startGpu(error)) << error;
    GX::ProjectSelector selector;
    for (int i = 0; i < 2; ++i)
    {
        GX::SProject p;
        p.name = "Game " + std::to_string(i);
        p.path = "/work/Game" + std::to_string(i) + "/";
        selector.recentProjects.projects.push_back(p);
        selector.displayList.emplace_back(p.name, p.path);
    }
    selector.versionText = "version 1.2.3.4";
    auto draw = [&] { selector.onUI(); };
    ui.frames(2, draw);
    const Image list = ui.screenshot(draw);
    dump(list, "selector-list");
    ASSERT_EQ(list.width, 800u);
    const ImVec4 window(0.17f, 0.17f, 0.17f, 1.0f), frame(0.13f, 0.13f, 0.13f, 1.0f), button(0.3f, 0.3f, 0.3f, 1.0f);
    EXPECT_TRUE(near(list.at(400, 60), window));
    // The list from y = 70, the "Remove" button of the first row 70 px from the right, 13 px down.
    EXPECT_TRUE(near(list.at(400, 300), frame));
    EXPECT_TRUE(near(list.at(800 - 70 + 2, 70 + 13 + 2), button));
    // "Exit" at (width - 80, height - 26).
    EXPECT_TRUE(near(list.at(800 - 80 + 3, 465 - 26 + 3), button));

    // A click on "NEW" at (width - 120, 28): the frame of the press already shows the form.
    ui.moveMouse(ImVec2(800 - 110, 35));
    ui.frame(draw);
    ui.pressButton();
    const Image form = ui.screenshot(draw);
    EXPECT_EQ(selector.page, 1);
    dump(form, "selector-new");
    // The name field at (half - 100, 140), 200 wide; "Back" at (half - 100, 225), 80 x 20.
    EXPECT_TRUE(near(form.at(400 - 100 + 100, 140 + 2), frame));
    EXPECT_TRUE(near(form.at(400 - 100 + 2, 225 + 2), button));
    EXPECT_TRUE(near(form.at(400 + 20 + 2, 225 + 2), button));
    EXPECT_TRUE(near(form.at(400, 300), window));
}

TEST_F(ShellScreens, ToastWarningIconIsUprightBeforeItsText)
{
    UiHarness ui(640, 400);
    std::string error;
    ASSERT_TRUE(ui.startGpu(error)) << error;
    GX::MainWindow::editorIconRoot = std::string(NORVA_TEST_BIN_DIR) + "/";
    GX::Engine::getSingleton()->libraryPath = (base / "Library").string() + "/";
    GX::Toast::init();
    GX::Toast::showMessage("Lightmaps are out of date", GX::Toast::iconWarning);
    auto draw = [&] { GX::Toast::update(400); };
    ui.frames(2, draw);
    const Image shot = ui.screenshot(draw);
    dump(shot, "toast");
    GX::MainWindow::editorIconRoot.clear();
    // The icon at the window's padding: (10 + 8, 400 - 42 + 8); the warning sign's
    // apex is at the top, so its upper rows hold fewer of its yellow pixels.
    const ImVec4 yellow(0xEB / 255.0f, 0xB1 / 255.0f, 0x41 / 255.0f, 1.0f);
    int upper = 0, lower = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            if (near(shot.at(18 + x, 400 - 42 + 8 + y), yellow, 40.0f / 255.0f))
                (y < 8 ? upper : lower)++;
    EXPECT_GT(lower, 0);
    EXPECT_LT(upper, lower);
}

TEST_F(ShellScreens, FolderDialogIsCentred)
{
    UiHarness ui(800, 600);
    std::string error;
    ASSERT_TRUE(ui.startGpu(error)) << error;
    fs::create_directories(base / "Projects" / "Game");
    platform::FileDialogRequest request;
    request.kind = platform::FileDialogKind::Folder;
    request.startFolder = (base / "Projects").string();
    GX::FileDialog dialog(request);
    auto draw = [&] { dialog.drawFrame(); };
    ui.frames(2, draw);
    const Image shot = ui.screenshot(draw);
    dump(shot, "folder-dialog");
    // 640 x 420 around the centre: the title bar's colour at its top, the background outside.
    const ImVec4 outside = shot.at(40, 40);
    EXPECT_FALSE(near(shot.at(400, 300 - 210 + 5), outside));
    EXPECT_TRUE(near(shot.at(400 - 320 - 5, 300), outside));
    EXPECT_TRUE(near(shot.at(400 + 320 + 5, 300), outside));
}
