/*
 * Runs particle effects: a system component steps its emitters with scaled time, and an emitter
 * spawns in bursts, moves, ages and drops its particles while its modifiers change them. update()
 * drives this: spawnParticle() fills a particle and may give it a Bullet body, moveAndAge()
 * advances it, and dead ones are compacted away afterwards. Particles hold raw Bullet pointers
 * that freeBody() deletes, so a particle must leave through resetParticle() or clearParticles(). A
 * shared set of existing emitters backs isLive() and anyPlaying(). Nothing simulates until play()
 * finds a positive duration.
 */
#include "Particles/ParticleSystem.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <unordered_set>

#include <btBulletDynamicsCommon.h>

#include "Components/Transform.h"
#include "Core/Debug.h"
#include "Core/Engine.h"
#include "Core/GameObject.h"
#include "Core/Random.h"
#include "Core/Time.h"
#include "Math/Mathf.h"
#include "Particles/ParticleKinds.h"
#include "Physics/PhysicsManager.h"
#include "Renderer/Renderer.h"
#include "Serialization/SParticleSystem.h"

namespace GX
{
    namespace
    {
        glm::vec3 normalizedOrZero(const glm::vec3& v)
        {
            // A zero vector divides 0 by 0 and yields NaN, which the loop turns into 0; (3, 0, 4)
            // becomes (0.6, 0, 0.8).
            glm::vec3 d = v / std::sqrt(glm::dot(v, v));
            for (int i = 0; i < 3; ++i)
                if (std::isnan(d[i]))
                    d[i] = 0.0f;
            return d;
        }

        // Null when any link from system to object to transform is missing, so callers test only
        // the result.
        Transform* ownerTransform(const ParticleSystem* system)
        {
            GameObject* object = system ? system->getGameObject() : nullptr;
            return object ? object->getTransform() : nullptr;
        }
    }

    // ---------------------------------------------------------------- emitter

    namespace
    {
        // Every emitter alive, for holders of plain pointers.
        std::unordered_set<const ParticleEmitter*>& liveEmitters()
        {
            static std::unordered_set<const ParticleEmitter*> emitters;
            return emitters;
        }
    }

    // Compares the address without dereferencing it, so a pointer to a deleted emitter may be
    // passed. A new emitter allocated at the same address also counts as live.
    bool ParticleEmitter::isLive(const ParticleEmitter* emitter)
    {
        return emitter && liveEmitters().count(emitter) != 0;
    }

    bool ParticleEmitter::anyPlaying()
    {
        const auto& emitters = liveEmitters();
        return std::any_of(emitters.begin(), emitters.end(), [](const ParticleEmitter* e) { return e->isPlaying(); });
    }

    ParticleEmitter::ParticleEmitter(ParticleSystem* owner) : system(owner)
    {
        liveEmitters().insert(this);
        Renderer::addRenderable(this);
        renderQueue = RenderQueue::Particles;
    }

    ParticleEmitter::~ParticleEmitter()
    {
        // Bodies must be freed here because destroying a Particle releases nothing. Modifier
        // addresses serve only as map keys in the particles, so the modifiers can go first.
        modifiers.clear();
        clearParticles();
        destroyBuffers();
        Renderer::removeRenderable(this);
        liveEmitters().erase(this);
    }

    AxisAlignedBox ParticleEmitter::getBounds(bool world)
    {
        // World-space particles already have world coordinates, so only a Local emitter's box
        // needs the owner's matrix.
        if (!world || simulationSpace != ParticleSimulationSpace::Local)
            return bounds;
        AxisAlignedBox box = bounds;
        if (Transform* transform = ownerTransform(system))
            box.transform(transform->getTransformMatrix());
        return box;
    }

    bool ParticleEmitter::checkLayerMask(const std::bitset<32>& mask)
    {
        GameObject* object = system ? system->getGameObject() : nullptr;
        if (!object)
            return false;
        const int layer = object->getLayer();
        // The range test comes first because bitset::test throws for a position of 32 or more, and
        // a negative layer would convert to a huge one.
        return layer >= 0 && layer < 32 && mask.test(std::size_t(layer));
    }

    bool ParticleEmitter::getCastShadows() { return system && system->getCastShadows(); }

