/*
 * Builds ten primitive meshes as indexed triangle lists with positions, normals and texture
 * coordinates. Curved and flat surfaces are sampled over a u, v grid, and round shapes mostly
 * reach that grid by revolving a profile; only the pyramid's sides are written out by hand. A
 * builder may append several grids to one Shape, each offsetting its indices by the vertices
 * already there. Winding is settled afterwards by orientTriangles, which trusts the analytic
 * normals. The teapot works the other way round: it fixes its winding first and then derives
 * normals from it, so makeAllShapes leaves it out of that pass.
 */
#include "Shapes.h"

#include <cmath>
#include <functional>
#include <map>
#include <tuple>

namespace primgen
{
    namespace
    {
        constexpr float pi = 3.14159265358979f;

        // What a surface function returns for one (u, v); addGrid supplies the texture coordinate
        // itself.
        struct Sample
        {
            glm::vec3 position;
            glm::vec3 normal;
        };

        // A (cols + 1) x (rows + 1) vertex grid over u, v in [0, 1], two triangles a cell.
        void addGrid(Shape& shape, int cols, int rows, const std::function<Sample(float, float)>& at)
        {
            // Indices are offset by the vertices already present, so several grids can share one
            // Shape. Both cols and rows must be at least 1, since the loop below divides by them.
            const auto base = static_cast<std::uint32_t>(shape.positions.size());
            for (int j = 0; j <= rows; ++j)
            {
                for (int i = 0; i <= cols; ++i)
                {
                    const float u = static_cast<float>(i) / static_cast<float>(cols);
                    const float v = static_cast<float>(j) / static_cast<float>(rows);
                    const Sample s = at(u, v);
                    shape.positions.push_back(s.position);
                    shape.normals.push_back(s.normal);
                    shape.uvs.emplace_back(u, v);
                }
            }
            // Each row holds cols + 1 vertices, so one step in v is this many indices. Closed
            // surfaces therefore get a duplicate column at the seam, where the position repeats
            // but u is 0 on one side and 1 on the other.
            const auto stride = static_cast<std::uint32_t>(cols + 1);
            for (int j = 0; j < rows; ++j)
            {
                for (int i = 0; i < cols; ++i)
                {
                    const std::uint32_t a = base + static_cast<std::uint32_t>(j) * stride + static_cast<std::uint32_t>(i);
                    // With cols = 32 and base = 0, the first cell has corners 0, 1, 34, 33 and
                    // yields triangles 0-1-34 and 0-34-33. They are counter-clockwise seen from
                    // the side that (u direction) x (v direction) points to.
                    const std::uint32_t b = a + 1, c = a + stride + 1, d = a + stride;
                    shape.indices.insert(shape.indices.end(), {a, b, c, a, c, d});
                }
            }
        }

        // A profile point in the (radius, height) plane with its outward normal.
        struct ProfilePoint
        {
            // The normal (nr, ny) need not have unit length, because addLathe normalizes it after
            // turning, but it must not be zero.
            float r, y, nr, ny;
        };

        // Turns the profile around the y axis.
        void addLathe(Shape& shape, const std::vector<ProfilePoint>& profile, int segments)
        {
            // One grid row per profile segment, so the profile needs at least two points. v
            // follows the point index, not the distance along the profile.
            const int rows = static_cast<int>(profile.size()) - 1;
            addGrid(shape, segments, rows, [&](float u, float v) {
                // Recovers the row index from v. The product j / rows * rows can land just below j
                // in float, so truncating could pick the previous point; rounding cannot.
                const auto j = static_cast<size_t>(std::lround(v * static_cast<float>(rows)));
                const ProfilePoint& p = profile[j];
                // u = 1 gives a full turn back to the start. Negating z makes a profile that runs
                // upwards come out wound outwards; one that runs outwards along a flat ring comes
                // out facing down.
                const float a = u * 2.0f * pi;
                const float c = std::cos(a), s = std::sin(a);
                return Sample{{p.r * c, p.y, -p.r * s}, glm::normalize(glm::vec3(p.nr * c, p.ny, -p.nr * s))};
            });
        }

