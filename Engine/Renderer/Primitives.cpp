/*
 * Builds the vertex lists of simple shapes and submits them, along with whole meshes, to a view.
 * The shape builders are pure functions returning points in local space; the draw functions copy
 * these into transient buffers, which last for the current frame, then set transform, state,
 * colour and texture and submit. Most wire shapes share submitLines, while indexed shapes check
 * the room for both buffers first. A shape that finds no room is skipped without a message. Meshes
 * take another path: submitSubMesh draws their own buffers once per shader pass that has a
 * matching variant.
 */
#include "Renderer/Primitives.h"
#include "Renderer/ForwardPasses.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <glm/gtc/matrix_transform.hpp>

#include "Assets/Material.h"
#include "Assets/Mesh.h"
#include "Assets/Shader.h"
#include "Components/Transform.h"
#include "Core/Debug.h"
#include "Math/Angles.h"
#include "Renderer/Renderer.h"
#include "Renderer/RendererAssets.h"

namespace GX
{
    namespace
    {
        using Vertex = Primitives::Vertex;

        // Texture coordinates default to 0 for the line shapes, which have no use for them.
        Vertex at(float x, float y, float z, float u = 0.0f, float v = 0.0f)
        {
            return Vertex{x, y, z, u, v};
        }

        // Seventy of these steps make a full turn.
        float circleStep()
        {
            return PI / 35.0f;
        }

        const gfx::VertexLayout& layout()
        {
            // A stride of 0 means the layouts have not been made yet, so the first shape drawn
            // makes them.
            if (Renderer::layouts.positionTexCoord.getStride() == 0)
                Renderer::createVertexLayouts();
            return Renderer::layouts.positionTexCoord;
        }

        // Copies all the vertices or none. False means an empty list, too little room or no
        // memory, and the caller must then drop the draw, as the buffer holds nothing usable.
        bool fillTransient(gfx::TransientVertexBuffer& tvb, const std::vector<Vertex>& vertices)
        {
            const auto count = std::uint32_t(vertices.size());
            if (count == 0 || gfx::getAvailTransientVertexBuffer(count, layout()) < count)
                return false;
            gfx::allocTransientVertexBuffer(&tvb, count, layout());
            if (!tvb.data)
                return false;
            std::memcpy(tvb.data, vertices.data(), vertices.size() * sizeof(Vertex));
            return true;
        }

        // The element size picks the index format: the box and cube lists use 16 bits, the
        // sphere's list 32. It fails in the same cases as the vertex form.
        template <typename Index>
        bool fillTransient(gfx::TransientIndexBuffer& tib, const std::vector<Index>& indices)
        {
            constexpr bool index32 = sizeof(Index) == 4;
            const auto count = std::uint32_t(indices.size());
            if (count == 0 || gfx::getAvailTransientIndexBuffer(count, index32) < count)
                return false;
            gfx::allocTransientIndexBuffer(&tib, count, index32);
            if (!tib.data)
                return false;
            std::memcpy(tib.data, indices.data(), indices.size() * sizeof(Index));
            return true;
        }

        void bindColorAndNullTexture(const glm::vec4& color)
        {
            gfx::setUniform(Renderer::uniform(BuiltinUniform::Color), &color[0]);
            // Stage 0 gets the null texture so that a program sampling the albedo map does not
            // read one left over from elsewhere. Without a valid null texture the stage is not
            // touched.
            if (Renderer::nullTexture && gfx::isValid(Renderer::nullTexture->handle))
                gfx::setTexture(0, Renderer::uniform(BuiltinUniform::AlbedoMap), Renderer::nullTexture->handle);
        }

        // The room for both buffers is checked before either is taken.
        template <typename Index>
        bool fitsTransient(std::uint32_t vertices, const std::vector<Index>& indices)
        {
            // Without this check a full index buffer would be noticed after the vertex space was
            // already spent on a shape that cannot be drawn.
            return gfx::getAvailTransientVertexBuffer(vertices, layout()) >= vertices &&
                   gfx::getAvailTransientIndexBuffer(std::uint32_t(indices.size()), sizeof(Index) == 4) >=
                       indices.size();
        }
    }

    // Made on the first call and keyed by segment count. A std::map keeps its elements in place
    // when others are added, so references handed out by getSphereMesh stay valid.
    std::map<int, Primitives::SphereMesh>& Primitives::sphereCache()
    {
        static std::map<int, SphereMesh> cache;
        return cache;
    }

