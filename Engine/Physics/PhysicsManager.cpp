/*
 * Owns the Bullet world with its helper objects, steps it and turns its contacts into script
 * events. Bodies register here, and a map from Bullet objects to their components lets a contact
 * be traced back to a game object. Each update runs the bodies, then the vehicles, then the
 * simulation step, and then compares the contacts with those of the previous step to find what
 * began and what ended. Joints and vehicles are tracked separately so that they can let go of a
 * body before it is removed. All state is static, and the world exists only between init and
 * shutdown.
 */
#include "Physics/PhysicsManager.h"

#include <algorithm>
#include <functional>
#include <unordered_map>
#include <unordered_set>

#include <btBulletDynamicsCommon.h>
#include <BulletDynamics/Vehicle/btRaycastVehicle.h>

#include "Core/Debug.h"
#include "Core/Engine.h"
#include "Core/GameObject.h"
#include "Core/Services.h"
#include "Physics/PhysicsConversions.h"
#include "Physics/RigidBody.h"
#include "Serialization/Scene.h"

namespace GX
{
    btDiscreteDynamicsWorld* PhysicsManager::world = nullptr;
    btDefaultCollisionConfiguration* PhysicsManager::collisionConfiguration = nullptr;
    btCollisionDispatcher* PhysicsManager::dispatcher = nullptr;
    btDbvtBroadphase* PhysicsManager::broadphase = nullptr;
    btSequentialImpulseConstraintSolver* PhysicsManager::solver = nullptr;
    btDefaultVehicleRaycaster* PhysicsManager::vehicleRaycaster = nullptr;
    std::vector<RigidBody*> PhysicsManager::rigidBodies;
    std::vector<PhysicsVehicle*> PhysicsManager::vehicles;
    // Keyed by the second object of a manifold, with the first one stored in the value. The map's
    // key order is what the merge in processCollisions relies on.
    std::map<const btCollisionObject*, PhysicsManager::ContactInfo> PhysicsManager::contacts;

    namespace
    {
        // The registered bodies.
        std::unordered_set<const RigidBody*>& registered()
        {
            // A static inside a function is built on first use, so registration does not depend on
            // the order in which globals are initialised. The set mirrors rigidBodies to give
            // quick membership tests.
            static std::unordered_set<const RigidBody*> set;
            return set;
        }

        // The component of every live Bullet body; keys are never followed,
        // so a contact may name a body that is gone.
        std::unordered_map<const btCollisionObject*, RigidBody*>& owners()
        {
            static std::unordered_map<const btCollisionObject*, RigidBody*> map;
            return map;
        }

        // Joints and vehicles, in registration order.
        std::vector<PhysicsBodyUser*>& bodyUsers()
        {
            static std::vector<PhysicsBodyUser*> users;
            return users;
        }

        void info(const char* text) { Debug::log(text, Debug::Info, true); }

        // Logs the created line, or the error line when the object is null.
        void report(const void* created, const char* success, const char* error)
        {
            if (created)
                Debug::log(success, Debug::Info, true);
            else
                Debug::log(error, Debug::Error, true);
        }
    }

