/*
 * Turns a camera, a screen rectangle and a matrix into screen-space handles, and turns pointer
 * movement on them back into matrix edits. Manipulate first applies a drag that is under way, then
 * lays the handles out again, hit-tests them, may start a new use on a press, and draws. Hit
 * testing, drawing and dragging share one Layout, so what is seen is what is picked. A drag is
 * recomputed from the state saved at the press, while the view cube turns the view step by step.
 * Both keep their state in a single Context, so the id, rectangle, projection kind and draw list
 * must be set before the call that uses them.
 */
#include "gizmo/Gizmo.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <imgui.h>

namespace gizmo
{
    namespace
    {
        constexpr float pi = 3.14159265358979f;
        constexpr float pickPixels = 8.0f;      // pointer distance that still hits a line handle
        constexpr float handleFraction = 0.12f;  // handle length as a fraction of the rectangle height
        constexpr float minHandlePixels = 30.0f;
        constexpr int ringSegments = 48;

        // The geometry every handle is drawn and hit from.
        struct Layout
        {
            // Stays false until makeLayout has passed its last check. The remaining members may be
            // only partly filled before that, the axes above all, so read them only when this is
            // true.
            bool valid = false;
            glm::mat4 viewProjection{1.0f};
            glm::vec4 rect{0.0f};
            glm::vec3 origin{0.0f};
            glm::vec3 axes[3];        // unit directions in world space
            // World and pixel length describe the same handle at the depth of the origin. Hit and
            // draw code uses the world length for points it projects and the pixel length for the
            // screen ring.
            float length = 1.0f;      // world length of the handles
            float pixelLength = 1.0f; // the same in screen pixels
            glm::vec3 forward{0.0f, 0.0f, -1.0f};  // camera looking direction toward the origin
            glm::vec2 originScreen{0.0f};
        };

        // Rejects NaN and infinity in any of the 16 elements. Manipulate and the view cube use it
        // to keep a failed inverse or lookAt from being written into the caller's matrices.
        bool finite(const glm::mat4& m)
        {
            for (int c = 0; c < 4; ++c)
                for (int r = 0; r < 4; ++r)
                    if (!std::isfinite(m[c][r]))
                        return false;
            return true;
        }

        // Screen point of a world point; false behind the camera.
        bool toScreen(const Layout& l, const glm::vec3& p, glm::vec2& out)
        {
            // At or behind the eye w is zero or negative, and dividing by it would give infinity
            // or a mirrored point. The negated comparison also turns away NaN.
            glm::vec4 clip = l.viewProjection * glm::vec4(p, 1.0f);
            if (!(clip.w > 1e-6f))
                return false;
            // Normalised y points up but screen y points down, hence the opposite sign in the
            // second term. In a rectangle 0, 0, 800, 600 the centre (0, 0) lands on (400, 300) and
            // y = 1 lands on the top edge, 0.
            glm::vec2 ndc = glm::vec2(clip) / clip.w;
            out = glm::vec2(l.rect.x + (ndc.x * 0.5f + 0.5f) * l.rect.z, l.rect.y + (0.5f - ndc.y * 0.5f) * l.rect.w);
            return std::isfinite(out.x) && std::isfinite(out.y);
        }

        // The pointer's ray in world space.
        bool pointerRay(const Layout& l, const glm::vec2& pointer, glm::vec3& origin, glm::vec3& direction)
        {
            // An empty rectangle would divide by zero in the mapping below, which is the reverse
            // of the one in toScreen.
            if (l.rect.z <= 0.0f || l.rect.w <= 0.0f)
                return false;
            // Unprojecting two depths under the same pixel works for perspective and orthographic
            // cameras alike, as no eye position is needed.
            glm::mat4 inverse = glm::inverse(l.viewProjection);
            float nx = (pointer.x - l.rect.x) / l.rect.z * 2.0f - 1.0f;
            float ny = 1.0f - (pointer.y - l.rect.y) / l.rect.w * 2.0f;
            // Depth 0 is the near end of the 0..1 range. The second point stops just short of 1,
            // because a projection with an infinite far plane sends depth 1 to w = 0, where there
            // is no point to divide out.
            glm::vec4 a = inverse * glm::vec4(nx, ny, 0.0f, 1.0f);
            glm::vec4 b = inverse * glm::vec4(nx, ny, 0.9999f, 1.0f);
            if (a.w == 0.0f || b.w == 0.0f)
                return false;
            origin = glm::vec3(a) / a.w;
            direction = glm::vec3(b) / b.w - origin;
            float length = glm::length(direction);
            if (!(length > 0.0f) || !std::isfinite(length))
                return false;
            // With a unit direction the ray parameter in rayPlane is a world distance.
            direction /= length;
            return true;
        }

        // Expects a unit normal and a unit direction, so that the threshold measures the angle
        // between ray and plane. A ray running along the plane has no single hit and fails,
        // leaving `hit` untouched.
        bool rayPlane(const glm::vec3& ro, const glm::vec3& rd, const glm::vec3& normal, const glm::vec3& point,
                      glm::vec3& hit)
        {
            float denominator = glm::dot(normal, rd);
            if (std::abs(denominator) < 1e-6f)
                return false;
            float t = glm::dot(point - ro, normal) / denominator;
            hit = ro + rd * t;
            return std::isfinite(t);
        }

        // Projects p onto the line and clamps to the ends, so beyond an end the distance is to
        // that end point. For p = (5, 3) and a segment from (0, 0) to (4, 0), t is 20 / 16 = 1.25,
        // clamped to 1, and the distance is about 3.16. A segment of zero length is treated as the
        // point a.
        float segmentDistance(const glm::vec2& p, const glm::vec2& a, const glm::vec2& b)
        {
            glm::vec2 ab = b - a;
            float len2 = glm::dot(ab, ab);
            float t = len2 > 0.0f ? std::clamp(glm::dot(p - a, ab) / len2, 0.0f, 1.0f) : 0.0f;
            return glm::length(p - (a + ab * t));
        }

        // Needs a convex quad with its corners in order around it. A cross product of zero counts
        // as positive, so a point exactly on an edge is inside for one winding and outside for the
        // other.
        bool insideQuad(const glm::vec2& p, const glm::vec2 (&q)[4])
        {
            // Same sign of every edge's cross product, either winding.
            int positive = 0, negative = 0;
            for (int i = 0; i < 4; ++i)
            {
                glm::vec2 e = q[(i + 1) % 4] - q[i];
                glm::vec2 v = p - q[i];
                float c = e.x * v.y - e.y * v.x;
                (c >= 0.0f ? positive : negative)++;
            }
            return positive == 4 || negative == 4;
        }

