#pragma once

// The asset previews' benchmarks on llvmpipe: the preview drawn as the
// Inspector panel draws it, its own CPU time measured.

#include <functional>

#include <imgui.h>

#include "BenchTiming.h"
#include "Renderer/Renderer.h"

namespace NorvaBench
{
    // The interface callback draws `preview` in a 300 x 320 window at the top left; `seconds` takes the calling
    // thread's CPU time of each call.
    inline void timePreviewInWindow(std::function<void()> preview, double& seconds)
    {
        GX::Renderer::setUICallback([preview = std::move(preview), &seconds] {
            ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
            ImGui::SetNextWindowSize(ImVec2(300.0f, 320.0f));
            ImGui::Begin("Preview", nullptr, ImGuiWindowFlags_NoDecoration);
            const double start = threadCpuSeconds();
            preview();
            seconds = threadCpuSeconds() - start;
            ImGui::End();
        });
    }
}
