#include <gtest/gtest.h>

#include <png.h>

#include <cstring>
#include <vector>

#include "pngwrite/PNGWrite.h"

namespace
{
    // Decodes with libpng, the reference decoder: RGB rows from the top.
    struct Decoded
    {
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
        image.version = PNG_IMAGE_VERSION;
        if (!png_image_begin_read_from_memory(&image, file.data(), file.size()))
            return d;
        d.width = image.width;
        d.height = image.height;
        d.colour = int(image.format);
        image.format = PNG_FORMAT_RGB;
        d.rgb.resize(PNG_IMAGE_SIZE(image));
        d.ok = png_image_finish_read(&image, nullptr, d.rgb.data(), 0, nullptr) != 0;
        png_image_free(&image);
        return d;
    }

    // A deterministic picture with smooth and noisy parts.
    std::uint8_t sample(std::uint32_t x, std::uint32_t y, int c)
    {
        const std::uint32_t n = (x * 2654435761u) ^ (y * 40503u) ^ std::uint32_t(c * 977);
        return std::uint8_t(x < 40 ? (x + y + std::uint32_t(c) * 50) : (n >> 13));
    }

    std::vector<std::uint8_t> encoded(std::uint32_t w, std::uint32_t h, int level, bool& ok)
    {
        std::vector<std::uint8_t> png;
        pngwrite::Options options;
        options.level = level;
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
    struct Case
    {
        std::uint32_t w, h;
        int level;
    };
    const Case cases[] = {{1, 1, 1}, {3, 2, 1}, {17, 5, 12}, {1280, 800, 1}, {7, 300, 0}, {300, 7, 99}};
    for (const Case& c : cases)
    {
        bool ok = false;
        const std::vector<std::uint8_t> png = encoded(c.w, c.h, c.level, ok);
        ASSERT_TRUE(ok) << c.w << "x" << c.h;
        const Decoded d = decode(png);
        ASSERT_TRUE(d.ok) << c.w << "x" << c.h;
        EXPECT_EQ(d.width, c.w);
        EXPECT_EQ(d.height, c.h);
        EXPECT_EQ(d.colour, PNG_FORMAT_RGB) << "8-bit RGB without alpha";
        ASSERT_EQ(d.rgb.size(), std::size_t(c.w) * c.h * 3);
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
        std::vector<std::uint8_t> png(10, 1);
        EXPECT_FALSE(pngwrite::encodeRGB8(c.w, c.h, c.writer ? pngwrite::RowWriter(fill) : pngwrite::RowWriter(),
                                          png))
            << c.what;
        EXPECT_TRUE(png.empty()) << c.what;
    }
}
