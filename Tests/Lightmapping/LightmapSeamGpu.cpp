// A baked sphere through the real frame on the OpenGL back end (llvmpipe under
// Xvfb): lit by its lightmap alone, its lit surface has no dark seam along the
// lightmap's charts (the texels beside a chart, which bilinear sampling reads
// at its edge, carry the chart's light).
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include <SDL.h>
#include <glm/gtc/quaternion.hpp>

#include "Assets/Material.h"
#include "Assets/Mesh.h"
#include "Components/Transform.h"
#include "Core/Engine.h"
#include "Core/GameObject.h"
#include "Core/IO.h"
#include "Core/ProjectSettings.h"
#include "GpuTestSetup.h"
#include "Import/PrimitiveMeshes.h"
#include "Lightmapping/BakeProgress.h"
#include "Lightmapping/LightmapBaker.h"
#include "Renderer/Camera.h"
#include "Renderer/Light.h"
#include "Renderer/MeshRenderer.h"
#include "Renderer/Renderer.h"
#include "Serialization/Scene.h"

namespace fs = std::filesystem;
using GX::Renderer;

namespace
{
    constexpr int kSize = 320;

    class LightmapSeamGpu : public ::testing::Test
    {
    protected:
        SDL_Window* window = nullptr;
        GX::ProjectSettings savedSettings;
        bool savedGi = GX::LightmapBaker::giEnabled;
        fs::path root;
        std::vector<std::uint8_t> pixels;

        void SetUp() override
        {
            if (!std::getenv("DISPLAY"))
                GTEST_SKIP() << "needs a display (run under xvfb-run)";
            savedSettings = GX::ProjectSettings::global();
            std::string error;
            window = NorvaGpuTest::openPlainRenderer("Lightmap seams", kSize, kSize, error);
            ASSERT_NE(window, nullptr) << error;
            ASSERT_TRUE(Renderer::initialized);
            // A project of its own: the bake publishes beside its scene, the reload caches in its library.
            root = fs::temp_directory_path() / ("norva_lightmap_seams_" + std::to_string(::getpid()));
            fs::remove_all(root);
            fs::create_directories(root / "Assets" / "Scenes");
            fs::create_directories(root / "Library");
            GX::Engine* engine = GX::Engine::getSingleton();
            engine->assetsPath = (root / "Assets").string() + "/";
            engine->libraryPath = (root / "Library").string() + "/";
            GX::Scene::loadedScene = "Scenes/Seams.scene";
        }

        void TearDown() override
        {
            if (!window)
                return;
            GX::Engine* engine = GX::Engine::getSingleton();
            engine->clear();
            GX::Mesh::unloadAll();
            GX::Material::unloadAll();
            NorvaGpuTest::closeRenderer(window);
            GX::ProjectSettings::global() = savedSettings;
            GX::LightmapBaker::giEnabled = savedGi;
            GX::Scene::loadedScene.clear();
            engine->libraryPath.clear();
            std::error_code ec;
            fs::remove_all(root, ec);
        }

        // Luminance of a pixel, y from the top (the back buffer is upside down).
        float luminance(int x, int y) const
        {
            const std::uint8_t* p = &pixels[(std::size_t(kSize - 1 - y) * kSize + std::size_t(x)) * 4];
            return 0.2126f * float(p[2]) + 0.7152f * float(p[1]) + 0.0722f * float(p[0]);
        }
        bool background(int x, int y) const
        {
            const std::uint8_t* p = &pixels[(std::size_t(kSize - 1 - y) * kSize + std::size_t(x)) * 4];
            return p[0] > 200 && p[1] < 40 && p[2] < 40;
        }
    };
}

