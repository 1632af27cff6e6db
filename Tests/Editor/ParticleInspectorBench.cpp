// The particle system inspector over a system of 16 emitters with 20
// modifiers each: one frame with every node open, scrolled to the middle of
// the rows, and a shape edit with the rebuild of the rows that follows it.
#include <benchmark/benchmark.h>

#include <imgui.h>

#include "Core/Engine.h"
#include "Core/GameObject.h"
#include "EditorUiHarness.h"
#include "Inspectors/ParticleSystemEditor.h"
#include "Particles/ParticleSystem.h"
#include "Widgets/Property.h"
#include "Widgets/TreeView.h"
#include "Widgets/Undo.h"

namespace
{
    constexpr int emitterCount = 16;
    constexpr int modifiersPerEmitter = 20;

    // One system whose emitters carry the six kinds in turn (colour and size with three states each),
    // and its inspector with every row built.
    struct Selection
    {
        Selection()
        {
            GX::Engine::getSingleton()->isRuntime = false;
            GX::GameObject* object = GX::Engine::getSingleton()->createGameObject();
            system = new GX::ParticleSystem();
            object->addComponent(system);
            for (int e = 0; e < emitterCount; ++e)
            {
                GX::ParticleEmitter* emitter = system->addEmitter();
                for (int m = 0; m < modifiersPerEmitter; ++m)
                {
                    GX::ParticleModifier* modifier = emitter->addModifier(GX::ParticleModifierKind(m % 6));
                    if (auto* color = dynamic_cast<GX::ParticleColorModifier*>(modifier))
                        color->colorKeys = {{0.0f, glm::vec4(1.0f)}, {0.5f, glm::vec4(0.5f)}, {1.0f, glm::vec4(0.0f)}};
                    if (auto* size = dynamic_cast<GX::ParticleSizeModifier*>(modifier))
                        size->sizeKeys = {{0.0f, 1.0f}, {0.5f, 2.0f}, {1.0f, 0.0f}};
                }
            }
            editor.init({system});
        }
        ~Selection()
        {
            GX::Undo::clearUndo();
            GX::Engine::getSingleton()->clear();
        }
        int rowCount() const
        {
            int count = 0;
            std::vector<GX::TreeNode*> open = editor.treeView->root->children;
            while (!open.empty())
            {
                GX::TreeNode* node = open.back();
                open.pop_back();
                ++count;
                open.insert(open.end(), node->children.begin(), node->children.end());
            }
            return count;
        }
        GX::ParticleSystem* system = nullptr;
        GX::ParticleSystemEditor editor;
    };

    // One frame of the inspector's tree, every node open (rows start expanded), scrolled to the middle.
    void particleInspectorFrame(benchmark::State& state)
    {
        Selection selection;
        NorvaEditorTest::UiHarness ui(1000, 800);
        auto draw = [&] {
            ui.window([&] {
                selection.editor.update();
                ImGui::SetScrollY(ImGui::GetScrollMaxY() * 0.5f);
            });
        };
        ui.frames(4, draw);
        state.counters["rows"] = selection.rowCount();
        for (auto _ : state)
            ui.frame(draw);
    }

    // A shape edit on emitter 8 (one step, rows marked dirty) and the rebuild of every row after the draw.
    void shapeEditAndRebuild(benchmark::State& state)
    {
        Selection selection;
        auto* shape = static_cast<GX::PropComboBox*>(
            GX::TreeView::findNodeByPath("Emitters/8/Shape", selection.editor.treeView->root));
        if (!shape)
            return state.SkipWithError("no shape row");
        int value = 0;
        for (auto _ : state)
        {
            shape->onChange(shape, value = value == 1 ? 3 : 1);
            selection.editor.rebuildIfDirty();
            state.PauseTiming();
            shape = static_cast<GX::PropComboBox*>(
                GX::TreeView::findNodeByPath("Emitters/8/Shape", selection.editor.treeView->root));
            if (GX::Undo::records.size() > 64)
                GX::Undo::clearUndo();
            state.ResumeTiming();
        }
    }
}

BENCHMARK(particleInspectorFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(shapeEditAndRebuild)->Unit(benchmark::kMicrosecond);
