// The component inspectors over 1 000 selected objects each holding a light,
// a camera and a script: one frame of the object inspector hosting them, an "Intensity"
// edit over the lights and its undo, and a script field edit over the
// scripts beside the same getField + setField calls made directly; and over
// 1 000 vehicles of four wheels, the frame with every wheel expanded and a
// wheel edit; over 1 000 animations and 1 000 audio sources, the frame; over 1 000 mesh renderers sharing
// one material list, the frame.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "CompiledScripts.h"
#include "Animation/Animation.h"
#include "Audio/AudioSource.h"
#include "Core/Engine.h"
#include "Core/GameObject.h"
#include "EditorUiHarness.h"
#include "InspectorFrameBench.h"
#include "Inspectors/CameraEditor.h"
#include "Inspectors/InspectorWindow.h"
#include "Inspectors/LightEditor.h"
#include "Inspectors/MeshRendererEditor.h"
#include "BenchBackend.h"
#include "Effects/FakeShaderCompile.h"
#include "Inspectors/MonoScriptEditor.h"
#include "Inspectors/VehicleEditor.h"
#include "Physics/Vehicle.h"
#include "Renderer/Camera.h"
#include "Renderer/Light.h"
#include "Renderer/MeshRenderer.h"
#include "Assets/Material.h"
#include "Assets/Shader.h"
#include "Scripting/MonoScript.h"
#include "Settings/EditorSettings.h"
#include "Shell/MainWindow.h"
#include "Widgets/Property.h"
#include "Widgets/TreeView.h"
#include "Widgets/Undo.h"

namespace
{
    using Field = GX::MonoScript::MonoFieldInfo;
    // Every edit or undo in the benchmarks below works on this many components at once, so the
    // times are per thousand and not per component.
    constexpr int objectCount = 1000;

