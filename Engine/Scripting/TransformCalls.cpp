// Handlers of Transform and of Quaternion's rotation functions. A transform
// whose native side is gone reads zeros and ignores setters.

#include "InternalCallTable.g.h"

#include <cmath>

#include "Components/Transform.h"
#include "Core/Services.h"
#include "Math/Mathf.h"
#include "Scripting/CallSupport.h"

namespace GX::InternalCalls
{
    namespace
    {
        constexpr float degreesToRadians = 3.14159265358979323846f / 180.0f;

        // Transform's calls receive Transform twins, which only GX::Transform makes;
        // a parent argument may be any component, so it is checked.
        Transform* transformOf(MonoObject* self) { return static_cast<Transform*>(componentOf(self)); }

        Component* bodyOf(Transform* transform)
        {
            GameObject* object = transform->getGameObject();
            return object ? object->getRigidBody() : nullptr;
        }

        void turnBody(Transform* transform, const glm::quat& rotation)
        {
            if (Component* body = bodyOf(transform))
            {
                float value[4] = {rotation.x, rotation.y, rotation.z, rotation.w};
                Services::physics().setBodyRotation(body, value);
            }
        }

        // The read value, or zeros without a native transform.
        template <class Read>
        void readVector(MonoObject* self, float* out, Read read)
        {
            Transform* transform = transformOf(self);
            writeVec3(out, transform ? read(*transform) : glm::vec3(0.0f));
        }

        template <class Read>
        void readRotation(MonoObject* self, float* out, Read read)
        {
            Transform* transform = transformOf(self);
            writeQuat(out, transform ? read(*transform) : glm::quat(0.0f, 0.0f, 0.0f, 0.0f));
        }

        // A direction with each NaN or infinite component replaced by 0.
        glm::vec3 finiteOrZero(glm::vec3 v)
        {
            for (int i = 0; i < 3; ++i)
            {
                if (!std::isfinite(v[i]))
                    v[i] = 0.0f;
            }
            return v;
        }
    }

    // The physics body's position when the object has one, else the world position.
    void transformGetPosition(MonoObject* self, float* value)
    {
        Transform* transform = transformOf(self);
        if (!transform)
            return writeVec3(value, glm::vec3(0.0f));
        if (Component* body = bodyOf(transform); body && Services::physics().getBodyPosition(body, value))
            return;
        writeVec3(value, transform->getPosition());
    }

    // Sets the world position, descendants follow; then the physics body.
    void transformSetPosition(MonoObject* self, float* value)
    {
        Transform* transform = transformOf(self);
        if (!transform || !value)
            return;
        transform->setPosition(readVec3(value), true);
        if (Component* body = bodyOf(transform))
            Services::physics().setBodyPosition(body, value);
    }

    void transformGetScale(MonoObject* self, float* value)
    {
        readVector(self, value, [](Transform& t) { return t.getScale(); });
    }

    // World scale (zeros become 0.0001); the body is not told.
    void transformSetScale(MonoObject* self, float* value)
    {
        if (Transform* transform = transformOf(self); transform && value)
            transform->setScale(readVec3(value), true);
    }

    // The physics body's rotation when the object has one, else the world rotation.
    void transformGetRotation(MonoObject* self, float* value)
    {
        Transform* transform = transformOf(self);
        if (!transform)
            return writeQuat(value, glm::quat(0.0f, 0.0f, 0.0f, 0.0f));
        if (Component* body = bodyOf(transform); body && Services::physics().getBodyRotation(body, value))
            return;
        writeQuat(value, transform->getRotation());
    }

    // The world rotation as given (not normalised); then the physics body.
    void transformSetRotation(MonoObject* self, float* value)
    {
        Transform* transform = transformOf(self);
        if (!transform || !value)
            return;
        const glm::quat rotation = readQuat(value);
        transform->setRotation(rotation, true);
        turnBody(transform, rotation);
    }

    void transformGetLocalPosition(MonoObject* self, float* value)
    {
        readVector(self, value, [](Transform& t) { return t.getLocalPosition(); });
    }

    // The transform only: a physics body keeps its position.
    void transformSetLocalPosition(MonoObject* self, float* value)
    {
        if (Transform* transform = transformOf(self); transform && value)
            transform->setLocalPosition(readVec3(value));
    }

    void transformGetLocalRotation(MonoObject* self, float* value)
    {
        readRotation(self, value, [](Transform& t) { return t.getLocalRotation(); });
    }

    // Local rotation; the physics body turns to the new world rotation.
    void transformSetLocalRotation(MonoObject* self, float* value)
    {
        Transform* transform = transformOf(self);
        if (!transform || !value)
            return;
        transform->setLocalRotation(readQuat(value));
        turnBody(transform, transform->getRotation());
    }

    void transformGetLocalScale(MonoObject* self, float* value)
    {
        readVector(self, value, [](Transform& t) { return t.getLocalScale(); });
    }

