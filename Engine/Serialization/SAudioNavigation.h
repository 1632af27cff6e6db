#pragma once

#include "Serialization/SComponents.h"

namespace GX
{
    class SAudioListener : public SComponent
    {
    public:
        bool operator==(const SAudioListener&) const = default;

        void serialize(Serializer* s) override
        {
            SComponent::serialize(s);
            data(volume);
        }

        float volume = 1;
    };

    class SAudioSource : public SComponent
    {
    public:
        bool operator==(const SAudioSource&) const = default;

        void serialize(Serializer* s) override
        {
            SComponent::serialize(s);
            data(clipName);
            data(playOnStart);
            data(loop);
            data(volume);
            data(minDistance);
            data(maxDistance);
            data(is2D);
            data(pitch);
        }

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
        bool operator==(const SNavMeshAgent&) const = default;

        void serialize(Serializer* s) override
        {
            SComponent::serialize(s);
            data(radius);
            data(height);
            data(speed);
            data(acceleration);
            data(rotationSpeed);
        }

        float radius = 0.6f;
        float height = 2;
        float speed = 3.5f;
        float acceleration = 8;
        float rotationSpeed = 1;
    };

    class SNavMeshObstacle : public SComponent
    {
    public:
        bool operator==(const SNavMeshObstacle&) const = default;

        void serialize(Serializer* s) override
        {
            SComponent::serialize(s);
            data(size);
            data(offset);
        }

        SVector3 size = SVector3(1, 1, 1);
        SVector3 offset;
    };
}
