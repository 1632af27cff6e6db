/*
 * Keeps one Bullet shape per collider and the object's rigid body in step with it. The setters
 * store their value and end in onStateChanged, which rebuilds a running body. deleteShape has the
 * body release the shape before freeing it, and resetShape builds on that to swap in a shape of
 * the current dimensions.
 */
#include "Physics/Collider.h"

#include <cmath>

#include <btBulletCollisionCommon.h>

#include "Core/GameObject.h"
#include "Physics/RigidBody.h"

namespace GX
{
    Collider::~Collider()
    {
        deleteShape();
        onStateChanged();
    }

    void Collider::onAttach()
    {
        attached = true;
        onStateChanged();
    }

    void Collider::onSceneLoaded() { onStateChanged(); }

    void Collider::onStateChanged()
    {
        RigidBody* body = RigidBody::of(gameObject);
        // Otherwise the change just stays stored in the collider.
        if (body && body->isStarted() && body->getEnabled() && gameObject->getActive())
            body->rebuild();
    }

    void Collider::setOffsetPosition(glm::vec3 value)
    {
        if (std::isfinite(value.x) && std::isfinite(value.y) && std::isfinite(value.z))
            offsetPosition = value;
        onStateChanged();
    }

    void Collider::setOffsetRotation(glm::quat value)
    {
        const float length = glm::length(value);
        // A zero quaternion cannot be normalized, as dividing by its length gives NaN; (2, 0, 0,
        // 0) becomes (1, 0, 0, 0).
        if (std::isfinite(length) && length > 0.0f)
            offsetRotation = value / length;
        onStateChanged();
    }

    void Collider::setIsTrigger(bool value)
    {
        isTrigger = value;
        onStateChanged();
    }

    void Collider::setCollisionShape(btCollisionShape* value)
    {
        if (value != shape)
        {
            // The caller deleted the old shape; the live compound must not keep it.
            if (RigidBody* body = RigidBody::of(gameObject))
                body->releaseShape(shape);
        }
        // The collider owns this shape from here on, and deleteShape will free it.
        shape = value;
        onStateChanged();
    }

    void Collider::deleteShape()
    {
        if (!shape)
            return;
        if (RigidBody* body = RigidBody::of(gameObject))
            body->releaseShape(shape);
        delete shape;
        shape = nullptr;
    }

    void Collider::resetShape()
    {
        deleteShape();
        shape = createShape();
        onStateChanged();
    }

    void Collider::copyPlacementTo(Collider& copy) const
    {
        // The shape is left out: each collider deletes its own, so a shared pointer would be freed
        // twice.
        copy.enabled = enabled;
        copy.offsetPosition = offsetPosition;
        copy.offsetRotation = offsetRotation;
        copy.isTrigger = isTrigger;
    }
}
