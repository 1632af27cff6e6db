#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <glm/glm.hpp>

#include "Core/InputManager.h"
#include "Math/AxisAlignedBox.h"
#include "Renderer/Raycast.h"

namespace GX
{
    class Camera;
    class Component;
    class MeshRenderer;
    class Transform;

    // One wire shape of a selected object's component, as the renderer's
    // primitives draw it.
    struct ComponentShape
    {
        enum class Kind
        {
            WireBox,     // -1..1 through matrix
            WireSphere,  // radius 1
            Circle,      // radius 1 in the local XY plane
            WireCone,    // length a, end radius b
            ArrowRing,   // arrow length a, ring radius b
            Frustum,     // field of view a, near b, far c, aspect d
            Capsule,     // total height a, radius b
            Point,       // size a in pixels
            Lines,       // points as line pairs
            Outline,     // the mesh renderer's selection outline
        };
        Kind kind = Kind::WireBox;
        glm::mat4 matrix = glm::mat4(1.0f);
        glm::vec4 color = glm::vec4(1.0f);
        std::uint16_t view = 0;
        std::uint64_t state = 0;
        float a = 0.0f, b = 0.0f, c = 0.0f, d = 0.0f;
        std::vector<glm::vec3> points;
        MeshRenderer* renderer = nullptr;
    };

    // The selection and transform tool of one scene view: picks objects with a
    // ray on click, shows the handles at the selection's pivot and applies a
    // drag to every selected transform, draws the view cube that turns the
    // editor camera and the wire shapes of the selected objects' components.
    // All gizmos share the handle library's one context; main thread only.
    class Gizmo
    {
    public:
        using SelectionCallback =
            std::function<void(std::vector<Transform*>& selection, std::vector<Transform*>& previous, void* sender)>;
        using TransformsCallback = std::function<void(std::vector<Transform*>&)>;
        using CallbackList = std::vector<std::pair<std::string, TransformsCallback>>;
        using RaycastFunction = std::function<std::vector<SceneRaycastHit>(
            const SceneRaycastOptions&, const glm::vec3& origin, const glm::vec3& direction, std::uint32_t mask)>;

        // Takes the next identifier (the first gizmo gets 1).
        Gizmo();
        ~Gizmo();
        Gizmo(const Gizmo&) = delete;
        Gizmo& operator=(const Gizmo&) = delete;

        Camera* camera = nullptr;
        glm::vec4 viewRect = glm::vec4(0.0f);  // x, width, y, height of the view's image
        glm::vec4 clipRect = glm::vec4(0.0f);  // x, width, y, height the drawing is clipped to
        bool hasSelection = false;
        bool manipulating = false;
        bool manipulationStarted = false;
        bool startMatrixStored = false;
        glm::vec2 pressPosition = glm::vec2(0.0f);
        glm::mat4 startMatrix = glm::mat4(1.0f);
        int operation = 1;   // 0 select, 1 move, 2 rotate, 3 scale
        int space = 1;       // 0 local, else world
        int centerMode = 0;  // 0 bounding-box centre, 1 average position
        float translateSnap = 0.0f;
        float rotateSnap = 0.0f;
        float scaleSnap = 0.0f;
        bool snapEnabled = false;
        bool hovered = false;
        bool leftButtonDown = false;
        bool rightButtonDown = false;
        bool middleButtonDown = false;
        float* localBounds = nullptr;  // owned: minimum x, y, z, maximum x, y, z of a stretched brush
        std::vector<Transform*> selection;
        float cameraDistance = 10.0f;
        bool showBounds = false;
        bool showGrassBounds = false;
        bool showTreesBounds = false;
        bool showDetailMeshesBounds = false;
        SelectionCallback onSelectionChanged;
        CallbackList manipulateCallbacks;
        CallbackList manipulateStartCallbacks;
        CallbackList manipulateEndCallbacks;
        glm::mat4 currentMatrix = glm::mat4(1.0f);
        std::map<Transform*, glm::mat4> relativeMatrices;
        glm::mat4 viewMatrix = glm::mat4(1.0f);
        glm::mat4 projectionMatrix = glm::mat4(1.0f);
        std::vector<Transform*> unselectable;
        bool enabled = false;
        bool altOrbit = false;
        int id = 0;
        glm::mat4 matrix = glm::mat4(1.0f);
        std::string renderCallbackId;
        std::string mouseDownCallbackId;
        std::string mouseUpCallbackId;
        std::string mouseMoveCallbackId;