    // The creation order matters: the dispatcher needs the configuration, the world needs all four
    // helpers, and the vehicle ray caster needs the world.
    void PhysicsManager::init()
    {
        Debug::log("Initializing PhysicsManager...", Debug::Warning, true);

        info("Creating collision configuration...");
        collisionConfiguration = new btDefaultCollisionConfiguration(btDefaultCollisionConstructionInfo());
        report(collisionConfiguration, "Collision configuration created successfully",
               "Error: Failed to create collision configuration");

        info("Creating collision dispatcher...");
        dispatcher = new btCollisionDispatcher(collisionConfiguration);
        report(dispatcher, "Collision dispatcher created successfully", "Error: Failed to create collision dispatcher");

        info("Creating overlapping pair cache...");
        broadphase = new btDbvtBroadphase();
        report(broadphase, "Overlapping pair cache created successfully",
               "Error: Failed to create overlapping pair cache");

        info("Creating constraint solver...");
        solver = new btSequentialImpulseConstraintSolver();
        report(solver, "Constraint solver created successfully", "Error: Failed to create constraint solver");

        info("Creating dynamics world...");
        // The world only keeps pointers to the four helpers and does not own them, so shutdown
        // deletes each one itself.
        world = new btDiscreteDynamicsWorld(dispatcher, broadphase, solver, collisionConfiguration);
        report(world, "Dynamics world created successfully", "Error: Failed to create dynamics world");

        // Without a world the remaining steps only log.
        info("Setting gravity...");
        if (world)
            world->setGravity(btVector3(0.0f, -9.81f, 0.0f));
        info("Gravity set to (0.0, -9.81, 0.0)");

        // With this on, Bullet places motion states between the last two fixed steps, one step
        // behind, instead of extrapolating past the newest one.
        info("Enabling latency motion state interpolation...");
        if (world)
            world->setLatencyMotionStateInterpolation(true);
        info("Latency motion state interpolation enabled");

        info("Creating vehicle ray caster...");
        if (world)
            vehicleRaycaster = new btDefaultVehicleRaycaster(world);
        info("Vehicle ray caster created successfully");

        // The assets path only decides which closing line is logged; the world is kept either way.
        if (!Engine::getSingleton()->assetsPath.empty())
            Debug::log("Physics initialized successfully", Debug::Success, true);
        else
            Debug::log("Warning: Engine assets path is empty", Debug::Warning, true);
    }

    // The loop runs over a copy of the user list, since releasing a user may change the list
    // itself.
    void PhysicsManager::shutdown()
    {
        // Constraints and vehicles go before the bodies they run on.
        for (PhysicsBodyUser* user : std::vector<PhysicsBodyUser*>(bodyUsers()))
            user->releaseBody();
        vehicles.clear();
        for (RigidBody* body : rigidBodies)
        {
            // inWorld guards against removing a body the world does not hold, and the body pointer
            // may still be null.
            if (world && body->body && body->inWorld)
                world->removeRigidBody(body->body);
            body->inWorld = false;
        }
        rigidBodies.clear();
        // The list and the set have to be emptied together, or a later addRigidBody would take a
        // body for already registered.
        registered().clear();
        // Bodies torn down later find no world and free only their own objects.
        delete vehicleRaycaster;
        vehicleRaycaster = nullptr;
        // Goes before its helpers because its destructor still uses the broadphase and the
        // dispatcher; the dispatcher in turn goes before the configuration whose pools it uses.
        delete world;
        world = nullptr;
        delete solver;
        solver = nullptr;
        delete broadphase;
        broadphase = nullptr;
        delete dispatcher;
        dispatcher = nullptr;
        delete collisionConfiguration;
        collisionConfiguration = nullptr;
    }

    void PhysicsManager::update(float scaledDeltaTime)
    {
        // Nothing moves and no events are sent without a loaded scene, outside runtime or without
        // a world.
        if (Scene::loadedScene.empty() || !Engine::getSingleton()->isRuntime || !world)
            return;
        // By index: an update may change the lists.
        for (std::size_t i = 0; i < rigidBodies.size(); ++i)
            rigidBodies[i]->update();
        for (std::size_t i = 0; i < vehicles.size(); ++i)
            vehicles[i]->update();
        // Bullet runs whole fixed steps and carries the remainder over: with a fixed step of 0.02,
        // a frame of 0.05 would run two steps and keep 0.01. Time beyond maxSubSteps steps is
        // dropped.
        world->stepSimulation(scaledDeltaTime, maxSubSteps, fixedTimeStep);
        // Has to follow the step, which refreshes the manifolds that are read here.
        processCollisions();
    }

    RigidBody* PhysicsManager::findRigidBody(const btCollisionObject* object)
    {
        // The pointer is only looked up, never dereferenced. The owner must also still be
        // registered, so the result is null both for an unknown object and for a body that was
        // taken out.
        auto owner = owners().find(object);
        if (owner == owners().end() || !registered().count(owner->second))
            return nullptr;
        return owner->second;
    }

    void PhysicsManager::bodyCreated(RigidBody* owner, const btCollisionObject* body)
    {
        // Assignment replaces an older entry, so an address that Bullet reuses belongs to its
        // newest owner.
        owners()[body] = owner;
    }

