#include "Scripting/GuiButtons.h"

namespace GX::GuiButtons
{
    namespace
    {
        std::vector<Record>& list()
        {
            static std::vector<Record> buttons;
            return buttons;
        }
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
            buttons.push_back(Record{id, false, rect});
            record = &buttons.back();
        }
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

    void drawImage(Texture* texture, const Rect& rect, const glm::vec4& color, std::int32_t imageType) {}

    void drawText(const std::string& utf8, const Rect& rect, Asset* font, float fontSize, float fontResolution,
                  float lineSpacing, std::int32_t wordWrap, std::int32_t horizontalAlignment,
                  std::int32_t verticalAlignment, const glm::vec4& color)
    {
    }

    void drawButton(const Rect& rect, const Style& style, bool interactable, State state) {}
}
