#pragma once

// A plain BC7 decoder for checking what the encoder writes.

#include <cstdint>
#include <vector>

namespace bc7test
{
    // The fields of one block as stored (endpoints without their p-bits).
    struct BlockFields
    {
        int mode = -1; // -1: reserved mode byte
        int partition = 0;
        int rotation = 0;
        int indexSelection = 0;
        int endpoints[3][2][4] = {};
        int pbits[3][2] = {};
        int indices[16] = {};  // first stored index set
        int indices2[16] = {}; // second stored index set (modes 4 and 5)
    };

    bool parseBlock(const std::uint8_t block[16], BlockFields& fields);
    void packBlock(const BlockFields& fields, std::uint8_t block[16]);

    // RGBA8 words, red in the lowest byte; a reserved mode decodes to zeros.
    void decodeBlock(const std::uint8_t block[16], std::uint32_t pixels[16]);

    // Decodes the blocks of a width x height image and crops the padding.
    std::vector<std::uint32_t> decodeImage(const std::uint8_t* blocks, std::uint32_t width, std::uint32_t height);

    // Peak signal-to-noise ratio in dB over the channels given (bit c: channel c).
    double psnr(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b, unsigned channels = 0xF);
    // Sum of squared channel differences.
    std::uint64_t squaredError(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b);
}
