/*
 * Builds a tree, draws it frame by frame and turns nodes into mouse positions. Nodes go in through
 * add, a frame draws them, and the lookups and clicks then work from the rows of the last update,
 * so a frame must come before them. Selection reports pile up in order until a test clears them.
 */
#pragma once

// A tree view drawn inside the harness's window, with helpers to find rows and click them.

#include <imgui.h>

#include <string>
#include <vector>

#include "EditorUiHarness.h"
#include "Widgets/TreeNode.h"
#include "Widgets/TreeView.h"

namespace EditorTreeTest
{
    using NorvaEditorTest::Rect;
    using NorvaEditorTest::UiHarness;

    struct TreeFixture
    {
        UiHarness ui;
        GX::TreeView tree;
        std::vector<std::vector<std::string>> selections;

        TreeFixture()
        {
            // The callback captures this, as does the function from draw(), so a fixture must not
            // be copied or moved.
            tree.onSelectionChanged = [this](std::vector<std::string> aliases) { selections.push_back(aliases); };
        }

        // A node under `parent` (the root when null) whose name and alias are `name`.
        GX::TreeNode* add(const std::string& name, GX::TreeNode* parent = nullptr)
        {
            auto* node = new GX::TreeNode(&tree);
            node->name = name;
            // With the alias equal to the name, selection reports can be compared with names;
            // names should therefore differ within a fixture.
            node->alias = name;
            (parent ? parent : tree.root)->addChild(node);
            return node;
        }

        NorvaEditorTest::Draw draw()
        {
            return [this] { ui.window([this] { tree.update(); }); };
        }

        void frame() { ui.frame(draw()); }
        void frames(int count) { ui.frames(count, draw()); }

        Rect row(const GX::TreeNode* node) const { return UiHarness::rowRect(tree, node); }
        ImVec2 label(const GX::TreeNode* node) const { return UiHarness::rowLabel(tree, node); }

        std::vector<std::string> drawnNames() const
        {
            std::vector<std::string> names;
            for (const GX::TreeView::VisibleRow& r : tree.visibleRows)
                names.push_back(r.node->name);
            return names;
        }

        void click(const GX::TreeNode* node, int button = 0) { ui.click(label(node), draw(), button); }
    };
}
