/*
 * Turns a decoded luma and chroma picture into RGBA8 pixels on the CPU. convertPictureCpu walks
 * the target's pixels, has sample read Y, Cb and Cr at the same normalised position, and passes
 * the three to yuvToRgb. Normalised positions let the planes and the target differ in size.
 */
#include "video/VideoConvert.h"

#include <algorithm>
#include <cmath>

namespace gfx::video
{
    void yuvToRgb(float y, float cb, float cr, float rgb[3])
    {
        // Luma byte 16 becomes 0 and byte 235 becomes (235 - 16) / 219 = 1; chroma byte 128
        // becomes 0 and byte 240 becomes 0.5.
        const float yl = (y - 16.0f / 255.0f) * (255.0f / 219.0f);
        const float b = (cb - 128.0f / 255.0f) * (255.0f / 224.0f);
        const float r = (cr - 128.0f / 255.0f) * (255.0f / 224.0f);
        rgb[0] = std::clamp(yl + 1.5748f * r, 0.0f, 1.0f);
        rgb[1] = std::clamp(yl - 0.1873f * b - 0.4681f * r, 0.0f, 1.0f);
        rgb[2] = std::clamp(yl + 1.8556f * b, 0.0f, 1.0f);
    }

    namespace
    {
        // Component c of a plane of `components` bytes per texel at normalised (u, v), bilinear, clamped.
        float sample(const std::uint8_t* plane, std::int32_t pitch, std::uint32_t w, std::uint32_t h,
                     int components, int c, float u, float v)
        {
            // Texel centres lie at half positions: with w = 4, u = 0.375 gives x = 1, so ax = 0
            // and texel 1 is read unmixed.
            const float x = u * float(w) - 0.5f, y = v * float(h) - 0.5f;
            const float fx = std::floor(x), fy = std::floor(y);
            const float ax = x - fx, ay = y - fy;
            auto at = [&](int px, int py) {
                // At u near 0 the left neighbour is -1 and is clamped to 0. w and h must be at
                // least 1, or the clamp's bounds are invalid.
                px = std::clamp(px, 0, int(w) - 1);
                py = std::clamp(py, 0, int(h) - 1);
                return float(plane[std::ptrdiff_t(py) * pitch + px * components + c]) / 255.0f;
            };
            const int x0 = int(fx), y0 = int(fy);
            const float top = at(x0, y0) * (1 - ax) + at(x0 + 1, y0) * ax;
            const float bottom = at(x0, y0 + 1) * (1 - ax) + at(x0 + 1, y0 + 1) * ax;
            return top * (1 - ay) + bottom * ay;
        }
    }

    std::vector<std::uint8_t> convertPictureCpu(const VideoPicture& p, std::uint32_t width, std::uint32_t height)
    {
        std::vector<std::uint8_t> out(std::size_t(width) * height * 4);
        for (std::uint32_t y = 0; y < height; ++y)
            for (std::uint32_t x = 0; x < width; ++x)
            {
                const float u = (float(x) + 0.5f) / float(width), v = (float(y) + 0.5f) / float(height);
                float rgb[3];
                yuvToRgb(sample(p.luma, p.lumaPitch, p.width, p.height, 1, 0, u, v),
                         sample(p.chroma, p.chromaPitch, p.chromaWidth, p.chromaHeight, 2, 0, u, v),
                         sample(p.chroma, p.chromaPitch, p.chromaWidth, p.chromaHeight, 2, 1, u, v), rgb);
                std::uint8_t* o = &out[(std::size_t(y) * width + x) * 4];
                for (int k = 0; k < 3; ++k) o[k] = std::uint8_t(std::lround(rgb[k] * 255.0f));
                o[3] = 255;
            }
        return out;
    }
}
