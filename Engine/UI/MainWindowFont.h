#pragma once

#include <string>

struct ImFont;

namespace GX
{
    // The Editor's main window (its font loading so far).
    class MainWindow
    {
    public:
        // Adds the Editor's font (editorFontPath, Latin and Cyrillic ranges) at the pixel size to the Dear ImGui atlas,
        // else, after a warning logged once per start-up, Dear ImGui's default
        // font at that size; then writes the two 16 x 16 icon glyphs U+E000 and
        // U+E001 (advance 18) into the built atlas. Needs a Dear ImGui context.
        static ImFont* loadEditorFont(float size);

        // The font file: executable folder + "Fonts/Roboto-Regular.ttf" unless set.
        static std::string editorFontPath;

        // The icon glyphs' patterns: 16 rows of 16 characters, '#' opaque, '.' clear.
        static const char* const iconGlyphPatterns[2][16];
        static constexpr unsigned short firstIconGlyph = 0xE000;
    };
}
