// The six particle modifiers through the emitter's step.

#include <cmath>
#include <set>

#include "ParticleTestSupport.h"

using particletest::ParticleTest;
using particletest::RandomValues;
using particletest::step;

namespace
{
    // A camera as the renderer lists it, for modifiers that need one.
    class ListedCamera : public GX::RenderCamera
    {
    public:
        // The camera is in the renderer's global list exactly as long as it lives. Without the
        // removal the list would keep a dangling pointer, which a later test without a camera
        // would meet.
        ListedCamera() { GX::Renderer::cameras.push_back(this); }
        ~ListedCamera() override
        {
            auto& cameras = GX::Renderer::cameras;
            cameras.erase(std::remove(cameras.begin(), cameras.end(), this), cameras.end());
        }
        int getDepth() const override { return 0; }
        bool isAutoRender() const override { return true; }
        bool isEditorCamera() const override { return false; }
        bool isActiveCamera() const override { return true; }
        void renderFrame(int) override {}
    };

    // A living particle of `e` with a life of one second, `spent` of it gone.
    GX::Particle particleOf(GX::ParticleEmitter* e, float spent)
    {
        // The particle is not added to the emitter, so tests drive a modifier on it by hand. With
        // a life of one second, the fraction and the seconds spent are the same number: spent 0.7
        // leaves lifeRemaining 0.3.
        GX::Particle p;
        p.alive = true;
        p.emitter = e;
        p.lifeTime = 1.0f;
        p.lifeRemaining = 1.0f - spent;
        return p;
    }
}

TEST_F(ParticleTest, GravityWithoutDampingNeverMoves)
{
    GX::ParticleEmitter* e = emitter();
    e->startSpeed = 0.0f;
    e->lifeTimeMin = e->lifeTimeMax = 10.0f;
    // Damping sets how fast the modifier's velocity nears gravity, so at 0 it stays zero.
    // startSpeed is 0 as well, so the particles have no other motion.
    e->addGravityModifier()->damping = 0.0f;
    e->play();
    steps(40);
    ASSERT_FALSE(e->particles.empty());
    for (const GX::Particle& p : e->particles)
        EXPECT_EQ(p.position, glm::vec3(0.0f));
}

TEST_F(ParticleTest, GravityReachesItsValueInOneStepWhenDtTimesDampingIsOne)
{
    GX::ParticleEmitter* e = emitter();
    auto* gravity = e->addGravityModifier();
    gravity->gravity = glm::vec3(0, -10, 0);
    gravity->damping = 100.0f;  // dt × damping above 1
    GX::Particle p = particleOf(e, 0.5f);
    gravity->onParticleSpawn(p);
    // A step is 1/60 second, so 100 / 60 = 1.67 is capped at 1 and the stored velocity lands on
    // gravity instead of passing it at -16.7.
    gravity->updateParticle(p, step);
    EXPECT_EQ(p.modifierVectors.get(gravity), glm::vec3(0, -10, 0));
    EXPECT_NEAR(p.position.y, -10.0f * step, 1e-6f);
    // In local space gravity is turned into the spawn frame.
    GX::Particle turned = particleOf(e, 0.5f);
    // The inverse of the spawn rotation is applied: turning (0, -10, 0) by -90 degrees about z
    // gives (-10, 0, 0), while the rotation itself would give +10 in x.
    turned.spawnRotation = glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 0, 1));
    gravity->onParticleSpawn(turned);
    gravity->updateParticle(turned, step);
    EXPECT_NEAR(turned.modifierVectors.get(gravity).x, -10.0f, 1e-4f);
    EXPECT_NEAR(turned.modifierVectors.get(gravity).y, 0.0f, 1e-4f);
}

