// Front end: the draw being recorded (state, transforms, uniforms, buffers,
// textures), its submission, blits and screenshots.

#include <algorithm>
#include <cstring>

#include "FrontEnd.h"
#include "gfx/Predefined.h"

namespace gfx
{
    using namespace detail;

    namespace detail
    {
        void resetDraw(std::uint8_t flags)
        {
            Draw& d = s_ctx->draw;
            if (flags & GFX_DISCARD_STATE)
            {
                d.state = GFX_STATE_DEFAULT;
                d.stencil = d.stencilBack = 0;
                d.blendFactor = 0;
                d.scissor = {};
                d.numVertices = 0;
                d.numInstances = 1;
                d.uniformBegin = d.uniformEnd = 0;
            }
            // Bindings and streams are read only where their mask bit is set, and
            // setting one writes its whole entry: clearing the mask is enough.
            if (flags & GFX_DISCARD_BINDINGS)
                d.bindingMask = 0;
            if (flags & GFX_DISCARD_INDEX_BUFFER)
            {
                d.hasIndices = false;
                d.indexHandle = kInvalidHandle;
                d.numIndices = 0;
                d.indexByteOffset = 0;
            }
            if (flags & GFX_DISCARD_INSTANCE_DATA)
            {
                d.hasInstanceData = false;
                d.instanceOffset = 0;
                d.instanceStride = 0;
                d.numInstances = 1;
            }
            if (flags & GFX_DISCARD_TRANSFORM)
            {
                d.transform = 0;
                d.numMatrices = 1;
            }
            if (flags & GFX_DISCARD_VERTEX_STREAMS)
                d.streamMask = 0;
        }

        // The entries `mask` selects from `current`, appended to `all` unless the
        // last record's run serves again (same mask, nothing changed); returns its start.
        template <typename T, std::size_t N>
        std::uint32_t recordRun(Context::RecordedRun& last, std::uint32_t mask, const T (&current)[N],
                                std::vector<T>& all)
        {
            if (!last.changed && mask == last.mask)
                return last.begin;
            last.begin = std::uint32_t(all.size());
            for (std::uint32_t m = mask; m; m &= m - 1)
                all.push_back(current[__builtin_ctz(m)]);
            last.mask = mask;
            last.changed = false;
            return last.begin;
        }

        void recordBindings(Draw& d)
        {
            Context& c = *s_ctx;
            d.bindingBegin = recordRun(c.lastBindings, d.bindingMask, c.bindings, c.frame.bindings);
        }

        void recordStreams(Draw& d)
        {
            Context& c = *s_ctx;
            d.streamBegin = recordRun(c.lastStreams, d.streamMask, c.streams, c.frame.streams);
        }

        namespace
        {
            // The reference of a draw to the uniform's value, snapshotted into the frame
            // unless the frame already holds it.
            inline UniformRef snapshot(Frame& f, std::uint16_t u, UniformRec& rec, std::uint32_t recording)
            {
                if (rec.snapFrame != recording)
                {
                    rec.snapOffset = std::uint32_t(f.uniformData.size());
                    float* to = f.uniformData.grow(rec.floats);
                    switch (rec.floats)
                    {
                    case 4: std::memcpy(to, rec.inlineValue, 16); break;
                    case 9: std::memcpy(to, rec.inlineValue, 36); break;
                    case 16: std::memcpy(to, rec.inlineValue, 64); break;
                    default: std::memcpy(to, rec.value(), rec.floats * sizeof(float)); break;
                    }
                    rec.snapFrame = recording;
                }
                return {u, rec.num, rec.snapOffset};
            }

            // Index of the uniform in the program's values, UINT16_MAX when it has none.
            inline std::uint16_t slotOf(const ProgramRec& p, std::uint16_t u, UniformRec& rec)
            {
                if (rec.slotSerial != p.serial)
                {
                    const auto it = std::find(p.values.begin(), p.values.end(), u);
                    rec.slotSerial = p.serial;
                    rec.slot = it == p.values.end() ? UINT16_MAX : std::uint16_t(it - p.values.begin());
                }
                return rec.slot;
            }
        }

