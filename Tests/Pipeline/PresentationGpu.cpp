// On the OpenGL back end (llvmpipe under Xvfb): fog, bloom and tone mapping of
// an empty scene whose far plane lies at a known distance, read back from the
// game's back buffer at the centre pixel.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include <FreeImage.h>
#include <SDL.h>

#include "Assets/Cubemap.h"
#include "Assets/Material.h"
#include "Assets/Mesh.h"
#include "Components/Transform.h"
#include "GpuTestSetup.h"
#include "Core/Debug.h"
#include "Core/Engine.h"
#include "Core/GameObject.h"
#include "Core/ProjectSettings.h"
#include "Renderer/Camera.h"
#include "Renderer/Environment.h"
#include "Renderer/Renderer.h"
#include "Assets/Shader.h"

using GX::Renderer;

namespace
{
    constexpr int kWidth = 160, kHeight = 120;

    // The sRGB transfer curve, linear near black and a power curve above. For 1/3 it gives about
    // 0.613, a byte value of about 156.
    double srgb(double c)
    {
        return c <= 0.0031308 ? c * 12.92 : 1.055 * std::pow(c, 1.0 / 2.4) - 0.055;
    }

    double reinhard(double c) { return c / (1.0 + c); }
    // A fitted curve clamped to 0..1: an input of 0.5 gives 0.6425 / 1.0425, about 0.616.
    double aces(double c) { return std::clamp((c * (2.51 * c + 0.03)) / (c * (2.43 * c + 0.59) + 0.14), 0.0, 1.0); }

    class PresentationGpu : public ::testing::Test
    {
    protected:
        SDL_Window* window = nullptr;
        GX::ProjectSettings savedSettings;

        void SetUp() override
        {
            // The settings are global to the process, so they are copied before the first change
            // and put back in TearDown().
            savedSettings = GX::ProjectSettings::global();
            NorvaGpuTest::useBuildTree();
            GX::Engine* engine = GX::Engine::getSingleton();
            GX::ProjectSettings& s = GX::ProjectSettings::global();
            // Switches off the other effects and sets grading to neutral values, so that just the
            // stages a case turns on can change the pixel.
            s.shadowsEnabled = false;
            s.bloom = false;
            s.ssr = false;
            s.fxaa = false;
            s.exposure = 1.0f;
            s.brightness = 0.0f;
            s.contrast = 1.0f;
            s.saturation = 1.0f;
            s.tonemap = 0;

            ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
            window = SDL_CreateWindow("Presentation test", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kWidth,
                                      kHeight, SDL_WINDOW_HIDDEN | SDL_WINDOW_OPENGL);
            ASSERT_NE(window, nullptr) << SDL_GetError();
            FreeImage_Initialise(FALSE);
            Renderer::init(window, nullptr);
            // A fatal failure in SetUp() skips the test body, but TearDown() still runs.
            ASSERT_TRUE(Renderer::initialized);
            ASSERT_TRUE(gfx::isValid(Renderer::presentationProgram));
            ASSERT_TRUE(gfx::isValid(Renderer::bloomProgram));

            Renderer::fogEnabled = true;
            Renderer::fogIncludeSkybox = true;
            Renderer::fogType = 0;
            // Linear fog rises from 0 at distance 10 to 1 at 100, so the far plane at 55 gets (55
            // - 10) / (100 - 10) = 0.5. Changing one of the three distances changes the expected
            // values of the cases below.
            Renderer::fogStartDistance = 10.0f;
            Renderer::fogEndDistance = 100.0f;
            Renderer::fogDensity = 0.0f;
            Renderer::fogColor = glm::vec4(1.0f);

            GX::GameObject* eye = engine->createGameObject();
            camera = new GX::Camera();
            eye->addComponent(camera);
            camera->clearColor = glm::vec4(0.0f, 0.0f, 0.0f, 1.0f);
            camera->clearFlags = 1;  // "Solid Color"
            // The centre pixel looks at the far plane, 55 away: linear fog 0.5.
            camera->setFarClipDistance(55.0f);
        }

        void TearDown() override
        {
            // The scene's objects are released before the renderer they draw with is closed.
            GX::Engine::getSingleton()->clear();
            Renderer::fogEnabled = false;
            Renderer::fogIncludeSkybox = false;
            NorvaGpuTest::closeRenderer(window);
            GX::ProjectSettings::global() = savedSettings;
        }

