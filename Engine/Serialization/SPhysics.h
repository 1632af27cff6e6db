/*
 * Declares the records that hold physics components as plain values, with no link to a live
 * physics object. Bodies, colliders and vehicles derive from SComponent directly, while the
 * concrete joints share a base for what they connect to. SGameObject keeps one list per concrete
 * component type, so the type follows from the list. The initial values stand until serialize or a
 * caller replaces them.
 */
#pragma once

#include "Serialization/SComponents.h"

namespace GX
{
    class SRigidBody : public SComponent
    {
    public:
        bool operator==(const SRigidBody&) const;

        void serialize(Serializer* s) override;

        // Not tied to the flags below: a new record has mass 0 with isStatic and isKinematic both
        // false.
        float mass = 0;
        bool freezePositionX = false;
        bool freezePositionY = false;
        bool freezePositionZ = false;
        bool freezeRotationX = false;
        bool freezeRotationY = false;
        bool freezeRotationZ = false;
        bool isKinematic = false;
        bool isStatic = false;
        bool useOwnGravity = false;
        // Earth gravity in metres per second squared, pointing down the Y axis.
        SVector3 gravity = SVector3(0, -9.81f, 0);
        float friction = 0.85f;
        float bounciness = 0.25f;
        float linearDamping = 0;
        float angularDamping = 0;
    };

    class SBoxCollider : public SComponent
    {
    public:
        bool operator==(const SBoxCollider&) const;

        void serialize(Serializer* s) override;

        SVector3 size = SVector3(1, 1, 1);
        SVector3 offsetPosition;
        SQuaternion offsetRotation = SQuaternion(0, 0, 0, 1);
        bool isTrigger = false;
    };

    class SCapsuleCollider : public SComponent
    {
    public:
        bool operator==(const SCapsuleCollider&) const;

        void serialize(Serializer* s) override;

        float radius = 0.5f;
        float height = 2;
        SVector3 offsetPosition;
        SQuaternion offsetRotation = SQuaternion(0, 0, 0, 1);
        bool isTrigger = false;
    };

    class SSphereCollider : public SComponent
    {
    public:
        bool operator==(const SSphereCollider&) const;

        void serialize(Serializer* s) override;

        float radius = 1;
        SVector3 offsetPosition;
        bool isTrigger = false;
    };

    class SMeshCollider : public SComponent
    {
    public:
        bool operator==(const SMeshCollider&) const;

        void serialize(Serializer* s) override;

        bool convex = false;
        bool isTrigger = false;
    };

    class STerrainCollider : public SComponent
    {
    public:
        bool operator==(const STerrainCollider&) const;

        void serialize(Serializer* s) override;

        // The record's only field of its own; the terrain's shape is not stored with it.
        bool isTrigger = false;
    };

    // One wheel of a vehicle; not a component record of its own.
    class SWheelInfo : public Archive
    {
    public:
        bool operator==(const SWheelInfo&) const;

        void serialize(Serializer* s) override;

        // The unset value is the text [None], not an empty string, so a test for an empty name
        // does not detect it.
        std::string connectedObjectName = "[None]";
        float radius = 0.5f;
        float width = 0.4f;
        float suspensionStiffness = 20;
        float suspensionDamping = 2.3f;
        float suspensionCompression = 4.4f;
        float suspensionRestLength = 0.6f;
        // Far larger than the 0.85 that SRigidBody starts with, so the two defaults are not
        // interchangeable.
        float friction = 1000;
        float rollInfluence = 0.1f;
        SVector3 direction = SVector3(0, -1, 0);
        // At right angles to direction by default: the dot product of (-1, 0, 0) and (0, -1, 0) is
        // 0.
        SVector3 axle = SVector3(-1, 0, 0);
        SVector3 connectionPoint;
        bool isFrontWheel = false;
    };

    class SVehicle : public SComponent
    {
    public:
        bool operator==(const SVehicle&) const;

        void serialize(Serializer* s) override;

        // Owned by value, so copying a vehicle copies its wheels, but the objects they connect to
        // are only named.
        std::vector<SWheelInfo> wheels;
        // Indices of the right, up and forward axes, stored as floats.
        SVector3 axis = SVector3(0, 1, 2);
        bool invertForward = false;
    };

    // Fields shared by every joint record.
    class SJoint : public SComponent
    {
    public:
        bool operator==(const SJoint&) const;

        void serialize(Serializer* s) override;

        // Plain text, so copying a joint neither copies the named object nor keeps it alive.
        std::string connectedObjectName = "[None]";
        SVector3 anchor;
        SVector3 connectedAnchor;
    };

    class SFixedJoint : public SJoint
    {
    public:
        bool operator==(const SFixedJoint&) const;

        void serialize(Serializer* s) override;

        bool linkedBodiesCollision = true;
    };

    class SFreeJoint : public SJoint
    {
    public:
        bool operator==(const SFreeJoint&) const;

        void serialize(Serializer* s) override;

        // The limits are on a radian scale: 3.14 is about half a turn and 1.57 a quarter. X and Z
        // therefore cover nearly a full turn, and Y about half of one.
        SVector3 limitMin = SVector3(-3.14f, -1.57f, -3.14f);
        SVector3 limitMax = SVector3(3.14f, 1.57f, 3.14f);
        bool linkedBodiesCollision = true;
    };

    class SHingeJoint : public SJoint
    {
    public:
        bool operator==(const SHingeJoint&) const;

        void serialize(Serializer* s) override;

        // Keep this non-zero, as a zero vector gives no direction to turn about.
        SVector3 axis = SVector3(1, 0, 0);
        float limitMin = -3.14f;
        // From -3.14 to 3.14 is 6.28, just under a full turn of about 6.283 radians.
        float limitMax = 3.14f;
        bool linkedBodiesCollision = true;
    };

    class SConeTwistJoint : public SJoint
    {
    public:
        bool operator==(const SConeTwistJoint&) const;

        void serialize(Serializer* s) override;

        // Given no value here, so a new record starts with what SVector3's default constructor
        // sets, unlike the free and hinge limits.
        SVector3 limits;
        bool linkedBodiesCollision = true;
    };
}
