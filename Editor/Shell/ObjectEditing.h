#pragma once

#include <string>
#include <unordered_map>
#include <vector>

namespace GX
{
    class Component;
    class GameObject;
    class TreeNode;
    struct UndoData;
}

// What the main window's object commands share: the affected-geometry scan,
// detaching and re-attaching objects for undo, and the hierarchy's nodes.
namespace GX::ObjectEditing
{
    // Findings over objects and their descendants: a batching-static object, the CSG components to rebuild.
    struct GeometryScan
    {
        bool batching = false;
        std::vector<Component*> csg;

        // Both findings are made: later objects need no scan.
        bool complete() const { return batching && !csg.empty(); }
        // Scans the object and its descendants unless complete; the creation variant counts every brush,
        // the deletion variant only enabled brushes on enabled, active objects.
        void scan(GameObject* object, bool creation);
        // Queues the static-batch and CSG rebuilds that the findings ask for after the frame.
        void queueRebuilds() const;
    };

    // The hierarchy panel's nodes by alias (empty without the panel).
    using NodeMap = std::unordered_map<std::string, TreeNode*>;
    NodeMap hierarchyNodes();

    // Detaches every component of the object and its descendants (depth first), takes its transform out of
    // its sibling list and hides its node; false (nothing done) when it was not attached.
    bool detachObject(GameObject* object, const NodeMap& nodes);
    // The reverse at the sibling index (clamped); false when it was already attached.
    bool attachObject(GameObject* object, int index, const NodeMap& nodes);

    // Whether the pointer is marked destroyed in the undo history.
    bool isDestroyed(const void* pointer);
}
