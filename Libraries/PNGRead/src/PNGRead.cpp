/*
 * Checks a PNG completely before decoding it, then turns its image data into 32-bit words. Both
 * public functions start with one walk over the chunks, which verifies bounds, checksums, order
 * and header and records where the image data begin; later steps rely on those checks and do not
 * repeat them. Decoding then joins the data chunks if there are several, inflates them into one
 * buffer of filtered rows, checks the filter bytes and undoes the filters from the top row down,
 * as a row may need the one above it. The SSE2 helpers work on one pixel, or on two for paired
 * Paeth rows.
 */
#include "pngread/PNGRead.h"

#include <libdeflate.h>

#include <emmintrin.h>

#include <cstring>
#include <memory>

namespace pngread
{
    namespace
    {
        constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
        // Sides above this are refused (the decoded words must fit in memory).
        constexpr std::uint32_t kMaxSide = 1u << 15;

        // PNG stores its numbers with the high byte first: 00 00 01 00 is 256. Reading byte by
        // byte also works at any alignment.
        std::uint32_t be32(const std::uint8_t* p)
        {
            return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
        }

        bool isType(const std::uint8_t* type, const char* name) { return std::memcmp(type, name, 4) == 0; }

        // Ancillary chunks that do not change the decoded pixels.
        bool harmless(const std::uint8_t* type)
        {
            // An allow list: a chunk type not named here makes readLayout() refuse the file, even
            // if it is an unknown one that could be skipped.
            for (const char* name : {"pHYs", "tIME", "tEXt", "zTXt", "iTXt", "bKGD"})
                if (isType(type, name))
                    return true;
            return false;
        }

        // One walk over the chunks: the header, and where the image data lie.
        struct Layout
        {
            Info info;
            // Sum of the body lengths alone, without the 12 bytes of framing per chunk; it is the
            // size of the joined stream.
            std::size_t idatBytes = 0;
            std::size_t idatChunks = 0;
            std::size_t firstIdat = 0; // offset of the first image data chunk
        };

        // True is returned from one place, the end chunk, so success means that every chunk up to
        // the last byte was checked. `layout` may be partly filled when the result is false.
        bool readLayout(const std::uint8_t* bytes, std::size_t size, Layout& layout)
        {
            // 33 bytes are the signature and a complete header chunk: 4 of length, 4 of type, 13
            // of body and 4 of checksum.
            if (!bytes || size < 8 + 25 || std::memcmp(bytes, kSignature, 8) != 0)
                return false;
            std::size_t at = 8;
            bool header = false, data = false, dataEnded = false;
            while (true)
            {
                // `at` never passes `size`, so the subtraction cannot wrap. 12 is the size of a
                // chunk with an empty body.
                if (size - at < 12)
                    return false;
                const std::uint32_t length = be32(bytes + at);
                const std::uint8_t* type = bytes + at + 4;
                // Compared by subtraction, because adding an untrusted length to `at` could
                // overflow where size_t has 32 bits. This test keeps `at` within `size` on the
                // next turn.
                if (length > 0x7FFFFFFFu || size - at - 12 < length)
                    return false;
                const std::uint8_t* body = type + 4;
                // The checksum covers the type and the body but not the length field, hence the
                // start at `type` and the 4 extra bytes.
                const std::uint32_t crc = static_cast<std::uint32_t>(libdeflate_crc32(0, type, length + 4u));
                if (crc != be32(body + length))
                    return false;
                // The first chunk has to be the header. A second IHDR later falls through to
                // harmless(), which does not list it, and is refused.
                if (!header)
                {
                    // IHDR: width, height, depth 8, colour 2 or 6, no interlace.
                    if (!isType(type, "IHDR") || length != 13)
                        return false;
                    Info& info = layout.info;
                    info.width = be32(body);
                    info.height = be32(body + 4);
                    if (info.width == 0 || info.height == 0 || info.width > kMaxSide || info.height > kMaxSide)
                        return false;
                    if (body[8] != 8 || (body[9] != 2 && body[9] != 6) || body[10] != 0 || body[11] != 0 ||
                        body[12] != 0)
                        return false;
                    info.alpha = body[9] == 6;
                    header = true;
                }
                else if (isType(type, "IDAT"))
                {
                    // The data chunks follow one another.
                    if (dataEnded)
                        return false;
                    if (!data)
                        layout.firstIdat = at;
                    data = true;
                    layout.idatBytes += length;
                    ++layout.idatChunks;
                }
                else if (isType(type, "IEND"))
                {
                    // Nothing may follow the end.
                    return data && length == 0 && at + 12 == size;
                }
                else
                {
                    // A harmless chunk may stand between the image data and the end, but it closes
                    // the run: IDAT, tEXt, IEND passes and IDAT, tEXt, IDAT does not.
                    if (data)
                        dataEnded = true;
                    if (!harmless(type))
                        return false;
                }
                at += 12 + std::size_t(length);
            }
        }

