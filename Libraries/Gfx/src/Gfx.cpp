// Front end: memory blocks, start-up, reset, the frame and its statistics.

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstring>

#include "FrontEnd.h"
#include "gfx/Predefined.h"

namespace gfx
{
    using namespace detail;

    namespace
    {
        // The steady clock never runs backwards, so differences are never negative. Its origin is
        // arbitrary, which means a single reading says nothing on its own.
        std::int64_t nowNs()
        {
            return std::chrono::duration_cast<std::chrono::nanoseconds>(
                       std::chrono::steady_clock::now().time_since_epoch())
                .count();
        }

        // CPU time the calling thread has used, in ns.
        std::int64_t threadCpuNs()
        {
            timespec t{};
            clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
            // Widening the seconds before the multiplication keeps the product in 64 bits: 2 s and
            // 5 ns give 2000000005.
            return std::int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
        }
    }

    const Memory* alloc(std::uint32_t size)
    {
        auto* m = new MemoryBlock();
        // A zero size still gets one byte of storage, while m->size records the 0 that was asked
        // for.
        m->data = new std::uint8_t[size ? size : 1];
        m->size = size;
        m->owned = true;
        return m;
    }

    const Memory* copy(const void* data, std::uint32_t size)
    {
        const Memory* m = alloc(size);
        // With null data the block keeps its size but its bytes stay unset. Testing size as well
        // keeps memcpy away from empty copies.
        if (data && size)
            std::memcpy(m->data, data, size);
        return m;
    }

    // Wraps the caller's bytes without copying them, so they must outlive every use of the block.
    // The block's owned flag stays false, unlike in alloc(), and releaseFn with userData is how
    // the caller learns that the bytes are no longer needed.
    const Memory* makeRef(const void* data, std::uint32_t size, ReleaseFn releaseFn, void* userData)
    {
        auto* m = new MemoryBlock();
        m->data = static_cast<std::uint8_t*>(const_cast<void*>(data));
        m->size = size;
        m->release = releaseFn;
        m->userData = userData;
        return m;
    }

    // With a null list the result is the full count, whatever max says. Otherwise it is the number
    // of entries written: a max of 1 stores just Noop and returns 1.
    std::uint8_t getSupportedRenderers(std::uint8_t max, RendererType::Enum* list)
    {
        const RendererType::Enum all[] = {RendererType::Noop, RendererType::OpenGL};
        std::uint8_t n = 2;
        if (list)
        {
            n = std::min<std::uint8_t>(max, 2);
            for (std::uint8_t i = 0; i < n; ++i) list[i] = all[i];
        }
        return n;
    }

    const char* getRendererName(RendererType::Enum type)
    {
        switch (type)
        {
        case RendererType::Noop: return "Noop";
        case RendererType::Direct3D11: return "Direct3D 11";
        case RendererType::OpenGL: return "OpenGL 4.5";
        default: return "Unknown";
        }
    }

    RendererType::Enum getRendererType()
    {
        // Without a context the answer is Noop too, so this call alone cannot tell whether init
        // has run.
        return s_ctx ? s_ctx->caps.rendererType : RendererType::Noop;
    }

    bool init(const Init& initData)
    {
        if (s_ctx)
            return false;
        auto ctx = std::make_unique<Context>();
        ctx->init = initData;
        // The global is set before the renderer starts, while ctx keeps ownership. Any early
        // return from here on must null s_ctx, because ctx deletes the context on the way out.
        s_ctx = ctx.get();
        // Every type other than Noop ends up with the OpenGL back end, Direct3D11 included.
        if (initData.type == RendererType::Noop)
            ctx->renderer.reset(createRendererNoop());
        else
            ctx->renderer.reset(createRendererGL());
        if (!ctx->renderer->init(initData, ctx->caps))
        {
            // Reported through trace only: a fatal code would end the caller's process.
            trace("renderer start-up failed");
            s_ctx = nullptr;
            return false;
        }
        // These limits are filled in after the renderer's init, so they replace whatever it put in
        // the same fields.
        ctx->caps.limits.maxViews = kMaxViews;
        ctx->caps.limits.maxDrawCalls = 1 << 20;
        ctx->caps.limits.maxBlits = 1 << 16;
        ctx->caps.limits.maxFrameBuffers = kMaxHandles;
        ctx->caps.limits.maxPrograms = kMaxHandles;
        ctx->caps.limits.maxShaders = kMaxHandles;
        ctx->caps.limits.maxTextures = kMaxHandles;
        ctx->caps.limits.maxTextureSamplers = kMaxStages;
        ctx->caps.limits.maxVertexLayouts = kMaxHandles;
        ctx->caps.limits.maxVertexStreams = kMaxStreams;
        ctx->caps.limits.maxIndexBuffers = kMaxHandles;
        ctx->caps.limits.maxVertexBuffers = kMaxHandles;
        ctx->caps.limits.maxUniforms = kMaxHandles;
        ctx->caps.limits.transientVbSize = initData.limits.transientVbSize;
        ctx->caps.limits.transientIbSize = initData.limits.transientIbSize;
        ctx->width = initData.resolution.width;
        ctx->height = initData.resolution.height;
        ctx->resetFlags = initData.resolution.reset;
        Frame& f = ctx->frame;
        f.viewUsed.assign(kMaxViews, 0);
        f.transientVb.reserve(initData.limits.transientVbSize);
        f.transientIb.reserve(initData.limits.transientIbSize);
        f.matrices.reserve(std::size_t(Context::initialMatrices) * 16);
        const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        f.matrices.clear();
        // Entry 0 must be the identity matrix, since a draw that sets no transform keeps its
        // default index of 0.
        f.matrices.append(identity, 16);
        for (std::uint16_t i = 0; i < kMaxViews; ++i) f.viewOrder[i] = i;
        resetDraw(GFX_DISCARD_ALL);
        // The first frame's cpuTimeFrame is measured from here.
        ctx->lastFrameTime = nowNs();
        // Only a context that may decode video needs the conversion program.
        if (initData.videoDecode)
            initVideoConversionProgram(ctx->videoConversion);
        // Ownership passes to s_ctx; shutdown() deletes the context.
        ctx.release();
        return true;
    }