        // Measures the handles for one gizmo. Each early return leaves `valid` false, which makes
        // hitLayout answer None and keeps Manipulate from drawing.
        Layout makeLayout(const View& v, const glm::mat4& matrix, Mode mode)
        {
            Layout l;
            l.rect = v.rect;
            l.viewProjection = v.projection * v.view;
            if (!finite(matrix) || !finite(l.viewProjection) || v.rect.z <= 0.0f || v.rect.w <= 0.0f)
                return l;
            // pointerRay inverts this product, so a camera that flattens space is turned away
            // here.
            if (std::abs(glm::determinant(l.viewProjection)) < 1e-20f)
                return l;
            l.origin = glm::vec3(matrix[3]);
            for (int i = 0; i < 3; ++i)
            {
                glm::vec3 axis = glm::vec3(matrix[i]);
                float length = glm::length(axis);
                glm::vec3 world(0.0f);
                world[i] = 1.0f;
                // Dividing by the column's length takes the object's scale out of the handle
                // direction. A column scaled down to nothing has no direction left, so the world
                // axis stands in for it.
                l.axes[i] = (mode == LOCAL && length > 1e-8f) ? axis / length : world;
            }
            // The columns of the inverted view are the camera's right, up and backward directions
            // and its position, hence the minus sign on column 2. In perspective the looking
            // direction is taken toward this gizmo's origin, since that decides which of its
            // handles are seen edge-on.
            glm::mat4 camera = glm::inverse(v.view);
            glm::vec3 eye = glm::vec3(camera[3]);
            l.forward = v.orthographic ? -glm::vec3(camera[2]) : l.origin - eye;
            float forwardLength = glm::length(l.forward);
            // An origin right at the eye gives no direction to normalise.
            if (!(forwardLength > 1e-8f))
                return l;
            l.forward /= forwardLength;
            if (!toScreen(l, l.origin, l.originScreen))
                return l;
            // A step of one world unit along the camera's right lies parallel to the screen, so
            // its projected length gives the pixels per unit at the origin's depth.
            glm::vec3 right = glm::normalize(glm::vec3(camera[0]));
            glm::vec2 step;
            if (!toScreen(l, l.origin + right, step))
                return l;
            float pixelsPerUnit = glm::length(step - l.originScreen);
            if (!(pixelsPerUnit > 1e-6f) || !std::isfinite(pixelsPerUnit))
                return l;
            // This keeps the handles the same size on screen at any distance. A rectangle 600 high
            // gives 600 * 0.12 = 72 pixels; at 36 pixels per unit that is a world length of 2.
            // Below a height of 250 the minimum of 30 pixels takes over.
            l.pixelLength = std::max(minHandlePixels, v.rect.w * handleFraction);
            l.length = l.pixelLength / pixelsPerUnit;
            l.valid = std::isfinite(l.length);
            return l;
        }

        // An axis almost along the view cannot be dragged (or seen) sensibly.
        bool axisUsable(const Layout& l, int i) { return std::abs(glm::dot(l.axes[i], l.forward)) < 0.985f; }

        // The dot product is the sine of the angle between the view and the plane, so planes seen
        // at less than about 11.5 degrees are dropped. Nearly edge-on, a small pointer move would
        // become a huge move in the plane.
        bool planeUsable(const Layout& l, int normalAxis)
        {
            return std::abs(glm::dot(l.axes[normalAxis], l.forward)) > 0.2f;
        }

        // The square lies between 20% and 45% of the handle length along the two other axes, clear
        // of the centre and of the axis lines. The corners go round in order, as insideQuad and
        // the filled polygon need.
        void planeQuad(const Layout& l, int normalAxis, glm::vec3 (&corners)[4])
        {
            const glm::vec3& u = l.axes[(normalAxis + 1) % 3];
            const glm::vec3& v = l.axes[(normalAxis + 2) % 3];
            const float a = 0.2f * l.length, b = 0.45f * l.length;
            corners[0] = l.origin + u * a + v * a;
            corners[1] = l.origin + u * b + v * a;
            corners[2] = l.origin + u * b + v * b;
            corners[3] = l.origin + u * a + v * b;
        }

        // The angle runs from the next axis toward the one after it. For axis 0, angle 0 lies on Y
        // and a quarter turn lies on Z.
        glm::vec3 ringPoint(const Layout& l, int axis, float angle)
        {
            const glm::vec3& u = l.axes[(axis + 1) % 3];
            const glm::vec3& v = l.axes[(axis + 2) % 3];
            return l.origin + (u * std::cos(angle) + v * std::sin(angle)) * l.length;
        }

        // A ring point on the camera's side of the origin.
        bool ringPointFacing(const Layout& l, const glm::vec3& p)
        {
            // `forward` points away from the camera, so points on the near side give a negative
            // dot product. The 5% slack keeps a ring that faces the camera whole: all its points
            // are near zero there, and rounding would otherwise punch gaps in it.
            return glm::dot(p - l.origin, l.forward) <= 0.05f * l.length;
        }

        // The box stores its minimum in 0..2 and its maximum in 3..5. Corner 5 is binary 101:
        // maximum x, minimum y, maximum z.
        glm::vec3 boundsPoint(const float* b, int corner)
        {
            return glm::vec3((corner & 1) ? b[3] : b[0], (corner & 2) ? b[4] : b[1], (corner & 4) ? b[5] : b[2]);
        }

        // Starts at the middle of the box and moves one coordinate onto the face. Face 3 gives
        // axis 1 and is odd, so y becomes b[4], the maximum.
        glm::vec3 boundsFaceCentre(const float* b, int face)
        {
            glm::vec3 c((b[0] + b[3]) * 0.5f, (b[1] + b[4]) * 0.5f, (b[2] + b[5]) * 0.5f);
            int axis = face / 2;
            c[axis] = (face & 1) ? b[axis + 3] : b[axis];
            return c;
        }

        // A unit cube about the object's origin, used when the caller gives no box.
        const float defaultBounds[6] = {-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f};

