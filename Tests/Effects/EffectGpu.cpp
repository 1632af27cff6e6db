// On the OpenGL back end (llvmpipe under Xvfb): a red cube above a water plane
// shows mirrored in the water, while a cube below the plane stays out of the
// reflection; projected decals colour only the ground inside their boxes, and
// two overlapping decals both show.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <SDL.h>
#include <glm/gtc/quaternion.hpp>

#include "Assets/Material.h"
#include "Assets/Mesh.h"
#include "Assets/Shader.h"
#include "Components/Transform.h"
#include "Core/Engine.h"
#include "Core/GameObject.h"
#include "Core/IO.h"
#include "Core/ProjectSettings.h"
#include "Effects/DecalRenderer.h"
#include "Effects/Water.h"
#include "Renderer/Camera.h"
#include "Renderer/Light.h"
#include "Renderer/MeshRenderer.h"
#include "Renderer/Renderer.h"
#include "Support/GpuTestSetup.h"

using GX::Renderer;

namespace
{
    // Window, capture and pixel lookup share this size; colorAt would look up the wrong pixel if
    // they differed.
    constexpr int kWidth = 160, kHeight = 120;

    // The water surface showing only its reflection texture, sampled as the
    // water shader does.
    const char* const mirrorShader = R"(name "Test/Mirror"
render_mode forward

params
{
    hidden sampler2D Reflection u_reflectionTexture 6
}

pass
{
    tags
    {
        backface_culling off
    }

    varying
    {
        vec3 a_position  : POSITION;
        vec3 a_normal    : NORMAL;
        vec3 a_tangent   : TANGENT;
        vec3 a_bitangent : BITANGENT;
        vec2 a_texcoord0 : TEXCOORD0;
        vec3 v_worldPos  : TEXCOORD1 = vec3(0.0, 0.0, 0.0);
    }

    vertex
    {
        $input a_position, a_normal, a_tangent, a_bitangent, a_texcoord0
        $output v_worldPos
        #include "common.sh"

        void main()
        {
            vec4 world = mul(u_model[0], vec4(a_position, 1.0));
            gl_Position = mul(u_viewProj, world);
            v_worldPos = world.xyz;
        }
    }

    fragment
    {
        $input v_worldPos
        #include "common.sh"

        uniform sampler2D u_reflectionTexture;
        uniform mat4 u_waterReflectionVP;
        uniform vec4 u_waterReflectionInfo;

        void main()
        {
            vec4 clip = mul(u_waterReflectionVP, vec4(v_worldPos, 1.0));
            vec2 screen = clip.xy / max(clip.w, 0.0001) * vec2(0.5, -0.5) + 0.5;
            vec3 reflected = texture2D(u_reflectionTexture, screen).rgb;
            gl_FragColor = vec4(reflected * u_waterReflectionInfo.x, 1.0);
        }
    }
}
)";

    // Renders real frames and judges them by the colour at chosen world points. A test builds its
    // scene, calls lightAndCamera, then captureFrame, and only then colorAt, which needs both the
    // camera and the captured pixels.
    class EffectGpu : public ::testing::Test
    {
    protected:
        SDL_Window* window = nullptr;
        GX::ProjectSettings savedSettings;
        GX::Camera* camera = nullptr;
        GX::Shader* testShader = nullptr;
        std::vector<std::uint8_t> pixels;

        void SetUp() override
        {
            // Copied before anything changes the global settings, so that TearDown can put them
            // back for later tests.
            savedSettings = GX::ProjectSettings::global();
            NorvaGpuTest::useBuildTree();
            GX::ProjectSettings& settings = GX::ProjectSettings::global();
            NorvaGpuTest::plainPostEffects(settings);
            // Without shadows a sampled colour depends on the surface, the light and the ambient
            // term, not on what stands between it and the sun.
            settings.shadowsEnabled = false;
            std::string error;
            window = NorvaGpuTest::openRenderer("Effect test", kWidth, kHeight, error);
            if (!window)
                GTEST_SKIP() << error;
            ASSERT_TRUE(Renderer::initialized);
        }

        // Also runs after a skipped SetUp, when window and testShader are still null. The order
        // matters: objects go before the meshes and materials they use, materials before the
        // shader they refer to, and all of them before the renderer closes.
        void TearDown() override
        {
            GX::Engine::getSingleton()->clear();
            GX::Mesh::unloadAll();
            GX::Material::unloadAll();
            delete testShader;
            NorvaGpuTest::closeRenderer(window);
            GX::ProjectSettings::global() = savedSettings;
        }

        GX::Material* colored(const std::string& name, const glm::vec4& color)
        {
            GX::Material* m = GX::Material::create(GX::Engine::getSingleton()->assetsPath, name);
            m->setUniformColor("vColor", GX::Color(color.r, color.g, color.b, color.a));
            m->load();
            return m;
        }

        GX::GameObject* meshObject(GX::Mesh* mesh, GX::Material* material, const glm::vec3& position)
        {
            GX::GameObject* object = GX::Engine::getSingleton()->createGameObject();
            auto* renderer = new GX::MeshRenderer();
            object->addComponent(renderer);
            renderer->setMesh(mesh, false);
            renderer->addSharedMaterial(material);
            object->getTransform()->setPosition(position);
            return object;
        }

        // Sets the `camera` that colorAt projects with. The target must differ from the eye
        // position, because normalizing a zero vector gives NaN.
        void lightAndCamera(const glm::vec3& eyePosition, const glm::vec3& target)
        {
            GX::Engine* engine = GX::Engine::getSingleton();
            GX::GameObject* sun = engine->createGameObject();
            auto* light = new GX::Light();
            sun->addComponent(light);
            light->setType(2);
            // The inner vector points towards the sun and is negated to give the direction the
            // light travels. The left-handed variant turns +Z, the engine's forward axis, onto
            // that direction.
            sun->getTransform()->setRotation(
                glm::quatLookAtLH(-glm::normalize(glm::vec3(0.3f, 1.0f, -0.4f)), glm::vec3(0.0f, 1.0f, 0.0f)));
            GX::GameObject* eye = engine->createGameObject();
            camera = new GX::Camera();
            eye->addComponent(camera);
            eye->getTransform()->setPosition(eyePosition);
            eye->getTransform()->setRotation(
                glm::quatLookAtLH(glm::normalize(target - eyePosition), glm::vec3(0.0f, 1.0f, 0.0f)));
            // Opaque black, so a pixel that nothing covers reads as dark and can be told from lit
            // surfaces.
            camera->clearColor = glm::vec4(0.0f, 0.0f, 0.0f, 1.0f);
            camera->clearFlags = GX::ClearFlags::SolidColor;
            // Keeps faces turned away from the sun above black.
            Renderer::ambient.color = glm::vec4(0.3f, 0.3f, 0.3f, 1.0f);
        }

        // Fills `pixels` and writes a picture named after the running test, so a second capture in
        // one test replaces both. A failed ASSERT only leaves this helper, which is why callers
        // wrap it in ASSERT_NO_FATAL_FAILURE.
        void captureFrame()
        {
            const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
            std::string error;
            ASSERT_TRUE(NorvaGpuTest::captureBackBuffer(kWidth, kHeight, pixels,
                                                        GX::IO::getExecutableDir() + name + ".png", error))
                << error;
        }

        // Reads the latest capture through the current camera, so the camera must not move between
        // the two. Channels are on the 0 to 255 scale.
        glm::vec3 colorAt(const glm::vec3& world)
        {
            return NorvaGpuTest::colorAt(pixels, kWidth, kHeight, camera, world);
        }

        static std::string describe(const glm::vec3& c)
        {
            return std::to_string(int(c.r)) + " " + std::to_string(int(c.g)) + " " + std::to_string(int(c.b));
        }
    };
}

