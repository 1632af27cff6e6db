/*
 * Builds the inspector rows for the selected text inputs and turns an edit of a row into an
 * undoable step over the whole selection. init takes the shown values from the first input only,
 * while the handlers work on the full components list. Plain values go through recordChange with a
 * reader and a writer, state textures through TextureSlots, and font, spacing, wrap and alignment
 * through the TextRows templates instantiated for TextInput. The casts to TextInput are unchecked,
 * so components must hold nothing but text inputs. The alignment rows read the first input again
 * at each draw.
 */
#include "Inspectors/TextInputEditor.h"

#include "Assets/Texture.h"
#include "Core/EngineTables.h"
#include "Inspectors/InspectorKinds.h"
#include "Inspectors/TextureSlots.h"
#include "UI/TextInput.h"
#include "Widgets/Property.h"
#include "Windows/AssetsWindow.h"

namespace GX
{
    namespace
    {
        using Slot = StateLooks::Slot;

        // The slot is a template argument, so each state has its own accessor type and the drop
        // and clear steps carry no slot value at run time.
        template <Slot slot>
        using InputTexture = TextureSlots::LookTexture<TextInput, slot>;

        // Ties a state's slot to the shared drop step. The slot must be named explicitly in the
        // call, as it can't be deduced from the arguments.
        template <Slot slot>
        void dropTexture(const std::vector<Component*>& targets, const std::string& text, TreeNode* row,
                         TreeNode* dropped)
        {
            TextureSlots::drop<InputTexture<slot>>(targets, text, row, dropped);
        }

        // Counterpart of dropTexture: both must be given the same slot for a row, or Delete would
        // empty another state's texture than the one a drop fills.
        template <Slot slot>
        void clearTexture(const std::vector<Component*>& targets, const std::string& text, Property* row)
        {
            TextureSlots::clear<InputTexture<slot>>(targets, text, row);
        }

        // The text inputs' colour steps over one of their colour members.
        template <glm::vec4 StateLooks::*Member>
        using LookColor = TextureSlots::LookColor<TextInput, Member>;
    }

    // Hands out a new editor as a raw pointer to the base type; nothing here keeps or deletes it.
    ComponentEditor* newTextInputEditor() { return new TextInputEditor(); }

    TextInputEditor::TextInputEditor() { setName("TextInputEditor"); }

