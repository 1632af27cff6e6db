/*
 * Evaluates a Catmull-Rom curve at a parameter t. Both getSplinePoint and getSplineDirection ask
 * controlPoints for the four points around t and the fraction u within their segment, then blend
 * them with cubic weights or with the derivatives of those weights. The point is taken to world
 * space, while the direction stays local.
 */
#include "Components/Spline.h"

#include <algorithm>
#include <cmath>

#include "Components/Transform.h"
#include "Core/GameObject.h"

namespace GX
{
    Spline::Spline() { initManagedObject("Spline"); }

    Spline::~Spline() = default;

    Component* Spline::onClone()
    {
        auto* copy = new Spline();
        copy->points = points;
        copy->closed = closed;
        return copy;
    }

    namespace
    {
        // The segment position n x t as a float that converts to int safely:
        // a t that is not finite counts as 0, and beyond 2^24 floats hold no fraction.
        float segmentPosition(float t, int n)
        {
            if (!std::isfinite(t))
                t = 0.0f;
            // The clamp also catches a product that overflowed to infinity.
            return std::clamp(static_cast<float>(n) * t, -16777216.0f, 16777216.0f);
        }
    }

    void Spline::controlPoints(float t, glm::vec3 (&p)[4], float& u) const
    {
        // Callers have checked that there are at least two points; the closed case divides by n.
        const int n = static_cast<int>(points.size());
        if (closed)
        {
            const float x = segmentPosition(t, n);
            const int i = static_cast<int>(x);
            u = x - static_cast<float>(i);
            // The sign of % follows k, so n is added: with n = 4, k = -1 gives 3.
            const auto wrap = [n](int k) { return ((k % n) + n) % n; };
            p[0] = points[static_cast<std::size_t>(i < 1 ? n - 1 : wrap(i - 1))];
            p[1] = points[static_cast<std::size_t>(wrap(i))];
            p[2] = points[static_cast<std::size_t>(wrap(i + 1))];
            p[3] = points[static_cast<std::size_t>(wrap(i + 2))];
            return;
        }
        // The end points doubled: entry k of [p0, p0, p1, ..., p(n-1), p(n-1)],
        // an index outside the array taken as its nearest end.
        const auto entry = [this, n](int k) {
            const int clamped = k < 0 ? 0 : (k > n + 1 ? n + 1 : k);
            const int point = clamped == 0 ? 0 : (clamped == n + 1 ? n - 1 : clamped - 1);
            return points[static_cast<std::size_t>(point)];
        };
        // An open curve has n - 1 segments. With four points and t = 0.5, x is 1.5, so i = 1 and u
        // = 0.5: entries 1 to 4 are p0 to p3, halfway from p1 to p2. At t = 1, entry 6 is asked
        // for and clamps to the last point.
        const float x = segmentPosition(t, n - 1);
        const int i = static_cast<int>(x);
        u = x - static_cast<float>(i);
        for (int k = 0; k < 4; ++k)
            p[k] = entry(i + k);
    }

    glm::vec3 Spline::getSplinePoint(float t)
    {
        if (points.size() < 2)
            return glm::vec3(0.0f);
        glm::vec3 p[4];
        float u = 0.0f;
        controlPoints(t, p, u);
        const float u2 = u * u, u3 = u2 * u;
        // The weights add up to 2, which the factor 0.5 below brings to 1.
        const float w0 = -u3 + 2.0f * u2 - u;
        const float w1 = 3.0f * u3 - 5.0f * u2 + 2.0f;
        const float w2 = -3.0f * u3 + 4.0f * u2 + u;
        const float w3 = u3 - u2;
        const glm::vec3 local = 0.5f * (w0 * p[0] + w1 * p[1] + w2 * p[2] + w3 * p[3]);
        if (!gameObject || !gameObject->getTransform())
            return local;
        return glm::vec3(gameObject->getTransform()->getTransformMatrix() * glm::vec4(local, 1.0f));
    }

    glm::vec3 Spline::getSplineDirection(float t) const
    {
        if (points.size() < 2)
            return glm::vec3(0.0f);
        glm::vec3 p[4];
        float u = 0.0f;
        controlPoints(t, p, u);
        const float u2 = u * u;
        const float w0 = -3.0f * u2 + 4.0f * u - 1.0f;
        const float w1 = 9.0f * u2 - 10.0f * u;
        const float w2 = -9.0f * u2 + 8.0f * u + 1.0f;
        const float w3 = 3.0f * u2 - 2.0f * u;
        const glm::vec3 tangent = 0.5f * (w0 * p[0] + w1 * p[1] + w2 * p[2] + w3 * p[3]);
        const float length = glm::length(tangent);
        // Written as a negation so that a NaN length also gives the zero vector.
        if (!(length > 0.0f))
            return glm::vec3(0.0f);
        return tangent / length;
    }
}
