// The collider and CSG brush inspectors over 1 000 selected objects: the
// object inspector's frame over box colliders and over cube brushes; "Size"
// over 1 000 box colliders on live bodies beside the same BoxCollider::setSize
// calls alone; the "Brush" group's "UV Scale" over 1 000 brushes (the model
// rebuild it queues is not run); and the face highlight of 1 000 brushes on
// the recording back end beside the same quads, their matrices made
// beforehand, submitted directly.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "BenchBackend.h"
#include "Assets/Texture.h"
#include "CSG/CSGBrush.h"
#include "Components/Transform.h"
#include "Core/Engine.h"
#include "Core/GameObject.h"
#include "InspectorFrameBench.h"
#include "Inspectors/CSGBrushEditor.h"
#include "Inspectors/ColliderEditors.h"
#include "Math/Mathf.h"
#include "Physics/BoxCollider.h"
#include "Physics/PhysicsManager.h"
#include "Physics/RigidBody.h"
#include "Renderer/BuiltinUniform.h"
#include "Renderer/Renderer.h"
#include "Shell/MainWindow.h"
#include "Widgets/Property.h"
#include "Widgets/TreeView.h"
#include "Widgets/Undo.h"

namespace
{
    constexpr int objectCount = 1000;

    // 1 000 objects with one component of kind C each (and a live rigid body when `live`).
    template <class C>
    struct Objects
    {
        explicit Objects(bool live = false) : live(live)
        {
            GX::Engine& engine = *GX::Engine::getSingleton();
            engine.isRuntime = live;
            if (live)
                GX::PhysicsManager::init();
            for (int i = 0; i < objectCount; ++i)
            {
                GX::GameObject* object = engine.createGameObject();
                object->getTransform()->setPosition(glm::vec3(float(i % 40) * 3.0f, 0.0f, float(i / 40) * 3.0f));
                if (live)
                    object->addComponent(new GX::RigidBody());
                auto* component = new C();
                object->addComponent(component);
                components.push_back(component);
                objects.push_back(object);
            }
        }
        ~Objects()
        {
            GX::Undo::clearUndo();
            GX::MainWindow::clearDeferredActions();
            GX::Engine::getSingleton()->clear();
            if (live)
                GX::PhysicsManager::shutdown();
            GX::Engine::getSingleton()->isRuntime = false;
        }
        // Every few hundred steps the history and the deferred queue are emptied outside the timing.
        static void trim(benchmark::State& state)
        {
            if (GX::Undo::records.size() < 128)
                return;
            state.PauseTiming();
            GX::Undo::clearUndo();
            GX::MainWindow::clearDeferredActions();
            state.ResumeTiming();
        }
        bool live;
        std::vector<GX::Component*> components;
        std::vector<GX::GameObject*> objects;
    };

    template <class R>
    R* rowAt(GX::PropertyEditor& editor, const std::string& path)
    {
        return static_cast<R*>(GX::TreeView::findNodeByPath(path, editor.treeView->root));
    }

    void boxColliderInspectorFrame(benchmark::State& state)
    {
        NorvaBench::objectInspectorFrame(state, 2, [](const auto& show) {
            Objects<GX::BoxCollider> selection;
            show(selection.objects);
        });
    }

    void cubeBrushInspectorFrame(benchmark::State& state)
    {
        NorvaBench::objectInspectorFrame(state, 2, [](const auto& show) {
            Objects<GX::CSGBrush> selection;
            show(selection.objects);
        });
    }

    // "Size" over 1 000 box colliders whose objects have live bodies: one step, a new box and a rebuilt body each.
    void boxSizeEdit(benchmark::State& state)
    {
        Objects<GX::BoxCollider> selection(true);
        GX::BoxColliderEditor editor;
        editor.init(selection.components);
        auto* size = rowAt<GX::PropVector3>(editor, "Size");
        float x = 1.0f;
        for (auto _ : state)
        {
            size->onChange(size, glm::vec3(x += 0.01f, 1.0f, 1.0f));
            Objects<GX::BoxCollider>::trim(state);
        }
    }

    // The 1 000 BoxCollider::setSize calls alone.
    void boxSizeDirect(benchmark::State& state)
    {
        Objects<GX::BoxCollider> selection(true);
        float x = 1.0f;
        for (auto _ : state)
        {
            x += 0.01f;
            for (GX::Component* c : selection.components)
                static_cast<GX::BoxCollider*>(c)->setSize(glm::vec3(x, 1.0f, 1.0f));
        }
    }

    // The "Brush" group's "UV Scale" over 1 000 cube brushes: every face's scale, the per-face record.
    void brushUVScaleEdit(benchmark::State& state)
    {
        Objects<GX::CSGBrush> selection;
        GX::CSGBrushEditor editor;
        editor.init(selection.components);
        auto* scale = rowAt<GX::PropVector2>(editor, "Brush/UV Scale");
        float s = 1.0f;
        for (auto _ : state)
        {
            scale->onChange(scale, glm::vec2(s += 0.01f));
            Objects<GX::CSGBrush>::trim(state);
        }
    }