        // Some handles win outright and return at once; the others compete by pixel distance
        // through `consider`. The geometry must match drawHandles, or the pointer will pick
        // something other than what is drawn.
        Handle hitLayout(const Layout& l, const glm::mat4& matrix, Operation op, const glm::vec2& p,
                         const float* localBounds)
        {
            if (!l.valid || !std::isfinite(p.x) || !std::isfinite(p.y))
                return Handle::None;
            Handle best = Handle::None;
            // Starting at the pick distance makes it the limit as well: a handle 8 pixels away or
            // more is not taken. On a tie the handle considered first stays.
            float bestDistance = pickPixels;
            auto consider = [&](Handle h, float distance) {
                if (distance < bestDistance)
                {
                    bestDistance = distance;
                    best = h;
                }
            };

            if (op == TRANSLATE)
            {
                // The plane squares come first and return directly, so inside a square they win
                // over an axis line passing nearby. Adding k to PlaneYZ relies on the enum listing
                // the planes in the order of their normals X, Y, Z.
                for (int k = 0; k < 3; ++k)
                {
                    if (!planeUsable(l, k))
                        continue;
                    glm::vec3 corners[4];
                    planeQuad(l, k, corners);
                    glm::vec2 q[4];
                    bool seen = true;
                    // The call stands before `&& seen` so that all four corners are projected even
                    // after one has failed.
                    for (int i = 0; i < 4; ++i)
                        seen = toScreen(l, corners[i], q[i]) && seen;
                    if (seen && insideQuad(p, q))
                        return Handle(int(Handle::PlaneYZ) + k);
                }
            }
            // The centre is tested before the axes because on small gizmos they begin inside its
            // 9.6 pixel radius: with 30 pixel handles, 15% is only 4.5 pixels out.
            if (op == SCALE && glm::length(p - l.originScreen) < pickPixels * 1.2f)
                return Handle::ScaleUniform;
            if (op == TRANSLATE || op == SCALE)
            {
                for (int i = 0; i < 3; ++i)
                {
                    // Axes within about 10 degrees of the viewing direction are skipped, here and
                    // in drawHandles.
                    if (!axisUsable(l, i))
                        continue;
                    glm::vec2 a, b;
                    if (!toScreen(l, l.origin + l.axes[i] * (0.15f * l.length), a)
                        || !toScreen(l, l.origin + l.axes[i] * l.length, b))
                        continue;
                    consider(Handle(int(op == TRANSLATE ? Handle::AxisX : Handle::ScaleX) + i),
                             segmentDistance(p, a, b));
                }
            }
            if (op == ROTATE)
            {
                for (int i = 0; i < 3; ++i)
                {
                    glm::vec2 previous(0.0f);
                    bool havePrevious = false;
                    // The loop includes the end value, so the last point repeats the first and 49
                    // points close the ring with 48 segments.
                    for (int s = 0; s <= ringSegments; ++s)
                    {
                        glm::vec3 w = ringPoint(l, i, 2.0f * pi * float(s) / ringSegments);
                        glm::vec2 screen(0.0f);
                        // A hidden point breaks the chain. Without `havePrevious` a chord across
                        // the hidden half of the ring could be picked.
                        bool ok = ringPointFacing(l, w) && toScreen(l, w, screen);
                        if (ok && havePrevious)
                            consider(Handle(int(Handle::RingX) + i), segmentDistance(p, previous, screen));
                        previous = screen;
                        havePrevious = ok;
                    }
                }
                // The screen ring is 20% larger than the handle length, which is 86.4 pixels for
                // 72 pixel handles. drawHandles repeats the factor, so change both together.
                float screenRadius = l.pixelLength * 1.2f;
                // Measures the distance to the circle's line, so the area inside it is not a hit.
                consider(Handle::RingScreen, std::abs(glm::length(p - l.originScreen) - screenRadius));
            }
            if (op == BOUNDS)
            {
                const float* b = localBounds ? localBounds : defaultBounds;
                // Corners and faces go through the full matrix rather than the layout's unit axes,
                // so the box shows the object's real scale.
                for (int c = 0; c < 8; ++c)
                {
                    glm::vec2 s;
                    if (toScreen(l, glm::vec3(matrix * glm::vec4(boundsPoint(b, c), 1.0f)), s))
                        consider(Handle(int(Handle::BoundsCorner0) + c), glm::length(p - s));
                }
                // A corner within reach wins even when a face centre is closer, which keeps
                // corners reachable on small boxes.
                if (best != Handle::None)
                    return best;
                for (int f = 0; f < 6; ++f)
                {
                    glm::vec2 s;
                    if (toScreen(l, glm::vec3(matrix * glm::vec4(boundsFaceCentre(b, f), 1.0f)), s))
                        consider(Handle(int(Handle::BoundsFace0) + f), glm::length(p - s));
                }
            }
            return best;
        }

        // A step that is zero, negative, infinite or NaN turns snapping off. With step 0.25 the
        // value 0.37 becomes round(1.48) * 0.25 = 0.25.
        float snapValue(float value, float step)
        {
            if (!(step > 0.0f) || !std::isfinite(step))
                return value;
            return std::round(value / step) * step;
        }

        // The process-wide context.
        struct Context
        {
            ImDrawList* drawList = nullptr;
            glm::vec4 rect{0.0f};
            bool orthographic = false;
            bool enabled = true;
            int currentId = -1;

            // The use under way.
            bool usingHandles = false;
            // The id that owns the use under way, or -1 when there is none. Manipulate continues a
            // drag only when this equals the current id.
            int editingId = -1;
            Handle activeHandle = Handle::None;
            Operation activeOperation = TRANSLATE;
            // A snapshot taken at the press. Each frame of a drag starts from it again, so
            // rounding errors do not add up and snapping counts from where the drag began.
            glm::mat4 startMatrix{1.0f};
            glm::mat4 lastMatrix{1.0f};
            glm::vec3 startHit{0.0f};
            glm::vec2 startPointer{0.0f};
            // The camera and axes as they were at the press. The drag keeps measuring on that
            // plane although the object, and with it the drawn handles, has moved since.
            Layout startLayout;
            // A copy, so the box stays the same through the drag even if the caller passes other
            // bounds in later frames.
            float startBounds[6] = {};

            // The handle shown at the last Manipulate under each id. Entries outlive the frame and
            // change only when that id is manipulated again.
            std::map<int, Handle> hovered;

            std::map<int, bool> cubeHovered;
            bool cubeInputAllowed = true;
            // Set from the press on a cube face until the release. `cubeDragging` joins it once
            // the pointer has moved far enough, and its absence at the release is what makes a
            // click.
            bool cubePressed = false;
            bool cubeDragging = false;
            int cubeId = -1;
            int cubePressedFace = -1;
            glm::vec2 cubePressPointer{0.0f};
            glm::vec2 cubeLastPointer{0.0f};
        };

        // A function-local static is built on first use, so callers do not depend on the
        // initialisation order of other globals.
        Context& context()
        {
            static Context c;
            return c;
        }

        // A list given through SetDrawlist lasts until BeginFrame clears it; after that drawing
        // goes to the current window.
        ImDrawList* drawList()
        {
            Context& c = context();
            return c.drawList ? c.drawList : ImGui::GetWindowDrawList();
        }

        ImU32 colour(float r, float g, float b, float a = 1.0f)
        {
            return ImGui::ColorConvertFloat4ToU32(ImVec4(r, g, b, a));
        }

        const ImU32 highlight = 0xFF10C0FF;  // amber, ABGR

