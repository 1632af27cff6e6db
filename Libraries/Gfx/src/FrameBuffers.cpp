// Front end: frame buffers over textures.

#include <algorithm>
#include <cstring>

#include "FrontEnd.h"
#include "gfx/Predefined.h"

namespace gfx
{
    using namespace detail;

    // ---- Frame buffers

    namespace
    {
        // A frame buffer over render target t that destroys it with itself; t is destroyed when that fails.
        FrameBufferHandle ownedTarget(TextureHandle t)
        {
            // A failed texture creation arrives here as an invalid handle and is passed on as an
            // invalid frame buffer.
            if (!isValid(t))
                return {};
            FrameBufferHandle fb = createFrameBuffer(1, &t, true);
            if (!isValid(fb))
                destroy(t);
            return fb;
        }
    }

    FrameBufferHandle createFrameBuffer(std::uint16_t width, std::uint16_t height, TextureFormat::Enum format,
                                        std::uint64_t textureFlags)
    {
        // The render target flag is added here, so callers pass only their extra flags. The
        // texture gets one layer and no mip chain.
        return ownedTarget(createTexture2D(width, height, false, 1, format, textureFlags | GFX_TEXTURE_RT));
    }

    FrameBufferHandle createFrameBuffer(BackbufferRatio::Enum ratio, TextureFormat::Enum format,
                                        std::uint64_t textureFlags)
    {
        return ownedTarget(createTexture2D(ratio, false, 1, format, textureFlags | GFX_TEXTURE_RT));
    }

    FrameBufferHandle createFrameBuffer(std::uint8_t num, const TextureHandle* handles, bool destroyTextures)
    {
        // Bounding num by kMaxAttachments keeps the loop below inside att. The handles are not
        // looked at here; the overload taking attachments rejects dead ones.
        if (num == 0 || num > kMaxAttachments || !handles)
            return {};
        Attachment att[kMaxAttachments];
        for (std::uint8_t i = 0; i < num; ++i) att[i].init(handles[i]);
        return createFrameBuffer(num, att, destroyTextures);
    }

    FrameBufferHandle createFrameBuffer(std::uint8_t num, const Attachment* attachment, bool destroyTextures)
    {
        if (!ready() || num == 0 || num > kMaxAttachments || !attachment)
            return {};
        Context& c = *s_ctx;
        std::uint8_t colour = 0, depth = 0;
        for (std::uint8_t i = 0; i < num; ++i)
        {
            const std::uint16_t t = attachment[i].handle.idx;
            if (!c.textureAlloc.alive(t))
                return {};
            const TextureDesc& d = c.textures[t].desc;
            // Valid indices end one below the count: with 4 mips, mip 3 passes and mip 4 fails. A
            // cube map counts six faces per layer, so one with 2 layers accepts layers 0 to 11.
            if (attachment[i].mip >= d.numMips || attachment[i].layer >= d.numLayers * (d.cubeMap ? 6 : 1))
                return {};
            const FormatInfo& fi = formatInfo(d.format);
            (fi.depth || fi.stencil ? depth : colour)++;
        }
        if (colour > s_ctx->caps.limits.maxFBAttachments || depth > 1)
            return {};
        // The argument checks all come before this allocation, so a rejected call has no slot to
        // give back. Only a failing renderer call has to free it again.
        std::uint16_t h = c.fbAlloc.alloc();
        if (h == kInvalidHandle)
            return {};
        if (!c.renderer->createFrameBuffer(h, num, attachment))
        {
            c.fbAlloc.free(h);
            return {};
        }
        FrameBufferRec& fb = c.frameBuffers[h];
        fb = {};
        fb.num = num;
        fb.destroyTextures = destroyTextures;
        for (std::uint8_t i = 0; i < num; ++i)
        {
            fb.attachments[i] = attachment[i];
        }
        // An owning frame buffer takes over the creator's reference.
        (void)destroyTextures;
        return {h};
    }

    TextureHandle getTexture(FrameBufferHandle handle, std::uint8_t attachment)
    {
        // The index is checked against the num stored at creation. The returned handle carries no
        // extra reference, so the caller gains no ownership through it.
        if (!ready() || !s_ctx->fbAlloc.alive(handle.idx) || attachment >= s_ctx->frameBuffers[handle.idx].num)
            return {};
        return s_ctx->frameBuffers[handle.idx].attachments[attachment].handle;
    }

    void setName(FrameBufferHandle, const char*, std::int32_t) {}

    void destroy(FrameBufferHandle handle)
    {
        if (ready() && s_ctx->fbAlloc.alive(handle.idx))
        {
            // The handle stays alive until freePending runs, so a second destroy before then still
            // passes the check above. Without this scan the entry would be queued twice and its
            // slot freed twice.
            for (const auto& p : s_ctx->pending)
                if (p.kind == Context::Pending::FB && p.idx == handle.idx)
                    return;
            s_ctx->pending.push_back({Context::Pending::FB, handle.idx});
        }
    }
}
