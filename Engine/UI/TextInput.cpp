#include "UI/TextInput.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include <SDL.h>
#include <imgui.h>

#include "Core/InputManager.h"
#include "Core/Time.h"
#include "UI/Font.h"
#include "UI/Utf8.h"

namespace GX
{
    TextInput::TextInput()
    {
        initManagedObject("TextInput");
        keyDownSubscription = InputManager::subscribeKeyDownEvent([this](int scancode) {
            heldKey = scancode;
            repeatTimer = -1.0f;
        });
        keyUpSubscription = InputManager::subscribeKeyUpEvent([this](int) { heldKey = -1; });
    }

    TextInput::~TextInput()
    {
        InputManager::unsubscribe(keyDownSubscription);
        InputManager::unsubscribe(keyUpSubscription);
    }

    Component* TextInput::onClone()
    {
        auto* copy = new TextInput();
        copyElementTo(*copy);
        copy->looks = looks;
        copy->textColor = textColor;
        copy->placeholderColor = placeholderColor;
        copy->interactable = interactable;
        copy->text = text;
        copy->codePoints = codePoints;
        copy->placeholder = placeholder;
        copy->placeholderCodePoints = placeholderCodePoints;
        copy->multiline = multiline;
        static_cast<TextSettings&>(*copy) = *this;
        copy->padding = padding;
        return copy;
    }

    void TextInput::setText(const std::string& value)
    {
        text = value;
        codePoints = Utf8::toUtf32(value);
        caretIndex = std::clamp(caretIndex, 0, int(codePoints.size()));
    }

    void TextInput::setPlaceholder(const std::string& value)
    {
        placeholder = value;
        placeholderCodePoints = Utf8::toUtf32(value);
    }

    void TextInput::setCaretIndex(int value) { caretIndex = std::clamp(value, 0, int(codePoints.size())); }

    void TextInput::setPadding(glm::vec4 value)
    {
        for (int i = 0; i < 4; ++i)
            if (!std::isfinite(value[i]))
                return;
        padding = value;
    }

    UIRect TextInput::innerRect(const UIRect& rect, float s) const
    {
        UIRect inner{rect.left + padding.x * s, rect.top + padding.y * s, rect.right - padding.z * s,
                     rect.bottom - padding.w * s};
        if (!(inner.right - inner.left > 0.0f))
        {
            inner.left = rect.left;
            inner.right = rect.right;
        }
        if (!(inner.bottom - inner.top > 0.0f))
        {
            inner.top = rect.top;
            inner.bottom = rect.bottom;
        }
        return inner;
    }

    std::pair<Texture*, glm::vec4> TextInput::backgroundLook() const
    {
        if (interactable && isFocused())
            return {looks.textures[StateLooks::Active], looks.activeColor};
        return Button::lookFor(looks, color, interactable, interaction.state);
    }

    void TextInput::computeCaretPositions(const UIRect& rect, float scale)
    {
        caretPositions = Text::caretPositions(innerRect(rect, scale), codePoints, getStyle(scale));
    }

    void TextInput::drawTextInput(ImDrawList* drawList, float s)
    {
        const UIRect rect = getRect();
        const auto [texture, background] = backgroundLook();
        Image::drawImage(drawList, rect, texture, background, looks.imageType, s);

        const UIRect inner = innerRect(rect, s);
        const TextStyle style = getStyle(s);
        if (!codePoints.empty())
            Text::drawText(drawList, inner, codePoints, style, textColor);
        else if (!placeholderCodePoints.empty())
            Text::drawText(drawList, inner, placeholderCodePoints, style, placeholderColor);

        if (!isFocused() || interaction.preview)
            return;
        Font* used = font ? font : Font::getDefaultFont();
        if (!used || !used->loaded)
            return;
        caretPositions = Text::caretPositions(inner, codePoints, style);
        if (caretIndex < 0 || std::size_t(caretIndex) >= caretPositions.size())
            return;
        const Font::GlyphSet* set = used->getFontAtSize(float(fontResolution));
        const float tallest = set ? set->tallest : 0.0f;
        const float height = (lineSpacing + tallest) * (fontSize / float(fontResolution)) * s;
        const bool visible = int(2.0f * Time::timeSinceGameStartScaled) % 2 == 1 || heldKey != -1;
        const glm::vec2 p = caretPositions[std::size_t(caretIndex)];
        drawList->PushClipRect(ImVec2(inner.left - 1.0f, inner.top), ImVec2(inner.right + 1.0f, inner.bottom), true);
        drawList->AddLine(ImVec2(p.x, p.y - 2.0f), ImVec2(p.x, p.y + height - 2.0f),
                          IM_COL32(255, 255, 255, visible ? 255 : 0), 1.0f);
        drawList->PopClipRect();
    }

