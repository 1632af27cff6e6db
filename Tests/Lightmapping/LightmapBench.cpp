// Shadow rays of the baker against the ray-tracing library's own occlusion
// test on the same scene and rays (Wuson and a million-triangle field), and
// the cost of a progress checkpoint with nothing due.
#include <benchmark/benchmark.h>

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <filesystem>
#include <limits>
#include <memory>
#include <random>
#include <vector>

#include "Assets/Mesh.h"
#include "Lightmapping/BakeProgress.h"
#include "Lightmapping/BakeShadowBvh.h"
#include "Lightmapping/LightmapBaker.h"
#include "ShowcaseScene.h"

namespace
{
    struct Ray
    {
        glm::dvec3 origin, direction;
        double tmax;
    };

    struct Scene
    {
        GX::BakeShadowBvh bvh;
        std::vector<Ray> rays;
    };

    void addMesh(GX::BakeShadowBvh& bvh, const std::vector<glm::vec3>& points, const std::vector<std::uint32_t>& indices)
    {
        std::vector<GX::MeshVertex> v(points.size());
        for (std::size_t i = 0; i < points.size(); ++i)
            v[i].position = points[i];
        GX::LightmapBaker::addShadowTriangles(bvh, nullptr, v.data(), v.size(), indices.data(), indices.size(),
                                              glm::mat4(1.0f));
    }

    void makeRays(Scene& s, std::size_t count)
    {
        glm::dvec3 lo(std::numeric_limits<double>::infinity()), hi(-std::numeric_limits<double>::infinity());
        for (const auto& t : s.bvh.getTriangles())
        {
            lo = glm::min(lo, t.boundsMin);
            hi = glm::max(hi, t.boundsMax);
        }
        std::mt19937 rng(3);
        std::uniform_real_distribution<double> unit(0.0, 1.0);
        auto point = [&] { return lo + (hi - lo) * glm::dvec3(unit(rng), unit(rng), unit(rng)); };
        for (std::size_t i = 0; i < count; ++i)
        {
            const glm::dvec3 a = point(), b = point();
            const double length = glm::length(b - a);
            s.rays.push_back({a, (b - a) / length, length});
        }
    }

    Scene* wuson()
    {
        // Made once, safely from the first of several threads.
        static Scene* made = [] {
            auto* scene = new Scene();
            Assimp::Importer importer;
            const aiScene* file = importer.ReadFile("/usr/share/assimp/models/PLY/Wuson.ply",
                                                    aiProcess_Triangulate | aiProcess_JoinIdenticalVertices);
            if (!file)
                return static_cast<Scene*>(nullptr);
            for (unsigned m = 0; m < file->mNumMeshes; ++m)
            {
                const aiMesh* mesh = file->mMeshes[m];
                std::vector<glm::vec3> points;
                for (unsigned i = 0; i < mesh->mNumVertices; ++i)
                    points.emplace_back(mesh->mVertices[i].x, mesh->mVertices[i].y, mesh->mVertices[i].z);
                std::vector<std::uint32_t> indices;
                for (unsigned f = 0; f < mesh->mNumFaces; ++f)
                    if (mesh->mFaces[f].mNumIndices == 3)
                        indices.insert(indices.end(), mesh->mFaces[f].mIndices, mesh->mFaces[f].mIndices + 3);
                addMesh(scene->bvh, points, indices);
            }
            scene->bvh.build({});
            makeRays(*scene, 1 << 16);
            return scene;
        }();
        return made;
    }

    // A wavy field of 1 000 000 triangles (708 x 708 quads).
    Scene* million()
    {
        static Scene* made = [] {
            auto* scene = new Scene();
            const int side = 708;
            std::vector<glm::vec3> points;
            for (int z = 0; z <= side; ++z)
                for (int x = 0; x <= side; ++x)
                    points.emplace_back(float(x) * 0.1f, 2.0f * std::sin(float(x) * 0.05f) * std::cos(float(z) * 0.07f),
                                        float(z) * 0.1f);
            std::vector<std::uint32_t> indices;
            for (int z = 0; z < side; ++z)
                for (int x = 0; x < side; ++x)
                {
                    const std::uint32_t a = std::uint32_t(z * (side + 1) + x), b = a + 1, c = a + std::uint32_t(side + 1),
                                        d = c + 1;
                    indices.insert(indices.end(), {a, c, b, b, c, d});
                }
            addMesh(scene->bvh, points, indices);
            scene->bvh.build({});
            makeRays(*scene, 1 << 16);
            return scene;
        }();
        return made;
    }

