// Emission, playback, spawning shapes and the step of an emitter.

#include <cmath>
#include <memory>

#include "Assets/Material.h"
#include "Core/Debug.h"
#include "ParticleTestSupport.h"

using particletest::ParticleTest;
using particletest::RandomValues;
using particletest::step;

namespace
{
    // Rejects NaN as well as both infinities, since std::isfinite is false for all three; one bad
    // component is enough to fail the vector.
    bool finite(const glm::vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
}

// The emission interval and burst size are left as emitter() supplies them, so the expected list
// pins both: two particles on steps 3, 6 and 9, nothing in between.
TEST_F(ParticleTest, BurstsComeOnEveryThirdStepAtSixtyFramesPerSecond)
{
    GX::ParticleEmitter* e = emitter();
    // Ten seconds of life against nine steps (0.15 s) means no particle dies, so the counts are
    // pure emission.
    e->lifeTimeMin = e->lifeTimeMax = 10.0f;
    e->duration = 100.0f;
    e->play();
    std::vector<std::size_t> counts;
    for (int i = 0; i < 9; ++i)
    {
        steps(1);
        counts.push_back(e->particles.size());
    }
    EXPECT_EQ(counts, (std::vector<std::size_t>{0, 0, 2, 2, 2, 4, 4, 4, 6}));
}

// Covers a limit that bursts hit exactly and limits that cut a burst short. With 5 and 3, the
// first burst adds three and the second only the two that still fit; with 101 and 2, fifty bursts
// reach 100 and the next adds one.
TEST_F(ParticleTest, CountNeverPassesMaxParticles)
{
    struct Case
    {
        std::uint32_t maxParticles;
        std::uint32_t emissionCount;
    };
    for (const Case& c : {Case{100, 2}, Case{101, 2}, Case{5, 3}})
    {
        GX::ParticleEmitter* e = emitter();
        e->lifeTimeMin = e->lifeTimeMax = 100.0f;
        e->duration = 100.0f;
        // emissionRate is the time between bursts, not bursts per second, so a smaller value emits
        // more often.
        e->emissionRate = 0.0f;  // a burst every step
        e->maxParticles = c.maxParticles;
        e->emissionCount = c.emissionCount;
        e->play();
        std::size_t highest = 0;
        // The slowest case, 101 by twos, needs 51 bursts, so 80 steps fill each case and then keep
        // pressing against the limit. That lasts about 1.3 s, far below the 100 s lifetime, so
        // deaths cannot free any slots.
        for (int i = 0; i < 80; ++i)
        {
            steps(1);
            highest = std::max(highest, e->particles.size());
            ASSERT_LE(e->particles.size(), c.maxParticles) << "step " << i;
        }
        // The limit has to be reached as well as respected; an emitter that dropped a whole burst
        // when it did not fit would stop at 100 of 101, or 3 of 5.
        EXPECT_EQ(highest, c.maxParticles);
    }
}

// The limit is enforced in two places: the setters clamp what they store, and spawning stops at
// the limit even when the public fields hold larger values.
TEST_F(ParticleTest, HugeCountsSpawnNoMoreThanTheLimit)
{
    std::vector<std::string> warnings;
    // The listener is global and holds a reference to the local vector, so it must be cleared
    // before this test returns. The checks are EXPECTs, which carry on after a failure, so the
    // clearing at the end is still reached.
    GX::Debug::warningListener = [&warnings](std::string m) { warnings.push_back(m); };
    const std::uint32_t limit = GX::ParticleEmitter::particleLimit;
    GX::ParticleEmitter* e = emitter();
    e->lifeTimeMin = e->lifeTimeMax = 100.0f;
    e->duration = 100.0f;
    e->emissionRate = 0.0f;
    // Through the setters: clamped, and the first clamp alone is logged.
    e->setEmissionCount(4294967295u);
    e->setMaxParticles(4000000000u);
    e->setEmissionCount(limit + 5);
    EXPECT_EQ(e->emissionCount, limit);
    EXPECT_EQ(e->maxParticles, limit);
    EXPECT_EQ(warnings.size(), 1u);
    // A value below the limit is stored unchanged, so clamping once does not pin the field.
    e->setEmissionCount(40);
    EXPECT_EQ(e->emissionCount, 40u);
    // Written directly, as the editor may: a burst still stops at the limit.
    e->emissionCount = 4294967295u;
    e->maxParticles = 4294967295u;
    e->play();
    steps(1);
    EXPECT_EQ(e->particles.size(), std::size_t(limit));
    // The second step finds the emitter full and must add nothing, although emissionCount still
    // asks for billions.
    steps(1);
    EXPECT_EQ(e->particles.size(), std::size_t(limit));
    GX::Debug::clearListeners();
}

// play() itself refuses such a duration, so isPlaying() is false before any step runs. The ten
// steps that follow would contain several bursts if emission ignored that.
TEST_F(ParticleTest, DurationOfZeroOrLessNeverStarts)
{
    for (float duration : {0.0f, -1.0f})
    {
        GX::ParticleEmitter* e = emitter();
        e->duration = duration;
        e->play();
        EXPECT_FALSE(e->isPlaying());
        steps(10);
        EXPECT_TRUE(e->particles.empty());
    }
}

// Whether anything plays is asked of the emitters alive: the second of two playing makes it true, its stop or
// the deletion of its object while it plays make it false again.
TEST_F(ParticleTest, AnyPlayingFollowsTheEmittersThatExist)
{
    emitter();
    // The first emitter never plays, so the result has to come from looking beyond the first one
    // in the list.
    GX::ParticleEmitter* second = system->addEmitter();
    EXPECT_FALSE(GX::ParticleEmitter::anyPlaying());
    second->play();
    EXPECT_TRUE(GX::ParticleEmitter::anyPlaying());
    second->stop();
    EXPECT_FALSE(GX::ParticleEmitter::anyPlaying());
    second->play();
    delete object;
    // object belongs to the fixture, so it is nulled here to leave no pointer to the deleted
    // object behind. second is dangling from the delete on and must not be used either.
    object = nullptr;
    EXPECT_FALSE(GX::ParticleEmitter::anyPlaying());
}

// Stopping at the end of the duration clears the particles at once instead of letting them live
// out their 10 s, and it resets the clock and the bounds.
TEST_F(ParticleTest, NonLoopingEmitterStopsAfterDurationAndDropsItsParticlesInThatStep)
{
    GX::ParticleEmitter* e = emitter();
    e->lifeTimeMin = e->lifeTimeMax = 10.0f;
    e->duration = 0.25f;
    e->loop = false;
    e->play();
    int stepsPlayed = 0;
    // The cap of 100 steps turns an emitter that never stops into a failed check rather than an
    // endless loop.
    while (e->isPlaying() && stepsPlayed < 100)
    {
        // Read before the step, because the step that stops the emitter also empties the list;
        // this shows there was something to drop.
        const bool hadParticles = !e->particles.empty();
        steps(1);
        ++stepsPlayed;
        if (!e->isPlaying())
        {
            EXPECT_TRUE(hadParticles);
            EXPECT_TRUE(e->particles.empty());
        }
    }
    EXPECT_FALSE(e->isPlaying());
    // 15 steps of 1/60 s bring the clock to 0.25 (within float rounding); one more stops it.
    EXPECT_NEAR(stepsPlayed, 16, 1);
    EXPECT_EQ(e->getPlaybackTime(), 0.0f);
    EXPECT_TRUE(e->bounds.isInfinite());
}

TEST_F(ParticleTest, LoopingEmitterRestartsItsClockAndKeepsParticles)
{
    GX::ParticleEmitter* e = emitter();
    e->lifeTimeMin = e->lifeTimeMax = 10.0f;
    e->duration = 0.1f;
    e->play();
    steps(20);
    EXPECT_TRUE(e->isPlaying());
    EXPECT_LT(e->getPlaybackTime(), 0.11f);
    EXPECT_FALSE(e->particles.empty());
}

TEST_F(ParticleTest, DeadParticlesAreErasedKeepingTheOrderOfTheRest)
{
    GX::ParticleEmitter* e = emitter();
    e->emissionRate = 0.0f;
    e->emissionCount = 3;
    e->duration = 100.0f;
    e->play();
    {
        // A life draw then a size draw per particle: long, short (dies in its first step), long.
        RandomValues values({32767, 0, 0, 0, 32767, 0});
        e->lifeTimeMin = 0.0f;
        e->lifeTimeMax = 1.0f;
        steps(1);
    }
    // One step is one burst of three here, because the interval is zero; the middle particle, with
    // a lifetime of 0, is already gone when the step returns.
    ASSERT_EQ(e->particles.size(), 2u);
    EXPECT_FLOAT_EQ(e->particles[0].lifeTime, 1.0f);
    EXPECT_FLOAT_EQ(e->particles[1].lifeTime, 1.0f);
}

// Positions are stored in the simulation space: a world particle holds the emitter's place (1, 2,
// 3), a local one its offset from the emitter, which is zero.
TEST_F(ParticleTest, CircleOfRadiusZeroSpawnsOnTheEmitter)
{
    for (GX::ParticleSimulationSpace space : {GX::ParticleSimulationSpace::Local, GX::ParticleSimulationSpace::World})
    {
        GX::ParticleEmitter* e = emitter(glm::vec3(1, 2, 3));
        e->shape = GX::ParticleEmitterShape::Circle;
        e->radius = 0.0f;
        e->startSpeed = 0.0f;
        // Set before play(), since changing the space of a playing emitter restarts it.
        e->setSimulationSpace(space);
        e->play();
        // The first burst comes on the third step, which gives the two particles expected below.
        steps(3);
        ASSERT_EQ(e->particles.size(), 2u);
        const glm::vec3 expected = space == GX::ParticleSimulationSpace::World ? glm::vec3(1, 2, 3) : glm::vec3(0);
        // Exact comparison works because neither the zero radius nor the zero speed adds anything
        // to the position.
        for (const GX::Particle& p : e->particles)
            EXPECT_EQ(p.position, expected);
    }
}

// The disc lies in the XZ plane, so y stays exactly 0 and the distance from the centre is taken
// from x and z.
TEST_F(ParticleTest, CircleSpawnsInsideTheDiscNotOnlyOnItsRim)
{
    GX::ParticleEmitter* e = emitter();
    e->shape = GX::ParticleEmitterShape::Circle;
    e->radius = 2.0f;
    e->startSpeed = 0.0f;
    e->emissionRate = 0.0f;
    e->emissionCount = 50;
    e->maxParticles = 50;
    e->lifeTimeMin = e->lifeTimeMax = 10.0f;
    e->play();
    steps(1);
    ASSERT_EQ(e->particles.size(), 50u);
    int inside = 0;
    for (const GX::Particle& p : e->particles)
    {
        EXPECT_EQ(p.position.y, 0.0f);
        const float r = std::hypot(p.position.x, p.position.z);
        EXPECT_LE(r, 2.0f + 1e-5f);
        // Spawning on the rim alone would put each particle at r = 2 and leave this count at zero.
        // Requiring more than 10 of 50 is loose on purpose, as the draws are not scripted here.
        if (r < 1.9f)
            ++inside;
    }
    EXPECT_GT(inside, 10);
}

// radius is the exact distance from the centre for a sphere, while size gives half extents for a
// box: (1, 2, 3) spans -1 to 1, -2 to 2 and -3 to 3. Both emitters belong to one system, so a
// single step spawns for both.
TEST_F(ParticleTest, SphereSpawnsOnItsSurfaceAndBoxWithinItsHalfExtents)
{
    GX::ParticleEmitter* sphere = emitter();
    sphere->shape = GX::ParticleEmitterShape::Sphere;
    sphere->radius = 3.0f;
    sphere->startSpeed = 0.0f;
    sphere->emissionRate = 0.0f;
    sphere->emissionCount = 20;
    sphere->lifeTimeMin = sphere->lifeTimeMax = 10.0f;
    sphere->play();
    GX::ParticleEmitter* box = system->addEmitter();
    box->shape = GX::ParticleEmitterShape::Box;
    box->size = glm::vec3(1, 2, 3);
    box->startSpeed = 0.0f;
    box->emissionRate = 0.0f;
    box->emissionCount = 20;
    box->lifeTimeMin = box->lifeTimeMax = 10.0f;
    box->play();
    steps(1);
    for (const GX::Particle& p : sphere->particles)
        EXPECT_NEAR(glm::length(p.position), 3.0f, 1e-4f);
    for (const GX::Particle& p : box->particles)
    {
        EXPECT_LE(std::abs(p.position.x), 1.0f);
        EXPECT_LE(std::abs(p.position.y), 2.0f);
        EXPECT_LE(std::abs(p.position.z), 3.0f);
    }
}

// The largest component of (1, 3, 2) is 3. A draw of 32767 picks startSizeMax, so the size is 1 ×
// 3 = 3, and the speed is 2 × 3 = 6.
TEST_F(ParticleTest, WorldScaleScalesStartSizeAndSpeedByItsLargestComponent)
{
    GX::ParticleEmitter* e = emitter();
    object->getTransform()->setScale(glm::vec3(1, 3, 2));
    e->setSimulationSpace(GX::ParticleSimulationSpace::World);
    e->startSizeMin = 0.5f;
    e->startSizeMax = 1.0f;
    e->startSpeed = 2.0f;
    e->play();
    RandomValues top({32767});
    steps(3);
    ASSERT_FALSE(e->particles.empty());
    for (const GX::Particle& p : e->particles)
    {
        EXPECT_FLOAT_EQ(p.startSize, 3.0f);
        EXPECT_FLOAT_EQ(p.speed, 6.0f);
    }
}

// A turn of 90 degrees about z takes (0, -1, 0) to (1, 0, 0). The spawn position is the owner's
// world position, and it is kept apart from the moving position.
TEST_F(ParticleTest, WorldSpaceTurnsTheStartDirectionByTheOwnersRotation)
{
    GX::ParticleEmitter* e = emitter(glm::vec3(5, 0, 0));
    object->getTransform()->setRotation(glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 0, 1)));
    e->setSimulationSpace(GX::ParticleSimulationSpace::World);
    e->startDirection = glm::vec3(0, -1, 0);
    e->play();
    steps(3);
    ASSERT_FALSE(e->particles.empty());
    const GX::Particle& p = e->particles[0];
    EXPECT_NEAR(p.direction.x, 1.0f, 1e-5f);
    EXPECT_NEAR(p.direction.y, 0.0f, 1e-5f);
    EXPECT_EQ(p.spawnPosition, glm::vec3(5, 0, 0));
}