    // Builds a unit sphere on the first request for a segment count and returns the cached one
    // afterwards. There are half as many bands as segments: 48 segments give 24 bands, 25 rows of
    // 49 vertices (1225) and 6624 indices.
    const Primitives::SphereMesh& Primitives::getSphereMesh(int segments)
    {
        SphereMesh& mesh = sphereCache()[segments];
        // Fewer than 2 segments would make the band count 0 and divide by it below, so the empty
        // mesh is returned.
        if (!mesh.indices.empty() || segments < 2)
            return mesh;
        // Counts of 2 and 3 give a single band without triangles, so their index list stays empty
        // and they are built again on each request. Emptying the mesh first keeps the vertex lists
        // from growing.
        mesh = SphereMesh{};
        const int s = segments;
        const int n = s / 2;
        for (int i = 0; i <= n; ++i)
        {
            // Runs from +90 degrees in the first row to -90 in the last. As y is the negated sine,
            // the first row lies at y = -1 and the last at y = 1.
            const float latitude = PI / 2.0f - float(i) * PI / float(n);
            // The last column repeats the first one's positions with u = 1 instead of 0. Sharing
            // the vertices would squeeze the whole texture backwards into the last segment.
            for (int j = 0; j <= s; ++j)
            {
                const float longitude = float(j) * 2.0f * PI / float(s);
                // (cos w cos l, sin w cos l, sin l) turned +90 degrees about X.
                const glm::vec3 p(std::cos(longitude) * std::cos(latitude), -std::sin(latitude),
                                  std::sin(longitude) * std::cos(latitude));
                mesh.positions.push_back(p);
                // On a sphere of radius 1 about the origin the position is also the unit normal.
                mesh.normals.push_back(p);
                mesh.texCoords.emplace_back(float(j) / float(s), float(i) / float(n));
            }
        }
        for (int i = 0; i < n; ++i)
        {
            // First vertices of this row and the next. With 4 segments a row holds 5 vertices, so
            // band 1 has k1 = 5 and k2 = 10.
            const auto k1 = std::uint32_t(i * (s + 1));
            const auto k2 = k1 + std::uint32_t(s) + 1;
            for (std::uint32_t j = 0; j < std::uint32_t(s); ++j)
            {
                // All vertices of the first row meet at one pole, so this triangle would have two
                // corners in the same place there. The other triangle is left out of the last band
                // for the same reason.
                if (i != 0)
                    mesh.indices.insert(mesh.indices.end(), {k1 + j, k2 + j, k1 + j + 1});
                if (i != n - 1)
                    mesh.indices.insert(mesh.indices.end(), {k1 + j + 1, k2 + j, k2 + j + 1});
            }
        }
        return mesh;
    }

    // Two triangles over the unit square from 0 to 1, not over clip space, so the view's matrices
    // must map that square to the target. The v coordinate runs against y: the corner (0, 1) has v
    // = 0.
    std::vector<Vertex> Primitives::fullscreenQuadVertices()
    {
        return {at(0, 0, 0, 0, 1), at(0, 1, 0, 0, 0), at(1, 1, 0, 1, 0),
                at(1, 1, 0, 1, 0), at(1, 0, 0, 1, 1), at(0, 0, 0, 0, 1)};
    }

