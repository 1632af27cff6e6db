// The texture import inspector opened by the asset browser for the selected
// images: each setting written to every texture and imported again with its
// cache file (no undo step), the rows' starting items, the quality row, a
// cubemap over a changed face, real images under every setting, and the
// settings read back after a restart.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "Assets/Cubemap.h"
#include "Assets/Texture.h"
#include "Inspectors/TextureEditor.h"
#include "TextureFiles.h"
#include "UiInspectorSupport.h"

namespace
{
    namespace fs = std::filesystem;

    // Exercises the texture inspector from browser selection to reimported asset. A test writes
    // images, selects them so that the panel switches editor, drives a row by its label, and reads
    // the result back from the texture objects and not from the row. The files have to exist
    // before select() looks up their nodes. Rows are found anew by label, since a rebuild can add
    // or drop them. Texture pointers are shared between the test, the editor and the asset cache,
    // which sets the order of release in afterRestart() and in the preview test.
    class TextureInspector : public TestSupport::UiInspectorTest
    {
    protected:
        // Selects the files in the asset browser (the first one first), which switches the panel.
        GX::TextureEditor* select(const std::vector<std::string>& paths)
        {
            // Filled in the order of the paths, because the rows take their starting values from
            // the first texture. A path with no node records a failure and is skipped, so the
            // others are still selected.
            std::vector<std::string> aliases;
            for (const std::string& path : paths)
            {
                GX::TreeNode* node = assetNode(path);
                EXPECT_NE(node, nullptr) << path;
                if (node)
                    aliases.push_back(node->alias);
            }
            // The selection goes straight to the panel's handler, with no simulated mouse input,
            // and one frame runs before current() is read.
            window->assetsPanel->onSelectionChanged(aliases);
            frame();
            // The cast checks nothing by itself, so the name is compared first. An absent or
            // different editor gives nullptr, which a test can assert on.
            return current() && current()->name == "TextureEditor" ? static_cast<GX::TextureEditor*>(current())
                                                                   : nullptr;
        }
        // Tests set a field on the returned pointer and read it through a later call, so they rely
        // on load() handing out the same object for a path until the asset cache is emptied.
        GX::Texture* texture(const std::string& path)
        {
            return GX::Texture::load(assets, path, true, GX::Texture::CompressionDefault, false, true);
        }
        std::string cacheOf(const std::string& path) { return texture(path)->getCachePath(); }
        // The texture as the next run of the Editor reads it: the asset cache emptied, then loaded again.
        GX::Texture* afterRestart(const std::string& path)
        {
            // The editor keeps pointers to its textures, so it goes before they are unloaded.
            // Texture pointers a test took earlier must not be used after this call.
            window->inspectorWindow->editor.reset();
            GX::Asset::unloadAll();
            return texture(path);
        }
        // Returns the relative path, so one call both writes the file and names it for select()
        // and texture(). The result of the write is not looked at; a failed write shows up later
        // as a missing node or texture.
        std::string image(const std::string& relative, int width = 32, int height = 32)
        {
            TestSupport::writeHalvesTga(assets + relative, width, height, {255, 0, 0}, {0, 0, 255});
            return relative;
        }
    };
}

TEST_F(TextureInspector, TheAssetBrowserOpensItForTheSelectedImagesWithTheFirstOnesRows)
{
    const std::string a = image("Images/a.tga");
    const std::string b = image("Images/b.tga");
    // Only the second texture is set to clamp, so a Wrap mode row that starts at 0 must have taken
    // its value from the first.
    texture(b)->wrapMode = GX::Texture::WrapClamp;
    GX::TextureEditor* editor = select({a, b});
    ASSERT_NE(editor, nullptr);
    // Asserted and not just expected, because the next line indexes the vector.
    ASSERT_EQ(editor->textures.size(), 2u);
    EXPECT_EQ(editor->textures[0]->getName(), a);
    EXPECT_EQ(labels(), (std::vector<std::string>{"Generate Mip Maps", "Wrap mode", "Filter mode", "Compression",
                                                  "Compression quality", "Max resolution", "Border (LT)",
                                                  "Border (RB)"}));
    EXPECT_EQ(row<GX::PropComboBox>("Wrap mode")->currentIndex, 0) << "the first texture's mode";
    EXPECT_EQ(row<GX::PropComboBox>("Filter mode")->currentIndex, 2);
    EXPECT_FALSE(row<GX::PropVector2>("Border (LT)")->useDrag);
    EXPECT_TRUE(row<GX::PropVector2>("Border (LT)")->isInteger);
    EXPECT_TRUE(editor->previewFunction);
}

