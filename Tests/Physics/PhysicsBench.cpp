// 1000 boxes falling onto a static box floor in 1/60 s frames: the engine's
// physics update (pose copies, step, contact events) against raw Bullet
// stepping a world built the same way directly. Each run checks that the
// boxes fell and none went through the floor; one that did not is an error.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <btBulletDynamicsCommon.h>

#include "Components/Transform.h"
#include "Core/Engine.h"
#include "Core/GameObject.h"
#include "Physics/BoxCollider.h"
#include "Physics/PhysicsManager.h"
#include "Physics/PhysicsRuntime.h"
#include "Physics/RigidBody.h"
#include "Serialization/Scene.h"

namespace
{
    constexpr int side = 10;  // side^3 boxes
    constexpr int frames = 300;
    constexpr float frameTime = 1.0f / 60.0f;

    glm::vec3 boxPosition(int i)
    {
        return glm::vec3(float(i % side) * 1.5f - 7.0f, 1.0f + float(i / (side * side)) * 1.5f,
                         float((i / side) % side) * 1.5f - 7.0f);
    }

    // The mean height of the boxes at the start.
    float startMeanHeight()
    {
        float sum = 0.0f;
        for (int i = 0; i < side * side * side; ++i)
            sum += boxPosition(i).y;
        return sum / float(side * side * side);
    }

    // Whether the boxes (their heights given) all fell and none went through
    // the floor; reports the run as an error otherwise.
    bool boxesFell(benchmark::State& state, const std::vector<float>& heights)
    {
        float sum = 0.0f, lowest = 1e9f;
        for (float y : heights)
            sum += y, lowest = std::min(lowest, y);
        const float mean = heights.empty() ? 0.0f : sum / float(heights.size());
        if (heights.size() == std::size_t(side * side * side) && mean < startMeanHeight() - 1.0f && lowest > 0.4f)
            return true;
        state.SkipWithError(("boxes: " + std::to_string(heights.size()) + ", mean height " + std::to_string(mean) +
                             ", lowest " + std::to_string(lowest))
                                .c_str());
        return false;
    }

    // The heights of the engine scene's dynamic bodies.
    std::vector<float> engineHeights()
    {
        std::vector<float> heights;
        for (GX::RigidBody* body : GX::PhysicsManager::rigidBodies)
            if (!body->getIsStatic())
                heights.push_back(body->getPosition().y);
        return heights;
    }

    // The engine's scene: a static box floor and side^3 dynamic boxes.
    void buildEngineScene()
    {
        GX::Engine& engine = *GX::Engine::getSingleton();
        GX::PhysicsManager::init();
        GX::GameObject* ground = engine.createGameObject();
        ground->getTransform()->setPosition(glm::vec3(0.0f, -0.5f, 0.0f));
        auto* floorBox = new GX::BoxCollider();
        ground->addComponent(floorBox);
        floorBox->setSize(glm::vec3(50.0f, 0.5f, 50.0f));
        auto* floorBody = new GX::RigidBody();
        floorBody->setIsStatic(true);
        ground->addComponent(floorBody);
        for (int i = 0; i < side * side * side; ++i)
        {
            GX::GameObject* box = engine.createGameObject();
            box->getTransform()->setPosition(boxPosition(i));
            auto* collider = new GX::BoxCollider();
            box->addComponent(collider);
            collider->setSize(glm::vec3(0.5f));
            box->addComponent(new GX::RigidBody());
        }
    }

    void clearEngineScene()
    {
        GX::Engine::getSingleton()->clear();
        GX::PhysicsManager::shutdown();
        GX::PhysicsManager::contacts.clear();
    }

    // Times `frame` for every frame of a fresh engine scene per iteration.
    template <typename Frame>
    void runEngineFrames(benchmark::State& state, Frame frame)
    {
        GX::installPhysics();
        GX::Engine::getSingleton()->isRuntime = true;
        GX::Scene::loadedScene = "Scenes/Bench.scene";
        for (auto _ : state)
        {
            state.PauseTiming();
            buildEngineScene();
            state.ResumeTiming();
            for (int f = 0; f < frames; ++f)
                frame(state);
            state.PauseTiming();
            const bool fell = boxesFell(state, engineHeights());
            clearEngineScene();
            if (!fell)
                return;
            state.ResumeTiming();
        }
        state.SetItemsProcessed(state.iterations() * frames);
    }

    void engineUpdate(benchmark::State& state)
    {
        runEngineFrames(state, [](benchmark::State&) { GX::PhysicsManager::update(frameTime); });
    }

    // Only what the engine's update adds to the step: the bodies' pose
    // copies and the contact diff, in the update's order.
    void engineWorkBesideTheStep(benchmark::State& state)
    {
        runEngineFrames(state, [](benchmark::State& timed) {
            for (GX::RigidBody* body : GX::PhysicsManager::rigidBodies)
                body->update();
            timed.PauseTiming();
            GX::PhysicsManager::world->stepSimulation(frameTime, GX::PhysicsManager::maxSubSteps,
                                                      GX::PhysicsManager::fixedTimeStep);
            timed.ResumeTiming();
            GX::PhysicsManager::processCollisions();
        });
    }

