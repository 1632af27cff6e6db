#pragma once

#include <vector>

#include "Inspectors/ComponentEditor.h"

namespace GX
{
    // The inspector of water surfaces: the grid size, the reflection settings (their rows only while the
    // first water reflects) and, under "Water settings", the first water's own material edited in place.
    class WaterEditor : public ComponentEditor
    {
    public:
        WaterEditor();

        // Stores the waters, then builds the rows from the first one.
        void init(std::vector<Component*> list) override;

    private:
        void onSetSize(Property* row, int value);
        void onSetReflections(Property* row, bool value);
        void onSetReflectSkybox(Property* row, bool value);
        void onSetReflectObjects(Property* row, bool value);
        void onSetReflectionsDistance(Property* row, float value);
        void onSetReflectionsQuality(Property* row, int value);
    };

    // A new water inspector (the object inspector's maker for "Water").
    ComponentEditor* newWaterEditor();
}
