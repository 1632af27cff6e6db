// Front end: the shared context, deferred destruction and the tables the back ends read.

#include <algorithm>
#include <cstdarg>

#include "FrontEnd.h"

namespace gfx::detail
{
    // The one context the functions below share. The three description lookups and callback accept
    // null here; the acquire, release and pending functions dereference it unchecked and need a
    // live context.
    Context* s_ctx = nullptr;

    void Frame::reset()
    {
        std::fill(viewUsed.begin(), viewUsed.end(), std::uint8_t(0));
        draws.clear();
        bindings.clear();
        streams.clear();
        blits.clear();
        computes.clear();
        // Cut to sixteen elements instead of emptied: the first sixteen carry over from one frame
        // to the next, and newly added matrices start after them.
        matrices.resize(16);
        uniformRefs.clear();
        uniformData.clear();
        transientVbUsed = 0;
        transientIbUsed = 0;
        reads.clear();
        screenShots.clear();
    }

    namespace
    {
        // Empty descriptions for the lookups further down. Those return references, so a dead
        // handle needs an object that outlives the call.
        const UniformDesc s_noUniform;
        const TextureDesc s_noTexture;
        const VertexLayout s_noLayout;
    }

    // Frees a block and, depending on how it was made, its data. Null is ignored. The pointer must
    // refer to a MemoryBlock, because the downcast is not checked.
    void releaseMemory(const Memory* mem)
    {
        if (!mem)
            return;
        auto* block = const_cast<MemoryBlock*>(static_cast<const MemoryBlock*>(mem));
        // The callback goes first, since it is handed the data pointer and userData, both read
        // from the block that is deleted last.
        if (block->release)
            block->release(block->data, block->userData);
        if (block->owned)
            delete[] block->data;
        delete block;
    }

    // Layouts are few and shared: they live until shutdown.
    std::uint16_t acquireLayout(const VertexLayout& layout)
    {
        Context& c = *s_ctx;
        // The hash alone is the key: layouts with equal hashes get the same handle, and the
        // renderer hears only of the first.
        auto it = c.layoutByHash.find(layout.getHash());
        if (it != c.layoutByHash.end())
            return it->second;
        std::uint16_t h = c.layoutAlloc.alloc();
        if (h == kInvalidHandle)
            return h;
        c.layouts[h] = {layout, 1};
        c.layoutByHash[layout.getHash()] = h;
        c.renderer->createVertexLayout(h, layout);
        return h;
    }

    void releaseLayout(std::uint16_t) {}

    // Uniforms are shared by name. A known name gains a reference and returns its existing handle,
    // even if the type differs, in which case the first type stays. Each successful call needs one
    // releaseUniform.
    std::uint16_t acquireUniform(const std::string& name, UniformType::Enum type, std::uint16_t num)
    {
        Context& c = *s_ctx;
        if (num == 0)
            num = 1;
        auto it = c.uniformByName.find(name);
        if (it != c.uniformByName.end())
        {
            UniformRec& u = c.uniforms[it->second];
            UniformInfoRec& info = c.uniformInfo[it->second];
            ++info.refs;
            // The array only grows: a smaller num keeps the current size. With per at 4, going
            // from num 2 to 5 resizes the value to 20, and the renderer gets the larger
            // description under the same handle.
            if (num > info.desc.num && info.desc.type == type)
            {
                info.desc.num = num;
                u.num = num;
                u.resizeValue(std::uint32_t(u.per) * num);
                u.snapFrame = 0;  // the snapshot has the old size
                *c.changes.grow(1) = it->second;
                c.renderer->createUniform(it->second, info.desc);
            }
            return it->second;
        }
        std::uint16_t h = c.uniformAlloc.alloc();
        if (h == kInvalidHandle)
            return h;
        UniformRec& u = c.uniforms[h];
        UniformInfoRec& info = c.uniformInfo[h];
        u = {};
        info = {};
        info.desc = {name, type, num};
        info.refs = 1;
        u.num = num;
        u.per = type == UniformType::Sampler ? 0 : std::uint8_t(uniformFloats(type));
        u.resizeValue(std::uint32_t(u.per) * num);  // none for samplers
        c.uniformByName[name] = h;
        c.renderer->createUniform(h, info.desc);
        return h;
    }

    void releaseUniform(std::uint16_t h)
    {
        Context& c = *s_ctx;
        // A count of zero means the handle is already queued but not yet freed. Stopping here
        // prevents the count from wrapping and a second entry from being queued.
        if (!c.uniformAlloc.alive(h) || c.uniformInfo[h].refs == 0)
            return;
        if (--c.uniformInfo[h].refs == 0)
        {
            // The name is dropped at once, while the slot waits in pending. A later acquireUniform
            // with this name therefore gets a fresh handle and not the dying one.
            c.uniformByName.erase(c.uniformInfo[h].desc.name);
            c.pending.push_back({Context::Pending::Uniform, h});
        }
    }