        // The gizmo that holds the mouse, null while no button is down.
        static Gizmo* activeGizmo;
        // The scene ray of the click pick (the engine's raycast unless replaced).
        static RaycastFunction raycast;

        // Stores the camera, registers the render callback and the mouse handlers.
        void init(Camera* camera);
        // The handles of the selection and the drag applied to it; once per frame.
        void draw();
        // The view cube that turns the camera; once per frame after draw.
        void drawViewCube();
        // For the interface report: the screen point of every scene object in the view as
        // "<window>/object/<name>" and, unless a drag is under way, a point on each handle of the selection as
        // "<window>/gizmo/<handle>" (AxisX, PlaneXY, RingY, ScaleUniform, ...). Call inside the view's window.
        void report() const;
        // The click pick at window pixel (x, y).
        void selectAtPoint(float x, float y, bool additive);
        // Selects, adds or (additive) toggles one transform; `unselectable` is refused.
        void selectObject(Transform* transform, bool additive, bool notify, void* sender);
        // Replaces the selection with the list.
        void selectObjects(std::vector<Transform*> transforms, void* sender, bool notify);
        // Empties the selection without notification.
        void clearSelection();
        // Takes over another gizmo's selection and matrix.
        void copySelection(Gizmo* other);
        // Sets the pivot mode and recomputes the pivot.
        void setCenterMode(int mode);
        // Recomputes `matrix` and `cameraDistance` from the selection.
        void updatePivot();
        // The pivot position of the transforms for `centerMode` (zero for none).
        glm::vec3 getSelectionCenter(std::vector<Transform*>& transforms);
        // Grows the box by an object and its descendants in the scene.
        void getObjectBounds(Transform* transform, AxisAlignedBox& box);
        // Applies a dragged matrix (library numbering: 0 translate, 1 rotate,
        // 2 scale, 3 bounds) to one transform.
        void applyTransform(Transform* transform, glm::mat4 matrix, int operation, bool multiple);
        // Appends a drag-start callback under a new identifier and returns the identifier.
        std::string addManipulateStartCallback(TransformsCallback callback);
        // Appends a drag-end callback under a new identifier and returns the identifier.
        std::string addManipulateEndCallback(TransformsCallback callback);
        // Takes the drag-start or drag-end entry of that identifier out; an unknown identifier changes nothing.
        void removeManipulateStartCallback(const std::string& id);
        void removeManipulateEndCallback(const std::string& id);
        // The wire shapes of the selected objects' components for one camera pass.
        void drawComponentGizmos(int view, int baseView, Camera* camera);
        // What drawComponentGizmos draws: the selection and its active
        // descendants breadth first, each enabled component's shapes in order.
        std::vector<ComponentShape> collectComponentGizmos(int view, int baseView);

        // A press over the view (window pixels): takes the mouse, records the button and the press.
        void onMouseDown(InputManager::MouseButton button, int x, int y);
        // A release: the left one picks unless the press began with Left Alt; all up frees the mouse.
        void onMouseUp(InputManager::MouseButton button, int x, int y);
        // Pointer motion: nothing (the handles read Dear ImGui's pointer).
        void onMouseMove(int x, int y);

    private:
        // Deletes the brush box of the bounds handles.
        void freeLocalBounds();
        // Clears the drag's flags and matrices and recomputes the pivot.
        void endManipulation();
        // Calls every entry with the transforms (over a copy, so an entry may remove itself).
        static void callAll(CallbackList& callbacks, std::vector<Transform*>& transforms);
        static void removeEntry(CallbackList& callbacks, const std::string& id);
    };
}
