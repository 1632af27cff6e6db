/*
 * Registers font files as assets and turns them, size by size, into glyph atlases. load finds or
 * registers the object; glyphs are made when getFontAtSize misses its list of sets and calls
 * build. build counts the mapped characters, sizes a square atlas from them, packs the FreeType
 * bitmaps row by row and uploads the result as a texture. clearCache, which unload and the
 * destructor run too, deletes those textures and ends the life of set and glyph pointers handed
 * out earlier.
 */
#include "UI/Font.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <gfx/gfx.h>

#include "Assets/Texture.h"
#include "Core/Debug.h"
#include "Core/Engine.h"
#include "Core/Services.h"
#include "Core/IO.h"

namespace GX
{
    Font* Font::defaultFont = nullptr;
    int Font::atlasLimit = 0;

    Font::Font() : Asset(Services::scripting().getClass("Font")) {}

    Font::~Font()
    {
        clearCache();
        if (defaultFont == this)
            defaultFont = nullptr;
    }

    void Font::unload()
    {
        if (!loaded)
            return;
        // A persistent font stays marked as loaded but loses its sets all the same; the next
        // getFontAtSize builds them from the file again.
        if (!persistent)
            loaded = false;
        clearCache();
    }

    void Font::reload()
    {
        if ((location + name).empty())
            return;
        if (loaded)
            unload();
        load(location, name);
    }

    Font* Font::load(const std::string& location, const std::string& name)
    {
        if (!Asset::checkName(location, name))
            return nullptr;
        Asset* registered = Asset::getLoadedAsset(location, name);
        // The cast gives null both for an unregistered name and for an asset of another type; the
        // registered pointer tells the two apart below. An unloaded font is taken up again, so
        // pointers to it stay good.
        auto* font = dynamic_cast<Font*>(registered);
        if (font && font->loaded)
            return font;
        if (registered && !font)
            return nullptr;
        if (!font)
        {
            // Registered unloaded, so that the cache owns it and a later load takes it.
            font = new Font();
            font->location = location;
            font->name = name;
            Asset::setLoadedAsset(location, name, font);
        }
        if (!Asset::fileExists(location, name))
        {
            Debug::log("[" + location + name + "] Error loading font: file does not exists", Debug::Warning, true);
            return font;
        }
        font->Asset::load();
        return font;
    }

    Font* Font::getDefaultFont()
    {
        if (defaultFont)
        {
            if (defaultFont->loaded)
                return defaultFont;
            Font* stale = defaultFont;
            defaultFont = nullptr;
            delete stale;
        }
        Font* font = load(Engine::getSingleton()->builtinResourcesPath, "Fonts/default.ttf");
        // Remembered even when its file is missing: the caller gets null, and the next call finds
        // the unloaded object and replaces it.
        defaultFont = font;
        return font && font->loaded ? font : nullptr;
    }

    void Font::unloadAll()
    {
        Asset::unloadAllOfType("Font");
        defaultFont = nullptr;
    }

    void Font::clearCache()
    {
        for (auto& set : sets)
        {
            delete set->atlas;
            set->atlas = nullptr;
            set->glyphs.clear();
        }
        sets.clear();
    }

    std::string Font::atlasName(const std::string& fontName, float size)
    {
        char number[64];
        std::snprintf(number, sizeof(number), "%f", double(size));
        return fontName + "[texture_" + number + "px]";
    }

    // A count of 200 and a lineHeight of 28 give ceil(14.14) = 15 glyphs a side, 15 * 29 = 435,
    // hence 512. A limit that is no power of two is returned as it is: with 300 the loop reaches
    // 512 and the result is 300. A count of zero or less gives 1.
    int Font::atlasSide(int count, int lineHeight, int limit)
    {
        const int n = int(std::ceil(std::sqrt(double(std::max(count, 0)))));
        const int wanted = int(double(n) * double(lineHeight + 1));
        int side = 1;
        while (side < wanted && side < limit)
            side *= 2;
        return std::min(side, std::max(limit, 1));
    }

    Font::GlyphSet* Font::getFontAtSize(float size, const AtlasCallback& callback)
    {
        size = std::min(size, maxSize);
        // Written as a negated comparison so that NaN, which passes through std::min here, is
        // refused along with sizes below 1.
        if (!(size >= 1.0f))
            return nullptr;
        // A built set needs its file no more: the file is looked for only to build one.
        for (auto& set : sets)
            if (set->size == size)
                return set.get();
        if (!Asset::fileExists(location, name))
            return nullptr;
        std::unique_ptr<GlyphSet> set = build(size, callback);
        if (!set)
            return nullptr;
        // The sets are held by pointer, so a returned set stays where it is when the vector grows.
        sets.push_back(std::move(set));
        return sets.back().get();
    }

