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
            tree.onSelectionChanged = [this](std::vector<std::string> aliases) { selections.push_back(aliases); };
        }

        // A node under `parent` (the root when null) whose name and alias are `name`.
        GX::TreeNode* add(const std::string& name, GX::TreeNode* parent = nullptr)
        {
            auto* node = new GX::TreeNode(&tree);
            node->name = name;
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

        // The row's rectangle in the last frame (invalid when it was not drawn).
        Rect row(const GX::TreeNode* node) const
        {
            for (const GX::TreeView::VisibleRow& r : tree.visibleRows)
                if (r.node == node)
                    return Rect{r.rect[0], r.rect[1], r.rect[2], r.rect[3]};
            return {};
        }

        // A point on the row's label, right of the open arrow.
        ImVec2 label(const GX::TreeNode* node) const
        {
            const Rect r = row(node);
            return ImVec2(r.minX + 40.0f, r.center().y);
        }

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
