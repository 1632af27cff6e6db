#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "Inspectors/ComponentEditor.h"

namespace GX
{
    class Camera;
    class Gizmo;
    class Spline;
    class Texture;
    class Transform;
    class RenderCamera;

    // The inspector of splines: "Closed" and one row per control point of the first spline, with "+" and
    // "Remove". While it exists the scene views show the edited splines (the curve, an icon per point) and
    // every point has a free transform, its handle, that the scene view's gizmo picks and drags.
    class SplineEditor : public ComponentEditor
    {
    public:
        // Registers the drag start and end with the current scene view's gizmo.
        SplineEditor();
        // Removes the render and gizmo callbacks (the latter only while that gizmo exists), takes the handles
        // out of every scene view's selection and deletes them.
        ~SplineEditor() override;

        // Stores the splines, registers the curve drawing, builds the rows, then makes the handles.
        void init(std::vector<Component*> list) override;
        // The rows; after a mouse release over the focused scene view the point rows again; the handles
        // follow their objects.
        void update() override;
        // Places the handles of every spline whose object's world matrix changed since the last look.
        void followObjects();
        // Rebuilds the "Points" group from the first spline.
        void updatePoints();
        // After the frame: the current scene view's gizmo selects the splines' objects (no notification).
        void updateGizmo();

        void onChangeClosed(bool value);
        void onAddPoint();
        void onPointPopup(int index, int item);
        void onChangePoint(int index, glm::vec3 value);

        // The render callback: the curves and the point icons into the camera's view.
        void drawGizmos(int view, int firstView, RenderCamera* camera);
        // The gizmo's drag of a selection with handles begins and ends: one "Move spline point" step.
        void onGizmoManipulateStart(std::vector<Transform*>& selection);
        void onGizmoManipulateEnd(std::vector<Transform*>& selection);

        // The icon's size for a handle at that distance from the camera (constant on screen).
        static float iconSize(float distance);

        Texture* pointIcon = nullptr;
        std::string renderCallbackId;
        // One handle per control point, in point order; owned.
        std::map<Spline*, std::vector<Transform*>> handles;
        Property* pointsRow = nullptr;
        std::string manipulateStartId;
        std::string manipulateEndId;
        // Where each handle was last put by the inspector or seen moved; a change callback that finds
        // its handle there writes nothing back.
        std::map<const Transform*, glm::vec3> placedAt;
        // The spline object's world matrix when its handles were last placed (zero until then).
        std::map<Spline*, glm::mat4> lastMatrices;
        // The drag's step between its start and end (owned by the undo history).
        UndoData* pendingDrag = nullptr;
        std::uint64_t pendingSerial = 0;

    private:
        // The edited splines, in list order.
        std::vector<Spline*> splines() const;
        // A new handle for point `index` of the spline, placed at `position`, its change callback attached.
        Transform* addHandle(Spline* spline, const glm::vec3& position);
        // Which spline and point a transform is the handle of; false when it is none of this inspector's.
        bool findHandle(const Transform* transform, Spline*& spline, int& index) const;
        // Takes the handles out of every scene view's selection and deletes them.
        void releaseHandles();
        // Puts a handle at a world position without writing it back to its point.
        void placeHandle(Transform* handle, const glm::vec3& position);
        // Places every handle of the spline at its point through the object's world matrix.
        void placeHandles(Spline* spline, const glm::mat4& world);

        // The gizmo holding the drag callbacks and its identifier (it may close before this inspector).
        Gizmo* callbackGizmo = nullptr;
        int callbackGizmoId = 0;
    };

    // A new spline inspector (the object inspector's maker for "Spline").
    ComponentEditor* newSplineEditor();
}
