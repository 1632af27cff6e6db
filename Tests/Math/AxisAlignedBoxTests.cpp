/*
 * Pins down the box arithmetic that callers rely on, with special attention to the null and
 * infinite boxes, which behave as states of their own and not as extreme coordinates. Each test
 * builds its own boxes, so the tests share no changing state and can run in any order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include <glm/gtc/matrix_transform.hpp>

#include "Math/AxisAlignedBox.h"

using GX::AxisAlignedBox;

namespace
{
    const float inf = std::numeric_limits<float>::infinity();
    AxisAlignedBox unitBox() { return AxisAlignedBox(glm::vec3(-1.0f), glm::vec3(1.0f)); }
}

TEST(AxisAlignedBox, Merges)
{
    AxisAlignedBox finite(glm::vec3(0.0f), glm::vec3(1.0f));
    AxisAlignedBox a = finite;
    // A null box adds nothing to a merge.
    a.merge(AxisAlignedBox::BOX_NULL);
    EXPECT_TRUE(a.isFinite());
    EXPECT_EQ(a.getMaximum(), glm::vec3(1.0f));

    // A default box is null, so the first merge takes over the other box's extent exactly, without
    // drawing in the origin.
    AxisAlignedBox n;
    n.merge(AxisAlignedBox(glm::vec3(2, 3, 4), glm::vec3(5, 6, 7)));
    EXPECT_TRUE(n.isFinite());
    EXPECT_EQ(n.getMinimum(), glm::vec3(2, 3, 4));
    EXPECT_EQ(n.getMaximum(), glm::vec3(5, 6, 7));

    // Each axis is merged by itself: the minimum of (2, 3, 4) and (-1, 4, 4) is (-1, 3, 4), the
    // maximum of (5, 6, 7) and (3, 8, 5) is (5, 8, 7).
    n.merge(AxisAlignedBox(glm::vec3(-1, 4, 4), glm::vec3(3, 8, 5)));
    EXPECT_EQ(n.getMinimum(), glm::vec3(-1, 3, 4));
    EXPECT_EQ(n.getMaximum(), glm::vec3(5, 8, 7));

    // Infinite absorbs the other box, whichever side it is on.
    AxisAlignedBox i = AxisAlignedBox::BOX_INFINITE;
    i.merge(finite);
    EXPECT_TRUE(i.isInfinite());
    a.merge(AxisAlignedBox::BOX_INFINITE);
    EXPECT_TRUE(a.isInfinite());
}

TEST(AxisAlignedBox, PointsSizesAndCorners)
{
    AxisAlignedBox b;
    // The first point becomes both minimum and maximum: the box has no size but is finite, not
    // null.
    b.mergePoint(glm::vec3(1, 2, 3));
    EXPECT_TRUE(b.isFinite());
    EXPECT_EQ(b.getHalfSize(), glm::vec3(0.0f));
    EXPECT_EQ(b.getCenter(), glm::vec3(1, 2, 3));
    b.mergePoint(glm::vec3(-1, 4, 3));
    EXPECT_EQ(b.getMinimum(), glm::vec3(-1, 2, 3));
    EXPECT_EQ(b.getMaximum(), glm::vec3(1, 4, 3));

    // The half sizes are 1, 3 and 2, and the largest counts.
    EXPECT_FLOAT_EQ(AxisAlignedBox(glm::vec3(0.0f), glm::vec3(2, 6, 4)).getMaxHalfExtent(), 3.0f);
    EXPECT_EQ(AxisAlignedBox::BOX_NULL.getMaxHalfExtent(), 0.0f);
    EXPECT_EQ(AxisAlignedBox::BOX_INFINITE.getMaxHalfExtent(), inf);
    EXPECT_EQ(AxisAlignedBox::BOX_INFINITE.getCenter(), glm::vec3(0.0f));

    // The order is part of the contract: 0 to 3 go round the face at minimum z, 4 to 7 round the
    // face at maximum z, starting from the maximum corner.
    auto c = AxisAlignedBox(glm::vec3(0.0f), glm::vec3(1, 2, 3)).getAllCorners();
    EXPECT_EQ(c[0], glm::vec3(0, 0, 0));
    EXPECT_EQ(c[1], glm::vec3(0, 2, 0));
    EXPECT_EQ(c[2], glm::vec3(1, 2, 0));
    EXPECT_EQ(c[3], glm::vec3(1, 0, 0));
    EXPECT_EQ(c[4], glm::vec3(1, 2, 3));
    EXPECT_EQ(c[5], glm::vec3(0, 2, 3));
    EXPECT_EQ(c[6], glm::vec3(0, 0, 3));
    EXPECT_EQ(c[7], glm::vec3(1, 0, 3));

    // Copying a null box copies only the extent.
    AxisAlignedBox target(glm::vec3(5.0f), glm::vec3(6.0f));
    target = AxisAlignedBox::BOX_NULL;
    EXPECT_TRUE(target.isNull());
    EXPECT_EQ(target.getMinimum(), glm::vec3(5.0f));
}

TEST(AxisAlignedBox, TransformGrowsToContainTheRotatedBox)
{
    AxisAlignedBox b = unitBox();
    // Turned by 45 degrees, the half size along x and y is cos 45 + sin 45, about 1.414; z lies
    // along the axis and keeps 1.
    b.transform(glm::rotate(glm::mat4(1.0f), glm::radians(45.0f), glm::vec3(0, 0, 1)));
    glm::vec3 h = b.getHalfSize();
    EXPECT_NEAR(h.x, std::sqrt(2.0f), 1e-5f);
    EXPECT_NEAR(h.y, std::sqrt(2.0f), 1e-5f);
    EXPECT_NEAR(h.z, 1.0f, 1e-5f);

    AxisAlignedBox moved = unitBox();
    moved.transform(glm::translate(glm::mat4(1.0f), glm::vec3(3, 0, 0)));
    EXPECT_EQ(moved.getCenter(), glm::vec3(3, 0, 0));

    // Even a scaling matrix must not turn a null box into a real one.
    AxisAlignedBox n;
    n.transform(glm::mat4(2.0f));
    EXPECT_TRUE(n.isNull());
}

TEST(AxisAlignedBox, SphereTest)
{
    AxisAlignedBox b = unitBox();
    EXPECT_TRUE(b.intersectsSphere(glm::vec3(0.0f), 0.1f));
    // Touching counts: the nearest box point (1, 0, 0) is exactly one radius away. In the next
    // check it is (1, 1, 0), at about 1.414, so the sphere misses.
    EXPECT_TRUE(b.intersectsSphere(glm::vec3(2, 0, 0), 1.0f));
    EXPECT_FALSE(b.intersectsSphere(glm::vec3(2, 2, 0), 1.0f));
    EXPECT_FALSE(AxisAlignedBox::BOX_NULL.intersectsSphere(glm::vec3(0.0f), 100.0f));
    EXPECT_TRUE(AxisAlignedBox::BOX_INFINITE.intersectsSphere(glm::vec3(1e9f), 0.0f));
}

TEST(AxisAlignedBox, RayAgainstBox)
{
    struct Case
    {
        glm::vec3 origin, direction;
        bool hit;
        // Measured in lengths of the direction, which is not normalized: from z = -5 to the face
        // at z = -1, direction (0, 0, 2) gives 2. It is 0 for a start inside and also for a miss,
        // so only hit tells the two apart.
        float distance;
    };
    const Case cases[] = {
        {{0, 0, -5}, {0, 0, 1}, true, 4.0f},
        {{0, 0, -5}, {0, 0, 2}, true, 2.0f},
        {{0, 0, 0}, {0, 0, 1}, true, 0.0f},
        {{0, 0, -5}, {0, 0, -1}, false, 0.0f},
        {{1, 1, -5}, {0, 0, 1}, true, 4.0f},  // grazes an edge
        {{5, 0, 0}, {-1, 0, 0}, true, 4.0f},
        {{0, 5, 0}, {0, -1, 0}, true, 4.0f},
        {{0, 0, 1}, {0, 0, 1}, true, 0.0f},   // on the surface
        {{3, 3, -5}, {0, 0, 1}, false, 0.0f}, // misses beside the box
    };
    for (const Case& c : cases)
    {
        auto [hit, t] = GX::intersectRayBox(unitBox(), c.origin, c.direction);
        EXPECT_EQ(hit, c.hit) << c.origin.x << "," << c.origin.y << "," << c.origin.z;
        EXPECT_FLOAT_EQ(t, c.distance);
    }
    // A null box is never hit, while an infinite one contains any origin and is hit at distance 0.
    EXPECT_EQ(GX::intersectRayBox(AxisAlignedBox::BOX_NULL, glm::vec3(0.0f), glm::vec3(1, 0, 0)),
              std::make_pair(false, 0.0f));
    EXPECT_EQ(GX::intersectRayBox(AxisAlignedBox::BOX_INFINITE, glm::vec3(9.0f), glm::vec3(1, 0, 0)),
              std::make_pair(true, 0.0f));
}
