/*
 * Round-trips images through the encoder and checks the result with independent decoders. Pixels
 * come from formulas that can be evaluated again at comparison time, so no reference images are
 * stored. Most checks go through libpng's simplified API, which hides row filters; the Paeth test
 * therefore also inflates the image data with zlib and looks at the raw filter bytes. The
 * remaining tests pin down the row callback's order and what a refused call leaves in the output
 * vector.
 */
#include <gtest/gtest.h>

#include <png.h>
#include <zlib.h>

#include <cstring>
#include <vector>

#include "pngwrite/PNGWrite.h"

namespace
{
    // Decodes with libpng, the reference decoder: RGB rows from the top.
    struct Decoded
    {
        // Becomes true only after the pixels were read, so width and height may already be set
        // while this is still false.
        bool ok = false;
        std::uint32_t width = 0, height = 0;
        int depth = 0, colour = 0, interlace = 0;
        std::vector<std::uint8_t> rgb;
    };

    Decoded decode(const std::vector<std::uint8_t>& file)
    {
        Decoded d;
        png_image image;
        std::memset(&image, 0, sizeof image);
        // libpng rejects the struct unless the version is set, and expects the other fields zeroed
        // beforehand.
        image.version = PNG_IMAGE_VERSION;
        if (!png_image_begin_read_from_memory(&image, file.data(), file.size()))
            return d;
        d.width = image.width;
        d.height = image.height;
        // Must be taken before the next assignment: until then the format describes the file
        // itself, afterwards the layout asked of libpng. Otherwise the test's colour check would
        // pass for any file.
        d.colour = int(image.format);
        image.format = PNG_FORMAT_RGB;
        d.rgb.resize(PNG_IMAGE_SIZE(image));
        // No background is needed without alpha, and stride 0 means tightly packed rows, which the
        // callers' index arithmetic relies on.
        d.ok = png_image_finish_read(&image, nullptr, d.rgb.data(), 0, nullptr) != 0;
        png_image_free(&image);
        return d;
    }

    // A deterministic picture with smooth and noisy parts.
    std::uint8_t sample(std::uint32_t x, std::uint32_t y, int c)
    {
        const std::uint32_t n = (x * 2654435761u) ^ (y * 40503u) ^ std::uint32_t(c * 977);
        // Columns 0 to 39 are a gradient that wraps at 256: x 10, y 5, c 2 gives 10 + 5 + 100 =
        // 115. Columns from 40 on take bits of the mixed value, so only images wider than 40
        // contain noise.
        return std::uint8_t(x < 40 ? (x + y + std::uint32_t(c) * 50) : (n >> 13));
    }

    std::vector<std::uint8_t> encoded(std::uint32_t w, std::uint32_t h, int level, bool& ok,
                                      pngwrite::RowFilter filter = pngwrite::RowFilter::Unfiltered)
    {
        std::vector<std::uint8_t> png;
        pngwrite::Options options;
        options.level = level;
        options.filter = filter;
        ok = pngwrite::encodeRGB8(
            w, h,
            [&](std::uint32_t row, std::uint8_t* rgb) {
                for (std::uint32_t x = 0; x < w; ++x)
                    for (int c = 0; c < 3; ++c)
                        rgb[x * 3 + std::uint32_t(c)] = sample(x, row, c);
            },
            png, options);
        return png;
    }
}

TEST(PNGWrite, TheReferenceDecoderReadsBackEveryPixel)
{
    using pngwrite::RowFilter;
    struct Case
    {
        std::uint32_t w, h;
        int level;
        RowFilter filter;
    };
    // Levels 0 and 99 lie outside the accepted range and exercise the clamp to 1 and 12. The tiny
    // Paeth sizes cover pixels with no left or upper neighbour.
    const Case cases[] = {{1, 1, 1, RowFilter::Unfiltered},    {3, 2, 1, RowFilter::Unfiltered},    {17, 5, 12, RowFilter::Unfiltered},
                          {1280, 800, 1, RowFilter::Unfiltered}, {7, 300, 0, RowFilter::Unfiltered}, {300, 7, 99, RowFilter::Unfiltered},
                          {1, 1, 6, RowFilter::Paeth},   {2, 3, 6, RowFilter::Paeth},   {17, 5, 12, RowFilter::Paeth},
                          {640, 480, 6, RowFilter::Paeth}, {7, 300, 1, RowFilter::Paeth}};
    for (const Case& c : cases)
    {
        bool ok = false;
        const std::vector<std::uint8_t> png = encoded(c.w, c.h, c.level, ok, c.filter);
        ASSERT_TRUE(ok) << c.w << "x" << c.h;
        const Decoded d = decode(png);
        ASSERT_TRUE(d.ok) << c.w << "x" << c.h;
        EXPECT_EQ(d.width, c.w);
        EXPECT_EQ(d.height, c.h);
        EXPECT_EQ(d.colour, PNG_FORMAT_RGB) << "8-bit RGB without alpha";
        // Fatal, because the loop below indexes the buffer by these dimensions.
        ASSERT_EQ(d.rgb.size(), std::size_t(c.w) * c.h * 3);
        // Counted rather than expected per byte: the largest case compares 3,072,000 bytes and
        // could flood the log.
        std::size_t wrong = 0;
        for (std::uint32_t y = 0; y < c.h; ++y)
            for (std::uint32_t x = 0; x < c.w; ++x)
                for (int k = 0; k < 3; ++k)
                    wrong += d.rgb[(std::size_t(y) * c.w + x) * 3 + std::size_t(k)] != sample(x, y, k);
        EXPECT_EQ(wrong, 0u) << c.w << "x" << c.h;
    }
}

