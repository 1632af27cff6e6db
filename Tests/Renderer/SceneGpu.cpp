// On the OpenGL back end (llvmpipe under Xvfb): a camera, a directional light
// and a cube over a plane, drawn through the standard deferred shader.
#include <unistd.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <SDL.h>
#include <glm/gtc/quaternion.hpp>

#include "Application/SceneAssetServiceImpl.h"
#include "Assets/Material.h"
#include "Assets/Mesh.h"
#include "Import/PrimitiveMeshes.h"
#include "Assets/Shader.h"
#include "Components/Transform.h"
#include "GpuTestSetup.h"
#include "Core/Engine.h"
#include "Core/GameObject.h"
#include "Core/IO.h"
#include "Core/ProjectSettings.h"
#include "Renderer/Camera.h"
#include "Renderer/Environment.h"
#include "Renderer/ForwardPasses.h"
#include "Renderer/Light.h"
#include "Renderer/MeshRenderer.h"
#include "Renderer/Renderer.h"
#include "Renderer/StaticBatching.h"
#include "Serialization/BinarySerializer.h"
#include "Serialization/SComponents.h"
#include "Serialization/Scene.h"

using GX::Renderer;

namespace
{
    // The size of the window and of each captured picture: 160 * 120 pixels of 4 bytes, so 76,800
    // bytes. The pixel arithmetic below relies on it.
    constexpr int kWidth = 160, kHeight = 120;

    // Returns a brightness from 0 to 255, as the weights add up to 1. Pure green of 255 gives
    // about 182, pure blue only about 18.
    float luminance(const std::vector<std::uint8_t>& bgra, int x, int y)
    {
        // Averages a 3 x 3 block.
        float total = 0.0f;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
            {
                // At the border the clamp takes edge pixels more than once, so there are still
                // nine samples and the division by 9 holds.
                const int px = std::clamp(x + dx, 0, kWidth - 1), py = std::clamp(y + dy, 0, kHeight - 1);
                // Rows follow each other without padding: pixel (2, 1) starts at byte (160 + 2) *
                // 4 = 648. Blue comes first in a pixel, so the smallest weight goes to p[0].
                const std::uint8_t* p = &bgra[(std::size_t(py) * kWidth + std::size_t(px)) * 4];
                total += 0.0722f * p[0] + 0.7152f * p[1] + 0.2126f * p[2];
            }
        return total / 9.0f;
    }

    // Opens a renderer of its own for each test and closes it again. Tests build a scene, capture
    // a frame into pixels and then probe it at world points, so the camera and the pixels have to
    // belong to the same scene when a probe is made.
    class SceneGpu : public ::testing::Test
    {
    protected:
        SDL_Window* window = nullptr;
        GX::ProjectSettings savedSettings;

        void SetUp() override
        {
            // Copied before anything is changed, so that TearDown can put back the settings the
            // test started from.
            savedSettings = GX::ProjectSettings::global();
            NorvaGpuTest::useBuildTree();
            GX::ProjectSettings& settings = GX::ProjectSettings::global();
            settings.shadowsEnabled = true;
            settings.shadowsDistance = 30.0f;
            settings.directionalShadowsQuality = 1024;
            settings.shadowsCascadesCount = 4;
            NorvaGpuTest::plainPostEffects(settings);

            std::string error;
            window = NorvaGpuTest::openRenderer("Camera and light test", kWidth, kHeight, error);
            // Without a window the test is skipped, not failed. TearDown still runs in that case,
            // with window null.
            if (!window)
                GTEST_SKIP() << error;
            ASSERT_TRUE(Renderer::initialized);
        }

        void TearDown() override
        {
            // Objects go first because they refer to the meshes and materials unloaded next, and
            // all of this happens while the renderer is still open. The settings come back last.
            GX::Engine::getSingleton()->clear();
            GX::Mesh::unloadAll();
            GX::Material::unloadAll();
            NorvaGpuTest::closeRenderer(window);
            GX::ProjectSettings::global() = savedSettings;
        }

        // Borrowed from the scene's camera object and dangling once that scene is cleared or
        // replaced. The colour and brightness probes go through it, so a test has to set it before
        // probing.
        GX::Camera* camera = nullptr;
        // The latest capture, four bytes per pixel. Each capture overwrites it, so a test copies
        // it to compare two frames.
        std::vector<std::uint8_t> pixels;

        // A 20 x 20 plane with a unit cube standing 0.5 above it, lit from
        // above, +X and +Z: the top is lit, the -X and -Z faces turn away, and
        // the shadow falls towards the camera. Leaves the back buffer in pixels.
        void renderScene()
        {
            GX::Engine* engine = GX::Engine::getSingleton();
            GX::Material* material = GX::Material::create(engine->assetsPath, "CameraLightGpu.material");
            material->load();
            ASSERT_NE(material->getShader(), nullptr);
            // The tests compare programs of the deferred path, so a material drawn on another path
            // would let them pass without testing anything.
            ASSERT_EQ(material->getShader()->renderMode, GX::Shader::RenderMode::Deferred);

            GX::GameObject* plane = engine->createGameObject();
            auto* planeRenderer = new GX::MeshRenderer();
            plane->addComponent(planeRenderer);
            planeRenderer->setMesh(NorvaGpuTest::makeTestMesh("plane.mesh", false), false);
            planeRenderer->addSharedMaterial(material);

            GX::GameObject* cube = engine->createGameObject();
            auto* cubeRenderer = new GX::MeshRenderer();
            cube->addComponent(cubeRenderer);
            cubeRenderer->setMesh(NorvaGpuTest::makeTestMesh("cube.mesh", true), false);
            cubeRenderer->addSharedMaterial(material);
            // The unit cube then spans 0.5 to 1.5 in height, which is where the probes at y = 1.5
            // for the top and y = 1 for the sides come from.
            cube->getTransform()->setPosition(glm::vec3(0.0f, 1.0f, 0.0f));

            const glm::vec3 towardsLight = glm::normalize(glm::vec3(0.6f, 1.0f, 0.3f));
            GX::GameObject* sun = engine->createGameObject();
            auto* light = new GX::Light();
            sun->addComponent(light);
            light->setType(2);
            light->intensity = 2.0f;
            sun->getTransform()->setRotation(glm::quatLookAtLH(-towardsLight, glm::vec3(0.0f, 1.0f, 0.0f)));
            // Checks that the rotation really makes the light shine away from towardsLight. With a
            // different forward axis the lit and shadowed probes would all be in the wrong places.
            ASSERT_NEAR(glm::dot(light->getWorldDirection(), -towardsLight), 1.0f, 1e-4f);

            GX::GameObject* eye = engine->createGameObject();
            camera = new GX::Camera();
            eye->addComponent(camera);
            // From this corner the camera sees the top and the -X and -Z faces, so the lit side
            // and both unlit sides can be probed in one picture.
            const glm::vec3 eyePosition(-3.0f, 3.5f, -4.5f);
            eye->getTransform()->setPosition(eyePosition);
            eye->getTransform()->setRotation(glm::quatLookAtLH(glm::normalize(glm::vec3(0.0f, 0.6f, 0.0f) - eyePosition),
                                                               glm::vec3(0.0f, 1.0f, 0.0f)));
            // Black background, so that any light on a surface stands out from the sky in the
            // brightness checks.
            camera->clearColor = glm::vec4(0.0f, 0.0f, 0.0f, 1.0f);
            camera->clearFlags = GX::ClearFlags::SolidColor;
            Renderer::ambient.color = glm::vec4(0.2f, 0.2f, 0.2f, 1.0f);
            // An ASSERT inside a helper leaves only that helper. The wrapper passes the failure
            // on, so that a test does not go on probing an empty picture.
            ASSERT_NO_FATAL_FAILURE(captureFrame());
        }

