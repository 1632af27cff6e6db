/*
 * Checks the format tables and the test decoder without calling the encoder. Tables are tested for
 * consistency with each other, and blocks are made from random bytes or from BlockFields that
 * packBlock turns into 16 bytes. Decoded pixels are then compared with values worked out by hand,
 * which gives a reference that shares no code with the decoder.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "Fixtures.h"
#include "Tables.h"
#include "TestDecoder.h"
#include "bc7/BC7.h"

using namespace bc7test;
namespace d = bc7::detail;

TEST(BC7Format, AnchorsLieInTheirSubsets)
{
    for (int p = 0; p < 64; ++p)
    {
        EXPECT_EQ(d::subsetOf(2, p, d::anchorOf(2, p, 1)), 1) << "partition " << p;
        EXPECT_EQ(d::subsetOf(3, p, d::anchorOf(3, p, 1)), 1) << "partition " << p;
        EXPECT_EQ(d::subsetOf(3, p, d::anchorOf(3, p, 2)), 2) << "partition " << p;
        EXPECT_EQ(d::subsetOf(2, p, 0), 0);
        EXPECT_EQ(d::subsetOf(3, p, 0), 0);
        // Collects one bit per subset; 1 | 2 | 4 = 7 means that all three occur.
        int seen = 0;
        for (int i = 0; i < 16; ++i)
            seen |= 1 << d::subsetOf(3, p, i);
        EXPECT_EQ(seen, 7) << "partition " << p;
    }
}

TEST(BC7Format, EveryModeAddsUpTo128Bits)
{
    for (int mode = 0; mode < 8; ++mode)
    {
        const d::ModeInfo& m = d::kModes[mode];
        const int channels = m.alphaBits ? 4 : 3;
        // The mode is written as that many zero bits and then a one, hence mode + 1.
        int bits = mode + 1 + m.partitionBits + m.rotationBits + m.indexSelectionBits;
        bits += m.subsets * 2 * (3 * m.colorBits + (channels == 4 ? m.alphaBits : 0));
        bits += m.pbits == d::PBits::Unique ? 2 * m.subsets : m.pbits == d::PBits::Shared ? m.subsets : 0;
        // The top index bit of each anchor pixel is implied and not stored, which saves one bit
        // per subset. Mode 6 adds up as 7 + 56 + 2 + 63 = 128.
        bits += 16 * m.indexBits - m.subsets;
        if (m.indexBits2)
            bits += 16 * m.indexBits2 - 1;
        EXPECT_EQ(bits, 128) << "mode " << mode;
    }
}

// Every bit of a block belongs to one field, so parsing and packing again
// gives the same bytes for any block with a valid mode.
TEST(BC7Format, ParseAndPackRoundTripEveryMode)
{
    Random rnd(3);
    for (int mode = 0; mode < 8; ++mode)
    {
        for (int n = 0; n < 200; ++n)
        {
            std::uint8_t block[16], again[16];
            for (auto& b : block)
                b = static_cast<std::uint8_t>(rnd.next());
            // Clears the low mode + 1 bits and sets the highest of them: mode 2 clears with mask 7
            // and sets 4.
            block[0] = static_cast<std::uint8_t>((block[0] & ~((2 << mode) - 1)) | (1 << mode));
            BlockFields f;
            ASSERT_TRUE(parseBlock(block, f));
            ASSERT_EQ(f.mode, mode);
            packBlock(f, again);
            ASSERT_EQ(0, std::memcmp(block, again, 16)) << "mode " << mode;
        }
    }
}

TEST(BC7Format, ReservedModeDecodesToTransparentBlack)
{
    std::uint8_t block[16];
    std::memset(block, 0xFF, 16);
    // With no mode bit in the first byte the block is reserved; the 0xFF bytes after it must not
    // reach the output.
    block[0] = 0;
    std::uint32_t px[16];
    decodeBlock(block, px);
    for (auto p : px)
        EXPECT_EQ(p, 0u);
}

// Hand-computed pixels of mode 6 and of a rotated mode 5 block.
TEST(BC7Format, DecodesHandMadeBlocks)
{
    BlockFields f;
    f.mode = 6;
    for (int c = 0; c < 4; ++c)
    {
        f.endpoints[0][0][c] = 10; // with p-bit 1: 21
        f.endpoints[0][1][c] = 100; // with p-bit 0: 200
    }
    f.pbits[0][0] = 1;
    f.pbits[0][1] = 0;
    // Index 15 has weight 64 and gives the second endpoint unmixed; index 8 has weight 34.
    f.indices[1] = 15;
    f.indices[2] = 8;
    std::uint8_t block[16];
    packBlock(f, block);
    std::uint32_t px[16];
    decodeBlock(block, px);
    EXPECT_EQ(px[0], rgba(21, 21, 21, 21));
    EXPECT_EQ(px[1], rgba(200, 200, 200, 200));
    EXPECT_EQ(px[2], rgba(116, 116, 116, 116)); // (30 * 21 + 34 * 200 + 32) >> 6

    BlockFields g;
    g.mode = 5;
    g.rotation = 1; // red and alpha swap places
    g.endpoints[0][0][0] = 127; // 255
    g.endpoints[0][0][1] = 64;  // 129
    g.endpoints[0][0][2] = 0;
    g.endpoints[0][0][3] = 7;   // 8-bit: 7
    g.endpoints[0][1][3] = 200;
    // Selects the second alpha endpoint, 200, for pixel 3; the swap then moves it to red, while
    // the 255 stored as red becomes the alpha.
    g.indices2[3] = 3;
    packBlock(g, block);
    decodeBlock(block, px);
    EXPECT_EQ(px[0], rgba(7, 129, 0, 255));
    EXPECT_EQ(px[3], rgba(200, 129, 0, 255));
}
