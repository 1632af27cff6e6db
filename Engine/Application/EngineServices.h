#pragma once

#include "Core/RuntimeServices.h"

namespace GX
{
    // The engine's run-time services: the asset cache behind the core's and the
    // scene's asset seams, and the renderer. Each later subsystem adds its
    // part here; the window reaches them only through RuntimeServices.
    class EngineServices : public RuntimeServices
    {
    public:
        // Installs the asset cache behind Services and SceneServices.
        void initAssets() override;
        // Starts the renderer on the window; false when it did not start.
        void prepareRenderer(int width, int height) override;
        void dropPreparedRenderer() override;
        bool initRenderer(SDL_Window* window, SDL_GLContext glContext,
                          const std::function<void()>& beforePrograms) override;
        // The renderer's back buffer follows the client size.
        void resizeRenderer(std::uint32_t width, std::uint32_t height) override;
        // Draws and submits one frame.
        void renderFrame() override;
        // Opens the sound device (its result is ignored: the engine runs on without sound).
        void initAudio() override;
        // The listener follows the active audio listener; every audio source updates.
        void updateAudio() override;
        // Closes the sound context and device.
        void releaseAudio() override;
        // Deletes every asset (shaders included).
        void unloadAssets() override;
        // Stops the renderer.
        void shutdownRenderer() override;

        // The physics world: built at start-up, stepped each frame while the
        // game runs with a scene open, torn down at the end.
        void initPhysics() override;
        void updatePhysics(float scaledDeltaTime) override;
        void shutdownPhysics() override;
        // Obstacles, the tile cache and (while the game runs) the agents, each
        // frame a navigation mesh exists; the mesh is freed at the end.
        void updateNavigation(bool runtime) override;
        void clearNavigation() override;
        // A scene is open: its path is set.
        bool isSceneLoaded() override;
        // The Mono host: the runtime, the script library and the script calls.
        void initManagedApi() override;
        bool openLibrary() override;
        // Integer arguments cross by pointer, as Mono takes value types.
        void callFunction(const std::string& method, const std::string& signature,
                          const std::vector<std::int32_t>& arguments = {}) override;
        void destroyQueuedObjects() override;
        // Ages the temporary decals; the expired and surplus go to the scripts' destruction queue.
        void updateTemporaryDecals(float scaledDeltaTime) override;
        std::string takeRequestedScene() override;
        void loadScene(const std::string& assetsPath, const std::string& scene) override;
        void destroyManagedObjects() override;
        void closeLibrary() override;
    };

    // The wiring both programs share: what the window runs on.
    namespace Application
    {
        // The process-wide engine services.
        EngineServices& services();
        // Installs the animation component's parts, the physics kinds and
        // layer-collision service, the CSG kinds and manager, the audio and video kinds, the engine
        // services as the window's run-time services, and the scripting host
        // behind the core's and the scene's seams.
        void installServices();
    }
}