// Normalising a zero vector divides by zero and yields NaN, which would then spread into the
// position. A particle without a direction must simply stay where it spawned.
TEST_F(ParticleTest, ZeroDirectionNeverMakesANaNPosition)
{
    GX::ParticleEmitter* e = emitter();
    e->startDirection = glm::vec3(0.0f);
    e->lifeTimeMin = e->lifeTimeMax = 10.0f;
    e->play();
    steps(30);
    ASSERT_FALSE(e->particles.empty());
    for (const GX::Particle& p : e->particles)
    {
        EXPECT_TRUE(finite(p.position));
        EXPECT_EQ(p.position, glm::vec3(0.0f));
    }
}

TEST_F(ParticleTest, ParticlesMoveAlongTheirDirectionAtTheirSpeed)
{
    GX::ParticleEmitter* e = emitter();
    e->startDirection = glm::vec3(0, 0, 4);  // not unit length: only its direction counts
    e->startSpeed = 3.0f;
    e->lifeTimeMin = e->lifeTimeMax = 10.0f;
    e->play();
    steps(3);
    // Two particles mean that one burst has happened, and the next step brings no other, so index
    // 0 is the same particle before and after it.
    ASSERT_EQ(e->particles.size(), 2u);
    const glm::vec3 before = e->particles[0].position;
    steps(1);
    // At speed 3 one step covers 3/60 = 0.05; using the direction without normalising it would
    // cover four times that.
    EXPECT_NEAR(e->particles[0].position.z - before.z, 3.0f * step, 1e-6f);
}

