// Images that ship with Debian packages, decoded independently (libpng,
// libjpeg, a plain TGA reader) and compared with what the texture uploads.
#include "AssetTestSupport.h"

#include <cstdio>
#include <fstream>

#include <jpeglib.h>
#include <png.h>

using namespace assettest;
using GX::Texture;

namespace
{
    // Top-down RGB8 pixels.
    struct Reference
    {
        int width = 0, height = 0;
        std::vector<std::uint8_t> rgb;
    };

    // Uses libpng's simplified API in two steps: begin reads only the header, so the size is known
    // before the buffer is made, and finish decodes into it. False means that one of the steps
    // failed; out may then be partly filled.
    bool readPng(const std::string& path, Reference& out)
    {
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        if (!png_image_begin_read_from_file(&image, path.c_str()))
            return false;
        // Chosen after the header read and before the resize: PNG_IMAGE_SIZE depends on the
        // format, and the format makes libpng convert palette, grey and 16-bit files to three
        // bytes a pixel.
        image.format = PNG_FORMAT_RGB;
        out.width = static_cast<int>(image.width);
        out.height = static_cast<int>(image.height);
        out.rgb.resize(PNG_IMAGE_SIZE(image));
        // The row stride of 0 stands for tightly packed rows, top one first, which is the layout
        // Reference promises.
        return png_image_finish_read(&image, nullptr, out.rgb.data(), 0, nullptr) != 0;
    }

    bool readJpeg(const std::string& path, Reference& out)
    {
        FILE* file = std::fopen(path.c_str(), "rb");
        if (!file)
            return false;
        jpeg_decompress_struct info{};
        jpeg_error_mgr errors{};
        info.err = jpeg_std_error(&errors);
        jpeg_create_decompress(&info);
        jpeg_stdio_src(&info, file);
        jpeg_read_header(&info, TRUE);
        // Must stand between the header read, which sets the default colour space, and the start
        // of decompression, which fixes the output size and components.
        info.out_color_space = JCS_RGB;
        jpeg_start_decompress(&info);
        out.width = static_cast<int>(info.output_width);
        out.height = static_cast<int>(info.output_height);
        out.rgb.resize(static_cast<size_t>(out.width) * out.height * 3);
        // jpeg_read_scanlines advances output_scanline itself, so the loop keeps no counter of its
        // own and the row pointer follows it.
        while (info.output_scanline < info.output_height)
        {
            JSAMPROW row = out.rgb.data() + static_cast<size_t>(info.output_scanline) * out.width * 3;
            jpeg_read_scanlines(&info, &row, 1);
        }
        jpeg_finish_decompress(&info);
        jpeg_destroy_decompress(&info);
        std::fclose(file);
        return true;
    }

    // Uncompressed true-colour TGA (type 2, 24 or 32 bits), either origin.
    bool readTga(const std::string& path, Reference& out)
    {
        std::ifstream in(path, std::ios::binary);
        std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
        if (bytes.size() < 18 || bytes[2] != 2)
            return false;
        // The header's 16-bit fields are little-endian: bytes 44 and 1 give 44 | 1 << 8 = 300.
        const int w = bytes[12] | bytes[13] << 8, h = bytes[14] | bytes[15] << 8, bpp = bytes[16];
        const bool topDown = (bytes[17] & 0x20) != 0;
        // Byte 0 is the length of an identification field between the 18-byte header and the
        // pixels.
        const size_t start = 18 + bytes[0], step = static_cast<size_t>(bpp / 8);
        if ((bpp != 24 && bpp != 32) || bytes.size() < start + step * w * h)
            return false;
        out.width = w;
        out.height = h;
        out.rgb.resize(static_cast<size_t>(w) * h * 3);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
            {
                // A bottom-up file stores its last row first: with h = 4, output row 0 comes from
                // stored row 3. Pixels are stored blue first, so the channels swap below and a
                // fourth byte is skipped.
                const size_t src = start + step * (static_cast<size_t>(topDown ? y : h - 1 - y) * w + x);
                const size_t dst = (static_cast<size_t>(y) * w + x) * 3;
                out.rgb[dst] = bytes[src + 2];
                out.rgb[dst + 1] = bytes[src + 1];
                out.rgb[dst + 2] = bytes[src];
            }
        return true;
    }