        // A flat disc as a two-point profile from centre to edge. The inner row has radius 0, so
        // one triangle of each cell collapses and is left for orientTriangles to drop. The grid
        // winds it facing down, so a disc with ny = 1 also relies on that pass to be turned over.
        void addDisc(Shape& shape, float radius, float y, float ny, int segments)
        {
            addLathe(shape, {{0.0f, y, 0.0f, ny}, {radius, y, 0.0f, ny}}, segments);
        }

        // Samples steps + 1 points of a circle centred on the y axis, endpoints included. Angles
        // are measured from the horizontal: -pi / 2 is the lowest point, 0 the widest and pi / 2
        // the highest. The unit direction from the centre doubles as the normal.
        std::vector<ProfilePoint> arc(float radius, float centreY, float from, float to, int steps)
        {
            std::vector<ProfilePoint> points;
            for (int i = 0; i <= steps; ++i)
            {
                const float a = from + (to - from) * static_cast<float>(i) / static_cast<float>(steps);
                points.push_back({radius * std::cos(a), centreY + radius * std::sin(a), std::cos(a), std::sin(a)});
            }
            return points;
        }
    }

    // Drops collapsed triangles and winds the rest to agree with their vertex normals. The normals
    // are taken as correct, so one that points inwards turns its triangles inwards too. Only
    // indices change; vertices used by dropped triangles stay in the arrays.
    void orientTriangles(Shape& shape)
    {
        std::vector<std::uint32_t> kept;
        kept.reserve(shape.indices.size());
        // Testing t + 2 rather than subtracting from the unsigned size keeps an empty list from
        // wrapping around.
        for (size_t t = 0; t + 2 < shape.indices.size(); t += 3)
        {
            std::uint32_t a = shape.indices[t], b = shape.indices[t + 1], c = shape.indices[t + 2];
            const glm::vec3 face = glm::cross(shape.positions[b] - shape.positions[a], shape.positions[c] - shape.positions[a]);
            // The squared cross product is four times the squared area. A small threshold is
            // needed instead of zero because cos(pi / 2) in float is not exactly 0, which leaves
            // pole vertices a tiny distance apart.
            if (glm::dot(face, face) < 1e-14f)
                continue;
            // The sum of the three normals is enough, as only the sign of the dot product matters.
            // Swapping two corners reverses the winding.
            const glm::vec3 n = shape.normals[a] + shape.normals[b] + shape.normals[c];
            if (glm::dot(face, n) < 0.0f)
                std::swap(b, c);
            kept.insert(kept.end(), {a, b, c});
        }
        shape.indices = std::move(kept);
    }

    Shape makeCube()
    {
        Shape shape{"Cube", {}, {}, {}, {}};
        // Each row is the face normal, then the directions of u and v, chosen so that u x v equals
        // the normal. For the first face, u = v = 0 gives (0.5, -0.5, 0.5).
        const glm::vec3 axes[6][3] = {
            {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}},  {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
            {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}},  {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
            {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},   {{0, 0, -1}, {-1, 0, 0}, {0, 1, 0}},
        };
        for (const auto& f : axes)
        {
            // Each face gets its own four vertices, 24 in all, so normals stay flat and edges stay
            // hard.
            addGrid(shape, 1, 1, [&](float u, float v) {
                return Sample{0.5f * f[0] + (u - 0.5f) * f[1] + (v - 0.5f) * f[2], f[0]};
            });
        }
        return shape;
    }

    Shape makeSphere()
    {
        Shape shape{"Sphere", {}, {}, {}, {}};
        addGrid(shape, 32, 16, [](float u, float v) {
            // v runs from the south pole to the north pole. All 33 vertices of a pole row share
            // one position, so 64 of the 1024 triangles collapse and are later removed.
            const float phi = u * 2.0f * pi, theta = (v - 0.5f) * pi;
            const glm::vec3 n(std::cos(theta) * std::cos(phi), std::sin(theta), -std::cos(theta) * std::sin(phi));
            return Sample{0.5f * n, n};
        });
        return shape;
    }

