// The asset browser drawn on the GPU: the folder icons of the tree and the
// grid, an image's thumbnail the right way up, and the new picture after the
// thumbnail of an edited image is rebuilt.

#include <gtest/gtest.h>

#include <imgui.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <FreeImage.h>

#include "Application/EngineServices.h"
#include "Assets/Asset.h"
#include "Core/Engine.h"
#include "EditorUiHarness.h"
#include "Shell/MainWindow.h"
#include "Widgets/TreeView.h"
#include "Widgets/Undo.h"
#include "Windows/AssetsWindow.h"

using NorvaEditorTest::Image;
using NorvaEditorTest::UiHarness;

namespace
{
    namespace fs = std::filesystem;

    // Temporary project with an Assets and a Library folder for the lifetime of one test. It
    // redirects the global engine paths and the icon folder on construction and undoes both on
    // destruction, so it must outlive the panel that uses them.
    struct BrowserProject
    {
        fs::path folder = fs::temp_directory_path() / ("norva-browser-shot-" + std::to_string(::getpid()));
        // Holds assetsPath, libraryPath and rootPath in that order, matched by index in the
        // destructor.
        std::string saved[3];

        BrowserProject()
        {
            fs::remove_all(folder);
            fs::create_directories(folder / "Assets" / "Textures");
            fs::create_directories(folder / "Library");
            GX::Engine& engine = *GX::Engine::getSingleton();
            saved[0] = engine.assetsPath;
            saved[1] = engine.libraryPath;
            saved[2] = engine.rootPath;
            engine.assetsPath = (folder / "Assets").string() + "/";
            engine.libraryPath = (folder / "Library").string() + "/";
            engine.rootPath = folder.string() + "/";
            // The editor's icons are looked up beside the test program; this must be set before
            // the panel's init loads them.
            GX::MainWindow::editorIconRoot = std::string(NORVA_TEST_BIN_DIR) + "/";
            GX::Application::installServices();
        }

        ~BrowserProject()
        {
            // Pending actions and loaded assets go first, while the paths they were made with are
            // still in force.
            GX::MainWindow::clearDeferredActions();
            GX::Asset::unloadAll();
            GX::MainWindow::editorIconRoot.clear();
            GX::Engine& engine = *GX::Engine::getSingleton();
            engine.assetsPath = saved[0];
            engine.libraryPath = saved[1];
            engine.rootPath = saved[2];
            fs::remove_all(folder);
        }

        // A 32 x 32 picture: the top half `top`, the bottom half `bottom` (RGB bytes).
        void writeHalves(const std::string& relative, const unsigned char top[3], const unsigned char bottom[3]) const
        {
            FIBITMAP* image = FreeImage_Allocate(32, 32, 24);
            for (int line = 0; line < 32; ++line)
            {
                // FreeImage's first scan line is the bottom row.
                const unsigned char* colour = line < 16 ? bottom : top;
                BYTE* bits = FreeImage_GetScanLine(image, line);
                for (int x = 0; x < 32; ++x)
                {
                    // The position of red and blue within a pixel depends on the platform, so
                    // FreeImage's index constants are used instead of fixed offsets.
                    bits[x * 3 + FI_RGBA_RED] = colour[0];
                    bits[x * 3 + FI_RGBA_GREEN] = colour[1];
                    bits[x * 3 + FI_RGBA_BLUE] = colour[2];
                }
            }
            FreeImage_Save(FIF_PNG, image, (folder / "Assets" / relative).c_str(), 0);
            FreeImage_Unload(image);
        }
    };

    // Compares colour channels in the range 0 to 1 and leaves room for filtering and blending:
    // (0.9, 0.1, 0) still counts as red, while a channel that is off by 0.15 or more does not.
    // Alpha is ignored.
    bool near(const ImVec4& pixel, float r, float g, float b)
    {
        return std::abs(pixel.x - r) < 0.15f && std::abs(pixel.y - g) < 0.15f && std::abs(pixel.z - b) < 0.15f;
    }
}

