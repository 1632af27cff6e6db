// Shadow rays of the baker against the ray-tracing library's own occlusion
// test on the same scene and rays (Wuson and a million-triangle field), the
// cost of a progress checkpoint with nothing due, and whole bakes.
#include <benchmark/benchmark.h>

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <filesystem>
#include <limits>
#include <memory>
#include <random>
#include <vector>

#include <glm/gtc/quaternion.hpp>

#include "Assets/Mesh.h"
#include "Components/Transform.h"
#include "Lightmapping/BakeProgress.h"
#include "Lightmapping/BakeShadowBvh.h"
#include "Lightmapping/LightmapBaker.h"
#include "BenchTiming.h"
#include "ShowcaseScene.h"

namespace
{
    // Origin and direction are kept in double, and the raw test narrows them at the call. The
    // direction has length one, so tmax is a distance in scene units.
    struct Ray
    {
        glm::dvec3 origin, direction;
        double tmax;
    };

    // The rays are drawn from the bounds of the triangles in bvh, so the triangles have to be
    // added before makeRays runs. Both shadow tests then read the same rays.
    struct Scene
    {
        GX::BakeShadowBvh bvh;
        std::vector<Ray> rays;
    };

    // Only the position of each vertex is filled in; the other fields keep what MeshVertex gives
    // them. The identity matrix takes the points as they are, and the indices count from the start
    // of this call's points, so a scene of several meshes calls this once for each.
    void addMesh(GX::BakeShadowBvh& bvh, const std::vector<glm::vec3>& points, const std::vector<std::uint32_t>& indices)
    {
        std::vector<GX::MeshVertex> v(points.size());
        for (std::size_t i = 0; i < points.size(); ++i)
            v[i].position = points[i];
        GX::LightmapBaker::addShadowTriangles(bvh, nullptr, v.data(), v.size(), indices.data(), indices.size(),
                                              glm::mat4(1.0f));
    }

    // Fills the scene with segments between two random points inside the box around its triangles,
    // so rays cross the geometry in varied directions and lengths and some are blocked while
    // others may pass.
    void makeRays(Scene& s, std::size_t count)
    {
        // The box starts inside out, so the first triangle replaces both corners whatever its
        // coordinates are.
        glm::dvec3 lo(std::numeric_limits<double>::infinity()), hi(-std::numeric_limits<double>::infinity());
        for (const auto& t : s.bvh.getTriangles())
        {
            lo = glm::min(lo, t.boundsMin);
            hi = glm::max(hi, t.boundsMax);
        }
        // The fixed seed repeats the same rays on each run of a build, which keeps timings and the
        // blocked share comparable.
        std::mt19937 rng(3);
        std::uniform_real_distribution<double> unit(0.0, 1.0);
        // Scales each draw from 0..1 into the box on its own axis: with lo -2 and hi 2, a draw of
        // 0.75 gives -2 + 4 * 0.75 = 1.
        auto point = [&] { return lo + (hi - lo) * glm::dvec3(unit(rng), unit(rng), unit(rng)); };
        for (std::size_t i = 0; i < count; ++i)
        {
            const glm::dvec3 a = point(), b = point();
            const double length = glm::length(b - a);
            // Dividing by the length makes the direction a unit vector, and the same length as
            // tmax ends the ray at b. From (0, 0, 0) to (0, 3, 4) the length is 5, the direction
            // (0, 0.6, 0.8) and tmax 5.
            s.rays.push_back({a, (b - a) / length, length});
        }
    }

