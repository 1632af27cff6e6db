/*
 * Generates the pixel data that the tests encode: a smooth gradient, noise, a scene like a
 * photograph and two images with varied alpha. The generators append pixels row by row through
 * rgba, which clamps and packs the channels. Those that need noise start their own Random from a
 * fixed seed, so they do not depend on which images were made before. The names double as lookup
 * keys and labels in the tests.
 */
#pragma once

// Synthetic test images: RGBA8 words, red in the lowest byte.

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace bc7test
{
    inline std::uint32_t rgba(int r, int g, int b, int a)
    {
        // Saturates instead of letting a value spill into the next channel: -3 gives 0 and 300
        // gives 255. Generators can therefore add noise without checking the range.
        auto c = [](int v) { return static_cast<std::uint32_t>(v < 0 ? 0 : v > 255 ? 255 : v); };
        // Shifts bind tighter than |, so rgba(1, 2, 3, 4) gives 0x04030201.
        return c(r) | c(g) << 8 | c(b) << 16 | c(a) << 24;
    }

    // Small deterministic generator so fixtures never change.
    struct Random
    {
        std::uint64_t state;
        // The + 1 makes seed 0 start from 1. A state of 0 would stay 0 under the shifts and xors
        // in next.
        explicit Random(std::uint64_t seed) : state(seed * 2654435761u + 1) {}
        std::uint32_t next()
        {
            state ^= state << 13;
            state ^= state >> 7;
            state ^= state << 17;
            return static_cast<std::uint32_t>(state >> 16);
        }
        // Needs n above 0, as n is the divisor. The result runs from 0 to n - 1, so below(13) - 6
        // gives -6 to 6.
        int below(int n) { return static_cast<int>(next() % static_cast<std::uint32_t>(n)); }
    };

    struct Image
    {
        std::string name;
        std::uint32_t width = 0, height = 0;
        std::vector<std::uint32_t> pixels;
        // Tells tests to demand alpha 255 in each decoded pixel, so it must be false for an image
        // with any other alpha.
        bool opaque = true;
    };

    // Both sides must be at least 2, because w - 1 and h - 1 are divisors. They make the last
    // column and row reach exactly 255: at width 64, x = 63 gives 63 * 255 / 63.
    inline Image gradientImage(std::uint32_t w, std::uint32_t h)
    {
        Image img{"gradient", w, h, {}, true};
        for (std::uint32_t y = 0; y < h; ++y)
            for (std::uint32_t x = 0; x < w; ++x)
                img.pixels.push_back(rgba(static_cast<int>(x * 255 / (w - 1)), static_cast<int>(y * 255 / (h - 1)),
                                          static_cast<int>((x + y) * 255 / (w + h - 2)), 255));
        return img;
    }

    inline Image noiseImage(std::uint32_t w, std::uint32_t h)
    {
        Image img{"noise", w, h, {}, true};
        Random rnd(7);
        for (std::uint32_t i = 0; i < w * h; ++i)
            img.pixels.push_back(rgba(rnd.below(256), rnd.below(256), rnd.below(256), 255));
        return img;
    }

    // Smooth shading, texture noise and hard-edged shapes, like a photograph.
    inline Image photoImage(std::uint32_t w, std::uint32_t h)
    {
        Image img{"photo", w, h, {}, true};
        Random rnd(11);
        for (std::uint32_t y = 0; y < h; ++y)
        {
            for (std::uint32_t x = 0; x < w; ++x)
            {
                const double fx = x / static_cast<double>(w), fy = y / static_cast<double>(h);
                double r = 120 + 80 * std::sin(fx * 6.1 + fy * 2.3) + 30 * std::sin(fy * 17.0);
                double g = 100 + 70 * std::cos(fx * 3.7 - fy * 5.9) + 20 * std::sin(fx * 23.0);
                double b = 90 + 60 * std::sin((fx + fy) * 9.3);
                const double dx = fx - 0.6, dy = fy - 0.4;
                // A disc of radius about 0.22 in relative units, with an edge that cuts through
                // blocks at many angles.
                if (dx * dx + dy * dy < 0.05)
                {
                    r = 230 - 40 * fy;
                    g = 200 - 90 * fx;
                    b = 40;
                }
                if (fx > 0.15 && fx < 0.3 && fy > 0.55)
                {
                    // Red and green are scaled, not replaced, so the shading underneath still
                    // shows through the bar.
                    r *= 0.3;
                    g *= 0.4;
                    b = 200;
                }
                // One offset serves all three channels, so the noise changes brightness and hardly
                // the hue.
                const int n = rnd.below(13) - 6;
                img.pixels.push_back(rgba(static_cast<int>(r) + n, static_cast<int>(g) + n, static_cast<int>(b) + n, 255));
            }
        }
        return img;
    }

    // Colour gradient under a cut-out mask: hard alpha edges, a soft ramp.
    inline Image alphaEdgesImage(std::uint32_t w, std::uint32_t h)
    {
        Image img{"alpha edges", w, h, {}, false};
        for (std::uint32_t y = 0; y < h; ++y)
        {
            for (std::uint32_t x = 0; x < w; ++x)
            {
                const double fx = x / static_cast<double>(w), fy = y / static_cast<double>(h);
                const double dx = fx - 0.5, dy = fy - 0.5;
                // Later rules win: the squares of 8x8 pixels override the disc, and the ramp
                // overrides both. At height 64 the ramp starts at row 52, since 51 / 64 is just
                // under 0.8.
                int a = dx * dx + dy * dy < 0.09 ? 255 : 0;
                if ((x / 8 + y / 8) % 5 == 0)
                    a = 128;
                if (fy > 0.8)
                    a = static_cast<int>(fx * 255);
                img.pixels.push_back(rgba(static_cast<int>(fx * 255), 64 + static_cast<int>(fy * 128),
                                          static_cast<int>(255 - fx * 200), a));
            }
        }
        return img;
    }

    // Blocks of four kinds of alpha: noise, a hard split, a ramp, and a
    // corner cut-out with its own colour.
    inline Image alphaBlocksImage(std::uint32_t w, std::uint32_t h)
    {
        Image img{"alpha blocks", w, h, {}, false};
        Random rnd(9);
        for (std::uint32_t y = 0; y < h; ++y)
        {
            for (std::uint32_t x = 0; x < w; ++x)
            {
                // The factor 3 shifts the pattern from one block row to the next: the first row
                // runs 0, 1, 2, 3 and the second 3, 0, 1, 2.
                const int kind = static_cast<int>((x / 4 + (y / 4) * 3) % 4);
                const int u = static_cast<int>(x & 3), v = static_cast<int>(y & 3);
                // Holds for 6 of the 16 pixels, a triangle at the top left of the block.
                const bool corner = u + v < 3;
                int a = 0;
                switch (kind)
                {
                case 0: a = rnd.below(256); break;
                case 1: a = u < 2 ? 0 : 255; break;
                // Runs from 40 at the top left to 190 at the bottom right of a block.
                case 2: a = 40 + 10 * u + 40 * v; break;
                default: a = corner ? 255 : 20; break;
                }
                const int r = kind == 3 ? (corner ? 200 : 30) : 60 + 3 * static_cast<int>(x);
                img.pixels.push_back(rgba(r, 200 - 2 * static_cast<int>(y), rnd.below(40) + 100, a));
            }
        }
        return img;
    }

    inline std::vector<Image> qualityFixtures()
    {
        return {gradientImage(64, 64), photoImage(64, 64), noiseImage(64, 64), alphaEdgesImage(64, 64),
                alphaBlocksImage(64, 64)};
    }
}
