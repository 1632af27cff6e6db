/*
 * Gives tests a yes-or-no answer about a generated atlas, with a message that tells where the
 * first mismatch lies. One check compares an output mesh corner by corner with the TestMesh it
 * came from; the two spacing checks paint the triangles of all meshes into a grid and fail when
 * two owners meet in a cell or come too near. Two small helpers measure triangles, so that faces
 * without usable area are not held to the rules for real ones. The atlas is taken by const
 * reference and each check builds its own grid, so their order does not matter.
 */
#pragma once

#include "TestMeshes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <vector>

namespace atlas::test
{
    // Twice the signed area of a triangle in texel space. Corners (0,0), (2,0), (0,2) give 2 * 2 -
    // 0 * 0 = 4, and swapping the last two gives -4, so a mirrored triangle shows as a negative
    // value. Coordinates are widened to double before subtracting, which keeps rounding small for
    // thin triangles.
    inline double uvArea2(const Mesh& out, std::size_t tri)
    {
        const Vertex& a = out.vertices[out.indices[3 * tri]];
        const Vertex& b = out.vertices[out.indices[3 * tri + 1]];
        const Vertex& c = out.vertices[out.indices[3 * tri + 2]];
        return (double(b.uv[0]) - a.uv[0]) * (double(c.uv[1]) - a.uv[1]) -
               (double(b.uv[1]) - a.uv[1]) * (double(c.uv[0]) - a.uv[0]);
    }

    // Faces the atlas may leave without chart: non-finite, nearly repeated
    // corners, or slivers near single precision.
    inline bool sourceDegenerate(const TestMesh& m, std::size_t tri)
    {
        double p[3][3];
        for (int k = 0; k < 3; ++k)
            for (int i = 0; i < 3; ++i)
            {
                p[k][i] = m.positions[3 * std::size_t(m.indices[3 * tri + k]) + i];
                // Has to come before the distance tests: a NaN makes their comparisons false, so
                // the face would end up counted as a proper one.
                if (!std::isfinite(p[k][i]))
                    return true;
            }
        for (int k = 0; k < 3; ++k)
        {
            const int j = (k + 1) % 3;
            // Corners count as repeated only when they are close on all three axes; 1e-7 apart on
            // x but 0.5 apart on z is a real edge. This limit is absolute, in source units.
            if (std::abs(p[k][0] - p[j][0]) <= 1e-6 && std::abs(p[k][1] - p[j][1]) <= 1e-6 &&
                std::abs(p[k][2] - p[j][2]) <= 1e-6)
                return true;
        }
        double e1[3], e2[3], e3[3];
        for (int i = 0; i < 3; ++i)
        {
            e1[i] = p[1][i] - p[0][i];
            e2[i] = p[2][i] - p[0][i];
            e3[i] = p[2][i] - p[1][i];
        }
        const double n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
        auto sq = [](const double* v) { return v[0] * v[0] + v[1] * v[1] + v[2] * v[2]; };
        const double longest = std::max({sq(e1), sq(e2), sq(e3)});
        // The cross product's length is the longest edge times the height above it, so this asks
        // whether the height is at most 1e-6 of that edge, whatever the mesh's scale. An edge of
        // 10 with a height of 5e-6 gives 5e-5 against 1e-6 * 100 = 1e-4, a sliver.
        return std::sqrt(sq(n)) <= 1e-6 * longest;
    }

