// The asset browser of the real Editor on a copy of the Showcase sample with
// an image and an empty folder added, under an X server of its own, driven
// through the X server's pointer: the folder tree and the icon grid with the
// image's thumbnail the right way up, and the image dragged onto a folder of
// the tree moving on disk. The screenshots stay in <temp>/norva-editor-x-shots/.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

#include <FreeImage.h>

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
