#pragma once

#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include <glm/glm.hpp>

#include "Components/Component.h"

namespace GX
{
    class GameObject;
    class UIElement;

    // The root of one in-game interface: the elements below its object draw
    // in its space, `scale` reference units to screen pixels, with the canvas
    // origin at `screenOffset`.
    class Canvas : public Component
    {
    public:
        enum class Mode { ScaleToScreenSize = 0, MatchScreenSize = 1 };

        Canvas();
        ~Canvas() override;

        std::string getComponentType() const override { return "Canvas"; }
        // Joins the renderer's canvas list.
        void onAttach() override;
        // Leaves the renderer's list; its elements forget it.
        void onDetach() override;
        // A new canvas with the enabled flag, reference size, match side and mode.
        Component* onClone() override;

        // Stores the reference size (positive, finite) and overwrites every view's size with it.
        void setRefScreenSize(glm::vec2 value);
        glm::vec2 getRefScreenSize() const { return refScreenSize; }
        // 0 matches the width, 1 the height; clamped to 0..1, non-finite ignored.
        void setScreenMatchSide(float value);
        float getScreenMatchSide() const { return screenMatchSide; }
        void setMode(Mode value) { mode = value; }
        Mode getMode() const { return mode; }
        // The component is enabled and its object enabled and active.
        bool isActiveCanvas() const;

        // The canvas size in reference units in the view last drawn, else the reference size.
        glm::vec2 getCurrentSize() const;

        std::map<const void*, glm::vec2> sizePerView;
        std::vector<UIElement*> elements;
        float scale = 1.0f;
        glm::vec2 screenOffset = glm::vec2(0.0f);
        const void* currentView = nullptr;

        // The top element under the mouse among the shared hit candidates,
        // found once per frame while the renderer draws the canvas; any
        // move of an element, change of clip rectangles or script call
        // drops it. Outside the renderer's drawing the test runs in full.
        struct HitCache
        {
            bool drawing = false;
            bool valid = false;
            const std::unordered_map<const GameObject*, int>* objectIndices = nullptr;
            UIElement* top = nullptr;
            int topKey = 0;
            std::size_t topPosition = 0;
            // Where the renderer expects the element it is updating in `elements`.
            std::size_t currentPosition = 0;
        };
        HitCache hitCache;

    private:
        Mode mode = Mode::ScaleToScreenSize;
        glm::vec2 refScreenSize = glm::vec2(1920.0f, 1080.0f);
        float screenMatchSide = 1.0f;
    };
}
