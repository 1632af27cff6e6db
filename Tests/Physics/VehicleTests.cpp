// The raycast vehicle: how wheels reach Bullet, the wheel objects it moves,
// driving, run-time changes of the chassis, and scene files.

#include "PhysicsTestSupport.h"

#include <BulletDynamics/Vehicle/btRaycastVehicle.h>

#include "Physics/Joint.h"
#include "Physics/Vehicle.h"
#include "Renderer/RendererKinds.h"
#include "Serialization/ComponentKinds.h"

using namespace physicstest;

namespace
{
    // car() fills chassis and wheelObjects, so a test reads neither before calling it. A second
    // call overwrites both, and pointers kept from the first call still mean the earlier car.
    class VehicleTests : public ProjectPhysicsTest
    {
    protected:
        // A chassis box (half extents 1, 0.25, 2) with four wheels below its
        // corners, each shown by an object of its own, over a static floor.
        GX::Vehicle* car(bool invertForward = false, glm::vec3 scale = glm::vec3(1.0f))
        {
            floor(glm::vec3(50.0f, 0.5f, 50.0f));
            chassis = object("Car", glm::vec3(0.0f, 1.2f, 0.0f));
            chassis->getTransform()->setScale(scale);
            add<GX::BoxCollider>(chassis)->setSize(glm::vec3(1.0f, 0.25f, 2.0f));
            auto* body = add<GX::RigidBody>(chassis);
            body->setMass(10.0f);
            auto* vehicle = add<GX::Vehicle>(chassis);
            vehicle->setInvertForward(invertForward);
            wheelObjects.clear();
            for (int i = 0; i < 4; ++i)
            {
                GX::GameObject* shown = object("Wheel" + std::to_string(i));
                wheelObjects.push_back(shown);
                GX::Vehicle::WheelInfo wheel;
                // The wheel refers to its object by unique name, which is also what a scene file
                // stores; the pointer in connectedTransform is resolved from it.
                wheel.connectedObjectName = shown->getUniqueName();
                // Parity picks the side and the index half picks the end: wheel 0 is at (-0.8,
                // -0.3, 1.5), wheel 1 at (0.8, -0.3, 1.5), wheels 2 and 3 at z -1.5. The front is
                // therefore +z, matching isFrontWheel.
                wheel.connectionPoint = glm::vec3(i % 2 ? 0.8f : -0.8f, -0.3f, i < 2 ? 1.5f : -1.5f);
                wheel.isFrontWheel = i < 2;
                // The list holds a copy, so later changes to a wheel have to go through
                // getWheels().
                vehicle->getWheels().push_back(wheel);
            }
            // Comes after the list is filled, so that this refresh hands Bullet all four wheels.
            // Tests that expect later edits to reach Bullet refresh or re-enable the vehicle
            // again.
            vehicle->onRefresh();
            return vehicle;
        }

        // Demands exactly one entry: a vehicle registered twice gives false just as a missing one
        // does. The cast is needed because the manager's list holds base class pointers.
        static bool listed(const GX::Vehicle* vehicle)
        {
            const auto& list = GX::PhysicsManager::vehicles;
            return std::count(list.begin(), list.end(), static_cast<const GX::PhysicsVehicle*>(vehicle)) == 1;
        }

        GX::GameObject* chassis = nullptr;
        std::vector<GX::GameObject*> wheelObjects;
    };
}

