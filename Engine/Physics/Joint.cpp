/*
 * Links two rigid bodies with a Bullet constraint that the joint owns and can drop and build
 * again. The constructor registers the joint with PhysicsManager as a body user, which gives the
 * manager usesBody, releaseBody and rebuildOnBody to call. onSceneLoaded does the building: it
 * finds both bodies, turns the anchors into frames and lets the joint kind's createConstraint pick
 * the Bullet type. onStateChanged leads there once both bodies have started, and releases the
 * constraint when the joint is inactive. Anchors, axes and limits are only read during a build, so
 * a live constraint keeps its old values until onRefresh.
 */
#include "Physics/Joint.h"

#include <cmath>

#include <btBulletDynamicsCommon.h>

#include "Components/Transform.h"
#include "Core/Engine.h"
#include "Core/GameObject.h"
#include "Physics/PhysicsConversions.h"
#include "Physics/RigidBody.h"

namespace GX
{
    namespace
    {
        bool finite(glm::vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

        // The started rigid body of an object and its Bullet body, or null.
        RigidBody* startedBody(const GameObject* object)
        {
            RigidBody* body = RigidBody::of(object);
            return body && body->isStarted() ? body : nullptr;
        }

        // An anchor frame: the scaled anchor, moved into centre-of-mass space.
        btTransform anchorFrame(const RigidBody& body, glm::vec3 anchor)
        {
            // Scaling comes first because anchors are stored unscaled. Anchor (1, 0, 0) at scale
            // (2, 1, 1) becomes (2, 0, 0), and a centre-of-mass transform that only shifts by
            // (0.5, 0, 0) makes it (1.5, 0, 0).
            const glm::vec3 scale = body.getGameObject()->getTransform()->getScale();
            const btTransform frame(btQuaternion::getIdentity(), toBullet(anchor * scale));
            return toBullet(body.getCenterOfMassTransform()).inverse() * frame;
        }

        // Wraps each angle into -pi to pi, so 4 becomes about -2.283 while 3.14 stays as it is.
        btVector3 normalizedAngles(glm::vec3 angles)
        {
            return btVector3(btNormalizeAngle(angles.x), btNormalizeAngle(angles.y), btNormalizeAngle(angles.z));
        }
    }

    Joint::Joint(const std::string& typeName)
    {
        initManagedObject(typeName);
        PhysicsManager::addBodyUser(this);
    }

    Joint::~Joint()
    {
        // The manager holds a pointer to this joint, so it has to be dropped before the object is
        // gone.
        PhysicsManager::removeBodyUser(this);
        releaseBody();
    }

    bool Joint::isActiveHere() const { return enabled && gameObject && gameObject->getActive(); }

    bool Joint::usesBody(const btRigidBody* body) const
    {
        // Either end counts, because a Bullet constraint refers to both of its bodies and must not
        // outlive one of them.
        return constraint && (&constraint->getRigidBodyA() == body || &constraint->getRigidBodyB() == body);
    }

    void Joint::releaseBody()
    {
        if (!constraint)
            return;
        // The world keeps a raw pointer to the constraint, so removal goes before the delete. With
        // no world left, the constraint is still freed.
        if (PhysicsManager::world)
            PhysicsManager::world->removeConstraint(constraint);
        delete constraint;
        // The null makes a repeated call return early instead of deleting twice.
        constraint = nullptr;
    }

    void Joint::rebuildOnBody() { onRefresh(); }

    void Joint::onSceneLoaded()
    {
        if (!isActiveHere() || !Engine::getSingleton()->isRuntime)
            return;
        RigidBody* own = RigidBody::of(gameObject);
        GameObject* connected = Engine::getSingleton()->getGameObjectByUniqueName(connectedObjectName);
        RigidBody* other = RigidBody::of(connected);
        // A constraint needs two live Bullet bodies and a world. If one is missing, an older
        // constraint is dropped too, since it may no longer match the named object.
        if (!own || !other || !own->getBody() || !other->getBody() || !PhysicsManager::world)
        {
            releaseBody();
            return;
        }

        btTransform frameA = anchorFrame(*own, anchor);
        btTransform frameB = anchorFrame(*other, connectedAnchor);
        if (rotatesFrames())
        {
            // Only the rotation is replaced; the origin computed from the anchor stays.
            frameA.setRotation(toBullet(glm::inverse(gameObject->getTransform()->getRotation())));
            frameB.setRotation(toBullet(glm::inverse(connected->getTransform()->getRotation())));
        }
        // The old constraint goes first, otherwise the world would hold two and the pointer to the
        // first would be lost.
        releaseBody();
        constraint = createConstraint(*own->getBody(), *other->getBody(), frameA, frameB);
        // Bullet's flag disables collisions between the linked bodies, hence the negation:
        // linkedBodiesCollision true passes false.
        PhysicsManager::world->addConstraint(constraint, !linkedBodiesCollision);
    }

    void Joint::onStateChanged()
    {
        if (!isActiveHere())
        {
            releaseBody();
            return;
        }
        GameObject* connected = Engine::getSingleton()->getGameObjectByUniqueName(connectedObjectName);
        // If either body has not started, nothing is built and a present constraint is left alone.
        if (startedBody(gameObject) && startedBody(connected))
            onSceneLoaded();
    }

    void Joint::onRemapReference(std::string oldUniqueName, std::string newUniqueName)
    {
        if (connectedObjectName != oldUniqueName)
            return;
        connectedObjectName = std::move(newUniqueName);
        onRefresh();
    }

    void Joint::onRefresh()
    {
        // Without this check the last call below would switch on a joint that was disabled.
        if (!enabled)
            return;
        setEnabled(false);
        setEnabled(true);
    }

