/*
 * Turns image sources into GPU textures and keeps the finished bytes in a library cache.
 * Texture::load takes a loaded asset first, then a cache record whose size fits its format, and
 * last a fresh decode, which goes through decodeSource and can pick up a result that
 * TexturePrefetch workers made ahead. Decoded fields and pixels land in the Texture, are copied
 * into the cache record, and then go to upload, after which the renderer may release them.
 * Prefetched jobs are shared through one map keyed by full path. Textures made from memory skip
 * the cache and go through create.
 */
#include "Assets/Texture.h"

#include "Assets/AssetRecords.h"
#include "Assets/BC7Compressor.h"
#include "Assets/Cubemap.h"
#include "Assets/ImageLibrary.h"
#include "Core/Debug.h"
#include "Core/Engine.h"
#include "Core/Hash.h"
#include "Core/IO.h"
#include "Core/ProjectSettings.h"
#include "Core/Services.h"
#include "Serialization/BinarySerializer.h"

#include <FreeImage.h>
#include <pngread/PNGRead.h>

#include <algorithm>
#include <cassert>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <unordered_map>

namespace GX
{
    namespace
    {
        constexpr std::uint64_t kSamplerPoint = GFX_SAMPLER_MIN_POINT | GFX_SAMPLER_MAG_POINT;             // 0x140
        constexpr std::uint64_t kSamplerAnisotropic = GFX_SAMPLER_MIN_ANISOTROPIC | GFX_SAMPLER_MAG_ANISOTROPIC; // 0x280
        constexpr std::uint64_t kSamplerClamp = GFX_SAMPLER_U_CLAMP | GFX_SAMPLER_V_CLAMP | GFX_SAMPLER_W_CLAMP; // 0x2A

        // The size test comes first, because subtracting a longer suffix from a shorter text would
        // wrap the unsigned length. The match is case-sensitive.
        bool endsWith(const std::string& text, const std::string& suffix)
        {
            return text.size() >= suffix.size() &&
                   text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
        }

        // Rounds up to a multiple of 4, the side of a BC7 block: 0 stays 0, 4 stays 4, 5 becomes
        // 8. The 64-bit type keeps products of two aligned sides from overflowing.
        std::int64_t align4(std::int64_t x) { return (x + 3) & ~std::int64_t(3); }

        // Rows of an image's bits without the pitch padding, bottom row first.
        void copyBits(FIBITMAP* image, std::uint8_t* out)
        {
            const unsigned w = FreeImage_GetWidth(image);
            const unsigned h = FreeImage_GetHeight(image);
            // Bytes of real pixels in a row. FreeImage pads its rows to 4 bytes, so 3 pixels of 24
            // bits give 9 bytes here while the scan lines lie 12 apart. The output must hold this
            // many bytes times the height.
            const size_t row = static_cast<size_t>(w) * FreeImage_GetBPP(image) / 8;
            for (unsigned y = 0; y < h; ++y)
                std::memcpy(out + row * y, FreeImage_GetScanLine(image, static_cast<int>(y)), row);
        }

        // Lets a unique_ptr own a FreeImage bitmap, so the many early returns in decodeSource need
        // no unload of their own.
        struct ImageDeleter
        {
            void operator()(FIBITMAP* image) const
            {
                if (image)
                    FreeImage_Unload(image);
            }
        };
        using ImagePtr = std::unique_ptr<FIBITMAP, ImageDeleter>;
    }

    // When set, this is called in place of gfx::frame wherever a texture submits a frame, which is
    // after a load and after an unload.
    std::function<void()> Texture::frameSubmitter;

    void Texture::submitFrame()
    {
        if (frameSubmitter)
            frameSubmitter();
        else
            gfx::frame();
    }

    Texture::Texture() : Asset(Services::scripting().getClass("Texture")) {}

    // unload refuses persistent textures and leaves mutable pixels alone, so the destructor has to
    // finish both cases itself. The handle is destroyed before the pixels are freed.
    Texture::~Texture()
    {
        if (loaded && !persistent)
            unload();
        // Whatever is still held (mutable and persistent textures, the null
        // texture's copy) goes with the object.
        if (gfx::isValid(handle))
        {
            gfx::destroy(handle);
            handle = {};
        }
        freePixels();
    }

    // The memory reference describes the pixel block, so both pointers are cleared together.
    // Deleting null does nothing, which makes a second call harmless.
    void Texture::freePixels()
    {
        delete[] pixels;
        pixels = nullptr;
        memory = nullptr;
    }

    // Release callback for uploads that give the pixels away. The block is freed in any case, but
    // the texture's pointers are cleared only when they still refer to this block, so a texture
    // that has been given new pixels meanwhile keeps them. The texture passed as userData is read
    // here and must still exist.
    void Texture::releasePixels(void* data, void* userData)
    {
        auto* texture = static_cast<Texture*>(userData);
        if (texture && texture->pixels == data)
        {
            texture->pixels = nullptr;
            texture->memory = nullptr;
        }
        delete[] static_cast<std::uint8_t*>(data);
    }

    // Release callback for uploads whose pixels stay with the texture: it drops the memory
    // reference and frees nothing. create chooses it when keepPixels is set and no mip chain was
    // built.
    void Texture::releaseUpload(void* data, void* userData)
    {
        auto* texture = static_cast<Texture*>(userData);
        if (texture && texture->pixels == data)
            texture->memory = nullptr;
    }

    // Marks the asset loaded once, but submits a frame on each call, also when the texture was
    // loaded already.
    void Texture::load()
    {
        if (!loaded)
            Asset::load();
        submitFrame();
    }

    void Texture::unload()
    {
        // Persistent textures survive this call, so unloading everything leaves them in place; the
        // destructor is what releases them.
        if (!loaded || persistent)
            return;
        loaded = false;
        Asset::noteContentChanged();
        if (gfx::isValid(handle))
            gfx::destroy(handle);
        // A mutable texture's pixels belong to it for its whole life.
        if (immutable)
            freePixels();
        // The object itself stays usable after this: the static load finds it again by location
        // and name and fills it anew.
        handle = {};
        submitFrame();
    }

    // None and BC7 pass through unchanged. Any other value means the project's setting, and there
    // everything except None counts as BC7, so the result is one of these two.
    std::int32_t Texture::resolveCompression(std::int32_t value)
    {
        if (value == CompressionNone || value == CompressionBC7)
            return value;
        return ProjectSettings::global().textureCompression == CompressionNone ? CompressionNone : CompressionBC7;
    }

    std::int32_t Texture::getEffectiveCompression() const { return resolveCompression(compression); }

    std::int32_t Texture::getEffectiveQuality() const
    {
        // The texture's own quality is stored one higher than its real value, which leaves 0 free
        // to mean the project's setting. A stored 1 gives quality 0 and a stored 4 gives 3; the
        // clamp below holds either source within 0 to 3.
        const int quality =
            compressionQuality != 0 ? compressionQuality - 1 : ProjectSettings::global().textureCompressionQuality;
        return std::clamp(quality, 0, 3);
    }

    std::int32_t Texture::getEffectiveMaxResolution() const
    {
        // 0 means that the project's limit applies. The result is at least 1, so a zero or
        // negative setting cannot ask for an empty image.
        const int limit = maxResolution != 0 ? maxResolution : ProjectSettings::global().textureMaxResolution;
        return std::max(1, limit);
    }

    // A filter mode other than point or anisotropic, and a wrap mode other than clamp, add no bits
    // and leave the renderer's default in force. upload uses these flags; create passes its own.
    std::uint64_t Texture::getSamplerFlags() const
    {
        std::uint64_t flags = 0;
        if (filterMode == FilterPoint)
            flags |= kSamplerPoint;
        else if (filterMode == FilterAnisotropic)
            flags |= kSamplerAnisotropic;
        if (wrapMode == WrapClamp)
            flags |= kSamplerClamp;
        return flags;
    }

    // Rounds a side to the nearest power of two, a tie going up, and then caps it. For 300 the
    // loop stops at 512; 300 is 44 above 256 and 212 below 512, so the result is 256. For 384 both
    // distances are 128 and 512 stays. Sides of 1 or less give 1.
    std::int32_t Texture::fitSide(std::int32_t side, std::int32_t limit)
    {
        // 64 bits, since for sides above 2^30 the doubling would pass the 32-bit range.
        std::int64_t p = 1;
        while (p < side)
            p *= 2;
        if (p > 1 && side - p / 2 < p - side)
            p /= 2;
        // The limit is a cap and is not rounded itself: side 1000 rounds to 1024, and a limit of
        // 1000 then gives 1000. A limit below 1 counts as 1.
        return static_cast<std::int32_t>(std::min<std::int64_t>(p, std::max(1, limit)));
    }

