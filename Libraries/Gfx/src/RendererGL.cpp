// OpenGL 4.5 core back end (direct state access), with the context from SDL2 or
// from EGL surfaceless for headless use. Everything renders into an off-screen
// back buffer with a top-left origin; presenting flips it onto the window.

#include <epoxy/egl.h>
#include <epoxy/gl.h>

#include <SDL.h>
#include <SDL_syswm.h>
#include <xmmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#define GLM_FORCE_DEPTH_ZERO_TO_ONE
#include <glm/glm.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "BuiltinShaders.h"
#include "CompilerWarmUp.h"
#include "Internal.h"
#include "gfx/Predefined.h"
#include "video/VideoQueue.h"
#include "video/VideoTargetGL.h"

namespace gfx::detail
{
    namespace
    {
        // The GL names for one texture format. internal is the sized format the storage is made
        // with, and 0 there means the format is not supported; internalSrgb is 0 when there is no
        // sRGB variant. format and type describe the pixels in client memory for uploads,
        // read-backs and clears.
        struct GLFormat
        {
            GLenum internal;
            GLenum internalSrgb;
            GLenum format;
            GLenum type;
        };

        // Looks up the GL names of a format. A format without a case, such as ETC1, ends in the
        // default with all zeros: createTexture then returns false and fillCaps passes over it.
        GLFormat glFormat(TextureFormat::Enum f)
        {
            using F = TextureFormat;
            switch (f)
            {
            // For the block-compressed rows the last two values do not reach an upload: upload
            // passes the internal format and a byte count to the compressed calls instead.
            case F::BC1: return {GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT1_EXT, GL_RGBA, GL_UNSIGNED_BYTE};
            case F::BC2: return {GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT3_EXT, GL_RGBA, GL_UNSIGNED_BYTE};
            case F::BC3: return {GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT5_EXT, GL_RGBA, GL_UNSIGNED_BYTE};
            case F::BC4: return {GL_COMPRESSED_RED_RGTC1, 0, GL_RED, GL_UNSIGNED_BYTE};
            case F::BC5: return {GL_COMPRESSED_RG_RGTC2, 0, GL_RG, GL_UNSIGNED_BYTE};
            case F::BC6H: return {GL_COMPRESSED_RGB_BPTC_UNSIGNED_FLOAT, 0, GL_RGB, GL_UNSIGNED_BYTE};
            case F::BC7: return {GL_COMPRESSED_RGBA_BPTC_UNORM, GL_COMPRESSED_SRGB_ALPHA_BPTC_UNORM, GL_RGBA, GL_UNSIGNED_BYTE};
            case F::ETC2: return {GL_COMPRESSED_RGB8_ETC2, GL_COMPRESSED_SRGB8_ETC2, GL_RGB, GL_UNSIGNED_BYTE};
            case F::ETC2A: return {GL_COMPRESSED_RGBA8_ETC2_EAC, GL_COMPRESSED_SRGB8_ALPHA8_ETC2_EAC, GL_RGBA, GL_UNSIGNED_BYTE};
            case F::ETC2A1: return {GL_COMPRESSED_RGB8_PUNCHTHROUGH_ALPHA1_ETC2, GL_COMPRESSED_SRGB8_PUNCHTHROUGH_ALPHA1_ETC2, GL_RGBA, GL_UNSIGNED_BYTE};
            // Core GL has no alpha-only texture, so A8 is stored as one red channel. createTexture
            // adds a swizzle that makes shaders read it as alpha.
            case F::A8: return {GL_R8, 0, GL_RED, GL_UNSIGNED_BYTE};
            case F::R8: return {GL_R8, 0, GL_RED, GL_UNSIGNED_BYTE};
            case F::R8I: return {GL_R8I, 0, GL_RED_INTEGER, GL_BYTE};
            case F::R8U: return {GL_R8UI, 0, GL_RED_INTEGER, GL_UNSIGNED_BYTE};
            case F::R8S: return {GL_R8_SNORM, 0, GL_RED, GL_BYTE};
            case F::R16: return {GL_R16, 0, GL_RED, GL_UNSIGNED_SHORT};
            case F::R16I: return {GL_R16I, 0, GL_RED_INTEGER, GL_SHORT};
            case F::R16U: return {GL_R16UI, 0, GL_RED_INTEGER, GL_UNSIGNED_SHORT};
            case F::R16F: return {GL_R16F, 0, GL_RED, GL_HALF_FLOAT};
            case F::R16S: return {GL_R16_SNORM, 0, GL_RED, GL_SHORT};
            case F::R32I: return {GL_R32I, 0, GL_RED_INTEGER, GL_INT};
            case F::R32U: return {GL_R32UI, 0, GL_RED_INTEGER, GL_UNSIGNED_INT};
            case F::R32F: return {GL_R32F, 0, GL_RED, GL_FLOAT};
            case F::RG8: return {GL_RG8, 0, GL_RG, GL_UNSIGNED_BYTE};
            case F::RG8I: return {GL_RG8I, 0, GL_RG_INTEGER, GL_BYTE};
            case F::RG8U: return {GL_RG8UI, 0, GL_RG_INTEGER, GL_UNSIGNED_BYTE};
            case F::RG8S: return {GL_RG8_SNORM, 0, GL_RG, GL_BYTE};
            case F::RG16: return {GL_RG16, 0, GL_RG, GL_UNSIGNED_SHORT};
            case F::RG16I: return {GL_RG16I, 0, GL_RG_INTEGER, GL_SHORT};
            case F::RG16U: return {GL_RG16UI, 0, GL_RG_INTEGER, GL_UNSIGNED_SHORT};
            case F::RG16F: return {GL_RG16F, 0, GL_RG, GL_HALF_FLOAT};
            case F::RG16S: return {GL_RG16_SNORM, 0, GL_RG, GL_SHORT};
            case F::RG32I: return {GL_RG32I, 0, GL_RG_INTEGER, GL_INT};
            case F::RG32U: return {GL_RG32UI, 0, GL_RG_INTEGER, GL_UNSIGNED_INT};
            case F::RG32F: return {GL_RG32F, 0, GL_RG, GL_FLOAT};
            case F::RGB8: return {GL_RGB8, GL_SRGB8, GL_RGB, GL_UNSIGNED_BYTE};
            case F::RGB8I: return {GL_RGB8I, 0, GL_RGB_INTEGER, GL_BYTE};
            case F::RGB8U: return {GL_RGB8UI, 0, GL_RGB_INTEGER, GL_UNSIGNED_BYTE};
            case F::RGB8S: return {GL_RGB8_SNORM, 0, GL_RGB, GL_BYTE};
            case F::RGB9E5F: return {GL_RGB9_E5, 0, GL_RGB, GL_UNSIGNED_INT_5_9_9_9_REV};
            // BGRA8 and RGBA8 share the same storage; just the client byte order differs, and GL
            // swaps the channels on upload and read-back.
            case F::BGRA8: return {GL_RGBA8, GL_SRGB8_ALPHA8, GL_BGRA, GL_UNSIGNED_BYTE};
            case F::RGBA8: return {GL_RGBA8, GL_SRGB8_ALPHA8, GL_RGBA, GL_UNSIGNED_BYTE};
            case F::RGBA8I: return {GL_RGBA8I, 0, GL_RGBA_INTEGER, GL_BYTE};
            case F::RGBA8U: return {GL_RGBA8UI, 0, GL_RGBA_INTEGER, GL_UNSIGNED_BYTE};
            case F::RGBA8S: return {GL_RGBA8_SNORM, 0, GL_RGBA, GL_BYTE};
            case F::RGBA16: return {GL_RGBA16, 0, GL_RGBA, GL_UNSIGNED_SHORT};
            case F::RGBA16I: return {GL_RGBA16I, 0, GL_RGBA_INTEGER, GL_SHORT};
            case F::RGBA16U: return {GL_RGBA16UI, 0, GL_RGBA_INTEGER, GL_UNSIGNED_SHORT};
            case F::RGBA16F: return {GL_RGBA16F, 0, GL_RGBA, GL_HALF_FLOAT};
            case F::RGBA16S: return {GL_RGBA16_SNORM, 0, GL_RGBA, GL_SHORT};
            case F::RGBA32I: return {GL_RGBA32I, 0, GL_RGBA_INTEGER, GL_INT};
            case F::RGBA32U: return {GL_RGBA32UI, 0, GL_RGBA_INTEGER, GL_UNSIGNED_INT};
            case F::RGBA32F: return {GL_RGBA32F, 0, GL_RGBA, GL_FLOAT};
            // The _REV types put the first component of the client format in the lowest bits, so
            // here red sits in the low five bits, while R5G6B5 below has red in the high five.
            case F::B5G6R5: return {GL_RGB565, 0, GL_RGB, GL_UNSIGNED_SHORT_5_6_5_REV};
            case F::R5G6B5: return {GL_RGB565, 0, GL_RGB, GL_UNSIGNED_SHORT_5_6_5};
            case F::BGRA4: return {GL_RGBA4, 0, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV};
            case F::RGBA4: return {GL_RGBA4, 0, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4_REV};
            case F::BGR5A1: return {GL_RGB5_A1, 0, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV};
            case F::RGB5A1: return {GL_RGB5_A1, 0, GL_RGBA, GL_UNSIGNED_SHORT_1_5_5_5_REV};
            case F::RGB10A2: return {GL_RGB10_A2, 0, GL_RGBA, GL_UNSIGNED_INT_2_10_10_10_REV};
            case F::RG11B10F: return {GL_R11F_G11F_B10F, 0, GL_RGB, GL_UNSIGNED_INT_10F_11F_11F_REV};
            case F::D16: return {GL_DEPTH_COMPONENT16, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT};
            case F::D24: return {GL_DEPTH_COMPONENT24, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT};
            case F::D24S8: return {GL_DEPTH24_STENCIL8, 0, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8};
            case F::D32: return {GL_DEPTH_COMPONENT32, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT};
            // The three floating-point depth formats share one 32-bit float storage.
            case F::D16F:
            case F::D24F:
            case F::D32F: return {GL_DEPTH_COMPONENT32F, 0, GL_DEPTH_COMPONENT, GL_FLOAT};
            case F::D0S8: return {GL_STENCIL_INDEX8, 0, GL_STENCIL_INDEX, GL_UNSIGNED_BYTE};
            default: return {0, 0, 0, 0};
            }
        }

        // Comparison functions indexed by the compare field of the state, stencil and sampler
        // words. Field value 0 means no test and is handled before the lookup, so entry 0 never
        // reaches GL. The callers clamp the index to 8, the last entry.
        const GLenum kCompare[] = {0, GL_LESS, GL_LEQUAL, GL_EQUAL, GL_GEQUAL, GL_GREATER, GL_NOTEQUAL, GL_NEVER, GL_ALWAYS};
        // Blend factors indexed by one four-bit field of the state's blend bits. The table is
        // padded to sixteen entries so that every value of such a field is a valid index.
        const GLenum kBlendFactor[] = {0, GL_ZERO, GL_ONE, GL_SRC_COLOR, GL_ONE_MINUS_SRC_COLOR, GL_SRC_ALPHA,
                                       GL_ONE_MINUS_SRC_ALPHA, GL_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA, GL_DST_COLOR,
                                       GL_ONE_MINUS_DST_COLOR, GL_SRC_ALPHA_SATURATE, GL_CONSTANT_COLOR,
                                       GL_ONE_MINUS_CONSTANT_COLOR, GL_ZERO, GL_ZERO};
        // Indexed by three bits, hence eight entries; the unused values fall back to addition.
        const GLenum kBlendEquation[] = {GL_FUNC_ADD, GL_FUNC_SUBTRACT, GL_FUNC_REVERSE_SUBTRACT, GL_MIN, GL_MAX,
                                         GL_FUNC_ADD, GL_FUNC_ADD, GL_FUNC_ADD};
        // Indexed by the masked operation fields of a stencil word without a clamp. The padding
        // with GL_KEEP covers every value of a four-bit field.
        const GLenum kStencilOp[] = {GL_ZERO, GL_KEEP, GL_REPLACE, GL_INCR_WRAP, GL_INCR, GL_DECR_WRAP, GL_DECR,
                                     GL_INVERT, GL_KEEP, GL_KEEP, GL_KEEP, GL_KEEP, GL_KEEP, GL_KEEP, GL_KEEP, GL_KEEP};
        // issueDraw clamps the primitive field to 4 before this lookup, and uses the same number
        // to choose the primitive count formula and the statistics slot. A new entry needs all
        // three places changed.
        const GLenum kPrimitive[] = {GL_TRIANGLES, GL_TRIANGLE_STRIP, GL_LINES, GL_LINE_STRIP, GL_POINTS};
        const GLenum kWrap[] = {GL_REPEAT, GL_MIRRORED_REPEAT, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_BORDER};

        // Slots of the predefined uniforms in ProgramGL::predefined. finishProgram compares a
        // uniform's name with kPredefinedUniforms[k] and stores the location at index k, so this
        // order must match that table's order, and PCount must not exceed its length.
        enum Predef
        {
            PViewRect, PViewTexel, PView, PInvView, PProj, PInvProj, PViewProj, PInvViewProj, PModel, PModelView,
            PModelViewProj, PAlphaRef, PCount
        };

        struct ShaderGL
        {
            GLuint id = 0;
            ShaderStage stage = ShaderStage::Vertex;
        };

        // One uniform of a linked program that the engine sets. handle stays invalid until
        // setProgramUniforms fills it, and bindProgram leaves uniforms without a handle out of the
        // slot table. The last two fields remember what the GL program object already holds, so
        // that repeated values are not sent again.
        struct ProgramUniformGL
        {
            GLint location = -1;
            UniformType::Enum type = UniformType::Vec4;
            std::uint16_t num = 1;
            std::uint16_t handle = kInvalidHandle;
            std::uint32_t lastOffset = UINT32_MAX;  // snapshot last uploaded, this frame
            // The texture unit last written to this sampler uniform. It is kept across frames,
            // because GL stores uniform values in the program object and they outlive a switch to
            // another program.
            std::int32_t lastUnit = -1;
        };

        // A linked program and what has been sent to it. uniforms and found are filled together,
        // entry by entry, so an index means the same uniform in both. viewStamp and frameStamp
        // record the last view and frame whose values the program received; bindProgram compares
        // them to decide what to send again.
        struct ProgramGL
        {
            GLuint id = 0;
            GLint predefined[PCount];
            std::vector<ProgramUniformGL> uniforms;
            std::vector<ProgramUniform> found;
            std::uint32_t viewStamp = UINT32_MAX;
            std::uint32_t frameStamp = 0;
        };

        // A texture slot. An id of 0 marks a free slot, which updates, blits, bindings and frame
        // buffer creation check for. fmt keeps both internal formats, so code that needs the one
        // the storage was made with has to look at the sRGB flag in desc as createTexture does.
        struct TextureGL
        {
            GLuint id = 0;
            GLenum target = GL_TEXTURE_2D;
            TextureDesc desc;
            GLFormat fmt{};
            bool poolable = false;  // made without data in a format a clear can zero
            bool zeroPending = false;  // reused storage not yet zeroed (see zeroPendingTextures)
        };

        // Storage of a destroyed texture kept for a creation with the same description.
        struct PooledTexture
        {
            GLuint id = 0;
            TextureDesc desc;
            std::uint64_t bytes = 0;
            std::uint32_t frame = 0;  // frame it was destroyed in
        };

        // A destroyed frame buffer object kept with what it had attached: a frame buffer made
        // again of the same storage (pooled textures come back) takes it as it is.
        struct KeptFrameBuffer
        {
            GLuint id = 0;
            std::uint8_t num = 0;
            GLuint textures[kMaxAttachments] = {};
            std::uint16_t mips[kMaxAttachments] = {};
            std::uint16_t layers[kMaxAttachments] = {};
        };

        // What a view's clear covers: its rectangle, within its scissor when set.
        Rect clearRect(const ViewState& view, const Rect& rect)
        {
            // An empty scissor means that the view has none, not that nothing may be drawn.
            if (view.scissor.empty())
                return rect;
            const int x0 = std::max<int>(rect.x, view.scissor.x);
            const int y0 = std::max<int>(rect.y, view.scissor.y);
            const int x1 = std::min<int>(rect.x + rect.width, view.scissor.x + view.scissor.width);
            const int y1 = std::min<int>(rect.y + rect.height, view.scissor.y + view.scissor.height);
            // Rectangles that do not meet give a size of 0 rather than a wrapped value: a
            // rectangle from 0 to 100 with a scissor starting at 200 has x1 - x0 = -100, which
            // becomes width 0, and the clear then touches nothing.
            return {std::uint16_t(x0), std::uint16_t(y0), std::uint16_t(std::max(0, x1 - x0)),
                    std::uint16_t(std::max(0, y1 - y0))};
        }

        // Decides whether pooled storage can stand in for a new texture. The flags belong to the
        // comparison because GFX_TEXTURE_SRGB picks another internal format, and immutable storage
        // cannot change its format afterwards.
        bool sameTexture(const TextureDesc& a, const TextureDesc& b)
        {
            return a.width == b.width && a.height == b.height && a.depth == b.depth && a.numLayers == b.numLayers &&
                   a.numMips == b.numMips && a.cubeMap == b.cubeMap && a.format == b.format && a.flags == b.flags;
        }

        // Bytes of the storage of a texture of that description.
        std::uint64_t storageBytes(const TextureDesc& d)
        {
            // Sums the levels as each dimension halves down to 1, then multiplies by layers and
            // cube faces. A 4x4 RGBA8 texture with three levels takes 64 + 16 + 4 = 84 bytes, and
            // as a cube map 84 * 6 = 504. The sum is 64 bits wide so that large arrays do not
            // overflow it.
            std::uint64_t bytes = 0;
            std::uint32_t w = d.width, h = d.height, z = std::max<std::uint16_t>(1, d.depth);
            for (std::uint8_t m = 0; m < d.numMips; ++m)
            {
                bytes += std::uint64_t(mipSize(d.format, w, h)) * z;
                w = std::max(1u, w / 2);
                h = std::max(1u, h / 2);
                z = std::max(1u, z / 2);
            }
            return bytes * std::max<std::uint16_t>(1, d.numLayers) * (d.cubeMap ? 6 : 1);
        }

