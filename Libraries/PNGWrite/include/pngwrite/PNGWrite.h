#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

// A writer of plain PNG files: 8-bit RGB, not interlaced, every row stored
// with one fixed filter and the image data deflated in one go. Choosing a row
// filter per row costs a general encoder most of its time on a rendered
// frame, and saves it next to nothing there; this writer is for pictures that
// someone waits for, such as screenshots and lightmaps.
namespace pngwrite
{
    // Sides above this are refused.
    constexpr std::uint32_t kMaxSide = 1u << 15;

    // The filter every row is stored with.
    enum class RowFilter
    {
        // The bytes as they are (a rendered frame deflates as well so).
        Unfiltered,
        // Each byte less the Paeth prediction from its left, upper and
        // upper-left neighbours: smooth gradients (lightmaps) become runs of
        // small values, which deflate to a fraction.
        Paeth,
    };

    struct Options
    {
        // libdeflate's compression level: 1 (fastest, the default) to 12
        // (smallest); values outside are clamped.
        int level = 1;
        RowFilter filter = RowFilter::Unfiltered;
    };

    // Fills `rgb` (3 x width bytes, red first) with image row `row`, counted from the top.
    using RowWriter = std::function<void(std::uint32_t row, std::uint8_t* rgb)>;

    // Encodes a width x height image into `png` (a whole file), asking
    // `writeRow` for each row once, from the top. False, with `png` emptied,
    // for a zero side, a side above kMaxSide, or when memory runs out.
    bool encodeRGB8(std::uint32_t width, std::uint32_t height, const RowWriter& writeRow,
                    std::vector<std::uint8_t>& png, const Options& options = {});
}
