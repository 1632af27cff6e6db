// The cloud system's draw, uniforms and material, and the cloud shadows of the
// camera uniforms, on the recording back end.

#include <cmath>

#include <glm/gtc/quaternion.hpp>

#include "EffectTestSupport.h"

#include "Components/Transform.h"
#include "Core/GameObject.h"
#include "Effects/CloudSystem.h"
#include "Renderer/Camera.h"
#include "Renderer/ForwardPasses.h"
#include "Renderer/Light.h"
#include "Renderer/PassUniforms.h"

using effecttest::EffectTest;

namespace
{
    // Adds a camera on top of the base set-up, because both onRender and the camera uniforms take
    // one. The base SetUp runs first, before anything is added to the scene.
    class CloudTest : public EffectTest
    {
    protected:
        GX::Camera* camera = nullptr;

        void SetUp() override
        {
            EffectTest::SetUp();
            camera = addCamera();
        }

        // Puts a new cloud system on an object of its own. The object pointer is dropped here, so
        // tests reach it through getGameObject().
        GX::CloudSystem* clouds()
        {
            GX::GameObject* object = nullptr;
            return attach<GX::CloudSystem>(object);
        }

        // The cloud system's draws at view 7 in the forward path.
        std::vector<const gfx::recording::RecordedDraw*> draw(GX::CloudSystem* c,
                                                                gfx::ProgramHandle program = {},
                                                                GX::RenderPath path = GX::RenderPath::Forward)
        {
            // Records the draw, then runs one frame and collects what view 7 received. Each call
            // reads its own frame, so an empty result means this call drew nothing, whatever
            // earlier calls did.
            c->onRender(camera, 7, 0, program, path, {});
            return drawsAt(frame(), 7);
        }
    };

    // The size is asserted before indexing. A failed ASSERT leaves this helper and not the calling
    // test, so `what` has to tell which uniform went wrong.
    void expectVec4(const std::vector<float>& values, const glm::vec4& expected, const char* what)
    {
        ASSERT_EQ(values.size(), 4u) << what;
        for (int i = 0; i < 4; ++i)
            EXPECT_FLOAT_EQ(values[std::size_t(i)], expected[i]) << what << " [" << i << "]";
    }
}

TEST_F(CloudTest, ParametersReachTheShaderClamped)
{
    GX::CloudSystem* c = clouds();
    ASSERT_NE(c->getMaterial(), nullptr);
    // Values outside their ranges on purpose: coverage 1.7 arrives as 1, density -0.2 as 0,
    // thickness 0 as 1, spatial scale 0 as 0.00001 and speed 5000 as 1000. The height is left
    // alone, so 600 in u_cloudLayer is the default.
    c->coverage = 1.7f;
    c->density = -0.2f;
    c->wind = glm::vec3(2.0f, 0.0f, -1.0f);
    c->layerThickness = 0.0f;
    c->spatialScale = 0.0f;
    c->animationSpeed = 5000.0f;
    const auto draws = draw(c);
    ASSERT_EQ(draws.size(), 1u);
    const auto& d = *draws[0];
    EXPECT_FLOAT_EQ(uniform(d, "cloudCoverage", 1).at(0), 1.0f);
    EXPECT_FLOAT_EQ(uniform(d, "cloudDensity", 1).at(0), 0.0f);
    expectVec4(uniform(d, "u_cloudLayer"), glm::vec4(600.0f, 1.0f, 0.00001f, 1000.0f), "layer");
    const auto wind = uniform(d, "cloudWind", 3);
    ASSERT_EQ(wind.size(), 3u);
    EXPECT_FLOAT_EQ(wind[0], 2.0f);
    EXPECT_FLOAT_EQ(wind[2], -1.0f);
    // One full-screen pair of triangles, alpha blended over the scene without depth writes.
    EXPECT_EQ(d.numVertices, 6u);
    EXPECT_TRUE(d.transientVertices);
    EXPECT_EQ(d.state & GFX_STATE_WRITE_Z, 0u);
    EXPECT_EQ(d.state & GFX_STATE_BLEND_MASK, GFX_STATE_BLEND_ALPHA);
    EXPECT_EQ(d.state & GFX_STATE_DEPTH_TEST_MASK, GFX_STATE_DEPTH_TEST_LEQUAL);
}

