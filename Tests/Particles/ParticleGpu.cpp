// On the OpenGL back end (llvmpipe under Xvfb): an emitter with a sprite
// material seen by a camera at an angle draws camera-facing quads.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <SDL.h>
#include <glm/gtc/quaternion.hpp>

#include "Assets/Material.h"
#include "Assets/Shader.h"
#include "Components/Transform.h"
#include "Core/Engine.h"
#include "Core/GameObject.h"
#include "Core/IO.h"
#include "Core/ProjectSettings.h"
#include "Core/Random.h"
#include "Core/Time.h"
#include "GpuTestSetup.h"
#include "Particles/ParticleSystem.h"
#include "Renderer/Camera.h"
#include "Renderer/Renderer.h"

using GX::Renderer;

namespace
{
    constexpr int kWidth = 160, kHeight = 120;

    // Unlit quads in their vertex colour.
    const char* const spriteShader = R"(name "Test/ParticleSprite"
render_mode forward

pass
{
    tags
    {
        depth_write off
        backface_culling off
    }

    varying
    {
        vec3 a_position  : POSITION;
        vec2 a_texcoord0 : TEXCOORD0;
        vec4 a_color0    : COLOR0;
        vec4 v_color0    : COLOR0 = vec4(1.0, 1.0, 1.0, 1.0);
    }

    vertex
    {
        $input a_position, a_texcoord0, a_color0
        $output v_color0

        void main()
        {
            gl_Position = mul(u_modelViewProj, vec4(a_position, 1.0));
            v_color0 = a_color0;
        }
    }

    fragment
    {
        $input v_color0
        #include "common.sh"

        void main()
        {
            gl_FragColor = v_color0;
        }
    }
}
)";

    class ParticleGpu : public ::testing::Test
    {
    protected:
        SDL_Window* window = nullptr;
        GX::ProjectSettings savedSettings;
        GX::Shader* shader = nullptr;
        GX::Camera* camera = nullptr;
        std::vector<std::uint8_t> pixels;
        float savedDelta = 0.0f;

        void SetUp() override
        {
            savedSettings = GX::ProjectSettings::global();
            savedDelta = GX::Time::deltaTime;
            // The frame time the main loop would measure; the renderer's component update steps by it.
            GX::Time::deltaTime = 1.0f / 60.0f;
            NorvaGpuTest::useBuildTree();
            GX::ProjectSettings& settings = GX::ProjectSettings::global();
            NorvaGpuTest::plainPostEffects(settings);
            std::string error;
            window = NorvaGpuTest::openRenderer("Particle test", kWidth, kHeight, error);
            if (!window)
                GTEST_SKIP() << error;
            ASSERT_TRUE(Renderer::initialized);
        }

        void TearDown() override
        {
            GX::Engine::getSingleton()->clear();
            GX::Material::unloadAll();
            delete shader;
            NorvaGpuTest::closeRenderer(window);
            GX::ProjectSettings::global() = savedSettings;
            GX::Time::deltaTime = savedDelta;
        }

        // Renders until the back buffer is read back into pixels (kept beside the program for looking at).
        void captureFrame()
        {
            std::string error;
            ASSERT_TRUE(NorvaGpuTest::captureBackBuffer(kWidth, kHeight, pixels,
                                                        GX::IO::getExecutableDir() + "ParticleQuads.png", error))
                << error;
        }

        // Red, green and blue at a world point (the back buffer is upside down).
        glm::vec3 colorAt(const glm::vec3& world)
        {
            const glm::vec3 screen = camera->worldToScreenPoint(world);
            const int x = std::clamp(int(screen.x), 0, kWidth - 1);
            const int y = std::clamp(kHeight - 1 - int(screen.y), 0, kHeight - 1);
            const std::uint8_t* p = &pixels[(std::size_t(y) * kWidth + std::size_t(x)) * 4];
            return glm::vec3(p[2], p[1], p[0]);
        }
    };
}

TEST_F(ParticleGpu, SpriteMaterialShowsCameraFacingQuads)
{
    GX::Engine* engine = GX::Engine::getSingleton();
    shader = GX::Shader::create("memory/", "ParticleSprite.shader");
    shader->loadFromSource(spriteShader);
    GX::Material* material = GX::Material::create("memory/", "ParticleSprite.material");
    material->setShader(shader);
    material->load();
    ASSERT_EQ(shader->renderMode, GX::Shader::RenderMode::Forward);

    GX::GameObject* eye = engine->createGameObject();
    camera = new GX::Camera();
    eye->addComponent(camera);
    const glm::vec3 eyePosition(3.0f, 2.0f, -4.0f);
    eye->getTransform()->setPosition(eyePosition);
    eye->getTransform()->setRotation(glm::quatLookAtLH(glm::normalize(-eyePosition), glm::vec3(0, 1, 0)));
    camera->clearColor = glm::vec4(0.0f, 0.0f, 0.0f, 1.0f);
    camera->clearFlags = GX::ClearFlags::SolidColor;

    GX::GameObject* effect = engine->createGameObject();
    auto* system = new GX::ParticleSystem();
    effect->addComponent(system);
    GX::ParticleEmitter* emitter = system->addEmitter();
    emitter->material = material;
    emitter->setSimulationSpace(GX::ParticleSimulationSpace::World);
    emitter->startSpeed = 0.0f;
    emitter->startSizeMin = emitter->startSizeMax = 2.0f;
    emitter->lifeTimeMin = emitter->lifeTimeMax = 100.0f;
    emitter->duration = 100.0f;
    emitter->emissionRate = 0.0f;
    emitter->emissionCount = 1;
    emitter->maxParticles = 1;
    emitter->addColorModifier()->colorKeys = {{0.0f, glm::vec4(1.0f, 0.5f, 0.0f, 1.0f)}};
    system->play();

    ASSERT_NO_FATAL_FAILURE(captureFrame());
    ASSERT_EQ(emitter->particles.size(), 1u);
    ASSERT_TRUE(emitter->bounds.isFinite());

    // The quad of edge 2 faces the camera: it covers 0.8 along the camera's
    // right and up vectors, and not 1.3 (a quad in the XY plane seen from
    // this angle would be narrower along the right vector).
    const glm::quat view = eye->getTransform()->getRotation();
    const glm::vec3 right = view * glm::vec3(1, 0, 0);
    const glm::vec3 up = view * glm::vec3(0, 1, 0);
    for (const glm::vec3& inside : {glm::vec3(0.0f), right * 0.8f, -right * 0.8f, up * 0.8f, -up * 0.8f})
    {
        const glm::vec3 c = colorAt(inside);
        EXPECT_GT(c.r, 200.0f) << inside.x << " " << inside.y << " " << inside.z;
        // Orange after the frame's tone mapping and gamma: green between red and blue.
        EXPECT_LT(c.g, c.r - 20.0f);
        EXPECT_GT(c.g, 60.0f);
        EXPECT_LT(c.b, 40.0f);
    }
    for (const glm::vec3& outside : {right * 1.3f, -right * 1.3f, up * 1.3f})
        EXPECT_LT(colorAt(outside).r, 40.0f) << outside.x << " " << outside.y << " " << outside.z;
}
