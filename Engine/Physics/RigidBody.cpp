/*
 * Keeps one Bullet body in step with a game object, its colliders and its settings. The lifecycle
 * callbacks lead to rebuild, which replaces the body through createBody, then adds the kinematic
 * flag, own gravity and layer pairs and registers with PhysicsManager. On each frame update copies
 * the pose from body to Transform, or the other way for a kinematic body. Bullet puts a body's
 * origin at its centre of mass, so poses crossing between object and body are converted with
 * centerOfMassTransform. leaveWorld keeps the body object, while destroyBody deletes it with its
 * compound and motion state.
 */
#include "Physics/RigidBody.h"

#include <cmath>
#include <vector>

#include <btBulletDynamicsCommon.h>

#include "Components/Transform.h"
#include "Core/Engine.h"
#include "Core/GameObject.h"
#include "Core/ProjectSettings.h"
#include "Physics/Collider.h"
#include "Physics/PhysicsConversions.h"
#include "Physics/PhysicsManager.h"
#include "Renderer/MeshRenderer.h"

namespace GX
{
    namespace
    {
        // Tested before the setters clamp, since infinity would pass through std::max: a friction
        // of infinity is stored as 0.85, one of -2 as 0.
        float finiteOr(float value, float fallback) { return std::isfinite(value) ? value : fallback; }

        bool runtime() { return Engine::getSingleton()->isRuntime; }

        btTransform poseOf(const Transform* transform)
        {
            return btTransform(toBullet(transform->getRotation()), toBullet(transform->getPosition()));
        }

        btVector3 factor(bool x, bool y, bool z)
        {
            // A frozen axis gets 0, which cancels motion along it: freezing just Y gives (1, 0,
            // 1).
            return btVector3(x ? 0.0f : 1.0f, y ? 0.0f : 1.0f, z ? 0.0f : 1.0f);
        }

        // Both objects skip (or stop skipping) collision checks with each
        // other; a pair is listed once however often this runs.
        void setIgnore(btCollisionObject* a, const btCollisionObject* b, bool ignore)
        {
            if (ignore)
            {
                if (a->checkCollideWithOverride(b))
                    a->setIgnoreCollisionCheck(b, true);
            }
            else
            {
                // Bullet's list accepts duplicates and a removal drops one entry, so this repeats
                // until the pair is gone.
                while (!a->checkCollideWithOverride(b))
                    a->setIgnoreCollisionCheck(b, false);
            }
        }
    }

    RigidBody::RigidBody() { initManagedObject("Rigidbody"); }

    RigidBody::~RigidBody()
    {
        built = false;
        // A body destroyed without being detached must not stay registered.
        PhysicsManager::removeRigidBody(this);
        destroyBody();
    }

    RigidBody* RigidBody::of(const GameObject* object)
    {
        return object ? dynamic_cast<RigidBody*>(object->getComponent("Rigidbody")) : nullptr;
    }

    bool RigidBody::centerOfMassIsIdentity() const
    {
        return centerOfMassTransform.origin == glm::vec3(0.0f) &&
               centerOfMassTransform.rotation == glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
    }

    bool RigidBody::isActiveHere() const { return enabled && gameObject && gameObject->getActive(); }

    void RigidBody::leaveWorld()
    {
        PhysicsManager::removeRigidBody(this);
        if (inWorld && PhysicsManager::world && body)
            PhysicsManager::world->removeRigidBody(body);
        inWorld = false;
        built = false;
    }

    std::vector<PhysicsBodyUser*> RigidBody::destroyBody()
    {
        std::vector<PhysicsBodyUser*> users;
        if (body)
        {
            // Users let go first, while the body still exists, because a constraint or raycast
            // vehicle refers to it directly. The inWorld flag then keeps a body that already left
            // through leaveWorld from being removed a second time.
            users = PhysicsManager::releaseBodyUsers(body);
            if (inWorld && PhysicsManager::world)
                PhysicsManager::world->removeRigidBody(body);
            inWorld = false;
            PhysicsManager::bodyDestroyed(body);
            delete body;
            body = nullptr;
        }
        // Deleted after the body, which points at both the compound and the motion state. The
        // child shapes survive, as a compound does not own them.
        delete compound;
        compound = nullptr;
        delete motionState;
        motionState = nullptr;
        return users;
    }

