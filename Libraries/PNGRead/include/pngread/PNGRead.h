#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// A reader for the plain PNG files that textures usually are: 8-bit RGB or
// RGBA, not interlaced, whose chunks cannot change the decoded colours. It
// inflates the image data in one go and undoes the row filters. Anything else
// (palettes, grey, 16 bits, interlacing, gamma or colour-space chunks,
// transparency keys, damaged data) is refused, so that the caller can hand the
// file to a general decoder instead.
namespace pngread
{
    // Size and layout of a file this reader can decode.
    struct Info
    {
        std::uint32_t width = 0;
        std::uint32_t height = 0;
        bool alpha = false; // RGBA; RGB otherwise
    };

    // The header of `bytes` when the whole file is one this reader decodes
    // (every chunk present, each with a correct checksum); false otherwise.
    bool probe(const std::uint8_t* bytes, std::size_t size, Info& info);

    // Decodes the file into width x height words, red in the lowest byte and
    // alpha (255 for RGB) in the highest. Row by row from the top, or from
    // the bottom with `bottomUp`. False (and `rgba` emptied) for a file that
    // probe() refuses or whose image data does not inflate to exactly the
    // rows it needs.
    bool decodeRGBA8(const std::uint8_t* bytes, std::size_t size, std::vector<std::uint32_t>& rgba, Info& info,
                     bool bottomUp = false);
}
