#include "fastlz/FastLZ.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace
{
    using Bytes = std::vector<std::uint8_t>;

    Bytes randomBytes(size_t n, std::uint32_t seed)
    {
        std::mt19937 random(seed);
        Bytes b(n);
        for (auto& v : b)
            v = std::uint8_t(random());
        return b;
    }

    // Text-like data with repeats at every distance class.
    Bytes repetitive(size_t n, std::uint32_t seed)
    {
        std::mt19937 random(seed);
        Bytes b;
        b.reserve(n);
        while (b.size() < n)
        {
            if (b.size() > 16 && random() % 3 != 0)
            {
                size_t distance = 1 + random() % std::min<size_t>(b.size(), random() % 2 ? 64 : 70000);
                size_t length = 3 + random() % (random() % 8 ? 20 : 700);
                for (size_t k = 0; k < length && b.size() < n; ++k)
                    b.push_back(b[b.size() - distance]);
            }
            else
            {
                b.push_back(std::uint8_t('a' + random() % 26));
            }
        }
        return b;
    }

    Bytes compress(fastlz::Level level, const Bytes& in)
    {
        Bytes out(size_t(fastlz::compressBound(int(in.size()))));
        int n = fastlz::compress(level, in.data(), int(in.size()), out.data(), int(out.size()));
        EXPECT_GE(n, 0);
        out.resize(size_t(std::max(n, 0)));
        return out;
    }

    // Decodes into a buffer of exactly `capacity` bytes; -1 on failure.
    int decode(const Bytes& stream, Bytes& out, size_t capacity)
    {
        out.assign(capacity, 0);
        int n = fastlz::decompress(stream.data(), int(stream.size()), out.data(), int(capacity));
        if (n >= 0)
            out.resize(size_t(n));
        return n;
    }
}

TEST(FastLZ, RoundTripsEverySizeClassAtBothLevels)
{
    const size_t sizes[] = {0, 1, 2, 3, 32, 33, 65535, 65536, 1u << 20};
    for (auto level : {fastlz::Level::One, fastlz::Level::Two})
        for (size_t size : sizes)
            for (int kind = 0; kind < 3; ++kind)
            {
                SCOPED_TRACE("level " + std::to_string(int(level)) + " size " + std::to_string(size)
                             + " kind " + std::to_string(kind));
                Bytes in = kind == 0 ? randomBytes(size, 11) : kind == 1 ? Bytes(size, 0) : repetitive(size, 5);
                Bytes stream = compress(level, in);
                if (size > 0)
                {
                    EXPECT_EQ(stream[0] >> 5, int(level) - 1);
                }
                if (kind == 1 && size >= 65536)
                {
                    EXPECT_LT(stream.size(), size / 50);  // zeros compress
                }
                Bytes out;
                ASSERT_EQ(decode(stream, out, size), int(size));
                EXPECT_TRUE(out == in);
            }
}

