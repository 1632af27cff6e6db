/*
 * Builds the property rows that the text inspectors share and draws the alignment buttons. The add
 * functions create a row, fill it from the given settings, connect the caller's callbacks and hand
 * the row to the owner, so no undo logic lives here. For alignment, icons are loaded once through
 * alignmentIcons and passed back in at each draw, where drawAlignmentButtons only reports a click
 * and leaves the change to its caller. File names and tooltips come from one table per axis, whose
 * order defines the button index.
 */
#include "Inspectors/TextRows.h"

#include <imgui.h>

#include <gfx/imgui_impl_gfx.h>

#include "Assets/Texture.h"
#include "Core/IO.h"
#include "Shell/MainWindow.h"
#include "Widgets/Property.h"
#include "Widgets/UiReport.h"
#include "Windows/AssetsWindow.h"

namespace GX::TextRows
{
    namespace
    {
        // The looks of one axis. Position i in both arrays describes the same button, and i is
        // also the alignment value reported for a click.
        struct AlignmentLook
        {
            const char* icons[3];
            const char* tips[3];
        };

        // The tables are function statics, built on first use and alive until the program ends, so
        // callers may keep the returned reference.
        const AlignmentLook& lookOf(Axis axis)
        {
            static const AlignmentLook horizontal = {
                {"Inspector/text_align_left.png", "Inspector/text_align_center.png", "Inspector/text_align_right.png"},
                {"Left", "Center", "Right"}};
            static const AlignmentLook vertical = {
                {"Inspector/text_align_top.png", "Inspector/text_align_middle.png", "Inspector/text_align_bottom.png"},
                {"Top", "Middle", "Bottom"}};
            return axis == Axis::Horizontal ? horizontal : vertical;
        }
    }

    std::string fontLabel(const Font* font)
    {
        // A font that exists but failed to load also shows "None", as loaded is tested along with
        // the pointer.
        return font && font->loaded ? IO::getFileName(font->getName()) : std::string("None");
    }

    PropButton* addFontRow(PropertyEditor* owner, const Font* font, std::function<const Font*()> shown,
                           std::function<void(Property*, TreeNode*)> onDrop, std::function<void(Property*)> onClear)
    {
        auto* row = new PropButton(owner, "Font", fontLabel(font));
        row->image = MainWindow::loadEditorIcon("Assets/font.png");
        row->setSupportedFormats({"ttf", "otf"});
        // The row hands its drop callback a TreeNode; the cast restores the Property that the
        // inspectors' handlers expect, which holds because the node is this row.
        row->setOnDrop([onDrop = std::move(onDrop)](TreeNode* node, TreeNode* dropped) {
            onDrop(static_cast<Property*>(node), dropped);
        });
        row->setOnDelete(std::move(onClear));
        // The font is asked for at click time. Without a font, or while there is no asset browser
        // window, the click does nothing.
        row->setOnClick([shown = std::move(shown)](Property*) {
            if (const Font* f = shown(); f && assetsWindow)
                assetsWindow->focusOnFile(f->getName());
        });
        owner->addProperty(row);
        return row;
    }

    void addFontRows(PropertyEditor* owner, const TextSettings& first, std::function<const Font*()> shown,
                     const FontRowHandlers& handlers)
    {
        // The handlers are copied, not moved, since they arrive by const reference; only shown is
        // moved on.
        addFontRow(owner, first.getFont(), std::move(shown), handlers.drop, handlers.clear);

        auto* size = new PropFloat(owner, "Font size", first.getDisplaySize());
        size->setOnChange(handlers.fontSize);
        owner->addProperty(size);

        auto* resolution = new PropInt(owner, "Font resolution", first.getFontResolution());
        // These limits belong to the row alone; the value step in changeFontResolution is called
        // with whatever it is given.
        resolution->minValue = 1;
        resolution->maxValue = 128;
        resolution->setOnChange(handlers.fontResolution);
        owner->addProperty(resolution);

        auto* spacing = new PropFloat(owner, "Line spacing", first.getLineSpacing());
        spacing->setOnChange(handlers.lineSpacing);
        owner->addProperty(spacing);
    }

