// Front end: static, dynamic and transient vertex, index and instance buffers.

#include <algorithm>
#include <cstring>

#include "FrontEnd.h"
#include "gfx/Predefined.h"

namespace gfx
{
    using namespace detail;

    // ---- Buffers

    VertexLayoutHandle createVertexLayout(const VertexLayout& layout)
    {
        // ready() comes before any use of s_ctx throughout these functions; a call made too early
        // gets a default handle back.
        if (!ready())
            return {};
        return {acquireLayout(layout)};
    }

    // Releases the layout at once, whereas the buffer overloads of destroy only queue their
    // handle.
    void destroy(VertexLayoutHandle handle)
    {
        if (ready())
            releaseLayout(handle.idx);
    }

    // Takes over mem: each path out of here releases it, so the caller must not use it afterwards.
    // When no slot is left, the kInvalidHandle from alloc() is wrapped and returned, and callers
    // can test it with isValid.
    VertexBufferHandle createVertexBuffer(const Memory* mem, const VertexLayout& layout, std::uint16_t flags)
    {
        if (!ready() || !mem || layout.getStride() == 0)
        {
            releaseMemory(mem);
            return {};
        }
        Context& c = *s_ctx;
        std::uint16_t h = c.vbAlloc.alloc();
        if (h != kInvalidHandle)
        {
            c.vbs[h] = {acquireLayout(layout), 0, flags, layout.getStride()};
            c.vbs[h].setSize(mem->size);
            // The renderer gets the raw data pointer, so this has to run before the releaseMemory
            // below.
            c.renderer->createBuffer(BufferKind::Vertex, h, mem->data, mem->size, flags);
            c.tracking.changed(Tracking::Kind::VertexBuffer, h);
        }
        releaseMemory(mem);
        return {h};
    }

    // Does nothing: the name is accepted and dropped.
    void setName(VertexBufferHandle, const char*, std::int32_t) {}

    // Puts the handle on the pending list instead of freeing it, so the slot and its record in vbs
    // are still in place when this returns. The alive() test drops handles that are not allocated,
    // including the invalid one.
    void destroy(VertexBufferHandle handle)
    {
        if (ready() && s_ctx->vbAlloc.alive(handle.idx))
            s_ctx->pending.push_back({Context::Pending::VB, handle.idx});
    }

    // Consumes mem on success and failure alike, as createVertexBuffer does. Index data has no
    // layout, so the record holds kInvalidHandle in that field.
    IndexBufferHandle createIndexBuffer(const Memory* mem, std::uint16_t flags)
    {
        if (!ready() || !mem)
        {
            releaseMemory(mem);
            return {};
        }
        Context& c = *s_ctx;
        std::uint16_t h = c.ibAlloc.alloc();
        if (h != kInvalidHandle)
        {
            c.ibs[h] = {kInvalidHandle, mem->size, flags};
            c.renderer->createBuffer(BufferKind::Index, h, mem->data, mem->size, flags);
            c.tracking.changed(Tracking::Kind::IndexBuffer, h);
        }
        releaseMemory(mem);
        return {h};
    }

    void destroy(IndexBufferHandle handle)
    {
        if (ready() && s_ctx->ibAlloc.alive(handle.idx))
            s_ctx->pending.push_back({Context::Pending::IB, handle.idx});
    }

    // Sized in vertices rather than bytes: num 8 with a stride of 12 makes 96 bytes. The renderer
    // is given a null data pointer, so the contents have to come from a later update.
    DynamicVertexBufferHandle createDynamicVertexBuffer(std::uint32_t num, const VertexLayout& layout,
                                                        std::uint16_t flags)
    {
        if (!ready() || layout.getStride() == 0)
            return {};
        Context& c = *s_ctx;
        std::uint16_t h = c.dvbAlloc.alloc();
        if (h != kInvalidHandle)
        {
            const std::uint32_t size = num * layout.getStride();
            c.dvbs[h] = {acquireLayout(layout), 0, flags, layout.getStride()};
            c.dvbs[h].setSize(size);
            c.renderer->createBuffer(BufferKind::DynamicVertex, h, nullptr, size, flags);
            c.tracking.changed(Tracking::Kind::DynamicVertexBuffer, h);
        }
        return {h};
    }

