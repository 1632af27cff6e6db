#pragma once

#include <string>

#include "Assets/Asset.h"
#include "Core/Debug.h"

namespace GX
{
    // The shared loader of the assets that only name a media file: the
    // registered loaded asset, or the registered unloaded one (or a new one)
    // marked loaded when location + name exists. A missing file gives null,
    // logged as "[" + location + name + "] Error loading <what>: file does
    // not exists" (a warning) when `logMissing`.
    template <typename T>
    T* loadNamedFile(const std::string& location, const std::string& name, bool logMissing, const char* what)
    {
        T* asset = static_cast<T*>(Asset::getLoadedAsset(location, name));
        if (asset && asset->loaded)
            return asset;
        if (location.empty() || name.empty() || !Asset::checkName(location, name))
            return nullptr;
        if (!Asset::fileExists(location, name))
        {
            if (logMissing)
                Debug::log("[" + location + name + "] Error loading " + what + ": file does not exists",
                           Debug::Warning, true);
            return nullptr;
        }
        if (!asset)
        {
            asset = new T();
            asset->location = location;
            asset->name = name;
        }
        asset->Asset::load();
        return asset;
    }

    // Reload of such an asset: unloads it when loaded, then loads it again with logging.
    template <typename T>
    void reloadNamedFile(T& asset)
    {
        if (asset.loaded)
            asset.unload();
        T::load(asset.location, asset.name, true);
    }
}
