// Scene-file conversion of the particle system.

#include "Particles/ParticleKinds.h"

#include "Assets/Material.h"
#include "Core/CreatableComponents.h"
#include "Particles/ParticleSystem.h"
#include "Serialization/ComponentKinds.h"
#include "Serialization/SParticleSystem.h"

namespace GX
{
    // Sorts one modifier into the record's list for its kind. The order between kinds is not
    // stored: colour, gravity, colour is saved as one gravity and two colour entries, and
    // modifiersFromRecord adds the gravity first.
    void modifierToRecord(const ParticleModifier& modifier, SParticleEmitter& record)
    {
        // The kind alone decides the static_cast, so getKind must match the real class of the
        // modifier. A new kind needs a case here and a loop in modifiersFromRecord.
        switch (modifier.getKind())
        {
        case ParticleModifierKind::Gravity:
        {
            const auto& m = static_cast<const ParticleGravityModifier&>(modifier);
            SParticleGravityModifier r;
            r.startTime = m.startTime;
            r.gravity = m.gravity;
            r.damping = m.damping;
            record.gravityModifiers.push_back(r);
            break;
        }
        case ParticleModifierKind::Color:
        {
            const auto& m = static_cast<const ParticleColorModifier&>(modifier);
            SParticleColorModifier r;
            r.startTime = m.startTime;
            // Keys are split into two parallel lists in which equal positions belong together:
            // keys at 0 and 1 give two times and two colours. Both pushes must stay in step.
            for (const ParticleColorKey& key : m.colorKeys)
            {
                r.times.push_back(key.time);
                r.colors.push_back(SColor(key.color));
            }
            record.colorModifiers.push_back(r);
            break;
        }
        case ParticleModifierKind::Size:
        {
            const auto& m = static_cast<const ParticleSizeModifier&>(modifier);
            SParticleSizeModifier r;
            r.startTime = m.startTime;
            for (const ParticleSizeKey& key : m.sizeKeys)
            {
                r.times.push_back(key.time);
                r.sizes.push_back(key.size);
            }
            record.sizeModifiers.push_back(r);
            break;
        }
        case ParticleModifierKind::Direction:
        {
            const auto& m = static_cast<const ParticleDirectionModifier&>(modifier);
            SParticleDirectionModifier r;
            r.startTime = m.startTime;
            // Range and constant direction are both saved whichever type is active, so the values
            // not in use survive a save and load.
            r.directionMin = m.randomDirMin;
            r.directionMax = m.randomDirMax;
            r.direction = m.constantDir;
            r.changeInterval = m.changeInterval;
            // Stored as an integer and turned back by particleModifierTypeFromInt, so renumbering
            // the enum would change the meaning of saved scenes.
            r.directionType = toInt(m.type);
            record.directionModifiers.push_back(r);
            break;
        }
        case ParticleModifierKind::Rotation:
        {
            const auto& m = static_cast<const ParticleRotationModifier&>(modifier);
            SParticleRotationModifier r;
            r.startTime = m.startTime;
            r.rotationMin = m.randomRotMin;
            r.rotationMax = m.randomRotMax;
            r.rotation = m.constantRot;
            // The offset is saved next to the range and the constant, independent of the rotation
            // type.
            r.offsetRotation = m.offsetRot;
            r.changeInterval = m.changeInterval;
            r.rotationType = toInt(m.type);
            record.rotationModifiers.push_back(r);
            break;
        }
        case ParticleModifierKind::Speed:
        {
            const auto& m = static_cast<const ParticleSpeedModifier&>(modifier);
            SParticleSpeedModifier r;
            r.startTime = m.startTime;
            r.speed = m.constantSpeed;
            r.speedMin = m.randomSpeedMin;
            r.speedMax = m.randomSpeedMax;
            r.changeInterval = m.changeInterval;
            r.speedType = toInt(m.type);
            record.speedModifiers.push_back(r);
            break;
        }
        // A modifier of unknown kind has no list in the record, so it is left out of the saved
        // scene without a message.
        case ParticleModifierKind::Unknown:
            break;
        }
    }

    namespace
    {
        // Looks in the assets folder first and then in the built-in one, so a project material
        // wins over a built-in one of the same name. Returns null for an empty name or when
        // neither folder has it.
        Material* loadMaterial(const std::string& name, const ComponentLoadContext& context)
        {
            if (name.empty())
                return nullptr;
            Material* material = Material::load(context.assetsFolder, name);
            if (!material && !context.builtinFolder.empty())
                material = Material::load(context.builtinFolder, name);
            return material;
        }
    }

