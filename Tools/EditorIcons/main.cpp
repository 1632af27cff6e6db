// Makes the Editor's images: theme icons recoloured for the dark interface,
// and the program icon and logo, which are drawn.
#include <png.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
    struct Image
    {
        int width = 0;
        int height = 0;
        std::vector<std::uint8_t> rgba;
    };

    bool readPng(const std::string& path, Image& image)
    {
        png_image png{};
        png.version = PNG_IMAGE_VERSION;
        if (!png_image_begin_read_from_file(&png, path.c_str()))
            return false;
        png.format = PNG_FORMAT_RGBA;
        image.width = int(png.width);
        image.height = int(png.height);
        image.rgba.resize(PNG_IMAGE_SIZE(png));
        const bool ok = png_image_finish_read(&png, nullptr, image.rgba.data(), 0, nullptr) != 0;
        png_image_free(&png);
        return ok;
    }

    bool writePng(const std::string& path, const Image& image)
    {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        png_image png{};
        png.version = PNG_IMAGE_VERSION;
        png.width = png_uint_32(image.width);
        png.height = png_uint_32(image.height);
        png.format = PNG_FORMAT_RGBA;
        return png_image_write_to_file(&png, path.c_str(), 0, image.rgba.data(), 0, nullptr) != 0;
    }

    // Symbolic theme icons are dark glyphs: the colour becomes `rgb`, the coverage stays.
    void recolour(Image& image, std::uint32_t rgb)
    {
        for (std::size_t i = 0; i + 3 < image.rgba.size(); i += 4)
        {
            image.rgba[i] = std::uint8_t(rgb >> 16);
            image.rgba[i + 1] = std::uint8_t(rgb >> 8);
            image.rgba[i + 2] = std::uint8_t(rgb);
        }
    }

    // The program's mark: a rounded blue square with a light "N" of three bars.
    Image drawMark(int size)
    {
        Image image;
        image.width = image.height = size;
        image.rgba.assign(std::size_t(size) * std::size_t(size) * 4, 0);
        const float s = float(size);
        const float radius = s * 0.18f;
        auto inRoundedSquare = [&](float x, float y) {
            const float m = s * 0.04f;
            const float cx = std::fmax(m + radius, std::fmin(x, s - m - radius));
            const float cy = std::fmax(m + radius, std::fmin(y, s - m - radius));
            return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= radius * radius;
        };
        auto inN = [&](float x, float y) {
            const float left = s * 0.28f, right = s * 0.72f, top = s * 0.24f, bottom = s * 0.76f, bar = s * 0.1f;
            if (y < top || y > bottom)
                return false;
            if (x >= left && x <= left + bar)
                return true;
            if (x >= right - bar && x <= right)
                return true;
            // The diagonal from the top left to the bottom right.
            const float t = (y - top) / (bottom - top);
            const float cx = left + bar * 0.5f + t * (right - left - bar);
            return std::fabs(x - cx) <= bar * 0.6f;
        };
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
            {
                // 4 x 4 samples per pixel for smooth edges.
                int square = 0, mark = 0;
                for (int sy = 0; sy < 4; ++sy)
                    for (int sx = 0; sx < 4; ++sx)
                    {
                        const float px = float(x) + (float(sx) + 0.5f) / 4.0f;
                        const float py = float(y) + (float(sy) + 0.5f) / 4.0f;
                        if (inRoundedSquare(px, py))
                        {
                            ++square;
                            if (inN(px, py))
                                ++mark;
                        }
                    }
                std::uint8_t* p = &image.rgba[(std::size_t(y) * std::size_t(size) + std::size_t(x)) * 4];
                const float shade = 1.0f - 0.35f * float(y) / s;
                const float m = square ? float(mark) / float(square) : 0.0f;
                p[0] = std::uint8_t((38.0f * shade) * (1.0f - m) + 235.0f * m);
                p[1] = std::uint8_t((110.0f * shade) * (1.0f - m) + 240.0f * m);
                p[2] = std::uint8_t((200.0f * shade) * (1.0f - m) + 248.0f * m);
                p[3] = std::uint8_t(square * 255 / 16);
            }
        return image;
    }

    struct ThemeIcon
    {
        const char* output;  // under Icons/
        const char* theme;   // under <theme>/16x16/, without ".symbolic.png"
        std::uint32_t colour;
    };

    const ThemeIcon themeIcons[] = {
        {"Toolbar/save.png", "actions/document-save-symbolic", 0xE4EBF4},
        {"Assets/texture.png", "mimetypes/image-x-generic-symbolic", 0xE4EBF4},
        {"Toolbar/compile.png", "actions/system-run-symbolic", 0xE4EBF4},
        {"Other/warning.png", "status/dialog-warning-symbolic", 0xEBB141},
        {"Other/clipboard.png", "actions/edit-paste-symbolic", 0xE4EBF4},
        {"Toolbar/camera.png", "devices/camera-photo-symbolic", 0xE4EBF4},
    };
}

// EditorIcons <theme folder> <output folder>: returns 1 when an icon is missing or cannot be written.
int main(int argc, char** argv)
{
    if (argc < 3)
    {
        std::fprintf(stderr, "usage: EditorIcons <theme folder> <output folder>\n");
        return 1;
    }
    const std::string theme = std::string(argv[1]) + "/16x16/";
    const std::string out = argv[2];
    int failures = 0;
    for (const ThemeIcon& icon : themeIcons)
    {
        Image image;
        if (!readPng(theme + icon.theme + ".symbolic.png", image))
        {
            std::fprintf(stderr, "missing theme icon: %s\n", icon.theme);
            ++failures;
            continue;
        }
        recolour(image, icon.colour);
        if (!writePng(out + "Icons/" + icon.output, image))
            ++failures;
    }
    if (!writePng(out + "Icon256.png", drawMark(256)) || !writePng(out + "Logo.png", drawMark(256)))
        ++failures;
    return failures ? 1 : 0;
}
