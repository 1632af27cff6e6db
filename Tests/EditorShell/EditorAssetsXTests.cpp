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
using testsupport::around;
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

    // Opens the Editor on the project made for the test and removes that folder (the session works on a copy of
    // its own): "" once the Editor is up, else why not, with `missing` set when a program it needs is not installed.
    std::string openOnCopy(EditorSession& editor, const fs::path& source, bool& missing)
    {
        const bool opened = editor.open(NORVA_EDITOR_PROGRAM, source);
        fs::remove_all(source);
        missing = !opened && editor.error().find("not installed") != std::string::npos;
        return opened ? std::string() : editor.error();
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
    EditorSession editor;
    bool missing = false;
    const std::string failed = openOnCopy(editor, makeProject(), missing);
    if (missing)
        GTEST_SKIP() << failed;
    ASSERT_TRUE(failed.empty()) << failed;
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
    EditorSession editor;
    bool missing = false;
    const std::string failed = openOnCopy(editor, makeProject(), missing);
    if (missing)
        GTEST_SKIP() << failed;
    ASSERT_TRUE(failed.empty()) << failed;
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

// ---- Files dropped from another program, models with their textures, drags onto the scene view

#include "DropSession.h"
#include "Serialization/BinarySerializer.h"
#include "Serialization/SMaterial.h"
#include "Serialization/STerrainData.h"

namespace
{
    const fs::path testModels = "/usr/share/assimp/models";

    // The texture path of the first texture slot of each material file below the folder, and whether the slot's
    // switch (the bool define declared before it) is on.
    struct HeldTexture
    {
        std::string material, texture;
        bool switchedOn = false;
    };
    std::vector<HeldTexture> heldTextures(const fs::path& folder)
    {
        std::vector<HeldTexture> held;
        std::error_code ec;
        for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        {
            if (it->path().extension() != ".material")
                continue;
            std::ifstream in(it->path(), std::ios::binary);
            const std::string bytes((std::istreambuf_iterator<char>(in)), {});
            GX::SMaterial record;
            try
            {
                GX::BinarySerializer::fromBytes(bytes, record, "Material");
            }
            catch (...)
            {
                continue;
            }
            HeldTexture h;
            h.material = it->path().filename().string();
            for (std::size_t i = 0; i < record.uniforms.size(); ++i)
                if (record.uniforms[i].type == 3)
                {
                    h.texture = record.uniforms[i].sampler2DValue.path;
                    h.switchedOn = i > 0 && record.uniforms[i - 1].type == 2 && record.uniforms[i - 1].boolValue;
                    break;
                }
            held.push_back(h);
        }
        return held;
    }

    // Pixels of the logo's and the test images' strong colours in a rectangle of the screenshot.
    int colouredPixels(const NorvaEditorTest::Image& shot, const ScreenRect& r)
    {
        return testsupport::countPixels(shot, r, [](const ImVec4& c) {
            return std::max({c.x, c.y, c.z}) - std::min({c.x, c.y, c.z}) > 0.18f;
        });
    }


    // A copy of the sample with empty folders to drop into, and a terrain file of 16 samples on 16 units.
    fs::path makeDropProject()
    {
        const fs::path project = makeProject();
        for (const char* folder : {"Binary", "Zipped", "Fbx", "Terrains"})
            fs::create_directories(project / "Assets" / folder);
        GX::STerrainData terrain;
        terrain.size = 16;
        terrain.worldSize = 16;
        terrain.heights.assign(16 * 16, 0.0f);
        std::ofstream(project / "Assets/Terrains/Field.terrain", std::ios::binary)
            << GX::BinarySerializer::toBytes(terrain, "Terrain");
        return project;
    }

    // Opens the folder (its row in the tree, "" for the root) and types the name into the search field, so
    // that the item shows in the contents area. A key that the Editor read in the frame the field became
    // active may be lost there: the search is typed again until the item shows (three tries).
    ScreenRect showAssetItem(EditorSession& editor, const std::string& folder, const std::string& name)
    {
        const std::string item = "Assets/item/" + (folder.empty() ? name : folder + "/" + name);
        for (int attempt = 0; attempt < 3; ++attempt)
        {
            const UiSnapshot ui = editor.waitFrames(2);
            editor.click(folder.empty() ? ui.item("Assets/root").centre()
                                        : ui.item("Assets/folder/" + folder).centre());
            editor.click(editor.waitFrames(2).item("Assets/Search").centre());
            editor.waitFrames(2);
            editor.key("ctrl+a");
            editor.type(name);
            if (editor.waitFor([&](const UiSnapshot& s) { return s.item(item).valid(); }, std::chrono::seconds(8)))
                return editor.waitFrames(2).item(item);
        }
        editor.screenshotNamed("x-drop-not-shown-" + name);
        return {};
    }

    class DropTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            if (!fs::exists(testModels / "glTF2/BoxTextured-glTF/BoxTextured.gltf"))
                GTEST_SKIP() << "Debian's assimp-testmodels are not installed";
            // The files as another program's folder holds them; the binary glTF under a name of its own.
            staging = fs::temp_directory_path() / ("norva-drop-files-" + std::to_string(::getpid()));
            fs::remove_all(staging);
            fs::create_directories(staging);
            for (const char* f : {"BoxTextured.gltf", "BoxTextured0.bin", "CesiumLogoFlat.png"})
                fs::copy_file(testModels / "glTF2/BoxTextured-glTF" / f, staging / f);
            fs::copy_file(testModels / "glTF2/BoxTextured-glTF-Binary/BoxTextured.glb", staging / "Crate.glb");
            fs::copy_file(testModels / "Collada/human.zae", staging / "human.zae");
            fs::copy_file(testModels / "FBX/embedded_ascii/box.FBX", staging / "box.FBX");
            // As on a desktop: a window manager gives the window clicked the focus.
            if (!editor.startWindowManager() && editor.error().find("not installed") == std::string::npos)
                FAIL() << editor.error();
            bool missing = false;
            const std::string failed = openOnCopy(editor, makeDropProject(), missing);
            if (missing)
                GTEST_SKIP() << failed;
            ASSERT_TRUE(failed.empty()) << failed;
        }
        void TearDown() override { fs::remove_all(staging); }

        std::string file(const char* name) const { return (staging / name).string(); }

        ScreenRect showItem(const std::string& folder, const std::string& name)
        {
            return showAssetItem(editor, folder, name);
        }

        testsupport::DropSession editor;
        fs::path staging;
    };
}