TEST_F(ParticleTest, OneColourKeyAtBirthColoursNewParticlesFromTheirFirstFrame)
{
    GX::ParticleEmitter* e = emitter();
    e->addColorModifier()->colorKeys = {{0.0f, glm::vec4(1, 0, 0, 0.5f)}};
    e->play();
    steps(3);
    ASSERT_EQ(e->particles.size(), 2u);
    for (const GX::Particle& p : e->particles)
        EXPECT_EQ(p.color, glm::vec4(1, 0, 0, 0.5f));
    // A later start time leaves the spawn colour white.
    GX::ParticleEmitter* late = system->addEmitter();
    GX::ParticleColorModifier* color = late->addColorModifier();
    color->colorKeys = {{0.0f, glm::vec4(1, 0, 0, 0.5f)}};
    color->startTime = 0.5f;
    GX::Particle p = particleOf(late, 0.0f);
    color->onParticleSpawn(p);
    EXPECT_EQ(p.color, glm::vec4(1.0f));
}

TEST_F(ParticleTest, ColourKeysCloserThanSevenHundredthsSwitchAtOnce)
{
    GX::ParticleEmitter* e = emitter();
    GX::ParticleColorModifier* color = e->addColorModifier();
    color->colorKeys = {{0.0f, glm::vec4(1, 1, 1, 1)}, {0.5f, glm::vec4(1, 0, 0, 1)}, {0.55f, glm::vec4(0, 0, 1, 1)}};
    // The life spent, 0.52, lies between two keys 0.05 apart, so the particle takes the end key's
    // blue outright instead of a blend.
    GX::Particle close = particleOf(e, 0.52f);
    color->updateParticle(close, step);
    EXPECT_EQ(close.color, glm::vec4(0, 0, 1, 1));
    // Keys far apart blend: a tenth of the way at a factor of 0.1.
    color->colorKeys = {{0.0f, glm::vec4(1, 1, 1, 1)}, {0.6f, glm::vec4(1, 1, 1, 1)}, {1.0f, glm::vec4(0, 0, 0, 1)}};
    GX::Particle far = particleOf(e, 0.7f);
    // The factor grows with the way into the segment and shrinks with the square of its length: 10
    // / 60 * 0.1 / 0.16 = 0.104, so red falls from 1 to about 0.896.
    const float t = 10.0f * step * (0.7f - 0.6f) / (0.4f * 0.4f);
    color->updateParticle(far, step);
    EXPECT_NEAR(far.color.r, 1.0f - t, 1e-4f);
    EXPECT_EQ(far.color.a, 1.0f);
}

TEST_F(ParticleTest, KeySearchFindsTheSegmentOfTheLifeSpent)
{
    const std::vector<GX::ParticleSizeKey> keys = {{0.2f, 1.0f}, {0.6f, 2.0f}, {0.9f, 3.0f}};
    struct Case
    {
        float spent;
        float start, end;
        int key;
    };
    // The expected key is the index of the one that ends the segment. Before the first key the
    // segment starts at 0. Past the last one it has no length (0.9 to 0.9), so code dividing by
    // end - start must treat that case apart.
    for (const Case& c : {Case{0.1f, 0.0f, 0.2f, 0}, Case{0.4f, 0.2f, 0.6f, 1}, Case{0.7f, 0.6f, 0.9f, 2},
                          Case{0.95f, 0.9f, 0.9f, 2}})
    {
        const GX::ParticleKeySegment s = GX::findKeySegment(keys, c.spent);
        EXPECT_FLOAT_EQ(s.start, c.start) << c.spent;
        EXPECT_FLOAT_EQ(s.end, c.end) << c.spent;
        EXPECT_EQ(s.key, c.key) << c.spent;
    }
    // Without keys the index is -1, which a caller must test before indexing the list.
    const GX::ParticleKeySegment none = GX::findKeySegment(std::vector<GX::ParticleSizeKey>(), 0.5f);
    EXPECT_EQ(none.key, -1);
    EXPECT_EQ(none.end, 1.0f);
}

