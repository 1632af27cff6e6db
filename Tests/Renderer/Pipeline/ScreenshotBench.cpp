// Writing a 1280 x 800 screenshot as the renderer's callback does, against the
// image library's save of the same pixels as a 24-bit bitmap, at zlib's
// fastest level and at the library's default.
#include <benchmark/benchmark.h>

#include <FreeImage.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "Core/IO.h"
#include "Renderer/Renderer.h"

namespace
{
    constexpr std::uint32_t kWidth = 1280, kHeight = 800;

    // A lit-scene-like BGRA frame: smooth shading, a fine regular texture and edges.
    std::vector<std::uint8_t> frame()
    {
        std::vector<std::uint8_t> pixels(std::size_t(kWidth) * kHeight * 4);
        for (std::uint32_t y = 0; y < kHeight; ++y)
            for (std::uint32_t x = 0; x < kWidth; ++x)
            {
                const float shade = 0.5f + 0.5f * std::sin(float(x) * 0.01f) * std::cos(float(y) * 0.013f);
                const int grain = int((x * 7 + y * 13) % 5);
                const bool edge = ((x / 97 + y / 61) & 1) != 0;
                std::uint8_t* p = &pixels[(std::size_t(y) * kWidth + x) * 4];
                p[0] = std::uint8_t(std::min(255, int(shade * 180.0f) + grain + (edge ? 40 : 0)));
                p[1] = std::uint8_t(std::min(255, int(shade * 140.0f) + grain));
                p[2] = std::uint8_t(std::min(255, int(shade * 120.0f) + (edge ? 0 : 30)));
                p[3] = 255;
            }
        return pixels;
    }

    std::string shotPath() { return GX::IO::getExecutableDir() + "screenshot-bench.png"; }

    std::uintmax_t fileBytes(const std::string& path)
    {
        std::error_code error;
        const std::uintmax_t bytes = std::filesystem::file_size(path, error);
        return error ? 0 : bytes;
    }

    void screenshot(benchmark::State& state)
    {
        const std::vector<std::uint8_t> pixels = frame();
        const std::string path = shotPath();
        for (auto _ : state)
            benchmark::DoNotOptimize(GX::NorvaGfxDiagnosticCallback::saveScreenshot(
                path.c_str(), kWidth, kHeight, kWidth * 4, gfx::TextureFormat::BGRA8, pixels.data(),
                std::uint32_t(pixels.size()), false));
        state.counters["bytes"] = double(fileBytes(path));
        std::remove(path.c_str());
    }

    // The same pixels as a 24-bit bitmap, converted and saved with `flags` each time.
    void freeImageSave(benchmark::State& state, int flags)
    {
        FreeImage_Initialise(FALSE);
        const std::vector<std::uint8_t> pixels = frame();
        const std::string path = shotPath();
        for (auto _ : state)
        {
            FIBITMAP* bitmap = FreeImage_Allocate(int(kWidth), int(kHeight), 24);
            for (std::uint32_t j = 0; j < kHeight; ++j)
            {
                BYTE* out = FreeImage_GetScanLine(bitmap, int(j));
                const std::uint8_t* in = &pixels[std::size_t(kHeight - 1 - j) * kWidth * 4];
                for (std::uint32_t x = 0; x < kWidth; ++x, out += 3, in += 4)
                {
                    out[FI_RGBA_BLUE] = in[0];
                    out[FI_RGBA_GREEN] = in[1];
                    out[FI_RGBA_RED] = in[2];
                }
            }
            benchmark::DoNotOptimize(FreeImage_Save(FIF_PNG, bitmap, path.c_str(), flags));
            FreeImage_Unload(bitmap);
        }
        state.counters["bytes"] = double(fileBytes(path));
        std::remove(path.c_str());
        FreeImage_DeInitialise();
    }

    void freeImageFastestSave(benchmark::State& state) { freeImageSave(state, PNG_Z_BEST_SPEED); }
    void freeImageDefaultSave(benchmark::State& state) { freeImageSave(state, PNG_DEFAULT); }
}

BENCHMARK(screenshot)->Unit(benchmark::kMillisecond);
BENCHMARK(freeImageFastestSave)->Unit(benchmark::kMillisecond);
BENCHMARK(freeImageDefaultSave)->Unit(benchmark::kMillisecond);