TEST_F(CloudTest, SunComesFromTheFirstUsableDirectionalLight)
{
    GX::CloudSystem* c = clouds();
    // Draws afresh at each call, so it picks up light changes made in between. Without a draw it
    // returns an empty vector, which fails the comparison instead of indexing past the end.
    auto sun = [&] {
        const auto draws = draw(c);
        return draws.empty() ? std::vector<float>() : uniform(*draws[0], "cloudSunDirection", 3);
    };
    // With no light in the scene the fallback direction is uploaded as it stands; its length is
    // about 0.88, so it is not normalized.
    EXPECT_EQ(sun(), (std::vector<float>{0.3f, 0.8f, 0.2f}));

    GX::GameObject* object = nullptr;
    GX::Light* light = attach<GX::Light>(object);
    light->type = GX::LightType::Directional;
    // Pointing down: (0, 0, 1) turned 90 degrees about X is (0, -1, 0).
    object->getTransform()->setRotation(glm::angleAxis(glm::radians(90.0f), glm::vec3(1, 0, 0)));
    // The uniform points towards the sun, against the light's travel: a light shining along (0,
    // -1, 0) gives (0, 1, 0).
    const auto lit = sun();
    ASSERT_EQ(lit.size(), 3u);
    EXPECT_NEAR(lit[0], 0.0f, 1e-5f);
    EXPECT_NEAR(lit[1], 1.0f, 1e-5f);
    EXPECT_NEAR(lit[2], 0.0f, 1e-5f);

    // A disabled light does not count as usable, so the fallback must come back even though the
    // light still exists.
    light->setEnabled(false);
    EXPECT_EQ(sun(), (std::vector<float>{0.3f, 0.8f, 0.2f}));
}

TEST_F(CloudTest, HiddenOverriddenOrDeferredDrawsNothing)
{
    GX::CloudSystem* c = clouds();
    ASSERT_EQ(draw(c).size(), 1u);
    const gfx::ProgramHandle program = testsupport::createEmptyProgram();
    // A valid handle here stands for an override program, while the default empty handle means
    // none. Clouds take no part in override passes, whatever the path.
    EXPECT_TRUE(draw(c, program).empty());
    gfx::destroy(program);
    EXPECT_TRUE(draw(c, {}, GX::RenderPath::Deferred).empty());
    c->onRender(nullptr, 7, 0, {}, GX::RenderPath::Forward, {});
    EXPECT_TRUE(drawsAt(frame(), 7).empty());

    // Even a mask with all 32 layers set must reject a disabled system. Calling onRender directly
    // as well shows that it does not depend on the caller having asked checkLayerMask first.
    c->setEnabled(false);
    EXPECT_TRUE(c->skipsCameraRender());
    EXPECT_FALSE(c->checkLayerMask(std::bitset<32>().set()));
    EXPECT_TRUE(draw(c).empty());
    // The component is switched on again before its object is switched off, so the checks below
    // see the effect of the object alone.
    c->setEnabled(true);
    c->getGameObject()->setEnabled(false);
    EXPECT_FALSE(c->checkLayerMask(std::bitset<32>().set()));
    EXPECT_TRUE(draw(c).empty());
}