    void RigidBody::releaseShape(const btCollisionShape* shape)
    {
        if (compound && shape)
            compound->removeChildShape(const_cast<btCollisionShape*>(shape));
    }

    void RigidBody::createBody()
    {
        if (!isActiveHere())
            return;
        Transform* transform = gameObject->getTransform();
        if (!transform)
            return;

        auto* shape = new btCompoundShape(true, 0);
        const btRigidBody* previousBody = body;
        const std::vector<PhysicsBodyUser*> users = destroyBody();
        compound = shape;

        isTrigger = false;
        const glm::vec3 worldScale = transform->getScale();
        for (Component* component : gameObject->getComponents())
        {
            auto* collider = dynamic_cast<Collider*>(component);
            if (!collider || !collider->getEnabled())
                continue;
            // One trigger collider turns the whole body into a trigger, since Bullet's flag
            // belongs to the body and not to a child shape. It counts even if the collider has no
            // shape.
            if (collider->getIsTrigger())
                isTrigger = true;
            btCollisionShape* child = collider->getCollisionShape();
            if (!child)
                continue;
            // The offset is scaled like the shape: with a world scale of 2 and a collider scale of
            // 1, an offset of (1, 0, 0) lands at (2, 0, 0).
            const glm::vec3 scale = collider->getScale() * worldScale;
            // Scaling comes before addChildShape, which reads the child's bounds to size the
            // compound.
            child->setLocalScaling(toBullet(scale));
            compound->addChildShape(
                btTransform(toBullet(collider->getOffsetRotation()), toBullet(collider->getOffsetPosition() * scale)),
                child);
        }

        btTransform centerOfMass = btTransform::getIdentity();
        btVector3 localInertia(0.0f, 0.0f, 0.0f);
        const int children = compound->getNumChildShapes();
        if (!isStatic && mass > 0.0f && children > 0)
        {
            if (Component* renderer = gameObject->getComponent("MeshRenderer"))
            {
                auto* meshRenderer = dynamic_cast<MeshRenderer*>(renderer);
                const AxisAlignedBox bounds = meshRenderer ? meshRenderer->getBounds(false) : AxisAlignedBox();
                if (bounds.isFinite())
                    centerOfMass.setOrigin(toBullet(bounds.getCenter()));
            }
            else
            {
                // Mass is split evenly whatever the size of the shapes: 6 over three children
                // gives 2 each. The result may also turn the axes to the principal ones.
                std::vector<btScalar> masses(static_cast<std::size_t>(children), mass / btScalar(children));
                btVector3 principalInertia;
                compound->calculatePrincipalAxisTransform(masses.data(), centerOfMass, principalInertia);
            }
            // Children shift the opposite way, so that the compound's origin becomes the centre of
            // mass while the shapes keep their place on the object. With the centre at (0, 1, 0),
            // a child at (0, 1.5, 0) moves to (0, 0.5, 0). The compound's bounds are recalculated
            // once, with the last child.
            const btTransform inverse = centerOfMass.inverse();
            for (int i = 0; i < children; ++i)
                compound->updateChildTransform(i, inverse * compound->getChildTransform(i), i == children - 1);
            compound->calculateLocalInertia(mass, localInertia);
        }
        centerOfMassTransform = fromBullet(centerOfMass);

        const btTransform start = poseOf(transform);
        startTransform = fromBullet(start);

        // The motion state holds the pose of the centre of mass: an unrotated object at (0, 5, 0)
        // with its centre at (0, 1, 0) starts the body at (0, 6, 0).
        motionState = new btDefaultMotionState(start * centerOfMass);
        btRigidBody::btRigidBodyConstructionInfo info(mass, motionState, compound, localInertia);
        body = new btRigidBody(info);
        PhysicsManager::bodyCreated(this, body);
        if (isTrigger)
            body->setCollisionFlags(btCollisionObject::CF_NO_CONTACT_RESPONSE);
        body->setActivationState(DISABLE_DEACTIVATION);

        // Mass 0 makes Bullet set the static flag. This comes after setCollisionFlags, which would
        // overwrite that flag, and before addRigidBody, which picks the collision filter from it.
        body->setMassProps(isStatic ? 0.0f : mass, localInertia);
        body->setLinearFactor(factor(freezePositionX, freezePositionY, freezePositionZ));
        body->setAngularFactor(factor(freezeRotationX, freezeRotationY, freezeRotationZ));
        body->updateInertiaTensor();
        body->setLinearVelocity(btVector3(0.0f, 0.0f, 0.0f));
        body->setAngularVelocity(btVector3(0.0f, 0.0f, 0.0f));

        if (PhysicsManager::world)
        {
            PhysicsManager::world->addRigidBody(body);
            inWorld = true;
        }
        body->setFriction(friction);
        body->setRestitution(bounciness);
        body->setDamping(linearDamping, angularDamping);

        // Joints and vehicles that ran on the old body rebuild on the new one.
        for (PhysicsBodyUser* user : users)
            if (PhysicsManager::isBodyUser(user))
                user->rebuildOnBody();
        // Other vehicles still naming the old body refresh too.
        if (previousBody && !PhysicsManager::vehicles.empty())
        {
            for (GameObject* object : Engine::getSingleton()->getGameObjects())
            {
                Component* vehicle = object->getComponent("Vehicle");
                auto* driven = dynamic_cast<PhysicsVehicle*>(vehicle);
                // previousBody is already deleted and serves just as an address to compare.
                // Vehicles that are body users are handled by the loop above and skipped here.
                if (driven && !dynamic_cast<PhysicsBodyUser*>(vehicle) && driven->getChassisBody() == previousBody)
                    vehicle->onRefresh();
            }
        }
    }

