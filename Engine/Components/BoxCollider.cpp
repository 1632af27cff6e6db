/*
 * Keeps a Bullet box shape matched to its size by replacing the shape whenever the size is set.
 */
#include "Components/BoxCollider.h"

#include <algorithm>
#include <cmath>

#include <btBulletCollisionCommon.h>

#include "Physics/PhysicsConversions.h"

namespace GX
{
    BoxCollider::BoxCollider()
    {
        initManagedObject("BoxCollider");
        buildShape();
    }

    BoxCollider::~BoxCollider() = default;

    void BoxCollider::buildShape() { shape = new btBoxShape(toBullet(size)); }

    void BoxCollider::setSize(glm::vec3 value)
    {
        // A non-finite axis keeps its old value: (2, NaN, -1) over (1, 1, 1) gives (2, 1, 0).
        for (int i = 0; i < 3; ++i)
            if (std::isfinite(value[i]))
                size[i] = std::max(0.0f, value[i]);
        // Must come first, since buildShape overwrites the pointer.
        deleteShape();
        buildShape();
        onStateChanged();
    }

    Component* BoxCollider::onClone()
    {
        auto* copy = new BoxCollider();
        copyPlacementTo(*copy);
        // The setter replaces the default-size shape built by the constructor.
        copy->setSize(size);
        return copy;
    }
}
