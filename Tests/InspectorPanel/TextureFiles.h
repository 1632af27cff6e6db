#pragma once

// Image files for the texture tests, written without any image library:
// uncompressed 24-bit TGA (rows bottom-up).

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace TestSupport
{
    using Rgb = std::array<std::uint8_t, 3>;

    // A width x height picture whose upper half is `top` and lower half `bottom`; false when it cannot be written.
    inline bool writeHalvesTga(const std::string& path, int width, int height, Rgb top, Rgb bottom)
    {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::uint8_t header[18] = {};
        header[2] = 2;  // uncompressed true colour
        header[12] = std::uint8_t(width & 0xFF);
        header[13] = std::uint8_t(width >> 8);
        header[14] = std::uint8_t(height & 0xFF);
        header[15] = std::uint8_t(height >> 8);
        header[16] = 24;
        std::vector<std::uint8_t> pixels;
        pixels.reserve(std::size_t(width) * std::size_t(height) * 3);
        for (int row = 0; row < height; ++row)  // the first row stored is the bottom one
        {
            const Rgb& c = row < height / 2 ? bottom : top;
            for (int x = 0; x < width; ++x)
                pixels.insert(pixels.end(), {c[2], c[1], c[0]});
        }
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(header), sizeof header);
        out.write(reinterpret_cast<const char*>(pixels.data()), std::streamsize(pixels.size()));
        return bool(out);
    }
}