TEST_F(CloudTest, MissingShaderIsLoggedAndTriedAgainOnTheNextAttach)
{
    GX::Engine* engine = GX::Engine::getSingleton();
    const std::string builtin = engine->builtinResourcesPath;
    // The path must be wrong before the component is added, because attaching is when the shader
    // is looked up. The engine is a singleton, so the real path is kept in `builtin` and put back
    // before the second attach.
    engine->builtinResourcesPath = "/nonexistent-" + std::to_string(getpid()) + "/";
    GX::GameObject* object = engine->createGameObject();
    auto* c = new GX::CloudSystem();
    object->addComponent(c);
    EXPECT_EQ(c->getMaterial(), nullptr);
    EXPECT_TRUE(logged("CloudSystem: could not load StandardClouds.shader", GX::Debug::Info));
    EXPECT_TRUE(draw(c).empty());

    engine->builtinResourcesPath = builtin;
    // Attaching again repeats the lookup because the first one left no material; once a material
    // exists, the same pair of calls keeps it.
    c->onDetach();
    c->onAttach();
    ASSERT_NE(c->getMaterial(), nullptr);
    EXPECT_EQ(draw(c).size(), 1u);
    // Detaching keeps the material; a clone gets a copy of its own.
    GX::Material* material = c->getMaterial();
    c->onDetach();
    c->onAttach();
    EXPECT_EQ(c->getMaterial(), material);
    // The clone already has its material without having been attached. It belongs to no object, so
    // the test deletes it itself.
    auto* copy = static_cast<GX::CloudSystem*>(c->onClone());
    ASSERT_NE(copy->getMaterial(), nullptr);
    EXPECT_NE(copy->getMaterial(), material);
    delete copy;
}

TEST_F(CloudTest, CameraUniformsCarryTheFirstVisibleCloudSystem)
{
    const gfx::ProgramHandle program = effecttest::recordingProgram();
    // Submits an empty draw to view 3 just to carry the uniforms, then returns that recorded draw.
    // If nothing was recorded, at(0) throws instead of handing back a bad pointer.
    auto cameraUniforms = [&] {
        // Each call stands for a new pass, whose first draw sets the camera values.
        GX::PassUniforms::beginPassEpoch();
        GX::ForwardPasses::setCameraUniforms(camera);
        gfx::submit(3, program);
        return drawsAt(frame(), 3).at(0);
    };
    {
        const auto& d = *cameraUniforms();
        expectVec4(uniform(d, "u_cloudShadowParams"), glm::vec4(0.0f), "no clouds");
        expectVec4(uniform(d, "u_cloudShadowWind"), glm::vec4(0.0f), "no clouds");
        // Without clouds the shadow parameters are zero, yet the layer still carries its defaults
        // of 600, 350, 0.003 and 6.
        expectVec4(uniform(d, "u_cloudLayer"), glm::vec4(600.0f, 350.0f, 0.003f, 6.0f), "no clouds");
    }
    // Creation order is the point here. The disabled system comes first and an enabled one last,
    // with coverages 0.1 and 0.7, so picking the wrong one shows in the numbers.
    GX::CloudSystem* hidden = clouds();
    hidden->coverage = 0.1f;
    hidden->setEnabled(false);
    GX::CloudSystem* visible = clouds();
    visible->coverage = 3.0f;
    visible->density = 0.25f;
    visible->wind = glm::vec3(4.0f, 5.0f, 6.0f);
    visible->layerHeight = 900.0f;
    GX::CloudSystem* later = clouds();
    later->coverage = 0.7f;
    {
        const auto& d = *cameraUniforms();
        const auto params = uniform(d, "u_cloudShadowParams");
        ASSERT_EQ(params.size(), 4u);
        // Coverage 3.0 is clamped to 1 on this route too. The third component is 1 with a visible
        // system and was 0 without one.
        EXPECT_FLOAT_EQ(params[0], 1.0f);
        EXPECT_FLOAT_EQ(params[1], 0.25f);
        EXPECT_FLOAT_EQ(params[2], 1.0f);
        expectVec4(uniform(d, "u_cloudShadowWind"), glm::vec4(4.0f, 5.0f, 6.0f, 0.0f), "wind");
        expectVec4(uniform(d, "u_cloudLayer"), glm::vec4(900.0f, 350.0f, 0.003f, 6.0f), "layer");
    }
    // Outside the camera's layers the next one gives the values.
    visible->getGameObject()->setLayer(3);
    // Clearing bit 3 hides just the system moved to that layer. The first one is still disabled,
    // so the choice falls to the last, with coverage 0.7.
    camera->cullingMask.reset(3);
    EXPECT_FLOAT_EQ(uniform(*cameraUniforms(), "u_cloudShadowParams").at(0), 0.7f);
    gfx::destroy(program);
}