    // The same world as the engine builds it: one compound of one box per
    // body, friction, restitution, no sleeping, 1/120 s sub-steps.
    class RawWorld
    {
    public:
        RawWorld() : dispatcher(&configuration), world(&dispatcher, &broadphase, &solver, &configuration)
        {
            world.setGravity(btVector3(0.0f, -9.81f, 0.0f));
            world.setLatencyMotionStateInterpolation(true);
            addBody(btVector3(50.0f, 0.5f, 50.0f), btVector3(0.0f, -0.5f, 0.0f), 1.0f, true);
            for (int i = 0; i < side * side * side; ++i)
            {
                const glm::vec3 p = boxPosition(i);
                addBody(btVector3(0.5f, 0.5f, 0.5f), btVector3(p.x, p.y, p.z), 1.0f, false);
            }
        }

        ~RawWorld()
        {
            for (auto& body : bodies)
                world.removeRigidBody(body.get());
        }

        void step()
        {
            world.stepSimulation(frameTime, GX::PhysicsManager::maxSubSteps, GX::PhysicsManager::fixedTimeStep);
        }

        // The heights of the dynamic boxes.
        std::vector<float> heights() const
        {
            std::vector<float> result;
            for (const auto& body : bodies)
                if (!body->isStaticObject())
                    result.push_back(body->getWorldTransform().getOrigin().y());
            return result;
        }

    private:
        void addBody(btVector3 half, btVector3 position, float mass, bool isStatic)
        {
            auto* box = new btBoxShape(half);
            auto* compound = new btCompoundShape(true, 0);
            compound->addChildShape(btTransform::getIdentity(), box);
            btVector3 inertia(0.0f, 0.0f, 0.0f);
            if (!isStatic)
                compound->calculateLocalInertia(mass, inertia);
            auto* motion = new btDefaultMotionState(btTransform(btQuaternion::getIdentity(), position));
            auto* body = new btRigidBody(btRigidBody::btRigidBodyConstructionInfo(mass, motion, compound, inertia));
            body->setActivationState(DISABLE_DEACTIVATION);
            body->setMassProps(isStatic ? 0.0f : mass, inertia);
            body->updateInertiaTensor();
            world.addRigidBody(body);
            body->setFriction(0.85f);
            body->setRestitution(0.25f);
            body->setDamping(0.0f, 0.0f);
            shapes.emplace_back(box);
            shapes.emplace_back(compound);
            motions.emplace_back(motion);
            bodies.emplace_back(body);
        }

        btDefaultCollisionConfiguration configuration{btDefaultCollisionConstructionInfo()};
        btCollisionDispatcher dispatcher;
        btDbvtBroadphase broadphase;
        btSequentialImpulseConstraintSolver solver;
        btDiscreteDynamicsWorld world;
        std::vector<std::unique_ptr<btCollisionShape>> shapes;
        std::vector<std::unique_ptr<btMotionState>> motions;
        std::vector<std::unique_ptr<btRigidBody>> bodies;
    };

    void rawBullet(benchmark::State& state)
    {
        for (auto _ : state)
        {
            state.PauseTiming();
            auto world = std::make_unique<RawWorld>();
            state.ResumeTiming();
            for (int f = 0; f < frames; ++f)
                world->step();
            state.PauseTiming();
            if (!boxesFell(state, world->heights()))
                return;
            world.reset();
            state.ResumeTiming();
        }
        state.SetItemsProcessed(state.iterations() * frames);
    }

    // Both worlds side by side, frame by frame, so the load of a shared
    // machine weighs on both alike; the counters hold the totals and their ratio.
    void engineAgainstRawInLockstep(benchmark::State& state)
    {
        GX::installPhysics();
        GX::Engine::getSingleton()->isRuntime = true;
        GX::Scene::loadedScene = "Scenes/Bench.scene";
        double engineSeconds = 0.0, rawSeconds = 0.0;
        using Clock = std::chrono::steady_clock;
        for (auto _ : state)
        {
            buildEngineScene();
            auto raw = std::make_unique<RawWorld>();
            for (int f = 0; f < frames; ++f)
            {
                const auto start = Clock::now();
                GX::PhysicsManager::update(frameTime);
                const auto middle = Clock::now();
                raw->step();
                const auto end = Clock::now();
                engineSeconds += std::chrono::duration<double>(middle - start).count();
                rawSeconds += std::chrono::duration<double>(end - middle).count();
            }
            const bool fell = boxesFell(state, engineHeights()) && boxesFell(state, raw->heights());
            raw.reset();
            clearEngineScene();
            if (!fell)
                return;
        }
        state.counters["engine_s"] = engineSeconds;
        state.counters["raw_s"] = rawSeconds;
        state.counters["ratio"] = rawSeconds > 0.0 ? engineSeconds / rawSeconds : 0.0;
    }
}

BENCHMARK(engineUpdate)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(rawBullet)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(engineWorkBesideTheStep)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(engineAgainstRawInLockstep)->Unit(benchmark::kMillisecond)->Iterations(3);
