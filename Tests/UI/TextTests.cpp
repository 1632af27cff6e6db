/*
 * Checks font loading, glyph atlases and text layout by drawing into an ImGui draw list and
 * reading the vertices back. Expected positions are worked out from the metrics of the same glyph
 * set the drawing uses; the atlas counts are tied to the default font file. The usual path is to
 * note the vertex count, draw, then take the corners added since. Fonts, their glyph sets and the
 * atlas limit live outside the fixture, so the order of steps matters where a test changes them.
 */
#include <set>

#include "Assets/Texture.h"
#include "Support/CapturedLog.h"
#include "UI/Text.h"
#include "UITestSupport.h"

namespace
{
    using namespace UITest;

    class TextTest : public DrawListFixture, public testsupport::CapturedLog
    {
    protected:
        void SetUp() override
        {
            DrawListFixture::SetUp();
            captureLog();
        }
        void TearDown() override
        {
            // The listeners are static and would outlive the fixture. They are cleared before the
            // base goes down, so messages from its teardown reach none of them.
            GX::Debug::errorListener = nullptr;
            GX::Debug::warningListener = nullptr;
            GX::Debug::infoListener = nullptr;
            DrawListFixture::TearDown();
        }

        // Font size equals font resolution, so glyph metrics are already in screen pixels and the
        // tests can add advances and bearings without a scale factor.
        GX::TextStyle style(GX::WordWrap wrap = GX::WordWrap::None,
                            GX::TextHorizontalAlignment h = GX::TextHorizontalAlignment::Left)
        {
            GX::TextStyle s;
            s.fontSize = 32.0f;
            s.fontResolution = 32.0f;
            s.wordWrap = wrap;
            s.horizontal = h;
            s.vertical = GX::TextVerticalAlignment::Top;
            return s;
        }

        // The glyph quads a draw added: each one's top-left corner.
        std::vector<ImVec2> quadsSince(int firstVertex) const
        {
            // firstVertex is the vertex count from before the draw. A quad adds four vertices, the
            // top-left one first: from 8 with 16 in the buffer this reads 8 and 12, two quads.
            // With nothing added the result is empty.
            std::vector<ImVec2> out;
            for (int i = firstVertex; i + 3 < list->VtxBuffer.Size; i += 4)
                out.push_back(list->VtxBuffer[i].pos);
            return out;
        }
    };

    TEST_F(TextTest, DefaultFontAtThirtyTwoMapsTheFaceIntoOneSquareAtlas)
    {
        GX::Font* font = GX::Font::getDefaultFont();
        ASSERT_NE(font, nullptr);
        EXPECT_EQ(font->getName(), "Fonts/default.ttf");
        const GX::Font::GlyphSet* set = font->getFontAtSize(32.0f);
        ASSERT_NE(set, nullptr);
        EXPECT_EQ(set->mappedCharacters, 5918);
        EXPECT_EQ(set->lineHeight, 50);
        ASSERT_NE(set->atlas, nullptr);
        EXPECT_EQ(set->atlas->width, 4096);
        EXPECT_EQ(set->atlas->height, 4096);
        EXPECT_EQ(set->atlas->getName(), "Fonts/default.ttf[texture_32.000000px]");
        EXPECT_EQ(set->atlas->format, GX::Texture::FormatBGRA8);
        EXPECT_EQ(set->glyphs.size(), 5918u);
        // Every glyph lies inside the atlas.
        for (const auto& [code, g] : set->glyphs)
            ASSERT_TRUE(g.x1 <= 4096.0f && g.y1 <= 4096.0f) << code;
        const GX::Font::Glyph& a = set->glyphs.at('A');
        EXPECT_GT(a.width, 0.0f);
        EXPECT_GT(a.advance, 0.0f);
        EXPECT_GE(set->tallest, a.height);
        // The same set comes back; 129 builds the 128 set.
        EXPECT_EQ(font->getFontAtSize(32.0f), set);
        const GX::Font::GlyphSet* big = font->getFontAtSize(129.0f);
        ASSERT_NE(big, nullptr);
        EXPECT_EQ(big->size, 128.0f);
        EXPECT_EQ(font->getFontAtSize(128.0f), big);
    }