    // Bytes the renderer needs for a 2D texture with or without its mip chain. 0 stands for an
    // empty size or an unknown format, and callers must tell that apart from a real size.
    std::uint32_t Texture::dataSize(std::int32_t w, std::int32_t h, bool mips, std::int32_t fmt)
    {
        if (w <= 0 || h <= 0 || fmt < 0 || fmt >= gfx::TextureFormat::Count)
            return 0;
        // The size call takes 16-bit sides. Clamping to 65535 avoids the wrap of a plain cast,
        // which would turn 65536 into 0.
        gfx::TextureInfo info;
        gfx::calcTextureSize(info, static_cast<std::uint16_t>(std::min(w, 65535)),
                             static_cast<std::uint16_t>(std::min(h, 65535)), 1, false, mips, 1,
                             static_cast<gfx::TextureFormat::Enum>(fmt));
        return info.storageSize;
    }

    // The folder part of the name is kept below the library and the file is named by the MD5 of
    // the whole name. Texture::load and TexturePrefetch::add build the same path themselves, so a
    // change here has to be made there too, or caches are written and looked for in different
    // places.
    std::string Texture::getCachePath()
    {
        return Engine::getSingleton()->libraryPath + IO::getFilePath(name) + Hash::md5(name) + ".texture";
    }

    namespace
    {
        // Writes a cache record; what failed, empty when it did not.
        std::string writeCacheRecord(const std::string& path, STexture& record)
        {
            // The failure is returned as text instead of logged, because this also runs on
            // prefetch workers, whose errors are collected and logged later by the TexturePrefetch
            // destructor.
            std::string error;
            // Rebuilt from the source when lost: written whole and renamed, not synced.
            if (!BinarySerializer::saveFile(path, record, "Texture", &error, IO::Durability::Cache))
                return Debug::savingError(path, "texture cache") + error;
            return std::string();
        }
    }

    // Takes a full copy of the settings and pixels, so the record stays valid after upload has let
    // the renderer release them. The pixels must be present and hold `size` bytes.
    STexture Texture::cacheRecord() const
    {
        STexture record;
        record.width = width;
        record.height = height;
        record.sourceWidth = sourceWidth;
        record.sourceHeight = sourceHeight;
        record.bitsPerPixel = bitsPerPixel;
        record.mipCount = mipCount;
        record.size = size;
        // The setting is stored as chosen, not as resolved. A texture left on the project default
        // is therefore checked against the project's current setting when its cache is read back.
        record.compression = compression;
        record.compressionQuality = compressionQuality;
        record.generateMipmaps = generateMipmaps;
        record.wrapMode = wrapMode;
        record.filterMode = filterMode;
        record.maxResolution = maxResolution;
        record.border = SRect(border[0], border[1], border[2], border[3]);
        record.bytes.assign(pixels, pixels + size);
        return record;
    }

    bool Texture::saveCache(std::string path)
    {
        // Stops a build with asserts on. With asserts compiled out, the check below logs the
        // problem and reports failure instead.
        assert(pixels && "Texture is empty!");
        if (!pixels)
        {
            Debug::logError("[" + name + "] Texture is empty!");
            return false;
        }
        STexture record = cacheRecord();
        const std::string error = writeCacheRecord(path, record);
        if (!error.empty())
        {
            Debug::logError(error);
            return false;
        }
        return true;
    }

    // Sends the whole of level 0 again for a mutable texture. The reference has no release
    // callback: the texture goes on owning the pixels, and they must stay in place until the
    // upload has read them.
    void Texture::updateTexture()
    {
        if (immutable || !pixels || !gfx::isValid(handle))
            return;
        // When no size was recorded, it is worked out from the sides and the format for a single
        // level.
        const std::uint32_t bytes = size > 0 ? static_cast<std::uint32_t>(size) : dataSize(width, height, false, format);
        gfx::updateTexture2D(handle, 0, 0, 0, 0, static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(height),
                             gfx::makeRef(pixels, bytes));
    }

    // Replaces the pixels of a mutable texture and uploads them. A block larger than needed is
    // accepted and kept whole; a smaller one is refused before anything changes.
    bool Texture::setPixels(const std::uint8_t* data, std::int32_t bytes)
    {
        if (immutable)
        {
            Debug::logError("[" + location + name + "] Texture must be not immutable to set its pixels");
            return false;
        }
        // The sign is tested before the cast, as a negative count would become a huge unsigned one
        // and pass the size test. A 4 x 4 texture of 8-bit RGBA needs 64 bytes, so 63 are refused
        // and 64 or more are taken.
        if (!data || bytes < 0 || std::uint32_t(bytes) < dataSize(width, height, false, format))
        {
            Debug::logError("[" + location + name + "] " + std::to_string(bytes) +
                            " bytes of pixels are fewer than the texture's " +
                            std::to_string(dataSize(width, height, false, format)));
            return false;
        }
        // A block of the same size goes into the copy in place: an upload still pending reads it by reference.
        if (!pixels || size != bytes)
        {
            delete[] pixels;
            pixels = new std::uint8_t[std::size_t(bytes)];
            size = bytes;
        }
        // memmove rather than memcpy, because with an unchanged size the caller may hand the
        // texture's own buffer back.
        std::memmove(pixels, data, std::size_t(bytes));
        updateTexture();
        return true;
    }

    // Gives one word per pixel with red in the lowest byte and alpha in the highest, in
    // FreeImage's row order, bottom row first. Opaque red becomes 0xFF0000FF. A null image gives
    // an empty vector.
    std::vector<std::uint32_t> Texture::toRGBA8(FIBITMAP* image)
    {
        std::vector<std::uint32_t> words;
        if (!image)
            return words;
        const unsigned w = FreeImage_GetWidth(image);
        const unsigned h = FreeImage_GetHeight(image);
        if (FreeImage_GetImageType(image) == FIT_BITMAP && FreeImage_GetBPP(image) == 32 && FreeImage_HasPixels(image))
        {
            // Plain 32-bit pixels (what decoding makes): read the rows directly.
            // Such an image always has an alpha channel.
            words.resize(static_cast<size_t>(w) * h);
            std::uint32_t* out = words.data();
            for (unsigned y = 0; y < h; ++y)
            {
                // Asked for per row, because the image's rows may be padded. The FI_RGBA constants
                // are the platform's byte positions, so red ends up lowest whatever order the
                // library stores.
                const BYTE* line = FreeImage_GetScanLine(image, static_cast<int>(y));
                for (unsigned x = 0; x < w; ++x, line += 4)
                    *out++ = std::uint32_t(line[FI_RGBA_RED]) | std::uint32_t(line[FI_RGBA_GREEN]) << 8 |
                             std::uint32_t(line[FI_RGBA_BLUE]) << 16 | std::uint32_t(line[FI_RGBA_ALPHA]) << 24;
            }
            return words;
        }
        words.reserve(static_cast<size_t>(w) * h);
        // The channel comes back as a new bitmap, of which just the existence matters here; it is
        // unloaded at once. Without an alpha channel, each pixel is made opaque below.
        FIBITMAP* alpha = FreeImage_GetChannel(image, FICC_ALPHA);
        const bool hasAlpha = alpha != nullptr;
        if (alpha)
            FreeImage_Unload(alpha);
        for (unsigned y = 0; y < h; ++y)
        {
            for (unsigned x = 0; x < w; ++x)
            {
                // Zeroed first, so a pixel the library cannot read comes out black instead of
                // holding leftover bytes.
                RGBQUAD c{};
                FreeImage_GetPixelColor(image, x, y, &c);
                const std::uint32_t a = hasAlpha ? c.rgbReserved : 255u;
                words.push_back(std::uint32_t(c.rgbRed) | std::uint32_t(c.rgbGreen) << 8 |
                                std::uint32_t(c.rgbBlue) << 16 | a << 24);
            }
        }
        return words;
    }