    void TextInput::onRender(ImDrawList* drawList) { drawTextInput(drawList, getCanvasScale()); }

    void TextInput::onMouseEnter(glm::vec2 position)
    {
        if (!interaction.preview)
        {
            if (!interactable)
                return;
            if (ImGui::GetCurrentContext())
            {
                if (savedCursor == -1)
                    savedCursor = ImGui::GetMouseCursor();
                ImGui::SetMouseCursor(ImGuiMouseCursor_TextInput);
            }
        }
        UIElement::onMouseEnter(position);
    }

    void TextInput::onMouseExit(glm::vec2 position)
    {
        if (!interaction.preview)
        {
            if (!interactable)
                return;
            if (savedCursor != -1 && ImGui::GetCurrentContext())
                ImGui::SetMouseCursor(savedCursor);
            savedCursor = -1;
        }
        UIElement::onMouseExit(position);
    }

    void TextInput::onMouseMove(glm::vec2 position)
    {
        if (interaction.preview || interactable)
            UIElement::onMouseMove(position);
    }

    void TextInput::onMouseUp(int button, glm::vec2 position)
    {
        if (interaction.preview || interactable)
            UIElement::onMouseUp(button, position);
    }

    void TextInput::onMouseDown(int button, glm::vec2 position)
    {
        if (interaction.preview)
        {
            UIElement::onMouseDown(button, position);
            return;
        }
        if (!interactable)
            return;
        UIElement::onMouseDown(button, position);
        if (text.empty() || !interaction.hovered)
            return;
        computeCaretPositions(getRect(), getCanvasScale());
        int found = -1;
        for (std::size_t i = 0; i < caretPositions.size(); ++i)
            if (caretPositions[i].x < position.x && caretPositions[i].y < position.y)
                found = int(i);
        if (found >= 0)
            setCaretIndex(found);
    }

    void TextInput::onUpdate(float deltaTime)
    {
        UIElement::onUpdate(deltaTime);
        if (!isFocused() || heldKey == -1)
            return;
        if (repeatTimer > 0.0f)
        {
            repeatTimer -= deltaTime;
            return;
        }
        repeatTimer = repeatTimer == -1.0f ? firstRepeat : nextRepeat;
        actOnKey(heldKey);
    }

    void TextInput::insert(const std::string& characters)
    {
        const std::size_t offset = Utf8::byteOffset(text, std::size_t(std::max(caretIndex, 0)));
        text.insert(offset, characters);
        codePoints = Utf8::toUtf32(text);
        caretIndex = std::min(caretIndex + 1, int(codePoints.size()));
    }

    void TextInput::actOnKey(int scancode)
    {
        const int length = int(codePoints.size());
        switch (scancode)
        {
        case scancodeReturn:
            if (multiline)
                insert("\n");
            else
                interaction.pressedInside = false;
            return;
        case scancodeBackspace:
            if (!text.empty() && caretIndex > 0)
            {
                // Whole characters: the caret counts them, never bytes.
                const std::size_t offset = Utf8::byteOffset(text, std::size_t(caretIndex - 1));
                text.erase(offset, Utf8::sequenceLength(text, offset));
                codePoints = Utf8::toUtf32(text);
                caretIndex = std::clamp(caretIndex - 1, 0, int(codePoints.size()));
            }
            return;
        case scancodeDelete:
            if (caretIndex < length)
            {
                const std::size_t offset = Utf8::byteOffset(text, std::size_t(caretIndex));
                text.erase(offset, Utf8::sequenceLength(text, offset));
                codePoints = Utf8::toUtf32(text);
            }
            return;
        case scancodeRight:
            if (!text.empty())
                caretIndex = std::min(caretIndex + 1, length);
            return;
        case scancodeLeft:
            if (!text.empty())
                caretIndex = std::max(caretIndex - 1, 0);
            return;
        case scancodeDown:
        case scancodeUp: return;
        default: break;
        }
        const int key = int(SDL_GetKeyFromScancode(SDL_Scancode(scancode)));
        const auto byte = static_cast<unsigned char>(key & 0xFF);
        if (key == ' ')
        {
            insert(" ");
            return;
        }
        if (key > 0x7F || !std::isalnum(byte))
            return;
        const bool shift = InputManager::getKey(scancodeLeftShift);
        const bool caps = (SDL_GetModState() & capsLockModifier) != 0;
        const char typed = char(shift != caps ? std::toupper(byte) : std::tolower(byte));
        insert(std::string(1, typed));
    }
}