    // A scene view's camera, as the renderer hands it to the render callbacks.
    class EditorView : public GX::RenderCamera
    {
    public:
        int getDepth() const override { return 0; }
        bool isAutoRender() const override { return true; }
        bool isEditorCamera() const override { return true; }
        bool isActiveCamera() const override { return true; }
        void renderFrame(int) override {}
    };

    bool startBackend(benchmark::State& state)
    {
        static const bool ready = [] {
            if (!testsupport::startBenchBackend())
                return false;
            GX::Renderer::createUniforms();
            return true;
        }();
        if (!ready)
            state.SkipWithError("no recording back end");
        return ready;
    }

    constexpr int overlayView = 249;

    // The highlight of face 2 over 1 000 cube brushes, one frame's submissions per iteration.
    void faceHighlight(benchmark::State& state)
    {
        if (!startBackend(state))
            return;
        Objects<GX::CSGBrush> selection;
        GX::CSGBrushEditor editor;
        editor.init(selection.components);
        editor.faceProps[2]->hovered = true;
        EditorView view;
        for (auto _ : state)
        {
            editor.renderFaceHighlight(overlayView, 0, &view);
            state.PauseTiming();
            gfx::frame();
            state.ResumeTiming();
        }
    }

    // The same 1 000 quads submitted directly, their matrices made beforehand: buffers (each quad's own, or with
    // argument 1 one pair for all), state, texture, uniform, submit.
    void faceQuadsDirect(benchmark::State& state)
    {
        if (!startBackend(state))
            return;
        Objects<GX::CSGBrush> selection;
        std::vector<glm::mat4> models;
        for (GX::GameObject* object : selection.objects)
        {
            const GX::Transform& t = *object->getTransform();
            const glm::vec3 s = t.getScale();
            models.push_back(glm::translate(glm::mat4(1.0f), t.getPosition() + t.getRotation() * glm::vec3(0, s.y, 0)) *
                             glm::mat4_cast(t.getRotation() * GX::eulerToQuaternion(0.0f, 0.0f, 90.0f)) *
                             glm::scale(glm::mat4(1.0f), glm::vec3(s.x, s.z, s.y)));
        }
        const float vertices[20] = {-1, 1, 0, 0, 0, 1, 1, 0, 32767, 0, -1, -1, 0, 0, 32767, 1, -1, 0, 32767, 32767};
        const std::uint16_t indices[6] = {0, 2, 1, 1, 2, 3};
        const glm::vec4 color(1.0f, 1.0f, 0.0f, 0.5f);
        const std::uint64_t stateBits = GFX_STATE_WRITE_RGB | GFX_STATE_WRITE_A | GFX_STATE_WRITE_Z |
                                        GFX_STATE_DEPTH_TEST_ALWAYS | GFX_STATE_BLEND_ALPHA;
        const gfx::VertexLayout& layout = GX::Renderer::layouts.positionTexCoord;
        const bool shared = state.range(0) != 0;
        for (auto _ : state)
        {
            gfx::TransientVertexBuffer tvb;
            gfx::TransientIndexBuffer tib;
            for (std::size_t i = 0; i < models.size(); ++i)
            {
                const glm::mat4& model = models[i];
                if (i == 0 || !shared)
                {
                    gfx::allocTransientVertexBuffer(&tvb, 4, layout);
                    gfx::allocTransientIndexBuffer(&tib, 6);
                    std::memcpy(tvb.data, vertices, sizeof vertices);
                    std::memcpy(tib.data, indices, sizeof indices);
                }
                gfx::setVertexBuffer(0, &tvb);
                gfx::setIndexBuffer(&tib);
                gfx::setTransform(&model[0][0]);
                gfx::setState(stateBits, 0);
                if (GX::Renderer::nullTexture)
                    gfx::setTexture(0, GX::Renderer::uniform(GX::BuiltinUniform::AlbedoMap),
                                    GX::Renderer::nullTexture->handle, UINT32_MAX);
                gfx::setUniform(GX::Renderer::uniform(GX::BuiltinUniform::Color), &color[0]);
                gfx::submit(gfx::ViewId(overlayView), GX::Renderer::programs.simple, 0, GFX_DISCARD_ALL);
            }
            state.PauseTiming();
            gfx::frame();
            state.ResumeTiming();
        }
    }
}

BENCHMARK(boxColliderInspectorFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(cubeBrushInspectorFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(boxSizeEdit)->Unit(benchmark::kMicrosecond);
BENCHMARK(boxSizeDirect)->Unit(benchmark::kMicrosecond);
BENCHMARK(brushUVScaleEdit)->Unit(benchmark::kMicrosecond);
BENCHMARK(faceHighlight)->Unit(benchmark::kMicrosecond);
BENCHMARK(faceQuadsDirect)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
