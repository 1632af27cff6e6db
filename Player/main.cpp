#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <string>

#include <SDL.h>
#include <imgui.h>

#include <gfx/imgui_impl_gfx.h>
#include <platform/MessageBox.h>
#include <platform/System.h>
#include <platform/X11Setup.h>

#include "Application/EngineServices.h"
#include "Assets/ShaderCompiler.h"
#include "Assets/Texture.h"
#include "Core/Debug.h"
#include "Core/Engine.h"
#include "Core/IO.h"
#include "Core/ProjectSettings.h"
#include "Core/Time.h"
#include "Core/Window.h"
#include "PlayerStartup.h"
#include "Renderer/Renderer.h"
#include "Serialization/Scene.h"
#include "StartupLogoImage.h"

#ifndef NORVA_SAMPLE_PROJECT
#define NORVA_SAMPLE_PROJECT ""
#endif

namespace
{
    GX::PlayerStartup::Arguments arguments;
    GX::PlayerStartup::Logo logo;
    // Set once the logo has handed over to the first scene.
    bool sceneStarted = false;

    // The bundled sample project: beside the program, else in the source tree.
    std::string findSampleProject(const std::string& exeDir)
    {
        for (std::string root : {exeDir + "Samples/Showcase/", std::string(NORVA_SAMPLE_PROJECT)})
        {
            if (!root.empty() && root.back() != '/')
                root += '/';
            if (!root.empty() && GX::IO::fileExists(root + "Settings/Engine.settings"))
                return root;
        }
        return std::string();
    }

    // Logs the missing shader compiler and tells the user; the caller exits with 1.
    void reportMissingCompiler(const std::string& exeDir, const std::string& compiler)
    {
        GX::Debug::startLogFile(exeDir + "player.log");
        const std::string text = std::string("Player cannot start: ") + GX::ShaderCompiler::toolName +
                                 " is missing.\nRestore this file next to Player and try again.\n\nExpected path:\n" +
                                 compiler;
        GX::Debug::log(text, GX::Debug::Error, true);
        GX::Debug::log("Startup cancelled before renderer initialization; exit code 1.", GX::Debug::Info, true);
        std::fprintf(stderr, "%s\n", text.c_str());
        std::fflush(stderr);
        platform::showMessageBox(platform::MessageBoxKind::Error, "Player - missing shader compiler", text);
    }

    // The first scene: the argument's, else the settings' start-up scene.
    std::string firstScene(const GX::ProjectSettings& settings)
    {
        return !arguments.firstScene.empty() ? arguments.firstScene : settings.startupScene;
    }

    // Loads the first scene.
    void loadFirstScene(const GX::ProjectSettings& settings)
    {
        GX::Engine* engine = GX::Engine::getSingleton();
        const std::string scene = firstScene(settings);
        if (scene.empty())
        {
            GX::Debug::log("Startup scene is not set", GX::Debug::Warning, true);
            return;
        }
        GX::Scene::load(engine->assetsPath, scene);
        if (!GX::Scene::loadedScene.empty())
            GX::Debug::log("Scene opened: " + scene + " (" + std::to_string(engine->getGameObjects().size()) +
                               " objects)",
                           GX::Debug::Info, true);
    }

    // The start-up logo, drawn once a frame as the interface callback; once it
    // is over it removes itself and loads the first scene.
    void drawStartupLogo(int width, int height, GX::Texture* texture, const GX::ProjectSettings* settings)
    {
        ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
        ImGui::PushStyleColor(ImGuiCol_WindowBg, ImVec4(0.0f, 0.0f, 0.0f, 1.0f));
        ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f), ImGuiCond_Always, ImVec2(0.0f, 0.0f));
        ImGui::SetNextWindowSize(ImVec2(float(width), float(height)), ImGuiCond_Always);
        ImGui::Begin("__Logo__", nullptr,
                     ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove);
        ImGui::PopStyleColor();
        ImGui::PopStyleVar();
        ImGui::SetCursorPos(ImVec2(float(width / 2 - 256), float(height / 2 - 256)));
        if (texture)
            ImGui::Image(ImGui_ImplGfx_TextureId(texture->handle), ImVec2(512.0f, 512.0f), ImVec2(0.0f, 1.0f),
                         ImVec2(1.0f, 0.0f), ImVec4(1.0f, 1.0f, 1.0f, logo.alpha), ImVec4(0.0f, 0.0f, 0.0f, 0.0f));
        ImGui::End();

        if (logo.advance(GX::Time::deltaTime))
            return;
        GX::Renderer::setUICallback({});
        sceneStarted = true;
        loadFirstScene(*settings);
    }
}

