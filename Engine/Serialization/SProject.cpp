#include "Serialization/SProject.h"

#include "Core/Debug.h"
#include "Serialization/BinarySerializer.h"

#include <exception>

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
        *this = read;
    }
}
