// Particle bodies in the physics world, stepped as the main loop steps them.

#include <btBulletDynamicsCommon.h>

#include "Core/Random.h"
#include "Core/Time.h"
#include "Particles/ParticleSystem.h"
#include "Physics/PhysicsTestSupport.h"

namespace
{
    // The random seed and the 1/60 s delta are the same for each test, so spawn positions and step
    // counts repeat from run to run. Bodies are counted by difference, before and after, against
    // whatever else the world holds.
    class ParticlePhysicsTest : public physicstest::PhysicsTest
    {
    protected:
        void SetUp() override
        {
            PhysicsTest::SetUp();
            GX::Random::seed(1);
            // The delta is a global, so the old value is kept here and put back in TearDown;
            // otherwise tests that run later in the same process would inherit 1/60.
            savedDelta = GX::Time::deltaTime;
            GX::Time::deltaTime = 1.0f / 60.0f;
        }
        void TearDown() override
        {
            PhysicsTest::TearDown();
            GX::Time::deltaTime = savedDelta;
        }

        // A world-space emitter with bodies at `position` that bursts `count` long-lived particles at once.
        GX::ParticleEmitter* bodyEmitter(glm::vec3 position, std::uint32_t count)
        {
            GX::GameObject* o = object("Sparks", position);
            // frame() dereferences this pointer, so bodyEmitter() has to run before it. A second
            // call replaces the pointer, and frame() then updates the newest system alone.
            system = add<GX::ParticleSystem>(o);
            GX::ParticleEmitter* e = system->addEmitter();
            e->setSimulationSpace(GX::ParticleSimulationSpace::World);
            e->enablePhysics = true;
            e->emissionRate = 0.0f;
            e->emissionCount = count;
            // The cap equals the burst, so the emitter can never hold more than one burst and the
            // tests can expect exactly `count` particles.
            e->maxParticles = count;
            // The longest test steps about 4 seconds, far short of 100, so no particle expires and
            // no body disappears by age.
            e->lifeTimeMin = e->lifeTimeMax = 100.0f;
            e->duration = 100.0f;
            e->startSizeMin = e->startSizeMax = 0.2f;
            e->shape = GX::ParticleEmitterShape::Box;
            e->size = glm::vec3(1.5f, 0.2f, 1.5f);
            return e;
        }

        // One main-loop frame: physics, then the component update.
        void frame()
        {
            frames(1);
            system->onUpdate(1.0f / 60.0f);
        }

        // Counts every collision object, static ones included, which is why callers subtract a
        // count taken earlier.
        static int bodiesInWorld() { return GX::PhysicsManager::world->getNumCollisionObjects(); }

        GX::ParticleSystem* system = nullptr;

    private:
        float savedDelta = 0.0f;
    };
}

TEST_F(ParticlePhysicsTest, BodiesFallUnderGravityOntoAStaticBoxAndLeaveTheWorldOnStop)
{
    floor();
    frames(1);
    const int before = bodiesInWorld();
    GX::ParticleEmitter* e = bodyEmitter(glm::vec3(0, 3, 0), 20);
    e->addGravityModifier();
    e->play();
    frame();
    ASSERT_EQ(e->particles.size(), 20u);
    EXPECT_EQ(bodiesInWorld(), before + 20);
    // Particle bodies are in Bullet's world but not in the manager's own list: 20 were added above
    // and the list still has one entry.
    EXPECT_TRUE(GX::PhysicsManager::rigidBodies.size() == 1u);  // the floor only
    for (const GX::Particle& p : e->particles)
    {
        ASSERT_NE(p.body, nullptr);
        // With a body, gravity is handed to Bullet through the body's own gravity vector, and the
        // particle's direction stays zero.
        EXPECT_EQ(p.direction, glm::vec3(0.0f));
        EXPECT_EQ(p.body->getGravity().y(), -9.81f);
        EXPECT_FLOAT_EQ(p.body->getFriction(), 0.85f);
        EXPECT_FLOAT_EQ(p.body->getRestitution(), 0.25f);
        // Keeps Bullet from putting a body to sleep once it has come to rest.
        EXPECT_EQ(p.body->getActivationState(), DISABLE_DEACTIVATION);
        // Inverse mass 10 means a mass of 0.1.
        EXPECT_FLOAT_EQ(p.body->getInvMass(), 10.0f);
        EXPECT_EQ(p.body->getLinearDamping(), 0.0f);
        // The start size is taken as the radius, not the diameter: size 0.2 gives radius 0.2.
        EXPECT_FLOAT_EQ(static_cast<btSphereShape*>(p.collisionShape)->getRadius(), 0.2f);
    }
    // 240 frames are 4 seconds. A fall from y = 3 takes about 0.8 seconds, which leaves time for
    // the bounces to die out.
    for (int i = 0; i < 240; ++i)
        frame();
    ASSERT_EQ(e->particles.size(), 20u);
    for (const GX::Particle& p : e->particles)
    {
        // Resting on the floor's top (y = 0) by their radius, not passed through it.
        EXPECT_GT(p.position.y, 0.1f);
        EXPECT_LT(p.position.y, 0.5f);
        EXPECT_LT(std::abs(p.body->getLinearVelocity().y()), 0.5f);
    }
    // Bodies leave the world inside stop() itself; no further frame runs before the count.
    e->stop();
    EXPECT_EQ(bodiesInWorld(), before);
}

