/*
 * Stores the physics records: rigid body, colliders, vehicle and joints. Component records start
 * with SComponent::serialize, and the concrete joints reach it through SJoint::serialize, which
 * adds the connected object's name and both anchors ahead of their own fields. Wheels are nested
 * in the vehicle and start from Archive instead. No field here depends on a version, so the call
 * order alone fixes each layout.
 */
#include "Serialization/SPhysics.h"

namespace GX
{
    // Compares the base and every member, with floats matched exactly, so a tiny rounding
    // difference makes two bodies unequal.
    bool SRigidBody::operator==(const SRigidBody&) const = default;
    void SRigidBody::serialize(Serializer* s)
    {
        SComponent::serialize(s);
        data(mass);
        data(freezePositionX);
        data(freezePositionY);
        data(freezePositionZ);
        data(freezeRotationX);
        data(freezeRotationY);
        data(freezeRotationZ);
        data(isKinematic);
        data(isStatic);
        data(useOwnGravity);
        // Stored even when useOwnGravity is false, so a chosen vector survives switching the flag
        // off.
        data(gravity);
        data(friction);
        data(bounciness);
        data(linearDamping);
        data(angularDamping);
    }

    bool SBoxCollider::operator==(const SBoxCollider&) const = default;
    void SBoxCollider::serialize(Serializer* s)
    {
        SComponent::serialize(s);
        data(size);
        data(offsetPosition);
        data(offsetRotation);
        data(isTrigger);
    }

    bool SCapsuleCollider::operator==(const SCapsuleCollider&) const = default;
    void SCapsuleCollider::serialize(Serializer* s)
    {
        SComponent::serialize(s);
        data(radius);
        data(height);
        data(offsetPosition);
        data(offsetRotation);
        data(isTrigger);
    }

    bool SSphereCollider::operator==(const SSphereCollider&) const = default;
    void SSphereCollider::serialize(Serializer* s)
    {
        SComponent::serialize(s);
        data(radius);
        // No rotation is stored, unlike for the box and capsule, since turning a sphere about its
        // centre changes nothing.
        data(offsetPosition);
        data(isTrigger);
    }

    bool SMeshCollider::operator==(const SMeshCollider&) const = default;
    void SMeshCollider::serialize(Serializer* s)
    {
        SComponent::serialize(s);
        // Only two flags follow the component data; the record holds no mesh or mesh name.
        data(convex);
        data(isTrigger);
    }

    bool STerrainCollider::operator==(const STerrainCollider&) const = default;
    void STerrainCollider::serialize(Serializer* s)
    {
        SComponent::serialize(s);
        data(isTrigger);
    }

    bool SWheelInfo::operator==(const SWheelInfo&) const = default;
    void SWheelInfo::serialize(Serializer* s)
    {
        Archive::serialize(s);
        data(connectedObjectName);
        data(radius);
        data(width);
        data(suspensionStiffness);
        data(suspensionDamping);
        data(suspensionCompression);
        data(suspensionRestLength);
        data(friction);
        data(rollInfluence);
        data(direction);
        data(axle);
        data(connectionPoint);
        data(isFrontWheel);
    }

    bool SVehicle::operator==(const SVehicle&) const = default;
    void SVehicle::serialize(Serializer* s)
    {
        SComponent::serialize(s);
        data(axis);
        data(invertForward);
        // The wheels go last here although the header declares them first.
        data(wheels);
    }

    bool SJoint::operator==(const SJoint&) const = default;
    void SJoint::serialize(Serializer* s)
    {
        SComponent::serialize(s);
        // Kept as a name, so a joint can be read before the object it refers to exists.
        data(connectedObjectName);
        data(anchor);
        data(connectedAnchor);
    }

    bool SFixedJoint::operator==(const SFixedJoint&) const = default;
    void SFixedJoint::serialize(Serializer* s)
    {
        SJoint::serialize(s);
        // Each of the four concrete joints stores this flag itself, as its last field. Moving it
        // into SJoint would put it ahead of the limits and change the layout of the other three.
        data(linkedBodiesCollision);
    }

    bool SFreeJoint::operator==(const SFreeJoint&) const = default;
    void SFreeJoint::serialize(Serializer* s)
    {
        SJoint::serialize(s);
        data(limitMin);
        data(limitMax);
        data(linkedBodiesCollision);
    }

    bool SHingeJoint::operator==(const SHingeJoint&) const = default;
    void SHingeJoint::serialize(Serializer* s)
    {
        SJoint::serialize(s);
        data(axis);
        data(limitMin);
        data(limitMax);
        data(linkedBodiesCollision);
    }

    bool SConeTwistJoint::operator==(const SConeTwistJoint&) const = default;
    void SConeTwistJoint::serialize(Serializer* s)
    {
        SJoint::serialize(s);
        // One vector, in place of the separate minimum and maximum that the free and hinge joints
        // store.
        data(limits);
        data(linkedBodiesCollision);
    }
}
