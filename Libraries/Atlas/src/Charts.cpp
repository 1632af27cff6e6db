// Chart segmentation and planar parameterisation.

#include "Internal.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>
#include <queue>
#include <tuple>

namespace atlas::detail
{
    namespace
    {
        // Doubles are used although the input is single precision, so that products of coordinate
        // differences lose little in the tests on them.
        struct V3
        {
            double x = 0.0, y = 0.0, z = 0.0;
        };

        V3 operator-(const V3& a, const V3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
        V3 operator+(const V3& a, const V3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
        V3 operator*(const V3& a, double s) { return {a.x * s, a.y * s, a.z * s}; }
        double dot(const V3& a, const V3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
        V3 cross(const V3& a, const V3& b)
        {
            return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
        }
        double length(const V3& a) { return std::sqrt(dot(a, a)); }

        struct P2
        {
            double x = 0.0, y = 0.0;
        };

        // Twice the signed area of the triangle: positive when a, b, c run counter-clockwise, zero
        // when they lie on a line. The points (0, 0), (1, 0), (0, 1) give 1.
        double orient(const P2& a, const P2& b, const P2& c)
        {
            return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
        }

        constexpr std::int32_t kNone = -1;

        // Topology and per-face data shared by every chart of one mesh.
        struct MeshTopology
        {
            // Borrowed, so the source has to outlive the topology.
            const Atlas::Source* src = nullptr;
            std::uint32_t faceCount = 0;
            std::vector<V3> position;                 // per vertex
            std::vector<std::uint32_t> weld;          // per vertex: representative vertex
            // Degenerate faces keep a zero normal and a zero area.
            std::vector<V3> normal;                   // per face, unit
            std::vector<double> area;                 // per face
            std::vector<bool> degenerate;             // per face
            // An entry is set even where the edge is a seam. Growing and merging check the seam
            // flag as well, while splitting a chart follows the neighbours alone.
            std::vector<std::array<std::int32_t, 3>> neighbour; // per face edge k (corner k -> k+1)
            std::vector<std::array<bool, 3>> seam;    // per face edge: hard normal or UV edge

            // Returns the source vertex, not its welded representative, so that normals and UVs
            // can be looked up per side of a seam. Callers that compare surface points apply weld
            // themselves.
            std::uint32_t corner(std::uint32_t f, std::uint32_t k) const { return src->indices[3 * f + k]; }
        };

        bool finite(const V3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

        // Vertices whose positions agree within epsilon on every axis, directly
        // or through a chain of such vertices, share one representative: the
        // first of them in x, y, z, index order.
        void weldVertices(MeshTopology& t, double eps)
        {
            const std::size_t n = t.position.size();
            t.weld.resize(n);
            std::iota(t.weld.begin(), t.weld.end(), 0u);
            std::vector<std::uint32_t> order;
            order.reserve(n);
            // A NaN would break the ordering that the sort relies on. Vertices left out here keep
            // the value set above and so represent themselves.
            for (std::uint32_t i = 0; i < n; ++i)
                if (finite(t.position[i]))
                    order.push_back(i);
            std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
                const V3& pa = t.position[a];
                const V3& pb = t.position[b];
                // The index as last key makes the order total, so the representative does not
                // depend on how the sort treats equal points.
                return std::tie(pa.x, pa.y, pa.z, a) < std::tie(pb.x, pb.y, pb.z, b);
            });
            // Exact duplicates are neighbours in that order; keep one of each.
            std::vector<std::uint32_t> unique; // positions in `order` where a new point starts
            for (std::size_t i = 0; i < order.size(); ++i)
            {
                const V3& p = t.position[order[i]];
                if (!unique.empty())
                {
                    const V3& q = t.position[order[unique.back()]];
                    // Exact equality, independent of epsilon: duplicates are welded even when
                    // epsilon is 0.
                    if (p.x == q.x && p.y == q.y && p.z == q.z)
                        continue;
                }
                unique.push_back(std::uint32_t(i));
            }
            // Union-find over the distinct points; the root is the earliest point.
            std::vector<std::uint32_t> parent(unique.size());
            std::iota(parent.begin(), parent.end(), 0u);
            auto find = [&](std::uint32_t x) {
                // Each step points a node at its grandparent, which shortens the path for later
                // lookups without changing the root.
                while (parent[x] != x)
                    x = parent[x] = parent[parent[x]];
                return x;
            };
            if (eps > 0.0)
            {
                // The points are sorted by x, so the inner loop can stop at the first one more
                // than epsilon away on that axis. With epsilon 0.1, points at x = 0, 0.08 and 0.16
                // all end up joined: the outer two are 0.16 apart but both touch the middle one.
                for (std::size_t i = 0; i < unique.size(); ++i)
                {
                    const V3& pa = t.position[order[unique[i]]];
                    for (std::size_t j = i + 1; j < unique.size(); ++j)
                    {
                        const V3& pb = t.position[order[unique[j]]];
                        if (pb.x - pa.x > eps)
                            break;
                        if (std::abs(pb.y - pa.y) <= eps && std::abs(pb.z - pa.z) <= eps)
                        {
                            const std::uint32_t ra = find(std::uint32_t(i)), rb = find(std::uint32_t(j));
                            // Always hanging the larger root under the smaller one keeps the root
                            // the earliest point of its group.
                            if (ra != rb)
                                parent[std::max(ra, rb)] = std::min(ra, rb);
                        }
                    }
                }
            }
            for (std::size_t u = 0; u < unique.size(); ++u)
            {
                const std::uint32_t representative = order[unique[find(std::uint32_t(u))]];
                // The run from one new point to the next holds its exact duplicates, and all of
                // them receive the same representative. The last run ends at the end of order.
                const std::size_t end = u + 1 < unique.size() ? unique[u + 1] : order.size();
                for (std::size_t i = unique[u]; i < end; ++i)
                    t.weld[order[i]] = representative;
            }
        }

        // Fills normal, area and the degenerate flag per face. Each face starts out degenerate and
        // is cleared of that only after passing the tests, so the early exits need no clean-up. It
        // needs the weld table.
        void computeFaces(MeshTopology& t)
        {
            t.normal.assign(t.faceCount, V3{});
            t.area.assign(t.faceCount, 0.0);
            t.degenerate.assign(t.faceCount, true);
            for (std::uint32_t f = 0; f < t.faceCount; ++f)
            {
                const std::uint32_t a = t.corner(f, 0), b = t.corner(f, 1), c = t.corner(f, 2);
                const std::uint32_t wa = t.weld[a], wb = t.weld[b], wc = t.weld[c];
                // Two corners welded into one point leave an edge without length, even if their
                // coordinates differ by up to epsilon.
                if (wa == wb || wb == wc || wa == wc)
                    continue;
                const V3 e1 = t.position[b] - t.position[a];
                const V3 e2 = t.position[c] - t.position[a];
                const V3 e3 = t.position[c] - t.position[b];
                const V3 n = cross(e1, e2);
                const double len = length(n);
                // The squared longest edge. The length of the cross product is that edge times the
                // triangle's height on it, so the test below compares height with edge: an edge of
                // 1 and a height of 5e-8 give 5e-8 <= 1e-7, and the face stays degenerate.
                const double longest = std::max({dot(e1, e1), dot(e2, e2), dot(e3, e3)});
                // Slivers thinner than single precision can tell apart are degenerate.
                if (!std::isfinite(len) || !std::isfinite(longest) || len <= 1e-7 * longest || len <= 0.0)
                    continue;
                t.normal[f] = n * (1.0 / len);
                t.area[f] = 0.5 * len;
                t.degenerate[f] = false;
            }
        }

        // Compares one attribute of two source vertices component by component; a difference equal
        // to the tolerance still counts as the same.
        bool attributeDiffers(const std::vector<float>& values, std::uint32_t stride, std::uint32_t a, std::uint32_t b,
                              float tolerance)
        {
            for (std::uint32_t i = 0; i < stride; ++i)
            {
                const float x = values[a * stride + i], y = values[b * stride + i];
                if (!(std::abs(x - y) <= tolerance))
                    return x != y; // equal infinities are not a seam, NaN is
            }
            return false;
        }

        // Normals further apart than the angle whose cosine is given. Zero or
        // non-finite normals are apart only from normals that differ from them.
        bool normalsApart(const std::vector<float>& n, std::uint32_t a, std::uint32_t b, double cosLimit)
        {
            const V3 na{n[3 * a], n[3 * a + 1], n[3 * a + 2]};
            const V3 nb{n[3 * b], n[3 * b + 1], n[3 * b + 2]};
            const double la = length(na), lb = length(nb);
            // An angle needs two usable lengths. Without them the raw components are compared, so
            // two identical zero normals do not form a hard edge.
            if (!(la > 0.0) || !(lb > 0.0) || !std::isfinite(la) || !std::isfinite(lb))
                return attributeDiffers(n, 3, a, b, 0.0f);
            // Dividing by the lengths lets the supplied normals be of any length. A smaller cosine
            // means a larger angle, and the small slack keeps an angle equal to the limit from
            // counting as apart.
            return dot(na, nb) / (la * lb) < cosLimit - 1e-9;
        }

        // Two faces are neighbours across an edge when exactly they two use it,
        // in opposite directions. Other edges (borders, non-manifold edges,
        // flipped neighbours) are chart borders.
        void computeAdjacency(MeshTopology& t, const ChartOptions& options)
        {
            // The two welded end points are stored in sorted order, so both directions of an edge
            // get the same key. The face and its edge number lead back to the direction.
            struct EdgeRef
            {
                std::uint32_t lo, hi, face, k;
            };
            std::vector<EdgeRef> edges;
            edges.reserve(std::size_t(t.faceCount) * 3);
            for (std::uint32_t f = 0; f < t.faceCount; ++f)
            {
                // Leaving these faces out keeps them from ever becoming a neighbour, so a chart
                // cannot grow into them or across them.
                if (t.degenerate[f])
                    continue;
                for (std::uint32_t k = 0; k < 3; ++k)
                {
                    const std::uint32_t a = t.weld[t.corner(f, k)], b = t.weld[t.corner(f, (k + 1) % 3)];
                    edges.push_back({std::min(a, b), std::max(a, b), f, k});
                }
            }
            // Brings all uses of an edge together, and the face and edge number as last keys make
            // the order within a group fixed.
            std::sort(edges.begin(), edges.end(), [](const EdgeRef& x, const EdgeRef& y) {
                return std::tie(x.lo, x.hi, x.face, x.k) < std::tie(y.lo, y.hi, y.face, y.k);
            });

            t.neighbour.assign(t.faceCount, {kNone, kNone, kNone});
            t.seam.assign(t.faceCount, {false, false, false});
            const Atlas::Source& s = *t.src;
            const bool normals = options.splitAtNormalSeams && !s.normals.empty();
            const bool uvs = options.splitAtUvSeams && !s.uvs.empty();
            // Limiting the angle to 0 to 180 degrees keeps the cosine falling as the angle grows,
            // which the comparison in normalsApart depends on.
            const double seamAngle = std::clamp(double(options.normalSeamAngle), 0.0, 180.0) * 3.14159265358979323846 / 180.0;
            const double seamCos = std::cos(seamAngle);

            for (std::size_t i = 0; i < edges.size();)
            {
                std::size_t j = i + 1;
                // Advances j past the last use of the same edge; j - i is then the number of
                // faces' edges that meet there.
                while (j < edges.size() && edges[j].lo == edges[i].lo && edges[j].hi == edges[i].hi)
                    ++j;
                // One use is an open border, and three or more have no clear pair, so in both
                // cases the entries stay kNone.
                if (j - i == 2)
                {
                    const EdgeRef& e0 = edges[i];
                    const EdgeRef& e1 = edges[i + 1];
                    // Source vertices at the ends of the edge as each face runs through it. On
                    // consistently wound faces the start of one edge is the end of the other, so
                    // a0 pairs with b1 and b0 with a1, in the test below and in the seam tests.
                    const std::uint32_t a0 = t.corner(e0.face, e0.k), b0 = t.corner(e0.face, (e0.k + 1) % 3);
                    const std::uint32_t a1 = t.corner(e1.face, e1.k), b1 = t.corner(e1.face, (e1.k + 1) % 3);
                    if (e0.face != e1.face && t.weld[a0] == t.weld[b1] && t.weld[b0] == t.weld[a1])
                    {
                        t.neighbour[e0.face][e0.k] = std::int32_t(e1.face);
                        t.neighbour[e1.face][e1.k] = std::int32_t(e0.face);
                        bool hard = false;
                        // A difference at either end is enough to make the edge hard. Faces that
                        // share the source vertices at both ends compare each normal with itself
                        // and stay soft.
                        if (normals)
                            hard = normalsApart(s.normals, a0, b1, seamCos) || normalsApart(s.normals, b0, a1, seamCos);
                        if (uvs && !hard)
                            hard = attributeDiffers(s.uvs, 2, a0, b1, 1e-5f) || attributeDiffers(s.uvs, 2, b0, a1, 1e-5f);
                        // Recorded from both sides, so the answer is the same whichever face a
                        // chart arrives from.
                        t.seam[e0.face][e0.k] = hard;
                        t.seam[e1.face][e1.k] = hard;
                    }
                }
                i = j;
            }
        }

        // Grows charts one after another, each from the first face no chart
        // holds yet. A face joins across soft edges when its normal lies within
        // the angle limit of the chart's mean normal, and within one and a half
        // times the limit of the seed's normal (so that a chart cannot creep
        // round a curved surface). Closest normals are taken first, then the
        // first found.
        std::vector<std::vector<std::uint32_t>> growCharts(const MeshTopology& t, const ChartOptions& options)
        {
            constexpr double kDegrees = 3.14159265358979323846 / 180.0;
            const double deviation = std::clamp(double(options.maxNormalDeviation), 0.0, 89.0) * kDegrees;
            // With the default 40 degrees this is cos 40, about 0.766, and the seed limit is cos
            // 60 = 0.5. A deviation of 70 would give 105 degrees for the seed and is held at 89.
            // The slack lets coplanar faces pass at a limit of 0 despite rounding.
            const double cosLimit = std::cos(deviation) - 1e-9;
            const double cosSeed = std::cos(std::min(deviation * 1.5, 89.0 * kDegrees)) - 1e-9;
            const double maxArea = options.maxChartArea > 0.0f ? double(options.maxChartArea) : 0.0;

            std::vector<std::int32_t> owner(t.faceCount, kNone);
            std::vector<std::vector<std::uint32_t>> charts;
            using Entry = std::tuple<double, std::uint64_t, std::uint32_t>; // cost, order, face
            // The greater comparison puts the lowest cost on top. The running number comes second,
            // so equal costs are taken in the order found and the face index never decides.
            std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> queue;
            std::uint64_t sequence = 0;

            for (std::uint32_t seed = 0; seed < t.faceCount; ++seed)
            {
                // A face refused by earlier charts is still unowned here and starts a chart of its
                // own, so each non-degenerate face ends up in exactly one chart.
                if (t.degenerate[seed] || owner[seed] != kNone)
                    continue;
                const std::int32_t id = std::int32_t(charts.size());
                charts.emplace_back();
                std::vector<std::uint32_t>& faces = charts.back();
                const V3 seedNormal = t.normal[seed];
                V3 axis = seedNormal, sum{};
                double chartArea = 0.0;
                // The queue is empty at this point because the loop below drains it for every
                // chart; the seed is therefore taken first.
                queue.push({0.0, sequence++, seed});
                while (!queue.empty())
                {
                    const std::uint32_t f = std::get<2>(queue.top());
                    queue.pop();
                    // The same face can be queued once from each of its neighbours, and only the
                    // first accepted entry counts.
                    if (owner[f] != kNone)
                        continue;
                    // The seed skips both tests, so a single face larger than the area limit still
                    // gets a chart. For other faces the limit refuses just the one that would
                    // exceed it, and smaller ones in the queue may still join.
                    if (!faces.empty())
                    {
                        if (maxArea > 0.0 && chartArea + t.area[f] > maxArea)
                            continue;
                        // Tested again although it was tested when queued, because the mean normal
                        // has moved with the faces accepted since.
                        if (dot(t.normal[f], axis) < cosLimit || dot(t.normal[f], seedNormal) < cosSeed)
                            continue;
                    }
                    owner[f] = id;
                    faces.push_back(f);
                    chartArea += t.area[f];
                    // Weighting by area keeps many tiny faces from pulling the mean normal away
                    // from a few large ones.
                    sum = sum + t.normal[f] * t.area[f];
                    const double len = length(sum);
                    if (len > 0.0)
                        axis = sum * (1.0 / len);
                    for (std::uint32_t k = 0; k < 3; ++k)
                    {
                        const std::int32_t g = t.neighbour[f][k];
                        if (g == kNone || owner[g] != kNone || t.seam[f][k])
                            continue;
                        const double d = dot(t.normal[g], axis);
                        // The cost is fixed here with the current mean normal: a face in line with
                        // it costs 0, one at 60 degrees costs 0.5. A face turned away now may be
                        // queued later from another neighbour, once the mean normal has shifted.
                        if (d >= cosLimit)
                            queue.push({1.0 - d, sequence++, std::uint32_t(g)});
                    }
                }
            }
            return charts;
        }

        // Whether the interiors of two counter-clockwise triangles overlap by
        // more than `tolerance`: no edge direction of either separates them.
        // Triangles that share an edge, or sit across a hairline crack, are
        // separated by that edge.
        bool trianglesOverlap(const P2* a, const P2* b, double tolerance)
        {
            // The first pass tries the edges of a against b, the second those of b against a. Both
            // are needed, since the separating edge may belong to either triangle.
            for (int pass = 0; pass < 2; ++pass)
            {
                const P2* t = pass == 0 ? a : b;
                const P2* o = pass == 0 ? b : a;
                for (int k = 0; k < 3; ++k)
                {
                    const P2& p = t[k];
                    const P2& q = t[(k + 1) % 3];
                    // Outward normal of a counter-clockwise edge.
                    const double nx = q.y - p.y, ny = p.x - q.x;
                    const double len = std::sqrt(nx * nx + ny * ny);
                    // An edge without length has no direction to test.
                    if (!(len > 0.0))
                        continue;
                    // Becomes the signed distance from the edge to the nearest corner of the other
                    // triangle, positive on the outer side. For the edge from (0, 0) to (1, 0) the
                    // outward normal points down, so a neighbour hanging below it gets 0 and
                    // counts as separated.
                    double minOther = INFINITY;
                    for (int j = 0; j < 3; ++j)
                        minOther = std::min(minOther, ((o[j].x - p.x) * nx + (o[j].y - p.y) * ny) / len);
                    if (minOther >= -tolerance)
                        return false; // the other triangle lies outside this edge
                }
            }
            return true;
        }

        // Any two triangles of the projected chart overlapping (a uniform grid
        // limits the pairs tested).
        bool chartOverlaps(const std::vector<P2>& corners, double tolerance)
        {
            const std::size_t count = corners.size() / 3;
            double minX = INFINITY, maxX = -INFINITY, minY = INFINITY, maxY = -INFINITY;
            for (const P2& p : corners)
            {
                minX = std::min(minX, p.x);
                maxX = std::max(maxX, p.x);
                minY = std::min(minY, p.y);
                maxY = std::max(maxY, p.y);
            }
            // Aims at about one triangle per cell: 10000 triangles give a 100 x 100 grid. The cap
            // of 512 bounds the memory for large charts.
            const std::size_t side = std::clamp<std::size_t>(std::size_t(std::sqrt(double(count))), 1, 512);
            // The tiny minimum avoids a division by zero when the chart has no extent on an axis.
            const double cellW = std::max(maxX - minX, 1e-300) / double(side);
            const double cellH = std::max(maxY - minY, 1e-300) / double(side);
            auto cellOf = [&](double v, double lo, double size) {
                // The largest coordinate divides to exactly side, one past the end, and is pulled
                // into the last cell.
                return std::min(side - 1, std::size_t(std::max(0.0, (v - lo) / size)));
            };
            std::vector<std::vector<std::uint32_t>> cells(side * side);
            for (std::uint32_t i = 0; i < count; ++i)
            {
                const P2* tri = &corners[3 * std::size_t(i)];
                // A triangle is entered in each cell its bounding box touches. Two overlapping
                // triangles have a point in common, so they meet in at least that point's cell; a
                // pair sharing several cells may be tested more than once.
                const std::size_t x0 = cellOf(std::min({tri[0].x, tri[1].x, tri[2].x}), minX, cellW);
                const std::size_t x1 = cellOf(std::max({tri[0].x, tri[1].x, tri[2].x}), minX, cellW);
                const std::size_t y0 = cellOf(std::min({tri[0].y, tri[1].y, tri[2].y}), minY, cellH);
                const std::size_t y1 = cellOf(std::max({tri[0].y, tri[1].y, tri[2].y}), minY, cellH);
                for (std::size_t y = y0; y <= y1; ++y)
                    for (std::size_t x = x0; x <= x1; ++x)
                    {
                        std::vector<std::uint32_t>& cell = cells[y * side + x];
                        for (std::uint32_t j : cell)
                            if (trianglesOverlap(tri, &corners[3 * std::size_t(j)], tolerance))
                                return true;
                        // Entered after the tests, so a triangle is compared with earlier ones and
                        // not with itself.
                        cell.push_back(i);
                    }
            }
            return false;
        }

        // Builds the lower chain from left to right, then the upper one back. The result runs
        // counter-clockwise without repeating its first point. Fewer than three distinct points
        // are returned as they are, sorted.
        std::vector<P2> convexHull(std::vector<P2> points)
        {
            std::sort(points.begin(), points.end(), [](const P2& a, const P2& b) { return std::tie(a.x, a.y) < std::tie(b.x, b.y); });
            points.erase(std::unique(points.begin(), points.end(), [](const P2& a, const P2& b) { return a.x == b.x && a.y == b.y; }),
                         points.end());
            if (points.size() < 3)
                return points;
            std::vector<P2> hull(points.size() * 2);
            std::size_t k = 0;
            for (const P2& p : points)
            {
                // Drops the last point while it makes no left turn. Zero counts too, so points in
                // the middle of a straight side are removed.
                while (k >= 2 && orient(hull[k - 2], hull[k - 1], p) <= 0)
                    --k;
                hull[k++] = p;
            }
            // Starts at the second to last point, since the last one already ends the lower chain.
            // The bound in lower keeps the second chain from removing points of the first.
            for (std::size_t i = points.size() - 1, lower = k + 1; i-- > 0;)
            {
                const P2& p = points[i];
                while (k >= lower && orient(hull[k - 2], hull[k - 1], p) <= 0)
                    --k;
                hull[k++] = p;
            }
            // The upper chain ends on the point the lower one began with, so that repeated entry
            // is cut off.
            hull.resize(k - 1);
            return hull;
        }

        // Projects sets of faces and splits those that fail. Its two work arrays cover the whole
        // mesh but are reset entry by entry after use, so each call costs by the size of the chart
        // and not of the mesh. The topology is held by reference and must be complete before
        // construction.
        class Parameteriser
        {
        public:
            explicit Parameteriser(const MeshTopology& t)
                : m_t(t), m_local(t.position.size(), kNone), m_member(t.faceCount, kNone)
            {
            }

            // Projects the faces onto their mean plane. Fails (and leaves `out`
            // unspecified) when a face folds over or two faces overlap.
            bool project(const std::vector<std::uint32_t>& faces, ChartData& out)
            {
                // The area-weighted sum of the unit normals; the face list must not be empty, as
                // its first entry is the fallback below.
                V3 n{};
                double area = 0.0;
                for (std::uint32_t f : faces)
                {
                    n = n + m_t.normal[f] * m_t.area[f];
                    area += m_t.area[f];
                }
                double len = length(n);
                // Normals that cancel out, as on a closed surface, leave no direction to
                // normalise. The first face's normal then stands in, and the winding test below
                // decides whether the result is usable.
                if (!(len > 1e-12 * area))
                {
                    n = m_t.normal[faces.front()];
                    len = 1.0;
                }
                n = n * (1.0 / len);
                // Tangent from the axis least aligned with the normal; t x b = n.
                const double ax = std::abs(n.x), ay = std::abs(n.y), az = std::abs(n.z);
                const V3 helper = (ax <= ay && ax <= az) ? V3{1, 0, 0} : (ay <= az ? V3{0, 1, 0} : V3{0, 0, 1});
                // For n = (0, 0, 1) the helper is the x axis, the tangent is (0, -1, 0) and the
                // second axis is (1, 0, 0), so u is -y and v is x. Faces that look along n keep
                // their counter-clockwise winding in this frame.
                V3 tan = cross(helper, n);
                tan = tan * (1.0 / length(tan));
                const V3 bit = cross(n, tan);

                // Callers may pass a chart that was used before, so old contents are dropped
                // first.
                out = ChartData{};
                out.faces = faces;
                out.area = area;
                out.corners.reserve(faces.size() * 3);
                for (std::uint32_t f : faces)
                {
                    for (std::uint32_t k = 0; k < 3; ++k)
                    {
                        const std::uint32_t v = m_t.corner(f, k);
                        // Chart vertices are shared by source vertex and not by welded point. Two
                        // source vertices at one position get two entries with equal coordinates,
                        // which still touch in the plane.
                        if (m_local[v] == kNone)
                        {
                            m_local[v] = std::int32_t(out.vertexSource.size());
                            out.vertexSource.push_back(v);
                            out.u.push_back(dot(m_t.position[v], tan));
                            out.v.push_back(dot(m_t.position[v], bit));
                        }
                        out.corners.push_back(std::uint32_t(m_local[v]));
                    }
                }
                // Runs before the tests below and without an early exit above, so the table is
                // clear again even when the projection fails.
                for (std::uint32_t v : out.vertexSource)
                    m_local[v] = kNone;

                bool ok = true;
                for (std::size_t i = 0; i < faces.size() && ok; ++i)
                {
                    const P2 a = point(out, out.corners[3 * i]), b = point(out, out.corners[3 * i + 1]),
                             c = point(out, out.corners[3 * i + 2]);
                    // Faces turned away from the mean normal come out negative and edge-on faces
                    // come out as zero; either one fails the chart.
                    ok = orient(a, b, c) > 0.0;
                }
                if (ok && faces.size() > 1)
                {
                    std::vector<P2> corners(out.corners.size());
                    for (std::size_t i = 0; i < corners.size(); ++i)
                        corners[i] = point(out, out.corners[i]);
                    double minX = INFINITY, maxX = -INFINITY, minY = INFINITY, maxY = -INFINITY;
                    for (const P2& p : corners)
                    {
                        minX = std::min(minX, p.x);
                        maxX = std::max(maxX, p.x);
                        minY = std::min(minY, p.y);
                        maxY = std::max(maxY, p.y);
                    }
                    // Overlaps below a millionth of the chart's size are cracks, not folds.
                    ok = !chartOverlaps(corners, 1e-6 * std::max(maxX - minX, maxY - minY));
                }
                return ok;
            }

            // Splits faces at the median of their projected centres along the
            // longer extent, then into connected pieces.
            std::vector<std::vector<std::uint32_t>> split(const ChartData& projected)
            {
                // Relies on project having filled the faces, corners and coordinates before its
                // tests, so a chart that failed them can be passed in.
                const std::size_t count = projected.faces.size();
                std::vector<P2> centre(count);
                double minX = INFINITY, maxX = -INFINITY, minY = INFINITY, maxY = -INFINITY;
                for (std::size_t i = 0; i < count; ++i)
                {
                    P2 c{};
                    for (std::uint32_t k = 0; k < 3; ++k)
                    {
                        const P2 p = point(projected, projected.corners[3 * i + k]);
                        c.x += p.x / 3.0;
                        c.y += p.y / 3.0;
                    }
                    centre[i] = c;
                    minX = std::min(minX, c.x);
                    maxX = std::max(maxX, c.x);
                    minY = std::min(minY, c.y);
                    maxY = std::max(maxY, c.y);
                }
                // Cutting across the longer extent gives rounder halves than cutting along it;
                // equal extents go to x.
                const bool alongX = (maxX - minX) >= (maxY - minY);
                std::vector<std::uint32_t> order(count);
                std::iota(order.begin(), order.end(), 0u);
                std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
                    const double ka = alongX ? centre[a].x : centre[a].y;
                    const double kb = alongX ? centre[b].x : centre[b].y;
                    // Equal centres are ordered by face index, which makes the cut repeatable.
                    return std::tie(ka, projected.faces[a]) < std::tie(kb, projected.faces[b]);
                });

                std::vector<std::vector<std::uint32_t>> pieces;
                // Five faces split into 2 and 3. With two or more faces both sides are non-empty,
                // so each piece is smaller than the input and repeated splitting comes to an end.
                const std::size_t half = count / 2;
                for (int side = 0; side < 2; ++side)
                {
                    const std::size_t begin = side == 0 ? 0 : half, end = side == 0 ? half : count;
                    const std::int32_t sideTag = side + 1; // cleared again as the pieces are walked
                    // Only this side carries the tag during the walk, which is what stops the
                    // search at the cut and at the chart's border.
                    for (std::size_t i = begin; i < end; ++i)
                        m_member[projected.faces[order[i]]] = sideTag;
                    for (std::size_t i = begin; i < end; ++i)
                    {
                        const std::uint32_t start = projected.faces[order[i]];
                        if (m_member[start] != sideTag)
                            continue;
                        // Breadth-first over neighbours on the same side; visited faces are cleared.
                        std::vector<std::uint32_t> piece{start};
                        // Clearing a face when it is queued, not when it is processed, keeps it
                        // from entering the piece twice. By the end the whole table is back to
                        // kNone for the next call.
                        m_member[start] = kNone;
                        for (std::size_t q = 0; q < piece.size(); ++q)
                        {
                            for (std::uint32_t k = 0; k < 3; ++k)
                            {
                                const std::int32_t g = m_t.neighbour[piece[q]][k];
                                // Edges marked as seams are crossed here as well: the faces were
                                // already accepted into one chart.
                                if (g != kNone && m_member[g] == sideTag)
                                {
                                    m_member[g] = kNone;
                                    piece.push_back(std::uint32_t(g));
                                }
                            }
                        }
                        pieces.push_back(std::move(piece));
                    }
                }
                return pieces;
            }

        private:
            static P2 point(const ChartData& c, std::uint32_t v) { return {c.u[v], c.v[v]}; }

            const MeshTopology& m_t;
            std::vector<std::int32_t> m_local;  // per source vertex: chart vertex while projecting
            std::vector<std::int32_t> m_member; // per face: side of a split while splitting
        };

