/*
 * Declares component records for sound and navigation, plain values with defaults that a new
 * record holds until `serialize` reads over them. None overrides `getVersion`, so a new stored
 * field needs a raised version and a check in `serialize` to keep older files readable.
 */
#pragma once

#include "Serialization/SComponents.h"

namespace GX
{
    class SAudioListener : public SComponent
    {
    public:
        bool operator==(const SAudioListener&) const;

        void serialize(Serializer* s) override;

        float volume = 1;
    };

    class SAudioSource : public SComponent
    {
    public:
        bool operator==(const SAudioSource&) const;

        void serialize(Serializer* s) override;

        std::string clipName;
        bool playOnStart = false;
        bool loop = false;
        bool is2D = false;
        float volume = 1;
        float minDistance = 10;
        float maxDistance = 1000;
        float pitch = 1;
    };

    class SNavMeshAgent : public SComponent
    {
    public:
        bool operator==(const SNavMeshAgent&) const;

        void serialize(Serializer* s) override;

        float radius = 0.6f;
        float height = 2;
        float speed = 3.5f;
        float acceleration = 8;
        float rotationSpeed = 1;
    };

    class SNavMeshObstacle : public SComponent
    {
    public:
        bool operator==(const SNavMeshObstacle&) const;

        void serialize(Serializer* s) override;

        /* One unit along each axis, while `offset` below starts at zero. */
        SVector3 size = SVector3(1, 1, 1);
        SVector3 offset;
    };
}