    // Adds the rows in display order, so moving a block here moves its rows in the inspector. The
    // handlers are bound to this object and must not be called after it is gone.
    void TextInputEditor::init(std::vector<Component*> list)
    {
        // The base call comes first so that the common rows stand on top. The list is moved away
        // here, so everything below reads components instead.
        UIElementEditor::init(std::move(list));
        // With no target there is no first input to read: front() on an empty vector is undefined,
        // so only the common rows remain.
        if (components.empty())
            return;
        const TextInput& first = *static_cast<TextInput*>(components.front());
        // A reference into the first input, used only while the rows are being built; the
        // callbacks capture none of it.
        const StateLooks& looks = first.getLooks();

        Edit::addRow<PropColorPicker>(this, "Hover color", Edit::toColor(looks.hoverColor),
                                      &TextInputEditor::onChangeHoverColor);
        Edit::addRow<PropColorPicker>(this, "Active color", Edit::toColor(looks.activeColor),
                                      &TextInputEditor::onChangeActiveColor);
        Edit::addRow<PropColorPicker>(this, "Disabled color", Edit::toColor(looks.disabledColor),
                                      &TextInputEditor::onChangeDisabledColor);

        // The entry index is the ImageType value cast to int, so the labels must stay in the order
        // of the enum. A new image type needs its entry at the matching position.
        auto* imageType = new PropComboBox(this, "Image type", {"Simple", "Sliced"});
        imageType->currentIndex = static_cast<int>(looks.imageType);
        imageType->setOnChange([this](Property* row, int value) { onChangeImageType(row, value); });
        addProperty(imageType);

        // One state texture row: its label, the slot it shows and the member functions that a drop
        // and a Delete run.
        struct SlotRow
        {
            const char* label;
            Slot slot;
            void (TextInputEditor::*drop)(TreeNode*, TreeNode*);
            void (TextInputEditor::*clear)(Property*);
        };
        // Slot and handlers have to name the same state in each line. The slot picks the texture
        // that is displayed, the handlers pick the one that is changed.
        const SlotRow slots[] = {
            {"Texture", StateLooks::Normal, &TextInputEditor::onChangeNormalTexture,
             &TextInputEditor::onClearNormalTexture},
            {"Hover texture", StateLooks::Hover, &TextInputEditor::onChangeHoverTexture,
             &TextInputEditor::onClearHoverTexture},
            {"Active texture", StateLooks::Active, &TextInputEditor::onChangeActiveTexture,
             &TextInputEditor::onClearActiveTexture},
            {"Disabled texture", StateLooks::Disabled, &TextInputEditor::onChangeDisabledTexture,
             &TextInputEditor::onClearDisabledTexture},
        };
        // The member pointers are copied into the lambdas because the slots array ends with init,
        // while the callbacks run later. Capturing s by reference would leave them dangling.
        for (const SlotRow& s : slots)
            TextureSlots::addRow(
                this, s.label, looks.textures[s.slot],
                [this, drop = s.drop](TreeNode* node, TreeNode* dropped) { (this->*drop)(node, dropped); },
                [this, clear = s.clear](Property* node) { (this->*clear)(node); },
                TextureSlots::lookTextureOf<TextInput>(s.slot));

        Edit::addRow<PropColorPicker>(this, "Text color", Edit::toColor(first.getTextColor()),
                                      &TextInputEditor::onChangeTextColor);
        Edit::addRow<PropColorPicker>(this, "Placeholder color", Edit::toColor(first.getPlaceholderColor()),
                                      &TextInputEditor::onChangePlaceholderColor);

        // The font is looked up when the row is clicked, not now, so a click after a drop finds
        // the new font. The empty check covers a click with no targets, where the result is null.
        TextRows::addFontRows(
            this, first,
            [this]() -> const Font* {
                return components.empty() ? nullptr : static_cast<TextInput*>(components.front())->getFont();
            },
            TextRows::fontRowHandlers(this));

        Edit::addRow<PropVector4>(this, "Padding", first.getPadding(), &TextInputEditor::onChangePadding);

        // The icons are kept in members because the draw callbacks below use them on every draw,
        // long after init has returned.
        horizontalIcons = TextRows::alignmentIcons(TextRows::Axis::Horizontal);
        verticalIcons = TextRows::alignmentIcons(TextRows::Axis::Vertical);
        TextRows::addAlignmentRows(
            this, [this](Property* row) { drawHTextAlignButtons(row); },
            [this](Property* row) { drawVTextAlignButtons(row); });
        TextRows::addWordWrapRow(this, first.getWordWrap(),
                                 [this](Property* row, int value) { onChangeWordWrap(row, value); });

        Edit::addRow<PropBool>(this, "Multiline", first.getMultiline(), &TextInputEditor::onChangeMultiline);
        auto* text = Edit::addRow<PropString>(this, "Text", first.getText(), &TextInputEditor::onChangeText);
        // The row's mode is set once, here, so a later change of the input's mode reaches the Text
        // and Placeholder rows only when they are built again.
        text->multiline = first.getMultiline();
        auto* placeholder = Edit::addRow<PropString>(this, "Placeholder", first.getPlaceholder(),
                                                     &TextInputEditor::onChangePlaceholder);
        placeholder->multiline = first.getMultiline();
        Edit::addRow<PropBool>(this, "Interactable", first.getInteractable(), &TextInputEditor::onChangeInteractable);
    }

    // Passes the live components and the stored icons on. A click is applied inside
    // TextRows::drawAlignment, which calls changeHorizontal itself and does not pass through
    // onChangeHTextAlign.
    void TextInputEditor::drawHTextAlignButtons(Property*)
    {
        TextRows::drawAlignment<TextInput, TextRows::Axis::Horizontal>(components, horizontalIcons,
                                                                       "Change text horizontal alignment");
    }