    // Expects a fresh record: plain fields are overwritten, but modifiers are appended, so filling
    // the same record twice would double them.
    void emitterToRecord(const ParticleEmitter& e, SParticleEmitter& r)
    {
        // A material that could not be loaded still has its name in missingMaterialName. Writing
        // that name back keeps the reference in the scene file, so a save while the material is
        // absent does not lose it.
        if (e.material)
            r.material = e.material->getName();
        else
            r.material = e.missingMaterialName;
        r.simulationSpace = toInt(e.getSimulationSpace());
        r.renderType = toInt(e.renderType);
        r.origin = toInt(e.origin);
        r.shape = toInt(e.shape);
        r.radius = e.radius;
        r.size = e.size;
        r.timeScale = e.timeScale;
        r.emissionRate = e.emissionRate;
        r.emissionCount = e.emissionCount;
        r.duration = e.duration;
        r.maxParticles = e.maxParticles;
        r.startSizeMin = e.startSizeMin;
        r.startSizeMax = e.startSizeMax;
        r.lifeTimeMin = e.lifeTimeMin;
        r.lifeTimeMax = e.lifeTimeMax;
        r.startSpeed = e.startSpeed;
        r.startDirection = e.startDirection;
        r.loop = e.loop;
        r.enablePhysics = e.enablePhysics;
        r.bounciness = e.bounciness;
        r.friction = e.friction;
        // Done for each modifier in the emitter's order, which is kept within each kind.
        for (const auto& modifier : e.modifiers)
            modifierToRecord(*modifier, r);
        r.animated = e.animated;
        r.gridSize = e.animationGridSize;
        r.timeMode = toInt(e.animationTimeMode);
        r.fps = e.animationFps;
    }

    // The counterpart of emitterToRecord. Fields are matched by hand, so a property added to one
    // function must be added to the other, or it falls back to its default after loading.
    void emitterFromRecord(const SParticleEmitter& r, ParticleEmitter& e, const ComponentLoadContext& context)
    {
        e.material = loadMaterial(r.material, context);
        // Remembers the name only when loading failed. If the record names "Smoke" and no folder
        // has it, the material is null and "Smoke" is kept for the next save.
        e.missingMaterialName = e.material ? std::string() : r.material;
        // The record holds enums as plain integers, so each one goes through its own conversion
        // function instead of a cast.
        e.setSimulationSpace(particleSimulationSpaceFromInt(r.simulationSpace));
        e.renderType = particleRenderTypeFromInt(r.renderType);
        e.origin = particleOriginFromInt(r.origin);
        e.shape = particleEmitterShapeFromInt(r.shape);
        e.radius = r.radius;
        e.size = r.size.getValue();
        e.timeScale = r.timeScale;
        e.emissionRate = r.emissionRate;
        // Set through a method rather than as a field, like the simulation space and the maximum
        // particle count, so that work done in the setter is not bypassed.
        e.setEmissionCount(r.emissionCount);
        e.duration = r.duration;
        e.setMaxParticles(r.maxParticles);
        e.startSizeMin = r.startSizeMin;
        e.startSizeMax = r.startSizeMax;
        e.lifeTimeMin = r.lifeTimeMin;
        e.lifeTimeMax = r.lifeTimeMax;
        e.startSpeed = r.startSpeed;
        e.startDirection = r.startDirection.getValue();
        e.loop = r.loop;
        e.enablePhysics = r.enablePhysics;
        e.bounciness = r.bounciness;
        e.friction = r.friction;
        e.animated = r.animated;
        e.animationGridSize = r.gridSize.getValue();
        e.animationTimeMode = particleAnimationTimeModeFromInt(r.timeMode);
        e.animationFps = r.fps;

        modifiersFromRecord(r, e);
    }

