/*
 * Declares a base record with a start time and six kinds of particle modifier built on it.
 * SParticleEmitter holds each kind by value in a list of its own, so the kind follows from the
 * list and no type tag is needed in the record.
 */
#pragma once

#include "Serialization/SBasic.h"

#include <vector>

namespace GX
{
    class SParticleModifier : public Archive
    {
    public:
        bool operator==(const SParticleModifier&) const;

        void serialize(Serializer* s) override;

        float startTime = 0;
    };

    class SParticleGravityModifier : public SParticleModifier
    {
    public:
        bool operator==(const SParticleGravityModifier&) const;

        void serialize(Serializer* s) override;

        // Length 1 along negative Y, not the 9.81 that SRigidBody starts with.
        SVector3 gravity = SVector3(0, -1, 0);
        float damping = 0.07f;
    };

    // The n-th time belongs to the n-th colour.
    class SParticleColorModifier : public SParticleModifier
    {
    public:
        bool operator==(const SParticleColorModifier&) const;

        void serialize(Serializer* s) override;

        // Empty at first, as is colors; add to both together or the pairing by index is lost.
        std::vector<float> times;
        std::vector<SColor> colors;
    };

    // The n-th time belongs to the n-th size.
    class SParticleSizeModifier : public SParticleModifier
    {
    public:
        bool operator==(const SParticleSizeModifier&) const;

        void serialize(Serializer* s) override;

        // Times 0 and 1 with sizes 2 and 5 pair 0 with 2 and 1 with 5.
        std::vector<float> times;
        std::vector<float> sizes;
    };

    class SParticleDirectionModifier : public SParticleModifier
    {
    public:
        bool operator==(const SParticleDirectionModifier&) const;

        void serialize(Serializer* s) override;

        SVector3 directionMin = SVector3(-1, -1, -1);
        // The corners are not unit vectors: (1, 1, 1) is about 1.73 long, while the default
        // direction has length 1.
        SVector3 directionMax = SVector3(1, 1, 1);
        SVector3 direction = SVector3(1, 0, 0);
        float changeInterval = 0.1f;
        int32_t directionType = 0;
    };

    class SParticleRotationModifier : public SParticleModifier
    {
    public:
        bool operator==(const SParticleRotationModifier&) const;

        void serialize(Serializer* s) override;

        SVector3 rotationMin = SVector3(-180, -180, -180);
        // With rotationMin this spans 360 on each axis, a full turn in degrees.
        SVector3 rotationMax = SVector3(180, 180, 180);
        SVector3 rotation;
        SVector3 offsetRotation;
        float changeInterval = 0.1f;
        int32_t rotationType = 0;
    };

    class SParticleSpeedModifier : public SParticleModifier
    {
    public:
        bool operator==(const SParticleSpeedModifier&) const;

        void serialize(Serializer* s) override;

        float speedMin = 0.1f;
        float speedMax = 0.5f;
        // Starts equal to speedMin, the low end of the 0.1 to 0.5 range.
        float speed = 0.1f;
        float changeInterval = 0;
        int32_t speedType = 0;
    };
}