TEST_F(VehicleTests, WithoutWheelsItBuildsAndSteps)
{
    GX::GameObject* o = object("Bare", glm::vec3(0.0f, 2.0f, 0.0f));
    add<GX::BoxCollider>(o);
    add<GX::RigidBody>(o);
    auto* vehicle = add<GX::Vehicle>(o);
    // Called by hand, since this test loads no scene that would do it.
    vehicle->onSceneLoaded();
    ASSERT_NE(vehicle->getVehicle(), nullptr);
    EXPECT_EQ(vehicle->getVehicle()->getNumWheels(), 0);
    EXPECT_TRUE(listed(vehicle));
    EXPECT_EQ(vehicle->getChassisBody(), GX::RigidBody::of(o)->getBody());
    // Bullet puts a body to sleep once it has been slow for a while. This state keeps the chassis
    // awake, so a parked car still reacts to its wheels.
    EXPECT_EQ(GX::RigidBody::of(o)->getBody()->getActivationState(), DISABLE_DEACTIVATION);
    frames(10);
    // No wheel and no floor holds the body up, so ten frames of gravity must take it below its
    // start height.
    EXPECT_LT(o->getTransform()->getPosition().y, 2.0f);

    // No chassis body: nothing built, nothing logged.
    errors.clear();
    GX::GameObject* lone = object("Lone");
    auto* none = add<GX::Vehicle>(lone);
    none->onSceneLoaded();
    EXPECT_EQ(none->getVehicle(), nullptr);
    // Steps the world while the component exists without a Bullet vehicle, so the per-frame code
    // has to cope with the null pointer.
    frames(2);
    EXPECT_TRUE(errors.empty());
}

// Only wheel 1 gets values of its own, and wheel 0 stands for the defaults, so a value applied to
// the wrong wheel shows on one of the two. The chassis is scaled by 2 in y alone, which tells
// scaled lengths from unscaled ones.
TEST_F(VehicleTests, WheelsReachBulletScaledTurnedAndWithTheirOwnValues)
{
    GX::Vehicle* vehicle = car(false, glm::vec3(1.0f, 2.0f, 1.0f));
    vehicle->getWheels()[1].suspensionStiffness = 31.0f;
    vehicle->getWheels()[1].suspensionCompression = 3.5f;
    vehicle->getWheels()[1].suspensionDamping = 1.25f;
    vehicle->getWheels()[1].friction = 7.0f;
    vehicle->getWheels()[1].rollInfluence = 0.05f;
    vehicle->getWheels()[1].suspensionRestLength = 0.45f;
    vehicle->onRefresh();
    btRaycastVehicle* raycast = vehicle->getVehicle();
    ASSERT_NE(raycast, nullptr);
    // Bullet names its axes by coordinate index: right is x (0), up is y (1) and forward is z (2).
    EXPECT_EQ(raycast->getRightAxis(), 0);
    EXPECT_EQ(raycast->getUpAxis(), 1);
    EXPECT_EQ(raycast->getForwardAxis(), 2);
    ASSERT_EQ(raycast->getNumWheels(), 4);
    for (int i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(i);
        const btWheelInfo& wheel = raycast->getWheelInfo(i);
        // The radius follows the chassis scale: in the unscaled car of the settling test the wheel
        // centres rest 0.5 above the floor, and the y scale of 2 makes that 1.0.
        EXPECT_FLOAT_EQ(wheel.m_wheelsRadius, 1.0f);
        EXPECT_FLOAT_EQ(wheel.m_maxSuspensionForce, 100000.0f);
        EXPECT_FLOAT_EQ(wheel.m_maxSuspensionTravelCm, 500.0f);
        EXPECT_EQ(wheel.m_bIsFrontWheel, i < 2);
        // The chassis is unrotated: direction and axle as given; its centre
        // of mass sits at the object, so the point is only scaled.
        EXPECT_EQ(wheel.m_wheelDirectionCS, btVector3(0, -1, 0));
        EXPECT_EQ(wheel.m_wheelAxleCS, btVector3(-1, 0, 0));
        // Wheel 0 as an example: (-0.8, -0.3, 1.5) times (1, 2, 1) is (-0.8, -0.6, 1.5).
        const glm::vec3 point = vehicle->getWheels()[std::size_t(i)].connectionPoint * glm::vec3(1, 2, 1);
        EXPECT_NEAR((wheel.m_chassisConnectionPointCS - GX::toBullet(point)).length(), 0.0f, 1e-5f);
    }
    const btWheelInfo& own = raycast->getWheelInfo(1);
    EXPECT_FLOAT_EQ(own.m_suspensionStiffness, 31.0f);
    // Bullet splits damping in two: suspensionCompression goes to the compression value and
    // suspensionDamping to the relaxation value. Their numbers differ (3.5 and 1.25), so swapping
    // the two would fail here.
    EXPECT_FLOAT_EQ(own.m_wheelsDampingCompression, 3.5f);
    EXPECT_FLOAT_EQ(own.m_wheelsDampingRelaxation, 1.25f);
    EXPECT_FLOAT_EQ(own.m_frictionSlip, 7.0f);
    EXPECT_FLOAT_EQ(own.m_rollInfluence, 0.05f);
    EXPECT_FLOAT_EQ(own.m_suspensionRestLength1, 0.45f);
    const btWheelInfo& standard = raycast->getWheelInfo(0);
    EXPECT_FLOAT_EQ(standard.m_suspensionStiffness, 20.0f);
    EXPECT_FLOAT_EQ(standard.m_wheelsDampingCompression, 4.4f);
    EXPECT_FLOAT_EQ(standard.m_wheelsDampingRelaxation, 2.3f);
    EXPECT_FLOAT_EQ(standard.m_frictionSlip, 1000.0f);
    EXPECT_FLOAT_EQ(standard.m_rollInfluence, 0.1f);

    // A turned chassis turns direction and axle by its inverse rotation.
    const glm::quat turn = glm::angleAxis(0.5f, glm::vec3(0.0f, 1.0f, 0.0f));
    chassis->getTransform()->setRotation(turn);
    // Only the body is refreshed, not the vehicle, so the new axle can reach Bullet only if the
    // vehicle follows its chassis.
    GX::RigidBody::of(chassis)->onRefresh();
    // Fetched again because the body's refresh can replace the Bullet vehicle, which would leave
    // the earlier pointer dangling.
    raycast = vehicle->getVehicle();
    ASSERT_NE(raycast, nullptr);
    // For a turn of 0.5 radians about y, the axle (-1, 0, 0) becomes about (-0.878, 0, -0.479) in
    // chassis space.
    const glm::vec3 axle = glm::inverse(turn) * glm::vec3(-1.0f, 0.0f, 0.0f);
    EXPECT_NEAR((raycast->getWheelInfo(0).m_wheelAxleCS - GX::toBullet(axle)).length(), 0.0f, 1e-5f);
}

