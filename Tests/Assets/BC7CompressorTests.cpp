/*
 * Feeds small images to the BC7 block compressor and checks the sizes it reports, the bytes it
 * leaves untouched and the pixels that come back after decoding. Single images mostly go through
 * one helper that allocates the blocks plus 16 marker bytes of 0xEE, so a write past the end shows
 * up as a changed marker. Runs with different thread counts, and batches against single calls, are
 * compared byte for byte. The last case covers the pixel container that resizes images and cuts
 * out 4 x 4 blocks.
 */
#include "Assets/BC7Compressor.h"

#include <Fixtures.h>
#include <TestDecoder.h>

#include <gtest/gtest.h>

namespace
{
    // The pixels are taken by value because the compressor empties the vector it is given, so a
    // caller can still compare its own image with the decoded result. The returned buffer keeps
    // the 16 marker bytes, making it 16 longer than the blocks.
    std::vector<std::uint8_t> compress(std::vector<std::uint32_t> rgba, int w, int h, int quality, int* written)
    {
        std::vector<std::uint8_t> out(static_cast<size_t>(GX::bc7Size(w, h)) + 16, 0xEE);
        // The compressor wants the address of a pointer, so it gets a local one, while the vector
        // goes on owning the memory.
        std::uint8_t* p = out.data();
        GX::compressBC7(rgba, w, h, &p, written, quality);
        EXPECT_TRUE(rgba.empty());
        return out;
    }
}

TEST(BC7Compressor, PadsToWholeBlocksInBlockRowOrder)
{
    struct Case
    {
        int w, h, bytes;
    };
    // Each side is rounded up to a multiple of 4 and a block takes 16 bytes: 5 x 3 is 2 x 1
    // blocks, 32 bytes, and 8 x 5 is 2 x 2 blocks, 64 bytes.
    const Case cases[] = {{1, 1, 16}, {5, 3, 32}, {256, 256, 65536}, {4, 4, 16}, {8, 5, 64}};
    for (const Case& c : cases)
    {
        // Starts at a value no call can report, so a size that was never written fails the check.
        int written = -1;
        std::vector<std::uint32_t> rgba(static_cast<size_t>(c.w) * c.h, 0xFF336699u);
        const auto out = compress(rgba, c.w, c.h, 0, &written);
        EXPECT_EQ(written, c.bytes) << c.w << "x" << c.h;
        EXPECT_EQ(out[static_cast<size_t>(c.bytes)], 0xEE) << "nothing written past the blocks";
    }
}

TEST(BC7Compressor, PaddingIsOpaqueBlackAndBlocksFollowTheImage)
{
    // 5 x 3: a red left block, a green pixel in the second block.
    std::vector<std::uint32_t> rgba(15, 0xFF0000FFu);
    // Index 4 is the last pixel of row 0 in an image 5 wide, which is column 0 of the second
    // block. Red is the low byte of a word and alpha the high one.
    rgba[4] = 0xFF00FF00u;
    int written = 0;
    const auto out = compress(rgba, 5, 3, 3, &written);
    ASSERT_EQ(written, 32);
    std::uint32_t first[16], second[16];
    bc7test::decodeBlock(out.data(), first);
    bc7test::decodeBlock(out.data() + 16, second);
    EXPECT_EQ(first[0], 0xFF0000FFu);
    EXPECT_EQ(first[12], 0xFF000000u); // row 3 is padding
    EXPECT_EQ(second[0], 0xFF00FF00u);
    // Column 1 of the second block is x = 5, just outside the image, so it must be padding too.
    EXPECT_EQ(second[1], 0xFF000000u);
}

// Bounds a little under what the engine's settings reach.
TEST(BC7Compressor, QualityLevelsStayWithinBoundsAndNeverGetWorse)
{
    struct Case
    {
        const char* fixture;
        double minPsnr;
    };
    const Case cases[] = {{"gradient", 43.0}, {"photo", 37.0}, {"noise", 16.0}, {"alpha edges", 44.0}, {"alpha blocks", 32.0}};
    for (const auto& image : bc7test::qualityFixtures())
    {
        // Stays 0 for a fixture without a row in the table, and the assertion below then fails, so
        // a new fixture needs a bound of its own.
        double bound = 0;
        for (const Case& c : cases)
            if (image.name == c.fixture)
                bound = c.minPsnr;
        ASSERT_GT(bound, 0) << image.name;
        // The largest 64-bit value, so quality 0 passes the comparison and each later level is
        // held to the one before it.
        std::uint64_t previous = ~std::uint64_t{0};
        for (int q = 0; q <= 3; ++q)
        {
            int written = 0;
            const int w = static_cast<int>(image.width), h = static_cast<int>(image.height);
            const auto out = compress(image.pixels, w, h, q, &written);
            const auto decoded = bc7test::decodeImage(out.data(), image.width, image.height);
            EXPECT_GE(bc7test::psnr(image.pixels, decoded), bound) << image.name << " quality " << q;
            const std::uint64_t error = bc7test::squaredError(image.pixels, decoded);
            EXPECT_LE(error, previous) << image.name << " quality " << q;
            previous = error;
            if (image.opaque)
            {
                // An opaque source must keep alpha at exactly 255, however good the overall error
                // is. The assertion ends the test at the first bad pixel instead of reporting
                // thousands.
                for (std::uint32_t p : decoded)
                    ASSERT_EQ(p >> 24, 0xFFu) << image.name << " quality " << q;
            }
        }
    }
}