        // Turns the chart so that its smallest-area bounding rectangle is axis
        // aligned, then moves its bounding box to the origin.
        void finishChart(ChartData& c, bool rotateToAxis)
        {
            if (rotateToAxis && c.u.size() >= 3)
            {
                std::vector<P2> points(c.u.size());
                for (std::size_t i = 0; i < points.size(); ++i)
                    points[i] = {c.u[i], c.v[i]};
                // A smallest enclosing rectangle has a side along an edge of the convex hull, so
                // trying each hull edge is enough.
                const std::vector<P2> hull = convexHull(points);
                // If no edge is usable, these values leave the chart unturned.
                double bestArea = INFINITY, bestCos = 1.0, bestSin = 0.0;
                for (std::size_t i = 0; i < hull.size(); ++i)
                {
                    const P2& a = hull[i];
                    const P2& b = hull[(i + 1) % hull.size()];
                    const double dx = b.x - a.x, dy = b.y - a.y;
                    const double len = std::sqrt(dx * dx + dy * dy);
                    if (!(len > 0.0))
                        continue;
                    const double cs = dx / len, sn = dy / len;
                    double x0 = INFINITY, x1 = -INFINITY, y0 = INFINITY, y1 = -INFINITY;
                    for (const P2& p : hull)
                    {
                        // Rotates the edge's direction onto the x axis. An edge pointing along y
                        // has cs = 0 and sn = 1, which takes (0, 1) to (1, 0). It is a pure
                        // rotation, so sizes and winding are kept.
                        const double x = p.x * cs + p.y * sn, y = -p.x * sn + p.y * cs;
                        x0 = std::min(x0, x);
                        x1 = std::max(x1, x);
                        y0 = std::min(y0, y);
                        y1 = std::max(y1, y);
                    }
                    const double rectArea = (x1 - x0) * (y1 - y0);
                    // A later edge must be better by more than rounding noise, so rectangles of
                    // equal area keep the first edge found.
                    if (rectArea < bestArea * (1.0 - 1e-9))
                    {
                        bestArea = rectArea;
                        bestCos = cs;
                        bestSin = sn;
                    }
                }
                for (std::size_t i = 0; i < c.u.size(); ++i)
                {
                    // Both results are computed from the old pair before either is written back.
                    const double x = c.u[i] * bestCos + c.v[i] * bestSin, y = -c.u[i] * bestSin + c.v[i] * bestCos;
                    c.u[i] = x;
                    c.v[i] = y;
                }
            }
            // The packing step scales these coordinates and adds the block's corner to them, so
            // they have to start at 0. After the shift the largest values are the chart's width
            // and height.
            const double minU = *std::min_element(c.u.begin(), c.u.end());
            const double minV = *std::min_element(c.v.begin(), c.v.end());
            for (double& x : c.u)
                x -= minU;
            for (double& y : c.v)
                y -= minV;
            c.width = *std::max_element(c.u.begin(), c.u.end());
            c.height = *std::max_element(c.v.begin(), c.v.end());
        }
    }