TEST_F(VehicleTests, FourWheelsSettleInContactWithTheWheelObjectsAtTheSimulatedPoses)
{
    GX::Vehicle* vehicle = car();
    // Gives the car time to drop from y 1.2 and lets the suspension stop swinging; the contact and
    // height checks below need it at rest.
    frames(180);
    btRaycastVehicle* raycast = vehicle->getVehicle();
    ASSERT_NE(raycast, nullptr);
    EXPECT_NEAR(raycast->getRigidBody()->getLinearVelocity().length(), 0.0f, 0.2f);
    // The step's ray casts found the floor; update marks wheels free again.
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(raycast->getWheelInfo(i).m_raycastInfo.m_isInContact) << i;
    vehicle->update();
    for (int i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(i);
        const btWheelInfo& wheel = raycast->getWheelInfo(i);
        // The wheel centre hangs from the hard point along the wheel direction by the current
        // suspension length. Working it out from the ray cast data checks the shown position
        // without relying on m_worldTransform.
        const btVector3 origin =
            wheel.m_raycastInfo.m_hardPointWS + wheel.m_raycastInfo.m_wheelDirectionWS * wheel.m_raycastInfo.m_suspensionLength;
        const GX::Transform* shown = wheelObjects[std::size_t(i)]->getTransform();
        EXPECT_NEAR(glm::length(shown->getPosition() - GX::fromBullet(origin)), 0.0f, 1e-4f);
        EXPECT_NEAR(shown->getPosition().y, 0.5f, 0.05f);  // the wheel's radius above the floor
        const btQuaternion rotation = wheel.m_worldTransform.getRotation();
        // A quaternion and its negative are the same rotation. The shortest path angle treats them
        // as equal, where comparing components would not.
        EXPECT_NEAR(rotation.angleShortestPath(GX::toBullet(shown->getRotation())), 0.0f, 1e-3f);
    }
}