    Shape makeCapsule()
    {
        Shape shape{"Capsule", {}, {}, {}, {}};
        // The lower quarter circle runs from y = -1 up to y = -0.5, and the upper one from y = 0.5
        // to y = 1. Joining the lists bottom to top makes the segment between them the straight
        // side, with horizontal normals at both ends. That is 18 points and 17 rows, so the side
        // covers only 1/17 of v.
        std::vector<ProfilePoint> profile = arc(0.5f, -0.5f, -pi / 2.0f, 0.0f, 8);
        const std::vector<ProfilePoint> top = arc(0.5f, 0.5f, 0.0f, pi / 2.0f, 8);
        profile.insert(profile.end(), top.begin(), top.end());
        addLathe(shape, profile, 32);
        return shape;
    }

    Shape makeCylinder()
    {
        Shape shape{"Cylinder", {}, {}, {}, {}};
        // The side and the caps have separate vertices along the rims, so the normals break there
        // and the edge shades as sharp.
        addLathe(shape, {{0.5f, -1.0f, 1.0f, 0.0f}, {0.5f, 1.0f, 1.0f, 0.0f}}, 32);
        addDisc(shape, 0.5f, 1.0f, 1.0f, 32);
        addDisc(shape, 0.5f, -1.0f, -1.0f, 32);
        return shape;
    }

    Shape makeCone()
    {
        Shape shape{"Cone", {}, {}, {}, {}};
        // The side goes in by 0.5 while rising 2, a direction of (-0.5, 2) in the profile plane.
        // (2, 0.5) is perpendicular to it: -1 + 1 = 0.
        const glm::vec2 n = glm::normalize(glm::vec2(2.0f, 0.5f));
        addLathe(shape, {{0.5f, -1.0f, n.x, n.y}, {0.0f, 1.0f, n.x, n.y}}, 32);
        addDisc(shape, 0.5f, -1.0f, -1.0f, 32);
        return shape;
    }

    Shape makePyramid()
    {
        Shape shape{"Pyramid", {}, {}, {}, {}};
        const glm::vec3 apex(0.0f, 0.5f, 0.0f);
        // The corners go counter-clockwise seen from above, which makes cross(b - a, apex - a)
        // point outwards. Reversing them would turn the normals and the winding inwards together,
        // and orientTriangles could not notice, since the two would still agree.
        const glm::vec3 corners[4] = {{-0.5f, -0.5f, 0.5f}, {0.5f, -0.5f, 0.5f}, {0.5f, -0.5f, -0.5f}, {-0.5f, -0.5f, -0.5f}};
        for (int i = 0; i < 4; ++i)
        {
            const glm::vec3 a = corners[i], b = corners[(i + 1) % 4];
            const glm::vec3 n = glm::normalize(glm::cross(b - a, apex - a));
            const auto base = static_cast<std::uint32_t>(shape.positions.size());
            shape.positions.insert(shape.positions.end(), {a, b, apex});
            shape.normals.insert(shape.normals.end(), {n, n, n});
            shape.uvs.insert(shape.uvs.end(), {{0.0f, 0.0f}, {1.0f, 0.0f}, {0.5f, 1.0f}});
            shape.indices.insert(shape.indices.end(), {base, base + 1, base + 2});
        }
        addGrid(shape, 1, 1, [](float u, float v) {
            return Sample{{u - 0.5f, -0.5f, v - 0.5f}, {0.0f, -1.0f, 0.0f}};
        });
        return shape;
    }

    Shape makePlane()
    {
        Shape shape{"Plane", {}, {}, {}, {}};
        addGrid(shape, 10, 10, [](float u, float v) {
            // Spans 10 x 10 units in cells of 1 unit. z falls as v grows, so that the winding
            // faces up.
            return Sample{{(u - 0.5f) * 10.0f, 0.0f, (0.5f - v) * 10.0f}, {0.0f, 1.0f, 0.0f}};
        });
        return shape;
    }

