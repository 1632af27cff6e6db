// The render image command on llvmpipe: the scene view's render texture read
// back, put on the X11 clipboard as a PNG and read again with xclip.

#include <gtest/gtest.h>

#include <png.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gfx/gfx.h>
#include <platform/Process.h>

#include "GpuTestSetup.h"
#include "Renderer/RenderTexture.h"
#include "Renderer/Renderer.h"
#include "Shell/MainWindow.h"
#include "Windows/SceneWindow.h"

namespace
{
    // What "xclip -o" prints for the clipboard's PNG (standard error goes with it, empty on success).
    std::string clipboardPng()
    {
        const std::string file = "/tmp/norva_clipboard_" + std::to_string(getpid()) + ".png";
        platform::ProcessOptions options;
        options.outputFile = file;
        options.timeout = std::chrono::seconds(10);
        platform::runProcess("xclip", {"-selection", "clipboard", "-t", "image/png", "-o"}, options);
        std::ifstream in(file, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), {});
        std::remove(file.c_str());
        return bytes;
    }

    // RGBA rows, top first; false when the bytes are no PNG.
    bool decodePng(const std::string& bytes, int& width, int& height, std::vector<unsigned char>& rgba)
    {
        png_image image;
        std::memset(&image, 0, sizeof image);
        image.version = PNG_IMAGE_VERSION;
        if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()))
            return false;
        image.format = PNG_FORMAT_RGBA;
        rgba.assign(PNG_IMAGE_SIZE(image), 0);
        width = int(image.width);
        height = int(image.height);
        return png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr) != 0;
    }
}

TEST(ObjectCommandGpu, TheRenderImageGoesToTheClipboardAsAnUprightOpaquePng)
{
    if (!std::getenv("DISPLAY") || std::system("command -v xclip > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "needs a display and xclip";
    NorvaGpuTest::useBuildTree();
    std::string error;
    SDL_Window* sdl = NorvaGpuTest::openRenderer("Render image", 320, 240, error);
    if (!sdl)
        GTEST_SKIP() << error;
    {
        GX::MainWindow window;
        std::vector<std::string> toasts;
        window.hooks.toast = [&toasts](const std::string& text, int icon) {
            toasts.push_back(std::to_string(icon) + text);
        };
        GX::SceneWindow& view = *window.sceneView;
        auto* target = new GX::RenderTexture(64, 48);  // the view deletes it
        delete view.renderTexture;
        view.renderTexture = target;
        ASSERT_TRUE(target->isValid());

        // Red below, blue across the top half: the row order shows in the copy.
        gfx::setViewFrameBuffer(250, target->frameBuffer);
        gfx::setViewRect(250, 0, 0, 64, 48);
        gfx::setViewClear(250, GFX_CLEAR_COLOR, 0xff0000ff);
        gfx::touch(250);
        gfx::setViewFrameBuffer(251, target->frameBuffer);
        gfx::setViewRect(251, 0, 0, 64, 24);
        gfx::setViewClear(251, GFX_CLEAR_COLOR, 0x0000ffff);
        gfx::touch(251);
        GX::Renderer::endFrame();

        std::vector<unsigned char> reference(64 * 48 * 4, 0);
        const std::uint32_t ready = gfx::readTexture(target->colorHandle, reference.data());
        for (int i = 0; i < 4 && GX::Renderer::stats.frameNumber < ready; ++i)
            GX::Renderer::endFrame();
        ASSERT_GE(GX::Renderer::stats.frameNumber, ready);

        window.copyRenderImage();
        EXPECT_EQ(toasts, std::vector<std::string>{"5Render image copied to clipboard"});

        int width = 0, height = 0;
        std::vector<unsigned char> rgba;
        ASSERT_TRUE(decodePng(clipboardPng(), width, height,
                              rgba));
        ASSERT_EQ(width, 64);
        ASSERT_EQ(height, 48);
        int mismatches = 0;
        for (std::size_t i = 0; i < rgba.size(); i += 4)
        {
            // The target holds BGRA bytes.
            mismatches += rgba[i] != reference[i + 2] || rgba[i + 1] != reference[i + 1] ||
                          rgba[i + 2] != reference[i] || rgba[i + 3] != 255;
        }
        EXPECT_EQ(mismatches, 0);
        const auto at = [&](int x, int y) { return &rgba[(std::size_t(y) * 64 + std::size_t(x)) * 4]; };
        EXPECT_EQ(at(10, 5)[2], 255);  // blue on top
        EXPECT_EQ(at(10, 40)[0], 255); // red below
    }
    NorvaGpuTest::closeRenderer(sdl);
}
