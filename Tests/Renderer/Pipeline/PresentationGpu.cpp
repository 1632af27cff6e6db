// On the OpenGL back end (llvmpipe under Xvfb): fog, bloom and tone mapping of
// an empty scene whose far plane lies at a known distance, read back from the
// game's back buffer at the centre pixel.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <FreeImage.h>
#include <SDL.h>
#include <unistd.h>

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

    double srgb(double c)
    {
        return c <= 0.0031308 ? c * 12.92 : 1.055 * std::pow(c, 1.0 / 2.4) - 0.055;
    }

    double reinhard(double c) { return c / (1.0 + c); }
    double aces(double c) { return std::clamp((c * (2.51 * c + 0.03)) / (c * (2.43 * c + 0.59) + 0.14), 0.0, 1.0); }
    // Toe to 0.22 (power 1.33), linear middle, exponential shoulder from 0.22 + 0.78 x 0.4.
    double uchimura(double x)
    {
        const double m = 0.22, l = 0.4, c = 1.33;
        const double l0 = (1.0 - m) * l, s0 = m + l0, s1 = m + l0;
        const double cp = -1.0 / (1.0 - s1);
        const double t = std::clamp(x / m, 0.0, 1.0);
        const double w0 = 1.0 - t * t * (3.0 - 2.0 * t);
        const double w2 = x >= s0 ? 1.0 : 0.0;
        const double w1 = 1.0 - w0 - w2;
        const double toe = m * std::pow(std::max(x, 0.0) / m, c);
        const double shoulder = 1.0 - (1.0 - s1) * std::exp(cp * (x - s0));
        return toe * w0 + x * w1 + shoulder * w2;
    }

    // The fog factors at a distance: linear from start to end, exponential and exponential squared (base 2).
    double linearFog(double distance, double start, double end, double density)
    {
        return 1.0 - std::clamp((end - distance) / std::max(end - start, 0.0001) * (1.0 - density), 0.0, 1.0);
    }
    double exponentialFog(double distance, double density) { return 1.0 - std::exp2(-distance * density); }
    double exponentialSquaredFog(double distance, double density)
    {
        return 1.0 - std::exp2(-(distance * density) * (distance * density));
    }

    // One presentation of the black scene fogged towards white, and the linear
    // value the centre pixel holds before sRGB encoding.
    struct PresentationCase
    {
        const char* what;
        bool fog;
        int fogType;
        float fogDensity;
        bool bloom;
        int tonemap;
        float exposure;
        double expected;
    };

    class PresentationGpu : public ::testing::Test
    {
    protected:
        SDL_Window* window = nullptr;
        GX::ProjectSettings savedSettings;

        void SetUp() override
        {
            savedSettings = GX::ProjectSettings::global();
            NorvaGpuTest::useBuildTree();
            GX::Engine* engine = GX::Engine::getSingleton();
            GX::ProjectSettings& s = GX::ProjectSettings::global();
            s.shadowsEnabled = false;
            NorvaGpuTest::plainPostEffects(s);
            s.exposure = 1.0f;
            s.brightness = 0.0f;
            s.contrast = 1.0f;
            s.saturation = 1.0f;
            s.tonemap = 0;

            std::string error;
            window = NorvaGpuTest::openRenderer("Presentation test", kWidth, kHeight, error);
            if (!window)
                GTEST_SKIP() << error;
            ASSERT_TRUE(Renderer::initialized);
            ASSERT_TRUE(gfx::isValid(Renderer::programs.presentation));
            ASSERT_TRUE(gfx::isValid(Renderer::programs.bloom));

            Renderer::fog.enabled = true;
            Renderer::fog.includeSkybox = true;
            Renderer::fog.mode = GX::FogMode::Linear;
            Renderer::fog.startDistance = 10.0f;
            Renderer::fog.endDistance = 100.0f;
            Renderer::fog.density = 0.0f;
            Renderer::fog.color = glm::vec4(1.0f);

            GX::GameObject* eye = engine->createGameObject();
            camera = new GX::Camera();
            eye->addComponent(camera);
            camera->clearColor = glm::vec4(0.0f, 0.0f, 0.0f, 1.0f);
            camera->clearFlags = GX::ClearFlags::SolidColor;  // "Solid Color"
            // The centre pixel looks at the far plane, 55 away: linear fog 0.5.
            camera->setFarClipDistance(55.0f);
        }

        void TearDown() override
        {
            GX::Engine::getSingleton()->clear();
            Renderer::fog.enabled = false;
            Renderer::fog.includeSkybox = false;
            NorvaGpuTest::closeRenderer(window);
            GX::ProjectSettings::global() = savedSettings;
        }

        GX::Camera* camera = nullptr;

        // The back buffer's pixels (B, G, R, A) after a few frames.
        std::vector<std::uint8_t> picture()
        {
            std::vector<std::uint8_t> pixels(std::size_t(kWidth) * kHeight * 4, 0);
            for (int frame = 0; frame < 3; ++frame)
                Renderer::renderFrame();
            const std::uint32_t ready = gfx::readTexture(Renderer::backBuffer.color, pixels.data());
            EXPECT_NE(ready, 0u);
            for (int frame = 0; frame < 4 && Renderer::stats.frameNumber < ready; ++frame)
                Renderer::renderFrame();
            return pixels;
        }

        // The back buffer's centre pixel (B, G, R) after a few frames.
        std::vector<int> centre()
        {
            const std::vector<std::uint8_t> pixels = picture();
            const std::uint8_t* p = &pixels[(std::size_t(kHeight / 2) * kWidth + kWidth / 2) * 4];
            return {p[0], p[1], p[2]};
        }

        // Renders the case and compares the centre pixel's channels with its sRGB-encoded value.
        void expectCentre(const PresentationCase& c, double tolerance)
        {
            GX::ProjectSettings& s = GX::ProjectSettings::global();
            Renderer::fog.enabled = c.fog;
            Renderer::fog.mode = GX::fogModeFromInt(c.fogType);
            Renderer::fog.density = c.fogDensity;
            s.bloom = c.bloom;
            s.bloomIntensity = 1.0f;
            s.bloomThreshold = 0.25f;
            s.tonemap = c.tonemap;
            s.exposure = c.exposure;
            const std::vector<int> pixel = centre();
            const double expected = 255.0 * srgb(c.expected);
            for (int channel = 0; channel < 3; ++channel)
                EXPECT_NEAR(pixel[std::size_t(channel)], expected, tolerance)
                    << c.what << ", exposure " << c.exposure << ", channel " << channel;
        }
    };
}

