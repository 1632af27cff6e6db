// The asset browser of the real Editor on a copy of the Showcase sample with
// an image and an empty folder added, under an X server of its own, driven
// through the X server's pointer: the folder tree and the icon grid with the
// image's thumbnail the right way up, and the image dragged onto a folder of
// the tree moving on disk. The screenshots stay in <temp>/norva-editor-x-shots/.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

#include <platform/Process.h>

#include <FreeImage.h>

#include "ImageMagickImages.h"
#include "InspectorXSession.h"
#include "XSession.h"

using testsupport::EditorSession;
using testsupport::ScreenRect;
using testsupport::UiSnapshot;

namespace fs = std::filesystem;

namespace
{
    // The Showcase sample with Textures/halves.png (red above blue) and an empty folder Target.
    fs::path makeProject()
    {
        const fs::path project = fs::temp_directory_path() / ("norva-browser-x-" + std::to_string(::getpid()));
        fs::remove_all(project);
        fs::copy(fs::path(NORVA_TEST_SOURCE_DIR) / "Samples" / "Showcase", project, fs::copy_options::recursive);
        fs::create_directories(project / "Assets" / "Textures");
        fs::create_directories(project / "Assets" / "Target");
        FIBITMAP* image = FreeImage_Allocate(64, 64, 24);
        for (int line = 0; line < 64; ++line)
        {
            // The first scan line is the bottom row.
            BYTE* bits = FreeImage_GetScanLine(image, line);
            for (int x = 0; x < 64; ++x)
            {
                bits[x * 3 + FI_RGBA_RED] = line < 32 ? 0 : 255;
                bits[x * 3 + FI_RGBA_GREEN] = 0;
                bits[x * 3 + FI_RGBA_BLUE] = line < 32 ? 255 : 0;
            }
        }
        FreeImage_Save(FIF_PNG, image, (project / "Assets" / "Textures" / "halves.png").c_str(), 0);
        FreeImage_Unload(image);
        return project;
    }

    std::string items(const UiSnapshot& ui)
    {
        std::ostringstream text;
        for (const auto& [name, rect] : ui.items)
            if (name.rfind("Assets/", 0) == 0)
                text << name << " " << rect.x << "," << rect.y << " " << rect.width << "x" << rect.height << "\n";
        return text.str();
    }

    bool reddish(const ImVec4& c) { return c.x > 0.8f && c.y < 0.25f && c.z < 0.25f; }
    bool bluish(const ImVec4& c) { return c.z > 0.8f && c.x < 0.25f && c.y < 0.25f; }
    bool greenish(const ImVec4& c) { return c.y > 0.8f && c.x < 0.25f && c.z < 0.25f; }
    bool yellowish(const ImVec4& c) { return c.x > 0.8f && c.y > 0.8f && c.z < 0.25f; }

    // A 64 x 64 image: the top half one colour, the bottom half another.
    void writeHalves(const fs::path& file, RGBQUAD top, RGBQUAD bottom)
    {
        FIBITMAP* image = FreeImage_Allocate(64, 64, 24);
        for (int line = 0; line < 64; ++line)
        {
            BYTE* bits = FreeImage_GetScanLine(image, line);
            const RGBQUAD& c = line < 32 ? bottom : top;  // the first scan line is the bottom row
            for (int x = 0; x < 64; ++x)
            {
                bits[x * 3 + FI_RGBA_RED] = c.rgbRed;
                bits[x * 3 + FI_RGBA_GREEN] = c.rgbGreen;
                bits[x * 3 + FI_RGBA_BLUE] = c.rgbBlue;
            }
        }
        FreeImage_Save(FIF_PNG, image, file.c_str(), 0);
        FreeImage_Unload(image);
    }
}

