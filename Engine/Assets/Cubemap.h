#pragma once

#include "Assets/Asset.h"

#include <gfx/gfx.h>

#include <cstdint>
#include <functional>
#include <string>

namespace GX
{
    class Texture;

    // Six face textures joined into one renderer cube texture. The ".cubemap"
    // file holds only the faces' names; the cube texture is rebuilt from the
    // faces' pixel data whenever the cubemap is loaded, created or edited.
    // Face slots: 0 -X, 1 +X, 2 -Y, 3 +Y, 4 -Z, 5 +Z (the cube's side order).
    class Cubemap : public Asset
    {
    public:
        Cubemap();
        ~Cubemap() override;

        using Asset::load;
        void unload() override;
        std::string getAssetType() override { return "Cubemap"; }
        void reload() override;

        // The registered cubemap, or one read from location + name (its faces
        // loaded from the assets folder). Null for an empty location or name, a
        // bad name or a missing file (both logged as errors).
        static Cubemap* load(std::string location, std::string name);
        // The registered cubemap or a new one without faces; rebuilt and registered.
        static Cubemap* create(std::string location, std::string name);
        // Makes the persistent "system/" + "NullCubemap" once (six null textures).
        static void createNullCubemap();
        static Cubemap* getNullCubemap();
        static void unloadAll();

        // Writes the face names to location + name atomically; false (logged) on failure.
        bool save();
        // Rebuilds the cube texture from the faces; missing faces show the null texture.
        void updateCubemap();
        // Sets face 0..5 (out of range is refused with an error).
        void setFace(int index, Texture* texture);

        Texture* faces[6] = {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
        gfx::TextureHandle handle;
        // The joined sides of the last build, until the renderer layer has them.
        std::uint8_t* data = nullptr;
        // The byte size of one side (all its levels) in the last build.
        std::uint32_t faceSize = 0;
        std::int32_t side = 0;
        std::int32_t format = 0;
        bool hasMips = false;

        // Sees the joined sides of every build just before they are uploaded
        // (tools and tests).
        static std::function<void(const Cubemap&, const std::uint8_t* sides, std::uint32_t size)> onSidesBuilt;

    private:
        static void releaseData(void* data, void* cubemap);
    };
}
