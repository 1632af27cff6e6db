#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <glm/vec4.hpp>

namespace GX
{
    class Font;
    class Texture;
}

// The state behind the scripts' GUI buttons and the drawing of GUI images,
// text and buttons into the current Dear ImGui window.
namespace GX::GuiButtons
{
    // Corners: minimum x, minimum y, maximum x, maximum y.
    struct Rect
    {
        float minX = 0.0f, minY = 0.0f, maxX = 0.0f, maxY = 0.0f;
        bool operator==(const Rect&) const = default;
        // Strictly inside.
        bool contains(float x, float y) const { return x > minX && x < maxX && y > minY && y < maxY; }
    };

    // The cursor relative to the game view and the first mouse button's edges this frame.
    struct Pointer
    {
        float x = 0.0f, y = 0.0f;
        bool down = false, up = false;
    };

    // One button: its identifier, whether a press began over it, its last rectangle.
    struct Record
    {
        std::int32_t id = 0;
        bool pressed = false;
        Rect rect;
    };

    enum class State : std::int32_t
    {
        Normal = 0,
        Hovered = 1,
        Active = 2
    };

    struct Result
    {
        State state = State::Normal;
        bool clicked = false;
    };

    // One frame's step of button `id` drawn at `rect`: records are kept for
    // the process in order of first use; the last record containing the
    // cursor holds the hover; a click is a press and a release over it.
    Result press(std::int32_t id, const Rect& rect, bool interactable, const Pointer& pointer);
    // The records, in order of first use.
    const std::vector<Record>& records();
    // Forgets every record (tests).
    void clear();

    // Textures and colours per state: normal, hovered, active, disabled.
    struct Style
    {
        std::array<Texture*, 4> textures{};
        std::array<glm::vec4, 4> colors{};
        std::int32_t imageType = 0;
    };

    // Drawing into the current window (scale 1).
    void drawImage(Texture* texture, const Rect& rect, const glm::vec4& color, std::int32_t imageType);
    void drawText(const std::string& utf8, const Rect& rect, Font* font, float fontSize, float fontResolution,
                  float lineSpacing, std::int32_t wordWrap, std::int32_t horizontalAlignment,
                  std::int32_t verticalAlignment, const glm::vec4& color);
    void drawButton(const Rect& rect, const Style& style, bool interactable, State state);
}
