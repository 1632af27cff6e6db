// The spline inspector over a spline of 1 000 points: the scene side of a frame
// (the handles following a moved object, the curve and the 1 000 icons drawn
// into a camera's view) and the inspector's frame with every point row.
#include <benchmark/benchmark.h>

#include <memory>

#include <gfx/gfx.h>

#include "BenchBackend.h"
#include "BenchTiming.h"
#include "Components/Spline.h"
#include "GizmoEditorSupport.h"
#include "Inspectors/SplineEditor.h"
#include "Renderer/Renderer.h"
#include "Widgets/Property.h"
#include "Widgets/TreeView.h"
#include "Windows/SceneWindow.h"

namespace
{
    class SplineScene : public gizmoeditor::GizmoTest
    {
    public:
        SplineScene()
        {
            SetUp();
            view = std::make_unique<GX::SceneWindow>("Scene", -1, false);
            delete view->gizmo;
            view->gizmo = gizmo;
            GX::mainSceneView = GX::currentSceneView = view.get();
            GX::GameObject* object = engine.createGameObject();
            object->getTransform()->setPosition({0, 0, 20});
            spline = new GX::Spline();
            object->addComponent(spline);
            for (int i = 0; i < 1000; ++i)
                spline->points.emplace_back(float(i % 40) - 20.0f, float(i / 40) * 0.5f, float(i % 7));
            editor = std::make_unique<GX::SplineEditor>();
            editor->init({spline});
        }
        ~SplineScene() override
        {
            editor.reset();
            view->gizmo = nullptr;
            view.reset();
            GX::mainSceneView = GX::currentSceneView = nullptr;
            TearDown();
        }
        void TestBody() override {}
        using GizmoTest::camera;
        using GizmoTest::frames;

        std::unique_ptr<GX::SceneWindow> view;
        std::unique_ptr<GX::SplineEditor> editor;
        GX::Spline* spline = nullptr;
    };

    // One frame's scene side: the object moved (so all 1 000 handles are placed again), the handles follow,
    // then the curve's 200 segments and the icons in the camera's pass. Timed in thread CPU time; the
    // back end's frame (which replays the draws) is left out.
    void splineSceneFrame(benchmark::State& state)
    {
        if (!testsupport::startBenchBackend())
        {
            state.SkipWithError("no renderer back end");
            return;
        }
        SplineScene scene;
        GX::Transform* object = scene.spline->getGameObject()->getTransform();
        float x = 0.0f;
        for (auto _ : state)
        {
            const double start = NorvaBench::threadCpuSeconds();
            x += 0.01f;
            object->setPosition({x, 0, 20});
            scene.editor->followObjects();
            GX::Renderer::beginCameraBillboards(scene.camera);
            scene.editor->drawGizmos(0, 0, scene.camera);
            GX::Renderer::endCameraBillboards();
            state.SetIterationTime(NorvaBench::threadCpuSeconds() - start);
            gfx::frame();
        }
        state.counters["icons"] = double(GX::Renderer::billboards.size());
    }

    // The inspector's frame with "Points" open: 1 000 point rows in the panel (0: the same frame without the
    // inspector, the harness's own cost).
    void splineInspectorFrame(benchmark::State& state)
    {
        if (!testsupport::startBenchBackend())
        {
            state.SkipWithError("no renderer back end");
            return;
        }
        SplineScene scene;
        if (GX::Property* points = scene.editor->pointsRow)
            points->expanded = true;
        const bool shown = state.range(0) != 0;
        for (auto _ : state)
        {
            const double start = NorvaBench::threadCpuSeconds();
            scene.frames.ui.frame([&] {
                scene.frames.ui.window([&] {
                    if (shown)
                        scene.editor->update();
                });
            });
            state.SetIterationTime(NorvaBench::threadCpuSeconds() - start);
            gfx::frame();
        }
    }
}

BENCHMARK(splineSceneFrame)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(splineInspectorFrame)->DenseRange(0, 1)->UseManualTime()->Unit(benchmark::kMicrosecond);
