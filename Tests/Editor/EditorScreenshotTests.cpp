// A property grid and a tree with icons drawn on the GPU through the gfx
// Dear ImGui backend and read back: icons upright (their rows stored bottom
// up, as the engine's textures are), the axis buttons in their colours.

#include <gtest/gtest.h>

#include <imgui.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include <filesystem>
#include <unistd.h>

#include <FreeImage.h>
#include <gfx/gfx.h>

#include "Assets/Texture.h"
#include "Core/Engine.h"
#include "EditorUiHarness.h"
#include "Shell/MainWindow.h"
#include "Widgets/Property.h"
#include "Widgets/PropertyEditor.h"
#include "Widgets/TreeView.h"

using NorvaEditorTest::Image;
using NorvaEditorTest::UiHarness;

namespace
{
    // Compares each channel on its own, alpha included. The default tolerance is three steps of an
    // 8-bit channel, about 0.012, because a colour such as 0.41 falls between two steps (104.55)
    // and is rounded on its way through the GPU.
    bool near(const ImVec4& a, const ImVec4& b, float tolerance = 3.0f / 255.0f)
    {
        return std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance &&
               std::fabs(a.z - b.z) <= tolerance && std::fabs(a.w - b.w) <= tolerance;
    }

    // A 16 x 16 PNG whose picture is red in its upper half and blue in its lower half.
    bool writeIconPng(const std::string& path)
    {
        FIBITMAP* image = FreeImage_Allocate(16, 16, 32);
        if (!image)
            return false;
        for (unsigned y = 0; y < 16; ++y)  // FreeImage's scan line 0 is the bottom row
        {
            BYTE* line = FreeImage_GetScanLine(image, int(y));
            for (unsigned x = 0; x < 16; ++x)
            {
                BYTE* p = line + x * 4;
                const bool lower = y < 8;
                // The FI_RGBA constants give the byte position of each channel, which depends on
                // the platform; fixed offsets could swap red and blue.
                p[FI_RGBA_RED] = lower ? 0 : 255;
                p[FI_RGBA_GREEN] = 0;
                p[FI_RGBA_BLUE] = lower ? 255 : 0;
                p[FI_RGBA_ALPHA] = 255;
            }
        }
        const bool saved = FreeImage_Save(FIF_PNG, image, path.c_str(), 0);
        // The bitmap is released whether or not the save worked; only a failed allocation returns
        // earlier.
        FreeImage_Unload(image);
        return saved;
    }

    // 16 x 16 RGBA rows bottom-up: the picture's lower half blue, its upper half red.
    gfx::TextureHandle makeIcon()
    {
        std::vector<std::uint8_t> pixels(16 * 16 * 4);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
            {
                std::uint8_t* p = &pixels[std::size_t(y * 16 + x) * 4];
                // The first eight rows in memory are the lower half of the picture, so they are
                // blue. Filling the rows from the top down would turn the icon over and swap the
                // colours checked later.
                const bool lower = y < 8;
                p[0] = lower ? 0 : 255;
                p[1] = 0;
                p[2] = lower ? 255 : 0;
                p[3] = 255;
            }
        // Point sampling keeps the edge between the two halves hard, so no blended colour reaches
        // the sampled pixels.
        return gfx::createTexture2D(16, 16, false, 1, gfx::TextureFormat::RGBA8, GFX_SAMPLER_POINT,
                                    gfx::copy(pixels.data(), std::uint32_t(pixels.size())));
    }
}