TEST_F(PresentationGpu, FogBloomAndToneMappingFollowTheirFormulas)
{
    // Linear fog of factor 0.5 towards white makes the black scene 0.5. Bloom
    // with threshold 0.25 and knee 0.125 extracts 0.5 x (0.5 - 0.25) / 0.5 = 0.25
    // of the uniform image, which the blur keeps.
    const PresentationCase cases[] = {
        {"no fog", false, 0, 0.0f, false, 0, 1.0f, 0.0},
        {"fog, Reinhard", true, 0, 0.0f, false, 0, 1.0f, reinhard(0.5)},
        {"fog, Reinhard, exposure 2", true, 0, 0.0f, false, 0, 2.0f, reinhard(1.0)},
        {"fog, ACES", true, 0, 0.0f, false, 1, 1.0f, aces(0.5)},
        {"fog and bloom, Reinhard", true, 0, 0.0f, true, 0, 1.0f, reinhard(0.75)},
    };
    for (const PresentationCase& c : cases)
        expectCentre(c, 3.0);
}

TEST_F(PresentationGpu, AFrameKeepsNothingOfTheBrighterFrameBefore)
{
    // The post-processing targets are written whole each frame: after fogged,
    // bloomed frames the unfogged black scene is black at every pixel.
    GX::ProjectSettings& s = GX::ProjectSettings::global();
    s.bloom = true;
    s.bloomIntensity = 1.0f;
    s.bloomThreshold = 0.25f;
    Renderer::fog.enabled = true;
    const std::vector<std::uint8_t> bright = picture();
    ASSERT_GT(bright[(std::size_t(kHeight / 2) * kWidth + kWidth / 2) * 4], 100);
    Renderer::fog.enabled = false;
    const std::vector<std::uint8_t> dark = picture();
    std::size_t lit = 0;
    for (std::size_t i = 0; i < dark.size(); i += 4)
        lit += dark[i] != 0 || dark[i + 1] != 0 || dark[i + 2] != 0 || dark[i + 3] != 255;
    EXPECT_EQ(lit, 0u);
}

TEST_F(PresentationGpu, EveryFogModeAndToneMapOperatorMatchesItsCurve)
{
    // Fog towards white over the black scene at the far plane (distance 55)
    // gives the fog factor as scene colour; the exposure scales it into the
    // tone-map operator. Inputs above 1 are where the curves part most.
    constexpr double distance = 55.0;
    std::vector<PresentationCase> cases = {
        {"linear fog, density 0.5", true, 0, 0.5f, false, 0, 1.0f, reinhard(linearFog(distance, 10.0, 100.0, 0.5))},
        {"exponential fog, density 0.5 / 55", true, 1, 0.5f / 55.0f, false, 0, 1.0f,
         reinhard(exponentialFog(distance, 0.5 / 55.0))},
        {"exponential fog, density 1.5 / 55", true, 1, 1.5f / 55.0f, false, 0, 1.0f,
         reinhard(exponentialFog(distance, 1.5 / 55.0))},
        {"exponential squared fog, density 0.5 / 55", true, 2, 0.5f / 55.0f, false, 0, 1.0f,
         reinhard(exponentialSquaredFog(distance, 0.5 / 55.0))},
        {"exponential squared fog, density 1.5 / 55", true, 2, 1.5f / 55.0f, false, 0, 1.0f,
         reinhard(exponentialSquaredFog(distance, 1.5 / 55.0))},
    };
    // Linear fog of density 0 gives 0.5: an exposure of twice the input brings each input to the operator.
    const auto tone = [](int tonemap, double c) {
        return tonemap == 0 ? reinhard(c) : tonemap == 1 ? aces(c) : uchimura(c);
    };
    const char* const operators[] = {"Reinhard", "ACES", "Uchimura"};
    for (int tonemap = 0; tonemap < 3; ++tonemap)
        for (const double input : {0.05, 0.4, 2.0, 6.0})
            cases.push_back(
                {operators[tonemap], true, 0, 0.0f, false, tonemap, float(2.0 * input), tone(tonemap, input)});
    // Within one step of the 8-bit encoding.
    for (const PresentationCase& c : cases)
        expectCentre(c, 1.0);
}