// The step is delta × emitter scale × global scale: 0.25 × 0.5 × 2 = 0.25. Leaving out just one of
// the scales would give 0.5 or 0.125.
TEST_F(ParticleTest, StepScalesByTheEmitterAndTheGlobalTimeScale)
{
    GX::ParticleEmitter* e = emitter();
    e->timeScale = 0.5f;
    GX::Time::timeScale = 2.0f;
    e->duration = 100.0f;
    e->play();
    // Called directly rather than through steps(), so that the test chooses the delta itself.
    system->onUpdate(0.25f);
    EXPECT_FLOAT_EQ(e->emissionTimer, 0.25f);
    EXPECT_FLOAT_EQ(e->getPlaybackTime(), 0.25f);
}

TEST_F(ParticleTest, LifetimeSheetFrameRunsFromZeroToTheFrameCount)
{
    GX::ParticleEmitter* e = emitter();
    e->animated = true;
    e->animationGridSize = glm::vec2(4, 2);
    e->lifeTimeMin = e->lifeTimeMax = 1.0f;
    e->duration = 100.0f;
    e->play();
    steps(3);
    ASSERT_FALSE(e->particles.empty());
    // The frame is set before ageing: at spawn age 0 it reads 0.
    EXPECT_NEAR(e->particles[0].animationFrame, 0.0f, 1e-5f);
    // The particle was already stepped once when it spawned, so its age is now 31/60 s. Its frame
    // was set one step earlier, at 30/60 s, which is 8 × 0.5 = 4.
    steps(30);
    // Taken after the stepping, because the particle list may have moved its elements while it
    // grew.
    const GX::Particle& p = e->particles[0];
    // lifeRemaining has already been reduced for this step, so one step is added back to get the
    // value the frame was computed from.
    EXPECT_NEAR(p.animationFrame, 8.0f * (1.0f - (p.lifeRemaining + step) / p.lifeTime), 1e-3f);
}

