// Rigid bodies: the compound, flags, factors, centre of mass, poses, state
// changes and the layer collision matrix.

#include "PhysicsTestSupport.h"

#include "Physics/PhysicsConversions.h"

using namespace physicstest;

namespace
{
    class RigidBodyTests : public PhysicsTest
    {
    protected:
        static btCompoundShape* compoundOf(GX::RigidBody* body)
        {
            // The cast is unchecked and relies on the body's shape being a compound, with one
            // collider or none. The body must have been built.
            return static_cast<btCompoundShape*>(body->getBody()->getCollisionShape());
        }
        static bool inWorld(GX::RigidBody* body)
        {
            // Bullet's linear search returns the array size when nothing is found, so an index
            // below the count means present.
            return GX::PhysicsManager::world->getCollisionObjectArray().findLinearSearch(body->getBody()) <
                   GX::PhysicsManager::world->getNumCollisionObjects();
        }
        static bool registered(GX::RigidBody* body)
        {
            // The manager's own list is separate from the world's array, so a body could be left
            // behind in one and not in the other.
            const auto& list = GX::PhysicsManager::rigidBodies;
            return std::find(list.begin(), list.end(), body) != list.end();
        }
    };
}

TEST_F(RigidBodyTests, WithoutCollidersTheCompoundIsEmptyAndTheBodyInTheWorld)
{
    GX::RigidBody* body = add<GX::RigidBody>(object("Empty", glm::vec3(1.0f, 2.0f, 3.0f)));
    ASSERT_NE(body->getBody(), nullptr);
    EXPECT_EQ(compoundOf(body)->getNumChildShapes(), 0);
    EXPECT_TRUE(inWorld(body));
    EXPECT_TRUE(registered(body));
    EXPECT_TRUE(body->isBuilt());
    // No inertia and no centre-of-mass shift.
    EXPECT_EQ(body->getBody()->getLocalInertia(), btVector3(0.0f, 0.0f, 0.0f));
    // With no offset, Bullet's origin and the object's position coincide.
    EXPECT_EQ(body->getCenterOfMassTransform().origin, glm::vec3(0.0f));
    EXPECT_EQ(body->getPosition(), glm::vec3(1.0f, 2.0f, 3.0f));
}

