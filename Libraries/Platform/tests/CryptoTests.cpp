#include <gtest/gtest.h>

#include <set>
#include <string>

#include "platform/Crypto.h"

namespace
{
    std::string hex(const platform::Md5Digest& d)
    {
        static const char* digits = "0123456789abcdef";
        std::string s;
        for (auto b : d)
        {
            s += digits[b >> 4];
            s += digits[b & 15];
        }
        return s;
    }
}

TEST(Md5, Rfc1321Vectors)
{
    const std::pair<std::string, std::string> cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& [text, digest] : cases)
        EXPECT_EQ(hex(platform::md5(text.data(), text.size())), digest) << '"' << text << '"';
}

TEST(RandomBytes, AreNotRepeated)
{
    std::set<std::string> seen;
    for (int i = 0; i < 1000; ++i)
    {
        std::string bytes(16, '\0');
        platform::randomBytes(bytes.data(), bytes.size());
        seen.insert(bytes);
    }
    EXPECT_EQ(seen.size(), 1000u);
}