TEST_F(ParticleTest, FramesPerSecondSheetFrameWrapsPastTheFrameCount)
{
    GX::ParticleEmitter* e = emitter();
    e->animated = true;
    e->animationGridSize = glm::vec2(2, 2);
    e->animationTimeMode = GX::ParticleAnimationTimeMode::FramesPerSecond;
    e->animationFps = 4;
    // Sheet animation in this mode reads Time::deltaTime and not the delta passed to the update,
    // so bursts keep their usual timing while each step advances 0.25 × 4 = 1 frame.
    GX::Time::deltaTime = 0.25f;  // the global frame time: one frame per step
    e->lifeTimeMin = e->lifeTimeMax = 10.0f;
    e->duration = 100.0f;
    e->play();
    steps(3);
    // Spawned and stepped once: frame 1. A frame above the count (4) becomes 0.
    for (float expected : {2.0f, 3.0f, 4.0f, 0.0f, 1.0f, 2.0f})
    {
        steps(1);
        EXPECT_NEAR(e->particles[0].animationFrame, expected, 1e-4f);
    }
}

// Stored positions have a different meaning in each space, so a change of space drops the live
// particles and starts the clock again, while the emitter goes on playing. Change the space before
// play() if the particles matter.
TEST_F(ParticleTest, SettingTheSpaceRestartsAPlayingEmitter)
{
    GX::ParticleEmitter* e = emitter();
    e->lifeTimeMin = e->lifeTimeMax = 10.0f;
    e->duration = 100.0f;
    e->play();
    steps(6);
    ASSERT_FALSE(e->particles.empty());
    e->setSimulationSpace(GX::ParticleSimulationSpace::World);
    EXPECT_TRUE(e->isPlaying());
    EXPECT_TRUE(e->particles.empty());
    EXPECT_EQ(e->getPlaybackTime(), 0.0f);
}

