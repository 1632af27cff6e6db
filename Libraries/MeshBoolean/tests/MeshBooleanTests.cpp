/*
 * Builds small boxes whose volumes and face planes can be worked out by hand, runs them through
 * Solid and compares the results. Most inputs come from box() and enter through solidOf(), which
 * also expects them to be accepted; the refusal cases call fromMesh directly. The tests look at
 * volumes, tags, statuses and empty solids, and at whether a chain of cuts repeats exactly. Each
 * test builds its own solids, so they share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "meshbool/MeshBoolean.h"

namespace
{
    using meshbool::Solid;
    using meshbool::Status;
    using meshbool::TriangleMesh;

    // An axis-aligned box as 12 outward triangles; triangle t is tagged base + t.
    TriangleMesh box(double x0, double y0, double z0, double x1, double y1, double z1, std::uint64_t base = 0)
    {
        TriangleMesh m;
        // The bits of i choose the coordinates: vertex 5 is binary 101 and lies at (x1, y0, z1).
        for (int i = 0; i < 8; ++i)
        {
            m.positions.push_back((i & 1) ? x1 : x0);
            m.positions.push_back((i & 2) ? y1 : y0);
            m.positions.push_back((i & 4) ? z1 : z0);
        }
        // Faces come in the order z0, z1, y0, y1, x0, x1, two triangles each. The tag test decodes
        // tags by this order, so changing it breaks that test.
        const std::uint32_t quads[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                                           {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
        for (const auto& q : quads)
        {
            for (std::uint32_t i : {q[0], q[1], q[2], q[0], q[2], q[3]})
                m.indices.push_back(i);
            // The size grows between the two calls, so the two triangles of a quad get consecutive
            // tags.
            m.tags.push_back(base + m.tags.size());
            m.tags.push_back(base + m.tags.size());
        }
        return m;
    }

    // Measures about the origin and from the soup alone, as a check that does not go through
    // Solid::volume(). It needs a closed surface, for which the choice of origin does not matter.
    double volumeOf(const meshbool::TriangleSoup& soup)
    {
        double v = 0;
        for (std::size_t t = 0; t < soup.size(); ++t)
        {
            const double* c = &soup.corners[t * 9];
            v += (c[0] * (c[4] * c[8] - c[5] * c[7]) - c[1] * (c[3] * c[8] - c[5] * c[6]) +
                  c[2] * (c[3] * c[7] - c[4] * c[6])) / 6.0;
        }
        return v;
    }

    Solid solidOf(const TriangleMesh& mesh)
    {
        Status status;
        Solid s = Solid::fromMesh(mesh, status);
        // Only records a failure and goes on; the caller then works with an empty solid.
        EXPECT_EQ(status, Status::NoError);
        return s;
    }
}

TEST(MeshBoolean, UnionAndDifferenceGiveTheExpectedVolumes)
{
    Solid a = solidOf(box(-1, -1, -1, 1, 1, 1));
    EXPECT_DOUBLE_EQ(a.volume(), 8.0);
    // The boxes overlap for x from 0 to 1 and share four side planes, so coplanar faces are
    // covered too. The union is 3 by 2 by 2, which is 12.
    ASSERT_EQ(a.unite(solidOf(box(0, -1, -1, 2, 1, 1, 100))), Status::NoError);
    EXPECT_NEAR(a.volume(), 12.0, 1e-9);
    EXPECT_NEAR(volumeOf(a.triangles()), 12.0, 1e-9);

    Solid b = solidOf(box(-1, -1, -1, 1, 1, 1));
    // The cutter lies wholly inside, so the surfaces never meet and the result has an inner and an
    // outer sheet: 8 - 1 = 7.
    ASSERT_EQ(b.subtract(solidOf(box(-0.5, -0.5, -0.5, 0.5, 0.5, 0.5, 100))), Status::NoError);
    EXPECT_NEAR(b.volume(), 7.0, 1e-9);
}

TEST(MeshBoolean, EveryOutputTriangleKeepsATagOfItsInputAndLiesInItsPlane)
{
    Solid a = solidOf(box(-1, -1, -1, 1, 1, 1, 0));
    // The cutter reaches past the block at both ends, which makes a hole right through it.
    ASSERT_EQ(a.subtract(solidOf(box(0.25, 0.25, -2, 0.75, 0.75, 2, 100))), Status::NoError);
    const meshbool::TriangleSoup soup = a.triangles();
    ASSERT_GT(soup.size(), 12u);
    std::set<std::uint64_t> seen;
    for (std::size_t t = 0; t < soup.size(); ++t)
    {
        const std::uint64_t tag = soup.tags[t];
        // A lost tag would read 0 and pass this range test, but on a wall of the hole it would
        // fail the plane test below, because z varies there.
        ASSERT_TRUE(tag < 12 || (tag >= 100 && tag < 112)) << tag;
        seen.insert(tag);
        // Tags of the boxes name their face pair: 0,1 at z=-1 ... 10,11 at x=+1.
        const std::uint64_t face = (tag % 100) / 2;
        // Tag 108 gives 8 / 2 = 4, the x0 face, so axis 0: all three corners must have the same x.
        const int axis = face < 2 ? 2 : face < 4 ? 1 : 0;
        const double* c = &soup.corners[t * 9];
        EXPECT_DOUBLE_EQ(c[axis], c[3 + axis]);
        EXPECT_DOUBLE_EQ(c[axis], c[6 + axis]);
    }
    // The hole's walls come from the cutter's four sides.
    EXPECT_TRUE(seen.count(108) || seen.count(109));
    EXPECT_FALSE(seen.count(100) || seen.count(101));  // cutter caps lie outside
}

TEST(MeshBoolean, BadInputIsRefusedWithItsStatus)
{
    struct Case
    {
        const char* name;
        TriangleMesh mesh;
        Status expected;
    };
    std::vector<Case> cases;
    TriangleMesh open = box(0, 0, 0, 1, 1, 1);
    open.indices.resize(open.indices.size() - 3);
    // Keeps one tag per triangle, so the mesh gets past the list check and fails for its missing
    // triangle.
    open.tags.pop_back();
    cases.push_back({"open", open, Status::NotClosed});
    // The corners coincide in space but keep separate indices, so the mesh is closed and only its
    // volume, 0, gives it away.
    TriangleMesh flat = box(0, 0, 0, 1, 1, 0);
    cases.push_back({"flat", flat, Status::NotPositiveVolume});
    TriangleMesh point = box(0, 0, 0, 0, 0, 0);
    cases.push_back({"point", point, Status::NotPositiveVolume});
    TriangleMesh inverted = box(0, 0, 0, 1, 1, 1);
    // Swapping two corners turns each triangle around; the mesh stays closed and its volume
    // becomes -1.
    for (std::size_t t = 0; t < inverted.indices.size(); t += 3)
        std::swap(inverted.indices[t + 1], inverted.indices[t + 2]);
    cases.push_back({"inverted", inverted, Status::NotPositiveVolume});
    TriangleMesh nan = box(0, 0, 0, 1, 1, 1);
    nan.positions[4] = std::nan("");
    cases.push_back({"nan", nan, Status::NonFinitePosition});
    TriangleMesh outOfRange = box(0, 0, 0, 1, 1, 1);
    // A box has 8 vertices, so 7 is the last valid index.
    outOfRange.indices[5] = 8;
    cases.push_back({"index", outOfRange, Status::IndexOutOfRange});
    TriangleMesh tags = box(0, 0, 0, 1, 1, 1);
    tags.tags.pop_back();
    cases.push_back({"tags", tags, Status::InvalidTriangles});
    // Two boxes crossing each other in one mesh.
    TriangleMesh crossing = box(0, 0, 0, 2, 2, 2);
    const TriangleMesh second = box(1, 1, 1, 3, 3, 3);
    for (double p : second.positions)
        crossing.positions.push_back(p);
    // The second box's vertices follow the first 8, hence the shift. The two volumes add up to 16,
    // so the mesh passes the volume check and reaches the crossing test.
    for (std::uint32_t i : second.indices)
        crossing.indices.push_back(i + 8);
    for (std::uint64_t t : second.tags)
        crossing.tags.push_back(t);
    cases.push_back({"crossing", crossing, Status::SelfIntersecting});

    for (const Case& c : cases)
    {
        // Starts as NoError, so a case in which fromMesh set no status would fail the comparison.
        Status status = Status::NoError;
        Solid s = Solid::fromMesh(c.mesh, status);
        EXPECT_EQ(status, c.expected) << c.name;
        EXPECT_TRUE(s.isEmpty()) << c.name;
    }
    EXPECT_STREQ(meshbool::toString(Status::NotClosed), "not closed");
    EXPECT_EQ(int(Status::NotPositiveVolume), 7);
}

TEST(MeshBoolean, NonConvexSheetsGetTheFullCrossingTest)
{
    // A box with a notch cut in from the top is one sheet but not convex: it is
    // accepted after the pairwise test; the same with the notch pushed through
    // the far wall crosses itself.
    Solid block = solidOf(box(0, 0, 0, 3, 2, 1));
    // The cutter takes x from 1 to 2 and y from 1 to 2 over the full height: 6 - 1 = 5.
    ASSERT_EQ(block.subtract(solidOf(box(1, 1, -1, 2, 3, 2, 100))), Status::NoError);
    const meshbool::TriangleSoup notch = block.triangles();
    TriangleMesh mesh;
    for (std::size_t t = 0; t < notch.size(); ++t)
    {
        for (int k = 0; k < 9; ++k)
            mesh.positions.push_back(notch.corners[t * 9 + std::size_t(k)]);
        mesh.tags.push_back(t);
    }
    // Shared corners become shared vertices again.
    std::vector<std::uint32_t> remap;
    std::vector<double> unique;
    for (std::size_t v = 0; v < mesh.positions.size() / 3; ++v)
    {
        // The current count stands for "not found" and is also the index the new vertex gets.
        // Corners must match exactly, without a tolerance; otherwise the rebuilt mesh would not be
        // closed.
        std::uint32_t found = std::uint32_t(unique.size() / 3);
        for (std::size_t u = 0; u < unique.size() / 3; ++u)
            if (unique[u * 3] == mesh.positions[v * 3] && unique[u * 3 + 1] == mesh.positions[v * 3 + 1] &&
                unique[u * 3 + 2] == mesh.positions[v * 3 + 2])
                found = std::uint32_t(u);
        if (found == unique.size() / 3)
            unique.insert(unique.end(), mesh.positions.begin() + long(v * 3), mesh.positions.begin() + long(v * 3 + 3));
        mesh.indices.push_back(found);
    }
    mesh.positions = unique;
    Status status;
    Solid again = Solid::fromMesh(mesh, status);
    EXPECT_EQ(status, Status::NoError);
    EXPECT_NEAR(again.volume(), 5.0, 1e-9);

    // Fold the notch's floor (y = 1) down through the bottom face (y = 0).
    for (std::size_t v = 0; v < mesh.positions.size() / 3; ++v)
        if (mesh.positions[v * 3 + 1] == 1.0)
            mesh.positions[v * 3 + 1] = -0.5;
    // The notch is now 2.5 deep, so the signed volume is 6 - 2.5 = 3.5. It is still positive, and
    // the mesh gets as far as the crossing test.
    Solid folded = Solid::fromMesh(mesh, status);
    EXPECT_EQ(status, Status::SelfIntersecting);
}

TEST(MeshBoolean, EmptySolidsUniteToTheOtherAndSubtractNothing)
{
    Solid empty;
    EXPECT_TRUE(empty.isEmpty());
    EXPECT_EQ(empty.volume(), 0.0);
    EXPECT_EQ(empty.subtract(solidOf(box(0, 0, 0, 1, 1, 1))), Status::NoError);
    EXPECT_TRUE(empty.isEmpty());
    EXPECT_EQ(empty.unite(solidOf(box(0, 0, 0, 1, 1, 1))), Status::NoError);
    EXPECT_DOUBLE_EQ(empty.volume(), 1.0);
    // A cutter that removes everything leaves the empty solid.
    EXPECT_EQ(empty.subtract(solidOf(box(-1, -1, -1, 2, 2, 2))), Status::NoError);
    EXPECT_TRUE(empty.isEmpty());
}

TEST(MeshBoolean, ChainsStayExactAndRepeatable)
{
    auto run = [] {
        Solid s = solidOf(box(0, 0, 0, 3, 3, 3));
        for (int i = 0; i < 3; ++i)
        {
            // The cutters start at 0.1, 0.8 and 1.5 and are 0.4 wide, so they do not touch. Each
            // removes 0.4 * 0.4 * 3 = 0.48.
            const double o = 0.1 + i * 0.7;
            EXPECT_EQ(s.subtract(solidOf(box(o, o, -1, o + 0.4, o + 0.4, 4))), Status::NoError);
        }
        return s.triangles();
    };
    const meshbool::TriangleSoup a = run();
    const meshbool::TriangleSoup b = run();
    // Compares for equality without a tolerance, so the order of the triangles has to repeat as
    // well.
    EXPECT_EQ(a.corners, b.corners);
    EXPECT_EQ(a.tags, b.tags);
    EXPECT_NEAR(volumeOf(a), 27.0 - 3 * 0.16 * 3, 1e-9);

    std::vector<TriangleMesh> meshes = {box(0, 0, 0, 3, 3, 3), box(1, 1, -1, 2, 2, 4)};
    // The first mesh becomes the result as it is and the second is cut from it; the hole takes
    // more than a box's 12 triangles.
    EXPECT_GT(meshbool::referenceFold(meshes, {false, true}), 12u);
}