TEST(BC7Compressor, ThreadCountDoesNotChangeTheBlocks)
{
    // 65 x 33 blocks with padding on two sides: enough rows for every thread.
    const auto image = bc7test::photoImage(258, 130);
    const int w = static_cast<int>(image.width), h = static_cast<int>(image.height);
    const auto size = static_cast<size_t>(GX::bc7Size(w, h));
    for (int quality : {0, 2})
    {
        std::vector<std::vector<std::uint8_t>> results;
        for (int threads : {1, 2, 7, 0})
        {
            // A fresh copy for each run, since the call consumes its input.
            std::vector<std::uint32_t> rgba = image.pixels;
            std::vector<std::uint8_t> out(size + 16, 0xEE);
            std::uint8_t* p = out.data();
            int written = 0;
            GX::compressBC7(rgba, w, h, &p, &written, quality, threads);
            ASSERT_EQ(written, static_cast<int>(size));
            EXPECT_EQ(out[size], 0xEE);
            results.push_back(std::move(out));
        }
        // Run 0, with one thread, is the reference. The run number in the message is a position in
        // the thread list, so run 3 is the thread count 0.
        for (std::size_t i = 1; i < results.size(); ++i)
            EXPECT_TRUE(results[i] == results[0]) << "quality " << quality << ", run " << i;
    }
}

TEST(BC7Compressor, BadArgumentsWriteNothing)
{
    std::vector<std::uint32_t> rgba(3, 0xFFFFFFFFu);
    std::vector<std::uint8_t> out(64, 0xEE);
    std::uint8_t* p = out.data();
    int written = -1;
    GX::compressBC7(rgba, 4, 4, &p, &written, 1); // 3 words for 16 pixels
    EXPECT_EQ(written, 0);
    EXPECT_EQ(out[0], 0xEE);
    std::uint8_t* none = nullptr;
    // One word is enough for a 1 x 1 image, which leaves the null output as the only reason to
    // refuse.
    std::vector<std::uint32_t> one(1, 0);
    GX::compressBC7(one, 1, 1, &none, &written, 1);
    EXPECT_EQ(written, 0);
}

// A batch gives every image the blocks it gets alone, for any thread count;
// a refused image in it writes nothing and leaves the others alone.
TEST(BC7Compressor, BatchMatchesImageByImage)
{
    const bc7test::Image images[] = {bc7test::photoImage(130, 66), bc7test::alphaEdgesImage(64, 64),
                                     bc7test::noiseImage(5, 3), bc7test::gradientImage(16, 16)};
    for (int quality : {1, 2})
    {
        std::vector<std::vector<std::uint8_t>> alone;
        for (const auto& image : images)
        {
            int written = 0;
            alone.push_back(compress(image.pixels, static_cast<int>(image.width), static_cast<int>(image.height),
                                     quality, &written));
        }
        for (int threads : {1, 3, 0})
        {
            std::vector<std::vector<std::uint8_t>> outs;
            std::vector<GX::BC7Job> jobs;
            for (const auto& image : images)
            {
                outs.emplace_back(static_cast<size_t>(GX::bc7Size(image.width, image.height)) + 16, 0xEE);
                GX::BC7Job& job = jobs.emplace_back();
                job.rgba = image.pixels;
                job.width = static_cast<int>(image.width);
                job.height = static_cast<int>(image.height);
            }
            std::vector<std::uint8_t> refused(32, 0xEE);
            // This reference stays valid only because no job is added after it; another
            // emplace_back could move the array. The refused job is also last, so the loops up to
            // outs.size() pass over it.
            GX::BC7Job& bad = jobs.emplace_back();
            bad.rgba.assign(3, 0u); // too few words for 4 x 4
            bad.width = bad.height = 4;
            bad.output = refused.data();
            for (size_t i = 0; i < outs.size(); ++i)
                jobs[i].output = outs[i].data();
            GX::compressBC7(jobs.data(), jobs.size(), quality, threads);
            for (size_t i = 0; i < outs.size(); ++i)
            {
                EXPECT_EQ(jobs[i].outputSize, static_cast<int>(outs[i].size() - 16));
                EXPECT_TRUE(jobs[i].rgba.empty());
                // Both buffers include their marker bytes, so equality also shows that nothing was
                // written past the blocks.
                EXPECT_TRUE(outs[i] == alone[i]) << images[i].name << " quality " << quality << " threads " << threads;
            }
            EXPECT_EQ(bad.outputSize, 0);
            EXPECT_EQ(refused, std::vector<std::uint8_t>(32, 0xEE));
        }
    }
}

TEST(BC7Image, ResizeKeepsTheOverlapAndFillsOpaqueBlack)
{
    GX::BC7Image image;
    image.init(3, 2);
    EXPECT_EQ(image.m_pixels, std::vector<std::uint32_t>(6, 0xFF000000u));
    // Each pixel stores its own position, so a value found after a resize tells where it came
    // from: 12 is x = 2, y = 1.
    for (std::uint32_t y = 0; y < 2; ++y)
        for (std::uint32_t x = 0; x < 3; ++x)
            image(x, y) = x + 10 * y;
    image.resize(4, 4);
    // Rows must be moved one by one when the width changes. Merely growing the array would leave
    // 12 at index 5, which is (1, 1) in an image 4 wide.
    EXPECT_EQ(image(2, 1), 12u);
    EXPECT_EQ(image(3, 1), 0xFF000000u);
    EXPECT_EQ(image(0, 3), 0xFF000000u);
    std::uint32_t block[16];
    image.getBlock(0, 0, block);
    EXPECT_EQ(block[0], 0u);
    // Index 5 in a block is row 1, column 1, hence 1 + 10.
    EXPECT_EQ(block[5], 11u);
    EXPECT_EQ(block[15], 0xFF000000u);
    image.resize(2, 1);
    EXPECT_EQ(image.m_pixels, (std::vector<std::uint32_t>{0u, 1u}));
}
