#pragma once

namespace GX
{
    class HierarchyWindow;
    class UIEditorWindow;

    // Joins the scene views, the UI editor and the hierarchy: the views insert
    // and select hierarchy nodes; the hierarchy and the UI editor select through
    // the main view's gizmo (as sender) and clear each other's selections.
    // Hooks already set are kept.
    void linkSceneEditing(HierarchyWindow* hierarchy, UIEditorWindow* uiEditor);
}
