#pragma once

#include <vector>

#include <glm/glm.hpp>

#include "Inspectors/ComponentEditor.h"

namespace GX
{
    // The inspector of in-game interface canvases: the scaling mode, the
    // reference screen size and, when scaling to the screen size, the side matched.
    class CanvasEditor : public ComponentEditor
    {
    public:
        CanvasEditor();

        // Stores the canvases, then builds the rows from the first canvas.
        void init(std::vector<Component*> list) override;

    private:
        void onChangeMode(Property* row, int value);
        void onChangeRefScreenSize(Property* row, glm::vec2 value);
        void onChangeScreenMatchSide(Property* row, float value);
    };

    // A new canvas inspector (the object inspector's maker for "Canvas").
    ComponentEditor* newCanvasEditor();
}
