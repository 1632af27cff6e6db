#pragma once

// A copy of the Showcase sample whose scene a test changes before the Editor opens it.

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "Serialization/BinarySerializer.h"
#include "Serialization/SGameObject.h"

namespace testsupport
{
    // Copies <sourceDir>/Samples/Showcase to `to` (replacing it), reads its scene record, lets `edit` change it and
    // writes it back; false when `edit` refuses or the scene cannot be written.
    inline bool copyShowcase(const std::filesystem::path& to, const std::string& sourceDir,
                             const std::function<bool(GX::SScene&)>& edit)
    {
        namespace fs = std::filesystem;
        fs::remove_all(to);
        fs::copy(sourceDir + "/Samples/Showcase", to, fs::copy_options::recursive);
        const fs::path scene = to / "Assets/Scenes/Showcase.scene";
        GX::SScene record;
        {
            std::ifstream in(scene, std::ios::binary);
            GX::BinarySerializer().deserialize(in, &record, "Scene");
        }
        if (!edit(record))
            return false;
        std::ofstream out(scene, std::ios::binary | std::ios::trunc);
        out << GX::BinarySerializer::toBytes(record, "Scene");
        return out.good();
    }
}
