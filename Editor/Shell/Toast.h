#pragma once

#include <string>
#include <vector>

namespace GX
{
    class Texture;

    // Short notifications in the lower-left corner of the main window: one line
    // of text with an optional 16-pixel icon, shown for 10 seconds and fading
    // over the last 2.5. The newest is the lowest.
    class Toast
    {
    public:
        struct Record
        {
            std::string text;
            float timer = 20.0f;
            bool open = true;
            int icon = 0;
        };

        // Icon numbers of showMessage.
        static constexpr int iconNone = 0;
        static constexpr int iconSave = 1;
        static constexpr int iconTexture = 2;
        static constexpr int iconCompile = 3;
        static constexpr int iconWarning = 4;
        static constexpr int iconClipboard = 5;
        static constexpr int iconCamera = 6;

        // Adds the placeholder record and loads the six icons beside the program;
        // once, after the renderer exists.
        static void init();
        // Adds a toast above the placeholder (the newest first); dropped before `init`.
        static void showMessage(const std::string& text, int icon);
        // Draws the toasts (inside the frame) in a window of height `height`
        // (the main window's when negative) and drops the expired ones.
        static void update(int height = -1);
        // Forgets every toast and icon (the icons stay with the asset cache).
        static void reset();

        static const std::vector<Record>& records();
        // The icon files under "Editor/Icons/" (MainWindow::loadEditorIcon), by number - 1.
        static const char* const iconPaths[6];

    private:
        static std::vector<Record> toasts;
        static std::vector<Texture*> icons;
    };
}