TEST_F(EffectGpu, CubeAboveTheWaterShowsMirroredAndWhatLiesBelowStaysOut)
{
    GX::Engine* engine = GX::Engine::getSingleton();
    GX::Mesh* cube = NorvaGpuTest::makeTestMesh("cube.mesh", true);
    meshObject(cube, colored("red.material", glm::vec4(1, 0, 0, 1)), glm::vec3(0.0f, 1.2f, 0.0f));
    // Just under the surface, between the reflected camera and the reflected red cube.
    GX::GameObject* below =
        meshObject(cube, colored("green.material", glm::vec4(0, 1, 0, 1)), glm::vec3(0.0f, -0.6f, -1.6f));
    // Made wide so that it would cover the red image if the reflection pass drew it; the picture
    // would then turn green at the sampled point.
    below->getTransform()->setScale(glm::vec3(3.0f, 1.0f, 3.0f));

    testShader = GX::Shader::create("memory/", "Mirror.shader");
    // The shader projects each water point with u_waterReflectionVP and shows the reflection
    // texture found there, with no water colour or ripple mixed in. What is sampled on the surface
    // is thus the reflection itself, scaled by u_waterReflectionInfo.x.
    testShader->loadFromSource(mirrorShader);
    ASSERT_TRUE(testShader->isLoaded());
    GX::GameObject* surface = engine->createGameObject();
    auto* water = new GX::Water();
    surface->addComponent(water);
    water->setSize(10);
    ASSERT_TRUE(water->hasReflectionTarget());
    GX::Material* mirror = GX::Material::create("memory/", "Mirror.material");
    mirror->setShader(testShader);
    mirror->load();
    water->setMaterial(mirror);

    const glm::vec3 eye(0.0f, 2.0f, -6.0f);
    lightAndCamera(eye, glm::vec3(0.0f, 0.3f, 0.0f));
    ASSERT_NO_FATAL_FAILURE(captureFrame());

    // The red cube itself, and its image where the eye's ray to the mirrored
    // cube centre (0, -1.2, 0) meets the water.
    const glm::vec3 direct = colorAt(glm::vec3(0.0f, 1.2f, 0.0f));
    EXPECT_GT(direct.r, 80.0f) << describe(direct);
    const glm::vec3 mirroredCentre(0.0f, -1.2f, 0.0f);
    // The share of the ray at which its height reaches 0: 2 / (2 + 1.2) = 0.625. From z -6 towards
    // 0 this gives the point (0, 0, -2.25).
    const float t = eye.y / (eye.y - mirroredCentre.y);
    const glm::vec3 onWater = eye + (mirroredCentre - eye) * t;
    const glm::vec3 image = colorAt(onWater);
    EXPECT_GT(image.r, 60.0f) << describe(image);
    // Red must clearly lead green, which fails if the green cube under the surface gets into the
    // reflection.
    EXPECT_GT(image.r, image.g + 30.0f) << describe(image);
    // Lit like the cube itself: the mirrored faces keep their normals.
    EXPECT_GT(image.r, direct.r * 0.6f) << describe(image) << " / " << describe(direct);
    // Water far to the side mirrors nothing but the dark clear colour.
    const glm::vec3 side = colorAt(glm::vec3(5.0f, 0.0f, onWater.z));
    EXPECT_LT(side.r, 40.0f) << describe(side);
    EXPECT_LT(side.g, 40.0f) << describe(side);
}

