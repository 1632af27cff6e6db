#pragma once

#include "Assets/Asset.h"
#include "Serialization/SGameObject.h"

#include <string>

namespace GX
{
    // A ".prefab" file held in memory: the saved hierarchy (a scene record of
    // data type "Prefab") that scene instantiation reads, any number of times,
    // without reading the file again.
    class Prefab : public Asset
    {
    public:
        Prefab();
        ~Prefab() override = default;

        using Asset::load;
        std::string getAssetType() override { return "Prefab"; }
        // Reads the file again into the same object.
        void reload() override;

        // The registered prefab, or one read from location + name. Null when
        // the file is missing (a warning when `logMissing`). An unreadable
        // file gives a registered prefab holding what was read.
        static Prefab* load(std::string location, std::string name, bool logMissing = true);
        static void unloadAll();

        SScene scene;
    };
}
