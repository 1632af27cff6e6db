/*
 * Keeps a game object's components, state flags and managed twin in step with the engine's
 * services. Setters store the new state first and then call noticeComponents, so that components
 * read the new value. Adding, removing, releasing and restoring a component maintain the same
 * records: the list, the count of updating components and the rigid body shortcut. Destruction,
 * activation and cloning walk the hierarchy with explicit work lists, and destruction has two
 * halves, takeApart before the children and finishApart after them.
 */
#include "Core/GameObject.h"

#include <algorithm>
#include <deque>
#include <string_view>
#include <utility>

#include "Components/Transform.h"
#include "Core/Debug.h"
#include "Core/Engine.h"
#include "Core/Hash.h"

namespace GX
{
    std::uint64_t GameObject::batchingRevision = 0;
    std::uint64_t GameObject::updatingRevision = 0;

    // The component is asked again when it leaves, so it must still exist then and answer as it
    // did on joining, or the count drifts. Both directions raise the revision, since either
    // changes the set of updating components.
    void GameObject::countUpdating(const Component* component, bool joined)
    {
        if (!component->updatesEachFrame())
            return;
        if (joined)
            ++updatingComponents;
        else
            --updatingComponents;
        ++updatingRevision;
    }

    void GameObject::setBatchingStatic(bool value)
    {
        // Compared before the old value is overwritten; setting the same value again leaves the
        // revision alone.
        if (batchingStatic != value)
            ++batchingRevision;
        batchingStatic = value;
        noticeComponents();
    }

    void GameObject::setOcclusionStatic(bool value)
    {
        occlusionStatic = value;
        noticeComponents();
    }

    void GameObject::noticeComponents()
    {
        // Walks the live list, so onObjectChanged must not add or remove components of this
        // object.
        for (Component* component : components)
            component->onObjectChanged();
    }

    GameObject::~GameObject()
    {
        // Children deleted by the loop below come back here already taken apart and finished, with
        // nothing left to do.
        if (dismantled)
            return;
        // Depth first without recursion, so that no depth of hierarchy runs out of stack: each object's
        // components go before its children, its transform, destroy callback and twin after them.
        struct Open
        {
            GameObject* object;
            std::vector<Transform*> children;
            std::size_t next = 0;
        };
        std::vector<Transform*> children = takeApart();
        if (children.empty())
        {
            finishApart();
            return;
        }
        std::vector<Open> open;
        // For R with children A and B, and C under A: R, A and C are taken apart, C and A are
        // finished, B is taken apart and finished, and R is finished last.
        open.push_back({this, std::move(children)});
        while (!open.empty())
        {
            Open& top = open.back();
            if (top.next < top.children.size())
            {
                // The index moves on before the push, because growing the vector may move its
                // entries and leave `top` dangling. A child transform without an object is not
                // deleted here; it only loses the link to its parent.
                Transform* child = top.children[top.next++];
                if (GameObject* childObject = child->gameObject)
                    open.push_back({childObject, childObject->takeApart()});
                else
                    child->parent = nullptr;
                continue;
            }
            // Copied out because pop_back destroys the entry `top` refers to. This object is not
            // deleted below, as its destructor is already running.
            GameObject* done = top.object;
            open.pop_back();
            done->finishApart();
            if (done != this)
                delete done;
        }
    }

    std::vector<Transform*> GameObject::takeApart()
    {
        dismantled = true;
        // A root destroyed without leaving the root list first would leave a
        // dangling entry behind; cached lists are stale either way.
        Engine& engine = *Engine::getSingleton();
        // A child reached by the destructor's walk still has a living parent transform, since
        // finishApart deletes that one later, so it does not search the root list.
        if (!offRootList && transform && !transform->parent)
        {
            if (const int index = transform->getSiblingIndex(); index >= 0)
                engine.rootTransforms.erase(engine.rootTransforms.begin() + index);
        }
        engine.gameObjectsDirty = true;
        ++engine.hierarchyVersion;

        while (!components.empty())
        {
            // The component is still listed and counted while onDetach runs, and is counted out
            // before its deletion because countUpdating calls it. The transform only leaves the
            // list; finishApart deletes it once the children are done.
            Component* component = components.front();
            if (component->attached)
                component->onDetach();
            countUpdating(component, false);
            components.erase(components.begin());
            if (component != transform)
                delete component;
        }
        rigidBody = nullptr;

        // The children leave the list together, in order, so that none searches it for itself.
        std::vector<Transform*> children;
        if (transform)
        {
            children = std::move(transform->children);
            transform->children.clear();
        }
        return children;
    }

