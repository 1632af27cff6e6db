/*
 * Edits the properties that UI elements share, with rows filled from the first element and changes
 * applied to the whole selection. Plain values go through recordChange, which gets a step name,
 * the new value, a reader and a writer. Fitting to the parent has its own undo pair: undo restores
 * recorded sizes and positions, while redo computes the fit afresh. Changes to size, anchor or
 * alignment also update the transform rows of the hosting object editor. MaskEditor reuses all of
 * this and hides the colour row.
 */
#include "Inspectors/UIElementEditor.h"

#include "Components/Transform.h"
#include "Core/GameObject.h"
#include "Inspectors/ComponentEdit.h"
#include "Inspectors/InspectorKinds.h"
#include "Inspectors/ObjectEditor.h"
#include "UI/UIElement.h"
#include "Widgets/Property.h"

namespace GX
{
    namespace
    {
        // The undo maps are keyed by untyped component pointers; this turns a key back into its
        // element.
        UIElement& element(void* key) { return Edit::target<Component, UIElement>(key); }

        // Undo of a fit: every recorded size and world position (children following) back.
        void undoFit(UndoData* u)
        {
            // Sizes go back before positions, the same order in which fitToParent sets them. An
            // element that had no transform has no recorded position and gets only its size back.
            if (!u->vec2Data.empty())
                for (const auto& [key, size] : u->vec2Data[0])
                    element(key).setSize(size);
            if (!u->vec3Data.empty())
                for (const auto& [key, position] : u->vec3Data[0])
                    if (Transform* transform = element(key).getTransform())
                        transform->setPosition(position, true);
            refreshCurrentInspector();
        }

        // Redo of a fit: against the parents as they are now.
        void redoFit(UndoData* u)
        {
            if (!u->vec2Data.empty())
                for (const auto& [key, size] : u->vec2Data[0])
                    UIElementEditor::fitToParent(&element(key));
            refreshCurrentInspector();
        }
    }

    void updateUIElementEditorValues(ComponentEditor* editor)
    {
        // The checked cast lets null and editors of other kinds pass without effect, and accepts
        // derived editors such as MaskEditor.
        if (auto* ui = dynamic_cast<UIElementEditor*>(editor))
            ui->updateValues();
    }

    UIElementEditor::UIElementEditor() { setName("UIElementEditor"); }

    UIElement* UIElementEditor::firstElement() const
    {
        return components.empty() ? nullptr : static_cast<UIElement*>(components.front());
    }

    void UIElementEditor::init(std::vector<Component*> list)
    {
        ComponentEditor::init(std::move(list));
        // Reset before the early return, so that an empty selection leaves no pointers to rows of
        // an earlier one; updateValues and MaskEditor test them for null.
        colorProperty = nullptr;
        sizeProperty = anchorProperty = nullptr;
        const UIElement* first = firstElement();
        if (!first)
            return;

        sizeProperty = Edit::addRow<PropVector2>(this, "Size", first->getSize(), &UIElementEditor::onChangeSize);

        auto* fit = new PropButton(this, "", "Fit parent");
        fit->setOnClick([this](Property* row) { onFitSize(row); });
        addProperty(fit);

        anchorProperty = Edit::addRow<PropVector2>(this, "Anchor", first->getAnchor(), &UIElementEditor::onChangeAnchor);

        auto* horizontal = new PropComboBox(this, "Horizontal alignment", {"Left", "Center", "Right", "Stretch"});
        // The enum value serves as the item index, and onChangeHAlign casts the index back, so the
        // items must keep the order of the enum. The same holds for the vertical row.
        horizontal->currentIndex = static_cast<int>(first->getHorizontalAlignment());
        horizontal->setOnChange([this](Property* row, int value) { onChangeHAlign(row, value); });
        addProperty(horizontal);

        auto* vertical = new PropComboBox(this, "Vertical alignment", {"Top", "Middle", "Bottom", "Stretch"});
        vertical->currentIndex = static_cast<int>(first->getVerticalAlignment());
        vertical->setOnChange([this](Property* row, int value) { onChangeVAlign(row, value); });
        addProperty(vertical);

        Edit::addRow<PropBool>(this, "Raycast target", first->getRaycastTarget(),
                               &UIElementEditor::onChangeRaycastTarget);

        // Kept in a member so that MaskEditor can hide the row after this init.
        colorProperty = Edit::addRow<PropColorPicker>(this, "Color", Edit::toColor(first->getColor()),
                                                      &UIElementEditor::onChangeColor);
    }

    void UIElementEditor::updateValues()
    {
        const UIElement* first = firstElement();
        if (!first)
            return;
        // Only size and anchor are read again; the alignment, raycast and colour rows keep what
        // they show until init runs.
        if (sizeProperty)
            sizeProperty->value = first->getSize();
        if (anchorProperty)
            anchorProperty->value = first->getAnchor();
    }

    void UIElementEditor::updateHostTransformValues()
    {
        // The cast gives null when there is no parent editor or it is of another kind, and then
        // nothing is updated.
        if (auto* host = dynamic_cast<ObjectEditor*>(parentEditor))
            host->updateTransformValues();
    }

    void UIElementEditor::onChangeSize(Property*, glm::vec2 value)
    {
        recordChange<UIElement>(
            "Change UI element size", value, [](const UIElement& e) { return e.getSize(); },
            [](UIElement& e, const glm::vec2& v) { e.setSize(v); });
        // Runs after the change is applied, so the host reads the resulting transform. The anchor
        // and alignment handlers do the same; raycast target and colour leave the host's rows
        // alone.
        updateHostTransformValues();
    }

