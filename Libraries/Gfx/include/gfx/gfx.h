#pragma once

// Norva's renderer layer: views, buffers, shaders, uniforms, textures and frame
// buffers over OpenGL 4.5 core, single-threaded. Calls between two frame()s only
// record work; frame() replays the views in id order on the calling thread.
//
// Conventions (as with Direct3D): clip depth 0..1, top-left origin for the back
// buffer, render targets, view rectangles and scissors; texture row 0 is the top.
// See gfx/Predefined.h for the uniforms and attribute names the layer fills.

#include <cstdarg>
#include <cstdint>

#include "gfx/Constants.h"

namespace gfx
{
    constexpr std::uint16_t kInvalidHandle = 0xFFFF;
    using ViewId = std::uint16_t;
    constexpr ViewId kMaxViews = 2048;

#define GFX_HANDLE(Name)                                                                 \
    struct Name                                                                          \
    {                                                                                    \
        std::uint16_t idx = kInvalidHandle;                                              \
        friend bool operator==(Name a, Name b) { return a.idx == b.idx; }                \
    };                                                                                   \
    inline bool isValid(Name h) { return h.idx != kInvalidHandle; }

    GFX_HANDLE(DynamicIndexBufferHandle)
    GFX_HANDLE(DynamicVertexBufferHandle)
    GFX_HANDLE(FrameBufferHandle)
    GFX_HANDLE(IndexBufferHandle)
    GFX_HANDLE(ProgramHandle)
    GFX_HANDLE(ShaderHandle)
    GFX_HANDLE(TextureHandle)
    GFX_HANDLE(UniformHandle)
    GFX_HANDLE(VertexBufferHandle)
    GFX_HANDLE(VertexLayoutHandle)
#undef GFX_HANDLE

// Brace initialiser of any invalid handle: `gfx::TextureHandle t = GFX_INVALID_HANDLE;`.
#define GFX_INVALID_HANDLE {gfx::kInvalidHandle}

    struct RendererType
    {
        enum Enum
        {
            Noop,        // no GPU: records every frame (gfx/Recording.h)
            Direct3D11,  // accepted and served by OpenGL
            OpenGL,
            Count        // the best available: OpenGL
        };
    };

    struct TextureFormat
    {
        enum Enum
        {
            BC1, BC2, BC3, BC4, BC5, BC6H, BC7,
            ETC1, ETC2, ETC2A, ETC2A1, EACR11, EACR11S, EACRG11, EACRG11S,
            PTC12, PTC14, PTC12A, PTC14A, PTC22, PTC24, ATC, ATCE, ATCI,
            ASTC4x4, ASTC5x4, ASTC5x5, ASTC6x5, ASTC6x6, ASTC8x5, ASTC8x6, ASTC8x8,
            ASTC10x5, ASTC10x6, ASTC10x8, ASTC10x10, ASTC12x10, ASTC12x12,
            Unknown,  // 38
            R1, A8, R8, R8I, R8U, R8S, R16, R16I, R16U, R16F, R16S, R32I, R32U, R32F,
            RG8, RG8I, RG8U, RG8S, RG16, RG16I, RG16U, RG16F, RG16S, RG32I, RG32U, RG32F,
            RGB8, RGB8I, RGB8U, RGB8S, RGB9E5F,
            BGRA8,    // 70
            RGBA8,    // 71
            RGBA8I, RGBA8U, RGBA8S,
            RGBA16, RGBA16I, RGBA16U, RGBA16F, RGBA16S, RGBA32I, RGBA32U, RGBA32F,
            B5G6R5, R5G6B5, BGRA4, RGBA4, BGR5A1, RGB5A1, RGB10A2, RG11B10F,
            UnknownDepth,  // 91
            D16, D24, D24S8, D32, D16F, D24F, D32F, D0S8,
            Count
        };
    };

    struct UniformType
    {
        enum Enum { Sampler, End, Vec4, Mat3, Mat4, Count };
    };

    struct BackbufferRatio
    {
        enum Enum { Equal, Half, Quarter, Eighth, Sixteenth, Double, Count };
    };

    struct ViewMode
    {
        enum Enum { Default, Sequential, DepthAscending, DepthDescending, Count };
    };

