#pragma once

#include "Serialization/SProject.h"

#include <string>

namespace GX
{
    // The import settings of one model file: a SModel3DMeta record kept in the
    // library folder at the model's name (relative to its location) + ".meta",
    // and the path it was last read from or written to.
    class ModelImportSettings
    {
    public:
        // libraryFolder + modelName + ".meta"; empty when the name is empty or
        // climbs out of its location.
        static std::string metaPath(const std::string& libraryFolder, const std::string& modelName);
        // The same under the engine's library folder.
        static std::string metaPath(const std::string& modelName);

        // The defaults, replaced by the model's meta file when it exists.
        static ModelImportSettings forModel(const std::string& modelName);

        // Reads the file into `settings` (a failure is logged and keeps the
        // current values); remembers the path either way.
        void load(const std::string& filePath);
        // Writes `settings` atomically, creating the file's folder; remembers
        // the path. False (logged) when it cannot be written.
        bool save(const std::string& filePath);
        // Writes to the remembered path.
        bool save() { return save(path); }

        SModel3DMeta settings;
        std::string path;
    };
}
