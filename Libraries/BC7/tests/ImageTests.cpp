/*
 * Checks whole-image BC7 compression: output size, block order, the filling of partial edge blocks
 * and the handling of bad arguments. The two decoding tests compress small solid-coloured tiles or
 * images and read the blocks back through the test decoder, so they compare pixels and do not
 * depend on which block mode the encoder picked. Their output buffers are sized with
 * compressedSize, which has its own test against fixed numbers.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "Fixtures.h"
#include "TestDecoder.h"
#include "bc7/BC7.h"

using namespace bc7test;

TEST(BC7Image, CompressedSize)
{
    struct Case
    {
        std::uint32_t w, h;
        std::size_t bytes;
    };
    // Partial blocks count as whole ones: 5x3 takes 2x1 blocks, 32 bytes, and a zero side gives 0.
    // A width of 0xFFFFFFFF needs 2^30 blocks, or 2^34 bytes; adding 3 to it in 32 bits would wrap
    // to 2 and give no blocks.
    const Case cases[] = {
        {1, 1, 16},   {4, 4, 16},         {5, 3, 32},   {8, 1, 32}, {256, 256, 65536}, {0, 7, 0},
        {300, 200, 300 * 200}, {4096, 4096, 4096 * 4096}, {0xFFFFFFFFu, 1, std::size_t{0x100000000} * 4},
    };
    for (const auto& c : cases)
        EXPECT_EQ(bc7::compressedSize(c.w, c.h), c.bytes) << c.w << "x" << c.h;
}

// Each 4x4 tile has its own solid colour, so every block decodes exactly and
// its place in the array shows the block order.
TEST(BC7Image, BlocksAreOrderedRowByRow)
{
    const std::uint32_t w = 12, h = 8;
    std::vector<std::uint32_t> px(w * h);
    for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t x = 0; x < w; ++x)
            px[x + y * w] = rgba(static_cast<int>(x / 4) * 80, static_cast<int>(y / 4) * 200, 33, 255);
    std::vector<std::uint8_t> out(bc7::compressedSize(w, h));
    ASSERT_TRUE(bc7::compressImage(px.data(), w, h, out.data(), out.size(), bc7::makeParams(1)));
    for (std::uint32_t by = 0; by < 2; ++by)
    {
        for (std::uint32_t bx = 0; bx < 3; ++bx)
        {
            std::uint32_t block[16];
            // Tile (2, 1) must be block 1 * 3 + 2 = 5, at byte 80, and decode to red 160 and green
            // 200.
            decodeBlock(&out[16 * (by * 3 + bx)], block);
            for (auto p : block)
                EXPECT_EQ(p, rgba(static_cast<int>(bx) * 80, static_cast<int>(by) * 200, 33, 255)) << bx << "," << by;
        }
    }
}

TEST(BC7Image, PaddingIsOpaqueBlackOrTheEdge)
{
    struct Case
    {
        std::uint32_t w, h;
    };
    for (const Case c : {Case{1, 1}, Case{5, 3}, Case{2, 7}})
    {
        const std::uint32_t colour = rgba(200, 120, 40, 255);
        const std::vector<std::uint32_t> px(c.w * c.h, colour);
        const std::uint32_t pw = (c.w + 3) & ~3u, ph = (c.h + 3) & ~3u;
        std::vector<std::uint8_t> out(bc7::compressedSize(c.w, c.h));
        ASSERT_EQ(out.size(), static_cast<std::size_t>(pw) * ph);

        ASSERT_TRUE(bc7::compressImage(px.data(), c.w, c.h, out.data(), out.size(), bc7::makeParams(2)));
        std::vector<std::uint32_t> padded = decodeImage(out.data(), pw, ph);
        for (std::uint32_t y = 0; y < ph; ++y)
        {
            for (std::uint32_t x = 0; x < pw; ++x)
            {
                const std::uint32_t p = padded[x + y * pw];
                const bool inside = x < c.w && y < c.h;
                // Near the source colour inside, near black outside, opaque everywhere.
                const std::uint32_t want = inside ? colour : 0xFF000000u;
                // The limit is for the sum over the four channels: an error of 4 in each of three
                // channels gives exactly 48.
                EXPECT_LE(squaredError({p}, {want}), 48u) << c.w << "x" << c.h << " at " << x << "," << y;
                EXPECT_EQ(p >> 24, 0xFFu);
            }
        }

        ASSERT_TRUE(bc7::compressImage(px.data(), c.w, c.h, out.data(), out.size(), bc7::makeParams(2),
                                       bc7::Padding::ClampEdge));
        // Clamping a solid image fills the padding with the same colour, so here every pixel must
        // match exactly.
        for (auto p : decodeImage(out.data(), pw, ph))
            EXPECT_EQ(p, colour) << c.w << "x" << c.h;
    }
}

TEST(BC7Image, BadArgumentsWriteNothing)
{
    const std::vector<std::uint32_t> px(25, rgba(1, 2, 3, 4));
    std::vector<std::uint8_t> out(64, 0xAB);
    const bc7::Params params = bc7::makeParams(0);
    // 5x5 covers 2x2 blocks of 16 bytes. The rejected calls run before the successful one, because
    // the 0xAB fill must still be intact when it is checked.
    EXPECT_FALSE(bc7::compressImage(px.data(), 5, 5, out.data(), 63, params)); // needs 64
    EXPECT_FALSE(bc7::compressImage(nullptr, 5, 5, out.data(), out.size(), params));
    EXPECT_FALSE(bc7::compressImage(px.data(), 5, 5, nullptr, out.size(), params));
    for (auto b : out)
        ASSERT_EQ(b, 0xAB);
    // A zero width leaves nothing to read or write, so null pointers and no capacity are accepted.
    EXPECT_TRUE(bc7::compressImage(nullptr, 0, 5, nullptr, 0, params));
    EXPECT_TRUE(bc7::compressImage(px.data(), 5, 5, out.data(), out.size(), params));
}