    void PhysicsManager::bodyDestroyed(const btCollisionObject* body)
    {
        // Without this, a later object at the same address could be traced to the wrong component.
        // An unknown key is ignored.
        owners().erase(body);
    }

    namespace
    {
        // The enter or exit events of one contact: collision events to both
        // objects (the manifold's first object first), then trigger events.
        void sendEvents(const btCollisionObject* key, const PhysicsManager::ContactInfo& contact, bool enter)
        {
            // If either side is gone, neither gets an event; this also holds for the exit of a
            // contact whose body was destroyed.
            RigidBody* a = PhysicsManager::findRigidBody(contact.other);
            RigidBody* b = PhysicsManager::findRigidBody(key);
            if (!a || !b || !a->getGameObject() || !b->getGameObject())
                return;
            GameObject* objectA = a->getGameObject();
            GameObject* objectB = b->getGameObject();
            // Both flags are read before any script runs, so a collision handler that changes one
            // does not alter which trigger events follow.
            const bool triggerA = a->getIsTrigger();
            const bool triggerB = b->getIsTrigger();

            // The names tell whom the argument describes, not who receives it: object A is given
            // namingB and object B namingA.
            ScriptArgument namingB, namingA;
            namingB.object = b->getManagedObject();
            namingA.object = a->getManagedObject();
            for (int i = 0; i < 3; ++i)
            {
                // Both sides get the same point and normal, taken on the second body; the normal
                // is not flipped for either receiver.
                namingA.point[i] = namingB.point[i] = contact.pointOnB[i];
                namingA.normal[i] = namingB.normal[i] = contact.normalOnB[i];
            }
            ScriptArgument bodyB, bodyA;
            bodyB.object = namingB.object;
            bodyA.object = namingA.object;

            ScriptingService& scripting = Services::scripting();
            const std::string collision = enter ? "OnCollisionEnter" : "OnCollisionExit";
            const std::string trigger = enter ? "OnTriggerEnter" : "OnTriggerExit";
            scripting.callFunctionOfClass(objectA, collision, "", namingB, "Collision");
            scripting.callFunctionOfClass(objectB, collision, "", namingA, "Collision");
            // A trigger event goes to the object whose own body is the trigger and names the other
            // one. If both are triggers, both are told.
            if (triggerA)
                scripting.callFunctionOfClass(objectA, trigger, "", bodyB, "Rigidbody");
            if (triggerB)
                scripting.callFunctionOfClass(objectB, trigger, "", bodyA, "Rigidbody");
        }
    }

