#pragma once

namespace GX
{
    class ParticleSystem;
    class SParticleSystem;
    struct ComponentLoadContext;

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
