/*
 * Builds a Bullet sphere from the stored radius and resets the shape through the base class when
 * that radius is set.
 */
#include "Physics/SphereCollider.h"

#include <algorithm>
#include <cmath>

#include <btBulletCollisionCommon.h>

namespace GX
{
    SphereCollider::SphereCollider()
    {
        initManagedObject("SphereCollider");
        shape = SphereCollider::createShape();
    }

    SphereCollider::~SphereCollider() = default;

    btCollisionShape* SphereCollider::createShape() const { return new btSphereShape(radius); }

    void SphereCollider::setRadius(float value)
    {
        if (std::isfinite(value))
            radius = std::max(0.0f, value);
        resetShape();
    }

    Component* SphereCollider::onClone()
    {
        auto* copy = new SphereCollider();
        copyPlacementTo(*copy);
        copy->radius = radius;
        // The constructor built the copy's sphere with the default radius of 1, so it is made
        // again with the copied one.
        copy->resetShape();
        return copy;
    }
}