    namespace
    {
        // Folds charts of a few faces into the neighbouring chart they share
        // the most soft edges with, when the faces stay within one and a half
        // times the angle limit of that chart's mean normal, the area limit
        // holds and the merged chart still projects without overlap. Small
        // charts cost their padding over and over in the atlas.
        void mergeSmallCharts(const MeshTopology& t, const ChartOptions& options, Parameteriser& param,
                              std::vector<std::vector<std::uint32_t>>& charts)
        {
            // Charts of one to seven faces are candidates.
            constexpr std::size_t kSmall = 8;
            constexpr double kDegrees = 3.14159265358979323846 / 180.0;
            const double deviation = std::clamp(double(options.maxNormalDeviation), 0.0, 89.0) * kDegrees;
            const double cosMerge = std::cos(std::min(deviation * 1.5, 89.0 * kDegrees)) - 1e-9;
            const double maxArea = options.maxChartArea > 0.0f ? double(options.maxChartArea) : 0.0;

            // Maps a face to its chart's place in the list. Emptied charts stay in the list until
            // the end, so these numbers hold throughout the loop.
            std::vector<std::int32_t> chartOf(t.faceCount, kNone);
            for (std::size_t c = 0; c < charts.size(); ++c)
                for (std::uint32_t f : charts[c])
                    chartOf[f] = std::int32_t(c);
            auto areaOf = [&](const std::vector<std::uint32_t>& faces) {
                double a = 0.0;
                for (std::uint32_t f : faces)
                    a += t.area[f];
                return a;
            };

            ChartData scratch;
            for (std::size_t s = 0; s < charts.size(); ++s)
            {
                // The size is read when the chart's turn comes, so a small chart that has taken in
                // others may have grown past the limit by then.
                if (charts[s].empty() || charts[s].size() >= kSmall)
                    continue;
                std::vector<std::pair<std::uint32_t, std::int32_t>> shared; // (edges, chart)
                for (std::uint32_t f : charts[s])
                    for (std::uint32_t k = 0; k < 3; ++k)
                    {
                        const std::int32_t g = t.neighbour[f][k];
                        // A neighbour is never degenerate and growing gave each other face a
                        // chart, so the lookup yields a valid chart number.
                        if (g == kNone || t.seam[f][k] || chartOf[g] == std::int32_t(s))
                            continue;
                        auto it = std::find_if(shared.begin(), shared.end(), [&](const auto& e) { return e.second == chartOf[g]; });
                        if (it == shared.end())
                            shared.push_back({1u, chartOf[g]});
                        else
                            ++it->first;
                    }
                // The chart with the longest shared border by edge count is tried first; equal
                // counts go to the lower chart number.
                std::sort(shared.begin(), shared.end(), [](const auto& a, const auto& b) {
                    return a.first != b.first ? a.first > b.first : a.second < b.second;
                });
                for (const auto& [edges, c] : shared)
                {
                    std::vector<std::uint32_t>& target = charts[std::size_t(c)];
                    // Taken over the target's faces alone, so the small chart must fit the
                    // direction that already exists and cannot shift it in its own favour.
                    V3 mean{};
                    for (std::uint32_t f : target)
                        mean = mean + t.normal[f] * t.area[f];
                    const double len = length(mean);
                    if (!(len > 0.0))
                        continue;
                    mean = mean * (1.0 / len);
                    bool fits = true;
                    for (std::uint32_t f : charts[s])
                        fits = fits && dot(t.normal[f], mean) >= cosMerge;
                    if (!fits || (maxArea > 0.0 && areaOf(target) + areaOf(charts[s]) > maxArea))
                        continue;
                    std::vector<std::uint32_t> merged = target;
                    merged.insert(merged.end(), charts[s].begin(), charts[s].end());
                    // The projection serves only as a test here and its result is dropped;
                    // buildCharts projects the final face lists again.
                    if (!param.project(merged, scratch))
                        continue;
                    // Updating the owner before the list is emptied means later small charts find
                    // the merged chart and not an empty one.
                    for (std::uint32_t f : charts[s])
                        chartOf[f] = c;
                    target = std::move(merged);
                    charts[s].clear();
                    break;
                }
            }
            charts.erase(std::remove_if(charts.begin(), charts.end(), [](const auto& c) { return c.empty(); }), charts.end());
        }
    }

