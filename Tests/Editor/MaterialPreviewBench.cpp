// The material preview's frame on the recording back end: steady, and right
// after a float edit of the material (no target is remade and no variant
// compiled for a plain value, so the two should cost the same).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "Assets/Asset.h"
#include "Assets/Material.h"
#include "Assets/Shader.h"
#include "BenchBackend.h"
#include "Core/Engine.h"
#include "EditorUiHarness.h"
#include "Inspectors/MaterialEditor.h"
#include "Renderer/RenderTexture.h"
#include "Effects/FakeShaderCompile.h"
#include "Widgets/Property.h"
#include "Widgets/TreeView.h"
#include "Widgets/Undo.h"

namespace
{
    namespace fs = std::filesystem;

    // A forward material on the built-in sphere, its inspector with the preview, drawn in a harness.
    struct Preview
    {
        Preview()
        {
            GX::Engine& engine = *GX::Engine::getSingleton();
            savedBuiltin = engine.builtinResourcesPath;
            savedLibrary = engine.libraryPath;
            fs::create_directories(library);
            engine.builtinResourcesPath = std::string(NORVA_BENCH_SOURCE_DIR) + "/BuiltinResources/";
            engine.libraryPath = library.string() + "/";
            // Stand-in variants on the recording back end; `compiles` counts the calls that made one.
            GX::Material::compileShader = [this](GX::Shader* shader, const std::string& defines) {
                const std::size_t before = shader->passes.empty() ? 0 : shader->passes.front()->programs.size();
                effecttest::fakeCompile(shader, defines);
                compiles += !shader->passes.empty() && shader->passes.front()->programs.size() > before;
            };
            GX::Shader* shader = GX::Shader::create("memory/", "Preview.shader");
            shader->loadFromSource("name \"Bench/Forward\"\nrender_mode forward\nparams\n{\n"
                                   "    float Gloss glossVal 0.5\n    color Tint tint 1 0 0 1\n}\n"
                                   "pass\n{\n    vertex\n    {\n    }\n    fragment\n    {\n    }\n}\n");
            material = GX::Material::create("memory/", "Preview.material");
            material->setShader(shader);
            material->load();
            editor.init(material, true);
            for (GX::TreeNode* node : editor.treeView->root->children)
                if (node->name == "Gloss")
                    gloss = static_cast<GX::PropFloat*>(node);
        }
        ~Preview()
        {
            GX::Undo::clearUndo();
            GX::Engine& engine = *GX::Engine::getSingleton();
            engine.builtinResourcesPath = savedBuiltin;
            engine.libraryPath = savedLibrary;
            std::error_code error;
            fs::remove_all(library, error);
        }
        void frame()
        {
            ui.frame([this] { ui.window([this] { editor.update(); }); });
            gfx::frame();
        }

        fs::path library = fs::temp_directory_path() / ("norva_preview_bench_" + std::to_string(getpid()));
        std::string savedBuiltin, savedLibrary;
        int compiles = 0;
        GX::Material* material = nullptr;
        GX::MaterialEditor editor;
        GX::PropFloat* gloss = nullptr;
        NorvaEditorTest::UiHarness ui{1000, 800};
    };

    // Both frames pause the timing once per iteration, so that they compare alike.
    void previewSteadyFrame(benchmark::State& state)
    {
        if (!testsupport::startBenchBackend())
            return state.SkipWithError("no recording back end");
        Preview preview;
        if (!preview.editor.previewMesh)
            return state.SkipWithError("no sphere");
        for (int i = 0; i < 3; ++i)
            preview.frame();
        for (auto _ : state)
        {
            state.PauseTiming();
            state.ResumeTiming();
            preview.frame();
        }
    }

    void previewFrameAfterFloatEdit(benchmark::State& state)
    {
        if (!testsupport::startBenchBackend())
            return state.SkipWithError("no recording back end");
        Preview preview;
        if (!preview.editor.previewMesh || !preview.gloss)
            return state.SkipWithError("no sphere or no Gloss row");
        for (int i = 0; i < 3; ++i)
            preview.frame();
        const auto target = preview.editor.previewTarget->frameBuffer.idx;
        const int compiles = preview.compiles;
        float value = 0.5f;
        // Only the frame is timed: the edit's own step is the edit benchmarks' business.
        for (auto _ : state)
        {
            state.PauseTiming();
            preview.gloss->onChange(preview.gloss, value += 0.001f);
            if (GX::Undo::records.size() > 256)
                GX::Undo::clearUndo();
            state.ResumeTiming();
            preview.frame();
        }
        state.counters["targetsKept"] = preview.editor.previewTarget->frameBuffer.idx == target;
        state.counters["variantsCompiled"] = preview.compiles - compiles;
    }
}

BENCHMARK(previewSteadyFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(previewFrameAfterFloatEdit)->Unit(benchmark::kMicrosecond);
