#pragma once

#include <functional>
#include <string>
#include <vector>

struct ImFont;

namespace GX
{
    class Texture;

    // The Editor's main window: its font, its editor icons and the queue of
    // actions that run after the frame's interface was drawn.
    class MainWindow
    {
    public:
        // Adds the Editor's font (editorFontPath, Latin and Cyrillic ranges) at the pixel size to the Dear ImGui atlas,
        // else, after a warning logged once per start-up, Dear ImGui's default
        // font at that size; then writes the two 16 x 16 icon glyphs U+E000 and
        // U+E001 (advance 18) into the built atlas. Needs a Dear ImGui context.
        static ImFont* loadEditorFont(float size);

        // The font file: executable folder + "Editor/Fonts/Roboto-Regular.ttf" unless set.
        static std::string editorFontPath;

        // The icon glyphs' patterns: 16 rows of 16 characters, '#' opaque, '.' clear.
        static const char* const iconGlyphPatterns[2][16];
        static constexpr unsigned short firstIconGlyph = 0xE000;

        // Appends a copy of the action to the deferred queue; callable from a running action (it then runs next frame).
        static void addDeferredAction(std::function<void()> action);
        // Runs the queued actions in queue order after the frame's interface; actions queued meanwhile wait.
        static void runDeferredActions();
        // Drops every queued action without running it.
        static void clearDeferredActions();
        // The number of actions waiting for the next drain.
        static std::size_t deferredActionCount();

        // The texture "Editor/Icons/" + relativePath beside the program, or null when it cannot be loaded.
        static Texture* loadEditorIcon(const std::string& relativePath);
        // The folder that holds "Editor/Icons/" (the executable folder unless set).
        static std::string editorIconRoot;

    private:
        static std::vector<std::function<void()>> deferredActions;
    };
}
