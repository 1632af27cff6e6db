#pragma once

#include <string>
#include <vector>

#include "Inspectors/ComponentEditor.h"

namespace GX
{
    class PropFloat;
    struct Color;

    // The inspector of lights: type and render mode, colour and intensity, the
    // light style, the area of effect of the first light's type and its shadows.
    class LightEditor : public ComponentEditor
    {
    public:
        LightEditor();

        // Stores the lights, then builds the rows of the first light's type and shadow flag.
        void init(std::vector<Component*> list) override;

        // The "Outer angle" and "Inner angle" rows while the rows are a spot light's, else null.
        PropFloat* outerAngleRow = nullptr;
        PropFloat* innerAngleRow = nullptr;

    private:
        void onChangeType(Property* row, int value);
        void onChangeRenderMode(Property* row, int value);
        void onChangeColor(Property* row, Color value);
        void onChangeIntensity(Property* row, float value);
        void onChangeLightStyle(Property* row, std::string value);
        void onChangeLightStyleSpeed(Property* row, float value);
        void onChangeRadius(Property* row, float value);
        void onChangeOuterRadius(Property* row, float value);
        void onChangeInnerRadius(Property* row, float value);
        void onChangeCastShadows(Property* row, bool value);
        void onChangeBias(Property* row, float value);
    };

    // A new light inspector (the object inspector's maker for "Light").
    ComponentEditor* newLightEditor();
}
