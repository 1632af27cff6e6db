/*
 * Implements the FastLZ encoder and decoder for levels 1 and 2. The encoder makes one greedy pass:
 * a hash table gives the last position of a 3-byte sequence, pending bytes go out as literal runs,
 * and matches follow as length and distance. Everything goes through a bounded writer, where the
 * first lack of room ends the call with -1. The decoder reads the level from the first byte and
 * checks input, output and distance before each copy.
 */
#include "fastlz/FastLZ.h"

#include <cstring>

namespace fastlz
{
    namespace
    {
        constexpr int maxLiteralRun = 32;
        constexpr int minMatch = 3;
        constexpr int level1MaxMatch = 264;          // 6 + 255 + 3
        // Offset 8191 would be written as high bits 31 and low byte 255, which level 2 reserves as
        // the mark of a far distance.
        constexpr int nearDistanceLimit = 8191;      // offsets 0..8190 are near in level 2
        constexpr int level1MaxDistance = 8192;
        constexpr int level2MaxDistance = 8192 + 65535;
        constexpr int hashBits = 14;

        inline std::uint32_t read24(const std::uint8_t* p)
        {
            return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16);
        }

        // Keeps the top 14 bits of the product as a table index. Different sequences can share a
        // slot, so the caller must compare the actual bytes.
        inline std::uint32_t hash24(std::uint32_t v)
        {
            return (v * 2654435761u) >> (32 - hashBits);
        }

        // Bounded writer: every put checks the capacity first.
        struct Output
        {
            std::uint8_t* begin;
            std::uint8_t* cursor;
            std::uint8_t* end;
            bool overflow = false;

            // The overflow flag sticks: after one failure every later request fails too, even a
            // smaller one that would fit.
            bool room(int n)
            {
                if (end - cursor < n)
                    overflow = true;
                return !overflow;
            }
            // Relies on a preceding room() call that covers the complete instruction.
            void put(std::uint8_t b) { *cursor++ = b; }
        };

        // Splits the bytes into runs of at most 32, each behind a control byte of run - 1: 70
        // bytes become runs of 32, 32 and 6 with control bytes 31, 31 and 5. A count of 0 writes
        // nothing.
        bool emitLiterals(Output& out, const std::uint8_t* from, int count)
        {
            while (count > 0)
            {
                int run = count < maxLiteralRun ? count : maxLiteralRun;
                if (!out.room(run + 1))
                    return false;
                out.put(std::uint8_t(run - 1));
                std::memcpy(out.cursor, from, size_t(run));
                out.cursor += run;
                from += run;
                count -= run;
            }
            return true;
        }