    void GameObject::finishApart()
    {
        delete transform;
        transform = nullptr;

        if (onDestroy)
        {
            // Moved out first, so that the callback runs once and may assign onDestroy without
            // destroying the function being executed. By now the components and the transform are
            // gone.
            std::function<void()> callback = std::move(onDestroy);
            onDestroy = nullptr;
            callback();
        }

        // A twin still linked to this object would point at freed memory.
        ScriptingService& scripting = Services::scripting();
        if (scripting.isRunning() && managedObject && gcHandle != 0)
        {
            scripting.setNativePointer(managedObject, static_cast<GameObject*>(nullptr));
            if (gcHandle != 0)
                scripting.unpin(gcHandle);
            gcHandle = 0;
            managedObject = nullptr;
        }
    }

    void GameObject::setName(std::string value)
    {
        name = std::move(value);
        // The hash has to follow the name; clone copies the two together for the same reason.
        nameHash = static_cast<std::size_t>(Hash::fnv1a(name));
        ++Engine::getSingleton()->hierarchyVersion;
    }

    void GameObject::setUniqueName(std::string value)
    {
        uniqueName = std::move(value);
        uniqueNameHash = static_cast<std::size_t>(Hash::fnv1a(uniqueName));
    }

    void GameObject::createManagedObject()
    {
        ScriptingService& scripting = Services::scripting();
        if (!scripting.isRunning())
            return;
        MonoClass* managedClass = scripting.getClass("GameObject");
        if (!managedClass)
            return;
        managedObject = scripting.newObject(managedClass);
        if (!managedObject)
            return;
        // The handle is kept for the later unpin, with 0 standing for none.
        gcHandle = scripting.pin(managedObject);
        scripting.setNativePointer(managedObject, this);
    }

    void GameObject::setManagedObject(MonoObject* object)
    {
        ScriptingService& scripting = Services::scripting();
        if (!scripting.isRunning())
            return;
        // The old twin is unlinked before the new one is linked, so that two never point here.
        // Passing the current twin links it afresh; passing null only unlinks.
        if (managedObject)
        {
            scripting.setNativePointer(managedObject, static_cast<GameObject*>(nullptr));
            if (gcHandle != 0)
                scripting.unpin(gcHandle);
        }
        managedObject = object;
        gcHandle = object ? scripting.pin(object) : 0;
        if (object)
            scripting.setNativePointer(object, this);
    }

    Component* GameObject::getComponent(const std::string& typeName) const
    {
        // One type name per component; the scripts are asked only when the object has any. The transform's
        // type is known without asking it, and the texts compare by length first.
        constexpr std::string_view transformType = "Transform";
        const std::string_view wanted = typeName;
        bool scripts = false;
        // Component type names win over script class names, and the first match in list order is
        // returned. "MonoScript" gives the first script of whatever class; a script class name
        // finds nothing in this pass and is compared with the scripts' classes in the second.
        for (Component* component : components)
        {
            const std::string_view type =
                component == transform ? transformType : std::string_view(component->componentType());
            if (type == wanted)
                return component;
            scripts = scripts || type == "MonoScript";
        }
        if (!scripts)
            return nullptr;
        ScriptingService& scripting = Services::scripting();
        for (Component* component : components)
        {
            if (component->componentType() == "MonoScript" && scripting.getScriptClassName(component) == typeName)
                return component;
        }
        return nullptr;
    }

    std::vector<Component*> GameObject::getMonoScripts() const
    {
        std::vector<Component*> scripts;
        for (Component* component : components)
        {
            if (component->getComponentType() == "MonoScript")
                scripts.push_back(component);
        }
        return scripts;
    }

