// Load time of a scene of N game objects, each with a mesh renderer of the
// built-in cube and a point light on every hundredth, saved through the
// engine: the record read alone, load and instance, clear, and a copy of the
// file's bytes. "read/memcpy" is the bandwidth of the record read over that
// of the copy; "ms/1k" is the load time per thousand objects; LoadGrowth
// compares the loads of 100 000 and 10 000 objects side by side. With
// NORVA_BENCH_GL=1 the renderer layer runs on OpenGL instead of recording.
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

#include <benchmark/benchmark.h>
#include <gfx/gfx.h>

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
            root = (fs::temp_directory_path() / ("norva-scene-bench-" + std::to_string(::getpid()))).string() + "/";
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

        // The scene of `count` objects, written once per count.
        const std::string& scene(int count)
        {
            auto it = scenes.find(count);
            if (it != scenes.end())
                return it->second;
            GX::Engine& engine = *GX::Engine::getSingleton();
            GX::Scene::clear();
            GX::Mesh* cube = GX::loadPrimitiveMesh(engine.builtinResourcesPath, "Primitives/Cube.fbx");
            for (int i = 0; i < count; ++i)
            {
                GX::GameObject* object = engine.createGameObject();
                object->setName("Cube " + std::to_string(i));
                object->getTransform()->setPosition(glm::vec3(float(i % 100), 0.0f, float(i / 100)));
                auto* renderer = new GX::MeshRenderer();
                renderer->setMesh(cube, true);
                object->addComponent(renderer);
                if (i % 100 == 0)
                {
                    auto* light = new GX::Light();
                    light->setType(1);
                    object->addComponent(light);
                }
            }
            const std::string path = "Scenes/Objects" + std::to_string(count) + ".scene";
            GX::Scene::save(engine.assetsPath, path);
            GX::Scene::clear();
            return scenes[count] = path;
        }

        std::string root;
        std::map<int, std::string> scenes;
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
        const std::string& path = p.scene(count);
        GX::Engine& engine = *GX::Engine::getSingleton();
        double loadTime = 0, clearTime = 0, faults = 0;
        for (auto _ : state)
        {
            const double faultsBefore = pageFaults();
            auto start = std::chrono::steady_clock::now();
            GX::Scene::load(engine.assetsPath, path);
            loadTime += seconds(start);
            faults += pageFaults() - faultsBefore;
            if (engine.getGameObjects().size() != size_t(count))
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
        state.SetLabel(gfx::getRendererType() == gfx::RendererType::OpenGL ? "OpenGL" : "no-op renderer");
    }

    // The thread's CPU time of loading `path` (the clear before it untimed),
    // in ms; negative when the scene did not load whole.
    double timedLoad(const std::string& path, int count)
    {
        GX::Engine& engine = *GX::Engine::getSingleton();
        GX::Scene::clear();
        const double start = threadCpuSeconds();
        GX::Scene::load(engine.assetsPath, path);
        const double ms = (threadCpuSeconds() - start) * 1e3;
        return engine.getGameObjects().size() == size_t(count) ? ms : -1.0;
    }

    // Loads of 100 000 and of 10 000 objects in one warm process: each round
    // loads the small scene five times, the large one, the small one five
    // times again; "100k/10k" is the median over rounds of the large load
    // over the median small load of its round (thread CPU time).
    void LoadGrowth(benchmark::State& state)
    {
        Project& p = project();
        const std::string& small = p.scene(10000);
        const std::string& large = p.scene(100000);
        std::vector<double> smallLoads, largeLoads, ratios;
        // One of each first, so both start warm.
        timedLoad(large, 100000);
        timedLoad(small, 10000);
        for (auto _ : state)
        {
            std::vector<double> round;
            double largeMs = 0;
            for (int i = 0; i < 11; ++i)
            {
                const double ms = i == 5 ? timedLoad(large, 100000) : timedLoad(small, 10000);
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
    }
}

BENCHMARK(RecordRead)->Arg(10000)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(DecodedRecordRead)->Arg(10000)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(LoadAndClear)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(LoadGrowth)->Unit(benchmark::kMillisecond)->Iterations(9);
