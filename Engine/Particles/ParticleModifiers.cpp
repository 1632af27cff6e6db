/*
 * Moves and restyles particles one at a time, with a spawn hook that prepares a particle and an
 * update hook that runs each step. What a modifier must remember about a single particle (whether
 * a once-only value was applied, a velocity, a last position) sits in the particle's own
 * modifierFlags and modifierVectors, keyed by the modifier's address, so the spawn hook has to run
 * before the first update. Timers are kept in the modifier and shared by its particles. With
 * physics on, gravity and direction also act on the particle's Bullet body.
 */
#include "Particles/ParticleModifiers.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include <btBulletDynamicsCommon.h>

#include "Core/Engine.h"
#include "Core/Random.h"
#include "Math/Mathf.h"
#include "Particles/ParticleSystem.h"
#include "Renderer/Renderer.h"

namespace GX
{
    namespace ParticleModifierNames
    {
        // getName() returns these same constants and getKind() compares against them, so a changed
        // text stays consistent between the two.
        const char* const gravity = "Gravity modifier";
        const char* const color = "Color modifier";
        const char* const size = "Size modifier";
        const char* const direction = "Direction modifier";
        const char* const rotation = "Rotation modifier";
        const char* const speed = "Speed modifier";
    }

    namespace
    {
        // Needs an existing engine singleton. Both callers test the emitter and its physics flag
        // first, so this is asked only for emitters with physics.
        bool isRuntime() { return Engine::getSingleton()->isRuntime; }

        // A null emitter counts as local space.
        bool isWorldSpace(const ParticleEmitter* emitter)
        {
            return emitter && emitter->getSimulationSpace() == ParticleSimulationSpace::World;
        }

        // Physics drives the particle: bodies on, world space, a body, a running game.
        bool bodyDriven(const ParticleEmitter* emitter, const Particle& particle)
        {
            return emitter && emitter->enablePhysics && isWorldSpace(emitter) && particle.body && isRuntime();
        }

        // Works per component: one NaN is zeroed and the other two keep their values.
        glm::vec3 zeroNaN(glm::vec3 v)
        {
            for (int i = 0; i < 3; ++i)
                if (std::isnan(v[i]))
                    v[i] = 0.0f;
            return v;
        }

        glm::quat eulerDegrees(const glm::vec3& angles) { return eulerToQuaternion(angles.z, angles.y, angles.x); }

        // The life fraction spent.
        float lifeSpent(const Particle& particle) { return 1.0f - particle.lifeRemaining / particle.lifeTime; }

        // The blend factor of a segment (not clamped; infinite or NaN for an empty one).
        float blendFactor(const ParticleKeySegment& s, float spent, float dt, float lifeTime)
        {
            // The squared width makes short segments blend much faster. With a segment from 0 to
            // 0.5, a life of 2 s, dt 0.02 and 0.25 spent, the factor is 10 * 0.02 * 0.25 / (0.25 *
            // 2) = 0.1.
            const float width = s.end - s.start;
            return 10.0f * dt * (spent - s.start) / (width * width * lifeTime);
        }

        // The first-key start condition of the colour and size modifiers.
        template <typename Key>
        bool firstKeyAtBirth(const std::vector<Key>& keys, float startTime)
        {
            return !keys.empty() && startTime == 0.0f && keys[0].time >= 0.0f && keys[0].time <= 0.03f;
        }

        // Stored at spawn to mean "no earlier position yet"; faceMovement compares against it
        // exactly.
        constexpr float noPosition = std::numeric_limits<float>::max();

        // The shared cases of the constant, once, random-once and timed types:
        // calls apply with the constant value or a random one when one is due.
        template <typename Value, typename Random, typename Apply>
        void applyByType(ParticleModifierType type, ParticleModifier* self, Particle& p, float dt, float& timer,
                         float changeInterval, const Value& constant, Random&& random, Apply&& apply)
        {
            // The random value comes in as a callable so that the shared random sequence advances
            // only when a value is really due.
            switch (type)
            {
            case ParticleModifierType::Constant:
                apply(constant);
                break;
            case ParticleModifierType::OnceAtStart:
                // The flag belongs to this particle and this modifier, and is cleared at spawn, so
                // each particle gets its value once.
                if (!p.modifierFlags.get(self))
                {
                    apply(constant);
                    p.modifierFlags.set(self, true);
                }
                break;
            case ParticleModifierType::RandomAtStart:
                if (!p.modifierFlags.get(self))
                {
                    apply(random());
                    p.modifierFlags.set(self, true);
                }
                break;
            case ParticleModifierType::RandomTimed:
                // The timer advances once per particle update, not once per step. With dt 0.0625
                // and an interval of 0.25, every fourth call is due, so 8 particles yield two new
                // values per step. Time beyond the interval is dropped by the reset to 0.
                timer += dt;
                if (changeInterval <= timer)
                {
                    timer = 0.0f;
                    apply(random());
                }
                break;
            // Handled by the rotation modifier before it gets here; for direction and speed this
            // type changes nothing.
            case ParticleModifierType::FromDirection:
                break;
            }
        }
    }

