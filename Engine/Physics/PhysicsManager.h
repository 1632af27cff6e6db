#pragma once

#include <map>
#include <vector>

#include <glm/vec3.hpp>

class btCollisionDispatcher;
class btDbvtBroadphase;
class btDefaultVehicleRaycaster;
class btCollisionObject;
class btDefaultCollisionConfiguration;
class btDiscreteDynamicsWorld;
class btRigidBody;
class btSequentialImpulseConstraintSolver;

namespace GX
{
    class RigidBody;

    // Something that holds a Bullet object built on rigid bodies (a joint's
    // constraint, a vehicle's raycast vehicle); it must let go before a body
    // it uses is deleted.
    class PhysicsBodyUser
    {
    public:
        virtual ~PhysicsBodyUser() = default;
        // Whether its Bullet object runs on `body`.
        virtual bool usesBody(const btRigidBody* body) const = 0;
        // Takes its Bullet object out of the world and deletes it.
        virtual void releaseBody() = 0;
        // Builds its Bullet object again on the current bodies.
        virtual void rebuildOnBody() = 0;
    };

    // What the physics world drives of a raycast vehicle; the vehicle
    // component implements it.
    class PhysicsVehicle
    {
    public:
        virtual ~PhysicsVehicle() = default;
        // Moves the wheel objects to the simulated wheels (before the step).
        virtual void update() = 0;
        // The Bullet body the raycast vehicle runs on, or null.
        virtual const btRigidBody* getChassisBody() const = 0;
    };

    // The one physics world of the process: the Bullet dynamics world, the
    // registered rigid bodies and vehicles, and the contacts of the last step,
    // which become the scripts' collision and trigger events. Main thread only.
    class PhysicsManager
    {
    public:
        // One contact of the last step, keyed by the manifold's second object.
        struct ContactInfo
        {
            const btCollisionObject* other = nullptr;  // the manifold's first object
            glm::vec3 pointOnA = glm::vec3(0.0f);
            glm::vec3 pointOnB = glm::vec3(0.0f);
            glm::vec3 normalOnB = glm::vec3(0.0f);
        };

        // The fixed sub-step of the world and the most sub-steps per frame.
        static constexpr float fixedTimeStep = 1.0f / 120.0f;
        static constexpr int maxSubSteps = 10;

        // Null until init and again after shutdown.
        static btDiscreteDynamicsWorld* world;
        static btDefaultCollisionConfiguration* collisionConfiguration;
        static btCollisionDispatcher* dispatcher;
        static btDbvtBroadphase* broadphase;
        static btSequentialImpulseConstraintSolver* solver;
        static btDefaultVehicleRaycaster* vehicleRaycaster;
        // Registration order, no duplicates; not owned. Bodies enter and
        // leave through addRigidBody and removeRigidBody only.
        static std::vector<RigidBody*> rigidBodies;
        static std::vector<PhysicsVehicle*> vehicles;
        static std::map<const btCollisionObject*, ContactInfo> contacts;

        // Builds the world (gravity (0, -9.81, 0), latency motion-state
        // interpolation, the shared vehicle ray caster), logging each step.
        static void init();
        // Takes every registered body out of the world, then deletes the world
        // and what it was built from; `world` is null afterwards.
        static void shutdown();
        // One frame while a scene is loaded, the game runs and the world
        // exists: bodies, vehicles, the step by `scaledDeltaTime`, the events.
        static void update(float scaledDeltaTime);
        // The contact diff of the last step and its enter and exit events.
        static void processCollisions();

        // Appends a body unless it is already registered.
        static void addRigidBody(RigidBody* body);
        // Erases a body's entry, keeping the order of the rest.
        static void removeRigidBody(RigidBody* body);
        // The registered body whose Bullet body is `object`, or null (also
        // for an object that no longer exists).
        static RigidBody* findRigidBody(const btCollisionObject* object);
        // A rigid body tells of the Bullet body it made and of deleting it.
        static void bodyCreated(RigidBody* owner, const btCollisionObject* body);
        static void bodyDestroyed(const btCollisionObject* body);

        // Joints and vehicles register for their whole life.
        static void addBodyUser(PhysicsBodyUser* user);
        static void removeBodyUser(PhysicsBodyUser* user);
        // Every user of `body` lets go of it; returns them, in registration order.
        static std::vector<PhysicsBodyUser*> releaseBodyUsers(const btRigidBody* body);
        // Whether `user` is still registered.
        static bool isBodyUser(const PhysicsBodyUser* user);
    };
}