    Shape makeTorus()
    {
        Shape shape{"Torus", {}, {}, {}, {}};
        // The outer radius is major + minor = 0.5 and the hole has radius major - minor = 0.25.
        const float major = 0.375f, minor = 0.125f;
        addGrid(shape, 48, 24, [&](float u, float v) {
            const float p = u * 2.0f * pi, t = v * 2.0f * pi;
            const glm::vec3 n(std::cos(t) * std::cos(p), std::sin(t), -std::cos(t) * std::sin(p));
            const glm::vec3 centre(major * std::cos(p), 0.0f, -major * std::sin(p));
            return Sample{centre + minor * n, n};
        });
        return shape;
    }

    Shape makeTube()
    {
        Shape shape{"Tube", {}, {}, {}, {}};
        const float outer = 0.5f, inner = 0.35f;
        addLathe(shape, {{outer, -0.5f, 1.0f, 0.0f}, {outer, 0.5f, 1.0f, 0.0f}}, 32);
        // The inner wall has normals towards the axis, but the lathe winds it outwards, and the
        // top ring below is wound facing down. Both depend on orientTriangles to be flipped.
        addLathe(shape, {{inner, -0.5f, -1.0f, 0.0f}, {inner, 0.5f, -1.0f, 0.0f}}, 32);
        addLathe(shape, {{inner, 0.5f, 0.0f, 1.0f}, {outer, 0.5f, 0.0f, 1.0f}}, 32);
        addLathe(shape, {{inner, -0.5f, 0.0f, -1.0f}, {outer, -0.5f, 0.0f, -1.0f}}, 32);
        return shape;
    }

    // ---- Teapot: 10 bicubic patches over 127 control points (z up), mirrored
    // into 32 patches.

    namespace
    {
        // Each row is a 4 x 4 grid of indices into teapotPoints, four per v step. Neighbouring
        // patches repeat boundary indices, such as 12 to 15 for rim and body, so their edges meet
        // exactly. Four equal indices pinch an edge to a point. The bottom patch runs from the
        // centre outwards, and its columns are reversed to keep its winding consistent with the
        // body.
        const int teapotPatches[10][16] = {
            {102, 103, 104, 105, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15},       // rim
            {12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27},     // body
            {24, 25, 26, 27, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40},
            {96, 96, 96, 96, 97, 98, 99, 100, 101, 101, 101, 101, 0, 1, 2, 3},    // lid
            {0, 1, 2, 3, 106, 107, 108, 109, 110, 111, 112, 113, 114, 115, 116, 117},
            {118, 118, 118, 118, 124, 122, 119, 121, 123, 126, 125, 120, 40, 39, 38, 37}, // bottom
            {41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55, 56},     // handle
            {53, 54, 55, 56, 57, 58, 59, 60, 61, 62, 63, 64, 28, 65, 66, 67},
            {68, 69, 70, 71, 72, 73, 74, 75, 76, 77, 78, 79, 80, 81, 82, 83},     // spout
            {80, 81, 82, 83, 84, 85, 86, 87, 88, 89, 90, 91, 92, 93, 94, 95},
        };

