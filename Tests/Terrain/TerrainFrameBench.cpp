// CPU time of a 1025 x 1025 terrain's frame on the renderer layer's recording
// back end: unchanged, after one height edit, and the rebuild and the upload
// of that edit on their own.
#include <benchmark/benchmark.h>

#include <gfx/gfx.h>

#include "EmptyProgram.h"

#include "Core/Engine.h"
#include "Core/GameObject.h"
#include "Renderer/Renderer.h"
#include "Terrain/Terrain.h"

namespace
{
    // One attached 1025-sample terrain drawn once, with an override program.
    struct Field
    {
        GX::Terrain* terrain = nullptr;
        gfx::ProgramHandle program;

        Field()
        {
            static bool started = false;
            if (!started)
            {
                gfx::Init init;
                init.type = gfx::RendererType::Noop;
                started = gfx::init(init);
                GX::Renderer::createVertexLayouts();
            }
            program = testsupport::createEmptyProgram();
            GX::GameObject* object = GX::Engine::getSingleton()->createGameObject();
            terrain = new GX::Terrain();
            object->addComponent(terrain);
            terrain->setSize(1025);
            draw();
        }

        ~Field()
        {
            GX::Engine::getSingleton()->clear();
            gfx::destroy(program);
            gfx::frame();
        }

        void draw()
        {
            terrain->onRender(nullptr, 0, GX::Renderer::stateOpaque, program, GX::RenderPath::Deferred, [] {});
            gfx::frame();
        }
    };

    void UnchangedFrame(benchmark::State& state)
    {
        Field field;
        for (auto _ : state)
            field.draw();
        state.counters["uploads"] = double(field.terrain->uploadCount);
    }
    BENCHMARK(UnchangedFrame)->Unit(benchmark::kMicrosecond);

    void FrameAfterOneSetHeight(benchmark::State& state)
    {
        Field field;
        float h = 0.0f;
        for (auto _ : state)
        {
            field.terrain->setHeight(glm::vec3(10.0f, 0.0f, -20.0f), h += 0.25f);
            field.draw();
        }
    }
    BENCHMARK(FrameAfterOneSetHeight)->Unit(benchmark::kMillisecond);

    void RebuildVertices(benchmark::State& state)
    {
        Field field;
        for (auto _ : state)
            field.terrain->rebuildVertices();
    }
    BENCHMARK(RebuildVertices)->Unit(benchmark::kMillisecond);

    void UploadBuffers(benchmark::State& state)
    {
        Field field;
        for (auto _ : state)
        {
            field.terrain->uploadBuffers();
            gfx::frame();
        }
    }
    BENCHMARK(UploadBuffers)->Unit(benchmark::kMillisecond);
}
