// Texture data preparation speed: BC7 compression of a texture level through
// the engine's settings, per quality level; a 2048 x 2048 mip chain at the
// default level on one thread and on every hardware thread.
#include "Assets/BC7Compressor.h"
#include "Assets/Texture.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{
    constexpr int kSide = 256;

    // Smooth shading with grain and a hard-edged disc, opaque.
    std::vector<std::uint32_t> photoLike(int side)
    {
        std::vector<std::uint32_t> pixels;
        // A fixed seed gives the same picture in every run, so timings of different runs are
        // comparable.
        std::uint32_t seed = 2024;
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x)
            {
                seed = seed * 1664525u + 1013904223u;
                // The top three bits give 0 to 7, so the grain runs from -4 to 3. High bits are
                // used because the low bits of such a generator repeat after short periods.
                const double grain = static_cast<double>(seed >> 29) - 4.0;
                const double fx = x / double(side), fy = y / double(side);
                auto c = [](double v) { return static_cast<std::uint32_t>(v < 0 ? 0 : v > 255 ? 255 : v); };
                // A disc of radius 0.2, since 0.04 is its square, centred at (0.3, 0.6) of the
                // side.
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
            // The copy and the compression are both inside the timed loop, so the reported rate
            // includes copying 65536 words per pass.
            std::vector<std::uint32_t> words = image;
            std::uint8_t* p = out.data();
            std::int32_t written = 0;
            GX::compressBC7(words, kSide, kSide, &p, &written, quality);
            benchmark::DoNotOptimize(written);
            benchmark::ClobberMemory();
        }
        // 65536 pixels per pass times the passes; kIsRate divides the total by the measured time.
        const double pixels = double(kSide) * kSide * double(state.iterations());
        state.counters["Mpixels/s"] = benchmark::Counter(pixels / 1e6, benchmark::Counter::kIsRate);
    }

    // The chain of box-filtered levels down to 1 x 1.
    std::vector<std::vector<std::uint32_t>> mipChain(int side)
    {
        std::vector<std::vector<std::uint32_t>> levels{photoLike(side)};
        // Needs a power-of-two side: 2048 gives 12 levels, 2048 down to 1, and the integer
        // division of 1 by 2 ends the loop.
        for (int s = side / 2; s >= 1; s /= 2)
        {
            const auto& above = levels.back();
            const int a = s * 2;
            std::vector<std::uint32_t> level(static_cast<size_t>(s) * s);
            for (int y = 0; y < s; ++y)
                for (int x = 0; x < s; ++x)
                {
                    std::uint32_t word = 0;
                    for (int c = 0; c < 32; c += 8)
                    {
                        std::uint32_t sum = 0;
                        // k walks the 2 x 2 block above: its low bit picks the column and k / 2
                        // the row, so k = 3 reads (2x + 1, 2y + 1).
                        for (int k = 0; k < 4; ++k)
                            sum += above[static_cast<size_t>(2 * x + (k & 1)) + static_cast<size_t>(2 * y + k / 2) * a] >> c & 0xFF;
                        // The sum is at most 4 * 255 = 1020 and the quotient at most 255, so no
                        // channel spills into the next.
                        word |= (sum / 4) << c;
                    }
                    level[static_cast<size_t>(x) + static_cast<size_t>(y) * s] = word;
                }
            levels.push_back(std::move(level));
        }
        return levels;
    }

    // Argument: thread count (0: one per hardware thread).
    void compressMipChain(benchmark::State& state)
    {
        constexpr int side = 2048;
        constexpr int defaultQuality = 1;
        const auto levels = mipChain(side);
        std::int64_t total = 0;
        // One buffer holds the whole chain. Levels of 2 x 2 and 1 x 1 still take a full 16-byte
        // block, so the total must be summed level by level.
        for (int s = side; s >= 1; s /= 2)
            total += GX::bc7Size(s, s);
        std::vector<std::uint8_t> out(static_cast<size_t>(total));
        const int threads = static_cast<int>(state.range(0));
        for (auto _ : state)
        {
            std::uint8_t* level = out.data();
            int s = side;
            for (const auto& pixels : levels)
            {
                std::vector<std::uint32_t> words = pixels;
                std::uint8_t* p = level;
                std::int32_t written = 0;
                GX::compressBC7(words, s, s, &p, &written, defaultQuality, threads);
                // The next level starts right after the bytes just written, and s is halved in
                // step with the levels.
                level += written;
                s /= 2;
            }
            benchmark::DoNotOptimize(out.data());
            benchmark::ClobberMemory();
        }
    }
}

BENCHMARK(compressMipChain)->ArgName("threads")->Arg(1)->Arg(0)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(compressLevel)->ArgName("quality")->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

namespace
{
    // The Player's start-up logo (a 1024 x 1024 PNG) decoded and made a texture,
    // the step the logo adds to the Player's start.
    void startupLogoFromMemory(benchmark::State& state)
    {
        std::ifstream file(std::string(NORVA_BENCH_SOURCE_DIR) + "/Player/StartupLogo.png", std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(file)), {});
        for (auto _ : state)
        {
            GX::Texture* texture = GX::Texture::createFromMemory(
                "system/", "StartupLogo", reinterpret_cast<const std::uint8_t*>(bytes.data()),
                std::int32_t(bytes.size()));
            if (!texture)
            {
                // SkipWithError does not leave the loop by itself, hence the break.
                state.SkipWithError("the logo did not decode");
                break;
            }
            // A name that is registered already returns its texture, so without the delete later
            // passes would time a lookup instead of a decode.
            delete texture;
        }
    }
}

BENCHMARK(startupLogoFromMemory)->Unit(benchmark::kMillisecond);