TEST_F(RigidBodyTests, FlagsFactorsAndMassAsBuilt)
{
    struct Case
    {
        const char* name;
        bool trigger, kinematic, isStatic, freezeY, freezeRotationX;
        // Bullet's collision flags: 1 is static, 2 kinematic, 4 no contact response. A kinematic
        // trigger is 2 + 4 = 6.
        int flags;
        // The mass is 2 in each case, so 1 / 2 = 0.5, for the kinematic ones as well; the static
        // body gives 0.
        float simulatedInverseMass;
        // A factor of 0 blocks movement along or around that axis and 1 leaves it free.
        btVector3 linearFactor, angularFactor;
    };
    const Case cases[] = {
        {"dynamic", false, false, false, false, false, 0, 0.5f, btVector3(1, 1, 1), btVector3(1, 1, 1)},
        {"kinematic", false, true, false, false, false, 2, 0.5f, btVector3(1, 1, 1), btVector3(1, 1, 1)},
        {"trigger", true, false, false, false, false, 4, 0.5f, btVector3(1, 1, 1), btVector3(1, 1, 1)},
        {"kinematic trigger", true, true, false, false, false, 6, 0.5f, btVector3(1, 1, 1), btVector3(1, 1, 1)},
        {"static keeps its mass, simulated with 0", false, false, true, false, false, 1, 0.0f, btVector3(1, 1, 1),
         btVector3(1, 1, 1)},
        {"freeze position Y", false, false, false, true, false, 0, 0.5f, btVector3(1, 0, 1), btVector3(1, 1, 1)},
        {"freeze rotation X", false, false, false, false, true, 0, 0.5f, btVector3(1, 1, 1), btVector3(0, 1, 1)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The objects pile up at one spot, which has no effect because this test runs no frames.
        GX::GameObject* o = object(c.name, glm::vec3(0.0f, 5.0f, 0.0f));
        add<GX::BoxCollider>(o)->setIsTrigger(c.trigger);
        // The settings go in before the body is attached, so the build itself has to read them;
        // SettersReachTheLiveBody covers the other path.
        auto* body = new GX::RigidBody();
        body->setMass(2.0f);
        body->setIsKinematic(c.kinematic);
        body->setIsStatic(c.isStatic);
        body->setFreezePositionY(c.freezeY);
        body->setFreezeRotationX(c.freezeRotationX);
        o->addComponent(body);
        ASSERT_NE(body->getBody(), nullptr);
        EXPECT_EQ(body->getBody()->getCollisionFlags(), c.flags);
        // 4 is Bullet's DISABLE_DEACTIVATION: the body does not fall asleep when it comes to rest.
        EXPECT_EQ(body->getBody()->getActivationState(), 4);
        EXPECT_EQ(body->getMass(), 2.0f);
        EXPECT_EQ(body->getBody()->getInvMass(), c.simulatedInverseMass);
        EXPECT_EQ(body->getBody()->getLinearFactor(), c.linearFactor);
        EXPECT_EQ(body->getBody()->getAngularFactor(), c.angularFactor);
        // The test set the trigger on the collider alone; the body reports it from there.
        EXPECT_EQ(body->getIsTrigger(), c.trigger);
        // The component's values replace Bullet's construction defaults.
        EXPECT_FLOAT_EQ(body->getBody()->getFriction(), 0.85f);
        EXPECT_FLOAT_EQ(body->getBody()->getRestitution(), 0.25f);
    }
}

TEST_F(RigidBodyTests, SettersReachTheLiveBody)
{
    GX::GameObject* o = object("Box", glm::vec3(0.0f, 5.0f, 0.0f));
    add<GX::BoxCollider>(o);
    GX::RigidBody* body = add<GX::RigidBody>(o);
    // Stays valid for the setters below, which change the body in place. setIsStatic at the end
    // rebuilds it, so from there the pointer is fetched again.
    btRigidBody* bullet = body->getBody();
    body->setFreezePositionY(true);
    EXPECT_EQ(bullet->getLinearFactor(), btVector3(1, 0, 1));
    body->setFreezeRotationZ(true);
    EXPECT_EQ(bullet->getAngularFactor(), btVector3(1, 1, 0));
    body->setFriction(0.3f);
    EXPECT_FLOAT_EQ(bullet->getFriction(), 0.3f);
    body->setBounciness(0.6f);
    EXPECT_FLOAT_EQ(bullet->getRestitution(), 0.6f);
    body->setLinearDamping(0.2f);
    body->setAngularDamping(0.4f);
    EXPECT_FLOAT_EQ(bullet->getLinearDamping(), 0.2f);
    EXPECT_FLOAT_EQ(bullet->getAngularDamping(), 0.4f);
    body->setIsKinematic(true);
    EXPECT_EQ(bullet->getCollisionFlags(), 2);
    body->setIsKinematic(false);
    EXPECT_EQ(bullet->getCollisionFlags(), 0);
    body->setMass(4.0f);
    EXPECT_FLOAT_EQ(bullet->getInvMass(), 0.25f);
    // Gravity of its own only with useOwnGravity.
    body->setGravity(glm::vec3(0.0f, 1.0f, 0.0f));
    // The vector is stored, but the live body keeps the world's gravity.
    EXPECT_EQ(bullet->getGravity(), btVector3(0.0f, -9.81f, 0.0f));
    body->setUseOwnGravity(true);
    // Set again with the switch on, the new vector goes straight to the live body.
    body->setGravity(glm::vec3(0.0f, 2.0f, 0.0f));
    EXPECT_EQ(bullet->getGravity(), btVector3(0.0f, 2.0f, 0.0f));
    // Bad input stores a safe value.
    body->setMass(-3.0f);
    // A negative mass becomes 0 instead of reaching Bullet as a negative inverse mass.
    EXPECT_EQ(body->getMass(), 0.0f);
    body->setFriction(std::numeric_limits<float>::quiet_NaN());
    // Not-a-number input gives the default 0.85, not the 0.3 set earlier.
    EXPECT_EQ(body->getFriction(), 0.85f);
    // Static rebuilds the body.
    body->setMass(1.0f);
    // The mass was put back to 1 first, so the zero inverse mass below comes from the static flag
    // and not from a mass of 0.
    body->setIsStatic(true);
    EXPECT_EQ(body->getBody()->getInvMass(), 0.0f);
    EXPECT_TRUE(inWorld(body));
}

TEST_F(RigidBodyTests, CentreOfMassFromTheRendererBoxWhileThePoseStaysTheObjects)
{
    GX::GameObject* o = object("Crate", glm::vec3(10.0f, 20.0f, 30.0f));
    auto* renderer = add<GX::MeshRenderer>(o);
    // The box runs from 0 to 2 on each axis, so its centre is (1, 1, 1).
    renderer->setMesh(boxesMesh("crate", {{glm::vec3(0.0f), glm::vec3(2.0f)}}), false);
    add<GX::BoxCollider>(o);
    GX::RigidBody* body = add<GX::RigidBody>(o);
    EXPECT_EQ(body->getCenterOfMassTransform().origin, glm::vec3(1.0f, 1.0f, 1.0f));
    // Bullet's origin is the centre of mass: the object's (10, 20, 30) plus (1, 1, 1). getPosition
    // takes the offset off again.
    EXPECT_EQ(GX::fromBullet(body->getBody()->getWorldTransform().getOrigin()), glm::vec3(11.0f, 21.0f, 31.0f));
    EXPECT_EQ(body->getPosition(), glm::vec3(10.0f, 20.0f, 30.0f));
    // The box child moves by the inverse offset so it stays where the collider puts it.
    EXPECT_EQ(GX::fromBullet(compoundOf(body)->getChildTransform(0).getOrigin()), glm::vec3(-1.0f));

    // Without a renderer the compound's principal axes give it.
    GX::GameObject* plain = object("Plain", glm::vec3(0.0f, 5.0f, 0.0f));
    add<GX::BoxCollider>(plain)->setOffsetPosition(glm::vec3(0.0f, 1.0f, 0.0f));
    GX::RigidBody* shifted = add<GX::RigidBody>(plain);
    // A single box shifted up by 1 has its centre of mass at 1, so Bullet's origin is at 6 while
    // the object stays at 5. The value is computed from the shape, hence the tolerance.
    EXPECT_NEAR(shifted->getCenterOfMassTransform().origin.y, 1.0f, 1e-5f);
    EXPECT_NEAR(shifted->getPosition().y, 5.0f, 1e-5f);

    // Setting the pose keeps the offset.
    body->setPosition(glm::vec3(0.0f, 1.0f, 0.0f));
    // The new position (0, 1, 0) plus the unchanged offset (1, 1, 1).
    EXPECT_EQ(GX::fromBullet(body->getBody()->getWorldTransform().getOrigin()), glm::vec3(1.0f, 2.0f, 1.0f));
    EXPECT_EQ(body->getPosition(), glm::vec3(0.0f, 1.0f, 0.0f));
}

TEST_F(RigidBodyTests, UpdateCopiesThePoseOrFollowsTheTransform)
{
    floor();
    GX::GameObject* falling = object("Falling", glm::vec3(0.0f, 5.0f, 0.0f));
    add<GX::BoxCollider>(falling);
    add<GX::RigidBody>(falling);
    GX::GameObject* driven = object("Driven", glm::vec3(4.0f, 5.0f, 0.0f));
    add<GX::BoxCollider>(driven);
    GX::RigidBody* kinematic = add<GX::RigidBody>(driven);
    // The body was built as a dynamic one, so the switch has to reach it before the first frame or
    // it would start to fall.
    kinematic->setIsKinematic(true);

    GX::GameObject* rider = object("Rider", glm::vec3(0.0f, 6.0f, 0.0f));
    rider->getTransform()->setParent(falling->getTransform());

    // Half a second, a fall of about 1.2 units from height 5, which takes the box past 4.5.
    frames(30);
    EXPECT_LT(falling->getTransform()->getPosition().y, 4.5f);
    // Children follow the copied pose.
    EXPECT_FLOAT_EQ(rider->getTransform()->getPosition().y, falling->getTransform()->getPosition().y + 1.0f);
    // The kinematic body stays where its Transform is and follows it.
    EXPECT_FLOAT_EQ(driven->getTransform()->getPosition().y, 5.0f);
    // Here the Transform leads: its new height must show up in the body, the opposite direction to
    // the falling box.
    driven->getTransform()->setPosition(glm::vec3(4.0f, 7.0f, 0.0f));
    frames(2);
    EXPECT_FLOAT_EQ(kinematic->getPosition().y, 7.0f);
}

TEST_F(RigidBodyTests, DisableThenEnableBuildsAFreshBody)
{
    GX::GameObject* o = object("Box", glm::vec3(0.0f, 5.0f, 0.0f));
    add<GX::BoxCollider>(o);
    GX::RigidBody* body = add<GX::RigidBody>(o);
    // A third of a second of falling gives a speed near -3.3, so a velocity carried over to the
    // new body would be plain to see.
    frames(20);
    ASSERT_LT(body->getBody()->getLinearVelocity().y(), -1.0f);
    btRigidBody* old = body->getBody();

    body->setEnabled(false);
    EXPECT_FALSE(body->isBuilt());
    EXPECT_FALSE(registered(body));
    EXPECT_FALSE(inWorld(body));
    EXPECT_EQ(body->getBody(), old);  // the body object stays

    body->setEnabled(true);
    EXPECT_TRUE(body->isBuilt());
    EXPECT_TRUE(registered(body));
    EXPECT_TRUE(inWorld(body));
    // One object: the earlier body did not stay in the world beside the new one.
    EXPECT_EQ(GX::PhysicsManager::world->getNumCollisionObjects(), 1);
    // The zero velocity is the sign of a fresh body. Comparing with old would prove nothing, since
    // an allocator may return the same address.
    EXPECT_EQ(body->getBody()->getLinearVelocity(), btVector3(0.0f, 0.0f, 0.0f));

    // The object's active state counts too.
    o->setEnabled(false);
    // The component itself is still enabled; switching the object alone takes the body out and
    // brings it back.
    EXPECT_FALSE(inWorld(body));
    o->setEnabled(true);
    EXPECT_TRUE(inWorld(body));
}

TEST_F(RigidBodyTests, LayerPairsCollideWhenEitherDirectionSaysSo)
{
    struct Case
    {
        const char* name;
        bool ab, ba, collide;
    };
    const Case cases[] = {
        {"a-b false, b-a true", false, true, true},
        {"a-b true, b-a false", true, false, true},
        {"both true", true, true, true},
        {"both false", false, false, false},
    };
    // A reference to the global settings, so the changes last until TearDown writes the saved copy
    // back.
    GX::ProjectSettings& settings = GX::ProjectSettings::global();
    GX::GameObject* a = object("A");
    a->setLayer(3);
    GX::GameObject* b = object("B", glm::vec3(5.0f, 0.0f, 0.0f));
    b->setLayer(4);
    GX::RigidBody* bodyA = add<GX::RigidBody>(a);
    GX::RigidBody* bodyB = add<GX::RigidBody>(b);
    // The second round makes the first case follow the last, so a pair that was switched off must
    // come on again.
    for (int round = 0; round < 2; ++round)
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.name);
            settings.setLayerCollision(3, 4, c.ab);
            settings.setLayerCollision(4, 3, c.ba);
            // Several updates in a row change nothing.
            bodyA->updateLayerCollisions();
            // This is the layer it already has; setting it again must not disturb the pair.
            b->setLayer(4);
            bodyA->updateLayerCollisions();
            // Asked from both sides, because Bullet keeps its ignore list per object and the pair
            // has to be recorded on each.
            EXPECT_EQ(bodyA->getBody()->checkCollideWith(bodyB->getBody()), c.collide);
            EXPECT_EQ(bodyB->getBody()->checkCollideWith(bodyA->getBody()), c.collide);
        }
}

