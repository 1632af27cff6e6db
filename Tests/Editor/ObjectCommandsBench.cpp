// The main window's object commands over a scene of 2 000 top-level objects
// (each with one child; argument 1: the object with a mesh renderer, the
// child with a light) shown in the hierarchy, 1 000 of them selected:
// onDuplicate against GX::GameObject::clone of the same objects alone, onDelete
// and the undo of that deletion. Each checks the objects the command left: a
// command that did nothing (the view not focused, say) is an error, not a figure.
// The duplication and the bare clone also run side by side, with the undo of
// the duplication.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "Assets/Mesh.h"
#include "Components/Transform.h"
#include "Core/Engine.h"
#include "Core/GameObject.h"
#include "EditorUiHarness.h"
#include "Renderer/Light.h"
#include "Renderer/MeshRenderer.h"
#include "Shell/MainWindow.h"
#include "Widgets/Undo.h"
#include "../Support/BenchTiming.h"
#include "Windows/Gizmo.h"
#include "Windows/HierarchyWindow.h"
#include "Windows/SceneWindow.h"

namespace
{
    struct Scene
    {
        NorvaEditorTest::UiHarness ui{800, 600};
        std::optional<GX::MainWindow> window;
        GX::SceneWindow* view = nullptr;
        std::vector<GX::Transform*> selected;
        GX::Mesh mesh;

        // With renderers, each top-level object draws a small mesh (an imported model's usual shape).
        explicit Scene(bool renderers)
        {
            GX::Engine& engine = *GX::Engine::getSingleton();
            engine.isRuntime = false;
            GX::Undo::clearUndo();
            window.emplace();
            view = window->sceneView.get();
            for (int i = 0; i < 2000; ++i)
            {
                GX::GameObject* object = engine.createGameObject();
                object->setName("Object " + std::to_string(i));
                GX::GameObject* child = engine.createGameObject();
                child->setName("Part " + std::to_string(i));
                child->getTransform()->setParent(object->getTransform());
                if (renderers)
                {
                    auto* renderer = new GX::MeshRenderer();
                    object->addComponent(renderer);
                    renderer->setMesh(&mesh, false);
                    child->addComponent(new GX::Light());
                }
                if (i % 2 == 0)
                    selected.push_back(object->getTransform());
            }
            window->hierarchyPanel->refreshHierarchy();
            view->focused = true;
        }

        ~Scene()
        {
            GX::Undo::clearUndo();
            GX::MainWindow::clearDeferredActions();
            GX::Engine::getSingleton()->clear();
            view = nullptr;
            window.reset();
            GX::Engine::getSingleton()->isRuntime = true;
        }

        void select() { view->gizmo->selectObjects(selected, nullptr, false); }

        // Whether the scene holds `expected` objects (children counted) after `what`; an error otherwise.
        static bool holds(benchmark::State& state, std::size_t expected, const char* what)
        {
            const std::size_t objects = GX::Engine::getSingleton()->getGameObjects().size();
            if (objects == expected)
                return true;
            state.SkipWithError((std::string(what) + " left " + std::to_string(objects) + " objects, not " +
                                 std::to_string(expected))
                                    .c_str());
            return false;
        }

        // Takes the copies of the last duplication out again: undone, then dropped with the history.
        void dropCopies()
        {
            window->onUndo();
            GX::Undo::addUndo("Reset");
            GX::Undo::clearUndo();
        }
    };

    void BM_CloneAlone(benchmark::State& state)
    {
        Scene scene(state.range(0) != 0);
        std::vector<GX::GameObject*> copies;
        for (auto _ : state)
        {
            for (GX::Transform* transform : scene.selected)
                copies.push_back(transform->getGameObject()->clone());
            state.PauseTiming();
            for (GX::GameObject* copy : copies)
                delete copy;
            copies.clear();
            state.ResumeTiming();
        }
    }
    BENCHMARK(BM_CloneAlone)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

    void BM_DuplicateSelection(benchmark::State& state)
    {
        Scene scene(state.range(0) != 0);
        for (auto _ : state)
        {
            state.PauseTiming();
            scene.select();
            state.ResumeTiming();
            scene.window->onDuplicate();
            state.PauseTiming();
            if (!Scene::holds(state, 6000, "the duplication"))
                break;
            scene.dropCopies();
            state.ResumeTiming();
        }
    }
    BENCHMARK(BM_DuplicateSelection)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

    // The bare clone, onDuplicate and the undo of that duplication in turn, each
    // timed by the thread's CPU: their medians and duplicate over clone (the
    // median of the paired ratios), steady on a loaded machine.
    void BM_DuplicateAgainstClone(benchmark::State& state)
    {
        Scene scene(state.range(0) != 0);
        std::vector<GX::GameObject*> copies;
        std::vector<double> clones, duplicates, undos, ratios;
        for (auto _ : state)
        {
            double start = NorvaBench::threadCpuSeconds();
            for (GX::Transform* transform : scene.selected)
                copies.push_back(transform->getGameObject()->clone());
            const double clone = NorvaBench::threadCpuSeconds() - start;
            for (GX::GameObject* copy : copies)
                delete copy;
            copies.clear();
            scene.select();
            start = NorvaBench::threadCpuSeconds();
            scene.window->onDuplicate();
            const double duplicate = NorvaBench::threadCpuSeconds() - start;
            if (!Scene::holds(state, 6000, "the duplication"))
                break;
            start = NorvaBench::threadCpuSeconds();
            scene.window->onUndo();
            const double undo = NorvaBench::threadCpuSeconds() - start;
            if (!Scene::holds(state, 4000, "the undo of the duplication"))
                break;
            GX::Undo::addUndo("Reset");
            GX::Undo::clearUndo();
            clones.push_back(clone * 1e3);
            duplicates.push_back(duplicate * 1e3);
            undos.push_back(undo * 1e3);
            ratios.push_back(duplicate / std::max(clone, 1e-9));
            state.SetIterationTime(clone + duplicate + undo);
        }
        state.counters["clone_ms"] = NorvaBench::median(clones);
        state.counters["duplicate_ms"] = NorvaBench::median(duplicates);
        state.counters["undo_ms"] = NorvaBench::median(undos);
        state.counters["duplicate/clone"] = NorvaBench::median(ratios);
    }
    BENCHMARK(BM_DuplicateAgainstClone)->Arg(0)->Arg(1)->UseManualTime()->Iterations(61)->Unit(benchmark::kMillisecond);

    void BM_DeleteSelection(benchmark::State& state)
    {
        Scene scene(state.range(0) != 0);
        for (auto _ : state)
        {
            state.PauseTiming();
            scene.select();
            state.ResumeTiming();
            scene.window->onDelete();
            state.PauseTiming();
            if (!Scene::holds(state, 2000, "the deletion"))
                break;
            scene.window->onUndo();
            GX::Undo::clearUndo();
            state.ResumeTiming();
        }
    }
    BENCHMARK(BM_DeleteSelection)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

    void BM_UndoDeletion(benchmark::State& state)
    {
        Scene scene(state.range(0) != 0);
        for (auto _ : state)
        {
            state.PauseTiming();
            scene.select();
            scene.window->onDelete();
            state.ResumeTiming();
            scene.window->onUndo();
            state.PauseTiming();
            if (!Scene::holds(state, 4000, "the undo"))
                break;
            GX::Undo::clearUndo();
            state.ResumeTiming();
        }
    }
    BENCHMARK(BM_UndoDeletion)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
}

