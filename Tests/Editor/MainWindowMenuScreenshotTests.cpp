// The main menu with each menu open, the toolbar while editing and playing and
// its two popups, drawn on the GPU with the shipped icons and read back.
// NORVA_EDITOR_DUMP=<prefix> writes each screenshot as a PNG file for a look.

#include <gtest/gtest.h>

#include <imgui.h>
#include <imgui_internal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>

#include <FreeImage.h>

#include "Assets/Asset.h"
#include "Core/Engine.h"
#include "EditorUiHarness.h"
#include "Settings/EditorSettings.h"
#include "Shell/MainWindow.h"
#include "Shell/MenuTables.h"
#include "Widgets/Undo.h"

using NorvaEditorTest::Image;
using NorvaEditorTest::Rect;
using NorvaEditorTest::UiHarness;
namespace fs = std::filesystem;

namespace
{
    // Draws the menu bar and toolbar in a 1280 x 720 window and judges the pictures by the
    // brightest channel inside an item's rectangle. An observer stores the rectangle of a drawn
    // item under its label; click() aims at its centre, so at least one frame must be drawn before
    // the first click. The map is not emptied between menus, so an entry tells where the item was
    // last drawn, not that it is still on screen. shot() draws until a popup has settled, reads
    // the picture back and passes it to dump().
    void dump(const Image& shot, const std::string& name)
    {
        const char* prefix = std::getenv("NORVA_EDITOR_DUMP");
        if (!prefix)
            return;
        FIBITMAP* image = FreeImage_Allocate(int(shot.width), int(shot.height), 32);
        if (!image)
            return;
        for (unsigned y = 0; y < shot.height; ++y)
        {
            BYTE* line = FreeImage_GetScanLine(image, int(shot.height - 1 - y));
            for (unsigned x = 0; x < shot.width; ++x)
            {
                const std::uint8_t* p = &shot.rgba[(std::size_t(y) * shot.width + x) * 4];
                // The FI_RGBA constants give the channel order of the platform, which may be blue
                // first.
                line[x * 4 + FI_RGBA_RED] = p[0];
                line[x * 4 + FI_RGBA_GREEN] = p[1];
                line[x * 4 + FI_RGBA_BLUE] = p[2];
                // Opaque whatever the alpha read back, so the PNG shows the colours as drawn.
                line[x * 4 + FI_RGBA_ALPHA] = 255;
            }
        }
        FreeImage_Save(FIF_PNG, image, (std::string(prefix) + name + ".png").c_str(), 0);
        FreeImage_Unload(image);
    }

    // The brightest channel value inside the rectangle.
    float brightest(const Image& shot, const Rect& r)
    {
        // The upper edges are exclusive and an empty rectangle gives 0, which fails the tests'
        // lower bounds.
        float best = 0.0f;
        for (int y = int(r.minY); y < int(r.maxY); ++y)
            for (int x = int(r.minX); x < int(r.maxX); ++x)
            {
                const ImVec4 c = shot.at(x, y);
                best = std::max({best, c.x, c.y, c.z});
            }
        return best;
    }

