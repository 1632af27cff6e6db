#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Core/Services.h"

namespace GX
{
    class Component;
    class Transform;

    // A node of the scene: named components with exactly one transform, which
    // is the first component. Created only by the engine; a root object is
    // owned by the engine, every other object by its parent object.
    class GameObject
    {
    public:
        ~GameObject();

        std::string getName() const { return name; }
        std::string getUniqueName() const { return uniqueName; }
        void setName(std::string value);
        void setUniqueName(std::string value);
        std::size_t getNameHash() const { return nameHash; }
        std::size_t getUniqueNameHash() const { return uniqueNameHash; }

        int getTag() const { return tag; }
        void setTag(int value) { tag = value; }
        int getLayer() const { return layer; }
        void setLayer(int value, bool recursive = false);

        bool getEnabled() const { return enabled; }
        // Enabled and every ancestor enabled and active.
        bool getActive() const { return enabled && active; }
        bool isInScene() const { return inScene; }
        void setEnabled(bool value);

        bool getNavigationStatic() const { return navigationStatic; }
        bool getLightingStatic() const { return lightingStatic; }
        bool getBatchingStatic() const { return batchingStatic; }
        bool getOcclusionStatic() const { return occlusionStatic; }
        void setNavigationStatic(bool value) { navigationStatic = value; }
        void setBatchingStatic(bool value);
        // Changes whenever some object's batching-static flag changes.
        static std::uint64_t getBatchingRevision() { return batchingRevision; }
        void setOcclusionStatic(bool value);
        // The lighting-static flag; a mesh renderer reloads its lightmaps.
        void setStatic(bool value);

        Transform* getTransform() const { return transform; }
        Component* getRigidBody() const { return rigidBody; }
        const std::vector<Component*>& getComponents() const { return components; }
        // Whether any component's onUpdate does something (updatesEachFrame).
        bool hasUpdatingComponents() const { return updatingComponents > 0; }
        // Changes whenever some object's count of updating components changes.
        static std::uint64_t getUpdatingRevision() { return updatingRevision; }
        // The revision of the object's transform (Transform::getRevision), kept
        // here so that draws read it without reading the transform.
        std::uint64_t getTransformRevision() const { return transformRevision; }

        // First component of the type name, else the first script whose C#
        // class has that name, else null.
        Component* getComponent(const std::string& typeName) const;
        template <typename T>
        T* getComponent(const std::string& typeName) const
        {
            return dynamic_cast<T*>(getComponent(typeName));
        }
        std::vector<Component*> getMonoScripts() const;

        // Takes ownership of a component that belongs to no object.
        void addComponent(Component* component);
        // Detaches and destroys one of this object's components (never the transform).
        void removeComponent(Component* component);
        // Takes the component out of the list without detaching or deleting it (it keeps this object); false when not there.
        bool releaseComponent(Component* component);
        // Appends a component released from this object back to the list, without attaching it.
        void restoreComponent(Component* component);
        // Reorders the components by rank, ascending and stable; the transform stays first.
        void sortComponents(const std::function<int(const Component*)>& rank);

        // Tells every component that the object's state changed (Component::onObjectChanged).
        void noticeComponents();

        // A deep copy of this object and its descendants, beside this object.
        GameObject* clone();

        // Takes the object out of the scene before it is destroyed later.
        void detachFromScene();
        void setOnDestroy(std::function<void()> callback) { onDestroy = std::move(callback); }

        MonoObject* getManagedObject() const { return managedObject; }
        std::uint32_t getGCHandle() const { return gcHandle; }
        void createManagedObject();
        // Binds an existing managed object (a script's `new GameObject()`) as
        // the twin, releasing the one made before.
        void setManagedObject(MonoObject* object);

    private:
        GameObject() = default;
        GameObject(const GameObject&) = delete;
        GameObject& operator=(const GameObject&) = delete;

        // Every enabled descendant of `root` (disabled ones skipped with their
        // subtrees) takes `value` as its active state; `visited` is told of each.
        static void propagateActive(Transform* root, bool value,
                                    const std::function<void(GameObject*)>& visited = nullptr);

        // The first half of destruction: off the root list, components detached and deleted; returns the
        // children, taken out of the transform's list. The destructor does nothing more once it ran.
        std::vector<Transform*> takeApart();
        // The second half, once the children are destroyed: the transform, the destroy callback, the twin.
        void finishApart();

        // Counts a component that joined or left the object when it updates each frame.
        void countUpdating(const Component* component, bool joined);

        std::vector<Component*> components;
        // How many of the components update each frame.
        std::uint32_t updatingComponents = 0;
        std::uint64_t transformRevision = 0;
        static std::uint64_t batchingRevision;
        static std::uint64_t updatingRevision;
        Transform* transform = nullptr;
        Component* rigidBody = nullptr;
        std::string name;
        std::string uniqueName;
        int tag = 0;
        int layer = 0;
        std::size_t nameHash = 0;
        std::size_t uniqueNameHash = 0;
        bool inScene = true;
        bool enabled = true;
        bool active = true;
        bool navigationStatic = false;
        bool lightingStatic = false;
        bool batchingStatic = false;
        bool occlusionStatic = false;
        MonoObject* managedObject = nullptr;
        std::uint32_t gcHandle = 0;
        std::function<void()> onDestroy;
        // Set once the transform is known not to be in the root list: a root taken off it (to be destroyed, or
        // kept out for undo) or a transform linked under a parent; cleared when it enters the list again.
        bool offRootList = false;
        // Taken apart (takeApart ran): the destructor has nothing left to do.
        bool dismantled = false;

        friend class Engine;
        friend class Transform;
    };
}
