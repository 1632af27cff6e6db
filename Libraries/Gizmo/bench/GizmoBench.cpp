#include "../tests/GizmoTestSupport.h"

#include <benchmark/benchmark.h>

#include <glm/gtc/type_ptr.hpp>

using namespace gizmotest;

namespace
{
    // Every handle of one operation plus the view cube, for a pointer on nothing.
    void hitTests(benchmark::State& state)
    {
        gizmo::View v = camera(glm::vec3(6, 5, 9));
        glm::mat4 m(1.0f);
        auto op = gizmo::Operation(state.range(0));
        const float box[6] = {-1, -1, -1, 1, 1, 1};
        glm::vec2 pointer(10, 10);
        for (auto _ : state)
        {
            benchmark::DoNotOptimize(gizmo::HitTest(v, m, op, gizmo::WORLD, pointer, box));
            benchmark::DoNotOptimize(gizmo::HitViewCube(v.view, {690, 32}, {100, 100}, pointer));
        }
    }

    // A whole Dear ImGui frame with Manipulate and the view cube drawn; arg 4
    // draws no gizmo (the frame's own cost, to subtract).
    void frameWithDrawing(benchmark::State& state)
    {
        ImGuiFrames frames;
        gizmo::View v = camera(glm::vec3(6, 5, 9));
        glm::mat4 m(1.0f), view = v.view;
        const int op = int(state.range(0));
        const float box[6] = {-1, -1, -1, 1, 1, 1};
        for (auto _ : state)
            frames.frame({400, 300}, false, [&] {
                if (op > 3)
                    return;
                gizmo::SetID(1);
                gizmo::SetRect(0, 0, 800, 600);
                gizmo::Manipulate(glm::value_ptr(view), glm::value_ptr(v.projection), gizmo::Operation(op),
                                  gizmo::WORLD, glm::value_ptr(m), nullptr, nullptr, box);
                gizmo::ViewManipulate(glm::value_ptr(view), 10.0f, {690, 32}, {100, 100}, 0);
            });
    }
}

BENCHMARK(hitTests)->DenseRange(0, 3);
BENCHMARK(frameWithDrawing)->DenseRange(0, 4);
BENCHMARK_MAIN();