    // Structure of one output mesh against its source: valid indices, the same
    // triangles (xref gives back the source corner), UVs inside the atlas,
    // one chart per triangle, positive UV winding for non-degenerate faces.
    inline ::testing::AssertionResult meshMatchesSource(const Atlas& atlas, std::uint32_t meshIndex, const TestMesh& src)
    {
        const Mesh& out = atlas.meshes().at(meshIndex);
        // Equal counts let the loop below read src.indices[i] without a further test. Degenerate
        // faces count too, so dropping one from the output fails here.
        if (out.indices.size() != src.indices.size())
            return ::testing::AssertionFailure() << "index count " << out.indices.size() << " vs " << src.indices.size();
        const float w = float(atlas.width()), h = float(atlas.height());
        for (std::size_t i = 0; i < out.indices.size(); ++i)
        {
            if (out.indices[i] >= out.vertices.size())
                return ::testing::AssertionFailure() << "index " << i << " out of range";
            const Vertex& v = out.vertices[out.indices[i]];
            // Vertex counts are not compared, because a source vertex on a chart boundary needs
            // one output copy per chart. Corner order does matter: the same triangle starting at
            // another corner fails.
            if (v.xref != src.indices[i])
                return ::testing::AssertionFailure() << "corner " << i << " refers to " << v.xref << ", source "
                                                     << src.indices[i];
        }
        for (std::size_t i = 0; i < out.vertices.size(); ++i)
        {
            const Vertex& v = out.vertices[i];
            // This loop walks vertices, not corners, so a vertex that no triangle uses is checked
            // as well.
            if (v.xref >= src.vertexCount())
                return ::testing::AssertionFailure() << "vertex " << i << " xref out of range";
            for (int k = 0; k < 2; ++k)
            {
                const float n = v.normalizedUv[k];
                // Written as a negated range so that NaN, for which both comparisons are false, is
                // rejected.
                if (!(n >= 0.0f && n <= 1.0f))
                    return ::testing::AssertionFailure() << "vertex " << i << " normalised uv " << n;
                const float t = v.uv[k], limit = k == 0 ? w : h;
                // Both UV sets must name the same point: in an atlas 256 texels wide, texel 64 has
                // to go with 0.25. The tolerance is in normalised units.
                if (!(t >= 0.0f && t <= limit) || std::abs(t / limit - n) > 1e-6f)
                    return ::testing::AssertionFailure() << "vertex " << i << " texel uv " << t;
            }
        }
        for (std::size_t t = 0; t < out.indices.size() / 3; ++t)
        {
            // Tested before the degenerate skip, so a face without chart must still carry the same
            // chartIndex on its three corners.
            const std::int32_t chart = out.vertices[out.indices[3 * t]].chartIndex;
            for (int k = 1; k < 3; ++k)
                if (out.vertices[out.indices[3 * t + k]].chartIndex != chart)
                    return ::testing::AssertionFailure() << "triangle " << t << " spans charts";
            if (sourceDegenerate(src, t))
                continue;
            if (chart < 0 || std::uint32_t(chart) >= atlas.chartCount())
                return ::testing::AssertionFailure() << "triangle " << t << " has no chart";
            // The strict comparison rejects collapsed triangles as well as mirrored ones.
            if (!(uvArea2(out, t) > 0.0))
                return ::testing::AssertionFailure() << "triangle " << t << " has UV area " << uvArea2(out, t);
        }
        return ::testing::AssertionSuccess();
    }

    // No two triangles cover the same sample point: the atlas is sampled at
    // `sub` x `sub` points per texel, and a point strictly inside two
    // triangles is an overlap.
    inline ::testing::AssertionResult noTriangleOverlap(const Atlas& atlas, int sub = 2)
    {
        // With `sub` = 2 the samples lie at 0.25 and 0.75 of a texel on each axis. A larger value
        // finds thinner overlaps, but memory grows with its square.
        const std::size_t gw = std::size_t(atlas.width()) * sub, gh = std::size_t(atlas.height()) * sub;
        std::vector<std::int64_t> owner(gw * gh, -1);
        std::int64_t id = 0;
        for (const Mesh& m : atlas.meshes())
        {
            // The id advances in the loop header so that `continue` cannot skip a number. It runs
            // on across meshes: after a mesh of 12 triangles, id 15 is triangle 3 of the next one.
            for (std::size_t t = 0; t < m.indices.size() / 3; ++t, ++id)
            {
                double x[3], y[3];
                for (int k = 0; k < 3; ++k)
                {
                    x[k] = double(m.vertices[m.indices[3 * t + k]].uv[0]) * sub;
                    y[k] = double(m.vertices[m.indices[3 * t + k]].uv[1]) * sub;
                }
                double area = (x[1] - x[0]) * (y[2] - y[0]) - (y[1] - y[0]) * (x[2] - x[0]);
                if (area == 0.0)
                    continue;
                // Flips the edge tests for mirrored triangles, so overlap is found whatever the
                // winding.
                const double sign = area > 0 ? 1.0 : -1.0;
                // The box is rounded outwards and may hold samples outside the triangle, which the
                // edge tests sort out. Clamping keeps the index into `owner` within the grid.
                const long x0 = std::max(0L, long(std::floor(std::min({x[0], x[1], x[2]}))));
                const long x1 = std::min(long(gw) - 1, long(std::ceil(std::max({x[0], x[1], x[2]}))));
                const long y0 = std::max(0L, long(std::floor(std::min({y[0], y[1], y[2]}))));
                const long y1 = std::min(long(gh) - 1, long(std::ceil(std::max({y[0], y[1], y[2]}))));
                for (long py = y0; py <= y1; ++py)
                    for (long px = x0; px <= x1; ++px)
                    {
                        const double sx = px + 0.5, sy = py + 0.5;
                        bool inside = true;
                        for (int k = 0; k < 3 && inside; ++k)
                        {
                            const int j = (k + 1) % 3;
                            // A sample exactly on an edge gives 0 and belongs to no triangle, so
                            // two neighbours sharing that edge are not reported as overlapping.
                            inside = sign * ((x[j] - x[k]) * (sy - y[k]) - (y[j] - y[k]) * (sx - x[k])) > 0.0;
                        }
                        if (!inside)
                            continue;
                        std::int64_t& o = owner[std::size_t(py) * gw + std::size_t(px)];
                        if (o >= 0)
                            return ::testing::AssertionFailure() << "triangles " << o << " and " << id
                                                                 << " overlap at sample " << px << "," << py;
                        o = id;
                    }
            }
        }
        return ::testing::AssertionSuccess();
    }