// Settings, modifiers and the playing state carry over; enablePhysics and friction do not, and the
// copy keeps its own values for them.
TEST_F(ParticleTest, CloneCopiesSettingsAndModifiersButNotPhysics)
{
    GX::ParticleEmitter* e = emitter();
    system->setCastShadows(true);
    system->setPlayAtStart(false);
    e->enablePhysics = true;
    e->friction = 0.1f;
    e->duration = 7.0f;
    e->shape = GX::ParticleEmitterShape::Box;
    e->size = glm::vec3(2, 3, 4);
    e->animated = true;
    e->animationFps = 12;
    e->setSimulationSpace(GX::ParticleSimulationSpace::World);
    auto* speed = e->addSpeedModifier();
    speed->type = GX::ParticleModifierType::RandomTimed;
    speed->randomSpeedMin = 3.0f;
    speed->randomSpeedMax = 4.0f;
    speed->changeInterval = 0.7f;
    speed->startTime = 0.2f;
    // Running state rather than a setting: the copy's timer is expected to be back at 0 below.
    speed->timer = 0.3f;
    e->addGravityModifier()->damping = 0.9f;
    e->play();

    // The caller owns what onClone() returns, hence the unique_ptr.
    std::unique_ptr<GX::Component> copy(system->onClone());
    auto* cloned = dynamic_cast<GX::ParticleSystem*>(copy.get());
    ASSERT_NE(cloned, nullptr);
    EXPECT_TRUE(cloned->getCastShadows());
    EXPECT_FALSE(cloned->getPlayAtStart());
    EXPECT_TRUE(system->isCompatible(cloned));
    ASSERT_EQ(cloned->getEmitterCount(), 1);
    GX::ParticleEmitter* c = cloned->getEmitter(0);
    EXPECT_FALSE(c->enablePhysics);
    // 0.85 is what an emitter has when friction is not set, so the 0.1 of the source was not
    // copied.
    EXPECT_EQ(c->friction, 0.85f);
    EXPECT_EQ(c->duration, 7.0f);
    EXPECT_EQ(c->shape, GX::ParticleEmitterShape::Box);
    EXPECT_EQ(c->size, glm::vec3(2, 3, 4));
    EXPECT_TRUE(c->animated);
    EXPECT_EQ(c->animationFps, 12);
    EXPECT_EQ(c->getSimulationSpace(), GX::ParticleSimulationSpace::World);
    // The source was playing when it was cloned, and the copy plays too although playAtStart is
    // false on both.
    EXPECT_TRUE(c->isPlaying());
    ASSERT_EQ(c->getModifierCount(), 2);
    auto* speedCopy = dynamic_cast<GX::ParticleSpeedModifier*>(c->getModifier(0));
    ASSERT_NE(speedCopy, nullptr);
    EXPECT_EQ(speedCopy->type, GX::ParticleModifierType::RandomTimed);
    EXPECT_EQ(speedCopy->randomSpeedMin, 3.0f);
    EXPECT_EQ(speedCopy->randomSpeedMax, 4.0f);
    EXPECT_EQ(speedCopy->changeInterval, 0.7f);
    EXPECT_EQ(speedCopy->startTime, 0.2f);
    EXPECT_EQ(speedCopy->timer, 0.0f);
    // A modifier points back at its emitter, and the copy's modifier must point at the copied
    // emitter; a plain member copy would leave it pointing at the source.
    EXPECT_EQ(speedCopy->emitter, c);
    auto* gravityCopy = dynamic_cast<GX::ParticleGravityModifier*>(c->getModifier(1));
    ASSERT_NE(gravityCopy, nullptr);
    EXPECT_EQ(gravityCopy->damping, 0.9f);
}

