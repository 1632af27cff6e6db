/*
 * Builds the inspector rows for Text components and turns edits in them into changes on those
 * components. init() hands the list to the base class, reads starting values from the first
 * component and connects the rows to the member functions below. The handlers pass the whole
 * component list, a step label and the new value to the TextRows helpers, except for the text
 * string, which goes through recordChange. The rows therefore show the first component while such
 * edits address the full list.
 */
#include "Inspectors/TextEditor.h"

#include "Inspectors/InspectorKinds.h"
#include "UI/Text.h"
#include "Widgets/Property.h"

namespace GX
{
    // Returns a new object through its base type; the caller takes the raw pointer.
    ComponentEditor* newTextEditor() { return new TextEditor(); }

    TextEditor::TextEditor() { setName("TextEditor"); }

    void TextEditor::init(std::vector<Component*> list)
    {
        // Must run first, as the code below reads `components`. The list is moved from here, so it
        // can't be used afterwards.
        UIElementEditor::init(std::move(list));
        if (components.empty())
            return;
        const Text& text = *static_cast<Text*>(components.front());

        TextRows::addFontRows(
            this, text,
            [this]() -> const Font* {
                // Looks the component up on each call instead of capturing `text`, so an emptied
                // list gives null and not a dangling reference.
                return components.empty() ? nullptr : static_cast<Text*>(components.front())->getFont();
            },
            TextRows::fontRowHandlers(this));

        // Both icon sets are filled before the alignment rows are added, because the draw
        // callbacks of those rows read them.
        horizontalIcons = TextRows::alignmentIcons(TextRows::Axis::Horizontal);
        verticalIcons = TextRows::alignmentIcons(TextRows::Axis::Vertical);
        TextRows::addAlignmentRows(
            this, [this](Property* row) { drawHTextAlignButtons(row); },
            [this](Property* row) { drawVTextAlignButtons(row); });
        TextRows::addWordWrapRow(this, text.getWordWrap(),
                                 [this](Property* row, int value) { onChangeWordWrap(row, value); });

        auto* shown = Edit::addRow<PropString>(this, "Text", text.getText(), &TextEditor::onChangeText);
        shown->multiline = true;
    }

    void TextEditor::drawHTextAlignButtons(Property*)
    {
        TextRows::drawAlignment<Text, TextRows::Axis::Horizontal>(components, horizontalIcons,
                                                                  "Change text horizontal alignment");
    }

    void TextEditor::drawVTextAlignButtons(Property*)
    {
        TextRows::drawAlignment<Text, TextRows::Axis::Vertical>(components, verticalIcons,
                                                                "Change text vertical alignment");
    }

    void TextEditor::onChangeText(Property*, std::string value)
    {
        // The first lambda reads a component's present text and the second writes one, so the same
        // pair can serve both directions of the change.
        recordChange<Text>(
            "Change text label", value, [](const Text& t) { return t.getText(); },
            [](Text& t, const std::string& v) { t.setText(v); });
    }

    void TextEditor::onChangeHTextAlign(Property*, int value)
    {
        TextRows::changeHorizontal<Text>(components, "Change text horizontal alignment", value);
    }

    void TextEditor::onChangeVTextAlign(Property*, int value)
    {
        TextRows::changeVertical<Text>(components, "Change text vertical alignment", value);
    }

    void TextEditor::onDropFont(TreeNode* row, TreeNode* dropped)
    {
        // The row arrives as a TreeNode and is cast without a check, so this handler may only be
        // attached to Property rows.
        TextRows::dropFont<Text>(components, "Change text font", static_cast<Property*>(row), dropped);
    }

    void TextEditor::onClearFont(Property* row) { TextRows::clearFont<Text>(components, "Clear text font", row); }

    void TextEditor::onChangeWordWrap(Property*, int value)
    {
        TextRows::changeWordWrap<Text>(components, "Change text word wrap", value);
    }

    void TextEditor::onChangeLineSpacing(Property*, float value)
    {
        TextRows::changeLineSpacing<Text>(components, "Change text line spacing", value);
    }

    void TextEditor::onChangeFontResolution(Property*, int value)
    {
        TextRows::changeFontResolution<Text>(components, "Change text font resolution", value);
    }

    void TextEditor::onChangeFontSize(Property*, float value)
    {
        TextRows::changeFontSize<Text>(components, "Change text font size", value);
    }
}
