#pragma once

#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "Components/Component.h"

class btCollisionShape;
class btCompoundShape;
class btDefaultMotionState;
class btRigidBody;

namespace GX
{
    class PhysicsBodyUser;

    // A rigid pose: rotation, then origin (what a Bullet transform holds).
    struct PhysicsPose
    {
        glm::quat rotation = glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
        glm::vec3 origin = glm::vec3(0.0f);
    };

    // Gives its object a body in the physics world ("Rigidbody"). The body's
    // shape is a compound of the object's enabled colliders; the object's
    // Transform is the body's pose, the body's centre of mass sits at
    // `centerOfMassTransform` from it. Bodies exist only while the game runs.
    class RigidBody : public Component
    {
    public:
        RigidBody();
        ~RigidBody() override;

        std::string getComponentType() const override { return "Rigidbody"; }
        void onAttach() override;
        void onDetach() override;
        void onSceneLoaded() override;
        void onStateChanged() override;
        Component* onClone() override;
        void onRefresh() override;

        // Builds the body anew when enabled, started and on an active object.
        void rebuild();
        // The construction step of rebuild: compound, centre of mass, body, world.
        void createBody();
        // Copies the simulated pose into the Transform (a kinematic body
        // follows the Transform instead); called before each world step.
        void update();
        // Re-applies the layer collision matrix between this body and every
        // registered body.
        void updateLayerCollisions();
        // Takes a collider's shape out of the compound before the collider deletes it.
        void releaseShape(const btCollisionShape* shape);
        // The object's "Rigidbody", or null.
        static RigidBody* of(const GameObject* object);

        // The object's pose as the body sees it (the Transform's without a body).
        glm::vec3 getPosition() const;
        glm::quat getRotation() const;
        // Moves the body (nothing without one).
        void setPosition(glm::vec3 value);
        void setRotation(glm::quat value);

        // Setters store the value (a safe one for bad input) and apply it to a live body.
        void setMass(float value);
        void setIsStatic(bool value);
        void setGravity(glm::vec3 value);
        void setUseOwnGravity(bool value);
        void setFriction(float value);
        void setLinearDamping(float value);
        void setAngularDamping(float value);
        void setBounciness(float value);
        void setFreezePositionX(bool value);
        void setFreezePositionY(bool value);
        void setFreezePositionZ(bool value);
        void setFreezeRotationX(bool value);
        void setFreezeRotationY(bool value);
        void setFreezeRotationZ(bool value);
        void setIsKinematic(bool value);

        float getMass() const { return mass; }
        bool getIsStatic() const { return isStatic; }
        glm::vec3 getGravity() const { return gravity; }
        bool getUseOwnGravity() const { return useOwnGravity; }
        float getFriction() const { return friction; }
        float getLinearDamping() const { return linearDamping; }
        float getAngularDamping() const { return angularDamping; }
        float getBounciness() const { return bounciness; }
        bool getFreezePositionX() const { return freezePositionX; }
        bool getFreezePositionY() const { return freezePositionY; }
        bool getFreezePositionZ() const { return freezePositionZ; }
        bool getFreezeRotationX() const { return freezeRotationX; }
        bool getFreezeRotationY() const { return freezeRotationY; }
        bool getFreezeRotationZ() const { return freezeRotationZ; }
        bool getIsKinematic() const { return isKinematic; }
        bool getIsTrigger() const { return isTrigger; }
        bool isBuilt() const { return built; }
        bool isStarted() const { return started; }
        bool isInWorld() const { return inWorld; }

        btRigidBody* getBody() const { return body; }
        btDefaultMotionState* getMotionState() const { return motionState; }
        const PhysicsPose& getStartTransform() const { return startTransform; }
        const PhysicsPose& getCenterOfMassTransform() const { return centerOfMassTransform; }
        int getSavedCollisionFlags() const { return savedCollisionFlags; }

    private:
        // Enabled, on an enabled and active object.
        bool isActiveHere() const;
        bool centerOfMassIsIdentity() const;
        // Leaves the world and the registered list; the body object stays.
        void leaveWorld();
        // Deletes the body (out of the world first, after the constraints and
        // vehicles on it let go), its compound and motion state; returns those users.
        std::vector<PhysicsBodyUser*> destroyBody();
        void applyLinearFactor();
        void applyAngularFactor();

        btDefaultMotionState* motionState = nullptr;
        btRigidBody* body = nullptr;
        btCompoundShape* compound = nullptr;
        PhysicsPose startTransform;
        PhysicsPose centerOfMassTransform;
        int savedCollisionFlags = 0;
        float mass = 1.0f;
        glm::vec3 gravity = glm::vec3(0.0f, -9.81f, 0.0f);
        float friction = 0.85f;
        float bounciness = 0.25f;
        float linearDamping = 0.0f;
        float angularDamping = 0.0f;
        bool freezePositionX = false;
        bool freezePositionY = false;
        bool freezePositionZ = false;
        bool freezeRotationX = false;
        bool freezeRotationY = false;
        bool freezeRotationZ = false;
        bool isKinematic = false;
        bool isStatic = false;
        bool useOwnGravity = false;
        bool isTrigger = false;
        bool built = false;
        bool started = false;
        bool inWorld = false;

        friend class PhysicsManager;
    };
}
