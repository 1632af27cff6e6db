/*
 * Gives physics a static copy of the terrain's heights. Attaching and scene loading both lead to
 * rebuildShape, which pulls samples from the installed TerrainHeightService, stores them mirrored
 * in its own vector, wraps that in a Bullet height field and tells the base class that its state
 * changed. The shape reads the vector in place, so the two must be replaced together.
 */
#include "Physics/TerrainCollider.h"

#include <algorithm>
#include <cmath>

#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>

#include "Core/GameObject.h"
#include "Physics/TerrainHeights.h"

namespace GX
{
    TerrainCollider::TerrainCollider() = default;

    TerrainCollider::~TerrainCollider()
    {
        // The height field reads the samples: it goes first.
        deleteShape();
    }

    void TerrainCollider::onAttach()
    {
        attached = true;
        rebuildShape();
    }

    void TerrainCollider::onSceneLoaded() { rebuildShape(); }

    void TerrainCollider::rebuildShape()
    {
        // The old shape still points into the vector, so it has to go before clear and resize
        // touch that memory.
        deleteShape();
        heights.clear();
        Component* terrain = gameObject ? gameObject->getComponent("Terrain") : nullptr;
        TerrainHeightService& source = TerrainHeightService::get();
        const float* samples = terrain ? source.getHeights(terrain) : nullptr;
        const int n = terrain ? source.getSize(terrain) : 0;
        const float worldSize = terrain ? source.getWorldSize(terrain) : 0.0f;
        // Bullet needs at least two samples per side.
        if (samples && n >= 2)
        {
            const std::size_t side = static_cast<std::size_t>(n);
            heights.resize(side * side);
            float minimum = samples[0], maximum = samples[0];
            for (std::size_t j = 0; j < side; ++j)
                for (std::size_t i = 0; i < side; ++i)
                {
                    const float h = samples[j * side + i];
                    minimum = std::min(minimum, h);
                    maximum = std::max(maximum, h);
                    // Columns are mirrored, rows are not: with n = 4, the sample of column 0 lands
                    // in column 3.
                    heights[j * side + (side - 1 - i)] = h;
                }
            shape = new btHeightfieldTerrainShape(n, n, heights.data(), 1.0f, minimum, maximum, 1, PHY_FLOAT, true);
            const float cell = std::isfinite(worldSize) ? worldSize / static_cast<float>(n) : 0.0f;
            scale = glm::vec3(cell, 1.0f, cell);
            // Bullet centres a height field between its minimum and maximum, so heights from 2 to
            // 10 need a lift of 6 to sit at their true level.
            offsetPosition = glm::vec3(0.5f, (minimum + maximum) / 2.0f, -0.5f);
        }
        // Also without a shape: the body lets go of the old one.
        onStateChanged();
    }

    Component* TerrainCollider::onClone() { return new TerrainCollider(); }
}