    void releaseShader(std::uint16_t h)
    {
        Context& c = *s_ctx;
        if (!c.shaderAlloc.alive(h) || c.shaders[h].refs == 0)
            return;
        if (--c.shaders[h].refs == 0)
            c.pending.push_back({Context::Pending::Shader, h});
    }

    void releaseTexture(std::uint16_t h)
    {
        Context& c = *s_ctx;
        if (!c.textureAlloc.alive(h) || c.textures[h].refs == 0)
            return;
        // Only the last reference queues the texture. The slot stays alive until freePending, so
        // its record can still be read until then.
        if (--c.textures[h].refs == 0)
            c.pending.push_back({Context::Pending::Texture, h});
    }

    void freePending()
    {
        Context& c = *s_ctx;
        // Destroying a frame buffer or program can release more handles.
        for (std::size_t i = 0; i < c.pending.size(); ++i)
        {
            // Copied, not referenced: the release calls below may push to pending and move its
            // storage. For the same reason the loop uses an index and rereads the size, so a
            // program's shaders, and then their uniforms, go in this same pass.
            const auto p = c.pending[i];
            switch (p.kind)
            {
            case Context::Pending::Layout:
                c.renderer->destroyVertexLayout(p.idx);
                // The hash is read from the stored layout, so the map entry has to go before the
                // slot is freed for reuse.
                c.layoutByHash.erase(c.layouts[p.idx].layout.getHash());
                c.layoutAlloc.free(p.idx);
                break;
            case Context::Pending::VB:
                c.renderer->destroyBuffer(BufferKind::Vertex, p.idx);
                releaseLayout(c.vbs[p.idx].layout);
                c.vbAlloc.free(p.idx);
                break;
            case Context::Pending::IB:
                c.renderer->destroyBuffer(BufferKind::Index, p.idx);
                c.ibAlloc.free(p.idx);
                break;
            case Context::Pending::DVB:
                c.renderer->destroyBuffer(BufferKind::DynamicVertex, p.idx);
                releaseLayout(c.dvbs[p.idx].layout);
                c.dvbAlloc.free(p.idx);
                break;
            case Context::Pending::DIB:
                c.renderer->destroyBuffer(BufferKind::DynamicIndex, p.idx);
                c.dibAlloc.free(p.idx);
                break;
            case Context::Pending::Shader:
                c.renderer->destroyShader(p.idx);
                for (auto u : c.shaders[p.idx].uniforms) releaseUniform(u);
                c.shaders[p.idx] = {};
                c.shaderAlloc.free(p.idx);
                break;
            case Context::Pending::Program:
            {
                c.renderer->destroyProgram(p.idx);
                // Moved out so the slot can be cleared first, while the held uniforms and both
                // shaders are still at hand to be released.
                ProgramRec rec = std::move(c.programs[p.idx]);
                c.programs[p.idx] = {};
                for (auto u : rec.held) releaseUniform(u);
                releaseShader(rec.vsh);
                releaseShader(rec.fsh);
                c.programAlloc.free(p.idx);
                break;
            }
            case Context::Pending::Uniform:
                c.renderer->destroyUniform(p.idx);
                c.uniforms[p.idx] = {};
                c.uniformInfo[p.idx] = {};
                c.uniformAlloc.free(p.idx);
                break;
            case Context::Pending::Texture:
                c.renderer->destroyTexture(p.idx);
                c.textures[p.idx] = {};
                c.textureAlloc.free(p.idx);
                break;
            case Context::Pending::FB:
            {
                c.renderer->destroyFrameBuffer(p.idx);
                FrameBufferRec rec = c.frameBuffers[p.idx];
                c.frameBuffers[p.idx] = {};
                // Drops the reference the frame buffer took over at creation. A texture with other
                // references survives; otherwise it joins the end of pending and is handled later
                // in this loop.
                if (rec.destroyTextures)
                    for (std::uint8_t a = 0; a < rec.num; ++a) releaseTexture(rec.attachments[a].handle.idx);
                c.fbAlloc.free(p.idx);
                break;
            }
            }
        }
        c.pending.clear();
        c.reclaimed = 0;
    }