        // Only points with y <= 0 are stored; mirroring supplies the other side.
        const float teapotPoints[127][3] = {
            {0.2f, 0.0f, 2.7f}, {0.2f, -0.112f, 2.7f}, {0.112f, -0.2f, 2.7f}, {0.0f, -0.2f, 2.7f},
            {1.3375f, 0.0f, 2.53125f}, {1.3375f, -0.749f, 2.53125f}, {0.749f, -1.3375f, 2.53125f},
            {0.0f, -1.3375f, 2.53125f}, {1.4375f, 0.0f, 2.53125f}, {1.4375f, -0.805f, 2.53125f},
            {0.805f, -1.4375f, 2.53125f}, {0.0f, -1.4375f, 2.53125f}, {1.5f, 0.0f, 2.4f},
            {1.5f, -0.84f, 2.4f}, {0.84f, -1.5f, 2.4f}, {0.0f, -1.5f, 2.4f}, {1.75f, 0.0f, 1.875f},
            {1.75f, -0.98f, 1.875f}, {0.98f, -1.75f, 1.875f}, {0.0f, -1.75f, 1.875f}, {2.0f, 0.0f, 1.35f},
            {2.0f, -1.12f, 1.35f}, {1.12f, -2.0f, 1.35f}, {0.0f, -2.0f, 1.35f}, {2.0f, 0.0f, 0.9f},
            {2.0f, -1.12f, 0.9f}, {1.12f, -2.0f, 0.9f}, {0.0f, -2.0f, 0.9f}, {-2.0f, 0.0f, 0.9f},
            {2.0f, 0.0f, 0.45f}, {2.0f, -1.12f, 0.45f}, {1.12f, -2.0f, 0.45f}, {0.0f, -2.0f, 0.45f},
            {1.5f, 0.0f, 0.225f}, {1.5f, -0.84f, 0.225f}, {0.84f, -1.5f, 0.225f}, {0.0f, -1.5f, 0.225f},
            {1.5f, 0.0f, 0.15f}, {1.5f, -0.84f, 0.15f}, {0.84f, -1.5f, 0.15f}, {0.0f, -1.5f, 0.15f},
            {-1.6f, 0.0f, 2.025f}, {-1.6f, -0.3f, 2.025f}, {-1.5f, -0.3f, 2.25f}, {-1.5f, 0.0f, 2.25f},
            {-2.3f, 0.0f, 2.025f}, {-2.3f, -0.3f, 2.025f}, {-2.5f, -0.3f, 2.25f}, {-2.5f, 0.0f, 2.25f},
            {-2.7f, 0.0f, 2.025f}, {-2.7f, -0.3f, 2.025f}, {-3.0f, -0.3f, 2.25f}, {-3.0f, 0.0f, 2.25f},
            {-2.7f, 0.0f, 1.8f}, {-2.7f, -0.3f, 1.8f}, {-3.0f, -0.3f, 1.8f}, {-3.0f, 0.0f, 1.8f},
            {-2.7f, 0.0f, 1.575f}, {-2.7f, -0.3f, 1.575f}, {-3.0f, -0.3f, 1.35f}, {-3.0f, 0.0f, 1.35f},
            {-2.5f, 0.0f, 1.125f}, {-2.5f, -0.3f, 1.125f}, {-2.65f, -0.3f, 0.9375f}, {-2.65f, 0.0f, 0.9375f},
            {-2.0f, -0.3f, 0.9f}, {-1.9f, -0.3f, 0.6f}, {-1.9f, 0.0f, 0.6f}, {1.7f, 0.0f, 1.425f},
            {1.7f, -0.66f, 1.425f}, {1.7f, -0.66f, 0.6f}, {1.7f, 0.0f, 0.6f}, {2.6f, 0.0f, 1.425f},
            {2.6f, -0.66f, 1.425f}, {3.1f, -0.66f, 0.825f}, {3.1f, 0.0f, 0.825f}, {2.3f, 0.0f, 2.1f},
            {2.3f, -0.25f, 2.1f}, {2.4f, -0.25f, 2.025f}, {2.4f, 0.0f, 2.025f}, {2.7f, 0.0f, 2.4f},
            {2.7f, -0.25f, 2.4f}, {3.3f, -0.25f, 2.4f}, {3.3f, 0.0f, 2.4f}, {2.8f, 0.0f, 2.475f},
            {2.8f, -0.25f, 2.475f}, {3.525f, -0.25f, 2.49375f}, {3.525f, 0.0f, 2.49375f},
            {2.9f, 0.0f, 2.475f}, {2.9f, -0.15f, 2.475f}, {3.45f, -0.15f, 2.5125f}, {3.45f, 0.0f, 2.5125f},
            {2.8f, 0.0f, 2.4f}, {2.8f, -0.15f, 2.4f}, {3.2f, -0.15f, 2.4f}, {3.2f, 0.0f, 2.4f},
            {0.0f, 0.0f, 3.15f}, {0.8f, 0.0f, 3.15f}, {0.8f, -0.45f, 3.15f}, {0.45f, -0.8f, 3.15f},
            {0.0f, -0.8f, 3.15f}, {0.0f, 0.0f, 2.85f}, {1.4f, 0.0f, 2.4f}, {1.4f, -0.784f, 2.4f},
            {0.784f, -1.4f, 2.4f}, {0.0f, -1.4f, 2.4f}, {0.4f, 0.0f, 2.55f}, {0.4f, -0.224f, 2.55f},
            {0.224f, -0.4f, 2.55f}, {0.0f, -0.4f, 2.55f}, {1.3f, 0.0f, 2.55f}, {1.3f, -0.728f, 2.55f},
            {0.728f, -1.3f, 2.55f}, {0.0f, -1.3f, 2.55f}, {1.3f, 0.0f, 2.4f}, {1.3f, -0.728f, 2.4f},
            {0.728f, -1.3f, 2.4f}, {0.0f, -1.3f, 2.4f}, {0.0f, 0.0f, 0.0f}, {1.425f, -0.798f, 0.0f},
            {1.5f, 0.0f, 0.075f}, {1.425f, 0.0f, 0.0f}, {0.798f, -1.425f, 0.0f}, {0.0f, -1.5f, 0.075f},
            {0.0f, -1.425f, 0.0f}, {1.5f, -0.84f, 0.075f}, {0.84f, -1.5f, 0.075f},
        };

