/*
 * Edits cloud systems through a table of float parameters plus a wind vector. init makes one row
 * per table entry, and each row clamps its value and passes it with the field's member pointer to
 * setParameter, which records old and new values and writes the field. Wind goes through
 * recordChange instead.
 */
#include "Inspectors/CloudSystemEditor.h"

#include <algorithm>
#include <string>

#include "Effects/CloudSystem.h"
#include "Inspectors/ComponentEdit.h"
#include "Widgets/Property.h"

namespace GX
{
    namespace
    {
        // A numeric row: its label, the field it edits and the range both the drag and the change keep to.
        struct Parameter
        {
            // Also ends the name of the undo step, as in "Change clouds Coverage".
            const char* label;
            float CloudSystem::*field;
            float min;
            float max;
        };

        // A new entry here is enough to get a row with clamping and undo. The lower limits of
        // thickness and spatial scale keep both above zero.
        const Parameter parameters[] = {
            {"Coverage", &CloudSystem::coverage, 0.0f, 1.0f},
            {"Density", &CloudSystem::density, 0.0f, 1.0f},
            {"Layer height", &CloudSystem::layerHeight, -10000.0f, 10000.0f},
            {"Layer thickness", &CloudSystem::layerThickness, 1.0f, 10000.0f},
            {"Spatial scale", &CloudSystem::spatialScale, 0.00001f, 1.0f},
            {"Animation speed", &CloudSystem::animationSpeed, 0.0f, 1000.0f},
        };

        // Turns a map key back into its cloud system; the keys must come from Edit::keyOf with the
        // same base type, as in setParameter.
        CloudSystem* clouds(void* key) { return &Edit::target<Component, CloudSystem>(key); }

        // Writes map `index` of the record's floats into the field, then refreshes the current inspector.
        void applyField(UndoData* u, float CloudSystem::*field, std::size_t index)
        {
            if (u->floatData.size() > index)
                for (const auto& [key, value] : u->floatData[index])
                    clouds(key)->*field = value;
            refreshCurrentInspector();
        }
    }

    CloudSystemEditor::CloudSystemEditor() { setName("CloudSystemEditor"); }

    ComponentEditor* newCloudSystemEditor() { return new CloudSystemEditor(); }

    void CloudSystemEditor::init(std::vector<Component*> list)
    {
        ComponentEditor::init(std::move(list));
        // Only the first entry is read here, so only it is tested; setParameter skips null entries
        // further on.
        if (components.empty() || !components.front())
            return;
        const CloudSystem& first = *static_cast<CloudSystem*>(components.front());

        for (const Parameter& p : parameters)
        {
            auto* row = new PropFloat(this, p.label, first.*p.field);
            row->minValue = p.min;
            row->maxValue = p.max;
            // p is captured by value, so the callback owns its copy of the limits. For Coverage,
            // 1.7 becomes 1 and -0.2 becomes 0.
            row->setOnChange([this, p](Property*, float value) {
                setParameter(p.field, std::min(std::max(value, p.min), p.max), p.label);
            });
            addProperty(row);
        }

        Edit::addRow<PropVector3>(this, "Wind", first.wind, &CloudSystemEditor::onChangeWind);
    }

    // Writes the value as given: the clamping happens in the row's callback, so other callers must
    // pass a value within range.
    void CloudSystemEditor::setParameter(float CloudSystem::*field, float value, const char* name)
    {
        UndoData* u = Undo::addUndo(std::string("Change clouds ") + name);
        // The actions capture the field but not the editor, so they do not depend on this
        // inspector still existing. Map 0 holds the old values and map 1 the new one.
        u->undoAction = [field](UndoData* record) { applyField(record, field, 0); };
        u->redoAction = [field](UndoData* record) { applyField(record, field, 1); };
        auto& maps = Edit::values<float>(*u);
        for (Component* component : components)
        {
            if (!component)
                continue;
            CloudSystem* c = static_cast<CloudSystem*>(component);
            void* key = Edit::keyOf<Component>(component);
            maps[0][key] = c->*field;
            maps[1][key] = value;
            c->*field = value;
        }
    }

    void CloudSystemEditor::onChangeWind(Property*, glm::vec3 value)
    {
        recordChange<CloudSystem>(
            "Change clouds Wind", value, [](const CloudSystem& c) { return c.wind; },
            [](CloudSystem& c, const glm::vec3& v) { c.wind = v; });
    }
}
