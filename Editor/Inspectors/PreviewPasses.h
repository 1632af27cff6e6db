#pragma once

// Helpers of the asset previews that render off screen into views of their own
// (the material and model inspectors).

#include <cstdint>

#include <glm/glm.hpp>
#include <gfx/gfx.h>

#include "Core/Engine.h"
#include "Renderer/PassUniforms.h"
#include "Renderer/RenderTexture.h"
#include "Renderer/Renderer.h"

namespace GX::PreviewPasses
{
    // Render-target textures of a preview: clamped and point-sampled.
    inline constexpr std::uint64_t targetFlags = GFX_TEXTURE_RT | GFX_SAMPLER_U_CLAMP | GFX_SAMPLER_V_CLAMP |
                                                 GFX_SAMPLER_MIN_POINT | GFX_SAMPLER_MAG_POINT | GFX_SAMPLER_MIP_POINT;

    // Creates the preview image (BGRA8 colour with depth) at the size, or resizes the one there is.
    inline void makeTarget(RenderTexture*& target, std::int32_t width, std::int32_t height)
    {
        if (target)
            target->reset(width, height);
        else
            target = new RenderTexture(width, height, false, gfx::TextureFormat::BGRA8);
    }

    // A render-target texture without mips, one layer.
    inline gfx::TextureHandle targetTexture(std::uint16_t width, std::uint16_t height, gfx::TextureFormat::Enum format)
    {
        return gfx::createTexture2D(width, height, false, 1, format, targetFlags);
    }

    // Destroys the frame buffer (and the textures it owns) when valid and leaves the handle invalid.
    inline void destroyFrameBuffer(gfx::FrameBufferHandle& handle)
    {
        if (gfx::isValid(handle))
            gfx::destroy(handle);
        handle = gfx::FrameBufferHandle{};
    }

    // Whether the views first .. first + count - 1 belong to a game camera's block this frame: in play mode every
    // rendering game camera takes the next block of the view plan, so a second one covers the previews' views
    // (which then keep their last image).
    inline bool viewsTakenByGameCameras(gfx::ViewId first, int count)
    {
        const Engine* engine = Engine::getSingleton();
        if (!engine || !engine->isRuntime)
            return false;
        int block = 0;
        for (const RenderCamera* camera : Renderer::cameras)
        {
            if (!camera || camera->isEditorCamera() || !camera->isAutoRender())
                continue;
            const int begin = block * Renderer::viewsPerCamera;
            const int end = begin + Renderer::viewsPerCamera;
            if (int(first) < end && int(first) + count > begin)
                return true;
            ++block;
        }
        return false;
    }

    // Whether the target is drawn with its rows flipped: it lies the other way up on a layer whose texture
    // origin is not bottom-left.
    inline bool flipImage()
    {
        const gfx::Caps* caps = gfx::getCaps();
        return !(caps && caps->originBottomLeft);
    }

    // A view cleared to black (depth 1, stencil 0) over the frame buffer's (0, 0, width, height), touched so that it
    // is submitted even when nothing is drawn; no view matrix when `viewMatrix` is null.
    inline void prepareView(gfx::ViewId view, gfx::FrameBufferHandle frameBuffer, std::uint16_t width,
                            std::uint16_t height, const glm::mat4* viewMatrix, const glm::mat4& projection,
                            bool clear = true)
    {
        if (clear)
            gfx::setViewClear(view, GFX_CLEAR_COLOR | GFX_CLEAR_DEPTH | GFX_CLEAR_STENCIL, 0x00000000, 1.0f, 0);
        else
            gfx::setViewClear(view, GFX_CLEAR_NONE, 0x00000000, 1.0f, 0);
        gfx::setViewRect(view, 0, 0, width, height);
        gfx::setViewTransform(view, viewMatrix ? &(*viewMatrix)[0][0] : nullptr, &projection[0][0]);
        gfx::setViewFrameBuffer(view, frameBuffer);
        gfx::touch(view);
    }

    // The deferred targets of a preview at a size: a G-buffer of four BGRA8 colours and a D24S8 depth with its frame
    // buffer, and a BGRA8 light texture with its own; the frame buffers own the textures.
    inline void createDeferredTargets(std::uint16_t width, std::uint16_t height, gfx::TextureHandle (&gbuffer)[5],
                                      gfx::FrameBufferHandle& gbufferFrameBuffer, gfx::TextureHandle& light,
                                      gfx::FrameBufferHandle& lightFrameBuffer)
    {
        for (int i = 0; i < 4; ++i)
            gbuffer[i] = targetTexture(width, height, gfx::TextureFormat::BGRA8);
        gbuffer[4] = targetTexture(width, height, gfx::TextureFormat::D24S8);
        gbufferFrameBuffer = gfx::createFrameBuffer(5, gbuffer, true);
        light = targetTexture(width, height, gfx::TextureFormat::BGRA8);
        lightFrameBuffer = gfx::createFrameBuffer(1, &light, true);
    }

    // Destroys both frame buffers (with their textures) and leaves every handle invalid.
    inline void destroyDeferredTargets(gfx::TextureHandle (&gbuffer)[5], gfx::FrameBufferHandle& gbufferFrameBuffer,
                                       gfx::TextureHandle& light, gfx::FrameBufferHandle& lightFrameBuffer)
    {
        destroyFrameBuffer(gbufferFrameBuffer);
        destroyFrameBuffer(lightFrameBuffer);
        for (gfx::TextureHandle& texture : gbuffer)
            texture = gfx::TextureHandle{};
        light = gfx::TextureHandle{};
    }

    // The deferred light pass's inputs: the G-buffer's albedo, normal, metallic-roughness-occlusion, light map and
    // depth on stages 0 to 4.
    inline void bindLightPassInputs(const gfx::TextureHandle (&gbuffer)[5])
    {
        PassUniforms::bindTexture(0, "u_albedoMap", gbuffer[0]);
        PassUniforms::bindTexture(1, "u_normalMap", gbuffer[1]);
        PassUniforms::bindTexture(2, "u_mraMap", gbuffer[2]);
        PassUniforms::bindTexture(3, "u_lightMap", gbuffer[3]);
        PassUniforms::bindTexture(4, "u_depthMap", gbuffer[4]);
    }
}
