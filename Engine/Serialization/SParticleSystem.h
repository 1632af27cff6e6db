/*
 * Declares the particle component record and the emitter record it holds by value. An emitter
 * combines its start values with one list per modifier kind. The initial values also matter when
 * loading, since a field that the stored version lacks keeps them in a new record.
 */
#pragma once

#include "Serialization/SComponents.h"
#include "Serialization/SParticleModifiers.h"

namespace GX
{
    class SParticleEmitter : public Archive
    {
    public:
        bool operator==(const SParticleEmitter&) const;

        // Matches the highest version check in serialize; a new field needs a higher number here
        // and a check for that number there.
        int getVersion() override { return 3; }
        void serialize(Serializer* s) override;

        std::string material;
        int32_t simulationSpace = 0;
        int32_t renderType = 0;
        int32_t origin = 0;
        int32_t shape = 0;
        float radius = 1;
        SVector3 size = SVector3(1, 1, 1);
        float timeScale = 1;
        float emissionRate = 0.02f;
        uint32_t emissionCount = 2;
        float duration = 2;
        // Unsigned, so a negative value wraps: -1 becomes 4294967295.
        uint32_t maxParticles = 100;
        float startSizeMin = 0.5f;
        float startSizeMax = 1;
        float lifeTimeMin = 0.7f;
        float lifeTimeMax = 1;
        float startSpeed = 2;
        SVector3 startDirection = SVector3(0, -1, 0);
        bool loop = true;
        // Stored from version 1 on, so a new emitter read from version 0 data keeps physics off.
        bool enablePhysics = false;
        float bounciness = 0.25f;
        float friction = 0.85f;
        // Order is kept within each of these lists, but nothing records an order between kinds.
        std::vector<SParticleGravityModifier> gravityModifiers;
        std::vector<SParticleColorModifier> colorModifiers;
        std::vector<SParticleSizeModifier> sizeModifiers;
        std::vector<SParticleDirectionModifier> directionModifiers;
        std::vector<SParticleRotationModifier> rotationModifiers;
        std::vector<SParticleSpeedModifier> speedModifiers;
        // This and the next three fields are stored from version 3 on.
        bool animated = false;
        SVector2 gridSize = SVector2(1, 1);
        int32_t timeMode = 0;
        int32_t fps = 28;
    };

    class SParticleSystem : public SComponent
    {
    public:
        // Copying, moving and destroying are compiled once, in SParticleSystem.cpp.
        SParticleSystem();
        SParticleSystem(const SParticleSystem& other);
        // The noexcept lets a growing std::vector, such as SGameObject::particleSystems, move its
        // elements instead of copying every emitter.
        SParticleSystem(SParticleSystem&& other) noexcept;
        SParticleSystem& operator=(const SParticleSystem& other);
        SParticleSystem& operator=(SParticleSystem&& other) noexcept;
        ~SParticleSystem() override;

        bool operator==(const SParticleSystem&) const;

        void serialize(Serializer* s) override;

        bool castShadows = false;
        bool playAtStart = true;
        std::vector<SParticleEmitter> emitters;
    };
}
