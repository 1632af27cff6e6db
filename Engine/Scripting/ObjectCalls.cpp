// Handlers of game objects, components, scripts, prefabs and asset names.

#include "InternalCallTable.g.h"

#include <algorithm>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/reflection.h>

#include "Assets/Prefab.h"
#include "Components/Transform.h"
#include "Core/Charset.h"
#include "Core/CreatableComponents.h"
#include "Core/Engine.h"
#include "Core/ProjectSettings.h"
#include "Core/Services.h"
#include "Scripting/CallSupport.h"
#include "Scripting/MonoScript.h"
#include "Serialization/Scene.h"

namespace GX::InternalCalls
{
    MonoArray* twinArray(MonoClass* elementClass, const std::vector<MonoObject*>& twins)
    {
        if (!APIManager::domain || !elementClass)
            return nullptr;
        MonoArray* array = mono_array_new(APIManager::domain, elementClass, twins.size());
        for (std::size_t i = 0; i < twins.size(); ++i)
            mono_array_setref(array, i, twins[i]);
        return array;
    }

    namespace
    {
        // The class of a C# type object; null for a null type.
        MonoClass* classOfType(MonoObject* type)
        {
            if (!type)
                return nullptr;
            MonoType* managedType = mono_reflection_type_get_type(reinterpret_cast<MonoReflectionType*>(type));
            return managedType ? mono_type_get_class(managedType) : nullptr;
        }

        // The class's name without namespace, in the active code page.
        std::string shortName(MonoClass* managedClass)
        {
            if (!managedClass)
                return {};
            return Charset::convert(mono_class_get_name(managedClass), Charset::CP_UTF8_, Charset::activeCodePage());
        }

        MonoObject* componentTwin(GameObject* object, const char* type)
        {
            return object ? twinOf(object->getComponent(type)) : nullptr;
        }

        MonoArray* componentsOf(GameObject* object)
        {
            if (!object)
                return nullptr;
            std::vector<MonoObject*> twins;
            for (Component* component : object->getComponents())
                twins.push_back(component->getManagedObject());
            return twinArray(APIManager::classes.Component, twins);
        }

        GameObject* ownerOf(MonoObject* script)
        {
            Component* component = componentOf(script);
            return component ? component->getGameObject() : nullptr;
        }

        MonoObject* componentOfType(GameObject* object, MonoObject* type)
        {
            if (!object)
                return nullptr;
            const std::string name = shortName(classOfType(type));
            return name.empty() ? nullptr : twinOf(object->getComponent(name));
        }

        // "Untagged" followed by the project's tags.
        std::vector<std::string> tagList()
        {
            std::vector<std::string> tags{"Untagged"};
            const std::vector<std::string>& project = ProjectSettings::global().tags;
            tags.insert(tags.end(), project.begin(), project.end());
            return tags;
        }

        // Components with twins whose class is the type or derives from it.
        std::vector<MonoObject*> findOfType(MonoObject* type, bool includeInactive, bool firstOnly)
        {
            std::vector<MonoObject*> found;
            MonoClass* wanted = classOfType(type);
            if (!wanted)
                return found;
            const std::vector<GameObject*> objects = Engine::getSingleton()->getGameObjects();
            for (GameObject* object : objects)
            {
                if (!includeInactive && !object->getActive())
                    continue;
                for (Component* component : object->getComponents())
                {
                    if (!includeInactive && !component->getEnabled())
                        continue;
                    MonoObject* twin = component->getManagedObject();
                    if (!twin)
                        continue;
                    MonoClass* twinClass = mono_object_get_class(twin);
                    if (twinClass == wanted || mono_class_is_subclass_of(twinClass, wanted, true))
                    {
                        found.push_back(twin);
                        if (firstOnly)
                            return found;
                    }
                }
            }
            return found;
        }

        // Scripts of the object and its descendants that are enabled and not started get "Start".
        void startNewScripts(GameObject* root)
        {
            for (Transform* transform : Transform::getAllChildren(root->getTransform()))
            {
                GameObject* object = transform->getGameObject();
                if (!object || !object->getActive())
                    continue;
                for (Component* component : object->getMonoScripts())
                {
                    auto* script = static_cast<MonoScript*>(component);
                    if (script->getEnabled() && !script->started && script->getManagedObject())
                    {
                        script->started = true;
                        APIManager::execute(script->getManagedObject(), "Start", nullptr, "");
                    }
                }
            }
        }
    }

