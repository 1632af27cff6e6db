/*
 * Checks how a texture gets from an image file, a cache file, a packed library or memory to the
 * bytes it uploads. Tests write images into the assets folder, load them through Texture::load or
 * loadCapturing, which hands out the uploaded data, and compare sizes, formats and bytes. A load
 * looks first in the registry of loaded assets, then for a cache file in the library, and decodes
 * the source last. A test that wants a second decode of a name must therefore unload the texture
 * and get rid of its cache. Project settings are global and must be set before the load that
 * should see them.
 */
#include "AssetTestSupport.h"

#include "Assets/AssetRecords.h"
#include "Assets/BC7Compressor.h"
#include "Core/Hash.h"
#include "Serialization/BinarySerializer.h"
#include "Support/ImageMagickImages.h"

#include <cstring>
#include <fstream>
#include <future>

#include <zip.h>

using namespace assettest;
using GX::Texture;

namespace
{
    using TextureLoading = AssetTest;

    std::string readAll(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
}

TEST_F(TextureLoading, SidesBecomeTheNearerPowerOfTwo)
{
    struct Case
    {
        int side, limit, expected;
    };
    // A side halfway between two powers goes up: 384 becomes 512, 3 becomes 4 and 6 becomes 8,
    // while 5 goes down to 4. The limit caps the rounded value and need not be a power of two:
    // 1000 rounds to 1024 and is cut to 1000, while 500 under the same limit becomes 512.
    const Case cases[] = {{300, 4096, 256}, {200, 4096, 256}, {384, 4096, 512}, {3, 4096, 4},   {1, 4096, 1},
                          {4096, 1024, 1024}, {1000, 1000, 1000}, {500, 1000, 512}, {5, 4096, 4}, {6, 4096, 8}};
    for (const Case& c : cases)
        EXPECT_EQ(Texture::fitSide(c.side, c.limit), c.expected) << c.side << " limit " << c.limit;
}

TEST_F(TextureLoading, DecodedImagesAreResizedToSquares)
{
    struct Case
    {
        int w, h, side;
    };
    // The larger side sets the square: 300 x 200 becomes 256 because 300 is 44 from 256 and 212
    // from 512, and 8 x 2 becomes 8 x 8. The source size keeps the original numbers.
    const Case cases[] = {{300, 200, 256}, {384, 384, 512}, {3, 3, 4}, {1, 1, 1}, {8, 2, 8}};
    for (const Case& c : cases)
    {
        const std::string name = "Sizes/" + std::to_string(c.w) + "x" + std::to_string(c.h) + ".png";
        ASSERT_TRUE(writeSolid(assets + name, c.w, c.h));
        Texture* t = Texture::load(assets, name, false, Texture::CompressionNone);
        ASSERT_NE(t, nullptr) << name;
        EXPECT_EQ(t->width, c.side) << name;
        EXPECT_EQ(t->height, c.side) << name;
        EXPECT_EQ(t->sourceWidth, c.w) << name;
        EXPECT_EQ(t->sourceHeight, c.h) << name;
        EXPECT_EQ(t->size, c.side * c.side * 8) << name;
    }
}

TEST_F(TextureLoading, MaximumResolutionLimitsTheStoredSize)
{
    ASSERT_TRUE(writeSolid(assets + "Big.png", 4096, 4096));
    GX::ProjectSettings::global().textureMaxResolution = 1024;
    Texture* t = Texture::load(assets, "Big.png", false, Texture::CompressionNone);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->width, 1024);
    EXPECT_EQ(t->height, 1024);
    EXPECT_EQ(t->sourceWidth, 4096);
    EXPECT_EQ(t->sourceHeight, 4096);

    // The texture's own limit wins over the project's once its cache is rebuilt.
    t->maxResolution = 256;
    // Outside the running game a reload deletes the cache and decodes the source again, which is
    // when the new limit takes effect. Reading the old cache would bring back 1024.
    t->reload();
    EXPECT_EQ(t->width, 256);
    EXPECT_EQ(t->sourceWidth, 4096);
}

TEST_F(TextureLoading, LightmapsKeepTheirSizeAndAreNeitherMippedNorCompressed)
{
    struct Case
    {
        int w, h, side;
    };
    // The limit is the larger side; below it the nearer power of two still applies.
    const Case cases[] = {{1000, 500, 1000}, {1000, 1000, 1000}, {300, 600, 512}};
    // 1000 rounds up to 1024 and is capped at the larger side, 1000, so that size is kept. 600
    // rounds down to 512, which is below its cap, so 300 x 600 becomes a 512 square.
    for (const Case& c : cases)
    {
        const std::string name = "Scene/" + std::to_string(c.w) + "x" + std::to_string(c.h) + ".lightmap.png";
        ASSERT_TRUE(writeSolid(assets + name, c.w, c.h));
        // The call asks for mips and BC7, and the .lightmap.png name overrides both. What the
        // texture gets instead is checked below.
        Texture* t = Texture::load(assets, name, true, Texture::CompressionBC7);
        ASSERT_NE(t, nullptr) << name;
        EXPECT_EQ(t->width, c.side) << name;
        EXPECT_EQ(t->height, c.side) << name;
        EXPECT_FALSE(t->generateMipmaps) << name;
        EXPECT_EQ(t->mipCount, 0) << name;
        EXPECT_EQ(t->format, Texture::FormatRGBA16) << name;
        EXPECT_EQ(t->wrapMode, Texture::WrapClamp) << name;
        EXPECT_EQ(t->getSamplerFlags() & 0x2Au, 0x2Au) << name;
    }
}

TEST_F(TextureLoading, DataSizesOfEveryLayout)
{
    ASSERT_TRUE(writeSolid(assets + "S.png", 256, 256));
    struct Case
    {
        const char* name;
        bool mips;
        int compression;
        int mipCount, size, format;
    };
    // The nine levels from 256 down to 1 hold 87381 pixels, times 8 bytes 699048. BC7 takes a byte
    // a pixel in 16-byte blocks of 4 x 4: 87376 bytes down to the 4 x 4 level, and one more block
    // each for 2 x 2 and 1 x 1 makes 87408. A mip count of 0 means that only the base level is
    // stored.
    const Case cases[] = {
        {"rgba16 mips", true, Texture::CompressionNone, 9, 699048, Texture::FormatRGBA16},
        {"rgba16", false, Texture::CompressionNone, 0, 256 * 256 * 8, Texture::FormatRGBA16},
        {"bc7 mips", true, Texture::CompressionBC7, 9, 87408, Texture::FormatBC7},
        {"bc7", false, Texture::CompressionBC7, 0, 65536, Texture::FormatBC7},
    };
    for (const Case& c : cases)
    {
        std::vector<std::uint8_t> data;
        Texture* t = loadCapturing(assets, "S.png", data, c.mips, c.compression);
        ASSERT_NE(t, nullptr) << c.name;
        EXPECT_EQ(t->mipCount, c.mipCount) << c.name;
        EXPECT_EQ(t->size, c.size) << c.name;
        EXPECT_EQ(static_cast<int>(data.size()), c.size) << c.name;
        EXPECT_EQ(t->format, c.format) << c.name;
        EXPECT_EQ(t->pixels, nullptr) << c.name << ": the CPU copy goes with the upload";
        EXPECT_TRUE(gfx::isValid(t->handle)) << c.name;
        // All cases load the same name, so the texture must leave the registry and its cache file
        // must go; otherwise the second case would get the first one's options back. The library
        // folder itself is made again for the next cache.
        Texture::unloadAll();
        std::filesystem::remove_all(library);
        std::filesystem::create_directories(library);
    }
}

