// Front end: the draw being recorded (state, transforms, uniforms, buffers,
// textures), its submission, blits and screenshots.

#include <algorithm>
#include <cstring>
#include <type_traits>

#include <emmintrin.h>

#include "FrontEnd.h"
#include "gfx/Predefined.h"

namespace gfx
{
    using namespace detail;

    namespace detail
    {
        namespace
        {
            // Resets the parts the flags name; with flags a constant the tests fold away.
            template <typename Flags>
            [[gnu::always_inline]] inline void resetParts(Draw& d, Flags flags)
            {
                if (flags & GFX_DISCARD_STATE)
                {
                    // The vertex and instance counts and the uniform range go with the state: a
                    // discard that leaves this flag out keeps the vertex count for the next draw.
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
                    // setInstanceDataBuffer sets the instance count together with the data, so
                    // both are undone together.
                    d.numInstances = 1;
                }
                if (flags & GFX_DISCARD_TRANSFORM)
                {
                    // Index 0 is also what the transform setters return when they store nothing.
                    d.transform = 0;
                    d.numMatrices = 1;
                }
                if (flags & GFX_DISCARD_VERTEX_STREAMS)
                    d.streamMask = 0;
            }
        }

        void resetDraw(std::uint8_t flags)
        {
            // The context is used unchecked, so callers must have tested for one before coming
            // here.
            Draw& d = s_ctx->draw;
            // Discarding everything gets its own instantiation, in which the flags are a
            // compile-time constant and resetParts becomes a straight run of stores.
            if (flags == GFX_DISCARD_ALL)
                resetParts(d, std::integral_constant<std::uint8_t, GFX_DISCARD_ALL>{});
            else
                resetParts(d, flags);
        }

        // The entries `mask` selects from `current`, appended to `all` unless the
        // last record's run serves again (same mask, nothing changed); returns its start.
        template <typename T, std::size_t N>
        [[gnu::noinline]] std::uint32_t recordRun(Context::RecordedRun& last, std::uint32_t mask, const T (&current)[N],
                                std::vector<T>& all)
        {
            // The start is an index into `all`, so it holds good only while that vector keeps its
            // entries. Whoever empties the vector must mark the run as changed before the next
            // record.
            if (!last.changed && mask == last.mask)
                return last.begin;
            last.begin = std::uint32_t(all.size());
            // Walks the set bits from the lowest up, since m &= m - 1 clears the lowest one. A
            // mask of 0b1010 appends entries 1 and 3 at begin and begin + 1, so a reader needs the
            // mask to tell which slot each entry belongs to. A zero mask appends nothing.
            for (std::uint32_t m = mask; m; m &= m - 1)
                all.push_back(current[__builtin_ctz(m)]);
            last.mask = mask;
            // setTexture and setStream raise this flag again when they write an entry that
            // differs.
            last.changed = false;
            return last.begin;
        }

        // Used by dispatch. The submit calls go through recordRanges, which makes the same reuse
        // test inline before it calls recordRun.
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
                // The uniform's value is copied at most once for each stored change in a frame;
                // draws in between share the offset. storeUniform zeroes snapFrame to ask for a
                // new copy.
                if (rec.snapFrame != recording)
                {
                    // Taken before the growth, when the size is still the index of the first new
                    // float.
                    rec.snapOffset = std::uint32_t(f.uniformData.size());
                    float* to = f.uniformData.grow(rec.floats);
                    // The usual sizes get a copy of constant length, which the compiler can turn
                    // into a few moves. Other sizes go through value(), which finds where the
                    // floats are kept.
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
                // A cache of one program per uniform, keyed by the program's serial: a program
                // with another serial forces a new search. A miss is cached as UINT16_MAX too, so
                // a uniform the program does not read is searched for once and not at each change.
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
            // The references of a draw are one contiguous run of refCount entries, in the order of
            // the program's values.
            d.uniformBegin = snapshotRefs(program);
            d.uniformEnd = d.uniformBegin + s_ctx->programs[program].refCount;
        }

