/*
 * Parses, writes and decodes BC7 blocks through one table of mode layouts. A single walk over the
 * fields serves both directions: parseBlock passes it a bit reader and packBlock a bit writer, so
 * the stored order is defined in one place. decodeBlock builds on parseBlock and interpolates the
 * endpoints for each pixel, and decodeImage places the decoded blocks row by row. The two error
 * measures compare pixel arrays without knowing about blocks.
 */
#include "TestDecoder.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "Tables.h"

namespace bc7test
{
    namespace
    {
        // Field widths of one mode, in bits apart from the subset count. A width of 0 means the
        // field is absent: it reads as 0 and writes nothing. alphaBits and indexBits2 also act as
        // flags for stored alpha and a second index set.
        struct Layout
        {
            int subsets, partitionBits, rotationBits, selectionBits;
            int colorBits, alphaBits;
            int pbitsPerSubset; // 0, 1 (shared) or 2 (one per endpoint)
            int indexBits, indexBits2;
        };

        // Indexed by mode. Each row must add up to 128 bits with the mode prefix. Mode 6: 7
        // prefix, 42 colour, 14 alpha, 2 p-bits and 16 * 4 - 1 = 63 index bits.
        constexpr Layout kLayouts[8] = {
            {3, 4, 0, 0, 4, 0, 2, 3, 0}, {2, 6, 0, 0, 6, 0, 1, 3, 0}, {3, 6, 0, 0, 5, 0, 0, 2, 0},
            {2, 6, 0, 0, 7, 0, 2, 2, 0}, {1, 0, 2, 1, 5, 6, 0, 2, 3}, {1, 0, 2, 0, 7, 8, 0, 2, 2},
            {1, 0, 0, 0, 7, 7, 2, 4, 0}, {2, 6, 0, 0, 5, 5, 2, 2, 0},
        };

        struct Reader
        {
            const std::uint8_t* data;
            int pos = 0;
            // Bits come lowest first within each byte, and the first bit read becomes the lowest
            // of the value, so a field may cross byte boundaries.
            int get(int bits)
            {
                int v = 0;
                for (int i = 0; i < bits; ++i, ++pos)
                    v |= ((data[pos >> 3] >> (pos & 7)) & 1) << i;
                return v;
            }
        };

        struct Writer
        {
            std::uint8_t* data;
            int pos = 0;
            // Only sets bits and never clears them, so the block must be zeroed before the first
            // put.
            void put(int value, int bits)
            {
                for (int i = 0; i < bits; ++i, ++pos)
                    if ((value >> i) & 1)
                        data[pos >> 3] = static_cast<std::uint8_t>(data[pos >> 3] | (1 << (pos & 7)));
            }
        };

        // The mode is the position of the lowest set bit in the first byte: 0x50 (01010000) is
        // mode 4. A zero byte has no mode and gives -1.
        int modeOf(const std::uint8_t* block)
        {
            for (int m = 0; m < 8; ++m)
                if ((block[0] >> m) & 1)
                    return m;
            return -1;
        }

        // Anchor pixels store their index with one bit less, the top bit being an implied 0. Pixel
        // 0 is an anchor in every mode, and each further subset adds one from the tables. Layouts
        // with two index sets have a single subset, so only pixel 0 counts there.
        bool isAnchor(const Layout& l, int partition, int pixel)
        {
            if (l.indexBits2 || pixel == 0)
                return pixel == 0;
            if (l.subsets == 2)
                return pixel == bc7::detail::kAnchor2[partition];
            return l.subsets == 3 && (pixel == bc7::detail::kAnchor3[0][partition] ||
                                      pixel == bc7::detail::kAnchor3[1][partition]);
        }

