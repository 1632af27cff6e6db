// The object inspector's frame (its tree with every hosted row, the "Add
// component" button) drawn through the harness in a 1000 x 800 window, for
// one object of 20 components and for 1 000 selected objects; and the switch
// to it (the inspectors' init, the row states, the settings file written).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Core/Engine.h"
#include "Core/GameObject.h"
#include "EditorUiHarness.h"
#include "Inspectors/InspectorWindow.h"
#include "Widgets/PropertyEditor.h"
#include "Renderer/Camera.h"
#include "Renderer/Light.h"
#include "Settings/EditorSettings.h"
#include "Shell/MainWindow.h"
#include "Widgets/Undo.h"

namespace
{
    namespace fs = std::filesystem;

    // One editor window over a scratch settings folder, plus the objects it inspects. The objects
    // live in the engine singleton, which outlasts a run, so the destructor has to clear them for
    // the next benchmark to start from an empty scene.
    struct Scene
    {
        explicit Scene(int objects, int lightsEach, int camerasEach)
        {
            GX::Engine::getSingleton()->isRuntime = false;
            // The process id in the name keeps two benchmark processes from writing the same
            // settings file.
            folder = fs::temp_directory_path() / ("norva_inspector_bench_" + std::to_string(getpid()));
            fs::create_directories(folder);
            // Set before the first switch, because a switch writes the settings to this path.
            window.settings->filePath = (folder / "Editor.settings").string();
            for (int i = 0; i < objects; ++i)
            {
                GX::GameObject* object = GX::Engine::getSingleton()->createGameObject();
                object->setName("Object " + std::to_string(i));
                for (int k = 0; k < lightsEach; ++k)
                    object->addComponent(new GX::Light());
                for (int k = 0; k < camerasEach; ++k)
                    object->addComponent(new GX::Camera());
                selection.push_back(object);
            }
        }
        ~Scene()
        {
            // The inspector, the undo records and the queued actions can refer to the scene's
            // objects, so they are dropped before the engine is cleared.
            window.inspectorWindow->editor.reset();
            GX::Undo::clearUndo();
            GX::MainWindow::clearDeferredActions();
            GX::Engine::getSingleton()->clear();
            // With an error code a failed removal is ignored; an exception leaving the destructor
            // would end the process.
            std::error_code error;
            fs::remove_all(folder, error);
        }

        fs::path folder;
        GX::MainWindow window;
        std::vector<GX::GameObject*> selection;
    };

    void drawFrames(benchmark::State& state, int objects, int lightsEach, int camerasEach)
    {
        Scene scene(objects, lightsEach, camerasEach);
        NorvaEditorTest::UiHarness ui(1000, 800);
        scene.window.inspectorWindow->showObjects(scene.selection);
        // This raw pointer holds for the whole run because nothing switches the inspector after
        // this point.
        GX::PropertyEditor* shown = scene.window.inspectorWindow->editor.get();
        auto draw = [&] { ui.window([&] { shown->update(); }); };
        // Three untimed frames keep the work of the first draws out of the measured loop.
        ui.frames(3, draw);
        for (auto _ : state)
            ui.frame(draw);
        state.counters["components"] = double(scene.selection.front()->getComponents().size());
        state.counters["objects"] = double(objects);
    }

    // 10 lights, 9 cameras and the object's own transform make the 20 components.
    void inspectorFrameTwentyComponents(benchmark::State& state) { drawFrames(state, 1, 10, 9); }
    void inspectorFrameThousandObjects(benchmark::State& state) { drawFrames(state, 1000, 1, 1); }

    // Times the switch alone, with no frame drawn in the loop. From the second iteration on, each
    // switch also replaces the inspector that the previous one showed.
    void switchToObjects(benchmark::State& state, int objects, int lightsEach, int camerasEach)
    {
        Scene scene(objects, lightsEach, camerasEach);
        NorvaEditorTest::UiHarness ui(1000, 800);
        for (auto _ : state)
            scene.window.inspectorWindow->showObjects(scene.selection);
        state.counters["objects"] = double(objects);
    }

    void switchTwentyComponents(benchmark::State& state) { switchToObjects(state, 1, 10, 9); }
    void switchThousandObjects(benchmark::State& state) { switchToObjects(state, 1000, 1, 1); }
}

BENCHMARK(inspectorFrameTwentyComponents)->Unit(benchmark::kMicrosecond);
BENCHMARK(inspectorFrameThousandObjects)->Unit(benchmark::kMicrosecond);
BENCHMARK(switchTwentyComponents)->Unit(benchmark::kMicrosecond);
BENCHMARK(switchThousandObjects)->Unit(benchmark::kMicrosecond);
