#pragma once

namespace GX
{
    class Material;
    class SMaterial;

    // Applies saved material values to a water's material; the built-in water
    // textures (which a project's assets folder does not hold) stay where a
    // saved texture could not be loaded.
    void applyWaterMaterialRecord(Material& material, const SMaterial& record);

    // Registers (or registers again) the scene-file kinds "Water",
    // "CloudSystem" and "DecalRenderer".
    void registerEffectKinds();
}