TEST_F(RigidBodyTests, OutsideRuntimeModeNothingIsBuilt)
{
    // Has to come before the components are added, since in a running game attaching the body
    // builds it at once.
    GX::Engine::getSingleton()->isRuntime = false;
    GX::GameObject* o = object("Box");
    add<GX::BoxCollider>(o);
    GX::RigidBody* body = add<GX::RigidBody>(o);
    // Even an explicit request builds nothing in this mode.
    body->rebuild();
    EXPECT_EQ(body->getBody(), nullptr);
    EXPECT_TRUE(GX::PhysicsManager::rigidBodies.empty());
}

TEST_F(RigidBodyTests, CloneCopiesTheSettingsAndBuildsNothing)
{
    GX::GameObject* o = object("Box");
    GX::RigidBody* body = add<GX::RigidBody>(o);
    body->setMass(3.0f);
    body->setFreezeRotationY(true);
    body->setIsKinematic(true);
    body->setFriction(0.1f);
    // The caller owns the new component. It is attached to no object, so the unique_ptr deletes
    // it.
    std::unique_ptr<GX::RigidBody> copy(static_cast<GX::RigidBody*>(body->onClone()));
    EXPECT_EQ(copy->getMass(), 3.0f);
    EXPECT_TRUE(copy->getFreezeRotationY());
    EXPECT_TRUE(copy->getIsKinematic());
    EXPECT_EQ(copy->getFriction(), 0.1f);
    EXPECT_EQ(copy->getBody(), nullptr);
}