    TEST_F(TextTest, GlyphsPastTheLastRowOfALimitedAtlasAreSkippedAndLoggedOnce)
    {
        // The limit has to be in place before the 32 pixel set is first asked for, because a set
        // once built is handed back as it is. It returns to 0 right after the build, so later sets
        // are not cut short.
        GX::Font::atlasLimit = 512;
        GX::Font* font = GX::Font::getDefaultFont();
        ASSERT_NE(font, nullptr);
        std::size_t bytes = 0;
        GX::Texture* handed = nullptr;
        const GX::Font::GlyphSet* set = font->getFontAtSize(32.0f, [&](const std::uint8_t*, std::size_t count,
                                                                       GX::Texture* atlas) {
            bytes = count;
            handed = atlas;
        });
        GX::Font::atlasLimit = 0;
        ASSERT_NE(set, nullptr);
        EXPECT_EQ(bytes, 512u * 512u * 4u);
        EXPECT_EQ(handed, set->atlas);
        EXPECT_EQ(set->atlas->width, 512);
        EXPECT_GT(set->glyphs.size(), 0u);
        EXPECT_LT(set->glyphs.size(), 5918u);
        for (const auto& [code, g] : set->glyphs)
            ASSERT_TRUE(g.x1 <= 512.0f && g.y1 <= 512.0f) << code;
        // One warning stands for the whole set, however many glyphs were skipped.
        int warnings = 0;
        for (const auto& line : log)
            if (line.text.find("do not fit the atlas") != std::string::npos)
                ++warnings;
        EXPECT_EQ(warnings, 1);
        // The ASCII glyphs come first and fit.
        EXPECT_NE(set->find('A'), nullptr);
    }

    TEST_F(TextTest, AtlasSideIsTheNextPowerOfTwoWithinTheLimit)
    {
        // A square grid for 5918 characters has 77 columns; 77 rows of 50 pixels make 3850, and
        // the next power of two is 4096. With 200 pixel lines, 15400 would call for 16384, and the
        // limit holds it at 8192.
        EXPECT_EQ(GX::Font::atlasSide(5918, 50, 16384), 4096);
        EXPECT_EQ(GX::Font::atlasSide(100, 10, 16384), 128);
        EXPECT_EQ(GX::Font::atlasSide(5918, 200, 8192), 8192);
        EXPECT_EQ(GX::Font::atlasName("a.ttf", 24.0f), "a.ttf[texture_24.000000px]");
    }

    TEST_F(TextTest, ResolutionOutsideOneToOneTwentyEightChangesNothingAndTextsShareSets)
    {
        auto* first = add<GX::Text>(object());
        auto* second = add<GX::Text>(object());
        for (int bad : {0, -5, 200})
        {
            first->setFontSize(bad);
            EXPECT_EQ(first->getFontResolution(), 32);
        }
        first->setFontSize(24);
        EXPECT_EQ(first->getFontResolution(), 24);
        second->setFontSize(24);
        first->setText("Hello");
        second->setText("World");
        first->onRender(list);
        second->onRender(list);
        // One set serves both texts at 24; neither the initial 32 nor a refused size left a set
        // behind.
        ASSERT_EQ(GX::Font::getDefaultFont()->getGlyphSets().size(), 1u);
        // Each text's quads use that one atlas.
        std::set<ImTextureID> textures;
        // Commands with no elements draw nothing and can carry another texture, so they are left
        // out.
        for (const ImDrawCmd& cmd : list->CmdBuffer)
            if (cmd.ElemCount > 0)
                textures.insert(cmd.TextureId);
        EXPECT_EQ(textures.size(), 1u);
    }

