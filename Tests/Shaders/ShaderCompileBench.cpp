// Cold (empty cache, the tool runs for every stage) and warm (every stage from
// the cache) compiles of the standard shader set: the built-in programs, the
// fallback shader and the standard ".shader" files.
#include "TestSupport.h"

#include "Assets/Shader.h"
#include "Assets/ShaderCompiler.h"
#include "Renderer/BuiltinShaders.h"

#include <benchmark/benchmark.h>

using GX::BuiltinShaders;
using GX::ShaderCompiler;
using namespace RendererTest;

namespace
{
    // The members are references, so a row copies no shader text and the strings in BuiltinShaders
    // have to outlive the table.
    struct Stages
    {
        const std::string& varying;
        const std::string& vertex;
        const std::string& fragment;
    };

    // There are 17 rows, so compileSet asks for 34 stages here. Vertex texts repeat: the tree
    // billboard pair stands in three rows and the fullscreen pair in five, each time with another
    // fragment text. A fragment is compiled with the varying text of its own row, so the two have
    // to be changed together.
    const Stages kPrograms[] = {
        {BuiltinShaders::shadowCasterVarying, BuiltinShaders::shadowCasterVertex, BuiltinShaders::shadowCasterFragment},
        {BuiltinShaders::renderableVarying, BuiltinShaders::renderableVertex, BuiltinShaders::renderableFragment},
        {BuiltinShaders::simpleVarying, BuiltinShaders::simpleVertex, BuiltinShaders::simpleFragment},
        {BuiltinShaders::simpleTextureVarying, BuiltinShaders::simpleTextureVertex, BuiltinShaders::simpleTextureFragment},
        {BuiltinShaders::treeBillboardVarying, BuiltinShaders::treeBillboardVertex, BuiltinShaders::treeBillboardFragment},
        {BuiltinShaders::treeBillboardVarying, BuiltinShaders::treeBillboardVertex, BuiltinShaders::treeCaptureFragment},
        {BuiltinShaders::treeBillboardVarying, BuiltinShaders::treeBillboardVertex, BuiltinShaders::treeBillboardLightFragment},
        {BuiltinShaders::billboardVarying, BuiltinShaders::billboardVertex, BuiltinShaders::billboardFragment},
        {BuiltinShaders::fullscreenVarying, BuiltinShaders::fullscreenVertex, BuiltinShaders::combineFragment},
        {BuiltinShaders::fullscreenVarying, BuiltinShaders::fullscreenVertex, BuiltinShaders::presentationFragment},
        {BuiltinShaders::fullscreenVarying, BuiltinShaders::fullscreenVertex, BuiltinShaders::bloomFragment},
        {BuiltinShaders::fullscreenVarying, BuiltinShaders::fullscreenVertex, BuiltinShaders::reflectionFragment},
        {BuiltinShaders::fullscreenVarying, BuiltinShaders::fullscreenVertex, BuiltinShaders::environmentFilterFragment},
        {BuiltinShaders::finalVarying, BuiltinShaders::finalVertex, BuiltinShaders::finalFragment},
        {BuiltinShaders::backBufferVarying, BuiltinShaders::backBufferVertex, BuiltinShaders::backBufferFragment},
        {BuiltinShaders::fxaaVarying, BuiltinShaders::fxaaVertex, BuiltinShaders::fxaaFragment},
        {BuiltinShaders::skyboxVarying, BuiltinShaders::skyboxVertex, BuiltinShaders::skyboxFragment},
    };

    // Compiles the whole set; returns the number of stages that failed.
    int compileSet(const RealToolFolder& folder)
    {
        // empty() gives a bool, so each stage that comes back without a binary adds 1 to the
        // count.
        int failed = 0;
        for (const auto& p : kPrograms)
        {
            failed += ShaderCompiler::compileStage('v', "/", p.vertex, "", p.varying).empty();
            failed += ShaderCompiler::compileStage('f', "/", p.fragment, "", p.varying).empty();
        }
        // Stub functions take the place of the real backend, so compile() needs no graphics device
        // and the timing covers no program linking. Every program gets the same handle, 1.
        GX::Shader::backend.createProgram = [](const auto&, const auto&, auto&, auto&) -> std::uint16_t { return 1; };
        GX::Shader::backend.destroyProgram = [](std::uint16_t) {};
        const std::string builtin = (folder.bin / "BuiltinResources").string() + "/";
        std::vector<GX::Shader*> shaders;
        GX::Shader* fallback = GX::Shader::create("system/shaders/", "DefaultShader");
        fallback->loadFromSource(BuiltinShaders::defaultShaderText);
        shaders.push_back(fallback);
        for (const char* name : {"Shaders/StandardDeferred.shader", "Shaders/StandardDeferredLight.shader", "Shaders/StandardClouds.shader"})
            if (GX::Shader* s = GX::Shader::load(builtin, name))
                shaders.push_back(s);
        // The shaders are compiled in a loop of their own, after all of them have been loaded.
        // Each one is deleted here, so its passes have to be read before the end of the body.
        for (GX::Shader* s : shaders)
        {
            // The empty string asks for a compile without defines. A pass that ends with no
            // program at all counts as one failure, however many stages it has.
            s->compile("");
            for (const auto* pass : s->passes)
                failed += pass->programs.empty();
            delete s;
        }
        // The real backend comes back only after the deletes, so that no handle made up by the
        // stub reaches the real destroyProgram.
        GX::Shader::backend = GX::ShaderProgramBackend::renderer();
        return failed;
    }

    void BM_ShaderSetCold(benchmark::State& state)
    {
        // One folder serves all iterations, so setting it up is not part of the measured time.
        RealToolFolder folder;
        if (!folder.ready)
        {
            state.SkipWithError("the shader compiler tool is not built");
            return;
        }
        for (auto _ : state)
        {
            // Deleting the cache is kept out of the timing. On the first pass the folder may not
            // exist yet; remove_all then removes nothing and does not throw.
            state.PauseTiming();
            std::filesystem::remove_all(folder.root.path() / "ShaderCache");
            state.ResumeTiming();
            if (compileSet(folder) != 0)
                state.SkipWithError("a stage failed to compile");
        }
    }
    // The count is fixed at two because every iteration runs the external tool over the set again.
    BENCHMARK(BM_ShaderSetCold)->Unit(benchmark::kMillisecond)->Iterations(2);

    void BM_ShaderSetWarm(benchmark::State& state)
    {
        RealToolFolder folder;
        // This first compileSet fills the cache before the timed loop starts. Thanks to the short
        // circuit it is not tried when the tool is absent.
        if (!folder.ready || compileSet(folder) != 0)
        {
            state.SkipWithError("the shader compiler tool is not built or a stage failed");
            return;
        }
        for (auto _ : state)
            if (compileSet(folder) != 0)
                state.SkipWithError("a stage failed to compile");
    }
    BENCHMARK(BM_ShaderSetWarm)->Unit(benchmark::kMillisecond);
}
