#pragma once

// The rows that the text and the text input inspectors share (the font button,
// the alignment buttons) and the undo of their font steps. Included by those
// inspectors' sources only.

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "Core/Engine.h"
#include "Inspectors/ComponentEdit.h"
#include "UI/Font.h"
#include "UI/Text.h"

namespace GX::TextRows
{
    // The font row's text: the file name of a loaded font, else "None".
    std::string fontLabel(const Font* font);

    // The "Font" button row with the font icon: "ttf" and "otf" asset nodes dropped on it go to onDrop,
    // Delete on the selected row to onClear, a click selects the file of shown()'s font in the asset browser.
    PropButton* addFontRow(PropertyEditor* owner, const Font* font, std::function<const Font*()> shown,
                           std::function<void(Property*, TreeNode*)> onDrop, std::function<void(Property*)> onClear);

    enum class Axis
    {
        Horizontal,
        Vertical,
    };

    // An alignment row drawn by `draw`, its label in the name column and the buttons in the value column.
    PropCustom* addAlignmentRow(PropertyEditor* owner, const std::string& label, std::function<void(Property*)> draw);
    using AlignmentIcons = std::array<Texture*, 3>;
    // The three icons of an axis (persistent editor icons; null where one is missing).
    AlignmentIcons alignmentIcons(Axis axis);
    // The tint alpha of button `index` while the alignment is `current`: 1 for the current one and for every
    // button when `current` is no alignment, else 0.2.
    float alignmentAlpha(int current, int index);
    // Three 16 x 16 icon buttons on one line, each with its tooltip ("Left", "Center", "Right" or "Top",
    // "Middle", "Bottom"); true with the index of the clicked one in `clicked`.
    bool drawAlignmentButtons(Axis axis, const AlignmentIcons& icons, int current, int& clicked);

    // ---- Rows

    // What the shared rows call: the inspector's handlers.
    struct FontRowHandlers
    {
        std::function<void(Property*, TreeNode*)> drop;
        std::function<void(Property*)> clear;
        std::function<void(Property*, float)> fontSize;
        std::function<void(Property*, int)> fontResolution;
        std::function<void(Property*, float)> lineSpacing;
    };
    // The handlers of an inspector E that has onDropFont, onClearFont, onChangeFontSize,
    // onChangeFontResolution and onChangeLineSpacing.
    template <class E>
    FontRowHandlers fontRowHandlers(E* editor)
    {
        FontRowHandlers handlers;
        handlers.drop = [editor](Property* row, TreeNode* dropped) { editor->onDropFont(row, dropped); };
        handlers.clear = [editor](Property* row) { editor->onClearFont(row); };
        handlers.fontSize = [editor](Property* row, float value) { editor->onChangeFontSize(row, value); };
        handlers.fontResolution = [editor](Property* row, int value) { editor->onChangeFontResolution(row, value); };
        handlers.lineSpacing = [editor](Property* row, float value) { editor->onChangeLineSpacing(row, value); };
        return handlers;
    }
    // "Font", "Font size", "Font resolution" (1 to 128) and "Line spacing" from the first target's settings;
    // shown() gives the font a click on the Font row selects.
    void addFontRows(PropertyEditor* owner, const TextSettings& first, std::function<const Font*()> shown,
                     const FontRowHandlers& handlers);
    // "Text horizontal alignment" and "Text vertical alignment", drawn by the two callbacks.
    void addAlignmentRows(PropertyEditor* owner, std::function<void(Property*)> drawHorizontal,
                          std::function<void(Property*)> drawVertical);
    // "Word wrap": "None", "Word wrap", "Break word".
    void addWordWrapRow(PropertyEditor* owner, WordWrap value, std::function<void(Property*, int)> onChange);

    // ---- Value steps over targets of kind C (a Text or a TextInput), through the settings' guarded setters

    template <class C>
    void changeFontSize(const std::vector<Component*>& targets, const std::string& text, float value)
    {
        Edit::change<Component, C>(
            targets, text, value, [](const C& c) { return c.getDisplaySize(); },
            [](C& c, float v) { c.setDisplaySize(v); });
    }

    // Recorded as entered; applied from 1 to 128, clearing the glyphs of the target's font or the default font.
    template <class C>
    void changeFontResolution(const std::vector<Component*>& targets, const std::string& text, int value)
    {
        Edit::change<Component, C>(
            targets, text, value, [](const C& c) { return c.getFontResolution(); },
            [](C& c, int v) { c.setFontSize(v); });
    }

    template <class C>
    void changeLineSpacing(const std::vector<Component*>& targets, const std::string& text, float value)
    {
        Edit::change<Component, C>(
            targets, text, value, [](const C& c) { return c.getLineSpacing(); },
            [](C& c, float v) { c.setLineSpacing(v); });
    }

