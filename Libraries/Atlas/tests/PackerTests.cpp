/*
 * Checks the skyline packer on pseudo-random blocks and on small areas whose outcome can be worked
 * out by hand. One helper makes a repeatable list of block sizes, the other tests the packer's
 * placements for bounds and spacing. The tests also compare the used size that the packer reports
 * with the area it was given.
 */
#include "Internal.h"

#include <gtest/gtest.h>

using namespace atlas::detail;

namespace
{
    // Steps a linear congruential generator twice per block, with unsigned wraparound as its
    // modulus, so a given seed yields the same list on each run. Widths lie in 1..40 and heights
    // in 1..25.
    std::vector<PackItem> someItems(std::uint32_t count, std::uint32_t seed)
    {
        std::vector<PackItem> items;
        for (std::uint32_t i = 0; i < count; ++i)
        {
            seed = seed * 1664525u + 1013904223u;
            // The lowest bits of such a generator repeat after very few steps, so eight of them
            // are dropped before the modulo.
            const std::uint32_t w = 1 + (seed >> 8) % 40;
            seed = seed * 1664525u + 1013904223u;
            const std::uint32_t h = 1 + (seed >> 8) % 25;
            items.push_back({w, h});
        }
        return items;
    }

    // Placed blocks lie inside the area, `padding` from the edges, and keep
    // `padding` texels from each other.
    ::testing::AssertionResult placementsValid(const std::vector<PackItem>& items, const std::vector<Placement>& places,
                                               std::uint32_t padding, std::uint32_t width, std::uint32_t height)
    {
        struct Rect
        {
            // 64-bit edges keep position + size + padding from wrapping around, which could make a
            // block far outside look as if it fitted.
            std::uint64_t x0, y0, x1, y1;
        };
        std::vector<Rect> rects;
        for (std::size_t i = 0; i < items.size(); ++i)
        {
            const std::uint32_t w = places[i].rotated ? items[i].height : items[i].width;
            const std::uint32_t h = places[i].rotated ? items[i].width : items[i].height;
            const Rect r{places[i].x, places[i].y, std::uint64_t(places[i].x) + w, std::uint64_t(places[i].y) + h};
            // With padding 4 and width 20, a block 12 wide passes only at x = 4, since 4 + 12 + 4
            // = 20.
            if (r.x0 < padding || r.y0 < padding || r.x1 + padding > width || r.y1 + padding > height)
                return ::testing::AssertionFailure() << "block " << i << " outside the padded area";
            rects.push_back(r);
        }
        for (std::size_t i = 0; i < rects.size(); ++i)
            for (std::size_t j = i + 1; j < rects.size(); ++j)
            {
                const Rect& a = rects[i];
                const Rect& b = rects[j];
                // A gap along one axis is enough. With padding 0, a block ending at x = 10 may
                // touch one starting at x = 10.
                const bool apart = a.x1 + padding <= b.x0 || b.x1 + padding <= a.x0 || a.y1 + padding <= b.y0 ||
                                   b.y1 + padding <= a.y0;
                if (!apart)
                    return ::testing::AssertionFailure() << "blocks " << i << " and " << j << " too close";
            }
        return ::testing::AssertionSuccess();
    }
}

TEST(SkylinePacker, KeepsBlocksApart)
{
    for (std::uint32_t padding : {0u, 1u, 4u})
        for (bool rotate : {false, true})
        {
            SCOPED_TRACE(::testing::Message() << "padding " << padding << " rotate " << rotate);
            // The seed depends on the padding but not on rotate, so both rotation modes pack the
            // same blocks.
            const std::vector<PackItem> items = someItems(300, 7 + padding);
            std::vector<Placement> places;
            std::uint32_t usedW = 0, usedH = 0;
            ASSERT_TRUE(packSkyline(items, padding, 400, 100000, rotate, places, usedW, usedH));
            EXPECT_LE(usedW, 400u);
            // Tested against the used size rather than 400 x 100000, so that size must include the
            // padding at the far edges.
            EXPECT_TRUE(placementsValid(items, places, padding, usedW, usedH));
            if (!rotate)
            {
                for (const Placement& p : places)
                    EXPECT_FALSE(p.rotated);
            }
        }
}

TEST(SkylinePacker, FailsWhenTheAreaIsFull)
{
    std::vector<Placement> places;
    std::uint32_t usedW = 0, usedH = 0;
    const std::vector<PackItem> items(5, PackItem{10, 10});
    // Four 10 x 10 blocks fill 20 x 20; the fifth cannot go anywhere.
    EXPECT_FALSE(packSkyline(items, 0, 20, 20, true, places, usedW, usedH));
    EXPECT_TRUE(packSkyline({items.begin(), items.begin() + 4}, 0, 20, 20, true, places, usedW, usedH));
    EXPECT_EQ(usedW, 20u);
    EXPECT_EQ(usedH, 20u);
    // Wider than the area unless turned.
    EXPECT_FALSE(packSkyline({PackItem{30, 5}}, 0, 20, 100, false, places, usedW, usedH));
    ASSERT_TRUE(packSkyline({PackItem{30, 5}}, 0, 20, 100, true, places, usedW, usedH));
    EXPECT_TRUE(places[0].rotated);
    // A 1 x 1 block with padding 4 needs 4 + 1 + 4 = 9 texels of width, and only 4 exist.
    EXPECT_FALSE(packSkyline({PackItem{1, 1}}, 4, 4, 100, true, places, usedW, usedH));
}
