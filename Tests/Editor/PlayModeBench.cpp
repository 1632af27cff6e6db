// In-editor play on the Showcase sample (needs a display: run under
// xvfb-run): one entering and leaving of play against one openScene of the
// same scene, each through the main window on the OpenGL renderer. A frame
// (not timed) follows each step, as in the Editor: the renderer frees the GPU
// memory released by the step there.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include <FreeImage.h>
#include <SDL.h>

#include "Application/EngineServices.h"
#include "Assets/Asset.h"
#include "Assets/ShaderCompiler.h"
#include "Core/Engine.h"
#include "Core/ProjectSettings.h"
#include "Renderer/Renderer.h"
#include "Settings/EditorSettings.h"
#include "Shell/MainWindow.h"
#include "Widgets/Undo.h"

namespace fs = std::filesystem;

namespace
{
    constexpr const char* kScene = "Scenes/Showcase.scene";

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
            const std::string bin = NORVA_BENCH_BIN_DIR;
            root = bin + "/play-bench/";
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
            window->openScene(kScene);
            // The first load compiles the shaders and fills the library: both timings start warm.
            GX::Renderer::renderFrame();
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
            GX::Renderer::renderFrame();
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
            GX::Renderer::renderFrame();
            state.ResumeTiming();
            editor.window->runPlayMode();
            GX::MainWindow::runDeferredActions();
            state.PauseTiming();
            GX::Renderer::renderFrame();
            state.ResumeTiming();
        }
        if (GX::MainWindow::isPlaying)
            state.SkipWithError("play did not end");
    }

    // Two openScene calls, the first and the second with runtime mode as the
    // argument's bits 0 and 1 say: what play's two loads cost without the rest.
    void twoOpensByRuntimeMode(benchmark::State& state)
    {
        SampleEditor editor(state);
        if (!editor.ready)
            return;
        GX::Engine* engine = GX::Engine::getSingleton();
        for (auto _ : state)
            for (const bool runtime : {(state.range(0) & 1) != 0, (state.range(0) & 2) != 0})
            {
                engine->isRuntime = runtime;
                editor.window->openScene(kScene);
                state.PauseTiming();
                GX::Renderer::renderFrame();
                state.ResumeTiming();
            }
        engine->isRuntime = false;
    }
}

BENCHMARK(openSceneOfTheSample)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(enterAndLeaveInEditorPlay)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(twoOpensByRuntimeMode)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond)->MinTime(1.0);