        void snapshotUniforms(Draw& d, std::uint16_t program)
        {
            Context& c = *s_ctx;
            Frame& f = c.frame;
            const std::uint32_t recording = c.frameNumber + 1;
            ProgramRec& p = c.programs[program];
            const std::uint32_t n = std::uint32_t(p.values.size());
            const std::uint32_t logEnd = std::uint32_t(c.changes.size());
            const bool current = p.refFrame == recording;
            const std::uint32_t changed = logEnd - p.logPos;
            if (current && changed == 0)
            {
                // Nothing the program reads changed: the last draw's references serve.
                d.uniformBegin = p.refBegin;
                d.uniformEnd = p.refBegin + n;
                return;
            }
            const std::uint32_t begin = std::uint32_t(f.uniformRefs.size());
            UniformRef* refs = f.uniformRefs.grow(n);
            if (current && changed < n)
            {
                // The last draw's references, those of the uniforms changed since replaced.
                std::memcpy(refs, f.uniformRefs.data() + p.refBegin, n * sizeof(UniformRef));
                const std::uint16_t* log = c.changes.data();
                for (std::uint32_t i = p.logPos; i < logEnd; ++i)
                {
                    const std::uint16_t u = log[i];
                    UniformRec& rec = c.uniforms[u];
                    const std::uint16_t slot = slotOf(p, u, rec);
                    if (slot != UINT16_MAX)
                        refs[slot] = snapshot(f, u, rec, recording);
                }
            }
            else
            {
                const std::uint16_t* values = p.values.data();
                for (std::uint32_t i = 0; i < n; ++i)
                    refs[i] = snapshot(f, values[i], c.uniforms[values[i]], recording);
            }
            p.refFrame = recording;
            p.refBegin = begin;
            p.logPos = logEnd;
            d.uniformBegin = begin;
            d.uniformEnd = begin + n;
        }
    }

    // ---- Draw state

    void setMarker(const char*, std::int32_t) {}

    void setState(std::uint64_t state, std::uint32_t rgba)
    {
        if (!ready())
            return;
        s_ctx->draw.state = state;
        s_ctx->draw.blendFactor = rgba;
    }

    void setStencil(std::uint32_t fstencil, std::uint32_t bstencil)
    {
        if (!ready())
            return;
        s_ctx->draw.stencil = fstencil;
        s_ctx->draw.stencilBack = bstencil;
    }

    std::uint16_t setScissor(std::uint16_t x, std::uint16_t y, std::uint16_t width, std::uint16_t height)
    {
        if (!ready())
            return UINT16_MAX;
        s_ctx->draw.scissor = {x, y, width, height};
        if (s_ctx->scissorCache.size() >= UINT16_MAX - 1)
            return UINT16_MAX;
        s_ctx->scissorCache.push_back(s_ctx->draw.scissor);
        return std::uint16_t(s_ctx->scissorCache.size() - 1);
    }

    void setScissor(std::uint16_t cache)
    {
        if (!ready())
            return;
        s_ctx->draw.scissor = cache < s_ctx->scissorCache.size() ? s_ctx->scissorCache[cache] : Rect{};
    }

    std::uint32_t setTransform(const void* mtx, std::uint16_t num)
    {
        if (!ready() || !mtx || num == 0)
            return 0;
        // Appended straight from the caller's floats, without the identity fill of allocTransform.
        auto& m = s_ctx->frame.matrices;
        const std::uint32_t first = std::uint32_t(m.size() / 16);
        if (first + num > s_ctx->maxMatrices)
            return 0;
        if (num == 1)
            std::memcpy(m.grow(16), mtx, 16 * sizeof(float));
        else
            m.append(static_cast<const float*>(mtx), std::size_t(num) * 16);
        s_ctx->draw.transform = first;
        s_ctx->draw.numMatrices = num;
        return first;
    }

