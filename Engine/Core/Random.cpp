/*
 * Draws numbers from one static state, or from an installed source that leaves that state
 * untouched while in use; range() scales what next() gives.
 */
#include "Random.h"

#include <algorithm>

namespace GX
{
    std::uint32_t Random::state = 1;
    std::function<int()> Random::source;

    int Random::next()
    {
        if (source)
            return std::clamp(source(), 0, maxValue);
        // Linear congruential step; the top 15 of the upper bits are the value.
        state = state * 1103515245u + 12345u;
        // From state 1 the step gives 1103527590, so the first value is 16838.
        return static_cast<int>((state >> 16) & 0x7FFFu);
    }

    float Random::range(float min, float max)
    {
        return static_cast<float>(next()) / static_cast<float>(maxValue) * (max - min) + min;
    }

    void Random::seed(std::uint32_t value)
    {
        state = value;
    }

    void Random::setSource(std::function<int()> value)
    {
        source = std::move(value);
    }
}
