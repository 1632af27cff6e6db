// Recording back end: keeps each replayed frame as data, touches no GPU.

#include <algorithm>
#include <cstring>
#include <vector>

#include "Internal.h"
#include "gfx/Recording.h"

namespace gfx::recording
{
    namespace
    {
        // Written in two places: init empties it, and submit moves a finished record in as its
        // last step, so a half-built frame is not visible here.
        RecordedFrame s_last;
    }

    // The reference stays bound to the one stored record, so its content changes with the next
    // submit or init. Copy it to compare two frames.
    const RecordedFrame& lastFrame()
    {
        return s_last;
    }
}

namespace gfx::detail
{
    // Creation calls report success and keep nothing, except for the first attachment of each
    // frame buffer. The real work is in submit, which turns a Frame into a RecordedFrame and
    // answers screenshots and reads with zeros, so that callers waiting for data still get some.
    class RendererNoop final : public Renderer
    {
    public:
        RendererType::Enum type() const override { return RendererType::Noop; }
        const char* name() const override { return "Noop"; }

        bool init(const Init& init, Caps& caps) override
        {
            caps.rendererType = RendererType::Noop;
            caps.homogeneousDepth = false;
            caps.originBottomLeft = false;
            caps.supported = GFX_CAPS_INDEX32 | GFX_CAPS_INSTANCING | GFX_CAPS_TEXTURE_2D_ARRAY | GFX_CAPS_TEXTURE_3D |
                             GFX_CAPS_TEXTURE_BLIT | GFX_CAPS_TEXTURE_READ_BACK | GFX_CAPS_VERTEX_ID;
            caps.limits.maxTextureSize = 16384;
            caps.limits.maxTextureLayers = 2048;
            caps.limits.maxFBAttachments = 8;
            // The two marker formats are skipped, so their entries keep what the caller had in
            // them. GFX_CAPS_FORMAT_TEXTURE_IMAGE_WRITE is not among the bits set for the others,
            // and isTextureValid asks for it when a texture has GFX_TEXTURE_COMPUTE_WRITE.
            for (int f = 0; f < TextureFormat::Count; ++f)
            {
                if (f == TextureFormat::Unknown || f == TextureFormat::UnknownDepth)
                    continue;
                std::uint32_t bits = GFX_CAPS_FORMAT_TEXTURE_2D | GFX_CAPS_FORMAT_TEXTURE_CUBE |
                                     GFX_CAPS_FORMAT_TEXTURE_3D | GFX_CAPS_FORMAT_TEXTURE_2D_SRGB |
                                     GFX_CAPS_FORMAT_TEXTURE_CUBE_SRGB | GFX_CAPS_FORMAT_TEXTURE_3D_SRGB;
                // Block-compressed formats stay without the frame buffer bit, which makes
                // isTextureValid refuse them with render target flags.
                if (!formatInfo(TextureFormat::Enum(f)).compressed)
                    bits |= GFX_CAPS_FORMAT_TEXTURE_FRAMEBUFFER;
                caps.formats[f] = bits;
            }
            // This size stands in for views with an empty rect and for screenshots of the back
            // buffer; reset must keep it current.
            m_width = init.resolution.width;
            m_height = init.resolution.height;
            // Drops the frame of an earlier session, which lastFrame would otherwise still return
            // before the first submit.
            recording::s_last = {};
            return true;
        }

        void shutdown() override {}
        void reset(std::uint32_t width, std::uint32_t height, std::uint32_t) override
        {
            m_width = width;
            m_height = height;
        }
        void createVertexLayout(std::uint16_t, const VertexLayout&) override {}
        void destroyVertexLayout(std::uint16_t) override {}
        void createBuffer(BufferKind, std::uint16_t, const void*, std::uint32_t, std::uint16_t) override {}
        void updateBuffer(BufferKind, std::uint16_t, std::uint32_t, const void*, std::uint32_t) override {}
        void destroyBuffer(BufferKind, std::uint16_t) override {}
        bool createShader(std::uint16_t, const ShaderBinary&) override
        {
            return true;
        }
        void destroyShader(std::uint16_t) override {}
        // The uniform vector must stay untouched: linkProgram uses the stages' own lists only
        // while it is empty, and a single entry added here would replace them all.
        bool createProgram(std::uint16_t, std::uint16_t, std::uint16_t, std::vector<ProgramUniform>&) override
        {
            return true;  // the front end takes the stages' reflection
        }
        bool createComputeProgram(std::uint16_t, std::uint16_t, std::vector<ProgramUniform>&) override
        {
            return true;
        }
        void setProgramUniforms(std::uint16_t, const std::vector<std::uint16_t>&) override {}
        void destroyProgram(std::uint16_t) override {}
        void createUniform(std::uint16_t, const UniformDesc&) override {}
        void destroyUniform(std::uint16_t) override {}
        bool createTexture(std::uint16_t, const TextureDesc&, const void*, std::uint32_t) override { return true; }
        void updateTexture(std::uint16_t, std::uint16_t, std::uint8_t, std::uint8_t, const Rect&, const void*,
                           std::uint32_t) override {}
        void destroyTexture(std::uint16_t) override {}
        bool createFrameBuffer(std::uint16_t idx, std::uint8_t num, const Attachment* attachments) override
        {
            // Only the first attachment is kept, because submit needs nothing but a size for a
            // screenshot. A frame buffer with no attachments stores kInvalidHandle, which also
            // overwrites what an earlier user of the same index left.
            m_fbFirst[idx] = num ? attachments[0].handle.idx : kInvalidHandle;
            return true;
        }
        void destroyFrameBuffer(std::uint16_t) override {}

