/*
 * Swaps the held material, keeping the new one's cache key so a later reset can check the old
 * pointer without dereferencing it.
 */
#include "Effects/OwnedMaterial.h"

#include "Assets/Material.h"

namespace GX
{
    void OwnedMaterial::reset(Material* value)
    {
        if (value == material)
            return;
        if (material && Asset::getLoadedAsset(location, name) == material)
            delete material;
        material = value;
        location = value ? value->location : std::string();
        name = value ? value->getName() : std::string();
    }
}