    // Spans -1 to 1 on each axis. Every face has its own four vertices, 24 in all, because corners
    // shared between faces could not carry each face's full 0 to 1 texture range.
    std::vector<Vertex> Primitives::cubeVertices()
    {
        std::vector<Vertex> v;
        v.reserve(24);
        const float uv[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
        auto face = [&](const glm::vec3 (&corners)[4]) {
            for (int k = 0; k < 4; ++k)
                v.push_back(at(corners[k].x, corners[k].y, corners[k].z, uv[k][0], uv[k][1]));
        };
        // Both faces of a pair list their corners in the same order, so seen from outside they
        // wind opposite ways. A state with culling therefore drops one face of each pair from
        // view.
        for (float z : {1.0f, -1.0f})
            face({{-1, 1, z}, {1, 1, z}, {-1, -1, z}, {1, -1, z}});
        for (float y : {1.0f, -1.0f})
            face({{-1, y, 1}, {1, y, 1}, {-1, y, -1}, {1, y, -1}});
        for (float x : {1.0f, -1.0f})
            face({{x, -1, 1}, {x, 1, 1}, {x, -1, -1}, {x, 1, -1}});
        return v;
    }

    // Relies on the vertices coming four to a face, in the order cubeVertices writes them. Face 1
    // starts at vertex 4 and gives 4, 6, 5 and 5, 6, 7.
    std::vector<std::uint16_t> Primitives::cubeIndices()
    {
        std::vector<std::uint16_t> indices;
        for (std::uint16_t f = 0; f < 6; ++f)
        {
            const auto b = std::uint16_t(4 * f);
            indices.insert(indices.end(), {b, std::uint16_t(b + 2), std::uint16_t(b + 1), std::uint16_t(b + 1),
                                           std::uint16_t(b + 2), std::uint16_t(b + 3)});
        }
        return indices;
    }

    std::vector<Vertex> Primitives::wireBoxVertices()
    {
        std::vector<Vertex> v;
        // The bits of k pick the corner: bit 0 sets x to 1, bit 1 sets y to -1, bit 2 sets z to
        // -1. Corner 5 is thus (1, 1, -1).
        for (int k = 0; k < 8; ++k)
            v.push_back(at((k & 1) ? 1.0f : -1.0f, (k & 2) ? -1.0f : 1.0f, (k & 4) ? -1.0f : 1.0f));
        return v;
    }

    std::vector<std::uint16_t> Primitives::wireBoxIndices()
    {
        // Twelve edges as pairs of corners whose numbers differ in a single bit, so the list holds
        // only for the numbering of wireBoxVertices.
        return {0, 1, 0, 2, 0, 4, 1, 3, 1, 5, 2, 3, 2, 6, 3, 7, 4, 5, 4, 6, 5, 7, 6, 7};
    }

    // A circle of radius 1 in the XZ plane, as separate pairs for a line list.
    std::vector<Vertex> Primitives::circleVertices()
    {
        std::vector<Vertex> v;
        const float step = circleStep();
        for (int k = 0; k < circleSegments; ++k)
        {
            // Each segment runs back to the previous angle. The first one starts at minus one
            // step, which is where the last ends after a full turn.
            const float a = float(k) * step, b = float(k - 1) * step;
            v.push_back(at(std::cos(a), 0, std::sin(a)));
            v.push_back(at(std::cos(b), 0, std::sin(b)));
        }
        return v;
    }

    // Three unit circles, in the XZ, YZ and XY planes, written together with six vertices per
    // step.
    std::vector<Vertex> Primitives::wireSphereVertices()
    {
        std::vector<Vertex> v;
        const float step = circleStep();
        for (int k = 0; k < circleSegments; ++k)
        {
            const float a = float(k) * step, b = float(k - 1) * step;
            v.push_back(at(std::cos(a), 0, std::sin(a)));
            v.push_back(at(std::cos(b), 0, std::sin(b)));
            v.push_back(at(0, std::cos(a), std::sin(a)));
            v.push_back(at(0, std::cos(b), std::sin(b)));
            v.push_back(at(std::cos(a), std::sin(a), 0));
            v.push_back(at(std::cos(b), std::sin(b), 0));
        }
        return v;
    }

    // The capsule lies along Z, and its height includes the round ends. Height 2 with radius 0.5
    // puts the end circles at z = 0.5 and -0.5 and the tips at 1 and -1.
    std::vector<Vertex> Primitives::wireCapsuleVertices(float height, float radius)
    {
        const float r = std::max(0.0f, radius);
        // A height below twice the radius leaves no straight part, so the shape becomes a sphere
        // of that radius instead of turning inside out.
        const float t = std::max(0.0f, height / 2.0f - r);
        const float step = circleStep();
        std::vector<Vertex> v;
        auto circle = [&](float z) {
            for (int k = 0; k < circleSegments; ++k)
            {
                const float a = float(k) * step, b = float(k - 1) * step;
                v.push_back(at(std::cos(a) * r, std::sin(a) * r, z));
                v.push_back(at(std::cos(b) * r, std::sin(b) * r, z));
            }
        };
        // Draws half circles in the XZ and YZ planes, starting one step before the given angle.
        auto arcs = [&](float first, float z) {
            for (int k = 0; k < circleSegments / 2; ++k)
            {
                const float a = first + float(k) * step, b = a - step;
                v.push_back(at(std::cos(a) * r, 0, std::sin(a) * r + z));
                v.push_back(at(std::cos(b) * r, 0, std::sin(b) * r + z));
                v.push_back(at(0, std::cos(a) * r, std::sin(a) * r + z));
                v.push_back(at(0, std::cos(b) * r, std::sin(b) * r + z));
            }
        };
        circle(t);
        // Starting at angle 0 keeps the sines positive, so the arcs bulge up from the upper
        // circle. The lower arcs start at PI and bulge down.
        arcs(step, t);
        circle(-t);
        arcs(PI + step, -t);
        // Four straight lines join the end circles where the arcs meet them.
        for (float s : {1.0f, -1.0f})
        {
            v.push_back(at(s * r, 0, t));
            v.push_back(at(s * r, 0, -t));
            v.push_back(at(0, s * r, t));
            v.push_back(at(0, s * r, -t));
        }
        return v;
    }

    // The tip is at the origin and the base circle at z = -distance; drawWireCone turns it to face
    // the other way.
    std::vector<Vertex> Primitives::wireConeVertices(float distance, float radius)
    {
        std::vector<Vertex> v;
        const float step = circleStep();
        for (int k = 0; k < circleSegments; ++k)
        {
            const float a = float(k) * step, b = float(k - 1) * step;
            v.push_back(at(std::cos(a) * radius, std::sin(a) * radius, -distance));
            v.push_back(at(std::cos(b) * radius, std::sin(b) * radius, -distance));
        }
        // Four lines from the tip to the base, a quarter turn apart.
        for (float a : {-PI / 2.0f, 0.0f, PI / 2.0f, PI})
        {
            v.push_back(at(0, 0, 0));
            v.push_back(at(std::cos(a) * radius, std::sin(a) * radius, -distance));
        }
        return v;
    }

    // A ring in the XY plane with eight arrows pointing along +Z. Its step is coarser than the
    // other circles': 32 steps make a full turn.
    std::vector<Vertex> Primitives::arrowRingVertices(float length, float radius)
    {
        std::vector<Vertex> v;
        const float step = PI / 16.0f;
        for (int k = 0; k < ringSegments; ++k)
        {
            const float a = float(k) * step, b = float(k - 1) * step;
            v.push_back(at(radius * std::cos(a), radius * std::sin(a), 0));
            v.push_back(at(radius * std::cos(b), radius * std::sin(b), 0));
        }
        const float head = 0.35f * radius;
        // The head is 0.8 of the radius long but at most a quarter of the arrow. With radius 1,
        // length 4 puts its base at 3.2 and length 1 at 0.75.
        const float tipBase = length - std::min(0.8f * radius, 0.25f * length);
        for (int k = 0; k < 8; ++k)
        {
            const float u = float(k) * PI / 4.0f;
            const glm::vec3 p(radius * std::cos(u), radius * std::sin(u), 0.0f);
            const glm::vec3 tip = p + glm::vec3(0, 0, length);
            v.push_back(at(p.x, p.y, p.z));
            v.push_back(at(tip.x, tip.y, tip.z));
            v.push_back(at(tip.x, tip.y, tip.z));
            // The two barbs spread along the ring's tangent at the arrow, to one side here and to
            // the other below.
            v.push_back(at(p.x - std::sin(u) * head, p.y + std::cos(u) * head, tipBase));
            v.push_back(at(tip.x, tip.y, tip.z));
            v.push_back(at(p.x + std::sin(u) * head, p.y - std::cos(u) * head, tipBase));
        }
        return v;
    }

    // The camera sits at the origin looking along -Z, and the field of view is the full vertical
    // angle.
    std::vector<Vertex> Primitives::cameraFrustumVertices(float fovDegrees, float nearClip, float farClip, float aspect)
    {
        auto corners = [&](float z) {
            // Dividing by 360 rather than 180 halves the angle while turning it into radians. With
            // 90 degrees at distance 1 the half height is 1, and an aspect of 2 makes the half
            // width 2.
            const float hh = z * std::tan(fovDegrees * PI / 360.0f);
            const float hw = hh * aspect;
            return std::vector<glm::vec3>{{-hw, hh, -z}, {hw, hh, -z}, {hw, -hh, -z}, {-hw, -hh, -z}};
        };
        const auto n = corners(nearClip);
        const auto f = corners(farClip);
        std::vector<Vertex> v;
        auto line = [&](const glm::vec3& a, const glm::vec3& b) {
            v.push_back(at(a.x, a.y, a.z));
            v.push_back(at(b.x, b.y, b.z));
        };
        // Each step adds one near edge, one far edge and the line joining them; the remainder
        // closes the rectangles at the fourth corner. That makes 12 lines.
        for (int k = 0; k < 4; ++k)
        {
            line(n[std::size_t(k)], n[std::size_t((k + 1) % 4)]);
            line(f[std::size_t(k)], f[std::size_t((k + 1) % 4)]);
            line(n[std::size_t(k)], f[std::size_t(k)]);
        }
        return v;
    }

    // Lines in the XZ plane around the camera, with c as the cell size, which must be above 0
    // because the camera position is divided by it.
    std::vector<Vertex> Primitives::gridVertices(float c, const glm::vec3& camera)
    {
        const int half = int(float(gridLines) * c / 2.0f);
        // The camera's cell, cut towards zero. With cells of 2, a camera at x = 7.5 gives 3. The
        // grid thus moves in whole cells, and its lines stay put in the world while the camera
        // moves within one.
        const int i0 = int(camera.x / c);
        const int j0 = int(camera.z / c);
        const float h = float(half);
        std::vector<Vertex> v;
        v.reserve(std::size_t(gridLines) * 4);
        const float z0 = float(j0) * c - h, x0 = float(i0) * c - h;
        // One cell fewer than there are lines, so the lines of one direction end exactly on the
        // last line of the other.
        const float span = float(gridLines - 1) * c;
        for (int i = i0; i < i0 + gridLines; ++i)
        {
            const float x = float(i) * c - h;
            v.push_back(at(x, 0, z0));
            v.push_back(at(x, 0, z0 + span));
        }
        for (int j = j0; j < j0 + gridLines; ++j)
        {
            const float z = float(j) * c - h;
            v.push_back(at(x0, 0, z));
            v.push_back(at(x0 + span, 0, z));
        }
        return v;
    }

    // A square of side 1 about the origin. Its u coordinate runs from 0 down to -1, which under
    // repeating texture addressing shows the picture mirrored left to right.
    std::vector<Vertex> Primitives::billboardVertices()
    {
        return {at(-0.5f, -0.5f, 0, 0, 1), at(-0.5f, 0.5f, 0, 0, 0),  at(0.5f, 0.5f, 0, -1, 0),
                at(0.5f, 0.5f, 0, -1, 0),  at(0.5f, -0.5f, 0, -1, 1), at(-0.5f, -0.5f, 0, 0, 1)};
    }

    std::uint64_t Primitives::pointState(std::uint64_t state, float size)
    {
        // The old size bits must be cleared first, or they would mix with the new ones. The size
        // is cut to a whole number and to four bits: 5.7 becomes 5, and 16 becomes 0.
        return (state & ~GFX_STATE_POINT_SIZE_MASK) | GFX_STATE_POINT_SIZE(std::uint64_t(int(size)) & 0xF);
    }

    // ---- Drawing

    bool Primitives::setFullscreenQuad()
    {
        // Sets the vertex buffer and nothing more; the caller sets the rest and submits. On false
        // no buffer was set, so the caller should not submit.
        gfx::TransientVertexBuffer tvb;
        if (!fillTransient(tvb, fullscreenQuadVertices()))
            return false;
        gfx::setVertexBuffer(0, &tvb);
        return true;
    }

    // The state decides how the vertices are joined, which lets drawPoint use this path too.
    // Nothing is set before the vertices are known to fit, so a skipped draw leaves no bindings
    // behind for the next one.
    void Primitives::submitLines(const glm::mat4& transform, const std::vector<Vertex>& vertices,
                                 const glm::vec4& color, gfx::ViewId view, std::uint64_t state,
                                 gfx::ProgramHandle program)
    {
        gfx::TransientVertexBuffer tvb;
        if (!fillTransient(tvb, vertices))
            return;
        gfx::setVertexBuffer(0, &tvb);
        gfx::setTransform(&transform[0][0]);
        gfx::setState(state);
        bindColorAndNullTexture(color);
        gfx::submit(view, program, 0, GFX_DISCARD_ALL);
    }

    // The points are passed on in order and are not joined here: with a line list state they are
    // taken in pairs, with a line strip as one run.
    void Primitives::drawLines(const glm::mat4& transform, const std::vector<glm::vec3>& points, const glm::vec4& color,
                               gfx::ViewId view, std::uint64_t state, gfx::ProgramHandle program)
    {
        std::vector<Vertex> vertices;
        vertices.reserve(points.size());
        for (const glm::vec3& p : points)
            vertices.push_back(at(p.x, p.y, p.z));
        submitLines(transform, vertices, color, view, state, program);
    }

    void Primitives::drawWireBox(const glm::mat4& transform, const glm::vec4& color, gfx::ViewId view,
                                 std::uint64_t state, gfx::ProgramHandle program)
    {
        const auto vertices = wireBoxVertices();
        const auto indices = wireBoxIndices();
        if (!fitsTransient(std::uint32_t(vertices.size()), indices))
            return;
        gfx::TransientVertexBuffer tvb;
        gfx::TransientIndexBuffer tib;
        if (!fillTransient(tvb, vertices) || !fillTransient(tib, indices))
            return;
        gfx::setVertexBuffer(0, &tvb);
        gfx::setIndexBuffer(&tib);
        gfx::setTransform(&transform[0][0]);
        gfx::setState(state);
        bindColorAndNullTexture(color);
        gfx::submit(view, program, 0, GFX_DISCARD_ALL);
    }

    // Sets no colour or texture, so the caller must set what the program reads before the call.
    void Primitives::drawCube(const glm::mat4& transform, gfx::ViewId view, std::uint64_t state,
                              gfx::ProgramHandle program)
    {
        const auto vertices = cubeVertices();
        const auto indices = cubeIndices();
        if (!fitsTransient(std::uint32_t(vertices.size()), indices))
            return;
        gfx::TransientVertexBuffer tvb;
        gfx::TransientIndexBuffer tib;
        if (!fillTransient(tvb, vertices) || !fillTransient(tib, indices))
            return;
        gfx::setVertexBuffer(0, &tvb);
        gfx::setIndexBuffer(&tib);
        gfx::setTransform(&transform[0][0]);
        gfx::setState(state);
        gfx::submit(view, program, 0, GFX_DISCARD_ALL);
    }

    void Primitives::drawSphere(const glm::mat4& transform, gfx::ViewId view, std::uint64_t state,
                                gfx::ProgramHandle program)
    {
        // The mesh is cached, but its vertices are packed and copied into transient buffers on
        // every call. As with drawCube, colour and textures are left to the caller.
        const SphereMesh& mesh = getSphereMesh(48);
        std::vector<Vertex> vertices;
        vertices.reserve(mesh.positions.size());
        for (std::size_t i = 0; i < mesh.positions.size(); ++i)
            vertices.push_back(
                at(mesh.positions[i].x, mesh.positions[i].y, mesh.positions[i].z, mesh.texCoords[i].x, mesh.texCoords[i].y));
        if (!fitsTransient(std::uint32_t(vertices.size()), mesh.indices))
            return;
        gfx::TransientVertexBuffer tvb;
        gfx::TransientIndexBuffer tib;
        if (!fillTransient(tvb, vertices) || !fillTransient(tib, mesh.indices))
            return;
        gfx::setVertexBuffer(0, &tvb);
        gfx::setIndexBuffer(&tib);
        gfx::setTransform(&transform[0][0]);
        gfx::setState(state);
        gfx::submit(view, program, 0, GFX_DISCARD_ALL);
    }

    void Primitives::drawCircle(const glm::mat4& transform, const glm::vec4& color, gfx::ViewId view,
                                gfx::ProgramHandle program)
    {
        submitLines(transform, circleVertices(), color, view, wireState, program);
    }

    void Primitives::drawWireSphere(const glm::mat4& transform, const glm::vec4& color, gfx::ViewId view,
                                    gfx::ProgramHandle program)
    {
        submitLines(transform, wireSphereVertices(), color, view, wireState, program);
    }

    void Primitives::drawWireCapsule(const glm::mat4& transform, float height, float radius, const glm::vec4& color,
                                     gfx::ViewId view, gfx::ProgramHandle program)
    {
        // A quarter turn about X stands the capsule, built along Z, upright along the transform's
        // Y axis.
        const glm::mat4 model = transform * glm::rotate(glm::mat4(1.0f), PI / 2.0f, glm::vec3(1, 0, 0));
        submitLines(model, wireCapsuleVertices(height, radius), color, view, wireState, program);
    }

    void Primitives::drawWireCone(const glm::mat4& transform, float distance, float radius, const glm::vec4& color,
                                  gfx::ViewId view, gfx::ProgramHandle program)
    {
        // Half a turn about Y makes the cone open along the transform's +Z.
        const glm::mat4 model = transform * glm::rotate(glm::mat4(1.0f), PI, glm::vec3(0, 1, 0));
        submitLines(model, wireConeVertices(distance, radius), color, view, wireState, program);
    }

    void Primitives::drawArrowRing(const glm::mat4& transform, float length, float radius, const glm::vec4& color,
                                   gfx::ViewId view, gfx::ProgramHandle program)
    {
        submitLines(transform, arrowRingVertices(length, radius), color, view, wireState, program);
    }

    void Primitives::drawCameraFrustum(const glm::mat4& transform, float fovDegrees, float nearClip, float farClip,
                                       const glm::vec4& color, gfx::ViewId view, gfx::ProgramHandle program,
                                       float aspect)
    {
        // Written as a negated test so that NaN is caught along with 0 and negative values. The
        // renderer's size then gives the aspect, 2 for 1600 by 800, or 1 while its height is 0.
        if (!(aspect > 0.0f))
            aspect = Renderer::height > 0 ? float(Renderer::width) / float(Renderer::height) : 1.0f;
        // The corners are built along -Z; half a turn about Y points them along the transform's
        // +Z.
        const glm::mat4 model = transform * glm::rotate(glm::mat4(1.0f), PI, glm::vec3(0, 1, 0));
        submitLines(model, cameraFrustumVertices(fovDegrees, nearClip, farClip, aspect), color, view, wireState,
                    program);
    }

    void Primitives::drawPoint(const glm::mat4& transform, float size, const glm::vec4& color, gfx::ViewId view,
                               std::uint64_t state, gfx::ProgramHandle program)
    {
        // A single vertex at the transform's origin. The given state must already ask for points,
        // since pointState changes the size bits alone.
        submitLines(transform, {at(0, 0, 0)}, color, view, pointState(state, size), program);
    }

    void Primitives::drawGrid(const glm::mat4& transform, float cellSize, const glm::vec4& color, gfx::ViewId view,
                              gfx::ProgramHandle program, const glm::vec3& cameraPosition)
    {
        // Keeps a cell size of 0, a negative one or NaN away from the division in gridVertices.
        if (!(cellSize > 0.0f))
            return;
        submitLines(transform, gridVertices(cellSize, cameraPosition), color, view, gridState, program);
    }

    void Primitives::drawBillboard(Transform* transform, Texture* texture, const glm::vec4& color, float size,
                                   gfx::ViewId view, gfx::ProgramHandle program, const glm::quat& cameraRotation)
    {
        if (!transform)
            return;
        const auto vertices = billboardVertices();
        gfx::TransientVertexBuffer tvb;
        if (!fillTransient(tvb, vertices))
            return;
        // Turns the square to the camera's rotation, scales it and moves it to the transform's
        // position. The transform's own rotation and scale play no part.
        const glm::mat4 model = glm::translate(glm::mat4(1.0f), transform->getPosition()) *
                                glm::scale(glm::mat4(1.0f), glm::vec3(size)) * glm::mat4_cast(cameraRotation);

        // Keeps the square's world-space corners, all six vertices of its two triangles, with the
        // transform and camera it was drawn for. This comes after the buffer is filled, so a
        // billboard that found no room leaves no record.
        BillboardRecord record;
        record.transform = transform;
        record.camera = Renderer::billboardCamera;
        record.model = model;
        for (const Vertex& vertex : vertices)
            record.points.emplace_back(model * glm::vec4(vertex.x, vertex.y, vertex.z, 1.0f));
        Renderer::billboards.push_back(std::move(record));

        gfx::setVertexBuffer(0, &tvb);
        gfx::setTransform(&model[0][0]);
        gfx::setState(billboardState);
        Texture* bound = texture ? texture : Renderer::nullTexture;
        if (bound && gfx::isValid(bound->handle))
            gfx::setTexture(0, Renderer::uniform(BuiltinUniform::AlbedoMap), bound->handle);
        gfx::setUniform(Renderer::uniform(BuiltinUniform::Color), &color[0]);
        gfx::submit(view, program, 0, GFX_DISCARD_ALL);
    }

    // The shader must not be null, as it is read without a test; both callers check it. The
    // material may be null, in which case no material values are submitted.
    void Primitives::submitSubMesh(const glm::mat4& transform, SubMesh* subMesh, gfx::IndexBufferHandle indices,
                                   Shader* shader, const std::string& defines, Material* material, gfx::ViewId view,
                                   const std::function<void()>& callback)
    {
        if (!subMesh || !gfx::isValid(subMesh->vertexBuffer) || !gfx::isValid(indices))
            return;
        for (Shader::Pass* pass : shader->passes)
        {
            Shader::PassProgram* program = nullptr;
            // A variant matches only if its defines string is equal character for character, so
            // the same defines in another order do not count.
            for (auto& candidate : pass->programs)
                if (candidate.defines == defines)
                {
                    program = &candidate;
                    break;
                }
            // A pass without a usable variant is passed over, and the shader's other passes still
            // draw.
            if (!program || program->program == gfx::kInvalidHandle)
                continue;
            // Buffers, transform and state are set again for every pass because the submit below
            // discards them.
            gfx::setVertexBuffer(0, subMesh->vertexBuffer);
            gfx::setIndexBuffer(indices);
            gfx::setTransform(&transform[0][0]);
            gfx::setState(Shader::Pass::getRenderState(program, meshState));
            const std::uint32_t stencil = Shader::getStencilState(program);
            if (stencil != GFX_STENCIL_NONE)
                gfx::setStencil(stencil);
            if (material)
                material->submitUniforms(program, nullptr);
            // Outside a camera pass: the per-view uniforms of no camera.
            ForwardPasses::setCameraUniforms(nullptr);
            // Runs after the material and camera values are set, so values the callback sets win
            // over them, and it runs once per pass.
            if (callback)
                callback();
            gfx::submit(view, gfx::ProgramHandle{program->program}, 0, GFX_DISCARD_ALL);
        }
    }

    void Primitives::drawMesh(const glm::mat4& transform, const std::vector<SubMesh*>& subMeshes, Material* material,
                              gfx::ViewId view, const std::function<void()>& callback)
    {
        // A missing material is logged, while a material without a shader below ends the call
        // quietly.
        if (!material)
        {
            Debug::logError("No material passed");
            return;
        }
        Shader* shader = material->getShader();
        if (!shader)
            return;
        // All sub-meshes share the one material and draw their full index buffers, without levels
        // of detail.
        for (SubMesh* subMesh : subMeshes)
            if (subMesh)
                submitSubMesh(transform, subMesh, subMesh->indexBuffer, shader, material->definesString, material, view,
                              callback);
    }

    void Primitives::drawMeshWithMaterials(const glm::mat4& transform, const std::vector<SubMesh*>& subMeshes,
                                           const std::vector<Material*>& materials, gfx::ViewId view,
                                           RenderPath renderPath, const std::function<void()>& callback, int lod)
    {
        for (std::size_t i = 0; i < subMeshes.size(); ++i)
        {
            SubMesh* subMesh = subMeshes[i];
            if (!subMesh)
                continue;
            // The material list may be shorter than the mesh; sub-meshes past its end draw with
            // the default shader.
            Material* material = i < materials.size() ? materials[i] : nullptr;
            Shader* shader = material ? material->getShader() : nullptr;
            std::string defines = material ? material->definesString : std::string();
            if (!shader)
            {
                // The renderer's default material and shader.
                shader = Renderer::defaultShader;
                defines = Renderer::defaultMaterial ? Renderer::defaultMaterial->definesString : std::string();
            }
            // Each call draws just the sub-meshes whose shader belongs to the given path, so a
            // mesh with mixed shaders needs one call per path.
            if (!shader || shader->renderMode != renderPath)
                continue;

            gfx::IndexBufferHandle indices = subMesh->indexBuffer;
            // A negative level, one past the sub-mesh's lists or an empty list falls back to the
            // full index buffer. With two lists, level 1 uses the second and level 2 the full
            // mesh.
            if (lod >= 0 && std::size_t(lod) < subMesh->lodIndices.size() && !subMesh->lodIndices[std::size_t(lod)].empty())
                indices = subMesh->getLodIndexBuffer(lod);
            // A material whose shader is absent is not passed on, since the default shader chosen
            // above would otherwise receive values meant for another shader.
            Material* owner = material && material->getShader() ? material : nullptr;
            submitSubMesh(transform, subMesh, indices, shader, defines, owner, view, callback);
        }
    }
}
