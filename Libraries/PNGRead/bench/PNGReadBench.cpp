// Decode time of a 1024 x 1024 RGBA texture-like PNG: this reader against
// libpng reading the same bytes (the decoder FreeImage uses). Set
// NORVA_PNG_FILE to measure another file.
#include "pngread/PNGRead.h"

#include <benchmark/benchmark.h>
#include <png.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <vector>

namespace
{
    using Bytes = std::vector<std::uint8_t>;

    // libpng's write callback. The io pointer is the Bytes object of makeFile(), so the encoded
    // file grows in memory piece by piece.
    void append(png_structp png, png_bytep data, png_size_t length)
    {
        auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
        out->insert(out->end(), data, data + length);
    }
    void flush(png_structp) {}

    // Soft gradients with noise, as painted textures are.
    Bytes makeFile()
    {
        const std::uint32_t side = 1024;
        // The fixed seed gives the same noise, and so the same pixels, on each run.
        std::mt19937 random(11);
        Bytes pixels(std::size_t(side) * side * 4);
        // The colour sum wraps modulo 256: at x = 1020, y = 0, c = 0 the ramp is 255, and a noise
        // of 5 makes 260, stored as 4.
        for (std::uint32_t y = 0; y < side; ++y)
            for (std::uint32_t x = 0; x < side; ++x)
                for (int c = 0; c < 4; ++c)
                    pixels[(std::size_t(y) * side + x) * 4 + c] =
                        c == 3 ? 255 : std::uint8_t((x / 4 + y / 3 + c * 50) + random() % 6);
        Bytes out;
        png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(png);
        if (setjmp(png_jmpbuf(png)))
            return {};
        png_set_write_fn(png, &out, append, flush);
        png_set_IHDR(png, info, side, side, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                     PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        std::vector<png_bytep> rows(side);
        for (std::uint32_t y = 0; y < side; ++y)
            rows[y] = pixels.data() + std::size_t(y) * side * 4;
        png_write_image(png, rows.data());
        png_write_end(png, info);
        png_destroy_write_struct(&png, &info);
        return out;
    }

    const Bytes& file()
    {
        // Built on the first call and kept for the life of the process, so both benchmarks decode
        // the same bytes.
        static const Bytes bytes = [] {
            if (const char* path = std::getenv("NORVA_PNG_FILE"))
            {
                // If the path cannot be opened the bytes come out empty, and both benchmarks then
                // report an error instead of a time.
                std::ifstream in(path, std::ios::binary);
                return Bytes(std::istreambuf_iterator<char>(in), {});
            }
            return makeFile();
        }();
        return bytes;
    }

    // The io pointer of readBytes(): `at` counts the bytes already handed to libpng, and `bytes`
    // is borrowed, not owned.
    struct Reader
    {
        const Bytes* bytes;
        std::size_t at;
    };
    void readBytes(png_structp png, png_bytep out, png_size_t n)
    {
        auto* r = static_cast<Reader*>(png_get_io_ptr(png));
        // png_error() does not return but jumps to the setjmp in BM_LibPNG, so the copy below
        // never runs past the end.
        if (r->at + n > r->bytes->size())
            png_error(png, "short");
        std::memcpy(out, r->bytes->data() + r->at, n);
        r->at += n;
    }

    void BM_PNGRead(benchmark::State& state)
    {
        // Declared outside the loop so that later iterations reuse the memory; decodeRGBA8()
        // clears the vector but keeps its capacity.
        std::vector<std::uint32_t> words;
        pngread::Info info;
        for (auto _ : state)
            if (!pngread::decodeRGBA8(file().data(), file().size(), words, info, true))
                return state.SkipWithError("the file is not one this reader decodes");
        // Counts decoded bytes, not file bytes: 1024 x 1024 words of 4 bytes are 4194304 per
        // iteration. BM_LibPNG counts the same way, so the rates compare.
        state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(words.size() * 4));
    }

    void BM_LibPNG(benchmark::State& state)
    {
        std::vector<std::uint8_t> pixels;
        for (auto _ : state)
        {
            png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
            png_infop info = png_create_info_struct(png);
            Reader reader{&file(), 0};
            if (setjmp(png_jmpbuf(png)))
            {
                png_destroy_read_struct(&png, &info, nullptr);
                return state.SkipWithError("libpng could not read the file");
            }
            png_set_read_fn(png, &reader, readBytes);
            png_read_info(png, info);
            const png_uint_32 w = png_get_image_width(png, info), h = png_get_image_height(png, info);
            png_set_expand(png);
            // An RGB file gets 255 as its fourth byte, which fills the 4 bytes per pixel the
            // buffer below is sized for.
            png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
            // Has to come after the transformations are set and before rows are read, because it
            // makes the row layout reflect them.
            png_read_update_info(png, info);
            pixels.resize(std::size_t(w) * h * 4);
            std::vector<png_bytep> rows(h);
            // Matches the bottomUp order asked for in BM_PNGRead: with h = 4, file row 0 goes to
            // memory row 3.
            for (png_uint_32 y = 0; y < h; ++y)
                rows[y] = pixels.data() + std::size_t(h - 1 - y) * w * 4;
            png_read_image(png, rows.data());
            png_destroy_read_struct(&png, &info, nullptr);
        }
        state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(pixels.size()));
    }
}

BENCHMARK(BM_PNGRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibPNG)->Unit(benchmark::kMillisecond);