TEST_F(TextureLoading, ProjectCompressionNoneMakesDefaultTexturesRGBA16)
{
    // Set before the loads, which pass compression 0 and so leave the choice to the project.
    GX::ProjectSettings::global().textureCompression = 1;
    ASSERT_TRUE(writeSolid(assets + "A.png", 16, 16));
    ASSERT_TRUE(writeSolid(assets + "B.png", 16, 16));
    Texture* a = Texture::load(assets, "A.png", true, 0);
    Texture* b = Texture::load(assets, "B.png", false, 0);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->format, Texture::FormatRGBA16);
    EXPECT_EQ(a->size, 8 * (256 + 64 + 16 + 4 + 1));
    EXPECT_EQ(b->format, Texture::FormatRGBA16);
}

TEST_F(TextureLoading, ChannelsAreTheSourceBytesTimes256AndRowsBottomUp)
{
    // Top half red, bottom half blue, one translucent pixel in the top-left.
    ASSERT_TRUE(writeImage(assets + "Halves.png", 4, 4, [](int x, int y) {
        // y counts from the top here, so this pixel is the top-left one and lies in data row 3.
        if (x == 0 && y == 0)
            return rgba(10, 20, 30, 40);
        return y < 2 ? rgba(255, 0, 0) : rgba(0, 0, 255);
    }));
    std::vector<std::uint8_t> data;
    Texture* t = loadCapturing(assets, "Halves.png", data, false, Texture::CompressionNone);
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(data.size(), 4u * 4 * 8);
    // Row 0 of the data is the bottom row of the image.
    EXPECT_EQ(channel16(data, 4, 1, 0, 2), 0xFF00);
    EXPECT_EQ(channel16(data, 4, 1, 0, 0), 0);
    EXPECT_EQ(channel16(data, 4, 1, 3, 0), 0xFF00);
    // Channels are the byte times 256, not 257: full red is 255 * 256 = 0xFF00 and never 0xFFFF,
    // and 10 becomes 2560.
    EXPECT_EQ(channel16(data, 4, 0, 3, 0), 10 * 256);
    EXPECT_EQ(channel16(data, 4, 0, 3, 1), 20 * 256);
    EXPECT_EQ(channel16(data, 4, 0, 3, 2), 30 * 256);
    EXPECT_EQ(channel16(data, 4, 0, 3, 3), 40 * 256);
    EXPECT_EQ(channel16(data, 4, 2, 2, 3), 0xFF00);
}

TEST_F(TextureLoading, RGBA8WordsHaveRedLowestAndOpaqueAlphaWithoutAChannel)
{
    FIBITMAP* rgb = FreeImage_Allocate(2, 1, 24);
    BYTE* line = FreeImage_GetScanLine(rgb, 0);
    // FreeImage's channel order in memory depends on the platform, so the FI_RGBA constants index
    // the bytes. Only the first of the two pixels is written and compared.
    line[FI_RGBA_RED] = 1;
    line[FI_RGBA_GREEN] = 2;
    line[FI_RGBA_BLUE] = 3;
    const auto words = Texture::toRGBA8(rgb);
    FreeImage_Unload(rgb);
    ASSERT_EQ(words.size(), 2u);
    EXPECT_EQ(words[0], rgba(1, 2, 3, 255));
}

TEST_F(TextureLoading, RGBA8WordsOf32BitImagesAreThePixelColours)
{
    FIBITMAP* image = FreeImage_Allocate(5, 3, 32);
    for (unsigned y = 0; y < 3; ++y)
    {
        BYTE* line = FreeImage_GetScanLine(image, static_cast<int>(y));
        // The cast keeps the low byte, so the pattern wraps: for y = 2 and i = 19 the sum 394 is
        // stored as 138. Neighbouring bytes differ, so swapped channels would show.
        for (unsigned i = 0; i < 5 * 4; ++i)
            line[i] = static_cast<BYTE>(y * 71 + i * 13 + 5);
    }
    const auto words = Texture::toRGBA8(image);
    ASSERT_EQ(words.size(), 15u);
    for (unsigned y = 0; y < 3; ++y)
    {
        for (unsigned x = 0; x < 5; ++x)
        {
            RGBQUAD c{};
            // FreeImage reads the same pixel by its own route. Its y counts from the bottom, like
            // the scan lines, so words[x + y * 5] holds the rows bottom first.
            ASSERT_TRUE(FreeImage_GetPixelColor(image, x, y, &c));
            EXPECT_EQ(words[x + y * 5], rgba(c.rgbRed, c.rgbGreen, c.rgbBlue, c.rgbReserved)) << x << "," << y;
        }
    }
    FreeImage_Unload(image);
}

// Halved words are the pixels of FreeImage's box rescale to half the size.
TEST_F(TextureLoading, HalvedWordsMatchTheBoxRescale)
{
    std::uint32_t seed = 7;
    // Includes sides of 1, which stay 1 while the other side is halved: 4 x 1 becomes 2 x 1 and 1
    // x 8 becomes 1 x 4.
    const int sizes[][2] = {{2, 2}, {8, 8}, {64, 64}, {256, 256}, {16, 4}, {4, 1}, {1, 8}};
    for (const auto& size : sizes)
    {
        const int w = size[0], h = size[1];
        FIBITMAP* image = FreeImage_Allocate(w, h, 32);
        for (int y = 0; y < h; ++y)
        {
            BYTE* line = FreeImage_GetScanLine(image, y);
            for (int i = 0; i < w * 4; ++i)
            {
                seed = seed * 1664525u + 1013904223u;
                line[i] = static_cast<BYTE>(seed >> 24);
            }
        }
        FIBITMAP* half = FreeImage_Rescale(image, std::max(1, w / 2), std::max(1, h / 2), FILTER_BOX);
        ASSERT_NE(half, nullptr);
        EXPECT_EQ(Texture::halveRGBA8(Texture::toRGBA8(image), w, h), Texture::toRGBA8(half)) << w << "x" << h;
        FreeImage_Unload(half);
        FreeImage_Unload(image);
    }
    // Three words cannot fill 2 x 2, which needs four; too few words give an empty result.
    EXPECT_TRUE(Texture::halveRGBA8({1, 2, 3}, 2, 2).empty());
}

