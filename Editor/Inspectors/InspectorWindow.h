#pragma once

#include <memory>
#include <vector>

namespace GX
{
    class GameObject;
    class PropertyEditor;
    class TreeNode;

    // The Inspector panel: the one inspector it shows, its scroll position and
    // hover state, the switch between inspectors and the saved expanded state
    // of every inspector's rows (by inspector name and row path, in the editor
    // settings). Main thread only.
    class InspectorWindow
    {
    public:
        // Publishes the panel as the singleton when there is none.
        InspectorWindow();
        // Deletes the shown inspector; clears the singleton when it is this panel.
        ~InspectorWindow();
        InspectorWindow(const InspectorWindow&) = delete;
        InspectorWindow& operator=(const InspectorWindow&) = delete;

        // The panel of the running Editor (null before the main window made it).
        static InspectorWindow* singleton;

        // Draws the window "Inspector" among the docked panels; once per frame.
        void draw();

        // The switch: the new inspector (already given its targets) replaces the shown one,
        // whose row states are saved first; the new one's states are restored. Null empties the panel.
        void show(std::unique_ptr<PropertyEditor> next);
        // A new object inspector for the objects (nothing for an empty list), shown by the switch.
        void showObjects(const std::vector<GameObject*>& objects);
        // The switch to nothing.
        void clear();
        // The shown inspector reads its targets again (its updateEditor).
        void refresh();

        // Stores the shown inspector's expanded flags in the editor settings and writes the settings file.
        void saveState();
        // Applies the saved expanded flags of the shown inspector's name to its rows.
        void loadState();
        // Appends every node below `node`, the rows of hosted inspectors right after their host row.
        static void collectNodes(TreeNode* node, std::vector<TreeNode*>& list);
        // The object inspector's transform and UI rows take the first object's values (no undo); others: nothing.
        void updateTransformValues();

        bool visible = true;
        std::unique_ptr<PropertyEditor> editor;
        float scrollY = 0.0f;
        float scrollToRestore = -1.0f;
        bool hovered = false;
    };
}