// The Player's entry. Positional arguments: project root, scripts folder,
// first scene, "useLibrary", width, height, "true" for full screen, "/d" to
// mirror the log to standard error. Without arguments it runs the project
// beside it (a built game), else the bundled sample. Returns 1 when the
// shader compiler tool is missing or the window cannot start, else 0 after
// the orderly shutdown. SDL turns SIGINT and SIGTERM into a quit event.
// NORVA_PLAYER_SCREENSHOT names a PNG file for a screenshot of frame
// NORVA_PLAYER_FRAMES (default 3, at least 1) of the first scene, counted from
// the frame after the one that loaded it (frame 1 is the first that shows it);
// the picture is read back and written at the end of that frame.
// With NORVA_PLAYER_QUIT=1 the Player quits once the screenshot is written,
// or, without a screenshot, after NORVA_PLAYER_FRAMES frames of the scene.
// NORVA_PLAYER_KEY="scancode,first,last" pushes that key's press into the
// main loop at scene frame `first` and its release at frame `last`.
int main(int argc, char** argv)
{
    // Before any X client (SDL's window, a message box).
    platform::setUpX11();
    // Scene loads free and allocate the same blocks again; freed ones stay for them.
    platform::keepFreedMemory();
    GX::Engine* engine = GX::Engine::getSingleton();
    engine->isRuntime = true;

    const std::string exeDir = GX::IO::getExecutableDir();
    const std::string compiler = GX::ShaderCompiler::executableFolder() + GX::ShaderCompiler::toolName;
    if (!GX::IO::fileExists(compiler))
    {
        reportMissingCompiler(exeDir, compiler);
        return 1;
    }

    // The logo's pixels are decoded while the window and the renderer start.
    std::future<GX::Texture::DecodedImage> logoPixels = std::async(std::launch::async, [] {
        GX::Texture::DecodedImage decoded;
        GX::Texture::decodePlainImage(GX::PlayerStartupLogo::image, GX::PlayerStartupLogo::imageSize, decoded);
        return decoded;
    });

    arguments = GX::PlayerStartup::readArguments(argc, argv, exeDir);
    // Linux has no console window to open: the log goes to standard error as well.
    if (arguments.debugConsole)
        GX::Debug::mirrorToStandardError = true;
    // Without arguments and without a project beside it the Player opens the bundled sample.
    if (argc <= 1 && !GX::PlayerStartup::holdsProject(exeDir))
    {
        const std::string sample = findSampleProject(exeDir);
        if (!sample.empty())
        {
            arguments.projectRoot = sample;
            arguments.useLibrary = true;
        }
    }

    const std::string& root = arguments.projectRoot;
    // The library folder exists first: a missing data folder is read as its archive.
    if (arguments.useLibrary)
        GX::IO::createDir(root + "Library/", true);
    const std::string projectName = argc > 0 && argv[0] ? GX::IO::getFileNameWithoutExtension(argv[0]) : "Player";
    engine->projectName = projectName;
    engine->rootPath = root;
    engine->setAssetsPath(root + "Assets/");
    engine->setLibraryPath(root + (arguments.useLibrary ? "Library/" : "Assets/"));
    engine->settingsPath = root + "Settings/";
    engine->scriptsPath = root + arguments.scriptsFolder;
    engine->setBuiltinResourcesPath(exeDir + "BuiltinResources/");

    GX::ProjectSettings& settings = GX::ProjectSettings::global();
    GX::ProjectSettings::load(settings);

    int width = arguments.width;
    int height = arguments.height;
    bool fullScreen = arguments.fullScreen;
    bool exclusive = false;
    if (!arguments.sizeGiven)
    {
        width = settings.screenWidth;
        height = settings.screenHeight;
        fullScreen = settings.fullScreen;
        exclusive = settings.exclusiveMode;
        SDL_DisplayMode mode;
        if (settings.useNativeResolution && SDL_InitSubSystem(SDL_INIT_VIDEO) == 0 &&
            SDL_GetDesktopDisplayMode(0, &mode) == 0)
        {
            width = mode.w;
            height = mode.h;
        }
    }
    const std::uint32_t flags = GX::PlayerStartup::windowFlags(fullScreen, exclusive);

    GX::Application::installServices();
    // EGL on X11: the window's GL library starts without the test context GLX
    // makes first (same driver and pictures). A user's SDL_VIDEO_X11_FORCE_EGL=0 still wins.
    SDL_SetHint(SDL_HINT_VIDEO_X11_FORCE_EGL, "1");
    GX::Window window;
    if (!window.init(projectName, width, height, flags, GX::Window::centredPosition, GX::Window::centredPosition))
        return 1;
    GX::Debug::log("Player window \"" + projectName + "\": " + std::to_string(width) + " x " + std::to_string(height) + ", flags " +
                       std::to_string(flags) + "; library " + engine->libraryPath,
                   GX::Debug::Info, true);

    // The first scene's objects find their memory made: it is populated while the first frames run.
    if (const std::string scene = firstScene(settings); !scene.empty())
        platform::readyHeap(GX::PlayerStartup::firstSceneHeap(GX::IO::dataFileSize(engine->assetsPath, scene)));

    const int windowWidth = window.getWidth();
    const int windowHeight = window.getHeight();
    GX::Texture* logoTexture =
        GX::Texture::createFromMemory("system/", "StartupLogo", GX::PlayerStartupLogo::image,
                                      std::int32_t(GX::PlayerStartupLogo::imageSize), logoPixels.get());
    if (argc > 1)
        logo.elapsed = GX::PlayerStartup::Logo::duration;
    GX::Renderer::clearColor = glm::vec4(0.0f, 0.0f, 0.0f, 1.0f);
    const GX::ProjectSettings* settingsPointer = &settings;
    GX::Renderer::setUICallback([windowWidth, windowHeight, logoTexture, settingsPointer]() {
        drawStartupLogo(windowWidth, windowHeight, logoTexture, settingsPointer);
    });

    // Unattended runs: an optional screenshot of the scene, then an optional quit.
    const char* screenshotText = std::getenv("NORVA_PLAYER_SCREENSHOT");
    const std::string screenshot = screenshotText ? screenshotText : "";
    const char* framesText = std::getenv("NORVA_PLAYER_FRAMES");
    const char* quitText = std::getenv("NORVA_PLAYER_QUIT");
    const bool quitWhenDone = quitText && *quitText && std::string(quitText) != "0";
    const int frames = framesText && *framesText ? std::atoi(framesText) : 3;
    const int shotFrame = std::max(1, frames);
    const int lastFrame = screenshot.empty() ? std::max(1, frames) : shotFrame;
    int heldKey = -1, keyFirst = 0, keyLast = 0;
    if (const char* keyText = std::getenv("NORVA_PLAYER_KEY"))
        if (std::sscanf(keyText, "%d,%d,%d", &heldKey, &keyFirst, &keyLast) != 3)
            heldKey = -1;
    const auto pushKey = [](int scancode, bool down) {
        SDL_Event event{};
        event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        event.key.keysym.scancode = SDL_Scancode(scancode);
        SDL_PushEvent(&event);
    };
    int frame = 0;
    bool sceneRunning = false;
    // The request is made inside the frame, after any inner frames of its
    // start (the environment capture), so the frame's own picture is saved.
    std::string shotCallback;
    if (!screenshot.empty())
        shotCallback = GX::Renderer::addPostRenderCallback([&]() {
            if (sceneRunning && frame + 1 == shotFrame)
                gfx::requestScreenShot(gfx::FrameBufferHandle{}, screenshot.c_str());
        });
    window.run([&]() {
        if ((screenshot.empty() && !quitWhenDone && heldKey < 0) || !sceneStarted)
            return;
        // Frames are counted from the first one that runs the scene from its start.
        if (!sceneRunning)
        {
            sceneRunning = true;
            return;
        }
        ++frame;
        if (heldKey >= 0 && (frame == keyFirst || frame == keyLast))
            pushKey(heldKey, frame == keyFirst);
        if (quitWhenDone && frame == lastFrame)
        {
            GX::Debug::log("Quitting after " + std::to_string(frame) + " frames", GX::Debug::Info, true);
            engine->quitRequested = true;
        }
    });
    if (!shotCallback.empty())
        GX::Renderer::removePostRenderCallback(shotCallback);
    return 0;
}
