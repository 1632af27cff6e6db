/*
 * Checks that the image library is opened by the first image read and not at program start, and
 * that without it image loads fail cleanly with a single logged error. The image files are written
 * byte by byte, so making them does not open the library. Whether it is open is a state of the
 * whole process: the first case skips itself if an earlier one has used images, and the second
 * must reopen the real library before it ends.
 */
#include "AssetTestSupport.h"

#include "Assets/ImageLibrary.h"

#include <dlfcn.h>

#include <algorithm>
#include <fstream>

using namespace assettest;
using GX::Texture;

namespace
{
    using ImageLibraryUse = AssetTest;

    // Whether the image library is loaded into this process.
    bool libraryLoaded()
    {
        // RTLD_NOLOAD only finds a library that is already in the process, so asking does not
        // change the answer. A handle that is found adds a reference, which the dlclose gives
        // back.
        void* handle = dlopen(GX::ImageLibrary::defaultName, RTLD_NOW | RTLD_NOLOAD);
        if (handle)
            dlclose(handle);
        return handle != nullptr;
    }

    // An uncompressed 32-bit TGA written by hand (no image library), bottom row
    // first: pixel (x, y) is red x * 60, green y * 60, blue 7, alpha 255.
    void writeTga(const std::string& path, int width, int height)
    {
        // The 18 bytes are the TGA header: type 2 is uncompressed true colour, and 32 bits a pixel
        // go with 8 alpha bits. Only the low bytes of width and height are set, so each must stay
        // below 256.
        std::string bytes(18, '\0');
        bytes[2] = 2;
        bytes[12] = char(width);
        bytes[14] = char(height);
        bytes[16] = 32;
        bytes[17] = 8;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                bytes += {char(7), char(y * 60), char(x * 60), char(255)};
        std::ofstream(path, std::ios::binary) << bytes;
    }

    int linesContaining(const std::vector<testsupport::LogLine>& log, const std::string& part)
    {
        return int(std::count_if(log.begin(), log.end(), [&part](const testsupport::LogLine& line) {
            return line.text.find(part) != std::string::npos;
        }));
    }
}

TEST_F(ImageLibraryUse, TheProgramStartsWithoutItAndTheFirstImageReadOpensIt)
{
    if (libraryLoaded())
        GTEST_SKIP() << "an earlier case of this process has used images";
    writeTga(assets + "Gradient.tga", 4, 4);
    EXPECT_FALSE(libraryLoaded());

    std::vector<std::uint8_t> uploaded;
    Texture* texture = loadCapturing(assets, "Gradient.tga", uploaded, false, Texture::CompressionNone);
    ASSERT_NE(texture, nullptr);
    EXPECT_TRUE(libraryLoaded());
    EXPECT_EQ(texture->sourceWidth, 4);
    EXPECT_EQ(texture->sourceHeight, 4);
    ASSERT_EQ(uploaded.size(), 4u * 4u * 8u);
    // 16 bits per channel, the source bytes times 256, rows bottom up as the file has them.
    EXPECT_EQ(channel16(uploaded, 4, 3, 1, 0), 180 * 256);
    EXPECT_EQ(channel16(uploaded, 4, 3, 1, 1), 60 * 256);
    EXPECT_EQ(channel16(uploaded, 4, 3, 1, 2), 7 * 256);
    EXPECT_FALSE(loggedContaining("Image library unavailable"));
}

TEST_F(ImageLibraryUse, WithoutItImagesFailWithOneErrorAndNothingLoads)
{
    writeTga(assets + "Gradient.tga", 4, 4);
    // The failed open stays in effect for the calls that follow, until the real library is opened
    // again below.
    ASSERT_FALSE(GX::ImageLibrary::reopen("libnorva-no-image-library.so.0"));
    EXPECT_TRUE(loggedContaining("Image library unavailable (libnorva-no-image-library.so.0"));
    EXPECT_FALSE(GX::ImageLibrary::ensureOpen());

    EXPECT_EQ(Texture::load(assets, "Gradient.tga"), nullptr);
    EXPECT_EQ(GX::Asset::getLoadedAsset(assets, "Gradient.tga"), nullptr);
    // The library's functions can still be called while it is absent; they return null, unknown or
    // 0.
    EXPECT_EQ(FreeImage_Allocate(4, 4, 24), nullptr);
    EXPECT_EQ(FreeImage_GetFileType((assets + "Gradient.tga").c_str(), 0), FIF_UNKNOWN);
    EXPECT_EQ(FreeImage_GetWidth(nullptr), 0u);
    FreeImage_Unload(nullptr);
    // Several attempts have failed by now, but the reason is logged just once.
    EXPECT_EQ(linesContaining(log, "Image library unavailable"), 1);

    // Back with the library, the same file loads.
    ASSERT_TRUE(GX::ImageLibrary::reopen(GX::ImageLibrary::defaultName));
    Texture* texture = Texture::load(assets, "Gradient.tga", false);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->sourceWidth, 4);
    EXPECT_EQ(texture->sourceHeight, 4);
    EXPECT_EQ(linesContaining(log, "Image library unavailable"), 1);
}
