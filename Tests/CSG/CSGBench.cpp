// CSG rebuilds of one model of 8, 32 and 128 mixed brushes (cubes, spheres,
// cones and cylinders, one in four subtractive): the engine's quick rebuild
// (validation, boolean folds, provenance, canonical order, sub-meshes, flat
// frames) against the raw corefinement calls on the same world-space meshes
// in the same order; the full rebuild (with lightmap UVs) is reported too.

#include <benchmark/benchmark.h>

#include <array>
#include <string>
#include <vector>

#include <meshbool/MeshBoolean.h>

#include "Application/EngineServices.h"
#include "Assets/Asset.h"
#include "Assets/Material.h"
#include "CSG/CSGBrush.h"
#include "CSG/CSGManager.h"
#include "Components/Transform.h"
#include "Core/Debug.h"
#include "Core/Engine.h"
#include "Core/GameObject.h"
#include "Core/Random.h"

namespace
{
    // A model of `count` brushes scattered over a few units, each overlapping others.
    GX::CSGModel* buildScene(int count)
    {
        GX::Engine& engine = *GX::Engine::getSingleton();
        // Reseeding on each call makes the scatter depend on the count alone, so the raw and the
        // engine benchmarks measure the same model for the same argument.
        GX::Random::seed(1234);
        GX::GameObject* root = engine.createGameObject();
        auto* model = new GX::CSGModel();
        root->addComponent(model);
        // The cube root keeps the crowding steady as the model grows. Positions fill a cube of
        // side 2 * spread, which is 27 units of volume per brush at any count: spread is 3 for 8
        // brushes and about 7.6 for 128.
        const float spread = 1.5f * std::cbrt(float(count));
        for (int i = 0; i < count; ++i)
        {
            GX::GameObject* o = engine.createGameObject();
            o->setName("Brush" + std::to_string(i));
            o->getTransform()->setParent(root->getTransform());
            o->getTransform()->setPosition(glm::vec3(GX::Random::range(-spread, spread),
                                                     GX::Random::range(-spread, spread),
                                                     GX::Random::range(-spread, spread)));
            o->getTransform()->setScale(glm::vec3(GX::Random::range(0.6f, 1.4f), GX::Random::range(0.6f, 1.4f),
                                                  GX::Random::range(0.6f, 1.4f)));
            auto* brush = new GX::CSGBrush();
            o->addComponent(brush);
            // Both subdivisions go in before setBrushType, which generates the geometry from them.
            // Set afterwards, they would leave the default 16 by 16 shapes in place.
            brush->segments = 12;
            brush->stacks = 8;
            brush->setBrushType(i % 4);
            // The type cycles through 0 to 3, so the subtractive brushes are the cylinders. With 8
            // brushes these are numbers 3 and 7.
            brush->operation = (i % 4 == 3) ? 1 : 0;
        }
        return model;
    }

    // The same brushes as the library's meshes, in the rebuild's order.
    void referenceMeshes(GX::CSGModel* model, std::vector<meshbool::TriangleMesh>& meshes,
                         std::vector<bool>& subtract)
    {
        for (GX::Transform* child : model->getGameObject()->getTransform()->getChildren())
        {
            auto* brush = child->getGameObject()->getComponent<GX::CSGBrush>("CSGBrush");
            const GX::CSGBrushMesh mesh = GX::CSGBrushMesh::fromBrush(*brush);
            meshbool::TriangleMesh& out = meshes.emplace_back();
            for (const auto& p : mesh.positions)
                out.positions.insert(out.positions.end(), p.begin(), p.end());
            // Each face becomes a fan around its first corner: a quad 0, 1, 2, 3 gives 0, 1, 2 and
            // 0, 2, 3. Writing the test as h + 1 < size keeps a face of under three corners from
            // wrapping the unsigned arithmetic; it just adds nothing.
            for (const GX::CSGBrushMesh::Face& face : mesh.faces)
                for (std::size_t h = 1; h + 1 < face.indices.size(); ++h)
                {
                    out.indices.insert(out.indices.end(), {face.indices[0], face.indices[h], face.indices[h + 1]});
                    out.tags.push_back(0);
                }
            // One flag per child, pushed in step with the mesh, so subtract[i] belongs to
            // meshes[i].
            subtract.push_back(mesh.subtract);
        }
    }

    // Process-wide setup, run through a function-local static before the first scene is built.
    // Each benchmark function below that uses it has its own static, so the constructor can run
    // twice and must stay repeatable.
    struct Environment
    {
        Environment()
        {
            GX::Application::installServices();
            GX::Material::compileShader = [](GX::Shader*, const std::string&) {};
            GX::Engine::getSingleton()->builtinResourcesPath = std::string(NORVA_SOURCE_DIR) + "/BuiltinResources/";
            GX::Engine::getSingleton()->isRuntime = false;
            GX::Debug::errorListener = [](std::string) {};
        }
    };

    // Reports the triangles a run made; a run that made none is an error, not a figure.
    void reportTriangles(benchmark::State& state, std::size_t triangles)
    {
        if (triangles == 0)
            state.SkipWithError("the rebuild made no triangles");
        else
            state.counters["triangles"] = double(triangles);
    }

    void rebuild(benchmark::State& state, bool withLightmapUVs)
    {
        static Environment environment;
        GX::CSGModel* model = buildScene(int(state.range(0)));
        GX::CSGManager& manager = GX::CSGManager::getSingleton();
        // An untimed rebuild comes first, so work done just on the first call stays out of the
        // figures.
        manager.rebuild(model, withLightmapUVs);
        std::size_t triangles = 0;
        for (auto _ : state)
        {
            manager.rebuild(model, withLightmapUVs);
            // Starting from zero in each pass keeps the count to the last rebuild instead of a sum
            // over passes. If no geometry is found it stays zero, and reportTriangles turns that
            // into an error.
            triangles = 0;
            if (GX::CSGGeometry* g = manager.findGeometry(model))
                for (GX::CSGGeometry::SubMesh* s : g->subMeshes)
                    triangles += std::size_t(s->triangleCount);
        }
        reportTriangles(state, triangles);
        // The geometries point at their models, so they go before the engine destroys the objects.
        manager.clear();
        GX::Engine::getSingleton()->clear();
    }

    void BM_QuickRebuild(benchmark::State& state) { rebuild(state, false); }
    void BM_FullRebuild(benchmark::State& state) { rebuild(state, true); }

    void BM_RawCorefinement(benchmark::State& state)
    {
        static Environment environment;
        GX::CSGModel* model = buildScene(int(state.range(0)));
        std::vector<meshbool::TriangleMesh> meshes;
        std::vector<bool> subtract;
        // Converting the brushes happens outside the timed loop, which leaves the fold itself as
        // the measured work.
        referenceMeshes(model, meshes, subtract);
        std::size_t triangles = 0;
        for (auto _ : state)
            triangles = meshbool::referenceFold(meshes, subtract);
        reportTriangles(state, triangles);
        GX::Engine::getSingleton()->clear();
    }
}

BENCHMARK(BM_RawCorefinement)->Arg(8)->Arg(32)->Arg(128)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QuickRebuild)->Arg(8)->Arg(32)->Arg(128)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FullRebuild)->Arg(8)->Arg(32)->Arg(128)->Unit(benchmark::kMillisecond);
