#include "Physics/PhysicsRuntime.h"

#include "Components/RigidBody.h"
#include "Core/Services.h"

namespace GX
{
    namespace
    {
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

    void installPhysics()
    {
        static bool installed = false;
        if (installed)
            return;
        installed = true;
        registerPhysicsKinds();
        static LayerCollisionService layers;
        Services::setPhysics(&layers);
    }
}