TEST(PNGWrite, RowsAreAskedForOnceEachFromTheTop)
{
    std::vector<std::uint32_t> asked;
    std::vector<std::uint8_t> png;
    const auto fill = [&](std::uint32_t row, std::uint8_t* rgb) {
        asked.push_back(row);
        // Two pixels of three bytes, matching the width of 2 passed below.
        std::memset(rgb, int(row), 6);
    };
    ASSERT_TRUE(pngwrite::encodeRGB8(2, 4, fill, png));
    EXPECT_EQ(asked, (std::vector<std::uint32_t>{0, 1, 2, 3}));
    const Decoded d = decode(png);
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.rgb[0], 0);
    EXPECT_EQ(d.rgb[3 * 2 * 3], 3);  // the last row's first byte
}

TEST(PNGWrite, ImpossibleImagesAreRefusedAndLeaveNothing)
{
    const auto fill = [](std::uint32_t, std::uint8_t*) {};
    struct Case
    {
        const char* what;
        std::uint32_t w, h;
        bool writer;
    };
    const Case cases[] = {{"zero width", 0, 4, true},
                          {"zero height", 4, 0, true},
                          {"too wide", pngwrite::kMaxSide + 1, 1, true},
                          {"too tall", 1, pngwrite::kMaxSide + 1, true},
                          {"no row writer", 4, 4, false}};
    for (const Case& c : cases)
    {
        // Starts with ten bytes so that an empty vector afterwards proves the call cleared it.
        std::vector<std::uint8_t> png(10, 1);
        EXPECT_FALSE(pngwrite::encodeRGB8(c.w, c.h, c.writer ? pngwrite::RowWriter(fill) : pngwrite::RowWriter(),
                                          png))
            << c.what;
        EXPECT_TRUE(png.empty()) << c.what;
    }
}

TEST(PNGWrite, PaethRowsSayTheirFilterAndShrinkASmoothPicture)
{
    // A lightmap-like picture: gentle gradients in every channel.
    const std::uint32_t w = 96, h = 64;
    const auto smooth = [&](std::uint32_t row, std::uint8_t* rgb) {
        for (std::uint32_t x = 0; x < w; ++x)
        {
            rgb[x * 3] = std::uint8_t(x + row);
            rgb[x * 3 + 1] = std::uint8_t(2 * x + row / 2);
            rgb[x * 3 + 2] = std::uint8_t(255 - x - 3 * row);
        }
    };
    // Uses EXPECT because a fatal assertion returns void, which a lambda returning a vector cannot
    // do.
    auto encode = [&](pngwrite::RowFilter filter) {
        std::vector<std::uint8_t> png;
        pngwrite::Options options;
        options.level = 6;
        options.filter = filter;
        EXPECT_TRUE(pngwrite::encodeRGB8(w, h, smooth, png, options));
        return png;
    };
    const std::vector<std::uint8_t> plain = encode(pngwrite::RowFilter::Unfiltered);
    const std::vector<std::uint8_t> paeth = encode(pngwrite::RowFilter::Paeth);
    EXPECT_LT(paeth.size() * 2, plain.size());

    // The image data: the chunk after the header (signature 8 bytes, header chunk 25).
    ASSERT_GT(paeth.size(), 41u);
    ASSERT_EQ(std::memcmp(paeth.data() + 37, "IDAT", 4), 0);
    // Chunk lengths are big-endian: bytes 0, 0, 1, 2 mean 258. The length sits at 33 (8 + 25), the
    // type at 37 and the data at 41.
    const std::uint32_t length = std::uint32_t(paeth[33]) << 24 | std::uint32_t(paeth[34]) << 16 |
                                 std::uint32_t(paeth[35]) << 8 | std::uint32_t(paeth[36]);
    std::vector<std::uint8_t> rows(std::size_t(w * 3 + 1) * h);
    // Passed in as the buffer's capacity, 289 x 64 = 18496, and overwritten with the number of
    // bytes inflated.
    uLongf size = uLongf(rows.size());
    ASSERT_EQ(uncompress(rows.data(), &size, paeth.data() + 41, length), Z_OK);
    ASSERT_EQ(size, rows.size());
    for (std::uint32_t y = 0; y < h; ++y)
        EXPECT_EQ(rows[std::size_t(y) * (w * 3 + 1)], 4) << "row " << y;

    const Decoded d = decode(paeth);
    ASSERT_TRUE(d.ok);
    std::vector<std::uint8_t> expected(std::size_t(w) * 3);
    std::size_t wrong = 0;
    for (std::uint32_t y = 0; y < h; ++y)
    {
        smooth(y, expected.data());
        // Adds one per differing row, not per byte.
        wrong += std::size_t(std::memcmp(d.rgb.data() + std::size_t(y) * w * 3, expected.data(), expected.size()) != 0);
    }
    EXPECT_EQ(wrong, 0u);
}
