/*
 * Times the occlusion buffer's clear, its occluder rendering and two kinds of visibility test,
 * each with the scalar and the SSE2 kernels. Rendering and testing share one pseudo-random scene,
 * built on first use and then only read, so both kernels face the same geometry. Its vertices are
 * projected while it is built, which keeps transform cost out of the tests' timings. The test
 * benchmarks render the occluders once before their timed loop, and the tests leave those depths
 * unchanged.
 */
#include "occlusion/MaskedOcclusion.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <random>
#include <vector>

using namespace occlusion;

namespace {

// 160 x 240 whole tiles of 8 x 4 pixels, and the same 4:3 shape as the aspect given to
// perspective() in scene().
constexpr unsigned kWidth = 1280;
constexpr unsigned kHeight = 960;

// The buffer reads this as raw memory through its default layout, so it must stay four packed
// floats: y at byte 4, w at 12, stride 16.
struct Vec4 {
    float x, y, z, w;
};

std::array<float, 16> perspective(float fovYDegrees, float aspect, float zNear, float zFar)
{
    // Dividing by 360 instead of 180 halves the angle: 60 degrees gives 1 / tan(30 degrees), about
    // 1.732.
    const float f = 1.0f / std::tan(fovYDegrees * 3.14159265f / 360.0f);
    std::array<float, 16> m{};
    m[0] = f / aspect;
    m[5] = f;
    m[10] = (zFar + zNear) / (zNear - zFar);
    // Makes clip w equal to -z, the distance in front of the camera, from which the buffer takes
    // its depth.
    m[11] = -1.0f;
    m[14] = 2.0f * zFar * zNear / (zNear - zFar);
    return m;
}

Vec4 toClip(const std::array<float, 16>& m, float x, float y, float z)
{
    return {m[0] * x + m[4] * y + m[8] * z + m[12], m[1] * x + m[5] * y + m[9] * z + m[13],
            m[2] * x + m[6] * y + m[10] * z + m[14], m[3] * x + m[7] * y + m[11] * z + m[15]};
}

// A city-like scene in front of the camera: boxes of random size and place,
// their clip-space corners and the twelve triangles of each.
struct Scene {
    std::vector<Vec4> occluderVertices;
    std::vector<std::uint32_t> occluderIndices; // 10 000 triangles
    std::vector<std::array<Vec4, 8>> boxes;     // 10 000 boxes to test
    // In testRect's argument order: x min, y min, x max, y max, w min.
    std::vector<std::array<float, 5>> rects;    // their screen rectangles and nearest w
};

// Counter-clockwise seen from outside.
const std::uint32_t kBoxIndices[36] = {
    0, 2, 3, 0, 3, 1, // -z
    4, 5, 7, 4, 7, 6, // +z
    0, 1, 5, 0, 5, 4, // -y
    2, 6, 7, 2, 7, 3, // +y
    0, 4, 6, 0, 6, 2, // -x
    1, 3, 7, 1, 7, 5, // +x
};

std::array<Vec4, 8> boxCorners(const std::array<float, 16>& proj, float cx, float cy, float cz, float hx, float hy,
                               float hz)
{
    std::array<Vec4, 8> c;
    // Bits 0, 1 and 2 of i choose the + side in x, y and z, so corner 5 is (+x, -y, +z).
    // kBoxIndices relies on this numbering.
    for (int i = 0; i < 8; ++i)
        c[i] = toClip(proj, cx + ((i & 1) ? hx : -hx), cy + ((i & 2) ? hy : -hy), cz + ((i & 4) ? hz : -hz));
    return c;
}

const Scene& scene()
{
    static const Scene s = [] {
        Scene s;
        const auto proj = perspective(60.0f, 4.0f / 3.0f, 0.1f, 1000.0f);
        std::mt19937 rng(7);
        std::uniform_real_distribution<float> unit(0.0f, 1.0f);
        // 834 occluder boxes of 12 triangles: 10 008 triangles.
        while (s.occluderIndices.size() / 3 < 10000) {
            const float z = -(15.0f + 200.0f * unit(rng));
            // At distance d the view is about 0.77 d wide and 0.58 d high to each side of its
            // centre. Box centres reach 0.8 d and 0.6 d, so some occluders can cross or miss the
            // screen edge.
            const float spread = -z * 0.8f;
            const auto c = boxCorners(proj, (unit(rng) * 2 - 1) * spread, (unit(rng) * 2 - 1) * spread * 0.75f, z,
                                      0.5f + 2.0f * unit(rng), 0.5f + 2.0f * unit(rng), 0.5f + 2.0f * unit(rng));
            const auto base = static_cast<std::uint32_t>(s.occluderVertices.size());
            s.occluderVertices.insert(s.occluderVertices.end(), c.begin(), c.end());
            for (std::uint32_t i : kBoxIndices)
                s.occluderIndices.push_back(base + i);
        }
        while (s.boxes.size() < 10000) {
            // Corners stay at least 8.3 in front of the camera (10 less a half depth of at most
            // 1.7), which keeps w positive in the divisions below.
            const float z = -(10.0f + 290.0f * unit(rng));
            const float spread = -z * 0.7f;
            const auto c = boxCorners(proj, (unit(rng) * 2 - 1) * spread, (unit(rng) * 2 - 1) * spread * 0.75f, z,
                                      0.2f + 1.5f * unit(rng), 0.2f + 1.5f * unit(rng), 0.2f + 1.5f * unit(rng));
            s.boxes.push_back(c);
            std::array<float, 5> r{1e9f, 1e9f, -1e9f, -1e9f, 1e9f};
            for (const Vec4& v : c) {
                r[0] = std::min(r[0], v.x / v.w);
                r[1] = std::min(r[1], v.y / v.w);
                r[2] = std::max(r[2], v.x / v.w);
                r[3] = std::max(r[3], v.y / v.w);
                r[4] = std::min(r[4], v.w);
            }
            s.rects.push_back(r);
        }
        return s;
    }();
    return s;
}

std::unique_ptr<MaskedOcclusion> makeBuffer(const benchmark::State& state)
{
    // In a build without SSE2, create() falls back to scalar and both arguments time the same
    // kernels.
    auto buffer = MaskedOcclusion::create(state.range(0) ? InstructionSet::SSE2 : InstructionSet::Scalar);
    buffer->setResolution(kWidth, kHeight);
    buffer->setNearClipPlane(0.1f);
    return buffer;
}

void renderOccluders(MaskedOcclusion& buffer)
{
    const Scene& s = scene();
    buffer.renderTriangles(s.occluderVertices.data(), s.occluderVertices.size(), s.occluderIndices.data(),
                           s.occluderIndices.size() / 3);
}

void BM_ClearBuffer(benchmark::State& state)
{
    auto buffer = makeBuffer(state);
    for (auto _ : state) {
        buffer->clearBuffer();
        benchmark::ClobberMemory();
    }
}

void BM_RenderOccluders10k(benchmark::State& state)
{
    auto buffer = makeBuffer(state);
    for (auto _ : state) {
        // Without this, later iterations would find the first one's depths in place and skip many
        // tiles.
        buffer->clearBuffer();
        renderOccluders(*buffer);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(scene().occluderIndices.size() / 3));
}

void BM_TestBoxes10k(benchmark::State& state)
{
    auto buffer = makeBuffer(state);
    renderOccluders(*buffer);
    int occluded = 0;
    for (auto _ : state) {
        // Restarted on each pass, so the reported counter is the count for one pass, not a sum
        // over iterations.
        occluded = 0;
        for (const auto& box : scene().boxes)
            occluded += buffer->testTriangles(box.data(), box.size(), kBoxIndices, 12) == CullingResult::Occluded;
        benchmark::DoNotOptimize(occluded);
    }
    state.counters["occluded"] = occluded;
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(scene().boxes.size()));
}

void BM_TestRects10k(benchmark::State& state)
{
    auto buffer = makeBuffer(state);
    renderOccluders(*buffer);
    int occluded = 0;
    for (auto _ : state) {
        occluded = 0;
        for (const auto& r : scene().rects)
            occluded += buffer->testRect(r[0], r[1], r[2], r[3], r[4]) == CullingResult::Occluded;
        benchmark::DoNotOptimize(occluded);
    }
    state.counters["occluded"] = occluded;
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(scene().rects.size()));
}

// Argument: 0 scalar, 1 SSE2.
BENCHMARK(BM_ClearBuffer)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RenderOccluders10k)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TestBoxes10k)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TestRects10k)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
