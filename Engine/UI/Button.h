#pragma once

#include <array>

#include "UI/Image.h"

namespace GX
{
    class Texture;

    // The four looks of an interactive element: texture and tint per state.
    struct StateLooks
    {
        enum Slot { Normal = 0, Hover = 1, Active = 2, Disabled = 3 };
        std::array<Texture*, 4> textures = {nullptr, nullptr, nullptr, nullptr};
        // The normal tint is the element's colour; these are the other three.
        glm::vec4 hoverColor = glm::vec4(0.9f, 0.9f, 0.9f, 1.0f);
        glm::vec4 activeColor = glm::vec4(0.7f, 0.7f, 0.7f, 1.0f);
        glm::vec4 disabledColor = glm::vec4(0.5f, 0.5f, 0.5f, 1.0f);
        ImageType imageType = ImageType::Simple;
    };

    // A UI element whose background follows its interaction state; scripts
    // react to its mouse events.
    class Button : public UIElement
    {
    public:
        Button();

        std::string getComponentType() const override { return "Button"; }
        // Copies the element's fields, the looks and the interactable switch.
        Component* onClone() override;
        // Draws the look of the current state over the element's rectangle.
        void onRender(ImDrawList* drawList) override;
        // Each event reaches the element only in preview or while interactable.
        void onMouseEnter(glm::vec2 position) override;
        void onMouseExit(glm::vec2 position) override;
        void onMouseMove(glm::vec2 position) override;
        void onMouseDown(int button, glm::vec2 position) override;
        void onMouseUp(int button, glm::vec2 position) override;

        StateLooks& getLooks() { return looks; }
        const StateLooks& getLooks() const { return looks; }
        void setInteractable(bool value) { interactable = value; }
        bool getInteractable() const { return interactable; }

        // Draws like Image::drawImage with the texture and colour of the
        // state: disabled when not interactable, else normal, hover or
        // active for states 0, 1, 2.
        static void drawButton(ImDrawList* drawList, const UIRect& rect, const StateLooks& looks, glm::vec4 normalColor,
                               bool interactable, State state, float scale);
        // The texture and colour drawButton uses.
        static std::pair<Texture*, glm::vec4> lookFor(const StateLooks& looks, glm::vec4 normalColor,
                                                      bool interactable, State state);

    private:
        bool passes() const { return interaction.preview || interactable; }

        StateLooks looks;
        bool interactable = true;
    };
}
