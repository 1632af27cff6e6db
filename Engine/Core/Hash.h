#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace GX
{
    class Hash
    {
    public:
        // MD5 of the string's bytes as 32 lower-case hexadecimal digits.
        static std::string md5(const std::string& text);

        // 64-bit FNV-1a, the engine's key hash for strings.
        static constexpr std::uint64_t fnv1aBasis = 0xcbf29ce484222325ull;
        static constexpr std::uint64_t fnv1aPrime = 0x100000001b3ull;
        static constexpr std::uint64_t fnv1a(std::string_view text, std::uint64_t hash = fnv1aBasis)
        {
            for (unsigned char c : text)
            {
                hash ^= c;
                hash *= fnv1aPrime;
            }
            return hash;
        }
    };

    // A new random version-4 UUID: 36 lower-case characters, 8-4-4-4-12.
    std::string generateUUID();
    // The version-4 UUID text of 16 random bytes (version and variant bits set here).
    std::string formatUUID(const unsigned char* bytes);
    // Whether the text has a UUID's form: 36 characters, 8-4-4-4-12 hexadecimal digits (either case) and dashes.
    bool isUUIDText(std::string_view text);
}
