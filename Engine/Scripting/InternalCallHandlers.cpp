// Handlers of the internal calls in InternalCalls.list. Each finds its native
// object through the twin's pointer field; a missing one gives zero or no action.

#include "InternalCallTable.g.h"

#include <cstring>

#include <glm/vec3.hpp>

#include "Components/Transform.h"
#include "Core/Debug.h"
#include "Core/GameObject.h"
#include "Scripting/APIManager.h"
#include "Scripting/InternalCallTable.h"

namespace GX::InternalCalls
{
    namespace
    {
        Component* componentOf(MonoObject* object)
        {
            return static_cast<Component*>(APIManager::getNativePointer(object, APIManager::fields.componentThisPtr));
        }

        GameObject* gameObjectOf(MonoObject* object)
        {
            return static_cast<GameObject*>(
                APIManager::getNativePointer(object, APIManager::fields.gameObjectThisPtr));
        }

        MonoObject* transformTwin(GameObject* object)
        {
            return object && object->getTransform() ? object->getTransform()->getManagedObject() : nullptr;
        }

        // The overloads whose API is not built yet: the call is reported, nothing else.
        void reportUnavailable(const std::string& name, const std::string& detail)
        {
            Debug::log(name + " is not available yet" + (detail.empty() ? "" : " (" + detail + ")"),
                       Debug::Warning, true);
        }
    }

    // Logged as an error with the call's name.
    void reportInternalCallFailure(const char* name, const char* what)
    {
        Debug::log(std::string("Internal call ") + name + " failed: " + (what ? what : "unknown error"), Debug::Error,
                   true);
    }

    // An information line in the log; a null string logs nothing.
    void debugLog(MonoString* message)
    {
        if (!message)
            return;
        Debug::log(APIManager::fromManaged(message), Debug::Info, true);
    }

    // The twin of the component's game object, or null.
    MonoObject* componentGetGameObject(MonoObject* self)
    {
        Component* component = componentOf(self);
        return component && component->getGameObject() ? component->getGameObject()->getManagedObject() : nullptr;
    }

    // The twin of the script's object's transform, or null.
    MonoObject* behaviourGetTransform(MonoObject* self)
    {
        Component* component = componentOf(self);
        return component ? transformTwin(component->getGameObject()) : nullptr;
    }

    // The name of the script's object, or null.
    MonoString* behaviourGetName(MonoObject* self)
    {
        Component* component = componentOf(self);
        if (!component || !component->getGameObject())
            return nullptr;
        return APIManager::toManaged(component->getGameObject()->getName());
    }

    // Queues the target for deletion after the frame's updates.
    void behaviourDestroyGameObject(MonoObject* self, MonoObject* target)
    {
        APIManager::queueDestroy(gameObjectOf(target));
    }

    // The twin of the object's transform, or null.
    MonoObject* gameObjectGetTransform(MonoObject* self) { return transformTwin(gameObjectOf(self)); }

    // The world position (zero without a native transform).
    void transformGetPosition(MonoObject* self, float* value)
    {
        auto* transform = dynamic_cast<Transform*>(componentOf(self));
        const glm::vec3 position = transform ? transform->getPosition() : glm::vec3(0.0f);
        std::memcpy(value, &position[0], sizeof(float) * 3);
    }

    // Sets the world position; descendants follow.
    void transformSetPosition(MonoObject* self, float* value)
    {
        auto* transform = dynamic_cast<Transform*>(componentOf(self));
        if (transform && value)
            transform->setPosition(glm::vec3(value[0], value[1], value[2]), true);
    }

    // Overloaded names whose API comes later: each reports its call.
    void materialCreate(MonoObject* self, MonoString* name)
    {
        reportUnavailable("NorvaEngine.Material::.ctor(string)", APIManager::fromManaged(name));
    }

    MonoBoolean graphicsCaptureScreenshot(MonoString* path)
    {
        reportUnavailable("NorvaEngine.Graphics::INTERNAL_captureScreenshot(string)", APIManager::fromManaged(path));
        return false;
    }

    void graphicsBlit(MonoObject* material, MonoObject* destination, MonoBoolean becomeOutput)
    {
        reportUnavailable("NorvaEngine.Graphics::INTERNAL_blit(NorvaEngine.Material,NorvaEngine.RenderTexture,bool)",
                          becomeOutput ? "output" : "");
    }

    void meshRemoveSubMesh(MonoObject* self, MonoObject* subMesh)
    {
        reportUnavailable("NorvaEngine.Mesh::RemoveSubMesh(NorvaEngine.SubMesh)", subMesh ? "sub-mesh" : "null");
    }

    void meshRemoveSubMeshAt(MonoObject* self, std::int32_t index)
    {
        reportUnavailable("NorvaEngine.Mesh::RemoveSubMesh(int)", std::to_string(index));
    }
}
