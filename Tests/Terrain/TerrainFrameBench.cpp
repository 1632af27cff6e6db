// A 1025 x 1025 terrain: the CPU time of its frame on the renderer layer's
// recording back end (unchanged, and after one height edit), the rebuild of
// its vertices, and the upload of its buffers on the OpenGL back end (headless
// llvmpipe), where the layer hands them to the driver. Each checks its work:
// the draw recorded, the edit uploaded, the rebuilt height, and the bytes read
// back from the GL buffers; a run that did less is reported as an error.
#include <benchmark/benchmark.h>

#include <epoxy/gl.h>
#include <gfx/gfx.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "EmptyProgram.h"

#include "Core/Engine.h"
#include "Core/GameObject.h"
#include "Renderer/Renderer.h"
#include "Terrain/Terrain.h"
#include "Terrain/TerrainDraw.h"

namespace
{
    constexpr int kSize = 1025;

    // Starts the layer on `type`, once per back end in a row (the last one started stays).
    bool startBackend(gfx::RendererType::Enum type)
    {
        static gfx::RendererType::Enum running = gfx::RendererType::Count;
        if (running == type)
            return true;
        if (running != gfx::RendererType::Count)
            gfx::shutdown();
        running = gfx::RendererType::Count;
        gfx::Init init;
        init.type = type;
        init.fallback = false;
        if (!gfx::init(init) || gfx::getRendererType() != type)
            return false;
        static const bool layouts = [] {
            GX::Renderer::createVertexLayouts();
            return true;
        }();
        (void)layouts;
        running = type;
        return true;
    }

    // One attached 1025-sample terrain, its buffers made and uploaded once.
    struct Field
    {
        GX::Terrain* terrain = nullptr;
        gfx::ProgramHandle program;
        bool ready = false;

        explicit Field(gfx::RendererType::Enum type)
        {
            if (!startBackend(type))
                return;
            program = testsupport::createEmptyProgram();
            GX::GameObject* object = GX::Engine::getSingleton()->createGameObject();
            terrain = new GX::Terrain();
            object->addComponent(terrain);
            terrain->setSize(kSize);
            if (type == gfx::RendererType::Noop)
                draw();
            else
            {
                terrain->rebuildVertices();
                terrain->uploadBuffers();
                gfx::frame();
            }
            ready = terrain->uploadCount == 1 &&
                    terrain->getVertexCount() == std::uint32_t(kSize) * std::uint32_t(kSize);
        }

        ~Field()
        {
            GX::Engine::getSingleton()->clear();
            if (gfx::isValid(program))
                gfx::destroy(program);
            gfx::frame();
        }

        // Draws the terrain with the override program; the draws the frame recorded.
        std::uint32_t draw()
        {
            terrain->onRender(nullptr, 0, GX::Renderer::stateOpaque, program, GX::RenderPath::Deferred, [] {});
            gfx::frame();
            return gfx::getStats()->numDraw;
        }
    };

    // Skips the run with `what` when `ok` is false; returns `ok`.
    bool check(benchmark::State& state, bool ok, const std::string& what)
    {
        if (!ok)
            state.SkipWithError(what.c_str());
        return ok;
    }

    void UnchangedFrame(benchmark::State& state)
    {
        Field field(gfx::RendererType::Noop);
        if (!check(state, field.ready, "the terrain did not start"))
            return;
        std::uint32_t draws = 0;
        for (auto _ : state)
            draws = field.draw();
        // Drawn every frame, uploaded only once.
        if (!check(state, draws == 1, "draws per frame: " + std::to_string(draws)) ||
            !check(state, field.terrain->uploadCount == 1,
                   "uploads of an unchanged terrain: " + std::to_string(field.terrain->uploadCount)))
            return;
        state.counters["uploads"] = double(field.terrain->uploadCount);
    }
    BENCHMARK(UnchangedFrame)->Unit(benchmark::kMicrosecond);

