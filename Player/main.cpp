#include <algorithm>
#include <cstdlib>
#include <string>

#include <SDL.h>

#include "Application/EngineServices.h"
#include "Assets/ShaderCompiler.h"
#include "Core/Charset.h"
#include "Core/Debug.h"
#include "Core/Engine.h"
#include "Core/IO.h"
#include "Core/ProjectSettings.h"
#include "Core/Window.h"
#include "Renderer/Renderer.h"
#include "Serialization/Scene.h"

#ifndef NORVA_SAMPLE_PROJECT
#define NORVA_SAMPLE_PROJECT ""
#endif

namespace
{
    // Start-up state read from the positional command line.
    struct StartupState
    {
        std::string projectRoot;
        std::string scriptsFolder;
        std::string firstScene;
        bool useLibrary = false;
        int width = 1280;
        int height = 800;
        bool fullScreen = false;
        bool sizeGiven = false;
    };

    std::string asFolder(std::string path)
    {
        if (!path.empty() && path.back() != '/')
            path += '/';
        return path;
    }

    // The bundled sample project: beside the program, else in the source tree.
    std::string findSampleProject(const std::string& exeDir)
    {
        for (const std::string& root : {exeDir + "Samples/Showcase/", std::string(NORVA_SAMPLE_PROJECT)})
            if (!root.empty() && GX::IO::fileExists(asFolder(root) + "Settings/Engine.settings"))
                return asFolder(root);
        return std::string();
    }

    StartupState readCommandLine(int argc, char** argv, const std::string& exeDir)
    {
        StartupState state;
        state.projectRoot = exeDir;
        auto arg = [&](int i) {
            return GX::Charset::convert(argv[i], GX::Charset::CP_UTF8_, GX::Charset::activeCodePage());
        };
        if (argc > 1 && argv[1][0] != '\0')
            state.projectRoot = asFolder(arg(1));
        if (argc > 2)
            state.scriptsFolder = arg(2);
        if (argc > 3)
            state.firstScene = arg(3);
        if (argc > 4)
            state.useLibrary = arg(4) == "useLibrary";
        if (argc > 5)
            state.width = int(std::atol(argv[5]));
        if (argc > 6)
            state.height = int(std::atol(argv[6]));
        if (argc > 7)
            state.fullScreen = arg(7) == "true";
        state.sizeGiven = argc >= 6;

        // Without arguments the Player opens the bundled sample.
        if (argc <= 1)
        {
            const std::string sample = findSampleProject(exeDir);
            if (!sample.empty())
            {
                state.projectRoot = sample;
                state.useLibrary = true;
            }
        }
        return state;
    }
}

// The Player's entry. Positional arguments: project root, scripts folder,
// first scene, "useLibrary", width, height, "true" for full screen. Without
// arguments it opens the bundled sample project. Returns 1 when the shader
// compiler tool is missing or the window cannot start, else 0 after the
// orderly shutdown. SDL turns SIGINT and SIGTERM into a quit event.
// NORVA_PLAYER_SCREENSHOT names a PNG file for a screenshot of frame
// NORVA_PLAYER_FRAMES (default 3, at least 2) after the scene loaded. With
// NORVA_PLAYER_QUIT=1 the Player quits once the screenshot is written, or,
// without a screenshot, after NORVA_PLAYER_FRAMES frames.
int main(int argc, char** argv)
{
    GX::Engine* engine = GX::Engine::getSingleton();
    engine->isRuntime = true;

    const std::string exeDir = GX::IO::getExecutableDir();
    const std::string compiler = GX::ShaderCompiler::executableFolder() + GX::ShaderCompiler::toolName;
    if (!GX::IO::fileExists(compiler))
    {
        GX::Debug::startLogFile(exeDir + "player.log");
        GX::Debug::log(std::string("Player cannot start: ") + GX::ShaderCompiler::toolName +
                           " is missing.\nRestore this file next to Player and try again.\n\nExpected path:\n" +
                           compiler,
                       GX::Debug::Error, true);
        GX::Debug::log("Startup cancelled before renderer initialization; exit code 1.", GX::Debug::Info, true);
        return 1;
    }

    const StartupState state = readCommandLine(argc, argv, exeDir);
    const std::string& root = state.projectRoot;
    // The library folder exists first: a missing data folder is read as its archive.
    if (state.useLibrary)
        GX::IO::createDir(root + "Library/", true);
    engine->rootPath = root;
    engine->setAssetsPath(root + "Assets/");
    engine->setLibraryPath(root + (state.useLibrary ? "Library/" : "Assets/"));
    engine->settingsPath = root + "Settings/";
    engine->scriptsPath = root + state.scriptsFolder;
    engine->setBuiltinResourcesPath(exeDir + "BuiltinResources/");

    GX::ProjectSettings& settings = GX::ProjectSettings::global();
    GX::ProjectSettings::load(settings);

    int width = state.width;
    int height = state.height;
    bool fullScreen = state.fullScreen;
    bool exclusive = false;
    if (!state.sizeGiven)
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
    if (width < 64 || width > 16384)
        width = 1280;
    if (height < 64 || height > 16384)
        height = 800;
    std::uint32_t flags = SDL_WINDOW_SHOWN | SDL_WINDOW_RESIZABLE;
    if (fullScreen)
        flags |= exclusive ? SDL_WINDOW_FULLSCREEN : SDL_WINDOW_FULLSCREEN_DESKTOP;

    const std::string title = argc > 0 ? GX::IO::getFileNameWithoutExtension(argv[0]) : "Player";
    GX::Application::installServices();
    GX::Window window;
    if (!window.init(title, width, height, flags))
        return 1;

    GX::Renderer::clearColor = glm::vec4(0.0f, 0.0f, 0.0f, 1.0f);

    const std::string scene = !state.firstScene.empty() ? state.firstScene : settings.startupScene;
    if (!scene.empty())
    {
        // The scene's lighting and fog reach the renderer through its scene service.
        GX::Scene::load(engine->assetsPath, scene);
        if (!GX::Scene::loadedScene.empty())
            GX::Debug::log("Scene opened: " + scene + " (" + std::to_string(engine->getGameObjects().size()) +
                               " objects)",
                           GX::Debug::Info, true);
    }
    else
        GX::Debug::log("Startup scene is not set", GX::Debug::Warning, true);

    // Unattended runs: an optional screenshot, then an optional quit.
    const char* screenshotText = std::getenv("NORVA_PLAYER_SCREENSHOT");
    const std::string screenshot = screenshotText ? screenshotText : "";
    const char* framesText = std::getenv("NORVA_PLAYER_FRAMES");
    const char* quitText = std::getenv("NORVA_PLAYER_QUIT");
    const bool quitWhenDone = quitText && *quitText && std::string(quitText) != "0";
    const int frames = framesText && *framesText ? std::atoi(framesText) : 3;
    // The screenshot is saved at the end of the frame after its request.
    const int shotFrame = std::max(2, frames);
    const int lastFrame = screenshot.empty() ? std::max(1, frames) : shotFrame + 2;
    int frame = 0;
    window.run([&]() {
        if (screenshot.empty() && !quitWhenDone)
            return;
        ++frame;
        if (!screenshot.empty() && frame == shotFrame)
            gfx::requestScreenShot(gfx::FrameBufferHandle{}, screenshot.c_str());
        if (quitWhenDone && frame == lastFrame)
        {
            GX::Debug::log("Quitting after " + std::to_string(frame) + " frames", GX::Debug::Info, true);
            engine->quitRequested = true;
        }
    });
    return 0;
}
