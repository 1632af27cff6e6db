// In-editor play on the Showcase sample (needs a display: run under
// xvfb-run): one entering and leaving of play against one openScene of the
// same scene, each through the main window (its scene view started, as in the
// Editor) on the OpenGL renderer. A frame
// (not timed) follows each step, as in the Editor: the renderer frees the GPU
// memory released by the step there. The device finishes that frame before
// the next step starts, so no step pays for the one before.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <FreeImage.h>
#include <SDL.h>
#include <gfx/gfx.h>
#include <platform/System.h>

#include "Application/EngineServices.h"
#include "Assets/Asset.h"
#include "Assets/ShaderCompiler.h"
#include "Core/Engine.h"
#include "Core/ProjectSettings.h"
#include "Renderer/Renderer.h"
#include "Settings/EditorSettings.h"
#include "Shell/MainWindow.h"
#include "../Support/BenchTiming.h"
#include "Widgets/Undo.h"

namespace fs = std::filesystem;

namespace
{
    constexpr const char* kScene = "Scenes/Showcase.scene";

    // The frame that follows a step, finished by the device.
    void settle()
    {
        GX::Renderer::renderFrame();
        gfx::finish();
    }

    using NorvaBench::median;

    // CPU time of the calling thread in milliseconds.
    double threadMs() { return NorvaBench::threadCpuSeconds() * 1e3; }

    // The sample copied beside the programs, the engine pointed at it, the renderer on a hidden window.
    class SampleEditor
    {
    public:
        explicit SampleEditor(benchmark::State& state)
        {
            if (!std::getenv("DISPLAY"))
            {
                state.SkipWithError("needs a display (run under xvfb-run)");
                return;
            }
            // The heap kept as the Editor's start keeps it.
            platform::keepFreedMemory();
            const std::string bin = NORVA_BENCH_BIN_DIR;
            // The project in a temporary folder of its own, never beside the programs.
            root = (fs::temp_directory_path() / ("norva-play-bench-" + std::to_string(::getpid()))).string() + "/";
            fs::remove_all(root);
            fs::copy(std::string(NORVA_BENCH_SOURCE_DIR) + "/Samples/Showcase/", root, fs::copy_options::recursive);
            fs::remove_all(root + "Library");
            fs::create_directories(root + "Library");
            GX::Engine* engine = GX::Engine::getSingleton();
            engine->isRuntime = false;
            engine->rootPath = root;
            engine->setAssetsPath(root + "Assets/");
            engine->setLibraryPath(root + "Library/");
            engine->settingsPath = root + "Settings/";
            engine->setBuiltinResourcesPath(bin + "/BuiltinResources/");
            GX::ShaderCompiler::executableFolderOverride = bin + "/";
            GX::Application::services().initAssets();
            GX::ProjectSettings::load();
            SDL_Init(SDL_INIT_VIDEO);
            sdl = SDL_CreateWindow("Play benchmark", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 1280, 800,
                                   SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
            FreeImage_Initialise(FALSE);
            GX::Renderer::init(sdl, nullptr);
            if (!GX::Renderer::initialized)
            {
                state.SkipWithError("the renderer did not start");
                return;
            }
            window.emplace();
            window->settings->standalonePlayer = false;
            window->settings->consoleClearOnPlay = false;
            window->hooks.showProgress = [](const std::string&) {};
            window->hooks.setProgress = [](const std::string&, float) {};
            window->hooks.closeProgress = [] {};
            // The scene view's camera comes first, as in the Editor.
            window->initSceneEditing();
            window->openScene(kScene);
            // The first load compiles the shaders and fills the library: both timings start warm.
            settle();
            ready = true;
        }
        ~SampleEditor()
        {
            window.reset();
            GX::MainWindow::isPlaying = false;
            GX::Undo::clearUndo();
            GX::Engine::getSingleton()->clear();
            GX::Asset::unloadAll();
            if (GX::Renderer::initialized)
                GX::Renderer::shutdown();
            FreeImage_DeInitialise();
            if (sdl)
                SDL_DestroyWindow(sdl);
            SDL_Quit();
            fs::remove_all(root);
        }

        std::string root;
        SDL_Window* sdl = nullptr;
        std::optional<GX::MainWindow> window;
        bool ready = false;
    };

