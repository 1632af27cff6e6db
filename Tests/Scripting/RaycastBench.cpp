// Physics.Raycast from C# on a world of 1 000 bodies beside Bullet's rayTest
// with the same callback from C++, over the same rays. The goal is C# at
// most 1.2 x C++. Every ray runs down a column of spheres and must hit a body:
// a run where one misses is reported as an error, not as a figure.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include <btBulletDynamicsCommon.h>

#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include "Application/EngineServices.h"
#include "Physics/PhysicsManager.h"
#include "Physics/RigidBody.h"
#include "Physics/SphereCollider.h"
#include "ScriptingTestSupport.h"

using namespace ScriptingTest;

namespace
{
    constexpr int rayCount = 1000;

    struct Fixture
    {
        MonoMethod* cast = nullptr;
        bool ready = false;
    };

    // A 10 x 10 x 10 grid of static spheres, 2 units apart.
    Fixture& fixture()
    {
        static Fixture f;
        if (f.ready)
            return f;
        GX::Application::installServices();
        if (!openFixtureLibrary())
            return f;
        GX::Scene::loadedScene = "Bench.scene";
        GX::PhysicsManager::init();
        for (int i = 0; i < 1000; ++i)
        {
            GX::GameObject* object = GX::Engine::getSingleton()->createGameObject();
            object->getTransform()->setPosition(glm::vec3((i % 10) * 2.0f, (i / 100) * 2.0f, ((i / 10) % 10) * 2.0f));
            auto* sphere = new GX::SphereCollider();
            object->addComponent(sphere);
            sphere->setRadius(0.5f);
            auto* body = new GX::RigidBody();
            object->addComponent(body);
            body->setIsStatic(true);
        }
        // The bodies leave the world before the world and the runtime go.
        std::atexit([] {
            GX::Engine::getSingleton()->clear();
            GX::PhysicsManager::shutdown();
            GX::APIManager::closeLibrary();
        });
        MonoClass* bench = mono_class_from_name(GX::APIManager::gameImage, "", "RaycastBench");
        f.cast = bench ? mono_class_get_method_from_name(bench, "Cast", 1) : nullptr;
        f.ready = f.cast && GX::PhysicsManager::rigidBodies.size() == 1000;
        return f;
    }

    // Whether every ray hit a body; reports the run as an error otherwise.
    bool allHit(benchmark::State& state, int hits)
    {
        if (hits == rayCount)
        {
            state.counters["hits"] = hits;
            return true;
        }
        const std::string what = "rays that hit a body: " + std::to_string(hits) + " of " + std::to_string(rayCount);
        state.SkipWithError(what.c_str());
        return false;
    }

    void CSharpRaycast(benchmark::State& state)
    {
        Fixture& f = fixture();
        if (!f.ready)
        {
            state.SkipWithError("fixture not ready");
            return;
        }
        int count = rayCount;
        void* arguments[] = {&count};
        int hits = 0;
        for (auto _ : state)
        {
            MonoObject* exception = nullptr;
            MonoObject* found = mono_runtime_invoke(f.cast, nullptr, arguments, &exception);
            hits = !exception && found ? *static_cast<int*>(mono_object_unbox(found)) : -1;
            if (hits != rayCount)
                break;
        }
        if (!allHit(state, hits))
            return;
        state.SetItemsProcessed(state.iterations() * rayCount);
    }

    void BulletRayTest(benchmark::State& state)
    {
        if (!fixture().ready)
        {
            state.SkipWithError("fixture not ready");
            return;
        }
        btDiscreteDynamicsWorld* world = GX::PhysicsManager::world;
        int found = 0;
        for (auto _ : state)
        {
            found = 0;
            for (int i = 0; i < rayCount; ++i)
            {
                const float x = float(i % 10) * 2.0f, z = float((i / 10) % 10) * 2.0f;
                const btVector3 from(x, 100.0f, z), to(x, -100.0f, z);
                btCollisionWorld::AllHitsRayResultCallback callback(from, to);
                world->rayTest(from, to, callback);
                found += callback.hasHit();
            }
            benchmark::DoNotOptimize(found);
            if (found != rayCount)
                break;
        }
        if (!allHit(state, found))
            return;
        state.SetItemsProcessed(state.iterations() * rayCount);
    }
}

BENCHMARK(CSharpRaycast)->Unit(benchmark::kMillisecond);
BENCHMARK(BulletRayTest)->Unit(benchmark::kMillisecond);