    void shutdown()
    {
        if (!s_ctx)
            return;
        Context* c = s_ctx;
        shutdownVideoConversionProgram(c->videoConversion);
        // Pending objects are freed while both the renderer and s_ctx still exist: freePending()
        // takes no context, and destroying an object needs the back end.
        freePending();
        c->renderer->shutdown();
        s_ctx = nullptr;
        delete c;
    }

    RenderFrame renderFrame(std::int32_t)
    {
        // Nothing is replayed here, as frame() does that itself on the calling thread. The result
        // only tells whether a context exists.
        return s_ctx ? RenderFrame::Render : RenderFrame::NoContext;
    }

    void reset(std::uint32_t width, std::uint32_t height, std::uint32_t flags, TextureFormat::Enum)
    {
        if (!ready())
            return;
        s_ctx->width = std::max<std::uint32_t>(1, width);
        s_ctx->height = std::max<std::uint32_t>(1, height);
        s_ctx->resetFlags = flags;
        s_ctx->renderer->reset(s_ctx->width, s_ctx->height, flags);

        // Textures sized from the back buffer follow it, with the frame buffers using them.
        Context& c = *s_ctx;
        std::vector<bool> resized(kMaxHandles, false);
        bool any = false;
        for (std::uint16_t i = 0; i < kMaxHandles; ++i)
        {
            // A ratio of Count marks a texture of fixed size, which a reset leaves alone.
            if (!c.textureAlloc.alive(i) || c.textures[i].ratio == BackbufferRatio::Count)
                continue;
            TextureDesc& d = c.textures[i].desc;
            // Read before numMips is overwritten below, as it decides whether the new size gets a
            // full chain.
            const bool mips = d.numMips > 1;
            d.width = ratioSize(c.width, c.textures[i].ratio);
            d.height = ratioSize(c.height, c.textures[i].ratio);
            d.numMips = 1;
            // Counts the halvings down to 1: for 960x540, m runs 960, 480, ... 3, which is nine
            // steps and so ten levels.
            if (mips)
                for (std::uint32_t m = std::max(d.width, d.height); m > 1; m /= 2) ++d.numMips;
            // The storage is replaced under the same index, so handles and reference counts stay
            // valid. The old content is lost, as no data is passed.
            c.renderer->destroyTexture(i);
            c.renderer->createTexture(i, d, nullptr, 0);
            // A new revision tells change tracking that work reading this texture cannot rely on
            // its earlier result.
            c.tracking.changed(Tracking::Kind::Texture, i);
            resized[i] = any = true;
        }
        if (!any)
            return;
        for (std::uint16_t f = 0; f < kMaxHandles; ++f)
        {
            if (!c.fbAlloc.alive(f))
                continue;
            const FrameBufferRec& fb = c.frameBuffers[f];
            bool uses = false;
            // The range test comes before the lookup because an attachment may hold an invalid
            // handle, which would index past the end of resized.
            for (std::uint8_t a = 0; a < fb.num; ++a)
                uses = uses || (fb.attachments[a].handle.idx < kMaxHandles && resized[fb.attachments[a].handle.idx]);
            if (!uses)
                continue;
            c.renderer->destroyFrameBuffer(f);
            if (!c.renderer->createFrameBuffer(f, fb.num, fb.attachments))
                trace("frame buffer %u could not be rebuilt at the new size", f);
        }
    }

    void finish()
    {
        if (ready())
            s_ctx->renderer->finish();
    }

