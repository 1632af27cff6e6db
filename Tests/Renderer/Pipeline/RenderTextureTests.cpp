/*
 * Creates render targets on the recording back end and checks their sizes, handles and texture
 * wrappers through construction, refusal, release and reset. The error list collected by the base
 * fixture tells a refused request from an accepted one.
 */
#include "PipelineSupport.h"

#include "Assets/Texture.h"
#include "Renderer/RenderTexture.h"

using GX::RenderTexture;

namespace
{
    // Looked up as a substring of the logged errors, so the message may carry more text around it.
    constexpr const char* unsupported = "RenderTexture: unsupported target dimensions or attachment format";
}

class RenderTextureTest : public PipelineTest
{
};

TEST_F(RenderTextureTest, SidesBelowEightBecomeEight)
{
    // Zero is raised to the minimum side and not refused, so no error may be logged.
    RenderTexture target(0, 0);
    EXPECT_EQ(target.width, 8);
    EXPECT_EQ(target.height, 8);
    EXPECT_TRUE(target.isValid());
    EXPECT_TRUE(gfx::isValid(target.colorHandle));
    EXPECT_TRUE(gfx::isValid(target.depthHandle));
    ASSERT_NE(target.colorTexture, nullptr);
    ASSERT_NE(target.depthTexture, nullptr);
    EXPECT_EQ(target.colorTexture->handle, target.colorHandle);
    EXPECT_EQ(target.colorTexture->width, 8);
    EXPECT_EQ(target.depthTexture->handle, target.depthHandle);
    EXPECT_EQ(target.depthTexture->format, 94);
    EXPECT_TRUE(errors.empty());
}

TEST_F(RenderTextureTest, RefusedRequestsLogAndLeaveInvalidHandles)
{
    struct Case
    {
        int width, height, format;
    };
    // Each case has one fault. 70000 would wrap to 4464 in 16 bits and look acceptable, so the
    // size has to be checked before any narrowing.
    const Case cases[] = {
        {70000, 10, gfx::TextureFormat::BGRA8},  // above 65535
        {20000, 10, gfx::TextureFormat::BGRA8},  // above the library's largest texture
        {64, 64, gfx::TextureFormat::BC7},       // a format that cannot be rendered to
    };
    for (const Case& c : cases)
    {
        // Otherwise the message of an earlier case would satisfy this one.
        errors.clear();
        RenderTexture target(c.width, c.height, false, c.format);
        EXPECT_TRUE(logged(errors, unsupported)) << c.width << "x" << c.height;
        EXPECT_FALSE(target.isValid());
        EXPECT_FALSE(gfx::isValid(target.colorHandle));
        EXPECT_FALSE(gfx::isValid(target.depthHandle));
        // The wrapper object exists even after a refusal; only its handle is invalid.
        EXPECT_FALSE(gfx::isValid(target.colorTexture->handle));
    }
}

TEST_F(RenderTextureTest, ColourOnlyHasNoDepth)
{
    RenderTexture target(64, 32, true, gfx::TextureFormat::RGBA16F);
    EXPECT_TRUE(target.isValid());
    EXPECT_EQ(target.depthTexture, nullptr);
    EXPECT_FALSE(gfx::isValid(target.depthHandle));
    EXPECT_EQ(gfx::getTexture(target.frameBuffer, 0), target.colorHandle);
    // Attachment 0 is the colour texture, and without depth there is no attachment 1.
    EXPECT_FALSE(gfx::isValid(gfx::getTexture(target.frameBuffer, 1)));
    EXPECT_EQ(target.colorTexture->format, gfx::TextureFormat::RGBA16F);
}

TEST_F(RenderTextureTest, ReleaseTwiceAndResetAgain)
{
    RenderTexture target(16, 16);
    target.release();
    EXPECT_FALSE(target.isValid());
    EXPECT_FALSE(gfx::isValid(target.colorTexture->handle));
    EXPECT_FALSE(gfx::isValid(target.depthTexture->handle));
    // A second release must be harmless. The wrappers outlive the first one with invalid handles,
    // as the checks above show.
    target.release();
    EXPECT_FALSE(target.isValid());
    // Reset brings a released target back and applies the minimum to each side separately: 128 x 4
    // becomes 128 x 8.
    target.reset(128, 4);
    EXPECT_TRUE(target.isValid());
    EXPECT_EQ(target.width, 128);
    EXPECT_EQ(target.height, 8);
    EXPECT_TRUE(errors.empty());
}