        // Renders until the back buffer is read back into pixels (kept beside the program for looking at).
        void captureFrame()
        {
            // The picture is named after the running test, so a later capture in the same test
            // replaces the file of the earlier one.
            const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
            std::string error;
            ASSERT_TRUE(NorvaGpuTest::captureBackBuffer(kWidth, kHeight, pixels,
                                                        GX::IO::getExecutableDir() + name + ".png", error))
                << error;
        }

        // The captured pixels equal those of an earlier capture, byte for byte.
        void expectSamePicture(const std::vector<std::uint8_t>& earlier)
        {
            // Counting the differing bytes makes a failure report one number instead of two whole
            // pictures. The loop stops at the shorter buffer, so the sizes need their own check.
            std::size_t differing = 0;
            for (std::size_t i = 0; i < pixels.size() && i < earlier.size(); ++i)
                differing += pixels[i] != earlier[i];
            EXPECT_EQ(pixels.size(), earlier.size());
            EXPECT_EQ(differing, 0u);
        }

        // Mean red, green and blue around a world point (3 x 3 block).
        glm::vec3 colorAt(const glm::vec3& world)
        {
            return NorvaGpuTest::colorAt(pixels, kWidth, kHeight, camera, world);
        }

        // A spot light of intensity 3 and radius 12 at `position`, turned towards `direction`.
        GX::Light* addSpot(const glm::vec3& position, const glm::vec3& direction)
        {
            // The engine's object holds the light and the caller only borrows it. Shadow casting
            // is not touched here; a test that depends on it sets it.
            GX::GameObject* lamp = GX::Engine::getSingleton()->createGameObject();
            auto* spot = new GX::Light();
            lamp->addComponent(spot);
            spot->setType(1);
            spot->intensity = 3.0f;
            spot->radius = 12.0f;
            lamp->getTransform()->setPosition(position);
            // The up vector is +Z because these lamps point mostly downwards. With +Y as up, the
            // two directions would be close to parallel and the rotation badly defined.
            lamp->getTransform()->setRotation(glm::quatLookAtLH(glm::normalize(direction), glm::vec3(0.0f, 0.0f, 1.0f)));
            return spot;
        }

        // Brightness around a world point.
        float at(const glm::vec3& world)
        {
            const glm::vec3 s = camera->worldToScreenPoint(world);
            // An EXPECT, because ASSERT cannot be used in a function that returns a value. A point
            // outside the picture would still give a brightness, that of a border pixel, so this
            // check is what reveals a badly placed probe.
            EXPECT_LT(s.z, 0.0f) << "on screen";
            // The back buffer holds the image upside down (the game window shows it flipped).
            return luminance(pixels, int(s.x), kHeight - 1 - int(s.y));
        }
    };

}

TEST_F(SceneGpu, LitFacesAreBrighterThanFacesTurnedAway)
{
    ASSERT_NO_FATAL_FAILURE(renderScene());
    // The probes are the centres of the three faces the camera sees, well away from the edges for
    // a 3 x 3 block.
    const float top = at(glm::vec3(0.0f, 1.5f, 0.0f));
    const float awayX = at(glm::vec3(-0.5f, 1.0f, 0.0f));
    const float awayZ = at(glm::vec3(0.0f, 1.0f, -0.5f));
    // Row 117 of 120 is near the top of the view, as the buffer is upside down, and shows only the
    // clear colour.
    const float sky = luminance(pixels, kWidth / 2, kHeight - 3);
    SCOPED_TRACE("top " + std::to_string(top) + ", away " + std::to_string(awayX) + " and " + std::to_string(awayZ) +
                 ", sky " + std::to_string(sky));
    EXPECT_GT(top, awayX + 40.0f);
    EXPECT_GT(top, awayZ + 40.0f);
    EXPECT_GT(awayX, sky + 10.0f) << "faces turned away still get the ambient light";
    // Both faces get nothing but the ambient light, so they should look nearly alike.
    EXPECT_NEAR(awayX, awayZ, 10.0f);
}

