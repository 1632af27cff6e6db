#include "Inspectors/TextEditor.h"

#include "Inspectors/InspectorKinds.h"
#include "UI/Text.h"
#include "Widgets/Property.h"

namespace GX
{
    ComponentEditor* newTextEditor() { return new TextEditor(); }

    TextEditor::TextEditor() { setName("TextEditor"); }

    void TextEditor::init(std::vector<Component*> list)
    {
        UIElementEditor::init(std::move(list));
        if (components.empty())
            return;
        const Text& text = *static_cast<Text*>(components.front());

        TextRows::addFontRow(
            this, text.getFont(),
            [this]() -> const Font* {
                return components.empty() ? nullptr : static_cast<Text*>(components.front())->getFont();
            },
            [this](Property* row, TreeNode* dropped) { onDropFont(row, dropped); },
            [this](Property* row) { onClearFont(row); });

        Edit::addRow<PropFloat>(this, "Font size", text.getDisplaySize(), &TextEditor::onChangeFontSize);

        auto* resolution = Edit::addRow<PropInt>(this, "Font resolution", text.getFontResolution(),
                                                 &TextEditor::onChangeFontResolution);
        resolution->minValue = 1;
        resolution->maxValue = 128;

        Edit::addRow<PropFloat>(this, "Line spacing", text.getLineSpacing(), &TextEditor::onChangeLineSpacing);

        horizontalIcons = TextRows::alignmentIcons(TextRows::Axis::Horizontal);
        verticalIcons = TextRows::alignmentIcons(TextRows::Axis::Vertical);
        TextRows::addAlignmentRow(this, "Text horizontal alignment", [this](Property* row) { drawHTextAlignButtons(row); });
        TextRows::addAlignmentRow(this, "Text vertical alignment", [this](Property* row) { drawVTextAlignButtons(row); });

        auto* wrap = new PropComboBox(this, "Word wrap", {"None", "Word wrap", "Break word"});
        wrap->currentIndex = static_cast<int>(text.getWordWrap());
        wrap->setOnChange([this](Property* row, int value) { onChangeWordWrap(row, value); });
        addProperty(wrap);

        auto* shown = Edit::addRow<PropString>(this, "Text", text.getText(), &TextEditor::onChangeText);
        shown->multiline = true;
    }

    void TextEditor::drawHTextAlignButtons(Property* row)
    {
        if (components.empty())
            return;
        const int current = static_cast<int>(static_cast<Text*>(components.front())->getTextHorizontalAlignment());
        int clicked = 0;
        if (TextRows::drawAlignmentButtons(TextRows::Axis::Horizontal, horizontalIcons, current, clicked))
            onChangeHTextAlign(row, clicked);
    }

    void TextEditor::drawVTextAlignButtons(Property* row)
    {
        if (components.empty())
            return;
        const int current = static_cast<int>(static_cast<Text*>(components.front())->getTextVerticalAlignment());
        int clicked = 0;
        if (TextRows::drawAlignmentButtons(TextRows::Axis::Vertical, verticalIcons, current, clicked))
            onChangeVTextAlign(row, clicked);
    }

    void TextEditor::onChangeText(Property*, std::string value)
    {
        recordChange<Text>(
            "Change text label", value, [](const Text& t) { return t.getText(); },
            [](Text& t, const std::string& v) { t.setText(v); });
    }

    void TextEditor::onChangeHTextAlign(Property*, int value)
    {
        recordChange<Text>(
            "Change text horizontal alignment", static_cast<TextHorizontalAlignment>(value),
            [](const Text& t) { return t.getTextHorizontalAlignment(); },
            [](Text& t, TextHorizontalAlignment v) { t.setTextHorizontalAlignment(v); });
    }

    void TextEditor::onChangeVTextAlign(Property*, int value)
    {
        recordChange<Text>(
            "Change text vertical alignment", static_cast<TextVerticalAlignment>(value),
            [](const Text& t) { return t.getTextVerticalAlignment(); },
            [](Text& t, TextVerticalAlignment v) { t.setTextVerticalAlignment(v); });
    }

    void TextEditor::onDropFont(TreeNode* row, TreeNode* dropped)
    {
        TextRows::dropFont<Text>(components, "Change text font", static_cast<Property*>(row), dropped);
    }

    void TextEditor::onClearFont(Property* row) { TextRows::clearFont<Text>(components, "Clear text font", row); }

    void TextEditor::onChangeWordWrap(Property*, int value)
    {
        recordChange<Text>(
            "Change text word wrap", static_cast<WordWrap>(value), [](const Text& t) { return t.getWordWrap(); },
            [](Text& t, WordWrap v) { t.setWordWrap(v); });
    }

    void TextEditor::onChangeLineSpacing(Property*, float value)
    {
        recordChange<Text>(
            "Change text line spacing", value, [](const Text& t) { return t.getLineSpacing(); },
            [](Text& t, float v) { t.setLineSpacing(v); });
    }

    void TextEditor::onChangeFontResolution(Property*, int value)
    {
        recordChange<Text>(
            "Change text font resolution", value, [](const Text& t) { return t.getFontResolution(); },
            [](Text& t, int v) { t.setFontSize(v); });
    }

    void TextEditor::onChangeFontSize(Property*, float value)
    {
        recordChange<Text>(
            "Change text font size", value, [](const Text& t) { return t.getDisplaySize(); },
            [](Text& t, float v) { t.setDisplaySize(v); });
    }
}
