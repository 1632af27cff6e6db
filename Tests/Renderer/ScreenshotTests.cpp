#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <vector>

#include <FreeImage.h>

#include "Core/Debug.h"
#include "Core/IO.h"
#include "Renderer/Renderer.h"

using GX::NorvaGfxDiagnosticCallback;

namespace
{
    class Screenshot : public ::testing::Test
    {
    protected:
        // Named after the test: ctest may run the cases side by side.
        std::string path = GX::IO::getExecutableDir() + "shot-" +
                           ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".png";
        void SetUp() override
        {
            FreeImage_Initialise(FALSE);
            std::remove(path.c_str());
        }
        void TearDown() override
        {
            std::remove(path.c_str());
            FreeImage_DeInitialise();
        }

        // Row 0 of the image (the top) red, row 1 blue, in BGRA.
        static std::vector<std::uint8_t> twoRows(bool rowZeroAtBottom)
        {
            const std::uint8_t red[4] = {0, 0, 255, 255}, blue[4] = {255, 0, 0, 255};
            std::vector<std::uint8_t> data;
            for (int row = 0; row < 2; ++row)
            {
                const bool top = rowZeroAtBottom ? row == 1 : row == 0;
                for (int x = 0; x < 3; ++x)
                    data.insert(data.end(), top ? red : blue, (top ? red : blue) + 4);
            }
            return data;
        }

        void expectUpright()
        {
            FIBITMAP* bitmap = FreeImage_Load(FIF_PNG, path.c_str(), PNG_DEFAULT);
            ASSERT_NE(bitmap, nullptr);
            RGBQUAD top, bottom;
            // FreeImage rows count from the bottom.
            ASSERT_TRUE(FreeImage_GetPixelColor(bitmap, 0, 1, &top));
            ASSERT_TRUE(FreeImage_GetPixelColor(bitmap, 0, 0, &bottom));
            EXPECT_EQ(top.rgbRed, 255);
            EXPECT_EQ(top.rgbBlue, 0);
            EXPECT_EQ(bottom.rgbBlue, 255);
            EXPECT_EQ(bottom.rgbRed, 0);
            FreeImage_Unload(bitmap);
        }
    };
}

TEST_F(Screenshot, SavedUprightWithAndWithoutVerticalFlip)
{
    for (bool flip : {false, true})
    {
        const auto data = twoRows(flip);
        const std::string message = NorvaGfxDiagnosticCallback::saveScreenshot(
            path.c_str(), 3, 2, 12, gfx::TextureFormat::BGRA8, data.data(), std::uint32_t(data.size()), flip);
        EXPECT_EQ(message, "[Screenshot] Saved 3x2: " + path);
        expectUpright();
    }
}

TEST_F(Screenshot, BadRequestsFail)
{
    const auto data = twoRows(false);
    const auto size = std::uint32_t(data.size());
    const std::string unwritable = path + ".missing-folder/shot.png";
    struct Case
    {
        const char* what;
        const char* file;
        std::uint32_t width, height, pitch, size;
        gfx::TextureFormat::Enum format;
    };
    const Case cases[] = {
        {"half floats", path.c_str(), 3, 2, 12, size, gfx::TextureFormat::RGBA16F},
        {"no path", nullptr, 3, 2, 12, size, gfx::TextureFormat::BGRA8},
        {"zero width", path.c_str(), 0, 2, 12, size, gfx::TextureFormat::BGRA8},
        {"short pitch", path.c_str(), 3, 2, 8, size, gfx::TextureFormat::BGRA8},
        {"short data", path.c_str(), 3, 2, 12, size - 1, gfx::TextureFormat::BGRA8},
        {"huge", path.c_str(), 0x80000000u, 1, 12, size, gfx::TextureFormat::BGRA8},
        {"folder missing", unwritable.c_str(), 3, 2, 12, size, gfx::TextureFormat::BGRA8},
    };
    for (const Case& c : cases)
    {
        const std::string message = NorvaGfxDiagnosticCallback::saveScreenshot(c.file, c.width, c.height, c.pitch,
                                                                                c.format, data.data(), c.size, false);
        EXPECT_EQ(message, "[Screenshot] FAILED: " + std::string(c.file ? c.file : "<null>")) << c.what;
    }
    FILE* file = std::fopen(path.c_str(), "rb");
    EXPECT_EQ(file, nullptr);
    if (file)
        std::fclose(file);
}

TEST(DiagnosticCallback, TraceLinesLoseTheirLineEnd)
{
    EXPECT_EQ(NorvaGfxDiagnosticCallback::trimLineEnd("frame done\r\n"), "frame done");
    EXPECT_EQ(NorvaGfxDiagnosticCallback::trimLineEnd("\n"), "");
    EXPECT_EQ(NorvaGfxDiagnosticCallback::trimLineEnd("a\nb"), "a\nb");
}

TEST(DiagnosticCallback, ScreenshotMessagesAreTakenOnce)
{
    NorvaGfxDiagnosticCallback callback;
    callback.screenShot(nullptr, 1, 1, 4, gfx::TextureFormat::BGRA8, nullptr, 4, false);
    const auto first = callback.takeMessages();
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0], "[Screenshot] FAILED: <null>");
    EXPECT_TRUE(callback.takeMessages().empty());
}

namespace
{
    void trace(NorvaGfxDiagnosticCallback& callback, const char* format, ...)
    {
        va_list args;
        va_start(args, format);
        callback.traceVargs("gl.cpp", 12, format, args);
        va_end(args);
    }
}

TEST(DiagnosticCallback, TraceAndDebugCheckLinesGoToTheLog)
{
    std::vector<std::string> info, errors;
    GX::Debug::infoListener = [&](std::string line) { info.push_back(line); };
    GX::Debug::errorListener = [&](std::string line) { errors.push_back(line); };
    NorvaGfxDiagnosticCallback callback;
    trace(callback, "%d views\r\n", 3);
    callback.fatal(nullptr, 7, gfx::Fatal::DebugCheck, nullptr);  // a debug check does not end the process
    GX::Debug::clearListeners();
    EXPECT_EQ(info, (std::vector<std::string>{"[bgfx trace] gl.cpp:12 3 views"}));
    EXPECT_EQ(errors, (std::vector<std::string>{"[bgfx fatal] code=0 <unknown>:7 <no message>"}));
}

TEST(DiagnosticCallback, FrameEndLogsFailedScreenshotsAsErrors)
{
    std::vector<std::string> info, errors;
    GX::Debug::infoListener = [&](std::string line) { info.push_back(line); };
    GX::Debug::errorListener = [&](std::string line) { errors.push_back(line); };
    GX::Renderer::diagnosticCallback.screenShot("x.png", 1, 1, 4, gfx::TextureFormat::RGBA16F, "abcd", 4, false);
    GX::Renderer::endFrame();
    GX::Renderer::endFrame();  // taken once
    GX::Debug::clearListeners();
    EXPECT_TRUE(info.empty());
    EXPECT_EQ(errors, (std::vector<std::string>{"[Screenshot] FAILED: x.png"}));
}
