/*
 * Builds a Bullet capsule along Y from a radius and a height, and replaces it each time either one
 * is set.
 */
#include "Physics/CapsuleCollider.h"

#include <algorithm>
#include <cmath>

#include <btBulletCollisionCommon.h>

namespace GX
{
    CapsuleCollider::CapsuleCollider()
    {
        initManagedObject("CapsuleCollider");
        shape = CapsuleCollider::createShape();
    }

    CapsuleCollider::~CapsuleCollider() = default;

    // The height leaves out the caps, so the defaults 0.5 and 2 give a capsule 2 + 2 * 0.5 = 3
    // tall.
    btCollisionShape* CapsuleCollider::createShape() const { return new btCapsuleShape(radius, height); }

    void CapsuleCollider::setRadius(float value)
    {
        if (std::isfinite(value))
            radius = std::max(0.0f, value);
        resetShape();
    }

    void CapsuleCollider::setHeight(float value)
    {
        if (std::isfinite(value))
            height = std::max(0.0f, value);
        resetShape();
    }

    Component* CapsuleCollider::onClone()
    {
        auto* copy = new CapsuleCollider();
        copyPlacementTo(*copy);
        copy->radius = radius;
        copy->height = height;
        // Comes last because createShape reads the dimensions copied above.
        copy->resetShape();
        return copy;
    }
}