    // Returns null when the model cannot be read. That result is stored in the static as well, so
    // later callers get null without another try at the file. A loaded scene is shared by the
    // benchmarks that use it and stays until the process ends.
    Scene* wuson()
    {
        // Made once, safely from the first of several threads.
        static Scene* made = [] {
            auto* scene = new Scene();
            Assimp::Importer importer;
            // The importer owns the returned scene and frees it when the lambda ends, so points
            // and indices are copied out below.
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
                // Triangulation splits larger polygons but leaves points and lines as they are, so
                // faces without exactly three indices are passed over.
                for (unsigned f = 0; f < mesh->mNumFaces; ++f)
                    if (mesh->mFaces[f].mNumIndices == 3)
                        indices.insert(indices.end(), mesh->mFaces[f].mIndices, mesh->mFaces[f].mIndices + 3);
                addMesh(scene->bvh, points, indices);
            }
            scene->bvh.build({});
            // The count is a power of two, which shadowRays relies on when it wraps its index with
            // a mask.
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
            // 708 quads on a side need 709 points on a side. Rows run along x, so the point at (x,
            // z) has index z * 709 + x.
            for (int z = 0; z <= side; ++z)
                for (int x = 0; x <= side; ++x)
                    points.emplace_back(float(x) * 0.1f, 2.0f * std::sin(float(x) * 0.05f) * std::cos(float(z) * 0.07f),
                                        float(z) * 0.1f);
            std::vector<std::uint32_t> indices;
            for (int z = 0; z < side; ++z)
                for (int x = 0; x < side; ++x)
                {
                    // The four corners of a quad: a and b on this row, c and d on the next. For x
                    // = 2, z = 1 they are a = 711, b = 712, c = 1420 and d = 1421.
                    const std::uint32_t a = std::uint32_t(z * (side + 1) + x), b = a + 1, c = a + std::uint32_t(side + 1),
                                        d = c + 1;
                    // Both triangles share the edge from b to c and wind the same way, facing up.
                    // Two for each quad make 708 * 708 * 2 = 1 002 528.
                    indices.insert(indices.end(), {a, c, b, b, c, d});
                }
            addMesh(scene->bvh, points, indices);
            scene->bvh.build({});
            makeRays(*scene, 1 << 16);
            return scene;
        }();
        return made;
    }

    // Runs in each benchmark thread with its own counters over one shared scene, which the loop
    // only queries. The scene is fetched before the loop, so building it on first use is not
    // timed.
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
            // The mask equals a modulo because the ray count is a power of two: with 65536 rays, i
            // = 65537 gives ray 1. Each thread starts at ray 0.
            const Ray& r = scene->rays[i++ & (scene->rays.size() - 1)];
            // The raw test takes floats, so the ray is narrowed here, inside the timed part. The
            // baker's test keeps doubles and starts at a distance of 1e-9. Either result adds one
            // to blocked on a hit.
            if (raw)
                blocked += scene->bvh.anyHitRaw(glm::vec3(r.origin), glm::vec3(r.direction), float(r.tmax));
            else
                blocked += scene->bvh.anyHit(r.origin, r.direction, 1e-9, r.tmax, nullptr);
        }
        state.SetItemsProcessed(std::int64_t(state.iterations()));
        // i equals the rays cast by this thread. The lower limit of one keeps the division defined
        // if the loop did not run.
        state.counters["blocked"] = double(blocked) / double(std::max<std::size_t>(1, i));
    }
}

// Thread counts double from 1 to 8. With several threads, rates have to come from wall time to
// show how throughput scales, hence UseRealTime.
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
    // One forced checkpoint comes first, outside the timing, so the unforced calls in the loop
    // follow directly on a completed one.
    progress.checkpoint(true);
    for (auto _ : state)
        progress.checkpoint(false);
    std::filesystem::remove_all(options.reportRoot);
}
BENCHMARK(unforcedCheckpoint);

// The whole bake with bounce light (NORVA_BENCH_GI=0: without) of the Showcase
// sample (its scene opened on the null back end), and of the sample with a
// field beside it: a 1024 x 1024 ground and a hundred 256 x 256 boxes, copies
// of its ground and cube (about twenty times the sample's texels); each on one
// worker and on every core.
// NORVA_BENCH_REPORT=1 prints the report's phase times on the error stream;
// NORVA_BENCH_KEEP=<folder> keeps each case's lightmaps in a folder of it.
namespace
{
    // Picks the scene to bake, and also the name prefix under which kept lightmaps are stored.
    enum class BakeScene
    {
        Sample,
        Field,
    };