    void setTransform(std::uint32_t cache, std::uint16_t num)
    {
        if (!ready())
            return;
        const std::uint32_t count = std::uint32_t(s_ctx->frame.matrices.size() / 16);
        if (cache >= count)
            return;
        s_ctx->draw.transform = cache;
        s_ctx->draw.numMatrices = std::uint16_t(std::min<std::uint32_t>(num, count - cache));
    }

    std::uint32_t allocTransform(Transform* transform, std::uint16_t num)
    {
        if (!transform)
            return 0;
        *transform = {};
        if (!ready() || num == 0)
            return 0;
        auto& m = s_ctx->frame.matrices;
        const std::uint32_t first = std::uint32_t(m.size() / 16);
        if (first + num > s_ctx->maxMatrices)
            return 0;
        m.resize(m.size() + std::size_t(num) * 16);
        transform->data = m.data() + std::size_t(first) * 16;
        transform->num = num;
        for (std::uint16_t i = 0; i < num; ++i)
        {
            float* p = transform->data + i * 16;
            std::memset(p, 0, sizeof(float) * 16);
            p[0] = p[5] = p[10] = p[15] = 1.0f;
        }
        return first;
    }

    namespace
    {
        // Copies n floats over stored; false when they were the same already
        // (a byte compare; a vector, a 3x3 and a 4x4 matrix compared inline).
        template <std::size_t Bytes>
        inline bool storeChanged(float* stored, const void* value)
        {
            if (std::memcmp(stored, value, Bytes) == 0)
                return false;
            std::memcpy(stored, value, Bytes);
            return true;
        }
        // Arrays and other sizes, out of line so the common sizes' path saves no registers.
        [[gnu::noinline]] bool storeChangedAny(float* stored, const void* value, std::size_t n)
        {
            if (std::memcmp(stored, value, n * sizeof(float)) == 0)
                return false;
            std::memcpy(stored, value, n * sizeof(float));
            return true;
        }
        inline bool storeChanged(float* stored, const void* value, std::size_t n)
        {
            switch (n)
            {
            case 4: return storeChanged<16>(stored, value);
            case 9: return storeChanged<36>(stored, value);
            case 16: return storeChanged<64>(stored, value);
            default: return storeChangedAny(stored, value, n);
            }
        }
    }

    void setUniform(UniformHandle handle, const void* value, std::uint16_t num)
    {
        if (!ready() || !value || !s_ctx->uniformAlloc.alive(handle.idx))
            return;
        Context& c = *s_ctx;
        UniformRec& u = c.uniforms[handle.idx];
        if (u.per == 0)
            return;  // samplers take their unit from setTexture
        // The same value again keeps the last snapshot, which draws then share.
        const std::size_t n = std::size_t(u.per) * std::min(num, u.num);
        if (!storeChanged(u.value(), value, n))
            return;
        // Logged once per snapshot it makes stale: programs that read it replace
        // their reference to it at their next draw.
        if (u.snapFrame == c.frameNumber + 1)
            *c.changes.grow(1) = handle.idx;
        u.snapFrame = 0;
    }

    namespace
    {
        // Binds indices [firstIndex, firstIndex + numIndices) of a buffer of byteSize bytes, clamped to it.
        [[gnu::always_inline]] inline void setIndices(BufferKind kind, std::uint16_t handle, bool index32, std::uint32_t byteSize,
                        std::uint32_t baseOffset, std::uint32_t firstIndex, std::uint32_t numIndices)
        {
            Draw& d = s_ctx->draw;
            const std::uint32_t shift = index32 ? 2 : 1;
            const std::uint32_t size = 1u << shift;
            const std::uint32_t total = byteSize >> shift;
            firstIndex = std::min(firstIndex, total);
            d.hasIndices = true;
            d.indexKind = kind;
            d.indexHandle = handle;
            d.index32 = index32;
            d.indexByteOffset = baseOffset + firstIndex * size;
            d.numIndices = std::min(numIndices, total - firstIndex);
        }
    }

