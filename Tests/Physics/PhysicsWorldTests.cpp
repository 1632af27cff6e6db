// The world: start-up log, sub-steps of a frame, when nothing runs, shutdown.

#include "PhysicsTestSupport.h"

#include <fstream>
#include <unistd.h>

using namespace physicstest;

namespace
{
    class PhysicsWorldTests : public PhysicsTest
    {
    protected:
        // Counts the world's internal ticks and keeps their time step.
        void countTicks()
        {
            ticks = 0;
            // Bullet takes a plain function pointer, so the lambda captures nothing and finds the
            // fixture again through the world's user info. The callback belongs to one world:
            // after a shutdown and init, countTicks has to be called again.
            GX::PhysicsManager::world->setInternalTickCallback(
                [](btDynamicsWorld* world, btScalar timeStep) {
                    auto* self = static_cast<PhysicsWorldTests*>(world->getWorldUserInfo());
                    ++self->ticks;
                    self->tickStep = timeStep;
                },
                this);
        }

        static std::vector<std::string> readLines(const std::string& path)
        {
            std::vector<std::string> lines;
            std::ifstream in(path);
            // Blank lines are dropped, and a file that cannot be opened gives an empty vector.
            for (std::string line; std::getline(in, line);)
                if (!line.empty())
                    lines.push_back(line);
            return lines;
        }

        // Re-runs init with the log file at a scratch path; returns its lines.
        std::vector<std::string> initLogged(const std::string& assetsPath)
        {
            // SetUp has already made a world, so it is taken down for init to run from the start.
            GX::PhysicsManager::shutdown();
            const std::string path = (std::filesystem::temp_directory_path() /
                                      ("norva-physics-init-" + std::to_string(::getpid()) + ".log"))
                                         .string();
            const std::string saved = GX::Debug::logFilePath;
            GX::Debug::startLogFile(path);
            // Not put back here; TearDown restores the value saved by SetUp.
            GX::Engine::getSingleton()->assetsPath = assetsPath;
            // Drops what SetUp's init and the shutdown above reported, leaving the messages of
            // this init.
            warnings.clear();
            infos.clear();
            errors.clear();
            GX::PhysicsManager::init();
            GX::Debug::logFilePath = saved;
            std::vector<std::string> lines = readLines(path);
            std::filesystem::remove(path);
            return lines;
        }

        int ticks = 0;
        float tickStep = 0.0f;
    };

    // The 17 lines common to both outcomes of init; the closing line depends on the assets path,
    // so the tests check it separately.
    const std::vector<std::string> initSteps = {
        "Initializing PhysicsManager...",
        "Creating collision configuration...",
        "Collision configuration created successfully",
        "Creating collision dispatcher...",
        "Collision dispatcher created successfully",
        "Creating overlapping pair cache...",
        "Overlapping pair cache created successfully",
        "Creating constraint solver...",
        "Constraint solver created successfully",
        "Creating dynamics world...",
        "Dynamics world created successfully",
        "Setting gravity...",
        "Gravity set to (0.0, -9.81, 0.0)",
        "Enabling latency motion state interpolation...",
        "Latency motion state interpolation enabled",
        "Creating vehicle ray caster...",
        "Vehicle ray caster created successfully",
    };
}

TEST_F(PhysicsWorldTests, InitLogsEveryStepInOrder)
{
    const std::vector<std::string> lines = initLogged("/some/project/Assets/");
    std::vector<std::string> expected = initSteps;
    expected.push_back("Physics initialized successfully");
    EXPECT_EQ(lines, expected);
    // Type 14 for the first line, 15 for the steps, 10 (no listener) for the last.
    EXPECT_EQ(warnings, std::vector<std::string>{"Initializing PhysicsManager..."});
    // The first line went out as a warning, which leaves 16 of the 17 steps here.
    EXPECT_EQ(infos, std::vector<std::string>(initSteps.begin() + 1, initSteps.end()));
    EXPECT_TRUE(errors.empty());
    ASSERT_NE(GX::PhysicsManager::world, nullptr);
    EXPECT_NE(GX::PhysicsManager::vehicleRaycaster, nullptr);
    const btVector3 gravity = GX::PhysicsManager::world->getGravity();
    EXPECT_EQ(gravity, btVector3(0.0f, -9.81f, 0.0f));
    EXPECT_TRUE(GX::PhysicsManager::world->getLatencyMotionStateInterpolation());
}

TEST_F(PhysicsWorldTests, EmptyAssetsPathWarnsAndTheWorldStillSteps)
{
    const std::vector<std::string> lines = initLogged("");
    ASSERT_FALSE(lines.empty());
    // The warning takes the place of the success line, yet the world has been created by then.
    EXPECT_EQ(lines.back(), "Warning: Engine assets path is empty");
    EXPECT_EQ(warnings, (std::vector<std::string>{"Initializing PhysicsManager...",
                                                  "Warning: Engine assets path is empty"}));
    GX::RigidBody* ball = sphere(glm::vec3(0.0f, 10.0f, 0.0f));
    // Half a second of free fall covers about 0.5 * 9.81 * 0.25 = 1.2 units, which puts the ball
    // near 8.8, well under the limit.
    frames(30);
    EXPECT_LT(ball->getGameObject()->getTransform()->getPosition().y, 9.5f);
}