TEST_F(ParticleTest, SizeKeyBelowMinusTheStartSizeGivesZeroNeverNegative)
{
    GX::ParticleEmitter* e = emitter();
    GX::ParticleSizeModifier* size = e->addSizeModifier();
    // The target is the start size plus the key, 2 - 5 = -3, which is held at 0.
    size->sizeKeys = {{0.0f, -5.0f}};
    for (float spent : {0.0f, 0.5f, 0.99f})
    {
        GX::Particle p = particleOf(e, spent);
        p.size = p.startSize = 2.0f;
        size->onParticleSpawn(p);
        size->updateParticle(p, step);
        EXPECT_EQ(p.size, 0.0f) << spent;
    }
    // Even a factor far above 1 stops at 0.
    size->sizeKeys = {{0.0f, 0.0f}, {1.0f, -5.0f}};
    GX::Particle p = particleOf(e, 0.5f);
    p.size = p.startSize = 2.0f;
    // A step of 10 seconds instead of 1/60 makes the blend overshoot its target, so the limit has
    // to hold for the blended result too.
    size->updateParticle(p, 10.0f);
    EXPECT_EQ(p.size, 0.0f);
}

TEST_F(ParticleTest, SizeKeysAreOffsetsToTheStartSize)
{
    GX::ParticleEmitter* e = emitter();
    GX::ParticleSizeModifier* size = e->addSizeModifier();
    size->sizeKeys = {{0.0f, 1.0f}};
    GX::Particle p = particleOf(e, 0.0f);
    p.size = p.startSize = 2.0f;
    // Spawning sets the size to the key's value itself, 1. Only the update adds it to the start
    // size, 2 + 1 = 3.
    size->onParticleSpawn(p);
    EXPECT_EQ(p.size, 1.0f);  // the first key alone at birth
    p.lifeRemaining = 0.5f;
    size->updateParticle(p, step);
    EXPECT_EQ(p.size, 3.0f);
}

TEST_F(ParticleTest, RandomTimedChangesOneValuePerIntervalOverTheParticleCount)
{
    GX::ParticleEmitter* e = emitter();
    GX::ParticleSpeedModifier* speed = e->addSpeedModifier();
    speed->type = GX::ParticleModifierType::RandomTimed;
    speed->changeInterval = 0.5f;
    speed->randomSpeedMin = 1.0f;
    speed->randomSpeedMax = 2.0f;
    int next = 0;
    // Draws run 1, 2, 3 and so on without a repeat for 32,000 calls, so a new speed differs from
    // the last one and the comparison below counts it.
    GX::Random::setSource([&next] { return 1 + (next++ % 32000); });
    std::vector<GX::Particle> particles(50, particleOf(e, 0.5f));
    for (GX::Particle& p : particles)
        speed->onParticleSpawn(p);
    int changes = 0;
    const int frames = 60;
    for (int frame = 0; frame < frames; ++frame)
        for (GX::Particle& p : particles)
        {
            const float before = p.speed;
            // A change is due every 0.5 / 50 = 0.01 seconds over all particles together, so on
            // average about 1.67 of the 50 updates in a frame change a speed.
            speed->updateParticle(p, step);
            changes += p.speed != before;
        }
    // One second: 1 / (0.5 / 50) = 100 changes.
    EXPECT_NEAR(changes, 100, 4);
}

TEST_F(ParticleTest, OnceAndRandomAtStartApplyOnlyAtTheFirstUpdate)
{
    GX::ParticleEmitter* e = emitter();
    GX::ParticleDirectionModifier* direction = e->addDirectionModifier();
    direction->type = GX::ParticleModifierType::OnceAtStart;
    direction->constantDir = glm::vec3(0, 0, 1);
    GX::Particle p = particleOf(e, 0.1f);
    direction->onParticleSpawn(p);
    direction->updateParticle(p, step);
    EXPECT_EQ(p.direction, glm::vec3(0, 0, 1));
    // A direction set from outside shows whether the second update writes again, which it must
    // not.
    p.direction = glm::vec3(1, 0, 0);
    direction->updateParticle(p, step);
    EXPECT_EQ(p.direction, glm::vec3(1, 0, 0));

    direction->type = GX::ParticleModifierType::RandomAtStart;
    // One draw per axis: 0 maps to -1 and 32767 to 1, and the result is not normalised. The second
    // update must leave it as drawn.
    RandomValues values({0, 32767, 0});
    GX::Particle q = particleOf(e, 0.1f);
    direction->onParticleSpawn(q);
    direction->updateParticle(q, step);
    EXPECT_EQ(q.direction, glm::vec3(-1, 1, -1));
    direction->updateParticle(q, step);
    EXPECT_EQ(q.direction, glm::vec3(-1, 1, -1));
}