TEST(EditorAssetsScreenshot, FolderIconsAndUprightThumbnailsThatFollowARebuild)
{
    UiHarness ui(700, 400);
    std::string error;
    ASSERT_TRUE(ui.startGpu(error)) << error;
    BrowserProject project;
    const unsigned char red[3] = {255, 0, 0}, blue[3] = {0, 0, 255}, green[3] = {0, 255, 0}, yellow[3] = {255, 255, 0};
    project.writeHalves("Textures/halves.png", red, blue);
    fs::create_directories(project.folder / "Assets" / "Models");

    GX::AssetsWindow panel;
    panel.init();
    ASSERT_NE(panel.iconFolder, nullptr);
    // No reload is called here: init alone has to read the disk, put the image into the tree and
    // give it its thumbnail.
    GX::TreeNode* image = GX::TreeView::findNodeByPath("Textures/halves.png", panel.treeView->root);
    ASSERT_NE(image, nullptr);
    ASSERT_NE(image->icon, panel.iconTexture) << "the thumbnail replaces the texture icon";
    panel.openFolder("Textures");
    auto draw = [&] {
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(700, 400));
        panel.update();
    };
    ui.frames(2, draw);
    Image shot = ui.screenshot(draw);
    const GX::AssetsWindow::DrawnRow* item = nullptr;
    // The rectangles are those of the frame just drawn, so they fit the screenshot. The sample
    // position is copied into plain numbers below because later frames may refill the list.
    for (const auto& row : panel.drawnItems)
        if (row.node == image)
            item = &row;
    ASSERT_NE(item, nullptr);
    // The two samples, 8 and 40 pixels under the item's top edge, fall into the upper and lower
    // half of the picture, so a thumbnail drawn upside down swaps the colours and fails both
    // checks.
    const int x = int(item->rect[0]) + 24, y = int(item->rect[1]);
    EXPECT_TRUE(near(shot.at(x, y + 8), 1, 0, 0)) << "red on top";
    EXPECT_TRUE(near(shot.at(x, y + 40), 0, 0, 1)) << "blue below";

    // The folder rows of the tree carry the folder icon (some opaque, bright colour right of the arrow).
    ASSERT_EQ(panel.drawnFolderRows.size(), 2u);
    const float* row = panel.drawnFolderRows[0].rect;
    float brightest = 0.0f;
    // Searches a square of 14 x 14 pixels for its brightest one, so the check needs neither the
    // icon's exact shape nor its colour. An empty row would leave only the dark background, below
    // the limit of 0.4.
    for (int px = int(row[0]) + 17; px < int(row[0]) + 31; ++px)
        for (int py = int(row[1]); py < int(row[1]) + 14; ++py)
        {
            const ImVec4 p = shot.at(px, py);
            brightest = std::max(brightest, (p.x + p.y + p.z) / 3.0f);
        }
    EXPECT_GT(brightest, 0.4f);

    // The image is edited on disk: its rebuilt thumbnail shows the new picture.
    project.writeHalves("Textures/halves.png", green, yellow);
    // The rebuilt texture is returned, not put into the node, so it has to be stored there before
    // the next frame. Both halves change colour, so a stale picture fails the top check as well as
    // the bottom one.
    image->icon = panel.getThumbnail("Textures/halves.png", true);
    ASSERT_NE(image->icon, nullptr);
    ui.frame(draw);
    shot = ui.screenshot(draw);
    EXPECT_TRUE(near(shot.at(x, y + 8), 0, 1, 0)) << "green on top";
    EXPECT_TRUE(near(shot.at(x, y + 40), 1, 1, 0)) << "yellow below";
    shot.savePng((project.folder / "browser.png").string());
    // The project folder and the screenshot in it vanish with the project; setting this variable
    // to an existing folder keeps a copy for viewing.
    if (const char* keep = std::getenv("NORVA_KEEP_SHOTS"))
        shot.savePng(std::string(keep) + "/browser-rebuilt.png");
}
