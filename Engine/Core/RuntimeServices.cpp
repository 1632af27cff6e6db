#include "Core/RuntimeServices.h"

namespace GX
{
    namespace
    {
        RuntimeServices defaultServices;
        RuntimeServices* installed = nullptr;
    }

    RuntimeServices& RuntimeServices::get()
    {
        return installed ? *installed : defaultServices;
    }

    void RuntimeServices::set(RuntimeServices* services)
    {
        installed = services;
    }
}