    void FrameAfterOneSetHeight(benchmark::State& state)
    {
        Field field(gfx::RendererType::Noop);
        if (!check(state, field.ready, "the terrain did not start"))
            return;
        const glm::vec3 at(10.0f, 0.0f, -20.0f);
        float h = 0.0f;
        std::uint32_t draws = 0;
        for (auto _ : state)
        {
            field.terrain->setHeight(at, h += 0.25f);
            draws = field.draw();
        }
        // Every edit rebuilt and uploaded before its draw.
        const std::uint32_t uploads = field.terrain->uploadCount - 1;
        if (!check(state, draws == 1, "draws per frame: " + std::to_string(draws)) ||
            !check(state, uploads == state.iterations(),
                   "uploads: " + std::to_string(uploads) + " of " + std::to_string(state.iterations()) + " edits"))
            return;
    }
    BENCHMARK(FrameAfterOneSetHeight)->Unit(benchmark::kMillisecond);

    void RebuildVertices(benchmark::State& state)
    {
        Field field(gfx::RendererType::Noop);
        if (!check(state, field.ready, "the terrain did not start"))
            return;
        // One raised sample: every rebuild puts a vertex at its height.
        field.terrain->setHeight(glm::vec3(10.0f, 0.0f, -20.0f), 0.75f);
        for (auto _ : state)
            field.terrain->rebuildVertices();
        const GX::TerrainVertex* vertices = field.terrain->getVertices();
        bool raised = false;
        for (std::uint32_t i = 0; i < field.terrain->getVertexCount() && !raised; ++i)
            raised = vertices[i].position.y > 0.0f;
        check(state, raised, "the rebuilt vertices do not hold the raised sample");
    }
    BENCHMARK(RebuildVertices)->Unit(benchmark::kMillisecond);

    // The GL buffer of exactly `size` bytes (the layer makes one per buffer); 0 when none.
    GLuint glBufferOfSize(std::size_t size)
    {
        for (GLuint name = 1; name < 4096; ++name)
        {
            if (!glIsBuffer(name))
                continue;
            GLint64 bytes = 0;
            glGetNamedBufferParameteri64v(name, GL_BUFFER_SIZE, &bytes);
            if (std::size_t(bytes) == size)
                return name;
        }
        return 0;
    }

    // Whether the driver's copy of the buffer holds these bytes.
    bool driverHolds(const void* data, std::size_t size)
    {
        const GLuint name = glBufferOfSize(size);
        if (!name)
            return false;
        std::vector<unsigned char> read(size);
        glGetNamedBufferSubData(name, 0, GLsizeiptr(size), read.data());
        return std::memcmp(read.data(), data, size) == 0;
    }

    void UploadBuffers(benchmark::State& state)
    {
        Field field(gfx::RendererType::OpenGL);
        if (!check(state, field.ready, "the terrain did not start on the OpenGL back end"))
            return;
        GX::Terrain& terrain = *field.terrain;
        // Heights that differ from the first upload's, so the read-back tells this one from it.
        terrain.setHeight(glm::vec3(10.0f, 0.0f, -20.0f), 0.75f);
        terrain.rebuildVertices();
        for (auto _ : state)
        {
            terrain.uploadBuffers();
            gfx::frame();
        }
        glFinish();
        if (!check(state, driverHolds(terrain.getVertices(), terrain.getVertexCount() * sizeof(GX::TerrainVertex)),
                   "the GL vertex buffer does not hold the terrain's vertices") ||
            !check(state, driverHolds(terrain.getIndices(), terrain.getIndexCount() * sizeof(std::uint32_t)),
                   "the GL index buffer does not hold the terrain's indices"))
            return;
        state.SetBytesProcessed(std::int64_t(state.iterations()) *
                                std::int64_t(terrain.getVertexCount() * sizeof(GX::TerrainVertex) +
                                             terrain.getIndexCount() * sizeof(std::uint32_t)));
    }
    BENCHMARK(UploadBuffers)->Unit(benchmark::kMillisecond);
}
