// The component inspectors over 1 000 selected objects each holding a light,
// a camera and a script: one frame of the object inspector hosting them, an "Intensity"
// edit over the lights and its undo, and a script field edit over the
// scripts beside the same getField + setField calls made directly.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <vector>

#include "CompiledScripts.h"
#include "Core/Engine.h"
#include "Core/GameObject.h"
#include "EditorUiHarness.h"
#include "Inspectors/CameraEditor.h"
#include "Inspectors/InspectorWindow.h"
#include "Inspectors/LightEditor.h"
#include "Inspectors/MonoScriptEditor.h"
#include "Renderer/Camera.h"
#include "Renderer/Light.h"
#include "Scripting/MonoScript.h"
#include "Settings/EditorSettings.h"
#include "Shell/MainWindow.h"
#include "Widgets/Property.h"
#include "Widgets/TreeView.h"
#include "Widgets/Undo.h"

namespace
{
    namespace fs = std::filesystem;
    using Field = GX::MonoScript::MonoFieldInfo;
    constexpr int objectCount = 1000;

    // 1 000 objects with a light, a camera and a script, and the inspectors of the three kinds over them.
    struct Selection
    {
        Selection()
        {
            GX::Engine::getSingleton()->isRuntime = false;
            if (!scripts().open())
                return;
            for (int i = 0; i < objectCount; ++i)
            {
                GX::GameObject* object = GX::Engine::getSingleton()->createGameObject();
                auto* light = new GX::Light();
                auto* camera = new GX::Camera();
                auto* script = new GX::MonoScript();
                object->addComponent(light);
                object->addComponent(camera);
                object->addComponent(script);
                script->setClassName("Mover");
                lights.push_back(light);
                cameras.push_back(camera);
                this->script.push_back(script);
            }
            lightEditor.init(lights);
            cameraEditor.init(cameras);
            scriptEditor.init(this->script);
        }
        ~Selection()
        {
            GX::Undo::clearUndo();
            GX::Engine::getSingleton()->clear();
            GX::APIManager::closeLibrary();
        }

        static TestSupport::CompiledScripts& scripts()
        {
            static TestSupport::CompiledScripts compiled(
                "norva_inspector_bench_", "using NorvaEngine;\npublic class Mover : MonoBehaviour\n{\n"
                                          "    public int count = 1;\n    public float speed = 2.5f;\n"
                                          "    public string title = \"T\";\n    public Vector3 offset;\n}\n");
            return compiled;
        }

        template <class R>
        static R* row(GX::PropertyEditor& editor, const std::string& label)
        {
            for (GX::TreeNode* node : editor.treeView->root->children)
                if (node->name == label)
                    return static_cast<R*>(node);
            return nullptr;
        }

        std::vector<GX::Component*> lights, cameras, script;
        GX::LightEditor lightEditor;
        GX::CameraEditor cameraEditor;
        GX::MonoScriptEditor scriptEditor;
    };

    // The Inspector panel's object inspector over the 1 000 objects: its rows with the light, camera and script
    // inspectors hosted, drawn as the panel draws it.
    void inspectorFrame(benchmark::State& state)
    {
        // The settings file the panel writes at every switch, in a folder removed afterwards.
        struct Folder
        {
            Folder() { fs::create_directories(path); }
            ~Folder()
            {
                std::error_code error;
                fs::remove_all(path, error);
            }
            fs::path path = fs::temp_directory_path() / ("norva_inspector_frame_" + std::to_string(getpid()));
        } folder;
        GX::MainWindow window;
        window.settings->filePath = (folder.path / "Editor.settings").string();
        NorvaEditorTest::UiHarness ui(1000, 800);
        {
            Selection selection;
            if (selection.script.empty())
                return state.SkipWithError("scripts not built");
            std::vector<GX::GameObject*> objects;
            for (GX::Component* light : selection.lights)
                objects.push_back(light->getGameObject());
            window.inspectorWindow->showObjects(objects);
            GX::PropertyEditor* shown = window.inspectorWindow->editor.get();
            int hosted = 0;
            for (GX::TreeNode* row : shown ? shown->treeView->root->children : std::vector<GX::TreeNode*>())
                hosted += row->typeName == "PropEditorHost" &&
                          static_cast<GX::PropEditorHost*>(row)->hostedEditor != nullptr;
            if (hosted < 4)
                return state.SkipWithError("the object inspector hosts no light, camera and script inspectors");
            state.counters["hosted"] = hosted;
            auto draw = [&] { ui.window([&] { shown->update(); }); };
            ui.frames(3, draw);
            for (auto _ : state)
                ui.frame(draw);
            window.inspectorWindow->editor.reset();
            GX::MainWindow::clearDeferredActions();
        }
    }

    void intensityEdit(benchmark::State& state)
    {
        Selection selection;
        auto* row = Selection::row<GX::PropFloat>(selection.lightEditor, "Intensity");
        float value = 1.0f;
        for (auto _ : state)
        {
            row->onChange(row, value += 1.0f);
            if (GX::Undo::records.size() > 256)
            {
                state.PauseTiming();
                GX::Undo::clearUndo();
                state.ResumeTiming();
            }
        }
    }

    void intensityUndo(benchmark::State& state)
    {
        Selection selection;
        auto* row = Selection::row<GX::PropFloat>(selection.lightEditor, "Intensity");
        row->onChange(row, 5.0f);
        for (auto _ : state)
        {
            GX::Undo::undo();
            state.PauseTiming();
            GX::Undo::redo();
            state.ResumeTiming();
        }
    }

    void scriptFieldEdit(benchmark::State& state)
    {
        Selection selection;
        if (selection.script.empty())
            return state.SkipWithError("scripts not built");
        auto* row = Selection::row<GX::PropInt>(selection.scriptEditor, "count");
        int value = 1;
        for (auto _ : state)
        {
            row->onChange(row, ++value);
            if (GX::Undo::records.size() > 64)
            {
                state.PauseTiming();
                GX::Undo::clearUndo();
                state.ResumeTiming();
            }
        }
    }

    // The same engine calls without the inspector: each script's field read, then the new value written.
    void scriptFieldDirect(benchmark::State& state)
    {
        Selection selection;
        if (selection.script.empty())
            return state.SkipWithError("scripts not built");
        int value = 1;
        for (auto _ : state)
        {
            const Field field("count", "System.Int32", GX::MonoScript::ValueVariant(std::int32_t(++value)));
            for (GX::Component* component : selection.script)
            {
                auto* script = static_cast<GX::MonoScript*>(component);
                std::unique_ptr<Field> old(script->getField("count"));
                benchmark::DoNotOptimize(old.get());
                script->setField(field);
            }
        }
    }
}

BENCHMARK(inspectorFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(intensityEdit)->Unit(benchmark::kMicrosecond);
BENCHMARK(intensityUndo)->Unit(benchmark::kMicrosecond);
BENCHMARK(scriptFieldEdit)->Unit(benchmark::kMicrosecond);
BENCHMARK(scriptFieldDirect)->Unit(benchmark::kMicrosecond);