// Nearly every setting gets a value of its own, so a field that is skipped or filled from its
// neighbour shows up as a mismatch.
TEST_F(ParticleTest, ACloneCarriesEveryCopiedSettingAtItsOwnValue)
{
    GX::ParticleEmitter* e = emitter();
    std::unique_ptr<GX::Material> owned(GX::Material::create("memory/", "CloneTest.material"));
    GX::Material* material = owned.get();
    e->duration = 7.5f;
    e->emissionCount = 13;
    e->emissionRate = 0.125f;
    e->lifeTimeMin = 2.25f;
    e->lifeTimeMax = 3.5f;
    e->loop = false;
    e->material = material;
    e->maxParticles = 345;
    e->origin = GX::ParticleOrigin::Bottom;
    e->renderType = GX::ParticleRenderType::ThreeDimensional;
    e->shape = GX::ParticleEmitterShape::Sphere;
    e->setSimulationSpace(GX::ParticleSimulationSpace::World);
    e->startDirection = glm::vec3(0.25f, 0.5f, -0.75f);
    e->startSizeMin = 0.3f;
    e->startSizeMax = 1.7f;
    e->startSpeed = 6.5f;
    e->timeScale = 0.4f;
    e->radius = 2.75f;
    e->size = glm::vec3(1.5f, 2.5f, 3.5f);
    e->animated = true;
    e->animationGridSize = glm::vec2(4.0f, 3.0f);
    e->animationTimeMode = GX::ParticleAnimationTimeMode::Speed;
    e->animationFps = 17;
    std::unique_ptr<GX::Component> copy(system->onClone());
    GX::ParticleEmitter* c = static_cast<GX::ParticleSystem*>(copy.get())->getEmitter(0);
    EXPECT_EQ(c->duration, 7.5f);
    EXPECT_EQ(c->emissionCount, 13u);
    EXPECT_EQ(c->emissionRate, 0.125f);
    EXPECT_EQ(c->lifeTimeMin, 2.25f);
    EXPECT_EQ(c->lifeTimeMax, 3.5f);
    EXPECT_FALSE(c->loop);
    // The material is shared, not duplicated: both emitters hold the same pointer, and owned alone
    // frees it.
    EXPECT_EQ(c->material, material);
    EXPECT_EQ(c->maxParticles, 345u);
    EXPECT_EQ(c->origin, GX::ParticleOrigin::Bottom);
    EXPECT_EQ(c->renderType, GX::ParticleRenderType::ThreeDimensional);
    EXPECT_EQ(c->shape, GX::ParticleEmitterShape::Sphere);
    EXPECT_EQ(c->getSimulationSpace(), GX::ParticleSimulationSpace::World);
    EXPECT_EQ(c->startDirection, glm::vec3(0.25f, 0.5f, -0.75f));
    EXPECT_EQ(c->startSizeMin, 0.3f);
    EXPECT_EQ(c->startSizeMax, 1.7f);
    EXPECT_EQ(c->startSpeed, 6.5f);
    EXPECT_EQ(c->timeScale, 0.4f);
    EXPECT_EQ(c->radius, 2.75f);
    EXPECT_EQ(c->size, glm::vec3(1.5f, 2.5f, 3.5f));
    EXPECT_TRUE(c->animated);
    EXPECT_EQ(c->animationGridSize, glm::vec2(4.0f, 3.0f));
    EXPECT_EQ(c->animationTimeMode, GX::ParticleAnimationTimeMode::Speed);
    EXPECT_EQ(c->animationFps, 17);
    // Both users let go of the material before owned frees it at the end of the test. The source
    // emitter belongs to the fixture and outlives this function, so its pointer has to be cleared.
    copy.reset();
    e->material = nullptr;
}