    struct Attrib
    {
        enum Enum
        {
            Position, Normal, Tangent, Bitangent, Color0, Color1, Color2, Color3,
            Indices, Weight, TexCoord0, TexCoord1, TexCoord2, TexCoord3,
            TexCoord4, TexCoord5, TexCoord6, TexCoord7, Count
        };
    };

    struct AttribType
    {
        enum Enum { Uint8, Uint10, Int16, Half, Float, Count };
    };

    struct Access
    {
        enum Enum { Read, Write, ReadWrite, Count };
    };

    struct Fatal
    {
        enum Enum { DebugCheck, InvalidShader, UnableToInitialize, UnableToCreateTexture, DeviceLost, Count };
    };

    // Diagnostics and screenshots. Every call comes on the thread that calls frame().
    struct CallbackI
    {
        virtual ~CallbackI() = default;
        virtual void fatal(const char* filePath, std::uint16_t line, Fatal::Enum code, const char* str) = 0;
        virtual void traceVargs(const char* filePath, std::uint16_t line, const char* format, va_list argList) = 0;
        virtual void profilerBegin(const char* name, std::uint32_t abgr, const char* filePath, std::uint16_t line) = 0;
        virtual void profilerBeginLiteral(const char* name, std::uint32_t abgr, const char* filePath, std::uint16_t line) = 0;
        virtual void profilerEnd() = 0;
        virtual std::uint32_t cacheReadSize(std::uint64_t id) = 0;
        virtual bool cacheRead(std::uint64_t id, void* data, std::uint32_t size) = 0;
        virtual void cacheWrite(std::uint64_t id, const void* data, std::uint32_t size) = 0;
        // Pixels are BGRA8, rows `pitch` bytes apart; yflip true means row 0 is the bottom.
        virtual void screenShot(const char* filePath, std::uint32_t width, std::uint32_t height, std::uint32_t pitch,
                                TextureFormat::Enum format, const void* data, std::uint32_t size, bool yflip) = 0;
        virtual void captureBegin(std::uint32_t width, std::uint32_t height, std::uint32_t pitch,
                                  TextureFormat::Enum format, bool yflip) = 0;
        virtual void captureEnd() = 0;
        virtual void captureFrame(const void* data, std::uint32_t size) = 0;
    };

    struct PlatformData
    {
        void* ndt = nullptr;          // unused on this platform
        void* nwh = nullptr;          // SDL_Window* (created with SDL_WINDOW_OPENGL) or its native handle; null: headless
        void* context = nullptr;      // SDL_GLContext to use; null: the layer makes its own
        void* backBuffer = nullptr;
        void* backBufferDS = nullptr;
    };

    struct Resolution
    {
        TextureFormat::Enum format = TextureFormat::RGBA8;
        std::uint32_t width = 1280;
        std::uint32_t height = 720;
        std::uint32_t reset = GFX_RESET_NONE;
        std::uint8_t numBackBuffers = 2;
        std::uint8_t maxFrameLatency = 0;
    };

    struct Init
    {
        RendererType::Enum type = RendererType::Count;
        std::uint16_t vendorId = 0;
        std::uint16_t deviceId = 0;
        std::uint64_t capabilities = ~std::uint64_t(0);
        bool debug = false;
        bool profile = false;
        bool fallback = true;
        bool videoDecode = false;  // probe for video decoding (GFX_CAPS_VIDEO_DECODE); without it no video decodes
        PlatformData platformData;
        Resolution resolution;
        struct Limits
        {
            std::uint16_t maxEncoders = 1;
            std::uint32_t minResourceCbSize = 64 << 10;
            std::uint32_t transientVbSize = 6 << 20;  // bytes of transient vertices per frame
            std::uint32_t transientIbSize = 2 << 20;  // bytes of transient indices per frame
        } limits;
        // Storage of textures created without data is kept after they are destroyed and
        // handed, cleared to zero, to the next creation with the same description.
        struct TexturePool
        {
            std::uint64_t maxBytes = 512ull << 20;  // kept storage; the oldest goes first past it (0: no pool)
            std::uint32_t maxIdleFrames = 300;      // frames a kept texture waits before it is freed
        } texturePool;
        CallbackI* callback = nullptr;
    };