    // Makes the next mip level with a 2 x 2 box filter on packed words. Sides are halved rounding
    // down and stop at 1, so an odd side loses its last column or row: of width 5, columns 0 to 3
    // make 2 pixels. Fewer words than width times height, or an empty size, give an empty result.
    std::vector<std::uint32_t> Texture::halveRGBA8(const std::vector<std::uint32_t>& words, std::int32_t width,
                                                   std::int32_t height)
    {
        std::vector<std::uint32_t> out;
        if (width <= 0 || height <= 0 || words.size() < static_cast<size_t>(width) * static_cast<size_t>(height))
            return out;
        const std::int32_t w = std::max(1, width / 2), h = std::max(1, height / 2);
        out.resize(static_cast<size_t>(w) * static_cast<size_t>(h));
        // Mean of two words byte by byte, rounding up: the box filter averages
        // the two columns, then the two rows, rounding each time.
        auto mean = [](std::uint32_t a, std::uint32_t b) { return (a | b) - (((a ^ b) >> 1) & 0x7F7F7F7Fu); };
        // Step to the second column or row of the box. A side of 1 has no second one, so the step
        // is 0 and the pixel is averaged with itself, which leaves it unchanged. The mean lambda
        // works on four bytes at once: for bytes 1 and 2 it gives 3 - 1 = 2, the half rounded up.
        const std::int32_t dx = width > 1 ? 1 : 0;
        const std::int32_t dy = height > 1 ? 1 : 0;
        std::uint32_t* o = out.data();
        for (std::int32_t y = 0; y < h; ++y)
        {
            // With height above 1, output row y reads source rows 2y and 2y + 1. With height 1,
            // both pointers name the same row.
            const std::uint32_t* r0 = words.data() + static_cast<size_t>(y * (1 + dy)) * static_cast<size_t>(width);
            const std::uint32_t* r1 = r0 + static_cast<size_t>(dy) * static_cast<size_t>(width);
            for (std::int32_t x = 0; x < w; ++x)
            {
                const std::int32_t x0 = x * (1 + dx);
                *o++ = mean(mean(r0[x0], r0[x0 + dx]), mean(r1[x0], r1[x0 + dx]));
            }
        }
        return out;
    }

    namespace
    {
        // What decoding a source depends on besides its bytes.
        struct DecodeSettings
        {
            std::int32_t maxResolution = 1; // effective limit before the persistent and lightmap rules
            std::int32_t compression = Texture::CompressionBC7; // effective
            std::int32_t quality = 0;                           // effective
            bool generateMipmaps = true;
            bool persistent = false;
            bool lightmap = false;

            // Texture::decode accepts a prefetched result only when this holds. A setting added to
            // the struct has to be compared here as well, or a result made under a different value
            // would be taken.
            bool operator==(const DecodeSettings& o) const
            {
                return maxResolution == o.maxResolution && compression == o.compression && quality == o.quality &&
                       generateMipmaps == o.generateMipmaps && persistent == o.persistent && lightmap == o.lightmap;
            }
        };

        // The fields a decode fills in.
        struct Decoded
        {
            // size counts bytes over all levels. mipCount is 0 when no chain was asked for, and
            // otherwise counts the levels including the first.
            std::int32_t width = 0, height = 0, sourceWidth = 0, sourceHeight = 0;
            std::int32_t bitsPerPixel = 0, mipCount = 0, size = 0;
            std::unique_ptr<std::uint8_t[]> pixels;
            // Why the source could not be decoded.
            std::string error;
        };

        // Taking one away and masking clears the lowest set bit, so a power of two leaves nothing:
        // 64 & 63 is 0, while 96 & 95 is 64. The sign test keeps 0 out.
        bool powerOfTwo(std::int64_t side) { return side > 0 && (side & (side - 1)) == 0; }

        // Follows the larger side down to 1. 256 x 64 has 9 levels and 1 x 1 has one; the shorter
        // side stays at 1 once it gets there.
        std::int32_t levelCount(std::int32_t w, std::int32_t h)
        {
            std::int32_t levels = 1;
            for (std::int32_t m = std::max(w, h); m > 1; m /= 2)
                ++levels;
            return levels;
        }

        // The BC7 mip chain of power-of-two sides from level 0's words: each
        // level is the one above halved; all levels are then compressed in one
        // batch, level 0's rows handed out first.
        void bc7MipChain(std::vector<std::uint32_t> words, std::int32_t w, std::int32_t h, std::int32_t quality,
                         std::int32_t threads, Decoded& out)
        {
            const std::int32_t levels = levelCount(w, h);
            // Sized up front, as the loop keeps references into the vector and reads the job
            // before; growing it would move the jobs.
            std::vector<BC7Job> jobs(static_cast<size_t>(levels));
            std::int64_t total = 0;
            for (std::int32_t k = 0; k < levels; ++k)
                total += bc7Size(std::max(1, w >> k), std::max(1, h >> k));
            out.pixels.reset(new std::uint8_t[static_cast<size_t>(total)]);
            std::int64_t offset = 0;
            for (std::int32_t k = 0; k < levels; ++k)
            {
                BC7Job& job = jobs[static_cast<size_t>(k)];
                job.width = std::max(1, w >> k);
                job.height = std::max(1, h >> k);
                // Levels lie one behind another in a single block, largest first, and each job
                // writes its own stretch of it.
                job.output = out.pixels.get() + offset;
                // Each job keeps its words after the next level has been made from them, because
                // the compression of all levels runs only after this loop.
                job.rgba = k == 0 ? std::move(words)
                                  : Texture::halveRGBA8(jobs[k - 1].rgba, jobs[k - 1].width, jobs[k - 1].height);
                offset += bc7Size(job.width, job.height);
            }
            // The jobs hold the source words and point into the output, so both must stay alive
            // until this call returns.
            compressBC7(jobs.data(), jobs.size(), quality, threads);
            out.mipCount = levels;
            out.size = static_cast<std::int32_t>(total);
        }

        // The whole mip chain of `image` (32-bit for BC7, else the bits as they
        // are), levels made by FreeImage's box rescale.
        void mipChain(FIBITMAP* image, std::int32_t compression, std::int32_t quality, std::int32_t threads,
                      Decoded& out)
        {
            const int w = static_cast<int>(FreeImage_GetWidth(image));
            const int h = static_cast<int>(FreeImage_GetHeight(image));
            const int bpp = static_cast<int>(FreeImage_GetBPP(image));
            // Decides both the layout and the path: BC7 levels are collected as jobs and
            // compressed together at the end, while other levels are copied out as they are made.
            const bool bc7 = compression == Texture::CompressionBC7;
            // BC7 of plain 32-bit power-of-two sides: each level's words are the
            // previous level's halved, as the box rescale would make them.
            if (bc7 && FreeImage_GetImageType(image) == FIT_BITMAP && bpp == 32 && powerOfTwo(w) && powerOfTwo(h))
                return bc7MipChain(Texture::toRGBA8(image), w, h, quality, threads, out);

            const int levels = levelCount(w, h);
            // Bytes of one level. BC7 takes 16 bytes per 4 x 4 block, one per pixel of the padded
            // size, so 8 x 8 needs 64 + 16 + 16 + 16 = 112 for its four levels. At 64 bits a pixel
            // the same chain takes 512 + 128 + 32 + 8 = 680.
            auto levelSize = [&](int k) -> std::int64_t {
                const std::int64_t lw = std::max(1, w >> k);
                const std::int64_t lh = std::max(1, h >> k);
                return bc7 ? align4(lw) * align4(lh) : lw * lh * bpp / 8;
            };
            std::int64_t total = 0;
            for (int k = 0; k < levels; ++k)
                total += levelSize(k);
            // The trailing parentheses zero the block. Levels that are not reached when a rescale
            // fails then hold zeros instead of leftover memory.
            out.pixels.reset(new std::uint8_t[static_cast<size_t>(total)]());
            out.mipCount = levels;
            out.size = static_cast<std::int32_t>(total);

            std::vector<BC7Job> jobs;
            std::int64_t offset = 0;
            FIBITMAP* level = image;
            for (int k = 0; k < levels; ++k)
            {
                if (k > 0)
                {
                    // Each level is scaled from the one before it, not from the first image. The
                    // bitmap just used is then freed, except for the caller's own image, which is
                    // not ours to unload.
                    FIBITMAP* next = FreeImage_Rescale(level, std::max(1, w >> k), std::max(1, h >> k), FILTER_BOX);
                    if (level != image)
                        FreeImage_Unload(level);
                    level = next;
                    if (!level)
                        break; // out of memory: the rest of the chain stays zero
                }
                if (bc7)
                {
                    // This reference is good for the current pass only, since adding the next job
                    // may move the vector's contents.
                    BC7Job& job = jobs.emplace_back();
                    job.width = std::max(1, w >> k);
                    job.height = std::max(1, h >> k);
                    job.output = out.pixels.get() + offset;
                    job.rgba = Texture::toRGBA8(level);
                }
                else
                    copyBits(level, out.pixels.get() + offset);
                offset += levelSize(k);
            }
            // Frees the last level made. level is null here when a rescale failed, and equals the
            // caller's image when there was a single level.
            if (level && level != image)
                FreeImage_Unload(level);
            // Jobs collected before a failed rescale are still compressed, so the upper levels are
            // usable even when the chain was cut short.
            if (!jobs.empty())
                compressBC7(jobs.data(), jobs.size(), quality, threads);
        }

