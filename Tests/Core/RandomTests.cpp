/*
 * Checks the random number source, both its built-in seeded sequence and a fixed list of values
 * put in its place.
 */
#include "Core/Random.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
    struct RandomSourceScope
    {
        // The list must not be empty, because the index is taken modulo its size. The values
        // repeat once the list is used up.
        explicit RandomSourceScope(std::vector<int> values)
        {
            GX::Random::setSource([values, i = size_t(0)]() mutable { return values[i++ % values.size()]; });
        }
        ~RandomSourceScope() { GX::Random::setSource({}); }
    };
}

TEST(Random, BuiltInSequenceStaysInRangeAndRepeatsFromASeed)
{
    GX::Random::seed(7);
    std::vector<int> first;
    int lowest = GX::Random::maxValue, highest = 0;
    for (int i = 0; i < 100000; ++i)
    {
        int v = GX::Random::next();
        if (i < 16)
            first.push_back(v);
        lowest = std::min(lowest, v);
        highest = std::max(highest, v);
    }
    EXPECT_GE(lowest, 0);
    EXPECT_LE(highest, GX::Random::maxValue);
    // Spread over the whole range, not only the low bits.
    EXPECT_LT(lowest, 100);
    EXPECT_GT(highest, GX::Random::maxValue - 100);

    GX::Random::seed(7);
    for (int v : first)
        EXPECT_EQ(GX::Random::next(), v);
}

TEST(Random, RangeMapsTheEndsOfTheSequenceAndFixedSourcesAreClamped)
{
    // Each call below takes one value in this order: 16383 / 32767 is just under 0.5, 99999 is cut
    // to the maximum and -4 to 0.
    RandomSourceScope scope({0, 32767, 16383, 99999, -4});
    EXPECT_FLOAT_EQ(GX::Random::range(-2.0f, 6.0f), -2.0f);
    EXPECT_FLOAT_EQ(GX::Random::range(-2.0f, 6.0f), 6.0f);
    EXPECT_NEAR(GX::Random::range(0.0f, 1.0f), 0.5f, 1e-4f);
    EXPECT_EQ(GX::Random::next(), GX::Random::maxValue);
    EXPECT_EQ(GX::Random::next(), 0);
}
