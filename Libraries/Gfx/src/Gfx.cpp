// Front end: handle tables, per-frame recording, deferred destruction.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "Internal.h"
#include "gfx/Predefined.h"

namespace gfx::detail
{
    void Frame::reset()
    {
        std::fill(viewUsed.begin(), viewUsed.end(), std::uint8_t(0));
        draws.clear();
        blits.clear();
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
        class HandleAlloc
        {
        public:
            std::uint16_t alloc()
            {
                if (!m_free.empty())
                {
                    std::uint16_t h = m_free.back();
                    m_free.pop_back();
                    m_alive[h] = true;
                    return h;
                }
                if (m_next >= kMaxHandles)
                    return kInvalidHandle;
                m_alive[m_next] = true;
                return m_next++;
            }
            void free(std::uint16_t h)
            {
                if (h < kMaxHandles && m_alive[h])
                {
                    m_alive[h] = false;
                    m_free.push_back(h);
                }
            }
            bool alive(std::uint16_t h) const { return h < kMaxHandles && m_alive[h]; }
            std::uint16_t count() const { return std::uint16_t(m_next - m_free.size()); }
            void clear()
            {
                m_free.clear();
                m_next = 0;
                std::fill(std::begin(m_alive), std::end(m_alive), false);
            }

        private:
            std::vector<std::uint16_t> m_free;
            std::uint16_t m_next = 0;
            bool m_alive[kMaxHandles] = {};
        };

        struct MemoryBlock : Memory
        {
            ReleaseFn release = nullptr;
            void* userData = nullptr;
            bool owned = false;
        };

        void releaseMemory(const Memory* mem)
        {
            if (!mem)
                return;
            auto* block = const_cast<MemoryBlock*>(static_cast<const MemoryBlock*>(mem));
            if (block->release)
                block->release(block->data, block->userData);
            if (block->owned)
                delete[] block->data;
            delete block;
        }

        struct LayoutRec
        {
            VertexLayout layout;
            std::uint32_t refs = 0;
        };
        struct BufferRec
        {
            std::uint16_t layout = kInvalidHandle;
            std::uint32_t size = 0;
            std::uint16_t flags = 0;
        };
        struct ShaderRec
        {
            ShaderStage stage = ShaderStage::Vertex;
            std::vector<std::uint16_t> uniforms;  // references held
            std::uint32_t refs = 0;
        };
        struct ProgramRec
        {
            std::uint16_t vsh = kInvalidHandle, fsh = kInvalidHandle;
            bool destroyShaders = false;
            std::vector<std::uint16_t> values;    // non-sampler uniforms to snapshot per draw
            std::vector<std::uint16_t> held;      // references held
        };
        struct UniformRec
        {
            UniformDesc desc;
            std::uint32_t refs = 0;
            std::vector<float> value;
            bool snapValid = false;
            std::uint32_t snapOffset = 0;
        };
        struct TextureRec
        {
            TextureDesc desc;
            std::string name;
            std::uint32_t refs = 0;  // frame buffers that own it, plus the creator
            BackbufferRatio::Enum ratio = BackbufferRatio::Count;
        };
        struct FrameBufferRec
        {
            std::uint8_t num = 0;
            Attachment attachments[kMaxAttachments];
            bool destroyTextures = false;
        };

        std::uint32_t uniformFloats(UniformType::Enum type)
        {
            switch (type)
            {
            case UniformType::Vec4: return 4;
            case UniformType::Mat3: return 9;
            case UniformType::Mat4: return 16;
            default: return 1;
            }
        }

        struct Context
        {
            std::unique_ptr<Renderer> renderer;
            Init init;
            Caps caps;
            Stats stats;
            std::uint32_t width = 0, height = 0, resetFlags = 0;
            std::uint32_t frameNumber = 0;
            std::int64_t lastFrameTime = 0;
            std::uint32_t debug = 0;

            HandleAlloc layoutAlloc, vbAlloc, ibAlloc, dvbAlloc, dibAlloc, shaderAlloc, programAlloc, uniformAlloc,
                textureAlloc, fbAlloc;
            std::vector<LayoutRec> layouts = std::vector<LayoutRec>(kMaxHandles);
            std::unordered_map<std::uint32_t, std::uint16_t> layoutByHash;
            std::vector<BufferRec> vbs = std::vector<BufferRec>(kMaxHandles);
            std::vector<BufferRec> ibs = std::vector<BufferRec>(kMaxHandles);
            std::vector<BufferRec> dvbs = std::vector<BufferRec>(kMaxHandles);
            std::vector<BufferRec> dibs = std::vector<BufferRec>(kMaxHandles);
            std::vector<ShaderRec> shaders = std::vector<ShaderRec>(kMaxHandles);
            std::vector<ProgramRec> programs = std::vector<ProgramRec>(kMaxHandles);
            std::vector<UniformRec> uniforms = std::vector<UniformRec>(kMaxHandles);
            std::unordered_map<std::string, std::uint16_t> uniformByName;
            std::vector<TextureRec> textures = std::vector<TextureRec>(kMaxHandles);
            std::vector<FrameBufferRec> frameBuffers = std::vector<FrameBufferRec>(kMaxHandles);

            std::vector<ViewState> views = std::vector<ViewState>(kMaxViews);
            Frame frame;
            Draw draw;
            std::uint32_t sequence = 0;
            std::uint32_t maxMatrices = 1 << 16;
            std::vector<Rect> scissorCache;

            // Destroyed during the frame, freed after its replay.
            struct Pending
            {
                enum Kind : std::uint8_t { Layout, VB, IB, DVB, DIB, Shader, Program, Uniform, Texture, FB } kind;
                std::uint16_t idx;
            };
            std::vector<Pending> pending;
        };

        Context* s_ctx = nullptr;
        const UniformDesc s_noUniform;
        const TextureDesc s_noTexture;
        const VertexLayout s_noLayout;

        std::int64_t nowNs()
        {
            return std::chrono::duration_cast<std::chrono::nanoseconds>(
                       std::chrono::steady_clock::now().time_since_epoch())
                .count();
        }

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
            if (flags & GFX_DISCARD_BINDINGS)
            {
                d.bindingMask = 0;
                for (auto& b : d.bindings) b = {};
            }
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
            {
                d.streamMask = 0;
                for (auto& s : d.streams) s = {};
            }
        }