    // The component's enabled flag.
    MonoBoolean componentGetEnabled(MonoObject* self)
    {
        Component* component = componentOf(self);
        return component && component->getEnabled();
    }

    // The component's own setEnabled (scripts may send "Awake" and "Start").
    void componentSetEnabled(MonoObject* self, MonoBoolean value)
    {
        if (Component* component = componentOf(self))
            component->setEnabled(value != 0);
    }

    // The twin of the component's game object, or null.
    MonoObject* componentGetGameObject(MonoObject* self)
    {
        Component* component = componentOf(self);
        return component ? twinOf(component->getGameObject()) : nullptr;
    }

    // True for game UI elements.
    MonoBoolean componentIsUiComponent(MonoObject* self)
    {
        Component* component = componentOf(self);
        return component && component->isUiComponent();
    }

    // A new root object named "New Game Object" whose twin is the object under construction.
    void gameObjectCreate(MonoObject* self)
    {
        GameObject* object = Engine::getSingleton()->createGameObject();
        object->setName("New Game Object");
        if (APIManager::runtimeReady && APIManager::libraryOpen)
            object->setManagedObject(self);
    }

    // The object's name.
    MonoString* gameObjectGetName(MonoObject* self)
    {
        GameObject* object = gameObjectOf(self);
        return object ? APIManager::toManaged(object->getName()) : nullptr;
    }

    // The object's unique name.
    MonoString* gameObjectGetUniqueName(MonoObject* self)
    {
        GameObject* object = gameObjectOf(self);
        return object ? APIManager::toManaged(object->getUniqueName()) : nullptr;
    }

    // The tag at the object's index, "Untagged" when out of the list or empty.
    MonoString* gameObjectGetTag(MonoObject* self)
    {
        GameObject* object = gameObjectOf(self);
        if (!object)
            return nullptr;
        const std::vector<std::string> tags = tagList();
        const int index = object->getTag();
        const bool listed = index >= 0 && std::size_t(index) < tags.size() && !tags[std::size_t(index)].empty();
        return APIManager::toManaged(listed ? tags[std::size_t(index)] : "Untagged");
    }

    // The index of the first tag of that name; unknown or empty names change nothing.
    void gameObjectSetTag(MonoObject* self, MonoString* value)
    {
        GameObject* object = gameObjectOf(self);
        const std::string name = textOf(value);
        if (!object || name.empty())
            return;
        const std::vector<std::string> tags = tagList();
        auto it = std::find(tags.begin(), tags.end(), name);
        if (it != tags.end())
            object->setTag(int(it - tags.begin()));
    }

    // The object's layer.
    std::int32_t gameObjectGetLayer(MonoObject* self)
    {
        GameObject* object = gameObjectOf(self);
        return object ? object->getLayer() : 0;
    }

    // The layer of this object only; a rigid body follows the collision matrix.
    void gameObjectSetLayer(MonoObject* self, std::int32_t value)
    {
        GameObject* object = gameObjectOf(self);
        if (!object)
            return;
        object->setLayer(value, false);
        if (Component* body = object->getComponent("Rigidbody"))
            Services::physics().updateLayerCollisions(body);
    }

    // The object's own enabled flag.
    MonoBoolean gameObjectGetEnabled(MonoObject* self)
    {
        GameObject* object = gameObjectOf(self);
        return object && object->getEnabled();
    }

    // Enables or disables the object; newly active, unstarted scripts of it get "Start".
    void gameObjectSetEnabled(MonoObject* self, MonoBoolean value)
    {
        GameObject* object = gameObjectOf(self);
        if (!object || object->getEnabled() == (value != 0))
            return;
        const bool wasDisabled = !object->getEnabled();
        object->setEnabled(value != 0);
        if (!(wasDisabled && value && object->getEnabled() && object->getActive()))
            return;
        for (Component* component : object->getMonoScripts())
        {
            auto* script = static_cast<MonoScript*>(component);
            if (script->getEnabled() && !script->started)
            {
                script->started = true;
                APIManager::execute(script->getManagedObject(), "Start", nullptr, "");
            }
        }
    }

