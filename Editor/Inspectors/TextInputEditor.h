#pragma once

#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "Inspectors/TextRows.h"
#include "Inspectors/UIElementEditor.h"

namespace GX
{
    class TreeNode;

    // The inspector of UI text inputs: the common UI element rows (Color is the
    // normal state's), the other states' colours and textures, the image type,
    // the text and placeholder colours, the text rows with "Padding",
    // "Multiline", the text, the placeholder and "Interactable".
    class TextInputEditor : public UIElementEditor
    {
    public:
        TextInputEditor();

        // The common rows (UIElementEditor::init), then the text input rows from the first input.
        void init(std::vector<Component*> list) override;

        // ---- Row handlers (the row argument of the value handlers is not used)
        void onChangeHoverColor(Property* row, Color value);
        void onChangeActiveColor(Property* row, Color value);
        void onChangeDisabledColor(Property* row, Color value);
        void onChangeTextColor(Property* row, Color value);
        void onChangePlaceholderColor(Property* row, Color value);
        void onChangeImageType(Property* row, int value);
        // An image asset node dropped on a state's slot: every input gets it (loaded without mip maps,
        // uncompressed; none when unreadable), one step.
        void onChangeNormalTexture(TreeNode* row, TreeNode* dropped);
        void onChangeHoverTexture(TreeNode* row, TreeNode* dropped);
        void onChangeActiveTexture(TreeNode* row, TreeNode* dropped);
        void onChangeDisabledTexture(TreeNode* row, TreeNode* dropped);
        // Delete on a state's slot: every input loses that texture, one step.
        void onClearNormalTexture(Property* row);
        void onClearHoverTexture(Property* row);
        void onClearActiveTexture(Property* row);
        void onClearDisabledTexture(Property* row);
        void onDropFont(TreeNode* row, TreeNode* dropped);
        void onClearFont(Property* row);
        void onChangeFontSize(Property* row, float value);
        void onChangeFontResolution(Property* row, int value);
        void onChangeLineSpacing(Property* row, float value);
        void onChangeWordWrap(Property* row, int value);
        void onChangeHTextAlign(Property* row, int value);
        void onChangeVTextAlign(Property* row, int value);
        void onChangePadding(Property* row, glm::vec4 value);
        // Also rebuilds the rows at once: Text and Placeholder follow the first input's mode.
        void onChangeMultiline(Property* row, bool value);
        void onChangeInteractable(Property* row, bool value);
        void onChangeText(Property* row, std::string value);
        void onChangePlaceholder(Property* row, std::string value);

        // The draw callbacks of the two alignment rows.
        void drawHTextAlignButtons(Property* row);
        void drawVTextAlignButtons(Property* row);

    private:
        TextRows::AlignmentIcons horizontalIcons{};
        TextRows::AlignmentIcons verticalIcons{};
    };
}
