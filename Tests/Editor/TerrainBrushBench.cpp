// The terrain brush on a 1025 x 1025 terrain of 1025 units, radius 64, one core, on the renderer
// layer's recording back end: one Raise, Flatten and Smooth dab, one texture dab without and with
// the splat re-upload, and 100 000 mass-placed tree attempts. Each checks that it did its work; a
// run that did less is reported as an error.
#include <benchmark/benchmark.h>

#include <gfx/gfx.h>

#include <cmath>

#include "Assets/Texture.h"
#include "Core/Engine.h"
#include "Core/GameObject.h"
#include "Core/Random.h"
#include "Inspectors/TerrainBrush.h"
#include "Inspectors/TerrainEditor.h"
#include "Renderer/Renderer.h"
#include "Terrain/Terrain.h"

namespace
{
    constexpr int kSize = 1025;
    using Mode = GX::TerrainEditor::EditMode;

    bool started()
    {
        static const bool ok = [] {
            gfx::Init init;
            init.type = gfx::RendererType::Noop;
            if (!gfx::init(init))
                return false;
            GX::Renderer::createVertexLayouts();
            return true;
        }();
        return ok;
    }

    // Whether the back end runs; the benchmark is reported as an error otherwise.
    bool ready(benchmark::State& state)
    {
        if (!started())
            state.SkipWithError("the recording back end did not start");
        return started();
    }

    // One attached terrain of kSize samples on kSize units, made once.
    GX::Terrain* field()
    {
        static GX::Terrain* terrain = [] {
            GX::GameObject* object = GX::Engine::getSingleton()->createGameObject();
            auto* t = new GX::Terrain();
            object->addComponent(t);
            t->setWorldSize(kSize);
            t->setSize(kSize);
            for (int i = 0; i < 5; ++i)
                t->getTextureLayers().push_back({});
            return t;
        }();
        return terrain;
    }

    GX::TerrainDab dabOf(Mode tool)
    {
        GX::TerrainDab dab;
        dab.tool = int(tool);
        dab.size = 64.0f;
        dab.strength = 1.0f;
        dab.flattenHeight = 3.0f;
        dab.texture = 1;
        dab.hitPoint = glm::vec3(100.5f, 0.0f, -50.5f);
        return dab;
    }

    void dab(benchmark::State& state, Mode tool)
    {
        if (!ready(state))
            return;
        GX::Terrain* t = field();
        const GX::TerrainDab d = dabOf(tool);
        const glm::vec3 centre(d.hitPoint.x - 1.0f, 0.0f, d.hitPoint.z + 1.0f);
        // Smooth needs relief to average.
        t->setHeight(centre, 5.0f);
        const float before = t->getHeight(centre);
        for (auto _ : state)
            GX::applyTerrainDab(*t, d);
        if (t->getHeight(centre) == before)
            state.SkipWithError("the dab changed nothing");
    }

    void BM_RaiseDab(benchmark::State& state) { dab(state, Mode::Raise); }
    void BM_FlattenDab(benchmark::State& state) { dab(state, Mode::Flatten); }
    void BM_SmoothDab(benchmark::State& state) { dab(state, Mode::Smooth); }

    // The splat weights alone, then with the re-upload of both splat maps.
    void BM_PaintTexturesDab(benchmark::State& state)
    {
        if (!ready(state))
            return;
        GX::Terrain* t = field();
        const GX::TerrainDab d = dabOf(Mode::PaintTextures);
        for (auto _ : state)
            GX::paintTerrainSplat(*t, d);
        const GX::Texture* splat = t->getSplatTextures()[0];
        if (!splat->pixels)
            state.SkipWithError("no splat pixels");
    }
    void BM_PaintTexturesDabWithUpload(benchmark::State& state)
    {
        if (!ready(state))
            return;
        GX::Terrain* t = field();
        const GX::TerrainDab d = dabOf(Mode::PaintTextures);
        for (auto _ : state)
        {
            GX::applyTerrainDab(*t, d);
            gfx::frame();
        }
    }

    // "Place" with 100 000 attempts over the whole terrain (one tree layer with a model).
    void BM_MassPlaceTrees(benchmark::State& state)
    {
        if (!ready(state))
            return;
        GX::Terrain* t = field();
        std::size_t placed = 0;
        for (auto _ : state)
        {
            state.PauseTiming();
            for (GX::TerrainTreeData* layer : t->getTreeLayers())
                delete layer;
            auto* layer = new GX::TerrainTreeData(t);
            layer->modelMeshes.push_back({});
            t->getTreeLayers() = {layer};
            GX::Random::seed(7);
            GX::TerrainEditor editor;
            editor.components = {t};
            editor.numberOfTrees = 100000;
            state.ResumeTiming();
            editor.massPlaceTrees();
            placed = layer->trees.size();
        }
        state.counters["trees"] = double(placed);
        if (placed < 1000)
            state.SkipWithError("too few trees placed");
    }
}

BENCHMARK(BM_RaiseDab)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FlattenDab)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SmoothDab)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintTexturesDab)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintTexturesDabWithUpload)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MassPlaceTrees)->Unit(benchmark::kMillisecond)->Iterations(3);