TEST_F(EffectGpu, DecalsColourOnlyTheGroundInsideTheirBoxes)
{
    GX::Engine* engine = GX::Engine::getSingleton();
    meshObject(NorvaGpuTest::makeTestMesh("ground.mesh", false), colored("grey.material", glm::vec4(0.6f, 0.6f, 0.6f, 1.0f)),
               glm::vec3(0.0f));
    GX::Shader* decalShader = GX::Shader::load(engine->builtinResourcesPath, "Shaders/StandardDecal.shader");
    ASSERT_NE(decalShader, nullptr);
    ASSERT_TRUE(decalShader->isLoaded());
    const auto decal = [&](const std::string& name, const glm::vec4& color, const glm::vec3& position) {
        GX::Material* m = GX::Material::create(engine->assetsPath, name);
        m->setShader(decalShader);
        m->setUniformColor("decalColor", GX::Color(color.r, color.g, color.b, color.a));
        // No fade at the edges, so the samples near a box's border still show the full decal
        // colour.
        m->setUniformFloat("decalEdgeFade", 0.0f);
        m->load();
        GX::GameObject* object = engine->createGameObject();
        auto* d = new GX::DecalRenderer();
        object->addComponent(d);
        d->material = m;
        object->getTransform()->setPosition(position);
        // Projecting straight down: the box's -Z is the world's -Y.
        object->getTransform()->setRotation(glm::angleAxis(glm::radians(-90.0f), glm::vec3(1, 0, 0)));
        return d;
    };
    // With unit scale the red box covers x -1.6..0.4 and the green one -0.4..1.6, both z -1..1.
    // Placed at height 0.5 and reaching 0.1 to 1 downwards, they enclose the ground at 0.
    decal("red.decal.material", glm::vec4(1, 0, 0, 1), glm::vec3(-0.6f, 0.5f, 0.0f));
    // Made after the red one, so green is expected on top in the shared strip from x -0.4 to 0.4.
    decal("green.decal.material", glm::vec4(0, 1, 0, 1), glm::vec3(0.6f, 0.5f, 0.0f));
    lightAndCamera(glm::vec3(0.0f, 6.0f, -3.0f), glm::vec3(0.0f));
    ASSERT_NO_FATAL_FAILURE(captureFrame());

    // The points at x -1.3 and 1.3 each lie in one box only, 0.3 from its outer border.
    const glm::vec3 red = colorAt(glm::vec3(-1.3f, 0.0f, 0.0f));
    EXPECT_GT(red.r, red.g + 40.0f) << describe(red);
    const glm::vec3 green = colorAt(glm::vec3(1.3f, 0.0f, 0.0f));
    EXPECT_GT(green.g, green.r + 40.0f) << describe(green);
    // Where they overlap the later layer shows.
    const glm::vec3 both = colorAt(glm::vec3(0.0f, 0.0f, 0.0f));
    EXPECT_GT(both.g, both.r + 40.0f) << describe(both);
    // The first point is beyond the boxes in z (1.8 against 1), the other two in x (3 against
    // 1.6).
    for (const glm::vec3& outside : {glm::vec3(-1.3f, 0.0f, 1.8f), glm::vec3(3.0f, 0.0f, 0.0f), glm::vec3(-3.0f, 0.0f, 0.0f)})
    {
        const glm::vec3 c = colorAt(outside);
        // Nearly equal red and green mean plain grey ground. The lower bound shows that the ground
        // was hit, since the clear colour is black.
        EXPECT_NEAR(c.r, c.g, 12.0f) << describe(c);
        EXPECT_GT(c.r, 30.0f) << describe(c);
    }
}