    TEST_F(TextTest, AMissingFontWarnsAndItsTextDrawsNothing)
    {
        const std::string location = engine.builtinResourcesPath;
        // A missing file still gives a font object, so a caller has to look at loaded and not just
        // at the pointer.
        GX::Font* font = GX::Font::load(location, "Fonts/missing.ttf");
        ASSERT_NE(font, nullptr);
        EXPECT_FALSE(font->loaded);
        EXPECT_TRUE(logged("[" + location + "Fonts/missing.ttf] Error loading font: file does not exists",
                           GX::Debug::Warning));
        // The unread font stays in the cache, which owns it; the next load takes it.
        EXPECT_EQ(GX::Asset::getLoadedAsset(location, "Fonts/missing.ttf"), font);
        EXPECT_EQ(GX::Font::load(location, "Fonts/missing.ttf"), font);
        GX::TextStyle s = style();
        s.font = font;
        const int before = list->VtxBuffer.Size;
        GX::Text::drawText(list, GX::UIRect{0, 0, 200, 50}, U"Hello", s, glm::vec4(1));
        EXPECT_EQ(list->VtxBuffer.Size, before);
        // A name that climbs out of its location gives null, unlike a missing file inside it.
        EXPECT_EQ(GX::Font::load(location, "../outside.ttf"), nullptr);
    }

    TEST_F(TextTest, GlyphsFollowTheirAdvancesOnTheBaseline)
    {
        const GX::Font::GlyphSet* set = GX::Font::getDefaultFont()->getFontAtSize(32.0f);
        const GX::Font::Glyph& h = set->glyphs.at('H');
        const GX::Font::Glyph& i = set->glyphs.at('i');
        const int before = list->VtxBuffer.Size;
        GX::Text::drawText(list, GX::UIRect{10, 20, 500, 100}, U"Hi", style(), glm::vec4(1));
        const auto quads = quadsSince(before);
        ASSERT_EQ(quads.size(), 2u);
        // The baseline lies below the top edge by the height of the tallest glyph in this line,
        // not in the whole set. A quad then starts its own topBearing above it.
        const float baseline = 20.0f + std::max(h.height, i.height);
        EXPECT_FLOAT_EQ(quads[0].x, 10.0f);
        EXPECT_FLOAT_EQ(quads[0].y, baseline - h.topBearing);
        EXPECT_FLOAT_EQ(quads[1].x, 10.0f + h.advance);
        EXPECT_FLOAT_EQ(quads[1].y, baseline - i.topBearing);
        // Texture coordinates are the atlas rectangle over the atlas side.
        EXPECT_FLOAT_EQ(list->VtxBuffer[before].uv.x, h.x0 / 4096.0f);
        // Vertex 2 is the bottom-right corner, opposite the top-left vertex 0, so its v is the
        // glyph's lower edge in the atlas.
        EXPECT_FLOAT_EQ(list->VtxBuffer[before + 2].uv.y, h.y1 / 4096.0f);
    }

    TEST_F(TextTest, WordWrapNarrowerThanTheWidestGlyphKeepsAWordPerLine)
    {
        // The rectangle is 1 pixel wide, so no word fits. Word mode does not cut inside a word;
        // each word takes a line of its own and runs over the edge.
        const auto lines = GX::Text::measureLines(GX::UIRect{0, 0, 1, 100}, U"ab cd ef", style(GX::WordWrap::Word));
        ASSERT_EQ(lines.size(), 3u);
        const GX::Font::GlyphSet* set = GX::Font::getDefaultFont()->getFontAtSize(32.0f);
        EXPECT_FLOAT_EQ(lines[0].x, set->glyphs.at('a').advance + set->glyphs.at('b').advance);
        const int before = list->VtxBuffer.Size;
        GX::Text::drawText(list, GX::UIRect{0, 0, 1, 100}, U"ab cd ef", style(GX::WordWrap::Word), glm::vec4(1));
        const auto quads = quadsSince(before);
        // Six letters, six quads: spaces draw none. Quad 2 is the c, the first letter of the
        // second line.
        ASSERT_EQ(quads.size(), 6u);
        EXPECT_FLOAT_EQ(quads[2].x, quads[0].x);
        EXPECT_GT(quads[2].y, quads[0].y);
    }