    using RealImages = AssetTest;
}

// The sizes are compared directly, so an image added here must be a square whose side is a power
// of two within the limits; others are rescaled on load.
TEST_F(RealImages, LoadWithTheirSizeAndBottomUpRows)
{
    struct Case
    {
        const char* path;
        bool (*reader)(const std::string&, Reference&);
        int worst;     // largest channel difference allowed
        double mean;   // mean channel difference allowed
    };
    const Case cases[] = {
        {"/usr/share/assimp/models/LWO/LWO2/boxuv.png", readPng, 0, 0},
        // JPEG decoders may upsample chroma differently.
        {"/usr/share/assimp/models/MS3D/jeep1.jpg", readJpeg, 16, 1.0},
        {"/usr/share/assimp/models/X/updown.tga", readTga, 0, 0},
    };
    int checked = 0;
    for (const Case& c : cases)
    {
        if (!std::filesystem::exists(c.path))
            continue;
        Reference ref;
        ASSERT_TRUE(c.reader(c.path, ref)) << c.path;
        const std::string name = "Real/" + std::filesystem::path(c.path).filename().string();
        std::filesystem::create_directories(assets + "Real");
        std::filesystem::copy_file(c.path, assets + name);
        std::vector<std::uint8_t> data;
        Texture* t = loadCapturing(assets, name, data, false, Texture::CompressionNone);
        ASSERT_NE(t, nullptr) << c.path;
        ASSERT_EQ(t->width, ref.width) << c.path;
        ASSERT_EQ(t->height, ref.height) << c.path;
        // Mean channel error against the reference read bottom-up (as the
        // texture stores it) and top-down (the wrong way round).
        double error = 0, flipped = 0;
        int worst = 0;
        for (int row = 0; row < t->height; ++row)
            for (int x = 0; x < t->width; ++x)
                for (int ch = 0; ch < 3; ++ch)
                {
                    const int got = channel16(data, t->width, x, row, ch) >> 8;
                    // Data row 0 is the image's bottom row: with a height of 4 it is compared with
                    // reference row 3.
                    const int bottomUp = ref.rgb[(static_cast<size_t>(t->height - 1 - row) * ref.width + x) * 3 + ch];
                    const int topDown = ref.rgb[(static_cast<size_t>(row) * ref.width + x) * 3 + ch];
                    worst = std::max(worst, std::abs(bottomUp - got));
                    error += std::abs(bottomUp - got);
                    flipped += std::abs(topDown - got);
                }
        const double count = 3.0 * t->width * t->height;
        error /= count;
        flipped /= count;
        EXPECT_LE(worst, c.worst) << c.path;
        EXPECT_LE(error, c.mean) << c.path;
        // A flipped upload must differ clearly, by more than 5 levels on average, or a vertically
        // symmetric image would pass in either row order.
        EXPECT_GT(flipped, error + 5) << c.path;
        ++checked;
    }
    if (checked == 0)
        GTEST_SKIP() << "no packaged test images installed";
}

TEST_F(RealImages, NonSquareImagesKeepTheirSourceSize)
{
    const std::string path = "/usr/share/assimp/models/3DS/IMAGE1.jpg"; // 400 x 300
    if (!std::filesystem::exists(path))
        GTEST_SKIP() << path << " is not installed";
    std::filesystem::copy_file(path, assets + "IMAGE1.jpg");
    Texture* t = Texture::load(assets, "IMAGE1.jpg");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->sourceWidth, 400);
    EXPECT_EQ(t->sourceHeight, 300);
    // 400 lies 112 from 512 and 144 from 256, so 512 is nearer, and both sides take it.
    EXPECT_EQ(t->width, 512);
    EXPECT_EQ(t->height, 512);
    EXPECT_EQ(t->size, 349552); // BC7 with mips: 512^2 + ... + 3 small levels of 16 bytes
}