    // Same path for the vertical axis: a click ends in changeVertical, not in onChangeVTextAlign,
    // so a change to the step belongs in TextRows to reach both.
    void TextInputEditor::drawVTextAlignButtons(Property*)
    {
        TextRows::drawAlignment<TextInput, TextRows::Axis::Vertical>(components, verticalIcons,
                                                                     "Change text vertical alignment");
    }

    // ---- Colours and the image type

    void TextInputEditor::onChangeHoverColor(Property*, Color value)
    {
        using C = LookColor<&StateLooks::hoverColor>;
        // LookColor serves as both reader and writer, hence the two instances: the first fetches
        // an input's old colour, the second stores a colour.
        recordChange<TextInput>("Change text input hovered color", value, C{}, C{});
    }

    void TextInputEditor::onChangeActiveColor(Property*, Color value)
    {
        using C = LookColor<&StateLooks::activeColor>;
        recordChange<TextInput>("Change text input active color", value, C{}, C{});
    }

    void TextInputEditor::onChangeDisabledColor(Property*, Color value)
    {
        using C = LookColor<&StateLooks::disabledColor>;
        recordChange<TextInput>("Change text input disabled color", value, C{}, C{});
    }

    void TextInputEditor::onChangeTextColor(Property*, Color value)
    {
        // The reader converts to Color so that old and new values have the type the picker
        // delivers; the writer converts back to the vector the input stores.
        recordChange<TextInput>(
            "Change text input text color", value, [](const TextInput& i) { return Edit::toColor(i.getTextColor()); },
            [](TextInput& i, const Color& v) { i.setTextColor(Edit::toVec4(v)); });
    }

    void TextInputEditor::onChangePlaceholderColor(Property*, Color value)
    {
        recordChange<TextInput>(
            "Change text input placeholder color", value,
            [](const TextInput& i) { return Edit::toColor(i.getPlaceholderColor()); },
            [](TextInput& i, const Color& v) { i.setPlaceholderColor(Edit::toVec4(v)); });
    }

    void TextInputEditor::onChangeImageType(Property*, int value)
    {
        // The combo index is turned into an ImageType before it is recorded, so the step holds
        // enum values. The writer assigns straight into the looks, without a setter.
        recordChange<TextInput>(
            "Change text input image type", imageTypeFromInt(value),
            [](const TextInput& i) { return i.getLooks().imageType; },
            [](TextInput& i, ImageType v) { i.getLooks().imageType = v; });
    }

    // ---- State textures

    void TextInputEditor::onChangeNormalTexture(TreeNode* row, TreeNode* dropped)
    {
        // The normal state has the plain step text, without a state name, matching its row label
        // "Texture".
        dropTexture<StateLooks::Normal>(components, "Change text input texture", row, dropped);
    }

    void TextInputEditor::onChangeHoverTexture(TreeNode* row, TreeNode* dropped)
    {
        dropTexture<StateLooks::Hover>(components, "Change text input hovered texture", row, dropped);
    }

    void TextInputEditor::onChangeActiveTexture(TreeNode* row, TreeNode* dropped)
    {
        dropTexture<StateLooks::Active>(components, "Change text input active texture", row, dropped);
    }

    void TextInputEditor::onChangeDisabledTexture(TreeNode* row, TreeNode* dropped)
    {
        dropTexture<StateLooks::Disabled>(components, "Change text input disabled texture", row, dropped);
    }

    void TextInputEditor::onClearNormalTexture(Property* row)
    {
        // The step text starts with "Clear" rather than "Change", which tells the two steps of a
        // slot apart in the undo history.
        clearTexture<StateLooks::Normal>(components, "Clear text input texture", row);
    }

    void TextInputEditor::onClearHoverTexture(Property* row)
    {
        clearTexture<StateLooks::Hover>(components, "Clear text input hovered texture", row);
    }

