#include "Core/RuntimeServices.h"

#include "Assets/Asset.h"

namespace GX
{
    namespace
    {
        RuntimeServices defaultServices;
        RuntimeServices* installed = nullptr;
    }

    void RuntimeServices::unloadAssets()
    {
        Asset::unloadAll();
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