        // Layouts are few and shared: they live until shutdown.
        std::uint16_t acquireLayout(const VertexLayout& layout)
        {
            Context& c = *s_ctx;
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

        std::uint16_t acquireUniform(const std::string& name, UniformType::Enum type, std::uint16_t num)
        {
            Context& c = *s_ctx;
            if (num == 0)
                num = 1;
            auto it = c.uniformByName.find(name);
            if (it != c.uniformByName.end())
            {
                UniformRec& u = c.uniforms[it->second];
                ++u.refs;
                if (num > u.desc.num && u.desc.type == type)
                {
                    u.desc.num = num;
                    u.value.resize(std::size_t(uniformFloats(type)) * num, 0.0f);
                    c.renderer->createUniform(it->second, u.desc);
                }
                return it->second;
            }
            std::uint16_t h = c.uniformAlloc.alloc();
            if (h == kInvalidHandle)
                return h;
            UniformRec& u = c.uniforms[h];
            u = {};
            u.desc = {name, type, num};
            u.refs = 1;
            u.value.assign(std::size_t(uniformFloats(type)) * num, 0.0f);
            c.uniformByName[name] = h;
            c.renderer->createUniform(h, u.desc);
            return h;
        }

        void releaseUniform(std::uint16_t h)
        {
            Context& c = *s_ctx;
            if (!c.uniformAlloc.alive(h) || c.uniforms[h].refs == 0)
                return;
            if (--c.uniforms[h].refs == 0)
            {
                c.uniformByName.erase(c.uniforms[h].desc.name);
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
            if (--c.textures[h].refs == 0)
                c.pending.push_back({Context::Pending::Texture, h});
        }

        void freePending()
        {
            Context& c = *s_ctx;
            // Destroying a frame buffer or program can release more handles.
            for (std::size_t i = 0; i < c.pending.size(); ++i)
            {
                const auto p = c.pending[i];
                switch (p.kind)
                {
                case Context::Pending::Layout:
                    c.renderer->destroyVertexLayout(p.idx);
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
                    if (rec.destroyTextures)
                        for (std::uint8_t a = 0; a < rec.num; ++a) releaseTexture(rec.attachments[a].handle.idx);
                    c.fbAlloc.free(p.idx);
                    break;
                }
                }
            }
            c.pending.clear();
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
            return std::uint16_t(std::max<std::uint32_t>(1, std::min<std::uint32_t>(size, 0xFFFF)));
        }

        bool ready()
        {
            return s_ctx != nullptr;
        }
    }

    const UniformDesc& uniformDesc(std::uint16_t idx)
    {
        if (!s_ctx || !s_ctx->uniformAlloc.alive(idx))
            return s_noUniform;
        return s_ctx->uniforms[idx].desc;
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
        if (CallbackI* cb = callback())
            cb->traceVargs(__FILE__, 0, format, args);
        va_end(args);
    }
}

namespace gfx
{
    using namespace detail;

    const Memory* alloc(std::uint32_t size)
    {
        auto* m = new MemoryBlock();
        m->data = new std::uint8_t[size ? size : 1];
        m->size = size;
        m->owned = true;
        return m;
    }

    const Memory* copy(const void* data, std::uint32_t size)
    {
        const Memory* m = alloc(size);
        if (data && size)
            std::memcpy(m->data, data, size);
        return m;
    }