    // A block of bytes handed to the layer. alloc/copy blocks are freed by the layer
    // once used; makeRef blocks call their release function once the layer is done
    // (the layer copies what it needs at once, so the bytes may go right after the call).
    struct Memory
    {
        std::uint8_t* data = nullptr;
        std::uint32_t size = 0;
    };
    using ReleaseFn = void (*)(void* ptr, void* userData);
    const Memory* alloc(std::uint32_t size);
    const Memory* copy(const void* data, std::uint32_t size);
    const Memory* makeRef(const void* data, std::uint32_t size, ReleaseFn releaseFn = nullptr, void* userData = nullptr);

    class VertexLayout
    {
    public:
        VertexLayout& begin(RendererType::Enum renderer = RendererType::Noop);
        void end();
        VertexLayout& add(Attrib::Enum attrib, std::uint8_t num, AttribType::Enum type, bool normalized = false,
                          bool asInt = false);
        VertexLayout& skip(std::uint8_t num);
        void decode(Attrib::Enum attrib, std::uint8_t& num, AttribType::Enum& type, bool& normalized, bool& asInt) const;
        bool has(Attrib::Enum attrib) const { return m_attributes[attrib] != 0xFFFF; }
        std::uint16_t getOffset(Attrib::Enum attrib) const { return m_offset[attrib]; }
        std::uint16_t getStride() const { return m_stride; }
        std::uint32_t getSize(std::uint32_t num) const { return num * m_stride; }
        std::uint32_t getHash() const { return m_hash; }

    private:
        std::uint32_t m_hash = 0;
        std::uint16_t m_stride = 0;
        std::uint16_t m_offset[Attrib::Count] = {};
        std::uint16_t m_attributes[Attrib::Count] = {};  // packed num/type/flags, 0xFFFF unused
    };

    struct TransientVertexBuffer
    {
        std::uint8_t* data = nullptr;
        std::uint32_t size = 0;
        std::uint32_t startVertex = 0;
        std::uint16_t stride = 0;
        VertexBufferHandle handle;
        VertexLayoutHandle layoutHandle;
        std::uint32_t offset = 0;  // byte offset inside the frame's transient vertex space
        std::uint32_t frame = 0;   // frame the space belongs to
        VertexLayout layout;
    };

    struct TransientIndexBuffer
    {
        std::uint8_t* data = nullptr;
        std::uint32_t size = 0;
        std::uint32_t startIndex = 0;
        IndexBufferHandle handle;
        bool isIndex16 = true;
        std::uint32_t offset = 0;
        std::uint32_t frame = 0;
    };

    struct InstanceDataBuffer
    {
        std::uint8_t* data = nullptr;
        std::uint32_t size = 0;
        std::uint32_t offset = 0;
        std::uint32_t num = 0;
        std::uint16_t stride = 0;
        std::uint32_t frame = 0;
    };

    struct TextureInfo
    {
        TextureFormat::Enum format = TextureFormat::Unknown;
        std::uint32_t storageSize = 0;
        std::uint16_t width = 0;
        std::uint16_t height = 0;
        std::uint16_t depth = 0;
        std::uint16_t numLayers = 0;
        std::uint8_t numMips = 0;
        std::uint8_t bitsPerPixel = 0;
        bool cubeMap = false;
    };

    struct UniformInfo
    {
        char name[256] = {};
        UniformType::Enum type = UniformType::Vec4;
        std::uint16_t num = 0;
    };

    struct Attachment
    {
        void init(TextureHandle h, Access::Enum a = Access::Write, std::uint16_t l = 0, std::uint16_t n = 1,
                  std::uint16_t m = 0, std::uint8_t r = GFX_RESOLVE_AUTO_GEN_MIPS)
        {
            access = a; handle = h; mip = m; layer = l; numLayers = n; resolve = r;
        }
        Access::Enum access = Access::Write;
        TextureHandle handle;
        std::uint16_t mip = 0;
        std::uint16_t layer = 0;  // cube face for cube textures (0 +X, 1 -X, 2 +Y, 3 -Y, 4 +Z, 5 -Z)
        std::uint16_t numLayers = 1;
        std::uint8_t resolve = GFX_RESOLVE_AUTO_GEN_MIPS;
    };

