#pragma once

#include <vector>

#include <glm/glm.hpp>

#include "Inspectors/ComponentEditor.h"

namespace GX
{
    struct Color;
    class PropColorPicker;
    class PropVector2;
    class UIElement;

    // What every in-game UI element has in common: "Size", a "Fit parent"
    // button, "Anchor", the two alignments, "Raycast target" and "Color".
    // The base of the inspectors of the concrete UI kinds:
    //
    //   class ImageEditor : public UIElementEditor
    //   {
    //   public:
    //       ImageEditor();                                    // setName("ImageEditor")
    //       void init(std::vector<Component*> list) override; // UIElementEditor::init(list), then its own rows
    //   };
    //
    // Its kind's line in InspectorKinds.cpp takes the slot S::UIElement and the
    // value refresh updateUIElementEditorValues, so that the object inspector
    // copies the first element's size and anchor into the rows after the
    // element moved by other means.
    class UIElementEditor : public ComponentEditor
    {
    public:
        UIElementEditor();

        // Stores the elements (every entry a UIElement of one kind) and adds the common rows from the first.
        void init(std::vector<Component*> list) override;
        // The Size and Anchor rows take the first element's values (no handler runs, nothing is recorded).
        void updateValues();

        // ---- Row handlers (the row argument is not used)
        void onChangeSize(Property* row, glm::vec2 value);
        // One step "Fit UI element size": each element fitted to its own UI ancestor.
        void onFitSize(Property* row);
        // Applied, undone and redone through UIElement::setAnchor (the rectangle stays on screen).
        void onChangeAnchor(Property* row, glm::vec2 value);
        void onChangeHAlign(Property* row, int value);
        void onChangeVAlign(Property* row, int value);
        void onChangeRaycastTarget(Property* row, bool value);
        void onChangeColor(Property* row, Color value);

        // The element takes the size and rectangle of the first ancestor with a UI component (canvases
        // are none), whatever the two anchors; without one nothing changes.
        static void fitToParent(UIElement* element);
        // The first ancestor's UI component that fitToParent uses, or null.
        static UIElement* parentElement(const UIElement* element);

        // The rows the object inspector and the subclasses reach; null until init made them.
        PropColorPicker* colorProperty = nullptr;
        PropVector2* sizeProperty = nullptr;
        PropVector2* anchorProperty = nullptr;

    protected:
        // The shown element (the first edited one), or null.
        UIElement* firstElement() const;
        // After a size, anchor or alignment change: the hosting object inspector's transform rows follow.
        void updateHostTransformValues();
    };

    // The UI mask's inspector: the common rows without Color.
    class MaskEditor : public UIElementEditor
    {
    public:
        MaskEditor();

        void init(std::vector<Component*> list) override;
    };
}
