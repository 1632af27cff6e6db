#pragma once

#include <climits>
#include <cfloat>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "Components/Component.h"

struct ImDrawList;

namespace GX
{
    class Canvas;
    class Transform;

    // A screen rectangle in pixels: x grows to the right, y downward.
    struct UIRect
    {
        float left = 0.0f;
        float top = 0.0f;
        float right = 0.0f;
        float bottom = 0.0f;
    };

    // Base of the in-game UI components. An element belongs to the nearest
    // canvas above its object, lays itself out against its parent when the
    // parent's size changes, tests the mouse against its rectangle once per
    // frame and reports mouse events to C# while the game runs.
    class UIElement : public Component
    {
    public:
        enum class HorizontalAlignment { Left = 0, Center = 1, Right = 2, Stretch = 3 };
        enum class VerticalAlignment { Top = 0, Middle = 1, Bottom = 2, Stretch = 3 };
        enum class State { Normal = 0, Hovered = 1, Pressed = 2 };

        // What the C# `hovered` getter copies whole.
        struct Interaction
        {
            State state = State::Normal;
            bool hovered = false;
            bool insideRect = false;
            bool held[3] = {false, false, false};
            std::vector<UIRect> clipRects;
            bool pressedInside = false;
            bool preview = false;
            glm::vec2 lastParentSize = glm::vec2(FLT_MAX, FLT_MAX);
        };

        // The C# event descriptions, static methods of NorvaEngine.UIElement.
        static constexpr const char* enterEvent = "UIElement:CallOnMouseEnter(UIElement,Vector2)";
        static constexpr const char* exitEvent = "UIElement:CallOnMouseExit(UIElement,Vector2)";
        static constexpr const char* moveEvent = "UIElement:CallOnMouseMove(UIElement,Vector2)";
        static constexpr const char* downEvent = "UIElement:CallOnMouseDown(UIElement,int,Vector2)";
        static constexpr const char* upEvent = "UIElement:CallOnMouseUp(UIElement,int,Vector2)";

        ~UIElement() override;

        // Joins the renderer's element list and, when it has a canvas, that canvas.
        void onAttach() override;
        // Leaves the renderer's list and its canvas; forgets its clip rectangles.
        void onDetach() override;
        // Layout against the parent, then the mouse test.
        void onUpdate(float deltaTime) override;
        // Finds the canvas again above the object's parent and forgets the parent's size.
        void onParentChanged(Transform* parent) override;
        bool isUiComponent() const override { return true; }
        // Only the concrete kinds clone.
        Component* onClone() override { return nullptr; }

        // Draws the element into the draw list; the base draws nothing.
        virtual void onRender(ImDrawList* drawList) {}
        // Mouse events; the position is in window pixels.
        virtual void onMouseEnter(glm::vec2 position);
        virtual void onMouseExit(glm::vec2 position);
        virtual void onMouseMove(glm::vec2 position);
        virtual void onMouseDown(int button, glm::vec2 position);
        virtual void onMouseUp(int button, glm::vec2 position);

        // The element's screen rectangle (NaN coordinates count as 0).
        UIRect getRect() const;
        // Stores the anchor and moves the element so that its rectangle stays; children keep their place.
        void setAnchor(glm::vec2 value);
        glm::vec2 getAnchor() const { return anchor; }
        // Non-finite or negative sizes are ignored.
        void setSize(glm::vec2 value);
        glm::vec2 getSize() const { return size; }
        void setColor(glm::vec4 value);
        glm::vec4 getColor() const { return color; }
        void setHorizontalAlignment(HorizontalAlignment value) { horizontalAlignment = value; }
        HorizontalAlignment getHorizontalAlignment() const { return horizontalAlignment; }
        void setVerticalAlignment(VerticalAlignment value) { verticalAlignment = value; }
        VerticalAlignment getVerticalAlignment() const { return verticalAlignment; }
        void setRaycastTarget(bool value) { raycastTarget = value; }
        bool getRaycastTarget() const { return raycastTarget; }

        Canvas* getCanvas() const { return canvas; }
        Transform* getTransform() const { return transform; }
        const Interaction& getInteraction() const { return interaction; }
        Interaction& getInteraction() { return interaction; }
        // The canvas scale, 1 without a canvas.
        float getCanvasScale() const;
        // The component is enabled and its object enabled and active.
        bool isActiveElement() const;

        // The drawing and hit order: object index + int(world z), where z
        // outside the int range counts as the smallest int.
        static int orderKey(int objectIndex, float z);
        // A rectangle edge pair clamped into a clip rectangle, per axis.
        static UIRect clampRect(UIRect rect, const UIRect& clip);
        // M strictly inside the rectangle, either corner order.
        static bool strictlyInside(const UIRect& rect, glm::vec2 point);

    protected:
        UIElement() = default;

        // Copies the element's fields (enabled, anchor, colour, size,
        // alignments, raycast target) into a new element of a concrete kind.
        void copyElementTo(UIElement& other) const;
        // Raises a C# event when the game runs and the element is not in preview.
        void raiseEvent(const char* description, int button, glm::vec2 position);
        bool anyHeld() const { return interaction.held[0] || interaction.held[1] || interaction.held[2]; }

        Transform* transform = nullptr;
        Canvas* canvas = nullptr;
        HorizontalAlignment horizontalAlignment = HorizontalAlignment::Center;
        VerticalAlignment verticalAlignment = VerticalAlignment::Middle;
        glm::vec2 size = glm::vec2(64.0f, 64.0f);
        glm::vec2 anchor = glm::vec2(0.5f, 0.5f);
        glm::vec4 color = glm::vec4(1.0f);
        bool raycastTarget = true;
        Interaction interaction;
        UIElement* parentElement = nullptr;

    private:
        void layout();
        void mouseTest();
        void leaveCanvas();

        friend class Canvas;
    };
}
