// An ImGui window drawn through the renderer backend, read back by a screenshot.
// With a display (Xvfb) the layer runs on an SDL2 window; without one, headless.

#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_syswm.h>
#include <imgui.h>
#include <backends/imgui_impl_sdl.h>

#include <gfx/imgui_impl_gfx.h>

#include "GpuTestUtil.h"

using namespace gfxtest;

namespace
{
    constexpr int kW = 320, kH = 240;
}

TEST(ImGuiBackend, WindowWithTextShowsInScreenshot)
{
    SDL_Window* window = nullptr;
    if (std::getenv("DISPLAY") && SDL_Init(SDL_INIT_VIDEO) == 0)
        window = SDL_CreateWindow("gfx imgui test", 0, 0, kW, kH, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    CaptureCallback cb;
    gfx::Init init;
    init.type = gfx::RendererType::OpenGL;
    init.platformData.nwh = window;
    if (window)
    {
        // Through the native handle, as the engine's start-up hands it over.
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        if (SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11)
            init.platformData.nwh = reinterpret_cast<void*>(std::uintptr_t(info.info.x11.window));
    }
    init.resolution.width = kW;
    init.resolution.height = kH;
    init.callback = &cb;
    ASSERT_TRUE(gfx::init(init));

    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    ASSERT_TRUE(ImGui_ImplGfx_Init(2047));
    EXPECT_TRUE(io.BackendFlags & ImGuiBackendFlags_RendererHasVtxOffset);
    if (window)
    {
        ASSERT_TRUE(ImGui_ImplSDL2_InitForOpenGL(window, nullptr));
    }

    gfx::setViewClear(0, GFX_CLEAR_COLOR | GFX_CLEAR_DEPTH, 0x000000ff);
    gfx::setViewRect(0, 0, 0, kW, kH);
    for (int frame = 0; frame < 2; ++frame)
    {
        ImGui_ImplGfx_NewFrame();
        if (window)
            ImGui_ImplSDL2_NewFrame();
        io.DisplaySize = ImVec2(float(kW), float(kH));
        io.DeltaTime = 1.0f / 60.0f;
        ImGui::NewFrame();
        ImGui::SetNextWindowPos(ImVec2(20, 20));
        ImGui::SetNextWindowSize(ImVec2(200, 100));
        ImGui::Begin("Hello", nullptr, ImGuiWindowFlags_NoCollapse);
        ImGui::Text("Norva text through gfx");
        ImGui::End();
        ImGui::Render();
        gfx::touch(0);
        ImGui_ImplGfx_RenderDrawData(ImGui::GetDrawData());
        if (frame == 1)
            gfx::requestScreenShot({}, "imgui.png");
        gfx::frame();
    }
    ASSERT_EQ(cb.shots, 1);
    dumpIfAsked(cb, "imgui");
    // Outside the window: the clear colour. Inside: the window background; the title
    // bar and the text line hold brighter pixels.
    EXPECT_TRUE(near(pixelBgra(cb.data, cb.pitch, 5, 5), Rgba{0, 0, 0, 255}));
    EXPECT_TRUE(near(pixelBgra(cb.data, cb.pitch, 300, 200), Rgba{0, 0, 0, 255}));
    const Rgba inside = pixelBgra(cb.data, cb.pitch, 100, 100);
    EXPECT_GT(int(inside.r) + inside.g + inside.b, 0) << str(inside);
    int bright = 0;
    for (int y = 40; y < 70; ++y)  // the text row below the title bar
        for (int x = 25; x < 215; ++x)
        {
            const Rgba p = pixelBgra(cb.data, cb.pitch, std::uint32_t(x), std::uint32_t(y));
            bright += (p.r > 180 && p.g > 180 && p.b > 180) ? 1 : 0;
        }
    EXPECT_GT(bright, 30) << "text pixels";
    // Title bar: ImGui's active or inactive title colour spans the top of the window.
    const Rgba title = pixelBgra(cb.data, cb.pitch, 150, 28);
    EXPECT_GT(int(title.r) + title.g + title.b, 30) << str(title);

    if (window)
        ImGui_ImplSDL2_Shutdown();
    ImGui_ImplGfx_Shutdown();
    ImGui::DestroyContext();
    gfx::shutdown();
    if (window)
    {
        SDL_DestroyWindow(window);
        SDL_Quit();
    }
}
