// Open border edges of a sub-mesh and their bounding-volume hierarchy texture.
#include "AssetProjectSupport.h"

#include "Assets/Mesh.h"

#include <limits>

using GX::MeshVertex;
using GX::SubMesh;

namespace
{
    MeshVertex at(float x, float y, float z = 0)
    {
        MeshVertex v;
        v.position = {x, y, z};
        return v;
    }

    // Triangle strips of the given lengths, far apart: a strip of n triangles
    // has n + 2 border edges.
    void addStrip(SubMesh& s, int triangles, float offset)
    {
        // Indices are relative to the vertices already present, so several strips can share one
        // sub-mesh.
        const auto base = static_cast<std::uint32_t>(s.vertices.size());
        for (int j = 0; j < triangles + 2; ++j)
            s.vertices.push_back(at(offset + static_cast<float>(j), static_cast<float>(j % 2)));
        // Neighbouring triangles share the edge from k + 1 to k + 2 and both run along it in the
        // same direction, so it must be matched regardless of direction. Two triangles have 6
        // sides, 2 of them shared, which leaves 4 border edges.
        for (std::uint32_t k = 0; k < static_cast<std::uint32_t>(triangles); ++k)
            s.indices.insert(s.indices.end(), {base + k, base + k + 1, base + k + 2});
    }