    void RigidBody::rebuild()
    {
        if (!isActiveHere() || !started)
            return;
        createBody();
        if (!body)
            return;
        // Saved without the kinematic bit, so that setIsKinematic can add or drop it and keep the
        // rest. A static trigger saves 1 | 4 = 5, becomes 7 when kinematic and returns to 5.
        savedCollisionFlags = body->getCollisionFlags();
        body->setCollisionFlags(savedCollisionFlags |
                                (isKinematic ? btCollisionObject::CF_KINEMATIC_OBJECT : 0));
        built = true;
        // Adding the body to the world gave it the world's gravity, so its own has to be written
        // afterwards.
        if (useOwnGravity)
            body->setGravity(toBullet(gravity));
        updateLayerCollisions();
        PhysicsManager::addRigidBody(this);
    }

    void RigidBody::update()
    {
        if (!isActiveHere() || !built || !body || !motionState)
            return;
        Transform* transform = gameObject->getTransform();
        if (!transform)
            return;
        // The Transform leads here, so a kinematic body is moved by moving its object. For other
        // bodies the code below overwrites whatever was written to the Transform since the last
        // update.
        if (isKinematic)
        {
            setPosition(transform->getPosition());
            setRotation(transform->getRotation());
            return;
        }
        btTransform pose;
        motionState->getWorldTransform(pose);
        if (!centerOfMassIsIdentity())
            pose = pose * toBullet(centerOfMassTransform).inverse();
        // Children follow once, after both values are set.
        transform->setPosition(fromBullet(pose.getOrigin()), false);
        transform->setRotation(fromBullet(pose.getRotation()), !transform->getChildren().empty());
    }

    namespace
    {
        // The object's pose from the body: the motion state's for a
        // kinematic body, the body's own otherwise.
        btTransform bodyPose(btRigidBody* body, btDefaultMotionState* motionState, bool kinematic,
                             const btTransform& centerOfMass)
        {
            btTransform pose = body->getWorldTransform();
            // Bullet reads a kinematic body's pose from its motion state during the step, so until
            // then the newest value is there and not in the body.
            if (kinematic && motionState)
                motionState->getWorldTransform(pose);
            return pose * centerOfMass.inverse();
        }
    }