    // Enabled and active.
    MonoBoolean gameObjectGetActive(MonoObject* self)
    {
        GameObject* object = gameObjectOf(self);
        return object && object->getActive();
    }

    // The twin of the object's transform, or null.
    MonoObject* gameObjectGetTransform(MonoObject* self)
    {
        GameObject* object = gameObjectOf(self);
        return object ? twinOf(object->getTransform()) : nullptr;
    }

    MonoObject* gameObjectGetRigidbody(MonoObject* self) { return componentTwin(gameObjectOf(self), "Rigidbody"); }
    MonoObject* gameObjectGetAnimation(MonoObject* self) { return componentTwin(gameObjectOf(self), "Animation"); }
    MonoObject* gameObjectGetAudioSource(MonoObject* self) { return componentTwin(gameObjectOf(self), "AudioSource"); }
    MonoObject* gameObjectGetNavMeshAgent(MonoObject* self)
    {
        return componentTwin(gameObjectOf(self), "NavMeshAgent");
    }

    // Twins of all the object's components in order (null for one without a twin).
    MonoArray* gameObjectGetComponents(MonoObject* self) { return componentsOf(gameObjectOf(self)); }

    // The first object in hierarchy order with exactly that name, inactive ones included.
    MonoObject* gameObjectFind(MonoString* name)
    {
        if (!name)
            return nullptr;
        const std::string wanted = textOf(name);
        for (GameObject* object : Engine::getSingleton()->getGameObjects())
        {
            if (object->getName() == wanted)
                return twinOf(object);
        }
        return nullptr;
    }

    // The object of that unique name, or null.
    MonoObject* gameObjectGetByUniqueName(MonoString* uniqueName)
    {
        if (!uniqueName)
            return nullptr;
        return twinOf(Engine::getSingleton()->getGameObjectByUniqueName(textOf(uniqueName)));
    }

    // The object's first script of the named class.
    MonoObject* gameObjectGetMonoBehaviour(MonoObject* self, MonoString* className)
    {
        GameObject* object = gameObjectOf(self);
        MonoClass* wanted = object && className ? APIManager::findScriptClass(textOf(className)) : nullptr;
        if (!wanted)
            return nullptr;
        for (Component* script : object->getMonoScripts())
        {
            if (script->getManagedClass() == wanted)
                return script->getManagedObject();
        }
        return nullptr;
    }

    // The object's first script of exactly that class (derived classes do not match).
    MonoObject* gameObjectGetMonoBehaviourOfType(MonoObject* self, MonoObject* type)
    {
        GameObject* object = gameObjectOf(self);
        MonoClass* wanted = object ? classOfType(type) : nullptr;
        if (!wanted)
            return nullptr;
        for (Component* script : object->getMonoScripts())
        {
            MonoObject* twin = script->getManagedObject();
            if (twin && mono_object_get_class(twin) == wanted)
                return twin;
        }
        return nullptr;
    }

    // The component whose type name (or script class name) is the type's short name.
    MonoObject* gameObjectGetComponentOfType(MonoObject* self, MonoObject* type)
    {
        return componentOfType(gameObjectOf(self), type);
    }

    // Adds a creatable engine component ("one" kinds return an existing one)
    // or a new script of a game class deriving from MonoBehaviour.
    MonoObject* gameObjectAddComponentOfType(MonoObject* self, MonoObject* type)
    {
        GameObject* object = gameObjectOf(self);
        MonoClass* managedClass = object ? classOfType(type) : nullptr;
        if (!managedClass)
            return nullptr;
        const std::string name = shortName(managedClass);
        Component* last = nullptr;
        if (const CreatableComponents::Kind* kind = CreatableComponents::find(name))
        {
            last = kind->single ? object->getComponent(name) : nullptr;
            if (!last && kind->create)
            {
                last = kind->create();
                object->addComponent(last);
            }
        }
        if (APIManager::gameImage && APIManager::classes.MonoBehaviour)
        {
            MonoClass* scriptClass = mono_class_from_name(APIManager::gameImage, "", mono_class_get_name(managedClass));
            if (scriptClass && mono_class_is_subclass_of(scriptClass, APIManager::classes.MonoBehaviour, false))
            {
                auto* script = new MonoScript();
                object->addComponent(script);
                script->setClassName(name);
                last = script;
            }
        }
        return twinOf(last);
    }

