/*
 * Copies vectors, rotations and poses field by field between glm and Bullet, with the pose
 * overloads built on the other two.
 */
#pragma once

// Conversions between the engine's maths types and Bullet's; for the physics
// sources only (it includes Bullet's maths headers).

#include <LinearMath/btTransform.h>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "Physics/RigidBody.h"

namespace GX
{
    inline btVector3 toBullet(const glm::vec3& v) { return btVector3(v.x, v.y, v.z); }
    inline btQuaternion toBullet(const glm::quat& q) { return btQuaternion(q.x, q.y, q.z, q.w); }
    inline btTransform toBullet(const PhysicsPose& pose)
    {
        return btTransform(toBullet(pose.rotation), toBullet(pose.origin));
    }

    inline glm::vec3 fromBullet(const btVector3& v) { return glm::vec3(v.x(), v.y(), v.z()); }
    // glm's constructor takes w first while Bullet's takes it last, so the order differs from
    // toBullet: Bullet's (0, 0, 0, 1) becomes glm's (1, 0, 0, 0).
    inline glm::quat fromBullet(const btQuaternion& q) { return glm::quat(q.w(), q.x(), q.y(), q.z()); }
    inline PhysicsPose fromBullet(const btTransform& t)
    {
        PhysicsPose pose;
        pose.rotation = fromBullet(t.getRotation());
        pose.origin = fromBullet(t.getOrigin());
        return pose;
    }
}