    void UIElementEditor::onChangeAnchor(Property*, glm::vec2 value)
    {
        recordChange<UIElement>(
            "Change UI element anchor", value, [](const UIElement& e) { return e.getAnchor(); },
            [](UIElement& e, const glm::vec2& v) { e.setAnchor(v); });
        updateHostTransformValues();
    }

    void UIElementEditor::onChangeHAlign(Property*, int value)
    {
        // The index is cast to the enum before recording, so undo and redo carry enum values and
        // not row positions.
        recordChange<UIElement>(
            "Change UI element horizontal alignment", static_cast<UIElement::HorizontalAlignment>(value),
            [](const UIElement& e) { return e.getHorizontalAlignment(); },
            [](UIElement& e, UIElement::HorizontalAlignment v) { e.setHorizontalAlignment(v); });
        updateHostTransformValues();
    }

    void UIElementEditor::onChangeVAlign(Property*, int value)
    {
        recordChange<UIElement>(
            "Change UI element vertical alignment", static_cast<UIElement::VerticalAlignment>(value),
            [](const UIElement& e) { return e.getVerticalAlignment(); },
            [](UIElement& e, UIElement::VerticalAlignment v) { e.setVerticalAlignment(v); });
        updateHostTransformValues();
    }

    void UIElementEditor::onChangeRaycastTarget(Property*, bool value)
    {
        recordChange<UIElement>(
            "Change UI element raycast target", value, [](const UIElement& e) { return e.getRaycastTarget(); },
            [](UIElement& e, bool v) { e.setRaycastTarget(v); });
    }

    void UIElementEditor::onChangeColor(Property*, Color value)
    {
        // The step records Color, the row's type, while the element stores a vec4; reader and
        // writer convert between the two.
        recordChange<UIElement>(
            "Change UI element color", value, [](const UIElement& e) { return Edit::toColor(e.getColor()); },
            [](UIElement& e, const Color& v) { e.setColor(Edit::toVec4(v)); });
    }

    void UIElementEditor::onFitSize(Property*)
    {
        UndoData* u = Edit::beginChange("Fit UI element size", &undoFit, &redoFit);
        // One map each is enough, for the old state alone, because redoFit works out the new one.
        auto& sizes = Edit::values<glm::vec2>(*u, 1);
        auto& positions = Edit::values<glm::vec3>(*u, 1);
        for (Component* component : components)
        {
            auto* e = static_cast<UIElement*>(component);
            // Size and world position must be recorded before fitToParent changes them. An element
            // without a UI parent is recorded too, though the fit leaves it as it was.
            sizes[0][component] = e->getSize();
            if (Transform* transform = e->getTransform())
                positions[0][component] = transform->getPosition();
            fitToParent(e);
        }
        // The fit can change several rows at once, so the whole inspector is refreshed instead of
        // single values.
        refreshCurrentInspector();
    }

    UIElement* UIElementEditor::parentElement(const UIElement* element)
    {
        const Transform* transform = element ? element->getTransform() : nullptr;
        // Climbs until an ancestor has a UI component, passing over plain objects: for a button in
        // an empty group in a panel, the result is the panel's element. A null element, or one
        // without a transform, gives null.
        for (Transform* t = transform ? transform->getParent() : nullptr; t; t = t->getParent())
        {
            const GameObject* object = t->getGameObject();
            if (!object)
                continue;
            // The first UI component in the object's list wins. The cast relies on isUiComponent
            // being true only for UIElement types.
            for (Component* component : object->getComponents())
                if (component && component->isUiComponent())
                    return static_cast<UIElement*>(component);
        }
        return nullptr;
    }

    void UIElementEditor::fitToParent(UIElement* element)
    {
        const UIElement* parent = parentElement(element);
        if (!parent)
            return;
        const glm::vec2 size = parent->getSize();
        // The size is set even when a missing transform then stops the positioning.
        element->setSize(size);
        Transform* transform = element->getTransform();
        const Transform* parentTransform = parent->getTransform();
        if (!transform || !parentTransform)
            return;
        const glm::vec3 p = parentTransform->getPosition();
        const glm::vec2 anchor = element->getAnchor();
        const glm::vec2 parentAnchor = parent->getAnchor();
        // The parent's position minus its anchor times the size is the parent's corner; adding the
        // element's own anchor times the size makes both rectangles coincide. With size 200 x 100,
        // a parent at (50, 20) with anchor (0, 0) and an element anchor of (0.5, 0.5), the element
        // goes to (150, 70). World Z becomes 0.
        transform->setPosition(glm::vec3(anchor.x * size.x + p.x - parentAnchor.x * size.x,
                                         anchor.y * size.y + p.y - parentAnchor.y * size.y, 0.0f),
                               true);
    }

    // ---- The mask

    ComponentEditor* newMaskEditor() { return new MaskEditor(); }

    MaskEditor::MaskEditor() { setName("MaskEditor"); }

    void MaskEditor::init(std::vector<Component*> list)
    {
        // The base init has to run first, as it creates the colour row; with an empty list the
        // pointer stays null, hence the check.
        UIElementEditor::init(std::move(list));
        if (colorProperty)
            colorProperty->visible = false;
    }
}
