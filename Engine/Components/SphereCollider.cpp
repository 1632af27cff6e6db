/*
 * Keeps a Bullet sphere in step with a radius, deleting and rebuilding the shape whenever the
 * radius is set.
 */
#include "Components/SphereCollider.h"

#include <algorithm>
#include <cmath>

#include <btBulletCollisionCommon.h>

namespace GX
{
    SphereCollider::SphereCollider()
    {
        initManagedObject("SphereCollider");
        buildShape();
    }

    SphereCollider::~SphereCollider() = default;

    void SphereCollider::buildShape() { shape = new btSphereShape(radius); }

    void SphereCollider::setRadius(float value)
    {
        if (std::isfinite(value))
            radius = std::max(0.0f, value);
        deleteShape();
        buildShape();
        onStateChanged();
    }

    Component* SphereCollider::onClone()
    {
        auto* copy = new SphereCollider();
        copyPlacementTo(*copy);
        // Going through setRadius also replaces the shape that the constructor built from the
        // default radius.
        copy->setRadius(radius);
        return copy;
    }
}