    void addAlignmentRows(PropertyEditor* owner, std::function<void(Property*)> drawHorizontal,
                          std::function<void(Property*)> drawVertical)
    {
        addAlignmentRow(owner, "Text horizontal alignment", std::move(drawHorizontal));
        addAlignmentRow(owner, "Text vertical alignment", std::move(drawVertical));
    }

    void addWordWrapRow(PropertyEditor* owner, WordWrap value, std::function<void(Property*, int)> onChange)
    {
        auto* wrap = new PropComboBox(owner, "Word wrap", {"None", "Word wrap", "Break word"});
        // The enum value is used directly as the entry index, so the labels must keep the order of
        // WordWrap.
        wrap->currentIndex = static_cast<int>(value);
        wrap->setOnChange(std::move(onChange));
        owner->addProperty(wrap);
    }

    PropCustom* addAlignmentRow(PropertyEditor* owner, const std::string& label, std::function<void(Property*)> draw)
    {
        auto* row = new PropCustom(owner, label);
        // The ordinary two-column layout: the label in the name column.
        row->customDraw = false;
        row->setOnDraw(std::move(draw));
        owner->addProperty(row);
        return row;
    }

    AlignmentIcons alignmentIcons(Axis axis)
    {
        const AlignmentLook& look = lookOf(axis);
        // Loaded in table order, so icon i belongs to alignment i.
        return {MainWindow::loadEditorIcon(look.icons[0]), MainWindow::loadEditorIcon(look.icons[1]),
                MainWindow::loadEditorIcon(look.icons[2])};
    }

    float alignmentAlpha(int current, int index)
    {
        // With current 1, button 1 gets 1.0 and buttons 0 and 2 get 0.2. With current 3, outside 0
        // to 2, no button is dimmed.
        return current >= 0 && current <= 2 && index != current ? 0.2f : 1.0f;
    }

    // Leaves clicked untouched when no button is hit, so callers must test the return value first.
    bool drawAlignmentButtons(Axis axis, const AlignmentIcons& icons, int current, int& clicked)
    {
        const AlignmentLook& look = lookOf(axis);
        bool pressed = false;
        for (int i = 0; i < 3; ++i)
        {
            if (i > 0)
                ImGui::SameLine();
            const ImVec4 tint(1.0f, 1.0f, 1.0f, alignmentAlpha(current, i));
            Texture* icon = icons[std::size_t(i)];
            // The index scopes the ImGui id, so buttons that share a texture or label still count
            // as separate items.
            ImGui::PushID(i);
            // A missing or invalid icon falls back to a text button with the tooltip's word, so
            // the alignment stays usable. The texture coordinates run from (0, 1) to (1, 0), which
            // flips the image vertically, and -1 keeps the style's frame padding.
            const bool hit = icon && gfx::isValid(icon->handle)
                                 ? ImGui::ImageButton(ImGui_ImplGfx_TextureId(icon->handle), ImVec2(16.0f, 16.0f),
                                                      ImVec2(0.0f, 1.0f), ImVec2(1.0f, 0.0f), -1,
                                                      ImVec4(0.0f, 0.0f, 0.0f, 0.0f), tint)
                                 : ImGui::Button(look.tips[i]);
            ImGui::PopID();
            UiReport::markItem(std::string(axis == Axis::Horizontal ? "Text horizontal alignment/" : "Text vertical alignment/") + look.tips[i]);
            MainWindow::showItemTooltip(look.tips[i]);
            // The loop goes on after a hit, so the remaining buttons are still drawn in that
            // frame.
            if (hit)
            {
                clicked = i;
                pressed = true;
            }
        }
        return pressed;
    }
}