        // A live frame buffer. attachments name textures by handle, and a handle's slot can be
        // refilled with other storage; textureIds hold the GL names attached at creation.
        // keepFrameBuffer compares the two to tell whether the object still matches its textures.
        struct FrameBufferGL
        {
            GLuint id = 0;
            std::uint16_t width = 0, height = 0;
            std::uint8_t numColour = 0;
            std::uint8_t num = 0;
            Attachment attachments[kMaxAttachments];
            GLuint textureIds[kMaxAttachments] = {};  // the storage attached when it was made
            bool keepable = true;  // false once an attachment's storage went before it
        };

        // The matrices and rectangle values of one view, computed once in beginView and sent by
        // bindProgram to each program the view uses. rect is x, y, width and height in pixels;
        // texel is 1 / width and 1 / height followed by two zeros.
        struct ViewMatrices
        {
            glm::mat4 view, proj, viewProj, invView, invProj, invViewProj;
            float rect[4];
            float texel[4];
        };

        bool isEglDisplayValid(EGLDisplay d)
        {
            return d != EGL_NO_DISPLAY;
        }

        // The window handle may be the SDL_Window* itself or its native (X11 or Wayland) handle.
        SDL_Window* findSdlWindow(void* nwh)
        {
            // SDL2 has no call that lists its windows, so the ids are tried one by one. They start
            // at 1, and gaps left by closed windows are stepped over.
            for (Uint32 id = 1; id < 4096; ++id)
            {
                SDL_Window* w = SDL_GetWindowFromID(id);
                if (!w)
                    continue;
                if (w == nwh)
                    return w;
                SDL_SysWMinfo info;
                // SDL compares this version with its own and refuses the query when the field was
                // not filled in first.
                SDL_VERSION(&info.version);
                if (!SDL_GetWindowWMInfo(w, &info))
                    continue;
                if (info.subsystem == SDL_SYSWM_X11 &&
                    reinterpret_cast<void*>(std::uintptr_t(info.info.x11.window)) == nwh)
                    return w;
#if defined(SDL_VIDEO_DRIVER_WAYLAND)
                if (info.subsystem == SDL_SYSWM_WAYLAND && static_cast<void*>(info.info.wl.surface) == nwh)
                    return w;
#endif
            }
            return nullptr;
        }
    }

    class RendererGL final : public Renderer
    {
    public:
        RendererType::Enum type() const override { return RendererType::OpenGL; }
        const char* name() const override { return "OpenGL 4.5"; }

        // Creates the context first, since everything after it calls GL, and gives up with false
        // when there is no context or its version is too low. Then come the global GL state that
        // replay relies on, the capabilities, the shared objects, and last reset, which builds the
        // back buffer. The renderer keeps a pointer to caps, so that object has to outlive it.
        bool init(const Init& init, Caps& caps) override
        {
            if (!createContext(init))
                return false;
            // epoxy reports the version as ten times the major number plus the minor one, so 4.5
            // is 45.
            if (epoxy_gl_version() < 45)
            {
                trace("OpenGL 4.5 is needed, the context gives %d.%d", epoxy_gl_version() / 10,
                      epoxy_gl_version() % 10);
                destroyContext();
                return false;
            }
            // The compiler sets itself up on a thread while the layer starts.
            m_compilerWarmUp.start();
            // Row 0 is the top of a render target and depth runs from 0 to 1. fillCaps reports the
            // same conventions to the engine, and front faces, screenshots and the flip in present
            // all depend on them.
            glClipControl(GL_UPPER_LEFT, GL_ZERO_TO_ONE);
            if (init.debug)
            {
                glEnable(GL_DEBUG_OUTPUT);
                // Synchronous output runs the callback inside the GL call that caused the message,
                // so a breakpoint in it shows the caller on the stack.
                glEnable(GL_DEBUG_OUTPUT_SYNCHRONOUS);
                glDebugMessageCallback(
                    [](GLenum, GLenum type, GLuint, GLenum severity, GLsizei, const GLchar* message, const void*) {
                        if (type == GL_DEBUG_TYPE_ERROR || severity == GL_DEBUG_SEVERITY_HIGH)
                            trace("GL: %s", message);
                    },
                    nullptr);
            }
            // Rows in client memory are tightly packed, as mipSize counts them. With GL's default
            // alignment of 4, a three pixel wide RGB8 row of 9 bytes would be read as 12 and later
            // rows would shift.
            glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
            glPixelStorei(GL_PACK_ALIGNMENT, 1);
            glEnable(GL_TEXTURE_CUBE_MAP_SEAMLESS);
            // sRGB render targets encode on write, as with Direct3D; linear targets are unaffected.
            glEnable(GL_FRAMEBUFFER_SRGB);
            // Anisotropic filtering is an extension at this GL level. Without it the device
            // maximum stays 1 and sampler does not touch the parameter.
            m_anisotropic = epoxy_has_gl_extension("GL_ARB_texture_filter_anisotropic") ||
                            epoxy_has_gl_extension("GL_EXT_texture_filter_anisotropic");
            if (m_anisotropic)
                glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY, &m_maxAnisotropyDevice);

            fillCaps(caps);
            m_videoDecode = init.videoDecode;
            if (m_videoDecode)
                video::probeVideoDecodeCaps(caps);
            m_caps = &caps;
            m_poolOptions = init.texturePool;
            // A core profile refuses to draw without a vertex array bound, even when the vertex
            // shader reads no attributes. Draws without streams and the present triangle use this
            // empty one.
            glCreateVertexArrays(1, &m_emptyVao);
            glCreateBuffers(1, &m_transientVb);
            glCreateBuffers(1, &m_transientIb);
            // Sized by the first frame that uses them: a driver may fill a
            // buffer's whole store when it is made.
            m_transientVbSize = 0;
            m_transientIbSize = 0;
            m_transientVbLimit = init.limits.transientVbSize;
            m_transientIbLimit = init.limits.transientIbSize;
            glGenQueries(kQueries, m_queries);
            reset(init.resolution.width, init.resolution.height, init.resolution.reset);
            return true;
        }

        // Deletes the GL objects while the context is still current, which is why destroyContext
        // comes last. The decoders go first, because they were set up on textures that are deleted
        // next. Pooled textures and kept frame buffers are no longer in the handle tables, so each
        // object is deleted from one place only.
        void shutdown() override
        {
            for (auto& v : m_video) v.reset();
            for (auto& t : m_textures) if (t.id) glDeleteTextures(1, &t.id);
            for (auto& p : m_pool) glDeleteTextures(1, &p.id);
            m_pool.clear();
            m_poolBytes = 0;
            for (auto& f : m_frameBuffers) if (f.id) glDeleteFramebuffers(1, &f.id);
            for (auto& k : m_keptFrameBuffers) glDeleteFramebuffers(1, &k.id);
            m_keptFrameBuffers.clear();
            for (auto& p : m_programs) if (p.id) glDeleteProgram(p.id);
            for (auto& s : m_shaders) if (s.id) glDeleteShader(s.id);
            for (auto& k : m_buffers) for (auto& b : k) if (b) glDeleteBuffers(1, &b);
            for (auto& v : m_vaos) glDeleteVertexArrays(1, &v.second);
            for (auto& s : m_samplers) glDeleteSamplers(1, &s.second);
            glDeleteVertexArrays(1, &m_emptyVao);
            if (m_presentProgram) glDeleteProgram(m_presentProgram);
            glDeleteBuffers(1, &m_transientVb);
            glDeleteBuffers(1, &m_transientIb);
            glDeleteQueries(kQueries, m_queries);
            destroyBackBuffer();
            destroyContext();
        }

        // Rebuilds the back buffer for a new size or new flags; init also calls it to make the
        // first one. The old contents are lost. Sizes are raised to at least 1, as GL rejects
        // storage with a zero dimension.
        void reset(std::uint32_t width, std::uint32_t height, std::uint32_t flags) override
        {
            m_width = std::max<std::uint32_t>(1, width);
            m_height = std::max<std::uint32_t>(1, height);
            m_resetFlags = flags;
            destroyBackBuffer();
            // The colour target is linear RGBA8, so the sRGB encoding enabled in init does not
            // change what is written to it, and readBack and present can sample or copy it. Depth
            // and stencil are just tested against, so a renderbuffer is enough.
            glCreateTextures(GL_TEXTURE_2D, 1, &m_backColour);
            glTextureStorage2D(m_backColour, 1, GL_RGBA8, GLsizei(m_width), GLsizei(m_height));
            glCreateRenderbuffers(1, &m_backDepth);
            glNamedRenderbufferStorage(m_backDepth, GL_DEPTH24_STENCIL8, GLsizei(m_width), GLsizei(m_height));
            glCreateFramebuffers(1, &m_backFbo);
            glNamedFramebufferTexture(m_backFbo, GL_COLOR_ATTACHMENT0, m_backColour, 0);
            glNamedFramebufferRenderbuffer(m_backFbo, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, m_backDepth);
            // A window already shown gets the new size presented; a new one waits for a drawn frame.
            m_backBufferChanged = m_presented;
            if (m_window)
                SDL_GL_SetSwapInterval((flags & GFX_RESET_VSYNC) ? 1 : 0);
            // Anisotropic samplers follow the reset flag.
            for (auto& s : m_samplers) glDeleteSamplers(1, &s.second);
            m_samplers.clear();
            // The remembered sampler was deleted with the rest; without this, the next lookup with
            // the same flags would return a dead name.
            m_lastSampler = 0;
        }

        // Nothing is made on the GL side for a layout here. vao looks the layout up by its handle
        // when a draw first needs a vertex array for it.
        void createVertexLayout(std::uint16_t, const VertexLayout&) override {}
        void destroyVertexLayout(std::uint16_t) override {}

        // Makes the buffer of a free slot, or resizes the one already there. A resize does not
        // read data: it makes a new store, copies the old bytes across and puts the new GL name in
        // the slot. A store is at least 4 bytes, so a request for size 0 still yields a usable
        // buffer.
        void createBuffer(BufferKind kind, std::uint16_t idx, const void* data, std::uint32_t size,
                          std::uint16_t) override
        {
            GLuint& b = m_buffers[int(kind)][idx];
            if (b)
            {
                // A resize keeps the old contents that still fit.
                GLuint nb = 0;
                glCreateBuffers(1, &nb);
                glNamedBufferData(nb, std::max<GLsizeiptr>(size, 4), nullptr, GL_DYNAMIC_DRAW);
                GLint64 oldSize = 0;
                glGetNamedBufferParameteri64v(b, GL_BUFFER_SIZE, &oldSize);
                // The copy stops at the smaller of both sizes. Growing from 100 to 200 bytes
                // copies 100 and leaves the rest undefined; shrinking from 200 to 100 copies the
                // first 100.
                glCopyNamedBufferSubData(b, nb, 0, 0, std::min<GLint64>(oldSize, size));
                glDeleteBuffers(1, &b);
                b = nb;
                return;
            }
            glCreateBuffers(1, &b);
            // Usage is a hint to the driver on where to place the store; updateBuffer works on
            // both kinds.
            const bool dynamic = kind == BufferKind::DynamicVertex || kind == BufferKind::DynamicIndex;
            glNamedBufferData(b, std::max<GLsizeiptr>(size, 4), data, dynamic ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW);
        }

        // Writes part of an existing buffer and does nothing for a free slot. The range from
        // offset to offset + size must lie inside the store, because GL rejects the whole write
        // otherwise.
        void updateBuffer(BufferKind kind, std::uint16_t idx, std::uint32_t offset, const void* data,
                          std::uint32_t size) override
        {
            if (GLuint b = m_buffers[int(kind)][idx])
                glNamedBufferSubData(b, offset, size, data);
        }

        void destroyBuffer(BufferKind kind, std::uint16_t idx) override
        {
            GLuint& b = m_buffers[int(kind)][idx];
            if (b)
                glDeleteBuffers(1, &b);
            b = 0;
        }

        // Compiles one stage. For vertex shaders the source text is first rewritten so that the
        // declared input locations match those that vao enables. The slot is filled only on
        // success; a failed compile deletes the GL shader and leaves the slot as it was.
        bool createShader(std::uint16_t idx, const ShaderBinary& binary) override
        {
            GLuint s = glCreateShader(binary.stage == ShaderStage::Vertex     ? GL_VERTEX_SHADER
                                      : binary.stage == ShaderStage::Compute ? GL_COMPUTE_SHADER
                                                                             : GL_FRAGMENT_SHADER);
            // Inputs declared at their attribute id move to the location the layer binds them to.
            std::string source = binary.source;
            if (binary.stage == ShaderStage::Vertex)
                for (const auto& a : binary.attributes)
                {
                    const std::uint8_t loc = attributeLocation(a.attrib);
                    // 0xFF stands for an attribute with no location, and an equal location needs
                    // no rewrite.
                    if (loc == 0xFF || loc == a.attrib)
                        continue;
                    const std::string from = "layout(location = " + std::to_string(a.attrib) + ") in ";
                    const std::string to = "layout(location = " + std::to_string(loc) + ") in ";
                    // The search goes on behind the text just inserted, so a replacement is not
                    // matched again in the same pass. The declaration has to be spelled exactly
                    // like this, spaces included, to be found.
                    for (std::size_t at = source.find(from); at != std::string::npos; at = source.find(from, at + to.size()))
                        source.replace(at, from.size(), to);
                }
            const char* src = source.c_str();
            const GLint len = GLint(source.size());
            glShaderSource(s, 1, &src, &len);
            glCompileShader(s);
            GLint ok = 0;
            glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
            if (!ok)
            {
                char log[2048] = {};
                glGetShaderInfoLog(s, sizeof(log), nullptr, log);
                trace("shader compile failed: %s", log);
                glDeleteShader(s);
                return false;
            }
            m_shaders[idx] = {s, binary.stage};
            return true;
        }

        void destroyShader(std::uint16_t idx) override
        {
            if (m_shaders[idx].id)
                glDeleteShader(m_shaders[idx].id);
            m_shaders[idx] = {};
        }

        // Links a vertex and a fragment shader and hands the result to finishProgram, which checks
        // the link. A missing shader returns false before any GL program exists.
        bool createProgram(std::uint16_t idx, std::uint16_t vsh, std::uint16_t fsh,
                           std::vector<ProgramUniform>& uniforms) override
        {
            if (!m_shaders[vsh].id || !m_shaders[fsh].id)
                return false;
            GLuint p = glCreateProgram();
            glAttachShader(p, m_shaders[vsh].id);
            glAttachShader(p, m_shaders[fsh].id);
            // Bindings by name take effect at the next link, so they have to come before it.
            // Inputs with an explicit location in the source keep that one, and names the shader
            // does not use are ignored.
            for (const auto& a : kAttributeNames) glBindAttribLocation(p, a.location, a.name);
            glLinkProgram(p);
            // A linked program keeps its own executable code. With the shaders detached,
            // destroyShader can free them at once instead of GL holding them until the program is
            // deleted.
            glDetachShader(p, m_shaders[vsh].id);
            glDetachShader(p, m_shaders[fsh].id);
            return finishProgram(idx, p, uniforms);
        }

        bool createComputeProgram(std::uint16_t idx, std::uint16_t csh, std::vector<ProgramUniform>& uniforms) override
        {
            if (!m_shaders[csh].id || m_shaders[csh].stage != ShaderStage::Compute)
                return false;
            GLuint p = glCreateProgram();
            glAttachShader(p, m_shaders[csh].id);
            glLinkProgram(p);
            glDetachShader(p, m_shaders[csh].id);
            return finishProgram(idx, p, uniforms);
        }

        // Checks the link of program p and reflects its uniforms into program slot idx.
        bool finishProgram(std::uint16_t idx, GLuint p, std::vector<ProgramUniform>& uniforms)
        {
            // From here the program belongs to this method: it ends up in the slot, or is deleted
            // when the link failed. The slot is not touched before the link is known to be good.
            GLint ok = 0;
            glGetProgramiv(p, GL_LINK_STATUS, &ok);
            if (!ok)
            {
                char log[2048] = {};
                glGetProgramInfoLog(p, sizeof(log), nullptr, log);
                trace("program link failed: %s", log);
                glDeleteProgram(p);
                return false;
            }
            ProgramGL& prog = m_programs[idx];
            // A fresh entry also drops the stamps and the remembered uploads of the program that
            // used the slot before, so bindProgram sends everything to the new one.
            prog = {};
            prog.id = p;
            // -1 is the mark for a uniform the program does not have. 0 is a valid location, so
            // the zeroed array must be overwritten before the reflection below.
            for (int i = 0; i < PCount; ++i) prog.predefined[i] = -1;
            GLint count = 0;
            glGetProgramiv(p, GL_ACTIVE_UNIFORMS, &count);
            for (GLint i = 0; i < count; ++i)
            {
                char name[256] = {};
                GLint size = 0;
                GLenum type = 0;
                glGetActiveUniform(p, GLuint(i), sizeof(name), nullptr, &size, &type, name);
                // GL reports an array by its first element, such as name[0]. Cutting at the
                // bracket gives the plain name that the predefined table and the engine compare
                // with; the element count is in size.
                if (char* bracket = std::strchr(name, '['))
                    *bracket = 0;
                if (std::strchr(name, '.'))
                    continue;  // block members are not loose uniforms
                // A negative location belongs to something that cannot be set as a loose uniform,
                // such as a block member or a built-in.
                const GLint loc = glGetUniformLocation(p, name);
                if (loc < 0)
                    continue;
                int pre = -1;
                // Predefined uniforms go into the fixed table and are set by the renderer itself.
                // They are not reported to the caller, so no engine uniform is tied to them.
                for (int k = 0; k < PCount; ++k)
                    if (std::strcmp(name, kPredefinedUniforms[k].name) == 0)
                        pre = k;
                if (pre >= 0)
                {
                    prog.predefined[pre] = loc;
                    continue;
                }
                UniformType::Enum ut;
                switch (type)
                {
                case GL_FLOAT_VEC4: ut = UniformType::Vec4; break;
                case GL_FLOAT_MAT3: ut = UniformType::Mat3; break;
                case GL_FLOAT_MAT4: ut = UniformType::Mat4; break;
                case GL_SAMPLER_2D: case GL_SAMPLER_3D: case GL_SAMPLER_CUBE: case GL_SAMPLER_2D_SHADOW:
                case GL_SAMPLER_2D_ARRAY: case GL_SAMPLER_2D_ARRAY_SHADOW: case GL_SAMPLER_CUBE_SHADOW:
                case GL_SAMPLER_CUBE_MAP_ARRAY: case GL_INT_SAMPLER_2D: case GL_UNSIGNED_INT_SAMPLER_2D:
                case GL_SAMPLER_2D_MULTISAMPLE: case GL_IMAGE_2D: case GL_IMAGE_CUBE:
                    ut = UniformType::Sampler; break;
                default:
                    trace("uniform %s has a type the layer does not set (only vec4, mat3, mat4, samplers)", name);
                    // Leaves the uniform out but keeps the program; this continues the loop over
                    // the uniforms, not the switch.
                    continue;
                }
                // Both lists grow in the same step. setProgramUniforms depends on it, as it
                // matches the caller's handles to uniforms by position alone.
                prog.found.push_back({name, ut, std::uint16_t(std::max(1, size))});
                ProgramUniformGL u;
                u.location = loc;
                u.type = ut;
                u.num = std::uint16_t(std::max(1, size));
                prog.uniforms.push_back(u);
            }
            uniforms = prog.found;
            return true;
        }