TEST_F(TextureInspector, ClampGoesToEveryTextureRewritesEachCacheAndRecordsNoStep)
{
    const std::string a = image("Images/a.tga");
    const std::string b = image("Images/b.tga");
    // The second texture already has the mode picked below. Its cache file must be rewritten all
    // the same, which shows that the import runs for the whole selection and not just where the
    // value differs.
    texture(b)->wrapMode = GX::Texture::WrapClamp;
    select({a, b});
    const std::string cacheA = cacheOf(a), cacheB = cacheOf(b);
    ASSERT_TRUE(fs::exists(cacheA));
    const auto before = fs::last_write_time(cacheA);
    // Both files are dated an hour back so that a rewrite stands out whatever the resolution of
    // file times. A rewritten file is later than `before` less one minute; an untouched one stays
    // at `before` less sixty minutes and fails.
    fs::last_write_time(cacheA, before - std::chrono::hours(1));
    fs::last_write_time(cacheB, before - std::chrono::hours(1));

    pick(row<GX::PropComboBox>("Wrap mode"), 1);
    EXPECT_EQ(texture(a)->wrapMode, GX::Texture::WrapClamp);
    EXPECT_EQ(texture(b)->wrapMode, GX::Texture::WrapClamp);
    EXPECT_TRUE(texture(a)->loaded);
    EXPECT_GT(fs::last_write_time(cacheA), before - std::chrono::minutes(1)) << "the cache file is written again";
    EXPECT_GT(fs::last_write_time(cacheB), before - std::chrono::minutes(1));
    EXPECT_TRUE(GX::Undo::records.empty()) << "no undo step";
    window->onUndo();
    EXPECT_EQ(texture(a)->wrapMode, GX::Texture::WrapClamp);

    pick(row<GX::PropComboBox>("Filter mode"), 0);
    row<GX::PropVector2>("Border (LT)")->onChange(row("Border (LT)"), glm::vec2(4.0f, 6.0f));
    row<GX::PropVector2>("Border (RB)")->onChange(row("Border (RB)"), glm::vec2(5.0f, 7.0f));
    // The second texture is read back, so the filter and border edits must have reached more than
    // the first one and must have been stored on disk.
    GX::Texture* restarted = afterRestart(b);
    ASSERT_NE(restarted, nullptr);
    EXPECT_EQ(restarted->wrapMode, GX::Texture::WrapClamp);
    EXPECT_EQ(restarted->filterMode, GX::Texture::FilterPoint);
    // The array takes the x of both rows first, then the y of both: (4, 6) from LT and (5, 7) from
    // RB are stored as 4, 5, 6, 7.
    EXPECT_EQ(restarted->border[0], 4.0f);
    EXPECT_EQ(restarted->border[1], 5.0f);
    EXPECT_EQ(restarted->border[2], 6.0f);
    EXPECT_EQ(restarted->border[3], 7.0f);
}