    glm::vec3 RigidBody::getPosition() const
    {
        if (isActiveHere() && body)
            return fromBullet(bodyPose(body, motionState, isKinematic, toBullet(centerOfMassTransform)).getOrigin());
        const Transform* transform = gameObject ? gameObject->getTransform() : nullptr;
        return transform ? transform->getPosition() : glm::vec3(0.0f);
    }

    glm::quat RigidBody::getRotation() const
    {
        if (isActiveHere() && body)
            return fromBullet(bodyPose(body, motionState, isKinematic, toBullet(centerOfMassTransform)).getRotation());
        const Transform* transform = gameObject ? gameObject->getTransform() : nullptr;
        return transform ? transform->getRotation() : glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
    }

    namespace
    {
        // Writes an object pose into the body (with the centre-of-mass offset).
        void writePose(btRigidBody* body, btDefaultMotionState* motionState, bool kinematic, const btTransform& pose,
                       const btTransform& centerOfMass)
        {
            const btTransform placed = pose * centerOfMass;
            if (kinematic && motionState)
                motionState->setWorldTransform(placed);
            else
                body->setCenterOfMassTransform(placed);
        }
    }

    void RigidBody::setPosition(glm::vec3 value)
    {
        if (!body)
            return;
        const btTransform centerOfMass = toBullet(centerOfMassTransform);
        // Reads the whole object pose and replaces one part, so the rotation is kept. With the
        // centre at (0, 1, 0) and no rotation, a value of (3, 0, 0) puts the body at (3, 1, 0).
        btTransform pose = bodyPose(body, motionState, isKinematic, centerOfMass);
        pose.setOrigin(toBullet(value));
        writePose(body, motionState, isKinematic, pose, centerOfMass);
    }

    void RigidBody::setRotation(glm::quat value)
    {
        if (!body)
            return;
        const btTransform centerOfMass = toBullet(centerOfMassTransform);
        // The object's origin stays put and the centre of mass swings round it: a centre at (0, 1,
        // 0) turned 90 degrees about X ends up at (0, 0, 1) from the origin.
        btTransform pose = bodyPose(body, motionState, isKinematic, centerOfMass);
        pose.setRotation(toBullet(value));
        writePose(body, motionState, isKinematic, pose, centerOfMass);
    }

    void RigidBody::setMass(float value)
    {
        // Negative and non-finite input both end as 0, which Bullet treats as an immovable body.
        mass = std::max(0.0f, finiteOr(value, 0.0f));
        if (!body)
            return;
        body->setMassProps(mass, btVector3(0.0f, 0.0f, 0.0f));
        body->updateInertiaTensor();
    }

    void RigidBody::setIsStatic(bool value)
    {
        isStatic = value;
        // The static setting affects the centre of mass, the inertia and the collision filter,
        // which are settled while the body is built, so a new body is needed.
        if (started && isActiveHere())
            rebuild();
    }

    void RigidBody::setGravity(glm::vec3 value)
    {
        // One bad component rejects the whole vector and keeps the previous gravity.
        if (std::isfinite(value.x) && std::isfinite(value.y) && std::isfinite(value.z))
            gravity = value;
        if (body && useOwnGravity)
            body->setGravity(toBullet(gravity));
    }

    void RigidBody::setUseOwnGravity(bool value) { useOwnGravity = value; }

    void RigidBody::setFriction(float value)
    {
        friction = std::max(0.0f, finiteOr(value, 0.85f));
        if (!body)
            return;
        body->setFriction(friction);
        body->updateInertiaTensor();
    }

    void RigidBody::setLinearDamping(float value)
    {
        // Bullet itself limits damping to 1, so the stored value can be larger than the one in
        // effect.
        linearDamping = std::max(0.0f, finiteOr(value, 0.0f));
        if (!body)
            return;
        body->setDamping(linearDamping, angularDamping);
        body->updateInertiaTensor();
    }

    void RigidBody::setAngularDamping(float value)
    {
        angularDamping = std::max(0.0f, finiteOr(value, 0.0f));
        if (!body)
            return;
        body->setDamping(linearDamping, angularDamping);
        body->updateInertiaTensor();
    }

    void RigidBody::setBounciness(float value)
    {
        bounciness = std::max(0.0f, finiteOr(value, 0.25f));
        if (!body)
            return;
        body->setRestitution(bounciness);
        body->updateInertiaTensor();
    }

