// One interface frame of a 10 000-node tree through the harness (NewFrame,
// the tree in a window, Render, the deferred actions): 100 collapsed parents
// of 100 nodes each, and the same tree fully expanded (10 100 rows) scrolled
// to the middle.
#include <benchmark/benchmark.h>

#include <imgui.h>
#include <imgui_internal.h>

#include <string>

#include "EditorUiHarness.h"
#include "Widgets/TreeView.h"

namespace
{
    void buildTree(GX::TreeView& tree, bool expanded)
    {
        for (int p = 0; p < 100; ++p)
        {
            auto* parent = new GX::TreeNode(&tree);
            parent->name = "Parent " + std::to_string(p);
            // Names here are for reading; a generated alias gives each of the 10 100 nodes an
            // identifier of its own.
            parent->alias = GX::TreeNode::newId();
            parent->expanded = expanded;
            parent->draggable = true;
            // Parents accept drops from their own tree and children have no formats set, so both
            // kinds of row are part of the measured frame.
            parent->setSupportedFormats({"*."});
            tree.root->addChild(parent);
            for (int c = 0; c < 100; ++c)
            {
                auto* child = new GX::TreeNode(&tree);
                child->name = "Child " + std::to_string(p) + "/" + std::to_string(c);
                child->alias = GX::TreeNode::newId();
                child->draggable = true;
                parent->addChild(child);
            }
        }
    }

    void frameOfTree(benchmark::State& state, bool expanded)
    {
        NorvaEditorTest::UiHarness ui(800, 600);
        GX::TreeView tree;
        tree.name = "Hierarchy";
        buildTree(tree, expanded);
        auto draw = [&] { ui.window([&] { tree.update(); }); };
        // The first frames are left out of the timing, since layout and sizes settle in them.
        ui.frames(2, draw);
        if (expanded)
        {
            // An expanded parent takes 101 rows, so this child is row 50 * 101 + 1 = 5051 of 10
            // 100, counted from 0.
            tree.scrollToNode = tree.root->children[50]->children[0];
            // The scroll request is carried out while drawing; these frames let it finish before
            // timing starts.
            ui.frames(3, draw);
        }
        for (auto _ : state)
            ui.frame(draw);
        // Taken from the last frame, the counters show how many rows were really submitted and
        // that the scroll took place.
        state.counters["rows drawn"] = double(tree.visibleRows.size());
        state.counters["scroll y"] = double(ImGui::FindWindowByName("Test")->Scroll.y);
    }

    void BM_TreeFrame_100CollapsedParentsOf100(benchmark::State& state)
    {
        frameOfTree(state, false);
    }
    BENCHMARK(BM_TreeFrame_100CollapsedParentsOf100)->Unit(benchmark::kMicrosecond);

    void BM_TreeFrame_10000RowsScrolledToTheMiddle(benchmark::State& state)
    {
        frameOfTree(state, true);
    }
    BENCHMARK(BM_TreeFrame_10000RowsScrolledToTheMiddle)->Unit(benchmark::kMicrosecond);
}
