#include "platform/Crypto.h"

#include <sys/random.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace platform
{
    namespace
    {
        // The per-step constants: the integer part of |sin(i + 1)| * 2^32.
        struct Md5Table
        {
            std::uint32_t k[64];
            Md5Table()
            {
                for (int i = 0; i < 64; ++i)
                    k[i] = std::uint32_t(std::floor(std::fabs(std::sin(double(i + 1))) * 4294967296.0));
            }
        };

        constexpr int md5Shift[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

        std::uint32_t rotateLeft(std::uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

        // Folds one 64-byte block into the state.
        void md5Block(std::uint32_t state[4], const std::uint8_t* block, const std::uint32_t* k)
        {
            std::uint32_t m[16];
            for (int i = 0; i < 16; ++i)
                m[i] = std::uint32_t(block[i * 4]) | std::uint32_t(block[i * 4 + 1]) << 8 |
                       std::uint32_t(block[i * 4 + 2]) << 16 | std::uint32_t(block[i * 4 + 3]) << 24;
            std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
            for (int i = 0; i < 64; ++i)
            {
                const int round = i / 16;
                std::uint32_t f = 0;
                int g = 0;
                switch (round)
                {
                case 0: f = (b & c) | (~b & d); g = i; break;
                case 1: f = (d & b) | (~d & c); g = (5 * i + 1) % 16; break;
                case 2: f = b ^ c ^ d; g = (3 * i + 5) % 16; break;
                default: f = c ^ (b | ~d); g = (7 * i) % 16; break;
                }
                const std::uint32_t next = b + rotateLeft(a + f + k[i] + m[g], md5Shift[round][i % 4]);
                a = d;
                d = c;
                c = b;
                b = next;
            }
            state[0] += a;
            state[1] += b;
            state[2] += c;
            state[3] += d;
        }
    }

    Md5Digest md5(const void* data, std::size_t size)
    {
        static const Md5Table table;
        std::uint32_t state[4] = {0x67452301u, 0xefcdab89u, 0x98badcfeu, 0x10325476u};
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        std::size_t whole = size - size % 64;
        for (std::size_t at = 0; at < whole; at += 64)
            md5Block(state, bytes + at, table.k);

        // The tail, the 0x80 marker, zeros and the length in bits (little-endian) fill one or two blocks.
        std::uint8_t tail[128] = {};
        const std::size_t rest = size - whole;
        if (rest)
            std::memcpy(tail, bytes + whole, rest);
        tail[rest] = 0x80;
        const std::size_t tailSize = rest < 56 ? 64 : 128;
        const std::uint64_t bits = std::uint64_t(size) * 8u;
        for (int i = 0; i < 8; ++i)
            tail[tailSize - 8 + std::size_t(i)] = std::uint8_t(bits >> (8 * i));
        for (std::size_t at = 0; at < tailSize; at += 64)
            md5Block(state, tail + at, table.k);

        Md5Digest digest{};
        for (int i = 0; i < 16; ++i)
            digest[std::size_t(i)] = std::uint8_t(state[i / 4] >> (8 * (i % 4)));
        return digest;
    }

    void randomBytes(void* out, std::size_t size)
    {
        auto* at = static_cast<std::uint8_t*>(out);
        while (size > 0)
        {
            const ssize_t got = getrandom(at, size, 0);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                throw std::runtime_error(std::string("random source failed (getrandom): ") + std::strerror(errno));
            at += got;
            size -= std::size_t(got);
        }
    }
}