        inline __m128i load4(const std::uint8_t* p)
        {
            std::int32_t v;
            std::memcpy(&v, p, 4);
            return _mm_cvtsi32_si128(v);
        }
        // Reads exactly three bytes, so the last pixel of a row does not touch memory beyond it;
        // the fourth byte stays zero.
        inline __m128i load3(const std::uint8_t* p)
        {
            std::int32_t v = 0;
            std::memcpy(&v, p, 3);
            return _mm_cvtsi32_si128(v);
        }
        inline void store4(std::uint8_t* p, __m128i v)
        {
            const std::int32_t x = _mm_cvtsi128_si32(v);
            std::memcpy(p, &x, 4);
        }
        // Writes three bytes and leaves the fourth alone, since that one belongs to the next
        // pixel.
        inline void store3(std::uint8_t* p, __m128i v)
        {
            const std::int32_t x = _mm_cvtsi128_si32(v);
            std::memcpy(p, &x, 3);
        }

        // Paeth of one set of 16-bit lanes: the neighbour (left a, up b,
        // up-left c) nearest to a + b - c, ties to a, then b.
        inline __m128i paethPredict(__m128i a, __m128i b, __m128i c)
        {
            // Example: a = 10, b = 20, c = 12 gives distances pa = 8, pb = 2 and pc = 6, so b is
            // chosen. The lanes need 16 bits because a + b - 2c runs from -510 to 510.
            const __m128i zero = _mm_setzero_si128();
            const __m128i bc = _mm_sub_epi16(b, c);
            const __m128i ac = _mm_sub_epi16(a, c);
            // The larger of x and -x is the absolute value, which SSE2 has no instruction for in
            // 16-bit lanes.
            const __m128i pa = _mm_max_epi16(bc, _mm_sub_epi16(zero, bc));
            const __m128i pb = _mm_max_epi16(ac, _mm_sub_epi16(zero, ac));
            const __m128i sum = _mm_add_epi16(ac, bc);
            const __m128i pc = _mm_max_epi16(sum, _mm_sub_epi16(zero, sum));
            const __m128i notA = _mm_or_si128(_mm_cmpgt_epi16(pa, pb), _mm_cmpgt_epi16(pa, pc));
            const __m128i notB = _mm_cmpgt_epi16(pb, pc);
            const __m128i bOrC = _mm_or_si128(_mm_andnot_si128(notB, b), _mm_and_si128(notB, c));
            return _mm_or_si128(_mm_andnot_si128(notA, a), _mm_and_si128(notA, bOrC));
        }

        // Two Paeth rows of 4-byte pixels at once: pixel x of the first row
        // beside pixel x - 1 of the second, whose neighbours are all known by
        // then (two chains of work instead of one).
        void unfilterPaethPair(const std::uint8_t* in0, const std::uint8_t* in1, const std::uint8_t* up0,
                               std::uint8_t* out0, std::uint8_t* out1, std::size_t pixels)
        {
            const __m128i zero = _mm_setzero_si128();
            __m128i a = zero;      // left neighbours: out0[x - 1] | out1[x - 2]
            __m128i previous = zero; // a of the step before
            __m128i upLeft = zero; // up0[x - 1]
            // One step more than there are pixels, as the second row lags by one. With 3 pixels,
            // step 0 writes only the first row, steps 1 and 2 write both, and step 3 writes only
            // the second.
            for (std::size_t x = 0; x <= pixels; ++x)
            {
                // The last step has no pixel left in the first row; zero is used instead of
                // reading past its end.
                const __m128i up = x < pixels ? _mm_unpacklo_epi8(load4(up0 + 4 * x), zero) : zero;
                const __m128i in0x = x < pixels ? load4(in0 + 4 * x) : zero;
                // At step 0 the upper half is zero in all its inputs and stays zero, which gives
                // the second row its zero left neighbour at step 1.
                const __m128i in1x = x > 0 ? load4(in1 + 4 * (x - 1)) : zero;
                // The second row's up and up-left are the first row's last two pixels.
                const __m128i b = _mm_unpacklo_epi64(up, a);
                const __m128i c = _mm_unpacklo_epi64(upLeft, previous);
                const __m128i pred = _mm_packus_epi16(paethPredict(a, b, c), zero);
                const __m128i value = _mm_add_epi8(_mm_unpacklo_epi32(in0x, in1x), pred);
                if (x < pixels)
                    store4(out0 + 4 * x, value);
                if (x > 0)
                    store4(out1 + 4 * (x - 1), _mm_srli_si128(value, 4));
                // These three must keep this order: `previous` needs the old `a` before the new
                // pixels replace it.
                previous = a;
                upLeft = up;
                a = _mm_unpacklo_epi8(value, zero);
            }
        }

