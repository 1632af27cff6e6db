// CPU time of one camera frame with 1 000 mesh renderers in range, with and
// without a reflecting water (its reflection is a second scene pass), and of
// the temporary-decal step over 1 000 temporary decals, on the renderer
// layer's recording back end.
#include <benchmark/benchmark.h>

#include <algorithm>

#include <cmath>

#include <gfx/gfx.h>

#include "Assets/Material.h"
#include "Assets/Mesh.h"
#include "Components/Transform.h"
#include "Core/Engine.h"
#include "Core/GameObject.h"
#include "Effects/DecalRenderer.h"
#include "Effects/Water.h"
#include "FakeShaderCompile.h"
#include "Renderer/Camera.h"
#include "Renderer/CameraPipeline.h"
#include "Renderer/MeshRenderer.h"
#include "Renderer/Primitives.h"
#include "Renderer/Renderer.h"

namespace
{
    // Brings up the back end and the shared renderer state once per process. Both benchmarks call
    // it, in whichever order they run. If gfx::init fails, `started` stays false and the next call
    // tries again.
    void start()
    {
        static bool started = false;
        if (started)
            return;
        gfx::Init init;
        init.type = gfx::RendererType::Noop;
        init.resolution.width = 1280;
        init.resolution.height = 720;
        started = gfx::init(init);
        GX::Renderer::createVertexLayouts();
        // One empty program fills all of these slots, so the passes have a valid handle to submit
        // without real shaders.
        const gfx::ProgramHandle program = testsupport::createEmptyProgram();
        for (gfx::ProgramHandle* field :
             {&GX::Renderer::programs.combine, &GX::Renderer::programs.backBuffer, &GX::Renderer::programs.presentation,
              &GX::Renderer::programs.fxaa, &GX::Renderer::programs.deferredLight})
            *field = program;
        // Has to be in place before a benchmark loads its material.
        GX::Material::compileShader = effecttest::fakeCompile;
        GX::Engine* engine = GX::Engine::getSingleton();
        engine->builtinResourcesPath = std::string(NORVA_TEST_SOURCE_DIR) + "/BuiltinResources/";
        engine->assetsPath = "memory/";
        // Temporary decals age only in runtime mode, so without this the decal step would not
        // measure its real work.
        engine->isRuntime = true;
        GX::Renderer::width = 1280;
        GX::Renderer::height = 720;
    }

    // The renderer's unit cube as a mesh.
    GX::Mesh* makeCube()
    {
        GX::Mesh* mesh = GX::Mesh::create("memory/", "bench-cube.mesh");
        auto* subMesh = new GX::SubMesh();
        // Positions and texture coordinates are copied and the other vertex fields keep their
        // defaults. The submesh is filled and added before load().
        for (const GX::Primitives::Vertex& v : GX::Primitives::cubeVertices())
        {
            GX::MeshVertex vertex;
            vertex.position = glm::vec3(v.x, v.y, v.z);
            vertex.texcoord0 = glm::vec2(v.u, v.v);
            subMesh->vertices.push_back(vertex);
        }
        for (std::uint16_t index : GX::Primitives::cubeIndices())
            subMesh->indices.push_back(index);
        mesh->addSubMesh(subMesh);
        mesh->load();
        return mesh;
    }

