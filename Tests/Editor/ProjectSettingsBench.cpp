// One frame of the "Project Settings" panel with 31 layers: every group open,
// the 32 layer rows and the collision matrix of 528 boxes with its turned
// column headers, through the interface harness (Dear ImGui's frame included).
#include <benchmark/benchmark.h>

#include <string>

#include <imgui.h>
#include <imgui_internal.h>

#include "Core/ProjectSettings.h"
#include "EditorUiHarness.h"
#include "Settings/EditorSettings.h"
#include "Windows/ProjectSettingsEditor.h"
#include "Windows/ProjectSettingsWindow.h"

namespace
{
    void panelFrameWithFullMatrix(benchmark::State& state)
    {
        GX::ProjectSettings& settings = GX::ProjectSettings::global();
        const GX::ProjectSettings saved = settings;
        settings.layers.clear();
        for (int i = 1; i < 32; ++i)
            settings.layers.push_back("Layer number " + std::to_string(i));
        {
            NorvaEditorTest::UiHarness ui(1400, 2400);
            GX::EditorSettings editorSettings;
            GX::ProjectSettingsWindow window;
            window.settingsOverride = &editorSettings;
            window.projectSettingsVisible = true;
            window.editor->init();
            auto draw = [&] {
                ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f), ImGuiCond_Always);
                window.update();
                if (ImGui::FindWindowByName("Project Settings"))
                    ImGui::SetWindowSize("Project Settings", ImVec2(1400.0f, 2400.0f));
            };
            ui.frames(3, draw);
            if (window.editor->drawnBoxes.size() != 528)
                return state.SkipWithError("the matrix is not drawn whole");
            for (auto _ : state)
                ui.frame(draw);
            state.counters["boxes"] = double(window.editor->drawnBoxes.size());
        }
        settings = saved;
    }
}

BENCHMARK(panelFrameWithFullMatrix)->Unit(benchmark::kMicrosecond);