TEST_F(ParticlePhysicsTest, BodiesOfOneEmitterIgnoreEachOther)
{
    GX::ParticleEmitter* e = bodyEmitter(glm::vec3(0, 0, 0), 3);
    e->play();
    frame();
    ASSERT_EQ(e->particles.size(), 3u);
    // Each pair is tried in both orders, because Bullet keeps an ignore list per object and one
    // side could be missing.
    for (const GX::Particle& a : e->particles)
        for (const GX::Particle& b : e->particles)
            if (&a != &b)
            {
                EXPECT_FALSE(a.body->checkCollideWithOverride(b.body));
            }
    // A dead particle's body leaves the others' ignore lists with it.
    btRigidBody* kept = e->particles[0].body;
    // Read before the reset, which takes the body away from its particle. Afterwards the address
    // just serves to look for a leftover entry in the list of `kept`.
    const btRigidBody* gone = e->particles[1].body;
    e->resetParticle(e->particles[1]);
    EXPECT_TRUE(kept->checkCollideWithOverride(gone));
}

TEST_F(ParticlePhysicsTest, NoBodiesInLocalSpaceOrOutsideTheGame)
{
    const int before = bodiesInWorld();
    // Each case breaks one of the two conditions for bodies: world space and a running game.
    struct Case
    {
        GX::ParticleSimulationSpace space;
        bool runtime;
    };
    for (const Case& c : {Case{GX::ParticleSimulationSpace::Local, true}, Case{GX::ParticleSimulationSpace::World, false}})
    {
        GX::Engine::getSingleton()->isRuntime = c.runtime;
        GX::ParticleEmitter* e = bodyEmitter(glm::vec3(0, 2, 0), 4);
        // Replaces the world space set by bodyEmitter(). enablePhysics stays true, so the space
        // and the runtime flag alone decide.
        e->setSimulationSpace(c.space);
        e->addGravityModifier();
        e->startSpeed = 1.0f;
        e->play();
        frame();
        frame();
        ASSERT_EQ(e->particles.size(), 4u);
        EXPECT_EQ(bodiesInWorld(), before);
        for (const GX::Particle& p : e->particles)
        {
            EXPECT_EQ(p.body, nullptr);
            // The world-space emitter reports a zero direction even though no body was made, while
            // the local one keeps its unit direction for start speed 1.
            if (c.space == GX::ParticleSimulationSpace::World)
                EXPECT_EQ(p.direction, glm::vec3(0.0f));  // only the gravity modifier moves them
            else
                EXPECT_EQ(p.direction, glm::vec3(0, -1, 0));
        }
        e->stop();
    }
}

TEST_F(ParticlePhysicsTest, ADirectionModifierPushesTheBody)
{
    GX::ParticleEmitter* e = bodyEmitter(glm::vec3(0, 5, 0), 1);
    e->startSpeed = 2.0f;
    // No direction is set, so the push along X comes from the modifier's defaults. The impulse of
    // 20 divided by mass 0.1 gives the 200 expected below.
    e->addDirectionModifier()->type = GX::ParticleModifierType::OnceAtStart;
    e->play();
    frame();
    ASSERT_EQ(e->particles.size(), 1u);
    // Impulse (1, 0, 0) × speed 2 × 10 on mass 0.1.
    EXPECT_NEAR(e->particles[0].body->getLinearVelocity().x(), 200.0f, 1e-3f);
}

TEST_F(ParticlePhysicsTest, ACloneKeepsPhysicsOff)
{
    GX::ParticleEmitter* e = bodyEmitter(glm::vec3(0), 2);
    e->play();
    frame();
    // The copy belongs to the test and not to an object. It takes over the playing state but not
    // the physics flag, which is on in the source.
    std::unique_ptr<GX::Component> copy(system->onClone());
    auto* cloned = static_cast<GX::ParticleSystem*>(copy.get());
    EXPECT_FALSE(cloned->getEmitter(0)->enablePhysics);
    EXPECT_TRUE(cloned->getEmitter(0)->isPlaying());
}

TEST_F(ParticlePhysicsTest, BodiesOutlivingTheirWorldAreFreedWithoutTouchingTheNextOne)
{
    GX::ParticleEmitter* e = bodyEmitter(glm::vec3(0, 2, 0), 5);
    e->play();
    frame();
    ASSERT_EQ(e->particles.size(), 5u);
    // The world is replaced while the particles still hold bodies made in the old one. stop() must
    // then free them without removing anything from the new world.
    GX::PhysicsManager::shutdown();
    GX::PhysicsManager::init();
    floor();
    frames(1);
    const int before = bodiesInWorld();
    e->stop();
    EXPECT_EQ(bodiesInWorld(), before);
    // One more step makes the new world run after the bodies are freed, so a reference left in it
    // would show.
    frames(1);
}

TEST_F(ParticlePhysicsTest, DestroyingTheObjectTakesTheBodiesOutOfTheWorld)
{
    const int before = bodiesInWorld();
    bodyEmitter(glm::vec3(0, 2, 0), 6)->play();
    frame();
    EXPECT_EQ(bodiesInWorld(), before + 6);
    // Nothing calls stop() here: destroying the owner has to remove the bodies by itself.
    GX::Engine::getSingleton()->clear();
    EXPECT_EQ(bodiesInWorld(), before);
}

TEST_F(ParticlePhysicsTest, SmallParticlesGetSpheresOfATenthAtLeast)
{
    GX::ParticleEmitter* e = bodyEmitter(glm::vec3(0, 2, 0), 1);
    // Set after bodyEmitter(), which chose 0.2, and before play(). The radius is the larger of
    // size and 0.1, so 0.02 becomes 0.1 while 0.2 stayed as it was.
    e->startSizeMin = e->startSizeMax = 0.02f;
    e->play();
    frame();
    ASSERT_EQ(e->particles.size(), 1u);
    EXPECT_FLOAT_EQ(static_cast<btSphereShape*>(e->particles[0].collisionShape)->getRadius(), 0.1f);
}