    // Adds to the emitter's modifiers and removes none, so calling it again on the same emitter
    // would repeat them. The kinds are added in a fixed order: gravity, colour, size, direction,
    // rotation, speed.
    void modifiersFromRecord(const SParticleEmitter& r, ParticleEmitter& e)
    {
        for (const SParticleGravityModifier& m : r.gravityModifiers)
        {
            // The emitter creates the modifier and returns it to be filled in place; the same
            // pattern repeats for every kind below.
            ParticleGravityModifier* g = e.addGravityModifier();
            g->startTime = m.startTime;
            g->gravity = m.gravity.getValue();
            g->damping = m.damping;
        }
        for (const SParticleColorModifier& m : r.colorModifiers)
        {
            ParticleColorModifier* c = e.addColorModifier();
            c->startTime = m.startTime;
            // Unpaired times or colours are dropped.
            for (std::size_t i = 0; i < m.times.size() && i < m.colors.size(); ++i)
                c->colorKeys.push_back({m.times[i], m.colors[i].getValue()});
        }
        for (const SParticleSizeModifier& m : r.sizeModifiers)
        {
            ParticleSizeModifier* s = e.addSizeModifier();
            s->startTime = m.startTime;
            // Stops at the shorter list: three times with two sizes give two keys, and the third
            // time is ignored.
            for (std::size_t i = 0; i < m.times.size() && i < m.sizes.size(); ++i)
                s->sizeKeys.push_back({m.times[i], m.sizes[i]});
        }
        for (const SParticleDirectionModifier& m : r.directionModifiers)
        {
            ParticleDirectionModifier* d = e.addDirectionModifier();
            d->startTime = m.startTime;
            d->randomDirMin = m.directionMin.getValue();
            d->randomDirMax = m.directionMax.getValue();
            d->constantDir = m.direction.getValue();
            d->changeInterval = m.changeInterval;
            // Selected after both the range and the constant have been restored, so either choice
            // finds its values in place.
            d->type = particleModifierTypeFromInt(m.directionType);
        }
        for (const SParticleRotationModifier& m : r.rotationModifiers)
        {
            ParticleRotationModifier* o = e.addRotationModifier();
            o->startTime = m.startTime;
            o->randomRotMin = m.rotationMin.getValue();
            o->randomRotMax = m.rotationMax.getValue();
            o->constantRot = m.rotation.getValue();
            o->offsetRot = m.offsetRotation.getValue();
            o->changeInterval = m.changeInterval;
            o->type = particleModifierTypeFromInt(m.rotationType);
        }
        for (const SParticleSpeedModifier& m : r.speedModifiers)
        {
            ParticleSpeedModifier* s = e.addSpeedModifier();
            s->startTime = m.startTime;
            s->constantSpeed = m.speed;
            s->randomSpeedMin = m.speedMin;
            s->randomSpeedMax = m.speedMax;
            s->changeInterval = m.changeInterval;
            s->type = particleModifierTypeFromInt(m.speedType);
        }
    }

    // Writes the emitters by ascending index, and loading adds them in that same sequence. The
    // record should start without emitters, as they are appended.
    void particleSystemToRecord(ParticleSystem& system, SParticleSystem& record)
    {
        record.castShadows = system.getCastShadows();
        record.playAtStart = system.getPlayAtStart();
        for (int i = 0; i < system.getEmitterCount(); ++i)
        {
            // A new record for each emitter, because emitterToRecord appends modifiers and a
            // reused one would carry over those of the emitter before.
            SParticleEmitter emitter;
            emitterToRecord(*system.getEmitter(i), emitter);
            // Moved, as the record holds several lists that are not needed here any more.
            record.emitters.push_back(std::move(emitter));
        }
    }

    void particleSystemFromRecord(const SParticleSystem& record, ParticleSystem& system,
                                  const ComponentLoadContext& context)
    {
        system.setCastShadows(record.castShadows);
        system.setPlayAtStart(record.playAtStart);
        // Each record gets an emitter newly added to the system. Existing emitters are not
        // cleared, so the system should start without any.
        for (const SParticleEmitter& emitter : record.emitters)
            emitterFromRecord(emitter, *system.addEmitter(), context);
    }

    // To be called once at start-up, since each call adds both the scene kind and the creatable
    // entry.
    void registerParticleKinds()
    {
        ComponentKind kind = ComponentKinds::define<ParticleSystem, SParticleSystem>(
            "ParticleSystem", ComponentKinds::ParticleSystemOrder, &SGameObject::particleSystems,
            particleSystemToRecord,
            [](const SParticleSystem& record, ParticleSystem& system, const ComponentLoadContext& context) {
                // The load callback has to return a function, while particleSystemFromRecord
                // returns nothing, hence this wrapper. The empty function means that no work is
                // left for later; the save function fits as it is.
                particleSystemFromRecord(record, system, context);
                return std::function<void()>();
            });
        // Assigned before the kind is moved into the registry on the next line.
        kind.clone = ComponentKinds::cloneByOnClone<ParticleSystem>();
        ComponentKinds::add(std::move(kind));

        // The flag true allows a script to add one particle system per object; several effects on
        // one object go in as emitters of that system.
        CreatableComponents::add({"ParticleSystem", true, [] { return new ParticleSystem(); }});
    }
}