        // The four cubic Bezier weights, which sum to 1. At t = 0 they are (1, 0, 0, 0), so a
        // patch passes through its corner points; at t = 0.5 they are 0.125, 0.375, 0.375, 0.125.
        glm::vec4 bernstein(float t)
        {
            const float s = 1.0f - t;
            return {s * s * s, 3.0f * t * s * s, 3.0f * t * t * s, t * t * t};
        }

        // Area-weighted vertex normals over positions that coincide.
        void smoothNormals(Shape& shape)
        {
            // Positions are rounded to steps of 0.0001, so 1.5 becomes 15000. Vertices duplicated
            // along patch borders thus share one sum, and no crease shows between patches.
            auto key = [](const glm::vec3& p) {
                return std::make_tuple(std::lround(p.x * 1e4f), std::lround(p.y * 1e4f), std::lround(p.z * 1e4f));
            };
            std::map<std::tuple<long, long, long>, glm::vec3> sums;
            for (size_t t = 0; t + 2 < shape.indices.size(); t += 3)
            {
                const glm::vec3& a = shape.positions[shape.indices[t]];
                const glm::vec3& b = shape.positions[shape.indices[t + 1]];
                const glm::vec3& c = shape.positions[shape.indices[t + 2]];
                // Left unnormalized on purpose: its length is twice the triangle's area, which
                // provides the weighting. Its direction comes from the winding, so that must be
                // final before this runs.
                const glm::vec3 face = glm::cross(b - a, c - a);
                for (const glm::vec3* p : {&a, &b, &c})
                    sums[key(*p)] += face;
            }
            shape.normals.resize(shape.positions.size());
            for (size_t i = 0; i < shape.positions.size(); ++i)
            {
                const glm::vec3 n = sums[key(shape.positions[i])];
                // A vertex with no net face contribution gets an upward normal, as normalizing a
                // zero vector would give NaN.
                shape.normals[i] = glm::dot(n, n) > 0.0f ? glm::normalize(n) : glm::vec3(0.0f, 1.0f, 0.0f);
            }
        }
    }