    DynamicVertexBufferHandle createDynamicVertexBuffer(const Memory* mem, const VertexLayout& layout,
                                                        std::uint16_t flags)
    {
        // A zero stride must be turned away here already, because the vertex count below divides
        // by it.
        if (!mem || layout.getStride() == 0)
        {
            releaseMemory(mem);
            return {};
        }
        // The division rounds down to whole vertices: 100 bytes at stride 12 give 8 vertices and a
        // 96-byte buffer. The std::min below then uploads 96 bytes and drops the 4 left over. The
        // called overload does the ready() check, so s_ctx is touched only once the handle has
        // proved valid.
        DynamicVertexBufferHandle h = createDynamicVertexBuffer(mem->size / layout.getStride(), layout, flags);
        if (isValid(h))
            s_ctx->renderer->updateBuffer(BufferKind::DynamicVertex, h.idx, 0, mem->data,
                                          std::min(mem->size, s_ctx->dvbs[h.idx].size));
        releaseMemory(mem);
        return h;
    }

    namespace
    {
        // Writes mem at byte offset of a dynamic buffer: grows a resizable one, clips any other
        // (tracing clipTrace, when given, with the handle). Releases mem.
        void updateDynamic(BufferKind kind, std::uint16_t handle, BufferRec& b, std::uint64_t offset,
                           const Memory* mem, const char* clipTrace)
        {
            // The sum is 64-bit, so a large start index cannot wrap round and pass the size test.
            // With a 96-byte buffer, offset 72 and 48 bytes of data, end is 120: a resizable
            // buffer grows to 120, any other is cut back to 96 and receives 24 bytes.
            std::uint64_t end = offset + mem->size;
            if (end > b.size)
            {
                if (b.flags & GFX_BUFFER_ALLOW_RESIZE)
                {
                    b.setSize(std::uint32_t(end));
                    // The buffer is created again under the same handle, so handles held by
                    // callers remain usable. It must precede updateBuffer, which writes up to the
                    // new end.
                    s_ctx->renderer->createBuffer(kind, handle, nullptr, b.size, b.flags);
                }
                else
                {
                    if (clipTrace)
                        trace(clipTrace, handle);
                    end = b.size;
                }
            }
            // False when mem is empty, or when clipping put end at or before offset because the
            // write began at or past the end of the buffer; subtracting would then wrap.
            if (end > offset)
                s_ctx->renderer->updateBuffer(kind, handle, std::uint32_t(offset), mem->data,
                                              std::uint32_t(end - offset));
            s_ctx->tracking.changed(kind == BufferKind::DynamicIndex ? Tracking::Kind::DynamicIndexBuffer
                                                                     : Tracking::Kind::DynamicVertexBuffer,
                                    handle);
            releaseMemory(mem);
        }
    }

    void update(DynamicVertexBufferHandle handle, std::uint32_t startVertex, const Memory* mem)
    {
        if (!ready() || !mem || !s_ctx->dvbAlloc.alive(handle.idx))
        {
            releaseMemory(mem);
            return;
        }
        BufferRec& b = s_ctx->dvbs[handle.idx];
        const std::uint32_t stride = vertexLayout(b.layout).getStride();
        // The start is widened before multiplying, since startVertex * stride may exceed 32 bits.
        updateDynamic(BufferKind::DynamicVertex, handle.idx, b, std::uint64_t(startVertex) * stride, mem,
                      "update of dynamic vertex buffer %u past its end clipped");
    }

    void destroy(DynamicVertexBufferHandle handle)
    {
        if (ready() && s_ctx->dvbAlloc.alive(handle.idx))
            s_ctx->pending.push_back({Context::Pending::DVB, handle.idx});
    }