// The deferred light pass samples the directional shadow map at the shadow
// matrices' texture coordinates of rebuilt world positions.
TEST_F(SceneGpu, CubeShadowsThePlane)
{
    ASSERT_NO_FATAL_FAILURE(renderScene());
    // Going from here towards the light, the line has moved only to (-1.3, 1.5, -1.35) at the
    // height of the cube's top, so it passes beside the cube.
    const float litPlane = at(glm::vec3(-2.2f, 0.0f, -1.8f));
    const float litPlaneFar = at(glm::vec3(2.5f, 0.0f, 2.5f));
    // Each unit of height towards the light adds 0.6 to x and 0.3 to z. From here the line reaches
    // x = -0.5 at a height of about 0.58 and is at (-0.25, 1, -0.15) further up, inside the cube,
    // so this point lies in shadow.
    const float shadowed = at(glm::vec3(-0.85f, 0.0f, -0.45f));
    SCOPED_TRACE("lit plane " + std::to_string(litPlane) + " and " + std::to_string(litPlaneFar) + ", shadow " +
                 std::to_string(shadowed));
    EXPECT_GT(litPlane, shadowed + 40.0f);
    EXPECT_GT(litPlaneFar, shadowed + 40.0f);
}

// Casters without an albedo map draw their shadows with the depth-only caster
// program: the picture is the one the alpha-tested program gives, bit for bit.
TEST_F(SceneGpu, OpaqueCastersShadowExactlyAsTheAlphaTestedProgramDoes)
{
    // If this program were missing to begin with, both captures would take the same path and the
    // comparison would mean nothing.
    ASSERT_TRUE(gfx::isValid(Renderer::programs.shadowCasterOpaque));
    ASSERT_NO_FATAL_FAILURE(renderScene());
    const std::vector<std::uint8_t> opaque = pixels;
    ASSERT_NO_FATAL_FAILURE(captureFrame());
    // A comparison bit for bit needs frames that repeat exactly, so this is settled before any
    // program is swapped.
    ASSERT_EQ(pixels, opaque) << "the same frame twice";
    const gfx::ProgramHandle kept = Renderer::programs.shadowCasterOpaque;
    // An invalid handle sends the casters back to the alpha-tested program. The handle is static
    // state and is put back straight after the capture.
    Renderer::programs.shadowCasterOpaque = gfx::ProgramHandle{};
    ASSERT_NO_FATAL_FAILURE(captureFrame());
    Renderer::programs.shadowCasterOpaque = kept;
    expectSamePicture(opaque);
    // Two pictures without any shadow would match as well, so the shadow itself is checked too.
    const float shadowed = at(glm::vec3(-0.85f, 0.0f, -0.45f));
    EXPECT_LT(shadowed + 40.0f, at(glm::vec3(-2.2f, 0.0f, -1.8f))) << "the cube still shadows the plane";
}

// Occlusion-static casters draw on the others' paths while no camera culls by occlusion: the sun's cascades
// and a spot light's map shadow exactly as before, bit for bit; with the camera culling (nothing hidden
// here) the picture is the same again.
TEST_F(SceneGpu, OcclusionStaticCastersShadowAsTheOthers)
{
    ASSERT_NO_FATAL_FAILURE(renderScene());
    const std::vector<std::uint8_t> sunOnly = pixels;
    GX::Engine* engine = GX::Engine::getSingleton();
    // Position plus direction gives (0, 1, 0), so the lamp is aimed at the centre of the cube and
    // its shadow falls on the plane.
    GX::Light* spot = addSpot(glm::vec3(1.2f, 4.0f, 1.0f), glm::vec3(-1.2f, -3.0f, -1.0f));
    spot->setOuterRadius(50.0f);
    spot->castShadows = true;
    // Called once the light is set to cast, and before the frames that become the reference.
    spot->updateShadowMaps();
    ASSERT_NO_FATAL_FAILURE(captureFrame());
    ASSERT_NO_FATAL_FAILURE(captureFrame());
    const std::vector<std::uint8_t> plain = pixels;
    // If the lamp added nothing, the comparisons below would cover the sun alone.
    ASSERT_NE(plain, sunOnly) << "the spot light lights the scene";
    const float shadowed = at(glm::vec3(-0.85f, 0.0f, -0.45f));
    ASSERT_LT(shadowed + 40.0f, at(glm::vec3(-2.2f, 0.0f, -1.8f))) << "the cube shadows the plane";

    std::vector<GX::GameObject*> drawn;
    // Picks the plane and the cube and leaves out the objects that carry lights or the camera.
    for (GX::GameObject* object : engine->getGameObjects())
        if (object->getComponent("MeshRenderer"))
            drawn.push_back(object);
    ASSERT_EQ(drawn.size(), 2u);
    for (GX::GameObject* object : drawn)
        object->setOcclusionStatic(true);
    // Marking the objects changes the path they are drawn on, not what is seen, so the reference
    // picture stays the same one through all three comparisons.
    ASSERT_NO_FATAL_FAILURE(captureFrame());
    expectSamePicture(plain);

    camera->occlusionCulling = true;
    ASSERT_NO_FATAL_FAILURE(captureFrame());
    ASSERT_NO_FATAL_FAILURE(captureFrame());
    expectSamePicture(plain);
    // Switched off again to show that the frames with culling leave nothing behind that alters
    // later ones.
    camera->occlusionCulling = false;
    ASSERT_NO_FATAL_FAILURE(captureFrame());
    expectSamePicture(plain);
}

