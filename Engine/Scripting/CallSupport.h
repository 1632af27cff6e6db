#pragma once

// What the internal-call handlers share: finding the native object behind a
// twin, returning twins, and values crossing as consecutive floats.

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <mono/metadata/object.h>

#include "Assets/Asset.h"
#include "Components/Component.h"
#include "Core/GameObject.h"
#include "Core/Object.h"
#include "Scripting/APIManager.h"

namespace GX::InternalCalls
{
    // The component behind a twin (this_ptr of Component), or null.
    inline Component* componentOf(MonoObject* object)
    {
        return static_cast<Component*>(APIManager::getNativePointer(object, APIManager::fields.componentThisPtr));
    }

    // The component of that native type behind a twin, or null.
    template <class T>
    T* componentAs(MonoObject* object)
    {
        return dynamic_cast<T*>(componentOf(object));
    }

    // The game object behind a twin (this_ptr of GameObject), or null.
    inline GameObject* gameObjectOf(MonoObject* object)
    {
        return static_cast<GameObject*>(APIManager::getNativePointer(object, APIManager::fields.gameObjectThisPtr));
    }

    // The asset of that type behind a twin (asset_ptr), or null.
    template <class T>
    T* assetAs(MonoObject* object)
    {
        return dynamic_cast<T*>(static_cast<Asset*>(APIManager::getNativePointer(object, APIManager::fields.assetPtr)));
    }

    // The native object of that type behind a twin (object_ptr), or null.
    template <class T>
    T* objectAs(MonoObject* object)
    {
        return dynamic_cast<T*>(static_cast<Object*>(APIManager::getNativePointer(object, APIManager::fields.objectPtr)));
    }

    // The existing twin of a native object; null for a null object.
    template <class T>
    MonoObject* twinOf(const T* native)
    {
        return native ? native->getManagedObject() : nullptr;
    }

    // Incoming text in the active code page ("" for null).
    inline std::string textOf(MonoString* text) { return text ? APIManager::fromManaged(text) : std::string(); }

    inline glm::vec2 readVec2(const float* v) { return v ? glm::vec2(v[0], v[1]) : glm::vec2(0.0f); }
    inline glm::vec3 readVec3(const float* v) { return v ? glm::vec3(v[0], v[1], v[2]) : glm::vec3(0.0f); }
    inline glm::vec4 readVec4(const float* v) { return v ? glm::vec4(v[0], v[1], v[2], v[3]) : glm::vec4(0.0f); }
    // Managed quaternions are x, y, z, w.
    inline glm::quat readQuat(const float* v) { return v ? glm::quat(v[3], v[0], v[1], v[2]) : glm::quat(1, 0, 0, 0); }

    inline void writeVec2(float* out, const glm::vec2& v)
    {
        if (out)
            std::memcpy(out, &v[0], sizeof(float) * 2);
    }
    inline void writeVec3(float* out, const glm::vec3& v)
    {
        if (out)
            std::memcpy(out, &v[0], sizeof(float) * 3);
    }
    inline void writeVec4(float* out, const glm::vec4& v)
    {
        if (out)
            std::memcpy(out, &v[0], sizeof(float) * 4);
    }
    inline void writeQuat(float* out, const glm::quat& q)
    {
        if (!out)
            return;
        out[0] = q.x;
        out[1] = q.y;
        out[2] = q.z;
        out[3] = q.w;
    }

    // Row-order floats to and from glm's column order.
    template <int N>
    glm::mat<N, N, float> readMatrix(const float* rows)
    {
        glm::mat<N, N, float> m(1.0f);
        if (!rows)
            return m;
        for (int r = 0; r < N; ++r)
            for (int c = 0; c < N; ++c)
                m[c][r] = rows[N * r + c];
        return m;
    }
    template <int N>
    void writeMatrix(float* rows, const glm::mat<N, N, float>& m)
    {
        if (!rows)
            return;
        for (int r = 0; r < N; ++r)
            for (int c = 0; c < N; ++c)
                rows[N * r + c] = m[c][r];
    }

    // SDL's window flags for a full-screen setting: 0, exclusive (1) or desktop (0x1001).
    std::uint32_t fullScreenFlags(bool fullScreen, bool exclusive);

    // A new managed array of the class filled with the twins (null entries kept).
    MonoArray* twinArray(MonoClass* elementClass, const std::vector<MonoObject*>& twins);
}
