// Encoding speed per quality level on a photograph-like opaque image and on
// an image with alpha edges.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "bc7/BC7.h"

namespace
{
    // A multiple of 4, so no block needs padding and one pass over the image encodes 128 * 128 /
    // 16 = 1024 blocks.
    constexpr std::uint32_t kSide = 128;

    // Clamps to 0..255 and drops the fraction, so 300.0 gives 255 and -3.0 gives 0; red goes to
    // the lowest byte, as the encoder expects.
    std::uint32_t pack(double r, double g, double b, double a)
    {
        auto c = [](double v) { return static_cast<std::uint32_t>(v < 0 ? 0 : v > 255 ? 255 : v); };
        return c(r) | c(g) << 8 | c(b) << 16 | c(a) << 24;
    }

    std::vector<std::uint32_t> makeImage(bool alpha)
    {
        std::vector<std::uint32_t> px;
        std::uint32_t seed = 12345;
        for (std::uint32_t y = 0; y < kSide; ++y)
        {
            for (std::uint32_t x = 0; x < kSide; ++x)
            {
                // The seed is fixed, so every run encodes the same pixels; its top four bits give
                // noise from -8 to 7.
                seed = seed * 1664525u + 1013904223u;
                const double n = static_cast<double>(seed >> 28) - 8.0;
                const double fx = x / double(kSide), fy = y / double(kSide);
                const double r = 120 + 80 * std::sin(fx * 6.1 + fy * 2.3) + n;
                const double g = 100 + 70 * std::cos(fx * 3.7 - fy * 5.9) + n;
                const double b = (fx - 0.6) * (fx - 0.6) + (fy - 0.4) * (fy - 0.4) < 0.05 ? 40 : 90 + 60 * std::sin(fx * 9.3);
                // Inside a disc of radius 0.3 alpha is 255, outside it ramps from 0 to just under
                // 100, so blocks on the rim mix both.
                const double a = alpha ? ((fx - 0.5) * (fx - 0.5) + (fy - 0.5) * (fy - 0.5) < 0.09 ? 255 : fx * 100) : 255;
                px.push_back(pack(r, g, b, a));
            }
        }
        return px;
    }

    void encode(benchmark::State& state, bool alpha)
    {
        // Builds the tables before the timed loop, which would otherwise pay for them in its first
        // pass.
        bc7::init();
        const auto image = makeImage(alpha);
        const bc7::Params params = bc7::makeParams(static_cast<std::uint32_t>(state.range(0)));
        std::vector<std::uint8_t> out(bc7::compressedSize(kSide, kSide));
        for (auto _ : state)
        {
            bc7::compressImage(image.data(), kSide, kSide, out.data(), out.size(), params);
            benchmark::DoNotOptimize(out.data());
            benchmark::ClobberMemory();
        }
        // One pass counts 1024 blocks; kIsRate then divides the totals by the elapsed time.
        const double blocks = static_cast<double>(kSide * kSide / 16) * static_cast<double>(state.iterations());
        state.SetItemsProcessed(static_cast<std::int64_t>(blocks));
        state.counters["blocks/s"] = benchmark::Counter(blocks, benchmark::Counter::kIsRate);
        state.counters["Mpixels/s"] = benchmark::Counter(blocks * 16 / 1e6, benchmark::Counter::kIsRate);
    }

    void BM_EncodeOpaque(benchmark::State& state) { encode(state, false); }
    void BM_EncodeAlpha(benchmark::State& state) { encode(state, true); }
}

BENCHMARK(BM_EncodeOpaque)->ArgName("quality")->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EncodeAlpha)->ArgName("quality")->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