    struct Caps
    {
        RendererType::Enum rendererType = RendererType::Noop;
        std::uint64_t supported = 0;  // GFX_CAPS_*
        std::uint16_t vendorId = 0;
        std::uint16_t deviceId = 0;
        bool homogeneousDepth = false;
        bool originBottomLeft = false;
        std::uint8_t numGPUs = 1;
        // The device's vendor, renderer and driver version as the driver names them ("" when unknown).
        char driver[256] = {};
        struct Limits
        {
            std::uint32_t maxDrawCalls = 0;
            std::uint32_t maxBlits = 0;
            std::uint32_t maxTextureSize = 0;
            std::uint32_t maxTextureLayers = 0;
            std::uint32_t maxViews = 0;
            std::uint32_t maxFrameBuffers = 0;
            std::uint32_t maxFBAttachments = 0;
            std::uint32_t maxPrograms = 0;
            std::uint32_t maxShaders = 0;
            std::uint32_t maxTextures = 0;
            std::uint32_t maxTextureSamplers = 0;
            std::uint32_t maxVertexLayouts = 0;
            std::uint32_t maxVertexStreams = 0;
            std::uint32_t maxIndexBuffers = 0;
            std::uint32_t maxVertexBuffers = 0;
            std::uint32_t maxUniforms = 0;
            std::uint32_t transientVbSize = 0;
            std::uint32_t transientIbSize = 0;
        } limits;
        std::uint32_t formats[TextureFormat::Count] = {};  // GFX_CAPS_FORMAT_* per format
        // Per codec (0 H.264, 1 H.265, 2 AV1): 0x1 8-bit, 0x2 10-bit, 0x4 12-bit, 0x8 4:2:0, 0x10 4:2:2, 0x20 4:4:4.
        std::uint32_t videoCodecs[3] = {};
    };

    struct ViewStats
    {
        char name[256] = {};
        ViewId view = 0;
        std::int64_t cpuTimeBegin = 0;
        std::int64_t cpuTimeEnd = 0;
        std::int64_t gpuTimeBegin = 0;
        std::int64_t gpuTimeEnd = 0;
    };

    struct Stats
    {
        std::int64_t cpuTimeFrame = 0;   // between the last two frame() calls
        std::int64_t cpuTimeBegin = 0;   // replay of the last frame
        std::int64_t cpuTimeEnd = 0;
        std::int64_t cpuTimerFreq = 1000000000;
        std::int64_t cpuThreadTimeReplay = 0;  // the calling thread's own CPU time in that replay (ns)
        std::int64_t gpuTimeBegin = 0;   // GPU time of a recent frame (timer queries)
        std::int64_t gpuTimeEnd = 0;
        std::int64_t gpuTimerFreq = 1000000000;
        std::int64_t waitRender = 0;
        std::int64_t waitSubmit = 0;
        std::uint32_t numDraw = 0;
        std::uint32_t numCompute = 0;
        std::uint32_t numBlit = 0;
        std::uint32_t maxGpuLatency = 0;
        std::uint16_t numDynamicIndexBuffers = 0;
        std::uint16_t numDynamicVertexBuffers = 0;
        std::uint16_t numFrameBuffers = 0;
        std::uint16_t numIndexBuffers = 0;
        std::uint16_t numPrograms = 0;
        std::uint16_t numShaders = 0;
        std::uint16_t numTextures = 0;
        std::uint16_t numUniforms = 0;
        std::uint16_t numVertexBuffers = 0;
        std::uint16_t numVertexLayouts = 0;
        std::int64_t textureMemoryUsed = 0;
        std::int64_t rtMemoryUsed = 0;
        std::int64_t texturePoolMemory = 0;  // storage kept for reuse (Init::texturePool)
        std::uint32_t numPooledTextures = 0;
        std::int32_t transientVbUsed = 0;
        std::int32_t transientIbUsed = 0;
        std::uint32_t numPrims[5] = {};  // triangles, triangle strips, lines, line strips, points
        std::int64_t gpuMemoryMax = 0;
        std::int64_t gpuMemoryUsed = 0;
        std::uint16_t width = 0;
        std::uint16_t height = 0;
        std::uint16_t textWidth = 0;
        std::uint16_t textHeight = 0;
        std::uint16_t numViews = 0;
        ViewStats* viewStats = nullptr;
        // With change tracking: whether the last frame recorded other work than the frame before it, or its work
        // read contents that changed since (true without tracking).
        bool frameChanged = true;
        // Views whose replay the last frame left out (their view group was reused).
        std::uint16_t numReusedViews = 0;
    };

