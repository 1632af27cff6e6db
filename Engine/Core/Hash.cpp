/*
 * Makes MD5 texts and random UUIDs, and checks whether a text has a UUID's form. A new UUID takes
 * 16 bytes from a pool kept per thread, which is refilled from the platform's random source a
 * whole block at a time, and the formatter turns them into text. The only changing state that
 * threads share is a generation counter; a fork handler raises it in the child, so a pool copied
 * from the parent is refilled before its next use.
 */
#include "Core/Hash.h"

#include <atomic>
#include <cctype>
#include <cstring>

#include <pthread.h>

#include <platform/Crypto.h>

namespace GX
{
    namespace
    {
        constexpr char kHex[] = "0123456789abcdef";

        // Bumped in a forked child so that no pool bytes are shared with the parent.
        std::atomic<unsigned> forkGeneration{0};

        // Random bytes drawn from the system source in blocks: one draw serves 32 IDs.
        struct RandomPool
        {
            unsigned char bytes[512];
            // Starts out as fully used, so the first take fills the block before it hands out a
            // byte.
            std::size_t used = sizeof bytes;
            unsigned generation = 0;

            void take(unsigned char* out, std::size_t size)
            {
                const unsigned now = forkGeneration.load(std::memory_order_relaxed);
                // A request has to fit in one block, as a refill makes just 512 bytes available.
                // Leftover bytes too few for the request are dropped.
                if (generation != now || used + size > sizeof bytes)
                {
                    platform::randomBytes(bytes, sizeof bytes);
                    used = 0;
                    generation = now;
                }
                std::memcpy(out, bytes + used, size);
                // Wipes what was handed out, so the bytes of an issued ID do not stay in the pool.
                std::memset(bytes + used, 0, size);
                used += size;
            }
        };

        const int forkHandler = pthread_atfork(nullptr, nullptr, [] { forkGeneration.fetch_add(1); });
    }

    std::string Hash::md5(const std::string& text)
    {
        platform::Md5Digest digest = platform::md5(text.data(), text.size());
        std::string out(32, '0');
        for (size_t i = 0; i < digest.size(); ++i)
        {
            out[i * 2] = kHex[digest[i] >> 4];
            out[i * 2 + 1] = kHex[digest[i] & 15];
        }
        return out;
    }

    std::string generateUUID()
    {
        (void)forkHandler;
        thread_local RandomPool pool;
        unsigned char bytes[16];
        pool.take(bytes, sizeof bytes);
        return formatUUID(bytes);
    }

    std::string formatUUID(const unsigned char* bytes)
    {
        // Filled with dashes beforehand: skipping a position in the loop is what leaves a dash
        // there.
        std::string out(36, '-');
        std::size_t at = 0;
        for (int i = 0; i < 16; ++i)
        {
            // Four bytes make eight digits, so the skips fall on positions 8, 13, 18 and 23, the
            // ones isUUIDText expects.
            if (i == 4 || i == 6 || i == 8 || i == 10)
                ++at;
            unsigned char byte = bytes[i];
            // Byte 6 keeps its low half and gets the version digit, so 0xab becomes 0x4b; byte 8
            // keeps its low six bits, so 0xff becomes 0xbf.
            if (i == 6)
                byte = static_cast<unsigned char>((byte & 0x0f) | 0x40);
            else if (i == 8)
                byte = static_cast<unsigned char>((byte & 0x3f) | 0x80);
            out[at++] = kHex[byte >> 4];
            out[at++] = kHex[byte & 15];
        }
        return out;
    }

    bool isUUIDText(std::string_view text)
    {
        if (text.size() != 36)
            return false;
        for (std::size_t i = 0; i < text.size(); ++i)
        {
            const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
            if (dash ? text[i] != '-' : !std::isxdigit(static_cast<unsigned char>(text[i])))
                return false;
        }
        return true;
    }
}