    std::unique_ptr<Font::GlyphSet> Font::build(float size, const AtlasCallback& callback)
    {
        // FreeType reads from these bytes without copying them, so they must outlive the face.
        const std::optional<std::vector<unsigned char>> file = IO::readDataFile(location, name);
        if (!file || file->empty())
            return nullptr;

        FT_Library library = nullptr;
        if (FT_Init_FreeType(&library) != 0)
            return nullptr;
        FT_Face face = nullptr;
        if (FT_New_Memory_Face(library, file->data(), FT_Long(file->size()), 0, &face) != 0)
        {
            FT_Done_FreeType(library);
            Debug::logWarning("[" + location + name + "] Error loading font: not a font file");
            return nullptr;
        }
        FT_Select_Charmap(face, FT_ENCODING_UNICODE);
        // Sizes are points in 1/64 units at 96 dpi: size 24 gives 24 * 96 / 72 = 32 pixels per em.
        // The fraction is dropped here, so 12.5 rasterises as 12, while set->size keeps 12.5 for
        // the lookup.
        FT_Set_Char_Size(face, 0, FT_F26Dot6(int(size) * 64), 96, 96);

        auto set = std::make_unique<GlyphSet>();
        set->size = size;
        FT_UInt index = 0;
        for (FT_ULong code = FT_Get_First_Char(face, &index); index != 0; code = FT_Get_Next_Char(face, code, &index))
            ++set->mappedCharacters;
        set->lineHeight = int(face->size->metrics.height / 64);
        const int line = set->lineHeight;

        // Nothing is written outside the atlas: its side stays within the
        // renderer's limit and glyphs past its last row are skipped.
        const gfx::Caps* caps = gfx::getCaps();
        int limit = caps && caps->limits.maxTextureSize > 0 ? int(caps->limits.maxTextureSize) : 16384;
        if (atlasLimit > 0)
            limit = std::min(limit, atlasLimit);
        const int side = atlasSide(set->mappedCharacters, line, limit);
        std::vector<std::uint8_t> coverage(std::size_t(side) * std::size_t(side), 0);

        int penX = 0, penY = 0, skipped = 0;
        for (FT_ULong code = FT_Get_First_Char(face, &index); index != 0; code = FT_Get_Next_Char(face, code, &index))
        {
            if (FT_Load_Char(face, code, loadFlags) != 0)
                continue;
            const FT_GlyphSlot slot = face->glyph;
            const FT_Bitmap& bitmap = slot->bitmap;
            const int w = int(bitmap.width), h = int(bitmap.rows);
            // The wrap leaves at least one clear column at the right: at side 512, penX 500 and w
            // 12 already go to the next row.
            if (penX + w >= side)
            {
                penX = 0;
                penY += line + 1;
            }
            if (w >= side || penY + h > side)
            {
                // The loop goes on after a skip because a lower glyph may still fit the last row.
                // A skipped code point gets no entry, so find returns null for it.
                ++skipped;
                continue;
            }
            for (int row = 0; row < h; ++row)
            {
                // A negative pitch means the rows are stored bottom up: with h = 10 and pitch -16,
                // row 0 is read at byte 144. Pitch can exceed the width, so w bytes are copied,
                // not a whole stored row.
                const unsigned char* source =
                    bitmap.pitch >= 0 ? bitmap.buffer + std::ptrdiff_t(row) * bitmap.pitch
                                      : bitmap.buffer + std::ptrdiff_t(h - 1 - row) * -bitmap.pitch;
                std::copy(source, source + w, coverage.begin() + std::ptrdiff_t(penY + row) * side + penX);
            }
            Glyph glyph;
            glyph.x0 = float(penX);
            glyph.y0 = float(penY);
            glyph.x1 = float(penX + w);
            glyph.y1 = float(penY + h);
            glyph.width = float(w);
            glyph.height = float(h);
            glyph.leftBearing = float(slot->bitmap_left);
            glyph.topBearing = float(slot->bitmap_top);
            glyph.advance = float(slot->advance.x / 64);
            set->glyphs[int(code)] = glyph;
            penX += w + 1;
            if (code >= 1 && code <= 127)
            {
                set->widest = std::max(set->widest, float(w));
                set->tallest = std::max(set->tallest, float(h));
            }
        }
        FT_Done_Face(face);
        FT_Done_FreeType(library);
        // dense points into the nodes of glyphs, which std::map keeps in place; it is filled once
        // the map is complete and breaks if an entry is erased or the set is copied.
        set->dense.assign(0x10000, nullptr);
        for (const auto& [code, glyph] : set->glyphs)
            if (code >= 0 && code < 0x10000)
                set->dense[std::size_t(code)] = &glyph;
        if (skipped > 0)
            Debug::logWarning("[" + location + name + "] " + std::to_string(skipped) +
                              " glyphs do not fit the atlas at size " + std::to_string(int(size)));

        std::vector<std::uint8_t> pixels(coverage.size() * 4);
        for (std::size_t i = 0; i < coverage.size(); ++i)
            std::fill_n(pixels.begin() + std::ptrdiff_t(i * 4), 4, coverage[i]);

        const std::string texture = atlasName(name, size);
        Asset* existing = Asset::getLoadedAsset(location, texture);
        auto* atlas = dynamic_cast<Texture*>(existing);
        if (existing && !(atlas && atlas->loaded))
        {
            delete existing;
            atlas = nullptr;
        }
        if (!atlas)
            atlas = Texture::create(location, texture, side, side, Texture::FormatBGRA8, pixels.data(),
                                    std::int32_t(pixels.size()), false);
        if (atlas)
            // The font owns its atlases: a texture sweep must not delete them.
            atlas->persistent = true;
        // May be null when no texture could be made; the set still serves for measuring. pixels
        // lives until build returns, so the callback must not keep the pointer.
        set->atlas = atlas;
        if (callback)
            callback(pixels.data(), pixels.size(), atlas);
        return set;
    }
}
