// Collision and trigger events from the contacts of each step.

#include "PhysicsTestSupport.h"

using namespace physicstest;

namespace
{
    // Drops bodies onto floors and compares the recorded script calls with the contacts that
    // Bullet holds in its manifolds. The fixture advances one frame at a time and looks for an
    // overlap after each, so a test stops at the very frame in which a pair first penetrates and
    // its enter events are due. The tests then read the same manifold again to learn which object
    // order, point and normal to expect. They share the static PhysicsManager and the call record,
    // which keeps growing until a test clears it.
    class PhysicsEventTests : public PhysicsTest
    {
    protected:
        // The first penetrating point of the manifold between the two bodies, if any.
        static bool penetrating(const btCollisionObject* a, const btCollisionObject* b, const btPersistentManifold** out,
                                const btManifoldPoint** point)
        {
            // The pointers handed out lead into the dispatcher's own storage, so they hold only
            // until a later step changes or frees the manifold.
            btCollisionDispatcher* dispatcher = GX::PhysicsManager::dispatcher;
            for (int m = 0; m < dispatcher->getNumManifolds(); ++m)
            {
                const btPersistentManifold* manifold = dispatcher->getManifoldByIndexInternal(m);
                // Bullet decides which object becomes body 0, so both orders count as the pair.
                const bool pair = (manifold->getBody0() == a && manifold->getBody1() == b) ||
                                  (manifold->getBody0() == b && manifold->getBody1() == a);
                if (!pair)
                    continue;
                // A manifold may also hold points that are close but still apart. A distance of
                // 0.006 or exactly 0 is no penetration here, -0.001 is.
                for (int p = 0; p < manifold->getNumContacts(); ++p)
                    if (manifold->getContactPoint(p).getDistance() < 0.0f)
                    {
                        *out = manifold;
                        *point = &manifold->getContactPoint(p);
                        return true;
                    }
            }
            return false;
        }

        // Steps frames until the pair penetrates (at most `limit`); the frame count.
        int stepUntilContact(GX::RigidBody* a, GX::RigidBody* b, int limit = 240)
        {
            const btPersistentManifold* manifold = nullptr;
            const btManifoldPoint* point = nullptr;
            // Counting from 1 keeps every success above zero, so callers tell it from the -1 of a
            // timeout with a plain "greater than 0".
            for (int i = 1; i <= limit; ++i)
            {
                // The step comes first because manifolds exist only after collision detection has
                // run; bodies placed in overlap therefore give 1, not 0.
                frames(1);
                if (penetrating(a->getBody(), b->getBody(), &manifold, &point))
                    return i;
            }
            return -1;
        }
    };
}