TEST(EditorAssetsThroughX, FolderTreeThumbnailGridAndADragOntoAFolderThatMovesTheFile)
{
    const fs::path source = makeProject();
    EditorSession editor;
    if (!editor.open(NORVA_EDITOR_PROGRAM, source))
    {
        fs::remove_all(source);
        if (editor.error().find("not installed") != std::string::npos)
            GTEST_SKIP() << editor.error();
        FAIL() << editor.error();
    }
    fs::remove_all(source);
    UiSnapshot ui = editor.waitFrames(3);
    const ScreenRect textures = ui.item("Assets/folder/Textures");
    ASSERT_TRUE(textures.valid()) << items(ui);
    ASSERT_TRUE(ui.item("Assets/folder/Target").valid()) << items(ui);
    ASSERT_TRUE(ui.item("Assets/folder/Materials").valid()) << items(ui);

    // A click on the folder row lists its image; the thumbnail shows red above blue.
    editor.click(textures.centre());
    ASSERT_TRUE(editor.waitFor([](const UiSnapshot& s) {
        return s.value("assetsFolder") == "Textures" && s.item("Assets/item/Textures/halves.png").valid();
    })) << items(editor.ui());
    ui = editor.waitFrames(2);
    const ScreenRect item = ui.item("Assets/item/Textures/halves.png");
    const NorvaEditorTest::Image shot = editor.screenshotNamed("x-assets-thumbnail");
    const int iconX = item.x + std::min(item.width, 48) / 2;
    EXPECT_TRUE(reddish(shot.at(iconX, item.y + 6))) << "red on top at " << iconX << "," << item.y + 6;
    EXPECT_TRUE(bluish(shot.at(iconX, item.y + 42))) << "blue below";

    // The image dragged onto the folder row "Target" moves there on disk.
    const ScreenRect target = ui.item("Assets/folder/Target");
    editor.drag(ImVec2(float(iconX), float(item.y + 20)), target.centre(), 10);
    const fs::path moved = editor.projectFolder() / "Assets" / "Target" / "halves.png";
    EXPECT_TRUE(editor.waitFor([&](const UiSnapshot&) { return fs::exists(moved); })) << items(editor.ui());
    EXPECT_FALSE(fs::exists(editor.projectFolder() / "Assets" / "Textures" / "halves.png"));
    EXPECT_TRUE(editor.waitFor([](const UiSnapshot& s) { return !s.item("Assets/item/Textures/halves.png").valid(); }))
        << "the listing follows the disk: " << items(editor.ui());
    editor.screenshotNamed("x-assets-moved");
    EXPECT_TRUE(editor.programRunning()) << editor.output();
}

TEST(EditorAssetsThroughX, ATextureRewrittenWhileTheEditorIsAwayShowsItsNewThumbnailWhenItGetsTheFocusBack)
{
    if (!fs::exists("/usr/bin/xmessage"))
        GTEST_SKIP() << "xmessage (x11-utils) is not installed";
    const fs::path source = makeProject();
    EditorSession editor;
    if (!editor.open(NORVA_EDITOR_PROGRAM, source))
    {
        fs::remove_all(source);
        if (editor.error().find("not installed") != std::string::npos)
            GTEST_SKIP() << editor.error();
        FAIL() << editor.error();
    }
    fs::remove_all(source);
    editor.click(editor.waitFrames(3).item("Assets/folder/Textures").centre());
    ASSERT_TRUE(editor.waitFor([](const UiSnapshot& s) { return s.item("Assets/item/Textures/halves.png").valid(); }))
        << items(editor.ui());
    // Picked: the texture inspector loads it.
    editor.click(editor.ui().item("Assets/item/Textures/halves.png").centre());
    UiSnapshot ui = editor.waitFrames(4);
    ScreenRect item = ui.item("Assets/item/Textures/halves.png");
    const int iconX = item.x + std::min(item.width, 48) / 2;
    NorvaEditorTest::Image shot = editor.screenshotNamed("x-assets-focus-before");
    ASSERT_TRUE(reddish(shot.at(iconX, item.y + 6))) << "red on top before";

    // Another program has the focus while the image is written again: green above yellow.
    ASSERT_TRUE(editor.focusAway());
    editor.waitFrames(3);
    writeHalves(editor.projectFolder() / "Assets" / "Textures" / "halves.png", RGBQUAD{0, 255, 0, 0},
                RGBQUAD{0, 255, 255, 0});
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    shot = editor.screenshot();
    EXPECT_TRUE(reddish(shot.at(iconX, item.y + 6))) << "nothing reloads while the Editor is away";

    ASSERT_TRUE(editor.focusEditor());
    ASSERT_TRUE(editor.waitFor([&](const UiSnapshot& s) {
        const ScreenRect now = s.item("Assets/item/Textures/halves.png");
        if (!now.valid())
            return false;
        const NorvaEditorTest::Image after = editor.screenshot();
        return greenish(after.at(now.x + std::min(now.width, 48) / 2, now.y + 6));
    })) << "the thumbnail is made again from the new image";
    ui = editor.waitFrames(2);
    item = ui.item("Assets/item/Textures/halves.png");
    shot = editor.screenshotNamed("x-assets-focus-after");
    EXPECT_TRUE(greenish(shot.at(iconX, item.y + 6))) << "green on top after";
    EXPECT_TRUE(yellowish(shot.at(iconX, item.y + 42))) << "yellow below";
    EXPECT_TRUE(editor.programRunning()) << editor.output();
}