// The composition draws through the variant of the frame's facts (the
// environment's maps there or not, the occlusion on or off): the picture is the
// general program's, bit for bit, in each of the four cases.
TEST_F(SceneGpu, CompositionVariantsDrawExactlyAsTheGeneralProgram)
{
    ASSERT_NO_FATAL_FAILURE(renderScene());
    // Makes the environment's maps, which the half of the cases with maps needs.
    GX::Environment::updateRealtimeGI();
    ASSERT_TRUE(gfx::isValid(Renderer::gi.irradianceMap) && gfx::isValid(Renderer::gi.prefilteredMap) &&
                gfx::isValid(Renderer::gi.brdfLut))
        << "the environment's maps are made";
    // Checked one by one, since a case whose variant is missing would not test that variant.
    for (const auto& program : Renderer::programs.combineVariants)
        EXPECT_TRUE(gfx::isValid(program));
    GX::ProjectSettings& settings = GX::ProjectSettings::global();
    settings.aoSamples = 16;
    settings.aoRadius = 1.5f;
    settings.aoIntensity = 2.0f;
    // Kept because the cases without maps blank this one handle. The other two maps stay in place
    // throughout.
    const gfx::TextureHandle irradiance = Renderer::gi.irradianceMap;
    std::vector<std::uint8_t> occluded, unoccluded;
    for (const bool ssao : {false, true})
        for (const bool mapsThere : {true, false})
        {
            SCOPED_TRACE(std::string(ssao ? "occlusion on" : "occlusion off") + (mapsThere ? ", maps" : ", no maps"));
            settings.ssao = ssao;
            Renderer::gi.irradianceMap = mapsThere ? irradiance : gfx::TextureHandle{};
            ASSERT_NO_FATAL_FAILURE(captureFrame());
            const std::vector<std::uint8_t> variant = pixels;
            const auto kept = Renderer::programs.combineVariants;
            // Putting the general program in every slot leaves the choice of variant untouched:
            // whichever slot the frame picks, it gets the general program.
            Renderer::programs.combineVariants.fill(Renderer::programs.combine);
            ASSERT_NO_FATAL_FAILURE(captureFrame());
            Renderer::programs.combineVariants = kept;
            expectSamePicture(variant);
            // Only the pictures with maps are kept, one for each occlusion setting, so the check
            // after the loops compares frames that differ in nothing else.
            if (mapsThere)
                (ssao ? occluded : unoccluded) = variant;
        }
    Renderer::gi.irradianceMap = irradiance;
    // Without this, an occlusion setting that had no effect would pass all four cases.
    EXPECT_NE(occluded, unoccluded) << "the occlusion darkens the corner by the cube";
}

