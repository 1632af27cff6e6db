/*
 * Loads the editor's text font into ImGui's shared atlas at a requested size and adds two 16x16
 * icons, drawn as text patterns, to it as extra glyphs. A load adds the font, reserves the icon
 * rectangles, builds the atlas and then paints the icons into the built pixels. When the font file
 * can't be used, ImGui's built-in font takes its place and a warning is logged once.
 */
#include "Shell/MainWindow.h"

#include <imgui.h>

#include "Core/Debug.h"
#include "Core/IO.h"

namespace GX
{
    std::string MainWindow::editorFontPath;

    // Indexed by glyph, row, then column; '#' becomes an opaque pixel and other characters a clear
    // one.
    const char* const MainWindow::iconGlyphPatterns[2][16] = {
        {"................", ".#####..........", ".#...######.....", ".##########.....",
         ".#........#.....", ".#...####.#.....", ".#..#....##.....", ".#..#....##.....",
         ".#..#....##.....", ".#...####.......", ".#####...##.....", "..........##....",
         "...........##...", "............##..", "................", "................"},
        {"................", "....######......", "....#....##.....", "..######..##....",
         "..#....##..##...", "..#.##..##..##..", "..#.##...##..#..", "..#.......####..",
         "..##.......##...", "...##.....##....", "....##...##.....", ".....##.##......",
         "......###.......", ".......#........", "................", "................"},
    };

    namespace
    {
        // Shared by the calls of one start-up.
        bool missingFontReported = false;

        // Writes the icon glyphs of every font into the built atlas's alpha pixels (and its RGBA copy when one
        // exists already), before a backend uploads it: a build packs the rectangles of earlier fonts anew
        // and leaves them blank.
        void writeIconGlyphs(ImFontAtlas* atlas)
        {
            unsigned char* alpha = nullptr;
            int width = 0, height = 0;
            atlas->GetTexDataAsAlpha8(&alpha, &width, &height);
            for (const ImFontAtlasCustomRect& rect : atlas->CustomRects)
            {
                // Rectangles with other glyph IDs fall outside 0 to 1 and are skipped, as are
                // unpacked ones, which have no position yet.
                const int glyph = int(rect.GlyphID) - int(MainWindow::firstIconGlyph);
                if (!rect.Font || glyph < 0 || glyph > 1 || !rect.IsPacked())
                    continue;
                for (int y = 0; y < 16; ++y)
                    for (int x = 0; x < 16; ++x)
                    {
                        const unsigned char value = MainWindow::iconGlyphPatterns[glyph][y][x] == '#' ? 255 : 0;
                        // With a 512-pixel-wide atlas and a rectangle at (100, 20), pixel x=3, y=2
                        // lands at 22 * 512 + 103 = 11367.
                        const int at = (rect.Y + y) * width + rect.X + x;
                        alpha[at] = value;
                        if (atlas->TexPixelsRGBA32)
                            atlas->TexPixelsRGBA32[at] = IM_COL32(255, 255, 255, value);
                    }
            }
        }
    }

    ImFont* MainWindow::loadEditorFont(float size)
    {
        ImFontAtlas* atlas = ImGui::GetIO().Fonts;
        const std::string path =
            editorFontPath.empty() ? IO::getExecutableDir() + "Editor/Fonts/Roboto-Regular.ttf" : editorFontPath;
        ImFont* font = nullptr;
        if (IO::fileExists(path))
        {
            // Inclusive first/last pairs ended by 0. ImGui keeps the pointer and reads it again at
            // later builds, so the array must be static.
            static const ImWchar ranges[] = {0x0020, 0x00FF, 0x0400, 0x052F, 0x2DE0, 0x2DFF, 0xA640, 0xA69F, 0};
            font = atlas->AddFontFromFileTTF(path.c_str(), size, nullptr, ranges);
        }
        if (!font)
        {
            if (!missingFontReported)
            {
                missingFontReported = true;
                Debug::log("Editor font not found: " + path + "; using ImGui default font", Debug::Warning, true);
            }
            ImFontConfig config;
            config.SizePixels = size;
            font = atlas->AddFontDefault(&config);
        }

        for (int glyph = 0; glyph < 2; ++glyph)
            atlas->AddCustomRectFontGlyph(font, ImWchar(firstIconGlyph + glyph), 16, 16, 18.0f);
        // Packing gives the rectangles their positions, so the icons can be written only after
        // this.
        atlas->Build();
        writeIconGlyphs(atlas);
        // The renderer uploads the rebuilt atlas before the next frame.
        atlas->SetTexID(nullptr);
        return font;
    }
}
