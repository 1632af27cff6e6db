/*
 * Builds the engine's widgets partly on Dear ImGui's internal functions. The two image buttons
 * follow one path: compute a box at the cursor, reserve it with ItemSize, register it with
 * ItemAdd, run ButtonBehavior, then draw, because the frame colour depends on the hover and held
 * state from that call. The list is put together from ordinary ImGui widgets and keeps its
 * selection in one global, so lists shown together highlight the same row number. The define must
 * stand before the ImGui headers, which give the ImVec2 arithmetic used below.
 */
#define IMGUI_DEFINE_MATH_OPERATORS
#include "UI/ImGuiWidgets.h"

#include <cmath>

#include <imgui_internal.h>

namespace ImGui
{
    int twoLineListSelection = -1;

    namespace
    {
        // Held alone is not enough for the active colour: when the mouse is dragged off a held
        // button, it falls back to the plain one.
        ImU32 buttonColor(bool held, bool hovered)
        {
            return GetColorU32(held && hovered ? ImGuiCol_ButtonActive : hovered ? ImGuiCol_ButtonHovered : ImGuiCol_Button);
        }

        // Rounding stays within the smaller padding, so a corner does not cut into the image:
        // padding (4, 3) and rounding 12 give 3, while rounding 2 stays 2.
        float buttonRounding(const ImGuiStyle& style)
        {
            return ImClamp(ImMin(style.FramePadding.x, style.FramePadding.y), 0.0f, style.FrameRounding);
        }
    }

    // items is a copy, so onRemove may change the caller's vector while the loop runs. Nothing is
    // removed here, and a press on "Remove" leaves the selection as it was.
    bool TwoLineSelectableList(std::vector<std::pair<std::string, std::string>> items, std::function<void(int)> onRemove)
    {
        const ImGuiStyle& style = GetStyle();
        const float height = (GetFontSize() + style.ItemSpacing.y) * 19.25f + style.FramePadding.y * 2.0f;
        if (!BeginListBox("##listbox", ImVec2(-FLT_MIN, height)))
            return false;
        const ImVec4 text = style.Colors[ImGuiCol_Text];
        bool clicked = false;
        for (int i = 0; i < int(items.size()); ++i)
        {
            // The rows repeat the labels "" and "Remove"; the pushed index keeps their ids apart.
            PushID(i);
            const float top = 48.0f * float(i);
            SetCursorPos(ImVec2(0.0f, top));
            // Selectable widens its box by the item spacing, so 48 less that spacing makes the
            // rows meet. The overlap flag lets the Remove button, placed on top later, take the
            // mouse.
            if (Selectable("", i == twoLineListSelection, ImGuiSelectableFlags_AllowItemOverlap,
                           ImVec2(0.0f, 48.0f - style.ItemSpacing.y)))
            {
                twoLineListSelection = i;
                clicked = true;
            }
            SetCursorPos(ImVec2(10.0f, top + 5.0f));
            TextColored(ImVec4(text.x, text.y, text.z, 0.85f), "%s", items[i].first.c_str());
            SetCursorPos(ImVec2(10.0f, top + 25.0f));
            TextColored(ImVec4(text.x, text.y, text.z, 0.6f), "%s", items[i].second.c_str());
            if (i == twoLineListSelection)
                SetItemDefaultFocus();
            SetCursorPos(ImVec2(GetWindowContentRegionMax().x - 70.0f, top + 13.0f));
            if (Button("Remove", ImVec2(60.0f, 20.0f)) && onRemove)
                onRemove(i);
            PopID();
        }
        EndListBox();
        if (clicked)
            MarkItemEdited(GetItemID());
        return clicked;
    }

    bool ImageButtonWithID(ImTextureID texture, const ImVec2& size, int id, const ImVec2& uv0, const ImVec2& uv1,
                           const ImVec4& background, const ImVec4& tint)
    {
        ImGuiWindow* window = GetCurrentWindow();
        if (window->SkipItems)
            return false;
        const ImGuiStyle& style = GetStyle();
        PushID(id);
        const ImGuiID itemId = window->GetID("#image");
        PopID();

        const ImVec2 padding = style.FramePadding;
        const ImRect bb(window->DC.CursorPos, window->DC.CursorPos + size + padding * 2.0f);
        // Reserved before the visibility test, so a clipped button still takes its place in the
        // layout.
        ItemSize(bb);
        if (!ItemAdd(bb, itemId))
            return false;

        bool hovered = false, held = false;
        const bool pressed = ButtonBehavior(bb, itemId, &hovered, &held);
        RenderNavHighlight(bb, itemId);
        RenderFrame(bb.Min, bb.Max, buttonColor(held, hovered), true, buttonRounding(style));
        const ImVec2 imageMin = bb.Min + padding;
        const ImVec2 imageMax = bb.Max - padding;
        if (background.w > 0.0f)
            window->DrawList->AddRectFilled(imageMin, imageMax, GetColorU32(background));
        if (tint.w > 0.0f)
            window->DrawList->AddImage(texture, imageMin, imageMax, uv0, uv1, GetColorU32(tint));
        return pressed;
    }