    void shadowRays(benchmark::State& state, Scene* (*make)(), bool raw)
    {
        Scene* scene = make();
        if (!scene)
        {
            state.SkipWithError("scene missing");
            return;
        }
        std::size_t i = 0, blocked = 0;
        for (auto _ : state)
        {
            const Ray& r = scene->rays[i++ & (scene->rays.size() - 1)];
            if (raw)
                blocked += scene->bvh.anyHitRaw(glm::vec3(r.origin), glm::vec3(r.direction), float(r.tmax));
            else
                blocked += scene->bvh.anyHit(r.origin, r.direction, 1e-9, r.tmax, nullptr);
        }
        state.SetItemsProcessed(std::int64_t(state.iterations()));
        state.counters["blocked"] = double(blocked) / double(std::max<std::size_t>(1, i));
    }
}

BENCHMARK_CAPTURE(shadowRays, WusonBaker, wuson, false)->ThreadRange(1, 8)->UseRealTime();
BENCHMARK_CAPTURE(shadowRays, WusonRaw, wuson, true)->ThreadRange(1, 8)->UseRealTime();
BENCHMARK_CAPTURE(shadowRays, MillionBaker, million, false)->ThreadRange(1, 8)->UseRealTime();
BENCHMARK_CAPTURE(shadowRays, MillionRaw, million, true)->ThreadRange(1, 8)->UseRealTime();

static void unforcedCheckpoint(benchmark::State& state)
{
    GX::BakeProgressOptions options;
    options.display = GX::BakeProgressDisplay::Headless;
    options.reportRoot = std::filesystem::temp_directory_path() / "norva-bench-checkpoint";
    GX::BakeProgress progress = GX::BakeProgress::begin(nullptr, options);
    progress.checkpoint(true);
    for (auto _ : state)
        progress.checkpoint(false);
    std::filesystem::remove_all(options.reportRoot);
}
BENCHMARK(unforcedCheckpoint);

// The Showcase sample's whole bake with bounce light, on one worker and on
// every core (its scene opened on the null back end).
static void showcaseBake(benchmark::State& state)
{
    const std::string root = (std::filesystem::temp_directory_path() / "norva-bench-showcase").string() + "/";
    ShowcaseScene showcase(root, std::string(NORVA_BENCH_SOURCE_DIR) + "/Samples/Showcase/",
                           std::string(NORVA_BENCH_BIN_DIR) + "/BuiltinResources/");
    if (!showcase.ready())
    {
        state.SkipWithError("the sample did not open");
        return;
    }
    GX::LightmapBaker::giEnabled = true;
    GX::LightmapBaker::workerThreads = int(state.range(0));
    GX::BakeProgressOptions options;
    options.display = GX::BakeProgressDisplay::Headless;
    options.reportRoot = root;
    std::uint64_t texels = 0;
    for (auto _ : state)
    {
        GX::BakeProgress progress = GX::BakeProgress::begin(nullptr, options);
        GX::LightmapBaker::bakeAll(progress);
        texels += progress.getWork().shadedTexels;
        progress.finish("Completed");
        // NORVA_BENCH_REPORT: the report's phase times on the error stream.
        if (std::getenv("NORVA_BENCH_REPORT"))
        {
            std::ifstream in(progress.getReportPath());
            for (std::string line; std::getline(in, line);)
                if (line.rfind("phase_seconds", 0) == 0 || line.rfind("ray_queries", 0) == 0)
                    std::fprintf(stderr, "%s\n", line.c_str());
        }
    }
    GX::LightmapBaker::workerThreads = 0;
    state.counters["shaded_texels_per_second"] = benchmark::Counter(double(texels), benchmark::Counter::kIsRate);
    state.SetLabel(state.range(0) == 0 ? "all cores" : "one worker");
    std::filesystem::remove_all(root);
}
BENCHMARK(showcaseBake)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

// One blur pass of a 256 x 256 lightmap on one worker.
static void blurPass(benchmark::State& state)
{
    std::vector<glm::vec4> texels(256 * 256, glm::vec4(0.3f, 0.5f, 0.7f, 1.0f));
    GX::LightmapBaker::workerThreads = 1;
    for (auto _ : state)
    {
        GX::LightmapBaker::gaussianBlur(texels, 256, 2.0f);
        benchmark::DoNotOptimize(texels.data());
    }
    GX::LightmapBaker::workerThreads = 0;
    state.SetItemsProcessed(std::int64_t(state.iterations()) * 256 * 256);
}
BENCHMARK(blurPass)->Unit(benchmark::kMillisecond);
