#include "Serialization/SProject.h"

#include "Core/Debug.h"
#include "Serialization/BinarySerializer.h"

#include <algorithm>
#include <exception>
#include <mutex>
#include <set>
#include <utility>

namespace GX
{
    bool SProject::operator==(const SProject&) const = default;
    void SProject::serialize(Serializer* s)
    {
        Archive::serialize(s);
        data(name);
        data(path);
        data(projectVersion);
    }

    bool SProjectInfo::operator==(const SProjectInfo&) const = default;
    void SProjectInfo::serialize(Serializer* s)
    {
        Archive::serialize(s);
        data(projects);
    }

    bool SModel3DMeta::operator==(const SModel3DMeta&) const = default;
    void SModel3DMeta::serialize(Serializer* s)
    {
        Archive::serialize(s);
        data(calculateNormals);
        data(maxSmoothingAngle);
        data(scaleFactor);
        data(optimizeMeshes);
        data(generateLightmapUVs);
        data(generateLOD);
        data(lodLevels);
        data(lodError);
        data(preserveMeshTopology);
    }

    int32_t SModel3DMeta::clampLodLevels(int32_t levels, const std::string& source)
    {
        if (levels >= minLodLevels && levels <= maxLodLevels)
            return levels;
        const int32_t clamped = std::clamp(levels, minLodLevels, maxLodLevels);
        // A file is read again at every selection and import: its warning is given once.
        static std::mutex mutex;
        static std::set<std::pair<std::string, int32_t>> logged;
        bool first = false;
        {
            std::lock_guard<std::mutex> lock(mutex);
            first = logged.emplace(source, levels).second;
        }
        if (first)
            Debug::logWarning("[" + source + "] LOD levels " + std::to_string(levels) + " is outside " +
                              std::to_string(minLodLevels) + ".." + std::to_string(maxLodLevels) + ": " +
                              std::to_string(clamped) + " used");
        return clamped;
    }

    bool SModel3DMeta::save(const std::string& metaPath)
    {
        std::string error;
        if (BinarySerializer::saveFile(metaPath, *this, "3D Model Meta", &error))
            return true;
        Debug::logError(Debug::savingError(metaPath, "asset meta file") + error);
        return false;
    }

    void SModel3DMeta::load(const std::string& metaPath)
    {
        // Read into a fresh record so a damaged file changes nothing.
        SModel3DMeta read;
        try
        {
            BinarySerializer::loadFile(metaPath, read, "3D Model Meta");
        }
        catch (const std::exception& e)
        {
            const std::string what = e.what();
            Debug::logError(Debug::loadingError(metaPath, "asset meta file") + (what.empty() ? "Unknown exception" : what));
            return;
        }
        catch (...)
        {
            Debug::logError(Debug::loadingError(metaPath, "asset meta file") + "Unknown exception");
            return;
        }
        read.lodLevels = clampLodLevels(read.lodLevels, metaPath);
        *this = read;
    }
}