        // The side limit of a source of w x h.
        std::int32_t sideLimit(const DecodeSettings& settings, std::int32_t w, std::int32_t h)
        {
            // A lightmap is limited by its own larger side and so ignores the project's limit;
            // this rule wins over the persistent one. fitSide still rounds it, so a 300 x 300
            // lightmap becomes 256 x 256.
            if (settings.lightmap)
                return std::max(w, h);
            // Persistent textures use a fixed limit and disregard the texture's and the project's
            // setting.
            return settings.persistent ? 4096 : settings.maxResolution;
        }

        // A plain PNG that needs no rescale, decoded by our own reader straight
        // into BC7; false (nothing made) for anything else.
        bool decodePlainPng(const std::uint8_t* bytes, std::size_t count, const DecodeSettings& settings,
                            std::int32_t threads, Decoded& out)
        {
            // This path makes BC7 and nothing else. Each refusal in this function comes before the
            // first write to `out`, so decodeSource can carry on with the same object.
            if (settings.compression != Texture::CompressionBC7)
                return false;
            pngread::Info info;
            if (!pngread::probe(bytes, count, info))
                return false;
            const auto w = static_cast<std::int32_t>(info.width), h = static_cast<std::int32_t>(info.height);
            const std::int32_t limit = sideLimit(settings, w, h);
            // Passes only a square image that fitSide leaves as it is: 512 x 512 under a limit of
            // 1024 goes on, while 512 x 256, 300 x 300, or 512 x 512 under a limit of 256 are left
            // to the general path, which rescales.
            if (w != h || Texture::fitSide(w, limit) != w || Texture::fitSide(h, limit) != h)
                return false;
            std::vector<std::uint32_t> words;
            if (!pngread::decodeRGBA8(bytes, count, words, info, true))
                return false;
            out.width = out.sourceWidth = w;
            out.height = out.sourceHeight = h;
            out.bitsPerPixel = 32;
            if (settings.generateMipmaps)
            {
                bc7MipChain(std::move(words), w, h, settings.quality, threads, out);
                return true;
            }
            // No chain: the output is a single level, and its size is the byte count the
            // compressor reports through `written`.
            out.mipCount = 0;
            out.pixels.reset(new std::uint8_t[static_cast<size_t>(bc7Size(w, h))]());
            std::uint8_t* target = out.pixels.get();
            std::int32_t written = 0;
            compressBC7(words, w, h, &target, &written, settings.quality, threads);
            out.size = written;
            return true;
        }

        // Decodes a source (the file at `path`, or `count` bytes when `bytes`
        // is set) as Texture::load does; false when it cannot be decoded.
        bool decodeSource(const std::string& path, const std::uint8_t* bytes, std::size_t count,
                          const DecodeSettings& settings, std::int32_t threads, Decoded& out)
        {
            // Declared outside the condition because `bytes` points into it for the rest of the
            // function.
            std::optional<std::vector<unsigned char>> file;
            // PNG files are read whole so that the plain reader can try them first. When the read
            // fails, `bytes` stays null and the file branch below reports the reason. Other
            // formats are opened by path.
            if (!bytes && (endsWith(path, ".png") || endsWith(path, ".PNG")) && (file = IO::readFile(path)))
            {
                bytes = file->data();
                count = file->size();
            }
            if (bytes && decodePlainPng(bytes, count, settings, threads, out))
                return true;

            ImagePtr image;
            // Drops a message left from an earlier image, so that the one taken after a failed
            // load below belongs to this source.
            ImageLibrary::takeMessage();
            const char* const unknownFormat = "not an image format the image library reads";
            const char* const outOfMemory = "out of memory converting it";
            if (bytes)
            {
                // The stream reads the caller's buffer in place, hence the cast. The buffer must
                // outlive the stream, which is closed below before either outcome is handled.
                FIMEMORY* memory = FreeImage_OpenMemory(const_cast<BYTE*>(bytes), static_cast<DWORD>(count));
                if (!memory)
                {
                    out.error = "out of memory reading it";
                    return false;
                }
                // The content decides the format first. The file name's extension is the fallback
                // for formats that carry no signature to recognise.
                FREE_IMAGE_FORMAT fif = FreeImage_GetFileTypeFromMemory(memory, 0);
                if (fif == FIF_UNKNOWN)
                    fif = FreeImage_GetFIFFromFilename(path.c_str());
                const bool readable = fif != FIF_UNKNOWN && FreeImage_FIFSupportsReading(fif);
                if (readable)
                    image.reset(FreeImage_LoadFromMemory(fif, memory, 0));
                FreeImage_CloseMemory(memory);
                if (!readable)
                {
                    out.error = unknownFormat;
                    return false;
                }
            }
            else
            {
                // Tested separately so that a missing file gets its own error text instead of
                // being reported as an unknown format.
                if (!IO::fileExists(path))
                {
                    out.error = "the file cannot be read";
                    return false;
                }
                FREE_IMAGE_FORMAT fif = FreeImage_GetFileType(path.c_str(), 0);
                if (fif == FIF_UNKNOWN)
                    fif = FreeImage_GetFIFFromFilename(path.c_str());
                if (fif == FIF_UNKNOWN || !FreeImage_FIFSupportsReading(fif))
                {
                    out.error = unknownFormat;
                    return false;
                }
                image.reset(FreeImage_Load(fif, path.c_str(), 0));
            }
            if (!image)
            {
                const std::string message = ImageLibrary::takeMessage();
                out.error = "the image library could not decode it (damaged or truncated)" +
                            (message.empty() ? std::string() : ": " + message);
                return false;
            }
            // Everything after this point counts on plain 32-bit pixels, so palettes, 24-bit and
            // high-range images are converted here. The converter fills in the error text when it
            // fails.
            if (FreeImage_GetImageType(image.get()) != FIT_BITMAP || FreeImage_GetBPP(image.get()) != 32)
            {
                ImagePtr converted(ImageLibrary::to32Bits(image.get(), out.error));
                if (!converted)
                    return false;
                image = std::move(converted);
            }

            const int w = static_cast<int>(FreeImage_GetWidth(image.get()));
            const int h = static_cast<int>(FreeImage_GetHeight(image.get()));
            if (w <= 0 || h <= 0)
            {
                out.error = "the image is empty";
                return false;
            }
            const int limit = sideLimit(settings, w, h);
            const int pw = Texture::fitSide(w, limit);
            const int ph = Texture::fitSide(h, limit);

            // The size before any rescale is recorded, so it remains known after the image has
            // been changed to fit.
            out.sourceWidth = w;
            out.sourceHeight = h;
            // The result is square: both sides take the larger fitted one. 512 x 256 under a limit
            // of 1024 is stretched to 512 x 512, and 300 x 200 becomes 256 x 256, as both of its
            // sides round to 256.
            if (w != pw || h != ph || w != h)
            {
                const int side = std::max(pw, ph);
                ImagePtr scaled(FreeImage_Rescale(image.get(), side, side, FILTER_BOX));
                if (!scaled)
                {
                    out.error = outOfMemory;
                    return false;
                }
                image = std::move(scaled);
            }
            // Read from the image again, because the rescale may have replaced it.
            out.width = static_cast<std::int32_t>(FreeImage_GetWidth(image.get()));
            out.height = static_cast<std::int32_t>(FreeImage_GetHeight(image.get()));
            out.bitsPerPixel = static_cast<std::int32_t>(FreeImage_GetBPP(image.get()));

            const int c = settings.compression;
            if (settings.generateMipmaps)
            {
                if (c == Texture::CompressionNone)
                {
                    // Uncompressed textures are uploaded as RGBA16, so the pixels are widened to
                    // four 16-bit channels before the chain is built, and the lower levels are
                    // filtered at that depth too. Without this the byte count would not match the
                    // upload format.
                    ImagePtr wide(FreeImage_ConvertToRGBA16(image.get()));
                    if (!wide)
                    {
                        out.error = outOfMemory;
                        return false;
                    }
                    image = std::move(wide);
                    out.bitsPerPixel = 64;
                }
                mipChain(image.get(), c, settings.quality, threads, out);
            }
            else if (c == Texture::CompressionBC7)
            {
                out.mipCount = 0;
                // Room for whole 4 x 4 blocks at one byte per pixel, so a side that is no multiple
                // of 4 is padded up: 6 x 6 takes 64 bytes.
                out.pixels.reset(new std::uint8_t[static_cast<size_t>(align4(out.width) * align4(out.height))]());
                std::vector<std::uint32_t> words = Texture::toRGBA8(image.get());
                std::uint8_t* target = out.pixels.get();
                std::int32_t written = 0;
                compressBC7(words, out.width, out.height, &target, &written, settings.quality, threads);
                out.size = written;
            }
            else
            {
                out.mipCount = 0;
                ImagePtr wide(FreeImage_ConvertToRGBA16(image.get()));
                if (!wide)
                {
                    out.error = outOfMemory;
                    return false;
                }
                image = std::move(wide);
                out.bitsPerPixel = 64;
                // Four channels of 2 bytes make 8 bytes a pixel, so 256 x 256 takes 524288 bytes.
                out.size = out.width * out.height * 8;
                out.pixels.reset(new std::uint8_t[static_cast<size_t>(out.size)]);
                copyBits(image.get(), out.pixels.get());
            }
            return true;
        }

