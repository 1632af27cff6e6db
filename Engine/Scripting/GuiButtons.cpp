/*
 * Tracks presses on scripts' buttons across frames and passes images, text and buttons on to the
 * UI drawing classes. One list of records, shared by the functions here, links the calls: press
 * looks up or adds a button's record, finds which record is under the cursor and derives the
 * state, which the caller then hands to drawButton. The drawing functions keep no state and need a
 * current Dear ImGui window.
 */
#include "Scripting/GuiButtons.h"

#include <imgui.h>

#include "UI/Button.h"
#include "UI/Image.h"
#include "UI/Text.h"
#include "UI/Utf8.h"

namespace GX::GuiButtons
{
    namespace
    {
        std::vector<Record>& list()
        {
            static std::vector<Record> buttons;
            return buttons;
        }

        UIRect uiRect(const Rect& rect) { return UIRect{rect.minX, rect.minY, rect.maxX, rect.maxY}; }
    }

    Result press(std::int32_t id, const Rect& rect, bool interactable, const Pointer& pointer)
    {
        std::vector<Record>& buttons = list();
        Record* record = nullptr;
        for (Record& entry : buttons)
        {
            if (entry.id == id)
            {
                record = &entry;
                break;
            }
        }
        if (!record)
        {
            // The pointer is taken after the insertion, which may move the records. Nothing is
            // added later in the call, so it stays valid.
            buttons.push_back(Record{id, false, rect});
            record = &buttons.back();
        }
        // Updated before the search below, so a button that moved is tested at its new place.
        if (!(record->rect == rect))
            record->rect = rect;

        bool hovered = false;
        bool released = false;
        if (interactable)
        {
            const Record* over = nullptr;
            for (const Record& entry : buttons)
            {
                if (entry.rect.contains(pointer.x, pointer.y))
                    over = &entry;
            }
            if (over && over->id == id)
            {
                hovered = true;
                if (pointer.down)
                    record->pressed = true;
                released = pointer.up;
            }
        }
        // Copied before the reset, because the frame of the release still needs it. Press in frame
        // 1, release over the button in frame 2: the copy is true, so it clicks. A release
        // elsewhere clears the press without a click.
        const bool pressed = record->pressed;
        if (pointer.up)
            record->pressed = false;

        Result result;
        result.state = pressed ? State::Active : hovered ? State::Hovered : State::Normal;
        result.clicked = interactable && hovered && released && pressed;
        return result;
    }

    const std::vector<Record>& records() { return list(); }

    void clear() { list().clear(); }

    void drawImage(Texture* texture, const Rect& rect, const glm::vec4& color, std::int32_t imageType)
    {
        Image::drawImage(ImGui::GetWindowDrawList(), uiRect(rect), texture, color, imageTypeFromInt(imageType), 1.0f);
    }

    void drawText(const std::string& utf8, const Rect& rect, Font* font, float fontSize, float fontResolution,
                  float lineSpacing, std::int32_t wordWrap, std::int32_t horizontalAlignment,
                  std::int32_t verticalAlignment, const glm::vec4& color)
    {
        TextStyle style;
        style.font = font;
        style.fontSize = fontSize;
        style.fontResolution = fontResolution;
        style.lineSpacing = lineSpacing;
        style.wordWrap = WordWrap(wordWrap);
        style.horizontal = TextHorizontalAlignment(horizontalAlignment);
        style.vertical = TextVerticalAlignment(verticalAlignment);
        style.scale = 1.0f;
        Text::drawText(ImGui::GetWindowDrawList(), uiRect(rect), Utf8::toUtf32(utf8), style, color);
    }

    void drawButton(const Rect& rect, const Style& style, bool interactable, State state)
    {
        StateLooks looks;
        looks.textures = style.textures;
        looks.hoverColor = style.colors[1];
        looks.activeColor = style.colors[2];
        looks.disabledColor = style.colors[3];
        looks.imageType = imageTypeFromInt(style.imageType);
        // The state is converted by number, so both enumerations must keep matching values.
        Button::drawButton(ImGui::GetWindowDrawList(), uiRect(rect), looks, style.colors[0], interactable,
                           UIElement::State(std::int32_t(state)), 1.0f);
    }
}
