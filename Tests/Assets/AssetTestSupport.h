#pragma once

// Shared set-up of the asset tests: a scratch project (assets and library
// folders), captured log messages, image writing through FreeImage and the
// renderer layer's recording back end (or a real one for GPU tests).

#include "Assets/Asset.h"
#include "Assets/Cubemap.h"
#include "Assets/Texture.h"
#include "Core/Debug.h"
#include "Core/Engine.h"
#include "Core/ProjectSettings.h"
#include "Support/CapturedLog.h"

#include <FreeImage.h>
#include <gfx/gfx.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <unistd.h>
#include <functional>
#include <string>
#include <vector>

namespace assettest
{
    using testsupport::LogLine;

    // Pixel colour as RGBA8 in top-down coordinates (y = 0 is the top row).
    using PixelFn = std::function<std::uint32_t(int x, int y)>;

    inline std::uint32_t rgba(int r, int g, int b, int a = 255)
    {
        return std::uint32_t(r) | std::uint32_t(g) << 8 | std::uint32_t(b) << 16 | std::uint32_t(a) << 24;
    }

    // Writes a 32-bit image (PNG unless the extension says otherwise).
    inline bool writeImage(const std::string& path, int w, int h, const PixelFn& pixel)
    {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        FIBITMAP* image = FreeImage_Allocate(w, h, 32);
        if (!image)
            return false;
        for (int y = 0; y < h; ++y)
        {
            BYTE* line = FreeImage_GetScanLine(image, h - 1 - y);
            for (int x = 0; x < w; ++x)
            {
                const std::uint32_t c = pixel(x, y);
                line[x * 4 + FI_RGBA_RED] = BYTE(c & 0xFF);
                line[x * 4 + FI_RGBA_GREEN] = BYTE((c >> 8) & 0xFF);
                line[x * 4 + FI_RGBA_BLUE] = BYTE((c >> 16) & 0xFF);
                line[x * 4 + FI_RGBA_ALPHA] = BYTE(c >> 24);
            }
        }
        FREE_IMAGE_FORMAT fif = FreeImage_GetFIFFromFilename(path.c_str());
        if (fif == FIF_UNKNOWN)
            fif = FIF_PNG;
        FIBITMAP* saved = image;
        if (fif == FIF_JPEG)
            saved = FreeImage_ConvertTo24Bits(image);
        const bool ok = FreeImage_Save(fif, saved, path.c_str(), fif == FIF_JPEG ? JPEG_QUALITYSUPERB : 0);
        if (saved != image)
            FreeImage_Unload(saved);
        FreeImage_Unload(image);
        return ok;
    }

    inline bool writeSolid(const std::string& path, int w, int h, std::uint32_t colour = 0xFF808080u)
    {
        return writeImage(path, w, h, [colour](int, int) { return colour; });
    }

    // A scratch project for one test: assets and library folders in a fresh
    // temporary folder, project settings at their defaults, log captured,
    // the asset cache emptied afterwards.
    class AssetTest : public ::testing::Test, protected testsupport::CapturedLog
    {
    protected:
        void SetUp() override
        {
            GX::Engine& engine = *GX::Engine::getSingleton();
            savedAssets = engine.assetsPath;
            savedLibrary = engine.libraryPath;
            savedRuntime = engine.isRuntime;
            const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
            // One folder even for instantiated suites ("Prefix/Suite").
            std::string name = std::to_string(::getpid()) + "-" + info->test_suite_name() + "-" + info->name();
            std::replace(name.begin(), name.end(), '/', '-');
            root = (std::filesystem::temp_directory_path() / ("norva-assets-" + name)).string() + "/";
            std::filesystem::remove_all(root);
            assets = root + "Assets/";
            library = root + "Library/";
            std::filesystem::create_directories(assets);
            std::filesystem::create_directories(library);
            engine.assetsPath = assets;
            engine.libraryPath = library;
            engine.isRuntime = false;
            GX::ProjectSettings& settings = GX::ProjectSettings::global();
            savedCompression = settings.textureCompression;
            savedQuality = settings.textureCompressionQuality;
            savedMax = settings.textureMaxResolution;
            settings.textureCompression = 2;
            settings.textureCompressionQuality = 0;
            settings.textureMaxResolution = 4096;
            captureLog();
        }

        void TearDown() override
        {
            GX::Asset::unloadAll();
            GX::Cubemap::onSidesBuilt = nullptr;
            GX::Debug::clearListeners();
            GX::Engine& engine = *GX::Engine::getSingleton();
            engine.assetsPath = savedAssets;
            engine.libraryPath = savedLibrary;
            engine.isRuntime = savedRuntime;
            GX::ProjectSettings& settings = GX::ProjectSettings::global();
            settings.textureCompression = savedCompression;
            settings.textureCompressionQuality = savedQuality;
            settings.textureMaxResolution = savedMax;
            std::error_code ec;
            std::filesystem::remove_all(root, ec);
        }

        std::string root, assets, library;

    private:
        std::string savedAssets, savedLibrary;
        bool savedRuntime = true;
        int savedCompression = 2, savedQuality = 1, savedMax = 4096;
    };

    // Loads a texture and keeps a copy of the pixel data it uploads.
    inline GX::Texture* loadCapturing(const std::string& location, const std::string& name,
                                      std::vector<std::uint8_t>& data, bool mips = true, int compression = 0,
                                      bool persistent = false)
    {
        data.clear();
        return GX::Texture::load(location, name, mips, compression, persistent, true,
                                 [&data](const std::uint8_t* bytes, std::int32_t size) {
                                     if (bytes && size > 0)
                                         data.assign(bytes, bytes + size);
                                 });
    }

    // 16-bit channel c (0 red .. 3 alpha) of pixel (x, row) in RGBA16 level-0 data.
    inline std::uint16_t channel16(const std::vector<std::uint8_t>& data, int width, int x, int row, int c)
    {
        const size_t at = (static_cast<size_t>(row) * width + x) * 8 + static_cast<size_t>(c) * 2;
        return static_cast<std::uint16_t>(data[at] | data[at + 1] << 8);
    }
}