        // A source decoded ahead of its load, and what it was decoded from.
        struct Prefetched
        {
            // A job moves from Queued to Running to Done and not back. The mutex guards the state
            // and the result; path, bytes and settings are filled in before the job is shared and
            // are read without it.
            enum class State { Queued, Running, Done };
            std::string path;
            std::vector<std::uint8_t> bytes;
            DecodeSettings settings;
            // Not owning. The TexturePrefetch destructor takes its paths out of the map, so a job
            // found there has a living owner.
            TexturePrefetch* owner = nullptr;
            std::mutex mutex;
            std::condition_variable changed;
            State state = State::Queued;
            bool decoded = false;
            Decoded result;

            // Decodes unless another thread has begun; waits until it is done.
            void run(std::int32_t threads)
            {
                // Whoever finds the job queued claims it under the lock and decodes with the lock
                // released; the others wait for Done. A load that arrives before a worker
                // therefore decodes the source itself, and the worker that later reaches the same
                // job returns at once.
                std::unique_lock<std::mutex> lock(mutex);
                if (state == State::Queued)
                {
                    state = State::Running;
                    lock.unlock();
                    Decoded made;
                    const bool ok = decodeSource(path, bytes.data(), bytes.size(), settings, threads, made);
                    // Taken again to publish the result and the state together, so a waiter that
                    // sees Done also sees the finished pixels.
                    lock.lock();
                    decoded = ok;
                    result = std::move(made);
                    state = State::Done;
                    changed.notify_all();
                    return;
                }
                // The condition is tested before sleeping, so a job already done does not block,
                // and a spurious wake-up goes back to waiting.
                changed.wait(lock, [this] { return state == State::Done; });
            }
        };

        // The prefetched sources not yet taken, by full path.
        std::mutex g_prefetchedMutex;
        // Shared ownership, because a job sits in this map and in its owner's work queue at the
        // same time, and either side may let go first.
        std::unordered_map<std::string, std::shared_ptr<Prefetched>> g_prefetched;

        // Removes the entry as it hands it out, so one prefetch serves at most one load, even when
        // the load then turns it down.
        std::shared_ptr<Prefetched> takePrefetched(const std::string& path)
        {
            std::lock_guard<std::mutex> lock(g_prefetchedMutex);
            auto it = g_prefetched.find(path);
            if (it == g_prefetched.end())
                return nullptr;
            std::shared_ptr<Prefetched> job = std::move(it->second);
            g_prefetched.erase(it);
            return job;
        }
    }

    // Replaces the texture's pixels and mip count but leaves `size` to the caller, who gets it as
    // the return value. The image stays the caller's to unload.
    std::int32_t Texture::buildMipmaps(FIBITMAP* image)
    {
        Decoded made;
        mipChain(image, getEffectiveCompression(), getEffectiveQuality(), 0, made);
        delete[] pixels;
        pixels = made.pixels.release();
        mipCount = made.mipCount;
        return made.size;
    }

    // Fills the texture from its source file. On failure the error is logged and the texture's
    // fields and pixels stay as they were. prefetchedBy, when given, names the prefetcher whose
    // result was used, or null.
    bool Texture::decode(const std::string& path, bool lightmap, TexturePrefetch** prefetchedBy)
    {
        if (prefetchedBy)
            *prefetchedBy = nullptr;
        DecodeSettings settings;
        settings.maxResolution = getEffectiveMaxResolution();
        settings.compression = getEffectiveCompression();
        settings.quality = getEffectiveQuality();
        settings.generateMipmaps = generateMipmaps;
        settings.persistent = persistent;
        settings.lightmap = lightmap;

        Decoded made;
        bool ok = false;
        bool done = false;
        // A decode made ahead counts when it was made under these settings
        // from exactly the bytes the file holds now.
        if (std::shared_ptr<Prefetched> job = takePrefetched(path))
        {
            if (job->settings == settings)
            {
                // The file is read again and compared byte for byte, so a source edited after it
                // was prefetched is decoded afresh instead of showing its old picture.
                const std::optional<std::vector<unsigned char>> now = IO::readFile(path);
                if (now && now->size() == job->bytes.size() &&
                    std::equal(now->begin(), now->end(), job->bytes.begin()))
                {
                    // Decodes now if no worker has begun, and otherwise waits for the one at work.
                    job->run(0);
                    std::lock_guard<std::mutex> lock(job->mutex);
                    ok = job->decoded;
                    made = std::move(job->result);
                    // Set for a failed decode too: the same bytes under the same settings would
                    // fail again, so the recorded error is reported without a second attempt.
                    done = true;
                    if (prefetchedBy)
                        *prefetchedBy = job->owner;
                }
            }
        }
        if (!done)
            ok = decodeSource(path, nullptr, 0, settings, 0, made);
        if (!ok)
        {
            Debug::logError(Debug::importError(path) + "the image cannot be decoded: " +
                                (made.error.empty() ? std::string("unknown reason") : made.error),
                            true);
            return false;
        }
        width = made.width;
        height = made.height;
        sourceWidth = made.sourceWidth;
        sourceHeight = made.sourceHeight;
        bitsPerPixel = made.bitsPerPixel;
        mipCount = made.mipCount;
        size = made.size;
        // Ownership of the raw array passes from the decode result to the texture, whose former
        // block is freed first.
        delete[] pixels;
        pixels = made.pixels.release();
        return true;
    }

    // Starts no thread; add starts workers as sources arrive. A count below 1 becomes 1, which
    // also keeps the division in add away from zero.
    TexturePrefetch::TexturePrefetch(int workers, bool writeCaches)
        : m_writeCaches(writeCaches), m_workerCount(std::size_t(std::max(1, workers)))
    {
    }

