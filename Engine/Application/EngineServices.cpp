/*
 * Forwards the window's run-time service calls to the static managers behind them, so the window
 * can drive rendering, sound, physics, navigation and scripts through one interface. The class
 * keeps no state of its own; what lasts between calls lives in the managers, such as the
 * renderer's initialized flag, the open scene's path and the pending scene name. installServices
 * does the wiring at start-up: it installs the subsystems, registers their component kinds and
 * hands the single instance to RuntimeServices, through which the later calls arrive.
 */
#include "Application/EngineServices.h"

#include "Animation/Animation.h"
#include "Application/SceneAssetServiceImpl.h"
#include "Assets/Asset.h"
#include "Assets/AssetServices.h"
#include "Audio/AudioKinds.h"
#include "Audio/SoundManager.h"
#include "CSG/CSGManager.h"
#include "Effects/DecalRenderer.h"
#include "Effects/EffectKinds.h"
#include "Navigation/NavigationManager.h"
#include "Particles/ParticleKinds.h"
#include "Physics/PhysicsManager.h"
#include "Physics/PhysicsRuntime.h"
#include "Renderer/Renderer.h"
#include "Scripting/APIManager.h"
#include "Scripting/ScriptingHost.h"
#include "Serialization/Scene.h"
#include "Terrain/TerrainKinds.h"
#include "UI/UIKinds.h"

namespace GX
{
    void EngineServices::initAssets()
    {
        AssetCacheService::install();
        SceneAssetCacheService::install();
    }

    void EngineServices::prepareRenderer(int width, int height)
    {
        Renderer::prepareResources(width, height);
    }

    void EngineServices::dropPreparedRenderer() { Renderer::dropPreparedResources(); }

    bool EngineServices::initRenderer(SDL_Window* window, SDL_GLContext glContext,
                                      const std::function<void()>& beforePrograms)
    {
        Renderer::init(window, glContext, beforePrograms);
        // Success is read from the flag that init leaves behind, since the call itself reports
        // nothing here.
        return Renderer::initialized;
    }

    void EngineServices::resizeRenderer(std::uint32_t width, std::uint32_t height)
    {
        Renderer::resize(width, height);
    }

    void EngineServices::renderFrame()
    {
        Renderer::renderFrame();
    }

    void EngineServices::initAudio()
    {
        SoundManager::init();
    }

    void EngineServices::updateAudio()
    {
        SoundManager::update();
    }

    void EngineServices::releaseAudio()
    {
        SoundManager::shutdown();
    }

    void EngineServices::unloadAssets()
    {
        Asset::unloadAll();
    }

    void EngineServices::shutdownRenderer()
    {
        Renderer::shutdown();
    }

    void EngineServices::initPhysics()
    {
        PhysicsManager::init();
    }

    void EngineServices::updatePhysics(float scaledDeltaTime)
    {
        PhysicsManager::update(scaledDeltaTime);
    }

    void EngineServices::shutdownPhysics()
    {
        PhysicsManager::shutdown();
    }

    void EngineServices::updateNavigation(bool runtime)
    {
        NavigationManager::update(runtime);
    }

    void EngineServices::clearNavigation()
    {
        NavigationManager::shutdown();
    }

    bool EngineServices::isSceneLoaded()
    {
        // An empty path stands for no open scene, so clearing the path is enough to make this
        // false.
        return !Scene::loadedScene.empty();
    }

    void EngineServices::initManagedApi() { APIManager::init(); }

    bool EngineServices::openLibrary() { return APIManager::openLibrary(); }

    void EngineServices::callFunction(const std::string& method, const std::string& signature,
                                      const std::vector<std::int32_t>& arguments)
    {
        // The script call takes untyped, non-const pointers, so the arguments are copied first.
        // The pointers refer to elements of this copy, which must therefore keep its size until
        // the call returns. Arguments {1280, 720} give two pointers, to the copied 1280 and 720;
        // an empty list is passed as a null array.
        std::vector<std::int32_t> values = arguments;
        std::vector<void*> pointers;
        for (std::int32_t& value : values)
            pointers.push_back(&value);
        APIManager::callFunction(method, pointers.empty() ? nullptr : pointers.data(), signature);
    }

    void EngineServices::destroyQueuedObjects() { APIManager::destroyQueuedObjects(); }

    void EngineServices::updateTemporaryDecals(float scaledDeltaTime)
    {
        // Expired decals are handed to queueDestroy instead of being deleted on the spot, so their
        // objects stay until the destruction queue is worked off by destroyQueuedObjects.
        DecalRenderer::updateTemporaryDecals(scaledDeltaTime, APIManager::queueDestroy);
    }

    std::string EngineServices::takeRequestedScene()
    {
        std::string scene;
        // Swapping with an empty string reads and clears the request in one step, so a requested
        // scene is handed out once and the next call returns an empty name until another request
        // is made.
        scene.swap(APIManager::pendingSceneName);
        return scene;
    }

    void EngineServices::loadScene(const std::string& assetsPath, const std::string& scene)
    {
        Scene::load(assetsPath, scene);
    }

    void EngineServices::destroyManagedObjects() { APIManager::destroyManagedObjects(); }

    void EngineServices::closeLibrary() { APIManager::closeLibrary(); }

    namespace Application
    {
        EngineServices& services()
        {
            // Built on the first call and kept until the program ends, so the pointer given to
            // RuntimeServices stays valid while the window runs.
            static EngineServices engineServices;
            return engineServices;
        }

        void installServices()
        {
            installAnimation();
            installPhysics();
            installNavigation();
            installCSG();
            RuntimeServices::set(&services());
            registerAudioKinds();
            registerParticleKinds();
            registerTerrainKinds();
            registerUIKinds();
            registerEffectKinds();
            installScriptingHost();
        }
    }
}
