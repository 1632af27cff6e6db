#include <cstdlib>
#include <string>

#include <SDL.h>

#include "Core/Debug.h"
#include "Core/Engine.h"
#include "Core/IO.h"
#include "Core/Window.h"
#include "Renderer/Renderer.h"

namespace
{
    std::string asFolder(std::string path)
    {
        if (!path.empty() && path.back() != '/')
            path += '/';
        return path;
    }

    int toSize(const char* text, int fallback)
    {
        if (!text)
            return fallback;
        char* end = nullptr;
        const long value = std::strtol(text, &end, 10);
        return (end && *end == '\0' && value >= 64 && value <= 16384) ? int(value) : fallback;
    }
}

// The Player's entry: opens a window on the project folder given first on the
// command line (optional; width and height may follow as the fifth and sixth
// arguments), runs the main loop and returns 0 after the orderly shutdown.
// SDL turns SIGINT and SIGTERM into a quit event, so they end the loop too.
// NORVA_PLAYER_SCREENSHOT names a PNG file for a screenshot of the third frame.
int main(int argc, char** argv)
{
    GX::Engine* engine = GX::Engine::getSingleton();
    engine->isRuntime = true;

    const std::string exeDir = GX::IO::getExecutableDir();
    engine->setBuiltinResourcesPath(exeDir + "BuiltinResources/");
    if (argc > 1 && argv[1][0] != '\0')
    {
        const std::string root = asFolder(argv[1]);
        engine->rootPath = root;
        engine->settingsPath = root + "Settings/";
        engine->setAssetsPath(root + "Assets/");
    }

    const int width = toSize(argc > 5 ? argv[5] : nullptr, 1280);
    const int height = toSize(argc > 6 ? argv[6] : nullptr, 720);
    const bool fullScreen = argc > 7 && std::string(argv[7]) == "true";

    std::string title = argc > 0 ? GX::IO::getFileName(argv[0]) : "Player";

    GX::Window window;
    if (!window.init(title, width, height, fullScreen ? SDL_WINDOW_FULLSCREEN : 0))
        return 1;

    GX::Renderer::clearColor = glm::vec4(0.0f, 0.0f, 0.0f, 1.0f);

    const char* screenshot = std::getenv("NORVA_PLAYER_SCREENSHOT");
    int frame = 0;
    window.run([&]() {
        if (screenshot && *screenshot && ++frame == 2)
            gfx::requestScreenShot(gfx::FrameBufferHandle{}, screenshot);
    });
    return 0;
}
