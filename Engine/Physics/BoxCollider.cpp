/*
 * Turns three half extents into a Bullet box and swaps in a new one whenever the size is set.
 */
#include "Physics/BoxCollider.h"

#include <algorithm>
#include <cmath>

#include <btBulletCollisionCommon.h>

#include "Physics/PhysicsConversions.h"

namespace GX
{
    BoxCollider::BoxCollider()
    {
        initManagedObject("BoxCollider");
        shape = BoxCollider::createShape();
    }

    BoxCollider::~BoxCollider() = default;

    btCollisionShape* BoxCollider::createShape() const { return new btBoxShape(toBullet(size)); }

    void BoxCollider::setSize(glm::vec3 value)
    {
        // Each part is judged alone: (2, NaN, -1) set over (1, 1, 1) gives (2, 1, 0).
        for (int i = 0; i < 3; ++i)
            if (std::isfinite(value[i]))
                size[i] = std::max(0.0f, value[i]);
        resetShape();
    }

    Component* BoxCollider::onClone()
    {
        auto* copy = new BoxCollider();
        copyPlacementTo(*copy);
        copy->size = size;
        // Must follow the size copy, as the constructor built a default box.
        copy->resetShape();
        return copy;
    }
}
