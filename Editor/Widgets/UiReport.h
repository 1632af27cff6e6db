#pragma once

#include <string>

namespace GX
{
    // A text file that describes the Editor's interface after each frame, for
    // tests that drive the real Editor from outside through the X server
    // (NORVA_EDITOR_UI_REPORT=<file>). Written aside and renamed into place
    // whenever it changed, one entry a line, rectangles in window pixels
    // (x, y, width, height; add the origin for the screen):
    //   frame <n>
    //   origin <x> <y>                          the window's client area on the screen
    //   window "<name>" <x> <y> <w> <h>         every Dear ImGui window shown this frame, back to front
    //   item "<name>" <x> <y> <w> <h>           items marked this frame (tree rows as "<window>/<row>")
    //   value <key> <text>                      named values (hovered, focused, selection, position, title;
    //                                           "resting 1" once the Editor waits for input)
    // Names keep their "###" ids; a quote in a name is written as \". Main thread only.
    class UiReport
    {
    public:
        // Reads the file from NORVA_EDITOR_UI_REPORT; the report is off when it is unset or empty.
        static void startFromEnvironment();
        // Sets the file (empty: off).
        static void setFile(const std::string& path);
        static bool enabled();

        // Marks the last item drawn under the name (when the report is on and the item has an area).
        static void markItem(const std::string& name);
        // Marks a rectangle in window pixels under the name.
        static void markRect(const std::string& name, float x, float y, float width, float height);
        // Sets a named value for this frame's report.
        static void setValue(const std::string& key, const std::string& text);

        // Writes the report of the frame that Dear ImGui just rendered (windows from its context, the marks and
        // values since the last call) when it differs from the last one written, then starts the next frame.
        static void endFrame(int originX, int originY);
        // Writes the last report again with "value resting 1": no frame follows until the next event or timer.
        static void noteResting();
    };
}
