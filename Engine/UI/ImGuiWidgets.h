#pragma once

// The engine's own Dear ImGui widgets, beside ImGui's functions. Immediate
// mode: called inside a window every frame; colours, paddings and roundings
// come from the current style.

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <imgui.h>

namespace ImGui
{
    // The entry last clicked in any two-line list; -1 before the first click.
    extern int twoLineListSelection;

    // A list box of 48-pixel entries (title, subtitle, a "Remove" button each); true in the frame an entry was clicked.
    bool TwoLineSelectableList(std::vector<std::pair<std::string, std::string>> items, std::function<void(int)> onRemove);

    // An image button whose id comes from `id`, so buttons may share a texture; true when pressed.
    bool ImageButtonWithID(ImTextureID texture, const ImVec2& size, int id, const ImVec2& uv0 = ImVec2(0, 0),
                           const ImVec2& uv1 = ImVec2(1, 1), const ImVec4& background = ImVec4(0, 0, 0, 0),
                           const ImVec4& tint = ImVec4(1, 1, 1, 1));

    // A draggable bar between two panes that moves *size1 and *size2 in opposite directions, each kept at its minimum; true while dragged.
    bool Splitter(bool splitVertically, float thickness, float* size1, float* size2, float minSize1, float minSize2,
                  float longAxisSize = -1.0f, const char* id = nullptr);

    // A button that shows an image, then the label (text before "##"); true when pressed.
    bool ImageButtonWithText(ImTextureID texture, const char* label, const ImVec2& imageSize = ImVec2(0, 0),
                             const ImVec2& uv0 = ImVec2(0, 0), const ImVec2& uv1 = ImVec2(1, 1),
                             const ImVec2& buttonSize = ImVec2(-1, -1), const ImVec4& background = ImVec4(0, 0, 0, 0),
                             const ImVec4& tint = ImVec4(1, 1, 1, 1), const char* id = nullptr);
}
