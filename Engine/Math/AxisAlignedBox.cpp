/*
 * Keeps a box as a state plus two corners, and grows, transforms and tests it. A null box is the
 * neutral start for gathering bounds: the first finite box or point merged in makes it finite, and
 * merging an infinite box makes it infinite. The state is tested before the corners are used,
 * since setting a box null or infinite leaves its old corners in place. The ray test at the end is
 * a free function that works through the public getters.
 */
#include "Math/AxisAlignedBox.h"

#include <cassert>
#include <cmath>
#include <limits>

namespace GX
{
    const AxisAlignedBox AxisAlignedBox::BOX_NULL(AxisAlignedBox::Extent::EXTENT_NULL);
    const AxisAlignedBox AxisAlignedBox::BOX_INFINITE(AxisAlignedBox::Extent::EXTENT_INFINITE);

    void AxisAlignedBox::setExtents(const glm::vec3& minimum, const glm::vec3& maximum)
    {
        // Equal corners pass, so a single point is a valid finite box of zero size; mergePoint
        // relies on that.
        assert((minimum.x <= maximum.x && minimum.y <= maximum.y && minimum.z <= maximum.z) &&
               "The minimum corner of the box must be less than or equal to maximum corner");
        mExtent = Extent::EXTENT_FINITE;
        mMinimum = minimum;
        mMaximum = maximum;
    }

    glm::vec3 AxisAlignedBox::getCenter() const
    {
        // Null and infinite boxes both report the origin, so a caller must check the state to tell
        // them from a box centred there.
        if (isFinite())
            return (mMinimum + mMaximum) * 0.5f;
        return glm::vec3(0.0f);
    }

    glm::vec3 AxisAlignedBox::getHalfSize() const
    {
        switch (mExtent)
        {
        case Extent::EXTENT_FINITE: return (mMaximum - mMinimum) * 0.5f;
        case Extent::EXTENT_INFINITE: return glm::vec3(std::numeric_limits<float>::infinity());
        default: return glm::vec3(0.0f);
        }
    }

    float AxisAlignedBox::getMaxHalfExtent() const
    {
        glm::vec3 h = getHalfSize();
        return std::max(h.x, std::max(h.y, h.z));
    }

    void AxisAlignedBox::merge(const AxisAlignedBox& other)
    {
        // Nothing can be added by a null box or to an infinite one.
        if (other.isNull() || isInfinite())
            return;
        if (other.isInfinite())
        {
            mExtent = Extent::EXTENT_INFINITE;
            return;
        }
        if (isNull())
        {
            // The corners stored in a null box are defaults or leftovers, so they are replaced;
            // taking the minimum and maximum with them would wrongly enlarge the result.
            setExtents(other.mMinimum, other.mMaximum);
            return;
        }
        setExtents(glm::min(mMinimum, other.mMinimum), glm::max(mMaximum, other.mMaximum));
    }

    void AxisAlignedBox::mergePoint(const glm::vec3& point)
    {
        switch (mExtent)
        {
        case Extent::EXTENT_NULL: setExtents(point, point); return;
        case Extent::EXTENT_FINITE:
            for (int i = 0; i < 3; ++i)
            {
                if (point[i] > mMaximum[i])
                    mMaximum[i] = point[i];
                if (point[i] < mMinimum[i])
                    mMinimum[i] = point[i];
            }
            return;
        default: return;
        }
    }

    void AxisAlignedBox::transform(const glm::mat4& m)
    {
        if (!isFinite())
            return;
        glm::vec3 c = getCenter();
        glm::vec3 h = getHalfSize();
        // The centre moves as a point (w = 1), so it takes the translation; the half size below
        // must not.
        glm::vec3 nc = glm::vec3(m * glm::vec4(c, 1.0f));
        glm::vec3 nh;
        // Absolute matrix entries add up the farthest reach of the rotated box along each axis. A
        // quarter turn about Z turns half size (1, 2, 3) into (2, 1, 3). GLM indexes the column
        // first, so m[0][r] is row r of column 0.
        for (int r = 0; r < 3; ++r)
            nh[r] = std::fabs(m[0][r]) * h.x + std::fabs(m[1][r]) * h.y + std::fabs(m[2][r]) * h.z;
        setExtents(nc - nh, nc + nh);
    }

    std::array<glm::vec3, 8> AxisAlignedBox::getAllCorners() const
    {
        assert(isFinite() && "Can't get corners of a null or infinite AAB");
        const glm::vec3& a = mMinimum;
        const glm::vec3& b = mMaximum;
        return {glm::vec3(a.x, a.y, a.z), glm::vec3(a.x, b.y, a.z), glm::vec3(b.x, b.y, a.z),
                glm::vec3(b.x, a.y, a.z), glm::vec3(b.x, b.y, b.z), glm::vec3(a.x, b.y, b.z),
                glm::vec3(a.x, a.y, b.z), glm::vec3(b.x, a.y, b.z)};
    }

    bool AxisAlignedBox::intersectsSphere(const glm::vec3& center, float radius) const
    {
        if (isNull())
            return false;
        if (isInfinite())
            return true;
        // Sums the squared distance from the centre to the box; an axis on which the centre lies
        // within the box adds nothing.
        float d = 0.0f;
        for (int i = 0; i < 3; ++i)
        {
            if (center[i] < mMinimum[i])
            {
                float s = center[i] - mMinimum[i];
                d += s * s;
            }
            else if (center[i] > mMaximum[i])
            {
                float s = center[i] - mMaximum[i];
                d += s * s;
            }
        }
        // Comparing squares avoids a root, and touching counts: for a box 0..1, centre (2, 0.5,
        // 0.5) and radius 1, d is 1 and the result is true.
        return d <= radius * radius;
    }

    std::pair<bool, float> intersectRayBox(const AxisAlignedBox& box, const glm::vec3& origin,
                                           const glm::vec3& direction)
    {
        if (box.isNull())
            return {false, 0.0f};
        if (box.isInfinite())
            return {true, 0.0f};

        const glm::vec3& mn = box.getMinimum();
        const glm::vec3& mx = box.getMaximum();
        if (origin.x >= mn.x && origin.x <= mx.x && origin.y >= mn.y && origin.y <= mx.y && origin.z >= mn.z &&
            origin.z <= mx.z)
            return {true, 0.0f};

        bool hit = false;
        float lowest = 0.0f;
        for (int axis = 0; axis < 3; ++axis)
        {
            const int a1 = (axis + 1) % 3;
            const int a2 = (axis + 2) % 3;
            for (int side = 0; side < 2; ++side)
            {
                float face = side == 0 ? mn[axis] : mx[axis];
                // Only faces the ray moves toward from outside are tried, which also keeps a zero
                // direction component out of the division below.
                bool facing = side == 0 ? (origin[axis] <= face && direction[axis] > 0.0f)
                                        : (origin[axis] >= face && direction[axis] < 0.0f);
                if (!facing)
                    continue;
                float t = (face - origin[axis]) / direction[axis];
                glm::vec3 p = origin + direction * t;
                // The point on the face's plane must lie within the face on the other two axes.
                // With a box 0..1, origin (-2, 0.5, 0.5) and direction (2, 0, 0), t is 1.
                if (p[a1] >= mn[a1] && p[a1] <= mx[a1] && p[a2] >= mn[a2] && p[a2] <= mx[a2] &&
                    (!hit || t < lowest))
                {
                    hit = true;
                    lowest = t;
                }
            }
        }
        return {hit, hit ? lowest : 0.0f};
    }
}
