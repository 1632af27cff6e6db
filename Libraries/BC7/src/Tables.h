#pragma once

// Format tables shared by the encoder (and by the test decoder).

#include <cstdint>

namespace bc7::detail
{
    // Bit i set: pixel i belongs to subset 1 of the two-subset partition.
    extern const std::uint16_t kPartitions2[64];
    // Subset (0..2) of each pixel of the three-subset partitions.
    extern const std::uint8_t kPartitions3[64][16];
    // Anchor pixel of subset 1 of the two-subset partitions.
    extern const std::uint8_t kAnchor2[64];
    // Anchor pixels of subsets 1 and 2 of the three-subset partitions.
    extern const std::uint8_t kAnchor3[2][64];
    // Interpolation weights out of 64 for 2-, 3- and 4-bit indices.
    extern const std::uint8_t kWeights2[4];
    extern const std::uint8_t kWeights3[8];
    extern const std::uint8_t kWeights4[16];

    enum class PBits : std::uint8_t
    {
        None,
        Shared, // one p-bit per subset
        Unique, // one p-bit per endpoint
    };

    struct ModeInfo
    {
        std::uint8_t subsets;
        std::uint8_t partitionBits;
        std::uint8_t rotationBits;
        std::uint8_t indexSelectionBits;
        std::uint8_t colorBits; // per colour channel, without the p-bit
        std::uint8_t alphaBits; // 0: the mode has no alpha (decodes 255)
        PBits pbits;
        std::uint8_t indexBits;  // first index set
        std::uint8_t indexBits2; // second index set (modes 4 and 5), else 0
    };

    extern const ModeInfo kModes[8];

    inline const std::uint8_t* weightsFor(int bits)
    {
        return bits == 2 ? kWeights2 : bits == 3 ? kWeights3 : kWeights4;
    }

    inline int subsetOf(int subsets, int partition, int pixel)
    {
        if (subsets == 2)
            return (kPartitions2[partition] >> pixel) & 1;
        if (subsets == 3)
            return kPartitions3[partition][pixel];
        return 0;
    }

    inline int anchorOf(int subsets, int partition, int subset)
    {
        if (subset == 0)
            return 0;
        if (subsets == 2)
            return kAnchor2[partition];
        return kAnchor3[subset - 1][partition];
    }

    inline int interpolate(int e0, int e1, int weight)
    {
        return ((64 - weight) * e0 + weight * e1 + 32) >> 6;
    }

    // Expands an endpoint of `bits` bits (p-bit included) to 8 bits.
    inline int expand(int value, int bits)
    {
        value <<= 8 - bits;
        return value | (value >> bits);
    }
}