    TEST_F(TextTest, BreakWordStartsNoLineWithASpace)
    {
        const GX::Font::GlyphSet* set = GX::Font::getDefaultFont()->getFontAtSize(32.0f);
        const float a = set->glyphs.at('a').advance;
        // Room for three letters: "aaa" then the space would overflow.
        const GX::UIRect rect{0, 0, 3.0f * a + 1.0f, 100};
        const auto lines = GX::Text::measureLines(rect, U"aaa aaa", style(GX::WordWrap::BreakWord));
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_FLOAT_EQ(lines[1].x, 3.0f * a);
        const int before = list->VtxBuffer.Size;
        GX::Text::drawText(list, rect, U"aaa aaa", style(GX::WordWrap::BreakWord), glm::vec4(1));
        const auto quads = quadsSince(before);
        ASSERT_EQ(quads.size(), 6u);
        EXPECT_FLOAT_EQ(quads[3].x, quads[0].x);
        // A long word breaks between letters, and no line begins with the space.
        const auto broken = GX::Text::measureLines(rect, U"aaaaa aa", style(GX::WordWrap::BreakWord));
        // The lines are "aaa", "aa" and "aa": a fourth letter would need 4a where 3a + 1 is free,
        // and after the rest of the word the second "aa" no longer fits.
        ASSERT_EQ(broken.size(), 3u);
        EXPECT_FLOAT_EQ(broken[1].x, 2.0f * a);
        EXPECT_FLOAT_EQ(broken[2].x, 2.0f * a);
    }

    TEST_F(TextTest, CenterAndRightAlignOnTheLineWidth)
    {
        const GX::Font::GlyphSet* set = GX::Font::getDefaultFont()->getFontAtSize(32.0f);
        const float w = set->glyphs.at('H').advance + set->glyphs.at('i').advance;
        const GX::UIRect rect{100, 0, 400, 100};
        int before = list->VtxBuffer.Size;
        GX::Text::drawText(list, rect, U"Hi", style(GX::WordWrap::None, GX::TextHorizontalAlignment::Center),
                           glm::vec4(1));
        // The rectangle is 300 wide from x 100. With w at 60, centering leaves (300 - 60) / 2 =
        // 120 on the left, so the line starts at 220; right alignment starts it at 340.
        EXPECT_FLOAT_EQ(quadsSince(before)[0].x, 100.0f + (300.0f - w) / 2.0f);
        before = list->VtxBuffer.Size;
        GX::Text::drawText(list, rect, U"Hi", style(GX::WordWrap::None, GX::TextHorizontalAlignment::Right),
                           glm::vec4(1));
        EXPECT_FLOAT_EQ(quadsSince(before)[0].x, 100.0f + 300.0f - w);
    }

    TEST_F(TextTest, EmptyTextStillPushesAndPopsItsClipRectangle)
    {
        // A push without its pop would leave this clip on whatever is drawn into the list later,
        // so the depth must come back even with nothing to draw.
        const int depth = list->_ClipRectStack.Size;
        const int before = list->VtxBuffer.Size;
        GX::Text::drawText(list, GX::UIRect{0, 0, 10, 10}, U"", style(), glm::vec4(1));
        EXPECT_EQ(list->_ClipRectStack.Size, depth);
        EXPECT_EQ(list->VtxBuffer.Size, before);
        // The glyph set was still needed.
        EXPECT_EQ(GX::Font::getDefaultFont()->getGlyphSets().size(), 1u);
    }

    TEST_F(TextTest, InvalidUtf8BecomesReplacementCharacters)
    {
        auto* text = add<GX::Text>(object());
        // The literal is split because a hex escape takes in every hex digit after it, and b is
        // one. C3 opens a two-byte sequence that b cannot continue, so it alone becomes U+FFFD and
        // b is kept. FF is never valid in UTF-8; C3 BC is a whole sequence, U+00FC.
        text->setText(std::string("a\xC3") + "b\xFF" + "\xC3\xBC");
        EXPECT_EQ(text->getCodePoints(), std::u32string(U"a\uFFFDb\uFFFD\u00FC"));
        std::unique_ptr<GX::Text> copy(static_cast<GX::Text*>(text->onClone()));
        EXPECT_EQ(copy->getCodePoints(), text->getCodePoints());
        EXPECT_EQ(copy->getText(), text->getText());
    }

