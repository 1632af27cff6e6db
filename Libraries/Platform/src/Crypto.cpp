#include "platform/Crypto.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>
#include <sys/random.h>

namespace platform
{
    namespace
    {
        // The sine table and the per-round shifts of RFC 1321.
        constexpr std::uint32_t sines[64] = {
            0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
            0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
            0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
            0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
            0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
            0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
            0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
            0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};
        constexpr int shifts[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

        constexpr std::uint32_t rotateLeft(std::uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

        // One step of round `R` (0..3): the message word and the sine added, rotated by `Shift`.
        template <int R, int Shift>
        inline void step(std::uint32_t& a, std::uint32_t b, std::uint32_t c, std::uint32_t d, std::uint32_t word,
                         std::uint32_t sine)
        {
            std::uint32_t mixed;
            if constexpr (R == 0)
                mixed = d ^ (b & (c ^ d));
            else if constexpr (R == 1)
                mixed = c ^ (d & (b ^ c));
            else if constexpr (R == 2)
                mixed = b ^ c ^ d;
            else
                mixed = c ^ (b | ~d);
            a = b + rotateLeft(a + mixed + word + sine, Shift);
        }

        // The 16 steps of round `R`: the state's words take turns, the message
        // word of step i is (first + i * stride) mod 16.
        template <int R, int First, int Stride>
        inline void round(std::uint32_t& a, std::uint32_t& b, std::uint32_t& c, std::uint32_t& d,
                          const std::uint32_t* words)
        {
            const std::uint32_t* sine = sines + R * 16;
#pragma GCC unroll 4
            for (int i = 0; i < 16; i += 4)
            {
                step<R, shifts[R][0]>(a, b, c, d, words[(First + i * Stride) % 16], sine[i]);
                step<R, shifts[R][1]>(d, a, b, c, words[(First + (i + 1) * Stride) % 16], sine[i + 1]);
                step<R, shifts[R][2]>(c, d, a, b, words[(First + (i + 2) * Stride) % 16], sine[i + 2]);
                step<R, shifts[R][3]>(b, c, d, a, words[(First + (i + 3) * Stride) % 16], sine[i + 3]);
            }
        }

        // Folds one 64-byte block into the state.
        void digestBlock(std::uint32_t state[4], const std::uint8_t* block)
        {
            std::uint32_t words[16];
            for (int i = 0; i < 16; ++i)
                words[i] = std::uint32_t(block[i * 4]) | std::uint32_t(block[i * 4 + 1]) << 8 |
                           std::uint32_t(block[i * 4 + 2]) << 16 | std::uint32_t(block[i * 4 + 3]) << 24;
            std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
            round<0, 0, 1>(a, b, c, d, words);
            round<1, 1, 5>(a, b, c, d, words);
            round<2, 5, 3>(a, b, c, d, words);
            round<3, 0, 7>(a, b, c, d, words);
            state[0] += a;
            state[1] += b;
            state[2] += c;
            state[3] += d;
        }
    }

    Md5Digest md5(const void* data, std::size_t size)
    {
        std::uint32_t state[4] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        std::size_t whole = size / 64 * 64;
        for (std::size_t offset = 0; offset < whole; offset += 64)
            digestBlock(state, bytes + offset);
        // The rest, the 0x80 marker, zeros and the length in bits (little-endian) fill one or two blocks.
        std::uint8_t tail[128] = {};
        const std::size_t rest = size - whole;
        if (rest > 0)
            std::memcpy(tail, bytes + whole, rest);
        tail[rest] = 0x80;
        const std::size_t tailSize = rest < 56 ? 64 : 128;
        const std::uint64_t bits = std::uint64_t(size) * 8;
        for (int i = 0; i < 8; ++i)
            tail[tailSize - 8 + i] = std::uint8_t(bits >> (8 * i));
        for (std::size_t offset = 0; offset < tailSize; offset += 64)
            digestBlock(state, tail + offset);
        Md5Digest digest{};
        for (int i = 0; i < 16; ++i)
            digest[i] = std::uint8_t(state[i / 4] >> (8 * (i % 4)));
        return digest;
    }

    void randomBytes(void* out, std::size_t size)
    {
        // The kernel's generator; a read cut short by a signal goes on.
        auto* bytes = static_cast<std::uint8_t*>(out);
        while (size > 0)
        {
            const ssize_t got = ::getrandom(bytes, size, 0);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                throw std::runtime_error(std::string("random source failed (getrandom): ") + std::strerror(errno));
            bytes += got;
            size -= std::size_t(got);
        }
    }
}
