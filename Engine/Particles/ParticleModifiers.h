#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "Core/EnumInt.h"

namespace GX
{
    class ParticleEmitter;
    struct Particle;

    // How a direction, rotation or speed modifier picks its value.
    enum class ParticleModifierType : std::int32_t
    {
        Constant = 0,       // "Constant": the constant value at every update
        OnceAtStart = 1,    // "OnceAtStart": the constant value at a particle's first update
        RandomAtStart = 2,  // "RandomAtStart": a random value at a particle's first update
        RandomTimed = 3,    // "RandomTimed": a random value whenever the shared timer expires
        FromDirection = 4,  // "FromDirection": rotation only, turns to face the movement
    };

    // 0..4; anything else is "Constant".
    constexpr ParticleModifierType particleModifierTypeFromInt(std::int32_t value)
    {
        return enumFromInt(value, ParticleModifierType::FromDirection, ParticleModifierType::Constant);
    }

    // The six kinds, in the order an emitter record lists them.
    enum class ParticleModifierKind : std::int32_t
    {
        Gravity = 0,
        Color = 1,
        Size = 2,
        Direction = 3,
        Rotation = 4,
        Speed = 5,
        Unknown = 6,
    };

    // Changes one property of every particle of its emitter over the particle's
    // life. The emitter calls onParticleSpawn once per new particle and
    // updateParticle each step once the particle's age reaches startTime.
    class ParticleModifier
    {
    public:
        explicit ParticleModifier(ParticleEmitter* owner) : emitter(owner) {}
        virtual ~ParticleModifier() = default;
        ParticleModifier(const ParticleModifier&) = delete;
        ParticleModifier& operator=(const ParticleModifier&) = delete;

        // Sets up the particle's state for this modifier.
        virtual void onParticleSpawn(Particle&) {}
        // One step of dt seconds on a living particle.
        virtual void updateParticle(Particle&, float) {}
        // The display name, which is also the kind's key.
        virtual std::string getName() const { return "ParticleModifier"; }

        // The kind named by getName(), or Unknown.
        ParticleModifierKind getKind() const;

        float startTime = 0.0f;
        ParticleEmitter* emitter = nullptr;
    };

    // The display names, one per kind.
    namespace ParticleModifierNames
    {
        extern const char* const gravity;
        extern const char* const color;
        extern const char* const size;
        extern const char* const direction;
        extern const char* const rotation;
        extern const char* const speed;
    }

    // Velocity that approaches `gravity` at a rate set by `damping`.
    class ParticleGravityModifier : public ParticleModifier
    {
    public:
        using ParticleModifier::ParticleModifier;
        void onParticleSpawn(Particle& particle) override;
        void updateParticle(Particle& particle, float dt) override;
        std::string getName() const override { return ParticleModifierNames::gravity; }

        glm::vec3 gravity = glm::vec3(0.0f, -9.81f, 0.0f);
        float damping = 0.4f;
    };

    // One key of a colour modifier; time is a fraction of the particle's life.
    struct ParticleColorKey
    {
        float time = 0.0f;
        glm::vec4 color = glm::vec4(1.0f);
    };

    // One key of a size modifier; size is added to the particle's start size.
    struct ParticleSizeKey
    {
        float time = 0.0f;
        float size = 0.0f;
    };

    // The segment of keys a particle's life fraction falls in: from `start` to
    // `end`, blending towards key `key` (-1: no key, keep the current value).
    struct ParticleKeySegment
    {
        float start = 0.0f;
        float end = 1.0f;
        int key = -1;
    };