    TEST_F(TextTest, MiddleAndBottomPlaceTheLinesByTheTallestGlyph)
    {
        const GX::Font::GlyphSet* set = GX::Font::getDefaultFont()->getFontAtSize(32.0f);
        const GX::Font::Glyph& h = set->glyphs.at('H');
        // A newline raises its line to the height of "i".
        const float h0 = std::max(h.height, set->glyphs.at('i').height);
        // offset is how far the alignment moves the first line down from the rectangle's top. With
        // tallest 40 and h0 24, Middle gives 100 - (80 + 4 - 6) / 2 = 61 and Bottom 200 - (88 - 6)
        // = 118. Bottom counts the line spacing twice, Middle once.
        struct Case
        {
            GX::TextVerticalAlignment alignment;
            float offset;
        };
        // Two lines of "H" in a 200 pixel high rectangle, line spacing 4.
        const Case cases[] = {
            {GX::TextVerticalAlignment::Top, 0.0f},
            {GX::TextVerticalAlignment::Middle, 100.0f - (2.0f * set->tallest + 4.0f - h0 / 4.0f) / 2.0f},
            {GX::TextVerticalAlignment::Bottom, 200.0f - ((4.0f + set->tallest) * 2.0f - h0 / 4.0f)},
        };
        for (const Case& c : cases)
        {
            GX::TextStyle s = style();
            s.vertical = c.alignment;
            s.lineSpacing = 4.0f;
            const int before = list->VtxBuffer.Size;
            GX::Text::drawText(list, GX::UIRect{0, 0, 300, 200}, U"H\nH", s, glm::vec4(1));
            const auto quads = quadsSince(before);
            ASSERT_EQ(quads.size(), 2u);
            EXPECT_FLOAT_EQ(quads[0].y, c.offset + h0 - h.topBearing);
            // The second baseline follows the first by the spacing plus the set's tallest glyph,
            // not by the height of its own line.
            EXPECT_FLOAT_EQ(quads[1].y, c.offset + h0 + 4.0f + set->tallest - h.topBearing);
        }
    }

    TEST_F(TextTest, FontsForgetTheirSetsOnUnloadAndTheDefaultIsLookedUpAgain)
    {
        GX::Font* font = GX::Font::getDefaultFont();
        ASSERT_NE(font, nullptr);
        ASSERT_NE(font->getFontAtSize(16.0f), nullptr);
        const std::string atlas = GX::Font::atlasName(font->getName(), 16.0f);
        EXPECT_NE(GX::Asset::getLoadedAsset(font->getLocation(), atlas), nullptr);
        // A texture sweep leaves the atlas to its font.
        GX::Texture::unloadAll();
        EXPECT_NE(GX::Asset::getLoadedAsset(font->getLocation(), atlas), nullptr);
        // unload empties the font but does not delete it: its location and sets are still read
        // below.
        font->unload();
        EXPECT_FALSE(font->loaded);
        EXPECT_TRUE(font->getGlyphSets().empty());
        EXPECT_EQ(GX::Asset::getLoadedAsset(font->getLocation(), atlas), nullptr);
        // The unloaded default is replaced by a fresh load.
        GX::Font* again = GX::Font::getDefaultFont();
        ASSERT_NE(again, nullptr);
        EXPECT_TRUE(again->loaded);
        GX::Font::unloadAll();
        EXPECT_EQ(GX::Asset::getLoadedAsset(engine.builtinResourcesPath, "Fonts/default.ttf"), nullptr);
        // With no font file in the folder the default lookup gives null, where load gave an unread
        // font. Without a font, a new size is not taken up and 32 remains.
        engine.builtinResourcesPath = "/nonexistent-norva-folder/";
        EXPECT_EQ(GX::Font::getDefaultFont(), nullptr);
        auto* text = add<GX::Text>(object());
        text->setFontSize(24);
        EXPECT_EQ(text->getFontResolution(), 32);
    }
}