    ParticleModifier* ParticleEmitter::getModifier(int index) const
    {
        return index >= 0 && index < int(modifiers.size()) ? modifiers[std::size_t(index)].get() : nullptr;
    }

    void ParticleEmitter::play()
    {
        // Restarting goes through stop() so that old particles, bodies and buffers do not carry
        // over into the new run.
        if (playing)
            stop();
        // Starting only rewinds the timers; the first particles appear in a later update().
        if (duration > 0.0f)
        {
            playbackTime = 0.0f;
            emissionTimer = 0.0f;
            playing = true;
        }
    }

    void ParticleEmitter::stop()
    {
        playing = false;
        playbackTime = 0.0f;
        emissionTimer = 0.0f;
        clearParticles();
        destroyBuffers();
        bounds = AxisAlignedBox::BOX_INFINITE;
    }

    void ParticleEmitter::clearParticles()
    {
        // Every body goes: none needs to leave the others' ignore lists.
        for (Particle& particle : particles)
            freeBody(particle, false);
        for (Particle& particle : particles)
            resetParticle(particle);
        particles.clear();
    }

    void ParticleEmitter::setSimulationSpace(ParticleSimulationSpace space)
    {
        // Existing positions are expressed in the old space, so a playing emitter restarts instead
        // of converting them.
        simulationSpace = space;
        if (playing)
            play();
    }

    // The log flag is shared by both setters: after an emission count of 250000 is clamped to
    // 100000 and logged, an oversized particle maximum on the same emitter is clamped silently.
    std::uint32_t ParticleEmitter::limited(std::uint32_t value, const char* setting)
    {
        if (value <= particleLimit)
            return value;
        if (!clampLogged)
        {
            clampLogged = true;
            const GameObject* owner = system ? system->getGameObject() : nullptr;
            Debug::logWarning(std::string("Particle emitter") + (owner ? " of \"" + owner->getName() + "\"" : "") +
                              ": " + setting + " " + std::to_string(value) + " is above the limit of " +
                              std::to_string(particleLimit) + "; clamped to it");
        }
        return particleLimit;
    }

    void ParticleEmitter::setEmissionCount(std::uint32_t value) { emissionCount = limited(value, "emission count"); }

    void ParticleEmitter::setMaxParticles(std::uint32_t value) { maxParticles = limited(value, "max particles"); }

    void ParticleEmitter::freeBody(Particle& p, bool unlinkOthers)
    {
        if (p.body)
        {
            // Out of the world before it goes; a body whose world was already
            // deleted has no broadphase handle left.
            btDiscreteDynamicsWorld* world = PhysicsManager::world;
            if (world && p.body->getBroadphaseHandle())
                world->removeRigidBody(p.body);
            // Other bodies hold this one's address in their ignore lists, so it must be dropped
            // from them before the delete when they live on.
            if (unlinkOthers)
                for (Particle& other : particles)
                    if (other.body && other.body != p.body)
                        other.body->setIgnoreCollisionCheck(p.body, false);
            delete p.body;
        }
        // The body refers to its shape and motion state, so both are deleted after it. Nulling the
        // pointers then makes a repeated call harmless.
        delete p.motionState;
        delete p.collisionShape;
        p.body = nullptr;
        p.motionState = nullptr;
        p.collisionShape = nullptr;
    }

    void ParticleEmitter::resetParticle(Particle& p)
    {
        // The body goes first, as the assignment below overwrites the only pointers to it. The
        // blank particle has alive false, which marks it for removal in update().
        freeBody(p, true);
        p = Particle();
    }

