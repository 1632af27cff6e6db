/*
 * Stores the particle modifiers. Each derived serialize starts with SParticleModifier::serialize,
 * which runs Archive::serialize and then handles the start time, so a modifier's own values always
 * follow that shared part. Reading and writing use the same calls, which makes their order the
 * layout.
 */
#include "Serialization/SParticleModifiers.h"

namespace GX
{
    bool SParticleModifier::operator==(const SParticleModifier&) const = default;
    void SParticleModifier::serialize(Serializer* s)
    {
        Archive::serialize(s);
        data(startTime);
    }

    // The defaulted comparison includes the base, so two gravity modifiers that differ only in
    // startTime are unequal.
    bool SParticleGravityModifier::operator==(const SParticleGravityModifier&) const = default;
    void SParticleGravityModifier::serialize(Serializer* s)
    {
        SParticleModifier::serialize(s);
        data(gravity);
        data(damping);
    }

    bool SParticleColorModifier::operator==(const SParticleColorModifier&) const = default;
    void SParticleColorModifier::serialize(Serializer* s)
    {
        SParticleModifier::serialize(s);
        // The lists are stored one after the other, not in pairs: two keys give time, time,
        // colour, colour.
        data(times);
        data(colors);
    }

    bool SParticleSizeModifier::operator==(const SParticleSizeModifier&) const = default;
    void SParticleSizeModifier::serialize(Serializer* s)
    {
        SParticleModifier::serialize(s);
        data(times);
        data(sizes);
    }

    bool SParticleDirectionModifier::operator==(const SParticleDirectionModifier&) const = default;
    void SParticleDirectionModifier::serialize(Serializer* s)
    {
        SParticleModifier::serialize(s);
        data(directionMin);
        data(directionMax);
        data(direction);
        data(changeInterval);
        data(directionType);
    }

    bool SParticleRotationModifier::operator==(const SParticleRotationModifier&) const = default;
    void SParticleRotationModifier::serialize(Serializer* s)
    {
        SParticleModifier::serialize(s);
        data(rotationMin);
        data(rotationMax);
        data(rotation);
        data(offsetRotation);
        data(changeInterval);
        data(rotationType);
    }

    bool SParticleSpeedModifier::operator==(const SParticleSpeedModifier&) const = default;
    void SParticleSpeedModifier::serialize(Serializer* s)
    {
        SParticleModifier::serialize(s);
        // The single speed goes before its range here, while the direction and rotation modifiers
        // store their range first.
        data(speed);
        data(speedMin);
        data(speedMax);
        data(changeInterval);
        data(speedType);
    }
}