    // ---- Start-up and frames
    std::uint8_t getSupportedRenderers(std::uint8_t max = 0, RendererType::Enum* list = nullptr);
    const char* getRendererName(RendererType::Enum type);
    RendererType::Enum getRendererType();
    bool init(const Init& init = {});
    void shutdown();
    // Rendering is always done by frame() on the calling thread; kept for callers that pump it.
    enum class RenderFrame { NoContext, Render, Timeout, Exiting };
    RenderFrame renderFrame(std::int32_t msecs = -1);
    void reset(std::uint32_t width, std::uint32_t height, std::uint32_t flags = GFX_RESET_NONE,
               TextureFormat::Enum format = TextureFormat::Count);
    // Replays the frame's views and presents; returns the number of the frame just finished.
    std::uint32_t frame(bool capture = false);
    // Waits until the device has done the work of every frame replayed so far.
    void finish();
    // Change tracking (off by default): each frame compares the work it recorded, and the contents of what that
    // work reads, with the frame before (Stats::frameChanged), and view groups may be reused.
    void setChangeTracking(bool enabled);
    // Views [first, first + num) form a group (it replaces the groups it overlaps; num 0 removes the one starting
    // at first). With change tracking, a frame that records for the group the work it recorded at its last
    // replay, over contents as they were then, while its targets still hold what it left, leaves the group out
    // of the replay: the targets keep their picture.
    void setViewGroup(ViewId first, std::uint16_t num);
    // Whether the last frame left the view's replay out (its group was reused).
    bool isViewReused(ViewId id);
    const Caps* getCaps();
    const Stats* getStats();
    void setDebug(std::uint32_t debug);
    void dbgTextClear(std::uint8_t attr = 0, bool small = false);
    void dbgTextPrintf(std::uint16_t x, std::uint16_t y, std::uint8_t attr, const char* format, ...);

    // ---- Buffers
    VertexLayoutHandle createVertexLayout(const VertexLayout& layout);
    void destroy(VertexLayoutHandle handle);
    VertexBufferHandle createVertexBuffer(const Memory* mem, const VertexLayout& layout, std::uint16_t flags = GFX_BUFFER_NONE);
    void setName(VertexBufferHandle handle, const char* name, std::int32_t len = -1);
    void destroy(VertexBufferHandle handle);
    IndexBufferHandle createIndexBuffer(const Memory* mem, std::uint16_t flags = GFX_BUFFER_NONE);
    void destroy(IndexBufferHandle handle);
    DynamicVertexBufferHandle createDynamicVertexBuffer(std::uint32_t num, const VertexLayout& layout,
                                                        std::uint16_t flags = GFX_BUFFER_NONE);
    DynamicVertexBufferHandle createDynamicVertexBuffer(const Memory* mem, const VertexLayout& layout,
                                                        std::uint16_t flags = GFX_BUFFER_NONE);
    void update(DynamicVertexBufferHandle handle, std::uint32_t startVertex, const Memory* mem);
    void destroy(DynamicVertexBufferHandle handle);
    DynamicIndexBufferHandle createDynamicIndexBuffer(std::uint32_t num, std::uint16_t flags = GFX_BUFFER_NONE);
    DynamicIndexBufferHandle createDynamicIndexBuffer(const Memory* mem, std::uint16_t flags = GFX_BUFFER_NONE);
    void update(DynamicIndexBufferHandle handle, std::uint32_t startIndex, const Memory* mem);
    void destroy(DynamicIndexBufferHandle handle);

