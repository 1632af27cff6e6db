// Import time of two of Debian's Assimp test models (a binary glTF engine and
// a zipped Collada human) against Assimp's own read of the same file: "ratio"
// is the engine's time over Assimp's (conversion, materials and cache writing
// on top of the read).
#include "Assets/Asset.h"
#include "Assets/Material.h"
#include "Core/Debug.h"
#include "Core/Engine.h"
#include "Import/ModelImporter.h"
#include "Serialization/SProject.h"

#include <assimp/Importer.hpp>
#include <assimp/scene.h>
#include <benchmark/benchmark.h>
#include <gfx/gfx.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

namespace
{
    namespace fs = std::filesystem;

    // A test model and the name of its copy in the project.
    struct Model
    {
        const char* source;
        const char* name;
    };
    const Model engineModel{"/usr/share/assimp/models/glTF2/2CylinderEngine-glTF-Binary/2CylinderEngine.glb",
                            "Models/Engine.glb"};
    const Model humanModel{"/usr/share/assimp/models/Collada/human.zae", "Models/human.zae"};

    // A scratch project holding a copy of the model, on the recording renderer.
    struct Project
    {
        Project()
        {
            gfx::Init init;
            init.type = gfx::RendererType::Noop;
            gfx::init(init);
            root = (fs::temp_directory_path() / ("norva-import-bench-" + std::to_string(::getpid()))).string() + "/";
            fs::remove_all(root);
            fs::create_directories(root + "Assets/Models");
            fs::create_directories(root + "Library");
            GX::Engine& engine = *GX::Engine::getSingleton();
            engine.assetsPath = root + "Assets/";
            engine.libraryPath = root + "Library/";
            const char* source = std::getenv("NORVA_SOURCE_DIR");
            engine.builtinResourcesPath = std::string(source ? source : ".") + "/BuiltinResources/";
            engine.isRuntime = false;
            GX::Material::compileShader = [](GX::Shader*, const std::string&) {};
            GX::Debug::clearListeners();
            for (const Model& model : {engineModel, humanModel})
                if (fs::exists(model.source))
                    fs::copy_file(model.source, engine.assetsPath + model.name);
        }
        // The asset cache may be gone by the time statics are destroyed: each
        // benchmark empties it itself.
        ~Project()
        {
            std::error_code ec;
            fs::remove_all(root, ec);
        }

        // Forget every cache and material so that the next import converts all.
        void reset()
        {
            GX::Asset::unloadAll();
            std::error_code ec;
            fs::remove_all(root + "Library/Models", ec);
            fs::remove_all(root + "Assets/Models/Materials", ec);
        }

        // Whether the model was copied into the project.
        bool has(const Model& model) const { return fs::exists(root + "Assets/" + model.name); }

        std::string root;
    };

    Project& project()
    {
        static Project p;
        return p;
    }

    double assimpSeconds(const Model& model)
    {
        const auto start = std::chrono::steady_clock::now();
        Assimp::Importer importer;
        const aiScene* scene = importer.ReadFile(GX::Engine::getSingleton()->assetsPath + model.name,
                                                 GX::modelImportFlags(GX::SModel3DMeta()));
        benchmark::DoNotOptimize(scene);
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }

    void BM_AssimpRead(benchmark::State& state, const Model& model)
    {
        if (!project().has(model))
            return state.SkipWithError("Assimp's test models are not installed");
        for (auto _ : state)
            assimpSeconds(model);
    }

    // A first import: every node converted, materials made, caches written.
    void BM_EngineImportCold(benchmark::State& state, const Model& model)
    {
        Project& p = project();
        if (!p.has(model))
            return state.SkipWithError("Assimp's test models are not installed");
        double engine = 0.0, assimp = 0.0;
        for (auto _ : state)
        {
            state.PauseTiming();
            p.reset();
            assimp += assimpSeconds(model);
            state.ResumeTiming();
            const auto start = std::chrono::steady_clock::now();
            GX::cacheModel(GX::Engine::getSingleton()->assetsPath, model.name, nullptr);
            engine += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        }
        state.counters["ratio"] = assimp > 0.0 ? engine / assimp : 0.0;
        GX::Asset::unloadAll();
    }

    // A re-import with every cache in place: one read plus cache reads.
    void BM_EngineImportWarm(benchmark::State& state, const Model& model)
    {
        Project& p = project();
        if (!p.has(model))
            return state.SkipWithError("Assimp's test models are not installed");
        p.reset();
        GX::cacheModel(GX::Engine::getSingleton()->assetsPath, model.name, nullptr);
        double engine = 0.0, assimp = 0.0;
        for (auto _ : state)
        {
            state.PauseTiming();
            GX::Asset::unloadAll();
            assimp += assimpSeconds(model);
            state.ResumeTiming();
            const auto start = std::chrono::steady_clock::now();
            GX::cacheModel(GX::Engine::getSingleton()->assetsPath, model.name, nullptr);
            engine += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        }
        state.counters["ratio"] = assimp > 0.0 ? engine / assimp : 0.0;
        GX::Asset::unloadAll();
    }
}

BENCHMARK_CAPTURE(BM_AssimpRead, engine, engineModel)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_EngineImportCold, engine, engineModel)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_EngineImportWarm, engine, engineModel)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_AssimpRead, human, humanModel)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_EngineImportCold, human, humanModel)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_EngineImportWarm, human, humanModel)->Unit(benchmark::kMillisecond);
