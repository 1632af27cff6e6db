/*
 * Runs the rebuild cycle shared by the inspectors, builds their drop slots, and converts between
 * assets or game objects and the text that names them. A component inspector is only marked dirty
 * when it needs new rows; the tree's after-update hook then recreates them from the stored
 * components. Inspectors without that flag can queue the same rebuild as a deferred action. Both
 * routes end in one routine that carries expansion flags and scroll position across the deletion
 * of the old rows.
 */
#include "Inspectors/ComponentEditor.h"

#include <algorithm>
#include <utility>

#include "Assets/Asset.h"
#include "Core/Charset.h"
#include "Core/Engine.h"
#include "Core/GameObject.h"
#include "Inspectors/InspectorWindow.h"
#include "Shell/MainWindow.h"
#include "Widgets/Property.h"
#include "Widgets/TreeView.h"
#include "Windows/AssetsWindow.h"

namespace GX
{
    ComponentEditor::ComponentEditor()
    {
        // Rebuilding from this hook, not from a row's own handler, keeps the rows alive while the
        // tree is still updating them.
        treeView->onAfterUpdate = [this] { rebuildIfDirty(); };
    }

    ComponentEditor::~ComponentEditor() = default;

    // Sets a flag only, so several calls before the next tree update cost one rebuild.
    void ComponentEditor::updateEditor() { dirty = true; }

    void ComponentEditor::init(std::vector<Component*> list) { components = std::move(list); }

    void ComponentEditor::rebuildIfDirty()
    {
        if (!dirty)
            return;
        // init takes its list by value, so it receives a copy and can store it back into
        // components without aliasing the member.
        rebuildRows(*this, [this] { init(components); });
        // Cleared last, so an updateEditor call made while the rows are being rebuilt does not
        // cause a second rebuild.
        dirty = false;
    }

    PropAsset* ComponentEditor::addAssetSlot(const std::string& label, Asset* shown, TreeNode::FormatList formats,
                                             std::function<void(Property*, std::string)> onDrop,
                                             std::function<void(Property*)> onClear, Property* group)
    {
        auto* row = new PropAsset(this, label, shown);
        row->setSupportedFormats(std::move(formats));
        // The wrapper turns the dropped node into a path before calling onDrop; an empty onDrop
        // makes the drop do nothing.
        row->setOnDrop([onDrop = std::move(onDrop)](TreeNode* node, TreeNode* dropped) {
            if (onDrop)
                onDrop(static_cast<Property*>(node), droppedAssetPath(dropped));
        });
        row->setOnDelete(std::move(onClear));
        row->setOnClick(focusShownAsset);
        if (group)
            group->addChild(row);
        else
            addProperty(row);
        return row;
    }

    PropGameObject* ComponentEditor::addObjectSlot(const std::string& label, GameObject* shown,
                                                   std::function<void(Property*, GameObject*)> onDrop,
                                                   std::function<void(Property*)> onClear, Property* group)
    {
        auto* row = new PropGameObject(this, label, shown);
        row->setSupportedFormats({"::GameObject"});
        row->setOnDrop([onDrop = std::move(onDrop)](TreeNode* node, TreeNode* dropped) {
            if (onDrop)
                onDrop(static_cast<Property*>(node), droppedObject(dropped));
        });
        // Without onClear no delete handler is set, and the row keeps whatever it had.
        if (onClear)
            row->setOnDelete(std::move(onClear));
        if (group)
            group->addChild(row);
        else
            addProperty(row);
        return row;
    }

    std::string assetPath(const Asset* asset) { return asset ? asset->getName() : std::string(); }

    std::string objectReference(const GameObject* object)
    {
        return object ? object->getUniqueName() : std::string();
    }

    GameObject* objectByReference(const std::string& uniqueName)
    {
        // An empty name is the recorded form of "no object", so it gives null without a lookup.
        if (uniqueName.empty())
            return nullptr;
        return Engine::getSingleton()->getGameObjectByUniqueName(uniqueName);
    }

