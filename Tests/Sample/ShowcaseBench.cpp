// The Showcase sample on llvmpipe at 1280 x 800 (needs a display: run under
// xvfb-run): frames per second and CPU time per frame of the scene, and the
// Player's time from its start to the end of the first frame that shows the
// scene (its screenshot, read back at that frame's end) with a cold and a warm
// shader cache (a private copy of the programs, so the build's cache stays).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

#include <FreeImage.h>
#include <SDL.h>

#include "Application/EngineServices.h"
#include "Assets/Asset.h"
#include "Assets/Material.h"
#include "Import/PrimitiveMeshes.h"
#include "Assets/Shader.h"
#include "Assets/ShaderCompiler.h"
#include "Components/Transform.h"
#include "Core/Engine.h"
#include "Core/GameObject.h"
#include "Core/IO.h"
#include "Core/ProjectSettings.h"
#include "Renderer/Camera.h"
#include "Renderer/MeshRenderer.h"
#include "Renderer/Renderer.h"
#include "Renderer/StaticBatching.h"
#include "Serialization/Scene.h"
#include "../Support/BenchTiming.h"
#include "../Support/ProgramFolder.h"

namespace fs = std::filesystem;

namespace
{
    constexpr int kWidth = 1280, kHeight = 800;
    constexpr const char* kScene = "Scenes/Showcase.scene";

    std::string binDir() { return NORVA_BENCH_BIN_DIR; }

    using NorvaBench::threadCpuSeconds;
    std::string sampleDir() { return std::string(NORVA_BENCH_SOURCE_DIR) + "/Samples/Showcase/"; }

    // Static cubes in a grid facing the scene's first camera, all inside its view.
    void addCubes(int count, bool batching)
    {
        GX::Engine* engine = GX::Engine::getSingleton();
        GX::Mesh* cube = GX::loadPrimitiveMesh(engine->builtinResourcesPath, "Primitives/Cube.fbx");
        GX::Material* material = GX::Material::load(engine->assetsPath, "Materials/RedPlastic.material");
        auto* camera = GX::Renderer::cameras.empty() ? nullptr : dynamic_cast<GX::Camera*>(GX::Renderer::cameras[0]);
        if (!cube || !camera || !camera->getTransform())
            return;
        GX::Transform* eye = camera->getTransform();
        const glm::vec3 forward = glm::normalize(eye->getRotation() * glm::vec3(0.0f, 0.0f, 1.0f));
        const glm::vec3 right = glm::normalize(eye->getRotation() * glm::vec3(1.0f, 0.0f, 0.0f));
        const glm::vec3 up = glm::normalize(eye->getRotation() * glm::vec3(0.0f, 1.0f, 0.0f));
        const int side = int(std::ceil(std::sqrt(double(count))));
        // The grid spans about 0.6 of the view's height at its distance.
        const float distance = 20.0f;
        const float spacing = 0.6f * 2.0f * distance * std::tan(glm::radians(camera->fov) * 0.5f) / float(side);
        for (int i = 0; i < count; ++i)
        {
            GX::GameObject* object = engine->createGameObject();
            auto* renderer = new GX::MeshRenderer();
            object->addComponent(renderer);
            object->setBatchingStatic(batching);
            const float x = (float(i % side) - 0.5f * float(side)) * spacing;
            const float y = (float(i / side) - 0.5f * float(side)) * spacing;
            object->getTransform()->setPosition(eye->getPosition() + forward * distance + right * x + up * y);
            object->getTransform()->setLocalScale(glm::vec3(spacing * 0.5f));
            renderer->setMesh(cube, false);
            renderer->addSharedMaterial(material);
            renderer->onSceneLoaded();
        }
        if (batching)
            GX::BatchedGeometry::getSingleton().rebuild(false);
    }

