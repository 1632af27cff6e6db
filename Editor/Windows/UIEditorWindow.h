#pragma once

#include <map>
#include <vector>

#include <glm/glm.hpp>

namespace GX
{
    class UIElement;
    struct UndoData;

    // The "UI Editor" panel: the scene's canvases drawn flat on a grid with
    // zoom and pan; click selection, moving and resizing of elements, each
    // gesture one undo step ("Move objects", "Resize objects").
    class UIEditorWindow
    {
    public:
        bool visible = true;
        bool hovered = false;
        glm::vec4 backgroundColor = glm::vec4(0.2f, 0.2f, 0.2f, 1.0f);
        glm::vec2 pan = glm::vec2(0.0f);
        float zoom = 0.5f;
        glm::vec2 lastMousePosition = glm::vec2(0.0f);
        std::map<UIElement*, glm::vec3> positionAccumulators;
        std::map<UIElement*, glm::vec2> sizeAccumulators;
        bool panning = false;
        bool leftPressed = false;
        bool dragArmed = true;
        bool dragging = false;
        bool moveRecorded = false;
        bool resizeRecorded = false;
        bool moving = false;
        int resizeMode = 0;  // 0 none, 1 top-left, 2 top-right, 3 bottom-left, 4 bottom-right, 5 top, 6 bottom, 7 left, 8 right
        std::vector<UIElement*> selection;
        UndoData* moveUndo = nullptr;
        UndoData* resizeUndo = nullptr;

        static constexpr float minZoom = 0.125f;
        static constexpr float maxZoom = 2.0f;

        // The panel's frame while visible.
        void update();
        // Click selection: toggles with additive, else replaces; with syncGizmo the main view's gizmo follows.
        void selectElement(UIElement* element, bool additive, bool syncGizmo);
        // Empties the selection, the inspector and the hierarchy tree's selection (the gizmo keeps its own).
        void clearSelection();

        // The accumulated move of one element by a canvas-unit delta, snapped to `step` when > 0.
        static glm::vec3 movedPosition(glm::vec3& accumulator, glm::vec3 current, glm::vec2 delta, float step);
        // The accumulated resize by mode and a canvas-unit delta, around the anchor.
        static void resizeBy(int mode, glm::vec2 delta, glm::vec2 anchor, glm::vec3& position, glm::vec2& size);

    private:
        void onStartMove();
        void onStartResize();
        void finishGestures();
        float snapStep() const;
    };

    extern UIEditorWindow* uiEditorWindow;
}