    // A copy of a sample object, "Lighting static", under a fixed unique name
    // (the files of two runs compare by name).
    GX::MeshRenderer* copyOf(GX::MeshRenderer* source, const std::string& name, const glm::vec3& position,
                             const glm::vec3& scale, const glm::quat& rotation, std::uint8_t sizeCode)
    {
        // The clone may be missing or may lack a renderer; both end as null here, and the caller
        // has to check for it.
        GX::GameObject* object = source->getGameObject()->clone();
        auto* renderer = object ? dynamic_cast<GX::MeshRenderer*>(object->getComponent("MeshRenderer")) : nullptr;
        if (!renderer)
            return nullptr;
        object->setUniqueName("Field/" + name);
        object->setName(name);
        object->getTransform()->setPosition(position);
        object->getTransform()->setScale(scale);
        object->getTransform()->setRotation(rotation);
        object->setStatic(true);
        // The size code sets the lightmap resolution: the ground is given 5 for its 1024 x 1024
        // map and the boxes 3 for 256 x 256.
        renderer->lightmapSize = sizeCode;
        return renderer;
    }

    // The field 200 units beside the sample: its ground scaled to 60 units
    // across, copies of its cube of 1 to 2.5 units in a 10 x 10 grid, turned
    // and raised a little.
    bool addField(GX::MeshRenderer* sampleGround, GX::MeshRenderer* sampleCube)
    {
        const glm::vec3 centre(200.0f, 0.0f, 0.0f);
        const glm::vec3 groundScale = sampleGround->getGameObject()->getTransform()->getScale() * 5.0f;
        GX::MeshRenderer* ground = copyOf(sampleGround, "Ground", centre, groundScale, glm::quat(1, 0, 0, 0), 5);
        if (!ground)
            return false;
        // Half the ground's width, read after the copy has been placed and scaled. At 60 units
        // across it is 30.
        const float extent = ground->getBounds(true).getHalfSize().x;
        // Sizes, heights and turns come from one seeded sequence, so adding or reordering a draw
        // changes the boxes that follow and makes kept lightmaps incomparable with earlier ones.
        std::mt19937 rng(11);
        std::uniform_real_distribution<float> unit(0.0f, 1.0f);
        for (int i = 0; i < 100; ++i)
        {
            const float size = 1.0f + 1.5f * unit(rng);
            // Columns and rows are centred by the 4.5 and spaced 0.18 * 30 = 5.4 units apart, so
            // the outermost centres lie at 24.3, inside the ground's edge at 30. Box 37 is column
            // 7, row 3: 13.5 along x and -8.1 along z. Half the size in height puts an unturned
            // box on the ground before the random lift.
            const glm::vec3 at = centre + glm::vec3((float(i % 10) - 4.5f) * extent * 0.18f, 0.5f * size + unit(rng),
                                                    (float(i / 10) - 4.5f) * extent * 0.18f);
            // The axis has a y of 1 before normalizing, so its length cannot be zero. The angle
            // stays below 3 radians.
            const glm::quat turn = glm::angleAxis(unit(rng) * 3.0f, glm::normalize(glm::vec3(unit(rng), 1.0f, unit(rng))));
            if (!copyOf(sampleCube, "Box" + std::to_string(i), at, glm::vec3(size), turn, 3))
                return false;
        }
        return true;
    }
}

