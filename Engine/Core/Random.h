#pragma once

#include <cstdint>
#include <functional>

namespace GX
{
    // The engine's one shared pseudo-random sequence: integers 0..32767, drawn in
    // the order callers ask. Every random value of the runtime comes from here.
    class Random
    {
    public:
        static constexpr int maxValue = 32767;

        // Next integer of the shared sequence, 0..maxValue.
        static int next();
        // next() / 32767 * (max - min) + min: both ends reachable.
        static float range(float min, float max);
        // Restarts the sequence from a seed (the sequence at start is seed 1).
        static void seed(std::uint32_t value);

        // Replaces the generator (tests feed a fixed sequence); values outside
        // 0..maxValue are clamped. An empty function restores the built-in one.
        static void setSource(std::function<int()> source);

    private:
        static std::uint32_t state;
        static std::function<int()> source;
    };
}