    // Queues a cache write for a worker and otherwise performs it here. add grows the list of
    // workers without holding m_mutex, so this belongs on the same thread as add.
    void TexturePrefetch::writeLater(std::function<std::string()> write)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (!m_workers.empty())
            {
                m_writes.push_back(std::move(write));
                m_wake.notify_one();
                return;
            }
        }
        // No worker: written here.
        const std::string error = write();
        if (!error.empty())
            Debug::logError(error);
    }

    TexturePrefetch::~TexturePrefetch()
    {
        // Sources nobody loaded are forgotten; the worker finishes what it began.
        {
            // Erasing a path that a load has already taken does nothing.
            std::lock_guard<std::mutex> lock(g_prefetchedMutex);
            for (const std::string& path : m_paths)
                g_prefetched.erase(path);
        }
        {
            // Decodes still waiting are dropped, while queued writes stay. A worker leaves only
            // when it finds both lists empty, so the writes are finished before the joins below
            // return.
            std::lock_guard<std::mutex> lock(m_mutex);
            m_closed = true;
            m_queue.clear();
        }
        m_wake.notify_all();
        // The cache files queued are written first.
        for (std::thread& worker : m_workers)
            worker.join();
        // Read without the lock, which is fine after the joins: no worker is left to add to it.
        for (const std::string& error : m_writeErrors)
            Debug::logError(error);
    }

    // Offers a source for decoding ahead of its load. False means nothing was queued, and a later
    // load then works as usual. reloading admits a texture that is loaded at present but about to
    // be read again.
    bool TexturePrefetch::add(const std::string& location, const std::string& name, std::vector<std::uint8_t> bytes,
                              bool reloading)
    {
        if (location.empty() || name.empty() || bytes.empty())
            return false;
        Engine& engine = *Engine::getSingleton();
        const std::string library = engine.libraryPath;
        // Only what Texture::load will decode: a new (or unloaded) texture, no cache to read.
        if (Asset* existing = Asset::getLoadedAsset(location, name))
            if (existing->loaded && !reloading)
                return false;
        // With a packed library there is no cache folder to fill, and with a cache file present
        // load reads that instead, so decoding ahead would be wasted in both cases.
        if (library.empty() || !IO::isDirectory(library) ||
            IO::fileExists(library + IO::getFilePath(name) + Hash::md5(name) + ".texture"))
            return false;

        auto job = std::make_shared<Prefetched>();
        job->owner = this;
        job->path = location + name;
        job->bytes = std::move(bytes);
        // These values have to equal the ones decode builds for the same texture, or the finished
        // job is thrown away. Lightmaps repeat load's rule of no compression and no mipmaps.
        // persistent stays false, so a persistent load does not use the result.
        const bool lightmap = endsWith(name, ".lightmap.png");
        // The settings a new texture loaded with the defaults decodes under.
        job->settings.maxResolution = std::max(1, ProjectSettings::global().textureMaxResolution);
        job->settings.compression =
            lightmap ? Texture::CompressionNone : Texture::resolveCompression(Texture::CompressionDefault);
        job->settings.quality = std::clamp(ProjectSettings::global().textureCompressionQuality, 0, 3);
        job->settings.generateMipmaps = !lightmap;
        job->settings.lightmap = lightmap;
        {
            // The first prefetch of a path wins and a second is refused. The job enters the map
            // before the queue, so a load can find it, and run it, before any worker does.
            std::lock_guard<std::mutex> lock(g_prefetchedMutex);
            if (g_prefetched.count(job->path))
                return false;
            g_prefetched[job->path] = job;
        }
        // Remembered so that the destructor can clear out whatever no load has taken.
        m_paths.push_back(job->path);
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_queue.push_back(job);
        }
        // Workers grow with the sources, up to the count given: a single source starts one thread.
        // With 8 hardware threads and 2 workers each decode may use (8 - 1) / 2 = 3. An unknown
        // thread count of 0 is treated as 2, and the result is at least 1.
        if (m_workers.size() < std::min(m_workerCount, m_paths.size()))
        {
            // One thread short of the machine, shared by the workers: the loading thread keeps going.
            const auto threads = static_cast<std::int32_t>(
                std::max<std::size_t>(1, (std::max(2u, std::thread::hardware_concurrency()) - 1) / m_workerCount));
            try
            {
                m_workers.emplace_back([this, threads] { work(threads); });
            }
            catch (const std::system_error&)
            {
                // No thread: each source is decoded when it is loaded.
            }
        }
        m_wake.notify_all();
        return true;
    }

    // Body of a worker. Work is picked under the lock and done outside it, so adding sources and
    // queueing writes is not held up by a long decode.
    void TexturePrefetch::work(std::int32_t threads)
    {
        while (true)
        {
            std::shared_ptr<Prefetched> job;
            std::function<std::string()> write;
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                // Closing alone does not end the loop: after the wake-up the lists are looked at
                // first, and the return is reached only when the wait ended with both empty.
                m_wake.wait(lock, [this] { return m_closed || !m_queue.empty() || !m_writes.empty(); });
                // Decodes first: loads wait for them.
                if (!m_queue.empty())
                {
                    job = std::static_pointer_cast<Prefetched>(m_queue.front());
                    m_queue.pop_front();
                }
                else if (!m_writes.empty())
                {
                    write = std::move(m_writes.front());
                    m_writes.pop_front();
                }
                else
                    return;
            }
            if (job)
                job->run(threads);
            else if (std::string error = write(); !error.empty())
            {
                // Kept for the destructor, which logs them on its own thread.
                std::lock_guard<std::mutex> lock(m_mutex);
                m_writeErrors.push_back(std::move(error));
            }
        }
    }

    // Creates the GPU texture from the current pixels, replacing an earlier one. Anything that
    // still needs the pixels, such as saving the cache, has to come before this call.
    void Texture::upload(const OnPixels& onPixels)
    {
        // Matches what decoding made: 16 bits a channel when uncompressed, BC7 blocks otherwise.
        // The cache check in load relies on the same pairing.
        format = getEffectiveCompression() == CompressionNone ? FormatRGBA16 : FormatBC7;
        // The renderer layer consumes (and releases) the data inside the
        // create call, so the callback sees the pixels first.
        if (onPixels)
            onPixels(pixels, size);
        if (gfx::isValid(handle))
            gfx::destroy(handle);
        Asset::noteContentChanged();
        // releasePixels gives the block to the renderer, which frees it when done and clears the
        // texture's pointers. Without pixels, the texture is created with no initial data.
        memory = pixels ? gfx::makeRef(pixels, static_cast<std::uint32_t>(size), &Texture::releasePixels, this) : nullptr;
        handle = gfx::createTexture2D(static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(height),
                                      generateMipmaps, 1, static_cast<gfx::TextureFormat::Enum>(format),
                                      getSamplerFlags(), memory);
        // When the renderer reports no capabilities, a failed creation passes without an error in
        // the log.
        if (!gfx::isValid(handle) && gfx::getCaps())
            Debug::logError("[" + name + "] Error creating texture " + std::to_string(width) + "x" +
                            std::to_string(height));
    }

    // Returns the texture for a location and name, or null when the name is refused or the source
    // is missing or undecodable. A texture that is loaded already keeps its settings: just the
    // persistent flag is updated, and onPixels is not called.
    Texture* Texture::load(std::string location, std::string name, bool generateMipmaps, std::int32_t compression,
                           bool persistent, bool logMissing, OnPixels onPixels)
    {
        if (location.empty() || name.empty())
            return nullptr;

        // A loaded texture comes back without any file access.
        Texture* texture = static_cast<Texture*>(getLoadedAsset(location, name));
        if (texture && texture->loaded)
        {
            texture->persistent = persistent;
            return texture;
        }
        if (!checkName(location, name))
            return nullptr;

        // The file name alone makes a lightmap, and it overrides the mipmap and compression
        // arguments.
        const bool lightmap = endsWith(name, ".lightmap.png");
        if (lightmap)
        {
            generateMipmaps = false;
            compression = CompressionNone;
        }

        Engine& engine = *Engine::getSingleton();
        const std::string fullPath = location + name;
        const std::string library = engine.libraryPath;
        const std::string cachePath = library + IO::getFilePath(name) + Hash::md5(name) + ".texture";
        // A library that is set but is not a folder is taken to be a packed archive. With no
        // library at all, both flags are false and the source is decoded without any cache.
        const bool libraryIsFolder = !library.empty() && IO::isDirectory(library);
        const bool libraryIsArchive = !library.empty() && !libraryIsFolder;

        bool needSource = true;
        // With a cache file present the source need not exist. Otherwise the cache's subfolder is
        // made now, so that the write after decoding finds it.
        if (!persistent && libraryIsFolder)
        {
            if (IO::fileExists(cachePath))
                needSource = false;
            else if (IO::fileExists(fullPath) && !IO::dirExists(library + IO::getFilePath(name)))
                IO::createDir(library + IO::getFilePath(name), true);
        }

        // The cache entry inside a packed library: the cache path below it.
        std::string archiveEntry = cachePath;
        if (libraryIsArchive)
        {
            // Cuts each occurrence of the library path out of the name. An empty library would
            // match without end, which libraryIsArchive rules out. With library "Lib/", the path
            // "Lib/ui/x.texture" becomes "ui/x.texture".
            for (size_t pos = archiveEntry.find(library); pos != std::string::npos; pos = archiveEntry.find(library, pos))
                archiveEntry.erase(pos, library.size());
        }
        if (needSource)
        {
            bool found = false;
            if (!libraryIsArchive)
                found = IO::fileExists(fullPath);
            else
            {
                // In a packed library the cache entry is what has to exist; the original source
                // file is not looked for.
                zip_t* archive = engine.getArchive(library);
                found = archive && zipFileExists(archive, archiveEntry);
            }
            if (!found)
            {
                if (logMissing)
                    Debug::log(Debug::loadingError(fullPath, "texture") + "file does not exists", Debug::Warning, true);
                return nullptr;
            }
        }

        // An unloaded texture already known under this name is filled again instead of replaced,
        // so pointers to it held elsewhere stay good.
        const bool isNew = texture == nullptr;
        if (isNew)
        {
            texture = new Texture();
            texture->location = location;
            texture->name = name;
        }
        texture->alias = name;
        texture->persistent = persistent;
        texture->generateMipmaps = generateMipmaps;
        texture->compression = compression;
        if (lightmap)
            texture->wrapMode = WrapClamp;

        // The cache, when there is one to read.
        STexture record;
        bool haveRecord = false;
        bool cacheUsable = false;
        // Persistent textures skip the cache in both directions: they are decoded from the source
        // and no record is written for them.
        if (!persistent && (libraryIsArchive || (libraryIsFolder && IO::fileExists(cachePath))))
        {
            haveRecord = true;
            // A cache that cannot be read is no failure of the load. The exception is logged as
            // information, and the source is decoded instead.
            try
            {
                // The cache path below the library folder, or the entry of its archive.
                const std::string entry = libraryIsArchive ? archiveEntry : cachePath.substr(library.size());
                std::optional<std::vector<unsigned char>> data = IO::readDataFile(library, entry);
                if (!data)
                    throw std::invalid_argument(Serializer::readFailed);
                BinarySerializer::fromBytes(*data, record, "Texture");
                cacheUsable = true;
            }
            catch (const std::exception& e)
            {
                Debug::log(Debug::loadingError(name, "texture cache") + describe(e), Debug::Info, true);
            }
        }

        if (haveRecord && cacheUsable)
        {
            // Data that does not fit the size and upload format it claims
            // (a damaged or stale cache) is decoded again from the source.
            const std::int32_t uploadFormat =
                resolveCompression(record.compression) == CompressionNone ? FormatRGBA16 : FormatBC7;
            const std::uint32_t expected =
                dataSize(record.width, record.height, record.generateMipmaps, uploadFormat);
            // A 256 x 256 level without mipmaps is 65536 bytes as BC7 and 524288 as RGBA16. A
            // record left on the default compression thus stops matching when the project switches
            // between the two, and the source is decoded again.
            if (record.size <= 0 || static_cast<size_t>(record.size) != record.bytes.size() || expected == 0 ||
                expected != static_cast<std::uint32_t>(record.size))
            {
                Debug::log(Debug::loadingError(name, "texture cache") + "the cached data does not match its format",
                           Debug::Info, true);
                cacheUsable = false;
            }
        }

        if (haveRecord && cacheUsable)
        {
            texture->width = record.width;
            texture->height = record.height;
            texture->sourceWidth = record.sourceWidth;
            texture->sourceHeight = record.sourceHeight;
            texture->bitsPerPixel = record.bitsPerPixel;
            texture->mipCount = record.mipCount;
            texture->size = record.size;
            // The record's settings replace the ones passed to load, including compression and
            // mipmaps, since they describe the stored bytes.
            texture->compression = record.compression;
            texture->compressionQuality = record.compressionQuality;
            texture->wrapMode = record.wrapMode;
            texture->filterMode = record.filterMode;
            texture->generateMipmaps = record.generateMipmaps;
            texture->maxResolution = record.maxResolution;
            texture->border[0] = record.border.x;
            texture->border[1] = record.border.y;
            texture->border[2] = record.border.z;
            texture->border[3] = record.border.w;
            delete[] texture->pixels;
            texture->pixels = new std::uint8_t[static_cast<size_t>(record.size)];
            std::memcpy(texture->pixels, record.bytes.data(), record.bytes.size());
        }
        else
        {
            TexturePrefetch* prefetchedBy = nullptr;
            if (!texture->decode(fullPath, lightmap, &prefetchedBy))
            {
                // Only an object made by this call is deleted; one that existed before may be in
                // use elsewhere and stays, unloaded.
                if (isNew)
                    delete texture;
                return nullptr;
            }
            if (!persistent && libraryIsFolder)
            {
                // The record is a copy made now, so the worker can write it while upload gives the
                // pixels away. Without a prefetcher that writes caches, the file is written here,
                // still ahead of the upload.
                if (prefetchedBy && prefetchedBy->writesCaches() && texture->pixels)
                    prefetchedBy->writeLater([record = texture->cacheRecord(), cachePath]() mutable {
                        return writeCacheRecord(cachePath, record);
                    });
                else
                    texture->saveCache(cachePath);
            }
        }

        // The GPU texture is made before the asset is marked loaded, as a loaded texture is
        // returned to later callers without further checks.
        texture->upload(onPixels);
        texture->load();
        return texture;
    }

    // Makes a texture from raw pixels, which are copied. Without usable pixels it becomes a
    // mutable texture, to be filled through setPixels. keepPixels keeps the copy after the upload,
    // unless a mip chain was built.
    Texture* Texture::create(std::string location, std::string name, std::int32_t width, std::int32_t height,
                             std::int32_t format, const std::uint8_t* pixels, std::int32_t size, bool generateMipmaps,
                             bool keepPixels)
    {
        assert(!getLoadedAsset(location, name) && "Asset with these location and name already exists");
        if (getLoadedAsset(location, name))
        {
            Debug::logError("[" + location + name + "] Asset with these location and name already exists");
            return nullptr;
        }
        Texture* texture = new Texture();
        texture->location = location;
        texture->name = name;
        texture->width = texture->sourceWidth = width;
        texture->height = texture->sourceHeight = height;
        texture->format = format;

        // Any missing part, be it pointer, byte count or side, selects the empty mutable texture.
        const bool hasPixels = pixels && size > 0 && width > 0 && height > 0;
        bool mips = false;
        if (!hasPixels)
        {
            texture->immutable = false;
            texture->generateMipmaps = false;
        }
        else
        {
            texture->immutable = true;
            // Bytes of level 0 alone, as callers supply no further levels. 0 means that the size
            // or format is unknown to dataSize, and the length test below is then skipped.
            const std::uint32_t needed = dataSize(width, height, false, format);
            if (generateMipmaps && (format == FormatBGRA8 || format == FormatRGBA8) &&
                static_cast<std::uint32_t>(size) >= needed)
            {
                // Copies the pixels into a bitmap of tightly packed 32-bit rows. The box filter
                // treats the four channels alike, so BGRA and RGBA can both pass through here with
                // their byte order unchanged.
                FIBITMAP* image = FreeImage_ConvertFromRawBits(const_cast<BYTE*>(pixels), width, height, width * 4, 32,
                                                               0xFF0000, 0x00FF00, 0x0000FF, FALSE);
                if (image)
                {
                    texture->bitsPerPixel = 32;
                    // Set before buildMipmaps, which asks for the effective compression; with None
                    // the levels stay 32-bit pixels in the given format.
                    texture->compression = CompressionNone;
                    texture->size = texture->buildMipmaps(image);
                    FreeImage_Unload(image);
                    mips = true;
                }
            }
            if (!mips)
            {
                if (generateMipmaps)
                    Debug::log("[" + location + name + "] Mipmaps are built only for 8-bit RGBA pixels", Debug::Warning,
                               true);
                // Too few bytes would let the renderer read past the block, so nothing is copied
                // and the texture is created empty and mutable instead.
                if (needed != 0 && static_cast<std::uint32_t>(size) < needed)
                {
                    Debug::logError("[" + location + name + "] Texture data is smaller than its size needs");
                    texture->immutable = false;
                }
                else
                {
                    texture->size = size;
                    texture->pixels = new std::uint8_t[static_cast<size_t>(size)];
                    std::memcpy(texture->pixels, pixels, static_cast<size_t>(size));
                }
            }
            texture->generateMipmaps = mips;
            // Decides who owns the copy after the upload: releaseUpload leaves it with the
            // texture, releasePixels frees it.
            if (texture->pixels)
                texture->memory = gfx::makeRef(texture->pixels, static_cast<std::uint32_t>(texture->size),
                                               keepPixels && !mips ? &Texture::releaseUpload : &Texture::releasePixels,
                                               texture);
        }
        // Negative sides are raised to 0, since the cast to 16 bits would turn -1 into 65535. The
        // sampler is anisotropic here whatever filterMode says.
        texture->handle = gfx::createTexture2D(static_cast<std::uint16_t>(std::max(0, width)),
                                               static_cast<std::uint16_t>(std::max(0, height)), mips, 1,
                                               static_cast<gfx::TextureFormat::Enum>(format), kSamplerAnisotropic,
                                               texture->memory);
        texture->load();
        return texture;
    }

    // Decodes a plain PNG without FreeImage into words in B, G, R, A byte order. `out` is emptied
    // first, so a failure leaves no pixels behind. The swap keeps green and alpha and exchanges
    // the other two: 0x11223344 becomes 0x11443322.
    bool Texture::decodePlainImage(const std::uint8_t* bytes, std::size_t count, DecodedImage& out)
    {
        out = DecodedImage();
        pngread::Info info;
        std::vector<std::uint32_t> words;
        if (!bytes || !pngread::probe(bytes, count, info) || !pngread::decodeRGBA8(bytes, count, words, info, true))
            return false;
        out.width = static_cast<std::int32_t>(info.width);
        out.height = static_cast<std::int32_t>(info.height);
        // Red and blue swap places in each little-endian word.
        for (std::uint32_t& word : words)
            word = (word & 0xFF00FF00u) | ((word >> 16) & 0xFFu) | ((word & 0xFFu) << 16);
        out.bgra = std::move(words);
        return true;
    }

    Texture* Texture::createFromMemory(std::string location, std::string name, const std::uint8_t* bytes,
                                       std::int32_t count)
    {
        // An empty DecodedImage tells the other overload to decode the bytes itself.
        return createFromMemory(std::move(location), std::move(name), bytes, count, DecodedImage());
    }

    // `decoded` may carry pixels made earlier, for example by decodePlainImage; they are then used
    // as they are. The encoded bytes must still be given, as a null pointer or an empty count is
    // refused first.
    Texture* Texture::createFromMemory(std::string location, std::string name, const std::uint8_t* bytes,
                                       std::int32_t count, DecodedImage decoded)
    {
        if (Texture* existing = static_cast<Texture*>(getLoadedAsset(location, name)))
            if (existing->loaded)
                return existing;
        if (!bytes || count <= 0)
        {
            Debug::logError("[" + location + name + "] No image data");
            return nullptr;
        }
        if (decoded.bgra.empty() && !decodePlainImage(bytes, static_cast<std::size_t>(count), decoded))
        {
            FIMEMORY* memory = FreeImage_OpenMemory(const_cast<BYTE*>(bytes), static_cast<DWORD>(count));
            // Unknown also stands for a stream that could not be opened, so the next step needs
            // just one test.
            const FREE_IMAGE_FORMAT kind = memory ? FreeImage_GetFileTypeFromMemory(memory, count) : FIF_UNKNOWN;
            FIBITMAP* image = kind != FIF_UNKNOWN ? FreeImage_LoadFromMemory(kind, memory, 0) : nullptr;
            if (memory)
                FreeImage_CloseMemory(memory);
            // Stands as the reason when loading itself fails; the 32-bit conversion gets it to
            // overwrite with its own.
            std::string why = "the image library could not decode it";
            FIBITMAP* bgra = image ? ImageLibrary::to32Bits(image, why) : nullptr;
            if (image)
                FreeImage_Unload(image);
            if (!bgra)
            {
                Debug::logError("[" + location + name + "] Image data cannot be decoded: " + why);
                return nullptr;
            }
            // 32-bit FreeImage rows are B, G, R, A bytes on little-endian machines, bottom row first.
            decoded.width = static_cast<std::int32_t>(FreeImage_GetWidth(bgra));
            decoded.height = static_cast<std::int32_t>(FreeImage_GetHeight(bgra));
            // Counted in pixels, of 4 bytes each, and copied row by row so that the result is
            // tightly packed.
            const std::size_t row = static_cast<size_t>(decoded.width);
            decoded.bgra.resize(row * static_cast<size_t>(decoded.height));
            for (std::int32_t y = 0; y < decoded.height; ++y)
                std::memcpy(decoded.bgra.data() + static_cast<size_t>(y) * row, FreeImage_GetScanLine(bgra, y), row * 4u);
            FreeImage_Unload(bgra);
        }
        // Points into `decoded`, which lives until the end of this function; create makes its own
        // copy before that.
        const auto* pixels = reinterpret_cast<const std::uint8_t*>(decoded.bgra.data());
        const std::size_t size = decoded.bgra.size() * 4u;
        // The texture keeps the copy it uploads.
        Texture* texture = create(location, name, decoded.width, decoded.height, FormatBGRA8, pixels,
                                  static_cast<std::int32_t>(size), false, true);
        if (texture)
            texture->bitsPerPixel = 32;
        return texture;
    }

    // Tries name.lightmap.png first and falls back to name.jpg, which gets mipmaps and the default
    // compression. Neither miss is logged. The result is null when both fail.
    Texture* Texture::loadLightmap(std::string location, std::string name)
    {
        Texture* texture = load(location, name + ".lightmap.png", false, CompressionNone, false, false, {});
        if (!texture || !texture->loaded)
            texture = load(location, name + ".jpg", true, CompressionDefault, false, false, {});
        return texture;
    }

    Texture* Texture::getNullTexture()
    {
        // Looked up again only after the asset cache changed.
        static Texture* texture = nullptr;
        // A lookup that found nothing is remembered as well, so until the asset cache changes,
        // repeated calls cost one comparison.
        static std::uint64_t revision = 0;
        if (revision != cacheRevision())
        {
            texture = static_cast<Texture*>(getLoadedAsset("system/", "NullTexture"));
            revision = cacheRevision();
        }
        return texture;
    }

    Texture* Texture::createNullTexture(std::string location, std::string name)
    {
        Texture* texture = static_cast<Texture*>(getLoadedAsset(location, name));
        if (texture && texture->loaded)
            return texture;
        if (!texture)
            texture = new Texture();
        texture->location = location;
        texture->name = name;
        // 8 x 8 plain white, 16 bits a channel (0xFF00: 255 times 256).
        texture->width = texture->sourceWidth = 8;
        texture->height = texture->sourceHeight = 8;
        texture->bitsPerPixel = 64;
        // 64 pixels of 8 bytes.
        texture->size = 512;
        texture->mipCount = 0;
        texture->generateMipmaps = false;
        texture->compression = CompressionNone;
        texture->format = FormatRGBA16;
        texture->immutable = true;
        delete[] texture->pixels;
        texture->pixels = new std::uint8_t[512];
        // 256 channel values, 4 for each of the 64 pixels, with the low byte first.
        for (int i = 0; i < 256; ++i)
        {
            texture->pixels[i * 2] = 0x00;
            texture->pixels[i * 2 + 1] = 0xFF;
        }
        if (gfx::isValid(texture->handle))
            gfx::destroy(texture->handle);
        // No release callback, so the 512 bytes stay the texture's own and are freed with it. The
        // reference is handed over in the create call and then forgotten.
        texture->memory = gfx::makeRef(texture->pixels, 512);
        texture->handle = gfx::createTexture2D(8, 8, false, 1, gfx::TextureFormat::RGBA16,
                                               kSamplerAnisotropic | GFX_SAMPLER_MIP_POINT, texture->memory);
        texture->memory = nullptr;
        texture->load();
        return texture;
    }

    void Texture::unloadAll() { unloadAllOfType("Texture"); }

    // Reads the texture from its source again and passes the change on to cubemaps. Persistent
    // textures are left out because unload refuses them, mutable ones because their content was
    // set by code, and unnamed ones because they have no file.
    void Texture::reload()
    {
        if (persistent || !immutable || (location + name).empty())
            return;
        // Needed first, as load would hand a loaded texture straight back.
        if (loaded)
            unload();
        // Outside the runtime the cache file is removed, so load has to decode the source with the
        // texture's present settings. In the runtime the cache stays and is read again.
        const std::string cache = getCachePath();
        if (!Engine::getSingleton()->isRuntime && IO::fileExists(cache))
            IO::deleteFile(cache);
        // Finds this same object by location and name and fills it in place. Settings that load
        // does not take as arguments, such as filter mode and resolution limit, keep their values
        // on the object.
        load(location, name, generateMipmaps, compression, persistent, true, {});

        // Every cubemap with this texture among its faces is rebuilt.
        std::vector<Cubemap*> users;
        // The cubemaps are gathered first and reloaded afterwards, because a reload may change the
        // asset map while it is being walked.
        for (const auto& entry : getLoadedAssets())
        {
            if (entry.second->getAssetType() != "Cubemap")
                continue;
            auto* cubemap = static_cast<Cubemap*>(entry.second);
            if (std::find(std::begin(cubemap->faces), std::end(cubemap->faces), this) != std::end(cubemap->faces))
                users.push_back(cubemap);
        }
        for (Cubemap* cubemap : users)
            cubemap->reload();
    }
}