    std::uint32_t getAvailTransientVertexBuffer(std::uint32_t num, const VertexLayout& layout);
    std::uint32_t getAvailTransientIndexBuffer(std::uint32_t num, bool index32 = false);
    std::uint32_t getAvailInstanceDataBuffer(std::uint32_t num, std::uint16_t stride);
    // A request the frame's space cannot hold is refused: the buffer comes back with null data and size 0.
    void allocTransientVertexBuffer(TransientVertexBuffer* tvb, std::uint32_t num, const VertexLayout& layout);
    void allocTransientIndexBuffer(TransientIndexBuffer* tib, std::uint32_t num, bool index32 = false);
    bool allocTransientBuffers(TransientVertexBuffer* tvb, const VertexLayout& layout, std::uint32_t numVertices,
                               TransientIndexBuffer* tib, std::uint32_t numIndices, bool index32 = false);
    void allocInstanceDataBuffer(InstanceDataBuffer* idb, std::uint32_t num, std::uint16_t stride);

    // ---- Shaders and programs
    // Reads the shader compiler's stage format (gfx/ShaderBinary.h); invalid on bad data.
    ShaderHandle createShader(const Memory* mem);
    std::uint16_t getShaderUniforms(ShaderHandle handle, UniformHandle* uniforms = nullptr, std::uint16_t max = 0);
    void setName(ShaderHandle handle, const char* name, std::int32_t len = -1);
    void destroy(ShaderHandle handle);
    ProgramHandle createProgram(ShaderHandle vsh, ShaderHandle fsh, bool destroyShaders = false);
    // A compute program from a compute stage; invalid for other stages.
    ProgramHandle createProgram(ShaderHandle csh, bool destroyShader = false);
    void destroy(ProgramHandle handle);

    // ---- Uniforms: the same name gives the same handle (reference counted).
    UniformHandle createUniform(const char* name, UniformType::Enum type, std::uint16_t num = 1);
    void getUniformInfo(UniformHandle handle, UniformInfo& info);
    void destroy(UniformHandle handle);

    // ---- Textures
    bool isTextureValid(std::uint16_t depth, bool cubeMap, std::uint16_t numLayers, TextureFormat::Enum format,
                        std::uint64_t flags);
    void calcTextureSize(TextureInfo& info, std::uint16_t width, std::uint16_t height, std::uint16_t depth,
                         bool cubeMap, bool hasMips, std::uint16_t numLayers, TextureFormat::Enum format);
    // From a DDS file in memory (BC1-BC7, BGRA8, RGBA8, RGBA16, RGBA16F, RG32F, RGBA32F; 2D and
    // cube); skip is not applied, truncated or foreign files give an invalid handle.
    TextureHandle createTexture(const Memory* mem, std::uint64_t flags = GFX_TEXTURE_NONE | GFX_SAMPLER_NONE,
                                std::uint8_t skip = 0, TextureInfo* info = nullptr);
    // Made without data, a texture reads as zero until written (kept storage too).
    TextureHandle createTexture2D(std::uint16_t width, std::uint16_t height, bool hasMips, std::uint16_t numLayers,
                                  TextureFormat::Enum format, std::uint64_t flags = GFX_TEXTURE_NONE | GFX_SAMPLER_NONE,
                                  const Memory* mem = nullptr);
    TextureHandle createTexture2D(BackbufferRatio::Enum ratio, bool hasMips, std::uint16_t numLayers,
                                  TextureFormat::Enum format, std::uint64_t flags = GFX_TEXTURE_NONE | GFX_SAMPLER_NONE);
    TextureHandle createTextureCube(std::uint16_t size, bool hasMips, std::uint16_t numLayers,
                                    TextureFormat::Enum format, std::uint64_t flags = GFX_TEXTURE_NONE | GFX_SAMPLER_NONE,
                                    const Memory* mem = nullptr);
    // pitch UINT16_MAX means tightly packed rows.
    void updateTexture2D(TextureHandle handle, std::uint16_t layer, std::uint8_t mip, std::uint16_t x, std::uint16_t y,
                         std::uint16_t width, std::uint16_t height, const Memory* mem, std::uint16_t pitch = UINT16_MAX);
    void updateTextureCube(TextureHandle handle, std::uint16_t layer, std::uint8_t side, std::uint8_t mip,
                           std::uint16_t x, std::uint16_t y, std::uint16_t width, std::uint16_t height,
                           const Memory* mem, std::uint16_t pitch = UINT16_MAX);
    // Copies the texture (GFX_TEXTURE_READ_BACK or a render target) into data at the end of the
    // next frame's replay; returns the number frame() returns when data holds the pixels.
    std::uint32_t readTexture(TextureHandle handle, void* data, std::uint8_t mip = 0);
    void setName(TextureHandle handle, const char* name, std::int32_t len = -1);
    void* getDirectAccessPtr(TextureHandle handle);
    void destroy(TextureHandle handle);