TEST_F(RigidBodyTests, SettingsMadeBeforePlayAndTheirCloneReachTheNewBodies)
{
    // Set while the game is not running, on an object of the scene: every setting away from its
    // default, each to a value of its own.
    GX::Engine& engine = *GX::Engine::getSingleton();
    engine.isRuntime = false;
    GX::GameObject* first = object("First", glm::vec3(0.0f, 5.0f, 0.0f));
    add<GX::BoxCollider>(first);
    GX::RigidBody* body = add<GX::RigidBody>(first);
    body->setMass(2.5f);
    body->setUseOwnGravity(true);
    body->setGravity(glm::vec3(0.5f, -3.0f, 1.25f));
    body->setFriction(0.33f);
    body->setBounciness(0.61f);
    body->setLinearDamping(0.27f);
    body->setAngularDamping(0.72f);
    body->setFreezePositionX(true);
    body->setFreezePositionZ(true);
    body->setFreezeRotationY(true);
    body->setIsKinematic(true);
    // Taken after the last setter, so the clone carries the complete set of values.
    std::unique_ptr<GX::Component> copy(body->onClone());
    GX::GameObject* second = object("Second", glm::vec3(3.0f, 5.0f, 0.0f));
    add<GX::BoxCollider>(second);
    // Ownership is given up here because the object takes the component over on the next line.
    auto* cloned = static_cast<GX::RigidBody*>(copy.release());
    second->addComponent(cloned);
    EXPECT_EQ(body->getBody(), nullptr);
    EXPECT_EQ(cloned->getBody(), nullptr);

    // Play: the scene's start builds each body.
    engine.isRuntime = true;
    // Called by hand, in place of the scene start.
    body->onSceneLoaded();
    cloned->onSceneLoaded();

    for (GX::RigidBody* built : {body, cloned})
    {
        SCOPED_TRACE(built->getGameObject()->getName());
        const btRigidBody* bullet = built->getBody();
        ASSERT_NE(bullet, nullptr);
        EXPECT_FLOAT_EQ(bullet->getInvMass(), 1.0f / 2.5f);
        EXPECT_EQ(bullet->getGravity(), btVector3(0.5f, -3.0f, 1.25f));
        EXPECT_FLOAT_EQ(bullet->getFriction(), 0.33f);
        EXPECT_FLOAT_EQ(bullet->getRestitution(), 0.61f);
        EXPECT_FLOAT_EQ(bullet->getLinearDamping(), 0.27f);
        EXPECT_FLOAT_EQ(bullet->getAngularDamping(), 0.72f);
        // Frozen X and Z leave (0, 1, 0) for movement; frozen rotation Y leaves (1, 0, 1) for
        // turning.
        EXPECT_EQ(bullet->getLinearFactor(), btVector3(0, 1, 0));
        EXPECT_EQ(bullet->getAngularFactor(), btVector3(1, 0, 1));
        EXPECT_EQ(bullet->getCollisionFlags() & btCollisionObject::CF_KINEMATIC_OBJECT,
                  btCollisionObject::CF_KINEMATIC_OBJECT);
    }
    // Dynamic again, the damping acts on the moving body: its speed falls by (1 - damping) per second.
    for (GX::RigidBody* built : {body, cloned})
    {
        built->setIsKinematic(false);
        built->setUseOwnGravity(true);
        // Zero gravity of its own leaves damping as the one thing that changes the speed.
        built->setGravity(glm::vec3(0.0f));
        // Movement along z is still frozen, but Bullet's linear factor scales forces and impulses,
        // not a velocity set directly, so the 4 stays until damping acts on it.
        built->getBody()->setLinearVelocity(btVector3(0.0f, 0.0f, 4.0f));
    }
    // 120 single steps of 1/120 s make one second. The world is stepped directly, past the
    // engine's update.
    for (int i = 0; i < 120; ++i)
        GX::PhysicsManager::world->stepSimulation(1.0f / 120.0f, 10, 1.0f / 120.0f);
    // Bullet multiplies the velocity by (1 - 0.27) raised to the time step, so one second gives 4
    // * 0.73 = 2.92.
    for (GX::RigidBody* built : {body, cloned})
        EXPECT_NEAR(built->getBody()->getLinearVelocity().z(), 4.0f * (1.0f - 0.27f), 0.05f);
}

