#pragma once

#include <cstdint>
#include <string>

#include "Core/Services.h"

namespace GX
{
    // Base of native objects that have a C# twin but are not components
    // (sub-meshes, render textures). The twin points back through `object_ptr`.
    class Object
    {
    public:
        virtual ~Object();

        // Adopts an existing managed object as the twin, releasing any earlier one.
        void setManagedObject(MonoObject* object);
        void releaseManagedObject();

        MonoClass* getManagedClass() const { return managedClass; }
        MonoObject* getManagedObject() const { return managedObject; }
        std::uint32_t getGCHandle() const { return gcHandle; }

    protected:
        Object() = default;
        Object(const Object&) = delete;
        Object& operator=(const Object&) = delete;

        // For derived constructors: takes the cached C# class of the type and,
        // while scripting runs, makes a twin (no managed constructor is run).
        void initManagedObject(const std::string& typeName);

        MonoClass* managedClass = nullptr;
        MonoObject* managedObject = nullptr;
        std::uint32_t gcHandle = 0;
    };
}