    void GameObject::addComponent(Component* component)
    {
        if (!component)
            return;
        // An owned component is refused, as two objects listing it would both delete it.
        if (component->gameObject)
        {
            Debug::logError("This component is already attached to another object!");
            return;
        }
        component->gameObject = this;
        components.push_back(component);
        countUpdating(component, true);
        if (auto* t = dynamic_cast<Transform*>(component); t && !transform)
        {
            transform = t;
            transformRevision = t->getRevision();
        }
        if (component->getComponentType() == "Rigidbody")
            rigidBody = component;
        // Called once the list, the count and the shortcuts are set, so that onAttach can already
        // find the component through its object.
        component->onAttach();
        component->onParentChanged(nullptr);
        noticeComponents();
    }

    void GameObject::removeComponent(Component* component)
    {
        if (!component || component->getComponentType() == "Transform" || component == transform)
            return;
        auto it = std::find(components.begin(), components.end(), component);
        if (it == components.end())
            return;
        if (rigidBody == component)
            rigidBody = nullptr;
        countUpdating(component, false);
        components.erase(it);
        if (component->attached)
            component->onDetach();
        delete component;
        noticeComponents();
    }

    // Takes a component out without deleting it or calling onDetach; it keeps its gameObject link,
    // which restoreComponent checks. After true the caller has to restore or delete it, since this
    // object's destruction no longer reaches it.
    bool GameObject::releaseComponent(Component* component)
    {
        if (!component || component == transform)
            return false;
        auto it = std::find(components.begin(), components.end(), component);
        if (it == components.end())
            return false;
        if (rigidBody == component)
            rigidBody = nullptr;
        countUpdating(component, false);
        components.erase(it);
        // noticeComponents no longer reaches the released component, so it is told separately.
        component->onObjectChanged();
        noticeComponents();
        return true;
    }

    void GameObject::restoreComponent(Component* component)
    {
        // Accepts only a component released from this very object; one still listed would gain a
        // second entry and be deleted twice. It returns at the end of the list, without onAttach.
        if (!component || component->gameObject != this ||
            std::find(components.begin(), components.end(), component) != components.end())
            return;
        components.push_back(component);
        countUpdating(component, true);
        if (component->getComponentType() == "Rigidbody")
            rigidBody = component;
        noticeComponents();
    }

    void GameObject::sortComponents(const std::function<int(const Component*)>& rank)
    {
        if (!rank)
            return;
        // The transform comes first whatever its rank, and equal ranks keep their order: Camera 2,
        // Light 1, Transform 5, Image 2 becomes Transform, Light, Camera, Image.
        std::stable_sort(components.begin(), components.end(), [&](const Component* a, const Component* b) {
            if (a == transform || b == transform)
                return a == transform && b != transform;
            return rank(a) < rank(b);
        });
    }

    void GameObject::propagateActive(Transform* root, bool value, const std::function<void(GameObject*)>& visited)
    {
        if (root->children.empty())
            return;
        std::deque<Transform*> work(root->children.begin(), root->children.end());
        while (!work.empty())
        {
            Transform* t = work.front();
            work.pop_front();
            GameObject* object = t->gameObject;
            // A disabled object stays inactive whatever its parents do, and so does everything
            // below it, so its children are not queued.
            if (object && !object->enabled)
                continue;
            if (object)
            {
                object->active = value;
                object->noticeComponents();
                if (visited)
                    visited(object);
            }
            // Put at the front, the children come before the siblings still waiting, which gives
            // hierarchy order. They are read after the callback, which therefore must not destroy
            // this object.
            work.insert(work.begin(), t->children.begin(), t->children.end());
        }
    }

    void GameObject::setEnabled(bool value)
    {
        bool wasActive = active;
        enabled = value;
        active = value;
        if (transform && transform->parent)
        {
            // The direct parent is enough, because its active flag already reflects its own
            // ancestors.
            GameObject* parentObject = transform->parent->gameObject;
            if (parentObject && !(parentObject->enabled && parentObject->active))
                active = false;
        }
        noticeComponents();
        // Enabling a child under an inactive parent sets enabled but leaves active false, so no
        // state change is told and the descendants need no visit.
        if (active == wasActive)
            return;

        auto tell = [](GameObject* object) {
            // A copy, so that onStateChanged may add components without upsetting the loop.
            std::vector<Component*> list = object->components;
            for (Component* component : list)
                component->onStateChanged();
        };
        tell(this);
        if (transform)
            propagateActive(transform, active, tell);
    }

