/*
 * Keeps a Bullet capsule in step with a radius and a height: both setters delete the old shape,
 * build a new one and then report the change through onStateChanged.
 */
#include "Components/CapsuleCollider.h"

#include <algorithm>
#include <cmath>

#include <btBulletCollisionCommon.h>

namespace GX
{
    CapsuleCollider::CapsuleCollider()
    {
        initManagedObject("CapsuleCollider");
        buildShape();
    }

    CapsuleCollider::~CapsuleCollider() = default;

    // Bullet takes the height without the round caps: radius 0.5 and height 1 make a capsule 2
    // units tall.
    void CapsuleCollider::buildShape() { shape = new btCapsuleShape(radius, height); }

    void CapsuleCollider::setRadius(float value)
    {
        if (std::isfinite(value))
            radius = std::max(0.0f, value);
        deleteShape();
        buildShape();
        onStateChanged();
    }

    void CapsuleCollider::setHeight(float value)
    {
        if (std::isfinite(value))
            height = std::max(0.0f, value);
        deleteShape();
        buildShape();
        onStateChanged();
    }

    Component* CapsuleCollider::onClone()
    {
        auto* copy = new CapsuleCollider();
        copyPlacementTo(*copy);
        copy->radius = radius;
        copy->height = height;
        // The constructor already built a shape from the default sizes.
        copy->deleteShape();
        copy->buildShape();
        return copy;
    }
}