TEST_F(LightmapSeamGpu, ABakedSphereShowsNoDarkSeamAlongItsCharts)
{
    GX::Engine* engine = GX::Engine::getSingleton();
    GX::Mesh* mesh = GX::loadPrimitiveMesh(engine->builtinResourcesPath, "Primitives/Sphere.fbx");
    ASSERT_NE(mesh, nullptr);
    GX::Material* material = GX::Material::create(engine->assetsPath, "Seams.material");
    material->load();
    ASSERT_NE(material->getShader(), nullptr);
    GX::GameObject* sphere = engine->createGameObjectWithUniqueName("Sphere");
    auto* renderer = new GX::MeshRenderer();
    sphere->addComponent(renderer);
    renderer->setMesh(mesh, false);
    renderer->addSharedMaterial(material);
    sphere->setStatic(true);

    // Baked from the camera's side, above and to the left: most of the visible half is lit.
    GX::GameObject* sun = engine->createGameObject();
    auto* light = new GX::Light();
    sun->addComponent(light);
    light->setType(2);
    light->renderMode = GX::LightRenderMode::Baked;
    light->intensity = 0.9f;
    light->castShadows = false;
    sun->getTransform()->setRotation(
        glm::quatLookAtLH(glm::normalize(glm::vec3(0.5f, -0.6f, 1.0f)), glm::vec3(0.0f, 1.0f, 0.0f)));
    GX::LightmapBaker::giEnabled = false;
    {
        GX::BakeProgressOptions options;
        options.display = GX::BakeProgressDisplay::Headless;
        options.reportRoot = root;
        GX::BakeProgress progress = GX::BakeProgress::begin(nullptr, options);
        ASSERT_NO_THROW(GX::LightmapBaker::bakeAll(progress));
        progress.finish("Completed");
    }
    ASSERT_FALSE(renderer->lightmaps.empty());
    ASSERT_NE(renderer->lightmaps[0], nullptr) << "the baked lightmap was not loaded";

    // The light off and no ambient light: what shows is the lightmap's.
    light->setEnabled(false);
    Renderer::ambient.color = glm::vec4(0.0f, 0.0f, 0.0f, 1.0f);
    const float radius = renderer->getBounds(true).getHalfSize().x;
    GX::GameObject* eye = engine->createGameObject();
    auto* camera = new GX::Camera();
    eye->addComponent(camera);
    eye->getTransform()->setPosition(glm::vec3(0.0f, 0.0f, -2.4f * radius));
    eye->getTransform()->setRotation(glm::quatLookAtLH(glm::vec3(0, 0, 1), glm::vec3(0.0f, 1.0f, 0.0f)));
    camera->clearColor = glm::vec4(0.0f, 0.0f, 1.0f, 1.0f);
    camera->clearFlags = GX::ClearFlags::SolidColor;
    std::string error;
    ASSERT_TRUE(NorvaGpuTest::captureBackBuffer(kSize, kSize, pixels, GX::IO::getExecutableDir() + "LightmapSeams.png",
                                                error))
        << error;

    // Lambert light over a sphere has no valley inside its lit part: along
    // any line it rises to one peak and falls. A dark seam is a narrow valley,
    // a pixel darker than both its neighbours two pixels away on either side.
    int lit = 0, valleys = 0;
    std::string where;
    const int steps[4][2] = {{2, 0}, {0, 2}, {2, 2}, {2, -2}};
    auto usable = [&](int x, int y) {
        return x >= 0 && y >= 0 && x < kSize && y < kSize && !background(x, y) && luminance(x, y) > 40.0f;
    };
    for (int y = 4; y < kSize - 4; ++y)
        for (int x = 4; x < kSize - 4; ++x)
        {
            if (!usable(x, y))
                continue;
            ++lit;
            for (const auto& d : steps)
            {
                const int ax = x - d[0], ay = y - d[1], bx = x + d[0], by = y + d[1];
                if (!usable(ax, ay) || !usable(bx, by))
                    continue;
                const float here = luminance(x, y);
                if (here < std::min(luminance(ax, ay), luminance(bx, by)) - 6.0f)
                {
                    if (valleys++ < 8)
                        where += " (" + std::to_string(x) + ", " + std::to_string(y) + ")";
                    break;
                }
            }
        }
    EXPECT_GT(lit, kSize * kSize / 6) << "the sphere's lit part is missing";
    EXPECT_EQ(valleys, 0) << "dark seams at" << where;
}