TEST_F(PresentationGpu, RealtimeGIBuildsItsMapsAtFrameStart)
{
    std::vector<std::string> errors;
    GX::Debug::errorListener = [&](std::string message) { errors.push_back(message); };
    Renderer::gi.realtimeEnabled = true;
    Renderer::gi.dirty = true;
    Renderer::renderFrame();
    GX::Debug::errorListener = nullptr;
    Renderer::gi.realtimeEnabled = false;
    EXPECT_FALSE(Renderer::gi.dirty);
    EXPECT_TRUE(gfx::isValid(Renderer::gi.irradianceMap));
    EXPECT_TRUE(gfx::isValid(Renderer::gi.prefilteredMap));
    EXPECT_TRUE(gfx::isValid(Renderer::gi.brdfLut));
    ASSERT_NE(GX::Environment::giCubemap, nullptr);
    EXPECT_TRUE(gfx::isValid(GX::Environment::giCubemap->handle));
    for (const std::string& error : errors)
        ADD_FAILURE() << error;
}

TEST_F(PresentationGpu, CamerasThatJoinDuringAFrameRenderFromTheNextFrame)
{
    struct CountingCamera : GX::RenderCamera
    {
        int renders = 0;
        int getDepth() const override { return 10; }
        bool isAutoRender() const override { return true; }
        bool isEditorCamera() const override { return false; }
        bool isActiveCamera() const override { return true; }
        void renderFrame(int) override { ++renders; }
    };
    // As a scene opened from the interface does: the old camera leaves, a new one joins.
    CountingCamera leaving, joining;
    GX::Engine::getSingleton()->isRuntime = true;
    Renderer::cameras.push_back(&leaving);
    Renderer::setUICallback([&] {
        Renderer::cameras.erase(std::remove(Renderer::cameras.begin(), Renderer::cameras.end(), &leaving),
                                Renderer::cameras.end());
        Renderer::cameras.push_back(&joining);
        Renderer::setUICallback({});
    });
    Renderer::renderFrame();
    EXPECT_EQ(leaving.renders, 0);
    EXPECT_EQ(joining.renders, 0);
    Renderer::renderFrame();
    EXPECT_EQ(joining.renders, 1);
    EXPECT_EQ(leaving.renders, 0);
    Renderer::cameras.erase(std::remove(Renderer::cameras.begin(), Renderer::cameras.end(), &joining),
                            Renderer::cameras.end());
}

TEST_F(PresentationGpu, AFrameSubmittedFromTheInterfaceLeavesTheWindowPictureAlone)
{
    // The window's picture after a frame: the scene fogged to grey, never the
    // red clear colour (the game image covers the window).
    const glm::vec4 savedClear = Renderer::clearColor;
    Renderer::clearColor = glm::vec4(1.0f, 0.0f, 0.0f, 1.0f);
    Renderer::renderFrame();
    Renderer::renderFrame();
    // The interface submits a frame of its own (as a texture load does) with a
    // read-back of the window's picture.
    const std::string shot =
        (std::filesystem::temp_directory_path() / ("inner-frame-" + std::to_string(::getpid()) + ".png")).string();
    std::remove(shot.c_str());
    Renderer::setUICallback([&] {
        gfx::requestScreenShot(gfx::FrameBufferHandle{}, shot.c_str());
        Renderer::endFrame();
        Renderer::setUICallback({});
    });
    Renderer::renderFrame();
    Renderer::clearColor = savedClear;
    FIBITMAP* image = FreeImage_Load(FIF_PNG, shot.c_str(), PNG_DEFAULT);
    std::remove(shot.c_str());
    ASSERT_NE(image, nullptr) << shot;
    RGBQUAD centre{};
    ASSERT_TRUE(FreeImage_GetPixelColor(image, kWidth / 2, kHeight / 2, &centre));
    FreeImage_Unload(image);
    EXPECT_FALSE(centre.rgbRed > 200 && centre.rgbGreen < 50 && centre.rgbBlue < 50)
        << "the inner frame cleared the window: " << int(centre.rgbRed) << ", " << int(centre.rgbGreen) << ", "
        << int(centre.rgbBlue);
    EXPECT_GT(int(centre.rgbGreen), 20);
}
