/*
 * Shows the first selected light as a column of rows and sends each edit through recordChange,
 * which gets a getter and a setter for the edited property. Which rows exist depends on that
 * light's type and shadow flag, so the handlers of those two ask for a rebuild while the others
 * leave the rows alone. The two angle rows are also kept as members, so that editing one can
 * correct the number shown in the other. Work that must follow a change, such as updating shadow
 * maps, sits inside the setters, so it goes along with the value each time one is applied.
 */
#include "Inspectors/LightEditor.h"

#include "Inspectors/ComponentEdit.h"
#include "Renderer/Light.h"
#include "Widgets/Property.h"

namespace GX
{
    namespace
    {
        // Lights keep their colour as a vec4 while the picker works with Color; these two convert
        // in the order r, g, b, a.
        Color toColor(const glm::vec4& v) { return Color(v.x, v.y, v.z, v.w); }
        glm::vec4 toVec4(const Color& c) { return glm::vec4(c.r, c.g, c.b, c.a); }

        // Only makes the row. The caller sets the handler and calls addProperty, so the order on
        // screen follows the addProperty calls.
        PropFloat* floatRow(PropertyEditor* owner, const std::string& label, float value, float min, float max)
        {
            auto* row = new PropFloat(owner, label, value);
            row->minValue = min;
            row->maxValue = max;
            return row;
        }
    }

    LightEditor::LightEditor() { setName("LightEditor"); }

    ComponentEditor* newLightEditor() { return new LightEditor(); }

    void LightEditor::init(std::vector<Component*> list)
    {
        ComponentEditor::init(std::move(list));
        // An earlier init may have left pointers to rows that no longer apply. They are cleared
        // before the early return, since the angle handlers rely on null meaning that no such rows
        // exist.
        outerAngleRow = nullptr;
        innerAngleRow = nullptr;
        if (components.empty())
            return;
        const Light& light = *static_cast<Light*>(components.front());

        auto* type = new PropComboBox(this, "Type", {"Point", "Spot", "Directional"});
        // The enum value is used as the list index, and the chosen index goes back to setType as
        // an int, so the labels must stay in the order of LightType.
        type->currentIndex = static_cast<int>(light.getType());
        type->setOnChange([this](Property* row, int value) { onChangeType(row, value); });
        addProperty(type);

        auto* renderMode = new PropComboBox(this, "Render mode", {"Realtime", "Mixed", "Baked"});
        // The same holds here: the labels follow the render mode's numeric values, and
        // lightRenderModeFromInt turns the index back.
        renderMode->currentIndex = static_cast<int>(light.renderMode);
        renderMode->setOnChange([this](Property* row, int value) { onChangeRenderMode(row, value); });
        addProperty(renderMode);

        auto* color = new PropColorPicker(this, "Color", toColor(light.color));
        color->setOnChange([this](Property* row, Color value) { onChangeColor(row, value); });
        addProperty(color);

        auto* intensity = floatRow(this, "Intensity", light.intensity, 0.0f, 0.0f);
        intensity->setOnChange([this](Property* row, float value) { onChangeIntensity(row, value); });
        addProperty(intensity);

        auto* style = new PropString(this, "Lightstyle (a-z)", light.getLightStyle());
        style->setOnChange([this](Property* row, std::string value) { onChangeLightStyle(row, std::move(value)); });
        addProperty(style);

        auto* speed = floatRow(this, "Lightstyle steps/sec", light.getLightStyleSpeed(), 0.0f, 120.0f);
        speed->setOnChange([this](Property* row, float value) { onChangeLightStyleSpeed(row, value); });
        addProperty(speed);

        // Spot lights get a range and two angles, point lights a radius, and directional lights
        // neither.
        if (light.getType() == LightType::Spot)
        {
            // The range row is made first but shown after the two angles.
            auto* range = floatRow(this, "Range", light.radius, 0.0f, 0.0f);
            range->setOnChange([this](Property* row, float value) { onChangeRadius(row, value); });
            outerAngleRow = floatRow(this, "Outer angle", light.getOuterRadius(), 0.0f, 179.0f);
            outerAngleRow->setOnChange([this](Property* row, float value) { onChangeOuterRadius(row, value); });
            innerAngleRow = floatRow(this, "Inner angle", light.getInnerRadius(), 0.0f, 179.0f);
            innerAngleRow->setOnChange([this](Property* row, float value) { onChangeInnerRadius(row, value); });
            addProperty(outerAngleRow);
            addProperty(innerAngleRow);
            addProperty(range);
        }
        else if (light.getType() == LightType::Point)
        {
            // This edits the same field as the spot light's "Range", through the same handler;
            // only the label differs.
            auto* radius = floatRow(this, "Radius", light.radius, 0.0f, 0.0f);
            radius->setOnChange([this](Property* row, float value) { onChangeRadius(row, value); });
            addProperty(radius);
        }

        auto* shadows = new PropBool(this, "Cast shadows", light.castShadows);
        shadows->setOnChange([this](Property* row, bool value) { onChangeCastShadows(row, value); });
        addProperty(shadows);

        // The bias row exists only while the first light casts shadows, which is why changing that
        // flag rebuilds the rows.
        if (light.castShadows)
        {
            auto* bias = floatRow(this, "Shadow bias", light.bias, 0.0f, 0.0f);
            bias->setOnChange([this](Property* row, float value) { onChangeBias(row, value); });
            addProperty(bias);
        }
    }

