/*
 * Checks that lighting and fog settings travel both ways between scene files, the scene renderer
 * service and the renderer's static state. The fixture installs the service and gives each case a
 * private folder. One test writes Renderer fields, saves, disturbs them and loads the file again;
 * the others call the service and read Renderer and Environment. That state outlives a case, so
 * the fixture clears the scene and unhooks the service when a case ends.
 */
#include <unistd.h>
#include "PipelineSupport.h"

#include <filesystem>

#include "Renderer/Environment.h"
#include "Renderer/RendererSceneService.h"
#include "Serialization/Scene.h"
#include "Serialization/SceneServices.h"

using GX::Renderer;

// Scene files carry the renderer's own lighting and fog: what a scene stores is
// what the renderer drew with, and what a loaded scene holds is what it draws.
class SceneLightingTest : public PipelineTest
{
protected:
    std::string folder;

    void SetUp() override
    {
        PipelineTest::SetUp();
        GX::Engine::getSingleton()->isRuntime = false;
        GX::installRendererSceneService();
        // One folder per case: cases run in parallel processes.
        const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // The test name separates cases and the process id separates runs. The trailing slash
        // matters because paths are formed by plain concatenation, as in folder + "Scenes".
        folder = (std::filesystem::temp_directory_path() / ("norva_scene_lighting_" + name + "_" + std::to_string(::getpid()) + "/")).string();
        // Process ids are reused, so a folder left by an interrupted run could otherwise supply
        // old scene files.
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder + "Scenes");
    }

    void TearDown() override
    {
        // The scene is cleared while the service is still installed; only then is the service
        // pointer dropped and the folder deleted.
        GX::Scene::clear();
        GX::SceneServices::setRenderer(nullptr);
        std::filesystem::remove_all(folder);
        PipelineTest::TearDown();
    }
};

TEST_F(SceneLightingTest, SavedFogAndAmbientReachTheRendererOnLoad)
{
    Renderer::fog.enabled = true;
    Renderer::fog.mode = GX::FogMode::Exponential;
    Renderer::fog.startDistance = 12.0f;
    Renderer::fog.endDistance = 80.0f;
    Renderer::fog.density = 0.05f;
    Renderer::fog.color = glm::vec4(0.5f, 0.6f, 0.7f, 1.0f);
    // Differs from the 0.4 grey that clear() restores, so the check after loading can pass only if
    // the file supplied the colour.
    Renderer::ambient.color = glm::vec4(0.1f, 0.2f, 0.3f, 1.0f);
    Renderer::gi.realtimeIntensity = 0.75f;
    ASSERT_TRUE(GX::Scene::save(folder, "Scenes/Fog.scene"));

    GX::Scene::clear();
    EXPECT_EQ(Renderer::ambient.color, glm::vec4(0.4f, 0.4f, 0.4f, 1.0f));
    Renderer::fog.enabled = false;
    Renderer::fog.startDistance = 1.0f;

    GX::Scene::load(folder, "Scenes/Fog.scene");
    EXPECT_EQ(GX::Scene::loadedScene, "Scenes/Fog.scene");
    EXPECT_TRUE(Renderer::fog.enabled);
    EXPECT_EQ(Renderer::fog.mode, GX::FogMode::Exponential);
    EXPECT_FLOAT_EQ(Renderer::fog.startDistance, 12.0f);
    EXPECT_FLOAT_EQ(Renderer::fog.endDistance, 80.0f);
    EXPECT_FLOAT_EQ(Renderer::fog.density, 0.05f);
    EXPECT_EQ(Renderer::fog.color, glm::vec4(0.5f, 0.6f, 0.7f, 1.0f));
    EXPECT_EQ(Renderer::ambient.color, glm::vec4(0.1f, 0.2f, 0.3f, 1.0f));
    EXPECT_FLOAT_EQ(Renderer::gi.realtimeIntensity, 0.75f);
}

TEST_F(SceneLightingTest, RealtimeGiSwitchRequestsOrDropsTheRebuild)
{
    GX::SceneRendererService& service = GX::SceneServices::renderer();
    // Starts from false so that the true seen below can only come from switching realtime GI on.
    Renderer::gi.dirty = false;
    service.setRealtimeGI(true);
    EXPECT_TRUE(Renderer::gi.realtimeEnabled);
    EXPECT_TRUE(Renderer::gi.dirty);
    // No update runs between the two calls, so the rebuild is still pending here; switching off
    // has to withdraw it, and no cubemap exists afterwards.
    service.setRealtimeGI(false);
    EXPECT_FALSE(Renderer::gi.realtimeEnabled);
    EXPECT_FALSE(Renderer::gi.dirty);
    EXPECT_EQ(GX::Environment::giCubemap, nullptr);
}

TEST_F(SceneLightingTest, NoSkyMaterialIsStoredAsEmpty)
{
    GX::SceneServices::renderer().setSkyMaterial("");
    // With a null material the getter below has to produce a name without reading one through the
    // pointer.
    EXPECT_EQ(GX::Environment::skyMaterial, nullptr);
    EXPECT_EQ(GX::SceneServices::renderer().getSkyMaterialName(), "");
}

// The scene's stored fog type and sky model reach the renderer as named cases;
// an unknown fog type is linear, any non-zero sky model the sphere.
TEST_F(SceneLightingTest, StoredFogTypeAndSkyModelBecomeNamedCases)
{
    GX::SceneRendererService& service = GX::SceneServices::renderer();
    struct Case
    {
        // One number is used both as fog type and as sky model. For example, 2 gives squared
        // exponential fog and the sphere, while 3 and -7 fall outside the fog types and give
        // linear fog.
        int stored;
        GX::FogMode fog;
        GX::SkyModel sky;
    };
    for (const Case& c : {Case{0, GX::FogMode::Linear, GX::SkyModel::Box},
                          Case{1, GX::FogMode::Exponential, GX::SkyModel::Sphere},
                          Case{2, GX::FogMode::ExponentialSquared, GX::SkyModel::Sphere},
                          Case{3, GX::FogMode::Linear, GX::SkyModel::Sphere},
                          Case{-7, GX::FogMode::Linear, GX::SkyModel::Sphere}})
    {
        // Reading the whole struct first keeps the other fog values unchanged when setFog writes
        // it back.
        GX::SceneRendererService::Fog fog = service.getFog();
        fog.type = c.stored;
        service.setFog(fog);
        service.setSkyModel(c.stored);
        EXPECT_EQ(Renderer::fog.mode, c.fog) << c.stored;
        EXPECT_EQ(Renderer::sky.model, c.sky) << c.stored;
        // The getters report the case that was chosen, not the number that was stored: after
        // storing -7 they return the numbers of Linear and Sphere.
        EXPECT_EQ(service.getFog().type, GX::toInt(c.fog)) << c.stored;
        EXPECT_EQ(service.getSkyModel(), GX::toInt(c.sky)) << c.stored;
    }
}