    void setIndexBuffer(IndexBufferHandle handle)
    {
        if (!ready() || !s_ctx->ibAlloc.alive(handle.idx))
            return;
        const BufferRec& b = s_ctx->ibs[handle.idx];
        setIndices(BufferKind::Index, handle.idx, (b.flags & GFX_BUFFER_INDEX32) != 0, b.size, 0, 0, UINT32_MAX);
    }

    void setIndexBuffer(IndexBufferHandle handle, std::uint32_t firstIndex, std::uint32_t numIndices)
    {
        if (!ready() || !s_ctx->ibAlloc.alive(handle.idx))
            return;
        const BufferRec& b = s_ctx->ibs[handle.idx];
        setIndices(BufferKind::Index, handle.idx, (b.flags & GFX_BUFFER_INDEX32) != 0, b.size, 0, firstIndex,
                   numIndices);
    }

    void setIndexBuffer(DynamicIndexBufferHandle handle)
    {
        setIndexBuffer(handle, 0, UINT32_MAX);
    }

    void setIndexBuffer(DynamicIndexBufferHandle handle, std::uint32_t firstIndex, std::uint32_t numIndices)
    {
        if (!ready() || !s_ctx->dibAlloc.alive(handle.idx))
            return;
        const BufferRec& b = s_ctx->dibs[handle.idx];
        setIndices(BufferKind::DynamicIndex, handle.idx, (b.flags & GFX_BUFFER_INDEX32) != 0, b.size, 0, firstIndex,
                   numIndices);
    }

    void setIndexBuffer(const TransientIndexBuffer* tib)
    {
        setIndexBuffer(tib, 0, UINT32_MAX);
    }

    void setIndexBuffer(const TransientIndexBuffer* tib, std::uint32_t firstIndex, std::uint32_t numIndices)
    {
        if (!ready() || !tib || !tib->data || tib->frame != s_ctx->frameNumber + 1)
            return;
        setIndices(BufferKind::Count, kInvalidHandle, !tib->isIndex16, tib->size, tib->offset, firstIndex, numIndices);
    }

    namespace
    {
        [[gnu::always_inline]] inline void setStream(std::uint8_t stream, BufferKind kind, std::uint16_t handle, std::uint16_t layout,
                       std::uint16_t stride, std::uint32_t byteOffset, std::uint32_t numVertices)
        {
            if (stream >= kMaxStreams)
                return;
            Context& c = *s_ctx;
            Stream& s = c.streams[stream];
            if (s.kind != kind || s.handle != handle || s.layout != layout || s.stride != stride ||
                s.byteOffset != byteOffset || s.numVertices != numVertices)
            {
                s = {kind, handle, layout, stride, byteOffset, numVertices};
                c.lastStreams.changed = true;
            }
            c.draw.streamMask = std::uint8_t(c.draw.streamMask | (1u << stream));
        }

        // Binds vertices [startVertex, startVertex + numVertices) of a stored buffer, clamped to it.
        [[gnu::always_inline]] inline void setBufferStream(std::uint8_t stream, BufferKind kind, std::uint16_t handle, const BufferRec& b,
                             std::uint32_t startVertex, std::uint32_t numVertices)
        {
            const std::uint32_t stride = b.stride;
            const std::uint32_t total = b.size / stride;
            startVertex = std::min(startVertex, total);
            setStream(stream, kind, handle, b.layout, b.stride, startVertex * stride,
                      std::min(numVertices, total - startVertex));
        }
    }

    void setVertexBuffer(std::uint8_t stream, VertexBufferHandle handle)
    {
        if (!ready() || !s_ctx->vbAlloc.alive(handle.idx))
            return;
        setBufferStream(stream, BufferKind::Vertex, handle.idx, s_ctx->vbs[handle.idx], 0, UINT32_MAX);
    }