        // Undoes one row's filter: `in` the filtered bytes, `prev` the row
        // above once unfiltered (zeros for the first), `out` this row.
        template <int Bpp>
        void unfilter(int filter, const std::uint8_t* in, const std::uint8_t* prev, std::uint8_t* out, std::size_t n)
        {
            // Bpp is the distance in bytes to the left neighbour. `n` must be a multiple of it,
            // since the loops for filters 1, 3 and 4 step by whole pixels.
            auto load = [](const std::uint8_t* p) { return Bpp == 4 ? load4(p) : load3(p); };
            auto store = [](std::uint8_t* p, __m128i v) {
                if (Bpp == 4)
                    store4(p, v);
                else
                    store3(p, v);
            };
            const __m128i zero = _mm_setzero_si128();
            switch (filter)
            {
            case 0:
                std::memcpy(out, in, n);
                break;
            case 1:
            {
                __m128i a = zero;
                // Every pixel needs the finished one on its left, so this goes pixel by pixel; the
                // byte additions wrap modulo 256 as the filter requires.
                for (std::size_t i = 0; i < n; i += Bpp)
                {
                    a = _mm_add_epi8(load(in + i), a);
                    store(out + i, a);
                }
                break;
            }
            case 2:
            {
                // No byte depends on its left neighbour here, so 16 go at once. A row of 19 RGB
                // pixels has 57 bytes: three blocks of 16, then 9 single bytes.
                std::size_t i = 0;
                for (; i + 16 <= n; i += 16)
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                                     _mm_add_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i)),
                                                  _mm_loadu_si128(reinterpret_cast<const __m128i*>(prev + i))));
                for (; i < n; ++i)
                    out[i] = static_cast<std::uint8_t>(in[i] + prev[i]);
                break;
            }
            case 3:
            {
                // (left + up) / 2 rounded down: the rounded-up mean less the carry.
                const __m128i one = _mm_set1_epi8(1);
                __m128i a = zero;
                for (std::size_t i = 0; i < n; i += Bpp)
                {
                    const __m128i b = load(prev + i);
                    // Example: for 3 and 4 the average instruction gives 4, the lowest bits
                    // differ, so 1 is taken off and the mean is 3. The sum never has to fit in a
                    // byte.
                    const __m128i mean = _mm_sub_epi8(_mm_avg_epu8(a, b), _mm_and_si128(_mm_xor_si128(a, b), one));
                    a = _mm_add_epi8(load(in + i), mean);
                    store(out + i, a);
                }
                break;
            }
            case 4:
            {
                // Paeth: the neighbour (left a, up b, up-left c) nearest to
                // a + b - c, ties to a, then b; in 16-bit lanes.
                __m128i a = zero, c = zero;
                for (std::size_t i = 0; i < n; i += Bpp)
                {
                    const __m128i b = _mm_unpacklo_epi8(load(prev + i), zero);
                    const __m128i pred = paethPredict(a, b, c);
                    const __m128i value = _mm_add_epi8(load(in + i), _mm_packus_epi16(pred, zero));
                    store(out + i, value);
                    a = _mm_unpacklo_epi8(value, zero);
                    c = b;
                }
                break;
            }
            // Leaves `out` untouched; decodeRGBA8() turns away filter numbers above 4 before any
            // row gets here.
            default:
                break;
            }
        }

        struct DecompressorDeleter
        {
            void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
        };
    }

    bool probe(const std::uint8_t* bytes, std::size_t size, Info& info)
    {
        Layout layout;
        if (!readLayout(bytes, size, layout))
            return false;
        // Assigned only on success, so the caller's `info` is unchanged when the file is refused.
        info = layout.info;
        return true;
    }

    bool decodeRGBA8(const std::uint8_t* bytes, std::size_t size, std::vector<std::uint32_t>& rgba, Info& info,
                     bool bottomUp)
    {
        // Emptied first, so that each early return below leaves no words behind.
        rgba.clear();
        Layout layout;
        if (!readLayout(bytes, size, layout))
            return false;
        info = layout.info;
        const std::size_t w = info.width, h = info.height;
        const int bpp = info.alpha ? 4 : 3;
        const std::size_t stride = w * static_cast<std::size_t>(bpp);

        // The image data of all chunks, one stream (copied only when split).
        const std::uint8_t* stream = bytes + layout.firstIdat + 8;
        std::unique_ptr<std::uint8_t[]> joined;
        if (layout.idatChunks > 1)
        {
            joined.reset(new std::uint8_t[layout.idatBytes]);
            std::size_t at = layout.firstIdat, filled = 0;
            // Counts data chunks rather than bytes. The lengths were bounds-checked by
            // readLayout(), so the walk needs no checks of its own.
            for (std::size_t k = 0; k < layout.idatChunks;)
            {
                const std::uint32_t length = be32(bytes + at);
                if (isType(bytes + at + 4, "IDAT"))
                {
                    std::memcpy(joined.get() + filled, bytes + at + 8, length);
                    filled += length;
                    ++k;
                }
                at += 12 + std::size_t(length);
            }
            stream = joined.get();
        }

        // Each row carries one filter byte in front: 17 RGBA pixels make a stride of 68, and 5
        // such rows take 69 x 5 = 345 bytes.
        const std::size_t rawSize = (stride + 1) * h;
        std::unique_ptr<std::uint8_t[]> raw(new std::uint8_t[rawSize]);
        std::unique_ptr<libdeflate_decompressor, DecompressorDeleter> inflater(libdeflate_alloc_decompressor());
        // Passing null for the actual output size makes libdeflate demand exactly rawSize bytes; a
        // shorter result is an error, just as a longer one is.
        if (!inflater || libdeflate_zlib_decompress(inflater.get(), stream, layout.idatBytes, raw.get(), rawSize,
                                                    nullptr) != LIBDEFLATE_SUCCESS)
            return false;
        // Done for all rows before `rgba` is sized, so a bad filter number still leaves it empty.
        for (std::size_t y = 0; y < h; ++y)
            if (raw[y * (stride + 1)] > 4)
                return false;

        rgba.resize(w * h);
        // Two rows for the RGB path, which swaps them. For RGBA the first one just stays zero and
        // serves as the row above row 0.
        std::unique_ptr<std::uint8_t[]> rows(new std::uint8_t[2 * stride + 16]());
        std::uint8_t* previous = rows.get();
        std::uint8_t* current = rows.get() + stride;
        std::memset(previous, 0, stride);
        // Where file row y lives in the output. With h = 5 and bottomUp, row 0 is at index 4, and
        // the row above y is still found through y - 1.
        auto rowBytes = [&](std::size_t y) {
            return reinterpret_cast<std::uint8_t*>(rgba.data() + (bottomUp ? h - 1 - y : y) * w);
        };
        for (std::size_t y = 0; y < h; ++y)
        {
            const std::uint8_t* in = raw.get() + y * (stride + 1);
            std::uint32_t* target = rgba.data() + (bottomUp ? h - 1 - y : y) * w;
            if (bpp == 4)
            {
                // Unfiltered straight into the words (their bytes are R, G, B, A);
                // the row above is read from where it went.
                const std::uint8_t* up = y == 0 ? previous : rowBytes(y - 1);
                // For the last row this points just past the buffer; the test of y + 1 < h below
                // comes before it is read.
                const std::uint8_t* next = in + stride + 1;
                if (in[0] == 4 && y + 1 < h && next[0] == 4)
                {
                    unfilterPaethPair(in + 1, next + 1, up, rowBytes(y), rowBytes(y + 1), w);
                    // Together with the loop's own step this moves on by two rows, as both were
                    // written by the call above.
                    ++y;
                    continue;
                }
                unfilter<4>(in[0], in + 1, up, rowBytes(y), stride);
            }
            else
            {
                unfilter<3>(in[0], in + 1, previous, current, stride);
                for (std::size_t x = 0; x < w; ++x)
                {
                    const std::uint8_t* p = current + 3 * x;
                    // Bytes 1, 2, 3 become 0xFF030201: red lowest, alpha full.
                    target[x] = std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | 0xFF000000u;
                }
                // The row just finished becomes the row above for the next one, without a copy.
                std::swap(previous, current);
            }
        }
        return true;
    }
}
