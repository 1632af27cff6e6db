/*
 * Builds the inspector rows for buttons and images on top of the shared UI element rows, and turns
 * row edits into undoable changes. Texture edits go through TextureSlots, which is given an
 * accessor type that says where the texture lives. Colors, image type and the interactable flag go
 * through recordChange. Starting values come from the first selected component, while the handlers
 * hand over the selection or the accessors needed to reach it.
 */
#include "Inspectors/ButtonImageEditors.h"

#include "Inspectors/InspectorKinds.h"
#include "Inspectors/TextureSlots.h"
#include "UI/Button.h"
#include "UI/Image.h"
#include "Widgets/Property.h"

namespace GX
{
    namespace
    {
        // Drop and clear take their accessor as a type, so the slot has to be a compile-time
        // constant. That is why each button texture has its own pair of handlers instead of one
        // pair with a slot argument.
        template <StateLooks::Slot slot>
        using ButtonTexture = TextureSlots::LookTexture<Button, slot>;

        // The member pointer selects which color of StateLooks is meant, so one template covers
        // hover, active and disabled.
        template <glm::vec4 StateLooks::*Member>
        using ButtonColor = TextureSlots::LookColor<Button, Member>;

        // An image has a single texture and no slots, so its accessor is written out by hand. The
        // casts are unchecked: it may only be used on components that really are images.
        struct ImageTexture
        {
            static Texture* get(const Component& c) { return static_cast<const Image&>(c).getTexture(); }
            static void set(Component& c, Texture* t) { static_cast<Image&>(c).setTexture(t); }
        };

        // The combo index is the enum value itself, so the order of the labels must follow
        // ImageType: "Simple" for 0 and "Sliced" for 1. The row is returned so that each editor
        // can attach its own change handler.
        PropComboBox* imageTypeRow(PropertyEditor* editor, ImageType type)
        {
            auto* row = new PropComboBox(editor, "Image type", {"Simple", "Sliced"});
            row->currentIndex = static_cast<int>(type);
            editor->addProperty(row);
            return row;
        }
    }

    ComponentEditor* newButtonEditor() { return new ButtonEditor(); }
    ComponentEditor* newImageEditor() { return new ImageEditor(); }

    // ---- Button

    ButtonEditor::ButtonEditor() { setName("ButtonEditor"); }

    void ButtonEditor::init(std::vector<Component*> list)
    {
        // The list is moved into the base call, so the rows below are built from components.
        UIElementEditor::init(std::move(list));
        if (components.empty())
            return;
        const Button& first = *static_cast<Button*>(components.front());
        // These references serve only to fill the rows. No callback captures them, so a later
        // change of selection cannot leave one behind.
        const StateLooks& looks = first.getLooks();
        Edit::addRow<PropColorPicker>(this, "Hover color", Edit::toColor(looks.hoverColor),
                                      &ButtonEditor::onChangeHoverColor);
        Edit::addRow<PropColorPicker>(this, "Active color", Edit::toColor(looks.activeColor),
                                      &ButtonEditor::onChangeActiveColor);
        Edit::addRow<PropColorPicker>(this, "Disabled color", Edit::toColor(looks.disabledColor),
                                      &ButtonEditor::onChangeDisabledColor);
        // The callback receives the combo index as an int, and onChangeImageType converts it back
        // to the enum when writing.
        imageTypeRow(this, looks.imageType)->setOnChange([this](Property* row, int value) {
            onChangeImageType(row, value);
        });

        // Ties a label and slot to the two member functions that edit that slot, so one loop can
        // add all the texture rows.
        struct SlotRow
        {
            const char* label;
            StateLooks::Slot slot;
            void (ButtonEditor::*drop)(TreeNode*, TreeNode*);
            void (ButtonEditor::*clear)(Property*);
        };
        // The slot in each entry must match the one its handlers are instantiated with. If "Hover
        // texture" named Active here, the row would show the active texture while a drop changed
        // the hover one.
        const SlotRow slots[] = {
            {"Texture", StateLooks::Normal, &ButtonEditor::onChangeNormalTexture, &ButtonEditor::onClearNormalTexture},
            {"Hover texture", StateLooks::Hover, &ButtonEditor::onChangeHoverTexture,
             &ButtonEditor::onClearHoverTexture},
            {"Active texture", StateLooks::Active, &ButtonEditor::onChangeActiveTexture,
             &ButtonEditor::onClearActiveTexture},
            {"Disabled texture", StateLooks::Disabled, &ButtonEditor::onChangeDisabledTexture,
             &ButtonEditor::onClearDisabledTexture},
        };
        // The table is local to init, so the callbacks copy the member pointers out of it.
        // Capturing s by reference would leave them dangling once init returns.
        for (const SlotRow& s : slots)
            TextureSlots::addRow(
                this, s.label, looks.textures[s.slot],
                [this, drop = s.drop](TreeNode* node, TreeNode* dropped) { (this->*drop)(node, dropped); },
                [this, clear = s.clear](Property* node) { (this->*clear)(node); },
                TextureSlots::lookTextureOf<Button>(s.slot));

        Edit::addRow<PropBool>(this, "Interactable", first.getInteractable(), &ButtonEditor::onChangeInteractable);
    }

