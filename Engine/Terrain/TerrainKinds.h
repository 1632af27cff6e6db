#pragma once

namespace GX
{
    // Registers the terrain's scene kind (its file is saved with the scene
    // and loaded with it) and gives the terrain collider its height samples.
    void registerTerrainKinds();
}