    // 1 000 cubes with the standard material in front of a camera 2 units up,
    // all within 100 units; optionally a reflecting water at height 0.
    void cameraFrame(benchmark::State& state)
    {
        start();
        GX::Engine* engine = GX::Engine::getSingleton();
        GX::Material* material = GX::Material::create("memory/", "bench.material");
        material->load();
        GX::Mesh* cube = makeCube();
        GX::GameObject* eye = engine->createGameObject();
        auto* camera = new GX::Camera();
        eye->addComponent(camera);
        eye->getTransform()->setPosition(glm::vec3(0.0f, 2.0f, 0.0f));
        for (int i = 0; i < 1000; ++i)
        {
            GX::GameObject* object = engine->createGameObject();
            auto* renderer = new GX::MeshRenderer();
            object->addComponent(renderer);
            renderer->setMesh(cube, false);
            renderer->addSharedMaterial(material);
            // A grid of 32 columns, 2 units apart: x runs from -32 to 30 and z from 2 to 64.
            // Object 999 is in column 7, row 31, at (-18, 1, 64). The farthest cube is about 72
            // units from the camera.
            object->getTransform()->setPosition(glm::vec3(float(i % 32 - 16) * 2.0f, 1.0f, 2.0f + float(i / 32) * 2.0f));
        }
        if (state.range(0) != 0)
        {
            GX::GameObject* surface = engine->createGameObject();
            auto* water = new GX::Water();
            surface->addComponent(water);
            water->setSize(10);
            water->setReflections(true);
            // Without a target there would be no second scene pass, and the figure would pass for
            // a reflecting water. The error keeps the timing loop from running.
            if (!water->hasReflectionTarget())
                state.SkipWithError("no reflection target");
        }
        double draws = 0.0;
        for (auto _ : state)
        {
            GX::CameraPipeline::renderFrame(camera, 0);
            gfx::frame();
            // Read after gfx::frame(), so it counts the draws of the frame just finished.
            draws += double(gfx::getStats()->numDraw);
        }
        // The lower bound of 1 avoids dividing by zero when the loop was skipped.
        draws /= double(std::max<benchmark::IterationCount>(1, state.iterations()));
        // A frame that recorded no draw (the cubes' material drew nothing, say) is an error, not a figure.
        if (draws <= 0.0)
            state.SkipWithError("the frames recorded no draw");
        state.counters["draws"] = draws;
        state.SetLabel(state.range(0) ? "reflecting water" : "no water");
        // Objects go first, since they refer to the mesh and material unloaded next. Leftovers
        // would add to the load of the following run, as start() does not build a new engine.
        engine->clear();
        GX::Mesh::unloadAll();
        GX::Material::unloadAll();
    }

    // The step over 1 000 temporary decals of one material (count 200, long
    // lifetime) seen by one game camera; the removals go to a counter.
    void temporaryDecals(benchmark::State& state)
    {
        start();
        GX::Engine* engine = GX::Engine::getSingleton();
        GX::Material* material = GX::Material::create("memory/", "bench-decal.material");
        material->setUniformBool(GX::DecalRenderer::temporaryDefine, true, true);
        // Argument 1 gives a lifetime of zero, so all decals are expired from the first step;
        // argument 0 gives one that the small steps do not reach in practice.
        material->setUniformFloat(GX::DecalRenderer::lifetimeUniform, state.range(0) ? 0.0f : 1e9f);
        // With 1 000 decals and a limit of 200 there is a surplus of 800 in both variants, so the
        // count rule works even when nothing has expired.
        material->setUniformInt(GX::DecalRenderer::maxCountUniform, 200);
        material->load();
        GX::GameObject* eye = engine->createGameObject();
        // Expired decals are kept when no counting camera exists, so the visibility test needs
        // this one. It stays at the origin and looks along +Z, where the decals lie at z 5 to 36.
        eye->addComponent(new GX::Camera());
        for (int i = 0; i < 1000; ++i)
        {
            GX::GameObject* object = engine->createGameObject();
            auto* decal = new GX::DecalRenderer();
            object->addComponent(decal);
            decal->material = material;
            decal->temporary = true;
            object->getTransform()->setPosition(glm::vec3(float(i % 32) - 16.0f, 0.0f, 5.0f + float(i / 32)));
        }
        std::size_t queued = 0;
        // Only counts and destroys nothing, so every iteration works on the same 1 000 decals.
        const auto queue = [&queued](GX::GameObject*) { ++queued; };
        for (auto _ : state)
            GX::DecalRenderer::updateTemporaryDecals(1.0f / 60.0f, queue);
        benchmark::DoNotOptimize(queued);
        // The total grows over all iterations, so it is divided to give removals asked for per
        // step.
        state.counters["queued"] = double(queued) / double(std::max<benchmark::IterationCount>(1, state.iterations()));
        state.SetLabel(state.range(0) ? "all expired" : "within lifetime");
        engine->clear();
        GX::Material::unloadAll();
    }
}

// The two arguments arrive as state.range(0). A camera frame is reported in milliseconds and the
// decal step in microseconds.
BENCHMARK(cameraFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(temporaryDecals)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
