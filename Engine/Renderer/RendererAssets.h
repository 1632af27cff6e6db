#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <gfx/gfx.h>

namespace GX
{
    class Shader;

    // Minimal stand-ins for the renderer's built-in texture, cube map and
    // material assets until the asset classes exist: a name under a location,
    // the renderer-layer texture or the shader, and the persistent flag.

    struct BuiltinTexture
    {
        std::string location;
        std::string name;
        std::uint16_t width = 0;
        std::uint16_t height = 0;
        std::vector<std::uint8_t> pixels;  // RGBA8, row 0 the top
        gfx::TextureHandle handle;
        bool persistent = false;

        // A small opaque white texture, bound wherever a texture is missing.
        static BuiltinTexture* createNullTexture(const std::string& location, const std::string& name);
        ~BuiltinTexture();
    };

    struct BuiltinCubemap
    {
        std::string location;
        std::string name;
        gfx::TextureHandle handle;
        bool persistent = false;

        // A 1 x 1 black cube map (its faces are empty).
        static BuiltinCubemap* createNullCubemap(const std::string& location, const std::string& name);
        ~BuiltinCubemap();
    };

    struct BuiltinMaterial
    {
        std::string location;
        std::string name;
        Shader* shader = nullptr;  // not owned
        std::string defines;       // "name=value" entries joined with ";"
        bool persistent = false;
    };
}
