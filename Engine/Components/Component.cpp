/*
 * Ties a native component to its C# twin and provides references that notice when the component is
 * destroyed. A derived constructor calls initManagedObject, which looks up the class by name and
 * makes the twin. The twin is pinned and given a native pointer, which is cleared before the pin
 * is released. The destructor and destroyManagedObject both end in releaseTwin.
 */
#include "Components/Component.h"

namespace GX
{
    Component::~Component()
    {
        // The derived part is gone here: only the base's onReleaseManaged runs.
        releaseTwin();
    }

    void Component::setEnabled(bool value)
    {
        enabled = value;
        onStateChanged();
    }

    void Component::initManagedObject(const std::string& typeName)
    {
        managedClass = Services::scripting().getClass(typeName);
        if (managedClass)
            createManagedObject();
    }

    void Component::createManagedObject()
    {
        ScriptingService& scripting = Services::scripting();
        if (!scripting.isRunning() || !managedClass)
            return;
        // A twin left from before would keep its pinned handle forever.
        if (managedObject)
        {
            scripting.setNativePointer(managedObject, static_cast<Component*>(nullptr));
            if (gcHandle != 0)
                scripting.unpin(gcHandle);
            gcHandle = 0;
            managedObject = nullptr;
        }
        managedObject = scripting.newObject(managedClass);
        if (!managedObject)
            return;
        // The C# constructor runs before the native pointer is set, so it cannot count on reaching
        // this component.
        scripting.execute(managedObject, ".ctor", "");
        gcHandle = scripting.pin(managedObject);
        scripting.setNativePointer(managedObject, this);
    }

    void Component::destroyManagedObject() { releaseTwin(); }

    void Component::releaseTwin()
    {
        ScriptingService& scripting = Services::scripting();
        // A second call finds no twin and returns, so the destructor may follow
        // destroyManagedObject.
        if (!scripting.isRunning() || !managedObject)
            return;
        scripting.setNativePointer(managedObject, static_cast<Component*>(nullptr));
        if (gcHandle != 0)
            scripting.unpin(gcHandle);
        gcHandle = 0;
        managedObject = nullptr;
        // Called last, when the handle and the twin are already cleared.
        onReleaseManaged();
    }

    ComponentRef::ComponentRef(Component* component)
    {
        if (!component)
            return;
        if (!component->life)
            component->life = std::make_shared<Component*>(component);
        life = component->life;
    }

    Component* ComponentRef::get() const
    {
        const std::shared_ptr<Component*> alive = life.lock();
        return alive ? *alive : nullptr;
    }
}