    void setVertexBuffer(std::uint8_t stream, VertexBufferHandle handle, std::uint32_t startVertex,
                         std::uint32_t numVertices)
    {
        if (!ready() || !s_ctx->vbAlloc.alive(handle.idx))
            return;
        setBufferStream(stream, BufferKind::Vertex, handle.idx, s_ctx->vbs[handle.idx], startVertex, numVertices);
    }

    void setVertexBuffer(std::uint8_t stream, DynamicVertexBufferHandle handle)
    {
        setVertexBuffer(stream, handle, 0, UINT32_MAX);
    }

    void setVertexBuffer(std::uint8_t stream, DynamicVertexBufferHandle handle, std::uint32_t startVertex,
                         std::uint32_t numVertices)
    {
        if (!ready() || !s_ctx->dvbAlloc.alive(handle.idx))
            return;
        setBufferStream(stream, BufferKind::DynamicVertex, handle.idx, s_ctx->dvbs[handle.idx], startVertex, numVertices);
    }

    void setVertexBuffer(std::uint8_t stream, const TransientVertexBuffer* tvb)
    {
        setVertexBuffer(stream, tvb, 0, UINT32_MAX);
    }

    void setVertexBuffer(std::uint8_t stream, const TransientVertexBuffer* tvb, std::uint32_t startVertex,
                         std::uint32_t numVertices)
    {
        if (!ready() || !tvb || !tvb->data || tvb->stride == 0 || tvb->frame != s_ctx->frameNumber + 1)
            return;
        const std::uint32_t total = tvb->size / tvb->stride;
        startVertex = std::min(startVertex, total);
        const std::uint16_t layout =
            s_ctx->layoutAlloc.alive(tvb->layoutHandle.idx) ? tvb->layoutHandle.idx : acquireLayout(tvb->layout);
        setStream(stream, BufferKind::Count, kInvalidHandle, layout, std::uint16_t(tvb->stride),
                  tvb->offset + startVertex * tvb->stride, std::min(numVertices, total - startVertex));
    }

    void setVertexCount(std::uint32_t numVertices)
    {
        if (ready())
            s_ctx->draw.numVertices = numVertices;
    }

    void setInstanceDataBuffer(const InstanceDataBuffer* idb)
    {
        if (idb)
            setInstanceDataBuffer(idb, 0, idb->num);
    }

    void setInstanceDataBuffer(const InstanceDataBuffer* idb, std::uint32_t start, std::uint32_t num)
    {
        if (!ready() || !idb || !idb->data || idb->frame != s_ctx->frameNumber + 1)
            return;
        Draw& d = s_ctx->draw;
        start = std::min(start, idb->num);
        d.hasInstanceData = true;
        d.instanceOffset = idb->offset + start * idb->stride;
        d.instanceStride = idb->stride;
        d.numInstances = std::min(num, idb->num - start);
    }

    void setInstanceCount(std::uint32_t numInstances)
    {
        if (ready())
            s_ctx->draw.numInstances = numInstances;
    }

    void setTexture(std::uint8_t stage, UniformHandle sampler, TextureHandle handle, std::uint32_t flags)
    {
        if (!ready() || stage >= kMaxStages)
            return;
        Draw& d = s_ctx->draw;
        Binding& b = s_ctx->bindings[stage];
        if (b.texture != handle.idx || b.sampler != sampler.idx || b.flags != flags)
        {
            b = {handle.idx, sampler.idx, flags};
            s_ctx->lastBindings.changed = true;
        }
        if (s_ctx->textureAlloc.alive(handle.idx))
            d.bindingMask = std::uint16_t(d.bindingMask | (1u << stage));
        else
            d.bindingMask = std::uint16_t(d.bindingMask & ~(1u << stage));
    }

    void touch(ViewId id)
    {
        if (ready() && id < kMaxViews)
            s_ctx->frame.viewUsed[id] = 1;
    }

