#pragma once

namespace GX
{
    class ParticleEmitter;
    class ParticleModifier;
    class ParticleSystem;
    class SParticleEmitter;
    class SParticleSystem;
    struct ComponentLoadContext;

    // Appends the modifier's record (start time and settings, not the timer)
    // to the emitter record's list of its kind; an unknown kind adds nothing.
    void modifierToRecord(const ParticleModifier& modifier, SParticleEmitter& record);
    // Appends to the emitter a modifier per record, the lists in the order
    // gravity, colour, size, direction, rotation, speed.
    void modifiersFromRecord(const SParticleEmitter& record, ParticleEmitter& emitter);

    // The emitter's record: its settings (physics included), its material's name (or the name it could not
    // load) and its modifiers, sorted into the lists of their kinds.
    void emitterToRecord(const ParticleEmitter& emitter, SParticleEmitter& record);
    // Applies a record to an emitter: its material (by asset name from the context's folders), the settings
    // (the simulation space as setSimulationSpace applies it) and its modifiers, appended grouped by kind.
    void emitterFromRecord(const SParticleEmitter& record, ParticleEmitter& emitter, const ComponentLoadContext& context);

    // The system's record: its flags and one emitter record per emitter, each
    // emitter's modifiers sorted into the lists of their kinds.
    void particleSystemToRecord(ParticleSystem& system, SParticleSystem& record);
    // Applies a record to a new system: emitters, their materials (by asset
    // name from the context's folders) and their modifiers, grouped by kind.
    void particleSystemFromRecord(const SParticleSystem& record, ParticleSystem& system,
                                  const ComponentLoadContext& context);

    // Registers (or registers again) the scene-file kind "ParticleSystem".
    void registerParticleKinds();
}