    void ButtonEditor::onChangeHoverColor(Property*, Color value)
    {
        using C = ButtonColor<&StateLooks::hoverColor>;
        // The accessor is passed twice because the same type serves as getter and as setter.
        recordChange<Button>("Change button hovered color", value, C{}, C{});
    }

    void ButtonEditor::onChangeActiveColor(Property*, Color value)
    {
        using C = ButtonColor<&StateLooks::activeColor>;
        recordChange<Button>("Change button active color", value, C{}, C{});
    }

    void ButtonEditor::onChangeDisabledColor(Property*, Color value)
    {
        using C = ButtonColor<&StateLooks::disabledColor>;
        recordChange<Button>("Change button disabled color", value, C{}, C{});
    }

    // The value stays an int from the combo box through the recorded change. Only the setter turns
    // it into an ImageType, using imageTypeFromInt, and writes it straight into the button's
    // looks.
    void ButtonEditor::onChangeImageType(Property*, int value)
    {
        recordChange<Button>(
            "Change button image type", value, [](const Button& b) { return static_cast<int>(b.getLooks().imageType); },
            [](Button& b, int v) { b.getLooks().imageType = imageTypeFromInt(v); });
    }

    // This flag is read and set on the button itself, not through its looks, so it needs no
    // StateLooks accessor.
    void ButtonEditor::onChangeInteractable(Property*, bool value)
    {
        recordChange<Button>(
            "Change button interactable", value, [](const Button& b) { return b.getInteractable(); },
            [](Button& b, bool v) { b.setInteractable(v); });
    }

    // The row is passed along with the dropped node so that TextureSlots has the row the drop
    // landed on as well as the selection.
    void ButtonEditor::onChangeNormalTexture(TreeNode* row, TreeNode* dropped)
    {
        TextureSlots::drop<ButtonTexture<StateLooks::Normal>>(components, "Change button texture", row, dropped);
    }

    // Clearing names the same accessor as the drop above, so both edit the slot that the row
    // displays.
    void ButtonEditor::onClearNormalTexture(Property* row)
    {
        TextureSlots::clear<ButtonTexture<StateLooks::Normal>>(components, "Clear button texture", row);
    }

    void ButtonEditor::onChangeHoverTexture(TreeNode* row, TreeNode* dropped)
    {
        TextureSlots::drop<ButtonTexture<StateLooks::Hover>>(components, "Change button hovered texture", row, dropped);
    }

    void ButtonEditor::onClearHoverTexture(Property* row)
    {
        TextureSlots::clear<ButtonTexture<StateLooks::Hover>>(components, "Clear button hovered texture", row);
    }

    void ButtonEditor::onChangeActiveTexture(TreeNode* row, TreeNode* dropped)
    {
        TextureSlots::drop<ButtonTexture<StateLooks::Active>>(components, "Change button active texture", row, dropped);
    }

    void ButtonEditor::onClearActiveTexture(Property* row)
    {
        TextureSlots::clear<ButtonTexture<StateLooks::Active>>(components, "Clear button active texture", row);
    }

    // This slot is the texture counterpart of disabledColor. The two are recorded as separate
    // steps, so one can be undone without the other.
    void ButtonEditor::onChangeDisabledTexture(TreeNode* row, TreeNode* dropped)
    {
        TextureSlots::drop<ButtonTexture<StateLooks::Disabled>>(components, "Change button disabled texture", row,
                                                                dropped);
    }

    void ButtonEditor::onClearDisabledTexture(Property* row)
    {
        TextureSlots::clear<ButtonTexture<StateLooks::Disabled>>(components, "Clear button disabled texture", row);
    }

    // ---- Image

    ImageEditor::ImageEditor() { setName("ImageEditor"); }

    // Follows the same pattern as the button inspector, but with one texture the row is added
    // directly and no slot table is needed.
    void ImageEditor::init(std::vector<Component*> list)
    {
        UIElementEditor::init(std::move(list));
        if (components.empty())
            return;
        const Image& first = *static_cast<Image*>(components.front());
        imageTypeRow(this, first.getImageType())->setOnChange([this](Property* row, int value) {
            onChangeImageType(row, value);
        });
        // The getter handed over is the one that the drop and clear handlers reach through
        // ImageTexture, so display and edits refer to the same texture.
        TextureSlots::addRow(
            this, "Texture", first.getTexture(),
            [this](TreeNode* node, TreeNode* dropped) { onChangeTexture(node, dropped); },
            [this](Property* node) { onClearTexture(node); }, &ImageTexture::get);
    }

    // Unlike a button, which exposes its looks for direct writing, an image is changed through
    // setImageType. The int conversion is the same in both.
    void ImageEditor::onChangeImageType(Property*, int value)
    {
        recordChange<Image>(
            "Change image type", value, [](const Image& i) { return static_cast<int>(i.getImageType()); },
            [](Image& i, int v) { i.setImageType(imageTypeFromInt(v)); });
    }

    void ImageEditor::onChangeTexture(TreeNode* row, TreeNode* dropped)
    {
        TextureSlots::drop<ImageTexture>(components, "Change image texture", row, dropped);
    }

    // Receives a Property where the drop handler gets a TreeNode, matching the two callback types
    // that TextureSlots::addRow is given.
    void ImageEditor::onClearTexture(Property* row)
    {
        TextureSlots::clear<ImageTexture>(components, "Clear image texture", row);
    }
}
