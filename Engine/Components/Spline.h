#pragma once

#include <vector>

#include <glm/glm.hpp>

#include "Components/Component.h"

namespace GX
{
    // A Catmull-Rom curve (tension one half) through control points kept in
    // the object's local space; open, or closed from the last point back to
    // the first. The parameter t runs from 0 to 1 over the whole curve.
    class Spline : public Component
    {
    public:
        Spline();
        ~Spline() override;

        std::string getComponentType() const override { return "Spline"; }
        // A new spline with the same points and closed flag; it starts enabled.
        Component* onClone() override;

        // The world position at t through the object's world matrix; (0, 0, 0)
        // with fewer than two points.
        glm::vec3 getSplinePoint(float t);
        // The unit tangent at t in the object's local space; (0, 0, 0) with
        // fewer than two points or a zero tangent.
        glm::vec3 getSplineDirection(float t) const;

        std::vector<glm::vec3> points;
        bool closed = false;

    private:
        // The four control points around t and the fraction within their segment.
        void controlPoints(float t, glm::vec3 (&p)[4], float& u) const;
    };
}