TEST_F(ParticleTest, DirectionInWorldSpaceTurnsWithTheSpawnRotation)
{
    GX::ParticleEmitter* e = emitter();
    e->setSimulationSpace(GX::ParticleSimulationSpace::World);
    GX::ParticleDirectionModifier* direction = e->addDirectionModifier();
    GX::Particle p = particleOf(e, 0.1f);
    // constantDir keeps its default here. A turn of 90 degrees about y takes +x to -z, hence the
    // expected 0 and -1.
    p.spawnRotation = glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0));
    direction->updateParticle(p, step);
    EXPECT_NEAR(p.direction.x, 0.0f, 1e-5f);
    EXPECT_NEAR(p.direction.z, -1.0f, 1e-5f);
}

TEST_F(ParticleTest, ConstantRotationUsesEulerDegrees)
{
    GX::ParticleEmitter* e = emitter();
    GX::ParticleRotationModifier* rotation = e->addRotationModifier();
    // Taken as radians, 90 would give x.y = sin(90) = 0.894 and fail the check below.
    rotation->constantRot = glm::vec3(0, 0, 90);
    GX::Particle p = particleOf(e, 0.1f);
    rotation->onParticleSpawn(p);
    rotation->updateParticle(p, step);
    const glm::vec3 x = p.rotation * glm::vec3(1, 0, 0);
    EXPECT_NEAR(x.y, 1.0f, 1e-5f);
}

TEST_F(ParticleTest, FromDirectionKeepsTheRotationOnTheFirstUpdateAndWhileStill)
{
    ListedCamera camera;
    GX::ParticleEmitter* e = emitter();
    GX::ParticleRotationModifier* rotation = e->addRotationModifier();
    rotation->type = GX::ParticleModifierType::FromDirection;
    GX::Particle p = particleOf(e, 0.1f);
    const glm::quat start = glm::angleAxis(0.3f, glm::vec3(0, 1, 0));
    p.rotation = start;
    p.position = glm::vec3(1, 0, 0);
    rotation->onParticleSpawn(p);
    // The first update has no earlier position to compare with. The second finds no movement, and
    // a zero vector has no direction to turn to, so both must keep the rotation.
    rotation->updateParticle(p, step);
    EXPECT_EQ(p.rotation, start);
    rotation->updateParticle(p, step);
    EXPECT_EQ(p.rotation, start);
    // Moving along +x turns the particle's forward (-z) to +x.
    p.position = glm::vec3(2, 0, 0);
    rotation->updateParticle(p, step);
    const glm::vec3 forward = p.rotation * glm::vec3(0, 0, -1);
    EXPECT_NEAR(forward.x, 1.0f, 1e-5f);
    EXPECT_FALSE(std::isnan(p.rotation.w));
}

TEST_F(ParticleTest, FromDirectionWaitsForACamera)
{
    GX::ParticleEmitter* e = emitter();
    GX::ParticleRotationModifier* rotation = e->addRotationModifier();
    rotation->type = GX::ParticleModifierType::FromDirection;
    GX::Particle p = particleOf(e, 0.1f);
    rotation->onParticleSpawn(p);
    p.position = glm::vec3(3, 0, 0);
    rotation->updateParticle(p, step);
    // The largest float stands for a position not recorded yet. No camera is listed in this test,
    // so the update leaves the mark in place although the particle is at (3, 0, 0).
    EXPECT_EQ(p.modifierVectors.get(rotation), glm::vec3(3.4028235e38f));
}