    // 1 000 objects with a light, a camera and a script, and the inspectors of the three kinds over them.
    struct Selection
    {
        // When the script library does not open, this returns before making any object: the three
        // lists stay empty and no editor gets its init call. An empty `script` list is the sign of
        // this that callers can test.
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
                // The class compiled by scripts(); its public fields become the rows that the
                // script benchmarks look up, such as "count".
                script->setClassName("Mover");
                lights.push_back(light);
                cameras.push_back(camera);
                // The local `script` hides the member of the same name, hence the `this->`.
                this->script.push_back(script);
            }
            // The inspectors are set up once, after all the objects exist, so each starts with the
            // full list.
            lightEditor.init(lights);
            cameraEditor.init(cameras);
            scriptEditor.init(this->script);
        }
        ~Selection()
        {
            // The undo history concerns the components, so it goes before the engine drops the
            // objects, and the script library is closed last, after the script components. The
            // editors are members and are destroyed after this body, so their destructors run when
            // the components have already been cleared.
            GX::Undo::clearUndo();
            GX::Engine::getSingleton()->clear();
            GX::APIManager::closeLibrary();
        }

        static TestSupport::CompiledScripts& scripts()
        {
            // A function-local static: the source is set up at the first call and shared by each
            // later Selection in the process. Only open() is repeated for each one, paired with
            // closeLibrary() in the destructor.
            static TestSupport::CompiledScripts compiled(
                "norva_inspector_bench_", "using NorvaEngine;\npublic class Mover : MonoBehaviour\n{\n"
                                          "    public int count = 1;\n    public float speed = 2.5f;\n"
                                          "    public string title = \"T\";\n    public Vector3 offset;\n}\n");
            return compiled;
        }

        // Looks only at the direct children of the root and returns the first whose name equals
        // the label, or null. The cast is unchecked, so the caller must name the row's real type.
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
    // inspectors hosted.
    void inspectorFrame(benchmark::State& state)
    {
        // The selection is a local of this callback and `show` runs the whole timed loop, so the
        // objects outlive the frames drawn over them. At least 4 hosted inspectors are required,
        // one more than the three kinds of component added here.
        NorvaBench::objectInspectorFrame(state, 4, [](const auto& show) {
            Selection selection;
            std::vector<GX::GameObject*> objects;
            // Without scripts the list stays empty, and `show` then skips the benchmark with an
            // error instead of timing an empty panel.
            if (!selection.script.empty())
                for (GX::Component* light : selection.lights)
                    objects.push_back(light->getGameObject());
            show(objects);
        });
    }

    // 1 000 objects each with a vehicle of four wheels.
    struct Vehicles
    {
        Vehicles()
        {
            GX::Engine::getSingleton()->isRuntime = false;
            for (int i = 0; i < objectCount; ++i)
            {
                GX::GameObject* object = GX::Engine::getSingleton()->createGameObject();
                auto* vehicle = new GX::Vehicle();
                // The wheels are there before the editor's init below, so it can build a group of
                // rows for each of the four.
                vehicle->getWheels().resize(4);
                object->addComponent(vehicle);
                vehicles.push_back(vehicle);
                objects.push_back(object);
            }
            // Used by the wheel edit, which works on this editor directly; the frame benchmark
            // takes only `objects` and lets the panel make its own.
            editor.init(vehicles);
        }
        ~Vehicles()
        {
            // Same order as in Selection: history first, then the objects it concerns.
            GX::Undo::clearUndo();
            GX::Engine::getSingleton()->clear();
        }
        std::vector<GX::Component*> vehicles;
        std::vector<GX::GameObject*> objects;
        GX::VehicleEditor editor;
    };

    // The object inspector over 1 000 vehicles of four wheels, every wheel group expanded.
    void vehicleInspectorFrame(benchmark::State& state)
    {
        NorvaBench::objectInspectorFrame(state, 2, [](const auto& show) {
            Vehicles selection;
            show(selection.objects);
        });
    }

    // A "Radius" edit under Wheel 2 over the 1 000 vehicles.
    void wheelRadiusEdit(benchmark::State& state)
    {
        Vehicles selection;
        // The row lies three levels down, out of reach of a search through the root's children, so
        // it is found by path. Casting a null result gives null again, so the check after the cast
        // still catches a missing row.
        auto* row = static_cast<GX::PropFloat*>(
            GX::TreeView::findNodeByPath("Wheels/Wheel 2/Radius", selection.editor.treeView->root));
        if (!row)
            return state.SkipWithError("no wheel row");
        float value = 0.5f;
        for (auto _ : state)
        {
            // Calls the row's callback directly, with no frame drawn, so only the edit is timed.
            // The value moves on with each pass, 0.51 and then 0.52, so that no pass repeats the
            // value just written.
            row->onChange(row, value += 0.01f);
            // Keeps the history from growing with the iteration count. If an edit adds one record,
            // the 257th triggers the clearing, which is done with the clock stopped.
            if (GX::Undo::records.size() > 256)
            {
                state.PauseTiming();
                GX::Undo::clearUndo();
                state.ResumeTiming();
            }
        }
    }

    void intensityEdit(benchmark::State& state)
    {
        Selection selection;
        auto* row = Selection::row<GX::PropFloat>(selection.lightEditor, "Intensity");
        float value = 1.0f;
        for (auto _ : state)
        {
            // Writes 2, 3, 4 and so on to all the lights through the callback a UI edit would
            // reach.
            row->onChange(row, value += 1.0f);
            // The history is bounded as in the wheel edit, again outside the measured time.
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
        // One edit before the loop gives the single step that the loop then walks back and forth.
        row->onChange(row, 5.0f);
        for (auto _ : state)
        {
            GX::Undo::undo();
            state.PauseTiming();
            // The redo puts the step back so that the next pass has something to undo; it runs
            // with the clock stopped, so only the undo is measured.
            GX::Undo::redo();
            state.ResumeTiming();
        }
    }

    void scriptFieldEdit(benchmark::State& state)
    {
        Selection selection;
        // The "count" row comes from the compiled class, so without the scripts there is nothing
        // to look up.
        if (selection.script.empty())
            return state.SkipWithError("scripts not built");
        auto* row = Selection::row<GX::PropInt>(selection.scriptEditor, "count");
        int value = 1;
        for (auto _ : state)
        {
            row->onChange(row, ++value);
            // A lower bound than the 256 of the light and wheel edits: the history is emptied as
            // soon as it holds 65 records.
            if (GX::Undo::records.size() > 64)
            {
                state.PauseTiming();
                GX::Undo::clearUndo();
                state.ResumeTiming();
            }
        }
    }

    // A material shader of eleven parameters whose stand-in variants use them all (no compiler run, the
    // recording back end).
    GX::Material* benchMaterial()
    {
        // A null result reaches the caller as "no material", which it turns into a skipped
        // benchmark.
        if (!testsupport::startBenchBackend())
            return nullptr;
        // Set before the material loads, so that no real compiler is needed. The hook is static
        // and nothing here puts it back, so it stays in place after this function returns.
        GX::Material::compileShader = effecttest::fakeCompile;
        GX::Shader* shader = GX::Shader::create("memory/", "Bench.shader");
        // The source comes from this string and not from a file. The shader is loaded first, then
        // given to the material, and only then is the material itself loaded.
        shader->loadFromSource(
            "name \"Bench/Lit\"\nrender_mode deferred\nparams\n{\n    color Color vColor 1 1 1 1\n"
            "    sampler2D Albedo albedoMap\n    float Metallic metallicVal 0 : 0 1\n    float Roughness roughnessVal 0.5\n"
            "    float Specular specularVal 1\n    float Emission emissionVal 0\n    vec2 Tiling uvTiling 1 1\n"
            "    vec2 Offset uvOffset 0 0\n    int Count countVal 1 : 0 8\n    vec3 Axis axisVal 0 1 0\n"
            "    bool Flag flagVal 0\n}\npass\n{\n    vertex\n    {\n    }\n    fragment\n    {\n    }\n}\n");
        GX::Material* material = GX::Material::create("memory/", "Bench.material");
        material->setShader(shader);
        material->load();
        return material;
    }

    // The object inspector over 1 000 mesh renderers sharing one material list: the renderer rows, the slot
    // and the embedded material inspector.
    void meshRendererInspectorFrame(benchmark::State& state)
    {
        NorvaBench::objectInspectorFrame(state, 1, [](const auto& show) {
            GX::Engine::getSingleton()->isRuntime = false;
            GX::Material* material = benchMaterial();
            // Returns before any object is made, so this path has nothing to clear.
            if (!material)
                return show({});
            std::vector<GX::GameObject*> objects;
            for (int i = 0; i < objectCount; ++i)
            {
                GX::GameObject* object = GX::Engine::getSingleton()->createGameObject();
                auto* renderer = new GX::MeshRenderer();
                object->addComponent(renderer);
                // Both slots of each renderer hold the same pointer, so 1 000 renderers and 2 000
                // slots refer to one material.
                renderer->setSharedMaterials({material, material});
                objects.push_back(object);
            }
            show(objects);
            // There is no selection struct with a destructor here, so the objects are cleared by
            // hand, after `show` has finished the timed frames.
            GX::Engine::getSingleton()->clear();
        });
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
            // Built once per pass, inside the measured time, and shared by all the scripts. The
            // type name and the 32-bit value must agree with the `int count` of the compiled
            // class.
            const Field field("count", "System.Int32", GX::MonoScript::ValueVariant(std::int32_t(++value)));
            for (GX::Component* component : selection.script)
            {
                auto* script = static_cast<GX::MonoScript*>(component);
                // The caller owns the returned field; the unique_ptr frees it in each round, so
                // the allocation and its release are part of the measured cost.
                std::unique_ptr<Field> old(script->getField("count"));
                // The old value is not used otherwise; this keeps the compiler from treating the
                // read as needless.
                benchmark::DoNotOptimize(old.get());
                script->setField(field);
            }
        }
    }

    // 1 000 objects each with an animation of three clip entries, and 1 000 with an audio source.
    struct AnimatedSpeakers
    {
        // Makes both sets in one go, 2 000 objects in all, although each benchmark shows only one
        // of the two lists. The other 1 000 are in the engine too while the frames are timed.
        AnimatedSpeakers()
        {
            GX::Engine::getSingleton()->isRuntime = false;
            for (int i = 0; i < objectCount; ++i)
            {
                GX::GameObject* object = GX::Engine::getSingleton()->createGameObject();
                auto* animation = new GX::Animation();
                for (const char* name : {"Walk", "Run", "Jump"})
                {
                    GX::AnimationClipInfo entry;
                    entry.name = name;
                    entry.endFrame = 100;
                    // The three clips are added before the component joins its object, so the
                    // inspector finds them all when it is first shown.
                    animation->addAnimationClip(entry);
                }
                object->addComponent(animation);
                objects.push_back(object);
                GX::GameObject* speaker = GX::Engine::getSingleton()->createGameObject();
                speaker->addComponent(new GX::AudioSource());
                speakers.push_back(speaker);
            }
        }
        ~AnimatedSpeakers()
        {
            GX::Undo::clearUndo();
            GX::Engine::getSingleton()->clear();
        }
        std::vector<GX::GameObject*> objects;
        std::vector<GX::GameObject*> speakers;
    };

    // The object inspector over 1 000 animations of three expanded clip entries.
    void animationInspectorFrame(benchmark::State& state)
    {
        NorvaBench::objectInspectorFrame(state, 2, [](const auto& show) {
            AnimatedSpeakers selection;
            // The selection must stay alive until `show` returns, since the panel works on its
            // objects throughout the timed frames.
            show(selection.objects);
        });
    }

    // The object inspector over 1 000 audio sources.
    void audioSourceInspectorFrame(benchmark::State& state)
    {
        NorvaBench::objectInspectorFrame(state, 2, [](const auto& show) {
            AnimatedSpeakers selection;
            show(selection.speakers);
        });
    }
}

// Google Benchmark may call a function several times to settle on an iteration count. Each call
// builds and tears down its own selection outside the `state` loop, so that work adds to the run
// but not to the reported times.
BENCHMARK(inspectorFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(animationInspectorFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(audioSourceInspectorFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(vehicleInspectorFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(meshRendererInspectorFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(intensityEdit)->Unit(benchmark::kMicrosecond);
BENCHMARK(wheelRadiusEdit)->Unit(benchmark::kMicrosecond);
BENCHMARK(intensityUndo)->Unit(benchmark::kMicrosecond);
BENCHMARK(scriptFieldEdit)->Unit(benchmark::kMicrosecond);
BENCHMARK(scriptFieldDirect)->Unit(benchmark::kMicrosecond);
