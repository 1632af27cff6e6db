#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "Core/Services.h"

namespace GX
{
    class GameObject;
    class Transform;

    // Base of every component. A component belongs to at most one game object,
    // which owns it. It may have a C# twin that points back through `this_ptr`.
    class Component
    {
    public:
        virtual ~Component();

        // The type name: the key of component lookup, scene files and the C# API.
        virtual std::string getComponentType() const { return "Component"; }
        virtual void onAttach() { attached = true; }
        virtual void onDetach() { attached = false; }
        virtual void onSceneLoaded() {}
        virtual void onUpdate(float deltaTime) {}
        // False for a kind whose onUpdate does nothing: the frame's update skips
        // objects that hold only such components.
        virtual bool updatesEachFrame() const { return true; }
        // Overrides read `enabled` and the owner's enabled and active states.
        virtual void onStateChanged() {}
        // A copy for a cloned object, or null when the type is not clonable.
        virtual Component* onClone() { return nullptr; }
        virtual void onRemapReference(std::string oldUniqueName, std::string newUniqueName) {}
        virtual void onRefresh() {}
        virtual void setEnabled(bool value);
        virtual void onReleaseManaged() {}
        virtual void onParentChanged(Transform* parent) {}
        // The owner's transform, layer, static flags, active state or component
        // list changed (GameObject::noticeComponents).
        virtual void onObjectChanged() {}
        virtual bool isCompatible(Component* other) const { return true; }
        virtual bool isUiComponent() const { return false; }
        virtual void onScreenResized(int width, int height) {}

        // getComponentType's text, asked of the component once (a component's type never changes): lookups by
        // type compare it without making a string. Not for use inside a constructor or destructor.
        const std::string& componentType() const
        {
            if (typeText.empty())
                typeText = getComponentType();
            return typeText;
        }

        GameObject* getGameObject() const { return gameObject; }
        bool getEnabled() const { return enabled; }
        bool isAttached() const { return attached; }

        MonoClass* getManagedClass() const { return managedClass; }
        MonoObject* getManagedObject() const { return managedObject; }
        std::uint32_t getGCHandle() const { return gcHandle; }

        // Makes the twin while scripting runs and the class is known.
        void createManagedObject();
        // Releases the twin while the component lives on.
        void destroyManagedObject();

    protected:
        Component() = default;
        Component(const Component&) = delete;
        Component& operator=(const Component&) = delete;

        // For derived constructors: takes the cached C# class of the type and
        // makes the twin.
        void initManagedObject(const std::string& typeName);

        GameObject* gameObject = nullptr;
        MonoClass* managedClass = nullptr;
        MonoObject* managedObject = nullptr;
        std::uint32_t gcHandle = 0;
        bool enabled = true;
        bool attached = false;

    private:
        void releaseTwin();

        // Made by the first ComponentRef; its weak references expire with the component.
        mutable std::shared_ptr<Component*> life;
        mutable std::string typeText;

        friend class GameObject;
        friend class ComponentRef;
    };

    // A reference to a component that reads null once the component is destroyed.
    class ComponentRef
    {
    public:
        ComponentRef() = default;
        ComponentRef(Component* component);

        // The component while it lives, else null.
        Component* get() const;
        operator Component*() const { return get(); }

    private:
        std::weak_ptr<Component*> life;
    };
}
