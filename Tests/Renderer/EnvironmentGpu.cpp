// On the OpenGL back end (llvmpipe under Xvfb): the environment convolutions
// kept between runs are the rendered ones bit for bit, and another sky's
// capture renders its own.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>
#include <unistd.h>

#include <SDL.h>

#include "CapturedLog.h"
#include "Core/Engine.h"
#include "GpuTestSetup.h"
#include "Renderer/Environment.h"
#include "Renderer/Renderer.h"

using GX::Environment;
using GX::Renderer;

namespace
{
    namespace fs = std::filesystem;

    class EnvironmentGpu : public ::testing::Test, public testsupport::CapturedLog
    {
    protected:
        SDL_Window* window = nullptr;
        std::string keptFile;
        glm::vec4 savedAmbient;
        int frameEnds = 0;

        void SetUp() override
        {
            NorvaGpuTest::useBuildTree();
            std::string error;
            window = NorvaGpuTest::openRenderer("Environment test", 64, 64, error);
            if (!window)
                GTEST_SKIP() << error;
            ASSERT_TRUE(Renderer::initialized);
            ASSERT_TRUE(gfx::isValid(Renderer::programs.environmentFilter));
            ASSERT_NE(Environment::filterProgramKey, 0u);
            // The driver is part of what the kept convolutions are made for.
            ASSERT_NE(std::string(gfx::getCaps()->driver), "");
            keptFile = (fs::temp_directory_path() / ("norva-environment-gpu-" + std::to_string(::getpid()) + ".bin"))
                           .string();
            fs::remove(keptFile);
            Environment::convolutionFile = keptFile;
            Environment::skyMaterial = nullptr;
            savedAmbient = Renderer::ambient.color;
            Environment::frameEnd = [this] {
                ++frameEnds;
                Renderer::endFrame();
            };
        }

        void TearDown() override
        {
            Environment::frameEnd = [] { Renderer::endFrame(); };
            Environment::convolutionFile.clear();
            Renderer::ambient.color = savedAmbient;
            NorvaGpuTest::closeRenderer(window);
            GX::Debug::clearListeners();
            fs::remove(keptFile);
        }

        // Rebuilds the environment for an ambient colour; the frames it ended.
        int rebuild(const glm::vec4& ambient)
        {
            Renderer::ambient.color = ambient;
            frameEnds = 0;
            Environment::updateRealtimeGI();
            return frameEnds;
        }

        // The texels of every mip of a cube, as the library reads them back.
        std::vector<std::uint8_t> texels(gfx::TextureHandle cube, std::uint16_t size, int mips)
        {
            std::vector<std::vector<std::uint8_t>> levels;
            for (int mip = 0; mip < mips; ++mip)
            {
                const std::size_t side = std::size_t(std::max(1, size >> mip));
                levels.emplace_back(side * side * 8 * 6, std::uint8_t(0xa5));
                gfx::readTexture(cube, levels.back().data(), std::uint8_t(mip));
            }
            Renderer::endFrame();
            std::vector<std::uint8_t> all;
            for (const std::vector<std::uint8_t>& level : levels)
                all.insert(all.end(), level.begin(), level.end());
            return all;
        }

        std::vector<std::uint8_t> maps()
        {
            std::vector<std::uint8_t> all = texels(Renderer::gi.irradianceMap, Environment::irradianceSize, 1);
            const std::vector<std::uint8_t> prefiltered =
                texels(Renderer::gi.prefilteredMap, Environment::prefilteredSize, Environment::prefilteredMips);
            all.insert(all.end(), prefiltered.begin(), prefiltered.end());
            return all;
        }
    };
}

TEST_F(EnvironmentGpu, KeptConvolutionsAreTheRenderedOnesAndAnotherSkyRendersItsOwn)
{
    const glm::vec4 grey(0.7f, 0.7f, 0.7f, 1.0f), blue(0.2f, 0.3f, 0.9f, 1.0f);
    // Rendered, then kept.
    ASSERT_EQ(rebuild(grey), 3);
    const std::vector<std::uint8_t> rendered = maps();
    ASSERT_TRUE(fs::is_regular_file(keptFile));
    EXPECT_NE(rendered, std::vector<std::uint8_t>(rendered.size(), 0));

    // Taken from the file: the same texels without rendering them.
    ASSERT_EQ(rebuild(grey), 1);
    EXPECT_EQ(maps(), rendered);

    // Another capture is not the kept one: rendered anew, and different.
    ASSERT_EQ(rebuild(blue), 3);
    const std::vector<std::uint8_t> blueMaps = maps();
    EXPECT_NE(blueMaps, rendered);
    ASSERT_EQ(rebuild(blue), 1);
    EXPECT_EQ(maps(), blueMaps);

    // Back to the first sky: rendered again, the same as the first time.
    ASSERT_EQ(rebuild(grey), 3);
    EXPECT_EQ(maps(), rendered);
    for (const testsupport::LogLine& line : log)
        EXPECT_NE(line.type, GX::Debug::Error) << line.text;
}
