#pragma once

#include <vector>

#include <glm/glm.hpp>

#include "Inspectors/ComponentEditor.h"

namespace GX
{
    class CloudSystem;

    // The inspector of cloud systems: six clamped layer parameters and the wind.
    class CloudSystemEditor : public ComponentEditor
    {
    public:
        CloudSystemEditor();

        // Stores the cloud systems, then builds the rows from the first one.
        void init(std::vector<Component*> list) override;

        // One step "Change clouds " + name: the field of every cloud system set to the value.
        void setParameter(float CloudSystem::*field, float value, const char* name);

    private:
        void onChangeWind(Property* row, glm::vec3 value);
    };

    // A new cloud system inspector (the object inspector's maker for "CloudSystem").
    ComponentEditor* newCloudSystemEditor();
}
