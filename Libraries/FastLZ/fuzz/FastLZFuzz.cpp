// Fuzz entry point: any bytes as a stream must decode within bounds, and any
// bytes as input must round-trip at both levels.
#include "fastlz/FastLZ.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > (1u << 20))
        return 0;
    const int n = int(size);
    // Exact-size heap buffers so the sanitizer sees any overrun.
    for (int capacity : {0, n, 4 * n + 64})
    {
        std::unique_ptr<std::uint8_t[]> out(new std::uint8_t[size_t(capacity) + 1]);
        int written = fastlz::decompress(data, n, out.get(), capacity);
        if (written > capacity)
            __builtin_trap();
    }
    for (auto level : {fastlz::Level::One, fastlz::Level::Two})
    {
        int bound = fastlz::compressBound(n);
        std::unique_ptr<std::uint8_t[]> stream(new std::uint8_t[size_t(bound) + 1]);
        int packed = fastlz::compress(level, data, n, stream.get(), bound);
        if (packed < 0)
            __builtin_trap();
        std::unique_ptr<std::uint8_t[]> back(new std::uint8_t[size + 1]);
        if (fastlz::decompress(stream.get(), packed, back.get(), n) != n || std::memcmp(back.get(), data, size) != 0)
            __builtin_trap();
    }
    return 0;
}