// Compatibility needs the same component type and the same number of emitters: none against one
// fails, one against one passes, and a transform is refused outright.
TEST_F(ParticleTest, SystemsWithDifferentEmitterCountsAreNotCompatible)
{
    emitter();
    GX::ParticleSystem other;
    EXPECT_FALSE(system->isCompatible(&other));
    other.addEmitter();
    EXPECT_TRUE(system->isCompatible(&other));
    EXPECT_FALSE(system->isCompatible(object->getTransform()));
}

// onSceneLoaded() reads the flag at the time of the call, so the same system can stay silent on
// one call and start on the next.
TEST_F(ParticleTest, SceneLoadedPlaysOnlyWithPlayAtStart)
{
    GX::ParticleEmitter* e = emitter();
    system->setPlayAtStart(false);
    system->onSceneLoaded();
    EXPECT_FALSE(e->isPlaying());
    system->setPlayAtStart(true);
    system->onSceneLoaded();
    EXPECT_TRUE(e->isPlaying());
}

// Detaching takes the emitters off the renderer's list without removing them from the system, so
// attaching again lists the same emitter.
TEST_F(ParticleTest, EmittersAreListedWithTheRendererWhileTheSystemIsAttached)
{
    GX::ParticleEmitter* e = emitter();
    EXPECT_TRUE(GX::Renderer::renderables.contains(e));
    EXPECT_EQ(e->getRenderQueue(), GX::RenderQueue::Particles);
    system->onDetach();
    EXPECT_FALSE(GX::Renderer::renderables.contains(e));
    system->onAttach();
    EXPECT_TRUE(GX::Renderer::renderables.contains(e));
    system->removeEmitter(0);
    EXPECT_EQ(system->getEmitterCount(), 0);
}