// The BC7 chain is the levels of the box rescale, each compressed on its own.
TEST_F(TextureLoading, CompressedMipChainMatchesLevelByLevelCompression)
{
    const int side = 64;
    ASSERT_TRUE(writeImage(assets + "Chain.png", side, side, [](int x, int y) {
        return rgba((x * 37 + y * 11) & 255, (x * x + y * 3) & 255, (x ^ y) * 4 & 255, (x + y) < 20 ? 90 : 255);
    }));
    std::vector<std::uint8_t> data;
    Texture* t = loadCapturing(assets, "Chain.png", data, true, Texture::CompressionBC7);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->mipCount, 7);

    FIBITMAP* source = FreeImage_Load(FIF_PNG, (assets + "Chain.png").c_str(), 0);
    ASSERT_NE(source, nullptr);
    std::vector<std::uint8_t> expected;
    FIBITMAP* level = source;
    for (int k = 0; k < 7; ++k)
    {
        if (k > 0)
        {
            // Each level is rescaled from the one before it, not from the source, because rounding
            // to 8 bits at every step changes the values the next step averages.
            FIBITMAP* next = FreeImage_Rescale(level, side >> k, side >> k, FILTER_BOX);
            // The source is freed once, after the loop; only the levels in between are freed here.
            if (level != source)
                FreeImage_Unload(level);
            level = next;
        }
        auto words = Texture::toRGBA8(level);
        std::vector<std::uint8_t> blocks(static_cast<size_t>(GX::bc7Size(side >> k, side >> k)));
        std::uint8_t* out = blocks.data();
        int written = 0;
        // Compressed at the quality the texture used, since another quality would give other
        // blocks, and here on one thread.
        GX::compressBC7(words, side >> k, side >> k, &out, &written, t->getEffectiveQuality(), 1);
        expected.insert(expected.end(), blocks.begin(), blocks.end());
    }
    if (level != source)
        FreeImage_Unload(level);
    FreeImage_Unload(source);
    ASSERT_EQ(data.size(), expected.size());
    // Sizes are equal by now, and stepping by 16 bytes lets a failure name the first block that
    // differs.
    for (size_t i = 0; i < data.size(); i += 16)
        ASSERT_EQ(0, std::memcmp(&data[i], &expected[i], 16)) << "block " << i / 16;
}

TEST_F(TextureLoading, SecondLoadReturnsTheSameObjectWithoutFileAccess)
{
    ASSERT_TRUE(writeSolid(assets + "a.png", 8, 8));
    Texture* first = Texture::load(assets, "a.png");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->alias, "a.png");
    // Neither source nor cache is there any more: the cache answers.
    std::filesystem::remove_all(assets);
    // With both folders gone, a second decode or cache read would fail and log, so a silent
    // success proves that the registry answered.
    std::filesystem::remove_all(library);
    log.clear();
    EXPECT_EQ(Texture::load(assets, "a.png"), first);
    // A folder without its closing slash and a name with a leading one lead to the same asset.
    EXPECT_EQ(Texture::load(assets.substr(0, assets.size() - 1), "/a.png"), first);
    EXPECT_TRUE(log.empty());

    // Loading again with another persistent value changes only the flag.
    const int size = first->size;
    // The other options of this call are ignored for a loaded texture; the unchanged size shows
    // it.
    EXPECT_EQ(Texture::load(assets, "a.png", false, 1, true), first);
    EXPECT_TRUE(first->persistent);
    EXPECT_EQ(first->size, size);
}

TEST_F(TextureLoading, CacheFileIsNamedByTheMD5OfTheName)
{
    EXPECT_EQ(GX::Hash::md5("Textures/Wood.png"), "1462099167061ae4b086e4f322003b4c");
    ASSERT_TRUE(writeImage(assets + "Textures/Wood.png", 16, 16, [](int x, int y) { return rgba(x * 16, y * 16, 7); }));
    std::vector<std::uint8_t> original;
    Texture* t = loadCapturing(assets, "Textures/Wood.png", original, true, Texture::CompressionNone);
    ASSERT_NE(t, nullptr);
    // The cache keeps the folder part of the name; the hash is taken over the whole name, folder
    // included, not over Wood.png alone.
    const std::string cache = library + "Textures/" + "1462099167061ae4b086e4f322003b4c.texture";
    EXPECT_EQ(t->getCachePath(), cache);
    ASSERT_TRUE(std::filesystem::exists(cache));

    GX::STexture record;
    GX::BinarySerializer::loadFile(cache, record, "Texture");
    EXPECT_EQ(record.width, 16);
    EXPECT_EQ(record.mipCount, 5);
    EXPECT_EQ(record.size, t->size);
    EXPECT_EQ(record.bytes, original);

    // Without its source the texture still loads, from the cache.
    Texture::unloadAll();
    // Unloading first is needed, or the next load would return the registered texture without
    // opening the cache.
    std::filesystem::remove(assets + "Textures/Wood.png");
    std::vector<std::uint8_t> cached;
    // Asks for the opposite of what the cache was made with, so the checks below can tell which
    // side the options came from.
    Texture* again = loadCapturing(assets, "Textures/Wood.png", cached, false, Texture::CompressionBC7);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(cached, original);
    // Options come from the cache, not from the call.
    EXPECT_TRUE(again->generateMipmaps);
    EXPECT_EQ(again->compression, Texture::CompressionNone);
    EXPECT_EQ(again->format, Texture::FormatRGBA16);
}

TEST_F(TextureLoading, UnloadedTextureIsRefilledInPlace)
{
    ASSERT_TRUE(writeSolid(assets + "r.png", 8, 8));
    Texture* t = Texture::load(assets, "r.png");
    ASSERT_NE(t, nullptr);
    t->unload();
    // Unloading frees the graphics handle but keeps the object registered, so pointers held
    // elsewhere stay usable, and the next load fills the same object again.
    EXPECT_FALSE(t->loaded);
    EXPECT_FALSE(gfx::isValid(t->handle));
    EXPECT_EQ(GX::Asset::getLoadedAsset(assets, "r.png"), t);
    EXPECT_EQ(Texture::load(assets, "r.png"), t);
    EXPECT_TRUE(t->loaded);
    EXPECT_TRUE(gfx::isValid(t->handle));
}

TEST_F(TextureLoading, DamagedCacheIsReportedAndRebuiltFromTheSource)
{
    ASSERT_TRUE(writeSolid(assets + "d.png", 8, 8));
    Texture* t = Texture::load(assets, "d.png", false, Texture::CompressionNone);
    ASSERT_NE(t, nullptr);
    const std::string cache = t->getCachePath();
    Texture::unloadAll();

    struct Case
    {
        const char* what;
        std::function<void()> damage;
        const char* message;
    };
    // Kept in memory as the material for the damaged versions and as the bytes the rebuilt cache
    // must equal.
    const std::string good = readAll(cache);
    // Three stages of reading fail in turn: the start of the file, the data after a good start,
    // and the check of a well-formed record against its own format. In the last, a record that
    // claims 64 x 64 at 8 bytes a pixel needs 32768 bytes but carries the 512 of 8 x 8.
    const Case cases[] = {
        {"garbage", [&] { std::ofstream(cache, std::ios::binary) << std::string(200, 'x'); }, "Incompatible file format"},
        {"truncated", [&] { std::ofstream(cache, std::ios::binary) << good.substr(0, good.size() / 2); },
         "Reading from file failed"},
        {"size mismatch",
         [&] {
             GX::STexture record;
             GX::BinarySerializer::fromBytes(good, record, "Texture");
             record.width = 64; // data of an 8 x 8 texture claimed as 64 x 64
             record.height = 64;
             ASSERT_TRUE(GX::BinarySerializer::saveFile(cache, record, "Texture"));
         },
         "the cached data does not match its format"},
    };
    for (const Case& c : cases)
    {
        c.damage();
        log.clear();
        Texture* again = Texture::load(assets, "d.png", false, Texture::CompressionNone);
        ASSERT_NE(again, nullptr) << c.what;
        EXPECT_TRUE(logged(std::string("[d.png] Error loading texture cache: ") + c.message, GX::Debug::Info))
            << c.what;
        EXPECT_EQ(again->width, 8) << c.what;
        EXPECT_EQ(readAll(cache), good) << c.what << ": the cache is written again";
        // Drops the texture so that the next case reads the damaged file instead of being answered
        // by the registry.
        Texture::unloadAll();
    }

    // With the source gone as well there is nothing to load.
    std::ofstream(cache, std::ios::binary) << "not a texture";
    std::filesystem::remove(assets + "d.png");
    EXPECT_EQ(Texture::load(assets, "d.png"), nullptr);
    // A failed load leaves no empty texture registered under the name.
    EXPECT_EQ(GX::Asset::getLoadedAsset(assets, "d.png"), nullptr);
}