    // ---- Frame buffers
    FrameBufferHandle createFrameBuffer(std::uint16_t width, std::uint16_t height, TextureFormat::Enum format,
                                        std::uint64_t textureFlags = GFX_SAMPLER_U_CLAMP | GFX_SAMPLER_V_CLAMP);
    FrameBufferHandle createFrameBuffer(BackbufferRatio::Enum ratio, TextureFormat::Enum format,
                                        std::uint64_t textureFlags = GFX_SAMPLER_U_CLAMP | GFX_SAMPLER_V_CLAMP);
    FrameBufferHandle createFrameBuffer(std::uint8_t num, const TextureHandle* handles, bool destroyTextures = false);
    FrameBufferHandle createFrameBuffer(std::uint8_t num, const Attachment* attachment, bool destroyTextures = false);
    TextureHandle getTexture(FrameBufferHandle handle, std::uint8_t attachment = 0);
    void setName(FrameBufferHandle handle, const char* name, std::int32_t len = -1);
    void destroy(FrameBufferHandle handle);

    // ---- Views (settings persist across frames)
    void setViewName(ViewId id, const char* name, std::int32_t len = -1);
    void setViewRect(ViewId id, std::uint16_t x, std::uint16_t y, std::uint16_t width, std::uint16_t height);
    void setViewRect(ViewId id, std::uint16_t x, std::uint16_t y, BackbufferRatio::Enum ratio);
    void setViewScissor(ViewId id, std::uint16_t x = 0, std::uint16_t y = 0, std::uint16_t width = 0,
                        std::uint16_t height = 0);
    void setViewClear(ViewId id, std::uint16_t flags, std::uint32_t rgba = 0x000000ff, float depth = 1.0f,
                      std::uint8_t stencil = 0);
    void setViewMode(ViewId id, ViewMode::Enum mode = ViewMode::Default);
    void setViewFrameBuffer(ViewId id, FrameBufferHandle handle);
    void setViewTransform(ViewId id, const void* view, const void* proj);
    void setViewOrder(ViewId id = 0, std::uint16_t num = kMaxViews, const ViewId* remap = nullptr);
    void resetView(ViewId id);