// Opens the sample, adds the field if asked, then times the bakes. The worker count and the bounce
// switch are static members of the baker, so they are set after the early returns and put back at
// the end; otherwise they would carry over into the next benchmark.
static void bake(benchmark::State& state, BakeScene kind)
{
    const std::string root = (std::filesystem::temp_directory_path() / "norva-bench-bake").string() + "/";
    ShowcaseScene showcase(root, std::string(NORVA_BENCH_SOURCE_DIR) + "/Samples/Showcase/",
                           std::string(NORVA_BENCH_BIN_DIR) + "/BuiltinResources/");
    if (!showcase.ready())
    {
        state.SkipWithError("the sample did not open");
        return;
    }
    if (kind == BakeScene::Field)
    {
        GX::MeshRenderer* cube = nullptr;
        // If several objects are named "Cube", the last one in the list is the one copied.
        for (GX::MeshRenderer* r : showcase.renderers)
            if (r->getGameObject()->getName() == "Cube")
                cube = r;
        if (!cube || !addField(showcase.ground, cube))
        {
            state.SkipWithError("the field was not made");
            return;
        }
    }
    const char* gi = std::getenv("NORVA_BENCH_GI");
    // Only the exact value "0" turns bounce light off; an unset variable or other text leaves it
    // on.
    GX::LightmapBaker::giEnabled = !(gi && std::string(gi) == "0");
    GX::LightmapBaker::workerThreads = int(state.range(0));
    GX::BakeProgressOptions options;
    options.display = GX::BakeProgressDisplay::Headless;
    options.reportRoot = root;
    std::uint64_t texels = 0;
    double cpu = 0.0, wall = 0.0;
    for (auto _ : state)
    {
        GX::BakeProgress progress = GX::BakeProgress::begin(nullptr, options);
        // These two clocks enclose bakeAll alone, while the benchmark's own time also covers
        // begin, finish and the report printing. cpu and wall add up over the iterations.
        const double cpu0 = NorvaBench::processCpuSeconds();
        const auto wall0 = std::chrono::steady_clock::now();
        GX::LightmapBaker::bakeAll(progress);
        cpu += NorvaBench::processCpuSeconds() - cpu0;
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
        texels += progress.getWork().shadedTexels;
        progress.finish("Completed");
        if (std::getenv("NORVA_BENCH_REPORT"))
        {
            std::ifstream in(progress.getReportPath());
            // A search limited to position 0 is a test for a prefix, so only lines that begin with
            // one of the three keys are printed.
            for (std::string line; std::getline(in, line);)
                if (line.rfind("phase_seconds", 0) == 0 || line.rfind("ray_queries", 0) == 0 ||
                    line.rfind("elapsed_seconds", 0) == 0)
                    std::fprintf(stderr, "%s\n", line.c_str());
        }
    }
    if (const char* keep = std::getenv("NORVA_BENCH_KEEP"))
    {
        // The folder name tells the cases apart, such as "field-0-gi" for the field on all cores
        // with bounce light.
        const std::filesystem::path to = std::filesystem::path(keep) /
                                         ((kind == BakeScene::Sample ? "sample-" : "field-") +
                                          std::to_string(state.range(0)) + (GX::LightmapBaker::giEnabled ? "-gi" : ""));
        // The old copy has to go first: a recursive copy without an overwrite option fails on a
        // file that already exists. Only the parent is created, as the copy makes the last folder
        // itself.
        std::filesystem::remove_all(to);
        std::filesystem::create_directories(to.parent_path());
        std::filesystem::copy(root + "Assets/Scenes/Showcase/Lightmaps", to, std::filesystem::copy_options::recursive);
    }
    GX::LightmapBaker::workerThreads = 0;
    GX::LightmapBaker::giEnabled = true;
    state.counters["shaded_texels_per_second"] = benchmark::Counter(double(texels), benchmark::Counter::kIsRate);
    // The process's CPU time a bake, and the cores it kept busy on average.
    state.counters["cpu_ms"] = 1000.0 * cpu / double(std::max<std::int64_t>(1, state.iterations()));
    // CPU seconds over wall seconds: 8 s of CPU in 2 s of wall time means 4 cores busy on average.
    state.counters["cores_busy"] = wall > 0.0 ? cpu / wall : 0.0;
    state.SetLabel(state.range(0) == 0 ? "all cores" : "one worker");
    std::filesystem::remove_all(root);
}
// Argument 1 is one worker and 0 is every core. The iteration count is fixed because a bake is
// long; the much larger field is baked once.
BENCHMARK_CAPTURE(bake, showcase, BakeScene::Sample)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK_CAPTURE(bake, field, BakeScene::Field)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// One blur pass of a 256 x 256 lightmap on one worker.
static void blurPass(benchmark::State& state)
{
    std::vector<glm::vec4> texels(256 * 256, glm::vec4(0.3f, 0.5f, 0.7f, 1.0f));
    GX::LightmapBaker::workerThreads = 1;
    for (auto _ : state)
    {
        // The same buffer is handed over each time, so nothing is allocated or refilled inside the
        // timing.
        GX::LightmapBaker::gaussianBlur(texels.data(), 256, 2.0f);
        benchmark::DoNotOptimize(texels.data());
    }
    GX::LightmapBaker::workerThreads = 0;
    // Each pass counts as 256 * 256 = 65536 items, so the reported rate is in texels per second.
    state.SetItemsProcessed(std::int64_t(state.iterations()) * 256 * 256);
}
BENCHMARK(blurPass)->Unit(benchmark::kMillisecond);