TEST_F(VehicleTests, EngineForceDrivesAlongZAndInvertForwardOnlyReversesTheWheelSpin)
{
    struct Run
    {
        std::vector<glm::vec3> path;
        std::vector<float> spin;  // the wheel object's turn about the axle per frame
    };
    // Runs one complete drive in a world of its own: build, settle, apply force, record, tear
    // down. Both runs thus start from the same state, which the exact comparison of their paths
    // relies on.
    auto drive = [this](bool invert) {
        Run run;
        GX::Vehicle* vehicle = car(invert);
        // The car lands and settles first, so the recorded frames show driving and not the fall.
        frames(60);
        // Bullet keeps a wheel's engine force until it is set again, so one call per wheel drives
        // all 60 recorded frames.
        for (int i = 0; i < 4; ++i)
            vehicle->getVehicle()->applyEngineForce(20.0f, i);
        glm::quat last = wheelObjects[0]->getTransform()->getRotation();
        for (int f = 0; f < 60; ++f)
        {
            frames(1);
            run.path.push_back(chassis->getTransform()->getPosition());
            const glm::quat now = wheelObjects[0]->getTransform()->getRotation();
            // The turn since the previous frame in world space, which is why it is measured
            // against the world space axle below.
            const glm::quat delta = now * glm::inverse(last);
            const glm::vec3 axle = GX::fromBullet(vehicle->getVehicle()->getWheelInfo(0).m_raycastInfo.m_wheelAxleWS);
            // The vector part of a quaternion is the axis times the sine of half the angle, so the
            // dot product is that sine, signed by the direction of the spin: a turn of 0.1 radians
            // gives about 0.05. Flipping the sign for a negative w makes both quaternions of one
            // rotation give the same result.
            run.spin.push_back(glm::dot(glm::vec3(delta.x, delta.y, delta.z), axle) * (delta.w < 0 ? -1.0f : 1.0f));
            last = now;
        }
        // The objects go first, while the physics world their bodies live in still exists. From
        // here until the next car() call, chassis and wheelObjects must not be used; the returned
        // Run holds plain values only.
        GX::Engine::getSingleton()->clear();
        GX::PhysicsManager::shutdown();
        GX::PhysicsManager::init();
        return run;
    };
    const Run plain = drive(false);
    const Run inverted = drive(true);
    ASSERT_EQ(plain.path.size(), inverted.path.size());
    EXPECT_GT(plain.path.back().z, plain.path.front().z + 0.5f);
    EXPECT_NEAR(plain.path.back().x, 0.0f, 0.05f);
    int turning = 0;
    for (std::size_t f = 0; f < plain.path.size(); ++f)
    {
        SCOPED_TRACE(f);
        // Compared exactly, not within a tolerance: invertForward may change how the wheels are
        // shown but must not touch the simulation.
        EXPECT_EQ(plain.path[f], inverted.path[f]);
        // Frames with almost no spin are skipped, because noise decides the sign there. The count
        // makes sure that enough frames were compared, so the test can't pass with wheels that
        // stand still.
        if (std::fabs(plain.spin[f]) > 1e-3f)
        {
            ++turning;
            EXPECT_NEAR(plain.spin[f], -inverted.spin[f], 1e-4f);
        }
    }
    EXPECT_GT(turning, 30);
}

