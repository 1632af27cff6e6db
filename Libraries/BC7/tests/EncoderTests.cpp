/*
 * Compresses synthetic images and single blocks, decodes them with the test decoder and compares
 * pixels, total errors or the block modes that were used. The helpers at the top carry the data
 * along that path, for a whole image or for one block. Many tests repeat their checks for each
 * quality level up to kMaxQuality. The PSNR bounds and expected mode sets are tied to the exact
 * fixture pixels, so changing an image generator can shift them without any change in the encoder.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <set>
#include <thread>

#include "Fixtures.h"
#include "TestDecoder.h"
#include "bc7/BC7.h"

using namespace bc7test;

namespace
{
    // Uses EXPECT_TRUE because gtest's ASSERT macros return without a value and so need a void
    // function. If the encoder reports failure, the test is marked as failed but still gets the
    // buffer, sized by compressedSize and zero-filled at the start.
    std::vector<std::uint8_t> compress(const Image& img, const bc7::Params& params)
    {
        std::vector<std::uint8_t> out(bc7::compressedSize(img.width, img.height));
        EXPECT_TRUE(bc7::compressImage(img.pixels.data(), img.width, img.height, out.data(), out.size(), params));
        return out;
    }

    std::vector<std::uint32_t> roundTrip(const Image& img, const bc7::Params& params)
    {
        const auto blocks = compress(img, params);
        return decodeImage(blocks.data(), img.width, img.height);
    }

    // Takes the pixels as a reference to an array, so passing anything but exactly 16 fails to
    // compile. The mode is read from the packed block itself, not reported by the encoder, and
    // only when the caller passes a pointer for it.
    std::array<std::uint32_t, 16> encodeDecode(const std::uint32_t (&px)[16], const bc7::Params& params, int* mode = nullptr)
    {
        std::uint8_t block[16];
        bc7::encodeBlock(px, block, params);
        std::array<std::uint32_t, 16> out{};
        decodeBlock(block, out.data());
        if (mode)
        {
            BlockFields f;
            parseBlock(block, f);
            *mode = f.mode;
        }
        return out;
    }

    // A set drops repeats, so callers learn whether a mode occurs at all, not how often. The step
    // of 16 is the size of one block in bytes.
    std::set<int> modesOf(const std::vector<std::uint8_t>& blocks)
    {
        std::set<int> modes;
        for (std::size_t i = 0; i < blocks.size(); i += 16)
        {
            BlockFields f;
            parseBlock(&blocks[i], f);
            modes.insert(f.mode);
        }
        return modes;
    }
}

TEST(BC7Encoder, SolidBlocksDecodeExactly)
{
    // Includes fully transparent colours whose red, green and blue are not zero: the comparison
    // covers the whole word, so the encoder may not drop colour hidden under alpha 0.
    std::vector<std::uint32_t> colours = {rgba(0, 0, 0, 255),     rgba(255, 255, 255, 255), rgba(255, 0, 0, 255),
                                          rgba(0, 0, 0, 0),       rgba(255, 255, 255, 0),   rgba(12, 200, 77, 128),
                                          rgba(1, 254, 127, 1),   rgba(128, 128, 128, 254)};
    // Takes each channel through all 256 values, alpha included since 7 is odd and the products do
    // not repeat modulo 256. For example, v = 16 gives red 16, green 239, blue 74 and alpha 112.
    for (int v = 0; v < 256; ++v)
        colours.push_back(rgba(v, 255 - v, v ^ 0x5A, (v * 7) & 0xFF));
    for (std::uint32_t q = 0; q <= bc7::kMaxQuality; ++q)
    {
        for (auto colour : colours)
        {
            std::uint32_t px[16];
            std::fill(std::begin(px), std::end(px), colour);
            for (auto out : encodeDecode(px, bc7::makeParams(q)))
                ASSERT_EQ(out, colour) << std::hex << "colour 0x" << colour << " quality " << q;
        }
    }
}

// A row is matched to an image by comparing fixture with Image::name, so the two strings must stay
// equal. minPsnr is indexed by quality and needs an entry for each level up to kMaxQuality.
struct QualityCase
{
    const char* fixture;
    double minPsnr[4]; // per quality level, over all four channels
};

// Bounds sit about 1 dB under what the encoder reaches today.
TEST(BC7Encoder, FixturesStayWithinPsnrBoundsAndImproveWithQuality)
{
    const QualityCase cases[] = {
        {"gradient", {44.5, 45.5, 45.5, 45.5}},
        {"photo", {39.0, 39.5, 40.0, 40.0}},
        {"noise", {17.0, 17.5, 18.5, 18.5}},
        {"alpha edges", {45.5, 50.5, 50.5, 51.5}},
        {"alpha blocks", {33.0, 36.5, 36.5, 36.5}},
    };
    for (const Image& img : qualityFixtures())
    {
        const QualityCase* c = nullptr;
        for (const auto& qc : cases)
            if (img.name == qc.fixture)
                c = &qc;
        // An image added to qualityFixtures without a row in cases stops the test here, before c
        // is dereferenced.
        ASSERT_NE(c, nullptr) << img.name;
        // The largest 64-bit value lets level 0 pass whatever its error is. After that a level may
        // equal the one below it but not exceed its error.
        std::uint64_t previous = ~std::uint64_t{0};
        for (std::uint32_t q = 0; q <= bc7::kMaxQuality; ++q)
        {
            const auto decoded = roundTrip(img, bc7::makeParams(q));
            EXPECT_GE(psnr(img.pixels, decoded), c->minPsnr[q]) << img.name << " quality " << q;
            const std::uint64_t error = squaredError(img.pixels, decoded);
            EXPECT_LE(error, previous) << img.name << " quality " << q << " is worse than the level below";
            previous = error;
            // PSNR averages over the image and could hide a few pixels with alpha 254, so opaque
            // images are checked pixel by pixel.
            if (img.opaque)
            {
                for (auto p : decoded)
                    ASSERT_EQ(p >> 24, 0xFFu) << img.name << " quality " << q;
            }
        }
    }
}

TEST(BC7Encoder, UsesSeveralModesChosenByError)
{
    struct Case
    {
        Image image;
        std::uint32_t quality;
        std::set<int> modes; // each must appear
    };
    const Case cases[] = {
        {photoImage(64, 64), 0, {1, 6}},
        {photoImage(64, 64), 1, {1, 3, 5, 6}},
        {photoImage(64, 64), 2, {0, 1, 2, 3, 4, 5, 6}},
        {alphaEdgesImage(64, 64), 0, {1, 5, 6}},
        {alphaEdgesImage(64, 64), 1, {3, 5}},
        {alphaBlocksImage(64, 64), 1, {4, 5, 6, 7}},
        {alphaBlocksImage(64, 64), 2, {4, 5}},
    };
    for (const auto& c : cases)
    {
        // The check runs one way: a listed mode must occur in at least one block, while modes that
        // are not listed may occur as well.
        const std::set<int> used = modesOf(compress(c.image, bc7::makeParams(c.quality)));
        for (int mode : c.modes)
            EXPECT_TRUE(used.count(mode)) << c.image.name << " quality " << c.quality << " never uses mode " << mode;
    }
}

// Two subsets of two colours each, every colour exact in mode 1 (odd and
// even 7-bit values with the subset's p-bit): only a partitioned mode is exact.
TEST(BC7Encoder, TwoSubsetBlockIsEncodedExactly)
{
    // Mode 1 stores 7 bits per channel with the p-bit as the lowest, and expands v to (v << 1) |
    // (v >> 6). So 65 gives 131 and 1 gives 2, both odd; 64 gives 129 and 100 gives 201, both
    // even. New colours must keep one parity per subset or they stop being exact.
    const std::uint32_t a = rgba(2, 131, 255, 255), b = rgba(131, 2, 2, 255); // p-bit 1
    const std::uint32_t c = rgba(0, 201, 129, 255), d = rgba(129, 0, 201, 255); // p-bit 0
    std::uint32_t px[16];
    for (int i = 0; i < 16; ++i)
    {
        const bool bottom = i >= 8; // partition 13: bottom half is subset 1
        // The two colours of a half can serve as its endpoints, so no pixel needs an interpolated
        // value and rounding does not come in.
        px[i] = bottom ? ((i & 1) ? c : d) : ((i & 1) ? a : b);
    }
    for (std::uint32_t q = 0; q <= bc7::kMaxQuality; ++q)
    {
        int mode = -1;
        const auto out = encodeDecode(px, bc7::makeParams(q), &mode);
        EXPECT_EQ(mode, 1) << "quality " << q;
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(out[i], px[i]) << "pixel " << i << " quality " << q;
    }
}

// Colour varying along x and alpha along y do not lie on one line: separate
// alpha indices (mode 5, or mode 4 at the higher levels) do much better.
TEST(BC7Encoder, IndependentAlphaUsesSeparateAlphaIndices)
{
    // Pixel 6 lies at x = 2, y = 1 and becomes red 140, green 120, blue 90, alpha 90. Each ramp
    // has four evenly spaced values, close to the four steps of a 2-bit index, which lets a block
    // with two index sets follow both.
    std::uint32_t px[16];
    for (int i = 0; i < 16; ++i)
        px[i] = rgba(40 + 50 * (i & 3), 200 - 40 * (i & 3), 90, 30 + 60 * (i >> 2));
    for (std::uint32_t q = 0; q <= bc7::kMaxQuality; ++q)
    {
        int mode = -1;
        const auto out = encodeDecode(px, bc7::makeParams(q), &mode);
        EXPECT_TRUE(mode == 5 || mode == 4) << "mode " << mode << " quality " << q;
        const std::vector<std::uint32_t> a(std::begin(px), std::end(px)), b(out.begin(), out.end());
        EXPECT_GE(psnr(a, b), 40.0) << "quality " << q;
    }
}

TEST(BC7Encoder, OutputIsDeterministicAndMatchesBlockByBlock)
{
    const Image img = photoImage(32, 16);
    for (std::uint32_t q = 0; q <= bc7::kMaxQuality; ++q)
    {
        const auto first = compress(img, bc7::makeParams(q));
        EXPECT_EQ(first, compress(img, bc7::makeParams(q))) << "quality " << q;
        // Cuts the image again by hand, 8 blocks across and 4 down, to show that a block depends
        // on its own 16 pixels and not on its neighbours. For bx = 3, by = 1, i = 6 the pixel is x
        // = 14, y = 5, at index 174, and the block starts at byte 16 * 11 = 176.
        for (std::uint32_t by = 0; by < 4; ++by)
        {
            for (std::uint32_t bx = 0; bx < 8; ++bx)
            {
                std::uint32_t px[16];
                for (std::uint32_t i = 0; i < 16; ++i)
                    px[i] = img.pixels[bx * 4 + (i & 3) + (by * 4 + (i >> 2)) * img.width];
                std::uint8_t block[16];
                bc7::encodeBlock(px, block, bc7::makeParams(q));
                EXPECT_EQ(0, std::memcmp(block, &first[16 * (by * 8 + bx)], 16)) << bx << "," << by;
            }
        }
    }
}

// Turning a search off never makes a level better; limits are honoured.
TEST(BC7Encoder, SearchOptions)
{
    const Image img = photoImage(64, 64);
    for (std::uint32_t q = 0; q <= 1; ++q)
    {
        const bc7::Params normal = bc7::makeParams(q);
        const std::uint64_t base = squaredError(img.pixels, roundTrip(img, normal));

        bc7::Params noEstimate = normal;
        noEstimate.partitionEstimate = false; // every partition encoded
        // Equal error passes here and below, since an option may make no difference to the blocks
        // of this image.
        EXPECT_LE(squaredError(img.pixels, roundTrip(img, noEstimate)), base) << "quality " << q;

        bc7::Params noRefine = normal;
        noRefine.leastSquares = false;
        EXPECT_GE(squaredError(img.pixels, roundTrip(img, noRefine)), base) << "quality " << q;
    }

    bc7::Params one = bc7::makeParams(3);
    one.maxPartitions = 1;
    const auto blocks = compress(img, one);
    for (std::size_t i = 0; i < blocks.size(); i += 16)
    {
        BlockFields f;
        ASSERT_TRUE(parseBlock(&blocks[i], f));
        // These five modes have a partition field. Modes 4, 5 and 6 have a single subset, so there
        // is no partition to limit.
        if (f.mode == 1 || f.mode == 3 || f.mode == 7 || f.mode == 2 || f.mode == 0)
        {
            EXPECT_EQ(f.partition, 0) << "mode " << f.mode;
        }
    }
}

TEST(BC7Encoder, WeightsAndPerceptualErrorSteerTheSearch)
{
    const Image img = alphaEdgesImage(64, 64);
    const bc7::Params even = bc7::makeParams(1);
    bc7::Params alphaOnly = even;
    alphaOnly.weights[0] = alphaOnly.weights[1] = alphaOnly.weights[2] = 0;
    // The comparison is strict: if the weights had no effect, both figures would be equal and the
    // test would fail.
    EXPECT_GT(psnr(img.pixels, roundTrip(img, alphaOnly), 8), psnr(img.pixels, roundTrip(img, even), 8));

    const Image photo = photoImage(64, 64);
    bc7::Params perceptual = bc7::makeParams(1);
    perceptual.perceptual = true;
    perceptual.weights[1] = perceptual.weights[2] = 1;
    perceptual.weights[0] = 4; // luma counts most
    const auto decoded = roundTrip(photo, perceptual);
    // psnr is not given the weights, so this bound limits how much plain accuracy the weighted
    // search may give up.
    EXPECT_GE(psnr(photo.pixels, decoded), 37.0);
    for (auto p : decoded)
        ASSERT_EQ(p >> 24, 0xFFu);
}

TEST(BC7Encoder, ExtremeWeightsStillGiveValidBlocks)
{
    const Image img = photoImage(32, 32);
    // Zero weights take channels out of the error, and the largest ones strain its arithmetic:
    // 0xFFFFFFFF times a squared difference of 4 already exceeds 32 bits. The test asks for
    // parseable blocks and opaque pixels only, not for any quality.
    const std::uint32_t extremes[][4] = {{0, 0, 0, 0}, {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu}, {1000, 0, 1, 0}};
    for (const auto& w : extremes)
    {
        for (bool perceptual : {false, true})
        {
            bc7::Params params = bc7::makeParams(2);
            std::copy(std::begin(w), std::end(w), params.weights);
            params.perceptual = perceptual;
            const auto blocks = compress(img, params);
            for (std::size_t i = 0; i < blocks.size(); i += 16)
            {
                BlockFields f;
                ASSERT_TRUE(parseBlock(&blocks[i], f));
            }
            for (auto p : decodeImage(blocks.data(), img.width, img.height))
                ASSERT_EQ(p >> 24, 0xFFu);
        }
    }
}

// The encoder keeps no shared state: threads encoding at once agree.
TEST(BC7Encoder, ConcurrentEncodingGivesTheSameBlocks)
{
    const Image img = alphaEdgesImage(64, 32);
    const auto expected = compress(img, bc7::makeParams(1));
    // All buffers get their full size before the first thread starts, because each thread holds a
    // reference to its element and writes straight into it. The outer vector must not grow until
    // the threads are joined.
    std::vector<std::vector<std::uint8_t>> results(4, std::vector<std::uint8_t>(expected.size()));
    std::vector<std::thread> threads;
    for (auto& r : results)
        threads.emplace_back([&img, &r] {
            // The result is not checked inside the thread; a call that wrote nothing would leave
            // zeros, which the comparison after the joins would catch.
            bc7::compressImage(img.pixels.data(), img.width, img.height, r.data(), r.size(), bc7::makeParams(1));
        });
    for (auto& t : threads)
        t.join();
    for (const auto& r : results)
        EXPECT_EQ(r, expected);
}

TEST(BC7Encoder, MakeParamsClampsQuality)
{
    EXPECT_EQ(bc7::makeParams(0).quality, 0u);
    EXPECT_EQ(bc7::makeParams(3).quality, 3u);
    EXPECT_EQ(bc7::makeParams(9).quality, 3u);
    const bc7::Params p = bc7::makeParams(2);
    EXPECT_EQ(p.maxPartitions, 64u);
    EXPECT_TRUE(p.leastSquares);
    EXPECT_TRUE(p.partitionEstimate);
    EXPECT_FALSE(p.perceptual);
    for (auto w : p.weights)
        EXPECT_EQ(w, 1u);

    // Out-of-range values in hand-made parameters are clamped, not trusted.
    bc7::Params wild = bc7::makeParams(1);
    // Quality 77 must act as 3 and a partition limit of 0 as 1. Equal output also needs
    // makeParams(1) and makeParams(3) to agree in whatever else affects the blocks.
    wild.quality = 77;
    wild.maxPartitions = 0;
    bc7::Params clamped = bc7::makeParams(3);
    clamped.maxPartitions = 1;
    const Image img = photoImage(16, 16);
    EXPECT_EQ(compress(img, wild), compress(img, clamped));
}

// Smooth shading under faint noise, the bulk of a photographed texture: the
// fast levels stop on a near-exact block, and every block stays near exact.
TEST(BC7Encoder, NearFlatBlocksStayNearExactAtEveryLevel)
{
    Image img{"near flat", 64, 64, {}, true};
    Random rnd(5);
    // Red lies between 148 and 159 overall, but x / 8 is constant inside a block, so there it
    // spans at most 5 values. Green changes by at most 1 within a block and blue takes 3 values.
    for (std::uint32_t y = 0; y < img.height; ++y)
        for (std::uint32_t x = 0; x < img.width; ++x)
            img.pixels.push_back(rgba(150 + static_cast<int>(x / 8) + rnd.below(5) - 2, 90 + static_cast<int>(y / 6),
                                      60 + rnd.below(3), 255));
    Image soft = img;
    soft.name = "near flat alpha";
    soft.opaque = false;
    // Replaces only the top byte, giving alpha 200 to 203 over the same colours. The shift binds
    // tighter than the |, so the alpha is in place before it is merged.
    for (auto& p : soft.pixels)
        p = (p & 0x00FFFFFFu) | static_cast<std::uint32_t>(200 + rnd.below(4)) << 24;
    for (const Image* image : {&img, &soft})
    {
        for (std::uint32_t q = 0; q <= bc7::kMaxQuality; ++q)
        {
            const auto decoded = roundTrip(*image, bc7::makeParams(q));
            // Keeps the largest error of a single block, since one bad block among 256 would
            // hardly move the PSNR of the image.
            std::uint64_t worst = 0;
            for (std::uint32_t by = 0; by < image->height / 4; ++by)
            {
                for (std::uint32_t bx = 0; bx < image->width / 4; ++bx)
                {
                    std::vector<std::uint32_t> a, b;
                    for (std::uint32_t i = 0; i < 16; ++i)
                    {
                        const std::size_t at = bx * 4 + (i & 3) + (by * 4 + (i >> 2)) * image->width;
                        a.push_back(image->pixels[at]);
                        b.push_back(decoded[at]);
                    }
                    worst = std::max(worst, squaredError(a, b));
                }
            }
            // The stop is at 32 over a block; a block above it searched on.
            EXPECT_LE(worst, 64u) << image->name << " quality " << q;
            EXPECT_GE(psnr(image->pixels, decoded), 50.0) << image->name << " quality " << q;
        }
    }
}
