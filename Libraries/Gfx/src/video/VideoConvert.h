#pragma once

// Pictures handed from a decoder to the texture: an 8-bit luma plane and a half-size plane
// of interleaved Cb and Cr (the NV12 layout), and the BT.709 limited-range conversion the
// GPU pass applies, in a CPU form.

#include <cstdint>
#include <vector>

namespace gfx::video
{
    struct VideoPicture
    {
        const std::uint8_t* luma = nullptr;
        std::int32_t lumaPitch = 0;
        std::uint32_t width = 0, height = 0;
        const std::uint8_t* chroma = nullptr;  // Cb, Cr pairs
        std::int32_t chromaPitch = 0;
        std::uint32_t chromaWidth = 0, chromaHeight = 0;
    };

    // Receives the picture a decoder chose to show.
    class VideoPictureSink
    {
    public:
        virtual ~VideoPictureSink() = default;
        virtual void show(const VideoPicture& picture) = 0;
    };

    // Limited-range BT.709: y, cb, cr and the result in 0..1, the result clamped.
    void yuvToRgb(float y, float cb, float cr, float rgb[3]);
    // The pass's result for a width x height RGBA8 target: planes sampled bilinearly at the
    // target's texel centres (clamped at the edges), rows from the top.
    std::vector<std::uint8_t> convertPictureCpu(const VideoPicture& picture, std::uint32_t width,
                                                std::uint32_t height);
}
