// Texture data preparation speed: BC7 compression of a texture level through
// the engine's settings, per quality level.
#include "Assets/BC7Compressor.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace
{
    constexpr int kSide = 256;

    // Smooth shading with grain and a hard-edged disc, opaque.
    std::vector<std::uint32_t> photoLike(int side)
    {
        std::vector<std::uint32_t> pixels;
        std::uint32_t seed = 2024;
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x)
            {
                seed = seed * 1664525u + 1013904223u;
                const double grain = static_cast<double>(seed >> 29) - 4.0;
                const double fx = x / double(side), fy = y / double(side);
                auto c = [](double v) { return static_cast<std::uint32_t>(v < 0 ? 0 : v > 255 ? 255 : v); };
                const bool disc = (fx - 0.3) * (fx - 0.3) + (fy - 0.6) * (fy - 0.6) < 0.04;
                const std::uint32_t r = c(disc ? 220 : 128 + 90 * std::sin(fx * 7.0) + grain);
                const std::uint32_t g = c(disc ? 40 : 110 + 80 * std::cos(fy * 5.0 - fx) + grain);
                const std::uint32_t b = c(70 + 60 * std::sin((fx + fy) * 4.0) + grain);
                pixels.push_back(r | g << 8 | b << 16 | 0xFF000000u);
            }
        return pixels;
    }

    void compressLevel(benchmark::State& state)
    {
        const auto image = photoLike(kSide);
        std::vector<std::uint8_t> out(static_cast<size_t>(GX::bc7Size(kSide, kSide)));
        const int quality = static_cast<int>(state.range(0));
        for (auto _ : state)
        {
            std::vector<std::uint32_t> words = image;
            std::uint8_t* p = out.data();
            std::int32_t written = 0;
            GX::compressBC7(words, kSide, kSide, &p, &written, quality);
            benchmark::DoNotOptimize(written);
            benchmark::ClobberMemory();
        }
        const double pixels = double(kSide) * kSide * double(state.iterations());
        state.counters["Mpixels/s"] = benchmark::Counter(pixels / 1e6, benchmark::Counter::kIsRate);
    }
}

BENCHMARK(compressLevel)->ArgName("quality")->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