TEST_F(VehicleTests, DisablingRemovesItAndEnablingRebuildsWithTheCurrentWheels)
{
    GX::Vehicle* vehicle = car();
    ASSERT_NE(vehicle->getVehicle(), nullptr);
    ASSERT_TRUE(listed(vehicle));
    vehicle->setEnabled(false);
    EXPECT_EQ(vehicle->getVehicle(), nullptr);
    EXPECT_FALSE(listed(vehicle));
    // The world is stepped while the vehicle is gone, so a pointer left behind in the manager's
    // list would be used here.
    frames(5);
    // Edited while nothing is built. Enabling reads the list afresh, hence three wheels and no
    // call to onRefresh().
    vehicle->getWheels().pop_back();
    vehicle->setEnabled(true);
    ASSERT_NE(vehicle->getVehicle(), nullptr);
    EXPECT_TRUE(listed(vehicle));
    EXPECT_EQ(vehicle->getVehicle()->getNumWheels(), 3);
    frames(5);
}

TEST_F(VehicleTests, ChassisRebuildRecreatesItAndRemovingTheChassisBodyLeavesItUnbuilt)
{
    GX::Vehicle* vehicle = car();
    frames(5);
    GX::RigidBody* body = GX::RigidBody::of(chassis);
    // Resizing the collider rebuilds the chassis body. A Bullet vehicle keeps a pointer to its
    // body, so it has to be recreated with it, and the test calls nothing on the vehicle to make
    // that happen.
    chassis->getComponent<GX::BoxCollider>("BoxCollider")->setSize(glm::vec3(1.0f, 0.2f, 2.0f));
    ASSERT_NE(vehicle->getVehicle(), nullptr);
    EXPECT_EQ(vehicle->getChassisBody(), body->getBody());
    EXPECT_EQ(vehicle->getVehicle()->getNumWheels(), 4);
    EXPECT_TRUE(listed(vehicle));
    frames(30);

    // The body pointer is not used after this call. The Vehicle component stays on the chassis,
    // and both the steps and update() then have to run without a body and without logging an
    // error.
    chassis->removeComponent(body);
    EXPECT_EQ(vehicle->getVehicle(), nullptr);
    frames(10);
    vehicle->update();
    EXPECT_TRUE(errors.empty());
}

TEST_F(VehicleTests, RemapAndAutoConfigureFollowTheWheelObjects)
{
    GX::Vehicle* vehicle = car();
    GX::GameObject* spare = object("Spare", glm::vec3(1.0f, 1.0f, 1.0f));
    const std::string old = wheelObjects[2]->getUniqueName();
    // The remap changes the stored name and resolves the new transform at once, without a refresh.
    vehicle->onRemapReference(old, spare->getUniqueName());
    EXPECT_EQ(vehicle->getWheels()[2].connectedObjectName, spare->getUniqueName());
    EXPECT_EQ(vehicle->getWheels()[2].connectedTransform, spare->getTransform());
    // Takes the connection point from where the wheel object stands relative to the chassis: (1,
    // 1, 1) minus (0, 1.2, 0) is (1, -0.2, 1). No frame has run yet, so the chassis is still at
    // its start position.
    vehicle->autoConfigureWheel(2);
    EXPECT_NEAR(glm::length(vehicle->getWheels()[2].connectionPoint - glm::vec3(1.0f, -0.2f, 1.0f)), 0.0f, 1e-5f);
    // Index 9 is past the four wheels; the call must leave the list fit for the refresh that
    // follows.
    vehicle->autoConfigureWheel(9);
    vehicle->onRefresh();
    frames(1);
    // The spare now shows wheel 2 (near its connection point, below the chassis).
    EXPECT_NEAR(spare->getTransform()->getPosition().x, 1.0f, 0.05f);
    // The connection point lies at height 1.2 - 0.2 = 1.0, where the spare stood. The wheel hangs
    // below it by the suspension length, so the spare must have moved down.
    EXPECT_LT(spare->getTransform()->getPosition().y, 1.0f);
}