    void GameObject::setLayer(int value, bool recursive)
    {
        auto apply = [value](GameObject* object) {
            object->layer = value;
            object->noticeComponents();
            if (object->rigidBody)
                Services::physics().updateLayerCollisions(object->rigidBody);
        };
        apply(this);
        if (recursive && transform)
        {
            for (Transform* t : Transform::getAllChildren(transform))
            {
                if (t->gameObject)
                    apply(t->gameObject);
            }
        }
    }

    void GameObject::setStatic(bool value)
    {
        // Only the lighting flag changes; batching and occlusion have their own setters. It is
        // stored before the renderer is asked to reload the lightmaps.
        lightingStatic = value;
        noticeComponents();
        if (Component* renderer = getComponent("MeshRenderer"))
            Services::renderer().reloadLightmaps(renderer);
    }

    void GameObject::detachFromScene()
    {
        if (!inScene)
            return;
        inScene = false;
        ScriptingService& scripting = Services::scripting();
        if (scripting.isRunning() && managedObject)
        {
            scripting.setNativePointer(managedObject, static_cast<GameObject*>(nullptr));
            if (gcHandle != 0)
                scripting.unpin(gcHandle);
            gcHandle = 0;
        }
        Engine& engine = *Engine::getSingleton();
        auto& roots = engine.rootTransforms;
        auto it = std::find(roots.begin(), roots.end(), transform);
        if (it != roots.end())
            roots.erase(it);
        // Tells takeApart that no root entry is left to look for.
        offRootList = true;
        engine.gameObjectsDirty = true;
    }

    GameObject* GameObject::clone()
    {
        Engine& engine = *Engine::getSingleton();
        std::deque<std::pair<Transform*, Transform*>> work;
        // Each entry pairs a source transform with the parent for its copy. The first copy gets
        // the original's own parent, so the object must have a transform.
        work.emplace_back(transform, transform->parent);
        std::vector<std::pair<GameObject*, GameObject*>> copies;
        GameObject* result = nullptr;

        while (!work.empty())
        {
            auto [source, copyParent] = work.front();
            work.pop_front();
            GameObject* from = source->gameObject;

            GameObject* copy = engine.createGameObject();
            copy->name = from->name;
            copy->nameHash = from->nameHash;
            copy->layer = from->layer;
            copy->navigationStatic = from->navigationStatic;
            copy->lightingStatic = from->lightingStatic;
            copy->batchingStatic = from->batchingStatic;
            // The flag is copied without setBatchingStatic, so the revision is raised here for a
            // batching-static copy.
            batchingRevision += copy->batchingStatic ? 1 : 0;
            copy->occlusionStatic = from->occlusionStatic;
            copy->enabled = from->enabled;
            copy->active = from->active;
            copy->inScene = from->inScene;

            copy->transform->setTransformMatrix(source->getTransformMatrix());
            copy->transform->setParent(copyParent);

            copies.emplace_back(from, copy);
            if (!result)
                result = copy;

            for (Component* component : from->components)
            {
                if (component == from->transform)
                    continue;
                // A component whose onClone gives null is left out of the copy.
                if (Component* duplicate = component->onClone())
                    copy->addComponent(duplicate);
            }

            std::vector<std::pair<Transform*, Transform*>> next;
            for (Transform* child : source->children)
            {
                // A child transform without an object is skipped together with everything below
                // it.
                if (child->gameObject)
                    next.emplace_back(child, copy->transform);
            }
            work.insert(work.begin(), next.begin(), next.end());
        }

        // Waits until all copies exist, as a component may refer to an object copied after its
        // own. Every component hears every pair: 3 copies with 4 components each make 12 times 3,
        // or 36 calls.
        for (auto& entry : copies)
        {
            std::vector<Component*> list = entry.second->components;
            for (Component* component : list)
            {
                for (auto& pair : copies)
                    component->onRemapReference(pair.first->uniqueName, pair.second->uniqueName);
            }
        }
        // A separate pass, so that no component refreshes before all the remapping is done.
        for (auto& entry : copies)
        {
            std::vector<Component*> list = entry.second->components;
            for (Component* component : list)
                component->onRefresh();
        }

        if (engine.isRuntime)
            Services::scripting().callObjectFunction(result, "Start");
        return result;
    }
}