        // Visits every field in stored order; `io(value, bits)` reads or writes it.
        template <class IO>
        void walk(BlockFields& f, IO&& io)
        {
            // The mode must be 0..7 here; both callers turn away negative ones first.
            const Layout& l = kLayouts[f.mode];
            io(f.partition, l.partitionBits);
            io(f.rotation, l.rotationBits);
            io(f.indexSelection, l.selectionBits);
            for (int c = 0; c < 3; ++c)
                for (int s = 0; s < l.subsets; ++s)
                    for (int e = 0; e < 2; ++e)
                        io(f.endpoints[s][e][c], l.colorBits);
            for (int s = 0; s < l.subsets && l.alphaBits; ++s)
                for (int e = 0; e < 2; ++e)
                    io(f.endpoints[s][e][3], l.alphaBits);
            for (int s = 0; s < l.subsets; ++s)
            {
                if (l.pbitsPerSubset == 2)
                {
                    io(f.pbits[s][0], 1);
                    io(f.pbits[s][1], 1);
                }
                else if (l.pbitsPerSubset == 1)
                {
                    io(f.pbits[s][0], 1);
                    // The shared bit is stored once but copied to the second endpoint, so decoding
                    // can treat both p-bit layouts alike. This also changes the fields during a
                    // write.
                    f.pbits[s][1] = f.pbits[s][0];
                }
            }
            // The partition has to be known by now, since it decides which indices are a bit
            // shorter. Mode 1 has two anchors, so its indices take 16 * 3 - 2 = 46 bits.
            for (int i = 0; i < 16; ++i)
                io(f.indices[i], l.indexBits - (isAnchor(l, f.partition, i) ? 1 : 0));
            for (int i = 0; i < 16 && l.indexBits2; ++i)
                io(f.indices2[i], l.indexBits2 - (i == 0 ? 1 : 0));
        }

        int weight(int bits, int index)
        {
            return bc7::detail::weightsFor(bits)[index];
        }

        // Appends the p-bit as the lowest bit, then widens to 8 bits by repeating the top bits
        // below. Raw 9 in 4 bits with p-bit 1 gives 19 in 5 bits, then 152 | 4 = 156. The largest
        // raw value with its p-bit set reaches exactly 255.
        int unpack(int raw, int bits, bool hasPbit, int pbit)
        {
            int v = hasPbit ? (raw << 1) | pbit : raw;
            int n = hasPbit ? bits + 1 : bits;
            v <<= 8 - n;
            return v | (v >> n);
        }
    }

    bool parseBlock(const std::uint8_t block[16], BlockFields& fields)
    {
        fields = BlockFields{};
        fields.mode = modeOf(block);
        if (fields.mode < 0)
            return false;
        // The prefix is mode zeros and a one, so the fields start at bit mode + 1.
        Reader r{block, fields.mode + 1};
        walk(fields, [&](int& value, int bits) { value = r.get(bits); });
        return true;
    }

    void packBlock(const BlockFields& fields, std::uint8_t block[16])
    {
        std::memset(block, 0, 16);
        if (fields.mode < 0)
            return;
        // walk takes its fields by mutable reference and may overwrite a p-bit, so it works on a
        // copy.
        BlockFields copy = fields;
        Writer w{block};
        w.put(1 << fields.mode, fields.mode + 1);
        walk(copy, [&](int& value, int bits) { w.put(value, bits); });
    }

