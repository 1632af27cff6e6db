// One interface frame of the main window at 1920 x 1080 through the harness:
// the dock host with the default layout, every panel, the inspector, the
// post-render step (deferred actions, shortcuts, camera flight).
#include <benchmark/benchmark.h>

#include "EditorUiHarness.h"
#include "Layout/PanelLayout.h"
#include "Shell/MainWindow.h"

namespace
{
    void mainWindowFrame(benchmark::State& state)
    {
        GX::PanelLayout::main().clear();
        GX::MainWindow window;
        window.animationEditorVisible = false;
        NorvaEditorTest::UiHarness ui(1920, 1080);
        auto draw = [&] {
            window.onUI();
            window.update();
        };
        ui.frames(4, draw);
        for (auto _ : state)
            ui.frame(draw);
        GX::PanelLayout::main().clear();
    }
}

BENCHMARK(mainWindowFrame)->Unit(benchmark::kMicrosecond);