    void LightEditor::onChangeType(Property*, int value)
    {
        // The getter casts to int so that old and new values have one type. The rebuild swaps the
        // radius, range and angle rows for those of the new type.
        recordChange<Light>(
            "Change light type", value, [](const Light& l) { return static_cast<int>(l.getType()); },
            [](Light& l, int v) { l.setType(v); }, Rows::Rebuild);
    }

    void LightEditor::onChangeRenderMode(Property*, int value)
    {
        recordChange<Light>(
            "Change light render mode", value, [](const Light& l) { return static_cast<int>(l.renderMode); },
            [](Light& l, int v) {
                l.renderMode = lightRenderModeFromInt(v);
                // Being part of the setter, this update also runs when undo or redo applies a
                // mode.
                l.updateShadowMaps();
            });
    }

    void LightEditor::onChangeColor(Property*, Color value)
    {
        // The step is recorded as Color, so both lambdas convert from or to the light's vec4.
        recordChange<Light>(
            "Change light color", value, [](const Light& l) { return toColor(l.color); },
            [](Light& l, const Color& v) { l.color = toVec4(v); });
    }

    void LightEditor::onChangeIntensity(Property*, float value)
    {
        recordChange<Light>(
            "Change light intensity", value, [](const Light& l) { return l.intensity; },
            [](Light& l, float v) { l.intensity = v; });
    }

    void LightEditor::onChangeLightStyle(Property*, std::string value)
    {
        // The row keeps showing what was typed; the record keeps the pattern the lights hold.
        UndoData* u = recordChange<Light>(
            "Change lightstyle", value, [](const Light& l) { return l.getLightStyle(); },
            [](Light& l, const std::string& v) { l.setLightStyle(v); });
        Edit::keepApplied<Component, Light, std::string>(*u, [](const Light& l) { return l.getLightStyle(); });
    }

    void LightEditor::onChangeLightStyleSpeed(Property*, float value)
    {
        UndoData* u = recordChange<Light>(
            "Change lightstyle speed", value, [](const Light& l) { return l.getLightStyleSpeed(); },
            [](Light& l, float v) { l.setLightStyleSpeed(v); });
        // As with the style, the record takes the speed the lights hold after the setter ran,
        // which may differ from the typed number.
        Edit::keepApplied<Component, Light, float>(*u, [](const Light& l) { return l.getLightStyleSpeed(); });
    }

    void LightEditor::onChangeRadius(Property*, float value)
    {
        // The setter turns negative input into 0, so -2 is stored as 0. A NaN also fails the
        // comparison and becomes 0.
        recordChange<Light>(
            "Change light radius", value, [](const Light& l) { return l.radius; },
            [](Light& l, float v) { l.radius = v > 0.0f ? v : 0.0f; });
    }

    void LightEditor::onChangeOuterRadius(Property*, float value)
    {
        recordChange<Light>(
            "Change light outer radius", value, [](const Light& l) { return l.getOuterRadius(); },
            [](Light& l, float v) { l.setOuterRadius(v); });
        // The edited angle wins: with inner at 60, setting outer to 40 lowers the inner row to 40.
        // This line changes only the number shown, and the null tests cover lights without angle
        // rows.
        if (outerAngleRow && innerAngleRow && innerAngleRow->value > outerAngleRow->value)
            innerAngleRow->value = outerAngleRow->value;
    }

    void LightEditor::onChangeInnerRadius(Property*, float value)
    {
        recordChange<Light>(
            "Change light inner radius", value, [](const Light& l) { return l.getInnerRadius(); },
            [](Light& l, float v) { l.setInnerRadius(v); });
        // The mirror case: with outer at 40, setting inner to 60 raises the outer row to 60.
        if (outerAngleRow && innerAngleRow && innerAngleRow->value > outerAngleRow->value)
            outerAngleRow->value = innerAngleRow->value;
    }

    void LightEditor::onChangeCastShadows(Property*, bool value)
    {
        recordChange<Light>(
            "Change light cast shadows", value, [](const Light& l) { return l.castShadows; },
            [](Light& l, bool v) {
                // The flag is written first so that updateShadowMaps runs with the new value.
                l.castShadows = v;
                l.updateShadowMaps();
            },
            Rows::Rebuild);
    }

    void LightEditor::onChangeBias(Property*, float value)
    {
        // The bias is stored as given; unlike the radius it is not clamped in the setter.
        recordChange<Light>(
            "Change light shadow bias", value, [](const Light& l) { return l.bias; },
            [](Light& l, float v) { l.bias = v; });
    }
}
