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
    // The generator, both writers and the read-back check share this size. A BGRA row is 1280 x 4
    // = 5120 bytes and a frame 4,096,000 bytes.
    constexpr std::uint32_t kWidth = 1280, kHeight = 800;

    // A lit-scene-like BGRA frame: smooth shading, a fine regular texture and edges.
    std::vector<std::uint8_t> frame()
    {
        std::vector<std::uint8_t> pixels(std::size_t(kWidth) * kHeight * 4);
        for (std::uint32_t y = 0; y < kHeight; ++y)
            for (std::uint32_t x = 0; x < kWidth; ++x)
            {
                // The product of sine and cosine stays within -1 to 1, so shade stays within 0 to
                // 1.
                const float shade = 0.5f + 0.5f * std::sin(float(x) * 0.01f) * std::cos(float(y) * 0.013f);
                // Gives 0 to 4 and repeats every five pixels along both axes.
                const int grain = int((x * 7 + y * 13) % 5);
                // A checkerboard of 97 x 61 pixel cells; the parity of the two cell numbers picks
                // the colour, which makes hard edges.
                const bool edge = ((x / 97 + y / 61) & 1) != 0;
                std::uint8_t* p = &pixels[(std::size_t(y) * kWidth + x) * 4];
                // The largest blue is 180 + 4 + 40 = 224, and green and red peak at 144 and 150,
                // so the clamp only guards against changed constants.
                p[0] = std::uint8_t(std::min(255, int(shade * 180.0f) + grain + (edge ? 40 : 0)));
                p[1] = std::uint8_t(std::min(255, int(shade * 140.0f) + grain));
                p[2] = std::uint8_t(std::min(255, int(shade * 120.0f) + (edge ? 0 : 30)));
                p[3] = 255;
            }
        return pixels;
    }

    // Every benchmark writes to this one path and removes the file when it ends, so they must run
    // one after another.
    std::string shotPath() { return GX::IO::getExecutableDir() + "screenshot-bench.png"; }

    std::uintmax_t fileBytes(const std::string& path)
    {
        // The error_code overload turns a missing file into 0 instead of an exception.
        std::error_code error;
        const std::uintmax_t bytes = std::filesystem::file_size(path, error);
        return error ? 0 : bytes;
    }

    // Whether every save succeeded and the file holds the frame (read back,
    // rows top first); reports the run as an error otherwise.
    bool savedFrame(benchmark::State& state, bool saved, const std::string& path,
                    const std::vector<std::uint8_t>& pixels)
    {
        // This start and stop pair belongs to the check alone; freeImageSave has already closed
        // its own pair when it calls here.
        FreeImage_Initialise(FALSE);
        FIBITMAP* image = saved ? FreeImage_Load(FIF_PNG, path.c_str(), PNG_DEFAULT) : nullptr;
        // A failed save or a failed load leaves image null, which makes same false before any
        // pixel is read.
        bool same = image && FreeImage_GetWidth(image) == kWidth && FreeImage_GetHeight(image) == kHeight;
        // Samples 115 rows by 256 columns, 29,440 pixels, and stops at the first mismatch.
        for (std::uint32_t y = 0; same && y < kHeight; y += 7)
            for (std::uint32_t x = 0; same && x < kWidth; x += 5)
            {
                RGBQUAD c{};
                // FreeImage counts rows from the bottom, so the frame's row 0 is read at row 799.
                FreeImage_GetPixelColor(image, x, kHeight - 1 - y, &c);
                const std::uint8_t* p = &pixels[(std::size_t(y) * kWidth + x) * 4];
                // Alpha is left out: the bitmap writer drops it, and the frame sets it to 255
                // throughout.
                same = c.rgbBlue == p[0] && c.rgbGreen == p[1] && c.rgbRed == p[2];
            }
        if (image)
            FreeImage_Unload(image);
        FreeImage_DeInitialise();
        // The saved flag tells a failed write from a file with wrong contents. Callers add the
        // byte counter only when this returns true.
        if (!same)
            state.SkipWithError(saved ? "the written file does not hold the frame" : "a save failed");
        return same;
    }

    void screenshot(benchmark::State& state)
    {
        const std::vector<std::uint8_t> pixels = frame();
        const std::string path = shotPath();
        bool saved = true;
        // The frame and path are built before the loop and so stay untimed. saveScreenshot answers
        // with a message; rfind with position 0 tests only its beginning, and &= keeps a single
        // failure until the end.
        for (auto _ : state)
            saved &= GX::NorvaGfxDiagnosticCallback::saveScreenshot(path.c_str(), kWidth, kHeight, kWidth * 4,
                                                                   gfx::TextureFormat::BGRA8, pixels.data(),
                                                                   std::uint32_t(pixels.size()), false)
                         .rfind("[Screenshot] Saved ", 0) == 0;
        if (savedFrame(state, saved, path, pixels))
            state.counters["bytes"] = double(fileBytes(path));
        std::remove(path.c_str());
    }

    // The same pixels as a 24-bit bitmap, converted and saved with `flags` each time.
    void freeImageSave(benchmark::State& state, int flags)
    {
        FreeImage_Initialise(FALSE);
        const std::vector<std::uint8_t> pixels = frame();
        const std::string path = shotPath();
        bool saved = true;
        for (auto _ : state)
        {
            // Allocation, conversion and release are inside the timed loop because each iteration
            // starts from the raw BGRA frame, just as the callback does.
            FIBITMAP* bitmap = FreeImage_Allocate(int(kWidth), int(kHeight), 24);
            for (std::uint32_t j = 0; j < kHeight; ++j)
            {
                // The row address is requested for each row, so the code does not depend on the
                // bitmap's row padding.
                BYTE* out = FreeImage_GetScanLine(bitmap, int(j));
                // Bitmap row 0 is the bottom one, so it takes frame row 799.
                const std::uint8_t* in = &pixels[std::size_t(kHeight - 1 - j) * kWidth * 4];
                for (std::uint32_t x = 0; x < kWidth; ++x, out += 3, in += 4)
                {
                    // The FI_RGBA constants give the platform's channel order within a pixel; the
                    // fourth input byte is skipped.
                    out[FI_RGBA_BLUE] = in[0];
                    out[FI_RGBA_GREEN] = in[1];
                    out[FI_RGBA_RED] = in[2];
                }
            }
            saved &= FreeImage_Save(FIF_PNG, bitmap, path.c_str(), flags) != 0;
            FreeImage_Unload(bitmap);
        }
        // Closes the library before savedFrame opens it again for its own use.
        FreeImage_DeInitialise();
        if (savedFrame(state, saved, path, pixels))
            state.counters["bytes"] = double(fileBytes(path));
        std::remove(path.c_str());
    }

    // Both wrappers run the same loop with a different flag, so a difference in time or bytes
    // comes from the compression level.
    void freeImageFastestSave(benchmark::State& state) { freeImageSave(state, PNG_Z_BEST_SPEED); }
    void freeImageDefaultSave(benchmark::State& state) { freeImageSave(state, PNG_DEFAULT); }
}

BENCHMARK(screenshot)->Unit(benchmark::kMillisecond);
BENCHMARK(freeImageFastestSave)->Unit(benchmark::kMillisecond);
BENCHMARK(freeImageDefaultSave)->Unit(benchmark::kMillisecond);
