// Uploads blocks as BPTC textures on a headless OpenGL context (EGL without a
// surface, llvmpipe in tests) and compares the driver's decoding with ours.

#include <epoxy/egl.h>
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <cstring>

#include "Fixtures.h"
#include "TestDecoder.h"
#include "bc7/BC7.h"

using namespace bc7test;

namespace
{
    // Sets up EGL step by step and stops at the first failure with a message instead of throwing,
    // so the tests can be skipped on a machine without a suitable driver. The destructor releases
    // whatever was reached. On success the context is current on the constructing thread, and GL
    // calls must come from there.
    class GlContext
    {
    public:
        GlContext()
        {
            // EGL_NO_DISPLAY asks for client extensions, which can be queried before any display
            // exists.
            if (!epoxy_has_egl_extension(EGL_NO_DISPLAY, "EGL_MESA_platform_surfaceless"))
            {
                m_error = "EGL_MESA_platform_surfaceless is missing";
                return;
            }
            m_display = eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
            if (m_display == EGL_NO_DISPLAY || !eglInitialize(m_display, nullptr, nullptr))
            {
                m_error = "no EGL display";
                return;
            }
            // The surface type is given because EGL otherwise looks for configs that support
            // windows, which a platform without surfaces need not offer.
            const EGLint configAttribs[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
                                            EGL_NONE};
            EGLConfig config = nullptr;
            EGLint count = 0;
            // eglChooseConfig also succeeds when nothing matches, so count has to be tested too.
            // Binding the API comes before eglCreateContext, which otherwise creates an OpenGL ES
            // context.
            if (!eglBindAPI(EGL_OPENGL_API) || !eglChooseConfig(m_display, configAttribs, &config, 1, &count) ||
                count == 0)
            {
                m_error = "no desktop OpenGL config";
                return;
            }
            // BPTC textures are part of core OpenGL from 4.2 on, so no separate extension check is
            // needed.
            const EGLint contextAttribs[] = {EGL_CONTEXT_MAJOR_VERSION, 4, EGL_CONTEXT_MINOR_VERSION, 2,
                                             EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                             EGL_NONE};
            m_context = eglCreateContext(m_display, config, EGL_NO_CONTEXT, contextAttribs);
            if (m_context == EGL_NO_CONTEXT || !eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, m_context))
            {
                m_error = "no OpenGL 4.2 context";
                return;
            }
            m_ok = true;
        }

        ~GlContext()
        {
            if (m_context != EGL_NO_CONTEXT)
            {
                // A context that is still current is not destroyed until it is released, so it is
                // unbound first.
                eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
                eglDestroyContext(m_display, m_context);
            }
            if (m_display != EGL_NO_DISPLAY)
                eglTerminate(m_display);
        }

        bool ok() const { return m_ok; }
        const std::string& error() const { return m_error; }

