#include "Core/Services.h"

#include "Core/ServiceRegistry.h"

namespace GX
{
    ScriptingService& Services::scripting() { return ServiceRegistry<ScriptingService>::get(); }
    PhysicsService& Services::physics() { return ServiceRegistry<PhysicsService>::get(); }
    RendererService& Services::renderer() { return ServiceRegistry<RendererService>::get(); }
    AnimationService& Services::animation() { return ServiceRegistry<AnimationService>::get(); }
    AssetService& Services::assets() { return ServiceRegistry<AssetService>::get(); }

    void Services::setScripting(ScriptingService* service) { ServiceRegistry<ScriptingService>::set(service); }
    void Services::setPhysics(PhysicsService* service) { ServiceRegistry<PhysicsService>::set(service); }
    void Services::setRenderer(RendererService* service) { ServiceRegistry<RendererService>::set(service); }
    void Services::setAnimation(AnimationService* service) { ServiceRegistry<AnimationService>::set(service); }
    void Services::setAssets(AssetService* service) { ServiceRegistry<AssetService>::set(service); }
}