    void ParticleEmitter::update(float dt)
    {
        // Written as a negation so that a NaN step is rejected along with zero and negative ones.
        if (!playing || !(dt > 0.0f))
            return;

        // emissionRate is an interval. With 0.02 and steps of 0.016 the timer reads 0.016, then
        // 0.032, and the third update emits and resets it, so bursts land on whole updates. An
        // interval of 0 emits on every update.
        if (emissionRate > emissionTimer)
            emissionTimer += dt;
        else
        {
            emissionTimer = 0.0f;
            // Fields written directly stay within the limit too.
            const std::uint32_t burst = std::min(emissionCount, particleLimit);
            const std::size_t most = std::min(maxParticles, particleLimit);
            // The cap can cut a burst short: with 99 particles, a maximum of 100 and a burst of 2,
            // one is spawned.
            for (std::uint32_t i = 0; i < burst && particles.size() < most; ++i)
                spawnParticle();
        }

        // Particles spawned above also take this step. Dead ones stay in the vector until the loop
        // ends, since erasing here would shift elements under the iteration.
        for (Particle& particle : particles)
            if (particle.alive)
                moveAndAge(particle, dt);

        // Compaction moves particles, copying their raw Bullet pointers. This keeps one owner per
        // body because dead particles were already freed and Particle's destructor deletes
        // nothing.
        particles.erase(std::remove_if(particles.begin(), particles.end(), [](const Particle& p) { return !p.alive; }),
                        particles.end());
        if (particles.empty())
            destroyBuffers();

        if (duration > playbackTime)
            playbackTime += dt;
        else if (!loop)
            stop();
        else
        {
            playbackTime = 0.0f;
            bounds = AxisAlignedBox::BOX_INFINITE;
        }
        // A null box can remain when no finite corner was measured; the infinite box replaces it
        // until bounds are rebuilt.
        if (bounds.isNull())
            bounds = AxisAlignedBox::BOX_INFINITE;
    }

    void ParticleEmitter::moveAndAge(Particle& p, float dt)
    {
        const glm::vec3 d = normalizedOrZero(p.direction);
        // With a body, Bullet owns the motion and the position is read back from the motion state,
        // so speed and direction have no effect on it. Otherwise the particle moves along its unit
        // direction, and a zero direction leaves it in place.
        if (enablePhysics && simulationSpace == ParticleSimulationSpace::World && p.body &&
            Engine::getSingleton()->isRuntime)
        {
            btTransform transform;
            p.motionState->getWorldTransform(transform);
            const btVector3& origin = transform.getOrigin();
            p.position = glm::vec3(origin.x(), origin.y(), origin.z());
        }
        else
            p.position += d * p.speed * dt;

        if (animated && animationGridSize.x > 0.0f && animationGridSize.y > 0.0f)
        {
            const float frames = animationGridSize.x * animationGridSize.y;
            switch (animationTimeMode)
            {
            case ParticleAnimationTimeMode::Lifetime:
                // Maps age to the sheet before this step's ageing: a 4 by 4 sheet has 16 frames,
                // so with a lifetime of 2 and 0.5 left the frame is 16 - 16 / 2 * 0.5 = 12. A
                // fresh particle starts at frame 0.
                p.animationFrame = frames - frames / p.lifeTime * p.lifeRemaining;
                break;
            case ParticleAnimationTimeMode::Speed:
                // This mode and the next advance by global time instead of dt, so the emitter's
                // own timeScale does not change their pace.
                p.animationFrame += Time::deltaTime * Time::timeScale * p.speed * float(animationFps);
                break;
            case ParticleAnimationTimeMode::FramesPerSecond:
                p.animationFrame += float(animationFps) * Time::deltaTime * Time::timeScale;
                break;
            }
            if (p.animationFrame > frames)
                p.animationFrame = 0.0f;
        }

        p.lifeRemaining -= dt;
        // A particle with exactly 0 left survives this step. On death the early return keeps
        // modifiers from writing to a blank particle.
        if (p.lifeRemaining < 0.0f)
        {
            resetParticle(p);
            return;
        }
        // Age counts up from spawn, so a modifier with startTime 0.5 leaves the particle alone for
        // its first half second.
        const float age = p.lifeTime - p.lifeRemaining;
        for (const auto& modifier : modifiers)
            if (modifier->startTime <= age)
                modifier->updateParticle(p, dt);
    }

