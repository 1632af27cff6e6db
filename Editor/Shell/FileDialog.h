#pragma once

#include <functional>
#include <string>
#include <vector>

#include <platform/FileDialog.h>

struct ImDrawData;
struct ImGuiContext;
struct ImGuiIO;

namespace GX
{
    // The Editor's open, save and folder dialog, drawn with Dear ImGui. `runModal`
    // behaves like a system dialog: it runs frames of its own until a choice.
    class FileDialog
    {
    public:
        struct Entry
        {
            std::string name;
            bool folder = false;
        };

        explicit FileDialog(const platform::FileDialogRequest& request);

        // Draws the dialog inside the current Dear ImGui frame; true once the user
        // chose (result().chosen) or cancelled.
        bool drawFrame();
        // Shows the folder's entries: folders first, then the files that match the
        // current file type, each sorted by name; false when it cannot be read.
        bool enterFolder(const std::string& path);
        // Accepts the current choice as "OK" does; false when it is not acceptable.
        bool accept();
        const platform::FileDialogResult& result() const { return chosen; }

        // Runs the dialog modally: its own Dear ImGui context (sharing the font
        // atlas of the current one), SDL's events pumped, each frame handed to
        // `presentFrame`. Cancels at once without a present hook.
        static platform::FileDialogResult runModal(const platform::FileDialogRequest& request);
        // One frame of a modal window in `context`: pumps SDL's events into it, draws,
        // presents; false once the window's close was asked (quit event or Escape).
        static bool modalFrame(ImGuiContext* context, const std::function<void()>& draw);
        // After a modal dialog, which took every event: keys and mouse buttons that are up now (`keyboard`,
        // one byte per scan code, and the mouse's button mask) are let go in the engine's input and in the
        // current Dear ImGui context too, so a Ctrl held for Ctrl+S does not stay held for the Editor.
        static void letGoOfReleasedInput(const unsigned char* keyboard, int keyCount, unsigned mouseButtons);
        // Dear ImGui's navigation keys read by SDL scan code (the io's KeyMap).
        static void mapKeys(ImGuiIO& io);
        // Draws a finished Dear ImGui frame on the window and shows it.
        static std::function<void(ImDrawData*)> presentFrame;

        platform::FileDialogRequest request;
        std::string folder;
        std::vector<Entry> entries;
        int selected = -1;
        int typeIndex = 0;
        std::string typedName;

    private:
        bool matchesType(const std::string& name) const;
        bool finished = false;
        platform::FileDialogResult chosen;
    };
}
