// The C# API on the OpenGL back end (llvmpipe under Xvfb): textures from
// bytes, render textures, blits in a camera's "OnRenderImage" and screenshots.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <unistd.h>

#include <SDL.h>

#include "Application/EngineServices.h"
#include "Assets/Material.h"
#include "Assets/Mesh.h"
#include "Assets/Shader.h"
#include "Core/ProjectSettings.h"
#include "Core/RuntimeServices.h"
#include "GpuTestSetup.h"
#include "Renderer/Camera.h"
#include "Renderer/Renderer.h"
#include "Renderer/RendererKinds.h"
#include "Scripting/GuiButtons.h"
#include "ScriptingTestSupport.h"

using namespace ScriptingTest;
using GX::Renderer;

namespace
{
    // These tests drive scripts against a real renderer window. SetUp opens the window, the script
    // library and a scene with one camera object, whose Effects script is called directly through
    // call() or by the renderer during Renderer::renderFrame(). What a script saw comes back as
    // log lines gathered by a LogCapture, so a capture must be alive while the script runs.
    // Project settings, the material cache and the button records are global, so the fixture or
    // the test puts them back.
    constexpr int kWidth = 160, kHeight = 120;

    class ScriptApiGpu : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // The settings are copied before bloom and SSR are switched off, and TearDown writes
            // the whole copy back.
            saved = GX::ProjectSettings::global();
            NorvaGpuTest::useBuildTree();
            GX::ProjectSettings::global().bloom = false;
            GX::ProjectSettings::global().ssr = false;
            std::string error;
            window = NorvaGpuTest::openRenderer("Script API test", kWidth, kHeight, error);
            // Without a usable display the test is skipped, not failed. TearDown still runs after
            // a skip, with window null and no camera made.
            if (!window)
                GTEST_SKIP() << error;
            ASSERT_TRUE(openFixtureLibrary());
            GX::registerRendererKinds();
            GX::Scene::loadedScene = "Fixture.scene";
            eye = makeObject("eye", {"Effects"});
            camera = new GX::Camera();
            eye->addComponent(camera);
            // The camera is attached by now, and Start is called by hand because no scene loading
            // does it here.
            GX::APIManager::callObjectFunction(eye, "Start", nullptr, "");
        }

        void TearDown() override
        {
            // Teardown runs against the order of SetUp: objects and materials are released while
            // the script library and the renderer still exist, and the window closes after them.
            GX::Engine::getSingleton()->clear();
            GX::Scene::loadedScene.clear();
            GX::Material::unloadAll();
            GX::APIManager::closeLibrary();
            NorvaGpuTest::closeRenderer(window);
            GX::ProjectSettings::global() = saved;
        }

        // Runs a method of the Effects script and returns what it logged. The signature lists the
        // parameter types and is empty for a method without parameters.
        std::vector<std::string> call(const std::string& method, std::vector<void*> arguments = {},
                                      const std::string& signature = "")
        {
            LogCapture log;
            // An empty argument list is passed as null, not as a pointer into an empty vector.
            GX::APIManager::execute(script(eye)->getManagedObject(), method,
                                    arguments.empty() ? nullptr : arguments.data(), signature);
            return log.lines();
        }

        SDL_Window* window = nullptr;
        GX::ProjectSettings saved;
        GX::GameObject* eye = nullptr;
        GX::Camera* camera = nullptr;
    };

    using Lines = std::vector<std::string>;
}

TEST_F(ScriptApiGpu, TexturesFromBytesAndRenderTextures)
{
    const Lines lines = call("Pixels");
    EXPECT_EQ(lines, (Lines{"texture 2x2 36", "short True", "format 2 False", "format 1 True 1 True True",
                            "small 8x8 True True", "target True", "disposed True 0"}));
    int runtimeTextures = 0;
    // Adds 1 for each cached asset in the runtime texture folder; one is expected to remain once
    // the script has finished.
    for (const auto& [key, asset] : GX::Asset::getLoadedAssets())
        runtimeTextures += asset->getLocation() == "runtime/textures/";
    EXPECT_EQ(runtimeTextures, 1);
    // A script target left set here would send later frames into a texture instead of the window.
    EXPECT_EQ(camera->renderTarget, nullptr);
    EXPECT_EQ(camera->scriptTarget, nullptr);
}

