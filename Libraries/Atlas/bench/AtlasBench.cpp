/*
 * Times the full path from adding a mesh to a packed atlas on two spheres, one unwrapped with
 * default chart limits and one forced into many charts.
 */
#include "TestMeshes.h"

#include <benchmark/benchmark.h>

using namespace atlas;

// About 10k triangles (a 70 x 72 latitude/longitude sphere).
static void BM_UnwrapSphere(benchmark::State& state)
{
    const test::TestMesh sphere = test::uvSphere(70, 72);
    PackOptions pack;
    pack.padding = 4;
    for (auto _ : state)
    {
        // A fresh atlas per iteration puts the mesh copy into the measured time too.
        Atlas atlas;
        atlas.addMesh(sphere.decl());
        benchmark::DoNotOptimize(atlas.generate({}, pack));
        benchmark::DoNotOptimize(atlas.meshes().data());
    }
    // Counts triangles as items, so the reported rate is triangles per second.
    state.SetItemsProcessed(state.iterations() * std::int64_t(sphere.indices.size() / 3));
}
BENCHMARK(BM_UnwrapSphere)->Unit(benchmark::kMillisecond);

// Many small separate charts: every triangle faces its own way.
static void BM_UnwrapManyCharts(benchmark::State& state)
{
    const test::TestMesh sphere = test::uvSphere(40, 64);
    ChartOptions charts;
    charts.maxNormalDeviation = 1.0f;
    PackOptions pack;
    pack.padding = 4;
    for (auto _ : state)
    {
        Atlas atlas;
        atlas.addMesh(sphere.decl());
        benchmark::DoNotOptimize(atlas.generate(charts, pack));
    }
}
BENCHMARK(BM_UnwrapManyCharts)->Unit(benchmark::kMillisecond);