TEST(EditorScreenshot, IconsAreUprightAndAxisButtonsShowTheirColours)
{
    UiHarness ui(640, 400);
    std::string error;
    ASSERT_TRUE(ui.startGpu(error)) << error;

    GX::Texture icon;
    icon.handle = makeIcon();
    ASSERT_TRUE(gfx::isValid(icon.handle));

    // An editor icon from its PNG file, through the main window's loader.
    namespace fs = std::filesystem;
    // The process id in the folder's name keeps runs at the same time from sharing files.
    const fs::path folder = fs::temp_directory_path() / ("norva-editor-shot-" + std::to_string(::getpid()));
    fs::create_directories(folder / "Editor/Icons/Hierarchy");
    fs::create_directories(folder / "Library");
    FreeImage_Initialise(FALSE);
    ASSERT_TRUE(writeIconPng((folder / "Editor/Icons/Hierarchy/light.png").string()));
    // The icon root and the library path are global and end with a slash, as later parts are
    // appended to them. Both are cleared at the end, when the folder goes.
    GX::MainWindow::editorIconRoot = folder.string() + "/";
    GX::Engine::getSingleton()->libraryPath = (folder / "Library").string() + "/";
    GX::Texture* loaded = GX::MainWindow::loadEditorIcon("Hierarchy/light.png");
    ASSERT_NE(loaded, nullptr);

    GX::TreeView tree;
    auto* node = new GX::TreeNode(&tree);
    node->name = "Directional light";
    node->alias = node->name;
    node->icon = &icon;
    tree.root->addChild(node);
    auto* fileNode = new GX::TreeNode(&tree);
    fileNode->name = "Point light";
    fileNode->alias = fileNode->name;
    fileNode->icon = loaded;
    tree.root->addChild(fileNode);

    GX::PropertyEditor editor;
    auto* position = new GX::PropVector3(&editor, "Position", glm::vec3(1.5f, 2.0f, -3.0f));
    // Turns on the coloured X, Y and Z buttons that the scan further down looks for.
    position->axisStyle = true;
    editor.addProperty(position);
    editor.addProperty(new GX::PropBool(&editor, "Enabled", true));

    // Draws both windows at fixed places that do not overlap, the tree in rows 0 to 120 and the
    // grid from 130 to 400, so positions taken from the widgets can be used directly as pixels of
    // the shot.
    auto draw = [&] {
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(640, 120));
        ImGui::Begin("Hierarchy", nullptr, ImGuiWindowFlags_NoDecoration);
        tree.update();
        ImGui::End();
        ImGui::SetNextWindowPos(ImVec2(0, 130));
        ImGui::SetNextWindowSize(ImVec2(640, 270));
        ImGui::Begin("Inspector", nullptr, ImGuiWindowFlags_NoDecoration);
        editor.update();
        ImGui::End();
    };
    // ImGui settles sizes and layout over the first frames, so two are drawn before the one that
    // is read back.
    ui.frames(2, draw);
    const Image shot = ui.screenshot(draw);
    ASSERT_EQ(shot.width, 640u);
    ASSERT_EQ(shot.height, 400u);

    ASSERT_EQ(tree.visibleRows.size(), 2u);
    for (const GX::TreeView::VisibleRow& visible : tree.visibleRows)
    {
        // The icon sits left of the label: 16 pixels, then the item spacing.
        const int iconX = int(visible.rect[0]) - 8 - 8;
        // The column chosen above is the icon's middle: 8 pixels back over the spacing, then 8
        // more for half the icon. For a label at x = 40 the icon covers 16 to 32 and the sample is
        // at 24.
        const int iconTop = int(visible.rect[1]);
        const ImVec4 red(1, 0, 0, 1), blue(0, 0, 1, 1);
        // Rows 3 and 12 of the icon lie well inside its two halves, away from the edge at row 8.
        // An icon drawn upside down would show blue first and red second.
        EXPECT_TRUE(near(shot.at(iconX, iconTop + 3), red)) << visible.node->name << ": the upper half on top";
        EXPECT_TRUE(near(shot.at(iconX, iconTop + 12), blue)) << visible.node->name;
    }

    ASSERT_FALSE(editor.treeView->visibleRows.empty());
    const float* grid = editor.treeView->visibleRows[0].rect;
    // Samples along the middle of the first row: edges at 140 and 160 give y = 150.
    const int y = int((grid[1] + grid[3]) * 0.5f);
    const ImVec4 axis[3] = {ImVec4(0.8f, 0.05f, 0.0f, 1.0f), ImVec4(0.2f, 0.7f, 0.0f, 1.0f),
                            ImVec4(0.2f, 0.41f, 0.92f, 1.0f)};
    // Keeps the first column where each axis colour appears, scanning right from the end of the
    // row's own rectangle; -1 means not seen.
    int found[3] = {-1, -1, -1};
    for (int x = int(grid[2]); x < 640; ++x)
        for (int a = 0; a < 3; ++a)
            if (found[a] < 0 && near(shot.at(x, y), axis[a]))
                found[a] = x;
    // This has to be checked as well as the order, since a missing X button would leave -1, which
    // passes as lying left of Y.
    for (int a = 0; a < 3; ++a)
        EXPECT_GE(found[a], 0) << "axis " << a;
    EXPECT_LT(found[0], found[1]);
    EXPECT_LT(found[1], found[2]);

    // When the variable names a file, the shot is written there as a binary PPM. That format has
    // three bytes a pixel, so the alpha byte of each group of four is left out.
    if (const char* dump = std::getenv("NORVA_EDITOR_DUMP"))
    {
        FILE* file = std::fopen(dump, "wb");
        if (file)
        {
            std::fprintf(file, "P6\n%u %u\n255\n", shot.width, shot.height);
            for (std::size_t i = 0; i < shot.rgba.size(); i += 4)
                std::fwrite(&shot.rgba[i], 1, 3, file);
            std::fclose(file);
        }
    }
    // Released while `ui`, which started the GPU, is still in scope. The handle is then reset
    // because `icon` lives on to the end of the test and must not hold a destroyed texture.
    gfx::destroy(icon.handle);
    icon.handle = gfx::TextureHandle{};
    GX::Asset::unloadAll();  // editor icons are persistent
    FreeImage_DeInitialise();
    GX::MainWindow::editorIconRoot.clear();
    GX::Engine::getSingleton()->libraryPath.clear();
    fs::remove_all(folder);
}
