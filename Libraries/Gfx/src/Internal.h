#pragma once

// Shared between the front end (recording the frame) and the back ends (replaying it).

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "gfx/ShaderBinary.h"
#include "gfx/Video.h"
#include "gfx/gfx.h"

namespace gfx::video
{
    struct VideoPacketView;
}

namespace gfx::detail
{
    constexpr std::uint16_t kMaxHandles = 4096;
    constexpr std::uint8_t kMaxStages = 16;
    constexpr std::uint8_t kMaxStreams = 4;
    constexpr std::uint8_t kMaxAttachments = 9;  // up to eight colour plus depth

    enum class BufferKind : std::uint8_t { Vertex, Index, DynamicVertex, DynamicIndex, Count };

    struct Rect
    {
        std::uint16_t x = 0, y = 0, width = 0, height = 0;
        bool empty() const { return width == 0 || height == 0; }
    };

    struct ViewState
    {
        std::string name;
        Rect rect;
        BackbufferRatio::Enum ratio = BackbufferRatio::Count;  // rect follows the back buffer when set
        Rect scissor;
        std::uint16_t clearFlags = GFX_CLEAR_NONE;
        std::uint32_t clearRgba = 0x000000ff;
        float clearDepth = 1.0f;
        std::uint8_t clearStencil = 0;
        ViewMode::Enum mode = ViewMode::Default;
        FrameBufferHandle frameBuffer;
        float view[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        float proj[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    };

    struct Stream
    {
        BufferKind kind = BufferKind::Vertex;  // Vertex, DynamicVertex, or Count for transient
        std::uint8_t spare = 0;        // named so that whole entries compare bytewise
        std::uint16_t handle = kInvalidHandle;
        std::uint16_t layout = kInvalidHandle;
        std::uint16_t stride = 0;      // bytes per vertex
        std::uint32_t byteOffset = 0;  // start of the stream's first vertex
        std::uint32_t numVertices = 0;
    };
    static_assert(sizeof(Stream) == 16 && offsetof(Stream, handle) == 2 && offsetof(Stream, layout) == 4 &&
                      offsetof(Stream, stride) == 6 && offsetof(Stream, byteOffset) == 8 &&
                      offsetof(Stream, numVertices) == 12 && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__,
                  "streams compare as two little-endian words with no padding");

    // A growing array of plain values whose per-draw appends stay inline; its
    // storage is kept from frame to frame and moves only when it grows.
    template <typename T>
    class PodArray
    {
    public:
        std::size_t size() const { return m_size; }
        std::size_t capacity() const { return m_capacity; }
        const T* data() const { return m_data.get(); }
        T* data() { return m_data.get(); }
        const T& operator[](std::size_t i) const { return m_data[i]; }
        void clear() { m_size = 0; }
        // Out of line: callers' appends stay short.
        [[gnu::noinline]] void reserve(std::size_t n)
        {
            if (n <= m_capacity)
                return;
            std::unique_ptr<T[]> grown(new T[n]);
            if (m_size)
                std::memcpy(grown.get(), m_data.get(), m_size * sizeof(T));
            m_data = std::move(grown);
            m_capacity = n;
        }
        // Adds n values, left unset, and returns where they start.
        T* grow(std::size_t n)
        {
            if (m_capacity - m_size < n)
                reserve(std::max(m_capacity * 2, m_size + n));
            T* at = m_data.get() + m_size;
            m_size += n;
            return at;
        }
        // Adds n values, left unset, when they fit the storage as it is; null otherwise.
        T* growInPlace(std::size_t n)
        {
            if (m_capacity - m_size < n)
                return nullptr;
            T* at = m_data.get() + m_size;
            m_size += n;
            return at;
        }
        // Appends n values and returns where they went.
        T* append(const T* values, std::size_t n)
        {
            T* at = grow(n);
            std::memcpy(at, values, n * sizeof(T));
            return at;
        }
        // Resizes to n values, new ones zero.
        void resize(std::size_t n)
        {
            reserve(n);
            if (n > m_size)
                std::fill(m_data.get() + m_size, m_data.get() + n, T{});
            m_size = n;
        }

    private:
        std::unique_ptr<T[]> m_data;
        std::size_t m_size = 0, m_capacity = 0;
    };
    using FloatArray = PodArray<float>;

    // Set bits of a 16-bit mask, without assuming a popcount instruction.
    inline std::uint32_t bitCount16(std::uint32_t x)
    {
        x = x - ((x >> 1) & 0x5555u);
        x = (x & 0x3333u) + ((x >> 2) & 0x3333u);
        x = (x + (x >> 4)) & 0x0f0fu;
        return (x + (x >> 8)) & 0x1fu;
    }

    struct Binding
    {
        std::uint16_t texture = kInvalidHandle;
        std::uint16_t sampler = kInvalidHandle;
        std::uint32_t flags = UINT32_MAX;
    };
    static_assert(sizeof(Binding) == 8, "bindings compare as 8 bytes with no padding");

    struct UniformRef
    {
        std::uint16_t uniform;
        std::uint16_t num;     // elements in the snapshot
        std::uint32_t offset;  // into Frame::uniformData, in floats
    };

    // One recorded draw or dispatch. Its texture bindings are the set bits of
    // bindingMask, stored in stage order from Frame::bindings[bindingBegin]; its
    // vertex streams those of streamMask, from Frame::streams[streamBegin].
    struct Draw
    {
        std::uint64_t state = 0;
        std::uint32_t stencil = 0;
        std::uint32_t stencilBack = 0;
        std::uint32_t blendFactor = 0;
        ViewId view = 0;
        std::uint16_t program = kInvalidHandle;
        std::uint32_t depth = 0;
        std::uint32_t sequence = 0;
        std::uint32_t streamBegin = 0;
        std::uint32_t numVertices = 0;  // setVertexCount, for draws without streams
        std::uint32_t indexByteOffset = 0;
        std::uint32_t numIndices = 0;
        std::uint32_t instanceOffset = 0;
        std::uint32_t numInstances = 1;
        std::uint32_t transform = 0;  // first matrix in Frame::matrices (0 is identity)
        std::uint32_t uniformBegin = 0;
        std::uint32_t uniformEnd = 0;
        std::uint32_t bindingBegin = 0;
        Rect scissor;
        std::uint16_t indexHandle = kInvalidHandle;
        std::uint16_t instanceStride = 0;
        std::uint16_t numMatrices = 1;
        std::uint16_t bindingMask = 0;
        std::uint8_t streamMask = 0;
        BufferKind indexKind = BufferKind::Count;  // Index, DynamicIndex, or Count for transient
        bool hasIndices = false;
        bool index32 = false;
        bool hasInstanceData = false;

        // The binding of a stage whose mask bit is set.
        const Binding& binding(const std::vector<Binding>& all, std::uint8_t stage) const
        {
            const std::uint32_t below = bindingMask & ((1u << stage) - 1u);
            return all[bindingBegin + bitCount16(below)];
        }
        // The stream of a slot whose mask bit is set.
        const Stream& stream(const std::vector<Stream>& all, std::uint8_t slot) const
        {
            return all[streamBegin + bitCount16(streamMask & ((1u << slot) - 1u))];
        }
    };

    static_assert(sizeof(Draw) <= 104, "draw records stay small: they are copied once per draw");

    struct BlitItem
    {
        ViewId view = 0;
        std::uint16_t dst = kInvalidHandle, src = kInvalidHandle;
        std::uint8_t dstMip = 0, srcMip = 0;
        std::uint16_t dstX = 0, dstY = 0, dstZ = 0, srcX = 0, srcY = 0, srcZ = 0;
        std::uint16_t width = 0, height = 0, depth = 0;
    };

    // An image bound for a compute dispatch.
    struct ImageBinding
    {
        std::uint16_t texture = kInvalidHandle;
        std::uint8_t mip = 0;
        Access::Enum access = Access::Write;
        TextureFormat::Enum format = TextureFormat::Count;  // Count: the texture's own
    };

    // A compute dispatch: the draw record carries program, uniforms and textures.
    struct ComputeItem
    {
        Draw draw;
        ImageBinding images[kMaxStages];
        std::uint16_t imageMask = 0;
        std::uint32_t groups[3] = {1, 1, 1};
    };

    struct ReadRequest
    {
        std::uint16_t texture;
        void* data;
        std::uint8_t mip;
    };

    struct ScreenShotRequest
    {
        std::uint16_t frameBuffer;
        std::string path;
    };

    struct Frame
    {
        std::uint32_t number = 0;
        const ViewState* views = nullptr;  // kMaxViews entries
        std::vector<std::uint8_t> viewUsed;  // 1 touched or drawn, per view
        std::vector<Draw> draws;
        std::vector<Binding> bindings;  // of the draws and dispatches, see Draw
        std::vector<Stream> streams;    // of the draws, see Draw
        std::vector<BlitItem> blits;
        std::vector<ComputeItem> computes;  // per view, run before its draws
        FloatArray matrices;
        PodArray<UniformRef> uniformRefs;
        FloatArray uniformData;
        // Transient storage, the whole limit reserved and left unset: only the
        // bytes a frame uses are ever written.
        PodArray<std::uint8_t> transientVb;
        std::uint32_t transientVbUsed = 0;
        PodArray<std::uint8_t> transientIb;
        std::uint32_t transientIbUsed = 0;
        std::vector<ReadRequest> reads;
        std::vector<ScreenShotRequest> screenShots;
        std::uint16_t viewOrder[kMaxViews];
        std::uint32_t width = 0, height = 0;

        void reset();
    };

    struct TextureDesc
    {
        std::uint16_t width = 0, height = 0, depth = 1, numLayers = 1;
        std::uint8_t numMips = 1;
        bool cubeMap = false;
        TextureFormat::Enum format = TextureFormat::Unknown;
        std::uint64_t flags = 0;
    };

    struct UniformDesc
    {
        std::string name;
        UniformType::Enum type = UniformType::Vec4;
        std::uint16_t num = 1;
    };

    // A uniform a linked program uses, as the back end found it.
    struct ProgramUniform
    {
        std::string name;
        UniformType::Enum type;
        std::uint16_t num;
    };

    // Layout of a format: bits per pixel, block size, and whether it is depth or compressed.
    struct FormatInfo
    {
        std::uint8_t bitsPerPixel;
        std::uint8_t blockWidth;
        std::uint8_t blockHeight;
        std::uint8_t blockSize;
        bool compressed;
        bool depth;
        bool stencil;
    };
    const FormatInfo& formatInfo(TextureFormat::Enum format);
    std::uint32_t mipSize(TextureFormat::Enum format, std::uint32_t width, std::uint32_t height);

    class Renderer
    {
    public:
        virtual ~Renderer() = default;
        virtual RendererType::Enum type() const = 0;
        virtual const char* name() const = 0;
        virtual bool init(const Init& init, Caps& caps) = 0;
        virtual void shutdown() = 0;
        virtual void reset(std::uint32_t width, std::uint32_t height, std::uint32_t flags) = 0;

        virtual void createVertexLayout(std::uint16_t idx, const VertexLayout& layout) = 0;
        virtual void destroyVertexLayout(std::uint16_t idx) = 0;
        virtual void createBuffer(BufferKind kind, std::uint16_t idx, const void* data, std::uint32_t size,
                                  std::uint16_t flags) = 0;
        virtual void updateBuffer(BufferKind kind, std::uint16_t idx, std::uint32_t offset, const void* data,
                                  std::uint32_t size) = 0;
        virtual void destroyBuffer(BufferKind kind, std::uint16_t idx) = 0;

        virtual bool createShader(std::uint16_t idx, const ShaderBinary& binary) = 0;
        virtual void destroyShader(std::uint16_t idx) = 0;
        // Links; fills the uniforms the program uses (predefined ones left out).
        virtual bool createProgram(std::uint16_t idx, std::uint16_t vsh, std::uint16_t fsh,
                                   std::vector<ProgramUniform>& uniforms) = 0;
        // The front end tells which uniform handle each of the program's uniforms got.
        // Links a compute program from one compute stage.
        virtual bool createComputeProgram(std::uint16_t idx, std::uint16_t csh, std::vector<ProgramUniform>& uniforms)
        {
            return false;
        }
        virtual void setProgramUniforms(std::uint16_t idx, const std::vector<std::uint16_t>& handles) = 0;
        virtual void destroyProgram(std::uint16_t idx) = 0;
        virtual void createUniform(std::uint16_t idx, const UniformDesc& desc) = 0;
        virtual void destroyUniform(std::uint16_t idx) = 0;

        // Data holds, per layer, per side, per mip, tightly packed images (may stop early).
        virtual bool createTexture(std::uint16_t idx, const TextureDesc& desc, const void* data, std::uint32_t size) = 0;
        virtual void updateTexture(std::uint16_t idx, std::uint16_t layer, std::uint8_t side, std::uint8_t mip,
                                   const Rect& rect, const void* data, std::uint32_t pitch) = 0;
        virtual void destroyTexture(std::uint16_t idx) = 0;
        // Textures and bytes of storage kept for reuse.
        virtual void texturePoolUsage(std::uint32_t& count, std::uint64_t& bytes) const
        {
            count = 0;
            bytes = 0;
        }
        // Starts the decoder of a video texture just created; without one its updates do nothing.
        virtual void createVideoDecoder(std::uint16_t idx, const VideoTextureHeader& header) {}
        virtual void updateVideo(std::uint16_t idx, const video::VideoPacketView& packet) {}
        virtual bool hasVideoDecoder(std::uint16_t idx) const { return false; }
        virtual bool createFrameBuffer(std::uint16_t idx, std::uint8_t num, const Attachment* attachments) = 0;
        virtual void destroyFrameBuffer(std::uint16_t idx) = 0;

        // Replays the frame. Uniform and texture descriptors come from the front end's tables.
        virtual void submit(Frame& frame, Stats& stats) = 0;
        // Returns once the device has done all work submitted so far.
        virtual void finish() {}
    };

    Renderer* createRendererGL();
    Renderer* createRendererNoop();

    // Front-end tables the back ends read while replaying.
    const UniformDesc& uniformDesc(std::uint16_t idx);
    const TextureDesc& textureDesc(std::uint16_t idx);
    const VertexLayout& vertexLayout(std::uint16_t idx);
    CallbackI* callback();
    void trace(const char* format, ...);
}