namespace
{
    // A vehicle component as the world and the rigid body see it.
    class TestVehicle : public GX::Component, public GX::PhysicsVehicle
    {
    public:
        std::string getComponentType() const override { return "Vehicle"; }
        void onRefresh() override
        {
            ++refreshes;
            // Fetched anew, because the old pointer is stale once the body has been rebuilt.
            // Without a rigid body the chassis becomes null.
            auto* body = GX::RigidBody::of(gameObject);
            chassis = body ? body->getBody() : nullptr;
        }
        // Notes how many ticks had passed when the update came, which shows its place relative to
        // the step; -1 stands for no counter.
        void update() override { updatedAtTicks.push_back(ticks ? *ticks : -1); }
        const btRigidBody* getChassisBody() const override { return chassis; }

        const btRigidBody* chassis = nullptr;
        int refreshes = 0;
        std::vector<int> updatedAtTicks;
        const int* ticks = nullptr;
    };
}

TEST_F(RigidBodyTests, VehiclesUpdateBeforeTheStepAndFollowARebuiltChassis)
{
    GX::GameObject* car = object("Car", glm::vec3(0.0f, 5.0f, 0.0f));
    add<GX::BoxCollider>(car);
    GX::RigidBody* body = add<GX::RigidBody>(car);
    auto* vehicle = add<TestVehicle>(car);
    // Ties this vehicle to the body; the bystander keeps a null chassis.
    vehicle->chassis = body->getBody();
    GX::GameObject* other = object("Other", glm::vec3(5.0f, 5.0f, 0.0f));
    auto* bystander = add<TestVehicle>(other);
    GX::PhysicsManager::vehicles = {vehicle, bystander};

    // Static because the callback below is a plain function pointer and cannot capture a local.
    // The reset covers a repeated run in one process.
    static int ticks = 0;
    ticks = 0;
    GX::PhysicsManager::world->setInternalTickCallback([](btDynamicsWorld*, btScalar) { ++ticks; });
    vehicle->ticks = &ticks;
    // 0.03 s is 3.6 steps, so three ticks run in the first frame. The first update therefore sees
    // 0 and the second 3; updates placed after the step would see 3 first.
    frames(2, 0.03f);
    EXPECT_EQ(vehicle->updatedAtTicks, (std::vector<int>{0, 3}));
    EXPECT_EQ(bystander->updatedAtTicks.size(), 2u);

    // The rebuild must refresh the vehicle on this chassis and leave the other alone, although
    // both are in the list.
    body->onRefresh();
    EXPECT_EQ(vehicle->refreshes, 1);
    EXPECT_EQ(vehicle->chassis, body->getBody());
    EXPECT_EQ(bystander->refreshes, 0);
    // The list holds plain pointers to components that go when TearDown clears the engine, so it
    // is emptied first.
    GX::PhysicsManager::vehicles.clear();
}

TEST_F(RigidBodyTests, ABodyRemovedAfterTheGameStoppedLeavesTheWorldAndTheList)
{
    GX::GameObject* o = object("Box");
    add<GX::BoxCollider>(o);
    GX::RigidBody* body = add<GX::RigidBody>(o);
    ASSERT_TRUE(registered(body));
    // Removal must still clean up although run-time mode, which building needs, is already off.
    GX::Engine::getSingleton()->isRuntime = false;
    o->removeComponent(body);
    EXPECT_TRUE(GX::PhysicsManager::rigidBodies.empty());
    EXPECT_EQ(GX::PhysicsManager::world->getNumCollisionObjects(), 0);

    // Destroyed without being detached: not left in the list either.
    GX::Engine::getSingleton()->isRuntime = true;
    auto* loose = new GX::RigidBody();
    o->addComponent(loose);
    ASSERT_TRUE(registered(loose));
    // Detaching takes the body off the list and the next line puts it back by hand, so the removal
    // meets a detached body that is still listed.
    loose->onDetach();
    GX::PhysicsManager::addRigidBody(loose);
    o->removeComponent(loose);
    EXPECT_TRUE(GX::PhysicsManager::rigidBodies.empty());
}
