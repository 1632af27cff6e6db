/*
 * Owns the inspector on display, draws it in a docked panel and carries the open or closed state
 * of its rows from one inspector to the next. Every switch, including emptying the panel, goes
 * through show, which saves the old rows, replaces the inspector and restores the new rows. The
 * states live in the editor settings, one entry per inspector name, so inspectors of the same name
 * share them.
 */
#include "Inspectors/InspectorWindow.h"

#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include <imgui.h>

#include "Core/IO.h"
#include "Inspectors/ObjectEditor.h"
#include "Layout/PanelLayout.h"
#include "Settings/EditorSettings.h"
#include "Widgets/Property.h"
#include "Widgets/PropertyEditor.h"
#include "Widgets/TreeView.h"
#include "Windows/PanelTabMark.h"

namespace GX
{
    InspectorWindow* InspectorWindow::singleton = nullptr;

    namespace
    {
        // Narrower panels draw no inspector (nor its selection and Delete handling).
        constexpr float minimumInspectorWidth = 200.0f;
    }

    InspectorWindow::InspectorWindow()
    {
        // A further panel does not replace the first, and the matching test in the destructor
        // keeps the first published when the further one goes away.
        if (!singleton)
            singleton = this;
    }

    InspectorWindow::~InspectorWindow()
    {
        editor.reset();
        if (singleton == this)
            singleton = nullptr;
    }

    void InspectorWindow::draw()
    {
        if (!visible)
        {
            hovered = false;
            return;
        }
        PanelLayout& layout = PanelLayout::main();
        if (layout.begin("Inspector", &visible, ImGuiWindowFlags_NoCollapse))
        {
            const ImVec2 position = ImGui::GetWindowPos();
            const ImVec2 size = ImGui::GetWindowSize();
            // A plain rectangle test: it ignores windows or popups lying over the panel, which
            // therefore still counts as hovered.
            hovered = ImGui::IsMouseHoveringRect(position, ImVec2(position.x + size.x, position.y + size.y));
            // -1 means no request, so 0 is a real request to go to the top. It is reset at once to
            // apply for one frame only.
            if (scrollToRestore > -1.0f)
            {
                ImGui::SetScrollY(scrollToRestore);
                scrollToRestore = -1.0f;
            }
            if (editor && size.x >= minimumInspectorWidth)
                editor->update();
            scrollY = ImGui::GetScrollY();
        }
        else
            hovered = false;
        // Runs even when begin returned false, to keep the pair balanced.
        layout.end();
        markPanelTab("Inspector");
    }

    void InspectorWindow::show(std::unique_ptr<PropertyEditor> next)
    {
        // Saving needs the old tree, so it comes before the reset; loading needs the new tree, so
        // it comes last. With a null inspector both return early.
        saveState();
        editor.reset();
        editor = std::move(next);
        loadState();
    }

    void InspectorWindow::showObjects(const std::vector<GameObject*>& objects)
    {
        if (objects.empty())
        {
            clear();
            return;
        }
        auto inspector = std::make_unique<ObjectEditor>();
        // The rows must exist before show, which restores the expanded flags by looking up row
        // paths.
        inspector->init(objects);
        show(std::move(inspector));
    }

    void InspectorWindow::clear() { show(nullptr); }

    void InspectorWindow::refresh()
    {
        if (editor)
            editor->updateEditor();
    }

    void InspectorWindow::saveState()
    {
        EditorSettings* settings = EditorSettings::singleton;
        if (!editor || !editor->treeView || !settings)
            return;

        std::vector<TreeNode*> nodes;
        collectNodes(editor->treeView->root, nodes);
        // One state per path, where its last node stands, with that node's flag (a re-saved path moves last).
        std::vector<PropertyState> current;
        current.reserve(nodes.size());
        std::unordered_set<std::string> seen;
        // Walking backwards makes the last node of a repeated path win. For the paths a, b, a this
        // keeps the third and second nodes, and the reversed append below stores b, a.
        for (auto it = nodes.rbegin(); it != nodes.rend(); ++it)
        {
            std::string path = TreeView::getNodePath(*it);
            // The set takes a copy of the path before it is moved into the state; the merge below
            // needs the set to tell which old states are replaced.
            if (!seen.insert(path).second)
                continue;
            PropertyState state;
            state.expanded = (*it)->expanded;
            state.path = std::move(path);
            current.push_back(std::move(state));
        }

        std::vector<PropertyEditorData>& list = settings->propertyEditorStates;
        PropertyEditorData entry;
        for (auto it = list.begin(); it != list.end(); ++it)
            if (it->editorName == editor->name)
            {
                entry = std::move(*it);
                // Erasing invalidates the iterator, so the loop must end here. The entry is
                // appended again below, which moves the inspector saved last to the end of the
                // list.
                list.erase(it);
                break;
            }
        entry.editorName = editor->name;
        // Paths missing from the tree now stay, ahead of the current ones; the list is never pruned.
        std::vector<PropertyState> states;
        states.reserve(entry.states.size() + current.size());
        for (PropertyState& state : entry.states)
            if (!seen.count(state.path))
                states.push_back(std::move(state));
        states.insert(states.end(), std::make_move_iterator(current.rbegin()),
                      std::make_move_iterator(current.rend()));
        entry.states = std::move(states);
        list.push_back(std::move(entry));

        if (!settings->filePath.empty())
            settings->save(settings->filePath, IO::Durability::Cache);
    }

    void InspectorWindow::loadState()
    {
        const EditorSettings* settings = EditorSettings::singleton;
        if (!editor || !editor->treeView || !settings)
            return;
        for (const PropertyEditorData& entry : settings->propertyEditorStates)
        {
            if (entry.editorName != editor->name)
                continue;
            // Saved paths without a row now are skipped, and rows without a saved state keep the
            // flag they were built with.
            for (const PropertyState& state : entry.states)
                if (TreeNode* node = TreeView::findNodeByPath(state.path, editor->treeView->root))
                    node->expanded = state.expanded;
            return;
        }
    }

    // The start node itself is not listed, nor is the root of a hosted inspector.
    void InspectorWindow::collectNodes(TreeNode* node, std::vector<TreeNode*>& list)
    {
        if (!node)
            return;
        for (TreeNode* child : node->children)
        {
            list.push_back(child);
            TreeNode* next = child;
            // The type name stands in for a checked cast. With a hosted tree the walk goes on in
            // that tree instead of the host's own children, so embedded inspectors have their row
            // states saved too.
            if (child->typeName == "PropEditorHost")
            {
                auto* host = static_cast<PropEditorHost*>(child);
                if (host->hostedEditor && host->hostedEditor->treeView)
                    next = host->hostedEditor->treeView->root;
            }
            collectNodes(next, list);
        }
    }

    void InspectorWindow::updateTransformValues()
    {
        // The name decides the cast, so no other inspector class may be called "ObjectEditor".
        if (editor && editor->name == "ObjectEditor")
            static_cast<ObjectEditor*>(editor.get())->updateTransformValues();
    }
}
