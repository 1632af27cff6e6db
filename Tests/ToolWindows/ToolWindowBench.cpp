// The tool windows' per-frame cost: a console frame over a full list of 999
// entries (with and without a selected entry's message box), and a frame of
// the navigation overlay over an unchanged 100 000-triangle mesh, which
// uploads nothing.
#include <benchmark/benchmark.h>

#include <imgui.h>

#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "BenchBackend.h"
#include "BenchTiming.h"
#include "EditorUiHarness.h"
#include "Windows/ConsoleWindow.h"
#include "Windows/NavigationWindow.h"

namespace
{
    // Measures what one frame costs in two tool windows. The console part fills a list, warms up
    // and then times single frames by thread CPU time, once with and once without a selected
    // entry. The overlay part uploads a generated grid in a first frame, then times frames in
    // which the same data comes back, and reports the uploads counted meanwhile.
    void consoleFrame(benchmark::State& state, bool selected)
    {
        NorvaEditorTest::UiHarness ui(1280, 800);
        GX::ConsoleWindow console;
        // The index keeps every message different. Every third one carries the error text, 333 in
        // all, while the second argument cycles through 0 to 3.
        for (int i = 0; i < 999; ++i)
            console.log("x.cs(" + std::to_string(i) + ",1): " + (i % 3 == 0 ? "error CS0103" : "a line of output") +
                            std::string(40, 'm'),
                        i % 4);
        if (selected)
            console.selectedIndex = 500;
        auto draw = [&] {
            ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
            ImGui::SetNextWindowSize(ImVec2(1200.0f, 400.0f));
            console.update();
        };
        // Three frames run before timing starts, so first-frame work stays out of the samples.
        ui.frames(3, draw);
        std::vector<double> samples;
        for (auto _ : state)
        {
            const double start = NorvaBench::threadCpuSeconds();
            ui.frame(draw);
            // The clock is read before push_back runs, so growth of the vector is not part of the
            // sample.
            samples.push_back(NorvaBench::threadCpuSeconds() - start);
        }
        // Reports how many entries the console really holds, so a list shorter than 999 would show
        // in the results.
        state.counters["entries"] = double(console.snapshot().size());
        // Seconds times 1000 gives milliseconds; the median keeps a few slow frames from moving
        // the figure.
        state.counters["median CPU ms"] = NorvaBench::median(samples) * 1000.0;
    }

    void BM_ConsoleFrame_999Entries(benchmark::State& state)
    {
        consoleFrame(state, false);
    }
    BENCHMARK(BM_ConsoleFrame_999Entries)->Unit(benchmark::kMicrosecond);

    // Uses the same list as the benchmark above, so the difference between the two is the cost of
    // the selection.
    void BM_ConsoleFrame_999Entries_Selected(benchmark::State& state)
    {
        consoleFrame(state, true);
    }
    BENCHMARK(BM_ConsoleFrame_999Entries_Selected)->Unit(benchmark::kMicrosecond);

    // 100 000 triangles of a grid.
    std::vector<glm::vec3> gridTriangles()
    {
        std::vector<glm::vec3> v;
        v.reserve(300000);
        // Each pass adds one cell of two triangles, 6 vertices, so 50 000 passes reach 300 000.
        // With 224 cells to a row, the last index 49 999 lands at x = 47, z = 223.
        for (int i = 0; v.size() < 300000; ++i)
        {
            const float x = float(i % 224), z = float(i / 224);
            v.insert(v.end(), {glm::vec3(x, 0, z), glm::vec3(x + 1, 0, z), glm::vec3(x, 0, z + 1)});
            if (v.size() < 300000)
                v.insert(v.end(), {glm::vec3(x + 1, 0, z), glm::vec3(x + 1, 0, z + 1), glm::vec3(x, 0, z + 1)});
        }
        return v;
    }

    void BM_NavMeshOverlayFrame_100000TrianglesUnchanged(benchmark::State& state)
    {
        if (!testsupport::startBenchBackend())
        {
            state.SkipWithError("no renderer back end");
            // SkipWithError only marks the run as skipped; the return is what keeps the code below
            // from rendering.
            return;
        }
        // Declared before the window, so it outlives the callback that returns a reference to it.
        const std::vector<glm::vec3> triangles = gridTriangles();
        GX::NavigationWindow window;
        window.navMeshShown = [] { return true; };
        window.triangleSource = [&]() -> const std::vector<glm::vec3>& { return triangles; };
        // The first frame uploads the mesh; the measured ones find it unchanged.
        window.renderNavMesh(0);
        state.counters["first frame uploads"] = double(window.overlayUploads);
        // Read after the first frame, so the "uploads" counter covers the measured frames alone
        // and should be 0.
        const int uploadsBefore = window.overlayUploads;
        for (auto _ : state)
            window.renderNavMesh(0);
        state.counters["triangles"] = double(triangles.size() / 3);
        state.counters["uploads"] = double(window.overlayUploads - uploadsBefore);
    }
    BENCHMARK(BM_NavMeshOverlayFrame_100000TrianglesUnchanged)->Unit(benchmark::kMicrosecond);
}