// Four models dropped from another program (which holds the pointer while it drags, so the Editor sees no
// motion) after a click in another panel: each lands in the folder under the drop, its material holds the image
// the model names with the slot switched on, and its preview shows the image's colours.
TEST_F(DropTest, ModelsDroppedFromAnotherProgramAfterAClickElsewhereAreImportedWithTheirTextures)
{
    UiSnapshot ui = editor.waitFrames(3);
    ASSERT_TRUE(ui.item("Assets/root").valid()) << items(ui);
    const ScreenRect scene = ui.window("Scene");
    ASSERT_TRUE(scene.valid());
    struct Drop
    {
        std::vector<std::string> files;
        std::string folder;  // "" for the root row
        std::string model;
        std::string texture;  // what the material's first slot holds, from the model's folder
    };
    const Drop drops[] = {
        {{file("BoxTextured.gltf"), file("BoxTextured0.bin"), file("CesiumLogoFlat.png")}, "", "BoxTextured.gltf",
         "CesiumLogoFlat.png"},
        {{file("Crate.glb")}, "Binary", "Crate.glb", "Binary/Textures/embedded_"},
        {{file("human.zae")}, "Zipped", "human.zae", "Zipped/Textures/embedded_"},
        {{file("box.FBX")}, "Fbx", "box.FBX", "Fbx/Textures/embedded_"},
    };
    for (const Drop& d : drops)
    {
        // The pointer was last seen over the Hierarchy.
        editor.click(editor.ui().window("Hierarchy").centre());
        ASSERT_TRUE(editor.startDragSource(NORVA_XDND_DRAG_SOURCE, d.files,
                                           ImVec2(float(scene.x + 20), float(scene.y + scene.height - 160))))
            << editor.error();
        ui = editor.waitFrames(2);
        const ScreenRect target = d.folder.empty() ? ui.item("Assets/root") : ui.item("Assets/folder/" + d.folder);
        ASSERT_TRUE(target.valid()) << d.folder << "\n" << items(ui);
        ASSERT_TRUE(editor.dropFromSource(target.centre(), 10, true)) << editor.error();
        for (const std::string& f : d.files)
        {
            const fs::path copied = editor.projectFolder() / "Assets" / d.folder / fs::path(f).filename();
            EXPECT_TRUE(editor.waitFor([&](const UiSnapshot&) { return fs::exists(copied); }))
                << copied << "\n" << editor.output();
        }
    }
    EXPECT_EQ(editor.output().find("Drop ignored"), std::string::npos) << editor.output();

    for (const Drop& d : drops)
    {
        const ScreenRect item = showItem(d.folder, d.model);
        ASSERT_TRUE(item.valid()) << d.model << "\n" << items(editor.ui());
        editor.click(item.centre());
        ASSERT_TRUE(editor.waitFor([](const UiSnapshot& s) { return s.item("Inspector/Model preview").valid(); }))
            << d.model;
        const ScreenRect preview = editor.waitFrames(4).item("Inspector/Model preview");
        const NorvaEditorTest::Image shot = editor.screenshotNamed("x-drop-preview-" + d.model);
        // The figure's eyes alone carry its image, a pixel or two at this size: its preview is told by the GPU
        // test at a fixed size; here its material is.
        if (d.model != "human.zae")
            EXPECT_GE(colouredPixels(shot, preview), preview.width * preview.height / 10)
                << d.model << ": the preview shows the image";

        const fs::path folder = editor.projectFolder() / "Assets" / d.folder / "Materials";
        bool found = false;
        for (const HeldTexture& h : heldTextures(folder))
            if (!h.texture.empty())
            {
                found = true;
                EXPECT_EQ(h.texture.rfind(d.texture, 0), 0u) << d.model << ": " << h.material << " holds " << h.texture;
                EXPECT_TRUE(h.switchedOn) << d.model << ": " << h.material;
            }
        EXPECT_TRUE(found) << d.model << ": a material holds a texture in " << folder;
    }
    EXPECT_TRUE(editor.programRunning()) << editor.output();
}