    void PhysicsManager::processCollisions()
    {
        if (!dispatcher)
            return;
        // The first penetrating point of each manifold, in the dispatcher's
        // order; buffers are kept between frames.
        struct Found
        {
            const btCollisionObject* key;
            int manifold;
            ContactInfo contact;
        };
        // Static, so clearing keeps the capacity, but a nested call works on these same vectors.
        static std::vector<Found> current;
        static std::vector<std::pair<const btCollisionObject*, ContactInfo>> entered, ended;
        current.clear();
        entered.clear();
        ended.clear();
        const int manifolds = dispatcher->getNumManifolds();
        for (int m = 0; m < manifolds; ++m)
        {
            const btPersistentManifold* manifold = dispatcher->getManifoldByIndexInternal(m);
            const int points = manifold->getNumContacts();
            for (int p = 0; p < points; ++p)
            {
                const btManifoldPoint& point = manifold->getContactPoint(p);
                // Bullet also keeps points that are merely close. A distance of 0.01 or exactly 0
                // is skipped, while -0.01 counts as contact.
                if (point.getDistance() >= 0.0f)
                    continue;
                ContactInfo contact;
                contact.other = manifold->getBody0();
                contact.pointOnA = fromBullet(point.getPositionWorldOnA());
                contact.pointOnB = fromBullet(point.getPositionWorldOnB());
                contact.normalOnB = fromBullet(point.m_normalWorldOnB);
                current.push_back({manifold->getBody1(), m, contact});
                break;
            }
        }
        // Key order as the map has it; per key only the first manifold counts.
        const std::less<const btCollisionObject*> before;
        // Sorting by key and then by manifold index puts the first manifold of each key in front.
        // (K2, 0), (K1, 3), (K1, 1) becomes (K1, 1), (K1, 3), (K2, 0), and the unique pass then
        // drops (K1, 3).
        std::sort(current.begin(), current.end(), [&](const Found& a, const Found& b) {
            return a.key != b.key ? before(a.key, b.key) : a.manifold < b.manifold;
        });
        current.erase(std::unique(current.begin(), current.end(),
                                  [](const Found& a, const Found& b) { return a.key == b.key; }),
                      current.end());

        // Merge with the previous map: new keys enter, missing keys end,
        // lasting ones take this step's values.
        auto previous = contacts.begin();
        // Both sequences are in key order, so one pass suffices. With K1 and K3 before and K1 and
        // K2 now, K1 is updated, K2 enters, and K3 is left for the loop below to end.
        for (const Found& found : current)
        {
            while (previous != contacts.end() && before(previous->first, found.key))
            {
                // Copied before the erase, which destroys the entry; erase then returns the next
                // one to compare.
                ended.emplace_back(previous->first, previous->second);
                previous = contacts.erase(previous);
            }
            if (previous != contacts.end() && previous->first == found.key)
            {
                previous->second = found.contact;
                ++previous;
            }
            else
            {
                entered.emplace_back(found.key, found.contact);
                // The new key belongs right before previous, which makes it an exact hint.
                // Inserting into a map leaves previous valid.
                contacts.emplace_hint(previous, found.key, found.contact);
            }
        }
        while (previous != contacts.end())
        {
            ended.emplace_back(previous->first, previous->second);
            previous = contacts.erase(previous);
        }

        // Copies: a script may cause another diff inside its event.
        const auto enters = entered;
        // By now the contacts map is fully up to date, so a nested diff compares against this
        // step's state. Enter events are sent before exit events.
        const auto exits = ended;
        for (const auto& [key, contact] : enters)
            sendEvents(key, contact, true);
        for (const auto& [key, contact] : exits)
            sendEvents(key, contact, false);
    }

    void PhysicsManager::addRigidBody(RigidBody* body)
    {
        // insert reports whether the body was new, so a null or repeated body leaves the list
        // unchanged.
        if (body && registered().insert(body).second)
            rigidBodies.push_back(body);
    }

    void PhysicsManager::removeRigidBody(RigidBody* body)
    {
        // An unregistered pointer ends here, without a search through the list.
        if (!registered().erase(body))
            return;
        auto it = std::find(rigidBodies.begin(), rigidBodies.end(), body);
        if (it != rigidBodies.end())
            rigidBodies.erase(it);
    }

    void PhysicsManager::addBodyUser(PhysicsBodyUser* user)
    {
        if (user && !isBodyUser(user))
            bodyUsers().push_back(user);
    }

    void PhysicsManager::removeBodyUser(PhysicsBodyUser* user)
    {
        auto& users = bodyUsers();
        // Keeps the others in registration order and does nothing if the user is not in the list.
        users.erase(std::remove(users.begin(), users.end(), user), users.end());
    }

    bool PhysicsManager::isBodyUser(const PhysicsBodyUser* user)
    {
        const auto& users = bodyUsers();
        return std::find(users.begin(), users.end(), user) != users.end();
    }

    // Makes every joint or vehicle on this body let go of it and returns those users in
    // registration order. A null body gives an empty list.
    std::vector<PhysicsBodyUser*> PhysicsManager::releaseBodyUsers(const btRigidBody* body)
    {
        std::vector<PhysicsBodyUser*> released;
        if (!body)
            return released;
        for (PhysicsBodyUser* user : std::vector<PhysicsBodyUser*>(bodyUsers()))
        {
            // One release may remove other users, so membership in the live list is checked again
            // before the copied pointer is followed.
            if (isBodyUser(user) && user->usesBody(body))
            {
                user->releaseBody();
                released.push_back(user);
            }
        }
        return released;
    }
}