// Every image of the pixel-type table (16-bit, grey, palette, interlaced, TIFF, float; made by ImageMagick)
// picked in the Asset Browser shows in the texture inspector the right way up; a truncated PNG picked shows
// none and the log names it and why.
TEST(EditorAssetsThroughX, ImagesOfEveryPixelTypeShowInTheTextureInspectorAndATruncatedOneSaysWhy)
{
    if (!testsupport::haveImageMagick())
        GTEST_SKIP() << "ImageMagick's convert is not installed";
    const fs::path source = fs::temp_directory_path() / ("norva-pixel-types-x-" + std::to_string(::getpid()));
    fs::remove_all(source);
    fs::copy(fs::path(NORVA_TEST_SOURCE_DIR) / "Samples" / "Showcase", source, fs::copy_options::recursive);
    fs::create_directories(source / "Assets" / "Images");
    const std::vector<testsupport::PixelTypeImage> images =
        testsupport::writePixelTypeImages((source / "Assets" / "Images").string() + "/");
    ASSERT_FALSE(images.empty()) << "convert could not make the files";
    {
        // The first of them cut in half.
        std::ifstream in(source / "Assets" / "Images" / images.front().file, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        bytes.resize(bytes.size() / 2);
        std::ofstream(source / "Assets" / "Images" / "cut.png", std::ios::binary) << bytes;
    }

    testsupport::InspectorSession editor;
    if (!editor.openOn(source))
    {
        fs::remove_all(source);
        if (editor.error().find("not installed") != std::string::npos)
            GTEST_SKIP() << editor.error();
        FAIL() << editor.error();
    }
    fs::remove_all(source);
    editor.click(editor.waitFrames(3).item("Assets/folder/Images").centre());
    ASSERT_TRUE(editor.waitFor([](const UiSnapshot& s) { return s.item("Assets/item/Images/cut.png").valid(); }))
        << items(editor.ui());
    // The grid shows a column of icons: the wheel over it brings an icon into view (down, then up).
    const ImVec2 grid = editor.ui().item("Assets/item/Images/cut.png").centre();
    const auto reveal = [&](const std::string& item) {
        for (int turn = 0; turn < 60; ++turn)
        {
            const UiSnapshot now = turn == 0 ? editor.ui() : editor.waitFrames(1);
            ScreenRect panel;
            for (const auto& [name, rect] : now.windows)
                if (name.size() > 9 && name.compare(name.size() - 9, 9, "###Assets") == 0)
                    panel = rect;
            const ScreenRect shown = now.item(item);
            if (shown.valid() && shown.y >= panel.y && shown.y + shown.height + 4 <= panel.y + panel.height)
                return true;
            editor.click(grid, turn < 20 ? 5 : 4);
        }
        return false;
    };
    std::vector<testsupport::PixelTypeImage> inGridOrder = images;
    std::sort(inGridOrder.begin(), inGridOrder.end(),
              [](const auto& a, const auto& b) { return a.file < b.file; });
    for (const testsupport::PixelTypeImage& image : inGridOrder)
    {
        SCOPED_TRACE(image.file);
        const std::string item = "Assets/item/Images/" + image.file;
        ASSERT_TRUE(reveal(item)) << items(editor.ui());
        editor.click(editor.ui().item(item).centre());
        ASSERT_TRUE(editor.waitFor([&](const UiSnapshot& s) {
            return s.value("texturePreview") == "Images/" + image.file && s.item("Inspector/Texture preview").valid();
        })) << editor.output();
        const UiSnapshot ui = editor.waitFrames(1);
        const ScreenRect preview = ui.item("Inspector/Texture preview");
        const NorvaEditorTest::Image shot = editor.screenshotNamed("x-texture-" + image.file);
        // The bottom row of the pattern: green, red rising to the right, alpha whole.
        const ImVec4 left = shot.at(preview.x + 4, preview.y + preview.height - 4);
        const ImVec4 right = shot.at(preview.x + preview.width - 4, preview.y + preview.height - 4);
        const bool greyImage = image.file.find("grey") != std::string::npos;
        EXPECT_GT(left.y, greyImage ? 0.45f : 0.6f) << "bright along the bottom, not the top's dark row";
        EXPECT_GT(right.x - left.x, greyImage ? 0.12f : 0.6f) << "brighter (redder) to the right";
        if (greyImage)
        {
            EXPECT_NEAR(left.x, left.z, 0.05f) << "grey";
        }
    }
    ASSERT_TRUE(reveal("Assets/item/Images/cut.png")) << items(editor.ui());
    editor.click(editor.ui().item("Assets/item/Images/cut.png").centre());
    EXPECT_TRUE(editor.waitForOutput("Images/cut.png] Import error: the image cannot be decoded",
                                     std::chrono::seconds(20)))
        << editor.output();
    const UiSnapshot after = editor.waitFrames(3);
    EXPECT_FALSE(after.item("Inspector/Texture preview").valid()) << "no texture to show";
    editor.screenshotNamed("x-texture-cut");
    EXPECT_TRUE(editor.programRunning()) << editor.output();
}