    void TextInputEditor::onClearActiveTexture(Property* row)
    {
        clearTexture<StateLooks::Active>(components, "Clear text input active texture", row);
    }

    void TextInputEditor::onClearDisabledTexture(Property* row)
    {
        clearTexture<StateLooks::Disabled>(components, "Clear text input disabled texture", row);
    }

    // ---- Text rows

    void TextInputEditor::onDropFont(TreeNode* row, TreeNode* dropped)
    {
        // The Font row passes its Property as a TreeNode, so the downcast holds for calls from
        // that row. Any other caller must pass a Property as well.
        TextRows::dropFont<TextInput>(components, "Change text input font", static_cast<Property*>(row), dropped);
    }

    void TextInputEditor::onClearFont(Property* row)
    {
        // The old font's location and name are recorded per input before the font is removed, so
        // undo can give different inputs their different fonts back.
        TextRows::clearFont<TextInput>(components, "Clear text input font", row);
    }

    void TextInputEditor::onChangeFontSize(Property*, float value)
    {
        // This is the size of the displayed text (setDisplaySize). The similarly named setFontSize
        // belongs to the resolution step below.
        TextRows::changeFontSize<TextInput>(components, "Change text input font size", value);
    }

    void TextInputEditor::onChangeFontResolution(Property*, int value)
    {
        // Reads with getFontResolution but writes with setFontSize: both concern the font's
        // resolution, not the display size.
        TextRows::changeFontResolution<TextInput>(components, "Change text font resolution", value);
    }

    void TextInputEditor::onChangeLineSpacing(Property*, float value)
    {
        TextRows::changeLineSpacing<TextInput>(components, "Change text line spacing", value);
    }

    void TextInputEditor::onChangeWordWrap(Property*, int value)
    {
        // The combo index is cast to WordWrap unchecked, so 0, 1 and 2 must be the values for
        // "None", "Word wrap" and "Break word".
        TextRows::changeWordWrap<TextInput>(components, "Change text word wrap", value);
    }

    void TextInputEditor::onChangeHTextAlign(Property*, int value)
    {
        // The value is a button index from left to right, so 2 is stored as the alignment behind
        // "Right".
        TextRows::changeHorizontal<TextInput>(components, "Change text horizontal alignment", value);
    }

    void TextInputEditor::onChangeVTextAlign(Property*, int value)
    {
        TextRows::changeVertical<TextInput>(components, "Change text vertical alignment", value);
    }

    void TextInputEditor::onChangePadding(Property*, glm::vec4 value)
    {
        recordChange<TextInput>(
            "Change text input padding", value, [](const TextInput& i) { return i.getPadding(); },
            [](TextInput& i, const glm::vec4& v) { i.setPadding(v); });
    }

    // ---- The input's own switches and texts

    void TextInputEditor::onChangeMultiline(Property*, bool value)
    {
        recordChange<TextInput>(
            "Change text input multiline", value, [](const TextInput& i) { return i.getMultiline(); },
            [](TextInput& i, bool v) { i.setMultiline(v); });
        // Must follow recordChange: the rebuilt rows read getMultiline() from the first input and
        // would otherwise get the old mode.
        refreshCurrentInspector();
    }

    void TextInputEditor::onChangeInteractable(Property*, bool value)
    {
        recordChange<TextInput>(
            "Change text input interactable", value, [](const TextInput& i) { return i.getInteractable(); },
            [](TextInput& i, bool v) { i.setInteractable(v); });
    }

    void TextInputEditor::onChangeText(Property*, std::string value)
    {
        recordChange<TextInput>(
            "Change text input text", value, [](const TextInput& i) { return i.getText(); },
            [](TextInput& i, const std::string& v) { i.setText(v); });
    }

    void TextInputEditor::onChangePlaceholder(Property*, std::string value)
    {
        recordChange<TextInput>(
            "Change text input placeholder", value, [](const TextInput& i) { return i.getPlaceholder(); },
            [](TextInput& i, const std::string& v) { i.setPlaceholder(v); });
    }
}