    // Builds the particle as a local value and appends it last. In Local space it starts from the
    // origin, since the owner's matrix is applied when drawing; in World space the owner's
    // transform is applied here once, so later owner movement does not drag it along.
    void ParticleEmitter::spawnParticle()
    {
        Transform* transform = ownerTransform(system);
        const glm::vec3 worldPosition = transform ? transform->getPosition() : glm::vec3(0.0f);
        const glm::quat worldRotation = transform ? transform->getRotation() : glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
        const glm::vec3 worldScale = transform ? transform->getScale() : glm::vec3(1.0f);
        const bool world = simulationSpace == ParticleSimulationSpace::World;

        Particle p;
        p.alive = true;
        p.emitter = this;
        p.lifeTime = p.lifeRemaining = Random::range(lifeTimeMin, lifeTimeMax);
        p.size = Random::range(startSizeMin, startSizeMax);
        p.speed = startSpeed;
        p.direction = startDirection;
        if (world)
        {
            p.position = worldPosition;
            p.direction = rotateVector(worldRotation, startDirection);
            // One factor must serve a single size and speed, so the largest axis wins: scale (1,
            // 2, 3) gives 3, and a startSpeed of 2 becomes 6. The size is drawn at random again,
            // not multiplied from the draw above.
            const float m = std::max(worldScale.x, std::max(worldScale.y, worldScale.z));
            p.size = Random::range(startSizeMin, startSizeMax) * m;
            p.speed = startSpeed * m;
        }
        // Taken after the world scaling, so it records the size the particle really starts with.
        p.startSize = p.size;

        glm::vec3 offset(0.0f);
        if (shape == ParticleEmitterShape::Box)
        {
            offset.x = Random::range(-size.x, size.x);
            offset.y = Random::range(-size.y, size.y);
            offset.z = Random::range(-size.z, size.z);
        }
        else if (shape == ParticleEmitterShape::Sphere || shape == ParticleEmitterShape::Circle)
        {
            if (radius != 0.0f)
            {
                // Only the direction of this random point matters; normalizing cancels the half
                // factor and puts the offset on the sphere's surface, not inside it.
                const float half = radius * 0.5f;
                const float x = Random::range(-half, half);
                const float y = Random::range(-half, half);
                const float z = Random::range(-half, half);
                offset = normalizedOrZero(glm::vec3(x, y, z)) * radius;
            }
            // Flattening the surface point fills the disc: with radius 2, direction (0.6, 0.8, 0)
            // gives (1.2, 1.6, 0) and then (1.2, 0, 0).
            if (shape == ParticleEmitterShape::Circle)
                offset.y = 0.0f;
        }
        if (world)
            offset = rotateVector(worldRotation, offset);
        p.position += offset;

        p.spawnPosition = worldPosition;
        p.spawnRotation = worldRotation;

        if (enablePhysics && world)
        {
            // Cleared even when no body can be made, so outside runtime the particle does not
            // drift along startDirection.
            p.direction = glm::vec3(0.0f);
            if (Engine::getSingleton()->isRuntime && PhysicsManager::world)
                createBody(p);
        }

        particles.push_back(std::move(p));
        // Modifiers get the stored element, not the moved-from local. They must not keep its
        // address, because growth and compaction of the vector relocate particles.
        for (const auto& modifier : modifiers)
            modifier->onParticleSpawn(particles.back());
    }

    // Needs a non-null PhysicsManager::world, which spawnParticle() checks, and a particle not yet
    // in the list, so the ignore loop never pairs a body with itself.
    void ParticleEmitter::createBody(Particle& p)
    {
        // The radius equals the size with a floor of 0.1: size 0.5 gives 0.5, size 0.05 gives 0.1.
        p.collisionShape = new btSphereShape(std::max(0.1f, p.size));
        p.motionState = new btDefaultMotionState(
            btTransform(btQuaternion::getIdentity(), btVector3(p.position.x, p.position.y, p.position.z)));
        btRigidBody::btRigidBodyConstructionInfo info(1.0f, p.motionState, p.collisionShape, btVector3(0, 0, 0));
        p.body = new btRigidBody(info);
        p.body->setActivationState(DISABLE_DEACTIVATION);
        // Replaces the construction mass of 1. Zero local inertia means infinite resistance to
        // turning, so collisions push the body without spinning it.
        p.body->setMassProps(0.1f, btVector3(0, 0, 0));
        p.body->setDamping(0.0f, 0.0f);
        p.body->updateInertiaTensor();
        p.body->clearForces();
        // Pairs are ignored in both directions, so particles of one emitter pass through each
        // other. The cost of a spawn grows with the bodies already present.
        for (Particle& other : particles)
            if (other.body)
            {
                p.body->setIgnoreCollisionCheck(other.body, true);
                other.body->setIgnoreCollisionCheck(p.body, true);
            }
        PhysicsManager::world->addRigidBody(p.body);
        // Must follow addRigidBody(), which gives the body the world's gravity and would overwrite
        // an earlier zero.
        p.body->setGravity(btVector3(0, 0, 0));
        p.body->setFriction(friction);
        p.body->setRestitution(bounciness);
    }