    // Charts keep `padding` texels apart: every texel touched by a triangle's
    // bounding box belongs to one chart, and no texel of another chart lies
    // closer than `padding` texels (Chebyshev distance) to it. Charts keep the
    // padding from the atlas edges too.
    inline ::testing::AssertionResult chartsApart(const Atlas& atlas, std::uint32_t padding)
    {
        const long w = long(atlas.width()), h = long(atlas.height());
        // One grid serves all meshes, which relies on chartIndex numbering charts across the whole
        // atlas and not per mesh.
        std::vector<std::int32_t> cell(std::size_t(w) * std::size_t(h), -1);
        for (const Mesh& m : atlas.meshes())
        {
            for (std::size_t t = 0; t < m.indices.size() / 3; ++t)
            {
                const std::int32_t chart = m.vertices[m.indices[3 * t]].chartIndex;
                if (chart < 0 || uvArea2(m, t) == 0.0)
                    continue;
                float minX = INFINITY, maxX = -INFINITY, minY = INFINITY, maxY = -INFINITY;
                for (int k = 0; k < 3; ++k)
                {
                    const Vertex& v = m.vertices[m.indices[3 * t + k]];
                    minX = std::min(minX, v.uv[0]);
                    maxX = std::max(maxX, v.uv[0]);
                    minY = std::min(minY, v.uv[1]);
                    maxY = std::max(maxY, v.uv[1]);
                }
                // In an atlas 64 texels wide with a padding of 4, UVs from 4 to 60 are accepted,
                // both ends included.
                if (minX < float(padding) || minY < float(padding) || maxX > float(w - long(padding)) ||
                    maxY > float(h - long(padding)))
                    return ::testing::AssertionFailure() << "chart " << chart << " within the padding of the edge";
                // A span from 4.0 to 10.0 marks texels 4 to 10, counting the one it only touches
                // at its end. The upper clamp matters when the padding is 0, since maxX may then
                // equal the width.
                const long cx0 = long(std::floor(minX)), cx1 = std::min(w - 1, long(std::floor(maxX)));
                const long cy0 = long(std::floor(minY)), cy1 = std::min(h - 1, long(std::floor(maxY)));
                for (long y = cy0; y <= cy1; ++y)
                    for (long x = cx0; x <= cx1; ++x)
                    {
                        std::int32_t& c = cell[std::size_t(y * w + x)];
                        // A chart may claim a texel again, because the boxes of its own
                        // neighbouring triangles overlap.
                        if (c >= 0 && c != chart)
                            return ::testing::AssertionFailure() << "charts " << c << " and " << chart
                                                                 << " share texel " << x << "," << y;
                        c = chart;
                    }
            }
        }
        // A padding of 4 searches 3 texels around: a chart ending at 10.0 and one starting at 14.0
        // mark texels 10 and 14, which is just far enough. For a padding of 0 or 1 the search is
        // skipped and the shared-texel test above is what remains.
        const long r = long(padding) - 1;
        for (long y = 0; y < h && r > 0; ++y)
            for (long x = 0; x < w; ++x)
            {
                const std::int32_t c = cell[std::size_t(y * w + x)];
                if (c < 0)
                    continue;
                for (long ny = std::max(0L, y - r); ny <= std::min(h - 1, y + r); ++ny)
                    for (long nx = std::max(0L, x - r); nx <= std::min(w - 1, x + r); ++nx)
                    {
                        const std::int32_t o = cell[std::size_t(ny * w + nx)];
                        if (o >= 0 && o != c)
                            return ::testing::AssertionFailure() << "charts " << c << " and " << o
                                                                 << " closer than the padding near " << x << "," << y;
                    }
            }
        return ::testing::AssertionSuccess();
    }

    // The options the engine's callers use: defaults with 4 texels of padding.
    inline PackOptions callerPackOptions()
    {
        PackOptions p;
        p.padding = 4;
        return p;
    }
}