TEST_F(TextureInspector, MaxResolutionStoresTheItemsSizeAndShowsDefaultForOtherSizes)
{
    // 64 pixels lie below the limit of 512 and above the limit of 16, so the same image serves for
    // a stored limit and for one that shrinks it.
    const std::string a = image("Images/a.tga", 64, 64);
    select({a});
    auto* sizes = row<GX::PropComboBox>("Max resolution");
    EXPECT_EQ(sizes->items, GX::TextureEditor::maxResolutionItems());
    pick(sizes, 5);
    EXPECT_EQ(sizes->items[5], "512");
    EXPECT_EQ(texture(a)->maxResolution, 512);
    pick(sizes, 10);
    EXPECT_EQ(texture(a)->width, 16) << "imported again within the limit";
    // Going back to 64 pixels shows that the import starts again from the source file; the
    // 16-pixel result could not give them back.
    pick(sizes, 0);
    EXPECT_EQ(texture(a)->maxResolution, 0);
    EXPECT_EQ(texture(a)->width, 64);

    // Written to the texture directly, past the row, so the new index can come only from the
    // rebuild that follows.
    texture(a)->maxResolution = 512;
    current()->updateEditor();
    settle();
    EXPECT_EQ(row<GX::PropComboBox>("Max resolution")->currentIndex, 5);
    // 300 matches none of the items, so the row falls back to index 0, the same item that stores 0
    // when picked.
    texture(a)->maxResolution = 300;
    current()->updateEditor();
    settle();
    EXPECT_EQ(row<GX::PropComboBox>("Max resolution")->currentIndex, 0) << "no such item";
}

TEST_F(TextureInspector, NoCompressionKeepsTheQualityRowUntilARebuildAndThenHasNone)
{
    const std::string a = image("Images/a.tga");
    select({a});
    pick(row<GX::PropComboBox>("Compression"), 1);
    EXPECT_EQ(texture(a)->compression, GX::Texture::CompressionNone);
    EXPECT_NE(row("Compression quality"), nullptr) << "kept until the rows are made again";
    current()->updateEditor();
    settle();
    EXPECT_EQ(row("Compression quality"), nullptr);
    // The full set has eight rows; without the quality row seven remain.
    EXPECT_EQ(labels().size(), 7u);
}

TEST_F(TextureInspector, AFaceFilterChangeReloadsTheCubemap)
{
    const std::string face = image("Sky/face.tga");
    GX::Cubemap* sky = GX::Cubemap::create(assets, "Sky/sky.cubemap");
    // The cubemap gets the very object that the inspector edits. The last check depends on this:
    // the reimport must refresh that texture in place and not put a new one in the cache.
    sky->setFace(0, texture(face));
    ASSERT_TRUE(sky->save());
    int builds = 0;
    // Set after save(), so builds caused by the setup above are not counted. The comparison adds 1
    // for this cubemap and 0 for another one.
    GX::Cubemap::onSidesBuilt = [&](const GX::Cubemap& built, const std::uint8_t*, std::uint32_t) {
        builds += &built == sky;
    };
    select({face});
    pick(row<GX::PropComboBox>("Filter mode"), 1);
    // The hook is static and its lambda refers to locals of this test, so it must be emptied
    // before they go out of scope.
    GX::Cubemap::onSidesBuilt = {};
    EXPECT_GE(builds, 1);
    EXPECT_EQ(sky->faces[0], texture(face));
}

