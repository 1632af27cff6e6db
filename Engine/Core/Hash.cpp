#include "Core/Hash.h"

#include <platform/Crypto.h>

namespace GX
{
    namespace
    {
        constexpr char kHex[] = "0123456789abcdef";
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
        unsigned char bytes[16];
        platform::randomBytes(bytes, sizeof bytes);
        bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0f) | 0x40);
        bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3f) | 0x80);
        std::string out;
        out.reserve(36);
        for (int i = 0; i < 16; ++i)
        {
            if (i == 4 || i == 6 || i == 8 || i == 10)
                out.push_back('-');
            out.push_back(kHex[bytes[i] >> 4]);
            out.push_back(kHex[bytes[i] & 15]);
        }
        return out;
    }
}