    // Copies the object and its descendants; new scripts get "Start" in runtime mode.
    MonoObject* gameObjectClone(MonoObject* self)
    {
        GameObject* object = gameObjectOf(self);
        if (!object || !object->getTransform())
            return nullptr;
        GameObject* copy = object->clone();
        if (!copy)
            return nullptr;
        if (Engine::getSingleton()->isRuntime)
            startNewScripts(copy);
        return twinOf(copy);
    }

    // The name of the script's object.
    MonoString* behaviourGetName(MonoObject* self)
    {
        GameObject* object = ownerOf(self);
        return object ? APIManager::toManaged(object->getName()) : nullptr;
    }

    MonoString* behaviourGetUniqueName(MonoObject* self)
    {
        GameObject* object = ownerOf(self);
        return object ? APIManager::toManaged(object->getUniqueName()) : nullptr;
    }

    MonoObject* behaviourGetTransform(MonoObject* self)
    {
        GameObject* object = ownerOf(self);
        return object ? twinOf(object->getTransform()) : nullptr;
    }

    MonoObject* behaviourGetRigidbody(MonoObject* self) { return componentTwin(ownerOf(self), "Rigidbody"); }
    MonoObject* behaviourGetAnimation(MonoObject* self) { return componentTwin(ownerOf(self), "Animation"); }
    MonoObject* behaviourGetAudioSource(MonoObject* self) { return componentTwin(ownerOf(self), "AudioSource"); }
    MonoObject* behaviourGetNavMeshAgent(MonoObject* self) { return componentTwin(ownerOf(self), "NavMeshAgent"); }
    MonoArray* behaviourGetComponents(MonoObject* self) { return componentsOf(ownerOf(self)); }

    MonoObject* behaviourGetComponentOfType(MonoObject* self, MonoObject* type)
    {
        return componentOfType(ownerOf(self), type);
    }

    // Queues the target for deletion after the frame's updates (once).
    void behaviourDestroyGameObject(MonoObject* self, MonoObject* target)
    {
        if (GameObject* object = gameObjectOf(target))
            APIManager::queueDestroy(object);
    }

    // Destroys the component at once; a transform is kept.
    void behaviourDestroyComponent(MonoObject* self, MonoObject* target)
    {
        Component* component = componentOf(target);
        if (!component || component->getComponentType() == "Transform")
            return;
        if (GameObject* object = component->getGameObject())
        {
            object->removeComponent(component);
            return;
        }
        if (component->isAttached())
            component->onDetach();
        delete component;
    }

    // The first component in the scene whose twin is of the type.
    MonoObject* behaviourFindObjectOfType(MonoObject* type, MonoBoolean includeInactive)
    {
        std::vector<MonoObject*> found = findOfType(type, includeInactive != 0, true);
        return found.empty() ? nullptr : found.front();
    }

    // Every such component, as an array of the type.
    MonoArray* behaviourFindObjectsOfType(MonoObject* type, MonoBoolean includeInactive)
    {
        MonoClass* elementClass = classOfType(type);
        if (!elementClass)
            return twinArray(APIManager::classes.Component, {});
        return twinArray(elementClass, findOfType(type, includeInactive != 0, false));
    }

    // The twin of the new root of a loaded prefab placed at the pose.
    MonoObject* prefabInstantiate(MonoObject* self, float* position, float* rotation)
    {
        auto* prefab = assetAs<Prefab>(self);
        if (!prefab || !prefab->loaded)
            return nullptr;
        return twinOf(Scene::instantiatePrefab(prefab->scene, readVec3(position), readQuat(rotation)));
    }

    // The asset's name.
    MonoString* assetGetName(MonoObject* self)
    {
        auto* asset = assetAs<Asset>(self);
        return asset ? APIManager::toManaged(asset->getName()) : nullptr;
    }
}
