#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <glm/glm.hpp>

struct SDL_Window;

namespace GX
{
    class Camera;
    class Mesh;
    class ProjectSettings;
}

// Set-up shared by the test programs that draw on the OpenGL back end.
namespace NorvaGpuTest
{
    // The environment variable's value, else fallback.
    std::string envOr(const char* name, const std::string& fallback);

    // Points the shader compiler at the built tools and the engine at the source tree's
    // builtin resources, running as the player with assets beside the test program.
    void useBuildTree();

    // Turns off the screen-space effects a pixel test does not look at (bloom,
    // SSR, FXAA), so colours read back are the lit surfaces' own.
    void plainPostEffects(GX::ProjectSettings& settings);

    // Packs the files below a folder (links followed) into a new zip archive,
    // entries named by their path below the folder, as the engine reads a
    // data folder's ".resources" archive. False when the archive cannot be written.
    bool packFolder(const std::string& folder, const std::string& zipPath);

    // Runs a program with its arguments and extra environment variables (an
    // empty value unsets one) and waits for it at most `timeoutSeconds`. Returns
    // the wait status, or -1 when it did not end in time and was killed.
    int runAndWait(const std::string& program, const std::vector<std::string>& arguments,
                   const std::vector<std::pair<std::string, std::string>>& environment, int timeoutSeconds);

    // Starts SDL, a hidden OpenGL window of the size given, FreeImage and the
    // renderer on the window. Null (the failing step in `error`, nothing left
    // started) when SDL fails or there is no display to open the window on: the
    // caller skips its case then.
    SDL_Window* openRenderer(const char* title, int width, int height, std::string& error);

    // useBuildTree, then the global project settings without shadows and with plainPostEffects, then
    // openRenderer: the set-up of a pixel test that looks at lit surfaces alone.
    SDL_Window* openPlainRenderer(const char* title, int width, int height, std::string& error);

    // Renders frames until the renderer's back buffer (width x height, BGRA, upside down)
    // is read back into `pixels`, and saves it as a PNG at `pngPath` for looking at.
    // False, with the failing step in `error`, when no back buffer or no read-back comes.
    bool captureBackBuffer(int width, int height, std::vector<std::uint8_t>& pixels, const std::string& pngPath,
                           std::string& error);

    // A loaded mesh in memory: a unit cube centred on the origin, or a 20 x 20
    // plane facing +Y; every face has both windings, so it shows whichever way
    // the culling goes.
    GX::Mesh* makeTestMesh(const std::string& name, bool cube);

    // Mean red, green and blue of the 3 x 3 pixels around where the camera
    // sees a world point, in a back buffer read by captureBackBuffer.
    glm::vec3 colorAt(const std::vector<std::uint8_t>& bgra, int width, int height, GX::Camera* camera,
                      const glm::vec3& world);

    // Shuts the renderer down, unloads shaders, closes FreeImage, the window and SDL
    // (when a window opened), and clears the engine's asset and builtin resource paths.
    void closeRenderer(SDL_Window* window);
}
