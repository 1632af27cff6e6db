#pragma once

#include "Serialization/SComponents.h"

namespace GX
{
    class SRigidBody : public SComponent
    {
    public:
        bool operator==(const SRigidBody&) const = default;

        void serialize(Serializer* s) override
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
            data(gravity);
            data(friction);
            data(bounciness);
            data(linearDamping);
            data(angularDamping);
        }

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
        SVector3 gravity = SVector3(0, -9.81f, 0);
        float friction = 0.85f;
        float bounciness = 0.25f;
        float linearDamping = 0;
        float angularDamping = 0;
    };

    class SBoxCollider : public SComponent
    {
    public:
        bool operator==(const SBoxCollider&) const = default;

        void serialize(Serializer* s) override
        {
            SComponent::serialize(s);
            data(size);
            data(offsetPosition);
            data(offsetRotation);
            data(isTrigger);
        }

        SVector3 size = SVector3(1, 1, 1);
        SVector3 offsetPosition;
        SQuaternion offsetRotation = SQuaternion(0, 0, 0, 1);
        bool isTrigger = false;
    };

    class SCapsuleCollider : public SComponent
    {
    public:
        bool operator==(const SCapsuleCollider&) const = default;

        void serialize(Serializer* s) override
        {
            SComponent::serialize(s);
            data(radius);
            data(height);
            data(offsetPosition);
            data(offsetRotation);
            data(isTrigger);
        }

        float radius = 0.5f;
        float height = 2;
        SVector3 offsetPosition;
        SQuaternion offsetRotation = SQuaternion(0, 0, 0, 1);
        bool isTrigger = false;
    };

    class SSphereCollider : public SComponent
    {
    public:
        bool operator==(const SSphereCollider&) const = default;

        void serialize(Serializer* s) override
        {
            SComponent::serialize(s);
            data(radius);
            data(offsetPosition);
            data(isTrigger);
        }

        float radius = 1;
        SVector3 offsetPosition;
        bool isTrigger = false;
    };

    class SMeshCollider : public SComponent
    {
    public:
        bool operator==(const SMeshCollider&) const = default;

        void serialize(Serializer* s) override
        {
            SComponent::serialize(s);
            data(convex);
            data(isTrigger);
        }

        bool convex = false;
        bool isTrigger = false;
    };

    class STerrainCollider : public SComponent
    {
    public:
        bool operator==(const STerrainCollider&) const = default;

        void serialize(Serializer* s) override
        {
            SComponent::serialize(s);
            data(isTrigger);
        }

        bool isTrigger = false;
    };

    // One wheel of a vehicle; not a component record of its own.
    class SWheelInfo : public Archive
    {
    public:
        bool operator==(const SWheelInfo&) const = default;

        void serialize(Serializer* s) override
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

        std::string connectedObjectName = "[None]";
        float radius = 0.5f;
        float width = 0.4f;
        float suspensionStiffness = 20;
        float suspensionDamping = 2.3f;
        float suspensionCompression = 4.4f;
        float suspensionRestLength = 0.6f;
        float friction = 1000;
        float rollInfluence = 0.1f;
        SVector3 direction = SVector3(0, -1, 0);
        SVector3 axle = SVector3(-1, 0, 0);
        SVector3 connectionPoint;
        bool isFrontWheel = false;
    };

    class SVehicle : public SComponent
    {
    public:
        bool operator==(const SVehicle&) const = default;

        void serialize(Serializer* s) override
        {
            SComponent::serialize(s);
            data(axis);
            data(invertForward);
            data(wheels);
        }

        std::vector<SWheelInfo> wheels;
        // Indices of the right, up and forward axes, stored as floats.
        SVector3 axis = SVector3(0, 1, 2);
        bool invertForward = false;
    };

    // Fields shared by every joint record.
    class SJoint : public SComponent
    {
    public:
        bool operator==(const SJoint&) const = default;

        void serialize(Serializer* s) override
        {
            SComponent::serialize(s);
            data(connectedObjectName);
            data(anchor);
            data(connectedAnchor);
        }

        std::string connectedObjectName = "[None]";
        SVector3 anchor;
        SVector3 connectedAnchor;
    };

    class SFixedJoint : public SJoint
    {
    public:
        bool operator==(const SFixedJoint&) const = default;

        void serialize(Serializer* s) override
        {
            SJoint::serialize(s);
            data(linkedBodiesCollision);
        }

        bool linkedBodiesCollision = true;
    };

    class SFreeJoint : public SJoint
    {
    public:
        bool operator==(const SFreeJoint&) const = default;

        void serialize(Serializer* s) override
        {
            SJoint::serialize(s);
            data(limitMin);
            data(limitMax);
            data(linkedBodiesCollision);
        }

        SVector3 limitMin = SVector3(-3.14f, -1.57f, -3.14f);
        SVector3 limitMax = SVector3(3.14f, 1.57f, 3.14f);
        bool linkedBodiesCollision = true;
    };

    class SHingeJoint : public SJoint
    {
    public:
        bool operator==(const SHingeJoint&) const = default;

        void serialize(Serializer* s) override
        {
            SJoint::serialize(s);
            data(axis);
            data(limitMin);
            data(limitMax);
            data(linkedBodiesCollision);
        }

        SVector3 axis = SVector3(1, 0, 0);
        float limitMin = -3.14f;
        float limitMax = 3.14f;
        bool linkedBodiesCollision = true;
    };

    class SConeTwistJoint : public SJoint
    {
    public:
        bool operator==(const SConeTwistJoint&) const = default;

        void serialize(Serializer* s) override
        {
            SJoint::serialize(s);
            data(limits);
            data(linkedBodiesCollision);
        }

        SVector3 limits;
        bool linkedBodiesCollision = true;
    };
}
