#pragma once

#include "Assets/Asset.h"

#include <gfx/gfx.h>

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct FIBITMAP;

namespace GX
{
    class STexture;
    class TexturePrefetch;

    // An image file turned into a renderer texture. Images are decoded with
    // FreeImage, resized to a square power of two, optionally given a full mip
    // chain, stored as 16-bit RGBA or as BC7 blocks, uploaded, and cached in a
    // ".texture" file under the library folder so that the next load is a file
    // read and an upload. The same class serves textures made from pixels at
    // run time, the built-in null texture and baked lightmaps.
    //
    // Pixel data: level 0 first, then each smaller level, rows bottom-up (as
    // FreeImage stores them).
    class Texture : public Asset
    {
    public:
        // Called with the final pixel data and its byte size just before upload.
        using OnPixels = std::function<void(const std::uint8_t* data, std::int32_t size)>;

        enum Filter : std::int32_t { FilterPoint = 0, FilterLinear = 1, FilterAnisotropic = 2 };
        enum Wrap : std::int32_t { WrapRepeat = 0, WrapClamp = 1 };
        enum Compression : std::int32_t { CompressionDefault = 0, CompressionNone = 1, CompressionBC7 = 2 };

        static constexpr std::int32_t FormatBC7 = 6;
        static constexpr std::int32_t FormatBGRA8 = 70;
        static constexpr std::int32_t FormatRGBA8 = 71;
        static constexpr std::int32_t FormatRGBA16 = 75;

        Texture();
        ~Texture() override;

        // Registers the texture when needed, then submits a renderer frame.
        void load() override;
        void unload() override;
        std::string getAssetType() override { return "Texture"; }
        // Decodes the source again (deleting the cache outside the running
        // game) and rebuilds the cubemaps that use this texture.
        void reload() override;

        // The registered texture, or one read from its cache, or one decoded
        // from location + name (which writes the cache). Null when the name is
        // empty or unsafe, or when neither cache nor source exists (logged when
        // `logMissing`), or when the source cannot be decoded.
        static Texture* load(std::string location, std::string name, bool generateMipmaps = true,
                             std::int32_t compression = CompressionDefault, bool persistent = false,
                             bool logMissing = true, OnPixels onPixels = {});
        // A texture made from pixels in memory (level 0 of `format`); with no
        // pixels it is mutable: its owner fills `pixels` and calls updateTexture.
        // With `keepPixels` it keeps its copy of them once uploaded (without mipmaps).
        static Texture* create(std::string location, std::string name, std::int32_t width, std::int32_t height,
                               std::int32_t format, const std::uint8_t* pixels, std::int32_t size,
                               bool generateMipmaps, bool keepPixels = false);
        // The registered, loaded texture of location + name, or one decoded from
        // the encoded image bytes (any format FreeImage reads) to 8-bit BGRA
        // pixels, kept and uploaded without mipmaps. Null (logged) when the
        // bytes cannot be decoded.
        static Texture* createFromMemory(std::string location, std::string name, const std::uint8_t* bytes,
                                         std::int32_t count);
        // Pixels of an encoded image, bottom row first: one word per pixel
        // holding its 8-bit B, G, R, A bytes in this order in memory.
        struct DecodedImage
        {
            std::int32_t width = 0;
            std::int32_t height = 0;
            std::vector<std::uint32_t> bgra;
        };
        // Decodes a plain 8-bit RGB or RGBA PNG with the engine's own reader (the
        // pixels FreeImage gives); safe on any thread. False, `out` empty, otherwise.
        static bool decodePlainImage(const std::uint8_t* bytes, std::size_t count, DecodedImage& out);
        // createFromMemory with the pixels of `bytes` already in `decoded`
        // (decodePlainImage); an empty `decoded` decodes the bytes here.
        static Texture* createFromMemory(std::string location, std::string name, const std::uint8_t* bytes,
                                         std::int32_t count, DecodedImage decoded);
        // name + ".lightmap.png", else name + ".jpg"; nothing is logged when missing.
        static Texture* loadLightmap(std::string location, std::string name);
        // The 8 x 8 plain white RGBA16 texture that stands in for missing ones.
        static Texture* createNullTexture(std::string location = "system/", std::string name = "NullTexture");
        // The texture registered as "system/" + "NullTexture", or null.
        static Texture* getNullTexture();
        static void unloadAll();

        std::string getCachePath();
        // Writes the cache record atomically (not synced: the source rebuilds
        // it); false (logged) when it cannot.
        bool saveCache(std::string path);
        // The cache file's record of what the texture holds now (pixels copied).
        STexture cacheRecord() const;
        void updateTexture();
        // Replaces the CPU pixel copy by a copy of `size` bytes of `data` and re-uploads it as updateTexture does.
        // False (logged, nothing changed) for an immutable texture or a block smaller than level 0.
        bool setPixels(const std::uint8_t* data, std::int32_t size);
        // Fills `pixels` with the whole mip chain of `image`; returns its size.
        std::int32_t buildMipmaps(FIBITMAP* image);

