#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct SDL_Window;
// The window library's OpenGL context handle (its own declaration, repeated).
typedef void* SDL_GLContext;

namespace GX
{
    // The run-time services that the window starts, drives each frame and shuts
    // down: the asset cache, the renderer, physics, sound, navigation and the
    // scripting host. The application installs the engine's implementation
    // (Application/EngineServices.h); until then the defaults do nothing (no
    // renderer, no physics world, no sound device, no scripts, no scene).
    class RuntimeServices
    {
    public:
        // Fixed-update step of the scripts' "FixedUpdate", in scaled seconds.
        static constexpr float fixedTimeStep = 0.01f;

        virtual ~RuntimeServices() = default;

        // Start-up, always: the asset cache behind the asset seams, before the settings load.
        virtual void initAssets() {}
        // Work the renderer can do before a window of this client size exists (with the paths set).
        virtual void prepareRenderer(int width, int height) {}
        // Waits for what prepareRenderer started and drops it: a start that will not happen.
        virtual void dropPreparedRenderer() {}
        // Starts the renderer on the window; false stops the window start-up.
        // `beforePrograms` (may be empty) runs once the graphics layer has
        // started and before the renderer's first program: work that needs
        // neither then runs while the GL compiler sets itself up.
        virtual bool initRenderer(SDL_Window* window, SDL_GLContext glContext,
                                  const std::function<void()>& beforePrograms)
        {
            return true;
        }

        // Start-up, only with an open project.
        virtual void initPhysics() {}
        virtual void initAudio() {}
        virtual void initManagedApi() {}
        // Opens the engine and game assemblies; false stops the window start-up.
        virtual bool openLibrary() { return true; }

        // Per frame.
        // The renderer's back buffer follows the window's client size.
        virtual void resizeRenderer(std::uint32_t width, std::uint32_t height) {}
        // Draws the frame: the UI callback, the shadow maps and cameras, the
        // components' per-frame update, the post-render callbacks, the submission.
        virtual void renderFrame() {}
        // The sound listener follows the active audio listener; every audio source updates.
        virtual void updateAudio() {}
        // A scene is open (script calls and physics run only then).
        virtual bool isSceneLoaded() { return false; }
        // Bodies and vehicles update, the world steps by the scaled frame time
        // (fixed 1/120 s, at most 10 sub-steps), collision events go to scripts.
        virtual void updatePhysics(float scaledDeltaTime) {}
        // Obstacles and the tile cache update when a navigation mesh is loaded,
        // the agents too while game logic runs.
        virtual void updateNavigation(bool runtime) {}
        // Calls a script method on every object of the loaded scene ("" signature for none).
        virtual void callFunction(const std::string& method, const std::string& signature,
                                  const std::vector<std::int32_t>& arguments = {})
        {
        }
        virtual void destroyQueuedObjects() {}
        virtual void updateTemporaryDecals(float scaledDeltaTime) {}
        // The scene a script asked for, cleared by taking it; empty when none.
        virtual std::string takeRequestedScene() { return std::string(); }
        virtual void loadScene(const std::string& assetsPath, const std::string& scene) {}

        // Shutdown, in the window's order.
        virtual void releaseAudio() {}
        virtual void shutdownPhysics() {}
        virtual void clearNavigation() {}
        // Deletes every asset (shaders included).
        virtual void unloadAssets() {}
        // Stops the renderer, after the assets are gone.
        virtual void shutdownRenderer() {}
        virtual void destroyManagedObjects() {}
        virtual void closeLibrary() {}

        // Scaled time gathered towards the fixed updates, and the time the
        // fixed updates have reached (sums from zero, in double precision so that
        // a step still counts after years of game time).
        double accumulatedTime = 0.0;
        double fixedUpdateTime = 0.0;

        static RuntimeServices& get();
        // Installs an implementation (not owned); null restores the default.
        static void set(RuntimeServices* services);
    };
}
