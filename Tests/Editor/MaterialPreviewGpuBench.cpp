// The material preview on llvmpipe: the calling thread's CPU time of one
// preview frame (onUpdatePreview) of a standard deferred material, steady and
// right after a "Roughness" edit (a plain value: no target is remade and no
// variant compiled, so both should cost the same).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include <imgui.h>

#include "Assets/Asset.h"
#include "Assets/Material.h"
#include "Assets/Shader.h"
#include "PreviewBench.h"
#include "Core/Engine.h"
#include "GpuTestSetup.h"
#include "Inspectors/MaterialEditor.h"
#include "Renderer/RenderTexture.h"
#include "Renderer/Renderer.h"
#include "Widgets/Property.h"
#include "Widgets/TreeView.h"
#include "Widgets/Undo.h"

namespace
{
    namespace fs = std::filesystem;

    // Times preview frames of a standard material; `edit` runs before each timed frame (untimed).
    void previewFrames(benchmark::State& state, bool edit)
    {
        NorvaGpuTest::useBuildTree();
        std::string error;
        SDL_Window* sdl = NorvaGpuTest::openRenderer("Material preview bench", 640, 480, error);
        if (!sdl)
            return state.SkipWithError(error.c_str());
        const fs::path library = fs::temp_directory_path() / ("norva_material_preview_bench_" + std::to_string(getpid()));
        fs::create_directories(library);
        GX::Engine::getSingleton()->libraryPath = library.string() + "/";
        {
            GX::Material* material = GX::Material::create("memory/", "Bench.material");
            material->load();
            // The inner block destroys the editor before unloadAll and closeRenderer below, so it
            // doesn't outlive the material it shows or the renderer it draws with.
            GX::MaterialEditor editor;
            editor.init(material, true);
            GX::PropFloat* roughness = nullptr;
            for (GX::TreeNode* node : editor.treeView->root->children)
                if (node->name == "Roughness")
                    roughness = static_cast<GX::PropFloat*>(node);
            double seconds = 0.0;
            // Hands over `seconds` by reference ahead of the loop: nothing here assigns it again,
            // and each renderFrame is expected to leave the preview call's time in it.
            NorvaBench::timePreviewInWindow([&] { editor.onUpdatePreview(); }, seconds);
            for (int frame = 0; frame < 3; ++frame)
                GX::Renderer::renderFrame();
            // An error set before the loop makes its range empty, so a null `roughness` is not
            // dereferenced by the edit, and control still reaches the clean-up.
            if (!roughness || !editor.previewMesh)
                state.SkipWithError("no Roughness row or no sphere");
            const auto target = editor.previewTarget->frameBuffer.idx;
            float value = 0.5f;
            for (auto _ : state)
            {
                if (edit)
                {
                    // Steps by 0.01 from 0.5, and once past 0.9 starts again at 0.1, so that each
                    // edit stores a value different from the one before.
                    roughness->onChange(roughness, value = value > 0.9f ? 0.1f : value + 0.01f);
                    // Keeps the undo list from growing over the 300 iterations; the cost stays out
                    // of the result, since the time reported is `seconds` alone.
                    if (GX::Undo::records.size() > 256)
                        GX::Undo::clearUndo();
                }
                GX::Renderer::renderFrame();
                state.SetIterationTime(seconds);
            }
            // 1 when the target's frame buffer index equals the one noted before the first timed
            // frame, 0 when it differs.
            state.counters["targetsKept"] = editor.previewTarget->frameBuffer.idx == target;
            // Goes first: the callback reaches `editor` and `seconds`, which end with this block.
            GX::Renderer::setUICallback({});
            GX::Undo::clearUndo();
        }
        GX::Asset::unloadAll();
        NorvaGpuTest::closeRenderer(sdl);
        GX::Engine::getSingleton()->libraryPath.clear();
        std::error_code ignored;
        fs::remove_all(library, ignored);
    }

    void materialPreviewSteady(benchmark::State& state) { previewFrames(state, false); }
    void materialPreviewAfterFloatEdit(benchmark::State& state) { previewFrames(state, true); }
}

BENCHMARK(materialPreviewSteady)->Unit(benchmark::kMicrosecond)->UseManualTime()->Iterations(300);
BENCHMARK(materialPreviewAfterFloatEdit)->Unit(benchmark::kMicrosecond)->UseManualTime()->Iterations(300);