        // Ties the uniforms found by finishProgram to engine handles, in the order they were
        // reported there. If the lists differ in length the extra entries on either side are
        // ignored, and a uniform without a handle is never set.
        void setProgramUniforms(std::uint16_t idx, const std::vector<std::uint16_t>& handles) override
        {
            ProgramGL& p = m_programs[idx];
            for (std::size_t i = 0; i < p.uniforms.size() && i < handles.size(); ++i)
                p.uniforms[i].handle = handles[i];
        }

        void destroyProgram(std::uint16_t idx) override
        {
            if (m_programs[idx].id)
                glDeleteProgram(m_programs[idx].id);
            m_programs[idx] = {};
            // bindProgram compares slot indices, not GL names. Without this, a new program created
            // in the same slot could be taken for the one already bound.
            if (m_currentProgram == idx)
                m_currentProgram = kInvalidHandle;
        }

        void createUniform(std::uint16_t, const UniformDesc&) override {}
        void destroyUniform(std::uint16_t) override {}

        // Makes the storage of a texture, or takes it from the pool, and uploads the initial data
        // if there is any. The new entry is built in a local and put into the slot only once the
        // storage exists, so a failure returns false with the slot unchanged. A format without a
        // GL equivalent fails straight away.
        bool createTexture(std::uint16_t idx, const TextureDesc& desc, const void* data, std::uint32_t size) override
        {
            GLFormat fmt = glFormat(desc.format);
            const bool srgb = (desc.flags & GFX_TEXTURE_SRGB) != 0 && fmt.internalSrgb;
            if (!fmt.internal)
                return false;
            TextureGL t;
            t.desc = desc;
            t.fmt = fmt;
            const GLenum internal = srgb ? fmt.internalSrgb : fmt.internal;
            // The target follows from the shape, cube maps first: a cube with 2 layers is a cube
            // array, depth above 1 gives a 3D texture, and layers without either give a 2D array.
            // upload, createFrameBuffer and runComputes later pick their calls by this target.
            if (desc.cubeMap)
                t.target = desc.numLayers > 1 ? GL_TEXTURE_CUBE_MAP_ARRAY : GL_TEXTURE_CUBE_MAP;
            else if (desc.depth > 1)
                t.target = GL_TEXTURE_3D;
            else if (desc.numLayers > 1)
                t.target = GL_TEXTURE_2D_ARRAY;
            else
                t.target = GL_TEXTURE_2D;
            // Pooled storage has to read as zero when it is handed out again, which zeroTexture
            // does with glClearTexImage, and that call does not accept compressed formats.
            // Textures with initial data and video textures are also kept out of the pool.
            t.poolable = (!data || !size) && !formatInfo(desc.format).compressed && !(desc.flags & GFX_TEXTURE_VIDEO);
            // Pooled storage keeps its swizzle and maximum level from its first life. The
            // descriptions are equal, so the steps below are not needed for it.
            if (t.poolable && takePooled(idx, t))
            {
                m_textures[idx] = t;
                return true;
            }
            // Empties the error queue, so that the check after the storage call sees only errors
            // of that call, usually lack of memory or a size out of range.
            while (glGetError() != GL_NO_ERROR) {}
            glCreateTextures(t.target, 1, &t.id);
            // The 3D call takes its last size by target: slices for a 3D texture, layers for an
            // array, and faces for a cube array, so 3 cube layers ask for 18.
            if (t.target == GL_TEXTURE_2D || t.target == GL_TEXTURE_CUBE_MAP)
                glTextureStorage2D(t.id, desc.numMips, internal, desc.width, desc.height);
            else
                glTextureStorage3D(t.id, desc.numMips, internal, desc.width, desc.height,
                                   t.target == GL_TEXTURE_3D ? desc.depth
                                   : t.target == GL_TEXTURE_CUBE_MAP_ARRAY ? desc.numLayers * 6
                                                                           : desc.numLayers);
            if (glGetError() != GL_NO_ERROR)
            {
                glDeleteTextures(1, &t.id);
                return false;
            }
            if (desc.format == TextureFormat::A8)
            {
                // Shaders read colour as 0 and alpha from the red channel that holds the data.
                const GLint swizzle[] = {GL_ZERO, GL_ZERO, GL_ZERO, GL_RED};
                glTextureParameteriv(t.id, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
            }
            glTextureParameteri(t.id, GL_TEXTURE_MAX_LEVEL, desc.numMips - 1);
            m_textures[idx] = t;
            if (data && size)
            {
                const auto* p = static_cast<const std::uint8_t*>(data);
                std::uint32_t pos = 0;
                bool all = true;
                const std::uint16_t sides = desc.cubeMap ? 6 : 1;
                // The data runs level by level inside each side, and side by side inside each
                // layer. Everything is tightly packed, with pos pointing at the next level.
                for (std::uint16_t layer = 0; layer < desc.numLayers && all; ++layer)
                    for (std::uint16_t side = 0; side < sides && all; ++side)
                        for (std::uint8_t mip = 0; mip < desc.numMips; ++mip)
                        {
                            const std::uint16_t w = std::uint16_t(std::max(1, desc.width >> mip));
                            const std::uint16_t h = std::uint16_t(std::max(1, desc.height >> mip));
                            const std::uint32_t bytes = mipSize(desc.format, w, h);
                            // Data that ends early stops the upload. For a 4x4 RGBA8 texture with
                            // three levels and 64 bytes given, level 0 fits; level 1 would need 64
                            // + 16 = 80, so the loop ends and the levels are generated from level
                            // 0 instead.
                            if (pos + bytes > size)
                            {
                                all = false;
                                break;
                            }
                            upload(t, layer, std::uint8_t(side), mip, {0, 0, w, h}, p + pos);
                            pos += bytes;
                        }
                // Generated levels replace the ones that were missing. GL cannot generate them for
                // compressed formats, so those keep just the levels they were given.
                if (!all && desc.numMips > 1 && !formatInfo(desc.format).compressed)
                    glGenerateTextureMipmap(t.id);
            }
            return true;
        }

        // Writes a rectangle of one level, with pitch giving the bytes from one source row to the
        // next. A free slot is ignored.
        void updateTexture(std::uint16_t idx, std::uint16_t layer, std::uint8_t side, std::uint8_t mip,
                           const Rect& rect, const void* data, std::uint32_t pitch) override
        {
            TextureGL& t = m_textures[idx];
            if (!t.id)
                return;
            // A partial write must leave the rest of the texture reading as zero. Clearing later
            // would wipe this update, so reused storage is cleared before it.
            zeroTexture(t);
            const FormatInfo& fi = formatInfo(t.desc.format);
            // A row of a compressed format is a row of blocks. A BC1 rectangle 6 pixels wide and 6
            // high has (6 + 3) / 4 = 2 blocks across, 16 bytes per row, and 2 rows.
            const std::uint32_t rowBytes =
                fi.compressed ? ((rect.width + 3) / 4) * fi.blockSize : rect.width * fi.bitsPerPixel / 8;
            const std::uint32_t rows = fi.compressed ? (rect.height + 3) / 4 : rect.height;
            if (pitch == rowBytes)
            {
                upload(t, layer, side, mip, rect, data);
                return;
            }
            // upload expects rows without gaps, so padded rows are copied together first. An RGBA8
            // rectangle 10 wide has 40 bytes per row; with a pitch of 64 the copy drops 24 bytes
            // after each.
            std::vector<std::uint8_t> tight(std::size_t(rowBytes) * rows);
            for (std::uint32_t r = 0; r < rows; ++r)
                std::memcpy(tight.data() + r * rowBytes, static_cast<const std::uint8_t*>(data) + r * pitch, rowBytes);
            upload(t, layer, side, mip, rect, tight.data());
        }

        // Starts a decoder that writes into an existing texture. The slot in m_video is filled
        // only if the decoder starts, so hasVideoDecoder tells the caller whether it did. Without
        // a valid conversion program the target is given program 0.
        void createVideoDecoder(std::uint16_t idx, const VideoTextureHeader& header) override
        {
            const TextureGL& t = m_textures[idx];
            if (!t.id)
                return;
            const VideoConversionProgram* conversion = videoConversionProgram();
            const GLuint program =
                conversion && isValid(conversion->program) ? m_programs[conversion->program.idx].id : 0;
            // This must name the format the storage was made with, so it repeats the sRGB choice
            // of createTexture.
            const GLenum internal = (t.desc.flags & GFX_TEXTURE_SRGB) && t.fmt.internalSrgb ? t.fmt.internalSrgb
                                                                                             : t.fmt.internal;
            auto video = std::make_unique<video::VideoTargetGL>(t.id, internal, t.desc.width, t.desc.height, program);
            // The decoder gets a raw pointer to its own target. Moving the unique_ptr into the
            // table does not move the object, so that pointer stays valid.
            if (video->decoder.init(header, t.desc.width, t.desc.height, m_videoDecode, video.get()))
                m_video[idx] = std::move(video);
        }

        void updateVideo(std::uint16_t idx, const video::VideoPacketView& packet) override
        {
            if (m_video[idx])
                m_video[idx]->decoder.update(packet);
        }

        bool hasVideoDecoder(std::uint16_t idx) const override
        {
            return m_video[idx] != nullptr;
        }

        // Empties a texture slot; its storage goes to the pool or is deleted. The decoder is
        // dropped first, as it works on this texture.
        void destroyTexture(std::uint16_t idx) override
        {
            m_video[idx].reset();
            TextureGL& t = m_textures[idx];
            if (t.id)
            {
                // A frame buffer still holding the texture would draw into its next user.
                const std::uint64_t bytes = storageBytes(t.desc);
                // Frame buffers outliving their storage are not kept once destroyed.
                if (m_fbUses[idx] != 0)
                    for (FrameBufferGL& fb : m_frameBuffers)
                        for (std::uint8_t i = 0; i < fb.num; ++i)
                            if (fb.id && fb.attachments[i].handle.idx == idx)
                                fb.keepable = false;
                // Storage is pooled only while no live frame buffer attaches it. Destroying the
                // frame buffers before their textures is therefore what lets both come back later.
                // With a pool bound of 0 any texture with bytes fails the size test and is
                // deleted.
                if (t.poolable && m_fbUses[idx] == 0 && bytes <= m_poolOptions.maxBytes)
                {
                    m_pool.push_back({t.id, t.desc, bytes, m_frameNumber});
                    m_poolBytes += bytes;
                    // The new entry may push the total past the bound; the oldest entries then go
                    // until it fits. The idle limit of UINT32_MAX turns off removal by age here.
                    trimPool(m_poolOptions.maxBytes, UINT32_MAX);
                }
                else
                    deleteTextureStorage(t.id);
            }
            // Also clears zeroPending, so an index left behind in m_zeroPending is sorted out at
            // the next frame.
            t = {};
        }

        void texturePoolUsage(std::uint32_t& count, std::uint64_t& bytes) const override
        {
            count = std::uint32_t(m_pool.size());
            bytes = m_poolBytes;
        }

        // Builds a frame buffer from textures that must already exist. Both paths fill the same
        // record and count one use per attachment, which destroyFrameBuffer takes back one by one.
        // On failure the slot and the counts are unchanged.
        bool createFrameBuffer(std::uint16_t idx, std::uint8_t num, const Attachment* attachments) override
        {
            // Storage attached before, in the same places: the object kept from then serves as it is.
            if (const GLuint kept = takeKeptFrameBuffer(num, attachments))
            {
                // The GL object already has its attachments and draw buffers, so only the record
                // is rebuilt: size, colour count, handles and storage names.
                FrameBufferGL fb;
                fb.id = kept;
                for (std::uint8_t i = 0; i < num; ++i)
                {
                    const Attachment& a = attachments[i];
                    const TextureGL& t = m_textures[a.handle.idx];
                    const FormatInfo& fi = formatInfo(t.desc.format);
                    if (!fi.depth && !fi.stencil)
                        ++fb.numColour;
                    if (i == 0 || (fb.width == 0))
                    {
                        fb.width = std::uint16_t(std::max(1, t.desc.width >> a.mip));
                        fb.height = std::uint16_t(std::max(1, t.desc.height >> a.mip));
                    }
                    fb.attachments[i] = a;
                    fb.textureIds[i] = t.id;
                }
                fb.num = num;
                m_frameBuffers[idx] = fb;
                for (std::uint8_t i = 0; i < num; ++i) ++m_fbUses[attachments[i].handle.idx];
                return true;
            }
            FrameBufferGL fb;
            glCreateFramebuffers(1, &fb.id);
            // Room for eight colour targets, the upper limit that fillCaps reports for
            // attachments.
            GLenum drawBuffers[8];
            std::uint8_t colour = 0;
            for (std::uint8_t i = 0; i < num; ++i)
            {
                const Attachment& a = attachments[i];
                const TextureGL& t = m_textures[a.handle.idx];
                if (!t.id)
                {
                    glDeleteFramebuffers(1, &fb.id);
                    return false;
                }
                const FormatInfo& fi = formatInfo(t.desc.format);
                GLenum point;
                // The format picks the attachment point. Colour targets are numbered in the order
                // they appear among the colour attachments, not by their index: with depth at
                // index 0 and colour at index 1, the colour texture still becomes colour
                // attachment 0.
                if (fi.depth && fi.stencil)
                    point = GL_DEPTH_STENCIL_ATTACHMENT;
                else if (fi.depth)
                    point = GL_DEPTH_ATTACHMENT;
                else if (fi.stencil)
                    point = GL_STENCIL_ATTACHMENT;
                else
                {
                    point = GL_COLOR_ATTACHMENT0 + colour;
                    drawBuffers[colour] = point;
                    ++colour;
                }
                // Textures with layers or faces attach one slice, named by the attachment's layer.
                // Attaching them whole would make a layered frame buffer.
                if (t.target == GL_TEXTURE_2D)
                    glNamedFramebufferTexture(fb.id, point, t.id, a.mip);
                else
                    glNamedFramebufferTextureLayer(fb.id, point, t.id, a.mip, a.layer);
                // The size is that of the first attachment at its own level: a 256x128 texture
                // attached at level 2 gives 64x32. beginView uses it for views without a
                // rectangle.
                if (i == 0 || (fb.width == 0))
                {
                    fb.width = std::uint16_t(std::max(1, t.desc.width >> a.mip));
                    fb.height = std::uint16_t(std::max(1, t.desc.height >> a.mip));
                }
                fb.attachments[i] = a;
            }
            // Without a colour target the draw and read buffers are set to none, which is what a
            // depth-only pass needs.
            if (colour)
                glNamedFramebufferDrawBuffers(fb.id, colour, drawBuffers);
            else
                glNamedFramebufferDrawBuffer(fb.id, GL_NONE);
            glNamedFramebufferReadBuffer(fb.id, colour ? GL_COLOR_ATTACHMENT0 : GL_NONE);
            // The driver may refuse a combination of formats or sizes. Checking here reports it
            // once at creation rather than as an error on each draw.
            const GLenum status = glCheckNamedFramebufferStatus(fb.id, GL_FRAMEBUFFER);
            if (status != GL_FRAMEBUFFER_COMPLETE)
            {
                trace("frame buffer incomplete (0x%x)", status);
                glDeleteFramebuffers(1, &fb.id);
                return false;
            }
            fb.numColour = colour;
            fb.num = num;
            // The storage names are recorded now, as a handle may lead to other storage by the
            // time the frame buffer is destroyed.
            for (std::uint8_t i = 0; i < num; ++i) fb.textureIds[i] = m_textures[attachments[i].handle.idx].id;
            m_frameBuffers[idx] = fb;
            for (std::uint8_t i = 0; i < num; ++i) ++m_fbUses[attachments[i].handle.idx];
            return true;
        }

        void destroyFrameBuffer(std::uint16_t idx) override
        {
            FrameBufferGL& fb = m_frameBuffers[idx];
            if (fb.id)
            {
                // This call takes over the GL object and either stores it for reuse or deletes it,
                // so the slot can simply be emptied afterwards. Lowering the use counts lets the
                // textures go to the pool when they are destroyed in turn.
                keepFrameBuffer(fb);
                for (std::uint8_t i = 0; i < fb.num; ++i) --m_fbUses[fb.attachments[i].handle.idx];
            }
            fb = {};
        }

        void submit(Frame& frame, Stats& stats) override;

        void finish() override { glFinish(); }

    private:
        // Length of the ring of timer queries. A result is read when its query comes round again
        // four frames later, by which time the GPU has normally finished it and the read does not
        // wait.
        static constexpr int kQueries = 4;

        // Sends a frame's transient bytes, the buffer's store grown (doubled, up
        // to the frame's limit) when they no longer fit it, else orphaned.
        static void uploadTransient(GLuint buffer, std::uint32_t& storeSize, std::uint32_t limit,
                                    const std::uint8_t* bytes, std::uint32_t used)
        {
            if (!used)
                return;
            if (used > storeSize)
            {
                // The store doubles, but not below 64 KiB and not above the limit, and always
                // holds what is used. From an empty store, 10 KiB used gives 64 KiB; 100 KiB next
                // gives max(100, min(128, limit)), so 128 KiB under a larger limit.
                storeSize = std::max(used, std::min(std::max(storeSize * 2, std::uint32_t(64) << 10), limit));
                glNamedBufferData(buffer, GLsizeiptr(storeSize), nullptr, GL_STREAM_DRAW);
            }
            else
                glInvalidateBufferData(buffer);
            // The store behind the buffer is fresh at this point, new or orphaned, so the write
            // does not have to wait for draws of earlier frames that still read the old one.
            glNamedBufferSubData(buffer, 0, used, bytes);
        }

        // Picks one of four ways to a current context: an SDL window with the caller's context, an
        // SDL window with a new context, the caller's current context without a window, or a
        // headless EGL context. Without a window m_window stays null, and present then shows
        // nothing.
        bool createContext(const Init& init)
        {
            const PlatformData& pd = init.platformData;
            if (pd.nwh)
            {
                m_window = findSdlWindow(pd.nwh);
                if (!m_window)
                {
                    trace("the platform window handle belongs to no SDL window");
                    return false;
                }
                if (pd.context)
                {
                    m_sdlContext = pd.context;
                    SDL_GL_MakeCurrent(m_window, m_sdlContext);
                }
                else
                {
                    // SDL applies these attributes when it creates the context, so they must be
                    // set before that call.
                    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 4);
                    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 5);
                    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
                    m_sdlContext = SDL_GL_CreateContext(m_window);
                    if (!m_sdlContext)
                    {
                        trace("SDL_GL_CreateContext failed: %s", SDL_GetError());
                        m_window = nullptr;
                        return false;
                    }
                    // Marks the context as the renderer's own. destroyContext deletes only such a
                    // context and leaves a borrowed one alone.
                    m_ownsSdlContext = true;
                }
                return true;
            }
            if (pd.context)
                return true;  // the caller's context is current
            return createEglContext();
        }

        bool createEglContext()
        {
            // Extensions asked for without a display are those of the EGL library itself; they
            // decide whether a surfaceless display can be requested at all.
            if (!epoxy_has_egl_extension(EGL_NO_DISPLAY, "EGL_MESA_platform_surfaceless") &&
                !epoxy_has_egl_extension(EGL_NO_DISPLAY, "EGL_EXT_platform_base"))
            {
                trace("EGL surfaceless platform not available");
                return false;
            }
            m_eglDisplay = eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
            if (!isEglDisplayValid(m_eglDisplay))
                return false;
            EGLint major = 0, minor = 0;
            if (!eglInitialize(m_eglDisplay, &major, &minor))
            {
                m_eglDisplay = EGL_NO_DISPLAY;
                return false;
            }
            // EGL creates OpenGL ES contexts unless desktop OpenGL is bound first on this thread.
            if (!eglBindAPI(EGL_OPENGL_API))
                return false;
            const EGLint configAttribs[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE};
            EGLConfig config = nullptr;
            EGLint numConfigs = 0;
            // A surfaceless driver may offer no matching config. The context is then made without
            // one, which works as no EGL surface is ever bound.
            if (!eglChooseConfig(m_eglDisplay, configAttribs, &config, 1, &numConfigs) || numConfigs < 1)
                config = EGL_NO_CONFIG_KHR;
            const EGLint contextAttribs[] = {EGL_CONTEXT_MAJOR_VERSION, 4, EGL_CONTEXT_MINOR_VERSION, 5,
                                             EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                             EGL_NONE};
            m_eglContext = eglCreateContext(m_eglDisplay, config, EGL_NO_CONTEXT, contextAttribs);
            if (m_eglContext == EGL_NO_CONTEXT)
            {
                trace("eglCreateContext failed (0x%x)", eglGetError());
                eglTerminate(m_eglDisplay);
                m_eglDisplay = EGL_NO_DISPLAY;
                return false;
            }
            // No surface is attached, because all drawing goes to frame buffer objects. If this
            // fails, the context and display are undone in reverse order and the members reset, so
            // that destroyContext does not free them again.
            if (!eglMakeCurrent(m_eglDisplay, EGL_NO_SURFACE, EGL_NO_SURFACE, m_eglContext))
            {
                eglDestroyContext(m_eglDisplay, m_eglContext);
                eglTerminate(m_eglDisplay);
                m_eglDisplay = EGL_NO_DISPLAY;
                m_eglContext = EGL_NO_CONTEXT;
                return false;
            }
            return true;
        }

        // Releases the context that createContext set up. Every member is put back to its empty
        // value, so a second call finds nothing to free. The warm-up is finished before any
        // context goes away.
        void destroyContext()
        {
            m_compilerWarmUp.finish();
            if (m_ownsSdlContext && m_sdlContext)
                SDL_GL_DeleteContext(m_sdlContext);
            m_sdlContext = nullptr;
            m_ownsSdlContext = false;
            m_window = nullptr;
            if (m_eglDisplay != EGL_NO_DISPLAY)
            {
                // A context that is still current would just be marked for deletion, so it is
                // released from the thread first.
                eglMakeCurrent(m_eglDisplay, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
                if (m_eglContext != EGL_NO_CONTEXT)
                    eglDestroyContext(m_eglDisplay, m_eglContext);
                eglTerminate(m_eglDisplay);
            }
            m_eglDisplay = EGL_NO_DISPLAY;
            m_eglContext = EGL_NO_CONTEXT;
        }

        // Resets the names to 0, so reset can call this before any back buffer exists and shutdown
        // can call it after one was made.
        void destroyBackBuffer()
        {
            if (m_backFbo) glDeleteFramebuffers(1, &m_backFbo);
            if (m_backColour) glDeleteTextures(1, &m_backColour);
            if (m_backDepth) glDeleteRenderbuffers(1, &m_backDepth);
            m_backFbo = m_backColour = m_backDepth = 0;
        }

        // Reports what the renderer and the driver can do. The fixed flags are what OpenGL 4.5
        // guarantees or this code implements; the limits and the format table are asked from the
        // driver. Formats that are unknown or unsupported are left without an entry being written.
        void fillCaps(Caps& caps)
        {
            caps.rendererType = RendererType::OpenGL;
            caps.homogeneousDepth = false;
            caps.originBottomLeft = false;
            caps.supported = GFX_CAPS_BLEND_INDEPENDENT | GFX_CAPS_FRAGMENT_DEPTH | GFX_CAPS_INDEX32 |
                             GFX_CAPS_INSTANCING | GFX_CAPS_TEXTURE_2D_ARRAY | GFX_CAPS_TEXTURE_3D |
                             GFX_CAPS_TEXTURE_BLIT | GFX_CAPS_TEXTURE_COMPARE_LEQUAL | GFX_CAPS_TEXTURE_CUBE_ARRAY |
                             GFX_CAPS_TEXTURE_READ_BACK | GFX_CAPS_VERTEX_ATTRIB_HALF | GFX_CAPS_VERTEX_ATTRIB_UINT10 |
                             GFX_CAPS_VERTEX_ID | GFX_CAPS_ALPHA_TO_COVERAGE | GFX_CAPS_COMPUTE |
                             GFX_CAPS_IMAGE_RW;
            GLint v = 0;
            glGetIntegerv(GL_MAX_TEXTURE_SIZE, &v);
            caps.limits.maxTextureSize = std::uint32_t(v);
            glGetIntegerv(GL_MAX_ARRAY_TEXTURE_LAYERS, &v);
            caps.limits.maxTextureLayers = std::uint32_t(v);
            GLint colour = 0, draw = 0;
            glGetIntegerv(GL_MAX_COLOR_ATTACHMENTS, &colour);
            glGetIntegerv(GL_MAX_DRAW_BUFFERS, &draw);
            // createFrameBuffer has room for eight draw buffers, so the smaller of both driver
            // limits is cut to 8.
            caps.limits.maxFBAttachments = std::uint32_t(std::min({colour, draw, 8}));
            // glGetString may return null, which must not reach a %s.
            const auto text = [](GLenum name) {
                const GLubyte* value = glGetString(name);
                return value ? reinterpret_cast<const char*>(value) : "";
            };
            std::snprintf(caps.driver, sizeof(caps.driver), "%s | %s | %s", text(GL_VENDOR), text(GL_RENDERER),
                          text(GL_VERSION));
            for (int f = 0; f < TextureFormat::Count; ++f)
            {
                const GLFormat fmt = glFormat(TextureFormat::Enum(f));
                if (!fmt.internal)
                    continue;
                std::uint32_t bits = 0;
                GLint supported = GL_FALSE;
                // The queries below use the 2D target, and the answers also stand for the cube and
                // 3D bits of the format.
                glGetInternalformativ(GL_TEXTURE_2D, fmt.internal, GL_INTERNALFORMAT_SUPPORTED, 1, &supported);
                if (supported != GL_TRUE)
                    continue;
                bits |= GFX_CAPS_FORMAT_TEXTURE_2D | GFX_CAPS_FORMAT_TEXTURE_CUBE;
                if (!formatInfo(TextureFormat::Enum(f)).depth && !formatInfo(TextureFormat::Enum(f)).stencil)
                    bits |= GFX_CAPS_FORMAT_TEXTURE_3D;
                if (fmt.internalSrgb)
                    bits |= GFX_CAPS_FORMAT_TEXTURE_2D_SRGB | GFX_CAPS_FORMAT_TEXTURE_CUBE_SRGB |
                            GFX_CAPS_FORMAT_TEXTURE_3D_SRGB;
                GLint renderable = GL_NONE;
                glGetInternalformativ(GL_TEXTURE_2D, fmt.internal, GL_FRAMEBUFFER_RENDERABLE, 1, &renderable);
                // Support with a caveat, such as a slower path, still counts as renderable.
                if (renderable == GL_FULL_SUPPORT || renderable == GL_CAVEAT_SUPPORT)
                    bits |= GFX_CAPS_FORMAT_TEXTURE_FRAMEBUFFER;
                GLint store = GL_NONE;
                glGetInternalformativ(GL_TEXTURE_2D, fmt.internal, GL_SHADER_IMAGE_STORE, 1, &store);
                if (store != GL_NONE)
                    bits |= GFX_CAPS_FORMAT_TEXTURE_IMAGE_WRITE | GFX_CAPS_FORMAT_TEXTURE_IMAGE_READ;
                if (!formatInfo(TextureFormat::Enum(f)).compressed && !formatInfo(TextureFormat::Enum(f)).depth)
                    bits |= GFX_CAPS_FORMAT_TEXTURE_MIP_AUTOGEN | GFX_CAPS_FORMAT_TEXTURE_VERTEX;
                caps.formats[f] = bits;
            }
            // Drops errors that the format queries may have raised, so they are not blamed on a
            // later call.
            while (glGetError() != GL_NO_ERROR) {}
        }

        // Sends one tightly packed rectangle of one level to GL. The storage must exist, and data
        // must hold mipSize bytes for the rectangle. Callers with padded rows pack them first, as
        // updateTexture does.
        void upload(const TextureGL& t, std::uint16_t layer, std::uint8_t side, std::uint8_t mip, const Rect& r,
                    const void* data)
        {
            const FormatInfo& fi = formatInfo(t.desc.format);
            const GLenum internal = (t.desc.flags & GFX_TEXTURE_SRGB) && t.fmt.internalSrgb ? t.fmt.internalSrgb
                                                                                             : t.fmt.internal;
            const GLsizei bytes = GLsizei(mipSize(t.desc.format, r.width, r.height));
            if (t.target == GL_TEXTURE_2D)
            {
                if (fi.compressed)
                    glCompressedTextureSubImage2D(t.id, mip, r.x, r.y, r.width, r.height, internal, bytes, data);
                else
                    glTextureSubImage2D(t.id, mip, r.x, r.y, r.width, r.height, t.fmt.format, t.fmt.type, data);
                return;
            }
            // Layered targets take the slice as z. A plain cube map uses its face, a cube array
            // counts faces through the layers, so layer 2, side 3 is slice 2 * 6 + 3 = 15, and for
            // arrays and 3D textures it is the layer itself.
            GLint z = layer;
            if (t.target == GL_TEXTURE_CUBE_MAP)
                z = side;
            else if (t.target == GL_TEXTURE_CUBE_MAP_ARRAY)
                z = layer * 6 + side;
            if (fi.compressed)
                glCompressedTextureSubImage3D(t.id, mip, r.x, r.y, z, r.width, r.height, 1, internal, bytes, data);
            else
                glTextureSubImage3D(t.id, mip, r.x, r.y, z, r.width, r.height, 1, t.fmt.format, t.fmt.type, data);
        }

        // Returns the sampler object for the sampling bits of flags, made on first use and kept
        // until reset or shutdown. Draws get it through bindTextures, either with the binding's
        // own flags or with those of the texture.
        GLuint sampler(std::uint32_t flags)
        {
            // Texture flags carry other bits too. Masking them off lets textures that sample alike
            // share one object instead of filling the table with copies.
            flags &= GFX_SAMPLER_BITS_MASK | GFX_SAMPLER_BORDER_COLOR_MASK;
            // Draws in a row mostly use the same sampler: no table lookup for it.
            if (m_lastSampler && flags == m_lastSamplerFlags)
                return m_lastSampler;
            auto it = m_samplers.find(flags);
            if (it != m_samplers.end())
            {
                m_lastSamplerFlags = flags;
                m_lastSampler = it->second;
                return it->second;
            }
            GLuint s = 0;
            glCreateSamplers(1, &s);
            // Each wrap field is shifted down to a number from 0 to 3 that indexes kWrap: repeat,
            // mirror, clamp, border.
            glSamplerParameteri(s, GL_TEXTURE_WRAP_S, GLint(kWrap[(flags & GFX_SAMPLER_U_MASK) >> GFX_SAMPLER_U_SHIFT]));
            glSamplerParameteri(s, GL_TEXTURE_WRAP_T, GLint(kWrap[(flags & GFX_SAMPLER_V_MASK) >> GFX_SAMPLER_V_SHIFT]));
            glSamplerParameteri(s, GL_TEXTURE_WRAP_R, GLint(kWrap[(flags & GFX_SAMPLER_W_MASK) >> GFX_SAMPLER_W_SHIFT]));
            const std::uint32_t minf = (flags & GFX_SAMPLER_MIN_MASK) >> GFX_SAMPLER_MIN_SHIFT;
            const std::uint32_t magf = (flags & GFX_SAMPLER_MAG_MASK) >> GFX_SAMPLER_MAG_SHIFT;
            const bool mipPoint = (flags & GFX_SAMPLER_MIP_POINT) != 0;
            const bool minPoint = minf == 1;
            // The filter always includes a mip part. A texture with a single level still works
            // with it, as createTexture sets its maximum level to 0.
            GLenum minFilter = minPoint ? (mipPoint ? GL_NEAREST_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_LINEAR)
                                        : (mipPoint ? GL_LINEAR_MIPMAP_NEAREST : GL_LINEAR_MIPMAP_LINEAR);
            glSamplerParameteri(s, GL_TEXTURE_MIN_FILTER, GLint(minFilter));
            glSamplerParameteri(s, GL_TEXTURE_MAG_FILTER, magf == 1 ? GL_NEAREST : GL_LINEAR);
            // Filter value 1 is point sampling and 2 anisotropic. The device maximum applies only
            // with the reset flag set; reset empties the sampler table, so objects made under the
            // old flag do not linger.
            if (m_anisotropic && (minf == 2 || magf == 2))
            {
                const float aniso = (m_resetFlags & GFX_RESET_MAXANISOTROPY) ? m_maxAnisotropyDevice : 1.0f;
                glSamplerParameterf(s, GL_TEXTURE_MAX_ANISOTROPY, std::max(1.0f, aniso));
            }
            const std::uint32_t cmp = (flags & GFX_SAMPLER_COMPARE_MASK) >> GFX_SAMPLER_COMPARE_SHIFT;
            // With a comparison set, a shadow sampler returns the result of the test rather than
            // the stored depth.
            if (cmp)
            {
                glSamplerParameteri(s, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
                glSamplerParameteri(s, GL_TEXTURE_COMPARE_FUNC, GLint(kCompare[std::min<std::uint32_t>(cmp, 8)]));
            }
            const float border[4] = {0, 0, 0, 0};
            glSamplerParameterfv(s, GL_TEXTURE_BORDER_COLOR, border);
            m_samplers[flags] = s;
            m_lastSamplerFlags = flags;
            m_lastSampler = s;
            return s;
        }

        // The vertex array for the draw's stream layouts and instance data, made on first use.
        GLuint vao(const Draw& d, const std::vector<Stream>& streams)
        {
            // The key holds twelve bits of layout handle per stream, with 0xFFF for a stream the
            // draw does not use, and the instance stride from bit 48 on. Buffers are not part of
            // it: bindVertexInput attaches them separately, so meshes with the same layout share
            // one vertex array.
            std::uint64_t key = 0;
            for (int s = 0; s < kMaxStreams; ++s)
            {
                const std::uint64_t l = (d.streamMask & (1u << s)) ? d.stream(streams, std::uint8_t(s)).layout & 0xFFF : 0xFFF;
                key |= l << (12 * s);
            }
            key |= std::uint64_t(d.hasInstanceData ? d.instanceStride : 0) << 48;
            if (m_lastVao && key == m_lastVaoKey)
                return m_lastVao;
            auto it = m_vaos.find(key);
            if (it != m_vaos.end())
            {
                m_lastVaoKey = key;
                m_lastVao = it->second;
                return it->second;
            }
            GLuint v = 0;
            glCreateVertexArrays(1, &v);
            bool used[kAttributeLocationCount] = {};
            for (int s = 0; s < kMaxStreams; ++s)
            {
                if (!(d.streamMask & (1u << s)))
                    continue;
                const VertexLayout& layout = vertexLayout(d.stream(streams, std::uint8_t(s)).layout);
                for (int a = 0; a < Attrib::Count; ++a)
                {
                    const GLuint loc = attributeLocation(std::uint8_t(a));
                    // If two streams carry the same attribute, the lower stream provides it and
                    // the later one is passed over.
                    if (!layout.has(Attrib::Enum(a)) || used[loc])
                        continue;
                    std::uint8_t num;
                    AttribType::Enum type;
                    bool normalized, asInt;
                    layout.decode(Attrib::Enum(a), num, type, normalized, asInt);
                    GLenum gltype = GL_FLOAT;
                    switch (type)
                    {
                    case AttribType::Uint8: gltype = GL_UNSIGNED_BYTE; break;
                    // GL demands four components for the packed type, whatever count the layout
                    // recorded.
                    case AttribType::Uint10: gltype = GL_UNSIGNED_INT_2_10_10_10_REV; num = 4; break;
                    case AttribType::Int16: gltype = GL_SHORT; break;
                    case AttribType::Half: gltype = GL_HALF_FLOAT; break;
                    default: gltype = GL_FLOAT; break;
                    }
                    glEnableVertexArrayAttrib(v, loc);
                    // The offset is relative to the start of a vertex. Where the vertices begin in
                    // a buffer comes from the byte offset given to glVertexArrayVertexBuffer.
                    glVertexArrayAttribFormat(v, loc, num, gltype, normalized ? GL_TRUE : GL_FALSE,
                                              layout.getOffset(Attrib::Enum(a)));
                    glVertexArrayAttribBinding(v, loc, GLuint(s));
                    used[loc] = true;
                }
            }
            if (d.hasInstanceData)
            {
                // Instance data uses the binding point after the last stream, so it never collides
                // with one.
                const GLuint binding = kMaxStreams;
                // Every 16 bytes of instance data become one vec4 attribute, five at most. A
                // stride of 64, such as one 4x4 matrix, enables four of them at offsets 0, 16, 32
                // and 48.
                for (std::uint32_t i = 0; i < 5 && i * 16 < d.instanceStride; ++i)
                {
                    const GLuint loc = attributeLocation(std::uint8_t(kFirstInstanceAttribute + i));
                    glEnableVertexArrayAttrib(v, loc);
                    glVertexArrayAttribFormat(v, loc, 4, GL_FLOAT, GL_FALSE, i * 16);
                    glVertexArrayAttribBinding(v, loc, binding);
                }
                // A divisor of 1 moves to the next element per instance instead of per vertex.
                glVertexArrayBindingDivisor(v, binding, 1);
            }
            m_vaos[key] = v;
            m_lastVaoKey = key;
            m_lastVao = v;
            return v;
        }

        // What the draws of the view being replayed share.
        struct ViewPass
        {
            const FrameBufferGL* frameBuffer = nullptr;  // null for the back buffer
            std::uint8_t numColour = 1;
            ViewMatrices matrices;
            Rect scissor;             // the view rectangle, cut by the view scissor
            bool scissorSet = false;  // the view has a scissor of its own
            std::uint32_t stamp = 0;  // changes with every view replayed
            // The vertex array the view's draws have bound. 0 means none yet, so the first draw
            // binds its own.
            GLuint boundVao = 0;
            // The streams the last draw bound (valid: no instance data, and since the view began).
            bool inputValid = false;
            std::uint8_t inputMask = 0;
            Stream inputStreams[kMaxStreams];  // in slot order, as recorded
        };

        // Starts the timer query, uploads the transient buffers and forgets the cached state.
        // Takes kept storage of t's description into t, cleared to zero; false when none is kept.
        bool takePooled(std::uint16_t idx, TextureGL& t);
        // Keeps the object of a destroyed frame buffer while its textures' storage may come back
        // (the pool is on), else deletes it; the oldest kept goes past kKeptFrameBuffers.
        void keepFrameBuffer(const FrameBufferGL& fb);
        // The kept object with exactly that storage attached in those places (taken from the
        // kept ones), else 0.
        GLuint takeKeptFrameBuffer(std::uint8_t num, const Attachment* attachments);
        // Deletes a texture's storage and every kept frame buffer object it is attached to.
        void deleteTextureStorage(GLuint id);
        // Zeroes reused storage now.
        void zeroTexture(TextureGL& t);
        // Before the frame's replay: reused storage the frame uses gets zeroed, unless a
        // view's clear covers all of it before anything else touches it.
        void zeroPendingTextures(const Frame& frame);
        // Frees kept storage idle for more than maxIdleFrames, then the oldest while past maxBytes.
        void trimPool(std::uint64_t maxBytes, std::uint32_t maxIdleFrames);
        void beginFrame(Frame& frame, Stats& stats);
        // Copies the blits recorded for a view, before its draws.
        void runBlits(const Frame& frame, ViewId id);
        // Runs the view's dispatches in order, each seeing the writes of the one before.
        void runComputes(const Frame& frame, ViewId id, ViewPass& pass, Stats& stats);
        // Binds the view's target and viewport and fills the pass from the view.
        void beginView(const ViewState& view, ViewPass& pass);
        // Clears what the view's clear flags name, inside the view rectangle and scissor.
        void clearView(const ViewState& view, const ViewPass& pass);
        // Orders the draw indices [first, last) as the view mode asks.
        void sortDraws(ViewMode::Enum mode, const std::vector<Draw>& draws, std::uint32_t* first, std::uint32_t* last);
        // Replays one draw: state, program, uniforms, bindings, then the draw call.
        void replayDraw(const Frame& frame, const Draw& d, ViewPass& pass, Stats& stats);
        // Sets the draw's scissor, inside the view's.
        void applyScissor(const Draw& d, const ViewPass& pass);
        void applyState(std::uint64_t state, std::uint32_t blendFactor);
        void applyStencil(std::uint32_t front, std::uint32_t back);
        // Makes the program current and sets its per-view uniforms once per view.
        void bindProgram(std::uint16_t idx, const Frame& frame, const ViewMatrices& vm, std::uint32_t viewStamp);
        // Sets the per-draw predefined uniforms and the draw's snapshot of the engine's uniforms.
        void setDrawUniforms(const Frame& frame, const Draw& d, const ViewMatrices& vm, ProgramGL& p);
        // Binds the draw's textures and samplers, stage N to unit N.
        void bindTextures(const Frame& frame, const Draw& d, ProgramGL& p);
        // Binds the vertex array and the draw's streams; returns the vertex array.
        GLuint bindVertexInput(const Frame& frame, const Draw& d, ViewPass& pass);
        // Issues the draw call on vertex array v and counts it in the statistics.
        void issueDraw(const Draw& d, GLuint v, std::uint32_t numVertices, Stats& stats);
        // Rebuilds the mips of the frame buffer's attachments that ask for it.
        void generateMips(const FrameBufferGL& fb);
        // Serves the texture read-backs and screenshots of the frame.
        void readBack(const Frame& frame);
        // Copies the back buffer onto the window and swaps, when a view of the frame drew
        // into it: frames of uploads and off-screen work leave the window as it is.
        void present();
        // Copies the back buffer onto the window with a program of its own (a
        // blit would make the driver build its own copy shader at the first
        // present); false when it cannot, for the blit to do it.
        bool presentByDraw(int dw, int dh);
        GLuint m_presentProgram = 0;
        // Remembers a failed link, so the shaders are not compiled again on every present.
        bool m_presentProgramFailed = false;

        CompilerWarmUp m_compilerWarmUp;
        SDL_Window* m_window = nullptr;
        void* m_sdlContext = nullptr;
        // True only for a context made in createContext; a borrowed one is never deleted.
        bool m_ownsSdlContext = false;
        EGLDisplay m_eglDisplay = EGL_NO_DISPLAY;
        EGLContext m_eglContext = EGL_NO_CONTEXT;

        Caps* m_caps = nullptr;
        bool m_anisotropic = false;
        float m_maxAnisotropyDevice = 1.0f;
        std::uint32_t m_width = 1, m_height = 1, m_resetFlags = 0;
        GLuint m_backFbo = 0, m_backColour = 0, m_backDepth = 0;
        bool m_backBufferChanged = false;  // a view drew into the back buffer since the last present
        bool m_presented = false;          // the window has shown a frame
        GLuint m_emptyVao = 0;
        GLuint m_transientVb = 0, m_transientIb = 0;
        std::uint32_t m_transientVbSize = 0, m_transientIbSize = 0;    // the buffers' stores
        std::uint32_t m_transientVbLimit = 0, m_transientIbLimit = 0;  // what a frame may use
        // Timer queries used in turn. m_queryPending marks those that have run and hold a result
        // not yet read, and m_queryIndex is the one for the current frame.
        GLuint m_queries[kQueries] = {};
        bool m_queryPending[kQueries] = {};
        int m_queryIndex = 0;

        // GL buffer names by kind and handle, 0 for a free slot. The tables have their full size
        // from the start, so references into them stay valid. BufferKind::Count has no table: in a
        // stream or draw it stands for the frame's transient buffer.
        std::vector<GLuint> m_buffers[int(BufferKind::Count)] = {
            std::vector<GLuint>(kMaxHandles), std::vector<GLuint>(kMaxHandles), std::vector<GLuint>(kMaxHandles),
            std::vector<GLuint>(kMaxHandles)};
        std::vector<ShaderGL> m_shaders = std::vector<ShaderGL>(kMaxHandles);
        std::vector<ProgramGL> m_programs = std::vector<ProgramGL>(kMaxHandles);
        std::vector<TextureGL> m_textures = std::vector<TextureGL>(kMaxHandles);
        std::vector<FrameBufferGL> m_frameBuffers = std::vector<FrameBufferGL>(kMaxHandles);
        // Per texture: live frame buffers attaching it.
        std::vector<std::uint16_t> m_fbUses = std::vector<std::uint16_t>(kMaxHandles, 0);
        // Destroyed textures kept for reuse, oldest first.
        std::vector<PooledTexture> m_pool;
        // Always the sum of the bytes in m_pool; code that adds or removes an entry must adjust
        // both.
        std::uint64_t m_poolBytes = 0;
        // Objects of destroyed frame buffers, oldest first.
        static constexpr std::size_t kKeptFrameBuffers = 32;
        std::vector<KeptFrameBuffer> m_keptFrameBuffers;
        Init::TexturePool m_poolOptions;
        std::vector<std::uint16_t> m_zeroPending;  // textures whose zeroPending may be set
        std::unordered_map<std::uint32_t, GLuint> m_samplers;
        std::unordered_map<std::uint64_t, GLuint> m_vaos;
        // Per texture: its decoder when it is a video texture whose decoder started.
        std::vector<std::unique_ptr<video::VideoTargetGL>> m_video = std::vector<std::unique_ptr<video::VideoTargetGL>>(kMaxHandles);
        bool m_videoDecode = false;  // started with Init::videoDecode
        // The last sampler and vertex array looked up (0: none).
        std::uint32_t m_lastSamplerFlags = 0;
        GLuint m_lastSampler = 0;
        std::uint64_t m_lastVaoKey = 0;
        GLuint m_lastVao = 0;
        // Sort keys of the view being ordered (kept to reuse their storage).
        std::vector<std::uint64_t> m_sortKeys;
        // The frame's draw indices bucketed by view.
        std::vector<std::uint32_t> m_drawOrder;

        // Replay state cache.
        std::uint64_t m_state = 0;
        // False when GL may differ from m_state: at the start of a frame, after a clear and after
        // presentByDraw. applyState then sets everything instead of only the differences.
        bool m_stateValid = false;
        std::uint32_t m_blendFactor = 0;
        std::uint32_t m_stencil = 0, m_stencilBack = 0;
        bool m_stencilValid = false;
        bool m_scissorOn = false;
        std::uint16_t m_currentProgram = kInvalidHandle;
        // For each uniform handle, its index in the uniforms of the current program, or -1.
        // bindProgram keeps it in step with the program, so setDrawUniforms and bindTextures find
        // a uniform without a search.
        std::vector<std::int16_t> m_uniformSlot = std::vector<std::int16_t>(kMaxHandles, -1);
        std::uint32_t m_frameNumber = 0;
        // Texture and sampler last bound to each unit, with 0 for unknown. beginFrame resets both,
        // because other GL code may use the units between frames.
        GLuint m_unitTexture[kMaxStages] = {};
        GLuint m_unitSampler[kMaxStages] = {};
        // The bindings the last draw or dispatch bound (valid until the unit caches are reset).
        bool m_lastBindingsValid = false;
        std::uint16_t m_lastBindingProgram = kInvalidHandle;
        std::uint16_t m_lastBindingMask = 0;
        Binding m_lastBindings[kMaxStages];
        // What a binding point of the current vertex array holds. GL keeps these per vertex array,
        // so the entries are valid only until another one is bound.
        struct BoundStream
        {
            GLuint buffer = 0;
            std::uint32_t offset = 0;
            GLsizei stride = 0;
        };
        BoundStream m_boundStream[kMaxStreams + 1];
        // The index buffer of the bound vertex array. The start value is all ones rather than 0,
        // so it differs from any name a draw asks for.
        GLuint m_boundIndex = ~GLuint(0);
    };

    // Brings GL to the given state word by touching only the groups whose bits changed. Anything
    // that changes this state directly must clear m_stateValid, or the next draw with the same
    // word would run with the wrong state.
    void RendererGL::applyState(std::uint64_t state, std::uint32_t blendFactor)
    {
        if (m_stateValid && state == m_state && blendFactor == m_blendFactor)
            return;
        // XOR leaves a 1 for each differing bit. With no valid cache all bits count as changed, so
        // each group below is set once.
        const std::uint64_t changed = m_stateValid ? (m_state ^ state) : ~std::uint64_t(0);
        if (changed & (GFX_STATE_WRITE_RGB | GFX_STATE_WRITE_A))
            glColorMask((state & GFX_STATE_WRITE_R) != 0, (state & GFX_STATE_WRITE_G) != 0,
                        (state & GFX_STATE_WRITE_B) != 0, (state & GFX_STATE_WRITE_A) != 0);
        if (changed & GFX_STATE_WRITE_Z)
            glDepthMask((state & GFX_STATE_WRITE_Z) != 0);
        if (changed & (GFX_STATE_DEPTH_TEST_MASK | GFX_STATE_WRITE_Z))
        {
            const std::uint32_t func = std::uint32_t((state & GFX_STATE_DEPTH_TEST_MASK) >> GFX_STATE_DEPTH_TEST_SHIFT);
            if (func == 0)
            {
                // No depth test means no depth writes either, as with Direct3D.
                glDisable(GL_DEPTH_TEST);
            }
            else
            {
                glEnable(GL_DEPTH_TEST);
                // A function value above 8 has no entry and is treated as 8, which is GL_ALWAYS.
                glDepthFunc(kCompare[std::min<std::uint32_t>(func, 8)]);
            }
        }
        if (changed & (GFX_STATE_BLEND_MASK | GFX_STATE_BLEND_EQUATION_MASK))
        {
            const std::uint32_t blend = std::uint32_t((state & GFX_STATE_BLEND_MASK) >> GFX_STATE_BLEND_SHIFT);
            if (blend == 0)
                glDisable(GL_BLEND);
            else
            {
                glEnable(GL_BLEND);
                // The blend bits hold four factors of four bits each: colour source, colour
                // destination, alpha source, alpha destination. 0x6565 gives source alpha (5) and
                // one minus source alpha (6) for both. An alpha field of 0 takes the colour
                // factor, so 0x0065 means the same.
                const std::uint32_t srcRGB = blend & 0xf, dstRGB = (blend >> 4) & 0xf;
                const std::uint32_t srcA = (blend >> 8) & 0xf, dstA = (blend >> 12) & 0xf;
                glBlendFuncSeparate(kBlendFactor[srcRGB], kBlendFactor[dstRGB], kBlendFactor[srcA ? srcA : srcRGB],
                                    kBlendFactor[dstA ? dstA : dstRGB]);
                const std::uint32_t eq =
                    std::uint32_t((state & GFX_STATE_BLEND_EQUATION_MASK) >> GFX_STATE_BLEND_EQUATION_SHIFT);
                // The low three bits are the colour equation, the next three the alpha one.
                glBlendEquationSeparate(kBlendEquation[eq & 7], kBlendEquation[(eq >> 3) & 7]);
            }
        }
        if (changed & (GFX_STATE_CULL_MASK | GFX_STATE_FRONT_CCW))
        {
            // GL's front face counter-clockwise as seen on the (upright) image, clockwise
            // with FRONT_CCW (mirrored views: gl_FrontFacing follows it). CULL_CW always
            // removes the triangles that wind clockwise there.
            const bool mirrored = (state & GFX_STATE_FRONT_CCW) != 0;
            glFrontFace(mirrored ? GL_CW : GL_CCW);
            const std::uint64_t cull = state & GFX_STATE_CULL_MASK;
            // No cull bit, or both of them, means that no side is removed.
            if (cull == 0 || cull == GFX_STATE_CULL_MASK)
                glDisable(GL_CULL_FACE);
            else
            {
                glEnable(GL_CULL_FACE);
                // With CULL_CW and normal winding, front is counter-clockwise, so removing GL_BACK
                // drops the clockwise triangles. When mirrored, front is clockwise and GL_FRONT
                // drops the same triangles.
                glCullFace((cull == GFX_STATE_CULL_CW) != mirrored ? GL_BACK : GL_FRONT);
            }
        }
        if (changed & GFX_STATE_POINT_SIZE_MASK)
        {
            const std::uint32_t size = std::uint32_t((state & GFX_STATE_POINT_SIZE_MASK) >> GFX_STATE_POINT_SIZE_SHIFT);
            // GL rejects a point size of 0, so an unset field draws points of one pixel.
            glPointSize(float(std::max<std::uint32_t>(1, size)));
        }
        if (changed & GFX_STATE_LINEAA)
        {
            if (state & GFX_STATE_LINEAA)
                glEnable(GL_LINE_SMOOTH);
            else
                glDisable(GL_LINE_SMOOTH);
        }
        if (changed & GFX_STATE_BLEND_ALPHA_TO_COVERAGE)
        {
            if (state & GFX_STATE_BLEND_ALPHA_TO_COVERAGE)
                glEnable(GL_SAMPLE_ALPHA_TO_COVERAGE);
            else
                glDisable(GL_SAMPLE_ALPHA_TO_COVERAGE);
        }
        if (!m_stateValid || blendFactor != m_blendFactor)
        {
            // The colour is packed with red in the top byte and alpha in the lowest: 0xFF000080 is
            // red 1, green 0, blue 0 and alpha 128 / 255, about 0.5.
            glBlendColor(float(blendFactor >> 24) / 255.0f, float((blendFactor >> 16) & 0xff) / 255.0f,
                         float((blendFactor >> 8) & 0xff) / 255.0f, float(blendFactor & 0xff) / 255.0f);
            m_blendFactor = blendFactor;
        }
        m_state = state;
        m_stateValid = true;
    }

    void RendererGL::applyStencil(std::uint32_t front, std::uint32_t back)
    {
        if (m_stencilValid && front == m_stencil && back == m_stencilBack)
            return;
        // The words are stored as passed in, before back is replaced below. Comparing later calls
        // with the replaced word would miss the match and set everything again.
        m_stencil = front;
        m_stencilBack = back;
        m_stencilValid = true;
        if (front == GFX_STENCIL_NONE && back == GFX_STENCIL_NONE)
        {
            glDisable(GL_STENCIL_TEST);
            return;
        }
        glEnable(GL_STENCIL_TEST);
        // A draw that gives only a front word uses it for both faces.
        if (back == GFX_STENCIL_NONE)
            back = front;
        const std::uint32_t words[2] = {front, back};
        const GLenum faces[2] = {GL_FRONT, GL_BACK};
        for (int i = 0; i < 2; ++i)
        {
            const std::uint32_t s = words[i];
            const std::uint32_t test = (s & GFX_STENCIL_TEST_MASK) >> GFX_STENCIL_TEST_SHIFT;
            const GLint ref = GLint((s & GFX_STENCIL_FUNC_REF_MASK) >> GFX_STENCIL_FUNC_REF_SHIFT);
            std::uint32_t mask = (s & GFX_STENCIL_FUNC_RMASK_MASK) >> GFX_STENCIL_FUNC_RMASK_SHIFT;
            // A read mask of 0 would make every test compare 0 with 0: it means "all bits".
            if (mask == 0)
                mask = 0xff;
            // A word without a test still runs its operations, so the comparison always passes.
            glStencilFuncSeparate(faces[i], test ? kCompare[std::min<std::uint32_t>(test, 8)] : GL_ALWAYS, ref, mask);
            glStencilOpSeparate(faces[i], kStencilOp[(s & GFX_STENCIL_OP_FAIL_S_MASK) >> GFX_STENCIL_OP_FAIL_S_SHIFT],
                                kStencilOp[(s & GFX_STENCIL_OP_FAIL_Z_MASK) >> GFX_STENCIL_OP_FAIL_Z_SHIFT],
                                kStencilOp[(s & GFX_STENCIL_OP_PASS_Z_MASK) >> GFX_STENCIL_OP_PASS_Z_SHIFT]);
            // Sets the write mask to all bits for each face, so the stencil operations can change
            // the whole value.
            glStencilMaskSeparate(faces[i], 0xff);
        }
    }

    // Must run before any uniform of the program is set, since glUniform calls go to the current
    // program and the slot table has to describe it. A switch, a new frame and a new view are
    // checked separately, as a program can stay current over several views.
    void RendererGL::bindProgram(std::uint16_t idx, const Frame& frame, const ViewMatrices& vm, std::uint32_t viewStamp)
    {
        ProgramGL& p = m_programs[idx];
        if (m_currentProgram != idx)
        {
            // Only the entries of the outgoing program are cleared, which is cheaper than wiping
            // the table for all handles. An entry left over would lead setDrawUniforms to a wrong
            // uniform of the new program.
            if (m_currentProgram != kInvalidHandle)
                for (const auto& u : m_programs[m_currentProgram].uniforms)
                    if (u.handle != kInvalidHandle) m_uniformSlot[u.handle] = -1;
            glUseProgram(p.id);
            m_currentProgram = idx;
            for (std::size_t i = 0; i < p.uniforms.size(); ++i)
                if (p.uniforms[i].handle != kInvalidHandle)
                    m_uniformSlot[p.uniforms[i].handle] = std::int16_t(i);
        }
        // Offsets point into the uniform data of one frame. The same offset in the next frame
        // holds other values, so remembered uploads count only within the frame.
        if (p.frameStamp != frame.number)
        {
            p.frameStamp = frame.number;
            for (auto& u : p.uniforms) u.lastOffset = UINT32_MAX;
            p.viewStamp = UINT32_MAX;
        }
        if (p.viewStamp != viewStamp)
        {
            p.viewStamp = viewStamp;
            const GLint* l = p.predefined;
            // Each value is sent only if the program uses it. The program object keeps it, so
            // further draws of this view with the same program skip the whole block.
            if (l[PViewRect] >= 0) glUniform4fv(l[PViewRect], 1, vm.rect);
            if (l[PViewTexel] >= 0) glUniform4fv(l[PViewTexel], 1, vm.texel);
            if (l[PView] >= 0) glUniformMatrix4fv(l[PView], 1, GL_FALSE, glm::value_ptr(vm.view));
            if (l[PInvView] >= 0) glUniformMatrix4fv(l[PInvView], 1, GL_FALSE, glm::value_ptr(vm.invView));
            if (l[PProj] >= 0) glUniformMatrix4fv(l[PProj], 1, GL_FALSE, glm::value_ptr(vm.proj));
            if (l[PInvProj] >= 0) glUniformMatrix4fv(l[PInvProj], 1, GL_FALSE, glm::value_ptr(vm.invProj));
            if (l[PViewProj] >= 0) glUniformMatrix4fv(l[PViewProj], 1, GL_FALSE, glm::value_ptr(vm.viewProj));
            if (l[PInvViewProj] >= 0) glUniformMatrix4fv(l[PInvViewProj], 1, GL_FALSE, glm::value_ptr(vm.invViewProj));
        }
    }

    // Searches from the newest entry back, so the storage used last is taken first and older
    // entries can age out. On success the GL name moves from the pool to t, and the pool's byte
    // count drops with it.
    bool RendererGL::takePooled(std::uint16_t idx, TextureGL& t)
    {
        for (std::size_t i = m_pool.size(); i-- > 0;)
        {
            if (!sameTexture(m_pool[i].desc, t.desc))
                continue;
            t.id = m_pool[i].id;
            m_poolBytes -= m_pool[i].bytes;
            m_pool.erase(m_pool.begin() + std::ptrdiff_t(i));
            // Reads back as a new texture: zeroed before its first use, unless that
            // use is a clear of all of it.
            t.zeroPending = true;
            m_zeroPending.push_back(idx);
            return true;
        }
        return false;
    }

    void RendererGL::keepFrameBuffer(const FrameBufferGL& fb)
    {
        KeptFrameBuffer kept;
        kept.id = fb.id;
        kept.num = fb.num;
        // Keeping makes sense only while the pool is on, because only pooled storage can come back
        // under the same GL name.
        bool keep = m_poolOptions.maxBytes > 0 && fb.keepable;
        for (std::uint8_t i = 0; i < fb.num && keep; ++i)
        {
            const Attachment& a = fb.attachments[i];
            const TextureGL& t = m_textures[a.handle.idx];
            // Each attachment must still have the storage it was made with, and that storage must
            // be able to enter the pool. One attachment that fails means the object is deleted.
            keep = t.id != 0 && t.id == fb.textureIds[i] && t.poolable;
            kept.textures[i] = t.id;
            kept.mips[i] = a.mip;
            kept.layers[i] = a.layer;
        }
        if (!keep)
        {
            GLuint id = fb.id;
            glDeleteFramebuffers(1, &id);
            return;
        }
        if (m_keptFrameBuffers.size() >= kKeptFrameBuffers)
        {
            // The list is full, so the front entry, the oldest, makes room for the new one.
            glDeleteFramebuffers(1, &m_keptFrameBuffers.front().id);
            m_keptFrameBuffers.erase(m_keptFrameBuffers.begin());
        }
        m_keptFrameBuffers.push_back(kept);
    }

    GLuint RendererGL::takeKeptFrameBuffer(std::uint8_t num, const Attachment* attachments)
    {
        for (std::size_t k = m_keptFrameBuffers.size(); k-- > 0;)
        {
            const KeptFrameBuffer& kept = m_keptFrameBuffers[k];
            // Texture name, level and layer must agree at each position; the same textures in
            // another order are no match. A kept object is removed from the list when taken, so it
            // has one owner at a time.
            bool same = kept.num == num;
            for (std::uint8_t i = 0; i < num && same; ++i)
            {
                const Attachment& a = attachments[i];
                const GLuint id = m_textures[a.handle.idx].id;
                same = id != 0 && id == kept.textures[i] && a.mip == kept.mips[i] && a.layer == kept.layers[i];
            }
            if (!same)
                continue;
            const GLuint id = kept.id;
            m_keptFrameBuffers.erase(m_keptFrameBuffers.begin() + std::ptrdiff_t(k));
            return id;
        }
        return 0;
    }

    void RendererGL::deleteTextureStorage(GLuint id)
    {
        // Closes the gaps in the list in place: entries that stay move down to keep and retain
        // their order. An attached object has to go with the storage, because GL may give the
        // freed name to a new texture and a kept entry would then match it by accident.
        std::size_t keep = 0;
        for (std::size_t k = 0; k < m_keptFrameBuffers.size(); ++k)
        {
            KeptFrameBuffer& kept = m_keptFrameBuffers[k];
            const bool attached = std::find(kept.textures, kept.textures + kept.num, id) != kept.textures + kept.num;
            if (attached)
                glDeleteFramebuffers(1, &kept.id);
            else
                m_keptFrameBuffers[keep++] = kept;
        }
        m_keptFrameBuffers.resize(keep);
        glDeleteTextures(1, &id);
    }

    // Clears each level of a reused texture. Without a data pointer GL fills with zeros, in all
    // layers and faces of the level. Does nothing when the texture is not pending, so callers need
    // not check.
    void RendererGL::zeroTexture(TextureGL& t)
    {
        if (!t.zeroPending)
            return;
        for (std::uint8_t mip = 0; mip < t.desc.numMips; ++mip)
            glClearTexImage(t.id, mip, t.fmt.format, t.fmt.type, nullptr);
        t.zeroPending = false;
    }

    void RendererGL::zeroPendingTextures(const Frame& frame)
    {
        // Drops indices whose texture was destroyed or zeroed since. An index may also appear
        // twice after its slot was refilled; the second one then finds the flag already cleared.
        std::size_t keep = 0;
        for (std::uint16_t idx : m_zeroPending)
            if (m_textures[idx].zeroPending)
                m_zeroPending[keep++] = idx;
        m_zeroPending.resize(keep);
        if (m_zeroPending.empty())
            return;
        // Replay steps: a view's blits at 3p, its clear at 3p + 1, its draws at 3p + 2;
        // read-backs after the last view.
        constexpr std::uint32_t kNever = UINT32_MAX;
        std::vector<std::uint32_t> posOf(kMaxViews, 0);
        // Turns the view order around, from position to id into id to position. An entry out of
        // range stands for the view with the number of its position, the same rule submit applies.
        for (std::uint32_t pos = 0; pos < kMaxViews; ++pos)
            posOf[frame.viewOrder[pos] < kMaxViews ? frame.viewOrder[pos] : pos] = pos;
        std::vector<std::uint32_t> firstUse(kMaxHandles, kNever), firstCover(kMaxHandles, kNever);
        // Notes the earliest step at which a pending texture is touched. Invalid handles and
        // textures that are not pending are ignored.
        auto use = [&](std::uint16_t t, std::uint32_t step) {
            if (t < kMaxHandles && m_textures[t].zeroPending)
                firstUse[t] = std::min(firstUse[t], step);
        };
        for (const BlitItem& b : frame.blits)
        {
            use(b.src, 3 * posOf[b.view]);
            // The target of a blit counts as a use as well: the copy may fill only part of it, and
            // the rest must read as zero.
            use(b.dst, 3 * posOf[b.view]);
        }
        for (const Draw& d : frame.draws)
            for (std::uint32_t i = 0, n = bitCount16(d.bindingMask); i < n; ++i)
                use(frame.bindings[d.bindingBegin + i].texture, 3 * posOf[d.view] + 2);
        // Dispatches run after the clear of their view, so they share the step of its draws.
        for (const ComputeItem& c : frame.computes)
        {
            for (std::uint32_t i = 0, n = bitCount16(c.draw.bindingMask); i < n; ++i)
                use(frame.bindings[c.draw.bindingBegin + i].texture, 3 * posOf[c.draw.view] + 2);
            for (std::uint8_t st = 0; st < kMaxStages; ++st)
                if (c.imageMask & (1u << st))
                    use(c.images[st].texture, 3 * posOf[c.draw.view] + 2);
        }
        // Larger than any step of a view, as the last position gives at most 3 * (kMaxViews - 1) +
        // 2.
        const std::uint32_t after = 3 * kMaxViews;
        for (const ReadRequest& r : frame.reads) use(r.texture, after);
        for (const ScreenShotRequest& sh : frame.screenShots)
            if (sh.frameBuffer != kInvalidHandle)
                for (std::uint8_t a = 0; a < m_frameBuffers[sh.frameBuffer].num; ++a)
                    use(m_frameBuffers[sh.frameBuffer].attachments[a].handle.idx, after);
        for (ViewId id = 0; id < kMaxViews; ++id)
        {
            const ViewState& view = frame.views[id];
            if (!frame.viewUsed[id] || !isValid(view.frameBuffer) || !m_frameBuffers[view.frameBuffer.idx].id)
                continue;
            const FrameBufferGL& fb = m_frameBuffers[view.frameBuffer.idx];
            // This has to be the rectangle beginView computes for the clear; if the two differed,
            // a clear could be taken for complete when it is not.
            const Rect rect = clearRect(view, view.rect.empty() ? Rect{0, 0, fb.width, fb.height} : view.rect);
            const std::uint32_t step = 3 * posOf[id] + 1;
            for (std::uint8_t a = 0; a < fb.num; ++a)
            {
                const Attachment& at = fb.attachments[a];
                const TextureGL& t = m_textures[at.handle.idx];
                if (!t.zeroPending)
                    continue;
                const FormatInfo& fi = formatInfo(t.desc.format);
                const std::uint16_t f = view.clearFlags;
                // A format with both depth and stencil needs both clear flags, as a clear of one
                // leaves old values in the other.
                const bool aspects = fi.depth || fi.stencil
                                         ? (!fi.depth || (f & GFX_CLEAR_DEPTH)) && (!fi.stencil || (f & GFX_CLEAR_STENCIL))
                                         : (f & GFX_CLEAR_COLOR) != 0;
                // Only a plain 2D texture with one level can be filled by a single clear. With
                // more levels, layers or a smaller rectangle, old contents would remain somewhere.
                const bool whole = t.target == GL_TEXTURE_2D && t.desc.numMips == 1 && rect.x == 0 && rect.y == 0 &&
                                   rect.width >= t.desc.width && rect.height >= t.desc.height;
                if (aspects && whole)
                    firstCover[at.handle.idx] = std::min(firstCover[at.handle.idx], step);
                else
                    use(at.handle.idx, step);
            }
        }
        for (std::uint16_t idx : m_zeroPending)
        {
            TextureGL& t = m_textures[idx];
            // For a view at position 2 the clear is step 7. If the texture is first sampled in
            // that view's draws, at step 8, the clear comes first and zeroing is skipped; a blit
            // at step 6 comes before it and forces zeroing. A texture the frame does not touch
            // stays pending for a later frame.
            if (firstCover[idx] < firstUse[idx])
                t.zeroPending = false;  // the clear writes all of it first
            else if (firstUse[idx] != kNever)
                zeroTexture(t);
        }
    }

    // Walks the pool from oldest to newest and closes the gaps in place. The total shrinks as
    // entries go, so removal stops as soon as the rest fits: sizes 30, 20 and 10 with a bound of
    // 35 lose only the first.
    void RendererGL::trimPool(std::uint64_t maxBytes, std::uint32_t maxIdleFrames)
    {
        std::size_t keep = 0;
        for (std::size_t i = 0; i < m_pool.size(); ++i)
        {
            PooledTexture& p = m_pool[i];
            // Frames since the texture was destroyed: at frame 100 an entry from frame 90 is 10
            // frames old and goes if the limit is 8. No age exceeds UINT32_MAX, which turns this
            // test off.
            const bool idle = m_frameNumber - p.frame > maxIdleFrames;
            // The oldest go first while the total is past the bound.
            if (idle || m_poolBytes > maxBytes)
            {
                deleteTextureStorage(p.id);
                m_poolBytes -= p.bytes;
                continue;
            }
            m_pool[keep++] = p;
        }
        m_pool.resize(keep);
    }

    void RendererGL::beginFrame(Frame& frame, Stats& stats)
    {
        // Set before trimPool, which measures idle time against it, and used to date textures
        // destroyed after this point.
        m_frameNumber = frame.number;
        trimPool(m_poolOptions.maxBytes, m_poolOptions.maxIdleFrames);
        // Timer query: start this frame's, read the oldest finished one.
        if (m_queryPending[m_queryIndex])
        {
            GLuint64 ns = 0;
            // Waits if the result is not ready, which is rare with a ring of four. The time
            // reported belongs to the earlier frame that used this query.
            glGetQueryObjectui64v(m_queries[m_queryIndex], GL_QUERY_RESULT, &ns);
            stats.gpuTimeBegin = 0;
            stats.gpuTimeEnd = std::int64_t(ns);
            m_queryPending[m_queryIndex] = false;
        }
        // Ended in submit after the read-backs. GL allows one active query of this type, so
        // nothing in between may start another.
        glBeginQuery(GL_TIME_ELAPSED, m_queries[m_queryIndex]);

        uploadTransient(m_transientVb, m_transientVbSize, m_transientVbLimit, frame.transientVb.data(),
                        frame.transientVbUsed);
        uploadTransient(m_transientIb, m_transientIbSize, m_transientIbLimit, frame.transientIb.data(),
                        frame.transientIbUsed);

        // Video decoding, uploads and the application may have changed GL state since the last
        // frame. The caches are therefore forgotten, and the first draw sets everything anew.
        m_stateValid = false;
        m_stencilValid = false;
        for (auto& t : m_unitTexture) t = 0;
        for (auto& t : m_unitSampler) t = 0;
        m_lastBindingsValid = false;
        glDisable(GL_SCISSOR_TEST);
        m_scissorOn = false;
    }

    void RendererGL::runBlits(const Frame& frame, ViewId id)
    {
        for (const BlitItem& b : frame.blits)
        {
            if (b.view != id)
                continue;
            const TextureGL& s = m_textures[b.src];
            const TextureGL& d = m_textures[b.dst];
            if (!s.id || !d.id)
                continue;
            // Copies texels as raw bits, without scaling or format conversion, so both formats
            // must be compatible by size. z selects the slice, layer or face.
            glCopyImageSubData(s.id, s.target, b.srcMip, b.srcX, b.srcY, b.srcZ, d.id, d.target, b.dstMip, b.dstX,
                               b.dstY, b.dstZ, b.width, b.height, b.depth);
        }
    }

    void RendererGL::runComputes(const Frame& frame, ViewId id, ViewPass& pass, Stats& stats)
    {
        for (const ComputeItem& c : frame.computes)
        {
            // Dispatches of other views and those whose program is missing are passed over.
            if (c.draw.view != id || !m_programs[c.draw.program].id)
                continue;
            // The same order as for draws: the program first, then the uniforms and textures that
            // depend on the slot table it sets up.
            bindProgram(c.draw.program, frame, pass.matrices, pass.stamp);
            ProgramGL& p = m_programs[c.draw.program];
            setDrawUniforms(frame, c.draw, pass.matrices, p);
            bindTextures(frame, c.draw, p);
            for (std::uint8_t s = 0; s < kMaxStages; ++s)
            {
                if (!(c.imageMask & (1u << s)))
                    continue;
                const ImageBinding& img = c.images[s];
                const TextureGL& t = m_textures[img.texture];
                if (!t.id)
                    continue;
                // The binding may view the texture in another format; without a valid one it uses
                // the texture's own linear format, as image access does not accept sRGB formats.
                const GLenum format = img.format < TextureFormat::Count ? glFormat(img.format).internal : t.fmt.internal;
                const GLenum access = img.access == Access::Read ? GL_READ_ONLY
                                      : img.access == Access::Write ? GL_WRITE_ONLY
                                                                    : GL_READ_WRITE;
                // For arrays, cube maps and 3D textures all layers are bound, so the shader can
                // address each one.
                glBindImageTexture(s, t.id, img.mip, t.target != GL_TEXTURE_2D ? GL_TRUE : GL_FALSE, 0, access, format);
            }
            glDispatchCompute(c.groups[0], c.groups[1], c.groups[2]);
            // Makes the writes of this dispatch visible to whatever follows: the next dispatch,
            // the view's draws, and copies or read-backs.
            glMemoryBarrier(GL_ALL_BARRIER_BITS);
            ++stats.numCompute;
        }
    }

    void RendererGL::beginView(const ViewState& view, ViewPass& pass)
    {
        GLuint fbo = m_backFbo;
        std::uint32_t tw = m_width, th = m_height;
        pass.numColour = 1;
        pass.frameBuffer = nullptr;
        // A view without a frame buffer, or with one that no longer exists, draws into the back
        // buffer.
        if (isValid(view.frameBuffer) && m_frameBuffers[view.frameBuffer.idx].id)
        {
            pass.frameBuffer = &m_frameBuffers[view.frameBuffer.idx];
            fbo = pass.frameBuffer->id;
            tw = pass.frameBuffer->width;
            th = pass.frameBuffer->height;
            pass.numColour = pass.frameBuffer->numColour;
        }
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        Rect rect = view.rect;
        // An empty rectangle means the whole target. The size is cut to 16 bits because Rect
        // stores it so.
        if (rect.empty())
            rect = {0, 0, std::uint16_t(std::min<std::uint32_t>(tw, 0xFFFF)),
                    std::uint16_t(std::min<std::uint32_t>(th, 0xFFFF))};
        glViewport(rect.x, rect.y, rect.width, rect.height);

        ViewMatrices& vm = pass.matrices;
        vm.view = glm::make_mat4(view.view);
        vm.proj = glm::make_mat4(view.proj);
        // Vectors are columns, so the view matrix applies first and the projection second.
        vm.viewProj = vm.proj * vm.view;
        vm.invView = glm::inverse(vm.view);
        vm.invProj = glm::inverse(vm.proj);
        vm.invViewProj = glm::inverse(vm.viewProj);
        vm.rect[0] = rect.x; vm.rect[1] = rect.y; vm.rect[2] = rect.width; vm.rect[3] = rect.height;
        // The lower bound of 1 avoids a division by zero.
        vm.texel[0] = 1.0f / float(std::max<std::uint16_t>(1, rect.width));
        vm.texel[1] = 1.0f / float(std::max<std::uint16_t>(1, rect.height));
        vm.texel[2] = vm.texel[3] = 0.0f;

        // The clear covers the view rectangle only (and the view scissor when set).
        pass.scissor = clearRect(view, rect);
        pass.scissorSet = !view.scissor.empty();
        // Forgets the vertex input of the view before. The first draw binds its vertex array
        // again, and the per-stream caches are cleared with it.
        pass.boundVao = 0;
        pass.inputValid = false;
    }

    // Runs after beginView, which has bound the target and filled pass. Clears obey the scissor
    // and the write masks, so the scissor is set to the area to clear and the masks of each
    // cleared aspect are opened first.
    void RendererGL::clearView(const ViewState& view, const ViewPass& pass)
    {
        if (!(view.clearFlags & (GFX_CLEAR_COLOR | GFX_CLEAR_DEPTH | GFX_CLEAR_STENCIL)))
            return;
        const Rect& sc = pass.scissor;
        glEnable(GL_SCISSOR_TEST);
        m_scissorOn = true;
        glScissor(sc.x, sc.y, sc.width, sc.height);
        if (view.clearFlags & GFX_CLEAR_COLOR)
        {
            glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
            // Red is in the top byte: 0x336699FF clears to 0.2, 0.4, 0.6 and alpha 1. Each colour
            // target of the pass gets the same value.
            const std::uint32_t c = view.clearRgba;
            const float rgba[4] = {float(c >> 24) / 255.0f, float((c >> 16) & 0xff) / 255.0f,
                                   float((c >> 8) & 0xff) / 255.0f, float(c & 0xff) / 255.0f};
            for (std::uint8_t i = 0; i < pass.numColour; ++i) glClearBufferfv(GL_COLOR, i, rgba);
        }
        const bool depth = (view.clearFlags & GFX_CLEAR_DEPTH) != 0;
        const bool stencil = (view.clearFlags & GFX_CLEAR_STENCIL) != 0;
        if (depth)
            glDepthMask(GL_TRUE);
        if (stencil)
            glStencilMask(0xff);
        // Depth and stencil share storage in a combined format, and one call clears both together.
        if (depth && stencil)
            glClearBufferfi(GL_DEPTH_STENCIL, 0, view.clearDepth, view.clearStencil);
        else if (depth)
            glClearBufferfv(GL_DEPTH, 0, &view.clearDepth);
        else if (stencil)
        {
            const GLint s = view.clearStencil;
            glClearBufferiv(GL_STENCIL, 0, &s);
        }
        // The masks were changed without going through applyState and applyStencil, so their
        // caches no longer match GL.
        m_stateValid = false;
        m_stencilValid = false;
    }

    void RendererGL::sortDraws(ViewMode::Enum mode, const std::vector<Draw>& draws, std::uint32_t* first,
                               std::uint32_t* last)
    {
        // Sequential views keep the order of submission, and fewer than two draws need no sorting.
        if (mode == ViewMode::Sequential || last - first < 2)
            return;
        // Each draw's key above its index (indices ascend in submission order): one
        // sort of plain numbers keeps equal keys in submission order.
        const auto key = [&](const Draw& d) -> std::uint32_t {
            switch (mode)
            {
            case ViewMode::DepthAscending: return d.depth;
            // Inverting the bits reverses the order of unsigned numbers, so the largest depth gets
            // the smallest key.
            case ViewMode::DepthDescending: return ~d.depth;
            default:
                // Opaque before blended, then by program; blended draws keep their order.
                return (d.state & GFX_STATE_BLEND_MASK) != 0 ? 0x10000u : d.program;
            }
        };
        m_sortKeys.clear();
        bool sorted = true;
        for (std::uint32_t* it = first; it != last; ++it)
        {
            // The sort key goes in the high 32 bits, the draw index in the low ones. Draw 3 with
            // program 7 and draw 5 with program 2 give (7 << 32) | 3 and (2 << 32) | 5, so draw 5
            // goes first.
            const std::uint64_t k = (std::uint64_t(key(draws[*it])) << 32) | *it;
            sorted = sorted && (m_sortKeys.empty() || m_sortKeys.back() <= k);
            m_sortKeys.push_back(k);
        }
        // Draws often arrive in order already, which the loop above has found out on the way; the
        // list is then correct as it stands.
        if (sorted)
            return;
        std::sort(m_sortKeys.begin(), m_sortKeys.end());
        // The cast drops the key and leaves the draw index.
        for (std::size_t i = 0; i < m_sortKeys.size(); ++i)
            first[i] = std::uint32_t(m_sortKeys[i]);
    }

    void RendererGL::applyScissor(const Draw& d, const ViewPass& pass)
    {
        // Neither the draw nor the view has a scissor and none is on, so GL is already right.
        if (d.scissor.empty() && !pass.scissorSet && !m_scissorOn)
            return;
        // Scissor: the draw's, inside the view's.
        Rect sc = pass.scissor;
        bool useScissor = pass.scissorSet;
        if (!d.scissor.empty())
        {
            // The overlap of both rectangles. If they do not meet, the size becomes 0 and the draw
            // leaves no pixels.
            const int x0 = std::max<int>(sc.x, d.scissor.x);
            const int y0 = std::max<int>(sc.y, d.scissor.y);
            const int x1 = std::min<int>(sc.x + sc.width, d.scissor.x + d.scissor.width);
            const int y1 = std::min<int>(sc.y + sc.height, d.scissor.y + d.scissor.height);
            sc = {std::uint16_t(std::max(0, x0)), std::uint16_t(std::max(0, y0)), std::uint16_t(std::max(0, x1 - x0)),
                  std::uint16_t(std::max(0, y1 - y0))};
            useScissor = true;
        }
        if (useScissor)
        {
            // The test is switched only when needed, while the rectangle is sent each time, as it
            // may differ from draw to draw.
            if (!m_scissorOn) { glEnable(GL_SCISSOR_TEST); m_scissorOn = true; }
            glScissor(sc.x, sc.y, sc.width, sc.height);
        }
        else if (m_scissorOn)
        {
            // The clear or an earlier draw left the test on; this draw has no scissor and must not
            // be cut by it.
            glDisable(GL_SCISSOR_TEST);
            m_scissorOn = false;
        }
    }

    namespace
    {
        // out = a * b, column-major 4x4 matrices: each column of out mixes a's columns.
        inline void multiply(const float* a, const float* b, float* out)
        {
            // Unaligned loads, because the matrices come from plain float arrays with no alignment
            // promise.
            const __m128 a0 = _mm_loadu_ps(a), a1 = _mm_loadu_ps(a + 4), a2 = _mm_loadu_ps(a + 8),
                         a3 = _mm_loadu_ps(a + 12);
            // One load per column of b, its elements spread by shuffles.
            const auto column = [&](int c) {
                // The shuffle masks 0x00, 0x55, 0xaa and 0xff repeat element 0, 1, 2 or 3 in all
                // four lanes. Each is multiplied with the matching column of a, and the sum is
                // column c of the product.
                const __m128 bc = _mm_loadu_ps(b + c * 4);
                __m128 col = _mm_mul_ps(a0, _mm_shuffle_ps(bc, bc, 0x00));
                col = _mm_add_ps(col, _mm_mul_ps(a1, _mm_shuffle_ps(bc, bc, 0x55)));
                col = _mm_add_ps(col, _mm_mul_ps(a2, _mm_shuffle_ps(bc, bc, 0xaa)));
                col = _mm_add_ps(col, _mm_mul_ps(a3, _mm_shuffle_ps(bc, bc, 0xff)));
                _mm_storeu_ps(out + c * 4, col);
            };
            column(0);
            column(1);
            column(2);
            column(3);
        }
    }

    // Needs bindProgram to have run for the same program, because it writes to the current GL
    // program and reads m_uniformSlot. d.transform counts whole matrices of 16 floats in the
    // frame's matrix list.
    [[gnu::always_inline]] inline void RendererGL::setDrawUniforms(const Frame& frame, const Draw& d, const ViewMatrices& vm, ProgramGL& p)
    {
        // Per-draw predefined uniforms.
        const float* model = frame.matrices.data() + std::size_t(d.transform) * 16;
        const GLint* l = p.predefined;
        // Skinned draws send several matrices in a row, up to kMaxBones. The combined matrices
        // below use only the first.
        if (l[PModel] >= 0)
            glUniformMatrix4fv(l[PModel], std::min<GLsizei>(d.numMatrices, kMaxBones), GL_FALSE, model);
        if (l[PModelView] >= 0 || l[PModelViewProj] >= 0)
        {
            float product[16];
            if (l[PModelView] >= 0)
            {
                multiply(glm::value_ptr(vm.view), model, product);
                glUniformMatrix4fv(l[PModelView], 1, GL_FALSE, product);
            }
            if (l[PModelViewProj] >= 0)
            {
                multiply(glm::value_ptr(vm.viewProj), model, product);
                glUniformMatrix4fv(l[PModelViewProj], 1, GL_FALSE, product);
            }
        }
        if (l[PAlphaRef] >= 0)
        {
            // The reference is stored as a byte and sent as a fraction: 128 becomes 128 / 255,
            // about 0.5.
            const float ref[4] = {float((d.state & GFX_STATE_ALPHA_REF_MASK) >> GFX_STATE_ALPHA_REF_SHIFT) / 255.0f, 0, 0, 0};
            glUniform4fv(l[PAlphaRef], 1, ref);
        }

        // The engine's uniforms, as they were when the draw was submitted.
        for (std::uint32_t r = d.uniformBegin; r < d.uniformEnd; ++r)
        {
            const UniformRef& ref = frame.uniformRefs[r];
            const std::int16_t slot = m_uniformSlot[ref.uniform];
            // The program does not use this uniform.
            if (slot < 0)
                continue;
            ProgramUniformGL& u = p.uniforms[std::size_t(slot)];
            // The same offset within a frame means the same data, so it need not be sent again.
            // Samplers take a texture unit instead of data, and bindTextures sets them.
            if (u.lastOffset == ref.offset || u.type == UniformType::Sampler)
                continue;
            u.lastOffset = ref.offset;
            const float* v = frame.uniformData.data() + ref.offset;
            // Arrays may differ in length between the uniform and the program. The smaller count
            // keeps GL from reading past the recorded data or writing past the array.
            const GLsizei n = std::min<GLsizei>(u.num, ref.num);
            switch (u.type)
            {
            case UniformType::Vec4: glUniform4fv(u.location, n, v); break;
            case UniformType::Mat3: glUniformMatrix3fv(u.location, n, GL_FALSE, v); break;
            case UniformType::Mat4: glUniformMatrix4fv(u.location, n, GL_FALSE, v); break;
            default: break;
            }
        }
    }

    // Binds what differs from the units' current contents and points sampler uniforms at their
    // units. The program is part of the early test because sampler uniforms live in the program
    // object: another program may not have them set yet.
    [[gnu::always_inline]] inline void RendererGL::bindTextures(const Frame& frame, const Draw& d, ProgramGL& p)
    {
        const Binding* bindings = frame.bindings.data() + d.bindingBegin;
        const std::uint32_t count = bitCount16(d.bindingMask);
        // The same bindings with the same program as the last draw leave every unit as it is.
        if (m_lastBindingsValid && d.program == m_lastBindingProgram && d.bindingMask == m_lastBindingMask &&
            std::equal(bindings, bindings + count, m_lastBindings, [](const Binding& a, const Binding& b) {
                return a.texture == b.texture && a.sampler == b.sampler && a.flags == b.flags;
            }))
            return;
        m_lastBindingsValid = true;
        m_lastBindingProgram = d.program;
        m_lastBindingMask = d.bindingMask;
        std::copy(bindings, bindings + count, m_lastBindings);
        // Textures: stage N is unit N, stored in stage order.
        std::uint32_t next = 0;
        // Takes the set bits from the lowest up, as mask & (mask - 1) clears the lowest one. With
        // mask 1010 in binary, the first binding goes to unit 1 and the second to unit 3.
        for (std::uint32_t mask = d.bindingMask; mask; mask &= mask - 1)
        {
            const std::uint8_t s = std::uint8_t(__builtin_ctz(mask));
            const Binding& b = bindings[next++];
            const TextureGL& t = m_textures[b.texture];
            if (!t.id)
                continue;
            if (m_unitTexture[s] != t.id)
            {
                glBindTextureUnit(s, t.id);
                m_unitTexture[s] = t.id;
            }
            // UINT32_MAX means that the binding gives no sampling flags of its own and the
            // texture's flags apply.
            const std::uint32_t flags = b.flags == UINT32_MAX ? std::uint32_t(t.desc.flags) : b.flags;
            const GLuint smp = sampler(flags);
            if (m_unitSampler[s] != smp)
            {
                glBindSampler(s, smp);
                m_unitSampler[s] = smp;
            }
            if (b.sampler != kInvalidHandle)
            {
                const std::int16_t slot = m_uniformSlot[b.sampler];
                if (slot >= 0)
                {
                    ProgramUniformGL& u = p.uniforms[std::size_t(slot)];
                    // The program object keeps the unit, so one write lasts until a different unit
                    // is wanted.
                    if (u.lastUnit != s)
                    {
                        glUniform1i(u.location, s);
                        u.lastUnit = s;
                    }
                }
            }
        }
    }

    // Returns the vertex array that issueDraw needs for the index buffer. Three levels avoid GL
    // calls: equal streams skip everything, an equal layout keeps the vertex array, and each
    // stream is attached only if it differs.
    [[gnu::always_inline]] inline GLuint RendererGL::bindVertexInput(const Frame& frame, const Draw& d, ViewPass& pass)
    {
        const Stream* streams = frame.streams.data() + d.streamBegin;  // in slot order
        // The same streams as the last draw: the vertex array and its buffers are bound.
        if (pass.inputValid && !d.hasInstanceData && d.streamMask == pass.inputMask)
        {
            bool same = true;
            std::uint32_t next = 0;
            for (std::uint32_t mask = d.streamMask; mask && same; mask &= mask - 1)
            {
                const Stream& a = streams[next];
                const Stream& b = pass.inputStreams[next++];
                same = a.kind == b.kind && a.handle == b.handle && a.layout == b.layout && a.stride == b.stride &&
                       a.byteOffset == b.byteOffset;
            }
            if (same)
                return pass.boundVao;
        }
        const std::uint32_t count = bitCount16(d.streamMask);
        // A draw with instance data usually reads from a new offset, so its input is never taken
        // as a match for the next draw.
        pass.inputValid = !d.hasInstanceData;
        pass.inputMask = d.streamMask;
        std::copy(streams, streams + count, pass.inputStreams);
        // A draw without streams or instance data lets the vertex shader work from gl_VertexID
        // alone and still needs a vertex array.
        GLuint v = d.streamMask || d.hasInstanceData ? vao(d, frame.streams) : m_emptyVao;
        if (v != pass.boundVao)
        {
            glBindVertexArray(v);
            pass.boundVao = v;
            // The caches describe the vertex array bound before. The new one has its own buffers
            // and index buffer, which are not known here.
            for (auto& b : m_boundStream) b = {};
            m_boundIndex = ~GLuint(0);
        }
        std::uint32_t next = 0;
        for (std::uint32_t mask = d.streamMask; mask; mask &= mask - 1)
        {
            const int s = __builtin_ctz(mask);
            const Stream& st = streams[next++];
            // BufferKind::Count marks vertices in the frame's transient buffer, which has no
            // handle.
            const GLuint buf = st.kind == BufferKind::Count ? m_transientVb : m_buffers[int(st.kind)][st.handle];
            const GLsizei stride = st.stride;
            BoundStream& bs = m_boundStream[s];
            if (bs.buffer != buf || bs.offset != st.byteOffset || bs.stride != stride)
            {
                glVertexArrayVertexBuffer(v, GLuint(s), buf, st.byteOffset, stride);
                bs = {buf, st.byteOffset, stride};
            }
        }
        if (d.hasInstanceData)
        {
            // Instance data always comes from the transient vertex buffer and goes to the binding
            // point after the last stream.
            glVertexArrayVertexBuffer(v, kMaxStreams, m_transientVb, d.instanceOffset, d.instanceStride);
            m_boundStream[kMaxStreams] = {};
        }
        return v;
    }

    [[gnu::always_inline]] inline void RendererGL::issueDraw(const Draw& d, GLuint v, std::uint32_t numVertices, Stats& stats)
    {
        const std::uint32_t numInstances = d.numInstances;
        const std::uint32_t pt = std::uint32_t((d.state & GFX_STATE_PT_MASK) >> GFX_STATE_PT_SHIFT);
        const GLenum prim = kPrimitive[std::min<std::uint32_t>(pt, 4)];
        std::uint32_t count = numVertices;
        if (d.hasIndices)
        {
            // As with streams, BufferKind::Count selects the transient buffer.
            const GLuint ib = d.indexKind == BufferKind::Count ? m_transientIb : m_buffers[int(d.indexKind)][d.indexHandle];
            if (m_boundIndex != ib)
            {
                // The index buffer belongs to the vertex array, so m_boundIndex is reset whenever
                // another one is bound.
                glVertexArrayElementBuffer(v, ib);
                m_boundIndex = ib;
            }
            count = d.numIndices;
            const GLenum type = d.index32 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT;
            // With an index buffer attached, GL takes this pointer as a byte offset into it.
            const void* offset = reinterpret_cast<const void*>(std::uintptr_t(d.indexByteOffset));
            // One instance takes the plain draw call, the driver's shorter path.
            if (numInstances == 1)
                glDrawElements(prim, GLsizei(count), type, offset);
            else
                glDrawElementsInstanced(prim, GLsizei(count), type, offset, GLsizei(numInstances));
        }
        else if (numInstances == 1)
            glDrawArrays(prim, 0, GLsizei(count));
        else
            glDrawArraysInstanced(prim, 0, GLsizei(count), GLsizei(numInstances));

        ++stats.numDraw;
        std::uint32_t prims = 0;
        // Primitives per instance by type: six vertices make 2 triangles, 4 strip triangles, 3
        // lines, 5 strip lines or 6 points. The tests on count keep the subtraction from wrapping
        // below zero.
        switch (std::min<std::uint32_t>(pt, 4))
        {
        case 0: prims = count / 3; break;
        case 1: prims = count >= 2 ? count - 2 : 0; break;
        case 2: prims = count / 2; break;
        case 3: prims = count >= 1 ? count - 1 : 0; break;
        default: prims = count; break;
        }
        stats.numPrims[std::min<std::uint32_t>(pt, 4)] += prims * numInstances;
    }

    // Runs the steps in a fixed order: state, then the program, then uniforms and textures, which
    // need the program's slot table, then the vertex input and the call. A draw with a missing
    // program or nothing to draw returns before it changes any state.
    [[gnu::always_inline]] inline void RendererGL::replayDraw(const Frame& frame, const Draw& d, ViewPass& pass, Stats& stats)
    {
        if (!m_programs[d.program].id)
            return;
        std::uint32_t numVertices = d.numVertices;
        if (d.streamMask)
        {
            // The shortest stream limits the draw: with 100 vertices in one stream and 80 in
            // another, 80 are drawn and no stream is read past its end.
            numVertices = UINT32_MAX;
            const Stream* streams = frame.streams.data() + d.streamBegin;
            for (std::uint32_t i = 0, n = bitCount16(d.streamMask); i < n; ++i)
                numVertices = std::min(numVertices, streams[i].numVertices);
        }
        if ((d.hasIndices ? d.numIndices : numVertices) == 0 || d.numInstances == 0)
            return;

        // What is as the last draw left it is not looked at again.
        if (!d.scissor.empty() || pass.scissorSet || m_scissorOn)
            applyScissor(d, pass);
        if (!m_stateValid || d.state != m_state || d.blendFactor != m_blendFactor)
            applyState(d.state, d.blendFactor);
        if (!m_stencilValid || d.stencil != m_stencil || d.stencilBack != m_stencilBack)
            applyStencil(d.stencil, d.stencilBack);
        ProgramGL& p = m_programs[d.program];
        // A current program still needs the call when the frame or view is new, as its per-view
        // uniforms are then out of date.
        if (m_currentProgram != d.program || p.frameStamp != frame.number || p.viewStamp != pass.stamp)
            bindProgram(d.program, frame, pass.matrices, pass.stamp);
        setDrawUniforms(frame, d, pass.matrices, p);
        bindTextures(frame, d, p);
        const GLuint v = bindVertexInput(frame, d, pass);
        issueDraw(d, v, numVertices, stats);
    }

    void RendererGL::generateMips(const FrameBufferGL& fb)
    {
        for (std::uint8_t a = 0; a < fb.num; ++a)
        {
            const Attachment& at = fb.attachments[a];
            const TextureGL& t = m_textures[at.handle.idx];
            // The levels are built from level 0, so only an attachment of that level with the flag
            // set asks for it. Depth formats are left out.
            if (t.id && t.desc.numMips > 1 && at.mip == 0 && (at.resolve & GFX_RESOLVE_AUTO_GEN_MIPS) &&
                !formatInfo(t.desc.format).depth)
                glGenerateTextureMipmap(t.id);
        }
    }

    // Runs after the last view, so the results include the whole frame. The reads wait for the GPU
    // to finish the work they depend on.
    void RendererGL::readBack(const Frame& frame)
    {
        for (const ReadRequest& r : frame.reads)
        {
            const TextureGL& t = m_textures[r.texture];
            if (!t.id || r.mip >= t.desc.numMips)
                continue;
            const std::uint32_t w = std::max(1, t.desc.width >> r.mip), h = std::max(1, t.desc.height >> r.mip);
            const std::uint32_t slices = (t.desc.cubeMap ? 6u : 1u) * t.desc.numLayers;
            // GL returns all layers and faces of the level in one block, so the caller's memory
            // must hold that many bytes. The size is passed along, and GL refuses the read if more
            // would be needed.
            const GLsizei bytes = GLsizei(mipSize(t.desc.format, w, h) * slices);
            if (formatInfo(t.desc.format).compressed)
                glGetCompressedTextureImage(t.id, r.mip, bytes, r.data);
            else
                glGetTextureImage(t.id, r.mip, t.fmt.format, t.fmt.type, bytes, r.data);
        }
        for (const ScreenShotRequest& s : frame.screenShots)
        {
            GLuint tex = m_backColour;
            std::uint32_t w = m_width, h = m_height;
            // An invalid handle asks for the back buffer, which the values above already describe.
            // A frame buffer without a colour target has nothing to show and is passed over.
            if (s.frameBuffer != kInvalidHandle)
            {
                const FrameBufferGL& fb = m_frameBuffers[s.frameBuffer];
                if (!fb.id || fb.numColour == 0)
                    continue;
                const Attachment& a = fb.attachments[0];
                tex = m_textures[a.handle.idx].id;
                w = fb.width;
                h = fb.height;
            }
            // Left unset: the read-back writes every byte.
            const std::size_t bytes = std::size_t(w) * h * 4;
            const std::unique_ptr<std::uint8_t[]> pixels(new std::uint8_t[bytes]);
            // A temporary frame buffer with this one image attached lets glReadPixels convert to
            // BGRA8 whatever the format, and select a level or layer.
            GLuint readFbo = 0;
            glCreateFramebuffers(1, &readFbo);
            if (s.frameBuffer == kInvalidHandle)
                glNamedFramebufferTexture(readFbo, GL_COLOR_ATTACHMENT0, tex, 0);
            else
            {
                const Attachment& a = m_frameBuffers[s.frameBuffer].attachments[0];
                const TextureGL& t = m_textures[a.handle.idx];
                if (t.target == GL_TEXTURE_2D)
                    glNamedFramebufferTexture(readFbo, GL_COLOR_ATTACHMENT0, tex, a.mip);
                else
                    glNamedFramebufferTextureLayer(readFbo, GL_COLOR_ATTACHMENT0, tex, a.mip, a.layer);
            }
            glNamedFramebufferReadBuffer(readFbo, GL_COLOR_ATTACHMENT0);
            glBindFramebuffer(GL_READ_FRAMEBUFFER, readFbo);
            glReadPixels(0, 0, GLsizei(w), GLsizei(h), GL_BGRA, GL_UNSIGNED_BYTE, pixels.get());
            glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
            glDeleteFramebuffers(1, &readFbo);
            // Rows are w * 4 bytes apart without padding, and row 0 is the top, hence the false
            // for a vertical flip. The pixels are freed after the call, so the callback has to
            // copy what it wants to keep.
            if (CallbackI* cb = callback())
                cb->screenShot(s.path.c_str(), w, h, w * 4, TextureFormat::BGRA8, pixels.get(), std::uint32_t(bytes),
                               false);
        }
    }

    // Draws into the framebuffer bound by present, which has also switched sRGB encoding off.
    // Returns false without drawing when the window has no area or the program could not be
    // linked, and present then uses a blit.
    bool RendererGL::presentByDraw(int dw, int dh)
    {
        if (dw <= 0 || dh <= 0 || m_presentProgramFailed)
            return false;
        if (!m_presentProgram)
        {
            // One triangle over the window; each window pixel fetches the back
            // buffer texel a nearest-filtered, vertically flipped blit would take.
            static const char* vertex = "#version 450 core\n"
                                        "void main()\n"
                                        "{\n"
                                        "    vec2 corner = vec2((gl_VertexID << 1) & 2, gl_VertexID & 2);\n"
                                        "    gl_Position = vec4(corner * 2.0 - 1.0, 0.0, 1.0);\n"
                                        "}\n";
            static const char* fragment = "#version 450 core\n"
                                          "layout(binding = 0) uniform sampler2D u_source;\n"
                                          "layout(location = 0) uniform vec2 u_scale;\n"
                                          "layout(location = 0) out vec4 o_color;\n"
                                          "void main()\n"
                                          "{\n"
                                          "    ivec2 size = textureSize(u_source, 0);\n"
                                          "    ivec2 texel = ivec2(floor(gl_FragCoord.xy * u_scale));\n"
                                          "    texel = clamp(ivec2(texel.x, size.y - 1 - texel.y), ivec2(0), size - 1);\n"
                                          "    o_color = texelFetch(u_source, texel, 0);\n"
                                          "}\n";
            // The compile results are not asked for, as a shader that failed to compile also makes
            // the link fail, and that is checked.
            const GLuint vs = glCreateShader(GL_VERTEX_SHADER), fs = glCreateShader(GL_FRAGMENT_SHADER);
            glShaderSource(vs, 1, &vertex, nullptr);
            glShaderSource(fs, 1, &fragment, nullptr);
            glCompileShader(vs);
            glCompileShader(fs);
            const GLuint program = glCreateProgram();
            glAttachShader(program, vs);
            glAttachShader(program, fs);
            glLinkProgram(program);
            glDetachShader(program, vs);
            glDetachShader(program, fs);
            glDeleteShader(vs);
            glDeleteShader(fs);
            GLint linked = 0;
            glGetProgramiv(program, GL_LINK_STATUS, &linked);
            if (!linked)
            {
                glDeleteProgram(program);
                m_presentProgramFailed = true;
                trace("present program failed to link; presenting by blit");
                return false;
            }
            m_presentProgram = program;
        }
        // State left by the last view could hide or change the copy, so each test, blending and
        // the colour mask are set directly. The caches are marked invalid at the end to match.
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_STENCIL_TEST);
        glDisable(GL_BLEND);
        glDisable(GL_CULL_FACE);
        glDisable(GL_SCISSOR_TEST);
        m_scissorOn = false;
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glViewport(0, 0, dw, dh);
        glUseProgram(m_presentProgram);
        // Back buffer pixels per window pixel. A back buffer 1920 wide in a window 960 wide gives
        // 2, so window pixel centre 10.5 fetches column 21.
        glUniform2f(0, float(m_width) / float(dw), float(m_height) / float(dh));
        glBindTextureUnit(0, m_backColour);
        glBindSampler(0, 0);
        glBindVertexArray(m_emptyVao);
        // Vertex ids 0, 1 and 2 give corners (0,0), (2,0) and (0,2), which become (-1,-1), (3,-1)
        // and (-1,3). This one triangle covers the whole window, and the parts outside are
        // clipped.
        glDrawArrays(GL_TRIANGLES, 0, 3);
        glBindVertexArray(0);
        // Unit 0 and the render state are left as the next frame expects to find them.
        glBindTextureUnit(0, 0);
        m_stateValid = false;
        m_stencilValid = false;
        return true;
    }

    void RendererGL::present()
    {
        // Present upright: row 0 of the back buffer is the top of the window. The back
        // buffer already holds display values; the window's framebuffer may be
        // sRGB-capable, so the copy runs without sRGB encoding to show them as they are.
        if (m_window && m_backBufferChanged)
        {
            m_backBufferChanged = false;
            m_presented = true;
            int dw = 0, dh = 0;
            // The drawable size is in pixels, which on high-density displays is larger than the
            // window size.
            SDL_GL_GetDrawableSize(m_window, &dw, &dh);
            glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
            glDisable(GL_FRAMEBUFFER_SRGB);
            // The blit does the same job: its target runs from dh down to 0, which flips the image
            // vertically.
            if (!presentByDraw(dw, dh))
                glBlitNamedFramebuffer(m_backFbo, 0, 0, 0, GLint(m_width), GLint(m_height), 0, dh, dw, 0,
                                       GL_COLOR_BUFFER_BIT, GL_NEAREST);
            glEnable(GL_FRAMEBUFFER_SRGB);
            SDL_GL_SwapWindow(m_window);
        }
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }

    // Replays one frame. Reused textures are zeroed first, then each view in order runs its blits,
    // clear, dispatches, sorted draws and mip generation; read-backs and presenting come last.
    // zeroPendingTextures models this same order in its steps, so a change here must be made there
    // too.
    void RendererGL::submit(Frame& frame, Stats& stats)
    {
        beginFrame(frame, stats);
        zeroPendingTextures(frame);

        // Bucket the draws by view, then order each view's draws.
        std::vector<std::uint32_t> start(kMaxViews + 1, 0);
        // A counting sort. Counts go one place to the right, so that after the running sum
        // start[v] is where view v begins and start[v + 1] where it ends. For draws in views 1, 0,
        // 1 the starts are 0, 1, 3 and the order is 1, 0, 2.
        for (const Draw& d : frame.draws) ++start[d.view + 1];
        for (std::uint32_t v = 0; v < kMaxViews; ++v) start[v + 1] += start[v];
        std::vector<std::uint32_t>& order = m_drawOrder;
        order.resize(frame.draws.size());
        {
            // A copy of the starts that moves forward as draws are placed. Going through the draws
            // in order keeps each view's draws in submission order, which sortDraws relies on.
            std::vector<std::uint32_t> fill(start.begin(), start.end() - 1);
            for (std::uint32_t i = 0; i < frame.draws.size(); ++i) order[fill[frame.draws[i].view]++] = i;
        }
        std::vector<std::uint8_t> hasBlit(kMaxViews, 0);
        for (const BlitItem& b : frame.blits) hasBlit[b.view] = 1;
        std::vector<std::uint8_t> hasCompute(kMaxViews, 0);
        for (const ComputeItem& c : frame.computes) hasCompute[c.draw.view] = 1;

        ViewPass pass;
        // The stamp rises by one per replayed view. Starting each frame at a multiple of 4096
        // spreads the values of neighbouring frames apart.
        pass.stamp = frame.number * 4096u;
        for (std::uint32_t pos = 0; pos < kMaxViews; ++pos)
        {
            // An order entry out of range falls back to the position itself.
            const ViewId id = frame.viewOrder[pos] < kMaxViews ? frame.viewOrder[pos] : ViewId(pos);
            // Blits run even for a view that is otherwise unused and skipped just below.
            if (hasBlit[id])
                runBlits(frame, id);
            if (!frame.viewUsed[id])
                continue;
            const ViewState& view = frame.views[id];
            ++pass.stamp;
            beginView(view, pass);
            // Any used view without a frame buffer reaches the back buffer, even if it only clears
            // it, so the window needs a new image.
            if (!pass.frameBuffer)
                m_backBufferChanged = true;
            clearView(view, pass);
            if (hasCompute[id])
                runComputes(frame, id, pass, stats);

            std::uint32_t* first = order.data() + start[id];
            std::uint32_t* last = order.data() + start[id + 1];
            sortDraws(view.mode, frame.draws, first, last);
            for (std::uint32_t* it = first; it != last; ++it)
                replayDraw(frame, frame.draws[*it], pass, stats);

            // Render targets with mips get them rebuilt after the view.
            if (pass.frameBuffer)
                generateMips(*pass.frameBuffer);
        }
        if (m_scissorOn)
            glDisable(GL_SCISSOR_TEST);
        glBindVertexArray(0);

        // Read-backs and screenshots see the whole frame.
        readBack(frame);

        // Ended before present, so the measured time leaves out the copy to the window and the
        // swap.
        glEndQuery(GL_TIME_ELAPSED);
        m_queryPending[m_queryIndex] = true;
        m_queryIndex = (m_queryIndex + 1) % kQueries;

        present();
        // Leaves no program current. Between frames programs may be destroyed or replaced in their
        // slots, so the next frame starts with an empty slot table and binds its first program
        // again.
        m_currentProgram = kInvalidHandle;
        for (auto& s : m_uniformSlot) s = -1;
        glUseProgram(0);
    }

    // The caller owns the object and must call init before anything else, as no GL context exists
    // until then.
    Renderer* createRendererGL()
    {
        return new RendererGL();
    }
}
