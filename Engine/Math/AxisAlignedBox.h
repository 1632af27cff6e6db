#pragma once

#include <array>
#include <utility>

#include <glm/glm.hpp>

namespace GX
{
    // Axis-aligned bounding box: null (contains nothing), finite, or infinite
    // (contains everything). Corners are meaningful only for a finite box.
    class AxisAlignedBox
    {
    public:
        enum class Extent : int
        {
            EXTENT_NULL = 0,
            EXTENT_FINITE = 1,
            EXTENT_INFINITE = 2
        };

        static const AxisAlignedBox BOX_NULL;
        static const AxisAlignedBox BOX_INFINITE;

        AxisAlignedBox() = default;
        explicit AxisAlignedBox(Extent extent) : mExtent(extent) {}
        AxisAlignedBox(const glm::vec3& minimum, const glm::vec3& maximum) { setExtents(minimum, maximum); }
        // A copy takes the corners only of a finite box (a copied box was checked when made).
        AxisAlignedBox(const AxisAlignedBox& other) : mExtent(other.mExtent)
        {
            if (other.isFinite())
            {
                mMinimum = other.mMinimum;
                mMaximum = other.mMaximum;
            }
        }
        AxisAlignedBox& operator=(const AxisAlignedBox& other)
        {
            mExtent = other.mExtent;
            if (other.isFinite())
            {
                mMinimum = other.mMinimum;
                mMaximum = other.mMaximum;
            }
            return *this;
        }

        const glm::vec3& getMinimum() const { return mMinimum; }
        const glm::vec3& getMaximum() const { return mMaximum; }
        Extent getExtent() const { return mExtent; }

        bool isNull() const { return mExtent == Extent::EXTENT_NULL; }
        bool isFinite() const { return mExtent == Extent::EXTENT_FINITE; }
        bool isInfinite() const { return mExtent == Extent::EXTENT_INFINITE; }
        void setNull() { mExtent = Extent::EXTENT_NULL; }
        void setInfinite() { mExtent = Extent::EXTENT_INFINITE; }

        // Makes the box finite. The corners must be ordered per axis; unordered
        // or NaN corners are stored as given in release builds.
        void setExtents(const glm::vec3& minimum, const glm::vec3& maximum);

        glm::vec3 getCenter() const;
        glm::vec3 getHalfSize() const;
        float getMaxHalfExtent() const;

        void merge(const AxisAlignedBox& other);
        void mergePoint(const glm::vec3& point);
        // Replaces a finite box by a box that contains it transformed by `matrix`.
        void transform(const glm::mat4& matrix);

        // Corners 0..3 lie at minimum z, 4..7 at maximum z; 4 is opposite 0.
        std::array<glm::vec3, 8> getAllCorners() const;

        bool intersectsSphere(const glm::vec3& center, float radius) const;

    private:
        glm::vec3 mMinimum = glm::vec3(0.0f);
        glm::vec3 mMaximum = glm::vec3(1.0f);
        Extent mExtent = Extent::EXTENT_NULL;
    };

    // Ray against box: whether it hits and the distance in units of the
    // direction's length; an origin inside the box hits at 0.
    std::pair<bool, float> intersectRayBox(const AxisAlignedBox& box, const glm::vec3& origin,
                                           const glm::vec3& direction);
}
