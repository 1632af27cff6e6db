#include "PipelineSupport.h"

#include <gfx/Recording.h>

#include "Assets/Asset.h"
#include "Assets/Cubemap.h"
#include "Renderer/Environment.h"

using GX::Environment;
using GX::Renderer;

class EnvironmentTest : public PipelineTest
{
protected:
    std::vector<gfx::recording::RecordedFrame> frames;
    gfx::ProgramHandle savedFilter;
    glm::vec4 savedAmbient;

    void SetUp() override
    {
        PipelineTest::SetUp();
        savedFilter = Renderer::programs.environmentFilter;
        savedAmbient = Renderer::ambient.color;
        Environment::skyMaterial = nullptr;
        Environment::frameEnd = [this] {
            gfx::frame();
            frames.push_back(gfx::recording::lastFrame());
        };
    }

    void TearDown() override
    {
        Environment::releaseEnvironment();
        if (gfx::isValid(Renderer::gi.brdfLut))
            gfx::destroy(Renderer::gi.brdfLut);
        Renderer::gi.brdfLut = gfx::TextureHandle{};
        Renderer::programs.environmentFilter = savedFilter;
        Renderer::ambient.color = savedAmbient;
        Environment::frameEnd = [] { Renderer::endFrame(); };
        PipelineTest::TearDown();
    }
};

TEST(BrdfTable, KnownTexels)
{
    const std::vector<float> table = Environment::computeBrdfTable();
    ASSERT_EQ(table.size(), 64u * 64u * 2u);
    struct Case
    {
        int row, column;
        double a, b, tolerance;
    };
    const Case cases[] = {
        {0, 63, 0.99999, 3e-11, 2e-5},  // smooth, view along the normal
        {32, 32, 0.83525, 0.02068, 2e-5},
    };
    for (const Case& c : cases)
    {
        const std::size_t texel = (std::size_t(c.row) * 64 + c.column) * 2;
        EXPECT_NEAR(table[texel], c.a, c.tolerance) << c.row << "," << c.column;
        EXPECT_NEAR(table[texel + 1], c.b, c.tolerance) << c.row << "," << c.column;
    }
    for (float value : table)
    {
        EXPECT_GE(value, 0.0f);
        EXPECT_LE(value, 1.0001f);
    }
}

TEST_F(EnvironmentTest, CaptureWithoutSkyClearsSixFacesToLinearAmbient)
{
    Renderer::programs.environmentFilter = gfx::ProgramHandle{};
    Renderer::ambient.color = glm::vec4(0.7f, 0.7f, 0.7f, 1.0f);
    Environment::updateRealtimeGI();

    ASSERT_EQ(frames.size(), 6u);
    for (const auto& frame : frames)
    {
        bool found = false;
        for (const auto& view : frame.views)
            if (view.id == Environment::captureView)
            {
                found = true;
                EXPECT_EQ(view.clearRgba, 0x727272ffu);
                EXPECT_EQ(view.width, 256);
                EXPECT_EQ(view.height, 256);
                EXPECT_TRUE(view.clearFlags & GFX_CLEAR_COLOR);
                EXPECT_TRUE(view.clearFlags & GFX_CLEAR_DEPTH);
            }
        EXPECT_TRUE(found);
        EXPECT_TRUE(frame.draws.empty());
    }
    ASSERT_NE(Environment::giCubemap, nullptr);
    EXPECT_TRUE(gfx::isValid(Environment::giCubemap->handle));
    EXPECT_EQ(GX::Asset::getLoadedAsset("system/GI/", "environmentMap"), Environment::giCubemap);
    // Without the filter program there are no convolutions.
    EXPECT_FALSE(gfx::isValid(Renderer::gi.irradianceMap));
    EXPECT_FALSE(gfx::isValid(Renderer::gi.prefilteredMap));
    EXPECT_EQ(Environment::environmentCache(), glm::vec4(0.0f, 32.0f, 0.0f, 6.0f));
}

TEST_F(EnvironmentTest, ConvolutionsAndRelease)
{
    Renderer::programs.environmentFilter = testProgram();
    Environment::updateRealtimeGI();
    // Six capture frames, then one frame per convolution.
    ASSERT_EQ(frames.size(), 8u);
    EXPECT_EQ(frames[6].draws.size(), 6u);
    ASSERT_EQ(frames[7].draws.size(), 42u);
    for (std::size_t i = 0; i < frames[7].draws.size(); ++i)
        EXPECT_EQ(frames[7].draws[i].view, Environment::convolutionViewBase + i);
    for (const auto& view : frames[7].views)
        if (view.id == 2003 + 6 * 6)
        {
            EXPECT_EQ(view.width, 1);  // 64 >> 6
    EXPECT_TRUE(gfx::isValid(Renderer::gi.irradianceMap));
        }
    EXPECT_TRUE(gfx::isValid(Renderer::gi.prefilteredMap));
    EXPECT_TRUE(gfx::isValid(Renderer::gi.brdfLut));
    EXPECT_EQ(Environment::environmentCache(), glm::vec4(1.0f, 32.0f, 1.0f, 6.0f));
    EXPECT_EQ(Environment::brdfCache(), glm::vec4(1.0f, 0.0f, 0.0f, 0.0f));

    Environment::releaseEnvironment();
    EXPECT_EQ(Environment::giCubemap, nullptr);
    EXPECT_EQ(GX::Asset::getLoadedAsset("system/GI/", "environmentMap"), nullptr);
    EXPECT_EQ(Environment::environmentCache(), glm::vec4(0.0f, 32.0f, 0.0f, 6.0f));
    // The BRDF table outlives a release.
    EXPECT_TRUE(gfx::isValid(Renderer::gi.brdfLut));
    EXPECT_TRUE(errors.empty());
}

TEST_F(EnvironmentTest, EightMipsDoNothing)
{
    Renderer::programs.environmentFilter = testProgram();
    Environment::ConvolutionContext context;
    gfx::TextureHandle destination;
    Environment::convolveEnvironment(context, 64, 8, true, destination);
    EXPECT_FALSE(gfx::isValid(destination));
    EXPECT_TRUE(frames.empty());
    EXPECT_TRUE(errors.empty());
}