    void addCube(SubMesh& s)
    {
        // The bits of the index are the coordinates: vertex 5, binary 101, is at (1, 0, 1).
        for (int i = 0; i < 8; ++i)
            s.vertices.push_back(at(float(i & 1), float((i >> 1) & 1), float((i >> 2) & 1)));
        const std::uint32_t faces[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1},
                                           {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
        // The two triangles of a face share its diagonal and each cube edge belongs to two faces,
        // so no border edge is left.
        for (const auto& f : faces)
            s.indices.insert(s.indices.end(), {f[0], f[1], f[2], f[0], f[2], f[3]});
    }
}

TEST(DecalBoundary, OneTriangleGivesFiveNodesInOneRow)
{
    SubMesh s;
    addStrip(s, 1, 0);
    const auto& points = s.computeBoundaryEdges();
    // Edges are stored as pairs of points, so three edges give six.
    ASSERT_EQ(points.size(), 6u);
    for (const auto& p : points)
        EXPECT_EQ(p.w, 1.0f);

    const std::vector<glm::vec4> nodes = SubMesh::buildBoundaryHierarchy(points);
    // A binary tree over 3 leaves has 5 nodes, and a node takes four vectors.
    ASSERT_EQ(nodes.size(), 20u);
    EXPECT_EQ(nodes[0], glm::vec4(0, 0, 0, 5)) << "root: minimum and the skip index";
    // The second vector holds the maximum of the box. Its w is 0 for an inner node and 1 for a
    // leaf.
    EXPECT_EQ(nodes[1], glm::vec4(2, 1, 0, 0));
    EXPECT_EQ(nodes[5].w, 1.0f) << "the first child is a leaf";
    // The skip index of node 1 is the node after it, since a leaf has no subtree to pass over.
    EXPECT_EQ(nodes[4].w, 2.0f);

    const gfx::TextureHandle texture = s.getDecalBoundaryTexture();
    ASSERT_TRUE(gfx::isValid(texture));
    EXPECT_EQ(s.boundaryNodeCount, 5u);
    EXPECT_EQ(s.boundaryTextureHeight, 1u);
    EXPECT_EQ(s.getDecalBoundaryTexture().idx, texture.idx) << "built once";

    s.commit();
    // Committing the mesh drops both the computed edges and the texture built from them, so the
    // next request starts over.
    EXPECT_FALSE(s.boundaryReady);
    EXPECT_FALSE(gfx::isValid(s.boundaryTexture));
    EXPECT_EQ(s.boundaryNodeCount, 0u);
    gfx::frame();
}

TEST(DecalBoundary, HierarchyNodesCoverTheirEdgesAndSkipTheirSubtrees)
{
    SubMesh s;
    // The strips have 1, 2, 3, 1, 2, 3 and 1 triangles, which makes 27 border edges and 53 nodes.
    for (int i = 0; i < 7; ++i)
        addStrip(s, 1 + i % 3, static_cast<float>(i * 10));
    const auto& points = s.computeBoundaryEdges();
    const std::size_t edges = points.size() / 2;
    const std::vector<glm::vec4> nodes = SubMesh::buildBoundaryHierarchy(points);
    ASSERT_EQ(nodes.size(), 4 * (2 * edges - 1));

    // Walk it as a reader does: leaves found once each, every child inside its parent.
    std::size_t leaves = 0;
    // Visits node n inside the box of its parent and returns the index just after its subtree. The
    // first child directly follows its parent and the second starts where the first one's subtree
    // ends, so the value returned must equal the stored skip index.
    std::function<std::size_t(std::size_t, glm::vec3, glm::vec3)> walk = [&](std::size_t n, glm::vec3 lo, glm::vec3 hi) {
        const glm::vec4 a = nodes[4 * n], b = nodes[4 * n + 1];
        EXPECT_TRUE(glm::all(glm::greaterThanEqual(glm::vec3(a), lo)) && glm::all(glm::lessThanEqual(glm::vec3(b), hi)));
        if (b.w == 1.0f)
        {
            ++leaves;
            EXPECT_EQ(a.w, static_cast<float>(n + 1));
            return n + 1;
        }
        std::size_t next = walk(n + 1, glm::vec3(a), glm::vec3(b));
        next = walk(next, glm::vec3(a), glm::vec3(b));
        EXPECT_EQ(a.w, static_cast<float>(next));
        return next;
    };
    const float big = std::numeric_limits<float>::max();
    // The root is given the whole float range as its parent box. Ending at the node count shows
    // that no node is left over.
    EXPECT_EQ(walk(0, glm::vec3(-big), glm::vec3(big)), 2 * edges - 1);
    EXPECT_EQ(leaves, edges);
}

TEST(DecalBoundary, ClosedWeldedAndDegenerateSurfaces)
{
    SubMesh cube;
    addCube(cube);
    EXPECT_TRUE(cube.computeBoundaryEdges().empty());
    EXPECT_FALSE(gfx::isValid(cube.getDecalBoundaryTexture()));

    // Two triangles sharing an edge only through equal positions.
    SubMesh welded;
    // Vertices 1 and 3 coincide, and so do 2 and 5. Compared by index there would be 6 border
    // edges; compared by position the shared one drops out and 4 remain, as 8 points.
    welded.vertices = {at(0, 0), at(1, 0), at(0, 1), at(1, 0), at(1, 1), at(0, 1)};
    welded.indices = {0, 1, 2, 3, 4, 5};
    EXPECT_EQ(welded.computeBoundaryEdges().size(), 8u);

    SubMesh degenerate;
    // Two corners of the second triangle are the same point, so it adds no edges and only the
    // first triangle's three count.
    degenerate.vertices = {at(0, 0), at(1, 0), at(0, 1), at(5, 5), at(5, 5), at(6, 6)};
    degenerate.indices = {0, 1, 2, 3, 4, 5};
    EXPECT_EQ(degenerate.computeBoundaryEdges().size(), 6u);
}

TEST(DecalBoundary, RefusedSubMeshesHaveNoEdges)
{
    struct Case
    {
        const char* what;
        std::function<void(SubMesh&)> spoil;
    };
    // Each entry spoils a valid single triangle in one way. That triangle has vertices 0 to 2, so
    // index 3 is the first one out of range.
    const Case cases[] = {
        {"bones", [](SubMesh& s) { s.bones.push_back(new GX::BoneInfo()); }},
        {"too many vertices", [](SubMesh& s) { s.vertices.resize(SubMesh::maxBoundaryVertices + 1, at(9, 9)); }},
        {"too many indices", [](SubMesh& s) { s.indices.resize(SubMesh::maxBoundaryIndices + 3, 0); }},
        {"no indices", [](SubMesh& s) { s.indices.clear(); }},
        {"not triangles", [](SubMesh& s) { s.indices.push_back(0); }},
        {"not finite", [](SubMesh& s) { s.vertices[1].position.y = std::numeric_limits<float>::infinity(); }},
        {"not a number", [](SubMesh& s) { s.vertices[2].position.z = std::numeric_limits<float>::quiet_NaN(); }},
        {"index out of range", [](SubMesh& s) { s.indices[1] = 3; }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        SubMesh s;
        addStrip(s, 1, 0);
        c.spoil(s);
        EXPECT_TRUE(s.computeBoundaryEdges().empty());
        // A refusal counts as a finished result, just like a list of edges.
        EXPECT_TRUE(s.boundaryReady);
        EXPECT_FALSE(gfx::isValid(s.getDecalBoundaryTexture()));
    }
}

TEST(DecalBoundary, AtMost32768BorderEdgesGiveATexture)
{
    SubMesh limit;
    // 8192 strips with 4 border edges each reach the limit exactly. They stand 10 apart and are 3
    // long, so no positions coincide between strips.
    for (int i = 0; i < 8192; ++i)
        addStrip(limit, 2, static_cast<float>(i * 10));
    ASSERT_EQ(limit.computeBoundaryEdges().size(), 2 * 32768u);
    ASSERT_TRUE(gfx::isValid(limit.getDecalBoundaryTexture()));
    EXPECT_EQ(limit.boundaryNodeCount, 65535u);
    // 65535 nodes of four texels are 262140 texels, which need 1024 rows at 256 a row.
    EXPECT_EQ(limit.boundaryTextureHeight, 1024u);

    SubMesh over;
    for (int i = 0; i < 8191; ++i)
        addStrip(over, 2, static_cast<float>(i * 10));
    // 8191 * 4 + 5 is 32769, one edge too many. The result is then empty, not cut down to the
    // limit.
    addStrip(over, 3, -100.0f);
    EXPECT_TRUE(over.computeBoundaryEdges().empty());
    EXPECT_FALSE(gfx::isValid(over.getDecalBoundaryTexture()));
    gfx::frame();
}
