/*
 * Turns start-up input into plain values: the argument list, the window mode, whether a folder
 * holds a project, the logo's fade and the heap size for the first scene. The functions share no
 * state; only the logo carries its time and alpha from one frame to the next.
 */
#include "PlayerStartup.h"

#include <algorithm>
#include <cstdlib>

#include <SDL.h>

#include "Core/IO.h"

namespace GX::PlayerStartup
{
    Arguments readArguments(int argc, const char* const* argv, const std::string& exeDir)
    {
        Arguments arguments;
        arguments.projectRoot = exeDir;
        // Narrow strings are UTF-8 and so is the engine's code page: each argument is kept as given.
        auto has = [&](int position) { return argc > position && argv[position]; };
        // An empty root keeps the executable's folder; a root without its closing separator gets one.
        if (has(1) && argv[1][0] != '\0')
        {
            arguments.projectRoot = argv[1];
            if (arguments.projectRoot.back() != '/')
                arguments.projectRoot += '/';
        }
        if (has(2))
            arguments.scriptsFolder = argv[2];
        if (has(3))
            arguments.firstScene = argv[3];
        if (has(4))
            arguments.useLibrary = std::string(argv[4]) == "useLibrary";
        if (has(5))
            arguments.width = int(std::atol(argv[5]));
        if (has(6))
            arguments.height = int(std::atol(argv[6]));
        if (has(7))
            arguments.fullScreen = std::string(argv[7]) == "true";
        if (has(8))
            arguments.debugConsole = std::string(argv[8]) == "/d";
        // argc counts the program's name, so 6 means argument 5 is present; main then takes size
        // and full-screen mode from the arguments, not the settings.
        arguments.sizeGiven = argc >= 6;
        return arguments;
    }

    std::uint32_t windowFlags(bool fullScreen, bool exclusive)
    {
        std::uint32_t flags = SDL_WINDOW_SHOWN | SDL_WINDOW_RESIZABLE;
        if (fullScreen)
            flags |= exclusive ? SDL_WINDOW_FULLSCREEN : SDL_WINDOW_FULLSCREEN_DESKTOP;
        return flags;
    }

    bool holdsProject(const std::string& folder)
    {
        // The names are appended directly, so the folder must end with a separator.
        return IO::dirExists(folder + "Assets/") || IO::fileExists(folder + "Assets.resources");
    }

    bool Logo::advance(float deltaSeconds)
    {
        // main sets elapsed to duration when arguments are given, so the first call already ends
        // the logo.
        if (elapsed >= duration)
            return false;
        elapsed += 10.0f * deltaSeconds;
        // Between 3 and 37 neither branch runs and alpha keeps its last value.
        if (elapsed <= 3.0f)
            alpha = elapsed * 0.33333334f;
        else if (elapsed >= duration - 3.0f)
            alpha = (duration - 1.0f - elapsed) * 0.33333334f;
        return true;
    }

    std::size_t firstSceneHeap(std::optional<std::uint64_t> sceneFileBytes)
    {
        if (!sceneFileBytes)
            return 0;
        constexpr std::uint64_t least = 8ull << 20, most = 256ull << 20;
        // Comparing with a tenth of the limit first keeps the multiplication below from
        // overflowing. A 2 MB file gives 20 MB; an empty one still gives 8 MB.
        if (*sceneFileBytes >= most / 10)
            return std::size_t(most);
        return std::size_t(std::max(*sceneFileBytes * 10, least));
    }
}
