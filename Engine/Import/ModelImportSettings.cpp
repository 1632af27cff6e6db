/*
 * Locates, reads and writes the settings record that belongs to a model. The path is derived from
 * the model's name first, and an empty path stands for a rejected name: forModel then returns the
 * defaults and save refuses to write.
 */
#include "Import/ModelImportSettings.h"

#include "Assets/Asset.h"
#include "Core/Debug.h"
#include "Core/Engine.h"
#include "Core/IO.h"

namespace GX
{
    std::string ModelImportSettings::metaPath(const std::string& libraryFolder, const std::string& modelName)
    {
        if (modelName.empty() || !Asset::checkName(libraryFolder, modelName))
            return std::string();
        return libraryFolder + modelName + ".meta";
    }

    std::string ModelImportSettings::metaPath(const std::string& modelName)
    {
        return metaPath(Engine::getSingleton()->libraryPath, modelName);
    }

    ModelImportSettings ModelImportSettings::forModel(const std::string& modelName)
    {
        ModelImportSettings result;
        // Kept even when no file exists yet, so a later save() without arguments creates it there.
        result.path = metaPath(modelName);
        if (!result.path.empty() && IO::fileExists(result.path))
            result.load(result.path);
        return result;
    }

    void ModelImportSettings::load(const std::string& filePath)
    {
        settings.load(filePath);
        path = filePath;
    }

    bool ModelImportSettings::save(const std::string& filePath)
    {
        // Set before the checks, so a failed save changes the remembered path too.
        path = filePath;
        if (filePath.empty())
        {
            Debug::logError("Error saving asset meta file: no path");
            return false;
        }
        const std::string folder = IO::getFilePath(filePath);
        // An empty folder means the path has no directory part, and there is nothing to create.
        if (!folder.empty() && !IO::dirExists(folder))
            IO::createDir(folder, true);
        return settings.save(filePath);
    }
}
