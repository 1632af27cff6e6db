// Load time of a scene of N game objects, each with a mesh renderer of the
// built-in cube and a point light without shadows on every hundredth, saved
// through the engine, flat (every object at the root) or under one parent:
// the record read alone, load and instance, clear, and a copy of the file's
// bytes. "read/memcpy" is the bandwidth of the record read over that of the
// copy; "ms/1k" is the load time per thousand objects; LoadGrowth compares the
// loads of 100 000 and 10 000 objects side by side, ShapeSideBySide the loads
// and clears of one parent against flat. FirstLoad, run alone in a fresh
// process (--benchmark_filter=^FirstLoad$), times that process's first load of
// the one-parent scene (written by a child process beforehand) against its
// later ones. With NORVA_BENCH_GL=1 the renderer layer runs on OpenGL instead
// of recording.
#include "Application/EngineServices.h"
#include "Assets/Material.h"
#include "Import/PrimitiveMeshes.h"
#include "Components/Transform.h"
#include "Core/Debug.h"
#include "Core/Engine.h"
#include "Core/GameObject.h"
#include "Core/IO.h"
#include "Renderer/Light.h"
#include "Renderer/MeshRenderer.h"
#include "Renderer/RendererSceneService.h"
#include "Serialization/BinarySerializer.h"
#include "Serialization/Records.h"
#include "Serialization/Scene.h"
#include "../Support/BenchTiming.h"
#include "PlayerStartup.h"