    std::uint32_t frame(bool)
    {
        if (!ready())
            return 0;
        Context& c = *s_ctx;
        Frame& f = c.frame;
        // Numbering starts at 1, leaving 0 free to mean "no frame" in fields such as snapFrame and
        // refFrame.
        f.number = c.frameNumber + 1;
        // The views are passed by pointer, not copied per draw, so the state a view has now
        // applies to all its draws in the frame.
        f.views = c.views.data();
        f.width = c.width;
        f.height = c.height;
        // Views whose rectangle follows the back buffer.
        for (auto& v : c.views)
            if (v.ratio != BackbufferRatio::Count)
                v.rect = {v.rect.x, v.rect.y, ratioSize(c.width, v.ratio), ratioSize(c.height, v.ratio)};

        // Tracking must run before the counts and the replay below, since it may take work out of
        // the frame.
        if (c.tracking.enabled)
            trackFrame(c, f);
        else
        {
            c.stats.frameChanged = true;
            c.stats.numReusedViews = 0;
        }
        const std::int64_t begin = nowNs();
        c.stats.numDraw = 0;
        c.stats.numCompute = 0;
        c.stats.numBlit = std::uint32_t(f.blits.size());
        for (auto& p : c.stats.numPrims) p = 0;
        c.stats.transientVbUsed = std::int32_t(f.transientVbUsed);
        c.stats.transientIbUsed = std::int32_t(f.transientIbUsed);
        // Thread time leaves out periods when this thread is blocked; the begin and end times
        // around it include them.
        const std::int64_t threadBegin = threadCpuNs();
        c.renderer->submit(f, c.stats);
        c.stats.cpuThreadTimeReplay = threadCpuNs() - threadBegin;
        const std::int64_t end = nowNs();
        c.stats.cpuTimeBegin = begin;
        c.stats.cpuTimeEnd = end;
        // Runs from the end of the previous replay to the end of this one, so it includes the
        // caller's own work in between.
        c.stats.cpuTimeFrame = end - c.lastFrameTime;
        c.lastFrameTime = end;
        c.stats.width = std::uint16_t(c.width);
        c.stats.height = std::uint16_t(c.height);

        // Comes after submit because recorded draws name their objects by bare index.
        freePending();
        f.reset();
        c.scissorCache.clear();
        c.sequence = 0;
        c.changes.clear();
        // The runs these describe were emptied with the frame, so the next record must write its
        // bindings and streams anew.
        c.lastBindings.changed = c.lastStreams.changed = true;
        resetDraw(GFX_DISCARD_ALL);
        c.frameNumber = f.number;
        return c.frameNumber;
    }

    const Caps* getCaps()
    {
        return s_ctx ? &s_ctx->caps : nullptr;
    }

    // Object counts and memory are worked out at each call, while timings and draw counts date
    // from the last frame(). The pointer leads into the context and is valid until shutdown.
    const Stats* getStats()
    {
        if (!s_ctx)
            return nullptr;
        Context& c = *s_ctx;
        c.stats.numDynamicIndexBuffers = c.dibAlloc.count();
        c.stats.numDynamicVertexBuffers = c.dvbAlloc.count();
        c.stats.numFrameBuffers = c.fbAlloc.count();
        c.stats.numIndexBuffers = c.ibAlloc.count();
        c.stats.numPrograms = c.programAlloc.count();
        c.stats.numShaders = c.shaderAlloc.count();
        c.stats.numTextures = c.textureAlloc.count();
        c.stats.numUniforms = c.uniformAlloc.count();
        c.stats.numVertexBuffers = c.vbAlloc.count();
        c.stats.numVertexLayouts = c.layoutAlloc.count();
        std::int64_t tex = 0, rt = 0;
        for (std::uint16_t i = 0; i < kMaxHandles; ++i)
        {
            if (!c.textureAlloc.alive(i))
                continue;
            const TextureDesc& d = c.textures[i].desc;
            std::int64_t bytes = 0;
            std::uint32_t w = d.width, h = d.height;
            for (std::uint8_t m = 0; m < d.numMips; ++m)
            {
                bytes += mipSize(d.format, w, h);
                // Each side stops at 1, so a 5x3 image goes 5x3, 2x1, 1x1.
                w = std::max(1u, w / 2);
                h = std::max(1u, h / 2);
            }
            // One mip chain is scaled up to the whole texture: 1000 bytes in a cube map with two
            // layers count as 12000. A depth of 0 counts as 1.
            bytes *= std::int64_t(d.numLayers) * (d.cubeMap ? 6 : 1) * std::max<std::uint16_t>(1, d.depth);
            (d.flags & GFX_TEXTURE_RT_MASK ? rt : tex) += bytes;
        }
        c.stats.textureMemoryUsed = tex;
        c.stats.rtMemoryUsed = rt;
        // Back ends that keep no pool inherit a version that reports zero for both.
        std::uint32_t pooled = 0;
        std::uint64_t poolBytes = 0;
        c.renderer->texturePoolUsage(pooled, poolBytes);
        c.stats.numPooledTextures = pooled;
        c.stats.texturePoolMemory = std::int64_t(poolBytes);
        return &c.stats;
    }

    void setDebug(std::uint32_t debug)
    {
        if (s_ctx)
            s_ctx->debug = debug;
    }

    // Debug text is accepted and ignored, so callers need no special case.
    void dbgTextClear(std::uint8_t, bool) {}
    void dbgTextPrintf(std::uint16_t, std::uint16_t, std::uint8_t, const char*, ...) {}
}