    DynamicIndexBufferHandle createDynamicIndexBuffer(std::uint32_t num, std::uint16_t flags)
    {
        if (!ready())
            return {};
        Context& c = *s_ctx;
        std::uint16_t h = c.dibAlloc.alloc();
        if (h != kInvalidHandle)
        {
            // An index takes 4 bytes with GFX_BUFFER_INDEX32 and 2 without, so 6 indices need 24
            // or 12 bytes.
            const std::uint32_t size = num * ((flags & GFX_BUFFER_INDEX32) ? 4 : 2);
            c.dibs[h] = {kInvalidHandle, size, flags};
            c.renderer->createBuffer(BufferKind::DynamicIndex, h, nullptr, size, flags);
            c.tracking.changed(Tracking::Kind::DynamicIndexBuffer, h);
        }
        return {h};
    }

    DynamicIndexBufferHandle createDynamicIndexBuffer(const Memory* mem, std::uint16_t flags)
    {
        if (!mem)
            return {};
        const std::uint32_t indexSize = (flags & GFX_BUFFER_INDEX32) ? 4 : 2;
        // Rounds down to whole indices: 7 bytes of 16-bit data make 3 indices, and the upload is
        // limited to those 6 bytes.
        DynamicIndexBufferHandle h = createDynamicIndexBuffer(mem->size / indexSize, flags);
        if (isValid(h))
            s_ctx->renderer->updateBuffer(BufferKind::DynamicIndex, h.idx, 0, mem->data,
                                          std::min(mem->size, s_ctx->dibs[h.idx].size));
        releaseMemory(mem);
        return h;
    }

    void update(DynamicIndexBufferHandle handle, std::uint32_t startIndex, const Memory* mem)
    {
        if (!ready() || !mem || !s_ctx->dibAlloc.alive(handle.idx))
        {
            releaseMemory(mem);
            return;
        }
        BufferRec& b = s_ctx->dibs[handle.idx];
        const std::uint32_t indexSize = (b.flags & GFX_BUFFER_INDEX32) ? 4 : 2;
        // Passing nullptr as clipTrace makes clipping silent here, unlike for vertex buffers.
        updateDynamic(BufferKind::DynamicIndex, handle.idx, b, std::uint64_t(startIndex) * indexSize, mem, nullptr);
    }

    void destroy(DynamicIndexBufferHandle handle)
    {
        if (ready() && s_ctx->dibAlloc.alive(handle.idx))
            s_ctx->pending.push_back({Context::Pending::DIB, handle.idx});
    }

    namespace
    {
        std::uint32_t alignUp(std::uint32_t v, std::uint32_t a)
        {
            // Divides instead of masking bits because vertex strides need not be powers of two:
            // 100 aligned to 12 is 111 / 12 = 9, times 12 = 108.
            return a <= 1 ? v : ((v + a - 1) / a) * a;
        }
    }

    // Reserves nothing; it tells how many of the num vertices would fit now. With 1000 bytes of
    // capacity, 100 used and stride 12, the start is 108 and 892 / 12 = 74 fit. A result below num
    // is how the allocator detects lack of space.
    std::uint32_t getAvailTransientVertexBuffer(std::uint32_t num, const VertexLayout& layout)
    {
        if (!ready() || layout.getStride() == 0)
            return 0;
        const Frame& f = s_ctx->frame;
        const std::uint32_t stride = layout.getStride();
        const std::uint32_t start = alignUp(f.transientVbUsed, stride);
        const std::uint32_t cap = std::uint32_t(f.transientVb.capacity());
        // Alignment can push start past the capacity, and cap - start would then wrap to a huge
        // count.
        if (start >= cap)
            return 0;
        return std::min(num, (cap - start) / stride);
    }

    std::uint32_t getAvailTransientIndexBuffer(std::uint32_t num, bool index32)
    {
        if (!ready())
            return 0;
        const Frame& f = s_ctx->frame;
        const std::uint32_t size = index32 ? 4 : 2;
        const std::uint32_t start = alignUp(f.transientIbUsed, size);
        const std::uint32_t cap = std::uint32_t(f.transientIb.capacity());
        if (start >= cap)
            return 0;
        return std::min(num, (cap - start) / size);
    }

