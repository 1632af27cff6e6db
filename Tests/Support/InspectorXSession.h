#pragma once

// The real Editor for the inspector tests under X: its main window 1920 x 1080,
// so the Inspector panel is wide enough for the rows' value column.

#include <filesystem>
#include <string>

#include "XSession.h"

namespace testsupport
{
    class InspectorSession : public EditorSession
    {
    public:
        InspectorSession() : EditorSession(2600, 1500) {}

        // Opens the Editor on a copy of the project and widens its window; false with error() otherwise.
        bool openOn(const std::filesystem::path& project)
        {
            if (!open(NORVA_EDITOR_PROGRAM, project))
                return false;
            return xdotool({"search", "--name", "^Norva Engine", "windowsize", "%@", "1920", "1080"}) &&
                   waitFor([](const UiSnapshot& ui) { return ui.window("Inspector").width > 300; });
        }
        // Opens the Editor on a copy of the project folder, which is then removed; empty, or why it did not open.
        std::string openCopy(const std::filesystem::path& project)
        {
            const bool opened = openOn(project);
            std::error_code ignored;
            std::filesystem::remove_all(project, ignored);
            return opened ? std::string() : error();
        }
        // Whether the last failure is a missing tool (Xvfb, xdotool): the test skips then.
        bool lacksTools() const { return error().find("not installed") != std::string::npos; }
        // Ctrl and a click in the row's value column (right of the reported label cell): the number field
        // there opens for typing.
        void openField(const std::string& row, float offset = 60.0f)
        {
            const ScreenRect r = ui().item("Inspector/" + row);
            ctrlClick(ImVec2(float(r.x + r.width) + offset, r.centre().y));
        }
        // Selects the hierarchy row and waits until the inspector shows the row `shown`.
        bool select(const std::string& object, const std::string& shown)
        {
            const ScreenRect row = ui().item("Hierarchy/" + object);
            if (!row.valid())
                return false;
            click(row.centre());
            return waitFor([&](const UiSnapshot& s) { return s.item("Inspector/" + shown).valid(); });
        }
    };
}
