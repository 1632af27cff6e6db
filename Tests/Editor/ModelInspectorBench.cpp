// The model inspector over three of Debian's assimp test models: Apply (the
// records saved, the models imported again, the deferred re-init with its
// preview set-up) beside the same imports made directly (caches deleted and
// meshes unloaded, then cacheModel); and, through the real renderer on
// llvmpipe, one preview frame of 2CylinderEngine.glb in the engine's own CPU time.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include <imgui.h>

#include "Assets/Asset.h"
#include "PreviewBench.h"
#include "Core/Engine.h"
#include "GpuTestSetup.h"
#include "Import/ModelImporter.h"
#include "Inspectors/InspectorWindow.h"
#include "Inspectors/Model3DEditor.h"
#include "Renderer/Renderer.h"
#include "Settings/EditorSettings.h"
#include "Shell/MainWindow.h"
#include "Widgets/Property.h"
#include "Windows/AssetsImport.h"

namespace
{
    namespace fs = std::filesystem;
    const fs::path models = "/usr/share/assimp/models/";
    const std::vector<std::pair<std::string, std::string>> threeModels = {
        {"FBX/spider.fbx", "Models/spider.fbx"},
        {"FBX/huesitos.fbx", "Models/huesitos.fbx"},
        {"glTF2/2CylinderEngine-glTF-Binary/2CylinderEngine.glb", "Models/engine.glb"}};

    // A project folder of its own with the models, the engine's folders pointed at it while it lives.
    struct Project
    {
        Project()
        {
            fs::create_directories(root / "Assets/Models");
            fs::create_directories(root / "Library");
            GX::Engine& engine = *GX::Engine::getSingleton();
            savedAssets = engine.assetsPath;
            savedLibrary = engine.libraryPath;
            engine.assetsPath = (root / "Assets").string() + "/";
            engine.libraryPath = (root / "Library").string() + "/";
            engine.isRuntime = false;
            for (const auto& [from, to] : threeModels)
            {
                if (!fs::exists(models / from))
                    return;
                fs::copy_file(models / from, root / "Assets" / to);
                paths.push_back(to);
            }
            ready = true;
        }
        ~Project()
        {
            GX::Asset::unloadAll();
            GX::Engine& engine = *GX::Engine::getSingleton();
            engine.assetsPath = savedAssets;
            engine.libraryPath = savedLibrary;
            std::error_code error;
            fs::remove_all(root, error);
        }
        fs::path root = fs::temp_directory_path() / ("norva_model_bench_" + std::to_string(getpid()));
        std::string savedAssets, savedLibrary;
        std::vector<std::string> paths;
        bool ready = false;
    };

    // Apply over the three models, with the re-init and batch rebuild queued behind it.
    void modelApply(benchmark::State& state)
    {
        Project project;
        if (!project.ready)
            return state.SkipWithError("Assimp's test models are not installed");
        GX::MainWindow window;
        window.settings->filePath = (project.root / "Editor.settings").string();
        auto* editor = new GX::Model3DEditor();
        editor->init(project.paths);
        window.inspectorWindow->editor.reset(editor);
        for (const std::string& path : project.paths)
            GX::cacheModel(GX::Engine::getSingleton()->assetsPath, path, nullptr);
        for (auto _ : state)
        {
            auto* shown = static_cast<GX::Model3DEditor*>(window.inspectorWindow->editor.get());
            shown->onClickApply();
            GX::MainWindow::runDeferredActions();
        }
        window.inspectorWindow->editor.reset();
        GX::MainWindow::clearDeferredActions();
    }

    // The same imports without the inspector: each model's meshes dropped and imported again.
    void modelImportDirect(benchmark::State& state)
    {
        Project project;
        if (!project.ready)
            return state.SkipWithError("Assimp's test models are not installed");
        const GX::Engine& engine = *GX::Engine::getSingleton();
        for (const std::string& path : project.paths)
            GX::cacheModel(engine.assetsPath, path, nullptr);
        for (auto _ : state)
            for (const std::string& path : project.paths)
                GX::reimportModel(engine.assetsPath, engine.libraryPath, path);
    }

    // One inspector preview frame of the engine model: the calling thread's CPU time of onUpdatePreview.
    void enginePreviewFrame(benchmark::State& state)
    {
        NorvaGpuTest::useBuildTree();
        std::string error;
        SDL_Window* sdl = NorvaGpuTest::openRenderer("Model preview bench", 640, 480, error);
        if (!sdl)
            return state.SkipWithError(error.c_str());
        {
            Project project;
            if (!project.ready)
            {
                state.SkipWithError("Assimp's test models are not installed");
                NorvaGpuTest::closeRenderer(sdl);
                return;
            }
            GX::Model3DEditor editor;
            editor.init({"Models/engine.glb"});
            double seconds = 0.0;
            NorvaBench::timePreviewInWindow([&] { editor.onUpdatePreview(); }, seconds);
            for (int frame = 0; frame < 3; ++frame)
                GX::Renderer::renderFrame();
            for (auto _ : state)
            {
                GX::Renderer::renderFrame();
                state.SetIterationTime(seconds);
            }
            state.counters["indices"] = double(editor.drawnIndexCount());
            GX::Renderer::setUICallback({});
        }
        NorvaGpuTest::closeRenderer(sdl);
    }
}

BENCHMARK(modelApply)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(modelImportDirect)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(enginePreviewFrame)->Unit(benchmark::kMicrosecond)->UseManualTime();
