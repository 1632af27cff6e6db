// On the OpenGL back end (llvmpipe): the shader the asset browser's "Shader"
// entry writes compiles through the engine's shader compiler tool, and a cube
// with a material on it draws plain red.
#include <gtest/gtest.h>

#include <SDL.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Assets/Asset.h"
#include "Assets/Material.h"
#include "Assets/Shader.h"
#include "Components/Transform.h"
#include "Core/Engine.h"
#include "Core/GameObject.h"
#include "Core/IO.h"
#include "Core/ProjectSettings.h"
#include "GpuTestSetup.h"
#include "Renderer/Camera.h"
#include "Renderer/MeshRenderer.h"
#include "Renderer/Renderer.h"
#include "Shell/MainWindow.h"
#include "Widgets/TreeNode.h"
#include "Widgets/TreeView.h"
#include "Windows/AssetsWindow.h"

namespace fs = std::filesystem;

namespace
{
    constexpr int kWidth = 96, kHeight = 72;
}

// Works in four stages: the browser writes the shader, the compiler tool builds it, a camera draws
// a cube with it, and two pixels of the captured image are read. Engine paths, runtime flag and
// project settings are global to the process, so each is saved first and put back at the end.
TEST(AssetTemplateGpu, NewShaderCompilesAndDrawsACubeRed)
{
    const GX::ProjectSettings savedSettings = GX::ProjectSettings::global();
    NorvaGpuTest::useBuildTree();
    GX::ProjectSettings& settings = GX::ProjectSettings::global();
    settings.shadowsEnabled = false;
    NorvaGpuTest::plainPostEffects(settings);
    std::string error;
    SDL_Window* window = NorvaGpuTest::openRenderer("New shader", kWidth, kHeight, error);
    if (!window)
    {
        // Leaving early skips the clean-up at the end, so the settings changed above are restored
        // here.
        GX::ProjectSettings::global() = savedSettings;
        GTEST_SKIP() << error;
    }

    GX::Engine& engine = *GX::Engine::getSingleton();
    const std::string savedAssets = engine.assetsPath;
    const bool savedRuntime = engine.isRuntime;
    // The process id keeps test runs at the same time out of each other's folders.
    const fs::path root = fs::temp_directory_path() / ("norva-template-gpu-" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "Assets");
    engine.assetsPath = (root / "Assets").string() + "/";
    engine.isRuntime = false;
    // Actions queued by an earlier test would otherwise run in the loop below.
    GX::MainWindow::clearDeferredActions();
    {
        // The entry's placeholder, named as the browser's dialog names it.
        GX::AssetsWindow browser;
        browser.hooks.regenerateSolution = [](const std::vector<std::string>&) {};
        GX::TreeNode* placeholder = browser.createFromTemplate(GX::AssetsWindow::TemplateKind::Shader, nullptr);
        ASSERT_NE(placeholder, nullptr);
        placeholder->editBuffer = "Water";
        // Ends the naming, as closing the name dialog would. The file is written by deferred
        // actions, and the loop allows three rounds for actions that queue others.
        placeholder->setEditMode(false, false);
        for (int i = 0; i < 3; ++i)
            GX::MainWindow::runDeferredActions();
    }
    ASSERT_TRUE(fs::exists(root / "Assets" / "Water.shader"));
    // The cast gives null both for an asset that is not loaded and for one loaded as another type.
    auto* shader = dynamic_cast<GX::Shader*>(GX::Asset::getLoadedAsset(engine.assetsPath, "Water.shader"));
    ASSERT_NE(shader, nullptr);
    // False while the browser made the asset, true from here on for drawing the scene.
    engine.isRuntime = true;

    GX::Material* material = GX::Material::create(engine.assetsPath, "Red.material");
    material->load();
    material->setShader(shader);
    shader->compile("");
    ASSERT_EQ(shader->passes.size(), 1u);
    ASSERT_FALSE(shader->passes[0]->programs.empty());
    EXPECT_NE(shader->passes[0]->programs[0].program, 0xFFFF) << "the shader compiler tool built the program";

    GX::GameObject* cube = engine.createGameObject();
    auto* renderer = new GX::MeshRenderer();
    cube->addComponent(renderer);
    renderer->setMesh(NorvaGpuTest::makeTestMesh("template-cube.mesh", true), false);
    renderer->addSharedMaterial(material);
    renderer->onSceneLoaded();

    GX::GameObject* eye = engine.createGameObject();
    auto* camera = new GX::Camera();
    eye->addComponent(camera);
    eye->getTransform()->setPosition(glm::vec3(0.0f, 0.0f, -3.0f));
    // The camera stands at z = -3 and looks along +z in a left-handed system, so the cube at the
    // origin is in the middle of the picture.
    eye->getTransform()->setRotation(glm::quatLookAtLH(glm::vec3(0, 0, 1), glm::vec3(0.0f, 1.0f, 0.0f)));
    // Blue, so that background and red cube differ in two channels.
    camera->clearColor = glm::vec4(0.0f, 0.0f, 1.0f, 1.0f);
    camera->clearFlags = GX::ClearFlags::SolidColor;

    std::vector<std::uint8_t> pixels;
    ASSERT_TRUE(NorvaGpuTest::captureBackBuffer(kWidth, kHeight, pixels,
                                                GX::IO::getExecutableDir() + "NewShaderCube.png", error))
        << error;
    const glm::vec3 centre = NorvaGpuTest::colorAt(pixels, kWidth, kHeight, camera, glm::vec3(0.0f));
    // Full red through the presentation's tone curve.
    EXPECT_GT(centre.r, 200.0f);
    // Next to no green or blue: neither lighting nor the background may show through.
    EXPECT_LT(centre.g, 3.0f);
    EXPECT_LT(centre.b, 3.0f);
    // Beside the cube the clear colour stays.
    const std::uint8_t* corner = &pixels[0];
    // The raw pixels are stored blue first, so index 0 is blue and index 2 is red. colorAt above
    // has already put them in order.
    EXPECT_GT(corner[0], 200) << "blue of the clear colour";
    EXPECT_LT(corner[2], 50);

    // Taken down from the users to the used: scene objects, then the materials and assets they
    // draw with, then the renderer that holds the GPU side.
    engine.clear();
    GX::Material::unloadAll();
    GX::Asset::unloadAll();
    NorvaGpuTest::closeRenderer(window);
    engine.assetsPath = savedAssets;
    engine.isRuntime = savedRuntime;
    GX::ProjectSettings::global() = savedSettings;
    std::error_code ec;
    fs::remove_all(root, ec);
}