TEST_F(EffectGpu, StandardWaterTintsTowardsWhatItReflects)
{
    GX::Engine* engine = GX::Engine::getSingleton();
    GX::Mesh* cube = NorvaGpuTest::makeTestMesh("cube.mesh", true);
    GX::GameObject* wall = meshObject(cube, colored("red.material", glm::vec4(1, 0, 0, 1)), glm::vec3(0.0f, 2.0f, 6.0f));
    wall->getTransform()->setScale(glm::vec3(8.0f, 4.0f, 1.0f));
    GX::GameObject* surface = engine->createGameObject();
    auto* water = new GX::Water();
    surface->addComponent(water);
    water->setSize(20);
    ASSERT_TRUE(water->hasReflectionTarget());
    ASSERT_EQ(water->getMaterial()->getShader()->renderMode, GX::Shader::RenderMode::Forward);
    // Full reflection on a flat, still surface: the mirrored point can then be worked out by plain
    // geometry, and the two captures differ by the reflection alone.
    water->getMaterial()->setUniformFloat("reflectionStrength", 1.0f);
    water->getMaterial()->setUniformFloat("waterNormalStrength", 0.0f);
    water->getMaterial()->setUniformFloat("waveSpeed", 0.0f);

    // Low over the water, so the reflection counts at a grazing angle.
    const glm::vec3 eye(0.0f, 0.6f, -6.0f);
    lightAndCamera(eye, glm::vec3(0.0f, 0.3f, 6.0f));
    ASSERT_NO_FATAL_FAILURE(captureFrame());
    // The eye's ray towards the mirrored wall meets the water here.
    const glm::vec3 mirrored(0.0f, -2.0f, 5.5f);
    // The ray drops from 0.6 to -2, so it crosses the water after 0.6 / 2.6, about 0.23 of its
    // length, near z -3.35.
    const glm::vec3 onWater = eye + (mirrored - eye) * (eye.y / (eye.y - mirrored.y));
    // Taken before the second capture, which overwrites `pixels`.
    const glm::vec3 image = colorAt(onWater);

    // Without reflection the same water keeps its own colour there: the
    // reflection adds red (the Fresnel share at this angle is about a third).
    water->setReflections(false);
    ASSERT_NO_FATAL_FAILURE(captureFrame());
    const glm::vec3 plain = colorAt(onWater);
    // Both bounds are needed: red has to rise while green stays about the same, so a surface that
    // merely became brighter overall does not pass for a reflection of the red wall.
    EXPECT_GT(image.r, plain.r + 10.0f) << describe(image) << " / " << describe(plain);
    EXPECT_NEAR(image.g, plain.g, 25.0f) << describe(image) << " / " << describe(plain);
}
