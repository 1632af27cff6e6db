/*
 * Stores the audio and navigation components, each writing the common component part first and
 * then its own fields. The same calls run for reading and writing, so their order is the file
 * layout, and none of these records has a version-dependent field.
 */
#include "Serialization/SAudioNavigation.h"

namespace GX
{
    bool SAudioListener::operator==(const SAudioListener&) const = default;
    void SAudioListener::serialize(Serializer* s)
    {
        SComponent::serialize(s);
        data(volume);
    }

    bool SAudioSource::operator==(const SAudioSource&) const = default;
    void SAudioSource::serialize(Serializer* s)
    {
        SComponent::serialize(s);
        data(clipName);
        data(playOnStart);
        data(loop);
        data(volume);
        data(minDistance);
        data(maxDistance);
        // Stored between the distances and the pitch, not beside the other flags as declared.
        data(is2D);
        data(pitch);
    }

    bool SNavMeshAgent::operator==(const SNavMeshAgent&) const = default;
    void SNavMeshAgent::serialize(Serializer* s)
    {
        SComponent::serialize(s);
        data(radius);
        data(height);
        data(speed);
        data(acceleration);
        data(rotationSpeed);
    }

    bool SNavMeshObstacle::operator==(const SNavMeshObstacle&) const = default;
    void SNavMeshObstacle::serialize(Serializer* s)
    {
        SComponent::serialize(s);
        data(size);
        data(offset);
    }
}
