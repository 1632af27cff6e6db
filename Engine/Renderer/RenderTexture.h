#pragma once

#include <cstdint>

#include <gfx/gfx.h>

#include "Core/Object.h"

namespace GX
{
    class Camera;
    struct CameraRenderTarget;
    class Texture;

    // An off-screen target: a colour texture and, unless colour-only, a D24S8
    // depth texture, joined in one frame buffer that owns them. The two
    // texture wrappers let materials, images and scripts sample the target.
    class RenderTexture : public Object
    {
    public:
        // Colour: render target, clamped, anisotropic.
        static constexpr std::uint64_t colorFlags = GFX_TEXTURE_RT | GFX_SAMPLER_U_CLAMP | GFX_SAMPLER_V_CLAMP |
                                                    GFX_SAMPLER_MIN_ANISOTROPIC | GFX_SAMPLER_MAG_ANISOTROPIC;
        // Depth: render target, clamped, point sampled.
        static constexpr std::uint64_t depthFlags =
            GFX_TEXTURE_RT | GFX_SAMPLER_U_CLAMP | GFX_SAMPLER_V_CLAMP | GFX_SAMPLER_POINT;
        static_assert(colorFlags == 0x100000028aull, "colour target flags");
        static_assert(depthFlags == 0x100000054aull, "depth target flags");
        static constexpr std::int32_t minimumSize = 8;

        RenderTexture(std::int32_t width, std::int32_t height, bool colorOnly = false,
                      std::int32_t colorFormat = gfx::TextureFormat::BGRA8);
        // A view of a camera's target for scripts: its handles stay the camera's.
        explicit RenderTexture(const CameraRenderTarget& target);
        ~RenderTexture() override;

        // (Re)creates the textures and the frame buffer; sides below 8 become 8.
        // Failures are logged and leave every handle invalid.
        void reset(std::int32_t width, std::int32_t height);

        // The render texture a camera draws into, or null for its own target or the screen.
        static RenderTexture* targetOf(const Camera* camera);
        // Points the camera at the render texture (null: back to the screen).
        static void setTarget(Camera* camera, RenderTexture* target);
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

    private:
        // The handles belong to someone else: never reset or destroyed here.
        bool borrowed = false;
        // Cameras draw through this view of the frame buffer; made on first use.
        CameraRenderTarget* cameraView = nullptr;
        void updateCameraView();
        void createTargets(std::int32_t width, std::int32_t height);
    };
}