// The order of the draws is fixed by this test. World space draws the size a second time and uses
// that one; inserting or reordering a draw in the spawn code shifts all values after it.
TEST_F(ParticleTest, SpawnDrawsLifeThenSizeThenTheWorldSizeThenTheOffset)
{
    GX::ParticleEmitter* e = emitter(glm::vec3(0, 10, 0));
    e->setSimulationSpace(GX::ParticleSimulationSpace::World);
    e->shape = GX::ParticleEmitterShape::Box;
    e->size = glm::vec3(2, 2, 2);
    e->lifeTimeMin = 1.0f;
    e->lifeTimeMax = 3.0f;
    e->startSizeMin = 0.0f;
    e->startSizeMax = 4.0f;
    e->startSpeed = 0.0f;
    e->emissionRate = 0.0f;
    e->emissionCount = 1;
    e->maxParticles = 1;
    e->play();
    // life 2 (half), first size draw (dropped), world size 1 (quarter), offset x 2, y -2, z 0.
    const int half = 32767 / 2;
    {
        // On lifetimes 1 to 3 half the range gives 2, and on sizes 0 to 4 a quarter gives 1. The
        // offsets run from -2 to 2, so y is 10 - 2 = 8. The +1 makes up for integer division
        // rounding down.
        RandomValues values({32767 / 2 + 1, 0, 32767 / 4 + 1, 32767, 0, half + 1});
        steps(1);
    }
    ASSERT_EQ(e->particles.size(), 1u);
    const GX::Particle& p = e->particles[0];
    EXPECT_NEAR(p.lifeTime, 2.0f, 1e-3f);
    EXPECT_NEAR(p.startSize, 1.0f, 1e-3f);
    EXPECT_NEAR(p.position.x, 2.0f, 1e-3f);
    EXPECT_NEAR(p.position.y, 8.0f, 1e-3f);
    EXPECT_NEAR(p.position.z, 0.0f, 1e-3f);
}

TEST_F(ParticleTest, SpeedSheetFrameAdvancesByTheFrameTimeSpeedAndRate)
{
    GX::ParticleEmitter* e = emitter();
    e->animated = true;
    e->animationGridSize = glm::vec2(8, 8);
    e->animationTimeMode = GX::ParticleAnimationTimeMode::Speed;
    e->animationFps = 3;
    e->startSpeed = 2.0f;
    e->lifeTimeMin = e->lifeTimeMax = 10.0f;
    e->duration = 100.0f;
    GX::Time::deltaTime = 0.25f;
    GX::Time::timeScale = 2.0f;
    e->play();
    steps(3);
    ASSERT_FALSE(e->particles.empty());
    // Measured as a difference, because the doubled time scale also changes when the first
    // particle spawns and so how far its frame has already run. The 64 frames of the grid leave
    // room to advance without wrapping.
    const float before = e->particles[0].animationFrame;
    steps(1);
    // 0.25 s × time scale 2 × speed 2 × 3 frames per second.
    EXPECT_NEAR(e->particles[0].animationFrame - before, 3.0f, 1e-5f);
}
