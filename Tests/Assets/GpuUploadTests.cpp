// Uploads through a real OpenGL context (llvmpipe headless): what the assets
// hand the renderer layer is what the GPU holds.
#include "AssetTestSupport.h"

namespace
{
    // Brings the renderer up once for the whole test program, since GoogleTest runs an environment
    // before the first test and after the last.
    class OpenGLRenderer : public ::testing::Environment
    {
    public:
        void SetUp() override
        {
            gfx::Init init;
            init.type = gfx::RendererType::OpenGL;
            init.resolution.width = 64;
            init.resolution.height = 64;
            ready = gfx::init(init);
        }
        void TearDown() override
        {
            if (ready)
                gfx::shutdown();
        }
        // Static, so the fixture can ask for it without holding the environment object.
        static inline bool ready = false;
    };

    // Registered while globals are initialised, before the tests run. GoogleTest takes ownership
    // and deletes the object, so it must not be deleted here.
    [[maybe_unused]] ::testing::Environment* const environment =
        ::testing::AddGlobalTestEnvironment(new OpenGLRenderer());

    class GpuUpload : public assettest::AssetTest
    {
    protected:
        void SetUp() override
        {
            // Skipping in SetUp also keeps the test body from running, so no case touches the
            // renderer without a context.
            if (!OpenGLRenderer::ready)
                GTEST_SKIP() << "no OpenGL 4.5 context";
            AssetTest::SetUp();
        }

        std::vector<std::uint8_t> readBack(gfx::TextureHandle handle, std::uint8_t mip, size_t bytes)
        {
            // Filled with a marker so that bytes the read never delivers do not pass for zeros.
            std::vector<std::uint8_t> data(bytes, 0xCD);
            // The read is only queued here. It returns the number of the frame at which the data
            // will be there, so the buffer has to stay alive while the loop below advances frames.
            const std::uint32_t ready = gfx::readTexture(handle, data.data(), mip);
            EXPECT_NE(ready, 0u);
            while (gfx::frame() < ready)
            {
            }
            return data;
        }
    };

    using assettest::rgba;
    using GX::Texture;
}

TEST_F(GpuUpload, TextureLevelsReachTheGpuAsStored)
{
    ASSERT_TRUE(assettest::writeImage(assets + "g.png", 16, 16, [](int x, int y) { return rgba(x * 16, y * 16, 99, 200); }));
    struct Case
    {
        const char* what;
        int compression;
        size_t level0, levelLast, offsetLast;
    };
    // Level 4 of a 16 x 16 image is a single pixel. As RGBA16 it comes after 340 pixels of 8
    // bytes. In BC7 the levels take 256, 64, 16 and 16 bytes before it, because even 2 x 2 and 1 x
    // 1 fill a whole block.
    const Case cases[] = {
        {"rgba16", Texture::CompressionNone, 16 * 16 * 8, 8, 8 * (256 + 64 + 16 + 4)},
        {"bc7", Texture::CompressionBC7, 256, 16, 256 + 64 + 16 + 16},
    };
    for (const Case& c : cases)
    {
        std::vector<std::uint8_t> data;
        Texture* t = assettest::loadCapturing(assets, "g.png", data, true, c.compression);
        ASSERT_NE(t, nullptr) << c.what;
        ASSERT_TRUE(gfx::isValid(t->handle)) << c.what;
        EXPECT_EQ(readBack(t->handle, 0, c.level0), std::vector<std::uint8_t>(data.begin(), data.begin() + c.level0))
            << c.what;
        EXPECT_EQ(readBack(t->handle, 4, c.levelLast),
                  std::vector<std::uint8_t>(data.begin() + c.offsetLast, data.begin() + c.offsetLast + c.levelLast))
            << c.what;
        // The next case loads the same image with another compression, so the loaded texture and
        // the contents of the library folder are cleared first.
        GX::Asset::unloadAll();
        std::filesystem::remove_all(library);
        std::filesystem::create_directories(library);
    }
}

TEST_F(GpuUpload, NullTextureAndNullCubemapAreWhite)
{
    Texture* null = Texture::createNullTexture("system/", "NullTexture");
    null->persistent = true;
    const std::vector<std::uint8_t> white(null->pixels, null->pixels + 512);
    EXPECT_EQ(readBack(null->handle, 0, 512), white);

    GX::Cubemap::createNullCubemap();
    GX::Cubemap* cube = GX::Cubemap::getNullCubemap();
    ASSERT_NE(cube, nullptr);
    ASSERT_TRUE(gfx::isValid(cube->handle));
    // One read returns all six sides in a row, 512 bytes each.
    const auto sides = readBack(cube->handle, 0, 6 * 512);
    for (int i = 0; i < 6; ++i)
        EXPECT_TRUE(std::equal(white.begin(), white.end(), sides.begin() + i * 512)) << "side " << i;
}

TEST_F(GpuUpload, MutableTextureUpdatesInPlace)
{
    Texture* t = Texture::create("system/terrain/splat_textures/", "s", 4, 4, Texture::FormatRGBA8, nullptr, 0, false);
    ASSERT_TRUE(gfx::isValid(t->handle));
    t->pixels = new std::uint8_t[64];
    t->size = 64;
    // The values run from 0 to 189, so they fit in a byte and are all different, which would
    // reveal shifted or swapped texels.
    for (int i = 0; i < 64; ++i)
        t->pixels[i] = static_cast<std::uint8_t>(i * 3);
    t->updateTexture();
    EXPECT_EQ(readBack(t->handle, 0, 64), std::vector<std::uint8_t>(t->pixels, t->pixels + 64));
}
