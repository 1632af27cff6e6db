#pragma once

// BC7 block encoder: 4 x 4 RGBA8 pixels to one 16-byte block.
//
// Pixels are 32-bit words with red in the lowest byte, then green, blue and
// alpha (the engine's RGBA8 word). Blocks are written in the standard BC7
// layout, so any BPTC decoder (GL_COMPRESSED_RGBA_BPTC_UNORM) reads them.

#include <cstddef>
#include <cstdint>

namespace bc7
{
    constexpr std::size_t kBlockBytes = 16;
    constexpr std::uint32_t kMaxQuality = 3;
    constexpr std::uint32_t kMaxPartitions = 64;

    struct Params
    {
        // 0 is the fastest, 3 the most thorough; each level widens the search
        // of the one below it. Levels 0 and 1 stop searching a block once its
        // squared error is at most 32 (summed over its pixels and channels).
        std::uint32_t quality = 1;
        // Partitions tried by the two-subset modes, 1 to 64.
        std::uint32_t maxPartitions = kMaxPartitions;
        // Error weights of red, green, blue, alpha. With `perceptual` the first
        // three weigh luma, blue difference and red difference instead.
        std::uint32_t weights[4] = {1, 1, 1, 1};
        bool perceptual = false;
        // Refine endpoints by least squares after choosing indices.
        bool leastSquares = true;
        // Rank partitions by a quick estimate and encode only the best ones
        // (how many depends on `quality`); off encodes every partition.
        bool partitionEstimate = true;
    };

    // Default parameters at a quality level (clamped to 0..kMaxQuality).
    Params makeParams(std::uint32_t quality);

    // Builds the encoder's lookup tables. Call once before encoding; later
    // calls (from any thread) return at once. The encoders call it themselves
    // when it has not been called.
    void init();

    // Encodes 16 pixels, row after row, into one block.
    void encodeBlock(const std::uint32_t pixels[16], std::uint8_t out[kBlockBytes], const Params& params);

    // What fills the pixels past the right and bottom edges of an image whose
    // size is not a multiple of 4.
    enum class Padding
    {
        OpaqueBlack, // 0xFF000000
        ClampEdge,   // the nearest pixel of the image
    };

    // Bytes of the block array of a width x height image: one block per
    // 4 x 4 pixels after rounding both sides up to a multiple of 4.
    std::size_t compressedSize(std::uint32_t width, std::uint32_t height);

    // Compresses a width x height image (pixel (x, y) is rgba[x + y * width])
    // into compressedSize(width, height) bytes of blocks, block rows in order,
    // block column varying fastest. Returns false and writes nothing when an
    // argument is null or outCapacity is too small; an empty image writes
    // nothing and succeeds.
    bool compressImage(const std::uint32_t* rgba, std::uint32_t width, std::uint32_t height, std::uint8_t* out,
                       std::size_t outCapacity, const Params& params, Padding padding = Padding::OpaqueBlack);
}