    glm::vec3 randomVector(const glm::vec3& min, const glm::vec3& max)
    {
        // Separate statements fix the order of the draws; as constructor arguments their order
        // would be unspecified and the same seed could give other vectors.
        const float x = Random::range(min.x, max.x);
        const float y = Random::range(min.y, max.y);
        const float z = Random::range(min.z, max.z);
        return glm::vec3(x, y, z);
    }

    ParticleModifierKind ParticleModifier::getKind() const
    {
        const std::string name = getName();
        const char* const names[] = {ParticleModifierNames::gravity,   ParticleModifierNames::color,
                                     ParticleModifierNames::size,      ParticleModifierNames::direction,
                                     ParticleModifierNames::rotation,  ParticleModifierNames::speed};
        // The index is cast straight to the enum, so the array must keep the enum's order. A class
        // that doesn't override getName() matches none of the names and ends up Unknown.
        for (int i = 0; i < 6; ++i)
            if (name == names[i])
                return static_cast<ParticleModifierKind>(i);
        return ParticleModifierKind::Unknown;
    }

    // ---- Gravity

    void ParticleGravityModifier::onParticleSpawn(Particle& p)
    {
        // The stored vector is this modifier's velocity; updateParticle builds on it, starting
        // from rest.
        p.modifierVectors.set(this, glm::vec3(0.0f));
        if (emitter && emitter->enablePhysics && p.body)
            p.body->setGravity(btVector3(gravity.x, gravity.y, gravity.z));
    }

    void ParticleGravityModifier::updateParticle(Particle& p, float dt)
    {
        // In a running game the body already got its gravity at spawn. Outside one, the code below
        // moves the particle even with physics on.
        if (emitter && emitter->enablePhysics && isRuntime())
            return;
        glm::vec3 g = gravity;
        // Local space: into the spawn frame (nothing to turn for an unrotated owner).
        if (!isWorldSpace(emitter) && p.spawnRotation != glm::quat(1.0f, 0.0f, 0.0f, 0.0f))
            g = rotateVector(inverseQuaternion(p.spawnRotation), g);
        glm::vec3 v = p.modifierVectors.get(this);
        // The clamp stops a long step from overshooting the target velocity. With dt 0.02 and
        // damping 0.4, t is 0.008, so the first step from rest reaches -9.81 * 0.008, about -0.078
        // on y.
        const float t = std::clamp(dt * damping, 0.0f, 1.0f);
        v = v + (g - v) * t;
        p.modifierVectors.set(this, v);
        p.position += v * dt;
    }

    // ---- Colour

    void ParticleColorModifier::onParticleSpawn(Particle& p)
    {
        if (firstKeyAtBirth(colorKeys, startTime))
            p.color = colorKeys[0].color;
    }

    void ParticleColorModifier::updateParticle(Particle& p, float dt)
    {
        const float spent = lifeSpent(p);
        const ParticleKeySegment s = findKeySegment(colorKeys, spent);
        // Without keys the target is the current colour, so the blend leaves it unchanged.
        const glm::vec4 target = s.key >= 0 ? colorKeys[std::size_t(s.key)].color : p.color;
        // An empty segment would divide by zero in blendFactor, so the key's colour is taken at
        // once. Exact comparison works because findKeySegment assigns the start to the end.
        if (s.start == s.end)
        {
            p.color = target;
            return;
        }
        const float t = std::clamp(blendFactor(s, spent, dt, p.lifeTime), 0.0f, 1.0f);
        p.color += (target - p.color) * t;
    }

    // ---- Size

    void ParticleSizeModifier::onParticleSpawn(Particle& p)
    {
        if (firstKeyAtBirth(sizeKeys, startTime))
            p.size = std::max(0.0f, sizeKeys[0].size);
    }