    // Instance data comes out of the same transientVb storage as transient vertices, so each use
    // reduces what is left for the other. Its start is aligned to 16 bytes, not to the stride.
    std::uint32_t getAvailInstanceDataBuffer(std::uint32_t num, std::uint16_t stride)
    {
        if (!ready() || stride == 0)
            return 0;
        const Frame& f = s_ctx->frame;
        const std::uint32_t start = alignUp(f.transientVbUsed, 16);
        const std::uint32_t cap = std::uint32_t(f.transientVb.capacity());
        if (start >= cap)
            return 0;
        return std::min(num, (cap - start) / stride);
    }

    // On failure the output stays cleared and nothing is reserved, so callers must check it before
    // writing through data.
    void allocTransientVertexBuffer(TransientVertexBuffer* tvb, std::uint32_t num, const VertexLayout& layout)
    {
        if (!tvb)
            return;
        *tvb = {};
        if (!ready() || num == 0 || getAvailTransientVertexBuffer(num, layout) < num)
            return;
        Frame& f = s_ctx->frame;
        const std::uint32_t stride = layout.getStride();
        const std::uint32_t start = alignUp(f.transientVbUsed, stride);
        tvb->data = f.transientVb.data() + start;
        // Cannot overflow: the check above ensured that num * stride fits in the space left.
        tvb->size = num * stride;
        // Exact because start was aligned to the stride: offset 108 at stride 12 is vertex 9.
        tvb->startVertex = start / stride;
        tvb->stride = std::uint16_t(stride);
        tvb->offset = start;
        tvb->frame = s_ctx->frameNumber + 1;
        tvb->layout = layout;
        tvb->layoutHandle = {acquireLayout(layout)};
        // Also swallows the alignment padding: 10 vertices of 12 bytes after 100 used bytes move
        // the mark to 228.
        f.transientVbUsed = start + tvb->size;
    }

    void allocTransientIndexBuffer(TransientIndexBuffer* tib, std::uint32_t num, bool index32)
    {
        if (!tib)
            return;
        *tib = {};
        if (!ready() || num == 0 || getAvailTransientIndexBuffer(num, index32) < num)
            return;
        Frame& f = s_ctx->frame;
        const std::uint32_t size = index32 ? 4 : 2;
        const std::uint32_t start = alignUp(f.transientIbUsed, size);
        tib->data = f.transientIb.data() + start;
        tib->size = num * size;
        tib->startIndex = start / size;
        tib->isIndex16 = !index32;
        tib->offset = start;
        tib->frame = s_ctx->frameNumber + 1;
        f.transientIbUsed = start + tib->size;
    }

    bool allocTransientBuffers(TransientVertexBuffer* tvb, const VertexLayout& layout, std::uint32_t numVertices,
                               TransientIndexBuffer* tib, std::uint32_t numIndices, bool index32)
    {
        // Both requests are tested before either is reserved, so a failure uses up no space.
        // Vertices and indices have separate storage, so the first allocation cannot spoil the
        // second check.
        if (getAvailTransientVertexBuffer(numVertices, layout) < numVertices ||
            getAvailTransientIndexBuffer(numIndices, index32) < numIndices)
        {
            if (tvb) *tvb = {};
            if (tib) *tib = {};
            return false;
        }
        allocTransientVertexBuffer(tvb, numVertices, layout);
        allocTransientIndexBuffer(tib, numIndices, index32);
        return true;
    }

    void allocInstanceDataBuffer(InstanceDataBuffer* idb, std::uint32_t num, std::uint16_t stride)
    {
        if (!idb)
            return;
        *idb = {};
        if (!ready() || num == 0 || getAvailInstanceDataBuffer(num, stride) < num)
            return;
        Frame& f = s_ctx->frame;
        // Continuing from 228 used bytes, the instances start at 240.
        const std::uint32_t start = alignUp(f.transientVbUsed, 16);
        idb->data = f.transientVb.data() + start;
        idb->size = num * stride;
        idb->offset = start;
        idb->num = num;
        idb->stride = stride;
        idb->frame = s_ctx->frameNumber + 1;
        f.transientVbUsed = start + idb->size;
    }
}