    // Runs the whole chart stage for one mesh: weld, measure faces, find neighbours, grow, merge,
    // then project, splitting whatever does not lie flat. Each step reads what the previous ones
    // stored. The result lists the charts along with each face's chart and its place in that
    // chart.
    MeshCharts buildCharts(const Atlas::Source& mesh, const ChartOptions& options, bool rotateToAxis)
    {
        MeshTopology t;
        t.src = &mesh;
        t.faceCount = std::uint32_t(mesh.indices.size() / 3);
        const std::size_t vertexCount = mesh.positions.size() / 3;
        t.position.resize(vertexCount);
        for (std::size_t i = 0; i < vertexCount; ++i)
            t.position[i] = {mesh.positions[3 * i], mesh.positions[3 * i + 1], mesh.positions[3 * i + 2]};
        // A negative or non-finite epsilon acts as 0, which welds exact duplicates only.
        const double eps = std::isfinite(mesh.epsilon) ? std::max(0.0, double(mesh.epsilon)) : 0.0;
        weldVertices(t, eps);
        computeFaces(t);
        computeAdjacency(t, options);

        MeshCharts result;
        // Faces that no chart takes, the degenerate ones, keep -1, and Atlas::generate tells them
        // apart by that sign.
        result.faceChart.assign(t.faceCount, kNone);
        result.facePlace.assign(t.faceCount, 0);

        Parameteriser param(t);
        std::vector<std::vector<std::uint32_t>> pending = growCharts(t, options);
        mergeSmallCharts(t, options, param, pending);
        std::reverse(pending.begin(), pending.end()); // worked as a stack, first chart first
        while (!pending.empty())
        {
            std::vector<std::uint32_t> faces = std::move(pending.back());
            pending.pop_back();
            ChartData chart;
            // The projection comes first in the condition, so chart is filled in either case. A
            // single face cannot be split further and is accepted even if rounding makes its test
            // fail.
            if (param.project(faces, chart) || faces.size() == 1)
            {
                finishChart(chart, rotateToAxis);
                const std::int32_t id = std::int32_t(result.charts.size());
                for (std::size_t i = 0; i < chart.faces.size(); ++i)
                {
                    // Recorded from the chart's own face order, which is the order of its corners,
                    // so corner k of a face is at 3 * facePlace + k.
                    result.faceChart[chart.faces[i]] = id;
                    result.facePlace[chart.faces[i]] = std::uint32_t(i);
                }
                result.charts.push_back(std::move(chart));
                continue;
            }
            std::vector<std::vector<std::uint32_t>> pieces = param.split(chart);
            // Pushed in reverse so that the first piece is on top and handled next. Pieces of a
            // split chart thus get numbers before the charts that follow it, and a piece that
            // still overlaps is split again.
            for (auto it = pieces.rbegin(); it != pieces.rend(); ++it)
                pending.push_back(std::move(*it));
        }
        return result;
    }
}