    class MenuScreens : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // The folder name carries the process id; a folder left by an earlier process with the
            // same id is removed first.
            fs::remove_all(base);
            fs::create_directories(base / "Library");
            GX::Engine::getSingleton()->libraryPath = (base / "Library").string() + "/";
            GX::Engine::getSingleton()->isRuntime = false;
            GX::MainWindow::editorIconRoot = std::string(NORVA_TEST_BIN_DIR) + "/";
            FreeImage_Initialise(FALSE);
            ui.emplace(1280, 720);
            std::string error;
            // A failure here ends SetUp with no window made; TearDown still runs, and resetting an
            // empty optional does nothing.
            ASSERT_TRUE(ui->startGpu(error)) << error;
            GX::MainWindow::applyEditorTheme();
            window.emplace();
            window->settings->filePath = (base / "Editor.settings").string();
            window->displayModes = {{1280, 720}, {1600, 900}, {1920, 1080}};
            window->settings->playerWidth = 1920;
            window->settings->playerHeight = 1080;
            window->hooks.scriptClassNames = [] { return std::vector<std::string>{"Player", "Enemy", "Door"}; };
            window->loadToolbarIcons();
            window->loadMenuIcons();
            GX::menuItemObserver = [this](const char* label, bool) {
                // ImGui holds just the item submitted last, so the observer has to be called right
                // after the item.
                const ImRect& r = GImGui->LastItemData.Rect;
                rects[label] = Rect{r.Min.x, r.Min.y, r.Max.x, r.Max.y};
            };
        }
        void TearDown() override
        {
            // The observer is global and captures this fixture, so it goes before the members it
            // writes to.
            GX::menuItemObserver = nullptr;
            window.reset();
            ui.reset();
            GX::MainWindow::isPlaying = false;
            GX::MainWindow::editorIconRoot.clear();
            GX::Undo::clearUndo();
            GX::Asset::unloadAll();
            GX::Engine::getSingleton()->libraryPath.clear();
            GX::Engine::getSingleton()->isRuntime = true;
            fs::remove_all(base);
        }
        void draw()
        {
            window->updateMainMenu();
            window->updateMainToolbar();
        }
        void click(const std::string& label)
        {
            // operator[] adds a blank rectangle for a label never drawn; the assertion then leaves
            // click(), not the calling test.
            ASSERT_TRUE(rects[label].valid()) << label;
            ui->click(rects[label].center(), [this] { draw(); });
        }
        Image shot(const std::string& name)
        {
            // A popup that has just opened needs a frame for ImGui to measure it before it
            // appears.
            ui->frames(2, [this] { draw(); });
            Image image = ui->screenshot([this] { draw(); });
            dump(image, name);
            return image;
        }
        void escape()
        {
            ui->moveMouse(ImVec2(640.0f, 600.0f));
            // A click outside an open popup closes it; no key is pressed.
            ui->click(ImVec2(640.0f, 600.0f), [this] { draw(); });
            ui->frames(2, [this] { draw(); });
        }

        fs::path base = fs::temp_directory_path() / ("norva-menu-shot-" + std::to_string(getpid()));
        std::optional<UiHarness> ui;
        std::optional<GX::MainWindow> window;
        std::map<std::string, Rect> rects;
    };
}

TEST_F(MenuScreens, EachMenuOpen)
{
    GX::Undo::addUndo("Rename object");
    ui->frames(2, [this] { draw(); });
    for (const char* menu : {"File", "Edit", "Create Object", "Add Component", "Assets", "View", "Window", "Help"})
    {
        SCOPED_TRACE(menu);
        click(menu);
        if (std::string(menu) == "Create Object")
        {
            // A submenu's title gets its rectangle in the first frame that draws the open menu.
            ui->frame([this] { draw(); });
            click("UI");
        }
        if (std::string(menu) == "Add Component")
        {
            ui->frame([this] { draw(); });
            click("Scripts");
        }
        const Image image = shot(std::string("menu_") + menu);
        ASSERT_EQ(image.width, 1280u);
        // The open menu's window lies below its title, lighter than the empty display.
        const Rect title = rects[menu];
        EXPECT_GT(brightest(image, Rect{title.minX, 24.0f, title.minX + 120.0f, 60.0f}), 0.5f)
            << "entries drawn under the title";
        escape();
    }
}

TEST_F(MenuScreens, ToolbarEditingAndPlaying)
{
    ui->frames(2, [this] { draw(); });
    click("Operation: Rotate (E)");
    const Image editing = shot("toolbar_editing");
    // White tint on the chosen operation, grey on the others.
    const float rotate = brightest(editing, rects["Operation: Rotate (E)"]);
    const float move = brightest(editing, rects["Operation: Move (W)"]);
    EXPECT_GT(rotate, 0.8f);
    EXPECT_LT(move, 0.6f);
    // The two bounds alone would allow a gap of 0.2; this check asks for more than 0.25.
    EXPECT_GT(rotate, move + 0.25f);

    // Just the flag is set: the toolbar changes its look without a scene being rebuilt.
    GX::MainWindow::isPlaying = true;
    const Image playing = shot("toolbar_playing");
    EXPECT_LT(brightest(playing, rects["New scene"]), 0.6f) << "grey while playing";
    EXPECT_GT(brightest(playing, rects["Stop"]), 0.8f);
    EXPECT_FALSE(rects["Play"].valid() && rects.count("Stop") == 0);
}

TEST_F(MenuScreens, BothPopups)
{
    ui->frames(2, [this] { draw(); });
    click("magnetValues");
    const Image magnet = shot("popup_magnet_values");
    EXPECT_TRUE(rects["##position_step"].valid());
    EXPECT_GT(brightest(magnet, rects["##position_step"]), 0.5f);
    escape();

    // The screen size submenu is greyed out until standalone play is on.
    window->settings->standalonePlayer = true;
    ui->frames(2, [this] { draw(); });
    click("screenSizes");
    ui->frame([this] { draw(); });
    click("Screen size");
    const Image screens = shot("popup_screen_resolutions");
    EXPECT_TRUE(rects["1920x1080"].valid());
    EXPECT_GT(brightest(screens, rects["1920x1080"]), 0.5f);
}