TEST_F(TextureInspector, RealImagesImportAgainUnderEverySetting)
{
    const std::vector<std::string> files = {
        copyAsset("/usr/share/assimp/models/Collada/duckCM.tga", "Real/duckCM.tga"),
        copyAsset("/usr/share/assimp/models/MD2/sydney.bmp", "Real/sydney.bmp"),
        copyAsset("/usr/share/assimp/models/LWO/LWO2/MappingModes/earthSpherical.jpg", "Real/earthSpherical.jpg"),
    };
    select(files);
    // `item` is a combo box index, or 0 and 1 for the check box. `holds` looks at the imported
    // texture, so a row that merely shows the new value does not pass.
    struct Setting
    {
        const char* row;
        int item;
        std::function<bool(const GX::Texture&)> holds;
    };
    // The settings build on each other, so their order matters. Both quality entries run while
    // compression is on, because the quality row can vanish without it. Limit 8 brings the size to
    // 64 or less, and limit 0 must then give at least 256 again. Mip maps are switched on last,
    // once the size limit is gone.
    const std::vector<Setting> settings = {
        {"Compression", 2, [](const GX::Texture& t) { return t.format == GX::Texture::FormatBC7; }},
        {"Compression quality", 4, [](const GX::Texture& t) { return t.compressionQuality == 4; }},
        {"Compression quality", 1, [](const GX::Texture& t) { return t.compressionQuality == 1; }},
        {"Generate Mip Maps", 0, [](const GX::Texture& t) { return t.mipCount <= 1; }},
        {"Wrap mode", 1, [](const GX::Texture& t) { return t.wrapMode == 1; }},
        {"Filter mode", 1, [](const GX::Texture& t) { return t.filterMode == 1; }},
        {"Max resolution", 8, [](const GX::Texture& t) { return t.width <= 64 && t.height <= 64; }},
        {"Max resolution", 0, [](const GX::Texture& t) { return t.width >= 256; }},
        {"Compression", 1, [](const GX::Texture& t) { return t.format != GX::Texture::FormatBC7; }},
        {"Generate Mip Maps", 1, [](const GX::Texture& t) { return t.mipCount > 1; }},
    };
    for (const Setting& s : settings)
    {
        // This row is a check box without items, so pick() does not fit and its callback is called
        // with a bool.
        if (std::string(s.row) == "Generate Mip Maps")
        {
            auto* mips = row<GX::PropBool>(s.row);
            mips->onChange(mips, s.item != 0);
        }
        else
            pick(row<GX::PropComboBox>(s.row), s.item);
        // The whole selection is checked after each setting, so a failure names both the file and
        // the setting that caused it.
        for (const std::string& file : files)
        {
            const GX::Texture* t = texture(file);
            ASSERT_NE(t, nullptr) << file;
            EXPECT_TRUE(t->loaded) << file << " after " << s.row << " " << s.item;
            EXPECT_GT(t->width, 0) << file;
            EXPECT_TRUE(s.holds(*t)) << file << " after " << s.row << " " << s.item;
        }
    }
}

TEST_F(TextureInspector, ThePreviewFitsTheImageAndWritesTheImportedSize)
{
    const std::string wide = image("Images/wide.tga", 512, 256);
    GX::Texture* t = texture(wide);
    ASSERT_EQ(t->sourceHeight, 256);
    // The loader makes every texture square.
    EXPECT_EQ(GX::TextureEditor::sizeText(*t), "512x512");
    // Setting the field alone imports nothing; reload() applies the limit.
    t->maxResolution = 128;
    t->reload();
    EXPECT_EQ(GX::TextureEditor::sizeText(*t), "128x128") << "the imported size, not the source's";
    // The shape comes from the 512 x 256 source, not from the square 128 x 128 import: a width of
    // 200 gives a height of 100, which is under the limit of 275.
    EXPECT_EQ(GX::TextureEditor::previewSize(*t, 200.0f, 280.0f), glm::vec2(200.0f, 100.0f)) << "the panel's width";
    // A width of 1000 would need a height of 500. The limit is 280 - 5 = 275, so the height
    // becomes 275 and the width 2 * 275 = 550.
    EXPECT_EQ(GX::TextureEditor::previewSize(*t, 1000.0f, 280.0f), glm::vec2(550.0f, 275.0f)) << "limited to h - 5";

    GX::Texture empty;
    EXPECT_EQ(GX::TextureEditor::previewSize(empty, 200.0f, 280.0f), glm::vec2(0.0f)) << "no source size, no image";
    // Not deleted here: once shown, the editor is released through the window's editor pointer at
    // the end of the test.
    auto* editor = new GX::TextureEditor();
    editor->init({&empty});
    show(editor);
    frame();
    EXPECT_EQ(GX::TextureEditor::sizeText(empty), "0x0");
    // `empty` lives on this test's stack and the editor holds its address, so the editor must go
    // before the test returns.
    window->inspectorWindow->editor.reset();
}
