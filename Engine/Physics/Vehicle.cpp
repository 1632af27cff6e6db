/*
 * Runs a Bullet raycast vehicle on the rigid body of its object and poses the wheel objects from
 * it. Attaching during play lists the component in PhysicsManager::vehicles, onSceneLoaded builds
 * the Bullet vehicle, and update then copies the simulated wheel poses to the wheel objects. Axes
 * and wheel physics are read at build time, so a change waits for the next build. Being listed and
 * being built are separate states: a listed vehicle may have nothing built.
 */
#include "Physics/Vehicle.h"

#include <algorithm>
#include <cmath>

#include <btBulletDynamicsCommon.h>
#include <BulletDynamics/Vehicle/btRaycastVehicle.h>

#include "Components/Transform.h"
#include "Core/Engine.h"
#include "Core/GameObject.h"
#include "Physics/PhysicsConversions.h"
#include "Physics/RigidBody.h"

namespace GX
{
    namespace
    {
        bool runtime() { return Engine::getSingleton()->isRuntime; }

        Transform* transformNamed(const std::string& uniqueName)
        {
            if (uniqueName.empty())
                return nullptr;
            GameObject* object = Engine::getSingleton()->getGameObjectByUniqueName(uniqueName);
            return object ? object->getTransform() : nullptr;
        }

        // An axis index in 0..2, or the current one.
        float axisOr(float value, float current)
        {
            // The upper bound is 3, not 2, because the build truncates: 2.9 is accepted and
            // becomes axis 2, while 3.0 or NaN keeps the current axis.
            return std::isfinite(value) && value >= 0.0f && value < 3.0f ? value : current;
        }
    }

    Vehicle::Vehicle()
    {
        initManagedObject("Vehicle");
        PhysicsManager::addBodyUser(this);
    }

    Vehicle::~Vehicle()
    {
        PhysicsManager::removeBodyUser(this);
        unlist();
        releaseBody();
    }

    bool Vehicle::isActiveHere() const { return enabled && gameObject && gameObject->getActive(); }

    bool Vehicle::isListed() const
    {
        const auto& list = PhysicsManager::vehicles;
        return std::find(list.begin(), list.end(), static_cast<const PhysicsVehicle*>(this)) != list.end();
    }

    void Vehicle::unlist()
    {
        auto& list = PhysicsManager::vehicles;
        // Removes each entry of this vehicle, so a double listing goes too, and an unlisted
        // vehicle is no error.
        list.erase(std::remove(list.begin(), list.end(), static_cast<PhysicsVehicle*>(this)), list.end());
    }

    const btRigidBody* Vehicle::getChassisBody() const { return vehicle ? vehicle->getRigidBody() : nullptr; }

    bool Vehicle::usesBody(const btRigidBody* body) const { return vehicle && vehicle->getRigidBody() == body; }

    void Vehicle::releaseBody()
    {
        if (!vehicle)
            return;
        // The world keeps a raw pointer to the vehicle, so it must let go before the delete. With
        // the world already gone, only the delete is left to do.
        if (PhysicsManager::world)
            PhysicsManager::world->removeVehicle(vehicle);
        delete vehicle;
        vehicle = nullptr;
    }

    void Vehicle::rebuildOnBody() { onRefresh(); }

    void Vehicle::setRightAxis(float value) { rightAxis = axisOr(value, rightAxis); }
    void Vehicle::setUpAxis(float value) { upAxis = axisOr(value, upAxis); }
    void Vehicle::setForwardAxis(float value) { forwardAxis = axisOr(value, forwardAxis); }

    void Vehicle::onSceneLoaded()
    {
        if (!isActiveHere() || !runtime() || !PhysicsManager::world || !PhysicsManager::vehicleRaycaster)
            return;
        RigidBody* rigidBody = RigidBody::of(gameObject);
        btRigidBody* chassis = rigidBody ? rigidBody->getBody() : nullptr;
        if (!chassis)
            return;
        // A second build replaces the first.
        releaseBody();

        // Bullet stops simulating a body that falls asleep, and wheel forces do not wake it, so
        // the chassis is kept awake.
        chassis->setActivationState(DISABLE_DEACTIVATION);
        btRaycastVehicle::btVehicleTuning bulletTuning;
        bulletTuning.m_suspensionStiffness = tuning.suspensionStiffness;
        bulletTuning.m_suspensionCompression = tuning.suspensionCompression;
        bulletTuning.m_suspensionDamping = tuning.suspensionDamping;
        bulletTuning.m_maxSuspensionTravelCm = tuning.maxSuspensionTravelCm;
        bulletTuning.m_frictionSlip = tuning.frictionSlip;
        bulletTuning.m_maxSuspensionForce = tuning.maxSuspensionForce;
        vehicle = new btRaycastVehicle(bulletTuning, chassis, PhysicsManager::vehicleRaycaster);
        vehicle->setCoordinateSystem(int(rightAxis), int(upAxis), int(forwardAxis));

        const Transform* transform = gameObject->getTransform();
        // Bullet takes wheel directions and axles in chassis space; the inverse rotation brings
        // the stored vectors there from world axes.
        const glm::quat inverseRotation = glm::inverse(transform->getRotation());
        const glm::vec3 scale = transform->getScale();
        // The body's origin may lie away from the object's position. Connection points are
        // measured from the object, so this difference is taken off below.
        const glm::vec3 centerOffset = fromBullet(chassis->getWorldTransform().getOrigin()) - transform->getPosition();
        for (WheelInfo& wheel : wheels)
        {
            btWheelInfo& added = vehicle->addWheel(
                toBullet(scale * wheel.connectionPoint - centerOffset), toBullet(inverseRotation * wheel.direction),
                toBullet(inverseRotation * wheel.axle), wheel.suspensionRestLength, wheel.radius * scale.y,
                bulletTuning, wheel.isFrontWheel);
            added.m_suspensionStiffness = wheel.suspensionStiffness;
            added.m_wheelsDampingCompression = wheel.suspensionCompression;
            added.m_wheelsDampingRelaxation = wheel.suspensionDamping;
            added.m_frictionSlip = wheel.friction;
            added.m_rollInfluence = wheel.rollInfluence;
            added.m_maxSuspensionForce = 100000.0f;
            if (Transform* shown = transformNamed(wheel.connectedObjectName))
                wheel.connectedTransform = shown;
        }
        PhysicsManager::world->addVehicle(vehicle);
        // Starts each wheel at its rest length with no suspension velocity, so the first step does
        // not begin from leftover values.
        vehicle->resetSuspension();
    }