    bool Splitter(bool splitVertically, float thickness, float* size1, float* size2, float minSize1, float minSize2,
                  float longAxisSize, const char* id)
    {
        ImGuiWindow* window = GetCurrentWindow();
        const ImGuiID itemId = window->GetID(id ? id : "##Splitter");
        ImRect bb;
        // The bar starts size1 past the cursor: 200 and thickness 4 cover 200 to 204. The cursor
        // is not moved, so the panes can be laid out from the same point. The default length of -1
        // reaches to one pixel short of the content region's edge.
        bb.Min = window->DC.CursorPos + (splitVertically ? ImVec2(*size1, 0.0f) : ImVec2(0.0f, *size1));
        bb.Max = bb.Min + CalcItemSize(splitVertically ? ImVec2(thickness, longAxisSize) : ImVec2(longAxisSize, thickness),
                                       0.0f, 0.0f);
        return SplitterBehavior(bb, itemId, splitVertically ? ImGuiAxis_X : ImGuiAxis_Y, size1, size2, minSize1,
                                minSize2, 0.0f, 0.0f);
    }

    bool ImageButtonWithText(ImTextureID texture, const char* label, const ImVec2& imageSize, const ImVec2& uv0,
                             const ImVec2& uv1, const ImVec2& buttonSize, const ImVec4& background, const ImVec4& tint,
                             const char* id)
    {
        ImGuiWindow* window = GetCurrentWindow();
        if (window->SkipItems)
            return false;
        ImGuiContext& g = *GImGui;
        const ImGuiStyle& style = g.Style;

        ImVec2 size = imageSize;
        // One side given makes a square: (0, 24) becomes 24 x 24. Given sizes are multiplied by
        // the font scales; the fallback for (0, 0) is not, as FontSize already includes them.
        if (size.x > 0.0f)
        {
            if (size.y <= 0.0f)
                size.y = size.x;
            size = size * (window->FontWindowScale * g.IO.FontGlobalScale);
        }
        else if (size.y > 0.0f)
        {
            size.x = size.y;
            size = size * (window->FontWindowScale * g.IO.FontGlobalScale);
        }
        else
            size.x = size.y = g.FontSize + style.ItemSpacing.y;

        const ImGuiID itemId = window->GetID(id ? id : label);
        ImVec2 labelSize = CalcTextSize(label, nullptr, true);
        labelSize.x = std::ceil(labelSize.x);
        // -1 fits the label. Otherwise the label's room comes from what the image leaves: width
        // 120 with a 24-pixel image gives 120 - 24 - 15 = 81. A result of zero or less drops the
        // gap and the text.
        if (buttonSize.x != -1.0f)
            labelSize.x = buttonSize.x - size.x - 15.0f;
        if (buttonSize.y != -1.0f)
            labelSize.y = buttonSize.y - size.y;
        const float gap = labelSize.x > 0.0f ? style.ItemInnerSpacing.x : 0.0f;

        const ImVec2 padding = style.FramePadding;
        const ImVec2 boxSize(size.x + gap + labelSize.x + padding.x * 2.0f, ImMax(size.y, labelSize.y) + padding.y * 2.0f);
        const ImRect bb(window->DC.CursorPos, window->DC.CursorPos + boxSize);
        ItemSize(bb);
        if (!ItemAdd(bb, itemId))
            return false;

        // The lower of the two is centred against the other: an image 24 high and a label 13 high
        // move the label down by 5.5.
        ImVec2 imageOffset = padding;
        ImVec2 labelOffset(padding.x + size.x + gap, padding.y);
        if (labelSize.y > size.y)
            imageOffset.y += (labelSize.y - size.y) * 0.5f;
        else
            labelOffset.y += (size.y - labelSize.y) * 0.5f;

        bool hovered = false, held = false;
        const bool pressed = ButtonBehavior(bb, itemId, &hovered, &held);
        RenderFrame(bb.Min, bb.Max, buttonColor(held, hovered), true, buttonRounding(style));
        const ImVec2 imageMin = bb.Min + imageOffset;
        const ImVec2 imageMax = imageMin + size;
        if (background.w > 0.0f)
            window->DrawList->AddRectFilled(imageMin, imageMax, GetColorU32(background), style.FrameRounding);
        if (tint.w > 0.0f)
            window->DrawList->AddImage(texture, imageMin, imageMax, uv0, uv1, GetColorU32(tint));
        if (labelSize.x > 0.0f)
            RenderTextClipped(bb.Min + labelOffset, bb.Max, label, nullptr, &labelSize, ImVec2(0.0f, 0.0f), &bb);
        return pressed;
    }
}
