#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Assets/Asset.h"

namespace GX
{
    class Texture;

    // A TrueType or OpenType file turned, with FreeType, into glyph atlases:
    // one glyph set per rasterisation size, built on first use and kept
    // until the cache is cleared.
    class Font : public Asset
    {
    public:
        // One glyph in atlas pixels.
        struct Glyph
        {
            float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
            float width = 0, height = 0;
            float leftBearing = 0, topBearing = 0;
            float advance = 0;
        };

        struct GlyphSet
        {
            float size = 0;
            Texture* atlas = nullptr;
            std::map<int, Glyph> glyphs;
            // Largest bitmap width and height of code points 1 to 127.
            float widest = 0;
            float tallest = 0;
            // What the face maps and the pixel line height the atlas was sized by.
            int mappedCharacters = 0;
            int lineHeight = 0;

            // The glyph of a code point, or null.
            const Glyph* find(int code) const
            {
                if (code >= 0 && std::size_t(code) < dense.size())
                    return dense[std::size_t(code)];
                auto it = glyphs.find(code);
                return it == glyphs.end() ? nullptr : &it->second;
            }
            // Direct lookup of the Basic Multilingual Plane into `glyphs`.
            std::vector<const Glyph*> dense;
        };

        // Receives a new atlas's pixels, their byte count and the texture.
        using AtlasCallback = std::function<void(const std::uint8_t* pixels, std::size_t count, Texture* atlas)>;

        static constexpr float maxSize = 128.0f;
        // Render, force auto-hinting, light target.
        static constexpr std::int32_t loadFlags = 0x10024;

        Font();
        // Frees the glyph sets and their atlases.
        ~Font() override;

        // Clears the loaded flag unless persistent, then the glyph sets.
        void unload() override;
        std::string getAssetType() override { return "Font"; }
        // Unloads and loads the file again.
        void reload() override;

        // The registered font, loaded when its file exists; a missing file is
        // logged and gives the font object unloaded. Null for an unsafe name.
        static Font* load(const std::string& location, const std::string& name);
        // "Fonts/default.ttf" of the built-in resources, or null when it cannot load.
        static Font* getDefaultFont();
        // Deletes every font that is not persistent and forgets the default font.
        static void unloadAll();

        // The glyph set at a size clamped to at most 128, built on first use;
        // null when the file is gone or FreeType cannot read it.
        GlyphSet* getFontAtSize(float size, const AtlasCallback& callback = {});
        // Deletes every glyph set and its atlas.
        void clearCache();
        const std::vector<std::unique_ptr<GlyphSet>>& getGlyphSets() const { return sets; }

        // The largest atlas side; 0 takes the renderer's maximum texture size.
        static int atlasLimit;

        // The atlas texture's name for a font name and size.
        static std::string atlasName(const std::string& fontName, float size);
        // The smallest power of two not below (int)(ceil(sqrt(count)) * (lineHeight + 1)), at most `limit`.
        static int atlasSide(int count, int lineHeight, int limit);

    private:
        std::unique_ptr<GlyphSet> build(float size, const AtlasCallback& callback);

        std::vector<std::unique_ptr<GlyphSet>> sets;
        static Font* defaultFont;
    };
}
