#pragma once

#include "UI/Button.h"
#include "UI/Text.h"

namespace GX
{
    class Font;

    // An editable single- or multi-line text with a placeholder, a blinking
    // caret, keyboard editing with key repeat and caret placement by mouse.
    // It is focused from a press over it until a press elsewhere or, on a
    // single line, Return.
    class TextInput : public UIElement, public TextSettings
    {
    public:
        static constexpr int scancodeReturn = 40;
        static constexpr int scancodeBackspace = 42;
        static constexpr int scancodeSpace = 44;
        static constexpr int scancodeDelete = 76;
        static constexpr int scancodeRight = 79;
        static constexpr int scancodeLeft = 80;
        static constexpr int scancodeDown = 81;
        static constexpr int scancodeUp = 82;
        static constexpr int scancodeLeftShift = 225;
        static constexpr int capsLockModifier = 0x2000;
        static constexpr float firstRepeat = 0.25f;
        static constexpr float nextRepeat = 0.05f;

        // Subscribes to the input manager's key-down and key-up events.
        TextInput();
        // Removes both key subscriptions.
        ~TextInput() override;

        std::string getComponentType() const override { return "TextInput"; }
        // The element's update, then one step of editing while focused and a key is held.
        void onUpdate(float deltaTime) override;
        // Copies the element's fields, looks, texts and text settings.
        Component* onClone() override;
        // Background, text or placeholder, and the caret.
        void onRender(ImDrawList* drawList) override;
        void onMouseEnter(glm::vec2 position) override;
        void onMouseExit(glm::vec2 position) override;
        void onMouseMove(glm::vec2 position) override;
        // Focuses on a press over it and puts the caret under the mouse.
        void onMouseDown(int button, glm::vec2 position) override;
        void onMouseUp(int button, glm::vec2 position) override;

        // UTF-8 text and its code points (bad sequences become U+FFFD); the
        // caret is kept within the text.
        void setText(const std::string& value);
        std::string getText() const { return text; }
        void setPlaceholder(const std::string& value);
        std::string getPlaceholder() const { return placeholder; }
        const std::u32string& getCodePoints() const { return codePoints; }

        // Draws background, text and caret at the scale.
        void drawTextInput(ImDrawList* drawList, float scale);
        // Fills the caret positions for the inner rectangle of `rect`.
        void computeCaretPositions(const UIRect& rect, float scale);
        const std::vector<glm::vec2>& getCaretPositions() const { return caretPositions; }
        // The inner rectangle: padding times scale taken off, per axis only when it leaves room.
        UIRect innerRect(const UIRect& rect, float scale) const;

        // The caret counts characters of the text.
        int getCaretIndex() const { return caretIndex; }
        void setCaretIndex(int value);
        bool isFocused() const { return interaction.pressedInside; }
        int getHeldKey() const { return heldKey; }

        StateLooks& getLooks() { return looks; }
        const StateLooks& getLooks() const { return looks; }
        void setInteractable(bool value) { interactable = value; }
        bool getInteractable() const { return interactable; }
        void setMultiline(bool value) { multiline = value; }
        bool getMultiline() const { return multiline; }
        void setTextColor(glm::vec4 value) { textColor = value; }
        glm::vec4 getTextColor() const { return textColor; }
        void setPlaceholderColor(glm::vec4 value) { placeholderColor = value; }
        glm::vec4 getPlaceholderColor() const { return placeholderColor; }
        // Left, top, right, bottom in reference units (finite values only).
        void setPadding(glm::vec4 value);
        glm::vec4 getPadding() const { return padding; }
        // The background's texture and colour for the current state and focus.
        std::pair<Texture*, glm::vec4> backgroundLook() const;

    private:
        void actOnKey(int scancode);
        void insert(const std::string& characters);

        StateLooks looks;
        glm::vec4 textColor = glm::vec4(0.9f, 0.9f, 0.9f, 1.0f);
        glm::vec4 placeholderColor = glm::vec4(0.4f, 0.4f, 0.4f, 0.7f);
        std::string text;
        std::string placeholder;
        bool multiline = false;
        glm::vec4 padding = glm::vec4(5.0f);
        bool interactable = true;
        std::u32string codePoints;
        std::u32string placeholderCodePoints;
        std::vector<glm::vec2> caretPositions;
        int caretIndex = 0;
        std::string keyDownSubscription;
        std::string keyUpSubscription;
        int savedCursor = -1;
        int heldKey = -1;
        float repeatTimer = -1.0f;
    };
}
