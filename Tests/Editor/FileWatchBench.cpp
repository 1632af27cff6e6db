// Files changed by another program while the Editor is away. RenameSaveToReload:
// a loaded material saved through a temporary file and a rename (as editors
// save) below an Assets folder of 2 000 watched folders, from the rename to the
// end of the main window's restore (what the focus event runs: the asset
// browser's rescan, then the reload of what changed);
// median and p99 of 100 saves. RegenerateSolution: the C# project files for
// 1 000 scripts in 100 folders, as the asset browser's rescan asks for them
// (the compile it may ask for is not run).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "Assets/Material.h"
#include "Build/SolutionWorker.h"
#include "MainWindowScratch.h"
#include "Windows/AssetsWindow.h"
#include "Windows/FileSystemWatcher.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace
{
    struct Scratch : TestSupport::MainWindowScratch
    {
        Scratch(const std::string& prefix) { openWindow(prefix, true); }
        ~Scratch() { closeWindow(); }
        using MainWindowScratch::assets;
        using MainWindowScratch::root;
        using MainWindowScratch::window;
    };

    std::string readAll(const fs::path& file)
    {
        std::ifstream in(file, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

    bool queued(const std::string& path)
    {
        std::lock_guard<std::mutex> lock(GX::FileSystemWatcher::changedFilesMutex);
        const auto& files = GX::FileSystemWatcher::changedFiles;
        return std::find(files.begin(), files.end(), path) != files.end();
    }

    void RenameSaveToReload(benchmark::State& state)
    {
        Scratch scratch("norva_watch_bench_");
        for (int i = 0; i < 2000; ++i)
            fs::create_directories(fs::path(scratch.assets) / ("Level" + std::to_string(i / 100)) / ("Area" + std::to_string(i)));
        fs::create_directories(fs::path(scratch.assets) / "Materials");
        GX::Material* material = GX::Material::create(scratch.assets, "Materials/Rock.material");
        if (material)
        {
            material->load();
            material->save();
            GX::Asset::setLoadedAsset(scratch.assets, "Materials/Rock.material", material);
        }
        if (!material || !fs::exists(fs::path(scratch.assets) / "Materials" / "Rock.material"))
        {
            state.SkipWithError("the material cannot be made");
            return;
        }
        const fs::path file = fs::path(scratch.assets) / "Materials" / "Rock.material";
        const std::string bytes = readAll(file);
        GX::FileSystemWatcher watcher;
        watcher.start(scratch.assets);
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        scratch.window->skipNextRestore = false;
        // The restore rescans the asset browser's tree too, as in the Editor.
        GX::MainWindow* window = &*scratch.window;
        window->hooks.reloadAssetFiles = [window] { window->assetsPanel->reloadFiles(); };
        window->assetsPanel->reloadFiles();
        GX::FileSystemWatcher::takeChangedFiles();

        std::vector<double> samples;
        for (auto _ : state)
        {
            const fs::path temporary = file.string() + ".tmp";
            std::ofstream(temporary, std::ios::binary | std::ios::trunc) << bytes;
            const auto start = Clock::now();
            fs::rename(temporary, file);
            // The watcher's thread takes it in; the focus event then finds it queued.
            while (!queued("Materials/Rock.material"))
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            scratch.window->onRestore();
            const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
            state.SetIterationTime(seconds);
            samples.push_back(seconds * 1000.0);
        }
        watcher.stop();
        std::sort(samples.begin(), samples.end());
        if (!samples.empty())
        {
            state.counters["median_ms"] = samples[samples.size() / 2];
            state.counters["p99_ms"] = samples[std::min(samples.size() - 1, samples.size() * 99 / 100)];
        }
        if (GX::Material::load(scratch.assets, "Materials/Rock.material") != material)
            state.SkipWithError("the material was not reloaded in place");
    }

    void RegenerateSolution(benchmark::State& state)
    {
        Scratch scratch("norva_solution_bench_");
        GX::Engine::getSingleton()->projectName = "Bench Game";
        std::vector<std::string> paths;
        for (int i = 0; i < 1000; ++i)
        {
            const std::string path = "Scripts/Folder" + std::to_string(i / 10) + "/Script" + std::to_string(i) + ".cs";
            fs::create_directories((fs::path(scratch.assets) / path).parent_path());
            std::ofstream(fs::path(scratch.assets) / path) << "class Script" << i << " {}\n";
            paths.push_back(path);
        }
        for (auto _ : state)
            GX::SolutionWorker::regenerateForAssets(paths);
        const std::string project = readAll(scratch.root / "Bench Game.csproj");
        if (std::count(project.begin(), project.end(), '\n') < 1000)
            state.SkipWithError("the project file does not list the scripts");
    }
}

BENCHMARK(RenameSaveToReload)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(100);
BENCHMARK(RegenerateSolution)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
