// Draws the water's five tileable textures into a folder:
//   WaterTextureGenerator <output folder>
// Every pattern is periodic over the image, so the textures repeat without seams.

#include <FreeImage.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

namespace
{
    // Both sides of each texture. Pixels are sampled at x / 256, so the last column sits at
    // 255/256 and column 256 would repeat column 0. Dividing by 255 instead would draw the edge
    // twice.
    constexpr int imageSize = 256;
    constexpr float twoPi = 6.28318530718f;

    // A repeatable hash of a lattice point to 0..1.
    float hash(int x, int y, int seed)
    {
        // Unsigned arithmetic wraps on overflow, where signed overflow would be undefined.
        std::uint32_t h = std::uint32_t(x) * 374761393u + std::uint32_t(y) * 668265263u + std::uint32_t(seed) * 2246822519u;
        h = (h ^ (h >> 13)) * 1274126177u;
        h ^= h >> 16;
        // 24 bits fit a float exactly, and both 0 and 1 can be returned.
        return float(h & 0xFFFFFFu) / float(0xFFFFFF);
    }

    int wrap(int v, int period)
    {
        // In C++ % keeps the dividend's sign: for v = -1 and period = 4 it gives -1, then adding 4
        // gives 3. The period must be positive.
        return ((v % period) + period) % period;
    }

    // Value noise on a lattice of `period` cells across the unit square, wrapping at its edges.
    float periodicNoise(float u, float v, int period, int seed)
    {
        const float x = u * float(period), y = v * float(period);
        const int x0 = int(std::floor(x)), y0 = int(std::floor(y));
        const float fx = x - float(x0), fy = y - float(y0);
        // Smoothstep weights flatten the slope at lattice points, which hides creases between
        // cells.
        const float sx = fx * fx * (3.0f - 2.0f * fx), sy = fy * fy * (3.0f - 2.0f * fy);
        const auto at = [&](int dx, int dy) { return hash(wrap(x0 + dx, period), wrap(y0 + dy, period), seed); };
        const float a = at(0, 0) + (at(1, 0) - at(0, 0)) * sx;
        const float b = at(0, 1) + (at(1, 1) - at(0, 1)) * sx;
        return a + (b - a) * sy;
    }

    // Octaves of periodic noise, 0..1.
    float fractal(float u, float v, int basePeriod, int octaves, int seed)
    {
        float sum = 0.0f, weight = 0.5f, total = 0.0f;
        for (int o = 0; o < octaves; ++o)
        {
            // Doubling keeps every period whole, so each octave still tiles: a base of 4 gives 4,
            // 8, 16, 32. The shifted seed keeps octaves from repeating one lattice.
            sum += periodicNoise(u, v, basePeriod << o, seed + o) * weight;
            total += weight;
            weight *= 0.5f;
        }
        // Four octaves weigh 0.9375 together, so the division restores the full range. With zero
        // octaves this would be 0 / 0.
        return sum / total;
    }

    // Distances to the nearest and second-nearest feature point of a wrapping cell grid.
    glm::vec2 cellDistances(float u, float v, int period, int seed)
    {
        const float x = u * float(period), y = v * float(period);
        const int cx = int(std::floor(x)), cy = int(std::floor(y));
        // Larger than any distance within the 3x3 cells (below 3), so real points always replace
        // both values.
        float first = 10.0f, second = 10.0f;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
            {
                const int gx = cx + dx, gy = cy + dy;
                // The hash takes the wrapped cell but the position keeps the unwrapped one. At u =
                // 0 the left neighbour uses the last column's point, placed just beyond the edge,
                // so distances match across the seam.
                const float px = float(gx) + hash(wrap(gx, period), wrap(gy, period), seed);
                const float py = float(gy) + hash(wrap(gx, period), wrap(gy, period), seed + 7);
                const float d = std::hypot(px - x, py - y);
                if (d < first)
                {
                    // The old nearest must move down before it is overwritten.
                    second = first;
                    first = d;
                }
                else if (d < second)
                    second = d;
            }
        return glm::vec2(first, second);
    }

    using Shade = std::function<glm::vec4(float u, float v)>;

    // Evaluates the shade once per pixel and saves a PNG; false means the allocation or the save
    // failed.
    bool write(const std::string& path, const Shade& shade)
    {
        FIBITMAP* bitmap = FreeImage_Allocate(imageSize, imageSize, 32);
        if (!bitmap)
            return false;
        for (int y = 0; y < imageSize; ++y)
        {
            // FreeImage stores rows bottom-up, so v = 0 is the bottom of the picture.
            BYTE* row = FreeImage_GetScanLine(bitmap, y);
            for (int x = 0; x < imageSize; ++x)
            {
                // Clamping comes before the byte conversion, where a value above 1 would wrap
                // round to a dark one.
                const glm::vec4 c = glm::clamp(shade(float(x) / imageSize, float(y) / imageSize), 0.0f, 1.0f);
                // The FI_RGBA indices follow the platform's channel order.
                row[x * 4 + FI_RGBA_RED] = BYTE(std::lround(c.r * 255.0f));
                row[x * 4 + FI_RGBA_GREEN] = BYTE(std::lround(c.g * 255.0f));
                row[x * 4 + FI_RGBA_BLUE] = BYTE(std::lround(c.b * 255.0f));
                row[x * 4 + FI_RGBA_ALPHA] = BYTE(std::lround(c.a * 255.0f));
            }
        }
        const bool ok = FreeImage_Save(FIF_PNG, bitmap, path.c_str(), PNG_Z_BEST_COMPRESSION) != 0;
        FreeImage_Unload(bitmap);
        return ok;
    }