    // Destroys renderer objects early for pending frame buffers and textures that the current
    // frame does not use. Handles, records and pending entries are left alone; freePending deals
    // with those.
    void reclaimPendingTextures()
    {
        Context& c = *s_ctx;
        // Skips the scan unless something was queued since the last one: after a pass over 3
        // entries, nothing happens until a fourth arrives.
        if (c.reclaimed >= c.pending.size())
            return;
        c.reclaimed = c.pending.size();
        const Frame& f = c.frame;
        std::vector<std::uint8_t> usedTexture(kMaxHandles, 0), usedFb(kMaxHandles, 0);
        auto markTexture = [&](std::uint16_t t) {
            if (t < kMaxHandles)
                usedTexture[t] = 1;
        };
        auto markFb = [&](std::uint16_t fb) {
            // A queued frame buffer still counts as alive, so one the frame draws to is marked
            // along with its attachments.
            if (!c.fbAlloc.alive(fb))
                return;
            usedFb[fb] = 1;
            const FrameBufferRec& rec = c.frameBuffers[fb];
            for (std::uint8_t a = 0; a < rec.num; ++a) markTexture(rec.attachments[a].handle.idx);
        };
        for (const Binding& b : f.bindings) markTexture(b.texture);
        for (const BlitItem& b : f.blits)
        {
            markTexture(b.src);
            markTexture(b.dst);
        }
        for (const ComputeItem& item : f.computes)
            for (std::uint8_t s = 0; s < kMaxStages; ++s)
                if (item.imageMask & (1u << s))
                    markTexture(item.images[s].texture);
        for (const ReadRequest& r : f.reads) markTexture(r.texture);
        for (const ScreenShotRequest& s : f.screenShots) markFb(s.frameBuffer);
        // A view's frame buffer counts only if the view was used this frame; one merely set on an
        // idle view does not hold it back.
        for (ViewId v = 0; v < kMaxViews; ++v)
            if (f.viewUsed[v] && isValid(c.views[v].frameBuffer))
                markFb(c.views[v].frameBuffer.idx);

        // Frame buffers dying with the frame that it does not use go now, with what they own.
        // A texture can only die here if it is pending itself (its last reference went) or
        // owned by such a frame buffer: only those are looked at, in handle order.
        std::vector<std::uint8_t> ownedByDead(kMaxHandles, 0);
        std::vector<std::uint16_t> candidates;
        for (const Context::Pending& p : c.pending)
        {
            if (p.kind == Context::Pending::Texture)
            {
                candidates.push_back(p.idx);
                continue;
            }
            if (p.kind != Context::Pending::FB || usedFb[p.idx])
                continue;
            c.renderer->destroyFrameBuffer(p.idx);
            const FrameBufferRec& rec = c.frameBuffers[p.idx];
            if (rec.destroyTextures)
                for (std::uint8_t a = 0; a < rec.num; ++a)
                    if (rec.attachments[a].handle.idx < kMaxHandles)
                    {
                        // Counts how many references the dying frame buffers will give up for this
                        // texture, for comparison with its total below.
                        ++ownedByDead[rec.attachments[a].handle.idx];
                        candidates.push_back(rec.attachments[a].handle.idx);
                    }
        }
        std::sort(candidates.begin(), candidates.end());
        // A texture may be both pending and owned, or attached more than once. Removing repeats
        // after the sort keeps it from being destroyed twice in this pass.
        candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
        for (const std::uint16_t t : candidates)
        {
            if (t >= kMaxHandles)
                continue;
            const std::uint32_t refs = c.textures[t].refs;
            // A texture dies if its count is already zero or if dying owners hold all its
            // references. With refs 2 and one dying owner it lives; with refs 1 it goes.
            const bool dies = c.textureAlloc.alive(t) && (refs == 0 || (ownedByDead[t] > 0 && refs <= ownedByDead[t]));
            if (dies && !usedTexture[t])
                c.renderer->destroyTexture(t);
        }
    }

    std::uint16_t ratioSize(std::uint32_t size, BackbufferRatio::Enum ratio)
    {
        switch (ratio)
        {
        case BackbufferRatio::Half: size /= 2; break;
        case BackbufferRatio::Quarter: size /= 4; break;
        case BackbufferRatio::Eighth: size /= 8; break;
        case BackbufferRatio::Sixteenth: size /= 16; break;
        case BackbufferRatio::Double: size *= 2; break;
        default: break;
        }
        // Clamped to 1 through 65535, so the cast cannot wrap and no side becomes zero: 10 at a
        // sixteenth gives 0 and becomes 1, while 40000 doubled gives 80000 and becomes 65535.
        return std::uint16_t(std::max<std::uint32_t>(1, std::min<std::uint32_t>(size, 0xFFFF)));
    }

    const UniformDesc& uniformDesc(std::uint16_t idx)
    {
        if (!s_ctx || !s_ctx->uniformAlloc.alive(idx))
            return s_noUniform;
        return s_ctx->uniformInfo[idx].desc;
    }

    const TextureDesc& textureDesc(std::uint16_t idx)
    {
        if (!s_ctx || !s_ctx->textureAlloc.alive(idx))
            return s_noTexture;
        return s_ctx->textures[idx].desc;
    }

    const VertexLayout& vertexLayout(std::uint16_t idx)
    {
        if (!s_ctx || !s_ctx->layoutAlloc.alive(idx))
            return s_noLayout;
        return s_ctx->layouts[idx].layout;
    }

    void releaseMemoryBlock(const Memory* mem)
    {
        releaseMemory(mem);
    }

    CallbackI* callback()
    {
        return s_ctx ? s_ctx->init.callback : nullptr;
    }

    void trace(const char* format, ...)
    {
        va_list args;
        va_start(args, format);
        // Without a context or callback the message is dropped, but va_end still has to run to
        // match va_start.
        if (CallbackI* cb = callback())
            cb->traceVargs(__FILE__, 0, format, args);
        va_end(args);
    }
}
