/*
 * Checks md5 against known digests, turned into text by hex, and checks that randomBytes gives a
 * different result on each call.
 */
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
            // High half first, so 0x0f gives "0f" and each byte takes two characters.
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

// MD5 adds at least nine bytes, a marker and an eight-byte length, and works in blocks of 64. So
// 55 bytes still fit one block (55 + 9 = 64) while 56 need a second, and 119 and 120 repeat that
// edge one block later. The longest case ends 3 bytes into a block, 1000003 being 15625 * 64 + 3.
TEST(Md5, LengthsAroundTheBlockAndPaddingEdgesMatchAnIndependentDigest)
{
    // Digests of bytes (i * 7 + 3) mod 256 by Python's hashlib.
    const std::pair<std::size_t, std::string> cases[] = {
        {55, "52c0e574e1198de5fe3f8f11440dcb1b"},  {56, "46c9907fc908ee68b1e7b8e71286a518"},
        {57, "1c805dd236c35cab25fcb1bc73802c51"},  {63, "a62f6d59e837867693f042f5b8f5a236"},
        {64, "7160b8fb5e9e4023d549c3971fbaeead"},  {65, "70bd662e7aefbda85a0f7244167b7897"},
        {119, "e84905d4214f4d1ca56c2cdcc152b143"}, {120, "e3eb5a6c8669ea01a8c185b8abc8a5dc"},
        {128, "10b2da1a82f16d99a81a7203fe9f02cb"}, {1000003, "1842c03d6faeb87aee097c047ead698b"},
    };
    for (const auto& [length, digest] : cases)
    {
        std::string bytes(length, '\0');
        for (std::size_t i = 0; i < length; ++i)
            bytes[i] = char((i * 7 + 3) & 255);
        EXPECT_EQ(hex(platform::md5(bytes.data(), bytes.size())), digest) << length << " bytes";
    }
}

TEST(RandomBytes, AreNotRepeated)
{
    std::set<std::string> seen;
    for (int i = 0; i < 1000; ++i)
    {
        // Zeroed anew each round, so a call that left the buffer alone would repeat a string and
        // shrink the set; a chance match among 1000 random values of 128 bits is practically ruled
        // out.
        std::string bytes(16, '\0');
        platform::randomBytes(bytes.data(), bytes.size());
        seen.insert(bytes);
    }
    EXPECT_EQ(seen.size(), 1000u);
}
