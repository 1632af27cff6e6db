/*
 * Ties a native object to its managed twin with a garbage-collector handle on the twin and a
 * pointer from the twin back to the native object. Creating and adopting set up both links;
 * releasing undoes them, before each adoption and in the destructor.
 */
#include "Core/Object.h"

namespace GX
{
    Object::~Object() { releaseManagedObject(); }

    void Object::initManagedObject(const std::string& typeName)
    {
        ScriptingService& scripting = Services::scripting();
        // The class is kept even when no twin can be made.
        managedClass = scripting.getClass(typeName);
        if (!scripting.isRunning() || !managedClass)
            return;
        managedObject = scripting.newObject(managedClass);
        if (!managedObject)
            return;
        gcHandle = scripting.pin(managedObject);
        scripting.setNativePointer(managedObject, this);
    }

    void Object::setManagedObject(MonoObject* object)
    {
        releaseManagedObject();
        ScriptingService& scripting = Services::scripting();
        managedObject = object;
        if (!object)
            return;
        gcHandle = scripting.pin(object);
        scripting.setNativePointer(object, this);
    }

    void Object::releaseManagedObject()
    {
        ScriptingService& scripting = Services::scripting();
        if (!scripting.isRunning() || !managedObject)
            return;
        // Cleared first, while the handle still holds the twin.
        scripting.setNativePointer(managedObject, static_cast<Object*>(nullptr));
        if (gcHandle != 0)
            scripting.unpin(gcHandle);
        gcHandle = 0;
        managedObject = nullptr;
    }
}
