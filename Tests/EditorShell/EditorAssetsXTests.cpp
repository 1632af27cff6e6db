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
#include <thread>

#include <platform/Process.h>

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

    // A session that can give the focus to another program's window and take it back.
    class FocusSession : public EditorSession
    {
    public:
        ~FocusSession() override
        {
            if (other.running())
                other.kill();
        }
        // Opens a small window of another program (xmessage) and gives it the focus.
        bool focusAway()
        {
            platform::ProcessOptions options;
            options.environment = {"DISPLAY=" + display()};
            if (!other.running() && !other.start("/usr/bin/xmessage", {"-geometry", "+0+0", "another program"}, options))
                return false;
            return xdotool({"search", "--sync", "--name", "^xmessage$", "windowfocus", "--sync", "%1"});
        }
        // Gives the focus back to the Editor's window.
        bool focusEditor() { return xdotool({"search", "--name", "^Norva Engine", "windowfocus", "--sync", "%1"}); }

    private:
        platform::Process other;
    };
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
    FocusSession editor;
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