    private:
        EGLDisplay m_display = EGL_NO_DISPLAY;
        EGLContext m_context = EGL_NO_CONTEXT;
        bool m_ok = false;
        std::string m_error;
    };

    // Decodes a width x height block array (sides multiples of 4) on the GPU.
    std::vector<std::uint32_t> gpuDecode(const std::vector<std::uint8_t>& blocks, int width, int height)
    {
        GLuint texture = 0;
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        // Only level 0 is uploaded; without this limit the texture would count as incomplete for
        // want of its smaller levels.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        glCompressedTexImage2D(GL_TEXTURE_2D, 0, GL_COMPRESSED_RGBA_BPTC_UNORM, width, height, 0,
                               static_cast<GLsizei>(blocks.size()), blocks.data());
        std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * height);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        // Writes bytes in the order red, green, blue, alpha, which on a little-endian machine
        // matches the words that decodeImage returns.
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        // OpenGL keeps an error flag until it is read, so one check here covers the upload and the
        // readback alike.
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        glDeleteTextures(1, &texture);
        return pixels;
    }

    // One context serves the whole suite: it is made before the first test and deleted after the
    // last. The tests therefore share GL state, and gpuDecode deletes its texture each time.
    class BC7Gpu : public ::testing::Test
    {
    protected:
        static void SetUpTestSuite() { s_context = new GlContext(); }
        static void TearDownTestSuite()
        {
            delete s_context;
            s_context = nullptr;
        }
        void SetUp() override
        {
            // A skip in SetUp also keeps the test body from running, so no GL call is made without
            // a context.
            if (!s_context->ok())
                GTEST_SKIP() << "no headless OpenGL: " << s_context->error();
        }
        static GlContext* s_context;
    };

    GlContext* BC7Gpu::s_context = nullptr;

    void expectSameAsGpu(const std::vector<std::uint8_t>& blocks, int blocksWide, int blocksHigh, const char* what)
    {
        const int w = blocksWide * 4, h = blocksHigh * 4;
        const auto gpu = gpuDecode(blocks, w, h);
        const auto ours = decodeImage(blocks.data(), static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h));
        int mismatches = 0;
        // Stops after 8 mismatches, as one wrong table entry could otherwise report thousands of
        // pixels.
        for (int i = 0; i < w * h && mismatches < 8; ++i)
        {
            if (gpu[i] != ours[i])
            {
                // Finds the block of a pixel to report its mode and partition. With 32 blocks per
                // row, pixel 1000 is at x = 104, y = 7, so it belongs to block 26 + 1 * 32 = 58.
                const int block = (i % w) / 4 + (i / w / 4) * blocksWide;
                BlockFields f;
                parseBlock(&blocks[16 * block], f);
                ADD_FAILURE() << what << ": pixel " << i << " of mode " << f.mode << " partition " << f.partition
                              << std::hex << " gpu 0x" << gpu[i] << " ours 0x" << ours[i];
                ++mismatches;
            }
        }
    }
}

// Every partition of every mode, other bits random: checks the decoder's
// layout, tables and arithmetic against the driver's.
TEST_F(BC7Gpu, DriverDecodesArbitraryBlocksLikeTheTestDecoder)
{
    Random rnd(5);
    std::vector<std::uint8_t> blocks;
    const int partitionBits[8] = {4, 6, 6, 6, 0, 0, 0, 6};
    for (int mode = 0; mode < 8; ++mode)
    {
        // Modes without partition bits still run once, since 1 << 0 is 1. With four copies each
        // this makes (16 + 4 * 64 + 3) * 4 = 1100 blocks.
        for (int part = 0; part < (1 << partitionBits[mode]); ++part)
        {
            for (int copy = 0; copy < 4; ++copy)
            {
                BlockFields f;
                std::uint8_t block[16];
                for (auto& b : block)
                    b = static_cast<std::uint8_t>(rnd.next());
                block[0] = static_cast<std::uint8_t>((block[0] & ~((2 << mode) - 1)) | (1 << mode));
                // Parsing and packing again swaps in the wanted partition and leaves the other
                // random bits as they were.
                parseBlock(block, f);
                f.partition = part;
                packBlock(f, block);
                blocks.insert(blocks.end(), block, block + 16);
            }
        }
    }
    while (blocks.size() % (16 * 32) != 0)
        blocks.insert(blocks.end(), blocks.begin(), blocks.begin() + 16);
    expectSameAsGpu(blocks, 32, static_cast<int>(blocks.size() / 16 / 32), "random blocks");
}

TEST_F(BC7Gpu, DriverDecodesEncoderOutputLikeTheTestDecoder)
{
    for (const Image& img : qualityFixtures())
    {
        for (std::uint32_t q = 0; q <= bc7::kMaxQuality; ++q)
        {
            std::vector<std::uint8_t> blocks(bc7::compressedSize(img.width, img.height));
            ASSERT_TRUE(bc7::compressImage(img.pixels.data(), img.width, img.height, blocks.data(), blocks.size(),
                                           bc7::makeParams(q)));
            // The fixtures are 64x64, so dividing by 4 is exact and the driver sees no partial
            // blocks.
            expectSameAsGpu(blocks, static_cast<int>(img.width / 4), static_cast<int>(img.height / 4),
                            img.name.c_str());
        }
    }
}