    // The key search shared by the colour and size modifiers for a life
    // fraction `spent` (0 at birth, 1 at death); keys closer than 0.07 to the
    // segment start give an empty segment (end == start).
    template <typename Key>
    ParticleKeySegment findKeySegment(const std::vector<Key>& keys, float spent)
    {
        ParticleKeySegment s;
        const std::size_t n = keys.size();
        for (std::size_t i = 0; i < n; ++i)
        {
            if (i == 0)
            {
                if (spent >= 0.0f && spent <= keys[0].time + 0.03f)
                {
                    s = {0.0f, keys[0].time, 0};
                    break;
                }
                if (n == 1)
                    s = {keys[0].time, keys[0].time, 0};
                continue;
            }
            if (spent < keys[i - 1].time)
                continue;
            if (spent < keys[i].time && keys[i].time >= keys[i - 1].time)
            {
                s = {keys[i - 1].time, keys[i].time, int(i)};
                break;
            }
            if (spent >= keys[i].time && i == n - 1)
                s = {keys[i].time, keys[i].time, int(i)};
        }
        if (s.end < s.start + 0.07f)
            s.end = s.start;
        return s;
    }

    // Colours a particle along its keys.
    class ParticleColorModifier : public ParticleModifier
    {
    public:
        using ParticleModifier::ParticleModifier;
        void onParticleSpawn(Particle& particle) override;
        void updateParticle(Particle& particle, float dt) override;
        std::string getName() const override { return ParticleModifierNames::color; }

        std::vector<ParticleColorKey> colorKeys;
    };

    // Sizes a particle along its keys (offsets to its start size, never below 0).
    class ParticleSizeModifier : public ParticleModifier
    {
    public:
        using ParticleModifier::ParticleModifier;
        void onParticleSpawn(Particle& particle) override;
        void updateParticle(Particle& particle, float dt) override;
        std::string getName() const override { return ParticleModifierNames::size; }

        std::vector<ParticleSizeKey> sizeKeys;
    };

    // Sets the movement direction (and pushes a particle's body along it).
    class ParticleDirectionModifier : public ParticleModifier
    {
    public:
        using ParticleModifier::ParticleModifier;
        void onParticleSpawn(Particle& particle) override;
        void updateParticle(Particle& particle, float dt) override;
        std::string getName() const override { return ParticleModifierNames::direction; }

        // Shared by every particle of the emitter; not saved.
        float timer = 0.0f;
        glm::vec3 randomDirMin = glm::vec3(-1.0f);
        glm::vec3 randomDirMax = glm::vec3(1.0f);
        glm::vec3 constantDir = glm::vec3(1.0f, 0.0f, 0.0f);
        float changeInterval = 0.1f;
        ParticleModifierType type = ParticleModifierType::Constant;

    private:
        void setDirection(Particle& particle, glm::vec3 direction);
    };

    // Sets the rotation from Euler angles in degrees, or faces the movement.
    class ParticleRotationModifier : public ParticleModifier
    {
    public:
        using ParticleModifier::ParticleModifier;
        void onParticleSpawn(Particle& particle) override;
        void updateParticle(Particle& particle, float dt) override;
        std::string getName() const override { return ParticleModifierNames::rotation; }

        // Shared by every particle of the emitter; not saved.
        float timer = 0.0f;
        glm::vec3 randomRotMin = glm::vec3(-180.0f);
        glm::vec3 randomRotMax = glm::vec3(180.0f);
        glm::vec3 constantRot = glm::vec3(0.0f);
        float changeInterval = 0.1f;
        glm::vec3 offsetRot = glm::vec3(0.0f);
        ParticleModifierType type = ParticleModifierType::Constant;

    private:
        void faceMovement(Particle& particle);
    };

    // Sets the speed (no effect on an emitter with physics).
    class ParticleSpeedModifier : public ParticleModifier
    {
    public:
        using ParticleModifier::ParticleModifier;
        void onParticleSpawn(Particle& particle) override;
        void updateParticle(Particle& particle, float dt) override;
        std::string getName() const override { return ParticleModifierNames::speed; }

        // Shared by every particle of the emitter; not saved.
        float timer = 0.0f;
        float randomSpeedMin = 0.1f;
        float randomSpeedMax = 0.5f;
        float constantSpeed = 0.1f;
        float changeInterval = 0.1f;
        ParticleModifierType type = ParticleModifierType::Constant;
    };

    // A vector of three draws of the shared sequence, x then y then z, each in
    // its own component's range.
    glm::vec3 randomVector(const glm::vec3& min, const glm::vec3& max);
}
