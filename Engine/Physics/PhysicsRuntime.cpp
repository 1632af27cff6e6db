#include "Physics/PhysicsRuntime.h"

#include "Components/RigidBody.h"
#include "Core/RuntimeServices.h"
#include "Core/Services.h"
#include "Physics/PhysicsManager.h"
#include "Serialization/Scene.h"

namespace GX
{
    namespace
    {
        // The physics hooks; everything else goes to the services behind.
        class PhysicsRuntimeHooks : public RuntimeServices
        {
        public:
            explicit PhysicsRuntimeHooks(RuntimeServices& next) : next(next) {}

            void initPhysics() override { PhysicsManager::init(); }
            void updatePhysics(float scaledDeltaTime) override { PhysicsManager::update(scaledDeltaTime); }
            void shutdownPhysics() override { PhysicsManager::shutdown(); }
            bool isSceneLoaded() override { return !Scene::loadedScene.empty() || next.isSceneLoaded(); }

            void initAudio() override { next.initAudio(); }
            void initManagedApi() override { next.initManagedApi(); }
            bool openLibrary() override { return next.openLibrary(); }
            void updateAudio() override { next.updateAudio(); }
            void updateNavigation(bool runtime) override { next.updateNavigation(runtime); }
            void callFunction(const std::string& method, const std::string& signature,
                              const std::vector<std::int32_t>& arguments) override
            {
                next.callFunction(method, signature, arguments);
            }
            void destroyQueuedObjects() override { next.destroyQueuedObjects(); }
            void updateTemporaryDecals(float scaledDeltaTime) override { next.updateTemporaryDecals(scaledDeltaTime); }
            std::string takeRequestedScene() override { return next.takeRequestedScene(); }
            void loadScene(const std::string& assetsPath, const std::string& scene) override
            {
                next.loadScene(assetsPath, scene);
            }
            void releaseAudio() override { next.releaseAudio(); }
            void clearNavigation() override { next.clearNavigation(); }
            void unloadAssets() override { next.unloadAssets(); }
            void destroyManagedObjects() override { next.destroyManagedObjects(); }
            void closeLibrary() override { next.closeLibrary(); }

        private:
            RuntimeServices& next;
        };

        // A body's ignore-collision pairs after a layer change.
        class LayerCollisionService : public PhysicsService
        {
        public:
            void updateLayerCollisions(Component* component) override
            {
                if (auto* body = dynamic_cast<RigidBody*>(component))
                    body->updateLayerCollisions();
            }
        };
    }

    std::unique_ptr<RuntimeServices> makePhysicsRuntimeServices(RuntimeServices& next)
    {
        return std::make_unique<PhysicsRuntimeHooks>(next);
    }

    void installPhysics()
    {
        static bool installed = false;
        if (installed)
            return;
        installed = true;
        registerPhysicsKinds();
        static LayerCollisionService layers;
        Services::setPhysics(&layers);
        static std::unique_ptr<RuntimeServices> hooks = makePhysicsRuntimeServices(RuntimeServices::get());
        RuntimeServices::set(hooks.get());
    }
}