        std::uint32_t snapshotRefs(std::uint16_t program)
        {
            Context& c = *s_ctx;
            Frame& f = c.frame;
            // The frame being recorded is numbered one above frameNumber. The snapshot marks, the
            // reference marks and the transient buffers all compare against this number.
            const std::uint32_t recording = c.frameNumber + 1;
            ProgramRec& p = c.programs[program];
            const std::uint32_t n = p.refCount;
            const std::uint32_t logEnd = std::uint32_t(c.changes.size());
            const bool current = p.refFrame == recording;
            // Means something only when the program's references belong to this frame. Otherwise
            // logPos may be left from an earlier log and the difference may wrap, which is why
            // both tests below look at current first.
            const std::uint32_t changed = logEnd - p.logPos;
            if (current && changed == 0)
                return p.refBegin;  // nothing the program reads changed: the last draw's references serve
            // The new run is appended, not written over the old one, because draws already
            // recorded still point at the old references.
            const std::uint32_t begin = std::uint32_t(f.uniformRefs.size());
            UniformRef* refs = f.uniformRefs.grow(n);
            // Patching pays while fewer changes are logged than the program has values. With 5
            // values and 2 log entries, the 5 old references are copied and at most 2 replaced;
            // with 5 or more entries the run is rebuilt in full.
            if (current && changed < n)
            {
                // The last draw's references, those of the uniforms changed since replaced.
                std::memcpy(refs, f.uniformRefs.data() + p.refBegin, n * sizeof(UniformRef));
                // The log is shared by all programs, and each one remembers in logPos how far it
                // has read.
                const std::uint16_t* log = c.changes.data();
                for (std::uint32_t i = p.logPos; i < logEnd; ++i)
                {
                    const std::uint16_t u = log[i];
                    UniformRec& rec = c.uniforms[u];
                    const std::uint16_t slot = slotOf(p, u, rec);
                    // snapshot grows the float storage and not the reference storage, so refs
                    // stays valid through the loop. Logged uniforms the program does not read are
                    // skipped.
                    if (slot != UINT16_MAX)
                        refs[slot] = snapshot(f, u, rec, recording);
                }
            }
            else
            {
                // Rebuilds the run from the program's list. Values already in the frame are not
                // copied again, as snapshot returns their existing offset. refCount must not
                // exceed the length of values, since that many are read here.
                const std::uint16_t* values = p.values.data();
                for (std::uint32_t i = 0; i < n; ++i)
                    refs[i] = snapshot(f, values[i], c.uniforms[values[i]], recording);
            }
            // The three fields move together: they say that the run at refBegin is correct for
            // this frame up to logEnd. Snapshots taken above do not add to the log, so logEnd is
            // still its end.
            p.refFrame = recording;
            p.refBegin = begin;
            p.logPos = logEnd;
            return begin;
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

    // Sets the rectangle and returns an index with which the overload below can set it again.
    std::uint16_t setScissor(std::uint16_t x, std::uint16_t y, std::uint16_t width, std::uint16_t height)
    {
        if (!ready())
            return UINT16_MAX;
        s_ctx->draw.scissor = {x, y, width, height};
        // With the cache full the rectangle still applies to the current draw, but it has no
        // index. The last index handed out is 65533, so UINT16_MAX cannot be mistaken for a real
        // entry.
        if (s_ctx->scissorCache.size() >= UINT16_MAX - 1)
            return UINT16_MAX;
        s_ctx->scissorCache.push_back(s_ctx->draw.scissor);
        return std::uint16_t(s_ctx->scissorCache.size() - 1);
    }

    void setScissor(std::uint16_t cache)
    {
        if (!ready())
            return;
        // An index past the cache, the UINT16_MAX of a failed call included, sets the same empty
        // rectangle as a state reset.
        s_ctx->draw.scissor = cache < s_ctx->scissorCache.size() ? s_ctx->scissorCache[cache] : Rect{};
    }

    namespace
    {
        // Appends num matrices for the draw being recorded, growing the storage when needed.
        [[gnu::noinline]] std::uint32_t appendTransforms(const void* mtx, std::uint16_t num)
        {
            auto& m = s_ctx->frame.matrices;
            // The storage is a flat run of floats, 16 to a matrix, so 48 floats held means the
            // next matrix has index 3.
            const std::uint32_t first = std::uint32_t(m.size() / 16);
            // When the frame cannot take all num matrices none is stored, and the draw keeps the
            // transform it had.
            if (first + num > s_ctx->maxMatrices)
                return 0;
            m.append(static_cast<const float*>(mtx), std::size_t(num) * 16);
            s_ctx->draw.transform = first;
            s_ctx->draw.numMatrices = num;
            return first;
        }
    }

    std::uint32_t setTransform(const void* mtx, std::uint16_t num)
    {
        Context* c = s_ctx;
        if (!c || !mtx || num == 0)
            return 0;
        // Appended straight from the caller's floats, without the identity fill of
        // allocTransform; one matrix where the storage has room is copied inline.
        auto& m = c->frame.matrices;
        const std::uint32_t first = std::uint32_t(m.size() / 16);
        // growInPlace gives null when it has no room where the storage stands; that case, several
        // matrices at once and a full frame all fall through to appendTransforms.
        if (num == 1 && first < c->maxMatrices)
            if (float* to = m.growInPlace(16))
            {
                std::memcpy(to, mtx, 16 * sizeof(float));
                c->draw.transform = first;
                c->draw.numMatrices = 1;
                return first;
            }
        return appendTransforms(mtx, num);
    }

    void setTransform(std::uint32_t cache, std::uint16_t num)
    {
        if (!ready())
            return;
        // Points the draw at matrices already in the frame, without a copy. The count is cut at
        // the end of what is stored: with 8 matrices held, cache 5 and num 4 select 3. An index
        // past the end leaves the draw unchanged.
        const std::uint32_t count = std::uint32_t(s_ctx->frame.matrices.size() / 16);
        if (cache >= count)
            return;
        s_ctx->draw.transform = cache;
        s_ctx->draw.numMatrices = std::uint16_t(std::min<std::uint32_t>(num, count - cache));
    }

    // Reserves matrices for the caller to fill and does not bind them to the draw; that takes a
    // setTransform call with the returned index.
    std::uint32_t allocTransform(Transform* transform, std::uint16_t num)
    {
        if (!transform)
            return 0;
        *transform = {};
        // The record has been cleared by now, so on failure its data is null. That tells a failure
        // from a success at index 0, as both return 0.
        if (!ready() || num == 0)
            return 0;
        auto& m = s_ctx->frame.matrices;
        const std::uint32_t first = std::uint32_t(m.size() / 16);
        if (first + num > s_ctx->maxMatrices)
            return 0;
        m.resize(m.size() + std::size_t(num) * 16);
        // Points into the frame's own storage, so the matrices should be filled before more are
        // added, since growth can move them. The pointer is taken after the resize for the same
        // reason.
        transform->data = m.data() + std::size_t(first) * 16;
        transform->num = num;
        for (std::uint16_t i = 0; i < num; ++i)
        {
            float* p = transform->data + i * 16;
            std::memset(p, 0, sizeof(float) * 16);
            // Elements 0, 5, 10 and 15 are the diagonal, so a matrix the caller leaves alone is
            // the identity.
            p[0] = p[5] = p[10] = p[15] = 1.0f;
        }
        return first;
    }

    namespace
    {
        // True when n floats of a and b have the same bytes, compared 64 bytes at a
        // time up to the first difference.
        inline bool sameFloats(const float* a, const void* bv, std::uint32_t n)
        {
            // Works on bytes and not on float values: 0.0 and -0.0 count as different, and a NaN
            // equals itself when its bits match. A numeric compare would miss the first change and
            // store the same NaN again each time.
            const auto* ab = reinterpret_cast<const unsigned char*>(a);
            const auto* b = static_cast<const unsigned char*>(bv);
            // For 22 floats this is 88 bytes: one step of 64, one of 16 and two of 4.
            const std::uint32_t bytes = n * 4;
            // Unaligned loads, because the caller's pointer promises no 16-byte alignment.
            const auto diff = [&](std::uint32_t at) {
                return _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(ab + at)),
                                     _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + at)));
            };
            // The mask has one bit for each of the 16 bytes, so 0xffff means that all of them are
            // zero.
            const auto zero = [](__m128i x) { return _mm_movemask_epi8(_mm_cmpeq_epi8(x, _mm_setzero_si128())) == 0xffff; };
            std::uint32_t i = 0;
            for (; i + 64 <= bytes; i += 64)
                if (!zero(_mm_or_si128(_mm_or_si128(diff(i), diff(i + 16)), _mm_or_si128(diff(i + 32), diff(i + 48)))))
                    return false;
            for (; i + 16 <= bytes; i += 16)
                if (!zero(diff(i)))
                    return false;
            // The length is a multiple of 4, so this loop ends exactly on it.
            for (; i < bytes; i += 4)
            {
                std::uint32_t x, y;
                std::memcpy(&x, ab + i, 4);
                std::memcpy(&y, b + i, 4);
                if (x != y)
                    return false;
            }
            return true;
        }

        // Any uniform and element count: checks the handle, clamps to the uniform's
        // elements, and when the value differs from the stored one copies it and
        // logs the change once per snapshot it makes stale, so that programs reading
        // it replace their reference at their next draw.
        [[gnu::noinline]] void storeUniform(UniformHandle handle, const void* value, std::uint16_t num)
        {
            Context& c = *s_ctx;
            if (!c.uniformAlloc.alive(handle.idx))
                return;
            UniformRec& u = c.uniforms[handle.idx];
            if (u.per == 0)
                return;  // samplers take their unit from setTexture
            // With per at 4 and 3 elements, a call with num 10 stores 12 floats, and one with num
            // 2 stores 8 and leaves the third element as it was.
            const std::uint32_t n = std::uint32_t(u.per) * std::min(num, u.num);
            float* stored = u.value();
            if (sameFloats(stored, value, n))
                return;
            std::memcpy(stored, value, n * sizeof(float));
            // Without a snapshot in this frame no reference of this frame can be stale, so there
            // is nothing to log. Setting B and then C after a draw used A logs one entry, as the
            // line below has already cleared the mark when C arrives.
            if (u.snapFrame == c.frameNumber + 1)
                *c.changes.grow(1) = handle.idx;
            // Recording numbers start at 1 until the counter wraps, so 0 matches no frame and the
            // next draw that reads the uniform copies it afresh.
            u.snapFrame = 0;
        }
    }

    namespace
    {
        // The bits of the float at p, read on its own (not merged into a wider read).
        [[gnu::always_inline]] inline std::uint32_t floatBits(const unsigned char* p)
        {
            std::uint32_t v;
            std::memcpy(&v, p, sizeof(v));
            // An empty asm that claims to change v: the compiler must hold the value in a register
            // here and cannot join neighbouring loads into one.
            asm("" : "+r"(v));
            return v;
        }
    }

    void setUniform(UniformHandle handle, const void* value, std::uint16_t num)
    {
        Context* c = s_ctx;
        // The index is tested against the array's size because the record is read below before
        // anything checks that the handle is alive.
        if (!c || !value || handle.idx >= kMaxHandles)
            return;
        // The same value again keeps the last snapshot, which draws then share: a
        // value set whole costs an inline compare (a record not alive and a sampler
        // have no floats and take the checked path).
        const UniformRec& u = c->uniforms[handle.idx];
        if (num == 0)
            return;  // no value to read or set
        if (u.floats == 4)
        {
            // One vector, read a float at a time: callers build values on the stack a
            // part at a time, and a wider read of parts just stored waits for them to
            // reach the cache.
            const auto* b = static_cast<const unsigned char*>(value);
            // The first float goes into the low half, which is how a little-endian 64-bit read of
            // the stored value places it, so the two sides compare directly.
            const std::uint64_t lo = floatBits(b) | std::uint64_t(floatBits(b + 4)) << 32;
            const std::uint64_t hi = floatBits(b + 8) | std::uint64_t(floatBits(b + 12)) << 32;
            std::uint64_t stored[2];
            std::memcpy(stored, u.inlineValue, sizeof(stored));
            // Both differences are merged into one test, so there is a single branch for the 16
            // bytes.
            if (((lo ^ stored[0]) | (hi ^ stored[1])) == 0)
                return;
        }
        else if (num >= u.num)
        {
            // Reached only when the caller gives at least as many elements as the uniform has, so
            // comparing the whole value stays inside the caller's data. A partial set goes
            // straight to storeUniform, which compares just the floats it was given.
            switch (u.floats)
            {
            case 16:
                if (std::memcmp(u.inlineValue, value, 64) == 0)
                    return;
                break;
            case 9:
                if (std::memcmp(u.inlineValue, value, 36) == 0)
                    return;
                break;
            default: break;
            }
        }
        // Reached for values that differ, for sizes without an inline compare, and for records
        // that need the checks.
        storeUniform(handle, value, num);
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
            // A buffer of 2000 bytes with 16-bit indices holds 1000. Asking for 200 from index 900
            // then gives a byte offset of baseOffset + 1800 and a count of 100.
            const std::uint32_t total = byteSize >> shift;
            // Clamped before the subtraction below, which would otherwise wrap for a start past
            // the end. Such a start gives a count of 0.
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
        // A dead handle leaves the index buffer set before in place; it does not unbind it.
        if (!ready() || !s_ctx->ibAlloc.alive(handle.idx))
            return;
        const BufferRec& b = s_ctx->ibs[handle.idx];
        // UINT32_MAX asks for more than any buffer holds, and the clamp in setIndices turns it
        // into the whole buffer.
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
        // tib may be null here, since the overload below tests it before reading it.
        setIndexBuffer(tib, 0, UINT32_MAX);
    }

    void setIndexBuffer(const TransientIndexBuffer* tib, std::uint32_t firstIndex, std::uint32_t numIndices)
    {
        // A transient buffer is accepted only in the frame it was allocated for; one kept from an
        // earlier frame is ignored.
        if (!ready() || !tib || !tib->data || tib->frame != s_ctx->frameNumber + 1)
            return;
        // BufferKind::Count with an invalid handle marks a transient buffer, here and in
        // setVertexBuffer. The buffer's own offset becomes the base to which the first index is
        // added.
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
            // The entry as two words built in registers (no store and wider reload of
            // its parts), compared whole as for bindings.
            const std::uint64_t head = std::uint64_t(std::uint8_t(kind)) | std::uint64_t(handle) << 16 |
                                       std::uint64_t(layout) << 32 | std::uint64_t(stride) << 48;
            // With head this spells out the entry's 16 bytes: kind at 0, a zero byte, handle at 2,
            // layout at 4, stride at 6, byte offset at 8, vertex count at 12. A change to the
            // stream type's fields must be repeated here, or both the compare and the copy go
            // wrong.
            const std::uint64_t tail = std::uint64_t(byteOffset) | std::uint64_t(numVertices) << 32;
            std::uint64_t was[2];
            std::memcpy(was, &c.streams[stream], sizeof(was));
            if (head != was[0] || tail != was[1])
            {
                const std::uint64_t now[2] = {head, tail};
                std::memcpy(&c.streams[stream], now, sizeof(now));
                // Tells the next record that the last run of streams no longer serves, even when
                // the mask is the same.
                c.lastStreams.changed = true;
            }
            // Done for an unchanged entry as well, because a reset clears the mask and leaves the
            // entries in place.
            c.draw.streamMask = std::uint8_t(c.draw.streamMask | (1u << stream));
        }

        // Binds vertices [startVertex, startVertex + numVertices) of a stored buffer, clamped to it.
        [[gnu::always_inline]] inline void setBufferStream(std::uint8_t stream, BufferKind kind, std::uint16_t handle, const BufferRec& b,
                             std::uint32_t startVertex, std::uint32_t numVertices)
        {
            const std::uint32_t stride = b.stride;
            const std::uint32_t total = b.vertices;
            // Clamping the start first keeps total - startVertex from wrapping. With 100 vertices,
            // a start of 120 becomes 100 and the count 0.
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
        // The stride is tested here because the next line divides by it.
        if (!ready() || !tvb || !tvb->data || tvb->stride == 0 || tvb->frame != s_ctx->frameNumber + 1)
            return;
        const std::uint32_t total = tvb->size / tvb->stride;
        startVertex = std::min(startVertex, total);
        // Uses the buffer's layout handle while it is alive, and otherwise obtains an index from
        // the layout the buffer carries.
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
        // Null is tested here too, as the count is read from the record before the other overload
        // can check it.
        if (idb)
            setInstanceDataBuffer(idb, 0, idb->num);
    }

    void setInstanceDataBuffer(const InstanceDataBuffer* idb, std::uint32_t start, std::uint32_t num)
    {
        if (!ready() || !idb || !idb->data || idb->frame != s_ctx->frameNumber + 1)
            return;
        Draw& d = s_ctx->draw;
        // Clamped to the end of the data: with 10 instances, start 8 and num 5 give 2 instances at
        // an offset of 8 strides.
        start = std::min(start, idb->num);
        d.hasInstanceData = true;
        d.instanceOffset = idb->offset + start * idb->stride;
        d.instanceStride = idb->stride;
        // Writes the same field as setInstanceCount, so whichever of the two is called last
        // decides the count.
        d.numInstances = std::min(num, idb->num - start);
    }

    void setInstanceCount(std::uint32_t numInstances)
    {
        if (ready())
            s_ctx->draw.numInstances = numInstances;
    }

    void setTexture(std::uint8_t stage, UniformHandle sampler, TextureHandle handle, std::uint32_t flags)
    {
        Context* c = s_ctx;
        if (!c || stage >= kMaxStages)
            return;
        Draw& d = c->draw;
        // One compare of the whole entry: the same binding as set before costs no
        // copy, and none at all when the draw has it already (its texture was alive
        // when set, and handles are freed only after the frame).
        const Binding b = {handle.idx, sampler.idx, flags};
        // The copy takes 8 bytes, the two 16-bit handles and the 32-bit flags, so Binding must
        // keep that size without padding for the compare to hold.
        std::uint64_t now, was;
        std::memcpy(&now, &b, sizeof(now));
        std::memcpy(&was, &c->bindings[stage], sizeof(was));
        if (now == was)
        {
            // After a reset the entry can match while its mask bit is clear; then the code goes on
            // to test the texture and set the bit.
            if (d.bindingMask & (1u << stage))
                return;
        }
        else
        {
            c->bindings[stage] = b;
            c->lastBindings.changed = true;
        }
        // A dead texture has been written into the entry but gets no mask bit, and recordRun
        // copies only entries whose bit is set.
        if (c->textureAlloc.alive(handle.idx))
            d.bindingMask = std::uint16_t(d.bindingMask | (1u << stage));
        else
            d.bindingMask = std::uint16_t(d.bindingMask & ~(1u << stage));
    }

    void touch(ViewId id)
    {
        // Marks the view as used without recording a draw, as the submit calls do for the views
        // they draw into.
        if (ready() && id < kMaxViews)
            s_ctx->frame.viewUsed[id] = 1;
    }

    namespace
    {
        // Where a record's uniform references, bindings and streams start.
        struct RecordRanges
        {
            // uniforms and count delimit the reference run; the bindings and streams need no
            // count, since the masks in the draw give it.
            std::uint32_t uniforms, count, bindings, streams;
        };

        // The ranges of the draw being recorded with the program: what has not
        // changed since the last record (the same program's last references, the
        // last record's bindings and streams) is shared, not copied.
        [[gnu::always_inline]] inline RecordRanges recordRanges(Context& c, std::uint16_t program)
        {
            const Draw& d = c.draw;
            const ProgramRec& p = c.programs[program];
            RecordRanges r;
            r.count = p.refCount;
            // The same test that lets snapshotRefs return early, made inline so that an unchanged
            // program costs no call. The log position matters as well as the frame: a change
            // logged since then may concern this program.
            r.uniforms = p.refFrame == c.frameNumber + 1 && p.logPos == c.changes.size() ? p.refBegin
                                                                                         : snapshotRefs(program);
            r.bindings = !c.lastBindings.changed && d.bindingMask == c.lastBindings.mask
                             ? c.lastBindings.begin
                             : recordRun(c.lastBindings, d.bindingMask, c.bindings, c.frame.bindings);
            r.streams = !c.lastStreams.changed && d.streamMask == c.lastStreams.mask
                            ? c.lastStreams.begin
                            : recordRun(c.lastStreams, d.streamMask, c.streams, c.frame.streams);
            return r;
        }

        // Records the draw being recorded into a view: a copy of its state, then the
        // record's own fields written into the copy (the state was set long enough
        // ago to be read back whole; fields stored just now would not be).
        [[gnu::always_inline]] inline void recordInto(Context& c, ViewId id, std::uint16_t program,
                                                      std::uint32_t depth, const RecordRanges& r)
        {
            Frame& f = c.frame;
            // The reference taken on the next line is good until the vector grows again, so the
            // fields are filled in before anything else is pushed.
            f.draws.push_back(c.draw);
            Draw& d = f.draws.back();
            d.view = id;
            d.program = program;
            d.depth = depth;
            // One counter numbers draws and dispatches alike, so the order of the calls can be
            // told across views.
            d.sequence = c.sequence++;
            d.uniformBegin = r.uniforms;
            d.uniformEnd = r.uniforms + r.count;
            d.bindingBegin = r.bindings;
            d.streamBegin = r.streams;
            f.viewUsed[id] = 1;
        }
    }

    void submit(ViewId id, ProgramHandle program, std::uint32_t depth, std::uint8_t flags)
    {
        Context* cp = s_ctx;
        if (!cp)
            return;
        Context& c = *cp;
        // A view out of range or a dead program records nothing, but the discard below still runs,
        // so the rejected draw's state does not carry over.
        if (id < kMaxViews && c.programAlloc.alive(program.idx))
            recordInto(c, id, program.idx, depth, recordRanges(c, program.idx));
        // Zero flags keep the whole draw, so the next submit can repeat it with a few changes.
        if (flags)
            resetDraw(flags);
    }

    void submit(const ViewId* views, std::uint16_t numViews, ProgramHandle program, std::uint32_t depth,
                std::uint8_t flags)
    {
        Context* cp = s_ctx;
        if (!cp)
            return;
        Context& c = *cp;
        if (views && c.programAlloc.alive(program.idx))
        {
            RecordRanges ranges{};
            // The ranges are made at the first view that exists and then shared by the others. If
            // no view is in range, no references or bindings are added to the frame.
            bool prepared = false;
            for (std::uint16_t i = 0; i < numViews; ++i)
            {
                if (views[i] >= kMaxViews)
                    continue;
                if (!prepared)
                    ranges = recordRanges(c, program.idx);
                prepared = true;
                recordInto(c, views[i], program.idx, depth, ranges);
            }
        }
        if (flags)
            resetDraw(flags);
    }

    void submitRun(ViewId firstView, const RunDraw* draws, std::uint32_t count, ProgramHandle program,
                   std::uint32_t depth, std::uint8_t flags)
    {
        Context* cp = s_ctx;
        if (!cp)
            return;
        Context& c = *cp;
        // The views from firstView that exist.
        const std::uint32_t left = firstView < kMaxViews ? std::uint32_t(kMaxViews - firstView) : 0;
        // One bit for each existing view: with 5 left this is 0b11111, and with none it is 0. The
        // case of 32 or more is apart because shifting a 32-bit value by 32 is undefined.
        const std::uint32_t viewBits = left >= 32 ? UINT32_MAX : (1u << left) - 1u;
        if (draws && viewBits && !c.programAlloc.alive(program.idx))
        {
            // Nothing recorded; the matrix set is the last one a draw would have set.
            for (std::uint32_t i = count; i-- > 0;)
                if ((draws[i].viewMask & viewBits) && draws[i].model)
                {
                    // The search runs from the end and stops at the first match, so just one
                    // matrix is stored.
                    setTransform(draws[i].model);
                    break;
                }
        }
        else if (draws && viewBits)
        {
            std::uint32_t i = 0;
            // Skips the leading draws that reach no existing view, so a run without any leaves the
            // frame as it was.
            while (i < count && (draws[i].viewMask & viewBits) == 0)
                ++i;
            if (i < count)
            {
                Frame& f = c.frame;
                auto& m = f.matrices;
                // One set of ranges serves the whole run, as nothing in the loop changes a
                // uniform, binding or stream.
                const RecordRanges ranges = recordRanges(c, program.idx);
                // A draw without a model keeps the transform held in this copy: that of the draw
                // being recorded at first, then the one stored last in the run.
                Draw one = c.draw;
                one.program = program.idx;
                one.depth = depth;
                one.uniformBegin = ranges.uniforms;
                one.uniformEnd = ranges.uniforms + ranges.count;
                one.bindingBegin = ranges.bindings;
                one.streamBegin = ranges.streams;
                std::uint32_t next = std::uint32_t(m.size() / 16);
                // The counters are kept in locals through the loop; the sequence has to be written
                // back afterwards, or later draws would repeat these numbers.
                std::uint32_t sequence = c.sequence;
                std::uint8_t* used = f.viewUsed.data();
                for (; i < count; ++i)
                {
                    const std::uint32_t mask = draws[i].viewMask & viewBits;
                    if (!mask)
                        continue;
                    // The matrix stored as setTransform stores it (none once the
                    // frame holds its most).
                    if (draws[i].model && next < c.maxMatrices)
                    {
                        std::memcpy(m.grow(16), draws[i].model, 16 * sizeof(float));
                        one.transform = next++;
                        one.numMatrices = 1;
                    }
                    // A mask has at most 32 bits, so with 32 free places the inner loop cannot
                    // reallocate. Doubling the capacity keeps a long run from moving the vector at
                    // every few draws.
                    if (f.draws.capacity() - f.draws.size() < 32)
                        f.draws.reserve(std::max<std::size_t>(f.draws.size() + 32, 2 * f.draws.capacity()));
                    for (std::uint32_t bits = mask; bits; bits &= bits - 1)
                    {
                        // With firstView 10, a mask of 0b101 records into views 10 and 12.
                        // viewBits has already removed the bits that would pass the last view.
                        const ViewId id = ViewId(firstView + __builtin_ctz(bits));
                        f.draws.push_back(one);
                        Draw& d = f.draws.back();
                        d.view = id;
                        d.sequence = sequence++;
                        used[id] = 1;
                    }
                }
                c.sequence = sequence;
                // Leaves the draw being recorded with the last matrix of the run, as separate
                // setTransform calls would, unless the flags below discard it.
                c.draw.transform = one.transform;
                c.draw.numMatrices = one.numMatrices;
            }
        }
        if (flags)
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
        // Copies between the first mip and first slice of both textures; the depth of 0 is raised
        // to one slice by the full overload.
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
        // Size of the chosen mip, not below 1: a width of 256 at mip 3 is 32.
        const std::uint32_t sw = std::max(1u, std::uint32_t(sd.width) >> srcMip);
        const std::uint32_t sh = std::max(1u, std::uint32_t(sd.height) >> srcMip);
        const std::uint32_t dw = std::max(1u, std::uint32_t(dd.width) >> dstMip);
        const std::uint32_t dh = std::max(1u, std::uint32_t(dd.height) >> dstMip);
        // Origins outside the mip are rejected before the subtractions below, which are unsigned
        // and would wrap.
        if (srcX >= sw || srcY >= sh || dstX >= dw || dstY >= dh)
            return;
        // The smallest of the request and what is left on either side: 100 wide from x 200 of a
        // 256-wide source gives at most 56. Nothing is scaled.
        std::uint32_t w = std::min({std::uint32_t(width), sw - srcX, dw - dstX});
        std::uint32_t h = std::min({std::uint32_t(height), sh - srcY, dh - dstY});
        // Each layer of a cube counts as six slices, so srcZ and dstZ number faces: slice 8 is
        // face 2 of the second cube.
        const std::uint32_t slicesSrc = sd.cubeMap ? 6u * sd.numLayers : std::max<std::uint32_t>(sd.numLayers, sd.depth);
        const std::uint32_t slicesDst = dd.cubeMap ? 6u * dd.numLayers : std::max<std::uint32_t>(dd.numLayers, dd.depth);
        if (srcZ >= slicesSrc || dstZ >= slicesDst)
            return;
        // UINT16_MAX asks for all source slices and 0 means one; both are then cut to what remains
        // past srcZ and dstZ.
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
        // A handle that is not valid passes and is recorded as it is, while one that names a
        // destroyed frame buffer is dropped.
        if (isValid(handle) && !s_ctx->fbAlloc.alive(handle.idx))
            return;
        // A null path is recorded as an empty one, so no null pointer goes into the request.
        s_ctx->frame.screenShots.push_back({handle.idx, filePath ? filePath : ""});
    }
}
