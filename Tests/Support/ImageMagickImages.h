#pragma once

// Small images of every pixel type the image library decodes into (16-bit
// grey, RGB and RGBA, grey with alpha, palettes, interlacing, TIFF, floats),
// made by ImageMagick's convert at test time, and ImageMagick's own 8-bit
// reading of them to compare a load with.

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace testsupport
{
    // What `convert` with the arguments wrote to its standard output; nothing when it failed.
    inline std::optional<std::string> imageMagick(const std::vector<std::string>& arguments)
    {
        std::string command = "convert";
        for (const std::string& argument : arguments)
        {
            command += " '";
            for (const char c : argument)
                command += c == '\'' ? std::string("'\\''") : std::string(1, c);
            command += "'";
        }
        command += " 2>/dev/null";
        std::FILE* pipe = ::popen(command.c_str(), "r");
        if (!pipe)
            return std::nullopt;
        std::string out;
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
            out.append(buffer, n);
        if (::pclose(pipe) != 0)
            return std::nullopt;
        return out;
    }

    // Whether ImageMagick's convert is installed (not a stand-in).
    inline bool haveImageMagick()
    {
        const std::optional<std::string> version = imageMagick({"-version"});
        return version && version->find("ImageMagick") != std::string::npos;
    }

    struct PixelTypeImage
    {
        std::string file;
        bool linear = false; // values stored as linear light
    };

    // The side of every image of the table.
    constexpr int pixelTypeSide = 64;

    // Writes the table's images into `folder` (ending in "/"): red rising to the right, green downwards,
    // blue along the diagonal (no two corners alike), some with alpha rising downwards from 0.25. Returns them,
    // empty when convert failed.
    inline std::vector<PixelTypeImage> writePixelTypeImages(const std::string& folder)
    {
        const std::vector<std::string> pattern = {"-size", "64x64", "xc:black", "-channel", "R", "-fx", "i/(w-1)",
                                                  "-channel", "G", "-fx", "j/(h-1)", "-channel", "B", "-fx",
                                                  "(i+j)/(w+h-2)", "+channel"};
        const std::vector<std::string> alpha = {"-alpha", "set", "-channel", "A", "-fx", "0.25+0.75*j/(h-1)",
                                                "+channel"};
        const std::vector<std::string> grey = {"-colorspace", "Gray"};
        struct Recipe
        {
            const char* file;
            std::vector<std::vector<std::string>> steps; // after the pattern
            std::vector<std::string> output;              // options before the file
            bool linear;
        };
        const Recipe recipes[] = {
            {"rgb16.png", {}, {"-depth", "16", "-define", "png:format=png48"}, false},
            {"rgba16.png", {alpha}, {"-depth", "16", "-define", "png:format=png64"}, false},
            {"grey16.png", {grey}, {"-depth", "16", "-define", "png:color-type=0", "-define", "png:bit-depth=16"},
             false},
            {"greyalpha.png", {grey, alpha}, {"-depth", "8", "-define", "png:color-type=4"}, false},
            {"greyalpha16.png",
             {grey, alpha},
             {"-depth", "16", "-define", "png:color-type=4", "-define", "png:bit-depth=16"},
             false},
            {"palette.png", {{"-colors", "12"}}, {"-define", "png:format=png8"}, false},
            {"interlaced.png", {}, {"-depth", "8", "-interlace", "PNG"}, false},
            {"rgb16.tif", {}, {"-depth", "16", "-compress", "none"}, false},
            {"grey16.tif", {grey}, {"-depth", "16", "-compress", "none"}, false},
            {"image.hdr", {}, {}, true},
        };
        std::vector<PixelTypeImage> made;
        for (const Recipe& recipe : recipes)
        {
            std::vector<std::string> arguments = pattern;
            for (const std::vector<std::string>& step : recipe.steps)
                arguments.insert(arguments.end(), step.begin(), step.end());
            arguments.insert(arguments.end(), recipe.output.begin(), recipe.output.end());
            arguments.push_back(folder + recipe.file);
            if (!imageMagick(arguments))
                return {};
            made.push_back({recipe.file, recipe.linear});
        }
        return made;
    }

    // ImageMagick's own 8-bit RGBA reading of the image, rows top first; linear values as they are stored,
    // without its change to sRGB. Nothing when it failed.
    inline std::optional<std::string> imageMagickRGBA8(const std::string& path, bool linear)
    {
        std::vector<std::string> arguments = {path};
        if (linear)
            arguments.insert(arguments.end(), {"-set", "colorspace", "sRGB"});
        arguments.insert(arguments.end(), {"-depth", "8", "RGBA:-"});
        return imageMagick(arguments);
    }
}