TEST_F(VehicleTests, SceneFilesKeepEveryWheelFieldAndLoadedVehiclesAreBuilt)
{
    GX::registerRendererKinds();
    GX::Vehicle* vehicle = car(true);
    // Right and forward trade places compared with the usual 0 and 2, so axes that were not saved
    // would show up after loading. The component keeps them as floats, while Bullet gets whole
    // indices.
    vehicle->setRightAxis(2.0f);
    vehicle->setUpAxis(1.0f);
    vehicle->setForwardAxis(0.0f);
    GX::Vehicle::WheelInfo& wheel = vehicle->getWheels()[3];
    wheel.radius = 0.35f;
    wheel.width = 0.3f;
    wheel.suspensionStiffness = 25.0f;
    wheel.suspensionDamping = 2.0f;
    wheel.suspensionCompression = 4.0f;
    wheel.suspensionRestLength = 0.5f;
    wheel.friction = 900.0f;
    wheel.rollInfluence = 0.2f;
    wheel.direction = glm::vec3(0.0f, -1.0f, 0.1f);
    wheel.axle = glm::vec3(1.0f, 0.0f, 0.0f);
    // A copy, because wheel refers into the list of a vehicle that does not survive the load. The
    // object's name is copied for the same reason.
    const GX::Vehicle::WheelInfo saved = wheel;
    const std::string shownName = wheelObjects[3]->getUniqueName();

    ASSERT_TRUE(GX::Scene::save(GX::Engine::getSingleton()->assetsPath, "Scenes/Car.scene"));
    GX::Scene::load(GX::Engine::getSingleton()->assetsPath, "Scenes/Car.scene");
    ASSERT_EQ(GX::Scene::loadedScene, "Scenes/Car.scene");

    GX::Vehicle* loaded = nullptr;
    // The loaded vehicle is a new component, so it is looked up again; the pointers from before
    // the load are no longer valid.
    for (GX::GameObject* o : GX::Engine::getSingleton()->getGameObjects())
        if (auto* v = o->getComponent<GX::Vehicle>("Vehicle"))
            loaded = v;
    ASSERT_NE(loaded, nullptr);
    EXPECT_TRUE(loaded->getInvertForward());
    EXPECT_EQ(loaded->getRightAxis(), 2.0f);
    EXPECT_EQ(loaded->getUpAxis(), 1.0f);
    EXPECT_EQ(loaded->getForwardAxis(), 0.0f);
    ASSERT_EQ(loaded->getWheels().size(), 4u);
    const GX::Vehicle::WheelInfo& back = loaded->getWheels()[3];
    EXPECT_EQ(back.connectedObjectName, shownName);
    EXPECT_EQ(back.radius, saved.radius);
    EXPECT_EQ(back.width, saved.width);
    EXPECT_EQ(back.suspensionStiffness, saved.suspensionStiffness);
    EXPECT_EQ(back.suspensionDamping, saved.suspensionDamping);
    EXPECT_EQ(back.suspensionCompression, saved.suspensionCompression);
    EXPECT_EQ(back.suspensionRestLength, saved.suspensionRestLength);
    EXPECT_EQ(back.friction, saved.friction);
    EXPECT_EQ(back.rollInfluence, saved.rollInfluence);
    EXPECT_EQ(back.direction, saved.direction);
    EXPECT_EQ(back.axle, saved.axle);
    EXPECT_EQ(back.connectionPoint, saved.connectionPoint);
    EXPECT_EQ(back.isFrontWheel, saved.isFrontWheel);

    // Built in the running game on the loaded chassis, listed once, wheels bound.
    ASSERT_NE(loaded->getVehicle(), nullptr);
    EXPECT_EQ(loaded->getChassisBody(), GX::RigidBody::of(loaded->getGameObject())->getBody());
    EXPECT_EQ(loaded->getVehicle()->getNumWheels(), 4);
    EXPECT_EQ(loaded->getVehicle()->getRightAxis(), 2);
    EXPECT_EQ(loaded->getVehicle()->getForwardAxis(), 0);
    EXPECT_TRUE(listed(loaded));
    // A size of one also shows that the vehicle from before the load has left the list.
    EXPECT_EQ(GX::PhysicsManager::vehicles.size(), 1u);
    ASSERT_NE(back.connectedTransform, nullptr);
    EXPECT_EQ(back.connectedTransform->getGameObject()->getUniqueName(), shownName);
    frames(30);
}