        GX::Camera* camera = nullptr;

        // The back buffer's centre pixel (B, G, R) after a few frames.
        std::vector<int> centre()
        {
            std::vector<std::uint8_t> pixels(std::size_t(kWidth) * kHeight * 4, 0);
            for (int frame = 0; frame < 3; ++frame)
                Renderer::renderFrame();
            // The read is asynchronous: the call returns the number of the frame at which the data
            // will be there. Until then pixels is still to be written and must stay alive and keep
            // its size.
            const std::uint32_t ready = gfx::readTexture(Renderer::backBufferColor, pixels.data());
            EXPECT_NE(ready, 0u);
            // Renders on until that frame is reached; the limit of four keeps a stalled renderer
            // from hanging the test.
            for (int frame = 0; frame < 4 && Renderer::frameNumber < ready; ++frame)
                Renderer::renderFrame();
            // Four bytes per pixel, row 60, column 80: the offset is (60 * 160 + 80) * 4 = 38720.
            const std::uint8_t* p = &pixels[(std::size_t(kHeight / 2) * kWidth + kWidth / 2) * 4];
            return {p[0], p[1], p[2]};
        }
    };
}

TEST_F(PresentationGpu, FogBloomAndToneMappingFollowTheirFormulas)
{
    struct Case
    {
        const char* what;
        bool fog;
        bool bloom;
        int tonemap;
        float exposure;
        double expected;  // linear value before sRGB encoding
    };
    // Linear fog of factor 0.5 towards white makes the black scene 0.5. Bloom
    // with threshold 0.25 and knee 0.125 extracts 0.5 x (0.5 - 0.25) / 0.5 = 0.25
    // of the uniform image, which the blur keeps.
    const Case cases[] = {
        {"no fog", false, false, 0, 1.0f, 0.0},
        {"fog, Reinhard", true, false, 0, 1.0f, reinhard(0.5)},
        {"fog, Reinhard, exposure 2", true, false, 0, 2.0f, reinhard(1.0)},
        {"fog, ACES", true, false, 1, 1.0f, aces(0.5)},
        {"fog and bloom, Reinhard", true, true, 0, 1.0f, reinhard(0.75)},
    };
    for (const Case& c : cases)
    {
        GX::ProjectSettings& s = GX::ProjectSettings::global();
        // Every setting that differs between cases is written each time, so no case depends on the
        // one before it.
        Renderer::fogEnabled = c.fog;
        s.bloom = c.bloom;
        s.bloomIntensity = 1.0f;
        s.bloomThreshold = 0.25f;
        s.tonemap = c.tonemap;
        s.exposure = c.exposure;
        const std::vector<int> pixel = centre();
        // The cases give about 0, 156, 188, 206 and 175 in table order. They lie much further
        // apart than the tolerance of 3, so a skipped stage can't pass for a working one.
        const double expected = 255.0 * srgb(c.expected);
        for (int channel = 0; channel < 3; ++channel)
            EXPECT_NEAR(pixel[std::size_t(channel)], expected, 3.0) << c.what << ", channel " << channel;
    }
}

TEST_F(PresentationGpu, RealtimeGIBuildsItsMapsAtFrameStart)
{
    std::vector<std::string> errors;
    // The listener captures a local vector by reference, so it is removed right after the frame,
    // before an assertion could leave the function.
    GX::Debug::errorListener = [&](std::string message) { errors.push_back(message); };
    Renderer::realtimeGIEnabled = true;
    // Requests a rebuild; the single frame below must both clear the flag and leave valid maps
    // behind.
    Renderer::giDirty = true;
    Renderer::renderFrame();
    GX::Debug::errorListener = nullptr;
    Renderer::realtimeGIEnabled = false;
    EXPECT_FALSE(Renderer::giDirty);
    EXPECT_TRUE(gfx::isValid(Renderer::irradianceMap));
    EXPECT_TRUE(gfx::isValid(Renderer::prefilteredMap));
    EXPECT_TRUE(gfx::isValid(Renderer::brdfLut));
    ASSERT_NE(GX::Environment::giCubemap, nullptr);
    EXPECT_TRUE(gfx::isValid(GX::Environment::giCubemap->handle));
    // Reported last and one by one, so that the messages logged during the frame appear in the
    // test output.
    for (const std::string& error : errors)
        ADD_FAILURE() << error;
}