        // One RGBA8 word per pixel (red lowest), FreeImage row order.
        static std::vector<std::uint32_t> toRGBA8(FIBITMAP* image);
        // RGBA8 words of width x height halved on both sides (a side of 1
        // stays 1): the pixels FreeImage's box filter gives for that size.
        static std::vector<std::uint32_t> halveRGBA8(const std::vector<std::uint32_t>& words, std::int32_t width,
                                                     std::int32_t height);
        // The side a source side becomes: the nearer power of two (the larger
        // on a tie), at most `limit`.
        static std::int32_t fitSide(std::int32_t side, std::int32_t limit);
        // Byte size of `format` data of width x height with or without mips.
        static std::uint32_t dataSize(std::int32_t width, std::int32_t height, bool mips, std::int32_t format);

        // 1 (None) or 2 (BC7): the value itself, or the project's for Default.
        static std::int32_t resolveCompression(std::int32_t value);
        std::int32_t getEffectiveCompression() const;
        std::int32_t getEffectiveQuality() const;
        std::int32_t getEffectiveMaxResolution() const;
        std::uint64_t getSamplerFlags() const;

        // Frees uploaded pixels once the renderer layer has consumed them.
        static void releasePixels(void* data, void* texture);
        // Lets go of the upload of pixels the texture keeps.
        static void releaseUpload(void* data, void* texture);

        // Submits a renderer frame so that pending uploads and destructions are
        // processed. The renderer installs its own frame end; the default calls
        // the renderer layer's frame().
        static std::function<void()> frameSubmitter;
        static void submitFrame();

        std::int32_t width = 0;
        std::int32_t height = 0;
        std::int32_t sourceWidth = 0;
        std::int32_t sourceHeight = 0;
        std::int32_t bitsPerPixel = 0;
        std::int32_t mipCount = 0;
        std::int32_t size = 0;
        bool generateMipmaps = true;
        std::int32_t maxResolution = 0;
        std::int32_t filterMode = FilterAnisotropic;
        std::int32_t wrapMode = WrapRepeat;
        std::int32_t compression = CompressionDefault;
        std::int32_t compressionQuality = 0;
        float border[4] = {0, 0, 0, 0};
        std::uint8_t* pixels = nullptr;
        gfx::TextureHandle handle;
        bool immutable = true;
        const gfx::Memory* memory = nullptr;
        std::int32_t format = FormatBC7;

    private:
        // `prefetchedBy`, when given, is set to the prefetch whose decode was taken (else null).
        bool decode(const std::string& path, bool lightmap, TexturePrefetch** prefetchedBy = nullptr);
        void upload(const OnPixels& onPixels);
        void freePixels();
    };

    // Sources decoded on worker threads ahead of their Texture::load: a
    // load of location + name that decodes its source under the settings a
    // new texture gets by default, from exactly the bytes given here, takes
    // the result instead of decoding (waiting for it, or decoding it itself
    // when no worker has begun). Files, caches and logs are written by the
    // load as before. Sources nobody loaded are forgotten when this goes
    // (after the workers finish the ones they are on).
    class TexturePrefetch
    {
    public:
        // `workers` threads decode side by side, in the order of add. With
        // `writeCaches`, a load that takes one of its decodes leaves writing
        // the texture's cache file to the workers (whole, then renamed, before
        // this goes; a load meanwhile that finds no cache decodes the file), and
        // what failed is logged when this goes. Loads and this object's end
        // belong to one thread.
        explicit TexturePrefetch(int workers = 1, bool writeCaches = false);
        ~TexturePrefetch();
        TexturePrefetch(const TexturePrefetch&) = delete;
        TexturePrefetch& operator=(const TexturePrefetch&) = delete;

        // Queues the encoded source bytes of location + name; false (nothing
        // queued) when the load would not decode them: the texture is loaded
        // (unless `reloading`: the caller unloads it and loads it again), its
        // cache exists, the library is not a folder, or it is queued.
        bool add(const std::string& location, const std::string& name, std::vector<std::uint8_t> bytes,
                 bool reloading = false);

        // A cache file to write on the workers (a load's, see writeCaches);
        // `write` returns what failed, empty when it did not.
        void writeLater(std::function<std::string()> write);
        // Whether loads leave their cache files to the workers (`writeCaches`).
        bool writesCaches() const { return m_writeCaches; }

    private:
        // A worker: the queued decodes first, each on up to `threads` threads, then the cache writes, until closed.
        void work(std::int32_t threads);

        std::vector<std::string> m_paths;
        std::deque<std::shared_ptr<void>> m_queue;
        std::deque<std::function<std::string()>> m_writes;
        std::vector<std::string> m_writeErrors;
        bool m_writeCaches = false;
        std::mutex m_mutex;
        std::condition_variable m_wake;
        bool m_closed = false;
        std::size_t m_workerCount = 1;
        std::vector<std::thread> m_workers;
    };
}
