#include "pngwrite/PNGWrite.h"

#include <libdeflate.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace pngwrite
{
    namespace
    {
        constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

        void putBe32(std::uint8_t* p, std::uint32_t value)
        {
            p[0] = std::uint8_t(value >> 24);
            p[1] = std::uint8_t(value >> 16);
            p[2] = std::uint8_t(value >> 8);
            p[3] = std::uint8_t(value);
        }

        // Appends one chunk: length, type, body and the checksum of type and body.
        void appendChunk(std::vector<std::uint8_t>& png, const char* type, const std::uint8_t* body,
                         std::uint32_t length)
        {
            const std::size_t at = png.size();
            png.resize(at + 12 + length);
            std::uint8_t* p = png.data() + at;
            putBe32(p, length);
            std::memcpy(p + 4, type, 4);
            if (length)
                std::memcpy(p + 8, body, length);
            putBe32(p + 8 + length, std::uint32_t(libdeflate_crc32(0, p + 4, std::size_t(length) + 4)));
        }

        // The byte of a, b or c (left, up, up-left) nearest to a + b - c; ties
        // go to a, then b.
        inline int paethPredict(int a, int b, int c)
        {
            const int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
            if (pa <= pb && pa <= pc)
                return a;
            return pb <= pc ? b : c;
        }

        // A row of `count` bytes of 3-byte pixels, Paeth filtered against the
        // row above (null for the first row: zeros).
        void filterPaeth(const std::uint8_t* row, const std::uint8_t* up, std::uint8_t* out, std::size_t count)
        {
            for (std::size_t i = 0; i < count; ++i)
            {
                const int a = i >= 3 ? row[i - 3] : 0;
                const int b = up ? up[i] : 0;
                const int c = up && i >= 3 ? up[i - 3] : 0;
                out[i] = std::uint8_t(row[i] - paethPredict(a, b, c));
            }
        }

        struct CompressorDeleter
        {
            void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
        };
    }

    bool encodeRGB8(std::uint32_t width, std::uint32_t height, const RowWriter& writeRow,
                    std::vector<std::uint8_t>& png, const Options& options)
    {
        png.clear();
        if (width == 0 || height == 0 || width > kMaxSide || height > kMaxSide || !writeRow)
            return false;
        const std::size_t stride = std::size_t(width) * 3 + 1;  // filter byte, then the row
        const std::size_t rawSize = stride * height;

        // Every byte of both buffers is written before it is read: no zero fill.
        std::unique_ptr<std::uint8_t[]> raw(new (std::nothrow) std::uint8_t[rawSize]);
        std::unique_ptr<libdeflate_compressor, CompressorDeleter> compressor(
            libdeflate_alloc_compressor(std::clamp(options.level, 1, 12)));
        if (!raw || !compressor)
            return false;
        if (options.filter == RowFilter::Paeth)
        {
            // Each row is filtered against the one above as it was given.
            std::vector<std::uint8_t> rows[2];
            try
            {
                rows[0].resize(stride - 1);
                rows[1].resize(stride - 1);
            }
            catch (const std::bad_alloc&)
            {
                return false;
            }
            for (std::uint32_t row = 0; row < height; ++row)
            {
                std::uint8_t* line = raw.get() + stride * row;
                std::vector<std::uint8_t>& now = rows[row % 2];
                writeRow(row, now.data());
                line[0] = 4;  // filter type Paeth
                filterPaeth(now.data(), row > 0 ? rows[(row + 1) % 2].data() : nullptr, line + 1, stride - 1);
            }
        }
        else
            for (std::uint32_t row = 0; row < height; ++row)
            {
                std::uint8_t* line = raw.get() + stride * row;
                line[0] = 0;  // filter type None
                writeRow(row, line + 1);
            }
        const std::size_t bound = libdeflate_zlib_compress_bound(compressor.get(), rawSize);
        std::unique_ptr<std::uint8_t[]> data(new (std::nothrow) std::uint8_t[bound]);
        if (!data)
            return false;
        const std::size_t dataSize = libdeflate_zlib_compress(compressor.get(), raw.get(), rawSize, data.get(), bound);
        raw.reset();
        if (dataSize == 0 || dataSize > 0x7FFFFFFFu)
            return false;

        try
        {
            png.reserve(sizeof kSignature + 25 + 12 + dataSize + 12);
            png.insert(png.end(), kSignature, kSignature + sizeof kSignature);
            std::uint8_t header[13];
            putBe32(header, width);
            putBe32(header + 4, height);
            header[8] = 8;   // bits per channel
            header[9] = 2;   // RGB
            header[10] = 0;  // deflate
            header[11] = 0;  // adaptive filtering (each row says its filter)
            header[12] = 0;  // not interlaced
            appendChunk(png, "IHDR", header, sizeof header);
            appendChunk(png, "IDAT", data.get(), std::uint32_t(dataSize));
            appendChunk(png, "IEND", nullptr, 0);
        }
        catch (const std::bad_alloc&)
        {
            png.clear();
            return false;
        }
        return true;
    }
}