TEST(FastLZ, DecodesHandMadeStreamsOfBothLevels)
{
    struct Case
    {
        const char* name;
        Bytes stream;
        std::string expected;
    };
    std::string longRun(4 + 300, 'x');
    longRun.replace(0, 4, "abcd");
    std::string level1Long = "ab" + std::string(264, 'b');
    const Case cases[] = {
        // Literal run "abc", then a match of 5 at distance 3 overlapping itself.
        {"overlap", {0x02, 'a', 'b', 'c', (3 << 5) | 0, 2}, "abcabcab"},
        // Level 1 long match: code 7, n = 255 -> 264 bytes at distance 1.
        {"level1 long", {0x01, 'a', 'b', 0xE0, 255, 0}, level1Long},
        // Level 2: "abcd" + 'x', then a match of 299 at distance 1 via 255-continuation:
        // 6 + 255 + 35 + 3 = 299.
        {"level2 continued", {0x20 | 0x04, 'a', 'b', 'c', 'd', 'x', 0xE0, 255, 35, 0}, longRun},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Bytes out;
        ASSERT_EQ(decode(c.stream, out, c.expected.size()), int(c.expected.size()));
        EXPECT_EQ(std::string(out.begin(), out.end()), c.expected);
    }

    // Far distance: 8192 literal bytes, then 3 bytes copied from the very start
    // through the 8191 marker and an extra distance of 0.
    Bytes prefix = randomBytes(8192, 3);
    Bytes stream;
    for (size_t at = 0; at < prefix.size(); at += 32)
    {
        stream.push_back(31);
        stream.insert(stream.end(), prefix.begin() + long(at), prefix.begin() + long(at) + 32);
    }
    stream[0] |= 0x20;
    for (std::uint8_t b : {std::uint8_t((1 << 5) | 31), std::uint8_t(255), std::uint8_t(0), std::uint8_t(0)})
        stream.push_back(b);
    Bytes out;
    ASSERT_EQ(decode(stream, out, 8195), 8195);
    EXPECT_TRUE(std::equal(prefix.begin(), prefix.begin() + 3, out.begin() + 8192));

    // The last near distance of level 2 (8191: offset 8190) starts at byte 1;
    // level 1 reads offset 8191 as a near distance of 8192.
    stream.resize(stream.size() - 4);
    for (std::uint8_t b : {std::uint8_t((1 << 5) | 31), std::uint8_t(254)})
        stream.push_back(b);
    ASSERT_EQ(decode(stream, out, 8195), 8195);
    EXPECT_TRUE(std::equal(prefix.begin() + 1, prefix.begin() + 4, out.begin() + 8192));
    stream[0] &= 0x1F;
    stream.back() = 255;
    ASSERT_EQ(decode(stream, out, 8195), 8195);
    EXPECT_TRUE(std::equal(prefix.begin(), prefix.begin() + 3, out.begin() + 8192));

}

TEST(FastLZ, RejectsCorruptStreamsAndTooSmallBuffers)
{
    Bytes in = repetitive(5000, 9);
    Bytes good = compress(fastlz::Level::Two, in);
    Bytes out;

    // Every truncation fails or decodes a prefix of the input; never more.
    for (size_t cut = 1; cut < good.size(); cut += 7)
    {
        Bytes part(good.begin(), good.begin() + long(cut));
        int n = decode(part, out, in.size());
        if (n >= 0)
        {
            EXPECT_TRUE(std::equal(out.begin(), out.end(), in.begin()));
        }
    }
    // Cut inside a literal run or a match's trailing bytes.
    EXPECT_EQ(decode({0x05, 'a', 'b'}, out, 100), -1);
    EXPECT_EQ(decode({0x00, 'a', 0xE0}, out, 100), -1);
    EXPECT_EQ(decode({0x20, 'a', 0xE0, 255}, out, 1000), -1);
    EXPECT_EQ(decode({0x20, 'a', (1 << 5) | 31, 255, 0}, out, 1000), -1);

    for (int marker = 2; marker <= 7; ++marker)
    {
        Bytes bad = good;
        bad[0] = std::uint8_t((bad[0] & 0x1F) | (marker << 5));
        EXPECT_EQ(decode(bad, out, in.size()), -1) << "marker " << marker;
    }
    // A match reaching before the start.
    EXPECT_EQ(decode({0x00, 'a', (1 << 5) | 0, 1}, out, 100), -1);
    // Output over capacity, by a literal and by a match.
    EXPECT_EQ(decode(good, out, in.size() - 1), -1);
    EXPECT_EQ(decode({0x00, 'a', (1 << 5), 0}, out, 3), -1);

    // Compression into a buffer one byte short fails and writes nothing past it.
    for (auto level : {fastlz::Level::One, fastlz::Level::Two})
        for (const Bytes& data : {randomBytes(1, 1), randomBytes(100, 2), in})
        {
            Bytes stream = compress(level, data);
            Bytes guarded(stream.size() + 16, 0xAB);
            int n = fastlz::compress(level, data.data(), int(data.size()), guarded.data(), int(stream.size()) - 1);
            EXPECT_EQ(n, -1);
            for (size_t k = stream.size() - 1; k < guarded.size(); ++k)
                ASSERT_EQ(guarded[k], 0xAB);
        }
    EXPECT_EQ(fastlz::compress(static_cast<fastlz::Level>(3), in.data(), 10, out.data(), 100), -1);
}
