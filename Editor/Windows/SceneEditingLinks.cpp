/*
 * Connects the scene views, the hierarchy and the UI editor by filling in callbacks, so that a
 * selection made in one reaches the others. A slot that already holds a function is left alone,
 * and a null window skips its part. The callbacks keep the raw window pointers passed in, so both
 * windows must outlive the slots or the slots must be reset first.
 */
#include "Windows/SceneEditingLinks.h"

#include "Components/Transform.h"
#include "UI/UIElement.h"
#include "Widgets/TreeView.h"
#include "Windows/Gizmo.h"
#include "Windows/HierarchyWindow.h"
#include "Windows/SceneWindow.h"
#include "Windows/UIEditorWindow.h"

namespace GX
{
    void linkSceneEditing(HierarchyWindow* hierarchy, UIEditorWindow* uiEditor)
    {
        if (hierarchy)
        {
            if (!SceneWindowServices::insertHierarchyNode)
                SceneWindowServices::insertHierarchyNode = [hierarchy](Transform* t) { hierarchy->insertNode(t, nullptr); };
            if (!SceneWindowServices::selectHierarchyNodes)
                SceneWindowServices::selectHierarchyNodes = [hierarchy](const std::vector<std::string>& names,
                                                                        bool scrollToSingle) {
                    // The tree is looked up at call time, so a hierarchy without a tree yet turns
                    // the call into a no-op.
                    TreeView* tree = hierarchy->treeView;
                    if (!tree)
                        return;
                    tree->selectNodes(names, false);
                    // Scrolling is limited to a single name, as several selected nodes offer no
                    // one place to go.
                    if (scrollToSingle && names.size() == 1)
                        if (TreeNode* node = tree->findNodeByAlias(names[0], tree->root))
                            tree->scrollToNode = node;
                };
            if (!SceneWindowServices::clearHierarchySelection)
                SceneWindowServices::clearHierarchySelection = [hierarchy] {
                    if (hierarchy->treeView)
                        hierarchy->treeView->selectNodes({}, false);
                };
            HierarchyHooks& hooks = hierarchy->hooks;
            if (!hooks.selectObjects)
                hooks.selectObjects = [](const std::vector<Transform*>& transforms, bool notify) {
                    // The main view is read when the hook runs, not captured, so it may be made or
                    // replaced after linking.
                    if (mainSceneView)
                        mainSceneView->gizmo->selectObjects(transforms, mainSceneView->gizmo, notify);
                };
            if (!hooks.clearGizmoSelection)
                hooks.clearGizmoSelection = [] {
                    if (mainSceneView)
                        mainSceneView->gizmo->clearSelection();
                };
            if (uiEditor && !hooks.clearUiEditorSelection)
                hooks.clearUiEditorSelection = [uiEditor] { uiEditor->clearSelection(); };
        }
        if (uiEditor && !SceneWindowServices::setUiSelection)
            SceneWindowServices::setUiSelection = [uiEditor](const std::vector<Component*>& components) {
                uiEditor->selection.clear();
                // Components that are not UI elements are dropped by the cast.
                for (Component* component : components)
                    if (auto* element = dynamic_cast<UIElement*>(component))
                        uiEditor->selection.push_back(element);
            };
    }
}