        // The highlight replaces the axis colour entirely, including the alpha asked for.
        ImU32 axisColour(int axis, bool active, float alpha = 1.0f)
        {
            if (active)
                return highlight;
            static const float rgb[3][3] = {{0.9f, 0.15f, 0.1f}, {0.3f, 0.85f, 0.1f}, {0.15f, 0.4f, 0.95f}};
            return colour(rgb[axis][0], rgb[axis][1], rgb[axis][2], alpha);
        }

        ImVec2 iv(const glm::vec2& v) { return ImVec2(v.x, v.y); }

        // Follows the branches of hitLayout with the same points, ring chain and skipped axes, and
        // draws `shown` in the highlight colour.
        void drawHandles(const Layout& l, const glm::mat4& matrix, Operation op, Handle shown, const float* bounds)
        {
            ImDrawList* list = drawList();
            if (!list)
                return;
            if (op == TRANSLATE || op == SCALE)
            {
                for (int i = 0; i < 3; ++i)
                {
                    if (!axisUsable(l, i))
                        continue;
                    bool active = shown == Handle(int(op == TRANSLATE ? Handle::AxisX : Handle::ScaleX) + i);
                    glm::vec2 a, b;
                    if (!toScreen(l, l.origin + l.axes[i] * (0.15f * l.length), a)
                        || !toScreen(l, l.origin + l.axes[i] * l.length, b))
                        continue;
                    ImU32 c = axisColour(i, active);
                    list->AddLine(iv(a), iv(b), c, 3.0f);
                    glm::vec2 d = b - a;
                    float len = glm::length(d);
                    // Too short on screen to have a direction, so the line stays without a tip.
                    if (len < 1e-3f)
                        continue;
                    d /= len;
                    // The perpendicular of the axis on screen. The arrow is 10 pixels wide at the
                    // axis end and its tip lies 12 pixels further out.
                    glm::vec2 n(-d.y, d.x);
                    if (op == TRANSLATE)
                        list->AddTriangleFilled(iv(b + d * 12.0f), iv(b + n * 5.0f), iv(b - n * 5.0f), c);
                    else
                        list->AddRectFilled(ImVec2(b.x - 4, b.y - 4), ImVec2(b.x + 4, b.y + 4), c);
                }
                if (op == TRANSLATE)
                    for (int k = 0; k < 3; ++k)
                    {
                        if (!planeUsable(l, k))
                            continue;
                        glm::vec3 corners[4];
                        planeQuad(l, k, corners);
                        ImVec2 q[4];
                        bool seen = true;
                        for (int i = 0; i < 4; ++i)
                        {
                            glm::vec2 s;
                            seen = toScreen(l, corners[i], s) && seen;
                            q[i] = iv(s);
                        }
                        // A plane takes the colour of its normal axis, at lower opacity so that
                        // the scene shows through. It is left out when one corner cannot be
                        // projected.
                        if (seen)
                            list->AddConvexPolyFilled(q, 4, shown == Handle(int(Handle::PlaneYZ) + k)
                                                                ? highlight
                                                                : axisColour(k, false, 0.45f));
                    }
                if (op == SCALE)
                {
                    // Drawn after the axes so the square lies on top of them.
                    glm::vec2 o = l.originScreen;
                    list->AddRectFilled(ImVec2(o.x - 5, o.y - 5), ImVec2(o.x + 5, o.y + 5),
                                        shown == Handle::ScaleUniform ? highlight : colour(0.9f, 0.9f, 0.9f));
                }
            }
            else if (op == ROTATE)
            {
                for (int i = 0; i < 3; ++i)
                {
                    ImU32 c = axisColour(i, shown == Handle(int(Handle::RingX) + i));
                    glm::vec2 previous(0.0f);
                    bool havePrevious = false;
                    for (int s = 0; s <= ringSegments; ++s)
                    {
                        glm::vec3 w = ringPoint(l, i, 2.0f * pi * float(s) / ringSegments);
                        glm::vec2 screen(0.0f);
                        bool ok = ringPointFacing(l, w) && toScreen(l, w, screen);
                        if (ok && havePrevious)
                            list->AddLine(iv(previous), iv(screen), c, 2.5f);
                        previous = screen;
                        havePrevious = ok;
                    }
                }
                list->AddCircle(iv(l.originScreen), l.pixelLength * 1.2f,
                                shown == Handle::RingScreen ? highlight : colour(0.85f, 0.85f, 0.85f), 64, 2.0f);
            }
            else if (op == BOUNDS)
            {
                const float* b = bounds ? bounds : defaultBounds;
                glm::vec2 corners[8];
                bool seen[8];
                for (int c = 0; c < 8; ++c)
                    seen[c] = toScreen(l, glm::vec3(matrix * glm::vec4(boundsPoint(b, c), 1.0f)), corners[c]);
                for (int c = 0; c < 8; ++c)
                    for (int axis = 0; axis < 3; ++axis)
                    {
                        // Setting one bit leads to the neighbouring corner on that axis. It
                        // differs from c only when the bit was clear, so each of the 12 edges is
                        // drawn once: corner 0 leads to 1, 2 and 4, and corner 7 to none.
                        int other = c | (1 << axis);
                        if (other != c && seen[c] && seen[other])
                            list->AddLine(iv(corners[c]), iv(corners[other]), colour(0.9f, 0.9f, 0.9f, 0.9f), 1.5f);
                    }
                for (int c = 0; c < 8; ++c)
                    if (seen[c])
                        list->AddCircleFilled(iv(corners[c]), 4.0f,
                                              shown == Handle(int(Handle::BoundsCorner0) + c) ? highlight
                                                                                              : colour(1, 1, 1));
                for (int f = 0; f < 6; ++f)
                {
                    glm::vec2 s;
                    if (toScreen(l, glm::vec3(matrix * glm::vec4(boundsFaceCentre(b, f), 1.0f)), s))
                        list->AddCircleFilled(iv(s), 4.0f, shown == Handle(int(Handle::BoundsFace0) + f)
                                                               ? highlight
                                                               : axisColour(f / 2, false));
                }
            }
        }