    void Vehicle::update()
    {
        if (!vehicle || vehicle->getNumWheels() == 0)
            return;
        // A wheel object destroyed since the last binding must not be written:
        // bind the wheels again by unique name whenever objects came or went.
        if (const std::uint64_t version = Engine::getSingleton()->hierarchyVersion; version != wheelBindingVersion)
        {
            // A failed lookup is stored as null as well, which is what drops the pointer to a
            // destroyed object.
            for (WheelInfo& wheel : wheels)
                wheel.connectedTransform = transformNamed(wheel.connectedObjectName);
            wheelBindingVersion = version;
        }
        for (int i = 0; i < vehicle->getNumWheels(); ++i)
        {
            btWheelInfo& wheel = vehicle->getWheelInfo(i);
            // The wheel transform spins by the negated rotation; the inverted
            // sense is drawn from a flipped rotation, restored at once.
            const btScalar rotation = wheel.m_rotation;
            // Bullet goes on adding to this rotation, so the flip may last only for the one
            // transform update; left in place, it would disturb the wheel's running angle.
            if (invertForward)
                wheel.m_rotation = -rotation;
            // The flag makes Bullet place the wheel from the chassis' motion state where it has
            // one, so wheels line up with the interpolated chassis rather than the last physics
            // step.
            vehicle->updateWheelTransform(i, true);
            wheel.m_rotation = rotation;
            // The wheel list can be edited through getWheels without a rebuild, so it may be
            // shorter than the wheels Bullet was given.
            if (std::size_t(i) >= wheels.size() || !wheels[std::size_t(i)].connectedTransform)
                continue;
            Transform* shown = wheels[std::size_t(i)].connectedTransform;
            const btTransform& pose = wheel.m_worldTransform;
            shown->setPosition(fromBullet(pose.getOrigin()), false);
            shown->setRotation(fromBullet(pose.getRotation()), true);
        }
    }

    void Vehicle::autoConfigureWheel(int index)
    {
        if (!gameObject || index < 0 || std::size_t(index) >= wheels.size())
            return;
        WheelInfo& wheel = wheels[std::size_t(index)];
        // Looked up by name instead of through connectedTransform, which may not be bound yet, so
        // this works without a built vehicle.
        const Transform* shown = transformNamed(wheel.connectedObjectName);
        if (shown)
            wheel.connectionPoint = gameObject->getTransform()->inverseTransformPoint(shown->getPosition());
    }

    void Vehicle::onAttach()
    {
        attached = true;
        // Lists the vehicle without building it; the build is left to onSceneLoaded, which needs
        // the chassis body.
        if (runtime() && isActiveHere())
            PhysicsManager::vehicles.push_back(this);
    }

    void Vehicle::onDetach()
    {
        attached = false;
        if (runtime())
            unlist();
    }

    void Vehicle::onStateChanged()
    {
        if (!runtime())
            return;
        if (!isActiveHere())
        {
            releaseBody();
            unlist();
            return;
        }
        RigidBody* rigidBody = RigidBody::of(gameObject);
        // The listing also marks the vehicle as handled, so repeated state changes while it is
        // listed build nothing. The body must have started, as the build takes it for the chassis.
        if (rigidBody && rigidBody->isStarted() && !isListed())
        {
            onSceneLoaded();
            PhysicsManager::vehicles.push_back(this);
        }
    }

    void Vehicle::onRemapReference(std::string oldUniqueName, std::string newUniqueName)
    {
        for (WheelInfo& wheel : wheels)
        {
            if (wheel.connectedObjectName != oldUniqueName)
                continue;
            wheel.connectedObjectName = newUniqueName;
            wheel.connectedTransform = transformNamed(newUniqueName);
        }
    }

    void Vehicle::onRefresh()
    {
        // The off step has to come first: onStateChanged builds only an unlisted vehicle, and
        // going inactive is what releases and unlists it.
        setEnabled(false);
        setEnabled(true);
    }

    Component* Vehicle::onClone()
    {
        auto* copy = new Vehicle();
        copy->enabled = enabled;
        copy->rightAxis = rightAxis;
        copy->upAxis = upAxis;
        copy->forwardAxis = forwardAxis;
        copy->invertForward = invertForward;
        // This copies the bound transforms of the source too. The copy's own binding version still
        // has its initial value, so its first update with wheels binds them again by name.
        copy->wheels = wheels;
        return copy;
    }
}
