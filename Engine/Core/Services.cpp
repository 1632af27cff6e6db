/*
 * Each line defines one getter and setter pair over its service type's own registry slot, so
 * installing one leaves the others alone.
 */
#include "Core/Services.h"

#include "Core/ServiceRegistry.h"

namespace GX
{
    GX_SERVICE_SLOT(Services, ScriptingService, scripting, setScripting)
    GX_SERVICE_SLOT(Services, PhysicsService, physics, setPhysics)
    GX_SERVICE_SLOT(Services, RendererService, renderer, setRenderer)
    GX_SERVICE_SLOT(Services, AnimationService, animation, setAnimation)
    GX_SERVICE_SLOT(Services, AssetService, assets, setAssets)
}
