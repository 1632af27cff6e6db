// CPU time of one camera frame over many static mesh renderers, with and
// without occlusion culling, on the renderer layer's recording back end; and
// of whole frames with shadows over cubes marked occlusion static or not, with
// the camera's occlusion culling off and on, the four side by side.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>
#include <gfx/gfx.h>
#include <occlusion/MaskedOcclusion.h>

#include "Assets/Material.h"
#include "Assets/Mesh.h"
#include "Assets/Shader.h"
#include "BenchBackend.h"
#include "BenchTiming.h"
#include "EmptyProgram.h"
#include "Components/Transform.h"
#include "Core/Engine.h"
#include "Core/GameObject.h"
#include "Renderer/Camera.h"
#include "Renderer/CameraPipeline.h"
#include "Renderer/Light.h"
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

namespace
{
    // The shadowed frame of `scene`: the spot light's map, then the camera with its directional cascades;
    // thread CPU ms of the engine's work (the renderer layer's replay, gfx::frame, apart).
    double shadowedFrame(Scene& scene)
    {
        const double start = NorvaBench::threadCpuSeconds();
        GX::Renderer::beginPassFrame();
        GX::Renderer::renderPointAndSpotLightShadows();
        GX::CameraPipeline::renderFrame(scene.camera, 0);
        GX::Renderer::endPassFrame();
        const double ms = (NorvaBench::threadCpuSeconds() - start) * 1e3;
        gfx::frame();
        return ms;
    }

    // Whole frames over the cubes with a directional light and a spot light casting shadows: the cubes marked
    // occlusion static or not, the camera culling by occlusion or not, the four cases in turn each round (the
    // order turned every round), a few frames each after one untimed; the medians of each and the ratios of
    // static over plain.
    void shadowedFrames(benchmark::State& state)
    {
        Scene scene(int(state.range(0)), false);
        GX::Engine* engine = GX::Engine::getSingleton();
        for (GX::LightType type : {GX::LightType::Directional, GX::LightType::Spot})
        {
            GX::GameObject* object = engine->createGameObject();
            auto* light = new GX::Light();
            object->addComponent(light);
            light->setType(type);
            light->castShadows = true;
            light->radius = 60.0f;
            light->updateShadowMaps();
            object->getTransform()->setPosition(glm::vec3(0.0f, 20.0f, 30.0f));
            object->getTransform()->setRotation(glm::angleAxis(glm::radians(70.0f), glm::vec3(1, 0, 0)));
        }
        std::vector<GX::GameObject*> cubes;
        for (GX::GameObject* object : engine->getGameObjects())
            if (object->getComponent("MeshRenderer"))
                cubes.push_back(object);

        // Case k: occlusion static (k & 1), culling by occlusion (k & 2).
        std::vector<double> ms[4];
        double draws[4] = {0, 0, 0, 0};
        int round = 0;
        for (auto _ : state)
        {
            for (int step = 0; step < 4; ++step)
            {
                const int k = (step + round) % 4;
                for (GX::GameObject* cube : cubes)
                    cube->setOcclusionStatic((k & 1) != 0);
                scene.camera->occlusionCulling = (k & 2) != 0;
                shadowedFrame(scene);
                for (int frame = 0; frame < 3; ++frame)
                    ms[k].push_back(shadowedFrame(scene));
                draws[k] = double(gfx::getStats()->numDraw);
            }
            ++round;
        }
        const char* names[4] = {"plain_off", "static_off", "plain_on", "static_on"};
        for (int k = 0; k < 4; ++k)
        {
            state.counters[std::string(names[k]) + "_ms"] = NorvaBench::median(ms[k]);
            state.counters[std::string(names[k]) + "_draws"] = draws[k];
        }
        state.counters["static/plain_off"] = NorvaBench::median(ms[1]) / NorvaBench::median(ms[0]);
        state.counters["static/plain_on"] = NorvaBench::median(ms[3]) / NorvaBench::median(ms[2]);
    }
}

BENCHMARK(shadowedFrames)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(12);

BENCHMARK(cameraFrame)->Args({1000, 0})->Args({1000, 1})->Args({10000, 0})->Args({10000, 1})
    ->Unit(benchmark::kMillisecond);
