#include "Core/Services.h"

namespace GX
{
    namespace
    {
        // The defaults are never destroyed, so objects torn down at process
        // exit can still reach them.
        template <typename T>
        T*& slot()
        {
            static T* current = nullptr;
            return current;
        }

        template <typename T>
        T& get()
        {
            static T* fallback = new T();
            T* current = slot<T>();
            return current ? *current : *fallback;
        }
    }

    ScriptingService& Services::scripting() { return get<ScriptingService>(); }
    PhysicsService& Services::physics() { return get<PhysicsService>(); }
    RendererService& Services::renderer() { return get<RendererService>(); }
    AnimationService& Services::animation() { return get<AnimationService>(); }
    AssetService& Services::assets() { return get<AssetService>(); }

    void Services::setScripting(ScriptingService* service) { slot<ScriptingService>() = service; }
    void Services::setPhysics(PhysicsService* service) { slot<PhysicsService>() = service; }
    void Services::setRenderer(RendererService* service) { slot<RendererService>() = service; }
    void Services::setAnimation(AnimationService* service) { slot<AnimationService>() = service; }
    void Services::setAssets(AssetService* service) { slot<AssetService>() = service; }
}