TEST_F(PhysicsEventTests, SphereOnStaticBoxEntersOnceAndExitsWithTheLastContact)
{
    GX::RigidBody* ground = floor();
    GX::RigidBody* ball = sphere(glm::vec3(0.0f, 1.5f, 0.0f));
    // Without bounce the ball should stay on the floor, so the later frames can expect no exit and
    // second enter.
    ball->setBounciness(0.0f);
    const int frame = stepUntilContact(ground, ball);
    ASSERT_GT(frame, 0);

    // The first penetrating frame: one enter per body, the manifold's first object first.
    const btPersistentManifold* manifold = nullptr;
    const btManifoldPoint* point = nullptr;
    ASSERT_TRUE(penetrating(ground->getBody(), ball->getBody(), &manifold, &point));
    // The event order follows the manifold, so the roles are read from it rather than assumed.
    GX::RigidBody* first = manifold->getBody0() == ground->getBody() ? ground : ball;
    GX::RigidBody* second = first == ground ? ball : ground;
    std::vector<ScriptCall> enters = callsNamed("OnCollisionEnter");
    ASSERT_EQ(enters.size(), 2u);
    // The total equals the number of enters, so no other call was recorded.
    EXPECT_EQ(scripting.calls.size(), 2u);
    EXPECT_EQ(enters[0].object, first->getGameObject());
    EXPECT_EQ(enters[0].argument.object, second->getManagedObject());
    EXPECT_EQ(enters[1].object, second->getGameObject());
    EXPECT_EQ(enters[1].argument.object, first->getManagedObject());
    // Rules out that the argument checks above passed by comparing null with null.
    ASSERT_NE(first->getManagedObject(), nullptr);
    EXPECT_NE(first->getManagedObject(), second->getManagedObject());
    for (const ScriptCall& call : enters)
    {
        EXPECT_EQ(call.signature, "Collision");
        EXPECT_EQ(call.className, "");
        // Both bodies get the same point and normal, taken on B; the normal is not flipped for the
        // other one. The comparison is exact.
        EXPECT_EQ(vec(call.argument.point), GX::fromBullet(point->getPositionWorldOnB()));
        EXPECT_EQ(vec(call.argument.normal), GX::fromBullet(point->m_normalWorldOnB));
    }

    // Lasting contact: no more events.
    frames(20);
    EXPECT_EQ(scripting.calls.size(), 2u);
    ASSERT_EQ(GX::PhysicsManager::contacts.size(), 1u);
    // Copied by value, because the map's entry is gone once the pair is apart and the exit events
    // are checked against it.
    const GX::PhysicsManager::ContactInfo last = GX::PhysicsManager::contacts.begin()->second;

    // Apart: one exit per body with the last frame's point and normal.
    ball->setPosition(glm::vec3(0.0f, 5.0f, 0.0f));
    frames(1);
    std::vector<ScriptCall> exits = callsNamed("OnCollisionExit");
    ASSERT_EQ(exits.size(), 2u);
    EXPECT_EQ(exits[0].object, first->getGameObject());
    EXPECT_EQ(exits[0].argument.object, second->getManagedObject());
    EXPECT_EQ(exits[1].object, second->getGameObject());
    EXPECT_EQ(exits[1].argument.object, first->getManagedObject());
    for (const ScriptCall& call : exits)
    {
        EXPECT_EQ(call.signature, "Collision");
        EXPECT_EQ(vec(call.argument.point), last.pointOnB);
        EXPECT_EQ(vec(call.argument.normal), last.normalOnB);
    }
    EXPECT_TRUE(GX::PhysicsManager::contacts.empty());
    EXPECT_TRUE(callsNamed("OnTriggerEnter").empty());
}

TEST_F(PhysicsEventTests, TriggerGetsTriggerEventsAfterTheCollisionEvents)
{
    GX::RigidBody* ground = floor();
    GX::GameObject* ghost = object("Ghost", glm::vec3(0.0f, 1.0f, 0.0f));
    add<GX::SphereCollider>(ghost)->setIsTrigger(true);
    GX::RigidBody* ball = add<GX::RigidBody>(ghost);
    // Only the collider was marked as a trigger; the body has to report it too.
    ASSERT_TRUE(ball->getIsTrigger());
    ASSERT_GT(stepUntilContact(ground, ball), 0);

    const btPersistentManifold* manifold = nullptr;
    const btManifoldPoint* point = nullptr;
    ASSERT_TRUE(penetrating(ground->getBody(), ball->getBody(), &manifold, &point));
    GX::RigidBody* first = manifold->getBody0() == ground->getBody() ? ground : ball;
    GX::RigidBody* second = first == ground ? ball : ground;
    // Two collision calls and one trigger call: the trigger's object gets the extra one, the
    // ground gets none.
    ASSERT_EQ(scripting.calls.size(), 3u);
    EXPECT_EQ(scripting.calls[0].method, "OnCollisionEnter");
    EXPECT_EQ(scripting.calls[0].object, first->getGameObject());
    EXPECT_EQ(scripting.calls[1].method, "OnCollisionEnter");
    EXPECT_EQ(scripting.calls[1].object, second->getGameObject());
    EXPECT_EQ(scripting.calls[2].method, "OnTriggerEnter");
    EXPECT_EQ(scripting.calls[2].object, ghost);
    EXPECT_EQ(scripting.calls[2].signature, "Rigidbody");
    EXPECT_EQ(scripting.calls[2].argument.object, ground->getManagedObject());

    // A trigger has no contact response: it falls through and leaves.
    scripting.calls.clear();
    for (int i = 0; i < 240 && callsNamed("OnTriggerExit").empty(); ++i)
        frames(1);
    // The wait ends with the trigger exit or after 240 frames. In the second case this count stops
    // the test before the indexing below.
    ASSERT_EQ(scripting.calls.size(), 3u);
    EXPECT_EQ(scripting.calls[0].method, "OnCollisionExit");
    EXPECT_EQ(scripting.calls[1].method, "OnCollisionExit");
    EXPECT_EQ(scripting.calls[2].method, "OnTriggerExit");
    EXPECT_EQ(scripting.calls[2].object, ghost);
    EXPECT_EQ(scripting.calls[2].argument.object, ground->getManagedObject());
}