#include <benchmark/benchmark.h>
#include <gfx/gfx.h>
#include <platform/System.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace
{
    namespace fs = std::filesystem;

    // Whether NORVA_BENCH_GL=1 asks for the OpenGL back end (needs a display),
    // where loaded meshes make their GPU buffers.
    bool openGL()
    {
        const char* value = std::getenv("NORVA_BENCH_GL");
        return value && std::strcmp(value, "1") == 0;
    }

    // Every object at the root, or every object but one under that one.
    enum class Shape
    {
        Flat = 0,
        OneParent = 1,
    };

    const char* shapeName(Shape shape) { return shape == Shape::Flat ? "flat" : "one parent"; }

    // The scratch project's folder: one per process, shared with the child that writes FirstLoad's scene.
    const std::string& projectRoot()
    {
        static const std::string root =
            (fs::temp_directory_path() / ("norva-scene-bench-" + std::to_string(::getpid()))).string() + "/";
        return root;
    }

    // The scene file of `count` cubes in `shape`, relative to the assets folder.
    std::string scenePath(int count, Shape shape)
    {
        return std::string("Scenes/") + (shape == Shape::Flat ? "Objects" : "Children") + std::to_string(count) +
               ".scene";
    }

    // Set by FirstLoad: the project folder holds the scene a child process wrote.
    bool reuseFolder = false;

    // A scratch project on the recording renderer (or OpenGL, see openGL), the real asset seams.
    struct Project
    {
        Project()
        {
            gfx::Init init;
            init.type = openGL() ? gfx::RendererType::OpenGL : gfx::RendererType::Noop;
            if (!gfx::init(init))
                std::fprintf(stderr, "the renderer layer did not start\n");
            GX::Debug::clearListeners();
            root = projectRoot();
            if (!reuseFolder)
                fs::remove_all(root);
            fs::create_directories(root + "Assets/Scenes");
            fs::create_directories(root + "Library");
            GX::Engine& engine = *GX::Engine::getSingleton();
            engine.isRuntime = false;
            engine.assetsPath = root + "Assets/";
            engine.libraryPath = root + "Library/";
            engine.builtinResourcesPath = std::string(NORVA_BENCH_SOURCE_DIR) + "/BuiltinResources/";
            GX::Material::compileShader = [](GX::Shader*, const std::string&) {};
            GX::Application::services().initAssets();
            GX::installRendererSceneService();
        }
        ~Project()
        {
            std::error_code ec;
            fs::remove_all(root, ec);
        }

        // The scene of `count` cubes in `shape`, written once (or found written).
        std::string scene(int count, Shape shape = Shape::Flat)
        {
            GX::Engine& engine = *GX::Engine::getSingleton();
            const std::string path = scenePath(count, shape);
            if (fs::exists(engine.assetsPath + path))
                return path;
            GX::Scene::clear();
            GX::Mesh* cube = GX::loadPrimitiveMesh(engine.builtinResourcesPath, "Primitives/Cube.fbx");
            GX::Transform* parent = nullptr;
            if (shape == Shape::OneParent)
            {
                GX::GameObject* environment = engine.createGameObject();
                environment->setName("Environment");
                parent = environment->getTransform();
            }
            for (int i = 0; i < count; ++i)
            {
                GX::GameObject* object = engine.createGameObject();
                object->setName("Cube " + std::to_string(i));
                object->getTransform()->setPosition(glm::vec3(float(i % 100), 0.0f, float(i / 100)));
                if (parent)
                    object->getTransform()->setParent(parent);
                auto* renderer = new GX::MeshRenderer();
                renderer->setMesh(cube, true);
                object->addComponent(renderer);
                if (i % 100 == 0)
                {
                    auto* light = new GX::Light();
                    light->setType(GX::LightType::Point);
                    light->castShadows = false;
                    object->addComponent(light);
                }
            }
            GX::Scene::save(engine.assetsPath, path);
            GX::Scene::clear();
            return path;
        }

        std::string root;
    };

    Project& project()
    {
        static Project p;
        return p;
    }

    std::string fileBytes(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    // Page faults of this process so far (minor and major).
    double pageFaults()
    {
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        return double(usage.ru_minflt + usage.ru_majflt);
    }

    using NorvaBench::median;
    using NorvaBench::threadCpuSeconds;

    double seconds(std::chrono::steady_clock::time_point start)
    {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }

    // The bytes of the scene file read into its records as the loader reads
    // them: settings decoded, objects checked (decoded as they are made).
    void RecordRead(benchmark::State& state)
    {
        Project& p = project();
        const std::string path = GX::Engine::getSingleton()->assetsPath + p.scene(int(state.range(0)));
        const std::string bytes = fileBytes(path);
        const auto shared = std::make_shared<const std::vector<unsigned char>>(bytes.begin(), bytes.end());
        std::string copy(bytes.size(), '\0');
        double readTime = 0, copyTime = 0;
        for (auto _ : state)
        {
            // Interleaved: one copy of the bytes, one record read of them.
            auto start = std::chrono::steady_clock::now();
            std::memcpy(copy.data(), shared->data(), shared->size());
            benchmark::DoNotOptimize(copy.data());
            benchmark::ClobberMemory();
            copyTime += seconds(start);

            GX::SScene scene;
            start = std::chrono::steady_clock::now();
            GX::BinarySerializer::fromBytes(shared, scene, "Scene");
            readTime += seconds(start);
            benchmark::DoNotOptimize(scene.objectCount());
        }
        const double n = double(state.iterations());
        state.counters["read_ms"] = readTime / n * 1e3;
        state.counters["memcpy_ms"] = copyTime / n * 1e3;
        state.counters["read/memcpy"] = copyTime / readTime;
        state.counters["MB"] = double(bytes.size()) / 1e6;
        state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
    }

    // The bytes of the scene file decoded whole into records (every object
    // built at once, as prefabs and copies read them).
    void DecodedRecordRead(benchmark::State& state)
    {
        Project& p = project();
        const std::string path = GX::Engine::getSingleton()->assetsPath + p.scene(int(state.range(0)));
        const std::string bytes = fileBytes(path);
        for (auto _ : state)
        {
            GX::SScene scene;
            GX::BinarySerializer::fromBytes(bytes, scene, "Scene");
            benchmark::DoNotOptimize(scene.gameObjects.data());
        }
    }

    // The file loaded and instanced (starting from an empty scene), then cleared.
    void LoadAndClear(benchmark::State& state)
    {
        Project& p = project();
        const int count = int(state.range(0));
        const Shape shape = Shape(state.range(1));
        const std::string path = p.scene(count, shape);
        const size_t objects = size_t(count) + (shape == Shape::OneParent ? 1 : 0);
        GX::Engine& engine = *GX::Engine::getSingleton();
        double loadTime = 0, clearTime = 0, faults = 0;
        for (auto _ : state)
        {
            const double faultsBefore = pageFaults();
            auto start = std::chrono::steady_clock::now();
            GX::Scene::load(engine.assetsPath, path);
            loadTime += seconds(start);
            faults += pageFaults() - faultsBefore;
            if (engine.getGameObjects().size() != objects)
            {
                state.SkipWithError("the scene did not load whole");
                break;
            }
            start = std::chrono::steady_clock::now();
            GX::Scene::clear();
            clearTime += seconds(start);
        }
        const double n = double(state.iterations());
        state.counters["load_ms"] = loadTime / n * 1e3;
        state.counters["clear_ms"] = clearTime / n * 1e3;
        state.counters["ms/1k"] = loadTime / n * 1e3 / (count / 1000.0);
        state.counters["faults/load"] = faults / n;
        state.SetLabel(std::string(shapeName(shape)) + ", " +
                       (gfx::getRendererType() == gfx::RendererType::OpenGL ? "OpenGL" : "no-op renderer"));
    }

    // The thread's CPU time of loading `path` (the clear before it untimed),
    // in ms; negative when the scene did not hold `objects` objects.
    double timedLoad(const std::string& path, size_t objects)
    {
        GX::Engine& engine = *GX::Engine::getSingleton();
        GX::Scene::clear();
        const double start = threadCpuSeconds();
        GX::Scene::load(engine.assetsPath, path);
        const double ms = (threadCpuSeconds() - start) * 1e3;
        return engine.getGameObjects().size() == objects ? ms : -1.0;
    }

    // The thread's CPU time of clearing the scene, in ms.
    double timedClear()
    {
        const double start = threadCpuSeconds();
        GX::Scene::clear();
        return (threadCpuSeconds() - start) * 1e3;
    }

    size_t objectCount(int count, Shape shape) { return size_t(count) + (shape == Shape::OneParent ? 1 : 0); }

    // Loads of 100 000 and of 10 000 objects in one warm process: each round
    // loads the small scene five times, the large one, the small one five
    // times again; "100k/10k" is the median over rounds of the large load
    // over the median small load of its round (thread CPU time).
    void LoadGrowth(benchmark::State& state)
    {
        Project& p = project();
        const Shape shape = Shape(state.range(0));
        const std::string small = p.scene(10000, shape);
        const std::string large = p.scene(100000, shape);
        const size_t smallCount = objectCount(10000, shape), largeCount = objectCount(100000, shape);
        std::vector<double> smallLoads, largeLoads, ratios;
        // One of each first, so both start warm.
        timedLoad(large, largeCount);
        timedLoad(small, smallCount);
        for (auto _ : state)
        {
            std::vector<double> round;
            double largeMs = 0;
            for (int i = 0; i < 11; ++i)
            {
                const double ms = i == 5 ? timedLoad(large, largeCount) : timedLoad(small, smallCount);
                if (ms < 0)
                {
                    state.SkipWithError("the scene did not load whole");
                    return;
                }
                (i == 5 ? largeMs : round.emplace_back()) = ms;
            }
            smallLoads.insert(smallLoads.end(), round.begin(), round.end());
            largeLoads.push_back(largeMs);
            ratios.push_back(largeMs / median(round));
        }
        GX::Scene::clear();
        state.counters["load10k_ms"] = median(smallLoads);
        state.counters["load100k_ms"] = median(largeLoads);
        state.counters["ms/1k_10k"] = median(smallLoads) / 10;
        state.counters["ms/1k_100k"] = median(largeLoads) / 100;
        state.counters["100k/10k"] = median(ratios);
        state.counters["100k/10k_max"] = *std::max_element(ratios.begin(), ratios.end());
        state.SetLabel(shapeName(shape));
    }

    // The same cubes flat and under one parent, loaded and cleared in turn in one
    // warm process (the order swapped every round); "load_ratio" and "clear_ratio"
    // are the medians over rounds of one parent over flat (thread CPU time).
    void ShapeSideBySide(benchmark::State& state)
    {
        Project& p = project();
        const int count = int(state.range(0));
        const std::string flat = p.scene(count, Shape::Flat);
        const std::string parent = p.scene(count, Shape::OneParent);
        std::vector<double> flatLoads, parentLoads, flatClears, parentClears, loadRatios, clearRatios;
        // One of each first, so both start warm.
        timedLoad(flat, objectCount(count, Shape::Flat));
        timedLoad(parent, objectCount(count, Shape::OneParent));
        bool parentFirst = false;
        for (auto _ : state)
        {
            double load[2] = {0, 0}, clear[2] = {0, 0};
            for (int k = 0; k < 2; ++k)
            {
                const bool one = (k == 0) == parentFirst;
                const Shape shape = one ? Shape::OneParent : Shape::Flat;
                load[one] = timedLoad(one ? parent : flat, objectCount(count, shape));
                if (load[one] < 0)
                {
                    state.SkipWithError("the scene did not load whole");
                    return;
                }
                clear[one] = timedClear();
            }
            parentFirst = !parentFirst;
            flatLoads.push_back(load[0]);
            parentLoads.push_back(load[1]);
            flatClears.push_back(clear[0]);
            parentClears.push_back(clear[1]);
            loadRatios.push_back(load[1] / load[0]);
            clearRatios.push_back(clear[1] / clear[0]);
        }
        state.counters["flat_load_ms"] = median(flatLoads);
        state.counters["parent_load_ms"] = median(parentLoads);
        state.counters["load_ratio"] = median(loadRatios);
        state.counters["flat_clear_ms"] = median(flatClears);
        state.counters["parent_clear_ms"] = median(parentClears);
        state.counters["clear_ratio"] = median(clearRatios);
    }

    // Any scene load of this process before FirstLoad's own makes it warm.
    bool processLoaded()
    {
        GX::Engine& engine = *GX::Engine::getSingleton();
        return !GX::Scene::loadedScene.empty() || !engine.getGameObjects().empty() || fs::exists(projectRoot());
    }

    // The first load of the 10 000 cubes under one parent in a fresh process
    // (run alone: --benchmark_filter=^FirstLoad$), then warm loads of the same
    // file: "first_ms", "warm_ms" (median), their ratio and page faults (wall
    // clock, as a player's first scene takes it). The scene is written by a
    // child process, so this process has made no object before its first load.
    void FirstLoad(benchmark::State& state)
    {
        constexpr int count = 10000;
        if (processLoaded())
        {
            state.SkipWithError("FirstLoad needs a fresh process: run it alone");
            for (auto _ : state)
            {
            }
            return;
        }
        const pid_t child = ::fork();
        if (child == 0)
        {
            project().scene(count, Shape::OneParent);
            std::fflush(nullptr);
            ::_exit(0);
        }
        int status = 0;
        if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        {
            state.SkipWithError("the child process did not write the scene");
            for (auto _ : state)
            {
            }
            return;
        }
        // Memory kept and readied as the Player's start does (NORVA_BENCH_PLAIN_HEAP=1: as the C library
        // starts it); the heap is readied once the renderer layer and the services have started.
        const char* plainHeap = std::getenv("NORVA_BENCH_PLAIN_HEAP");
        const bool asPlayer = !plainHeap || std::strcmp(plainHeap, "1") != 0;
        if (asPlayer)
            platform::keepFreedMemory();
        reuseFolder = true;
        Project& p = project();
        if (asPlayer)
            platform::readyHeap(GX::PlayerStartup::firstSceneHeap(
                GX::IO::dataFileSize(GX::Engine::getSingleton()->assetsPath, scenePath(count, Shape::OneParent))));
        const std::string path = scenePath(count, Shape::OneParent);
        GX::Engine& engine = *GX::Engine::getSingleton();
        const size_t objects = objectCount(count, Shape::OneParent);
        double first = 0, firstFaults = 0;
        std::vector<double> warm, warmFaults;
        for (auto _ : state)
        {
            double faults = pageFaults();
            auto start = std::chrono::steady_clock::now();
            GX::Scene::load(engine.assetsPath, path);
            first = seconds(start) * 1e3;
            firstFaults = pageFaults() - faults;
            if (engine.getGameObjects().size() != objects)
            {
                state.SkipWithError("the scene did not load whole");
                break;
            }
            state.PauseTiming();
            for (int i = 0; i < 9; ++i)
            {
                GX::Scene::clear();
                faults = pageFaults();
                start = std::chrono::steady_clock::now();
                GX::Scene::load(engine.assetsPath, path);
                warm.push_back(seconds(start) * 1e3);
                warmFaults.push_back(pageFaults() - faults);
            }
            GX::Scene::clear();
            state.ResumeTiming();
        }
        (void)p;
        state.counters["first_ms"] = first;
        state.counters["warm_ms"] = median(warm);
        state.counters["first/warm"] = first / median(warm);
        state.counters["first_faults"] = firstFaults;
        state.counters["warm_faults"] = median(warmFaults);
    }
}

BENCHMARK(RecordRead)->Arg(10000)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(DecodedRecordRead)->Arg(10000)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(LoadAndClear)
    ->ArgsProduct({{10000, 100000}, {int(Shape::Flat), int(Shape::OneParent)}})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);
BENCHMARK(LoadGrowth)->Arg(int(Shape::Flat))->Arg(int(Shape::OneParent))->Unit(benchmark::kMillisecond)->Iterations(9);
BENCHMARK(ShapeSideBySide)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(15);
BENCHMARK(FirstLoad)->Unit(benchmark::kMillisecond)->Iterations(1);
