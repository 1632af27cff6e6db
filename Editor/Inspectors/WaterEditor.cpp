/*
 * Builds the rows for a selection of waters and sends edits back through recordChange, which takes
 * a label, the new value, a reader and a writer. The first water supplies the values shown and
 * decides whether the reflection rows exist, so switching reflections asks for a rebuild. The
 * material editor nested at the end works on the first water's material only.
 */
#include "Inspectors/WaterEditor.h"

#include "Effects/Water.h"
#include "Inspectors/ComponentEdit.h"
#include "Inspectors/MaterialEditor.h"
#include "Shell/MainWindow.h"
#include "Widgets/Property.h"

namespace GX
{
    WaterEditor::WaterEditor() { setName("WaterEditor"); }

    ComponentEditor* newWaterEditor() { return new WaterEditor(); }

    void WaterEditor::init(std::vector<Component*> list)
    {
        ComponentEditor::init(std::move(list));
        // Without a first water there is nothing to read values from, so no rows are added.
        if (components.empty() || !components.front())
            return;
        const Water& water = *static_cast<Water*>(components.front());

        auto* size = new PropInt(this, "Size", water.getSize());
        // The slider takes its limits from Water itself, so the row and the water agree on the
        // range.
        size->minValue = Water::minimumSize;
        size->maxValue = Water::maximumSize;
        size->useSlider = true;
        size->setOnChange([this](Property* row, int value) { onSetSize(row, value); });
        addProperty(size);

        Edit::addRow<PropBool>(this, "Reflections", water.getReflections(), &WaterEditor::onSetReflections);
        // These rows exist only if reflections were on when init ran; onSetReflections rebuilds
        // them after a switch.
        if (water.getReflections())
        {
            Edit::addRow<PropBool>(this, "Reflect skybox", water.reflectSkybox, &WaterEditor::onSetReflectSkybox);
            Edit::addRow<PropBool>(this, "Reflect objects", water.reflectObjects, &WaterEditor::onSetReflectObjects);
            Edit::addRow<PropFloat>(this, "Reflections distance", water.reflectionsDistance,
                                    &WaterEditor::onSetReflectionsDistance);
            // The list position is the quality value itself: 0 is Low, 1 Normal and 2 High.
            // Reordering the names would change what each one sets.
            auto* quality = new PropComboBox(this, "Reflections quality", {"Low", "Normal", "High"});
            quality->currentIndex = water.getReflectionsQuality();
            quality->setOnChange([this](Property* row, int value) { onSetReflectionsQuality(row, value); });
            addProperty(quality);
        }

        // The water's own material: no shader choice, no file written (the scene keeps it).
        auto* material = new MaterialEditor();
        // Both flags are set before init, so that they already hold when the material editor is
        // set up.
        material->showShaderRow = false;
        material->saveOnChange = false;
        material->init(water.getMaterial(), false);
        auto* settings = new PropEditorHost(this, "Water settings", material);
        settings->icon = MainWindow::loadEditorIcon("Assets/material.png");
        addProperty(settings);
    }

    void WaterEditor::onSetSize(Property* row, int value)
    {
        // The value is kept as received; the water ignores one outside 10..500, and the row shows what it keeps.
        recordChange<Water>(
            "Change water size", value, [](const Water& w) { return w.getSize(); },
            [](Water& w, int v) { w.setSize(v); });
        // Reads the size back, since setSize may have refused the value. With a size of 100 and an
        // entry of 600 the water stays at 100 and the row returns to 100. The cast gives null for
        // a row of another type, and then nothing is written.
        if (auto* size = dynamic_cast<PropInt*>(row); size && !components.empty() && components.front())
            size->value = static_cast<Water*>(components.front())->getSize();
    }

    void WaterEditor::onSetReflections(Property*, bool value)
    {
        // Rows::Rebuild is needed because the flag decides which rows init creates; the other
        // handlers leave the set of rows unchanged.
        recordChange<Water>(
            "Change water reflections enabled", value, [](const Water& w) { return w.getReflections(); },
            [](Water& w, bool v) { w.setReflections(v); }, Rows::Rebuild);
    }

    void WaterEditor::onSetReflectSkybox(Property*, bool value)
    {
        recordChange<Water>(
            "Change water reflect skybox", value, [](const Water& w) { return w.reflectSkybox; },
            [](Water& w, bool v) { w.reflectSkybox = v; });
    }

    void WaterEditor::onSetReflectObjects(Property*, bool value)
    {
        recordChange<Water>(
            "Change water reflect objects", value, [](const Water& w) { return w.reflectObjects; },
            [](Water& w, bool v) { w.reflectObjects = v; });
    }

    void WaterEditor::onSetReflectionsDistance(Property*, float value)
    {
        // No limits are applied to the distance here; the value from the row goes straight into
        // the field.
        recordChange<Water>(
            "Change water reflections distance", value, [](const Water& w) { return w.reflectionsDistance; },
            [](Water& w, float v) { w.reflectionsDistance = v; });
    }

    void WaterEditor::onSetReflectionsQuality(Property*, int value)
    {
        recordChange<Water>(
            "Change water reflections quality", value, [](const Water& w) { return w.getReflectionsQuality(); },
            [](Water& w, int v) { w.setReflectionsQuality(v); });
    }
}