TEST_F(VehicleTests, ClonesCopyTheVehicleAndJointSettingsWithoutBuilding)
{
    GX::Vehicle* vehicle = car(true);
    vehicle->setForwardAxis(0.0f);
    // The caller owns the clone, so it goes straight into a unique_ptr.
    std::unique_ptr<GX::Component> copy(GX::ComponentKinds::clone(vehicle));
    auto* cloned = dynamic_cast<GX::Vehicle*>(copy.get());
    ASSERT_NE(cloned, nullptr);
    EXPECT_TRUE(cloned->getInvertForward());
    EXPECT_EQ(cloned->getForwardAxis(), 0.0f);
    EXPECT_EQ(cloned->getWheels().size(), 4u);
    // The settings are copied but the Bullet vehicle is not: the clone is attached to no object
    // and has no chassis to build on.
    EXPECT_EQ(cloned->getVehicle(), nullptr);

    // The source joint is never attached to an object either, so cloning has to work from its
    // settings alone.
    auto hinge = std::make_unique<GX::HingeJoint>();
    hinge->setConnectedObjectName("target");
    hinge->setAnchor(glm::vec3(1.0f, 2.0f, 3.0f));
    hinge->setAxis(glm::vec3(0.0f, 0.0f, 1.0f));
    hinge->setLimits(glm::vec2(-0.1f, 0.2f));
    hinge->setLinkedBodiesCollision(false);
    std::unique_ptr<GX::Component> hingeCopy(GX::ComponentKinds::clone(hinge.get()));
    auto* clonedHinge = dynamic_cast<GX::HingeJoint*>(hingeCopy.get());
    ASSERT_NE(clonedHinge, nullptr);
    EXPECT_EQ(clonedHinge->getConnectedObjectName(), "target");
    EXPECT_EQ(clonedHinge->getAnchor(), glm::vec3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(clonedHinge->getAxis(), glm::vec3(0.0f, 0.0f, 1.0f));
    EXPECT_EQ(clonedHinge->getLimits(), glm::vec2(-0.1f, 0.2f));
    EXPECT_FALSE(clonedHinge->getLinkedBodiesCollision());
    EXPECT_EQ(clonedHinge->getConstraint(), nullptr);
}

TEST_F(VehicleTests, AWheelObjectDestroyedWhileDrivingIsNoLongerWritten)
{
    GX::Vehicle* vehicle = car();
    frames(30);
    delete wheelObjects[1];
    // Only the test's own list shrinks. The vehicle still has four wheels, with wheel 1 now
    // lacking an object.
    wheelObjects.erase(wheelObjects.begin() + 1);
    frames(30);  // reads freed memory (caught by ASan) if the wheel were still bound
    vehicle->update();
    ASSERT_NE(vehicle->getVehicle(), nullptr);
    for (int i : {0, 2, 3})
    {
        SCOPED_TRACE(i);
        // Objects after the erased one moved down by one place: wheel 0 is at index 0, wheel 2 at
        // 1 and wheel 3 at 2.
        const GX::Transform* shown = wheelObjects[std::size_t(i == 0 ? 0 : i - 1)]->getTransform();
        const btTransform& pose = vehicle->getVehicle()->getWheelInfo(i).m_worldTransform;
        EXPECT_NEAR(glm::length(shown->getPosition() - GX::fromBullet(pose.getOrigin())), 0.0f, 1e-4f);
    }
}