    void Joint::setConnectedObjectName(std::string value)
    {
        connectedObjectName = std::move(value);
        onRefresh();
    }

    void Joint::setAnchor(glm::vec3 value)
    {
        // One non-finite part rejects the whole vector.
        if (finite(value))
            anchor = value;
    }

    void Joint::setConnectedAnchor(glm::vec3 value)
    {
        if (finite(value))
            connectedAnchor = value;
    }

    void Joint::autoConfigureAnchors()
    {
        GameObject* connected = Engine::getSingleton()->getGameObjectByUniqueName(connectedObjectName);
        if (!gameObject || !connected)
            return;
        // The w of 1 makes the matrix apply its translation as well. With no rotation or scale,
        // anchor (0, -1, 0) on an object at (0, 5, 0) is world point (0, 4, 0), which is (0, 2, 0)
        // for a connected object at (0, 2, 0).
        const glm::vec3 world = glm::vec3(gameObject->getTransform()->getTransformMatrix() * glm::vec4(anchor, 1.0f));
        connectedAnchor = connected->getTransform()->inverseTransformPoint(world);
    }

    Component* Joint::cloneInto(Joint* copy) const
    {
        // The constraint is not copied, because each joint deletes its own; the copy starts with
        // null and gets one from its own build.
        copy->enabled = enabled;
        copy->connectedObjectName = connectedObjectName;
        copy->anchor = anchor;
        copy->connectedAnchor = connectedAnchor;
        copy->linkedBodiesCollision = linkedBodiesCollision;
        return copy;
    }

    FixedJoint::FixedJoint() : Joint("FixedJoint") {}

    Component* FixedJoint::onClone() { return cloneInto(new FixedJoint()); }

    btTypedConstraint* FixedJoint::createConstraint(btRigidBody& a, btRigidBody& b, const btTransform& frameA,
                                                    const btTransform& frameB)
    {
        return new btFixedConstraint(a, b, frameA, frameB);
    }

    FreeJoint::FreeJoint() : Joint("FreeJoint") {}

    Component* FreeJoint::onClone()
    {
        auto* copy = new FreeJoint();
        copy->limitMin = limitMin;
        copy->limitMax = limitMax;
        return cloneInto(copy);
    }

    void FreeJoint::setLimitMin(glm::vec3 value)
    {
        if (!finite(value))
            return;
        // Bullet locks an angular axis whose two limits are equal. Setting both limits to 0 stores
        // -1e-8 and 1e-8, which leaves a tiny range instead, and the getters return these nudged
        // values.
        for (int i = 0; i < 3; ++i)
            limitMin[i] = value[i] == 0.0f ? -1e-8f : value[i];
    }

    void FreeJoint::setLimitMax(glm::vec3 value)
    {
        if (!finite(value))
            return;
        for (int i = 0; i < 3; ++i)
            limitMax[i] = value[i] == 0.0f ? 1e-8f : value[i];
    }

    btTypedConstraint* FreeJoint::createConstraint(btRigidBody& a, btRigidBody& b, const btTransform& frameA,
                                                   const btTransform& frameB)
    {
        // The linear limits are not set here, and Bullet's defaults of zero are what lock the
        // translation. The last argument makes body A's frame the reference for the linear axes.
        auto* free = new btGeneric6DofConstraint(a, b, frameA, frameB, true);
        free->setAngularLowerLimit(normalizedAngles(limitMin));
        free->setAngularUpperLimit(normalizedAngles(limitMax));
        // Gives this constraint 24 solver iterations in place of the world's own count.
        free->setOverrideNumSolverIterations(24);
        return free;
    }

    HingeJoint::HingeJoint() : Joint("HingeJoint") {}

    Component* HingeJoint::onClone()
    {
        auto* copy = new HingeJoint();
        copy->axis = axis;
        copy->limits = limits;
        return cloneInto(copy);
    }

    void HingeJoint::setAxis(glm::vec3 value)
    {
        if (finite(value))
            axis = value;
    }

    void HingeJoint::setLimits(glm::vec2 value)
    {
        if (std::isfinite(value.x) && std::isfinite(value.y))
            limits = value;
    }

    btTypedConstraint* HingeJoint::createConstraint(btRigidBody& a, btRigidBody& b, const btTransform& frameA,
                                                    const btTransform& frameB)
    {
        auto* hinge = new btHingeConstraint(a, b, frameA, frameB, true);
        btVector3 axisInA = toBullet(axis);
        // The frames arrive without rotation, so this call is what points the hinge along the
        // chosen axis. It takes a non-const reference, hence the local variable.
        hinge->setAxis(axisInA);
        // After the two angles come softness, bias factor and relaxation factor.
        hinge->setLimit(limits.x, limits.y, 0.9f, 0.3f, 1.0f);
        return hinge;
    }

    ConeTwistJoint::ConeTwistJoint() : Joint("ConeTwistJoint") {}

    Component* ConeTwistJoint::onClone()
    {
        auto* copy = new ConeTwistJoint();
        copy->limits = limits;
        return cloneInto(copy);
    }

    void ConeTwistJoint::setLimits(glm::vec3 value)
    {
        if (finite(value))
            limits = value;
    }

    btTypedConstraint* ConeTwistJoint::createConstraint(btRigidBody& a, btRigidBody& b, const btTransform& frameA,
                                                        const btTransform& frameB)
    {
        auto* cone = new btConeTwistConstraint(a, b, frameA, frameB);
        // Each span reaches to both sides, so a z of 0.2 lets the twist run from -0.2 to 0.2.
        // Softness, bias and relaxation follow.
        cone->setLimit(limits.x, limits.y, limits.z, 1.0f, 0.3f, 1.0f);
        return cone;
    }
}