        // One match instruction; `length` within the level's limits, `distance` >= 1.
        bool emitMatch(Output& out, Level level, int length, int distance)
        {
            int offset = distance - 1;
            bool far = level == Level::Two && offset >= nearDistanceLimit;
            int high = far ? 31 : (offset >> 8);
            int code = length - 2;
            // Lengths 3..8 fit in the control byte as codes 1..6; from 9 on the code is 7 and
            // length - 9 follows. -1 means no extra length, as 0 is a real value for length 9.
            int extra = code >= 7 ? length - 9 : -1;
            // Level 1 holds the extra length in one byte (length <= 264); level 2
            // continues it with bytes of 255.
            bool continued = level == Level::Two;
            int needed = 2 + (extra >= 0 ? 1 + (continued ? extra / 255 : 0) : 0) + (far ? 3 : 0);
            if (!out.room(needed))
                return false;
            out.put(std::uint8_t(((code >= 7 ? 7 : code) << 5) | high));
            if (extra >= 0)
            {
                // Level 2 length 300 leaves 291, written as 255 and 36. An extra of exactly 255
                // needs a closing 0, because the decoder reads on after each 255.
                for (; continued && extra >= 255; extra -= 255)
                    out.put(255);
                out.put(std::uint8_t(extra));
            }
            if (far)
            {
                // Distance 10000 has offset 9999, so e = 1808 is stored as bytes 7 and 16 after
                // the 255 mark.
                int e = offset - nearDistanceLimit;
                out.put(255);
                out.put(std::uint8_t(e >> 8));
                out.put(std::uint8_t(e & 255));
            }
            else
            {
                out.put(std::uint8_t(offset & 255));
            }
            return true;
        }
    }

    int compressBound(int size)
    {
        if (size <= 0)
            return 0;
        // One control byte for each 32 literals or part of them: 100 bytes give 100 + 4 = 104.
        return size + (size + maxLiteralRun - 1) / maxLiteralRun;
    }

    int compress(Level level, const void* input, int size, void* output, int capacity)
    {
        if (size < 0 || capacity < 0 || (size > 0 && (!input || !output)))
            return -1;
        if (level != Level::One && level != Level::Two)
            return -1;
        if (size == 0)
            return 0;

        const auto* in = static_cast<const std::uint8_t*>(input);
        Output out{static_cast<std::uint8_t*>(output), static_cast<std::uint8_t*>(output),
                   static_cast<std::uint8_t*>(output) + capacity};
        const int maxDistance = level == Level::One ? level1MaxDistance : level2MaxDistance;

        // Last position of each 3-byte hash; -1 when unseen.
        static thread_local int table[1 << hashBits];
        // Bytes of 0xFF make each int -1. The table outlives the call, so without this reset,
        // positions from an earlier input could be taken as matches in this one. Each thread has
        // its own table.
        std::memset(table, 0xFF, sizeof(table));

        int anchor = 0;  // first byte not yet emitted
        int i = 0;
        // Negative for inputs under 3 bytes, which skip the search and go out as literals.
        const int lastMatchStart = size - minMatch;
        while (i <= lastMatchStart)
        {
            std::uint32_t v = read24(in + i);
            std::uint32_t h = hash24(v);
            int ref = table[h];
            table[h] = i;
            int distance = i - ref;
            // Equal hashes don't prove equal bytes, so the three bytes are compared before the
            // match counts. The slot already holds i, so a rejected position can still serve later
            // searches.
            if (ref < 0 || distance > maxDistance || read24(in + ref) != v)
            {
                ++i;
                continue;
            }
            int length = minMatch;
            // The reference may run past i into the match itself; the decoder's overlapping copy
            // reproduces this. Only the end of the input limits the length.
            while (i + length < size && in[ref + length] == in[i + length])
                ++length;
            // Far level-2 matches cost 3 more bytes: only worth it from 5 bytes on.
            if (level == Level::Two && distance > nearDistanceLimit && length < 5)
            {
                ++i;
                continue;
            }
            if (!emitLiterals(out, in + anchor, i - anchor))
                return -1;
            if (level == Level::One)
            {
                // Level 1 cuts long matches into chunks of at most 264 bytes. The distance stays
                // the same, as source and target advance together.
                int left = length;
                while (left >= minMatch)
                {
                    int chunk = left < level1MaxMatch ? left : level1MaxMatch;
                    // A length of 265 would leave a tail of 1, too short to encode, so it is split
                    // into 262 and 3.
                    if (left - chunk > 0 && left - chunk < minMatch)
                        chunk = left - minMatch;  // keep the tail long enough for a match
                    if (!emitMatch(out, level, chunk, distance))
                        return -1;
                    left -= chunk;
                }
                length -= left;
            }
            else if (!emitMatch(out, level, length, distance))
            {
                return -1;
            }
            // Index a couple of positions inside the match for the next search.
            int end = i + length;
            // Only the last two positions of the match are indexed, and only where three bytes
            // remain to be read.
            for (int p = end - 2; p < end; ++p)
                if (p > i && p <= lastMatchStart)
                    table[hash24(read24(in + p))] = p;
            i = end;
            anchor = end;
        }
        if (!emitLiterals(out, in + anchor, size - anchor))
            return -1;

        // Position 0 never finds a match in the fresh table, so the first instruction is a literal
        // run with its top three bits clear. The level can be ORed in without harming the run
        // length.
        out.begin[0] |= std::uint8_t((static_cast<int>(level) - 1) << 5);
        return int(out.cursor - out.begin);
    }

    int decompress(const void* input, int size, void* output, int capacity)
    {
        if (size < 0 || capacity < 0 || (size > 0 && (!input || !output)))
            return -1;
        if (size == 0)
            return 0;

        const auto* ip = static_cast<const std::uint8_t*>(input);
        const std::uint8_t* ipEnd = ip + size;
        auto* opBegin = static_cast<std::uint8_t*>(output);
        std::uint8_t* op = opBegin;
        std::uint8_t* opEnd = opBegin + capacity;

        const int marker = ip[0] >> 5;
        if (marker > 1)
            return -1;
        const bool level2 = marker == 1;

        // The first instruction is always a literal run; its top bits are the marker.
        unsigned ctrl = *ip++ & 31u;
        for (;;)
        {
            if (ctrl < 32)
            {
                size_t run = ctrl + 1;
                // Compares remaining byte counts, so no pointer is formed beyond either buffer.
                if (size_t(ipEnd - ip) < run || size_t(opEnd - op) < run)
                    return -1;
                std::memcpy(op, ip, run);
                ip += run;
                op += run;
            }
            else
            {
                // Holds the length minus 3 until the final addition: LLL = 1 gives 0 here and 3
                // bytes in the end. LLL = 7 gives 6, the sign that extra length bytes follow.
                size_t length = (ctrl >> 5) - 1;
                size_t offset = (ctrl & 31u) << 8;
                if (length == 6)
                {
                    if (level2)
                    {
                        unsigned code;
                        do
                        {
                            if (ip >= ipEnd)
                                return -1;
                            code = *ip++;
                            length += code;
                        } while (code == 255);
                    }
                    else
                    {
                        if (ip >= ipEnd)
                            return -1;
                        length += *ip++;
                    }
                }
                if (ip >= ipEnd)
                    return -1;
                unsigned low = *ip++;
                size_t distance = offset + low + 1;
                // Level 1 has no such mark: the same bits there are the plain distance 8192.
                if (level2 && low == 255 && offset == (31u << 8))
                {
                    if (ipEnd - ip < 2)
                        return -1;
                    size_t extra = (size_t(ip[0]) << 8) | ip[1];
                    ip += 2;
                    distance = extra + nearDistanceLimit + 1;
                }
                length += 3;
                // Must come before the reference is formed: it may not lie before the output
                // start, and the complete match has to fit.
                if (distance > size_t(op - opBegin) || size_t(opEnd - op) < length)
                    return -1;
                const std::uint8_t* ref = op - distance;
                // memcpy needs ranges that don't overlap. A shorter distance must copy forward
                // byte by byte: distance 2 after "ab" with length 5 writes "ababa". Distance 1 is
                // a plain fill.
                if (distance >= length)
                {
                    std::memcpy(op, ref, length);
                    op += length;
                }
                else if (distance == 1)
                {
                    std::memset(op, *ref, length);
                    op += length;
                }
                else
                {
                    // Overlapping copy repeats the last `distance` bytes.
                    for (size_t k = 0; k < length; ++k)
                        *op++ = *ref++;
                }
            }
            // Input may end only between instructions; ending inside one has already returned -1.
            if (ip >= ipEnd)
                break;
            ctrl = *ip++;
        }
        return int(op - opBegin);
    }
}