// Each light draws through the deferred light variant of its kind, shadows and
// cascade count, which holds only the path that light takes: the picture is the
// one the general program gives, bit for bit, with every cascade count.
TEST_F(SceneGpu, LightVariantsDrawExactlyAsTheGeneralProgram)
{
    ASSERT_NO_FATAL_FAILURE(renderScene());
    GX::Engine* engine = GX::Engine::getSingleton();
    // Position plus direction gives (0.5, 0, -0.5), a spot on the plane under a lower corner of
    // the cube, so the cube stands in the light's way.
    GX::Light* spot = addSpot(glm::vec3(1.5f, 4.0f, -1.5f), glm::vec3(-1.0f, -4.0f, 1.0f));
    spot->color = glm::vec4(0.9f, 0.5f, 0.3f, 1.0f);
    GX::GameObject* bulb = engine->createGameObject();
    // Neither the type nor shadow casting is set here, so this light runs on its defaults; the
    // loop below expects it to have no shadow maps.
    auto* point = new GX::Light();
    bulb->addComponent(point);
    point->intensity = 4.0f;
    point->radius = 3.0f;
    point->color = glm::vec4(0.3f, 0.6f, 1.0f, 1.0f);
    bulb->getTransform()->setPosition(glm::vec3(-1.2f, 0.6f, -1.4f));
    GX::Light* sun = nullptr;
    // renderScene keeps no pointer to its sun, so it is looked up among the renderer's lights by
    // type.
    for (GX::Light* light : Renderer::lights)
        if (light->type == GX::LightType::Directional)
            sun = light;
    ASSERT_NE(sun, nullptr);

    struct Case
    {
        int cascades;
        bool sunShadows;
        bool spotShadows;
    };
    // Covers the four cascade counts with the sun casting, and the spot both with and without
    // shadows; the last case has no shadows at all. A count of 4 in that case still has to give
    // the sun no maps.
    const Case cases[] = {{4, true, true}, {3, true, false}, {2, true, true}, {1, true, true}, {4, false, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE("cascades " + std::to_string(c.cascades) + (c.sunShadows ? ", sun shadows" : "") +
                     (c.spotShadows ? ", spot shadows" : ""));
        GX::ProjectSettings::global().shadowsCascadesCount = c.cascades;
        sun->castShadows = c.sunShadows;
        spot->castShadows = c.spotShadows;
        ASSERT_NO_FATAL_FAILURE(captureFrame());
        ASSERT_NO_FATAL_FAILURE(captureFrame());
        const std::vector<std::uint8_t> variants = pixels;
        // The number of maps follows from the case: {3, true, false} gives 3 for the sun and 0 for
        // the spot.
        EXPECT_EQ(sun->deferredShadowMaps(), c.sunShadows ? c.cascades : 0);
        EXPECT_EQ(spot->deferredShadowMaps(), c.spotShadows ? 1 : 0);
        EXPECT_EQ(point->deferredShadowMaps(), 0);
        for (const GX::Light* light : {sun, spot, point})
        {
            EXPECT_TRUE(gfx::isValid(light->deferredProgram()));
            // If a light were already drawing with the general program, the comparison below would
            // set that program against itself.
            EXPECT_NE(light->deferredProgram().idx, Renderer::programs.deferredLight.idx) << "a variant of its own";
        }

        const auto kept = Renderer::programs.deferredLightByMaps;
        // As with the composition, each slot gets the general program, so the lookup by light
        // stays the same and only the program changes.
        Renderer::programs.deferredLightByMaps.fill(Renderer::programs.deferredLight);
        ASSERT_NO_FATAL_FAILURE(captureFrame());
        Renderer::programs.deferredLightByMaps = kept;
        expectSamePicture(variants);
    }
    // The three lights and their shadows show: the spot's warm light, the point's blue.
    const glm::vec3 nearBulb = colorAt(glm::vec3(-1.2f, 0.0f, -1.4f));
    EXPECT_GT(nearBulb.b, nearBulb.r + 10.0f);
}

// A built-in cube whose material file is missing, loaded from a scene file,
// draws lit with the renderer's default deferred material, on its own and
// from a static batch, also after the scene is saved and loaded again.
TEST_F(SceneGpu, PrimitiveWithoutItsMaterialDrawsWithTheDefaultDeferredMaterial)
{
    GX::Engine* engine = GX::Engine::getSingleton();
    // The process id in the name keeps test programs that run at the same time out of each other's
    // folders.
    const std::filesystem::path base = std::filesystem::temp_directory_path() / ("norva_gpu_missing_material_" + std::to_string(::getpid()));
    std::filesystem::remove_all(base);
    std::filesystem::create_directories(base / "Assets" / "Scenes");
    std::filesystem::create_directories(base / "Library");
    const std::string savedLibrary = engine->libraryPath;
    // The trailing slash is needed because file names are joined on by plain concatenation, as in
    // assetsPath + scenePath below.
    engine->assetsPath = (base / "Assets").string() + "/";
    engine->libraryPath = (base / "Library").string() + "/";
    const std::string scenePath = "Scenes/Primitive.scene";
    // If the default material were null, a renderer with a null material would pass the equality
    // check further down.
    ASSERT_NE(Renderer::defaultDeferredMaterial, nullptr);
    // The scene's asset seam, as the programs install it.
    GX::SceneAssetCacheService::install();

    for (bool batched : {false, true})
    {
        SCOPED_TRACE(batched ? "batching static" : "not batched");
        GX::SScene scene;
        scene.ambientColor = GX::SColor(0.2f, 0.2f, 0.2f, 1.0f);
        GX::SGameObject cube;
        cube.name = "Cube";
        cube.uniqueName = "cube-id";
        cube.batchingStatic = batched;
        // Centred half a unit up, so the top face is at y = 1, where the colour is probed after
        // loading.
        cube.position = GX::SVector3(0.0f, 0.5f, 0.0f);
        GX::SMeshRenderer renderer;
        renderer.index = 1;
        renderer.meshName = GX::primitiveCacheName("Primitives/Cube.fbx");
        renderer.meshSourceFile = "Primitives/Cube.fbx";
        // Nothing in the test's folder has this name, so loading it has to fail and the fallback
        // has to step in.
        renderer.materialNames = {"Materials/Missing.material"};
        cube.meshRenderers.push_back(renderer);
        scene.gameObjects.push_back(cube);

        // The light comes from the camera's side here, the other way round than in renderScene.
        const glm::vec3 towardsLight = glm::normalize(glm::vec3(-0.5f, 1.0f, -0.3f));
        GX::SGameObject sun;
        sun.name = "Sun";
        sun.uniqueName = "sun-id";
        sun.rotation = GX::SQuaternion(glm::quatLookAtLH(-towardsLight, glm::vec3(0.0f, 1.0f, 0.0f)));
        GX::SLight light;
        light.index = 1;
        light.type = 2;
        light.intensity = 2.0f;
        sun.lights.push_back(light);
        scene.gameObjects.push_back(sun);

        const glm::vec3 eyePosition(-3.0f, 3.5f, -4.5f);
        GX::SGameObject eye;
        eye.name = "Eye";
        eye.uniqueName = "eye-id";
        eye.position = GX::SVector3(eyePosition);
        eye.rotation = GX::SQuaternion(glm::quatLookAtLH(
            glm::normalize(glm::vec3(0.0f, 0.6f, 0.0f) - eyePosition), glm::vec3(0.0f, 1.0f, 0.0f)));
        GX::SCamera view;
        view.index = 1;
        view.clearFlags = 1;
        view.clearColor = GX::SColor(0.0f, 0.0f, 0.0f, 1.0f);
        eye.cameras.push_back(view);
        scene.gameObjects.push_back(eye);
        ASSERT_TRUE(GX::BinarySerializer::saveFile(engine->assetsPath + scenePath, scene, "Scene"));

        // The first pass loads the scene the test wrote, the second the file that Scene::save
        // wrote at the end of the first, so a loss while saving shows up as a failed load or a
        // changed colour.
        for (int pass = 0; pass < 2; ++pass)
        {
            SCOPED_TRACE(pass == 0 ? "first load" : "saved and loaded again");
            GX::Scene::load(engine->assetsPath, scenePath);
            ASSERT_EQ(GX::Scene::loadedScene, scenePath);
            GX::GameObject* loaded = engine->getGameObjectByUniqueName("cube-id");
            ASSERT_NE(loaded, nullptr);
            auto* meshRenderer = loaded->getComponent<GX::MeshRenderer>("MeshRenderer");
            ASSERT_NE(meshRenderer, nullptr);
            ASSERT_NE(meshRenderer->getMesh(), nullptr);
            ASSERT_EQ(meshRenderer->getSharedMaterials().size(), 1u);
            // Compares pointers: the renderer must use the shared default material itself, not a
            // copy that looks like it.
            EXPECT_EQ(meshRenderer->getSharedMaterials()[0], Renderer::defaultDeferredMaterial);
            // Shows that each round takes the path it is meant to test: one batch when the cube is
            // batching static, none otherwise.
            EXPECT_EQ(GX::BatchedGeometry::getSingleton().batches.size(), batched ? 1u : 0u);
            // Fetched again after each load, because loading makes new objects and the pointer
            // from the pass before is stale.
            camera = engine->getGameObjectByUniqueName("eye-id")->getComponent<GX::Camera>("Camera");
            ASSERT_NE(camera, nullptr);

            ASSERT_NO_FATAL_FAILURE(captureFrame());
            const glm::vec3 top = colorAt(glm::vec3(0.0f, 1.0f, 0.0f));
            const float sky = luminance(pixels, kWidth / 2, kHeight - 3);
            SCOPED_TRACE("top " + std::to_string(top.r) + " " + std::to_string(top.g) + " " +
                         std::to_string(top.b) + ", sky " + std::to_string(sky));
            // Drawn and lit, and grey like the default material, not the
            // magenta of the shader drawn where a mesh has no material.
            EXPECT_GT(top.g, sky + 40.0f);
            EXPECT_NEAR(top.r, top.g, 30.0f);
            EXPECT_NEAR(top.b, top.g, 30.0f);

            // The file must keep the name of the missing material and not that of the default
            // drawn in its place; otherwise a single save would lose the scene's reference for
            // good.
            ASSERT_TRUE(GX::Scene::save(engine->assetsPath, scenePath));
            GX::SScene saved;
            GX::BinarySerializer::loadFile(engine->assetsPath + scenePath, saved, "Scene");
            ASSERT_FALSE(saved.gameObjects.empty());
            // Relies on objects being saved in the order they were loaded, which puts the cube
            // first.
            ASSERT_EQ(saved.gameObjects[0].meshRenderers.size(), 1u);
            EXPECT_EQ(saved.gameObjects[0].meshRenderers[0].materialNames,
                      std::vector<std::string>{"Materials/Missing.material"});
        }
    }

    // The scene is cleared before its asset service is taken away and before the folder it was
    // loaded from is deleted.
    GX::Scene::clear();
    GX::SceneServices::setAssets(nullptr);
    engine->libraryPath = savedLibrary;
    std::filesystem::remove_all(base);
}

namespace
{
    // A coarse reading of a pixel block. Tests compare these instead of exact colours, which
    // depend on lighting.
    enum class Look
    {
        Red,
        Green,
        Blue,
        Nothing,
        Other
    };

    // Gives the looks names so that a failed comparison prints words instead of enum numbers.
    const char* lookName(Look look)
    {
        switch (look)
        {
        case Look::Red: return "red";
        case Look::Green: return "green";
        case Look::Blue: return "blue";
        case Look::Nothing: return "nothing";
        default: return "another colour";
        }
    }

    // The strongest channel when one stands out, else nothing drawn (the black clear colour).
    Look lookOf(const glm::vec3& c)
    {
        // A channel has to lead both others by more than 30 of 255. So (120, 40, 40) is red, while
        // (100, 80, 20) is led by red but not clearly enough.
        if (c.r > c.g + 30.0f && c.r > c.b + 30.0f)
            return Look::Red;
        if (c.g > c.r + 30.0f && c.g > c.b + 30.0f)
            return Look::Green;
        if (c.b > c.r + 30.0f && c.b > c.g + 30.0f)
            return Look::Blue;
        // Reached when no channel stands out. (5, 5, 5) adds up to 15 and counts as nothing drawn;
        // an evenly grey (80, 80, 80) is another colour.
        return c.r + c.g + c.b < 30.0f ? Look::Nothing : Look::Other;
    }

    // A mesh renderer of `mesh` drawn with `material` on the object.
    GX::MeshRenderer* addRenderer(GX::GameObject* object, GX::Mesh* mesh, GX::Material* material)
    {
        auto* renderer = new GX::MeshRenderer();
        object->addComponent(renderer);
        renderer->setMesh(mesh, false);
        renderer->addSharedMaterial(material);
        // These objects are built by hand and not loaded from a scene file, so the call is made
        // here.
        renderer->onSceneLoaded();
        return renderer;
    }

    // A sun above and a camera in front of the origin looking at (0, 0.5, 0), clearing to black.
    GX::Camera* addSunAndCamera()
    {
        // Changes the static ambient light as well as adding two objects. The returned camera
        // belongs to the eye object.
        GX::Engine* engine = GX::Engine::getSingleton();
        GX::GameObject* sun = engine->createGameObject();
        auto* light = new GX::Light();
        sun->addComponent(light);
        light->setType(2);
        light->intensity = 2.0f;
        const glm::vec3 towardsLight = glm::normalize(glm::vec3(-0.3f, 1.0f, -0.6f));
        sun->getTransform()->setRotation(glm::quatLookAtLH(-towardsLight, glm::vec3(0.0f, 1.0f, 0.0f)));

        GX::GameObject* eye = engine->createGameObject();
        auto* camera = new GX::Camera();
        eye->addComponent(camera);
        const glm::vec3 eyePosition(0.0f, 2.5f, -5.0f);
        eye->getTransform()->setPosition(eyePosition);
        eye->getTransform()->setRotation(glm::quatLookAtLH(
            glm::normalize(glm::vec3(0.0f, 0.5f, 0.0f) - eyePosition), glm::vec3(0.0f, 1.0f, 0.0f)));
        camera->clearColor = glm::vec4(0.0f, 0.0f, 0.0f, 1.0f);
        camera->clearFlags = GX::ClearFlags::SolidColor;
        Renderer::ambient.color = glm::vec4(0.3f, 0.3f, 0.3f, 1.0f);
        return camera;
    }
}

// Two cubes share one material; each change to the scene shows in the frames drawn after it
// (the passes keep per-frame answers and send a material's values once for a run of its draws).
TEST_F(SceneGpu, SceneChangesShowInTheFramesAfterThem)
{
    GX::Engine* engine = GX::Engine::getSingleton();
    GX::Material* shared = GX::Material::create(engine->assetsPath, "SharedColour.material");
    shared->load();
    ASSERT_NE(shared->getShader(), nullptr);
    // Set on the shared material before either cube has asked for a material of its own, so both
    // start out red.
    shared->setUniformColor("vColor", GX::Color(1.0f, 0.0f, 0.0f, 1.0f));
    GX::Mesh* cubeMesh = NorvaGpuTest::makeTestMesh("cube.mesh", true);

    // One place on each side of the view, 2.4 apart, so that unit cubes do not overlap. They serve
    // as both object positions and probe points.
    const glm::vec3 left(-1.2f, 0.5f, 0.0f), right(1.2f, 0.5f, 0.0f);
    const auto addCube = [&](GX::GameObject* object) { return addRenderer(object, cubeMesh, shared); };
    GX::GameObject* a = engine->createGameObject();
    a->getTransform()->setPosition(left);
    GX::MeshRenderer* rendererA = addCube(a);
    GX::GameObject* b = engine->createGameObject();
    b->getTransform()->setPosition(right);
    GX::MeshRenderer* rendererB = addCube(b);

    camera = addSunAndCamera();

    // Each case starts from the state the one before it left, so the order matters, and the
    // expected looks describe everything applied so far.
    struct Case
    {
        const char* change;
        std::function<void()> apply;
        Look left, right;
    };
    // Filled by one case and used by the next. The cases capture it by reference, so it has to
    // live as long as they do.
    GX::MeshRenderer* added = nullptr;
    const std::vector<Case> cases = {
        {"both draw with the shared material", [] {}, Look::Red, Look::Red},
        // The right cube's draws follow the left one's, sharing its set-up.
        {"the right cube moves out of view", [&] { b->getTransform()->setPosition(glm::vec3(1.2f, 50.0f, 0.0f)); },
         Look::Red, Look::Nothing},
        {"the cubes take each other's places",
         [&] {
             // Both look red before and after, so what counts is that neither place is left empty
             // when the positions are exchanged.
             a->getTransform()->setPosition(right);
             b->getTransform()->setPosition(left);
         },
         Look::Red, Look::Red},
        {"the cubes go back to their places",
         [&] {
             a->getTransform()->setPosition(left);
             b->getTransform()->setPosition(right);
         },
         Look::Red, Look::Red},
        {"the shared material turns blue",
         [&] { shared->setUniformColor("vColor", GX::Color(0.0f, 0.0f, 1.0f, 1.0f)); }, Look::Blue, Look::Blue},
        {"the left cube gets its own copy, made green",
         [&] { rendererA->getMaterial(0)->setUniformColor("vColor", GX::Color(0.0f, 1.0f, 0.0f, 1.0f)); },
         Look::Green, Look::Blue},
        {"the left object is disabled", [&] { a->setEnabled(false); }, Look::Nothing, Look::Blue},
        {"the left object is enabled, the right one batching static without a batch",
         [&] {
             a->setEnabled(true);
             // The flag takes the cube out of the ordinary drawing, but no batch was built to draw
             // it instead, so the place stays empty.
             b->setBatchingStatic(true);
         },
         Look::Green, Look::Nothing},
        {"a renderer is added out of view",
         [&] {
             // The set of renderers changes while the picture must not: the left cube keeps its
             // green copy and the right one stays away.
             GX::GameObject* far = engine->createGameObject();
             far->getTransform()->setPosition(glm::vec3(0.0f, -60.0f, 0.0f));
             addCube(far);
         },
         Look::Green, Look::Nothing},
        {"the right object is not batching static again but on a layer the camera leaves out",
         [&] {
             // Still nothing on the right, but for a new reason: the cube is back in ordinary
             // drawing, and now the camera's mask shuts its layer out.
             b->setBatchingStatic(false);
             b->setLayer(5);
             camera->cullingMask.reset(5);
         },
         Look::Green, Look::Nothing},
        {"the camera sees that layer again", [&] { camera->cullingMask.set(5); }, Look::Green, Look::Blue},
        {"the right renderer is disabled", [&] { rendererB->setEnabled(false); }, Look::Green, Look::Nothing},
        {"the left renderer is removed, the right one enabled",
         [&] {
             // The green copy belonged to this renderer. The one added in the next case uses the
             // shared material again and therefore shows blue. rendererA is not used after this.
             a->removeComponent(rendererA);
             rendererB->setEnabled(true);
         },
         Look::Nothing, Look::Blue},
        {"a new renderer on the left object", [&] { added = addCube(a); }, Look::Blue, Look::Blue},
        {"the left renderer's mesh is taken away", [&] { added->setMesh(nullptr, false); }, Look::Nothing,
         Look::Blue},
        {"the right object moves out of view",
         [&] { b->getTransform()->setPosition(glm::vec3(1.2f, 50.0f, 0.0f)); }, Look::Nothing, Look::Nothing},
        {"the right object moves onto the left place", [&] { b->getTransform()->setPosition(left); }, Look::Blue,
         Look::Nothing},
        {"a renderer made before a frame joins a batching-static object on the right after it",
         [&] {
             // Done step by step instead of through addRenderer, because the renderer has to exist
             // without an object while a frame is drawn.
             auto* late = new GX::MeshRenderer();
             late->setMesh(cubeMesh, false);
             late->addSharedMaterial(shared);
             // These two frames are drawn without reading them back. They give the passes a chance
             // to form an answer for the renderer before it has an object; joining a
             // batching-static object must still keep it from drawing.
             Renderer::renderFrame();
             GX::GameObject* holder = engine->createGameObject();
             holder->getTransform()->setPosition(right);
             holder->setBatchingStatic(true);
             Renderer::renderFrame();
             holder->addComponent(late);
             late->onSceneLoaded();
         },
         Look::Blue, Look::Nothing},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.change);
        c.apply();
        ASSERT_NO_FATAL_FAILURE(captureFrame());
        const glm::vec3 l = colorAt(left), r = colorAt(right);
        SCOPED_TRACE("left " + std::to_string(l.r) + " " + std::to_string(l.g) + " " + std::to_string(l.b) +
                     ", right " + std::to_string(r.r) + " " + std::to_string(r.g) + " " + std::to_string(r.b));
        // The blue expected on the left in the last cases comes from b, which was moved there; the
        // left object's own renderer has lost its mesh.
        EXPECT_STREQ(lookName(lookOf(l)), lookName(c.left));
        EXPECT_STREQ(lookName(lookOf(r)), lookName(c.right));
    }
}

