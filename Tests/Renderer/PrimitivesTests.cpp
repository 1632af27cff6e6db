/*
 * Checks the vertex and index data that Primitives generates, without starting a graphics device.
 * Tests cover the number of vertices, where they lie, how they are ordered and how a point size is
 * packed into a state value. Values that are stored directly are compared exactly, while those
 * that pass through trigonometry or a length get a small tolerance. Order matters as much as
 * position, since draws and other code depend on which vertices form a line or a face.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Renderer/Primitives.h"

using GX::Primitives;

TEST(Primitives, SphereOf48SegmentsHas25RingsOf49Vertices)
{
    // 48 segments give 48 / 2 + 1 = 25 rings. Each ring has 49 vertices because the seam is stored
    // twice, once for each end of the texture.
    const auto& sphere = Primitives::getSphereMesh(48);
    EXPECT_EQ(sphere.positions.size(), 25u * 49u);
    EXPECT_EQ(sphere.normals.size(), sphere.positions.size());
    EXPECT_EQ(sphere.texCoords.size(), sphere.positions.size());
    // Matches 22 inner bands of two triangles per segment and two pole bands of one: 46 x 48 x 3 =
    // 6624.
    EXPECT_EQ(sphere.indices.size(), 6624u);
    // Ring 0 is the pole at Y = -1 with v = 0; the last ring the pole at +1.
    EXPECT_NEAR(sphere.positions.front().x, 0.0f, 1e-6f);
    EXPECT_NEAR(sphere.positions.front().y, -1.0f, 1e-6f);
    EXPECT_NEAR(sphere.positions.front().z, 0.0f, 1e-6f);
    EXPECT_EQ(sphere.texCoords.front(), glm::vec2(0.0f, 0.0f));
    EXPECT_NEAR(sphere.positions.back().y, 1.0f, 1e-6f);
    EXPECT_EQ(sphere.texCoords.back(), glm::vec2(1.0f, 1.0f));
    // ASSERT stops at the first bad vertex instead of reporting up to 1225 of them.
    for (std::size_t i = 0; i < sphere.positions.size(); ++i)
        ASSERT_NEAR(glm::length(sphere.positions[i]), 1.0f, 1e-5f) << i;
    // An index at or past the vertex count would make a draw read outside the buffer.
    for (std::uint32_t index : sphere.indices)
        ASSERT_LT(index, sphere.positions.size());
}

TEST(Primitives, SphereEntryIsBuiltOnce)
{
    const auto* first = &Primitives::getSphereMesh(16);
    // Remembering the data address as well catches an entry that is rebuilt in place, which the
    // comparison of entry addresses would miss.
    const auto* indices = first->indices.data();
    const auto* second = &Primitives::getSphereMesh(16);
    EXPECT_EQ(first, second);
    EXPECT_EQ(indices, second->indices.data());
    // 16 segments follow the same rule: 16 / 2 + 1 rings of 16 + 1 vertices.
    EXPECT_EQ(first->positions.size(), 9u * 17u);
}

TEST(Primitives, VertexCountsOfTheShapes)
{
    struct Case
    {
        const char* shape;
        std::size_t vertices;
        std::size_t expected;
    };
    // Line shapes store two vertices per segment: a circle of 70 segments has 140 and the wire
    // sphere three times that. The cube keeps four vertices for each of its six faces, whereas the
    // wire box shares its eight corners through indices.
    const Case cases[] = {
        {"full-screen quad", Primitives::fullscreenQuadVertices().size(), 6},
        {"cube", Primitives::cubeVertices().size(), 24},
        {"cube indices", Primitives::cubeIndices().size(), 36},
        {"wire box", Primitives::wireBoxVertices().size(), 8},
        {"wire box indices", Primitives::wireBoxIndices().size(), 24},
        {"circle", Primitives::circleVertices().size(), 140},
        {"wire sphere", Primitives::wireSphereVertices().size(), 420},
        {"capsule", Primitives::wireCapsuleVertices(2.0f, 0.5f).size(), 568},
        {"cone", Primitives::wireConeVertices(3.0f, 1.0f).size(), 148},
        {"arrow ring", Primitives::arrowRingVertices(1.0f, 1.0f).size(), 112},
        {"camera frustum", Primitives::cameraFrustumVertices(60.0f, 0.1f, 100.0f, 1.5f).size(), 24},
        {"grid", Primitives::gridVertices(1.0f, glm::vec3(0.0f)).size(), 256},
        {"billboard", Primitives::billboardVertices().size(), 6},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.vertices, c.expected) << c.shape;
}

TEST(Primitives, CircleLiesOnTheUnitCircleInXZ)
{
    for (const auto& v : Primitives::circleVertices())
    {
        ASSERT_EQ(v.y, 0.0f);
        // X and Z come from sine and cosine and need a tolerance; Y and the texture coordinates
        // are plain zeros.
        ASSERT_NEAR(v.x * v.x + v.z * v.z, 1.0f, 1e-5f);
        ASSERT_EQ(v.u, 0.0f);
        ASSERT_EQ(v.v, 0.0f);
    }
}

TEST(Primitives, ShortCapsuleJoinsItsHemispheresAtTheCentre)
{
    // Height below twice the radius: no straight part, so both cap circles lie at Z = 0.
    const auto vertices = Primitives::wireCapsuleVertices(0.5f, 1.0f);
    // With height 0.5 and radius 1, half the height less the radius is -0.75. It has to be held at
    // 0, or the two caps would cross over.
    for (std::size_t i = 0; i < 140; ++i)
        ASSERT_EQ(vertices[i].z, 0.0f) << i;
    float maxZ = 0.0f;
    for (const auto& v : vertices)
        maxZ = std::max(maxZ, v.z);
    // Half a step is pi/70, and its cosine is about 0.999, so the highest point falls 0.001 short
    // of the radius, within the tolerance.
    EXPECT_NEAR(maxZ, 1.0f, 2e-3f);  // the arc steps of pi/35 miss pi/2 by half a step

    // A negative radius draws everything at radius 0.
    for (const auto& v : Primitives::wireCapsuleVertices(2.0f, -1.0f))
    {
        // At radius 0 only the Z axis remains, so X and Y are exactly zero.
        ASSERT_EQ(v.x, 0.0f);
        ASSERT_EQ(v.y, 0.0f);
    }
}

TEST(Primitives, ConeCircleAtMinusDistanceAndLinesFromTheApex)
{
    const auto vertices = Primitives::wireConeVertices(4.0f, 2.0f);
    // The first 140 vertices are the base circle, placed at minus the distance along Z.
    for (std::size_t i = 0; i < 140; ++i)
        ASSERT_EQ(vertices[i].z, -4.0f);
    // The rest are line pairs: the even vertex is at the apex and the odd one on the circle, at
    // distance 2 from the axis.
    for (std::size_t i = 140; i < vertices.size(); i += 2)
    {
        EXPECT_EQ(vertices[i].x, 0.0f);
        EXPECT_EQ(vertices[i].z, 0.0f);
        EXPECT_NEAR(std::hypot(vertices[i + 1].x, vertices[i + 1].y), 2.0f, 1e-5f);
    }
}

TEST(Primitives, GridFollowsTheCameraCell)
{
    // Cells are 2 wide: 10.9 / 2 = 5.45 becomes 5 and -4.5 / 2 = -2.25 becomes -2, where rounding
    // down would give -3. The camera's height of 5 is ignored.
    const auto vertices = Primitives::gridVertices(2.0f, glm::vec3(10.9f, 5.0f, -4.5f));
    // H = 64; i0 = 5, j0 = -2 (truncated toward zero).
    EXPECT_EQ(vertices[0].x, 5 * 2.0f - 64.0f);
    EXPECT_EQ(vertices[0].z, -2 * 2.0f - 64.0f);
    // The first line runs along Z from -68 to 58, spanning 63 cells.
    EXPECT_EQ(vertices[1].z, -2 * 2.0f - 64.0f + 63 * 2.0f);
    // The first set of 64 lines fills vertices 0 to 127, so the second begins at 128, from the
    // same corner (-54, -68).
    EXPECT_EQ(vertices[128].z, -2 * 2.0f - 64.0f);
    EXPECT_EQ(vertices[128].x, 5 * 2.0f - 64.0f);
    for (const auto& v : vertices)
        ASSERT_EQ(v.y, 0.0f);
}

TEST(Primitives, CubeAndWireBoxLayout)
{
    const auto cube = Primitives::cubeVertices();
    // Face Z = +1 first, face X = -1 last.
    for (int k = 0; k < 4; ++k)
    {
        // Faces are blocks of four vertices, so the first covers 0 to 3 and the last 20 to 23.
        EXPECT_EQ(cube[std::size_t(k)].z, 1.0f);
        EXPECT_EQ(cube[std::size_t(20 + k)].x, -1.0f);
    }
    const auto indices = Primitives::cubeIndices();
    // The two triangles of a face share the diagonal between vertices 1 and 2.
    EXPECT_EQ(std::vector<std::uint16_t>(indices.begin(), indices.begin() + 6),
              (std::vector<std::uint16_t>{0, 2, 1, 1, 2, 3}));
    const auto box = Primitives::wireBoxVertices();
    EXPECT_EQ(box[0].x, -1.0f);
    EXPECT_EQ(box[0].y, 1.0f);
    EXPECT_EQ(box[0].z, 1.0f);
    // Corner 7 is diagonally opposite corner 0, with all three signs reversed.
    EXPECT_EQ(box[7].x, 1.0f);
    EXPECT_EQ(box[7].y, -1.0f);
    EXPECT_EQ(box[7].z, -1.0f);
}

TEST(Primitives, PointSizeKeepsItsLowFourBits)
{
    // The base already holds size 9, so the old size must be cleared first; merely combining 9 and
    // 4 would give 13.
    const std::uint64_t base = GFX_STATE_WRITE_RGB | GFX_STATE_POINT_SIZE(9);
    const std::uint64_t state = Primitives::pointState(base, 20.0f);
    EXPECT_EQ((state & GFX_STATE_POINT_SIZE_MASK) >> GFX_STATE_POINT_SIZE_SHIFT, 4u);
    // Every bit outside the size field must come through unchanged.
    EXPECT_EQ(state & ~GFX_STATE_POINT_SIZE_MASK, std::uint64_t(GFX_STATE_WRITE_RGB));
}

TEST(Primitives, BillboardTextureRunsToMinusOne)
{
    const auto v = Primitives::billboardVertices();
    EXPECT_EQ(v[0].u, 0.0f);
    // U falls from 0 to -1, so under repeat addressing the image appears mirrored from left to
    // right.
    EXPECT_EQ(v[2].u, -1.0f);
    EXPECT_EQ(v[4].v, 1.0f);
}