TEST_F(TextureLoading, MissingAndUndecodableFiles)
{
    EXPECT_EQ(Texture::load("", "x.png"), nullptr);
    EXPECT_EQ(Texture::load(assets, ""), nullptr);
    EXPECT_TRUE(log.empty());

    // The last argument switches off the message for an absent file; the call with the defaults
    // below logs a warning.
    EXPECT_EQ(Texture::load(assets, "x.png", true, 0, false, false), nullptr);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(Texture::load(assets, "x.png"), nullptr);
    EXPECT_TRUE(logged("[" + assets + "x.png] Error loading texture: file does not exists", GX::Debug::Warning));

    std::ofstream(assets + "bad.png", std::ios::binary) << "this is no image";
    EXPECT_EQ(Texture::load(assets, "bad.png"), nullptr);
    EXPECT_EQ(GX::Asset::getLoadedAsset(assets, "bad.png"), nullptr);
}

TEST_F(TextureLoading, PersistentTexturesSurviveKindUnloadAndWriteNoCache)
{
    ASSERT_TRUE(writeSolid(assets + "Icons/icon.png", 512, 512));
    // Smaller than the icon, so a width of 512 shows that the limit was not applied.
    GX::ProjectSettings::global().textureMaxResolution = 256;
    Texture* icon = Texture::load(assets, "Icons/icon.png", false, Texture::CompressionNone, true, true);
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->width, 512); // the project's limit is not theirs (4096 is)
    EXPECT_FALSE(std::filesystem::exists(icon->getCachePath()));
    Texture::unloadAll();
    EXPECT_EQ(GX::Asset::getLoadedAsset(assets, "Icons/icon.png"), icon);
    // Unloading a persistent texture does nothing, and Texture::unloadAll passes it over; it takes
    // GX::Asset::unloadAll to remove it.
    icon->unload();
    EXPECT_TRUE(icon->loaded);
    GX::Asset::unloadAll();
    EXPECT_EQ(GX::Asset::getLoadedAsset(assets, "Icons/icon.png"), nullptr);
}

TEST_F(TextureLoading, NullTextureIsPlainWhiteRGBA16)
{
    Texture* t = Texture::createNullTexture("system/", "NullTexture");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(Texture::getNullTexture(), t);
    EXPECT_EQ(t->width, 8);
    EXPECT_EQ(t->height, 8);
    EXPECT_EQ(t->sourceWidth, 8);
    EXPECT_EQ(t->bitsPerPixel, 64);
    EXPECT_EQ(t->size, 512);
    EXPECT_EQ(t->format, Texture::FormatRGBA16);
    ASSERT_NE(t->pixels, nullptr); // kept after the upload
    std::vector<std::uint8_t> data(t->pixels, t->pixels + t->size);
    // One flat index over 64 pixels of 4 channels. Eight pixels, or 32 values, make a row: i = 37
    // is row 1, column 1, channel 1.
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(channel16(data, 8, (i / 4) % 8, i / 32, i % 4), 0xFF00) << i;
    EXPECT_EQ(Texture::createNullTexture("system/", "NullTexture"), t);
}

TEST_F(TextureLoading, LightmapFallsBackToJpegSilently)
{
    ASSERT_TRUE(writeSolid(assets + "Lightmaps/room.jpg", 16, 16));
    // The name is given without an extension and only a JPEG exists. The attempt that finds
    // nothing is not logged, and neither is a name with no file at all, so a caller can ask for
    // lightmaps that may not exist.
    Texture* t = Texture::loadLightmap(assets, "Lightmaps/room");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->name, "Lightmaps/room.jpg");
    // Without .lightmap.png in its name the texture gets mips and BC7 as the defaults give them.
    EXPECT_TRUE(t->generateMipmaps);
    EXPECT_EQ(t->format, Texture::FormatBC7);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(Texture::loadLightmap(assets, "Lightmaps/none"), nullptr);
    EXPECT_TRUE(log.empty());
}

TEST_F(TextureLoading, CreatedTextures)
{
    std::vector<std::uint8_t> rgba8(16 * 16 * 4, 0x7F);
    Texture* mipped = Texture::create("runtime/textures/", "a", 16, 16, Texture::FormatRGBA8, rgba8.data(),
                                      static_cast<std::int32_t>(rgba8.size()), true);
    ASSERT_NE(mipped, nullptr);
    EXPECT_TRUE(mipped->loaded);
    EXPECT_EQ(mipped->mipCount, 5);
    // The caller gives only the base level of 1024 bytes; the smaller levels are made by the
    // texture and bring the size to 1364.
    EXPECT_EQ(mipped->size, 4 * (256 + 64 + 16 + 4 + 1));
    EXPECT_TRUE(gfx::isValid(mipped->handle));

    Texture* plain = Texture::create("runtime/textures/", "b", 4, 4, Texture::FormatBGRA8, rgba8.data(), 64, false);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->size, 64);
    EXPECT_TRUE(plain->immutable);

    // Without pixels the texture is mutable and its owner fills it.
    Texture* splat = Texture::create("system/terrain/splat_textures/", "s", 8, 8, Texture::FormatRGBA8, nullptr, 0,
                                     false);
    ASSERT_NE(splat, nullptr);
    EXPECT_FALSE(splat->immutable);
    splat->pixels = new std::uint8_t[8 * 8 * 4]();
    splat->updateTexture();
    splat->reload(); // never reloaded from disk
    EXPECT_TRUE(splat->loaded);
    EXPECT_NE(splat->pixels, nullptr);

    // Too few bytes for the size: no upload of foreign memory.
    Texture* shortData = Texture::create("runtime/textures/", "c", 64, 64, Texture::FormatRGBA8, rgba8.data(), 16,
                                         false);
    // 16 bytes are given where 64 * 64 * 4 = 16384 are needed. The texture is still created, but
    // without pixels.
    ASSERT_NE(shortData, nullptr);
    EXPECT_EQ(shortData->pixels, nullptr);
    EXPECT_TRUE(loggedContaining("Texture data is smaller than its size needs"));

    // A debug build runs the statement in a child process that dies, so duplicate stays null here;
    // a release build runs it in place and must get null back.
    Texture* duplicate = nullptr;
    EXPECT_DEBUG_DEATH(duplicate = Texture::create("runtime/textures/", "a", 4, 4, Texture::FormatRGBA8,
                                                   rgba8.data(), 64, false),
                       "Asset with these location and name already exists");
    EXPECT_EQ(duplicate, nullptr);
    EXPECT_EQ(GX::Asset::getLoadedAsset("runtime/textures/", "a"), mipped);
}

