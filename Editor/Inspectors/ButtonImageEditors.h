#pragma once

#include <vector>

#include "Inspectors/UIElementEditor.h"

namespace GX
{
    class TreeNode;

    // The inspector of UI buttons: the common UI element rows, the hover, active and disabled colours, the
    // image type, the four state texture slots and "Interactable".
    class ButtonEditor : public UIElementEditor
    {
    public:
        ButtonEditor();

        // The common rows (UIElementEditor::init), then the button rows from the first button.
        void init(std::vector<Component*> list) override;

    private:
        void onChangeHoverColor(Property* row, Color value);
        void onChangeActiveColor(Property* row, Color value);
        void onChangeDisabledColor(Property* row, Color value);
        void onChangeImageType(Property* row, int value);
        void onChangeInteractable(Property* row, bool value);
        void onChangeNormalTexture(TreeNode* row, TreeNode* dropped);
        void onClearNormalTexture(Property* row);
        void onChangeHoverTexture(TreeNode* row, TreeNode* dropped);
        void onClearHoverTexture(Property* row);
        void onChangeActiveTexture(TreeNode* row, TreeNode* dropped);
        void onClearActiveTexture(Property* row);
        void onChangeDisabledTexture(TreeNode* row, TreeNode* dropped);
        void onClearDisabledTexture(Property* row);
    };

    // The inspector of UI images: the common UI element rows, the image type and the texture slot.
    class ImageEditor : public UIElementEditor
    {
    public:
        ImageEditor();

        // The common rows (UIElementEditor::init), then the image rows from the first image.
        void init(std::vector<Component*> list) override;

    private:
        void onChangeImageType(Property* row, int value);
        void onChangeTexture(TreeNode* row, TreeNode* dropped);
        void onClearTexture(Property* row);
    };
}