    Shape makeTeapot()
    {
        Shape shape{"Teapot", {}, {}, {}, {}};
        const int steps = 8;
        for (int p = 0; p < 10; ++p)
        {
            // The rim, body, lid and bottom describe one quarter, the handle and spout one half.
            const int copies = p < 6 ? 4 : 2;
            for (int copy = 0; copy < copies; ++copy)
            {
                // Bit 0 of copy mirrors y and bit 1 mirrors x. The handle and spout have only
                // copies 0 and 1, so they are never mirrored to the opposite side of the pot. The
                // total is 6 * 4 + 4 * 2 = 32 patches.
                const float sy = (copy & 1) ? -1.0f : 1.0f;
                const float sx = (copy & 2) ? -1.0f : 1.0f;
                addGrid(shape, steps, steps, [&](float u, float v) {
                    // Rows of control points are weighted by v and columns by u. The normals
                    // returned here are placeholders that smoothNormals overwrites.
                    const glm::vec4 bu = bernstein(u), bv = bernstein(v);
                    glm::vec3 q(0.0f);
                    for (int r = 0; r < 4; ++r)
                        for (int c = 0; c < 4; ++c)
                        {
                            const float* cp = teapotPoints[teapotPatches[p][r * 4 + c]];
                            q += bv[r] * bu[c] * glm::vec3(cp[0] * sx, cp[1] * sy, cp[2]);
                        }
                    // z up to y up.
                    return Sample{{q.x, q.z, -q.y}, {0.0f, 0.0f, 0.0f}};
                });
                // Mirroring one axis reverses the winding, while mirroring both restores it. Only
                // the grid just added is rewound, that is the last 8 * 8 * 6 = 384 indices, so
                // this has to happen before any triangles are dropped.
                if (sx * sy < 0.0f)
                    for (size_t i = shape.indices.size() - static_cast<size_t>(steps * steps * 6); i < shape.indices.size(); i += 3)
                        std::swap(shape.indices[i + 1], shape.indices[i + 2]);
            }
        }
        // Drop the collapsed triangles at the lid knob and the bottom centre.
        std::vector<std::uint32_t> kept;
        for (size_t t = 0; t + 2 < shape.indices.size(); t += 3)
        {
            const glm::vec3& a = shape.positions[shape.indices[t]];
            const glm::vec3 face = glm::cross(shape.positions[shape.indices[t + 1]] - a, shape.positions[shape.indices[t + 2]] - a);
            if (glm::dot(face, face) >= 1e-14f)
                kept.insert(kept.end(), shape.indices.begin() + static_cast<long>(t), shape.indices.begin() + static_cast<long>(t) + 3);
        }
        shape.indices = std::move(kept);
        // Face outward: the enclosed volume comes out positive.
        float volume = 0.0f;
        // Sums six times the signed volume of the tetrahedra between the origin and each triangle;
        // only the sign is used. One decision for the whole mesh is enough because the mirrored
        // copies were already rewound to match the others.
        for (size_t t = 0; t + 2 < shape.indices.size(); t += 3)
            volume += glm::dot(shape.positions[shape.indices[t]],
                               glm::cross(shape.positions[shape.indices[t + 1]], shape.positions[shape.indices[t + 2]]));
        if (volume < 0.0f)
            for (size_t t = 0; t + 2 < shape.indices.size(); t += 3)
                std::swap(shape.indices[t + 1], shape.indices[t + 2]);
        smoothNormals(shape);
        return shape;
    }

    std::vector<Shape> makeAllShapes()
    {
        std::vector<Shape> shapes = {makeCube(),    makeSphere(), makeCapsule(), makeCylinder(), makeCone(),
                                     makePyramid(), makePlane(),  makeTorus(),   makeTube(),     makeTeapot()};
        // The builders alone do not guarantee final winding, so this pass is part of making a
        // shape. The teapot is recognised by its name, which must match the string set in
        // makeTeapot.
        for (Shape& s : shapes)
            if (s.name != "Teapot")
                orientTriangles(s);
        return shapes;
    }
}
