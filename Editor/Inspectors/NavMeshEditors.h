#pragma once

#include <vector>

#include <glm/glm.hpp>

#include "Inspectors/ComponentEditor.h"

namespace GX
{
    // The inspector of navigation agents: radius, height, speed, rotation
    // speed and acceleration, read by the agent's next move.
    class NavMeshAgentEditor : public ComponentEditor
    {
    public:
        NavMeshAgentEditor();

        // Stores the agents, then builds the rows from the first one.
        void init(std::vector<Component*> list) override;

    private:
        void onChangeRadius(Property* row, float value);
        void onChangeHeight(Property* row, float value);
        void onChangeSpeed(Property* row, float value);
        void onChangeRotationSpeed(Property* row, float value);
        void onChangeAcceleration(Property* row, float value);
    };

    // The inspector of navigation obstacles: the size and offset of the box,
    // which the obstacle's next update re-adds to the tile cache.
    class NavMeshObstacleEditor : public ComponentEditor
    {
    public:
        // Stores the obstacles, then builds the rows from the first one.
        void init(std::vector<Component*> list) override;

    private:
        void onChangeSize(Property* row, glm::vec3 value);
        void onChangeOffset(Property* row, glm::vec3 value);
    };

    // New navigation inspectors (the object inspector's makers for "NavMeshAgent" and "NavMeshObstacle").
    ComponentEditor* newNavMeshAgentEditor();
    ComponentEditor* newNavMeshObstacleEditor();
}
