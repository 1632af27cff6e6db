#pragma once

#include <string>

namespace GX
{
    class Material;

    // A material a component made for itself and deletes with itself. The
    // asset cache may have deleted it first (unloading every asset): it is
    // deleted only while the cache still holds this very material at its key,
    // so it is never deleted twice.
    class OwnedMaterial
    {
    public:
        OwnedMaterial() = default;
        ~OwnedMaterial() { reset(nullptr); }
        OwnedMaterial(const OwnedMaterial&) = delete;
        OwnedMaterial& operator=(const OwnedMaterial&) = delete;

        Material* get() const { return material; }
        // Deletes the one held (when still registered) and takes `value`.
        void reset(Material* value);

    private:
        Material* material = nullptr;
        std::string location;
        std::string name;
    };
}