    void openSceneOfTheSample(benchmark::State& state)
    {
        SampleEditor editor(state);
        if (!editor.ready)
            return;
        for (auto _ : state)
        {
            editor.window->openScene(kScene);
            state.PauseTiming();
            settle();
            state.ResumeTiming();
        }
        GX::Engine::getSingleton()->clear();
    }

    void enterAndLeaveInEditorPlay(benchmark::State& state)
    {
        SampleEditor editor(state);
        if (!editor.ready)
            return;
        for (auto _ : state)
        {
            editor.window->runPlayMode();
            GX::MainWindow::runDeferredActions();
            state.PauseTiming();
            settle();
            state.ResumeTiming();
            editor.window->runPlayMode();
            GX::MainWindow::runDeferredActions();
            state.PauseTiming();
            settle();
            state.ResumeTiming();
        }
        if (GX::MainWindow::isPlaying)
            state.SkipWithError("play did not end");
    }

    // One openScene, one entering and one leaving of play in turn, each timed
    // by the main thread's CPU: the medians and enter+leave over openScene.
    void playAgainstOpenScene(benchmark::State& state)
    {
        SampleEditor editor(state);
        if (!editor.ready)
            return;
        std::vector<double> opens, enters, leaves, ratios;
        for (auto _ : state)
        {
            double start = threadMs();
            editor.window->openScene(kScene);
            const double open = threadMs() - start;
            settle();
            start = threadMs();
            editor.window->runPlayMode();
            GX::MainWindow::runDeferredActions();
            const double enter = threadMs() - start;
            settle();
            start = threadMs();
            editor.window->runPlayMode();
            GX::MainWindow::runDeferredActions();
            const double leave = threadMs() - start;
            settle();
            opens.push_back(open);
            enters.push_back(enter);
            leaves.push_back(leave);
            ratios.push_back((enter + leave) / std::max(open, 1e-3));
            state.SetIterationTime((open + enter + leave) * 1e-3);
        }
        if (GX::MainWindow::isPlaying)
            state.SkipWithError("play did not end");
        state.counters["openMs"] = median(opens);
        state.counters["enterMs"] = median(enters);
        state.counters["leaveMs"] = median(leaves);
        state.counters["ratio"] = median(ratios);
    }

    // Two openScene calls, the first and the second with runtime mode as the
    // argument's bits 0 and 1 say: what play's two loads cost without the rest.
    // One untimed round comes first: the first load in runtime mode makes the
    // cameras' targets from fresh driver memory (zeroed page by page), which
    // later loads take from the pool.
    void twoOpensByRuntimeMode(benchmark::State& state)
    {
        SampleEditor editor(state);
        if (!editor.ready)
            return;
        GX::Engine* engine = GX::Engine::getSingleton();
        const bool modes[] = {(state.range(0) & 1) != 0, (state.range(0) & 2) != 0};
        auto open = [&](bool runtime) {
            engine->isRuntime = runtime;
            editor.window->openScene(kScene);
        };
        for (const bool runtime : modes)
        {
            open(runtime);
            settle();
        }
        for (auto _ : state)
            for (const bool runtime : modes)
            {
                open(runtime);
                state.PauseTiming();
                settle();
                state.ResumeTiming();
            }
        engine->isRuntime = false;
    }
}

BENCHMARK(openSceneOfTheSample)->Unit(benchmark::kMillisecond)->Iterations(41);
BENCHMARK(enterAndLeaveInEditorPlay)->Unit(benchmark::kMillisecond)->Iterations(21);
BENCHMARK(playAgainstOpenScene)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(21);
BENCHMARK(twoOpensByRuntimeMode)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond)->Iterations(15);