TEST_F(ScriptApiGpu, TheSeventeenthBlitOfAPassIsRefused)
{
    GX::Material* material = GX::Material::create("memory/", "Blit.material");
    material->load();
    // These checks stop the test early if the shader did not load, since the blit count would then
    // say nothing about the limit.
    ASSERT_NE(material->getShader(), nullptr);
    ASSERT_TRUE(material->loaded);
    ASSERT_TRUE(material->getShader()->isLoaded());
    call("Use", {material->getManagedObject()}, "Material");
    LogCapture log;
    for (int frame = 0; frame < 2; ++frame)
        Renderer::renderFrame();
    const Lines lines = log.lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_TRUE(std::regex_match(lines[0], std::regex("OnRenderImage [0-9]+x[0-9]+ True no destination"))) << lines[0];
    // Two rendered frames may call the script once or twice, so the second line is checked only if
    // it is there.
    if (lines.size() > 1)
    {
        EXPECT_TRUE(std::regex_match(lines[1], std::regex("OnRenderImage [0-9]+x[0-9]+ True no destination")));
    }
    const Lines errors = log.errors();
    // One error per pass shows two things: a single blit over 16 was refused, and the count began
    // again for the next pass.
    EXPECT_EQ(std::count(errors.begin(), errors.end(), "Graphics.Blit exceeded the 16 calls per camera frame limit"),
              std::ptrdiff_t(lines.size()))
        << ::testing::PrintToString(errors);
}

TEST_F(ScriptApiGpu, AScreenshotToAJpegNameHoldsPngData)
{
    // The process id keeps parallel runs apart, and removing an old file first means a leftover
    // cannot satisfy the check.
    const std::string path = GX::IO::getExecutableDir() + "shot-" + std::to_string(::getpid()) + ".jpg";
    std::filesystem::remove(path);
    MonoString* text = GX::APIManager::toManaged(path);
    EXPECT_EQ(call("Shoot", {text}, "string"), Lines{"requested True"});
    LogCapture log;
    // This local hides the fixture's saved settings within the test.
    const std::string saved = "[Screenshot] Saved " + std::to_string(kWidth) + "x" + std::to_string(kHeight) + ": " + path;
    // The request is carried out by a later frame, so up to six are rendered, stopping once the
    // saved line appears.
    for (int frame = 0; frame < 6 && log.count(saved) == 0; ++frame)
        Renderer::renderFrame();
    EXPECT_EQ(log.count(saved), 1) << ::testing::PrintToString(log.lines());
    std::ifstream file(path, std::ios::binary);
    // A PNG file starts with byte 0x89 followed by the letters PNG, hence the offset of 1. The
    // zeroed buffer makes a missing file fail the comparison.
    char signature[8] = {};
    file.read(signature, 8);
    EXPECT_EQ(std::string(signature + 1, 3), "PNG");
    std::filesystem::remove(path);
}

TEST_F(ScriptApiGpu, GuiCallsDrawOnlyInsideOnGui)
{
    GX::GuiButtons::clear();
    GX::GameObject* drawer = makeObject("drawer", {"GuiDrawer"});
    GX::APIManager::callObjectFunction(drawer, "Start", nullptr, "");
    {
        // The inner scope ends this capture before the next one starts. Called outside OnGUI, the
        // button reports False and leaves no record.
        LogCapture log;
        GX::APIManager::execute(script(drawer)->getManagedObject(), "Draw", nullptr, "");
        EXPECT_EQ(log.lines(), Lines{"button False"});
    }
    EXPECT_TRUE(GX::GuiButtons::records().empty());
    // The engine's services carry the renderer's "OnGUI" to the scripts.
    GX::EngineServices services;
    // The services object is a local, so the global pointer must be cleared before the test
    // returns.
    GX::RuntimeServices::set(&services);
    LogCapture log;
    for (int frame = 0; frame < 2; ++frame)
        Renderer::renderFrame();
    GX::RuntimeServices::set(nullptr);
    EXPECT_EQ(log.count("button False"), 2) << ::testing::PrintToString(log.lines());
    // Two frames drew the button twice, yet there is one record: a repeated draw updates the
    // entry.
    ASSERT_EQ(GX::GuiButtons::records().size(), 1u);
    EXPECT_EQ(GX::GuiButtons::records()[0].rect, (GX::GuiButtons::Rect{10, 40, 60, 60}));
    GX::GuiButtons::clear();
}
