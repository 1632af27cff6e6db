/*
 * Draws an element with a texture and tint chosen from its interaction state, and forwards mouse
 * events to UIElement only when passes() allows it. onRender hands its state to the static
 * drawButton, which gets the pair from lookFor and draws it through Image, so neither helper needs
 * a Button instance.
 */
#include "UI/Button.h"

namespace GX
{
    Button::Button() { initManagedObject("Button"); }

    Component* Button::onClone()
    {
        auto* copy = new Button();
        copyElementTo(*copy);
        copy->looks = looks;
        copy->interactable = interactable;
        return copy;
    }

    std::pair<Texture*, glm::vec4> Button::lookFor(const StateLooks& looks, glm::vec4 normalColor, bool interactable,
                                                   State state)
    {
        // Tested before the state, so a button that is not interactable shows the Disabled texture
        // and tint even while its state is Pressed.
        if (!interactable)
            return {looks.textures[StateLooks::Disabled], looks.disabledColor};
        switch (state)
        {
        case State::Normal: return {looks.textures[StateLooks::Normal], normalColor};
        case State::Hovered: return {looks.textures[StateLooks::Hover], looks.hoverColor};
        case State::Pressed: return {looks.textures[StateLooks::Active], looks.activeColor};
        }
        // Reached only by a state value outside the three cases: no texture, normal tint.
        return {nullptr, normalColor};
    }

    void Button::drawButton(ImDrawList* drawList, const UIRect& rect, const StateLooks& looks, glm::vec4 normalColor,
                            bool interactable, State state, float scale)
    {
        const auto [texture, color] = lookFor(looks, normalColor, interactable, state);
        Image::drawImage(drawList, rect, texture, color, looks.imageType, scale);
    }

    void Button::onRender(ImDrawList* drawList)
    {
        drawButton(drawList, getRect(), looks, color, interactable, interaction.state, getCanvasScale());
    }

    void Button::onMouseEnter(glm::vec2 position)
    {
        // When this fails the base class never sees the event, so it cannot alter the interaction
        // state that onRender draws from.
        if (passes())
            UIElement::onMouseEnter(position);
    }

    void Button::onMouseExit(glm::vec2 position)
    {
        if (passes())
            UIElement::onMouseExit(position);
    }

    void Button::onMouseMove(glm::vec2 position)
    {
        if (passes())
            UIElement::onMouseMove(position);
    }

    void Button::onMouseDown(int button, glm::vec2 position)
    {
        if (passes())
            UIElement::onMouseDown(button, position);
    }

    void Button::onMouseUp(int button, glm::vec2 position)
    {
        if (passes())
            UIElement::onMouseUp(button, position);
    }
}
