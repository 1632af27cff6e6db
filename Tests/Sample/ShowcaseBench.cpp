// The Showcase sample on llvmpipe at 1280 x 800 (needs a display: run under
// xvfb-run): frames per second and CPU time per frame of the scene, and the
// Player's time from start to its first saved frame with a cold and a warm
// shader cache (a private copy of the programs, so the build's cache stays).
#include <benchmark/benchmark.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

#include <FreeImage.h>
#include <SDL.h>

#include "Application/EngineServices.h"
#include "Assets/Asset.h"
#include "Assets/Shader.h"
#include "Assets/ShaderCompiler.h"
#include "Core/Engine.h"
#include "Core/IO.h"
#include "Core/ProjectSettings.h"
#include "Renderer/Renderer.h"
#include "Serialization/Scene.h"

namespace fs = std::filesystem;

namespace
{
    constexpr int kWidth = 1280, kHeight = 800;
    constexpr const char* kScene = "Scenes/Showcase.scene";

    std::string binDir() { return NORVA_BENCH_BIN_DIR; }
    std::string sampleDir() { return std::string(NORVA_BENCH_SOURCE_DIR) + "/Samples/Showcase/"; }

    void SceneFrame(benchmark::State& state)
    {
        if (!std::getenv("DISPLAY"))
        {
            state.SkipWithError("needs a display (run under xvfb-run)");
            return;
        }
        const std::string root = binDir() + "/showcase-bench/";
        fs::remove_all(root);
        fs::copy(sampleDir(), root, fs::copy_options::recursive);
        fs::remove_all(root + "Library");
        fs::create_directories(root + "Library");

        GX::Engine* engine = GX::Engine::getSingleton();
        engine->isRuntime = true;
        engine->rootPath = root;
        engine->setAssetsPath(root + "Assets/");
        engine->setLibraryPath(root + "Library/");
        engine->settingsPath = root + "Settings/";
        engine->setBuiltinResourcesPath(binDir() + "/BuiltinResources/");
        GX::ShaderCompiler::executableFolderOverride = binDir() + "/";
        // The asset seams the Player's window installs.
        GX::Application::services().initAssets();
        GX::ProjectSettings::load();

        SDL_Init(SDL_INIT_VIDEO);
        SDL_Window* window = SDL_CreateWindow("Showcase benchmark", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                              kWidth, kHeight, SDL_WINDOW_OPENGL);
        FreeImage_Initialise(FALSE);
        GX::Renderer::init(window, nullptr);
        if (!GX::Renderer::initialized)
            state.SkipWithError("the renderer did not start");
        else
        {
            GX::Scene::load(engine->assetsPath, kScene);
            for (int i = 0; i < 3; ++i)
                GX::Renderer::renderFrame();
            for (auto _ : state)
                GX::Renderer::renderFrame();
            state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
        }

        engine->clear();
        GX::Asset::unloadAll();
        if (GX::Renderer::initialized)
            GX::Renderer::shutdown();
        FreeImage_DeInitialise();
        SDL_DestroyWindow(window);
        SDL_Quit();
        fs::remove_all(root);
    }

    // A private program folder: the Player and the shader compiler beside the
    // built-in resources; its shader cache is <folder>/ShaderCache.
    std::string preparePrograms()
    {
        const std::string folder = binDir() + "/showcase-bench-programs/";
        fs::create_directories(folder + "bin");
        for (const char* program : {"Player", "shadercRelease"})
            fs::copy_file(binDir() + "/" + program, folder + "bin/" + program, fs::copy_options::overwrite_existing);
        if (!fs::exists(folder + "bin/BuiltinResources"))
            fs::create_directory_symlink(fs::canonical(binDir() + "/BuiltinResources"), folder + "bin/BuiltinResources");
        return folder;
    }

    // Seconds from the Player's start until its first screenshot is written.
    double timeToFirstFrame(const std::string& player, const std::string& project, const std::string& shot)
    {
        std::remove(shot.c_str());
        const auto start = std::chrono::steady_clock::now();
        const pid_t pid = ::fork();
        if (pid == 0)
        {
            ::setenv("NORVA_PLAYER_SCREENSHOT", shot.c_str(), 1);
            ::setenv("NORVA_PLAYER_FRAMES", "2", 1);
            ::setenv("NORVA_PLAYER_QUIT", "1", 1);
            ::execl(player.c_str(), player.c_str(), project.c_str(), "", kScene, "useLibrary", "1280", "800",
                    static_cast<char*>(nullptr));
            ::_exit(127);
        }
        double seconds = -1.0;
        int status = 0;
        for (int i = 0; i < 120000; ++i)
        {
            if (seconds < 0.0 && fs::exists(shot))
                seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            if (::waitpid(pid, &status, WNOHANG) == pid)
                return seconds;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        return seconds;
    }

    void StartToFirstFrame(benchmark::State& state, bool warm)
    {
        if (!std::getenv("DISPLAY"))
        {
            state.SkipWithError("needs a display (run under xvfb-run)");
            return;
        }
        const std::string programs = preparePrograms();
        const std::string project = programs + "Showcase/";
        fs::remove_all(project);
        fs::copy(sampleDir(), project, fs::copy_options::recursive);
        const std::string player = programs + "bin/Player";
        const std::string shot = programs + "first-frame.png";
        if (warm && timeToFirstFrame(player, project, shot) < 0.0)
            state.SkipWithError("the Player saved no frame");
        for (auto _ : state)
        {
            if (!warm)
            {
                state.PauseTiming();
                fs::remove_all(programs + "ShaderCache");
                fs::remove_all(project + "Library");
                state.ResumeTiming();
            }
            const double seconds = timeToFirstFrame(player, project, shot);
            if (seconds < 0.0)
            {
                state.SkipWithError("the Player saved no frame");
                break;
            }
            state.SetIterationTime(seconds);
        }
    }
}

// Real time: the frame waits for llvmpipe, whose threads the CPU column does not count.
BENCHMARK(SceneFrame)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();
BENCHMARK_CAPTURE(StartToFirstFrame, cold, false)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(StartToFirstFrame, warm, true)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