        // The point the pointer drags for `handle`, on the plane that handle moves in.
        bool dragPoint(const Layout& l, Handle handle, const glm::mat4& startMatrix, const float* bounds,
                       const glm::vec2& pointer, glm::vec3& hit)
        {
            // The hit at the press and the later hits must come from the same plane, otherwise
            // their difference is no movement of the handle. That is why Manipulate passes the
            // saved layout, matrix and bounds during a drag.
            glm::vec3 ro, rd;
            if (!pointerRay(l, pointer, ro, rd))
                return false;
            int h = int(handle);
            glm::vec3 normal, through = l.origin;
            const bool moveAxis = h >= int(Handle::AxisX) && h <= int(Handle::AxisZ);
            if (moveAxis || (h >= int(Handle::ScaleX) && h <= int(Handle::ScaleZ)))
            {
                // The plane through the axis that faces the camera most.
                glm::vec3 axis = l.axes[h - int(moveAxis ? Handle::AxisX : Handle::ScaleX)];
                // The double cross product is the looking direction with its part along the axis
                // removed, so the plane contains the axis and is turned to the camera. For an axis
                // exactly along the view it is zero, which the length check below catches.
                normal = glm::cross(axis, glm::cross(l.forward, axis));
            }
            else if (h >= int(Handle::PlaneYZ) && h <= int(Handle::PlaneXY))
                normal = l.axes[h - int(Handle::PlaneYZ)];
            else if (h >= int(Handle::RingX) && h <= int(Handle::RingZ))
                normal = l.axes[h - int(Handle::RingX)];
            else if (handle == Handle::RingScreen)
                normal = l.forward;
            else if (h >= int(Handle::BoundsFace0) && h <= int(Handle::BoundsFace5))
            {
                int face = h - int(Handle::BoundsFace0);
                // The bounds are stretched along the matrix's own columns, so the direction comes
                // from the start matrix. A column of zero length gives nothing to drag along.
                glm::vec3 axis = glm::vec3(startMatrix[face / 2]);
                if (!(glm::length(axis) > 1e-8f))
                    return false;
                axis = glm::normalize(axis);
                normal = glm::cross(axis, glm::cross(l.forward, axis));
                // The plane goes through the face centre itself, which can be far from the
                // object's origin.
                through = glm::vec3(startMatrix * glm::vec4(boundsFaceCentre(bounds, face), 1.0f));
            }
            else if (h >= int(Handle::BoundsCorner0) && h <= int(Handle::BoundsCorner7))
            {
                // A corner moves freely in the plane through it that faces the camera; `dragged`
                // later splits that movement over the three axes.
                normal = l.forward;
                through = glm::vec3(startMatrix * glm::vec4(boundsPoint(bounds, h - int(Handle::BoundsCorner0)), 1.0f));
            }
            else
                return false;
            float n = glm::length(normal);
            if (!(n > 1e-8f))
                return false;
            return rayPlane(ro, rd, normal / n, through, hit);
        }

        // The matrix a drag gives, from the state at its start.
        glm::mat4 dragged(const Context& c, const glm::vec3& hit, const glm::vec2& pointer, const float* snap,
                          const float* boundsSnap)
        {
            const Layout& l = c.startLayout;
            const glm::mat4& start = c.startMatrix;
            const int h = int(c.activeHandle);
            const glm::vec3 moved = hit - c.startHit;
            auto step = [snap](int i) { return snap ? snap[i] : 0.0f; };

            if (h >= int(Handle::AxisX) && h <= int(Handle::AxisZ))
            {
                int i = h - int(Handle::AxisX);
                // Only the part of the movement along the axis counts. Snapping applies to the
                // distance moved, not to the resulting position: 1.3 with a step of 0.5 moves 1.5.
                float d = snapValue(glm::dot(moved, l.axes[i]), step(i));
                return glm::translate(glm::mat4(1.0f), l.axes[i] * d) * start;
            }
            if (h >= int(Handle::PlaneYZ) && h <= int(Handle::PlaneXY))
            {
                int k = h - int(Handle::PlaneYZ);
                glm::vec3 delta(0.0f);
                // The two axes in the plane are snapped separately, each with its own step, so the
                // object moves on a grid aligned with the handles.
                for (int j : {(k + 1) % 3, (k + 2) % 3})
                    delta += l.axes[j] * snapValue(glm::dot(moved, l.axes[j]), step(j));
                return glm::translate(glm::mat4(1.0f), delta) * start;
            }
            if ((h >= int(Handle::RingX) && h <= int(Handle::RingZ)) || c.activeHandle == Handle::RingScreen)
            {
                // The screen ring turns about the direction toward the viewer, so a positive angle
                // is anticlockwise on screen.
                glm::vec3 axis = c.activeHandle == Handle::RingScreen ? -l.forward : l.axes[h - int(Handle::RingX)];
                glm::vec3 a = c.startHit - l.origin, b = hit - l.origin;
                // A pointer on the centre has no angle, and normalising it would give NaN. The
                // object shows its starting pose for that moment.
                if (!(glm::length(a) > 1e-8f) || !(glm::length(b) > 1e-8f))
                    return start;
                a = glm::normalize(a);
                b = glm::normalize(b);
                // The cross product along the axis carries the sine with its sign and the dot
                // product the cosine, so the angle falls in -180..180. A drag of 190 degrees reads
                // as -170, the same orientation.
                float angle = std::atan2(glm::dot(glm::cross(a, b), axis), glm::dot(a, b));
                // The step is in degrees, so the angle is converted before snapping: 37 with a
                // step of 15 gives 30.
                float degrees = snapValue(glm::degrees(angle), step(0));
                // Moves the gizmo's origin to zero, turns, and moves back, so the object turns in
                // place.
                glm::mat4 turn = glm::translate(glm::mat4(1.0f), l.origin)
                                 * glm::rotate(glm::mat4(1.0f), glm::radians(degrees), axis)
                                 * glm::translate(glm::mat4(1.0f), -l.origin);
                return turn * start;
            }
            if (h >= int(Handle::ScaleX) && h <= int(Handle::ScaleZ))
            {
                int i = h - int(Handle::ScaleX);
                // Moving outward by half the handle length gives a factor of 1.5. Snapping rounds
                // the factor itself, so a step of 0.25 gives 1.25, 1.5 and so on. Multiplying from
                // the right scales the object along its own column i.
                float factor = snapValue(1.0f + glm::dot(moved, l.axes[i]) / l.length, step(i));
                glm::vec3 s(1.0f);
                s[i] = factor;
                return start * glm::scale(glm::mat4(1.0f), s);
            }
            if (c.activeHandle == Handle::ScaleUniform)
            {
                float factor = snapValue(1.0f + (pointer.x - c.startPointer.x) / l.pixelLength, step(0));
                return start * glm::scale(glm::mat4(1.0f), glm::vec3(factor));
            }
            if (h >= int(Handle::BoundsFace0) && h <= int(Handle::BoundsCorner7))
            {
                const float* b = c.startBounds;
                glm::vec3 factor(1.0f), anchor(0.0f);
                // Works out one axis of the stretch. `sign` is 1 when the maximum side is dragged
                // and -1 for the minimum side; the anchor is the opposite side, which stays in
                // place.
                auto stretch = [&](int axis, int sign) {
                    glm::vec3 column = glm::vec3(start[axis]);
                    float unit = glm::length(column);
                    float extent = b[axis + 3] - b[axis];
                    // A flat box or a collapsed column cannot be stretched by a factor. That axis
                    // keeps factor 1 while a corner drag still changes the others.
                    if (!(unit > 1e-8f) || !(extent > 1e-8f))
                        return;
                    float worldMove = snapValue(glm::dot(moved, column / unit), boundsSnap ? boundsSnap[axis] : 0.0f);
                    // Dividing by the column's length turns world units into the box's own. For a
                    // box from -0.5 to 0.5, a column of length 2 and the maximum side moved by 1,
                    // the extent grows from 1 to 1.5, so the factor is 1.5 about the anchor -0.5.
                    float grown = extent + float(sign) * worldMove / unit;
                    // Pulling a side past its opposite stops at a ten-thousandth of the extent, so
                    // the drag neither flattens nor mirrors the object.
                    factor[axis] = std::max(grown, extent * 1e-4f) / extent;
                    anchor[axis] = sign > 0 ? b[axis] : b[axis + 3];
                };
                if (h <= int(Handle::BoundsFace5))
                {
                    int face = h - int(Handle::BoundsFace0);
                    stretch(face / 2, (face & 1) ? 1 : -1);
                }
                else
                {
                    int corner = h - int(Handle::BoundsCorner0);
                    // Bit i of the corner tells whether it is on the maximum side of axis i, so
                    // the opposite corner becomes the anchor.
                    for (int axis = 0; axis < 3; ++axis)
                        stretch(axis, (corner & (1 << axis)) ? 1 : -1);
                }
                // Scales about the anchor in the object's own space: the anchor goes to zero, is
                // scaled there and comes back unmoved.
                return start * glm::translate(glm::mat4(1.0f), anchor) * glm::scale(glm::mat4(1.0f), factor)
                       * glm::translate(glm::mat4(1.0f), -anchor);
            }
            return start;
        }