    void focusShownAsset(Property* row)
    {
        // The cast gives null for a null row or another kind of row, and the click is then
        // ignored.
        const auto* slot = dynamic_cast<PropAsset*>(row);
        if (slot && slot->asset && assetsWindow)
            assetsWindow->focusOnFile(assetPath(slot->asset));
    }

    std::string droppedAssetPath(TreeNode* node) { return node ? TreeView::getNodePath(node) : std::string(); }

    // The node's alias is used as the object's unique name.
    GameObject* droppedObject(TreeNode* node) { return node ? objectByReference(node->alias) : nullptr; }

    std::string toInterfaceText(const std::string& text)
    {
        return Charset::convert(text.c_str(), Charset::activeCodePage(), Charset::CP_UTF8_);
    }

    std::string fromInterfaceText(const std::string& text)
    {
        return Charset::convert(text.c_str(), Charset::CP_UTF8_, Charset::activeCodePage());
    }

    void refreshCurrentInspector()
    {
        if (MainWindow::singleton)
            MainWindow::singleton->refreshInspector();
    }

    namespace
    {
        using ExpandedState = std::vector<std::pair<std::string, bool>>;

        // The expanded flag of every row below `node` by its label path from the editor's root, in drawing
        // order; the rows of a hosted inspector follow its host row.
        void collectExpanded(TreeNode* node, const std::string& prefix, ExpandedState& state)
        {
            for (TreeNode* child : node->children)
            {
                // Labels are joined with a slash: a row "Offset" under "Shape" is kept as
                // "Shape/Offset".
                std::string path = prefix.empty() ? child->name : prefix + "/" + child->name;
                state.emplace_back(path, child->expanded);
                // A host keeps its inspector's rows in a separate tree, so the walk continues from
                // that tree's root under the host's path.
                auto* host = child->typeName == "PropEditorHost" ? static_cast<PropEditorHost*>(child) : nullptr;
                if (host && host->hostedEditor && host->hostedEditor->treeView)
                    collectExpanded(host->hostedEditor->treeView->root, path, state);
                else
                    collectExpanded(child, path, state);
            }
        }

        void applyExpanded(PropertyEditor& editor, const ExpandedState& state)
        {
            // Paths that no longer lead to a row are skipped, and rows new to this build keep the
            // flag init gave them.
            for (const auto& [path, expanded] : state)
                if (TreeNode* node = TreeView::findNodeByPath(path, editor.treeView->root))
                    node->expanded = expanded;
        }
    }

    void rebuildRows(PropertyEditor& editor, const std::function<void()>& init)
    {
        InspectorWindow* panel = InspectorWindow::singleton;
        const float scroll = panel ? panel->scrollY : 0.0f;
        ExpandedState state;
        collectExpanded(editor.treeView->root, std::string(), state);
        // The panel's states are written to the settings file at every rebuild.
        if (panel)
            panel->saveState();

        // A copy of the child list, because deleting nodes changes the original during the loop.
        const std::vector<TreeNode*> rows = editor.treeView->root->children;
        for (TreeNode* row : rows)
        {
            // The pointer leaves the property list before its node is deleted, so the list holds
            // no dangling entry.
            auto& list = editor.properties;
            list.erase(std::remove(list.begin(), list.end(), static_cast<Property*>(row)), list.end());
            editor.treeView->deleteNode(row);
        }
        if (init)
            init();

        // Must follow init, since the flags are matched by path against the newly created rows.
        applyExpanded(editor, state);
        if (panel)
            panel->scrollToRestore = scroll;
    }

    void queueRebuild(PropertyEditor& editor, std::function<void(PropertyEditor&)> init,
                      std::function<void()> enginePart)
    {
        // Captures a handle instead of the reference, because the editor may be destroyed before
        // the action runs. Unlike enginePart, init must not be empty.
        MainWindow::addDeferredAction(
            [handle = editor.handle(), init = std::move(init), enginePart = std::move(enginePart)] {
                if (enginePart)
                    enginePart();
                // Resolved after enginePart, so an editor destroyed by that step is also noticed.
                PropertyEditor* alive = PropertyEditor::resolve(handle);
                if (alive)
                    rebuildRows(*alive, [&] { init(*alive); });
            });
    }
}