    // ---- Draw state (cleared by submit/discard per the discard flags)
    void setMarker(const char* name, std::int32_t len = -1);
    void setState(std::uint64_t state, std::uint32_t rgba = 0);
    void setStencil(std::uint32_t fstencil, std::uint32_t bstencil = GFX_STENCIL_NONE);
    std::uint16_t setScissor(std::uint16_t x, std::uint16_t y, std::uint16_t width, std::uint16_t height);
    void setScissor(std::uint16_t cache = UINT16_MAX);
    std::uint32_t setTransform(const void* mtx, std::uint16_t num = 1);
    void setTransform(std::uint32_t cache, std::uint16_t num = 1);
    std::uint32_t allocTransform(struct Transform* transform, std::uint16_t num);
    void setUniform(UniformHandle handle, const void* value, std::uint16_t num = 1);
    void setIndexBuffer(IndexBufferHandle handle);
    void setIndexBuffer(IndexBufferHandle handle, std::uint32_t firstIndex, std::uint32_t numIndices);
    void setIndexBuffer(DynamicIndexBufferHandle handle);
    void setIndexBuffer(DynamicIndexBufferHandle handle, std::uint32_t firstIndex, std::uint32_t numIndices);
    void setIndexBuffer(const TransientIndexBuffer* tib);
    void setIndexBuffer(const TransientIndexBuffer* tib, std::uint32_t firstIndex, std::uint32_t numIndices);
    void setVertexBuffer(std::uint8_t stream, VertexBufferHandle handle);
    void setVertexBuffer(std::uint8_t stream, VertexBufferHandle handle, std::uint32_t startVertex,
                         std::uint32_t numVertices);
    void setVertexBuffer(std::uint8_t stream, DynamicVertexBufferHandle handle);
    void setVertexBuffer(std::uint8_t stream, DynamicVertexBufferHandle handle, std::uint32_t startVertex,
                         std::uint32_t numVertices);
    void setVertexBuffer(std::uint8_t stream, const TransientVertexBuffer* tvb);
    void setVertexBuffer(std::uint8_t stream, const TransientVertexBuffer* tvb, std::uint32_t startVertex,
                         std::uint32_t numVertices);
    void setVertexCount(std::uint32_t numVertices);
    void setInstanceDataBuffer(const InstanceDataBuffer* idb);
    void setInstanceDataBuffer(const InstanceDataBuffer* idb, std::uint32_t start, std::uint32_t num);
    void setInstanceCount(std::uint32_t numInstances);
    // flags UINT32_MAX keeps the texture's own sampler flags.
    void setTexture(std::uint8_t stage, UniformHandle sampler, TextureHandle handle, std::uint32_t flags = UINT32_MAX);
    void touch(ViewId id);
    // Binds mip of a texture as image `stage` of the next dispatch; format Count keeps the texture's.
    void setImage(std::uint8_t stage, TextureHandle handle, std::uint8_t mip, Access::Enum access,
                  TextureFormat::Enum format = TextureFormat::Count);
    // Runs the compute program over numX x numY x numZ work groups with the textures, images and
    // uniforms set; a view's dispatches run after its clear and before its draws, in order.
    void dispatch(ViewId id, ProgramHandle program, std::uint32_t numX = 1, std::uint32_t numY = 1,
                  std::uint32_t numZ = 1, std::uint8_t flags = GFX_DISCARD_ALL);
    // An invalid program discards the draw. State the flags keep (GFX_DISCARD_NONE:
    // all) serves the next submit as set; values, bindings and streams equal to the
    // last draw's cost a compare when set again, and none when kept.
    void submit(ViewId id, ProgramHandle program, std::uint32_t depth = 0, std::uint8_t flags = GFX_DISCARD_ALL);
    // The same draw into each of the views (ids past the last view skipped), recorded
    // once: what a submit per view with GFX_DISCARD_NONE, then flags on the last, records.
    void submit(const ViewId* views, std::uint16_t numViews, ProgramHandle program, std::uint32_t depth = 0,
                std::uint8_t flags = GFX_DISCARD_ALL);
    // One draw of a run: its model matrix (16 floats; null keeps the matrix set) and
    // its views, bit b of viewMask for view firstView + b (views past the last skipped).
    struct RunDraw
    {
        const float* model = nullptr;
        std::uint32_t viewMask = 0;
    };
    // Draws that share all the state set and differ only by matrix and views, recorded
    // in one call: what setTransform(model) then submit(its views, program, depth,
    // GFX_DISCARD_NONE) record for each draw in order (a draw with no view that exists
    // sets and records nothing), then flags discard.
    void submitRun(ViewId firstView, const RunDraw* draws, std::uint32_t count, ProgramHandle program,
                   std::uint32_t depth = 0, std::uint8_t flags = GFX_DISCARD_ALL);
    void discard(std::uint8_t flags = GFX_DISCARD_ALL);
    // Copies a region between textures before the view's draws, in the view's order.
    void blit(ViewId id, TextureHandle dst, std::uint16_t dstX, std::uint16_t dstY, TextureHandle src,
              std::uint16_t srcX = 0, std::uint16_t srcY = 0, std::uint16_t width = UINT16_MAX,
              std::uint16_t height = UINT16_MAX);
    void blit(ViewId id, TextureHandle dst, std::uint8_t dstMip, std::uint16_t dstX, std::uint16_t dstY,
              std::uint16_t dstZ, TextureHandle src, std::uint8_t srcMip = 0, std::uint16_t srcX = 0,
              std::uint16_t srcY = 0, std::uint16_t srcZ = 0, std::uint16_t width = UINT16_MAX,
              std::uint16_t height = UINT16_MAX, std::uint16_t depth = UINT16_MAX);

    // The back buffer (invalid handle) or a frame buffer's first colour attachment goes to the
    // callback's screenShot at the end of the next frame().
    void requestScreenShot(FrameBufferHandle handle, const char* filePath);

    struct Transform
    {
        float* data = nullptr;
        std::uint16_t num = 0;
    };
}