        // The right and bottom edges are excluded, so two rectangles side by side do not both
        // claim the pointer on their shared edge.
        bool pointerIn(const glm::vec4& rect, const glm::vec2& p)
        {
            return p.x >= rect.x && p.y >= rect.y && p.x < rect.x + rect.z && p.y < rect.y + rect.w;
        }

        // The cube's projected corners (rotation of the view only, orthographic).
        void cubeCorners(const glm::mat4& view, const glm::vec2& position, const glm::vec2& size, glm::vec2 (&out)[8],
                         float (&depth)[8])
        {
            // Taking the 3x3 part drops the camera's position, so the cube turns with the view but
            // does not move.
            glm::mat3 rotation(view);
            glm::vec2 centre = position + size * 0.5f;
            // Half an edge is 28 pixels in a 100 pixel square. A corner is at most sqrt(3) times
            // that from the centre, about 48.5 pixels, so the cube fits at any rotation.
            float scale = std::min(size.x, size.y) * 0.28f;
            for (int c = 0; c < 8; ++c)
            {
                glm::vec3 v((c & 1) ? 1.0f : -1.0f, (c & 2) ? 1.0f : -1.0f, (c & 4) ? 1.0f : -1.0f);
                glm::vec3 p = rotation * v;
                out[c] = centre + glm::vec2(p.x, -p.y) * scale;
                depth[c] = p.z;
            }
        }

        // Corners of face f (0..5: -X, +X, -Y, +Y, -Z, +Z) in order around it.
        void faceCorners(int face, int (&out)[4])
        {
            // The face's own bit stays fixed while the other two change one at a time, so the
            // outline does not cross itself. Face 1 gives corners 1, 3, 7, 5.
            int axis = face / 2;
            int bit = (face & 1) << axis;
            int u = 1 << ((axis + 1) % 3), v = 1 << ((axis + 2) % 3);
            out[0] = bit;
            out[1] = bit | u;
            out[2] = bit | u | v;
            out[3] = bit | v;
        }

        // In view space +z points at the viewer, so a face is seen when its turned normal has a
        // positive z. The small threshold drops faces seen edge-on, which project to a line.
        bool faceVisible(const glm::mat4& view, int face)
        {
            glm::vec3 normal(0.0f);
            normal[face / 2] = (face & 1) ? 1.0f : -1.0f;
            return (glm::mat3(view) * normal).z > 1e-4f;
        }
    }

    // The use under way, the hover maps, the rectangle and the orthographic flag are kept, which
    // lets a drag continue from one frame to the next.
    void BeginFrame()
    {
        Context& c = context();
        c.drawList = nullptr;
        c.currentId = -1;
    }

    void SetID(int id) { context().currentId = id; }

    void Enable(bool enable)
    {
        Context& c = context();
        c.enabled = enable;
        // Another gizmo's drag is left alone unless no id is selected, so select the id before
        // disabling a single gizmo.
        if (!enable && c.usingHandles && (c.currentId == -1 || c.currentId == c.editingId))
        {
            c.usingHandles = false;
            c.activeHandle = Handle::None;
            c.editingId = -1;
        }
    }

    void SetOrthographic(bool orthographic) { context().orthographic = orthographic; }
    void SetDrawlist(ImDrawList* list) { context().drawList = list; }
    void SetRect(float x, float y, float width, float height) { context().rect = glm::vec4(x, y, width, height); }

    bool IsUsing()
    {
        const Context& c = context();
        return c.usingHandles && (c.currentId == -1 || c.currentId == c.editingId);
    }

    // During a drag the stored handle is the active one, so this stays true even when the pointer
    // has left it. An id that was not manipulated yet gives false.
    bool IsOver()
    {
        const Context& c = context();
        auto it = c.hovered.find(c.currentId);
        return it != c.hovered.end() && it->second != Handle::None;
    }

    bool IsViewCubeHovered(int id)
    {
        const Context& c = context();
        auto it = c.cubeHovered.find(id);
        return it != c.cubeHovered.end() && it->second;
    }

    bool IsViewCubeDragging() { return context().cubeDragging; }
    void SetViewCubeInputAllowed(bool allowed) { context().cubeInputAllowed = allowed; }

    Handle HitTest(const View& view, const glm::mat4& matrix, Operation operation, Mode mode, const glm::vec2& pointer,
                   const float* localBounds)
    {
        // Scale handles always follow the object's own axes.
        Layout l = makeLayout(view, matrix, operation == SCALE || operation == BOUNDS ? LOCAL : mode);
        // With an invalid layout the answer is None.
        return hitLayout(l, matrix, operation, pointer, localBounds);
    }