TEST_F(PhysicsWorldTests, FrameTimeTimesTimeScaleInFixedSubSteps)
{
    struct Case
    {
        const char* name;
        float deltaTime, timeScale;
        int subSteps;
    };
    // A sub-step lasts 1/120 s: 0.2 s would be 24 steps and is cut to 10, 0.03 s is 3.6 and gives
    // 3, and twice that is 7.2 and gives 7.
    const Case cases[] = {
        {"a 0.2 s frame is capped at 10 sub-steps", 0.2f, 1.0f, 10},
        {"a 0.03 s frame", 0.03f, 1.0f, 3},
        {"time scale doubles the time", 0.03f, 2.0f, 7},
        {"delta time 0", 0.0f, 1.0f, 0},
        {"time scale 0", 0.2f, 0.0f, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Bullet keeps the unused part of a frame for the next call, such as 0.6 of a step after
        // 0.03 s, so each case gets a new world.
        GX::PhysicsManager::shutdown();
        GX::PhysicsManager::init();
        countTicks();
        GX::RuntimeServices::get().updatePhysics(c.timeScale * c.deltaTime);
        EXPECT_EQ(ticks, c.subSteps);
        // Without a tick, tickStep still holds the value of an earlier case.
        if (ticks > 0)
        {
            EXPECT_EQ(tickStep, 0.0083333338f);
        }
    }
}

TEST_F(PhysicsWorldTests, NothingRunsWithoutSceneRuntimeOrWorld)
{
    struct Case
    {
        const char* name;
        bool scene, runtime, world;
    };
    const Case cases[] = {
        {"no scene loaded", false, true, true},
        {"outside runtime mode", true, false, true},
        {"before init", true, true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Objects of the previous case go before the world they were in is replaced.
        GX::Engine::getSingleton()->clear();
        GX::PhysicsManager::shutdown();
        GX::PhysicsManager::init();
        countTicks();
        floor();
        // With radius 0.5 at height 0.4 the ball is 0.1 deep in the floor, so a step that did run
        // would find a contact.
        GX::RigidBody* ball = sphere(glm::vec3(0.0f, 0.4f, 0.0f));
        // Calls made while the objects were set up do not count.
        scripting.calls.clear();
        // Moved by hand: an update would put it back to the body's pose.
        ball->getGameObject()->getTransform()->setPosition(glm::vec3(3.0f, 0.4f, 0.0f));

        // Switched off after the bodies are built, so the scene is ready to move and the one
        // missing condition is what holds it still.
        GX::Scene::loadedScene = c.scene ? "Scenes/Test.scene" : "";
        GX::Engine::getSingleton()->isRuntime = c.runtime;
        if (!c.world)
            GX::PhysicsManager::shutdown();
        frames(5);
        EXPECT_EQ(ticks, 0);
        EXPECT_TRUE(scripting.calls.empty());
        EXPECT_EQ(ball->getGameObject()->getTransform()->getPosition(), glm::vec3(3.0f, 0.4f, 0.0f));

        // Put back before the next case, whose bodies would not be built outside run-time mode.
        GX::Scene::loadedScene = "Scenes/Test.scene";
        GX::Engine::getSingleton()->isRuntime = true;
        if (!c.world)
            GX::PhysicsManager::init();
    }
}

TEST_F(PhysicsWorldTests, ShutdownLeavesNoWorldAndBodiesFreeOnlyTheirOwn)
{
    floor();
    GX::RigidBody* ball = sphere(glm::vec3(0.0f, 2.0f, 0.0f));
    frames(3);
    ASSERT_EQ(GX::PhysicsManager::world->getNumCollisionObjects(), 2);
    // The world goes while the components still exist, the reverse of TearDown's order.
    GX::PhysicsManager::shutdown();
    EXPECT_EQ(GX::PhysicsManager::world, nullptr);
    EXPECT_EQ(GX::PhysicsManager::dispatcher, nullptr);
    EXPECT_TRUE(GX::PhysicsManager::rigidBodies.empty());
    EXPECT_FALSE(ball->isInWorld());
    // Components torn down now (and a rebuild) touch no world.
    ball->getGameObject()->getComponent<GX::SphereCollider>("SphereCollider")->setRadius(0.7f);
    // The components are now taken down with the world already null, and the frames after that
    // must pass without one.
    GX::Engine::getSingleton()->clear();
    frames(2);
}

TEST_F(PhysicsWorldTests, RegisteringTwiceListsOnce)
{
    // Adding the component has already registered the body, so the calls below are the second and
    // third attempts.
    GX::RigidBody* ball = sphere(glm::vec3(0.0f, 2.0f, 0.0f));
    GX::PhysicsManager::addRigidBody(ball);
    GX::PhysicsManager::addRigidBody(ball);
    EXPECT_EQ(std::count(GX::PhysicsManager::rigidBodies.begin(), GX::PhysicsManager::rigidBodies.end(), ball), 1);
}
