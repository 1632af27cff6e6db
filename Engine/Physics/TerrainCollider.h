#pragma once

#include <vector>

#include "Physics/Collider.h"

namespace GX
{
    // A height field over the object's "Terrain" ("TerrainCollider"; no C# twin).
    class TerrainCollider : public Collider
    {
    public:
        TerrainCollider();
        ~TerrainCollider() override;

        std::string getComponentType() const override { return "TerrainCollider"; }
        void onAttach() override;
        void onSceneLoaded() override;
        Component* onClone() override;

        // Builds the height field from the terrain (none without one), places
        // it and rebuilds the object's rigid body.
        void rebuildShape();

        // Row j, column i holds the terrain's sample at row j, column n - 1 - i.
        const std::vector<float>& getHeights() const { return heights; }

    private:
        std::vector<float> heights;
    };
}