    // The order matters: the drag changes the matrix before the new layout is made, so the handles
    // are drawn where the object is now, and a press is looked at last, so a new use first changes
    // the matrix in a later call.
    bool Manipulate(const float* viewValues, const float* projectionValues, Operation operation, Mode mode,
                    float* matrixValues, float* deltaMatrix, const float* snap, const float* localBounds,
                    const float* boundsSnap)
    {
        Context& c = context();
        // Done before the null checks, so a caller that applies the delta without looking at the
        // result gets an identity.
        if (deltaMatrix)
            std::memcpy(deltaMatrix, glm::value_ptr(glm::mat4(1.0f)), sizeof(float) * 16);
        if (!viewValues || !projectionValues || !matrixValues)
            return false;
        View v;
        v.view = glm::make_mat4(viewValues);
        v.projection = glm::make_mat4(projectionValues);
        v.rect = c.rect;
        v.orthographic = c.orthographic;
        glm::mat4 matrix = glm::make_mat4(matrixValues);
        // Scale and bounds edits multiply along the object's own columns, so their handles must
        // point that way whatever mode was asked for.
        const Mode effective = operation == SCALE || operation == BOUNDS ? LOCAL : mode;
        const float* bounds = operation == BOUNDS ? (localBounds ? localBounds : defaultBounds) : nullptr;

        const ImGuiIO& io = ImGui::GetIO();
        const glm::vec2 pointer(io.MousePos.x, io.MousePos.y);
        const bool mine = c.usingHandles && c.editingId == c.currentId;
        bool changed = false;

        if (mine)
        {
            // The release or a change of operation ends the use without touching the matrix. The
            // same call then goes on to hit-test, so the hover state is up to date at once.
            if (!io.MouseDown[0] || c.activeOperation != operation)
            {
                c.usingHandles = false;
                c.editingId = -1;
                c.activeHandle = Handle::None;
            }
            else
            {
                glm::vec3 hit;
                // When the pointer's ray misses the drag plane the matrix keeps its last value and
                // the use goes on.
                if (dragPoint(c.startLayout, c.activeHandle, c.startMatrix, c.startBounds, pointer, hit))
                {
                    glm::mat4 next = dragged(c, hit, pointer, snap, boundsSnap);
                    // A pointer at rest gives the same matrix again, and the call then reports no
                    // change.
                    if (finite(next) && next != matrix)
                    {
                        if (deltaMatrix)
                        {
                            // Multiplying from the left gives delta * old = new, so the same delta
                            // can be applied in world space to other objects. A matrix that cannot
                            // be inverted gives values that are not finite, and the delta then
                            // stays identity.
                            glm::mat4 delta = next * glm::inverse(matrix);
                            if (finite(delta))
                                std::memcpy(deltaMatrix, glm::value_ptr(delta), sizeof(float) * 16);
                        }
                        matrix = next;
                        std::memcpy(matrixValues, glm::value_ptr(matrix), sizeof(float) * 16);
                        changed = true;
                    }
                }
            }
        }

        Layout layout = makeLayout(v, matrix, effective);
        // While another id owns the use this stays None, so a gizmo the pointer passes over
        // neither lights up nor takes the press.
        Handle shown = Handle::None;
        if (c.usingHandles && c.editingId == c.currentId)
            shown = c.activeHandle;
        else if (!c.usingHandles && c.enabled && pointerIn(c.rect, pointer))
            shown = hitLayout(layout, matrix, operation, pointer, bounds);
        c.hovered[c.currentId] = shown;

        // A press on a handle starts a use.
        if (!c.usingHandles && c.enabled && shown != Handle::None && ImGui::IsMouseClicked(0))
        {
            glm::vec3 hit;
            // A handle without a drag point at the press starts nothing, since the later movement
            // would have no start to be measured from.
            if (dragPoint(layout, shown, matrix, bounds ? bounds : defaultBounds, pointer, hit))
            {
                c.usingHandles = true;
                c.editingId = c.currentId;
                c.activeHandle = shown;
                c.activeOperation = operation;
                // These belong together: `dragged` and dragPoint read the whole set, so something
                // new that a drag depends on should be saved here as well.
                c.startMatrix = matrix;
                c.startHit = hit;
                c.startPointer = pointer;
                c.startLayout = layout;
                std::memcpy(c.startBounds, bounds ? bounds : defaultBounds, sizeof(c.startBounds));
            }
        }

        if (layout.valid && ImGui::GetCurrentContext())
            drawHandles(layout, matrix, operation, shown, bounds);
        return changed;
    }

    // Tests the outlines of the faces turned to the viewer. These do not overlap on a convex cube,
    // so the first match needs no depth comparison.
    int HitViewCube(const glm::mat4& view, const glm::vec2& position, const glm::vec2& size, const glm::vec2& pointer)
    {
        if (!finite(view))
            return -1;
        glm::vec2 corners[8];
        float depth[8];
        cubeCorners(view, position, size, corners, depth);
        for (int face = 0; face < 6; ++face)
        {
            if (!faceVisible(view, face))
                continue;
            int index[4];
            faceCorners(face, index);
            glm::vec2 q[4] = {corners[index[0]], corners[index[1]], corners[index[2]], corners[index[3]]};
            if (insideQuad(pointer, q))
                return face;
        }
        return -1;
    }

    // The camera stands on the face's side and looks back. Face 5 puts it at pivot + (0, 0,
    // length), looking along -Z with Y up. `length` must not be 0, or there is no direction to
    // look in.
    glm::mat4 ViewFromFace(int face, const glm::vec3& pivot, float length)
    {
        glm::vec3 normal(0.0f);
        normal[std::clamp(face, 0, 5) / 2] = (face & 1) ? 1.0f : -1.0f;
        // Looking along Y needs another up direction.
        glm::vec3 up = std::abs(normal.y) > 0.5f ? glm::vec3(0.0f, 0.0f, normal.y > 0.0f ? -1.0f : 1.0f)
                                                 : glm::vec3(0.0f, 1.0f, 0.0f);
        return glm::lookAt(pivot + normal * length, pivot, up);
    }

