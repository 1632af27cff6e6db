// The gizmo's frame with drawing, and a click pick over a large scene.
#include <benchmark/benchmark.h>

#include <gfx/gfx.h>

#include "BenchBackend.h"
#include "GizmoEditorSupport.h"
#include "Renderer/Primitives.h"

namespace
{
    // The batching cases' scene helpers outside GoogleTest: a project folder,
    // loaded cube meshes and the editor camera of the gizmo cases.
    class BenchScene : public gizmoeditor::GizmoTest
    {
    public:
        BenchScene() { SetUp(); }
        ~BenchScene() override { TearDown(); }
        void TestBody() override {}
        using GizmoTest::camera;
        using GizmoTest::frames;
        using GizmoTest::cube;
        using GizmoTest::gizmo;
        using GizmoTest::sceneView;
        using GizmoTest::windowPixel;
    };

    // One Dear ImGui frame of the scene view with a selected cube: the handles
    // of the operation (1 move, 2 rotate, 3 scale) and the view cube; 0 draws
    // neither (the frame's own cost, to subtract).
    void gizmoFrame(benchmark::State& state)
    {
        if (!testsupport::startBenchBackend())
        {
            state.SkipWithError("no renderer back end");
            return;
        }
        BenchScene scene;
        // Seen from above and aside, so that three faces of the view cube and every handle show.
        const glm::quat turned = glm::angleAxis(0.5f, glm::vec3(0, 1, 0)) * glm::angleAxis(0.5f, glm::vec3(1, 0, 0));
        scene.camera->getTransform()->setRotation(turned);
        scene.gizmo->selectObjects({scene.cube(turned * glm::vec3(0, 0, 12))}, nullptr, false);
        scene.gizmo->operation = int(state.range(0));
        const auto view = scene.sceneView();
        scene.frames.move({700, 400});
        for (auto _ : state)
            scene.frames.frame(state.range(0) == 0 ? std::function<void()>() : view);
        state.counters["vertices"] = double(ImGui::GetDrawData() ? ImGui::GetDrawData()->TotalVtxCount : 0);
    }

    // A click pick (the scene ray and the selection) over 10 000 mesh
    // renderers and 1 000 icons drawn for the camera.
    void clickPick(benchmark::State& state)
    {
        if (!testsupport::startBenchBackend())
        {
            state.SkipWithError("no renderer back end");
            return;
        }
        BenchScene scene;
        std::vector<GX::Transform*> cubes;
        for (int i = 0; i < 10000; ++i)
            cubes.push_back(scene.cube({float(i % 100) * 3.0f - 150.0f, float(i / 100) * 3.0f - 150.0f, 40.0f}, 0.5f));
        GX::Renderer::beginCameraBillboards(scene.camera);
        for (int i = 0; i < 1000; ++i)
            GX::Primitives::drawBillboard(cubes[std::size_t(i) * 10], nullptr, glm::vec4(1), 1.0f, 0,
                                          gfx::ProgramHandle(), glm::quat(1, 0, 0, 0));
        GX::Renderer::endCameraBillboards();
        const glm::vec2 at = scene.windowPixel(cubes[5050]->getPosition());
        for (auto _ : state)
        {
            scene.gizmo->selectAtPoint(at.x, at.y, false);
            benchmark::DoNotOptimize(scene.gizmo->selection.data());
        }
        state.counters["selected"] = scene.gizmo->selection.size() == 1 ? 1.0 : 0.0;
        GX::Renderer::clearBillboards();
    }
}

BENCHMARK(gizmoFrame)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);
BENCHMARK(clickPick)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
