// CPU time of one camera frame over many static mesh renderers, with and
// without occlusion culling, on the renderer layer's recording back end.
#include <benchmark/benchmark.h>

#include <algorithm>

#include <glm/gtc/matrix_transform.hpp>
#include <gfx/gfx.h>
#include <occlusion/MaskedOcclusion.h>

#include "Assets/Material.h"
#include "Assets/Mesh.h"
#include "Assets/Shader.h"
#include "BenchBackend.h"
#include "EmptyProgram.h"
#include "Components/Transform.h"
#include "Core/Engine.h"
#include "Core/GameObject.h"
#include "Renderer/Camera.h"
#include "Renderer/CameraPipeline.h"
#include "Renderer/MeshRenderer.h"
#include "Renderer/Renderer.h"

namespace
{
    // A unit cube, its buffers made.
    GX::Mesh* makeCube()
    {
        GX::Mesh* mesh = GX::Mesh::create("bench/", "Cube.mesh");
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
        mesh->load();
        return mesh;
    }

    // A camera and `count` static cubes in view, all of one deferred material
    // whose one pass draws with a stand-in program.
    struct Scene
    {
        GX::Mesh* cube = nullptr;
        GX::Camera* camera = nullptr;
        GX::Shader shader{"bench/", "Cube.shader"};
        GX::Material material;

        Scene(int count, bool occlusion)
        {
            static const gfx::ProgramHandle program = [] {
                testsupport::startBenchBackend();
                // Draws take the built-in uniforms by index, as in a started renderer.
                GX::Renderer::createUniforms();
                const gfx::ProgramHandle made = testsupport::createEmptyProgram();
                // Every full-screen pass and the deferred block run with it too.
                for (gfx::ProgramHandle* field :
                     {&GX::Renderer::programs.combine, &GX::Renderer::programs.backBuffer,
                      &GX::Renderer::programs.presentation, &GX::Renderer::programs.fxaa})
                    *field = made;
                return made;
            }();
            GX::Renderer::width = 1280;
            GX::Renderer::height = 720;
            GX::Renderer::occlusionBuffer = occlusion::MaskedOcclusion::create();
            GX::Renderer::occlusionBuffer->setResolution(1280, 960);
            GX::Renderer::occlusionBuffer->setNearClipPlane(0.1f);
            cube = makeCube();

            auto* pass = new GX::Shader::Pass;
            GX::Shader::PassProgram variant;
            variant.program = program.idx;
            pass->programs.push_back(variant);
            shader.passes.push_back(pass);
            shader.renderMode = GX::Shader::RenderMode::Deferred;
            material.shader = &shader;
            material.definesString = "";
            shader.loaded = true;
            material.loaded = true;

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
                    glm::vec3(float(i % side - side / 2) * 2.0f, 0.0f, 2.0f + float(i / side) * 2.0f));
                renderer->setMesh(cube, false);
                renderer->setSharedMaterials({&material});
            }
        }

        ~Scene()
        {
            GX::Engine::getSingleton()->clear();
            delete cube;
            // The program is the benchmark's, kept for the next scene.
            for (auto* pass : shader.passes)
                for (auto& variant : pass->programs)
                    variant.program = gfx::kInvalidHandle;
            GX::Renderer::occlusionBuffer.reset();
        }
    };

    void cameraFrame(benchmark::State& state)
    {
        Scene scene(int(state.range(0)), state.range(1) != 0);
        double draws = 0.0;
        for (auto _ : state)
        {
            GX::Renderer::beginPassFrame();
            GX::CameraPipeline::renderFrame(scene.camera, 0);
            GX::Renderer::endPassFrame();
            gfx::frame();
            draws += double(gfx::getStats()->numDraw);
        }
        state.counters["draws"] = draws / double(std::max<benchmark::IterationCount>(1, state.iterations()));
        state.SetLabel(state.range(1) ? "occlusion culling" : "no occlusion culling");
    }
}

BENCHMARK(cameraFrame)->Args({1000, 0})->Args({1000, 1})->Args({10000, 0})->Args({10000, 1})
    ->Unit(benchmark::kMillisecond);
