#pragma once

namespace GX
{
    class Component;

    // The terrain component as the terrain collider reads it: the height
    // samples, their count per side and the terrain's world size. The terrain
    // installs its implementation; until then there is no height field.
    class TerrainHeightService
    {
    public:
        virtual ~TerrainHeightService() = default;
        // n x n heights, row-major, or null.
        virtual const float* getHeights(Component* terrain) { return nullptr; }
        // Samples per side (n).
        virtual int getSize(Component* terrain) { return 0; }
        // Length of one side in world units.
        virtual float getWorldSize(Component* terrain) { return 0.0f; }

        static TerrainHeightService& get();
        // Installs an implementation (not owned); null restores the default.
        static void set(TerrainHeightService* service);
    };
}
