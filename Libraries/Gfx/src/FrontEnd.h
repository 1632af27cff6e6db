#pragma once

// The front end's state shared by its source files: handle tables, records of the
// live objects and the frame being recorded.

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "BuiltinShaders.h"
#include "Internal.h"

namespace gfx::detail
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
        std::uint16_t stride = 0;  // of the layout, for vertex buffers
        std::uint32_t vertices = 0;  // whole vertices in size, for vertex buffers

        // Sets the size and the vertices it holds.
        void setSize(std::uint32_t bytes)
        {
            size = bytes;
            vertices = stride ? bytes / stride : 0;
        }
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
        std::uint32_t serial = 0;             // unique per link, for UniformRec::slotSerial
        // The uniform references of the program's last draw: values.size() entries
        // of Frame::uniformRefs from refBegin, in the frame refFrame (0: none), made
        // when Context::changes held logPos entries.
        std::uint32_t refFrame = 0;
        std::uint32_t refBegin = 0;
        std::uint32_t refCount = 0;           // values.size()
        std::uint32_t logPos = 0;
    };
    // What setting a uniform and snapshotting it touch, a cache line for a vector
    // (two for a matrix); the name and references are in UniformInfoRec.
    struct alignas(64) UniformRec
    {
        static constexpr std::uint32_t kInlineFloats = 16;
        std::uint32_t snapFrame = 0;     // the frame whose uniformData holds the value at snapOffset (0: none)
        std::uint32_t snapOffset = 0;
        std::uint32_t floats = 0;        // of the whole value
        std::uint16_t num = 1;           // elements, as desc.num
        std::uint8_t per = 0;            // floats per element, 0 for samplers
        std::uint16_t slot = 0;          // index in the values of the program linked as slotSerial
        std::uint32_t slotSerial = 0;    // 0: no slot looked up yet
        float inlineValue[kInlineFloats] = {};  // values up to one matrix
        std::vector<float> largeValue;   // arrays past kInlineFloats

        float* value() { return floats > kInlineFloats ? largeValue.data() : inlineValue; }
        const float* value() const { return floats > kInlineFloats ? largeValue.data() : inlineValue; }
        // Resizes the value to n floats, keeping the leading ones and zeroing the rest.
        void resizeValue(std::uint32_t n)
        {
            if (n > kInlineFloats)
            {
                if (floats <= kInlineFloats)
                    largeValue.assign(inlineValue, inlineValue + floats);
                largeValue.resize(n, 0.0f);
            }
            else
            {
                std::fill(inlineValue + std::min(floats, n), inlineValue + kInlineFloats, 0.0f);
                largeValue.clear();
            }
            floats = n;
        }
    };
    struct UniformInfoRec
    {
        UniformDesc desc;
        std::uint32_t refs = 0;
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

    // Change tracking: every texture and buffer carries the revision of its
    // content (new when it is made, updated or written by a replay whose
    // work changed), and the frame's work is cut into units in replay order:
    // the declared view groups and, between them, the runs of other views.
    // A unit's signature hashes what it recorded and the revisions of what it
    // reads and writes ("self" for what still holds the unit's own last
    // output); a group whose signature and outputs are as it left them is
    // left out of the replay.
    struct Tracking
    {
        // The content a resource was made with or last given.
        enum class Kind : std::uint8_t { Texture, VertexBuffer, IndexBuffer, DynamicVertexBuffer, DynamicIndexBuffer,
                                         BackBuffer, Count };
        // A resource's key: its kind above its handle.
        static std::uint32_t key(Kind kind, std::uint16_t idx) { return std::uint32_t(kind) << 16 | idx; }

        // A declared group, or a run of other views (keyed by its first view).
        struct Unit
        {
            std::uint64_t lastRunSignature = 0;  // at its last replay
            std::uint64_t lastFrameSignature = 0;  // in the frame before
            bool ran = false;
            std::uint32_t seenFrame = 0;  // the last frame it had work in
            // The revisions its last replay left in what it writes, by key, sorted.
            std::vector<std::pair<std::uint32_t, std::uint64_t>> left;
        };
        struct Group
        {
            ViewId first = 0;
            std::uint16_t num = 0;
            Unit unit;
        };

        bool enabled = false;
        std::uint64_t next = 1;
        std::vector<std::uint64_t> revisions = std::vector<std::uint64_t>(std::size_t(Kind::Count) * kMaxHandles, 0);
        std::vector<std::int16_t> groupOf = std::vector<std::int16_t>(kMaxViews, -1);
        std::vector<Group> groups;
        std::unordered_map<std::uint16_t, Unit> runs;
        std::uint32_t unitsLastFrame = 0;
        // Views the last frame left out of its replay.
        std::vector<std::uint8_t> reused = std::vector<std::uint8_t>(kMaxViews, 0);

        // The revision of the keyed resource's content.
        std::uint64_t& revision(std::uint32_t k) { return revisions[std::size_t(k >> 16) * kMaxHandles + (k & 0xffff)]; }
        // The resource's content is new.
        void changed(Kind kind, std::uint16_t idx)
        {
            if (idx < kMaxHandles)
                revision(key(kind, idx)) = next++;
        }
    };

    // Floats in one element of a uniform of that type.
    inline std::uint32_t uniformFloats(UniformType::Enum type)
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
        VideoConversionProgram videoConversion;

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
        std::vector<UniformInfoRec> uniformInfo = std::vector<UniformInfoRec>(kMaxHandles);
        std::unordered_map<std::string, std::uint16_t> uniformByName;
        std::vector<TextureRec> textures = std::vector<TextureRec>(kMaxHandles);
        std::vector<FrameBufferRec> frameBuffers = std::vector<FrameBufferRec>(kMaxHandles);

        std::vector<ViewState> views = std::vector<ViewState>(kMaxViews);
        Frame frame;
        Draw draw;
        Binding bindings[kMaxStages];  // of the draw being recorded, where its mask says
        Stream streams[kMaxStreams];   // likewise
        ImageBinding images[kMaxStages];  // for the next dispatch
        std::uint16_t imageMask = 0;
        std::uint32_t sequence = 0;
        // Matrices a frame may hold (64 MB at most; the storage grows as used from
        // initialMatrices), enough for a draw of each object of a big scene and its casters.
        std::uint32_t maxMatrices = 1 << 20;
        static constexpr std::uint32_t initialMatrices = 1 << 16;
        std::uint32_t programSerial = 0;
        // Uniforms whose value changed during the frame, in order (repeats kept):
        // a program's next draw replaces only the references of those logged since its last.
        PodArray<std::uint16_t> changes;
        // Bindings and streams of the last record, reused by the next while none of
        // them is set to another value (rangeFrame: the frame they are in, 0 none).
        std::uint32_t rangeFrame = 0;
        struct RecordedRun
        {
            std::uint32_t begin = 0;  // first entry of the last record's run in the frame
            std::uint32_t mask = 0;   // the last record's mask
            bool changed = true;      // an entry was set to another value since
        };
        RecordedRun lastBindings, lastStreams;
        std::vector<Rect> scissorCache;
        Tracking tracking;

        // Destroyed during the frame, freed after its replay.
        struct Pending
        {
            enum Kind : std::uint8_t { Layout, VB, IB, DVB, DIB, Shader, Program, Uniform, Texture, FB } kind;
            std::uint16_t idx;
        };
        std::vector<Pending> pending;
        std::size_t reclaimed = 0;  // pending entries reclaimPendingTextures has looked at
    };

    // The live context, null before init and after shutdown.
    extern Context* s_ctx;

    // True between init and shutdown.
    inline bool ready()
    {
        return s_ctx != nullptr;
    }

    // Frees a memory block, calling its release function first.
    void releaseMemory(const Memory* mem);
    // Resets the parts of the draw being recorded that the discard flags name.
    void resetDraw(std::uint8_t flags);
    // Records the current values of the program's uniforms in the frame for the draw or dispatch.
    void snapshotUniforms(Draw& d, std::uint16_t program);
    // The same, returning where the program's references start (refCount of them).
    std::uint32_t snapshotRefs(std::uint16_t program);
    // Copies the bindings of the draw being recorded into the frame for the record d.
    void recordBindings(Draw& d);
    // Copies the vertex streams of the draw being recorded into the frame for the record d.
    void recordStreams(Draw& d);
    // The shared handle of a vertex layout, created on first use.
    std::uint16_t acquireLayout(const VertexLayout& layout);
    // Layouts live until shutdown: releasing one does nothing.
    void releaseLayout(std::uint16_t);
    // The uniform of that name, created on first use; holds a reference.
    std::uint16_t acquireUniform(const std::string& name, UniformType::Enum type, std::uint16_t num);
    // Drop a reference; the last one destroys the object after the frame.
    void releaseUniform(std::uint16_t h);
    void releaseShader(std::uint16_t h);
    void releaseTexture(std::uint16_t h);
    // Hands the back end, now, the storage of textures that die with this frame and that
    // the recorded frame does not use, so creations later in the frame can take it back.
    void reclaimPendingTextures();
    // Destroys what was released during the frame.
    void freePending();
    // With change tracking on: cuts the recorded frame into units, leaves the
    // work of the groups that need no replay out of it, moves the revisions
    // on and says whether the frame could show anything new.
    void trackFrame(Context& c, Frame& f);
    // A back-buffer size scaled by a ratio, clamped to 1..65535.
    std::uint16_t ratioSize(std::uint32_t size, BackbufferRatio::Enum ratio);
}