// A model, a prefab and a terrain dragged from the Asset Browser onto the scene view through the X pointer, in
// relative steps, slowly and quickly: each is added (a row in the Hierarchy) where the pointer let it go, and the
// model shows its image there.
TEST_F(DropTest, AModelAPrefabAndATerrainDraggedOntoTheSceneViewLandUnderThePointer)
{
    UiSnapshot ui = editor.waitFrames(3);
    const ScreenRect scene = ui.window("Scene");
    ASSERT_TRUE(scene.valid());
    // The textured box comes in from another program first.
    ASSERT_TRUE(editor.startDragSource(NORVA_XDND_DRAG_SOURCE,
                                       {file("BoxTextured.gltf"), file("BoxTextured0.bin"), file("CesiumLogoFlat.png")},
                                       ImVec2(float(scene.x + 20), float(scene.y + scene.height - 160))))
        << editor.error();
    ASSERT_TRUE(editor.dropFromSource(editor.waitFrames(2).item("Assets/root").centre(), 8, true)) << editor.error();
    ASSERT_TRUE(editor.waitFor(
        [&](const UiSnapshot&) { return fs::exists(editor.projectFolder() / "Assets/CesiumLogoFlat.png"); }));
    // A prefab made from the Hierarchy's Teapot, dropped on the Assets row.
    ui = editor.waitFrames(2);
    ASSERT_TRUE(ui.item("Hierarchy/Teapot").valid()) << items(ui);
    editor.dragInSteps(ui.item("Hierarchy/Teapot").centre(), ui.item("Assets/root").centre(), 10, true);
    ASSERT_TRUE(editor.waitFor(
        [&](const UiSnapshot&) { return fs::exists(editor.projectFolder() / "Assets/Teapot.prefab"); }))
        << editor.output();

    struct Case
    {
        std::string folder, file, object;
        float fx, fy;  // where in the scene view it is let go
        bool slow;
    };
    const Case cases[] = {
        {"", "BoxTextured.gltf", "BoxTextured", 0.22f, 0.78f, true},
        {"", "Teapot.prefab", "Teapot", 0.75f, 0.8f, false},
        {"Terrains", "Field.terrain", "Field", 0.6f, 0.9f, true},
    };
    for (const Case& c : cases)
    {
        const NorvaEditorTest::Image before = editor.screenshot();
        const ScreenRect item = showItem(c.folder, c.file);
        ASSERT_TRUE(item.valid()) << c.file << "\n" << items(editor.ui());
        const ImVec2 release(float(scene.x) + float(scene.width) * c.fx, float(scene.y) + float(scene.height) * c.fy);
        // Kept objects become the selection (the first case's box is selected before the second one comes).
        editor.dragInSteps(item.centre(), release, c.slow ? 14 : 3, c.slow);
        ASSERT_TRUE(editor.waitFor([&](const UiSnapshot& s) { return s.value("selection") == c.object; }))
            << c.file << (c.slow ? " dragged slowly" : " dragged quickly") << ": no object added, the selection is "
            << editor.ui().value("selection") << "\n" << editor.output();
        ui = editor.waitFrames(3);
        const ScreenRect at = ui.item("Scene/object/" + c.object);
        ASSERT_TRUE(at.valid()) << c.object << "\n" << items(ui);
        EXPECT_NEAR(float(at.x), release.x, 3.0f) << c.file << ": under the pointer where it was let go";
        EXPECT_NEAR(float(at.y), release.y, 3.0f) << c.file;
        const NorvaEditorTest::Image after = editor.screenshotNamed("x-scene-drop-" + c.file);
        if (c.file == "BoxTextured.gltf")
            EXPECT_GT(colouredPixels(after, around(release, 40)), colouredPixels(before, around(release, 40)) + 40)
                << "the box shows its image in the scene view";
    }
    EXPECT_TRUE(editor.programRunning()) << editor.output();
}

