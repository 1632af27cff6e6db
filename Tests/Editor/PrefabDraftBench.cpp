// Saving a prefab draft of 1 000 objects (a root with 999 children, each with
// a light) against GX::Scene::save of the same objects, both synced to the
// disk; the draft's snapshot, a full serialisation in memory; the prefab
// window's frame with the hierarchy open (thread CPU) and a preview rebuild.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <optional>

#include "BenchTiming.h"
#include "Components/Transform.h"
#include "EditorUiHarness.h"
#include "Core/Engine.h"
#include "Core/GameObject.h"
#include "Prefabs/PrefabDraft.h"
#include "Prefabs/PrefabEditorWindow.h"
#include "Renderer/Light.h"
#include "ScratchProject.h"
#include "Serialization/Scene.h"

namespace
{
    // Shared state for the benchmarks below. The thousand live objects stay in the engine for the
    // scene save, while the draft is a separate record read back from the prefab file written from
    // them.
    struct Project
    {
        std::optional<TestSupport::ScratchProject> scratch;
        std::shared_ptr<GX::Draft> draft;

        Project()
        {
            const auto root = std::filesystem::temp_directory_path() / ("norva_prefab_bench_" + std::to_string(getpid()));
            scratch.emplace(root, (root / "Builtin").string() + "/");
            std::filesystem::create_directories(root / "Assets" / "Prefabs");
            GX::Engine& engine = *GX::Engine::getSingleton();
            engine.isRuntime = false;
            GX::GameObject* top = engine.createGameObject();
            top->setName("Crate");
            // Counting starts at 1 because the root is the first object: 1 + 999 = 1000. Object 10
            // lands at (10, 1.5, 0), since 10 % 7 is 3.
            for (int i = 1; i < 1000; ++i)
            {
                GX::GameObject* object = engine.createGameObject();
                object->setName("Part " + std::to_string(i));
                object->getTransform()->setPosition(glm::vec3(float(i), 0.5f * float(i % 7), 0.0f));
                object->getTransform()->setParent(top->getTransform());
                object->addComponent(new GX::Light());
            }
            GX::Scene::savePrefab(scratch->assetsFolder, "Prefabs/Crate.prefab", top);
            GX::PrefabEditorWindow::open("Prefabs/Crate.prefab");
            // Null when the prefab did not open, so a benchmark that uses the draft checks it
            // first and skips with an error.
            draft = GX::PrefabEditorWindow::currentDraft();
        }

        ~Project()
        {
            // The members are destroyed after this body, so the scratch project is still there
            // while the draft closes and the engine is emptied.
            draft.reset();
            GX::PrefabEditorWindow::closeDraft();
            GX::Engine::getSingleton()->clear();
        }
    };

    Project& project()
    {
        // Built by the first benchmark that asks, then shared and kept until the program ends, so
        // the set-up is outside the timed loops.
        static Project p;
        return p;
    }

    void BM_SaveDraft(benchmark::State& state)
    {
        Project& p = project();
        if (!p.draft)
        {
            state.SkipWithError("the prefab did not open");
            return;
        }
        // No edit is needed between rounds: an unchanged draft is still written in full, with a
        // new backup each time.
        for (auto _ : state)
        {
            if (!GX::PrefabEditorWindow::saveDraft(*p.draft))
            {
                state.SkipWithError(p.draft->status.c_str());
                return;
            }
        }
    }
    // Real time, because waiting for the disk uses no CPU time and would otherwise be missing from
    // the result.
    BENCHMARK(BM_SaveDraft)->Unit(benchmark::kMillisecond)->UseRealTime();

    void BM_SceneSave(benchmark::State& state)
    {
        Project& p = project();
        for (auto _ : state)
        {
            if (!GX::Scene::save(p.scratch->assetsFolder, "Scenes/Crate.scene"))
            {
                state.SkipWithError("the scene was not saved");
                return;
            }
        }
    }
    BENCHMARK(BM_SceneSave)->Unit(benchmark::kMillisecond)->UseRealTime();

    void BM_TakeSnapshot(benchmark::State& state)
    {
        Project& p = project();
        if (!p.draft)
        {
            state.SkipWithError("the prefab did not open");
            return;
        }
        for (auto _ : state)
        {
            // A snapshot equal to the current one is not added, so each round lengthens a name by
            // one character to make the bytes differ.
            p.draft->changed = true;
            p.draft->scene.gameObjects[1].name.push_back('x');
            p.draft->takeSnapshot();
        }
        state.counters["snapshots"] = double(p.draft->history.size());
    }
    BENCHMARK(BM_TakeSnapshot)->Unit(benchmark::kMillisecond);

    void BM_WindowFrame(benchmark::State& state)
    {
        Project& p = project();
        if (!p.draft)
        {
            state.SkipWithError("the prefab did not open");
            return;
        }
        NorvaEditorTest::UiHarness ui(1600, 1000);
        const NorvaEditorTest::Draw draw = [] { GX::PrefabEditorWindow::update(); };
        // Rows open by default: the root with its 999 children.
        ui.frames(3, draw);
        std::size_t drawnRows = 0;
        // A row that was not drawn has no height and adds 0. Fewer than ten drawn rows means the
        // tree is closed, and the timing would be of a nearly empty window.
        for (const GX::Draft::RowRect& row : p.draft->rowRects)
            drawnRows += row.maxY > row.minY;
        if (drawnRows < 10)
        {
            state.SkipWithError("the hierarchy did not open");
            return;
        }
        for (auto _ : state)
        {
            // Manual time is given in seconds, which is what the thread clock returns.
            const double start = NorvaBench::threadCpuSeconds();
            ui.frame(draw);
            state.SetIterationTime(NorvaBench::threadCpuSeconds() - start);
        }
        state.counters["rows_drawn"] = double(drawnRows);
    }
    BENCHMARK(BM_WindowFrame)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(1.0);

    void BM_PreviewRebuild(benchmark::State& state)
    {
        Project& p = project();
        if (!p.draft)
        {
            state.SkipWithError("the prefab did not open");
            return;
        }
        for (auto _ : state)
        {
            // Leaves the draft as a transform edit does, with its preview out of date, before
            // rebuilding it directly.
            p.draft->previewDirty = true;
            p.draft->buildPreview();
        }
    }
    BENCHMARK(BM_PreviewRebuild)->Unit(benchmark::kMillisecond);
}
