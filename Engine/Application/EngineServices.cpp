#include "Application/EngineServices.h"

#include "Animation/Animation.h"
#include "Application/SceneAssetServiceImpl.h"
#include "Assets/Asset.h"
#include "Assets/AssetServices.h"
#include "Audio/AudioKinds.h"
#include "Audio/SoundManager.h"
#include "Physics/PhysicsManager.h"
#include "Physics/PhysicsRuntime.h"
#include "Renderer/Renderer.h"
#include "Serialization/Scene.h"

namespace GX
{
    void EngineServices::initAssets()
    {
        AssetCacheService::install();
        SceneAssetCacheService::install();
    }

    bool EngineServices::initRenderer(SDL_Window* window, SDL_GLContext glContext)
    {
        Renderer::init(window, glContext);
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

    bool EngineServices::isSceneLoaded()
    {
        return !Scene::loadedScene.empty();
    }

    namespace Application
    {
        EngineServices& services()
        {
            static EngineServices engineServices;
            return engineServices;
        }

        void installServices()
        {
            installAnimation();
            installPhysics();
            RuntimeServices::set(&services());
            registerAudioKinds();
        }
    }
}