    void submit(ViewId id, ProgramHandle program, std::uint32_t depth, std::uint8_t flags)
    {
        if (!ready())
            return;
        Context& c = *s_ctx;
        if (id >= kMaxViews || !c.programAlloc.alive(program.idx))
        {
            resetDraw(flags);
            return;
        }
        Frame& f = c.frame;
        Draw& d = c.draw;
        d.view = id;
        d.program = program.idx;
        d.depth = depth;
        d.sequence = c.sequence++;
        snapshotUniforms(d, program.idx);
        recordBindings(d);
        recordStreams(d);
        f.draws.push_back(d);
        f.viewUsed[id] = 1;
        resetDraw(flags);
    }

    void discard(std::uint8_t flags)
    {
        if (ready())
            resetDraw(flags);
    }

    void blit(ViewId id, TextureHandle dst, std::uint16_t dstX, std::uint16_t dstY, TextureHandle src,
              std::uint16_t srcX, std::uint16_t srcY, std::uint16_t width, std::uint16_t height)
    {
        blit(id, dst, 0, dstX, dstY, 0, src, 0, srcX, srcY, 0, width, height, 0);
    }

    void blit(ViewId id, TextureHandle dst, std::uint8_t dstMip, std::uint16_t dstX, std::uint16_t dstY,
              std::uint16_t dstZ, TextureHandle src, std::uint8_t srcMip, std::uint16_t srcX, std::uint16_t srcY,
              std::uint16_t srcZ, std::uint16_t width, std::uint16_t height, std::uint16_t depth)
    {
        if (!ready() || id >= kMaxViews || !s_ctx->textureAlloc.alive(dst.idx) || !s_ctx->textureAlloc.alive(src.idx))
            return;
        const TextureDesc& sd = s_ctx->textures[src.idx].desc;
        const TextureDesc& dd = s_ctx->textures[dst.idx].desc;
        if (srcMip >= sd.numMips || dstMip >= dd.numMips || sd.format != dd.format)
        {
            trace("blit: mip out of range or formats differ");
            return;
        }
        const std::uint32_t sw = std::max(1u, std::uint32_t(sd.width) >> srcMip);
        const std::uint32_t sh = std::max(1u, std::uint32_t(sd.height) >> srcMip);
        const std::uint32_t dw = std::max(1u, std::uint32_t(dd.width) >> dstMip);
        const std::uint32_t dh = std::max(1u, std::uint32_t(dd.height) >> dstMip);
        if (srcX >= sw || srcY >= sh || dstX >= dw || dstY >= dh)
            return;
        std::uint32_t w = std::min({std::uint32_t(width), sw - srcX, dw - dstX});
        std::uint32_t h = std::min({std::uint32_t(height), sh - srcY, dh - dstY});
        const std::uint32_t slicesSrc = sd.cubeMap ? 6u * sd.numLayers : std::max<std::uint32_t>(sd.numLayers, sd.depth);
        const std::uint32_t slicesDst = dd.cubeMap ? 6u * dd.numLayers : std::max<std::uint32_t>(dd.numLayers, dd.depth);
        if (srcZ >= slicesSrc || dstZ >= slicesDst)
            return;
        std::uint32_t z = std::min({std::uint32_t(depth == UINT16_MAX ? slicesSrc : std::max<std::uint16_t>(depth, 1)),
                                    slicesSrc - srcZ, slicesDst - dstZ});
        BlitItem b;
        b.view = id;
        b.dst = dst.idx;
        b.src = src.idx;
        b.dstMip = dstMip;
        b.srcMip = srcMip;
        b.dstX = dstX; b.dstY = dstY; b.dstZ = dstZ;
        b.srcX = srcX; b.srcY = srcY; b.srcZ = srcZ;
        b.width = std::uint16_t(w);
        b.height = std::uint16_t(h);
        b.depth = std::uint16_t(z);
        s_ctx->frame.blits.push_back(b);
    }

    void requestScreenShot(FrameBufferHandle handle, const char* filePath)
    {
        if (!ready())
            return;
        if (isValid(handle) && !s_ctx->fbAlloc.alive(handle.idx))
            return;
        s_ctx->frame.screenShots.push_back({handle.idx, filePath ? filePath : ""});
    }
}