    void RigidBody::applyLinearFactor()
    {
        if (body)
            body->setLinearFactor(factor(freezePositionX, freezePositionY, freezePositionZ));
    }

    void RigidBody::applyAngularFactor()
    {
        if (body)
            body->setAngularFactor(factor(freezeRotationX, freezeRotationY, freezeRotationZ));
    }

    void RigidBody::setFreezePositionX(bool value)
    {
        freezePositionX = value;
        applyLinearFactor();
    }

    void RigidBody::setFreezePositionY(bool value)
    {
        freezePositionY = value;
        applyLinearFactor();
    }

    void RigidBody::setFreezePositionZ(bool value)
    {
        freezePositionZ = value;
        applyLinearFactor();
    }

    void RigidBody::setFreezeRotationX(bool value)
    {
        freezeRotationX = value;
        applyAngularFactor();
    }

    void RigidBody::setFreezeRotationY(bool value)
    {
        freezeRotationY = value;
        applyAngularFactor();
    }

    void RigidBody::setFreezeRotationZ(bool value)
    {
        freezeRotationZ = value;
        applyAngularFactor();
    }

    void RigidBody::setIsKinematic(bool value)
    {
        isKinematic = value;
        if (body)
            body->setCollisionFlags(savedCollisionFlags |
                                    (isKinematic ? btCollisionObject::CF_KINEMATIC_OBJECT : 0));
    }

    void RigidBody::updateLayerCollisions()
    {
        if (!body || !gameObject)
            return;
        const ProjectSettings& settings = ProjectSettings::global();
        const int a = gameObject->getLayer();
        for (RigidBody* other : PhysicsManager::rigidBodies)
        {
            // Bodies are registered in onAttach even on inactive objects, so an entry may have no
            // Bullet body yet.
            if (!other->body || !other->gameObject)
                continue;
            const int b = other->gameObject->getLayer();
            // The pair is ignored only if the matrix forbids it in both directions; one true
            // entry, (a, b) or (b, a), is enough to collide.
            const bool ignore = !(settings.getLayerCollision(a, b) || settings.getLayerCollision(b, a));
            setIgnore(body, other->body, ignore);
            // Written on both bodies, so the other one needs no update of its own.
            setIgnore(other->body, body, ignore);
        }
    }

    void RigidBody::onAttach()
    {
        attached = true;
        if (runtime())
            PhysicsManager::addRigidBody(this);
        onSceneLoaded();
    }

    void RigidBody::onSceneLoaded()
    {
        if (!runtime())
            return;
        started = true;
        rebuild();
    }

    void RigidBody::onStateChanged()
    {
        if (!runtime() || !started)
            return;
        if (isActiveHere())
        {
            // The built check keeps repeated notifications from replacing a live body, which would
            // lose its velocity.
            if (!built)
                rebuild();
        }
        else if (built)
            leaveWorld();
    }

    void RigidBody::onDetach()
    {
        attached = false;
        // Also outside runtime mode: a body built while the game ran leaves with it.
        leaveWorld();
    }

    void RigidBody::onRefresh()
    {
        if (started && isActiveHere())
            rebuild();
    }

    Component* RigidBody::onClone()
    {
        // The clone gets the settings but no body, and its started flag stays false until it is
        // attached or loaded in a running game.
        auto* copy = new RigidBody();
        copy->enabled = enabled;
        copy->mass = mass;
        copy->gravity = gravity;
        copy->friction = friction;
        copy->bounciness = bounciness;
        copy->linearDamping = linearDamping;
        copy->angularDamping = angularDamping;
        copy->freezePositionX = freezePositionX;
        copy->freezePositionY = freezePositionY;
        copy->freezePositionZ = freezePositionZ;
        copy->freezeRotationX = freezeRotationX;
        copy->freezeRotationY = freezeRotationY;
        copy->freezeRotationZ = freezeRotationZ;
        copy->isKinematic = isKinematic;
        copy->isStatic = isStatic;
        copy->useOwnGravity = useOwnGravity;
        copy->isTrigger = isTrigger;
        return copy;
    }
}
