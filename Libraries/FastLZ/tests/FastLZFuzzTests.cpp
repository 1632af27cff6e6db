// Drives the fuzz entry point with seeded mutations of valid streams, so the
// sanitizer build checks the decoder's bounds on every run.
#include "fastlz/FastLZ.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <random>
#include <vector>

// Traps when a check fails, so a failure here ends the test process instead of showing up as a
// failed expectation.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

TEST(FastLZFuzz, MutatedStreamsStayInBounds)
{
    int iterations = 2000;
    // Each unit of the variable stands for 8 rounds per level: 250 gives 2000. Zero, negative or
    // non-numeric text falls back to 1, so 8 rounds.
    if (const char* n = std::getenv("NORVA_FUZZ_ITERATIONS"))
        iterations = std::max(1, std::atoi(n)) * 8;
    std::mt19937 random(1234);
    std::vector<std::uint8_t> seed(3000);
    // Every seventh byte is random and the rest cycle through five letters, which gives the
    // streams both literals and matches.
    for (size_t i = 0; i < seed.size(); ++i)
        seed[i] = std::uint8_t(i % 7 == 0 ? random() : 'a' + i % 5);

    for (auto level : {fastlz::Level::One, fastlz::Level::Two})
    {
        std::vector<std::uint8_t> stream(size_t(fastlz::compressBound(int(seed.size()))));
        stream.resize(size_t(fastlz::compress(level, seed.data(), int(seed.size()), stream.data(), int(stream.size()))));
        for (int it = 0; it < iterations; ++it)
        {
            std::vector<std::uint8_t> m = stream;
            int edits = 1 + int(random() % 4);
            for (int e = 0; e < edits && !m.empty(); ++e)
            {
                size_t at = random() % m.size();
                // Flips a bit, replaces a byte, cuts the stream at this position or inserts a
                // byte. A cut at 0 empties the stream and ends the edits.
                switch (random() % 4)
                {
                case 0: m[at] ^= std::uint8_t(1u << (random() % 8)); break;
                case 1: m[at] = std::uint8_t(random()); break;
                case 2: m.resize(at); break;
                default: m.insert(m.begin() + long(at), std::uint8_t(random())); break;
                }
            }
            LLVMFuzzerTestOneInput(m.data(), m.size());
        }
    }
}