// The asset browser's name dialogs through the X keyboard: a script named in "Asset name" and made with Return, a
// folder's name given up with Escape, a file renamed in "Rename asset" with Return and a deletion in "Delete asset"
// given up with Escape.
TEST(EditorAssetsThroughX, TheNameDialogsTakeReturnAndEscape)
{
    EditorSession editor;
    bool missing = false;
    const std::string failed = openOnCopy(editor, makeProject(), missing);
    if (missing)
        GTEST_SKIP() << failed;
    ASSERT_TRUE(failed.empty()) << failed;
    const fs::path assets = editor.projectFolder() / "Assets";
    auto dialogShown = [&](const std::string& name) {
        return editor.waitFor([&](const UiSnapshot& s) { return s.window(name).valid(); });
    };
    auto dialogGone = [&](const std::string& name) {
        return editor.waitFor([&](const UiSnapshot& s) { return !s.window(name).valid(); });
    };
    auto create = [&](const std::string& kind) {
        editor.click(editor.waitFrames(2).item("Assets/Create").centre());
        EXPECT_TRUE(editor.waitFor([&](const UiSnapshot& s) { return s.item("Create/" + kind).valid(); })) << kind;
        editor.click(editor.ui().item("Create/" + kind).centre());
    };

    create("C# Script");
    ASSERT_TRUE(dialogShown("Asset name"));
    editor.key("ctrl+a");
    editor.type("Mover");
    editor.key("Return");
    EXPECT_TRUE(dialogGone("Asset name")) << "Return applies the name";
    EXPECT_TRUE(editor.waitFor([&](const UiSnapshot&) { return fs::exists(assets / "Mover.cs"); }))
        << "the script is made under its typed name";

    create("Folder");
    ASSERT_TRUE(dialogShown("Asset name"));
    editor.key("ctrl+a");
    editor.type("Never");
    editor.key("Escape");
    EXPECT_TRUE(dialogGone("Asset name")) << "Escape cancels";
    editor.waitFrames(4);
    for (const auto& entry : fs::directory_iterator(assets))
        EXPECT_EQ(entry.path().filename().string().find("Never"), std::string::npos) << entry.path();

    // The script's context menu: "Rename", a new name and Return.
    ScreenRect item = showAssetItem(editor, "", "Mover.cs");
    ASSERT_TRUE(item.valid()) << items(editor.ui());
    editor.click(item.centre(), 3);
    ASSERT_TRUE(editor.waitFor([](const UiSnapshot& s) { return s.item("Asset actions/Rename").valid(); }));
    editor.click(editor.ui().item("Asset actions/Rename").centre());
    ASSERT_TRUE(dialogShown("Rename asset"));
    editor.click(editor.waitFrames(2).item("Rename asset/Name").centre());
    editor.key("ctrl+a");
    editor.type("Walker.cs");
    editor.key("Return");
    EXPECT_TRUE(dialogGone("Rename asset")) << "Return renames";
    EXPECT_TRUE(editor.waitFor([&](const UiSnapshot&) { return fs::exists(assets / "Walker.cs"); }));
    EXPECT_FALSE(fs::exists(assets / "Mover.cs"));

    // "Delete" asks first; Escape keeps the file.
    item = showAssetItem(editor, "", "Walker.cs");
    ASSERT_TRUE(item.valid()) << items(editor.ui());
    editor.click(item.centre(), 3);
    ASSERT_TRUE(editor.waitFor([](const UiSnapshot& s) { return s.item("Asset actions/Delete").valid(); }));
    editor.click(editor.ui().item("Asset actions/Delete").centre());
    ASSERT_TRUE(dialogShown("Delete asset"));
    editor.screenshotNamed("x-assets-delete-dialog");
    editor.key("Escape");
    EXPECT_TRUE(dialogGone("Delete asset")) << "Escape cancels";
    editor.waitFrames(4);
    EXPECT_TRUE(fs::exists(assets / "Walker.cs"));
    EXPECT_TRUE(editor.programRunning()) << editor.output();
}