// The camera passes cull over the answers each renderer gives once per frame: the same objects
// pass as the renderer's own questions let pass (layer masks, always visible, the sphere at a
// frustum plane), and a change between two real frames shows in the next one.
TEST_F(SceneGpu, CameraCullingKeepsEachRenderersAnswersForTheFrame)
{
    GX::Engine* engine = GX::Engine::getSingleton();
    GX::Material* red = GX::Material::create(engine->assetsPath, "CullRed.material");
    red->load();
    ASSERT_NE(red->getShader(), nullptr);
    red->setUniformColor("vColor", GX::Color(1.0f, 0.0f, 0.0f, 1.0f));
    GX::Mesh* cubeMesh = NorvaGpuTest::makeTestMesh("cube.mesh", true);
    const auto addCube = [&](const char* name, const glm::vec3& position) {
        GX::GameObject* object = engine->createGameObject();
        object->setName(name);
        object->getTransform()->setPosition(position);
        return addRenderer(object, cubeMesh, red);
    };
    camera = addSunAndCamera();

    const glm::vec3 left(-1.2f, 0.5f, 0.0f), right(1.2f, 0.5f, 0.0f);
    GX::MeshRenderer* a = addCube("a", left);
    GX::MeshRenderer* b = addCube("b", right);
    // Starts between the other two and is later moved around a frustum plane. Its colour is never
    // probed, only whether it passes the filter.
    GX::MeshRenderer* edge = addCube("edge", glm::vec3(0.0f, 0.5f, 0.0f));
    ASSERT_NO_FATAL_FAILURE(captureFrame());

    // Places `edge` beyond the camera's first plane by `fraction` of its culling radius.
    const auto atEdge = [&](float fraction) {
        const GX::FrustumPlanes planes = camera->getFrustumPlanes();
        const glm::vec3 n(planes[0]);
        const glm::vec3 q(0.0f, 0.5f, 0.0f);
        // The signed distance of q from the plane, positive on the inner side and scaled by the
        // length of n.
        const float inside = glm::dot(n, q) + planes[0].w;
        // Matches the sphere used for culling: a unit cube has a half extent of 0.5, which gives a
        // radius of 0.75.
        const float radius = edge->getBounds(true).getMaxHalfExtent() * 1.5f;
        // Dividing by dot(n, n) makes this exact for a plane that is not normalised: the new
        // distance is -radius * fraction. So 0.98 puts the centre 0.735 outside, where the sphere
        // still touches, and 1.02 puts it 0.765 outside, where it no longer does. The move starts
        // from the fixed point q, so calls do not add up.
        edge->getGameObject()->getTransform()->setPosition(q - n / glm::dot(n, n) * (inside + radius * fraction));
    };

    // As above, the cases build on each other. The flags and the looks are kept apart because they
    // can differ: a cube marked always visible passes the filter although it is too far away to be
    // seen.
    struct Case
    {
        const char* change;
        std::function<void()> apply;
        bool a, b, edge;  // passes the camera's filter
        Look left, right;
    };
    const std::vector<Case> cases = {
        {"all in view", [] {}, true, true, true, Look::Red, Look::Red},
        {"b on a layer the camera leaves out",
         [&] {
             // Only b changes layer, so the other two must go on passing while the camera's mask
             // leaves layer 7 out.
             b->getGameObject()->setLayer(7);
             camera->cullingMask.reset(7);
         },
         true, false, true, Look::Red, Look::Nothing},
        {"the camera takes that layer again", [&] { camera->cullingMask.set(7); }, true, true, true, Look::Red,
         Look::Red},
        {"the edge cube just inside its plane by the margin", [&] { atEdge(0.98f); }, true, true, true, Look::Red,
         Look::Red},
        {"the edge cube just outside", [&] { atEdge(1.02f); }, true, true, false, Look::Red, Look::Red},
        {"a moves far out of view", [&] { a->getGameObject()->getTransform()->setPosition(glm::vec3(0, 80, 0)); },
         false, true, false, Look::Nothing, Look::Red},
        {"a out of view but always visible", [&] { a->setSkinned(true); }, true, true, false, Look::Nothing, Look::Red},
        {"a back on the left, no longer always visible",
         [&] {
             // Both undone together: with the flag cleared, a passes again only because it is back
             // in view.
             a->setSkinned(false);
             a->getGameObject()->getTransform()->setPosition(left);
         },
         true, true, false, Look::Red, Look::Red},
        {"b disabled", [&] { b->setEnabled(false); }, true, false, false, Look::Red, Look::Nothing},
        {"b enabled, its object disabled",
         [&] {
             // The renderer is enabled again while its object is not, so the object's state alone
             // has to keep it out.
             b->setEnabled(true);
             b->getGameObject()->setEnabled(false);
         },
         true, false, false, Look::Red, Look::Nothing},
        {"b's object enabled again, a on the last layer, which the camera leaves out",
         [&] {
             b->getGameObject()->setEnabled(true);
             // Layer 31 tests the top bit of a 32-bit mask.
             a->getGameObject()->setLayer(31);
             camera->cullingMask.reset(31);
         },
         false, true, false, Look::Nothing, Look::Red},
    };
    // The culling gives indices into the entries, not pointers, so each one has to be looked up
    // there. A renderer that is not found counts as culled.
    const auto passes = [&](const std::vector<std::uint32_t>& visible, const GX::ForwardPasses::CameraEntries& e,
                            GX::Renderable* renderer) {
        for (std::uint32_t i : visible)
            if (e.renderables[i] == renderer)
                return true;
        return false;
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.change);
        c.apply();
        ASSERT_NO_FATAL_FAILURE(captureFrame());
        EXPECT_STREQ(lookName(lookOf(colorAt(left))), lookName(c.left));
        EXPECT_STREQ(lookName(lookOf(colorAt(right))), lookName(c.right));

        // Within a frame's passes: the kept entries against each renderer's own questions.
        Renderer::beginPassFrame();
        const GX::ForwardPasses::CameraEntries& entries = GX::ForwardPasses::cameraEntries();
        const GX::FrustumPlanes planes = camera->getFrustumPlanes();
        std::vector<std::uint32_t> visible;
        GX::ForwardPasses::cullCameraEntries(entries, camera, planes, visible);
        // All three are expected even when one is disabled or masked out: the entries cover every
        // renderer, and the culling decides which of them pass.
        ASSERT_EQ(entries.renderables.size(), 3u);
        for (std::size_t i = 0; i < entries.renderables.size(); ++i)
        {
            GX::Renderable* renderable = entries.renderables[i];
            const bool drawn = renderable->mayDrawInPath(GX::RenderPath::Deferred);
            // Asks the renderer directly, with the same camera and planes, to give an answer that
            // does not come from the kept entries.
            const bool own = GX::ForwardPasses::passesCameraFilter(renderable, camera, &planes, true);
            // Renderers that draw nothing this frame may be left out.
            if (drawn)
            {
                EXPECT_EQ(passes(visible, entries, renderable), own) << i;
            }
        }
        // Checked against fixed values as well, since the two ways of asking could agree and both
        // be wrong.
        EXPECT_EQ(passes(visible, entries, a), c.a);
        EXPECT_EQ(passes(visible, entries, b), c.b);
        EXPECT_EQ(passes(visible, entries, edge), c.edge);
        Renderer::endPassFrame();
    }
}
