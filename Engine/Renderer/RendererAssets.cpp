#include "Renderer/RendererAssets.h"

namespace GX
{
    namespace
    {
        bool layerReady()
        {
            return gfx::getCaps() != nullptr;
        }
    }

    BuiltinTexture* BuiltinTexture::createNullTexture(const std::string& location, const std::string& name)
    {
        auto* texture = new BuiltinTexture;
        texture->location = location;
        texture->name = name;
        texture->width = 4;
        texture->height = 4;
        // 4 x 4 texels of four bytes make 64 bytes of 255, opaque white.
        texture->pixels.assign(std::size_t(4) * 4 * 4, 255);
        if (layerReady())
            texture->handle = gfx::createTexture2D(texture->width, texture->height, false, 1, gfx::TextureFormat::RGBA8,
                                                   GFX_TEXTURE_NONE | GFX_SAMPLER_NONE,
                                                   gfx::copy(texture->pixels.data(),
                                                             std::uint32_t(texture->pixels.size())));
        return texture;
    }

    BuiltinTexture::~BuiltinTexture()
    {
        if (gfx::isValid(handle))
            gfx::destroy(handle);
        handle = {};
    }

    BuiltinCubemap* BuiltinCubemap::createNullCubemap(const std::string& location, const std::string& name)
    {
        auto* cubemap = new BuiltinCubemap;
        cubemap->location = location;
        cubemap->name = name;
        cubemap->persistent = true;
        if (layerReady())
        {
            // One opaque black texel for each of the six faces, 24 bytes. The array dies with this
            // block, so the upload is given a copy.
            const std::uint8_t faces[6 * 4] = {0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255,
                                               0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255};
            cubemap->handle = gfx::createTextureCube(1, false, 1, gfx::TextureFormat::RGBA8,
                                                     GFX_TEXTURE_NONE | GFX_SAMPLER_UVW_CLAMP,
                                                     gfx::copy(faces, sizeof(faces)));
        }
        return cubemap;
    }

    BuiltinCubemap::~BuiltinCubemap()
    {
        if (gfx::isValid(handle))
            gfx::destroy(handle);
        handle = {};
    }
}