    void decodeBlock(const std::uint8_t block[16], std::uint32_t pixels[16])
    {
        BlockFields f;
        if (!parseBlock(block, f))
        {
            std::memset(pixels, 0, 16 * sizeof(std::uint32_t));
            return;
        }
        const Layout& l = kLayouts[f.mode];
        const bool hasPbit = l.pbitsPerSubset != 0;
        for (int i = 0; i < 16; ++i)
        {
            const int s = bc7::detail::subsetOf(l.subsets, f.partition, i);
            int colorBits = l.indexBits, alphaBits = l.indexBits;
            int colorIndex = f.indices[i], alphaIndex = f.indices[i];
            // With two index sets, colour uses the first and alpha the second unless the selection
            // bit swaps them. The widths must swap along with the indices: in mode 4 colour then
            // uses 3-bit weights and alpha 2-bit ones.
            if (l.indexBits2)
            {
                alphaBits = l.indexBits2;
                alphaIndex = f.indices2[i];
                if (f.indexSelection)
                {
                    std::swap(colorBits, alphaBits);
                    std::swap(colorIndex, alphaIndex);
                }
            }
            int out[4];
            for (int c = 0; c < 4; ++c)
            {
                if (c == 3 && !l.alphaBits)
                {
                    out[c] = 255;
                    continue;
                }
                const int bits = c == 3 ? l.alphaBits : l.colorBits;
                const int e0 = unpack(f.endpoints[s][0][c], bits, hasPbit, f.pbits[s][0]);
                const int e1 = unpack(f.endpoints[s][1][c], bits, hasPbit, f.pbits[s][1]);
                const int w = c == 3 ? weight(alphaBits, alphaIndex) : weight(colorBits, colorIndex);
                // Weights run from 0 to 64, and 32 rounds to nearest. With e0 = 10, e1 = 200 and w
                // = 21: (430 + 4200 + 32) >> 6 = 72.
                out[c] = ((64 - w) * e0 + w * e1 + 32) >> 6;
            }
            // Rotation 1, 2 or 3 exchanges alpha with red, green or blue; it must follow
            // interpolation, as the channels have separate widths and indices until then.
            if (f.rotation)
                std::swap(out[f.rotation - 1], out[3]);
            pixels[i] = static_cast<std::uint32_t>(out[0]) | static_cast<std::uint32_t>(out[1]) << 8 |
                        static_cast<std::uint32_t>(out[2]) << 16 | static_cast<std::uint32_t>(out[3]) << 24;
        }
    }

    std::vector<std::uint32_t> decodeImage(const std::uint8_t* blocks, std::uint32_t width, std::uint32_t height)
    {
        std::vector<std::uint32_t> image(static_cast<std::size_t>(width) * height);
        const std::uint32_t bw = (width + 3) / 4, bh = (height + 3) / 4;
        for (std::uint32_t by = 0; by < bh; ++by)
        {
            for (std::uint32_t bx = 0; bx < bw; ++bx)
            {
                std::uint32_t px[16];
                decodeBlock(blocks + 16 * (static_cast<std::size_t>(by) * bw + bx), px);
                for (std::uint32_t i = 0; i < 16; ++i)
                {
                    const std::uint32_t x = bx * 4 + (i & 3), y = by * 4 + (i >> 2);
                    // At width 5 the second block covers x = 4..7, and only x = 4 is kept.
                    if (x < width && y < height)
                        image[x + static_cast<std::size_t>(y) * width] = px[i];
                }
            }
        }
        return image;
    }

    std::uint64_t squaredError(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b)
    {
        std::uint64_t sum = 0;
        for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
        {
            for (int c = 0; c < 4; ++c)
            {
                const int d = static_cast<int>((a[i] >> (8 * c)) & 0xFF) - static_cast<int>((b[i] >> (8 * c)) & 0xFF);
                sum += static_cast<std::uint64_t>(d * d);
            }
        }
        return sum;
    }

    double psnr(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b, unsigned channels)
    {
        double sum = 0.0;
        std::size_t n = 0;
        for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
        {
            for (int c = 0; c < 4; ++c)
            {
                if (!((channels >> c) & 1))
                    continue;
                const double d = static_cast<double>((a[i] >> (8 * c)) & 0xFF) - static_cast<double>((b[i] >> (8 * c)) & 0xFF);
                sum += d * d;
                ++n;
            }
        }
        // Identical images, empty input or an empty channel mask give infinity instead of a
        // division by zero. A difference of 1 in every channel gives about 48.13 dB.
        if (n == 0 || sum == 0.0)
            return std::numeric_limits<double>::infinity();
        return 10.0 * std::log10(255.0 * 255.0 / (sum / static_cast<double>(n)));
    }
}
