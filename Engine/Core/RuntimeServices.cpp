/*
 * Forwards both accessors to the registry's slot for this type, shared by the whole process.
 */
#include "Core/RuntimeServices.h"

#include "Core/ServiceRegistry.h"

namespace GX
{
    RuntimeServices& RuntimeServices::get() { return ServiceRegistry<RuntimeServices>::get(); }

    void RuntimeServices::set(RuntimeServices* services) { ServiceRegistry<RuntimeServices>::set(services); }
}
