/*
 * Cuts an RGBA image into 4x4 blocks and encodes them in row order into a buffer the caller owns.
 * compressedSize tells how large that buffer must be, and compressImage compares the capacity with
 * it before writing. Both round the sides up through align4, so the size and the loop bounds
 * agree.
 */
#include <algorithm>

#include "bc7/BC7.h"

namespace bc7
{
    namespace
    {
        std::uint64_t align4(std::uint32_t x)
        {
            // Widening first keeps the + 3 from wrapping near the 32-bit limit; 5 becomes 8, 0
            // stays 0.
            return (static_cast<std::uint64_t>(x) + 3) & ~std::uint64_t{3};
        }
    }

    std::size_t compressedSize(std::uint32_t width, std::uint32_t height)
    {
        // A block takes 16 bytes for 16 pixels, so the padded area is the byte count: 5x3 gives 8
        // * 4 = 32.
        return static_cast<std::size_t>(align4(width) * align4(height));
    }

    bool compressImage(const std::uint32_t* rgba, std::uint32_t width, std::uint32_t height, std::uint8_t* out,
                       std::size_t outCapacity, const Params& params, Padding padding)
    {
        if (width == 0 || height == 0)
            return true;
        if (!rgba || !out || outCapacity < compressedSize(width, height))
            return false;
        init();
        const std::uint64_t blocksX = align4(width) / 4;
        const std::uint64_t blocksY = align4(height) / 4;
        std::uint8_t* block = out;
        for (std::uint64_t by = 0; by < blocksY; ++by)
        {
            for (std::uint64_t bx = 0; bx < blocksX; ++bx, block += kBlockBytes)
            {
                std::uint32_t pixels[16];
                for (std::uint32_t i = 0; i < 16; ++i)
                {
                    std::uint64_t x = bx * 4 + (i & 3);
                    std::uint64_t y = by * 4 + (i >> 2);
                    if (x >= width || y >= height)
                    {
                        if (padding == Padding::OpaqueBlack)
                        {
                            pixels[i] = 0xFF000000u;
                            continue;
                        }
                        // Repeats the last column or row: at width 5, x = 7 reads column 4.
                        x = std::min<std::uint64_t>(x, width - 1);
                        y = std::min<std::uint64_t>(y, height - 1);
                    }
                    pixels[i] = rgba[x + y * width];
                }
                encodeBlock(pixels, block, params);
            }
        }
        return true;
    }
}
