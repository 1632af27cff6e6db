#pragma once

namespace GX
{
    // One installed implementation per service type, with a default that does
    // nothing. The defaults are never destroyed, so objects torn down at
    // process exit can still reach them.
    template <typename T>
    class ServiceRegistry
    {
    public:
        // The installed implementation, or the default when none is installed.
        static T& get()
        {
            static T* fallback = new T();
            T* current = slot();
            return current ? *current : *fallback;
        }

        // Installs an implementation (not owned); null restores the default.
        static void set(T* service) { slot() = service; }

    private:
        // The installed implementation, null when none.
        static T*& slot()
        {
            static T* current = nullptr;
            return current;
        }
    };
}

// Defines a facade's getter and setter of one registered service type.
#define GX_SERVICE_SLOT(Facade, Type, getter, setter)                            \
    Type& Facade::getter() { return ::GX::ServiceRegistry<Type>::get(); }        \
    void Facade::setter(Type* service) { ::GX::ServiceRegistry<Type>::set(service); }