    float waveHeight(float u, float v)
    {
        // Long swells (whole periods across the tile) over small ripples.
        const float swell = 0.25f * std::sin(twoPi * (2.0f * u + 1.0f * v)) + 0.15f * std::sin(twoPi * (-1.0f * u + 3.0f * v));
        // Swell spans ±0.4 and noise ±0.6, so the height stays within 0..1.
        return 0.5f + 0.5f * (swell + (fractal(u, v, 4, 4, 11) - 0.5f) * 1.2f);
    }
}

int main(int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf(stderr, "usage: WaterTextureGenerator <output folder>\n");
        return 2;
    }
    const std::string folder = std::string(argv[1]) + "/";
    FreeImage_Initialise();
    const float texel = 1.0f / imageSize;
    bool ok = true;

    // &= still calls write after a failure, so one bad file doesn't stop the rest; && would skip
    // them.
    ok &= write(folder + "water_height.png", [](float u, float v) {
        const float h = waveHeight(u, v);
        return glm::vec4(h, h, h, 1.0f);
    });
    ok &= write(folder + "water_normal.png", [texel](float u, float v) {
        const auto h = [](float a, float b) { return waveHeight(a - std::floor(a), b - std::floor(b)); };
        // Central difference: the samples lie two texels apart, hence the half.
        const float dx = (h(u + texel, v) - h(u - texel, v)) * 0.5f / texel;
        const float dy = (h(u, v + texel) - h(u, v - texel)) * 0.5f / texel;
        // 0.08 sets the relief's strength. Flat water gives (0, 0, 1), stored as 128, 128, 255.
        const glm::vec3 n = glm::normalize(glm::vec3(-dx * 0.08f, -dy * 0.08f, 1.0f));
        return glm::vec4(n * 0.5f + 0.5f, 1.0f);
    });
    ok &= write(folder + "foam.png", [](float u, float v) {
        const glm::vec2 d = cellDistances(u, v, 16, 23);
        // The two distances are equal on a cell border, so bubbles is 1 there and reaches 0 at a
        // gap of 0.25.
        const float bubbles = 1.0f - std::clamp((d.y - d.x) * 4.0f, 0.0f, 1.0f);
        // Noise below 0.35 leaves no foam and 0.75 gives full cover; cell interiors keep 40%.
        const float f = std::clamp((fractal(u, v, 8, 3, 31) - 0.35f) * 2.5f, 0.0f, 1.0f) * (0.4f + 0.6f * bubbles);
        return glm::vec4(f, f, f, f);
    });
    ok &= write(folder + "foam_shore.png", [](float u, float v) {
        // Bands along V broken up by noise.
        const float warp = fractal(u, v, 4, 3, 41);
        // Six whole bands fit the tile, and the periodic warp bends them without breaking the
        // seam.
        const float band = 0.5f + 0.5f * std::sin(twoPi * (6.0f * v + 2.0f * warp));
        // Cubing narrows the bands: 0.5 drops to 0.125.
        const float f = std::pow(band, 3.0f) * std::clamp(fractal(u, v, 8, 2, 53) * 1.4f, 0.0f, 1.0f);
        return glm::vec4(f, f, f, f);
    });
    ok &= write(folder + "caustics.png", [](float u, float v) {
        const glm::vec2 a = cellDistances(u, v, 6, 61);
        const glm::vec2 b = cellDistances(u, v, 9, 67);
        // Bright lines follow cell borders: a gap of 0 gives 1, while 0.1 gives about 0.41 in the
        // coarse grid and 0.30 in the fine one.
        const float ea = std::exp(-(a.y - a.x) * 9.0f), eb = std::exp(-(b.y - b.x) * 12.0f);
        // Crossing lines can add up to 1.2, hence the clamp.
        const float c = std::clamp(ea * 0.7f + eb * 0.5f, 0.0f, 1.0f);
        return glm::vec4(c * 0.85f, c * 0.95f, c, 1.0f);
    });
    FreeImage_DeInitialise();
    // Exit code 1 means at least one texture failed; 2 is kept for a missing argument.
    if (!ok)
    {
        std::fprintf(stderr, "WaterTextureGenerator: could not write the textures to %s\n", folder.c_str());
        return 1;
    }
    return 0;
}