    void ParticleEmitter::copySettingsTo(ParticleEmitter* target)
    {
        if (!target || target == this)
            return;
        target->duration = duration;
        target->emissionCount = emissionCount;
        target->emissionRate = emissionRate;
        target->lifeTimeMin = lifeTimeMin;
        target->lifeTimeMax = lifeTimeMax;
        target->loop = loop;
        target->material = material;
        // A material name that could not be loaded stays with the copy for its next save.
        target->missingMaterialName = material ? std::string() : missingMaterialName;
        target->maxParticles = maxParticles;
        target->origin = origin;
        target->renderType = renderType;
        target->shape = shape;
        target->simulationSpace = simulationSpace;
        // The old particles belong to the previous space, so a playing target restarts. play()
        // reads the duration assigned above, and as it spawns nothing, the settings assigned below
        // still apply from the first burst.
        if (target->playing)
            target->play();
        target->startDirection = startDirection;
        target->startSizeMin = startSizeMin;
        target->startSizeMax = startSizeMax;
        target->startSpeed = startSpeed;
        target->timeScale = timeScale;
        target->radius = radius;
        target->size = size;
        target->animated = animated;
        target->animationGridSize = animationGridSize;
        target->animationTimeMode = animationTimeMode;
        target->animationFps = animationFps;
    }

    // The emitter owns the modifier; the returned pointer stays valid as the vector grows, until
    // the modifier is removed or the emitter is destroyed. Particles already alive get no
    // onParticleSpawn() call from here.
    template <typename M>
    M* ParticleEmitter::appendModifier()
    {
        auto modifier = std::make_unique<M>(this);
        M* raw = modifier.get();
        modifiers.push_back(std::move(modifier));
        return raw;
    }

    ParticleGravityModifier* ParticleEmitter::addGravityModifier() { return appendModifier<ParticleGravityModifier>(); }
    ParticleColorModifier* ParticleEmitter::addColorModifier() { return appendModifier<ParticleColorModifier>(); }
    ParticleSizeModifier* ParticleEmitter::addSizeModifier() { return appendModifier<ParticleSizeModifier>(); }
    ParticleDirectionModifier* ParticleEmitter::addDirectionModifier()
    {
        return appendModifier<ParticleDirectionModifier>();
    }
    ParticleRotationModifier* ParticleEmitter::addRotationModifier()
    {
        return appendModifier<ParticleRotationModifier>();
    }
    ParticleSpeedModifier* ParticleEmitter::addSpeedModifier() { return appendModifier<ParticleSpeedModifier>(); }

    ParticleModifier* ParticleEmitter::addModifier(ParticleModifierKind kind)
    {
        switch (kind)
        {
        case ParticleModifierKind::Gravity: return addGravityModifier();
        case ParticleModifierKind::Color: return addColorModifier();
        case ParticleModifierKind::Size: return addSizeModifier();
        case ParticleModifierKind::Direction: return addDirectionModifier();
        case ParticleModifierKind::Rotation: return addRotationModifier();
        case ParticleModifierKind::Speed: return addSpeedModifier();
        case ParticleModifierKind::Unknown: break;
        }
        return nullptr;
    }

    void ParticleEmitter::cloneModifierTo(int index, ParticleEmitter* target)
    {
        // The cast turns -1 into a huge value, so one comparison catches both ends. Builds without
        // asserts rely on the check that follows.
        assert(std::size_t(index) < modifiers.size() && "Out of bounds");
        if (!target || index < 0 || std::size_t(index) >= modifiers.size())
            return;
        // Through its record: the same kind with every setting, no timer.
        SParticleEmitter record;
        modifierToRecord(*modifiers[std::size_t(index)], record);
        modifiersFromRecord(record, *target);
    }

