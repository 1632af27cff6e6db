// On the OpenGL back end (llvmpipe under Xvfb): the renderer's start-up log
// when a built-in shader file is broken, with the built-in stages compiled
// ahead as the window start does.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include <SDL.h>

#include "CapturedLog.h"
#include "Core/Engine.h"
#include "GpuTestSetup.h"
#include "Renderer/Renderer.h"

namespace fs = std::filesystem;

namespace
{
    class StartupLogGpu : public ::testing::Test, public testsupport::CapturedLog
    {
    protected:
        std::string builtin;
        SDL_Window* window = nullptr;

        // A built-in folder like the source tree's whose file `name` holds `text`.
        void useBuiltinWith(const std::string& name, const std::string& text)
        {
            NorvaGpuTest::useBuildTree();
            GX::Engine* engine = GX::Engine::getSingleton();
            const fs::path source = engine->builtinResourcesPath;
            builtin = (fs::temp_directory_path() / ("norva-startup-log-" + std::to_string(::getpid()))).string() + "/";
            fs::remove_all(builtin);
            fs::create_directories(builtin);
            for (const fs::directory_entry& entry : fs::directory_iterator(source))
                if (entry.path().filename() != "Shaders")
                    fs::create_symlink(fs::canonical(entry.path()), builtin + entry.path().filename().string());
            fs::copy(source / "Shaders", builtin + "Shaders", fs::copy_options::recursive);
            std::ofstream(builtin + name, std::ios::binary | std::ios::trunc) << text;
            engine->builtinResourcesPath = builtin;
        }

        void TearDown() override
        {
            NorvaGpuTest::closeRenderer(window);
            GX::Debug::clearListeners();
            if (!builtin.empty())
                fs::remove_all(builtin);
        }

        std::size_t countContaining(const std::string& part) const
        {
            return std::size_t(std::count_if(log.begin(), log.end(), [&part](const testsupport::LogLine& line) {
                return line.text.find(part) != std::string::npos;
            }));
        }

        // Index of the first line holding `part`, or the log's size.
        std::size_t firstContaining(const std::string& part) const
        {
            return std::size_t(std::find_if(log.begin(), log.end(),
                                            [&part](const testsupport::LogLine& line) {
                                                return line.text.find(part) != std::string::npos;
                                            }) -
                               log.begin());
        }
    };
}

// A shader file without passes is reported at its own step only, though its
// stages were gathered ahead for the batch before the window started: the
// deferred light shader once; the standard shader by each material of its step.
TEST_F(StartupLogGpu, BrokenBuiltinShaderIsReportedAtItsStepOnly)
{
    struct Case
    {
        const char* file;
        const char* step;
        bool once;
    };
    for (const Case& c : {Case{"Shaders/StandardDeferredLight.shader", "Compiling Light shader...", true},
                          Case{"Shaders/StandardDeferred.shader", "Creating default shader and material", false}})
    {
        SCOPED_TRACE(c.file);
        log.clear();
        useBuiltinWith(c.file, "name \"Broken\"\nrender_mode forward\n");
        captureLog();
        GX::Renderer::prepareResources(160, 120);
        std::string error;
        window = NorvaGpuTest::openRenderer("Start-up log test", 160, 120, error);
        if (!window)
            GTEST_SKIP() << error;
        ASSERT_TRUE(GX::Renderer::initialized);

        const std::string warning = "Shader warning: no passes found";
        const std::string failure = "Error loading shader: compile error";
        EXPECT_LT(firstContaining(c.step), log.size());
        EXPECT_GT(firstContaining(warning), firstContaining(c.step));
        EXPECT_GT(firstContaining(failure), firstContaining(c.step));
        EXPECT_GE(countContaining(warning), 1u);
        EXPECT_EQ(countContaining(failure), countContaining(warning));
        if (c.once)
        {
            EXPECT_EQ(countContaining(warning), 1u);
        }

        NorvaGpuTest::closeRenderer(window);
        window = nullptr;
        GX::Debug::clearListeners();
        fs::remove_all(builtin);
        builtin.clear();
    }
}
