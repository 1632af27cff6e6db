/*
 * Hands out cached prefabs: load() returns a registered prefab that is already loaded, and
 * otherwise reads the file into the registered object or a new one, while reload() unloads a
 * loaded prefab before calling load() again.
 */
#include "Assets/Prefab.h"

#include "Core/Debug.h"
#include "Core/Services.h"

namespace GX
{
    Prefab::Prefab() : Asset(Services::scripting().getClass("Prefab")) {}

    void Prefab::reload()
    {
        if ((location + name).empty())
            return;
        if (loaded)
            unload();
        load(location, name, true);
    }

    Prefab* Prefab::load(std::string location, std::string name, bool logMissing)
    {
        Prefab* prefab = static_cast<Prefab*>(getLoadedAsset(location, name));
        if (prefab && prefab->loaded)
            return prefab;
        if (location.empty() || name.empty() || !checkName(location, name))
            return nullptr;
        if (!fileExists(location, name))
        {
            if (logMissing)
                Debug::log(Debug::loadingError(location + name, "prefab") + "file does not exists", Debug::Warning,
                           true);
            return nullptr;
        }
        if (!prefab)
        {
            prefab = new Prefab();
            prefab->location = location;
            prefab->name = name;
        }
        // Starts from an empty record, so that nothing of an earlier read is left mixed in when
        // the new read stops halfway and the error is only logged.
        prefab->scene = SScene();
        try
        {
            readRecord(location, name, prefab->scene, "Prefab");
        }
        catch (const std::exception& e)
        {
            Debug::log(Debug::loadingError(name, "prefab") + describe(e), Debug::Info, true);
        }
        prefab->Asset::load();
        return prefab;
    }

    void Prefab::unloadAll() { unloadAllOfType("Prefab"); }
}
