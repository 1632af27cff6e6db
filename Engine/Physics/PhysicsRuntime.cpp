/*
 * Lets a caller that holds just a Component pointer reach the rigid body behind it. The service
 * casts the component to RigidBody: when the cast fails, a getter returns false and a setter does
 * nothing. installPhysics registers the component kinds and then hands one shared service object
 * to Services.
 */
#include "Physics/PhysicsRuntime.h"

#include "Core/Services.h"
#include "Physics/RigidBody.h"

namespace GX
{
    namespace
    {
        // A body's ignore-collision pairs after a layer change, and the pose
        // of its Bullet body for the transform calls of scripts.
        class LayerCollisionService : public PhysicsService
        {
        public:
            void updateLayerCollisions(Component* component) override
            {
                if (auto* body = dynamic_cast<RigidBody*>(component))
                    body->updateLayerCollisions();
            }
            bool getBodyPosition(Component* component, float position[3]) override
            {
                auto* body = dynamic_cast<RigidBody*>(component);
                // The array stays untouched on failure, so the caller has to check the result
                // before reading it.
                if (!body || !body->getBody())
                    return false;
                const glm::vec3 value = body->getPosition();
                for (int i = 0; i < 3; ++i)
                    position[i] = value[i];
                return true;
            }
            bool getBodyRotation(Component* component, float rotation[4]) override
            {
                auto* body = dynamic_cast<RigidBody*>(component);
                if (!body || !body->getBody())
                    return false;
                // On an inactive object that still has a body, this is the Transform's rotation.
                const glm::quat value = body->getRotation();
                rotation[0] = value.x;
                rotation[1] = value.y;
                rotation[2] = value.z;
                rotation[3] = value.w;
                return true;
            }
            void setBodyPosition(Component* component, const float position[3]) override
            {
                if (auto* body = dynamic_cast<RigidBody*>(component))
                    body->setPosition(glm::vec3(position[0], position[1], position[2]));
            }
            void setBodyRotation(Component* component, const float rotation[4]) override
            {
                // The array is ordered x, y, z, w, but the glm constructor takes w first: {0, 0,
                // 0, 1} becomes quat(1, 0, 0, 0).
                if (auto* body = dynamic_cast<RigidBody*>(component))
                    body->setRotation(glm::quat(rotation[3], rotation[0], rotation[1], rotation[2]));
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
        // Static because Services is given its address, which must stay valid after this function
        // returns.
        static LayerCollisionService layers;
        Services::setPhysics(&layers);
    }
}