    void ParticleSizeModifier::updateParticle(Particle& p, float dt)
    {
        const float spent = lifeSpent(p);
        const ParticleKeySegment s = findKeySegment(sizeKeys, spent);
        const float key = s.key >= 0 ? sizeKeys[std::size_t(s.key)].size : 0.0f;
        // Keys are offsets: start size 0.5 with key 0.3 aims at 0.8, with key -0.7 at 0. Without
        // keys the target is the start size itself.
        const float target = std::max(0.0f, key + p.startSize);
        if (s.start == s.end)
        {
            p.size = target;
            return;
        }
        const double t = blendFactor(s, spent, dt, p.lifeTime);
        // A factor above 1 overshoots; the size still never goes below 0.
        p.size = std::max(0.0f, float((1.0 - t) * double(p.size) + t * double(target)));
    }

    // ---- Direction

    void ParticleDirectionModifier::onParticleSpawn(Particle& p) { p.modifierFlags.set(this, false); }

    void ParticleDirectionModifier::setDirection(Particle& p, glm::vec3 direction)
    {
        // Values are given in the spawn frame; world-space particles need them turned into world
        // axes.
        if (isWorldSpace(emitter))
            direction = rotateVector(p.spawnRotation, direction);
        p.direction = direction;
        if (!bodyDriven(emitter, p))
            return;
        // The impulse's length is ten times the speed, whatever the direction's length. A zero
        // direction normalises to NaN, which becomes no push. Under the constant type this runs at
        // every update, so the pushes add up.
        const glm::vec3 impulse = zeroNaN(glm::normalize(p.direction) * p.speed * 10.0f);
        p.body->applyCentralImpulse(btVector3(impulse.x, impulse.y, impulse.z));
    }

    void ParticleDirectionModifier::updateParticle(Particle& p, float dt)
    {
        applyByType(
            type, this, p, dt, timer, changeInterval, constantDir,
            [this] { return randomVector(randomDirMin, randomDirMax); },
            [this, &p](const glm::vec3& direction) { setDirection(p, direction); });
    }

    // ---- Rotation

    void ParticleRotationModifier::onParticleSpawn(Particle& p)
    {
        // Cleared so that the once-only types fire at the particle's first update.
        p.modifierFlags.set(this, false);
        p.modifierVectors.set(this, glm::vec3(noPosition));
    }

    void ParticleRotationModifier::faceMovement(Particle& p)
    {
        if (Renderer::cameras.empty())
            return;
        const glm::vec3 last = p.modifierVectors.get(this);
        // The first update only records a position, and a particle that hasn't moved keeps its
        // rotation, since a zero movement can't be normalised.
        if (last != glm::vec3(noPosition) && last != p.position)
        {
            const glm::vec3 m = glm::normalize(p.position - last);
            const glm::vec3 v = isWorldSpace(emitter) ? glm::normalize(p.position - p.spawnPosition)
                                                      : glm::normalize(p.position);
            glm::vec3 up(0.0f, 1.0f, 0.0f);
            // The up vector is perpendicular to both the movement and the line from the spawn
            // point. When these are parallel, or v is NaN because the particle sits at its origin,
            // the cross product is unusable and the Y axis stays.
            if (std::abs(glm::dot(m, v)) < 1.0f)
                up = glm::normalize(glm::cross(m, v));
            p.rotation = glm::quatLookAtRH(m, up) * eulerDegrees(offsetRot);
        }
        p.modifierVectors.set(this, p.position);
    }

    void ParticleRotationModifier::updateParticle(Particle& p, float dt)
    {
        if (type == ParticleModifierType::FromDirection)
            faceMovement(p);
        else
            applyByType(
                type, this, p, dt, timer, changeInterval, constantRot,
                [this] { return randomVector(randomRotMin, randomRotMax); },
                [&p](const glm::vec3& angles) { p.rotation = eulerDegrees(angles); });
        // Checked after every type, because a single NaN component would spread to all corners of
        // the particle's quad.
        const glm::quat& q = p.rotation;
        if (std::isnan(q.x) || std::isnan(q.y) || std::isnan(q.z) || std::isnan(q.w))
            p.rotation = glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
    }

    // ---- Speed

    void ParticleSpeedModifier::onParticleSpawn(Particle& p) { p.modifierFlags.set(this, false); }

    void ParticleSpeedModifier::updateParticle(Particle& p, float dt)
    {
        // Physics alone is enough to skip, running game or not, and the timer stands still too.
        if (emitter && emitter->enablePhysics)
            return;
        applyByType(
            type, this, p, dt, timer, changeInterval, constantSpeed,
            [this] { return Random::range(randomSpeedMin, randomSpeedMax); },
            [&p](float speed) { p.speed = speed; });
    }
}
