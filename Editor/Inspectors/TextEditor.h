#pragma once

#include <string>
#include <vector>

#include "Inspectors/TextRows.h"
#include "Inspectors/UIElementEditor.h"

namespace GX
{
    class TreeNode;

    // The inspector of UI texts: the common UI element rows, then "Font",
    // "Font size", "Font resolution", "Line spacing", the two rows of
    // alignment buttons, "Word wrap" and the multi-line "Text".
    class TextEditor : public UIElementEditor
    {
    public:
        TextEditor();

        // The common rows (UIElementEditor::init), then the text rows from the first text.
        void init(std::vector<Component*> list) override;

        // ---- Row handlers (the row argument of the value handlers is not used)
        void onChangeText(Property* row, std::string value);
        void onChangeHTextAlign(Property* row, int value);
        void onChangeVTextAlign(Property* row, int value);
        // A "ttf" or "otf" asset node dropped on the Font row: every text gets that font, one step.
        void onDropFont(TreeNode* row, TreeNode* dropped);
        // Delete on the Font row: every text loses its font (the default font is used), one step.
        void onClearFont(Property* row);
        void onChangeWordWrap(Property* row, int value);
        void onChangeLineSpacing(Property* row, float value);
        // Recorded as entered; applied from 1 to 128, clearing the glyphs of the text's font or the default font.
        void onChangeFontResolution(Property* row, int value);
        void onChangeFontSize(Property* row, float value);

        // The draw callbacks of the two alignment rows (the first text's alignment, a click aligns every text).
        void drawHTextAlignButtons(Property* row);
        void drawVTextAlignButtons(Property* row);

    private:
        TextRows::AlignmentIcons horizontalIcons{};
        TextRows::AlignmentIcons verticalIcons{};
    };
}
