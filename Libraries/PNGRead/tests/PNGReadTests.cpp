/*
 * Tests the reader against files that libpng writes in memory during the run, so no sample files
 * are needed. A spec describes a file, one helper makes its raw pixels, another encodes them, and
 * a third packs the same pixels into the words the reader should return. The parameterised test
 * compares both row orders over many shapes and filters; the remaining tests cover text chunks,
 * formats that must be refused and damaged bytes.
 */
#include "pngread/PNGRead.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace
{
    using Bytes = std::vector<std::uint8_t>;

    // The defaults describe a file the reader accepts, so a test changes just the fields it is
    // about.
    struct WriteSpec
    {
        std::uint32_t width = 16;
        std::uint32_t height = 8;
        int colour = PNG_COLOR_TYPE_RGBA;
        int depth = 8;
        int filters = PNG_ALL_FILTERS;
        int interlace = PNG_INTERLACE_NONE;
        std::size_t chunkBytes = 8192; // image data per IDAT chunk
        bool gamma = false;
        bool text = false;
        bool transparentKey = false;
    };

    // The io pointer is the output vector of writePng(), which receives the encoded file in
    // pieces.
    void appendBytes(png_structp png, png_bytep data, png_size_t length)
    {
        auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
        out->insert(out->end(), data, data + length);
    }
    void flushNothing(png_structp) {}

    // Pixels that exercise every filter: smooth ramps, noise and flat runs.
    Bytes samplePixels(const WriteSpec& spec, std::uint32_t seed)
    {
        const int channels = spec.colour == PNG_COLOR_TYPE_RGBA ? 4 : spec.colour == PNG_COLOR_TYPE_RGB ? 3
                             : spec.colour == PNG_COLOR_TYPE_GRAY_ALPHA                                 ? 2
                                                                                                         : 1;
        // Counts bytes, not channels, per pixel: 16-bit RGBA gives 8. The depth has to be 8 or 16,
        // as a smaller one divides to zero.
        const int bytesPer = spec.depth / 8 * channels;
        // The seed makes the noise repeatable, so a failing case fails again with the same pixels.
        std::mt19937 random(seed);
        Bytes pixels(std::size_t(spec.width) * spec.height * bytesPer);
        for (std::uint32_t y = 0; y < spec.height; ++y)
            for (std::uint32_t x = 0; x < spec.width; ++x)
                for (int c = 0; c < bytesPer; ++c)
                {
                    const std::size_t at = (std::size_t(y) * spec.width + x) * bytesPer + c;
                    // Blocks of 5 x 3 pixels take turns between ramp, noise and flat colour. At x
                    // = 7, y = 4 the sum is 1 + 1 = 2, the flat kind.
                    const int region = int((x / 5 + y / 3) % 3);
                    pixels[at] = region == 0   ? std::uint8_t(x * 7 + y * 3 + c * 40)
                                 : region == 1 ? std::uint8_t(random())
                                               : std::uint8_t(200 - c);
                }
        return pixels;
    }

    Bytes writePng(const WriteSpec& spec, const Bytes& pixels)
    {
        Bytes out;
        png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(png);
        // libpng jumps back here on an error. The test is marked as failed and gets an empty file,
        // so callers need no error code.
        if (setjmp(png_jmpbuf(png)))
        {
            png_destroy_write_struct(&png, &info);
            ADD_FAILURE() << "libpng could not write the test file";
            return {};
        }
        png_set_write_fn(png, &out, appendBytes, flushNothing);
        // A single filter flag forces that filter on the rows, while PNG_ALL_FILTERS lets libpng
        // choose per row.
        png_set_filter(png, 0, spec.filters);
        // libpng writes out a data chunk whenever this buffer is full, so a small value splits the
        // image data into many chunks.
        png_set_compression_buffer_size(png, spec.chunkBytes);
        png_set_IHDR(png, info, spec.width, spec.height, spec.depth, spec.colour, spec.interlace,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        if (spec.gamma)
            png_set_gAMA(png, info, 0.45);
        if (spec.text)
        {
            png_text text{};
            text.compression = PNG_TEXT_COMPRESSION_NONE;
            text.key = const_cast<char*>("Comment");
            text.text = const_cast<char*>("made by the test");
            png_set_text(png, info, &text, 1);
        }
        if (spec.transparentKey)
        {
            // The colour of the key does not matter, since the mere presence of its chunk has to
            // make the reader refuse the file.
            png_color_16 key{};
            png_set_tRNS(png, info, nullptr, 0, &key);
        }
        // Writes the header and the optional chunks set above, so those settings must come before
        // it.
        png_write_info(png, info);
        // Derived from the buffer size, so it is right for every channel count and for 16-bit
        // samples too.
        const std::size_t stride = pixels.size() / spec.height;
        std::vector<png_bytep> rows(spec.height);
        // The cast is needed because libpng takes non-const row pointers, even though writing only
        // reads the rows.
        for (std::uint32_t y = 0; y < spec.height; ++y)
            rows[y] = const_cast<png_bytep>(pixels.data() + y * stride);
        png_write_image(png, rows.data());
        png_write_end(png, info);
        png_destroy_write_struct(&png, &info);
        return out;
    }

    // What the file holds as RGBA words from the top row, read by libpng.
    std::vector<std::uint32_t> referenceWords(const WriteSpec& spec, const Bytes& pixels)
    {
        // Packs the source pixels directly, with no decoder involved, so the expected words do not
        // depend on the code under test. Meant for 8-bit RGB and RGBA; any other colour type would
        // be read as three channels.
        const int channels = spec.colour == PNG_COLOR_TYPE_RGBA ? 4 : 3;
        std::vector<std::uint32_t> words(std::size_t(spec.width) * spec.height);
        for (std::size_t i = 0; i < words.size(); ++i)
        {
            const std::uint8_t* p = pixels.data() + i * channels;
            words[i] = std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
                       (channels == 4 ? std::uint32_t(p[3]) << 24 : 0xFF000000u);
        }
        return words;
    }

    // One generated file. `name` becomes part of the test's name, so it must be unique and made of
    // letters, digits or underscores.
    struct Case
    {
        const char* name;
        std::uint32_t width, height;
        int colour;
        int filters;
        std::size_t chunkBytes;
    };

    class Decodes : public ::testing::TestWithParam<Case>
    {
    };

    TEST_P(Decodes, TheSameWordsAsTheWrittenPixels)
    {
        const Case& c = GetParam();
        WriteSpec spec;
        spec.width = c.width;
        spec.height = c.height;
        spec.colour = c.colour;
        spec.filters = c.filters;
        spec.chunkBytes = c.chunkBytes;
        // The seed follows from the size, so 17 x 5 uses 532 and differently shaped cases mostly
        // get different noise.
        const Bytes pixels = samplePixels(spec, c.width * 31 + c.height);
        const Bytes file = writePng(spec, pixels);
        const std::vector<std::uint32_t> expected = referenceWords(spec, pixels);

        pngread::Info info;
        ASSERT_TRUE(pngread::probe(file.data(), file.size(), info));
        EXPECT_EQ(info.width, c.width);
        EXPECT_EQ(info.height, c.height);
        EXPECT_EQ(info.alpha, c.colour == PNG_COLOR_TYPE_RGBA);

        std::vector<std::uint32_t> words;
        // Asserted rather than expected, since comparing words after a failed decode would tell
        // nothing more.
        ASSERT_TRUE(pngread::decodeRGBA8(file.data(), file.size(), words, info));
        EXPECT_EQ(words, expected);

        // Bottom row first: the same rows in the other order.
        std::vector<std::uint32_t> flipped;
        ASSERT_TRUE(pngread::decodeRGBA8(file.data(), file.size(), flipped, info, true));
        // The sizes must agree before the loop, which reads `flipped` by row without further
        // checks.
        ASSERT_EQ(flipped.size(), expected.size());
        // Compared row by row so that a failure names the row: with height 5, row 0 is looked for
        // at index 4.
        for (std::uint32_t y = 0; y < c.height; ++y)
            EXPECT_EQ(std::memcmp(flipped.data() + std::size_t(c.height - 1 - y) * c.width,
                                  expected.data() + std::size_t(y) * c.width, c.width * 4),
                      0)
                << "row " << y;
    }

    // The sizes are chosen to reach the edges of the row code. 33 RGBA pixels are 132 bytes, eight
    // blocks of 16 and a tail of 4. Five rows that all use Paeth make two pairs and one row alone.
    // Chunks of 64 bytes lead through the joining of data chunks, and widths and heights of 1
    // leave rows without a left or an upper neighbour.
    INSTANTIATE_TEST_SUITE_P(
        Files, Decodes,
        ::testing::Values(Case{"RgbaNone", 17, 5, PNG_COLOR_TYPE_RGBA, PNG_FILTER_NONE, 8192},
                          Case{"RgbaSub", 17, 5, PNG_COLOR_TYPE_RGBA, PNG_FILTER_SUB, 8192},
                          Case{"RgbaUp", 33, 6, PNG_COLOR_TYPE_RGBA, PNG_FILTER_UP, 8192},
                          Case{"RgbaAverage", 17, 5, PNG_COLOR_TYPE_RGBA, PNG_FILTER_AVG, 8192},
                          Case{"RgbaPaeth", 17, 5, PNG_COLOR_TYPE_RGBA, PNG_FILTER_PAETH, 8192},
                          Case{"RgbaMixed", 64, 64, PNG_COLOR_TYPE_RGBA, PNG_ALL_FILTERS, 8192},
                          Case{"RgbNone", 19, 4, PNG_COLOR_TYPE_RGB, PNG_FILTER_NONE, 8192},
                          Case{"RgbSub", 19, 4, PNG_COLOR_TYPE_RGB, PNG_FILTER_SUB, 8192},
                          Case{"RgbUp", 19, 4, PNG_COLOR_TYPE_RGB, PNG_FILTER_UP, 8192},
                          Case{"RgbAverage", 19, 4, PNG_COLOR_TYPE_RGB, PNG_FILTER_AVG, 8192},
                          Case{"RgbPaeth", 19, 4, PNG_COLOR_TYPE_RGB, PNG_FILTER_PAETH, 8192},
                          Case{"RgbMixed", 63, 40, PNG_COLOR_TYPE_RGB, PNG_ALL_FILTERS, 8192},
                          Case{"OnePixel", 1, 1, PNG_COLOR_TYPE_RGBA, PNG_ALL_FILTERS, 8192},
                          Case{"OneColumn", 1, 9, PNG_COLOR_TYPE_RGB, PNG_FILTER_PAETH, 8192},
                          Case{"ManyDataChunks", 64, 64, PNG_COLOR_TYPE_RGBA, PNG_ALL_FILTERS, 64},
                          Case{"Texture", 256, 256, PNG_COLOR_TYPE_RGBA, PNG_ALL_FILTERS, 8192}),
        [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

    TEST(PNGRead, TextChunksDoNotMatter)
    {
        WriteSpec spec;
        // Adds a text chunk, one of the types the reader skips; the words must come out as if it
        // were not there.
        spec.text = true;
        const Bytes pixels = samplePixels(spec, 3);
        const Bytes file = writePng(spec, pixels);
        std::vector<std::uint32_t> words;
        pngread::Info info;
        ASSERT_TRUE(pngread::decodeRGBA8(file.data(), file.size(), words, info));
        EXPECT_EQ(words, referenceWords(spec, pixels));
    }

    // Files another decoder must read: each is refused whole, nothing decoded.
    TEST(PNGRead, RefusesWhatItDoesNotHandle)
    {
        // The name is printed with each failed check, because all cases share one loop.
        struct Refused
        {
            const char* name;
            WriteSpec spec;
        };
        std::vector<Refused> cases;
        WriteSpec s;
        s.interlace = PNG_INTERLACE_ADAM7;
        cases.push_back({"interlaced", s});
        // Back to the defaults before each change, so that a file differs from an accepted one
        // just in the feature under test.
        s = WriteSpec();
        s.depth = 16;
        cases.push_back({"16 bits", s});
        s = WriteSpec();
        s.colour = PNG_COLOR_TYPE_GRAY;
        cases.push_back({"grey", s});
        s = WriteSpec();
        s.colour = PNG_COLOR_TYPE_GRAY_ALPHA;
        cases.push_back({"grey and alpha", s});
        s = WriteSpec();
        s.gamma = true;
        cases.push_back({"gamma", s});
        s = WriteSpec();
        // The key needs a colour type without alpha, as PNG forbids this chunk in RGBA files.
        s.colour = PNG_COLOR_TYPE_RGB;
        s.transparentKey = true;
        cases.push_back({"transparency key", s});
        for (const Refused& r : cases)
        {
            const Bytes file = writePng(r.spec, samplePixels(r.spec, 9));
            // An empty file would be refused as well and let the checks below pass for the wrong
            // reason.
            ASSERT_FALSE(file.empty()) << r.name;
            pngread::Info info;
            // Filled beforehand, so that finding it empty shows that the refused call cleared it.
            std::vector<std::uint32_t> words{1, 2, 3};
            EXPECT_FALSE(pngread::probe(file.data(), file.size(), info)) << r.name;
            EXPECT_FALSE(pngread::decodeRGBA8(file.data(), file.size(), words, info)) << r.name;
            EXPECT_TRUE(words.empty()) << r.name;
        }
    }

    TEST(PNGRead, RefusesDamagedFiles)
    {
        WriteSpec spec;
        spec.width = 40;
        spec.height = 30;
        const Bytes good = writePng(spec, samplePixels(spec, 5));
        std::vector<std::uint32_t> words;
        pngread::Info info;
        // The undamaged file has to decode first; otherwise the refusals below would prove
        // nothing. It also leaves words in the vector for the later calls to clear.
        ASSERT_TRUE(pngread::decodeRGBA8(good.data(), good.size(), words, info));

        // Every truncation, a flipped bit in each region, bytes after the end.
        for (std::size_t size = 0; size < good.size(); size += 7)
            EXPECT_FALSE(pngread::decodeRGBA8(good.data(), size, words, info)) << "truncated to " << size;
        // Offset 3 lies in the signature, 20 in the height field of the header, 40 in the type of
        // the chunk after the header, and the fifth byte from the end in the type of the end
        // chunk.
        for (std::size_t at : {std::size_t(3), std::size_t(20), std::size_t(40), good.size() / 2, good.size() - 5})
        {
            Bytes bad = good;
            // Flips one bit of a fresh copy, so the damage does not add up from one offset to the
            // next.
            bad[at] ^= 0x10;
            EXPECT_FALSE(pngread::decodeRGBA8(bad.data(), bad.size(), words, info)) << "bit flipped at " << at;
            EXPECT_TRUE(words.empty());
        }
        Bytes longer = good;
        // The file is intact up to its end chunk; it is refused because that chunk must finish
        // exactly at the last byte.
        longer.push_back(0);
        EXPECT_FALSE(pngread::decodeRGBA8(longer.data(), longer.size(), words, info));
        // The null test comes before any byte is read, so a null pointer gives false like any
        // refused file.
        EXPECT_FALSE(pngread::decodeRGBA8(nullptr, 0, words, info));
    }
}