    void ViewManipulate(float* viewValues, float length, const glm::vec2& position, const glm::vec2& size,
                        unsigned int backgroundColor)
    {
        Context& c = context();
        if (!viewValues)
            return;
        glm::mat4 view = glm::make_mat4(viewValues);
        if (!finite(view))
            return;
        const ImGuiIO& io = ImGui::GetIO();
        const glm::vec2 pointer(io.MousePos.x, io.MousePos.y);
        // This gates new presses only; a press that already began is followed to its release.
        const bool input = c.enabled && c.cubeInputAllowed;
        const int face = HitViewCube(view, position, size, pointer);
        c.cubeHovered[c.currentId] = face >= 0;

        glm::mat4 camera = glm::inverse(view);
        glm::vec3 eye = glm::vec3(camera[3]);
        glm::vec3 forward = -glm::vec3(camera[2]);
        // The view matrix holds no pivot, so it is found again in each call as the point `length`
        // ahead. Turning keeps that distance, so pass the same length throughout a drag.
        glm::vec3 pivot = eye + forward * length;

        if (input && face >= 0 && ImGui::IsMouseClicked(0))
        {
            c.cubePressed = true;
            c.cubeId = c.currentId;
            c.cubePressedFace = face;
            c.cubePressPointer = c.cubeLastPointer = pointer;
        }
        if (c.cubePressed && c.cubeId == c.currentId)
        {
            if (io.MouseDown[0])
            {
                // Up to 3 pixels of movement still count as a click. Once past that, the drag
                // lasts until the release, even if the pointer comes back.
                if (!c.cubeDragging && glm::length(pointer - c.cubePressPointer) > 3.0f)
                    c.cubeDragging = true;
                if (c.cubeDragging)
                {
                    // The last pointer is still the press point when the drag begins, so the first
                    // step includes the pixels spent reaching the threshold.
                    glm::vec2 d = pointer - c.cubeLastPointer;
                    c.cubeLastPointer = pointer;
                    glm::vec3 right = glm::vec3(camera[0]);
                    // One pixel turns 0.01 radians, so 100 pixels turn about 57 degrees. Sideways
                    // movement turns about the world's Y and vertical movement about the camera's
                    // right, which keeps a level camera level.
                    glm::mat4 orbit = glm::rotate(glm::mat4(1.0f), -d.x * 0.01f, glm::vec3(0, 1, 0))
                                      * glm::rotate(glm::mat4(1.0f), -d.y * 0.01f, right);
                    glm::vec3 offset = glm::vec3(orbit * glm::vec4(eye - pivot, 0.0f));
                    // The up direction turns along with the offset, so the view can pass over the
                    // top without flipping, as it would with a fixed Y up.
                    glm::vec3 up = glm::vec3(orbit * glm::vec4(glm::vec3(camera[1]), 0.0f));
                    glm::mat4 next = glm::lookAt(pivot + offset, pivot, up);
                    // With a length of 0 the eye and the pivot coincide and lookAt gives NaN; the
                    // view then stays as it was.
                    if (finite(next))
                        view = next;
                }
            }
            else
            {
                // A click counts only when it is released on the face where it was pressed, so
                // sliding off that face cancels it.
                if (!c.cubeDragging && face >= 0 && face == c.cubePressedFace)
                    view = ViewFromFace(face, pivot, length);
                c.cubePressed = false;
                c.cubeDragging = false;
                c.cubeId = -1;
            }
        }
        std::memcpy(viewValues, glm::value_ptr(view), sizeof(float) * 16);

        if (!ImGui::GetCurrentContext())
            return;
        ImDrawList* list = drawList();
        if (!list)
            return;
        // The top byte is the alpha, so a fully transparent background adds no rectangle.
        if ((backgroundColor >> 24) != 0)
            list->AddRectFilled(iv(position), iv(position + size), backgroundColor);
        glm::vec2 corners[8];
        float depth[8];
        // Uses the view after this call's turn, so the cube is drawn in the orientation that was
        // just written back.
        cubeCorners(view, position, size, corners, depth);
        // Passed on as alpha: opposite faces share an axis colour, and the different opacity tells
        // them apart.
        static const float shade[6] = {0.55f, 0.75f, 0.5f, 0.85f, 0.6f, 0.7f};
        for (int f = 0; f < 6; ++f)
        {
            if (!faceVisible(view, f))
                continue;
            int index[4];
            faceCorners(f, index);
            ImVec2 q[4] = {iv(corners[index[0]]), iv(corners[index[1]]), iv(corners[index[2]]), iv(corners[index[3]])};
            ImU32 fill = f == face ? highlight : axisColour(f / 2, false, shade[f]);
            list->AddConvexPolyFilled(q, 4, fill);
            list->AddPolyline(q, 4, colour(0.1f, 0.1f, 0.1f, 0.8f), ImDrawFlags_Closed, 1.0f);
        }
    }

    void RecomposeMatrixFromComponents(const float* translation, const float* rotation, const float* scale,
                                       float* matrix)
    {
        // Each glm call multiplies from the right, so a point is scaled first, then turned about
        // x, y and z, and moved last. DecomposeMatrixToComponents depends on this order.
        glm::mat4 m = glm::translate(glm::mat4(1.0f), glm::vec3(translation[0], translation[1], translation[2]));
        m = glm::rotate(m, glm::radians(rotation[2]), glm::vec3(0, 0, 1));
        m = glm::rotate(m, glm::radians(rotation[1]), glm::vec3(0, 1, 0));
        m = glm::rotate(m, glm::radians(rotation[0]), glm::vec3(1, 0, 0));
        m = glm::scale(m, glm::vec3(scale[0], scale[1], scale[2]));
        std::memcpy(matrix, glm::value_ptr(m), sizeof(float) * 16);
    }

    void DecomposeMatrixToComponents(const float* values, float* translation, float* rotation, float* scale)
    {
        glm::mat4 m = glm::make_mat4(values);
        glm::vec3 axes[3];
        for (int i = 0; i < 3; ++i)
        {
            axes[i] = glm::vec3(m[i]);
            // A column's length is the scale of that axis, so the result is never negative.
            scale[i] = glm::length(axes[i]);
            // A zero column is left as it is, as dividing it would fill the angles with NaN.
            if (scale[i] > 0.0f)
                axes[i] /= scale[i];
        }
        // R = Rz Ry Rx. y from r20 against the length of (r00, r10); z from
        // r10 and r00 (any value when cos y is 0); x from the elements that z
        // leaves exact: sin x = sz r02 - cz r12, cos x = cz r11 - sz r01.
        float y = std::atan2(-axes[0].z, std::sqrt(axes[0].x * axes[0].x + axes[0].y * axes[0].y));
        float z = std::atan2(axes[0].y, axes[0].x);
        // With y at 90 or -90 degrees, x and z turn about the same line and cannot be told apart.
        // Setting z to 0 gives the whole turn to x.
        if (std::sqrt(axes[0].x * axes[0].x + axes[0].y * axes[0].y) < 1e-6f)
            z = 0.0f;
        float sz = std::sin(z), cz = std::cos(z);
        float x = std::atan2(sz * axes[2].x - cz * axes[2].y, cz * axes[1].y - sz * axes[1].x);
        rotation[0] = glm::degrees(x);
        // The square root is not negative, so y falls in -90..90. Angles beyond that come back as
        // an equal rotation in other numbers: 120 degrees about y alone returns as 60 with half
        // turns about x and z.
        rotation[1] = glm::degrees(y);
        rotation[2] = glm::degrees(z);
        for (int i = 0; i < 3; ++i)
            translation[i] = m[3][i];
    }
}
