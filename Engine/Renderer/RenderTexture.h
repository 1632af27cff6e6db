#pragma once

#include <cstdint>

#include <gfx/gfx.h>

#include "Core/Object.h"

namespace GX
{
    class Texture;

    // An off-screen target: a colour texture and, unless colour-only, a D24S8
    // depth texture, joined in one frame buffer that owns them. The two
    // texture wrappers let materials, images and scripts sample the target.
    class RenderTexture : public Object
    {
    public:
        static constexpr std::uint64_t colorFlags = 0x100000028aull;
        static constexpr std::uint64_t depthFlags = 0x100000054aull;
        static constexpr std::int32_t minimumSize = 8;

        RenderTexture(std::int32_t width, std::int32_t height, bool colorOnly = false,
                      std::int32_t colorFormat = gfx::TextureFormat::BGRA8);
        ~RenderTexture() override;

        // (Re)creates the textures and the frame buffer; sides below 8 become 8.
        // Failures are logged and leave every handle invalid.
        void reset(std::int32_t width, std::int32_t height);
        // Destroys the frame buffer (or the loose textures) and invalidates the handles.
        void release();
        bool isValid() const { return gfx::isValid(frameBuffer); }

        gfx::FrameBufferHandle frameBuffer;
        gfx::TextureHandle colorHandle;
        gfx::TextureHandle depthHandle;
        std::int32_t width = 0;
        std::int32_t height = 0;
        Texture* colorTexture = nullptr;
        Texture* depthTexture = nullptr;
        std::int32_t colorOnly = 0;
        std::int32_t colorFormat = gfx::TextureFormat::BGRA8;
    };
}