        // Builds the record in a local: blits first, then the used views in replay order, each
        // followed by its draws. Screenshots and reads are answered after that.
        void submit(Frame& frame, Stats& stats) override
        {
            recording::RecordedFrame out;
            out.number = frame.number;
            // Draw indices are grouped by view in submission order. Each view can then be sorted
            // on its own, and the draws themselves are not moved.
            std::vector<std::vector<std::uint32_t>> perView(kMaxViews);
            for (std::uint32_t i = 0; i < frame.draws.size(); ++i) perView[frame.draws[i].view].push_back(i);
            for (const BlitItem& b : frame.blits)
                out.blits.push_back({b.view, {b.dst}, {b.src}, b.width, b.height});
            for (std::uint32_t pos = 0; pos < kMaxViews; ++pos)
            {
                const ViewId id = frame.viewOrder[pos];
                // Positions with an id out of range and views not in use leave no entry. With the
                // order 3, 1, 2 and view 2 unused, the record holds 3 and then 1. A view whose
                // viewUsed was cleared by trackFrame is missing here for the same reason.
                if (id >= kMaxViews || !frame.viewUsed[id])
                    continue;
                const ViewState& v = frame.views[id];
                recording::RecordedView rv;
                rv.id = id;
                rv.name = v.name;
                rv.clearFlags = v.clearFlags;
                rv.clearRgba = v.clearRgba;
                rv.clearDepth = v.clearDepth;
                rv.clearStencil = v.clearStencil;
                rv.x = v.rect.x;
                rv.y = v.rect.y;
                // An empty rect means the whole back buffer. At 1280x720 such a view is recorded
                // as 1280 wide and 720 high, while x and y still come from the rect.
                rv.width = v.rect.empty() ? std::uint16_t(m_width) : v.rect.width;
                rv.height = v.rect.empty() ? std::uint16_t(m_height) : v.rect.height;
                rv.frameBuffer = v.frameBuffer;
                rv.mode = v.mode;
                std::memcpy(rv.view, v.view, sizeof(rv.view));
                std::memcpy(rv.proj, v.proj, sizeof(rv.proj));
                out.views.push_back(rv);
                auto& list = perView[id];
                // The sort is stable, so draws of equal depth keep their submission order. Depths
                // 5, 2, 5 for draws 0, 1, 2 give 1, 0, 2 ascending and 0, 2, 1 descending. Other
                // modes leave the list as submitted.
                if (v.mode == ViewMode::DepthAscending)
                    std::stable_sort(list.begin(), list.end(), [&](std::uint32_t a, std::uint32_t b) { return frame.draws[a].depth < frame.draws[b].depth; });
                else if (v.mode == ViewMode::DepthDescending)
                    std::stable_sort(list.begin(), list.end(), [&](std::uint32_t a, std::uint32_t b) { return frame.draws[a].depth > frame.draws[b].depth; });
                for (std::uint32_t i : list)
                {
                    const Draw& d = frame.draws[i];
                    recording::RecordedDraw rd;
                    rd.view = d.view;
                    rd.program = {d.program};
                    rd.state = d.state;
                    rd.stencil = d.stencil;
                    rd.stencilBack = d.stencilBack;
                    rd.depth = d.depth;
                    // transform counts matrices, not floats: transform 3 starts at float 48. Only
                    // what fits in rd.model is copied, and numMatrices tells how many the draw
                    // had.
                    std::memcpy(rd.model, frame.matrices.data() + std::size_t(d.transform) * 16, sizeof(rd.model));
                    rd.numMatrices = d.numMatrices;
                    // With streams bound, the count comes from stream 0 and is 0 when that slot is
                    // empty. Without streams, the draw's own count is used, so mask 0 with
                    // numVertices 3 records 3.
                    rd.numVertices = d.streamMask ? ((d.streamMask & 1) ? d.stream(frame.streams, 0).numVertices : 0) : d.numVertices;
                    rd.numIndices = d.hasIndices ? d.numIndices : 0;
                    rd.numInstances = d.numInstances;
                    // BufferKind::Count marks data in the frame's transient storage instead of a
                    // buffer. The mask test has to come first, as stream 0 may be read only when
                    // it is bound.
                    rd.transientVertices = (d.streamMask & 1) && d.stream(frame.streams, 0).kind == BufferKind::Count;
                    rd.transientIndices = d.hasIndices && d.indexKind == BufferKind::Count;
                    rd.scissor[0] = d.scissor.x;
                    rd.scissor[1] = d.scissor.y;
                    rd.scissor[2] = d.scissor.width;
                    rd.scissor[3] = d.scissor.height;
                    for (std::uint8_t s = 0; s < kMaxStages; ++s)
                        if (d.bindingMask & (1u << s))
                        {
                            // Stages are visited in rising order, so the recorded textures are
                            // sorted by stage and unbound stages leave no gap entry.
                            const Binding& b = d.binding(frame.bindings, s);
                            rd.textures.push_back({s, {b.sampler}, {b.texture}, b.flags});
                        }
                    for (std::uint32_t r = d.uniformBegin; r < d.uniformEnd; ++r)
                    {
                        const UniformRef& ref = frame.uniformRefs[r];
                        const UniformDesc& u = uniformDesc(ref.uniform);
                        // Floats per element: 16 for Mat4, 9 for Mat3 and 4 for the rest. A Mat3
                        // uniform with num 2 copies 18 floats.
                        const std::uint32_t per = u.type == UniformType::Mat4 ? 16 : u.type == UniformType::Mat3 ? 9 : 4;
                        const float* p = frame.uniformData.data() + ref.offset;
                        // The values are keyed by name and assign replaces the old ones, so a
                        // uniform set twice for one draw keeps its last value.
                        rd.uniforms[u.name].assign(p, p + per * u.num);
                    }
                    out.draws.push_back(std::move(rd));
                    ++stats.numDraw;
                }
            }
            for (const ScreenShotRequest& s : frame.screenShots)
            {
                // Recorded before the callback is looked up, so a request shows in the frame even
                // when no callback is installed.
                out.screenShots.push_back(s.path);
                std::uint32_t w = m_width, h = m_height;
                if (s.frameBuffer != kInvalidHandle)
                {
                    // A frame buffer has no size of its own here; its first attachment's texture
                    // gives it.
                    const TextureDesc& t = textureDesc(m_fbFirst[s.frameBuffer]);
                    w = t.width;
                    h = t.height;
                }
                // Four bytes per BGRA8 pixel, all zero: 1280x720 gives 3686400 bytes. The buffer
                // dies at the end of this pass, so the callback must copy what it wants to keep.
                std::vector<std::uint8_t> pixels(std::size_t(w) * h * 4, 0);
                if (CallbackI* cb = callback())
                    cb->screenShot(s.path.c_str(), w, h, w * 4, TextureFormat::BGRA8, pixels.data(),
                                   std::uint32_t(pixels.size()), false);
            }
            for (const ReadRequest& r : frame.reads)
            {
                const TextureDesc& t = textureDesc(r.texture);
                // Each level halves the size but stays at least 1: a 256x4 texture read at mip 3
                // is 32x1.
                const std::uint32_t w = std::max(1, t.width >> r.mip), h = std::max(1, t.height >> r.mip);
                // Clears one mip level for all faces and layers; a cube map with 2 layers gets 12
                // times mipSize. The caller's memory must be that large and still valid now, as
                // readTexture stored only the pointer.
                std::memset(r.data, 0, mipSize(t.format, w, h) * (t.cubeMap ? 6u : 1u) * t.numLayers);
            }
            recording::s_last = std::move(out);
        }

    private:
        std::uint32_t m_width = 0, m_height = 0;
        // Sized once for every possible handle, so createFrameBuffer can index it directly without
        // growing it.
        std::vector<std::uint16_t> m_fbFirst = std::vector<std::uint16_t>(kMaxHandles, kInvalidHandle);
    };

    // The caller owns the returned object.
    Renderer* createRendererNoop()
    {
        return new RendererNoop();
    }
}
