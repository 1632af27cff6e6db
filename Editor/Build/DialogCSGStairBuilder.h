#pragma once

#include <cstdint>
#include <string>

namespace GX
{
    class GameObject;
    class Material;
    class Texture;

    // "Create Stair": a staircase of cube CSG brushes under one object, rebuilt at
    // every change while it is shown. "Create" keeps it as one undo step, "Cancel"
    // deletes it. The main window's create-object entry "Stair" opens it (its
    // builders state: root, icon, the quiet-selection list). The root is held by
    // unique name and looked up each frame: a root gone closes the dialog.
    class DialogCSGStairBuilder
    {
    public:
        // Draws the dialog while the main window's builders say it is visible.
        void update();
        // Replaces the steps from the current values (run after the frame).
        void rebuild();
        // Deletes the stair ("Cancel").
        void discard();
        // Keeps the stair as the step "Create CSG stair" ("Create").
        void commit();
        // Removes every undo record that mentions the root's transform.
        void purgeUndo();

        // The stair root, or null when there is none (or it was deleted meanwhile).
        GameObject* root();

        int32_t stepCount = 12;
        float width = 2.0f;
        float height = 3.0f;
        float length = 4.0f;
        float uvScale = 1.0f;
        bool closed = false;
        Material* material = nullptr;

    private:
        void queueRebuild();
        // Takes the step's object out of the gizmo's ignore list and the quiet-selection list.
        void release(GameObject* step);
        std::string rootName;
    };
}
