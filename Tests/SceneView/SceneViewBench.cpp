// The scene view's selection sync over a large scene and the placement ray
// of a dragged object over many mesh renderers.

#include <benchmark/benchmark.h>

#include <gfx/gfx.h>

#include "BenchBackend.h"
#include "SceneViewSupport.h"

#include "Core/GameObject.h"

namespace
{
    // Lets a benchmark use the test fixture as a plain local object: with no test runner to drive
    // it, the constructor and destructor run SetUp and TearDown themselves. The empty TestBody
    // makes the class instantiable, and the using-declarations open the fixture's helpers to the
    // free functions below.
    class BenchScene : public sceneview::SceneViewTest
    {
    public:
        BenchScene() { SetUp(); }
        ~BenchScene() override { TearDown(); }
        void TestBody() override {}
        using SceneViewTest::makeView;
        using BatchingTest::cubeMesh;
        using BatchingTest::material;
        using BatchingTest::object;
        using BatchingTest::engine;
    };

    // Selecting 1 000 of 10 000 objects: the other view's copy, the hierarchy names, UI components and inspector list.
    void BM_SyncSelectionThousandOfTenThousand(benchmark::State& state)
    {
        // Has to succeed before the fixture is built; on failure the benchmark is reported as an
        // error and returns without entering its loop.
        if (!testsupport::startBenchBackend())
        {
            state.SkipWithError("no renderer back end");
            return;
        }
        BenchScene scene;
        GX::SceneWindow& view = scene.makeView();
        std::size_t names = 0;
        GX::SceneWindowServices::selectHierarchyNodes = [&](const std::vector<std::string>& n, bool) {
            names += n.size();
        };
        std::vector<GX::Transform*> selection;
        for (int i = 0; i < 10000; ++i)
        {
            GX::GameObject* object = scene.engine.createGameObject();
            // Picks i = 0, 10, ..., 9990, so 1 000 transforms are selected.
            if (i % 10 == 0)
                selection.push_back(object->getTransform());
        }
        std::vector<GX::Transform*> previous;
        for (auto _ : state)
        {
            view.onSelectionChanged(selection, previous, nullptr);
            benchmark::DoNotOptimize(names);
        }
        // Reports the 1 000 selected objects, not the 10 000 in the scene.
        state.counters["objects"] = double(selection.size());
    }
    BENCHMARK(BM_SyncSelectionThousandOfTenThousand)->Unit(benchmark::kMillisecond);

    // One pointer move of a dragged object over 10 000 cube renderers.
    void BM_PlacementRayTenThousandRenderers(benchmark::State& state)
    {
        if (!testsupport::startBenchBackend())
        {
            state.SkipWithError("no renderer back end");
            return;
        }
        BenchScene scene;
        GX::SceneWindow& view = scene.makeView();
        view.windowPos = glm::vec2(0.0f);
        view.windowSize = glm::vec2(1920.0f, 1080.0f);
        GX::Material* material = scene.material("bench.material");
        GX::Mesh* mesh = scene.cubeMesh();
        // A 100 by 100 grid with a spacing of 3 at y = -2: x runs from -150 to 147 and z from 5 to
        // 302. For i = 257 the cube sits at (21, -2, 11).
        for (int i = 0; i < 10000; ++i)
            scene.object(mesh, material, glm::vec3(float(i % 100) * 3.0f - 150.0f, -2.0f, float(i / 100) * 3.0f + 5.0f),
                         false);
        GX::GameObject* dropped = scene.engine.createGameObject();
        dropped->setLayer(31, true);
        view.droppedObject = dropped->getTransform();
        int x = 0;
        for (auto _ : state)
        {
            // The pointer sweeps x from 900 to 999 and starts over, so successive iterations do
            // not repeat the same ray.
            view.placeDroppedObject(900 + (x++ % 100), 700);
            benchmark::DoNotOptimize(dropped->getTransform()->getPosition());
        }
        // Cleared while the scene still exists, so the view holds no pointer to the dragged
        // transform when the fixture is torn down on return.
        view.droppedObject = nullptr;
    }
    BENCHMARK(BM_PlacementRayTenThousandRenderers)->Unit(benchmark::kMillisecond);
}

BENCHMARK_MAIN();