    void SceneFrame(benchmark::State& state)
    {
        if (!std::getenv("DISPLAY"))
        {
            state.SkipWithError("needs a display (run under xvfb-run)");
            return;
        }
        // The project in a temporary folder of its own, never beside the programs.
        const std::string root =
            (fs::temp_directory_path() / ("norva-showcase-bench-" + std::to_string(::getpid()))).string() + "/";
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
            const int cubes = int(state.range(0));
            if (cubes > 0)
                addCubes(cubes, state.range(1) != 0);
            for (int i = 0; i < 3; ++i)
                GX::Renderer::renderFrame();
            double engineSeconds = 0.0, engineWallSeconds = 0.0;
            double draws = 0.0;
            for (auto _ : state)
            {
                const auto start = std::chrono::steady_clock::now();
                const double cpuStart = threadCpuSeconds();
                GX::Renderer::renderFrame();
                const double cpu = threadCpuSeconds() - cpuStart;
                const double total = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
                // The layer's replay of the frame (the GL calls) is the driver's share.
                const gfx::Stats* stats = gfx::getStats();
                const double replay = double(stats->cpuTimeEnd - stats->cpuTimeBegin) / double(stats->cpuTimerFreq);
                const double engine = cpu - double(stats->cpuThreadTimeReplay) * 1e-9;
                engineSeconds += engine;
                engineWallSeconds += total - replay;
                draws += double(stats->numDraw);
                if (cubes > 0)
                    state.SetIterationTime(engine);
                else
                    state.SetIterationTime(total);
            }
            const double n = double(std::max<std::int64_t>(1, state.iterations()));
            state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
            state.counters["engine_ms"] = engineSeconds / n * 1e3;
            state.counters["engine_wall_ms"] = engineWallSeconds / n * 1e3;
            state.counters["draws"] = draws / n;
            state.counters["engine_ns_per_draw"] = draws > 0.0 ? engineSeconds / draws * 1e9 : 0.0;
            // A frame that drew nothing (the scene did not load, say) is an error, not a figure.
            if (draws <= 0.0)
                state.SkipWithError("the frames drew nothing");
            state.SetLabel(cubes == 0 ? "sample scene, whole frame"
                                      : state.range(1) ? "engine CPU, Batching static" : "engine CPU, no batching");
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

    // A private program folder in a temporary folder, kept for the run: the
    // Player and the shader compiler beside the built-in resources; its shader
    // cache is <folder>/ShaderCache.
    std::string preparePrograms()
    {
        static const TestSupport::ProgramFolder folder(binDir(), "Player");
        return folder.root.string() + "/";
    }

    // Whether the saved frame shows the scene: most of its pixels are not black
    // (the start-up logo's frame is black).
    bool showsScene(const std::string& shot)
    {
        FreeImage_Initialise(FALSE);
        FIBITMAP* image = FreeImage_Load(FIF_PNG, shot.c_str(), PNG_DEFAULT);
        FIBITMAP* rgb = image ? FreeImage_ConvertTo24Bits(image) : nullptr;
        if (image)
            FreeImage_Unload(image);
        if (!rgb)
        {
            FreeImage_DeInitialise();
            return false;
        }
        const unsigned width = FreeImage_GetWidth(rgb), height = FreeImage_GetHeight(rgb);
        std::size_t lit = 0;
        for (unsigned y = 0; y < height; ++y)
        {
            const BYTE* row = FreeImage_GetScanLine(rgb, int(y));
            for (unsigned x = 0; x < width; ++x)
                lit += (row[3 * x] | row[3 * x + 1] | row[3 * x + 2]) > 8 ? 1 : 0;
        }
        FreeImage_Unload(rgb);
        FreeImage_DeInitialise();
        return lit * 2 > std::size_t(width) * height;
    }

    // Seconds from the Player's start until the screenshot of the first frame of
    // the scene is being written; negative when none was written or it does not
    // show the scene.
    double timeToFirstFrame(const std::string& player, const std::string& project, const std::string& shot)
    {
        std::remove(shot.c_str());
        const auto start = std::chrono::steady_clock::now();
        const pid_t pid = ::fork();
        if (pid == 0)
        {
            ::setenv("NORVA_PLAYER_SCREENSHOT", shot.c_str(), 1);
            ::setenv("NORVA_PLAYER_FRAMES", "1", 1);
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
                return seconds >= 0.0 && showsScene(shot) ? seconds : -1.0;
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
            state.SkipWithError("the Player saved no frame of the scene");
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
                state.SkipWithError("the Player saved no frame of the scene");
                break;
            }
            state.SetIterationTime(seconds);
        }
    }
}

// Real time: the frame waits for llvmpipe, whose threads the CPU column does not count.
// With cubes (count, batching) the time is the engine's CPU per frame: the main
// thread's CPU time of the whole frame less that of the layer's replay (a fixed
// count of frames: llvmpipe's share of each frame is far longer than the measured
// part); engine_wall_ms is the same by the wall clock.
BENCHMARK(SceneFrame)->Args({0, 0})->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseManualTime();
BENCHMARK(SceneFrame)->Args({10000, 0})->Args({10000, 1})->Args({100000, 0})->Args({100000, 1})
    ->Unit(benchmark::kMillisecond)->Iterations(12)->UseManualTime();
BENCHMARK_CAPTURE(StartToFirstFrame, cold, false)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(StartToFirstFrame, warm, true)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
