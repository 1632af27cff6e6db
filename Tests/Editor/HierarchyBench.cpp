// The hierarchy panel over 10 000 game objects (100 parents of 100 children,
// and 10 000 top-level objects): one whole interface frame, collapsed and
// expanded and scrolled to the middle; refreshHierarchy; a drop of 1 000
// selected objects onto another one.
#include <benchmark/benchmark.h>

#include <imgui.h>
#include <imgui_internal.h>

#include <string>

#include "Components/Transform.h"
#include "Core/Engine.h"
#include "Core/GameObject.h"
#include "EditorUiHarness.h"
#include "Widgets/TreeNode.h"
#include "Widgets/TreeView.h"
#include "Widgets/Undo.h"
#include "Shell/MainWindow.h"
#include "Windows/HierarchyWindow.h"

namespace
{
    // Both shapes have the same number of objects with the same names; just the parent links
    // differ, so a difference in time comes from the tree's form.
    enum class Shape
    {
        Nested,
        Flat
    };

    // 10 000 objects; the nested shape has 100 parents of 99 children.
    std::vector<GX::GameObject*> buildScene(Shape shape)
    {
        GX::Engine& engine = *GX::Engine::getSingleton();
        std::vector<GX::GameObject*> objects;
        // 100 * (1 + 99) = 10 000 objects. Parent p stands at index p * 100 of the result and its
        // child c at p * 100 + 1 + c, in either shape.
        for (int p = 0; p < 100; ++p)
        {
            GX::GameObject* parent = engine.createGameObject();
            parent->setName("Parent " + std::to_string(p));
            objects.push_back(parent);
            for (int c = 0; c < 99; ++c)
            {
                GX::GameObject* child = engine.createGameObject();
                child->setName("Child " + std::to_string(p) + "/" + std::to_string(c));
                if (shape == Shape::Nested)
                    child->getTransform()->setParent(parent->getTransform());
                objects.push_back(child);
            }
        }
        return objects;
    }

    void cleanUp()
    {
        // The engine and the undo history outlive a benchmark. Without this the next one would add
        // its 10 000 objects to those already there.
        GX::Engine::getSingleton()->clear();
        GX::Undo::clearUndo();
    }

    void frameOfPanel(benchmark::State& state, Shape shape, bool expanded)
    {
        {
            // Destruction runs in reverse, so the panel goes first, while the harness is still
            // there.
            NorvaEditorTest::UiHarness ui(800, 600);
            GX::HierarchyWindow panel;
            buildScene(shape);
            panel.refreshHierarchy();
            // The nodes exist once refreshHierarchy has built them, so they are opened after it.
            // In the flat shape they have no children and the value adds no rows.
            for (GX::TreeNode* node : panel.treeView->root->children)
                node->expanded = expanded;
            auto draw = [&] {
                ImGui::SetNextWindowPos(ImVec2(0, 0));
                ImGui::SetNextWindowSize(ImVec2(400, 600));
                panel.update();
            };
            ui.frames(2, draw);
            if (expanded || shape == Shape::Flat)
            {
                // An open parent takes 100 rows, so parent 50 is at row 5000 and its first child
                // at 5001: about the same place as node 5000 of the flat list. The nested,
                // collapsed case has just 100 rows and is measured from the top.
                GX::TreeNode* middle = panel.treeView->root->children[shape == Shape::Flat ? 5000 : 50];
                panel.treeView->scrollToNode = expanded && shape == Shape::Nested ? middle->children[0] : middle;
                // Scrolling and layout settle in these frames, outside the timed loop.
                ui.frames(3, draw);
            }
            for (auto _ : state)
                ui.frame(draw);
            // Reported beside the time to show how many of the 10 000 rows a frame dealt with.
            state.counters["rows drawn"] = double(panel.treeView->visibleRows.size());
        }
        // The block above has ended, so the panel and the harness are gone before the objects they
        // showed are cleared.
        cleanUp();
    }

    void BM_HierarchyFrame_NestedCollapsed(benchmark::State& state) { frameOfPanel(state, Shape::Nested, false); }
    void BM_HierarchyFrame_NestedExpanded(benchmark::State& state) { frameOfPanel(state, Shape::Nested, true); }
    void BM_HierarchyFrame_Flat(benchmark::State& state) { frameOfPanel(state, Shape::Flat, false); }

    void BM_RefreshHierarchy(benchmark::State& state)
    {
        {
            NorvaEditorTest::UiHarness ui(800, 600);
            GX::HierarchyWindow panel;
            // Argument 0 measures the nested shape, 1 the flat one. The first pass fills an empty
            // tree, the later ones replace the nodes of the pass before.
            buildScene(state.range(0) == 0 ? Shape::Nested : Shape::Flat);
            for (auto _ : state)
                panel.refreshHierarchy();
        }
        cleanUp();
    }

    // 1 000 top-level objects selected and dropped on another, then undone (timed together).
    void BM_DropOf1000(benchmark::State& state)
    {
        {
            NorvaEditorTest::UiHarness ui(800, 600);
            GX::HierarchyWindow panel;
            std::vector<GX::GameObject*> objects = buildScene(Shape::Flat);
            panel.refreshHierarchy();
            std::vector<std::string> aliases;
            for (int i = 0; i < 1000; ++i)
                aliases.push_back(objects[std::size_t(i)]->getUniqueName());
            // The target is the last object, index 9999, well outside the 1 000 selected ones at 0
            // to 999, so nothing is dropped onto itself.
            GX::TreeNode* target = panel.treeView->getNodeByAlias(objects.back()->getUniqueName());
            GX::Transform* parent = objects.back()->getTransform();
            const auto drop = [&] {
                panel.treeView->selectNodes(aliases, false);
                // One selected node stands for the drag, yet the whole selection has to move with
                // it, as the count below checks.
                GX::TreeNode* dragged = panel.treeView->selectedNodes.front();
                panel.onDropNode(target, dragged);
                panel.treeView->moveNodes(target, dragged, true);
                // No frame is drawn in this benchmark to drain the queue, so it is run by hand.
                // The deferred work of a drop or an undo is thereby part of the measured time and
                // does not pile up.
                GX::MainWindow::runDeferredActions();
            };
            const auto undo = [] {
                GX::Undo::undo();
                GX::MainWindow::runDeferredActions();
            };
            // Once untimed: the drop must move all 1 000 under the target, the undo take them back.
            drop();
            const std::size_t moved = parent->getChildren().size();
            undo();
            const std::size_t left = parent->getChildren().size();
            // A drop that moved too little would look fast, so the timed loop runs only after a
            // correct round. Each round ends with an undo, so the next starts again with a target
            // without children.
            if (moved != 1000 || left != 0)
                state.SkipWithError(("the drop moved " + std::to_string(moved) + " of 1000 objects, the undo left " +
                                     std::to_string(left))
                                        .c_str());
            else
                for (auto _ : state)
                {
                    drop();
                    undo();
                }
        }
        cleanUp();
    }
}

BENCHMARK(BM_HierarchyFrame_NestedCollapsed)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HierarchyFrame_NestedExpanded)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HierarchyFrame_Flat)->Unit(benchmark::kMicrosecond);
// A refresh goes through the whole scene, not just the visible rows, so it is shown in
// milliseconds where a frame is shown in microseconds.
BENCHMARK(BM_RefreshHierarchy)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DropOf1000)->Unit(benchmark::kMillisecond);
