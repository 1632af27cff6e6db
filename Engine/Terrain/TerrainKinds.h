#pragma once

namespace GX
{
    // Registers the terrain's scene kind (its file is saved with the scene
    // and loaded with it), gives the terrain collider its height samples and
    // the navigation build its mesh.
    void registerTerrainKinds();
}
