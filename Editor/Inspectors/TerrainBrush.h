#pragma once

#include <vector>

#include <glm/glm.hpp>

namespace GX
{
    class Terrain;

    // One application of a terrain brush tool: what the tool window chose and where the mouse ray met
    // the terrain. Tools and layer indexes as the terrain inspector numbers them.
    struct TerrainDab
    {
        int tool = 0;
        // World point under the mouse.
        glm::vec3 hitPoint = glm::vec3(0.0f);
        // Radius in world units.
        float size = 5.0f;
        // Strength; the brush uses strength / 100.
        float strength = 1.0f;
        float flattenHeight = 0.0f;
        // Left Shift held: Raise lowers, Flatten picks the height, the vegetation brushes erase.
        bool shift = false;
        bool removeVegetation = false;
        int texture = -1;
        int tree = -1;
        int detailMesh = -1;
        int grass = -1;
    };

    // What one application changed.
    struct TerrainDabResult
    {
        bool treesChanged = false;
        bool detailMeshesChanged = false;
        bool grassChanged = false;
        // Flatten with Left Shift: the height under the cursor, to become the flatten height.
        bool flattenPicked = false;
        float flattenHeight = 0.0f;
    };

    // Heights a stroke never leaves.
    constexpr float terrainMinHeight = -500.0f;
    constexpr float terrainMaxHeight = 500.0f;

    // The brush centre in brush space (x mirrored) for a world point on the terrain.
    glm::vec3 terrainBrushCenter(const Terrain& terrain, const glm::vec3& hitPoint);
    // Applies the dab's tool over its footprint on the terrain; splat textures are re-uploaded when painted.
    TerrainDabResult applyTerrainDab(Terrain& terrain, const TerrainDab& dab);
    // The splat weights of the painted texture layer and the ones after it, without the re-upload.
    void paintTerrainSplat(Terrain& terrain, const TerrainDab& dab);
    // Re-uploads every mutable splat texture of the terrain.
    void uploadTerrainSplats(Terrain& terrain);
}
