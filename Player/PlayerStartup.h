#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace GX::PlayerStartup
{
    // The Player's positional command line, read as given (UTF-8).
    struct Arguments
    {
        std::string projectRoot;    // argument 1, else the executable's folder
        std::string scriptsFolder;  // argument 2, relative to the project root
        std::string firstScene;     // argument 3, relative to the assets folder
        bool useLibrary = false;    // argument 4 is exactly "useLibrary"
        int width = 1280;           // argument 5 by atol
        int height = 800;           // argument 6 by atol
        bool fullScreen = false;    // argument 7 is exactly "true"
        bool debugConsole = false;  // argument 8 is exactly "/d"
        bool sizeGiven = false;     // a width was given (six or more arguments)
    };

    // Reads argv[1..8] over the defaults; the project root starts as exeDir.
    Arguments readArguments(int argc, const char* const* argv, const std::string& exeDir);

    // SDL window flags: shown + resizable (36), with full screen (37) when
    // exclusive, else with full-screen desktop (4133).
    std::uint32_t windowFlags(bool fullScreen, bool exclusive);

    // A project lies in the folder: its "Assets/" folder or its "Assets.resources" archive.
    bool holdsProject(const std::string& folder);

    // The heap made ready for the first scene while the Player starts: ten times the size of the scene's file
    // (about what its objects take), between 8 and 256 MB; 0 without a file.
    std::size_t firstSceneHeap(std::optional<std::uint64_t> sceneFileBytes);

    // The start-up logo's fade, in logo time units (10 a second).
    struct Logo
    {
        static constexpr float duration = 40.0f;
        float elapsed = 0.0f;
        float alpha = 0.0f;

        // One frame after the logo was drawn with `alpha`: advances the time by
        // the frame's seconds and updates the alpha; false once the logo is
        // over (its time had reached the duration before this frame).
        bool advance(float deltaSeconds);
    };
}
