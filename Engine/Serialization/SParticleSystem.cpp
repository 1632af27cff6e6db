/*
 * Stores a particle system component and its emitters, and accepts older emitter layouts.
 * SParticleSystem::serialize handles the component data and two flags, then the list, whose
 * emitters run their own serialize. Emitter fields added in versions 1 to 3 sit behind version
 * checks.
 */
#include "Serialization/SParticleSystem.h"

namespace GX
{
    bool SParticleEmitter::operator==(const SParticleEmitter&) const = default;
    void SParticleEmitter::serialize(Serializer* s)
    {
        // Has to run first, because it handles the version that the checks below test.
        Archive::serialize(s);
        data(material);
        data(simulationSpace);
        data(renderType);
        data(origin);
        data(shape);
        data(radius);
        data(size);
        data(timeScale);
        data(emissionRate);
        data(emissionCount);
        data(duration);
        data(maxParticles);
        data(startSizeMin);
        data(startSizeMax);
        data(lifeTimeMin);
        data(lifeTimeMax);
        data(startSpeed);
        data(startDirection);
        data(loop);
        // These fields lie before the modifier lists, so version 0 data must skip them or the
        // lists would be read from the wrong place.
        if (version >= 1)
        {
            data(enablePhysics);
            data(bounciness);
        }
        // Version 1 data has bounciness but no friction, so friction keeps its earlier value, 0.85
        // in a new emitter.
        if (version >= 2)
            data(friction);
        data(gravityModifiers);
        data(colorModifiers);
        data(sizeModifiers);
        data(directionModifiers);
        data(rotationModifiers);
        data(speedModifiers);
        if (version >= 3)
        {
            data(animated);
            data(gridSize);
            data(timeMode);
            data(fps);
        }
    }

    SParticleSystem::SParticleSystem() = default;
    // A copy gets its own emitters; a move takes over the source's list.
    SParticleSystem::SParticleSystem(const SParticleSystem&) = default;
    SParticleSystem::SParticleSystem(SParticleSystem&&) noexcept = default;
    SParticleSystem& SParticleSystem::operator=(const SParticleSystem&) = default;
    SParticleSystem& SParticleSystem::operator=(SParticleSystem&&) noexcept = default;
    SParticleSystem::~SParticleSystem() = default;

    bool SParticleSystem::operator==(const SParticleSystem&) const = default;
    void SParticleSystem::serialize(Serializer* s)
    {
        SComponent::serialize(s);
        data(castShadows);
        data(playAtStart);
        data(emitters);
    }
}