    void ParticleEmitter::removeModifier(int index)
    {
        if (index < 0 || std::size_t(index) >= modifiers.size())
            return;
        // Particle state is keyed by modifier address. Left behind, it could be picked up by a
        // later modifier allocated at the same address.
        const ParticleModifier* gone = modifiers[std::size_t(index)].get();
        for (Particle& particle : particles)
        {
            particle.modifierFlags.erase(gone);
            particle.modifierVectors.erase(gone);
        }
        modifiers.erase(modifiers.begin() + index);
    }

    // ---------------------------------------------------------------- system

    ParticleSystem::ParticleSystem() { initManagedObject("ParticleSystem"); }

    ParticleSystem::~ParticleSystem() { emitters.clear(); }

    void ParticleSystem::onAttach()
    {
        attached = true;
        for (const auto& emitter : emitters)
            Renderer::addRenderable(emitter.get());
    }

    void ParticleSystem::onDetach()
    {
        attached = false;
        for (const auto& emitter : emitters)
            Renderer::removeRenderable(emitter.get());
    }

    void ParticleSystem::onSceneLoaded()
    {
        if (playAtStart)
            play();
    }

    void ParticleSystem::onUpdate(float deltaTime)
    {
        // The factors multiply: a frame of 0.02, an emitter scale of 0.5 and a global scale of 2
        // give a step of 0.02. If either scale is 0, update() returns early and the emitter is
        // paused.
        for (const auto& emitter : emitters)
            emitter->update(deltaTime * emitter->timeScale * Time::timeScale);
    }

    // The copy is allocated with new and handed to the caller. Modifiers travel separately because
    // copySettingsTo() leaves them out.
    Component* ParticleSystem::onClone()
    {
        auto* copy = new ParticleSystem();
        copy->enabled = enabled;
        copy->castShadows = castShadows;
        copy->playAtStart = playAtStart;
        bool anyPlaying = false;
        for (const auto& source : emitters)
        {
            ParticleEmitter* emitter = copy->addEmitter();
            source->copySettingsTo(emitter);
            for (int i = 0; i < source->getModifierCount(); ++i)
                source->cloneModifierTo(i, emitter);
            anyPlaying = anyPlaying || source->isPlaying();
        }
        // Playback starts after the emitters are complete and from time zero, without copying live
        // particles. One playing source is enough to start all the copy's emitters that have a
        // positive duration.
        if (anyPlaying)
            copy->play();
        return copy;
    }

    bool ParticleSystem::isCompatible(Component* other) const
    {
        auto* system = dynamic_cast<ParticleSystem*>(other);
        return system && system->emitters.size() == emitters.size();
    }

    ParticleEmitter* ParticleSystem::getEmitter(int index) const
    {
        assert(std::size_t(index) < emitters.size() && "Out of bounds");
        if (index < 0 || std::size_t(index) >= emitters.size())
            return nullptr;
        return emitters[std::size_t(index)].get();
    }

    ParticleEmitter* ParticleSystem::addEmitter()
    {
        emitters.push_back(std::make_unique<ParticleEmitter>(this));
        return emitters.back().get();
    }

    ParticleEmitter* ParticleSystem::insertEmitter(int index)
    {
        // Clamped at both ends: with 4 emitters, -3 inserts at 0 and 9 inserts at 4. Pointers to
        // existing emitters stay valid, since only their owning unique_ptrs shift.
        const std::size_t at = std::min(std::size_t(std::max(index, 0)), emitters.size());
        const auto it = emitters.insert(emitters.begin() + std::ptrdiff_t(at), std::make_unique<ParticleEmitter>(this));
        return it->get();
    }

    void ParticleSystem::removeEmitter(int index)
    {
        if (index < 0 || std::size_t(index) >= emitters.size())
            return;
        // The emitter's destructor frees its bodies and takes it off the renderer's list. Pointers
        // held elsewhere now dangle, which ParticleEmitter::isLive() can detect.
        emitters.erase(emitters.begin() + index);
    }

    void ParticleSystem::play()
    {
        for (const auto& emitter : emitters)
            emitter->play();
    }
}