TEST_F(ParticleTest, SpeedModifierDoesNothingWithPhysicsInRuntimeOrNot)
{
    for (bool runtime : {true, false})
    {
        GX::Engine::getSingleton()->isRuntime = runtime;
        GX::ParticleEmitter* e = emitter();
        e->enablePhysics = true;
        GX::ParticleSpeedModifier* speed = e->addSpeedModifier();
        speed->constantSpeed = 9.0f;
        GX::Particle p = particleOf(e, 0.1f);
        p.speed = 1.0f;
        speed->onParticleSpawn(p);
        speed->updateParticle(p, step);
        EXPECT_EQ(p.speed, 1.0f) << runtime;
        // The flag is read on each update and not fixed at spawn: the same particle goes from 1 to
        // 9 once physics is off.
        e->enablePhysics = false;
        speed->updateParticle(p, step);
        EXPECT_EQ(p.speed, 9.0f) << runtime;
    }
}

TEST_F(ParticleTest, ModifiersWaitForTheirStartTime)
{
    GX::ParticleEmitter* e = emitter();
    e->lifeTimeMin = e->lifeTimeMax = 10.0f;
    e->startSpeed = 0.0f;
    GX::ParticleSpeedModifier* speed = e->addSpeedModifier();
    speed->constantSpeed = 5.0f;
    // The start time is in seconds: 3 steps are 0.05 and 15 are 0.25. As a fraction of the
    // 10-second life, 0.2 would be 2 seconds, or 120 steps, and the last check would fail.
    speed->startTime = 0.2f;
    e->play();
    steps(3);
    ASSERT_FALSE(e->particles.empty());
    EXPECT_EQ(e->particles[0].speed, 0.0f);
    steps(12);
    EXPECT_EQ(e->particles[0].speed, 5.0f);
}

TEST_F(ParticleTest, ModifierNamesAreTheirKindKeys)
{
    GX::ParticleEmitter* e = emitter();
    // Adds by enum value, so the names below follow the enum's order, and a kind put between the
    // others would shift them.
    for (int kind = 0; kind < 6; ++kind)
        e->addModifier(static_cast<GX::ParticleModifierKind>(kind));
    const std::vector<std::string> names = {"Gravity modifier",   "Color modifier",    "Size modifier",
                                            "Direction modifier", "Rotation modifier", "Speed modifier"};
    ASSERT_EQ(e->getModifierCount(), 6);
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_EQ(e->getModifier(i)->getName(), names[std::size_t(i)]);
        EXPECT_EQ(e->getModifier(i)->getKind(), static_cast<GX::ParticleModifierKind>(i));
    }
    EXPECT_EQ(e->addModifier(GX::ParticleModifierKind::Unknown), nullptr);
}

TEST_F(ParticleTest, RemovingAModifierDropsItsStateOnEveryParticle)
{
    GX::ParticleEmitter* e = emitter();
    e->lifeTimeMin = e->lifeTimeMax = 10.0f;
    e->addGravityModifier();
    e->addDirectionModifier();
    e->play();
    steps(3);
    ASSERT_FALSE(e->particles.empty());
    // Of the two modifiers only gravity keeps a vector; direction keeps a flag, which the last
    // check counts.
    EXPECT_EQ(e->particles[0].modifierVectors.size(), 1u);
    e->removeModifier(0);
    // An index past the end removes nothing, so the count stays at 1.
    e->removeModifier(5);
    EXPECT_EQ(e->getModifierCount(), 1);
    // State is looked up by modifier, so a removal must erase that modifier's entries on living
    // particles and leave those of the others.
    EXPECT_EQ(e->particles[0].modifierVectors.size(), 0u);
    EXPECT_EQ(e->particles[0].modifierFlags.size(), 1u);
}
