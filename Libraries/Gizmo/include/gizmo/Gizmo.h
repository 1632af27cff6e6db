#pragma once

// Immediate-mode transform handles drawn with Dear ImGui: translate arrows and
// planes, rotation rings, scale axes with a uniform centre and a bounds box,
// plus a view cube that turns a view matrix. Matrices are column-major 4x4
// floats (glm's layout); projections map depth to 0..1 and the screen origin
// is the top left of the rectangle given to SetRect. One process-wide context,
// main thread only; every gizmo selects its state with SetID first.

#include <glm/glm.hpp>

struct ImDrawList;

namespace gizmo
{
    enum Operation
    {
        TRANSLATE = 0,
        ROTATE = 1,
        SCALE = 2,
        BOUNDS = 3,
    };

    enum Mode
    {
        LOCAL = 0,
        WORLD = 1,
    };

    // The handle under the pointer (or being dragged).
    enum class Handle : int
    {
        None = 0,
        AxisX, AxisY, AxisZ,
        PlaneYZ, PlaneZX, PlaneXY,
        RingX, RingY, RingZ, RingScreen,
        ScaleX, ScaleY, ScaleZ, ScaleUniform,
        // Bounds: faces -X, +X, -Y, +Y, -Z, +Z, then the eight corners (bit i set: maximum on axis i).
        BoundsFace0, BoundsFace1, BoundsFace2, BoundsFace3, BoundsFace4, BoundsFace5,
        BoundsCorner0, BoundsCorner1, BoundsCorner2, BoundsCorner3,
        BoundsCorner4, BoundsCorner5, BoundsCorner6, BoundsCorner7,
    };

    // Where the handles are shown: the camera, the screen rectangle and the pointer.
    struct View
    {
        glm::mat4 view = glm::mat4(1.0f);
        glm::mat4 projection = glm::mat4(1.0f);
        glm::vec4 rect = glm::vec4(0.0f);  // x, y, width, height in screen pixels
        bool orthographic = false;
    };

    // Resets per-frame state; call once per Dear ImGui frame before any gizmo.
    void BeginFrame();
    // Selects the state of one gizmo; -1 selects none in particular.
    void SetID(int id);
    // While disabled no press starts a use, and a use under way ends.
    void Enable(bool enable);
    void SetOrthographic(bool orthographic);
    // Null draws into the current window's draw list.
    void SetDrawlist(ImDrawList* drawList = nullptr);
    void SetRect(float x, float y, float width, float height);

    // Draws the handles of `operation` for `matrix` and applies a drag to it in
    // place; true in a frame that changed it. `snap` holds three steps (units,
    // degrees in its first value for rotation, or scale factors); `localBounds`
    // (minimum then maximum, 6 floats) is the box of the bounds operation and
    // `boundsSnap` its step. The delta matrix, when given, is the change of this frame.
    bool Manipulate(const float* view, const float* projection, Operation operation, Mode mode, float* matrix,
                    float* deltaMatrix = nullptr, const float* snap = nullptr, const float* localBounds = nullptr,
                    const float* boundsSnap = nullptr);

    // Draws the view cube at `position` (size in pixels) and turns `view` when a
    // face is clicked (the camera looks at the pivot `length` ahead from that
    // side) or the cube is dragged (orbit about the pivot).
    void ViewManipulate(float* view, float length, const glm::vec2& position, const glm::vec2& size,
                        unsigned int backgroundColor);

    // T x Rz x Ry x Rx x S; rotation in degrees about x, y, z.
    void RecomposeMatrixFromComponents(const float* translation, const float* rotation, const float* scale,
                                       float* matrix);
    // The inverse of RecomposeMatrixFromComponents for matrices without skew.
    void DecomposeMatrixToComponents(const float* matrix, float* translation, float* rotation, float* scale);

    // A drag of the handles or the bounds is under way for the current id (or any, when it is -1).
    bool IsUsing();
    // The pointer is over a handle of the current id.
    bool IsOver();
    // The view cube drawn under `id` was under the pointer in its last frame.
    bool IsViewCubeHovered(int id);
    // A drag of a view cube is under way.
    bool IsViewCubeDragging();
    // Whether view cubes react to the pointer (set by the owner each frame).
    void SetViewCubeInputAllowed(bool allowed);

    // Pure hit tests, without drawing or state.
    Handle HitTest(const View& view, const glm::mat4& matrix, Operation operation, Mode mode,
                   const glm::vec2& pointer, const float* localBounds = nullptr);
    // Face of the view cube under the pointer: 0..5 for -X, +X, -Y, +Y, -Z, +Z; -1 for none.
    int HitViewCube(const glm::mat4& view, const glm::vec2& position, const glm::vec2& size,
                    const glm::vec2& pointer);
    // The view that looks at `pivot` from `length` away along face `face`'s normal.
    glm::mat4 ViewFromFace(int face, const glm::vec3& pivot, float length);
}