    template <class C>
    void changeWordWrap(const std::vector<Component*>& targets, const std::string& text, int value)
    {
        Edit::change<Component, C>(
            targets, text, static_cast<WordWrap>(value), [](const C& c) { return c.getWordWrap(); },
            [](C& c, WordWrap v) { c.setWordWrap(v); });
    }

    template <class C>
    void changeHorizontal(const std::vector<Component*>& targets, const std::string& text, int value)
    {
        Edit::change<Component, C>(
            targets, text, static_cast<TextHorizontalAlignment>(value),
            [](const C& c) { return c.getTextHorizontalAlignment(); },
            [](C& c, TextHorizontalAlignment v) { c.setTextHorizontalAlignment(v); });
    }

    template <class C>
    void changeVertical(const std::vector<Component*>& targets, const std::string& text, int value)
    {
        Edit::change<Component, C>(
            targets, text, static_cast<TextVerticalAlignment>(value),
            [](const C& c) { return c.getTextVerticalAlignment(); },
            [](C& c, TextVerticalAlignment v) { c.setTextVerticalAlignment(v); });
    }

    // The alignment row's draw over the first target: a click changes every target (one step `text`).
    template <class C, Axis axis>
    void drawAlignment(const std::vector<Component*>& targets, const AlignmentIcons& icons, const std::string& text)
    {
        if (targets.empty())
            return;
        const C& first = *static_cast<const C*>(targets.front());
        const int current = axis == Axis::Horizontal ? static_cast<int>(first.getTextHorizontalAlignment())
                                                     : static_cast<int>(first.getTextVerticalAlignment());
        int clicked = 0;
        if (!drawAlignmentButtons(axis, icons, current, clicked))
            return;
        if (axis == Axis::Horizontal)
            changeHorizontal<C>(targets, text, clicked);
        else
            changeVertical<C>(targets, text, clicked);
    }

    // ---- Font steps (stringData: per target 0 old location, 1 old name, and for a drop 2 and 3 the new ones)

    // Sets every recorded target's font to the one of map `Location` and map `Name` (an empty name: none).
    template <class C, std::size_t Location, std::size_t Name>
    void applyFonts(UndoData* u)
    {
        if (u->stringData.size() > Name)
            for (const auto& [key, location] : u->stringData[Location])
            {
                const auto name = u->stringData[Name].find(key);
                const bool none = name == u->stringData[Name].end() || name->second.empty();
                Edit::target<Component, C>(key).setFont(none ? nullptr : Font::load(location, name->second));
            }
        refreshCurrentInspector();
    }

    // Clears the font of every recorded target.
    template <class C>
    void clearFonts(UndoData* u)
    {
        if (!u->stringData.empty())
            for (const auto& entry : u->stringData[0])
                Edit::target<Component, C>(entry.first).setFont(nullptr);
        refreshCurrentInspector();
    }

    // Records each target's font at maps 0 and 1.
    inline void recordOldFonts(UndoData& u, const std::vector<Component*>& targets, Font* (*fontOf)(Component*))
    {
        for (Component* target : targets)
        {
            const Font* font = fontOf(target);
            u.stringData[0][target] = font ? font->getLocation() : std::string();
            u.stringData[1][target] = font ? font->getName() : std::string();
        }
    }

    // The step of a font dropped on the row: the row shows the node's name, every target gets the font.
    template <class C>
    void dropFont(const std::vector<Component*>& targets, const std::string& text, Property* row, TreeNode* dropped)
    {
        if (!dropped)
            return;
        if (auto* button = dynamic_cast<PropButton*>(row))
            button->text = dropped->name;
        const std::string& assets = Engine::getSingleton()->assetsPath;
        const std::string path = droppedAssetPath(dropped);
        Font* font = Font::load(assets, path);
        UndoData* u = Edit::beginChange(text, &applyFonts<C, 0, 1>, &applyFonts<C, 2, 3>);
        u->stringData.resize(4);
        recordOldFonts(*u, targets, [](Component* c) { return static_cast<C*>(c)->getFont(); });
        for (Component* target : targets)
        {
            u->stringData[2][target] = assets;
            u->stringData[3][target] = path;
            static_cast<C*>(target)->setFont(font);
        }
    }

    // The step of the row's Delete: the row shows "None", every target loses its font.
    template <class C>
    void clearFont(const std::vector<Component*>& targets, const std::string& text, Property* row)
    {
        if (auto* button = dynamic_cast<PropButton*>(row))
            button->text = "None";
        UndoData* u = Edit::beginChange(text, &applyFonts<C, 0, 1>, &clearFonts<C>);
        u->stringData.resize(2);
        recordOldFonts(*u, targets, [](Component* c) { return static_cast<C*>(c)->getFont(); });
        for (Component* target : targets)
            static_cast<C*>(target)->setFont(nullptr);
    }
}