TEST_F(PhysicsEventTests, TouchingWithoutPenetrationSendsNothing)
{
    // A floor tilted by 5 degrees, so the bounds overlap around the sphere.
    GX::GameObject* tilted = object("Tilted", glm::vec3(0.0f, -0.5f, 0.0f));
    tilted->getTransform()->setRotation(glm::angleAxis(glm::radians(5.0f), glm::vec3(1.0f, 0.0f, 0.0f)));
    // The size is in half extents. The sphere's centre lies 1.01 above the box's centre, which
    // along the tilted normal is 1.01 * cos(5°) = 1.0062; less the half height 0.5 and the radius
    // 0.5, a gap of about 0.006 is left.
    add<GX::BoxCollider>(tilted)->setSize(glm::vec3(5.0f, 0.5f, 5.0f));
    GX::RigidBody* ground = add<GX::RigidBody>(tilted);
    ground->setIsStatic(true);
    // Weightless, 6 mm above the floor: inside the contact threshold, not penetrating.
    GX::RigidBody* ball = sphere(glm::vec3(0.0f, 0.51f, 0.0f));
    ball->setUseOwnGravity(true);
    ball->setGravity(glm::vec3(0.0f));
    ball->onRefresh();
    frames(10);
    bool touching = false;
    btCollisionDispatcher* dispatcher = GX::PhysicsManager::dispatcher;
    // At least one contact point must exist, or the empty call record would prove nothing about
    // touching.
    for (int m = 0; m < dispatcher->getNumManifolds(); ++m)
        touching = touching || dispatcher->getManifoldByIndexInternal(m)->getNumContacts() > 0;
    EXPECT_TRUE(touching);
    const btPersistentManifold* manifold = nullptr;
    const btManifoldPoint* point = nullptr;
    EXPECT_FALSE(penetrating(ground->getBody(), ball->getBody(), &manifold, &point));
    EXPECT_TRUE(scripting.calls.empty());
}

TEST_F(PhysicsEventTests, ObjectsThatAreNoRegisteredBodiesSendNothing)
{
    // A floor in the world that no rigid body component owns.
    btBoxShape box(btVector3(5.0f, 0.5f, 5.0f));
    // Mass 0 makes the body static, and without a motion state its pose has to be set on the body
    // itself.
    btRigidBody raw(btRigidBody::btRigidBodyConstructionInfo(0.0f, nullptr, &box));
    raw.setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(0.0f, -0.5f, 0.0f)));
    // Its user pointer is its owner's business, never followed.
    raw.setUserPointer(&box);
    GX::PhysicsManager::world->addRigidBody(&raw);
    GX::RigidBody* ball = sphere(glm::vec3(0.0f, 1.0f, 0.0f));
    bool penetrated = false;
    for (int i = 0; i < 120; ++i)
    {
        frames(1);
        const btPersistentManifold* manifold = nullptr;
        const btManifoldPoint* point = nullptr;
        // Gathered over all frames, as the ball may have bounced clear again by the last one.
        penetrated = penetrated || penetrating(&raw, ball->getBody(), &manifold, &point);
    }
    EXPECT_TRUE(penetrated);
    EXPECT_TRUE(scripting.calls.empty());
    // The world holds a plain pointer to a body on the stack, so it must be taken out before the
    // scope ends.
    GX::PhysicsManager::world->removeRigidBody(&raw);
}

TEST_F(PhysicsEventTests, ABodyDestroyedInContactSendsNoExit)
{
    GX::RigidBody* ground = floor();
    GX::RigidBody* ball = sphere(glm::vec3(0.0f, 0.6f, 0.0f));
    ASSERT_GT(stepUntilContact(ground, ball), 0);
    ASSERT_EQ(callsNamed("OnCollisionEnter").size(), 2u);
    ASSERT_EQ(GX::PhysicsManager::contacts.size(), 1u);
    // From here on ball points to a destroyed component; the checks below use only the call record
    // and the contact map.
    delete ball->getGameObject();
    // The frames give the contact diff its chance to notice the lost pair. The entry must vanish
    // without a call, since one of its two bodies no longer exists.
    frames(2);
    EXPECT_TRUE(callsNamed("OnCollisionExit").empty());
    EXPECT_TRUE(GX::PhysicsManager::contacts.empty());
}