    // Local scale with zero components made 0.0001.
    void transformSetLocalScale(MonoObject* self, float* value)
    {
        if (Transform* transform = transformOf(self); transform && value)
            transform->setLocalScale(Transform::noZeroScale(readVec3(value)));
    }

    void transformGetForward(MonoObject* self, float* value)
    {
        readVector(self, value, [](Transform& t) { return glm::normalize(rotateVector(t.getRotation(), {0, 0, 1})); });
    }

    void transformGetUp(MonoObject* self, float* value)
    {
        readVector(self, value, [](Transform& t) { return glm::normalize(rotateVector(t.getRotation(), {0, 1, 0})); });
    }

    // The object's +X axis.
    void transformGetLeft(MonoObject* self, float* value)
    {
        readVector(self, value, [](Transform& t) { return glm::normalize(rotateVector(t.getRotation(), {1, 0, 0})); });
    }

    // The object's -X axis.
    void transformGetRight(MonoObject* self, float* value)
    {
        readVector(self, value, [](Transform& t) { return -glm::normalize(rotateVector(t.getRotation(), {1, 0, 0})); });
    }

    std::int32_t transformGetChildCount(MonoObject* self)
    {
        Transform* transform = transformOf(self);
        return transform ? std::int32_t(transform->getChildren().size()) : 0;
    }

    MonoObject* transformGetParent(MonoObject* self)
    {
        Transform* transform = transformOf(self);
        return transform ? twinOf(transform->getParent()) : nullptr;
    }

    // Re-parents keeping the world values; null makes it a root.
    void transformSetParent(MonoObject* self, MonoObject* parent)
    {
        if (Transform* transform = transformOf(self))
            transform->setParent(componentAs<Transform>(parent));
    }

    // The child at the index, or null outside 0..count-1.
    MonoObject* transformGetChild(MonoObject* self, std::int32_t index)
    {
        Transform* transform = transformOf(self);
        if (!transform || std::uint32_t(index) >= transform->getChildren().size())
            return nullptr;
        return twinOf(transform->getChildren()[std::size_t(index)]);
    }

    // The first direct child whose object has exactly that name.
    MonoObject* transformFindChild(MonoObject* self, MonoString* name)
    {
        Transform* transform = transformOf(self);
        if (!transform || transform->getChildren().empty())
            return nullptr;
        const std::string wanted = textOf(name);
        for (Transform* child : transform->getChildren())
        {
            if (child->getGameObject() && child->getGameObject()->getName() == wanted)
                return twinOf(child);
        }
        return nullptr;
    }

    void transformDirection(MonoObject* self, float* direction, float* value)
    {
        readVector(self, value, [&](Transform& t) { return finiteOrZero(t.transformDirection(readVec3(direction))); });
    }

    void transformInverseDirection(MonoObject* self, float* direction, float* value)
    {
        readVector(self, value,
                   [&](Transform& t) { return finiteOrZero(t.inverseTransformDirection(readVec3(direction))); });
    }

    void transformPoint(MonoObject* self, float* point, float* value)
    {
        readVector(self, value, [&](Transform& t) { return t.transformPoint(readVec3(point)); });
    }

    void transformInversePoint(MonoObject* self, float* point, float* value)
    {
        readVector(self, value, [&](Transform& t) { return t.inverseTransformPoint(readVec3(point)); });
    }

    // About X, then Y, then Z, in degrees.
    void quaternionEuler(float* angles, float* value)
    {
        const glm::vec3 a = readVec3(angles);
        writeQuat(value, eulerToQuaternion(a.z, a.y, a.x));
    }

    // The axis is used as given: its length carries into the result.
    void quaternionAngleAxis(float angle, float* axis, float* value)
    {
        const float h = angle * degreesToRadians * 0.5f;
        const glm::vec3 a = readVec3(axis) * std::sin(h);
        writeQuat(value, glm::quat(std::cos(h), a.x, a.y, a.z));
    }

    // The rotation whose -Z axis points along `forward`; the identity for a
    // zero, non-finite or vertical forward.
    void quaternionLookRotation(float* forward, float* value)
    {
        const glm::vec3 f = readVec3(forward);
        const float flat = f.x * f.x + f.z * f.z;
        if (!(flat > 0.0f) || !std::isfinite(flat) || !std::isfinite(f.y))
            return writeQuat(value, glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
        const glm::vec3 direction = glm::normalize(f);
        const glm::vec3 right = glm::normalize(glm::cross(glm::vec3(0, 1, 0), direction));
        const glm::vec3 up = glm::cross(direction, right);
        writeQuat(value, glm::quatLookAtRH(direction, up));
    }

    // Degrees about X, Y and Z, each in 0..360.
    void quaternionEulerAngles(float* rotation, float* value) { writeVec3(value, quaternionToEuler(readQuat(rotation))); }

    // Along the shorter arc; t is not clamped.
    void quaternionSlerp(float* a, float* b, float t, float* value)
    {
        writeQuat(value, glm::slerp(readQuat(a), readQuat(b), t));
    }
}