TEST_F(TextureLoading, ReloadDeletesTheCacheOnlyOutsideTheRunningGame)
{
    ASSERT_TRUE(writeSolid(assets + "w.png", 8, 8, rgba(10, 10, 10)));
    Texture* t = Texture::load(assets, "w.png", false, Texture::CompressionNone);
    ASSERT_NE(t, nullptr);
    // The source changes after the cache was written, so the width tells which was read: 8 for the
    // cache, 16 for the source.
    ASSERT_TRUE(writeSolid(assets + "w.png", 16, 16, rgba(10, 10, 10)));

    // While the game runs the reload keeps the cache file. This has to be tested first, because
    // the second reload rewrites the cache at 16.
    GX::Engine::getSingleton()->isRuntime = true;
    t->reload();
    EXPECT_EQ(t->width, 8); // the cache was read again

    GX::Engine::getSingleton()->isRuntime = false;
    t->reload();
    EXPECT_EQ(t->width, 16);
    EXPECT_EQ(GX::Asset::getLoadedAsset(assets, "w.png"), t);
}

TEST_F(TextureLoading, CachesAreReadFromAPackedLibrary)
{
    ASSERT_TRUE(writeImage(assets + "Packed/p.png", 8, 8, [](int x, int) { return rgba(x * 30, 0, 0); }));
    std::vector<std::uint8_t> original;
    Texture* t = loadCapturing(assets, "Packed/p.png", original, true, Texture::CompressionNone);
    ASSERT_NE(t, nullptr);
    const std::string entry = "Packed/" + GX::Hash::md5("Packed/p.png") + ".texture";
    const std::string bytes = readAll(library + entry);
    ASSERT_FALSE(bytes.empty());
    GX::Asset::unloadAll();

    // The library folder packed: "<root>Library.resources" opened under its path + "/".
    const std::string zipPath = root + "Library.resources";
    int err = 0;
    zip_t* z = zip_open(zipPath.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    ASSERT_NE(z, nullptr);
    // libzip does not copy the buffer and reads it only when the archive is closed. The final 1
    // hands it over, to be released with free, hence malloc instead of new or the string's own
    // memory.
    char* copy = static_cast<char*>(malloc(bytes.size()));
    memcpy(copy, bytes.data(), bytes.size());
    // The entry name is relative to the library folder, with no leading slash, as the cache is
    // looked up below libraryPath.
    zip_file_add(z, entry.c_str(), zip_source_buffer(z, copy, bytes.size(), 1), ZIP_FL_ENC_UTF_8);
    ASSERT_EQ(zip_close(z), 0);
    GX::Engine& engine = *GX::Engine::getSingleton();
    engine.libraryPath = zipPath + "/";
    engine.openArchive(engine.libraryPath);
    // With the sources gone and libraryPath pointing into the archive, the data can only come from
    // the packed cache.
    std::filesystem::remove_all(assets);

    std::vector<std::uint8_t> packed;
    Texture* again = loadCapturing(assets, "Packed/p.png", packed);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(packed, original);
    EXPECT_EQ(again->mipCount, 4);
    log.clear();
    GX::Asset::unloadAll();
    EXPECT_EQ(Texture::load(assets, "Packed/none.png"), nullptr);
    EXPECT_TRUE(logged("[" + assets + "Packed/none.png] Error loading texture: file does not exists", GX::Debug::Warning));

    // The engine's handle is closed and its entry erased together, so that no closed archive stays
    // in the map.
    zip_close(engine.archives[engine.libraryPath]);
    engine.archives.erase(engine.libraryPath);
}

TEST_F(TextureLoading, UnwritableCacheIsLoggedAndTheTextureStillLoads)
{
    ASSERT_TRUE(writeSolid(assets + "u.png", 8, 8));
    // A folder where the cache file should go: the save cannot replace it.
    const std::string cache = library + GX::Hash::md5("u.png") + ".texture";
    // Made before the load, which decodes the source, fails to put its file in place of the folder
    // and carries on.
    std::filesystem::create_directories(cache);
    Texture* t = Texture::load(assets, "u.png");
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(t->loaded);
    EXPECT_TRUE(loggedContaining("[" + cache + "] Error saving texture cache: "));
    EXPECT_TRUE(std::filesystem::is_directory(cache));
}

TEST_F(TextureLoading, CreatedFromAnEncodedImageInMemory)
{
    // A 4 x 2 PNG: bottom row red, green, blue, clear; top row white.
    FIBITMAP* image = FreeImage_Allocate(4, 2, 32);
    ASSERT_NE(image, nullptr);
    // RGBQUAD lists blue, green, red and alpha, so {0, 0, 255, 255} is opaque red.
    const RGBQUAD colours[8] = {{0, 0, 255, 255},     {0, 255, 0, 255},     {255, 0, 0, 255},
                                {0, 0, 0, 0},         {255, 255, 255, 255}, {255, 255, 255, 255},
                                {255, 255, 255, 255}, {255, 255, 255, 255}};
    // FreeImage counts rows from the bottom, so the first four colours fill the bottom row.
    for (unsigned i = 0; i < 8; ++i)
        FreeImage_SetPixelColor(image, i % 4, i / 4, const_cast<RGBQUAD*>(&colours[i]));
    FIMEMORY* memory = FreeImage_OpenMemory();
    ASSERT_TRUE(FreeImage_SaveToMemory(FIF_PNG, image, memory, PNG_DEFAULT));
    FreeImage_Unload(image);
    BYTE* bytes = nullptr;
    DWORD count = 0;
    // The pointer refers to memory inside the stream, so the stream stays open until the last
    // creation that reads bytes.
    ASSERT_TRUE(FreeImage_AcquireMemory(memory, &bytes, &count));

    Texture* texture = Texture::createFromMemory("system/", "InMemory", bytes, std::int32_t(count));
    ASSERT_NE(texture, nullptr);
    EXPECT_TRUE(texture->loaded);
    EXPECT_EQ(texture->width, 4);
    // Images from memory keep their size: they are not made square, unlike those of Texture::load.
    EXPECT_EQ(texture->height, 2);
    EXPECT_EQ(texture->format, Texture::FormatBGRA8);
    EXPECT_EQ(texture->mipCount, 0);
    ASSERT_EQ(texture->size, 32);
    // B, G, R, A bytes, bottom row first.
    const std::vector<std::uint8_t> expected = {0,   0,   255, 255, 0,   255, 0,   255, 255, 0,   0,
                                                255, 0,   0,   0,   0,   255, 255, 255, 255, 255, 255,
                                                255, 255, 255, 255, 255, 255, 255, 255, 255, 255};
    ASSERT_NE(texture->pixels, nullptr);
    EXPECT_EQ(std::vector<std::uint8_t>(texture->pixels, texture->pixels + 32), expected);
    // The kept pixels were the upload's: the layer is done with them and holds no reference.
    EXPECT_EQ(texture->memory, nullptr);
    // A second creation returns the registered texture.
    EXPECT_EQ(Texture::createFromMemory("system/", "InMemory", bytes, std::int32_t(count)), texture);
    FreeImage_CloseMemory(memory);

    const std::uint8_t junk[] = {1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_EQ(Texture::createFromMemory("system/", "Junk", junk, 8), nullptr);
    EXPECT_TRUE(loggedContaining("[system/Junk] Image data cannot be decoded"));
    EXPECT_EQ(GX::Asset::getLoadedAsset("system/", "Junk"), nullptr);
}

TEST_F(TextureLoading, ThePlayersStartupLogoIs1024Square)
{
    const std::string logo = readAll(std::string(NORVA_TEST_SOURCE_DIR) + "/Player/StartupLogo.png");
    ASSERT_FALSE(logo.empty());
    Texture* texture = Texture::createFromMemory("system/", "StartupLogo",
                                                 reinterpret_cast<const std::uint8_t*>(logo.data()),
                                                 std::int32_t(logo.size()));
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->width, 1024);
    EXPECT_EQ(texture->height, 1024);
    EXPECT_EQ(texture->size, 1024 * 1024 * 4);
}

namespace
{
    std::uint32_t noisyPixel(int x, int y, bool alpha)
    {
        // The product wraps in 32 bits and scatters neighbouring pixels, yet the same x and y give
        // the same colour each time, so one image can be written in two formats and compared.
        const std::uint32_t h = static_cast<std::uint32_t>(x * 7919 + y * 104729) * 2654435761u;
        // Where x > y the alpha is or-ed with 255 and so opaque; on the diagonal and on its other
        // side it is noise.
        return rgba((x * 9 + (h >> 28)) & 255, (y * 5 + (h >> 20)) & 255, (x * y + (h >> 12)) & 255,
                    alpha ? int((h >> 4) & 255) | (x > y ? 255 : 0) : 255);
    }

    // Writes the pixels as a PNG of 32 bits (with alpha) or 24 bits.
    bool writePng(const std::string& path, int w, int h, bool alpha)
    {
        const std::string tga = path + ".tmp.tga";
        if (!writeImage(tga, w, h, [alpha](int x, int y) { return noisyPixel(x, y, alpha); }))
            return false;
        FIBITMAP* image = FreeImage_Load(FIF_TARGA, tga.c_str(), 0);
        // Removed before the check, so a failed read leaves no temporary file behind.
        std::filesystem::remove(tga);
        if (!image)
            return false;
        FIBITMAP* saved = alpha ? image : FreeImage_ConvertTo24Bits(image);
        const bool ok = saved && FreeImage_Save(FIF_PNG, saved, path.c_str(), 0);
        // Without alpha, saved is a second bitmap and is freed apart from image; with alpha both
        // are the same and must be freed once.
        if (saved && saved != image)
            FreeImage_Unload(saved);
        FreeImage_Unload(image);
        return ok;
    }

    std::vector<std::uint8_t> bytesOf(const std::string& path)
    {
        const std::string text = readAll(path);
        return std::vector<std::uint8_t>(text.begin(), text.end());
    }
}

// Images in memory give FreeImage's 32-bit pixels whichever decoder reads them:
// plain PNGs our own reader (also on another thread, ahead of the texture's
// creation), the rest FreeImage.
TEST_F(TextureLoading, ImagesInMemoryGiveTheImageLibrarysPixels)
{
    ASSERT_TRUE(writePng(assets + "Rgba.png", 40, 24, true));
    ASSERT_TRUE(writePng(assets + "Rgb.png", 17, 9, false));
    {
        FIBITMAP* rgb = FreeImage_Load(FIF_PNG, (assets + "Rgb.png").c_str(), 0);
        ASSERT_NE(rgb, nullptr);
        // Quantising gives an 8-bit palette PNG, a kind the plain reader turns down, so its case
        // covers the way through FreeImage.
        FIBITMAP* palette = FreeImage_ColorQuantize(rgb, FIQ_WUQUANT);
        ASSERT_NE(palette, nullptr);
        ASSERT_TRUE(FreeImage_Save(FIF_PNG, palette, (assets + "Palette.png").c_str(), 0));
        FreeImage_Unload(palette);
        FreeImage_Unload(rgb);
    }
    struct Case
    {
        std::string path;
        bool plain;
    };
    const Case cases[] = {{std::string(NORVA_TEST_SOURCE_DIR) + "/Player/StartupLogo.png", true},
                          {assets + "Rgba.png", true},
                          {assets + "Rgb.png", true},
                          {assets + "Palette.png", false}};
    int index = 0;
    for (const Case& c : cases)
    {
        const std::vector<std::uint8_t> bytes = bytesOf(c.path);
        ASSERT_FALSE(bytes.empty()) << c.path;
        FIMEMORY* memory = FreeImage_OpenMemory(const_cast<BYTE*>(bytes.data()), DWORD(bytes.size()));
        FIBITMAP* image = FreeImage_LoadFromMemory(FIF_PNG, memory, 0);
        FreeImage_CloseMemory(memory);
        ASSERT_NE(image, nullptr) << c.path;
        FIBITMAP* bgra = FreeImage_ConvertTo32Bits(image);
        FreeImage_Unload(image);
        ASSERT_NE(bgra, nullptr) << c.path;
        const int w = int(FreeImage_GetWidth(bgra)), h = int(FreeImage_GetHeight(bgra));
        std::vector<std::uint8_t> expected(std::size_t(w) * std::size_t(h) * 4u);
        // Scan lines run from the bottom up and are copied without padding, the layout the
        // texture's pixels must have.
        for (int y = 0; y < h; ++y)
            std::memcpy(expected.data() + std::size_t(y) * std::size_t(w) * 4u, FreeImage_GetScanLine(bgra, y),
                        std::size_t(w) * 4u);
        FreeImage_Unload(bgra);

        // bytes can be captured by reference because get waits for the task within the same
        // statement.
        Texture::DecodedImage decoded = std::async(std::launch::async, [&bytes] {
                                            Texture::DecodedImage out;
                                            Texture::decodePlainImage(bytes.data(), bytes.size(), out);
                                            return out;
                                        }).get();
        // An empty bgra is how the plain reader says that it did not take the image.
        EXPECT_EQ(!decoded.bgra.empty(), c.plain) << c.path;
        if (c.plain)
        {
            EXPECT_EQ(decoded.width, w) << c.path;
            EXPECT_EQ(decoded.height, h) << c.path;
            const auto* bytesOut = reinterpret_cast<const std::uint8_t*>(decoded.bgra.data());
            EXPECT_TRUE(std::vector<std::uint8_t>(bytesOut, bytesOut + decoded.bgra.size() * 4u) == expected)
                << c.path;
        }
        // The same bytes are given alone and with the decode. For the palette image the decode is
        // empty, and creation must then fall back to decoding the bytes itself.
        for (const bool ahead : {false, true})
        {
            // A new name each time, since a registered name would return the earlier texture.
            const std::string name = "Image" + std::to_string(index++);
            Texture* texture =
                ahead ? Texture::createFromMemory("system/", name, bytes.data(), std::int32_t(bytes.size()), decoded)
                      : Texture::createFromMemory("system/", name, bytes.data(), std::int32_t(bytes.size()));
            ASSERT_NE(texture, nullptr) << c.path;
            EXPECT_EQ(texture->width, w) << c.path;
            EXPECT_EQ(texture->height, h) << c.path;
            ASSERT_EQ(texture->size, std::int32_t(expected.size())) << c.path;
            ASSERT_NE(texture->pixels, nullptr) << c.path;
            EXPECT_TRUE(std::vector<std::uint8_t>(texture->pixels, texture->pixels + texture->size) == expected)
                << c.path << (ahead ? " decoded ahead" : "");
        }
    }
}

// PNGs our own reader takes and those it leaves to FreeImage load into the
// same data as the same pixels stored as TGA (which FreeImage decodes).
TEST_F(TextureLoading, PngsLoadLikeTheSamePixelsInAnotherFormat)
{
    struct Case
    {
        const char* name;
        int width, height;
        bool alpha, mips;
        int compression;
    };
    // 48 x 40 is rescaled to 64 x 64, as 48 is halfway and goes up, and 64 x 32 has to become
    // square. The others are squares of a power of two and keep their size, so loads with and
    // without a rescale are both compared.
    const Case cases[] = {
        {"Rgba", 64, 64, true, true, Texture::CompressionBC7},
        {"Rgb", 32, 32, false, true, Texture::CompressionBC7},
        {"NoMips", 32, 32, true, false, Texture::CompressionBC7},
        {"Rescaled", 48, 40, true, true, Texture::CompressionBC7},
        {"Wide", 64, 32, true, true, Texture::CompressionBC7},
        {"Uncompressed", 16, 16, true, true, Texture::CompressionNone},
        {"OnePixel", 1, 1, true, true, Texture::CompressionBC7},
    };
    for (const Case& c : cases)
    {
        const std::string png = std::string(c.name) + ".png", tga = std::string(c.name) + ".tga";
        ASSERT_TRUE(writePng(assets + png, c.width, c.height, c.alpha)) << c.name;
        ASSERT_TRUE(writeImage(assets + tga, c.width, c.height,
                               [&c](int x, int y) { return noisyPixel(x, y, c.alpha); }))
            << c.name;
        std::vector<std::uint8_t> fromPng, fromTga;
        Texture* a = loadCapturing(assets, png, fromPng, c.mips, c.compression);
        Texture* b = loadCapturing(assets, tga, fromTga, c.mips, c.compression);
        ASSERT_NE(a, nullptr) << c.name;
        ASSERT_NE(b, nullptr) << c.name;
        EXPECT_EQ(a->width, b->width) << c.name;
        EXPECT_EQ(a->mipCount, b->mipCount) << c.name;
        EXPECT_EQ(a->sourceWidth, c.width) << c.name;
        EXPECT_EQ(a->sourceHeight, c.height) << c.name;
        EXPECT_EQ(a->bitsPerPixel, b->bitsPerPixel) << c.name;
        // Two empty results would compare equal, so emptiness is ruled out first.
        EXPECT_FALSE(fromPng.empty()) << c.name;
        EXPECT_TRUE(fromPng == fromTga) << c.name;
    }
}

// A decode made ahead is taken only for the bytes the file holds and the
// settings the load decodes under; otherwise the file is decoded as usual.
TEST_F(TextureLoading, PrefetchedSourcesCountOnlyWhenTheyMatchTheLoad)
{
    ASSERT_TRUE(writePng(assets + "A.png", 32, 32, true));
    ASSERT_TRUE(writePng(assets + "B.png", 16, 16, false));
    // Eight copies: each prefetch case needs a name that has not been loaded.
    for (const char* copy : {"A", "B"})
        for (const char* name : {"Early", "Wrong", "Forgotten", "Quality"})
            std::filesystem::copy_file(assets + copy + ".png", assets + name + copy + ".png");
    std::vector<std::uint8_t> a, b;
    ASSERT_NE(loadCapturing(assets, "A.png", a), nullptr);
    ASSERT_NE(loadCapturing(assets, "B.png", b), nullptr);
    const std::vector<std::uint8_t> bytesA = bytesOf(assets + "A.png"), bytesB = bytesOf(assets + "B.png");

    {
        GX::TexturePrefetch prefetch;
        // add returns whether the bytes were queued. They are given apart from the file, so a case
        // can queue bytes that differ from it.
        EXPECT_TRUE(prefetch.add(assets, "EarlyA.png", bytesA));
        EXPECT_FALSE(prefetch.add(assets, "EarlyA.png", bytesA)); // queued already
        EXPECT_FALSE(prefetch.add(assets, "A.png", bytesA));      // loaded
        EXPECT_FALSE(prefetch.add(assets, "EarlyA.png", {}));
        EXPECT_TRUE(prefetch.add(assets, "WrongB.png", bytesA)); // not what the file holds
        EXPECT_TRUE(prefetch.add(assets, "QualityA.png", bytesA));
        EXPECT_TRUE(prefetch.add(assets, "ForgottenA.png", bytesA));

        std::vector<std::uint8_t> data;
        ASSERT_NE(loadCapturing(assets, "EarlyA.png", data), nullptr);
        EXPECT_TRUE(data == a);
        ASSERT_NE(loadCapturing(assets, "WrongB.png", data), nullptr);
        // WrongB.png was queued with A's bytes; getting b shows that the decode was dropped and
        // the file read.
        EXPECT_TRUE(data == b);
        // Made at quality 0, loaded at quality 1.
        GX::ProjectSettings::global().textureCompressionQuality = 1;
        ASSERT_NE(loadCapturing(assets, "QualityA.png", data), nullptr);
        GX::ProjectSettings::global().textureCompressionQuality = 0;
        std::vector<std::uint8_t> expected;
        GX::ProjectSettings::global().textureCompressionQuality = 1;
        std::filesystem::copy_file(assets + "A.png", assets + "QualityC.png");
        // A copy that was never queued gives the result of a plain load at quality 1, to compare
        // with.
        ASSERT_NE(loadCapturing(assets, "QualityC.png", expected), nullptr);
        GX::ProjectSettings::global().textureCompressionQuality = 0;
        EXPECT_TRUE(data == expected);
        EXPECT_FALSE(expected == a); // the quality does change the blocks
    }
    // What nobody loaded is forgotten with the prefetch: a later load decodes the file.
    std::filesystem::copy_file(assets + "B.png", assets + "ForgottenA.png", std::filesystem::copy_options::overwrite_existing);
    std::vector<std::uint8_t> data;
    // The file now holds B's pixels, so a leftover decode of A would show as a instead of b.
    ASSERT_NE(loadCapturing(assets, "ForgottenA.png", data), nullptr);
    EXPECT_TRUE(data == b);
}

// Images the image library decodes into other pixel types than 8-bit BGRA load with 8 bits a channel:
// files made by ImageMagick, each compared at a few points with ImageMagick's own 8-bit reading of it.
TEST_F(TextureLoading, SixteenBitGreyPaletteAndFloatImagesLoadAsImageMagickReadsThemAt8Bits)
{
    if (!testsupport::haveImageMagick())
        GTEST_SKIP() << "ImageMagick's convert is not installed";
    std::filesystem::create_directories(assets + "Images");
    const std::vector<testsupport::PixelTypeImage> images = testsupport::writePixelTypeImages(assets + "Images/");
    ASSERT_FALSE(images.empty()) << "convert could not make the files";
    constexpr int side = testsupport::pixelTypeSide;
    const int points[][2] = {{0, 0}, {63, 0}, {0, 63}, {63, 63}, {17, 40}, {45, 9}};
    for (const testsupport::PixelTypeImage& image : images)
    {
        SCOPED_TRACE(image.file);
        const std::string name = "Images/" + image.file;
        const std::optional<std::string> expected = testsupport::imageMagickRGBA8(assets + name, image.linear);
        ASSERT_TRUE(expected);
        ASSERT_EQ(expected->size(), std::size_t(side * side * 4));

        log.clear();
        std::vector<std::uint8_t> data;
        Texture* t = loadCapturing(assets, name, data, false, Texture::CompressionNone);
        ASSERT_NE(t, nullptr) << "nothing loaded; log: " << (log.empty() ? "" : log.back().text);
        EXPECT_EQ(t->width, side);
        EXPECT_EQ(t->sourceWidth, side);
        ASSERT_EQ(data.size(), std::size_t(side * side * 8));
        for (const auto& point : points)
        {
            const int x = point[0], y = point[1];
            for (int channel = 0; channel < 4; ++channel)
            {
                // char may be signed, so a byte of 200 could read as -56 without the cast.
                const int want = std::uint8_t((*expected)[std::size_t((y * side + x) * 4 + channel)]);
                // The texture's rows are bottom first, each channel the 8-bit value times 256.
                const int got = channel16(data, side, x, side - 1 - y, channel) / 256;
                // One level of difference is allowed, as two libraries may round the step to 8
                // bits differently.
                EXPECT_LE(std::abs(got - want), 1) << "at " << x << "," << y << " channel " << channel;
            }
        }
        EXPECT_TRUE(std::filesystem::exists(t->getCachePath())) << "a cache written";
    }
}

// A PNG cut in half loads nothing and says so, naming the file.
TEST_F(TextureLoading, ATruncatedPngLogsItsImportError)
{
    if (!testsupport::haveImageMagick())
        GTEST_SKIP() << "ImageMagick's convert is not installed";
    const std::string path = assets + "Cut.png";
    ASSERT_TRUE(testsupport::imageMagick({"-size", "64x64", "gradient:red-blue", "-depth", "16", path}));
    std::string bytes = readAll(path);
    // The start of the file is kept, so it is still recognised as a PNG and the failure comes from
    // the decode.
    bytes.resize(bytes.size() / 2);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    log.clear();
    EXPECT_EQ(Texture::load(assets, "Cut.png", false, Texture::CompressionNone), nullptr);
    EXPECT_EQ(GX::Asset::getLoadedAsset(assets, "Cut.png"), nullptr);
    EXPECT_TRUE(loggedContaining("[" + path + "] Import error: the image cannot be decoded: "));
    ASSERT_FALSE(log.empty());
    // A source that cannot be decoded is an Error, where a file that does not exist is a Warning.
    EXPECT_EQ(log.back().type, GX::Debug::Error);
}

// Float pixels (a Radiance file written here: 4 x 4, each row 2.0, 0.5, 0.25 and 1.0 in turn in red, green
// and blue) are clamped to 0..1 and scaled to 8 bits, never tone mapped.
TEST_F(TextureLoading, FloatPixelsAreClampedToOneNotToneMapped)
{
    std::string file = "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 4 +X 4\n";
    // RGBE: mantissas over 256 times two to the exponent less 128.
    const unsigned char pixels[4][4] = {{128, 128, 128, 130}, {128, 128, 128, 128}, {128, 128, 128, 127},
                                        {128, 128, 128, 129}};
    // Pixels are written flat, without run lengths; no pixel starts with the 2, 2 that marks an
    // encoded row.
    for (int row = 0; row < 4; ++row)
        for (const auto& pixel : pixels)
            file.append(reinterpret_cast<const char*>(pixel), 4);
    std::ofstream(assets + "Light.hdr", std::ios::binary) << file;
    std::vector<std::uint8_t> data;
    Texture* t = loadCapturing(assets, "Light.hdr", data, false, Texture::CompressionNone);
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(data.size(), 4u * 4 * 8);
    // 2.0 is cut to 1 and gives 255, 0.5 * 255 = 127.5 rounds to 128 and 0.25 * 255 = 63.75 to 64.
    const int expected[4] = {255, 128, 64, 255};
    // All rows are alike, so row 2 can stand for the others and the row order plays no part.
    for (int x = 0; x < 4; ++x)
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(channel16(data, 4, x, 2, c), expected[x] * 256) << "pixel " << x << " channel " << c;
    EXPECT_EQ(channel16(data, 4, 0, 2, 3), 0xFF00);
}

// Several workers decode side by side and write the loads' cache files; a
// texture that its caller unloads and loads again (a rebaked lightmap) can be
// queued while it is still loaded.
TEST_F(TextureLoading, PrefetchWorkersDecodeSideBySideAndAReloadCanBeQueued)
{
    ASSERT_TRUE(writePng(assets + "A.png", 32, 32, true));
    ASSERT_TRUE(writePng(assets + "B.png", 16, 16, false));
    std::vector<std::uint8_t> a, b;
    Texture* loadedA = loadCapturing(assets, "A.png", a);
    ASSERT_NE(loadedA, nullptr);
    ASSERT_NE(loadCapturing(assets, "B.png", b), nullptr);
    const std::vector<std::uint8_t> bytesA = bytesOf(assets + "A.png"), bytesB = bytesOf(assets + "B.png");
    for (int i = 0; i < 12; ++i)
        std::filesystem::copy_file(assets + (i % 2 ? "B.png" : "A.png"), assets + "Copy" + std::to_string(i) + ".png");
    auto cacheOf = [&](const std::string& name) { return library + GX::Hash::md5(name) + ".texture"; };
    {
        // Four workers; true hands them the writing of cache files, which need not exist until the
        // prefetch is destroyed.
        GX::TexturePrefetch prefetch(4, true);
        for (int i = 0; i < 12; ++i)
            EXPECT_TRUE(prefetch.add(assets, "Copy" + std::to_string(i) + ".png", i % 2 ? bytesB : bytesA)) << i;
        // The cache of A's first load goes first, as a rebake drops the cache of each file it replaces.
        ASSERT_TRUE(GX::IO::fileExists(cacheOf("A.png")));
        GX::IO::deleteFile(cacheOf("A.png"));
        // A loaded texture is refused unless the last argument allows it, since a load would
        // return the registered object and the decode would go unused.
        EXPECT_FALSE(prefetch.add(assets, "A.png", bytesA));
        EXPECT_TRUE(prefetch.add(assets, "A.png", bytesA, true));
        // Loaded in the reverse of the queued order, so each load must find its own decode by
        // name, not by its place in the queue.
        for (int i = 11; i >= 0; --i)
        {
            std::vector<std::uint8_t> data;
            ASSERT_NE(loadCapturing(assets, "Copy" + std::to_string(i) + ".png", data), nullptr) << i;
            EXPECT_TRUE(data == (i % 2 ? b : a)) << i;
        }
        // Has to come between the add and the load: a texture still loaded would be returned as it
        // is, without taking the new decode.
        loadedA->unload();
        std::vector<std::uint8_t> data;
        ASSERT_NE(loadCapturing(assets, "A.png", data), nullptr);
        EXPECT_TRUE(data == a);
    }
    // Every cache written when the prefetch went; a load reads it (the source gone) as the decode made it.
    for (int i = 0; i < 12; ++i)
    {
        const std::string name = "Copy" + std::to_string(i) + ".png";
        ASSERT_TRUE(GX::IO::fileExists(cacheOf(name))) << name;
        GX::Texture* copy = static_cast<GX::Texture*>(GX::Asset::getLoadedAsset(assets, name));
        ASSERT_NE(copy, nullptr);
        // The object stays registered but unloaded, and the source is removed next, so the load
        // has the cache alone to read.
        copy->unload();
        std::filesystem::remove(assets + name);
        std::vector<std::uint8_t> data;
        ASSERT_NE(loadCapturing(assets, name, data), nullptr) << name;
        EXPECT_TRUE(data == (i % 2 ? b : a)) << name;
    }
    EXPECT_TRUE(GX::IO::fileExists(cacheOf("A.png")));
}
