#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace GX
{
    // An RGBA8 image being cut into 4 x 4 blocks for BC7 compression. Pixel
    // (x, y) is m_pixels[x + y * m_width]; a word has red in its lowest byte,
    // then green, blue and alpha.
    class BC7Image
    {
    public:
        // Sets the size; every pixel becomes opaque black (0xFF000000).
        void init(std::uint32_t width, std::uint32_t height);
        // Keeps the overlapping region at the same coordinates; new pixels are
        // opaque black.
        void resize(std::uint32_t width, std::uint32_t height);
        // The 4 x 4 pixels from (4 * blockX, 4 * blockY), row by row.
        void getBlock(std::uint32_t blockX, std::uint32_t blockY, std::uint32_t block[16]) const;

        std::uint32_t& operator()(std::uint32_t x, std::uint32_t y);
        std::uint32_t operator()(std::uint32_t x, std::uint32_t y) const;

        std::vector<std::uint32_t> m_pixels;
        std::uint32_t m_width = 0;
        std::uint32_t m_height = 0;
    };

    // Compresses width x height RGBA8 words into BC7 blocks (row of blocks by
    // row of blocks, padding opaque black) at a quality from 0 (fastest) to 3.
    // `*output` must hold align4(width) * align4(height) bytes; that count is
    // stored in `*outputSize`. `rgba` is emptied. A vector shorter than the
    // image, or a negative size, writes nothing and stores 0. Rows of blocks
    // are shared among `threads` threads (0: one per hardware thread; small
    // images use fewer); the blocks are the same for any thread count.
    void compressBC7(std::vector<std::uint32_t>& rgba, std::int32_t width, std::int32_t height,
                     std::uint8_t** output, std::int32_t* outputSize, std::int32_t quality, std::int32_t threads = 0);

    // One image of a batch: `rgba` holds width x height words (emptied by
    // the call), `output` align4(width) * align4(height) bytes; `outputSize`
    // receives that count (0 when the image was refused).
    struct BC7Job
    {
        std::vector<std::uint32_t> rgba;
        std::int32_t width = 0;
        std::int32_t height = 0;
        std::uint8_t* output = nullptr;
        std::int32_t outputSize = 0;
    };

    // Compresses `count` images as compressBC7 does one, sharing the rows of
    // blocks of all of them among the threads (a mip chain in one go).
    void compressBC7(BC7Job* jobs, std::size_t count, std::int32_t quality, std::int32_t threads = 0);

    // Bytes of the BC7 data of a width x height level.
    inline std::int64_t bc7Size(std::int64_t width, std::int64_t height)
    {
        return ((width + 3) & ~std::int64_t(3)) * ((height + 3) & ~std::int64_t(3));
    }
}