    const Memory* makeRef(const void* data, std::uint32_t size, ReleaseFn releaseFn, void* userData)
    {
        auto* m = new MemoryBlock();
        m->data = static_cast<std::uint8_t*>(const_cast<void*>(data));
        m->size = size;
        m->release = releaseFn;
        m->userData = userData;
        return m;
    }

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
        return s_ctx ? s_ctx->caps.rendererType : RendererType::Noop;
    }

    bool init(const Init& initData)
    {
        if (s_ctx)
            return false;
        auto ctx = std::make_unique<Context>();
        ctx->init = initData;
        s_ctx = ctx.get();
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
        f.transientVb.resize(initData.limits.transientVbSize);
        f.transientIb.resize(initData.limits.transientIbSize);
        f.matrices.reserve(std::size_t(ctx->maxMatrices) * 16);
        f.matrices.assign({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
        for (std::uint16_t i = 0; i < kMaxViews; ++i) f.viewOrder[i] = i;
        resetDraw(GFX_DISCARD_ALL);
        ctx->lastFrameTime = nowNs();
        ctx.release();
        return true;
    }

    void shutdown()
    {
        if (!s_ctx)
            return;
        Context* c = s_ctx;
        freePending();
        c->renderer->shutdown();
        s_ctx = nullptr;
        delete c;
    }

    RenderFrame renderFrame(std::int32_t)
    {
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
            if (!c.textureAlloc.alive(i) || c.textures[i].ratio == BackbufferRatio::Count)
                continue;
            TextureDesc& d = c.textures[i].desc;
            const bool mips = d.numMips > 1;
            d.width = ratioSize(c.width, c.textures[i].ratio);
            d.height = ratioSize(c.height, c.textures[i].ratio);
            d.numMips = 1;
            if (mips)
                for (std::uint32_t m = std::max(d.width, d.height); m > 1; m /= 2) ++d.numMips;
            c.renderer->destroyTexture(i);
            c.renderer->createTexture(i, d, nullptr, 0);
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
            for (std::uint8_t a = 0; a < fb.num; ++a)
                uses = uses || (fb.attachments[a].handle.idx < kMaxHandles && resized[fb.attachments[a].handle.idx]);
            if (!uses)
                continue;
            c.renderer->destroyFrameBuffer(f);
            if (!c.renderer->createFrameBuffer(f, fb.num, fb.attachments))
                trace("frame buffer %u could not be rebuilt at the new size", f);
        }
    }

    std::uint32_t frame(bool)
    {
        if (!ready())
            return 0;
        Context& c = *s_ctx;
        Frame& f = c.frame;
        f.number = c.frameNumber + 1;
        f.views = c.views.data();
        f.width = c.width;
        f.height = c.height;
        // Views whose rectangle follows the back buffer.
        for (auto& v : c.views)
            if (v.ratio != BackbufferRatio::Count)
                v.rect = {v.rect.x, v.rect.y, ratioSize(c.width, v.ratio), ratioSize(c.height, v.ratio)};

        const std::int64_t begin = nowNs();
        c.stats.numDraw = 0;
        c.stats.numBlit = std::uint32_t(f.blits.size());
        for (auto& p : c.stats.numPrims) p = 0;
        c.stats.transientVbUsed = std::int32_t(f.transientVbUsed);
        c.stats.transientIbUsed = std::int32_t(f.transientIbUsed);
        c.renderer->submit(f, c.stats);
        const std::int64_t end = nowNs();
        c.stats.cpuTimeBegin = begin;
        c.stats.cpuTimeEnd = end;
        c.stats.cpuTimeFrame = end - c.lastFrameTime;
        c.lastFrameTime = end;
        c.stats.width = std::uint16_t(c.width);
        c.stats.height = std::uint16_t(c.height);

        freePending();
        f.reset();
        for (std::uint16_t i = 0; i < kMaxHandles; ++i)
            c.uniforms[i].snapValid = false;
        c.scissorCache.clear();
        c.sequence = 0;
        resetDraw(GFX_DISCARD_ALL);
        c.frameNumber = f.number;
        return c.frameNumber;
    }

    const Caps* getCaps()
    {
        return s_ctx ? &s_ctx->caps : nullptr;
    }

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
                w = std::max(1u, w / 2);
                h = std::max(1u, h / 2);
            }
            bytes *= std::int64_t(d.numLayers) * (d.cubeMap ? 6 : 1) * std::max<std::uint16_t>(1, d.depth);
            (d.flags & GFX_TEXTURE_RT_MASK ? rt : tex) += bytes;
        }
        c.stats.textureMemoryUsed = tex;
        c.stats.rtMemoryUsed = rt;
        return &c.stats;
    }

    void setDebug(std::uint32_t debug)
    {
        if (s_ctx)
            s_ctx->debug = debug;
    }

    void dbgTextClear(std::uint8_t, bool) {}
    void dbgTextPrintf(std::uint16_t, std::uint16_t, std::uint8_t, const char*, ...) {}

    // ---- Buffers

    VertexLayoutHandle createVertexLayout(const VertexLayout& layout)
    {
        if (!ready())
            return {};
        return {acquireLayout(layout)};
    }

    void destroy(VertexLayoutHandle handle)
    {
        if (ready())
            releaseLayout(handle.idx);
    }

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
            c.vbs[h] = {acquireLayout(layout), mem->size, flags};
            c.renderer->createBuffer(BufferKind::Vertex, h, mem->data, mem->size, flags);
        }
        releaseMemory(mem);
        return {h};
    }

    void setName(VertexBufferHandle, const char*, std::int32_t) {}

    void destroy(VertexBufferHandle handle)
    {
        if (ready() && s_ctx->vbAlloc.alive(handle.idx))
            s_ctx->pending.push_back({Context::Pending::VB, handle.idx});
    }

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
        }
        releaseMemory(mem);
        return {h};
    }

    void destroy(IndexBufferHandle handle)
    {
        if (ready() && s_ctx->ibAlloc.alive(handle.idx))
            s_ctx->pending.push_back({Context::Pending::IB, handle.idx});
    }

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
            c.dvbs[h] = {acquireLayout(layout), size, flags};
            c.renderer->createBuffer(BufferKind::DynamicVertex, h, nullptr, size, flags);
        }
        return {h};
    }

    DynamicVertexBufferHandle createDynamicVertexBuffer(const Memory* mem, const VertexLayout& layout,
                                                        std::uint16_t flags)
    {
        if (!mem || layout.getStride() == 0)
        {
            releaseMemory(mem);
            return {};
        }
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
            std::uint64_t end = offset + mem->size;
            if (end > b.size)
            {
                if (b.flags & GFX_BUFFER_ALLOW_RESIZE)
                {
                    b.size = std::uint32_t(end);
                    s_ctx->renderer->createBuffer(kind, handle, nullptr, b.size, b.flags);
                }
                else
                {
                    if (clipTrace)
                        trace(clipTrace, handle);
                    end = b.size;
                }
            }
            if (end > offset)
                s_ctx->renderer->updateBuffer(kind, handle, std::uint32_t(offset), mem->data,
                                              std::uint32_t(end - offset));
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
            const std::uint32_t size = num * ((flags & GFX_BUFFER_INDEX32) ? 4 : 2);
            c.dibs[h] = {kInvalidHandle, size, flags};
            c.renderer->createBuffer(BufferKind::DynamicIndex, h, nullptr, size, flags);
        }
        return {h};
    }

    DynamicIndexBufferHandle createDynamicIndexBuffer(const Memory* mem, std::uint16_t flags)
    {
        if (!mem)
            return {};
        const std::uint32_t indexSize = (flags & GFX_BUFFER_INDEX32) ? 4 : 2;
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
            return a <= 1 ? v : ((v + a - 1) / a) * a;
        }
    }

    std::uint32_t getAvailTransientVertexBuffer(std::uint32_t num, const VertexLayout& layout)
    {
        if (!ready() || layout.getStride() == 0)
            return 0;
        const Frame& f = s_ctx->frame;
        const std::uint32_t stride = layout.getStride();
        const std::uint32_t start = alignUp(f.transientVbUsed, stride);
        const std::uint32_t cap = std::uint32_t(f.transientVb.size());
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
        const std::uint32_t cap = std::uint32_t(f.transientIb.size());
        if (start >= cap)
            return 0;
        return std::min(num, (cap - start) / size);
    }

    std::uint32_t getAvailInstanceDataBuffer(std::uint32_t num, std::uint16_t stride)
    {
        if (!ready() || stride == 0)
            return 0;
        const Frame& f = s_ctx->frame;
        const std::uint32_t start = alignUp(f.transientVbUsed, 16);
        const std::uint32_t cap = std::uint32_t(f.transientVb.size());
        if (start >= cap)
            return 0;
        return std::min(num, (cap - start) / stride);
    }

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
        tvb->size = num * stride;
        tvb->startVertex = start / stride;
        tvb->stride = std::uint16_t(stride);
        tvb->offset = start;
        tvb->frame = s_ctx->frameNumber + 1;
        tvb->layout = layout;
        tvb->layoutHandle = {acquireLayout(layout)};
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
        const std::uint32_t start = alignUp(f.transientVbUsed, 16);
        idb->data = f.transientVb.data() + start;
        idb->size = num * stride;
        idb->offset = start;
        idb->num = num;
        idb->stride = stride;
        idb->frame = s_ctx->frameNumber + 1;
        f.transientVbUsed = start + idb->size;
    }

    // ---- Shaders and programs

    ShaderHandle createShader(const Memory* mem)
    {
        if (!ready() || !mem)
        {
            releaseMemory(mem);
            return {};
        }
        auto binary = decodeShaderBinary(mem->data, mem->size);
        releaseMemory(mem);
        if (!binary)
        {
            trace("createShader: not a compiled shader stage");
            return {};
        }
        Context& c = *s_ctx;
        std::uint16_t h = c.shaderAlloc.alloc();
        if (h == kInvalidHandle)
            return {};
        if (!c.renderer->createShader(h, *binary))
        {
            c.shaderAlloc.free(h);
            if (CallbackI* cb = callback())
                cb->fatal(__FILE__, __LINE__, Fatal::DebugCheck, "shader stage failed to compile");
            return {};
        }
        ShaderRec& s = c.shaders[h];
        s = {};
        s.stage = binary->stage;
        s.refs = 1;
        std::size_t n = 0;
        for (const auto& u : binary->uniforms)
        {
            if (n++ >= 64)
                break;
            bool predefined = false;
            for (const auto& p : kPredefinedUniforms)
                predefined = predefined || u.name == p.name;
            if (predefined)
                continue;
            UniformType::Enum type = u.kind == UniformKind::Sampler ? UniformType::Sampler
                                     : u.kind == UniformKind::Mat3  ? UniformType::Mat3
                                     : u.kind == UniformKind::Mat4  ? UniformType::Mat4
                                                                    : UniformType::Vec4;
            std::uint16_t uh = acquireUniform(u.name, type, u.count);
            if (uh != kInvalidHandle)
                s.uniforms.push_back(uh);
        }
        return {h};
    }

    std::uint16_t getShaderUniforms(ShaderHandle handle, UniformHandle* uniforms, std::uint16_t max)
    {
        if (!ready() || !s_ctx->shaderAlloc.alive(handle.idx))
            return 0;
        const auto& list = s_ctx->shaders[handle.idx].uniforms;
        if (uniforms)
        {
            const std::uint16_t n = std::min<std::uint16_t>(max, std::uint16_t(list.size()));
            for (std::uint16_t i = 0; i < n; ++i) uniforms[i].idx = list[i];
            return n;
        }
        return std::uint16_t(list.size());
    }

    void setName(ShaderHandle, const char*, std::int32_t) {}

    void destroy(ShaderHandle handle)
    {
        if (ready())
            releaseShader(handle.idx);
    }

    ProgramHandle createProgram(ShaderHandle vsh, ShaderHandle fsh, bool destroyShaders)
    {
        if (!ready())
            return {};
        Context& c = *s_ctx;
        if (!c.shaderAlloc.alive(vsh.idx) || !c.shaderAlloc.alive(fsh.idx))
        {
            if (destroyShaders)
            {
                destroy(vsh);
                destroy(fsh);
            }
            return {};
        }
        std::uint16_t h = c.programAlloc.alloc();
        std::vector<ProgramUniform> found;
        if (h == kInvalidHandle || !c.renderer->createProgram(h, vsh.idx, fsh.idx, found))
        {
            if (h != kInvalidHandle)
                c.programAlloc.free(h);
            if (destroyShaders)
            {
                destroy(vsh);
                destroy(fsh);
            }
            if (CallbackI* cb = callback())
                cb->fatal(__FILE__, __LINE__, Fatal::DebugCheck, "program failed to link");
            return {};
        }
        ProgramRec& p = c.programs[h];
        p = {};
        p.vsh = vsh.idx;
        p.fsh = fsh.idx;
        p.destroyShaders = destroyShaders;
        ++c.shaders[vsh.idx].refs;
        ++c.shaders[fsh.idx].refs;
        if (destroyShaders)
        {
            releaseShader(vsh.idx);
            releaseShader(fsh.idx);
        }
        // The program's uniforms: what the back end found when linking, else the stages' reflection.
        if (found.empty())
        {
            for (std::uint16_t s : {vsh.idx, fsh.idx})
                for (std::uint16_t u : c.shaders[s].uniforms)
                    found.push_back({c.uniforms[u].desc.name, c.uniforms[u].desc.type, c.uniforms[u].desc.num});
        }
        std::vector<std::uint16_t> handles;
        for (const auto& u : found)
        {
            std::uint16_t uh = acquireUniform(u.name, u.type, u.num);
            handles.push_back(uh);
            if (uh == kInvalidHandle)
                continue;
            if (std::find(p.held.begin(), p.held.end(), uh) != p.held.end())
            {
                releaseUniform(uh);
                continue;
            }
            p.held.push_back(uh);
            if (c.uniforms[uh].desc.type != UniformType::Sampler)
                p.values.push_back(uh);
        }
        c.renderer->setProgramUniforms(h, handles);
        return {h};
    }

    ProgramHandle createProgram(ShaderHandle csh, bool destroyShader)
    {
        trace("compute programs are not supported");
        if (destroyShader)
            destroy(csh);
        return {};
    }

    void destroy(ProgramHandle handle)
    {
        if (!ready() || !s_ctx->programAlloc.alive(handle.idx))
            return;
        for (const auto& p : s_ctx->pending)
            if (p.kind == Context::Pending::Program && p.idx == handle.idx)
                return;
        s_ctx->pending.push_back({Context::Pending::Program, handle.idx});
    }

    // ---- Uniforms

    UniformHandle createUniform(const char* name, UniformType::Enum type, std::uint16_t num)
    {
        if (!ready() || !name || !*name || type == UniformType::End || type >= UniformType::Count)
            return {};
        return {acquireUniform(name, type, num)};
    }

    void getUniformInfo(UniformHandle handle, UniformInfo& info)
    {
        info = {};
        const UniformDesc& d = uniformDesc(handle.idx);
        std::snprintf(info.name, sizeof(info.name), "%s", d.name.c_str());
        info.type = d.type;
        info.num = d.num;
    }

    void destroy(UniformHandle handle)
    {
        if (ready())
            releaseUniform(handle.idx);
    }

    // ---- Textures

    bool isTextureValid(std::uint16_t depth, bool cubeMap, std::uint16_t numLayers, TextureFormat::Enum format,
                        std::uint64_t flags)
    {
        if (!ready() || format < 0 || format >= TextureFormat::Count || format == TextureFormat::Unknown ||
            format == TextureFormat::UnknownDepth)
            return false;
        const std::uint32_t caps = s_ctx->caps.formats[format];
        std::uint32_t need = depth > 1 ? GFX_CAPS_FORMAT_TEXTURE_3D
                             : cubeMap ? GFX_CAPS_FORMAT_TEXTURE_CUBE
                                       : GFX_CAPS_FORMAT_TEXTURE_2D;
        if (flags & GFX_TEXTURE_SRGB)
            need = depth > 1 ? GFX_CAPS_FORMAT_TEXTURE_3D_SRGB
                   : cubeMap ? GFX_CAPS_FORMAT_TEXTURE_CUBE_SRGB
                             : GFX_CAPS_FORMAT_TEXTURE_2D_SRGB;
        if ((caps & need) == 0)
            return false;
        if ((flags & GFX_TEXTURE_RT_MASK) && (caps & GFX_CAPS_FORMAT_TEXTURE_FRAMEBUFFER) == 0)
            return false;
        if ((flags & GFX_TEXTURE_COMPUTE_WRITE) && (caps & GFX_CAPS_FORMAT_TEXTURE_IMAGE_WRITE) == 0)
            return false;
        if (numLayers > 1 && (s_ctx->caps.supported & GFX_CAPS_TEXTURE_2D_ARRAY) == 0)
            return false;
        return true;
    }

    void calcTextureSize(TextureInfo& info, std::uint16_t width, std::uint16_t height, std::uint16_t depth,
                         bool cubeMap, bool hasMips, std::uint16_t numLayers, TextureFormat::Enum format)
    {
        info = {};
        width = std::max<std::uint16_t>(1, width);
        height = std::max<std::uint16_t>(1, height);
        depth = std::max<std::uint16_t>(1, depth);
        numLayers = std::max<std::uint16_t>(1, numLayers);
        std::uint8_t mips = 1;
        if (hasMips)
        {
            std::uint32_t m = std::max({width, height, depth});
            while (m > 1) { m /= 2; ++mips; }
        }
        std::uint32_t size = 0;
        std::uint32_t w = width, h = height, d = depth;
        for (std::uint8_t i = 0; i < mips; ++i)
        {
            size += mipSize(format, w, h) * d;
            w = std::max(1u, w / 2);
            h = std::max(1u, h / 2);
            d = std::max(1u, d / 2);
        }
        info.format = format;
        info.width = width;
        info.height = height;
        info.depth = depth;
        info.numMips = mips;
        info.numLayers = numLayers;
        info.cubeMap = cubeMap;
        info.bitsPerPixel = formatInfo(format).bitsPerPixel;
        info.storageSize = size * numLayers * (cubeMap ? 6 : 1);
    }

    namespace
    {
        TextureHandle makeTexture(const TextureDesc& desc, const Memory* mem)
        {
            if (!ready())
            {
                releaseMemory(mem);
                return {};
            }
            Context& c = *s_ctx;
            if (desc.format < 0 || desc.format >= TextureFormat::Count ||
                !isTextureValid(desc.depth, desc.cubeMap, desc.numLayers, desc.format, desc.flags) ||
                desc.width == 0 || desc.height == 0 || desc.width > c.caps.limits.maxTextureSize ||
                desc.height > c.caps.limits.maxTextureSize)
            {
                trace("texture %ux%u format %d flags 0x%llx not supported", desc.width, desc.height, desc.format,
                      (unsigned long long)desc.flags);
                releaseMemory(mem);
                return {};
            }
            std::uint16_t h = c.textureAlloc.alloc();
            if (h == kInvalidHandle)
            {
                releaseMemory(mem);
                return {};
            }
            const bool ok = c.renderer->createTexture(h, desc, mem ? mem->data : nullptr, mem ? mem->size : 0);
            releaseMemory(mem);
            if (!ok)
            {
                c.textureAlloc.free(h);
                return {};
            }
            TextureRec& t = c.textures[h];
            t = {};
            t.desc = desc;
            t.refs = 1;
            return {h};
        }

        std::uint8_t mipCount(bool hasMips, std::uint16_t w, std::uint16_t h)
        {
            if (!hasMips)
                return 1;
            std::uint8_t n = 1;
            std::uint32_t m = std::max(w, h);
            while (m > 1) { m /= 2; ++n; }
            return n;
        }
    }

    TextureHandle createTexture2D(std::uint16_t width, std::uint16_t height, bool hasMips, std::uint16_t numLayers,
                                  TextureFormat::Enum format, std::uint64_t flags, const Memory* mem)
    {
        TextureDesc d;
        d.width = width;
        d.height = height;
        d.numLayers = std::max<std::uint16_t>(1, numLayers);
        d.numMips = mipCount(hasMips, width, height);
        d.format = format;
        d.flags = flags;
        return makeTexture(d, mem);
    }

    TextureHandle createTexture2D(BackbufferRatio::Enum ratio, bool hasMips, std::uint16_t numLayers,
                                  TextureFormat::Enum format, std::uint64_t flags)
    {
        if (!ready())
            return {};
        TextureHandle h = createTexture2D(ratioSize(s_ctx->width, ratio), ratioSize(s_ctx->height, ratio), hasMips,
                                          numLayers, format, flags, nullptr);
        if (isValid(h))
            s_ctx->textures[h.idx].ratio = ratio;
        return h;
    }

    TextureHandle createTextureCube(std::uint16_t size, bool hasMips, std::uint16_t numLayers,
                                    TextureFormat::Enum format, std::uint64_t flags, const Memory* mem)
    {
        TextureDesc d;
        d.width = d.height = size;
        d.numLayers = std::max<std::uint16_t>(1, numLayers);
        d.numMips = mipCount(hasMips, size, size);
        d.cubeMap = true;
        d.format = format;
        d.flags = flags;
        return makeTexture(d, mem);
    }

    TextureHandle createTexture(const Memory* mem, std::uint64_t flags, std::uint8_t skip, TextureInfo* info);

    void updateTexture2D(TextureHandle handle, std::uint16_t layer, std::uint8_t mip, std::uint16_t x, std::uint16_t y,
                         std::uint16_t width, std::uint16_t height, const Memory* mem, std::uint16_t pitch)
    {
        updateTextureCube(handle, layer, 0, mip, x, y, width, height, mem, pitch);
    }

    void updateTextureCube(TextureHandle handle, std::uint16_t layer, std::uint8_t side, std::uint8_t mip,
                           std::uint16_t x, std::uint16_t y, std::uint16_t width, std::uint16_t height,
                           const Memory* mem, std::uint16_t pitch)
    {
        if (!ready() || !mem || !s_ctx->textureAlloc.alive(handle.idx))
        {
            releaseMemory(mem);
            return;
        }
        const TextureDesc& d = s_ctx->textures[handle.idx].desc;
        const std::uint32_t mw = std::max(1u, std::uint32_t(d.width) >> mip);
        const std::uint32_t mh = std::max(1u, std::uint32_t(d.height) >> mip);
        const FormatInfo& fi = formatInfo(d.format);
        const std::uint32_t rowBytes = fi.compressed ? ((width + 3) / 4) * fi.blockSize : width * fi.bitsPerPixel / 8;
        const std::uint32_t rows = fi.compressed ? (height + 3) / 4 : height;
        const std::uint32_t srcPitch = pitch == UINT16_MAX ? rowBytes : pitch;
        if (mip >= d.numMips || layer >= d.numLayers || side >= (d.cubeMap ? 6 : 1) || x + width > mw ||
            y + height > mh || width == 0 || height == 0 || srcPitch < rowBytes ||
            std::uint64_t(srcPitch) * (rows - 1) + rowBytes > mem->size)
        {
            trace("updateTexture: region or data size out of range");
            releaseMemory(mem);
            return;
        }
        s_ctx->renderer->updateTexture(handle.idx, layer, side, mip, {x, y, width, height}, mem->data, srcPitch);
        releaseMemory(mem);
    }

    std::uint32_t readTexture(TextureHandle handle, void* data, std::uint8_t mip)
    {
        if (!ready() || !data || !s_ctx->textureAlloc.alive(handle.idx))
            return 0;
        s_ctx->frame.reads.push_back({handle.idx, data, mip});
        return s_ctx->frameNumber + 1;
    }

    void setName(TextureHandle handle, const char* name, std::int32_t len)
    {
        if (ready() && name && s_ctx->textureAlloc.alive(handle.idx))
            s_ctx->textures[handle.idx].name = len < 0 ? std::string(name) : std::string(name, std::size_t(len));
    }

    void* getDirectAccessPtr(TextureHandle)
    {
        return nullptr;
    }

    void destroy(TextureHandle handle)
    {
        if (ready())
            releaseTexture(handle.idx);
    }

    // ---- Frame buffers

    FrameBufferHandle createFrameBuffer(std::uint16_t width, std::uint16_t height, TextureFormat::Enum format,
                                        std::uint64_t textureFlags)
    {
        TextureHandle t = createTexture2D(width, height, false, 1, format, textureFlags | GFX_TEXTURE_RT);
        if (!isValid(t))
            return {};
        FrameBufferHandle fb = createFrameBuffer(1, &t, true);
        if (!isValid(fb))
            destroy(t);
        return fb;
    }

    FrameBufferHandle createFrameBuffer(BackbufferRatio::Enum ratio, TextureFormat::Enum format,
                                        std::uint64_t textureFlags)
    {
        TextureHandle t = createTexture2D(ratio, false, 1, format, textureFlags | GFX_TEXTURE_RT);
        if (!isValid(t))
            return {};
        FrameBufferHandle fb = createFrameBuffer(1, &t, true);
        if (!isValid(fb))
            destroy(t);
        return fb;
    }

    FrameBufferHandle createFrameBuffer(std::uint8_t num, const TextureHandle* handles, bool destroyTextures)
    {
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
            if (attachment[i].mip >= d.numMips || attachment[i].layer >= d.numLayers * (d.cubeMap ? 6 : 1))
                return {};
            const FormatInfo& fi = formatInfo(d.format);
            (fi.depth || fi.stencil ? depth : colour)++;
        }
        if (colour > s_ctx->caps.limits.maxFBAttachments || depth > 1)
            return {};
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
        if (!ready() || !s_ctx->fbAlloc.alive(handle.idx) || attachment >= s_ctx->frameBuffers[handle.idx].num)
            return {};
        return s_ctx->frameBuffers[handle.idx].attachments[attachment].handle;
    }

    void setName(FrameBufferHandle, const char*, std::int32_t) {}

    void destroy(FrameBufferHandle handle)
    {
        if (ready() && s_ctx->fbAlloc.alive(handle.idx))
        {
            for (const auto& p : s_ctx->pending)
                if (p.kind == Context::Pending::FB && p.idx == handle.idx)
                    return;
            s_ctx->pending.push_back({Context::Pending::FB, handle.idx});
        }
    }

    // ---- Views

    void setViewName(ViewId id, const char* name, std::int32_t len)
    {
        if (ready() && id < kMaxViews && name)
            s_ctx->views[id].name = len < 0 ? std::string(name) : std::string(name, std::size_t(len));
    }

    void setViewRect(ViewId id, std::uint16_t x, std::uint16_t y, std::uint16_t width, std::uint16_t height)
    {
        if (ready() && id < kMaxViews)
        {
            s_ctx->views[id].rect = {x, y, width, height};
            s_ctx->views[id].ratio = BackbufferRatio::Count;
        }
    }

    void setViewRect(ViewId id, std::uint16_t x, std::uint16_t y, BackbufferRatio::Enum ratio)
    {
        if (ready() && id < kMaxViews)
        {
            s_ctx->views[id].rect = {x, y, ratioSize(s_ctx->width, ratio), ratioSize(s_ctx->height, ratio)};
            s_ctx->views[id].ratio = ratio;
        }
    }

    void setViewScissor(ViewId id, std::uint16_t x, std::uint16_t y, std::uint16_t width, std::uint16_t height)
    {
        if (ready() && id < kMaxViews)
            s_ctx->views[id].scissor = {x, y, width, height};
    }

    void setViewClear(ViewId id, std::uint16_t flags, std::uint32_t rgba, float depth, std::uint8_t stencil)
    {
        if (ready() && id < kMaxViews)
        {
            ViewState& v = s_ctx->views[id];
            v.clearFlags = flags;
            v.clearRgba = rgba;
            v.clearDepth = depth;
            v.clearStencil = stencil;
        }
    }

    void setViewMode(ViewId id, ViewMode::Enum mode)
    {
        if (ready() && id < kMaxViews)
            s_ctx->views[id].mode = mode;
    }

    void setViewFrameBuffer(ViewId id, FrameBufferHandle handle)
    {
        if (ready() && id < kMaxViews)
            s_ctx->views[id].frameBuffer = handle;
    }

    void setViewTransform(ViewId id, const void* view, const void* proj)
    {
        if (!ready() || id >= kMaxViews)
            return;
        ViewState& v = s_ctx->views[id];
        static const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        std::memcpy(v.view, view ? view : identity, sizeof(v.view));
        std::memcpy(v.proj, proj ? proj : identity, sizeof(v.proj));
    }

    void setViewOrder(ViewId id, std::uint16_t num, const ViewId* remap)
    {
        if (!ready())
            return;
        for (std::uint32_t i = id; i < std::min<std::uint32_t>(kMaxViews, std::uint32_t(id) + num); ++i)
            s_ctx->frame.viewOrder[i] = remap ? remap[i - id] : std::uint16_t(i);
    }

    void resetView(ViewId id)
    {
        if (ready() && id < kMaxViews)
            s_ctx->views[id] = {};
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
        Transform t;
        const std::uint32_t first = allocTransform(&t, num);
        if (t.data)
        {
            std::memcpy(t.data, mtx, sizeof(float) * 16 * t.num);
            s_ctx->draw.transform = first;
            s_ctx->draw.numMatrices = t.num;
        }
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

    void setUniform(UniformHandle handle, const void* value, std::uint16_t num)
    {
        if (!ready() || !value || !s_ctx->uniformAlloc.alive(handle.idx))
            return;
        UniformRec& u = s_ctx->uniforms[handle.idx];
        if (u.desc.type == UniformType::Sampler)
            return;
        const std::uint32_t per = uniformFloats(u.desc.type);
        if (num == UINT16_MAX)
            num = u.desc.num;
        num = std::min(num, u.desc.num);
        std::memcpy(u.value.data(), value, sizeof(float) * per * num);
        u.snapValid = false;
    }

    namespace
    {
        // Binds indices [firstIndex, firstIndex + numIndices) of a buffer of byteSize bytes, clamped to it.
        void setIndices(BufferKind kind, std::uint16_t handle, bool index32, std::uint32_t byteSize,
                        std::uint32_t baseOffset, std::uint32_t firstIndex, std::uint32_t numIndices)
        {
            Draw& d = s_ctx->draw;
            const std::uint32_t size = index32 ? 4 : 2;
            const std::uint32_t total = byteSize / size;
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
        setIndexBuffer(handle, 0, UINT32_MAX);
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
        void setStream(std::uint8_t stream, BufferKind kind, std::uint16_t handle, std::uint16_t layout,
                       std::uint32_t byteOffset, std::uint32_t numVertices)
        {
            if (stream >= kMaxStreams)
                return;
            Draw& d = s_ctx->draw;
            d.streams[stream] = {kind, handle, layout, byteOffset, numVertices};
            d.streamMask = std::uint8_t(d.streamMask | (1u << stream));
        }

        // Binds vertices [startVertex, startVertex + numVertices) of a stored buffer, clamped to it.
        void setBufferStream(std::uint8_t stream, BufferKind kind, std::uint16_t handle, const BufferRec& b,
                             std::uint32_t startVertex, std::uint32_t numVertices)
        {
            const std::uint32_t stride = vertexLayout(b.layout).getStride();
            const std::uint32_t total = b.size / stride;
            startVertex = std::min(startVertex, total);
            setStream(stream, kind, handle, b.layout, startVertex * stride, std::min(numVertices, total - startVertex));
        }
    }

    void setVertexBuffer(std::uint8_t stream, VertexBufferHandle handle)
    {
        setVertexBuffer(stream, handle, 0, UINT32_MAX);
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
        setStream(stream, BufferKind::Count, kInvalidHandle, layout, tvb->offset + startVertex * tvb->stride,
                  std::min(numVertices, total - startVertex));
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
        d.bindings[stage] = {handle.idx, sampler.idx, flags};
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
        d.uniformBegin = std::uint32_t(f.uniformRefs.size());
        for (std::uint16_t u : c.programs[program.idx].values)
        {
            UniformRec& rec = c.uniforms[u];
            if (!rec.snapValid)
            {
                rec.snapOffset = std::uint32_t(f.uniformData.size());
                f.uniformData.insert(f.uniformData.end(), rec.value.begin(), rec.value.end());
                rec.snapValid = true;
            }
            f.uniformRefs.push_back({u, rec.snapOffset});
        }
        d.uniformEnd = std::uint32_t(f.uniformRefs.size());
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
