// CPU time of one camera frame over many static mesh renderers, with and
// without occlusion culling, on the renderer layer's recording back end.
#include <benchmark/benchmark.h>

#include <glm/gtc/matrix_transform.hpp>
#include <gfx/ShaderBinary.h>
#include <gfx/gfx.h>
#include <occlusion/MaskedOcclusion.h>

#include "Assets/Mesh.h"
#include "Components/Transform.h"
#include "Core/Engine.h"
#include "Core/GameObject.h"
#include "Renderer/Camera.h"
#include "Renderer/CameraPipeline.h"
#include "Renderer/MeshRenderer.h"
#include "Renderer/Renderer.h"

namespace
{
    GX::Mesh* makeCube()
    {
        auto* mesh = new GX::Mesh();
        auto* subMesh = new GX::SubMesh();
        for (int i = 0; i < 8; ++i)
        {
            GX::MeshVertex vertex;
            vertex.position = glm::vec3(i & 1 ? 0.5f : -0.5f, i & 2 ? 0.5f : -0.5f, i & 4 ? 0.5f : -0.5f);
            subMesh->vertices.push_back(vertex);
        }
        subMesh->indices = {0, 2, 1, 1, 2, 3, 4, 5, 6, 5, 7, 6, 0, 1, 4, 1, 5, 4,
                            2, 6, 3, 3, 6, 7, 0, 4, 2, 2, 4, 6, 1, 3, 5, 3, 7, 5};
        mesh->subMeshes.push_back(subMesh);
        return mesh;
    }

    gfx::ShaderHandle stage(gfx::ShaderStage kind)
    {
        gfx::ShaderBinary binary;
        binary.stage = kind;
        binary.source = "#version 450 core\nvoid main() {}\n";
        const auto bytes = gfx::encodeShaderBinary(binary);
        return gfx::createShader(gfx::copy(bytes.data(), std::uint32_t(bytes.size())));
    }

    struct Scene
    {
        GX::Mesh* cube = nullptr;
        GX::Camera* camera = nullptr;

        Scene(int count, bool occlusion)
        {
            static bool started = false;
            if (!started)
            {
                gfx::Init init;
                init.type = gfx::RendererType::Noop;
                init.resolution.width = 1280;
                init.resolution.height = 720;
                started = gfx::init(init);
                GX::Renderer::createVertexLayouts();
                // Every full-screen pass and the deferred block run with a stand-in program.
                const gfx::ProgramHandle program =
                    gfx::createProgram(stage(gfx::ShaderStage::Vertex), stage(gfx::ShaderStage::Fragment), true);
                for (gfx::ProgramHandle* field :
                     {&GX::Renderer::programs.combine, &GX::Renderer::programs.backBuffer,
                      &GX::Renderer::programs.presentation, &GX::Renderer::programs.fxaa})
                    *field = program;
            }
            GX::Renderer::width = 1280;
            GX::Renderer::height = 720;
            GX::Renderer::occlusionBuffer = occlusion::MaskedOcclusion::create();
            GX::Renderer::occlusionBuffer->setResolution(1280, 960);
            GX::Renderer::occlusionBuffer->setNearClipPlane(0.1f);
            cube = makeCube();

            GX::Engine* engine = GX::Engine::getSingleton();
            GX::GameObject* eye = engine->createGameObject();
            camera = new GX::Camera();
            eye->addComponent(camera);
            eye->getTransform()->setPosition(glm::vec3(0.0f, 2.0f, 0.0f));
            camera->occlusionCulling = occlusion;

            const int side = int(std::ceil(std::sqrt(double(count))));
            for (int i = 0; i < count; ++i)
            {
                GX::GameObject* object = engine->createGameObject();
                auto* renderer = new GX::MeshRenderer();
                object->addComponent(renderer);
                object->setOcclusionStatic(true);
                object->getTransform()->setPosition(
                    glm::vec3(float(i % side - side / 2) * 2.0f, 0.0f, -2.0f - float(i / side) * 2.0f));
                renderer->setMesh(cube, false);
            }
        }

        ~Scene()
        {
            GX::Engine::getSingleton()->clear();
            delete cube;
            GX::Renderer::occlusionBuffer.reset();
        }
    };

    void cameraFrame(benchmark::State& state)
    {
        Scene scene(int(state.range(0)), state.range(1) != 0);
        for (auto _ : state)
        {
            GX::CameraPipeline::renderFrame(scene.camera, 0);
            gfx::frame();
        }
        state.SetLabel(state.range(1) ? "occlusion culling" : "no occlusion culling");
    }
}

BENCHMARK(cameraFrame)->Args({1000, 0})->Args({1000, 1})->Args({10000, 0})->Args({10000, 1})
    ->Unit(benchmark::kMillisecond);
