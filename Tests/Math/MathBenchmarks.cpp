/*
 * Times ray-against-box tests, box transforms, quaternion-to-angle conversion and the engine's
 * object list with Google Benchmark. Random inputs are built from fixed seeds before the timed
 * loop, so runs work on the same data, and results pass through DoNotOptimize so the compiler
 * cannot drop the work. The object-list case alone uses the shared engine singleton, which it
 * clears before and after.
 */
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "Components/Transform.h"
#include "Core/Engine.h"
#include "Core/GameObject.h"
#include "Math/AxisAlignedBox.h"
#include "Math/Mathf.h"

namespace
{
    std::vector<glm::vec3> randomVectors(size_t n, float range, unsigned seed)
    {
        std::mt19937 rng(seed);
        std::uniform_real_distribution<float> d(-range, range);
        std::vector<glm::vec3> out(n);
        for (auto& v : out)
            v = glm::vec3(d(rng), d(rng), d(rng));
        return out;
    }
}

static void RayAgainstBox(benchmark::State& state)
{
    GX::AxisAlignedBox box(glm::vec3(-1.0f), glm::vec3(1.0f));
    auto origins = randomVectors(1024, 10.0f, 1);
    auto directions = randomVectors(1024, 1.0f, 2);
    size_t i = 0;
    for (auto _ : state)
    {
        // The mask wraps the index over the 1024 entries (1024 & 1023 is 0), which works because
        // the count is a power of two.
        benchmark::DoNotOptimize(GX::intersectRayBox(box, origins[i & 1023], directions[i & 1023]));
        ++i;
    }
}
BENCHMARK(RayAgainstBox);

static void TransformBox(benchmark::State& state)
{
    glm::mat4 m = glm::rotate(glm::translate(glm::mat4(1.0f), glm::vec3(1, 2, 3)), 0.7f, glm::vec3(0, 1, 0));
    for (auto _ : state)
    {
        // transform changes the box in place, so a fresh one is made per pass; a reused box would
        // drift further with every iteration.
        GX::AxisAlignedBox box(glm::vec3(-1.0f), glm::vec3(1.0f));
        box.transform(m);
        benchmark::DoNotOptimize(box);
    }
}
BENCHMARK(TransformBox);

static void QuaternionToEuler(benchmark::State& state)
{
    auto angles = randomVectors(1024, 180.0f, 3);
    std::vector<glm::quat> qs;
    for (auto& a : angles)
        qs.push_back(GX::eulerToQuaternion(a.z, a.y, a.x));
    size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(GX::quaternionToEuler(qs[i++ & 1023]));
}
BENCHMARK(QuaternionToEuler);

// The flat object list: rebuilt after a change of the hierarchy, else cached.
static void GameObjectList(benchmark::State& state)
{
    GX::Engine& engine = *GX::Engine::getSingleton();
    engine.clear();
    std::vector<GX::GameObject*> roots;
    for (int i = 0; i < state.range(0); ++i)
    {
        GX::GameObject* o = engine.createGameObject();
        // Objects 0, 4, 8 and so on are roots and the three after each become its children, so
        // 10000 objects give 2500 roots.
        if (i % 4 != 0 && !roots.empty())
            o->getTransform()->setParent(roots.back()->getTransform());
        else
            roots.push_back(o);
    }
    const bool rebuild = state.range(1) != 0;
    for (auto _ : state)
    {
        if (rebuild)
            engine.gameObjectsDirty = true;
        benchmark::DoNotOptimize(engine.getGameObjects().size());
    }
    engine.clear();
}
BENCHMARK(GameObjectList)->Args({10000, 1})->Args({10000, 0});
