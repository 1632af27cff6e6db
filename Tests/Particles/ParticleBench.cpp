// One step and one quad build of 100 000 live particles with gravity, colour
// and size modifiers and no physics; nanoseconds per particle are reported.
// A run with fewer live particles (or quads) than that is an error.

#include <benchmark/benchmark.h>

#include <string>

#include "Core/Engine.h"
#include "Core/GameObject.h"
#include "Core/Random.h"
#include "Core/Time.h"
#include "Particles/ParticleSystem.h"

namespace
{
    // Serves as emission count, capacity, expected live count and divisor of the reported cost, so
    // these cannot drift apart.
    constexpr std::uint32_t liveParticles = 100000;

    // A system whose one emitter holds liveParticles particles that outlive the run.
    struct Effect
    {
        Effect()
        {
            GX::Engine::getSingleton()->isRuntime = true;
            GX::Time::deltaTime = 1.0f / 60.0f;
            // The same seed gives both benchmarks the same random draws.
            GX::Random::seed(1);
            object = GX::Engine::getSingleton()->createGameObject();
            system = new GX::ParticleSystem();
            object->addComponent(system);
            emitter = system->addEmitter();
            // Capacity and burst are equal and the rate is zero, so one step fills the emitter and
            // later steps add nothing.
            emitter->maxParticles = liveParticles;
            emitter->emissionCount = liveParticles;
            emitter->emissionRate = 0.0f;
            // The shortest life left after the spread below is 0.02 * 1,000,000 = 20,000 seconds,
            // or 1.2 million steps, so no particle runs out within that many iterations.
            emitter->lifeTimeMin = 1.0e6f;
            emitter->lifeTimeMax = 2.0e6f;
            emitter->duration = 1.0e9f;
            emitter->shape = GX::ParticleEmitterShape::Sphere;
            emitter->addGravityModifier();
            emitter->addColorModifier()->colorKeys = {
                {0.0f, glm::vec4(1, 1, 1, 1)}, {0.5f, glm::vec4(1, 0.5f, 0, 1)}, {1.0f, glm::vec4(0, 0, 0, 0)}};
            emitter->addSizeModifier()->sizeKeys = {{0.0f, 0.0f}, {0.6f, 1.0f}, {1.0f, -0.5f}};
            emitter->play();
            // Must run before the loop, which needs the emitted particles. Particle 0 then keeps
            // 0.02 of its life, particle 50,000 keeps 0.5 and the last just under 0.98, so the
            // lives spent lie on both sides of the middle keys at 0.5 and 0.6.
            emitter->update(1.0f / 60.0f);
            // Ages spread over the whole life, so that every key segment is searched.
            for (std::size_t i = 0; i < emitter->particles.size(); ++i)
                emitter->particles[i].lifeRemaining =
                    emitter->particles[i].lifeTime * (0.02f + 0.96f * float(i) / float(liveParticles));
        }
        // The object lives in the engine singleton, which is cleared here so that the next
        // benchmark starts with its own effect alone.
        ~Effect() { GX::Engine::getSingleton()->clear(); }

        // Whether every particle is live (and, with `quads`, has its quad); an error otherwise.
        bool allLive(benchmark::State& state, bool quads) const
        {
            // With quads, 100,000 particles need 400,000 vertices. On false the caller must return
            // before it sets its counters.
            const std::size_t live = emitter->particles.size();
            if (live == liveParticles && (!quads || emitter->vertices.size() == 4 * live))
                return true;
            state.SkipWithError(("live particles " + std::to_string(live) + ", quad vertices " +
                                 std::to_string(emitter->vertices.size()) + "; expected " +
                                 std::to_string(liveParticles) + " and four each")
                                    .c_str());
            return false;
        }

        GX::GameObject* object = nullptr;
        GX::ParticleSystem* system = nullptr;
        GX::ParticleEmitter* emitter = nullptr;
    };

    void BM_StepLiveParticles(benchmark::State& state)
    {
        Effect effect;
        for (auto _ : state)
        {
            effect.emitter->update(1.0f / 60.0f);
            benchmark::DoNotOptimize(effect.emitter->particles.data());
        }
        if (!effect.allLive(state, false))
            return;
        state.counters["particles"] = double(effect.emitter->particles.size());
        // The rate is particle steps per second, and kInvert turns it into seconds per particle:
        // 100 iterations in 0.5 seconds are 10 million particle steps, or 50 ns each.
        state.counters["s/particle"] = benchmark::Counter(
            double(state.iterations()) * double(liveParticles),
            benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    }
    BENCHMARK(BM_StepLiveParticles)->Unit(benchmark::kMillisecond);

    void BM_BuildQuads(benchmark::State& state)
    {
        Effect effect;
        // One untimed build keeps the first filling of the vertex storage out of the measured
        // loop.
        effect.emitter->buildQuads(nullptr);
        for (auto _ : state)
        {
            effect.emitter->buildQuads(nullptr);
            benchmark::DoNotOptimize(effect.emitter->vertices.data());
        }
        if (!effect.allLive(state, true))
            return;
        state.counters["particles"] = double(effect.emitter->particles.size());
        state.counters["s/particle"] = benchmark::Counter(
            double(state.iterations()) * double(liveParticles),
            benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    }
    BENCHMARK(BM_BuildQuads)->Unit(benchmark::kMillisecond);
}
