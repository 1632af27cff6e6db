#pragma once

#include "Serialization/Archive.h"

#include <string>
#include <vector>

namespace GX
{
    // One entry of the recent-projects list.
    class SProject : public Archive
    {
    public:
        bool operator==(const SProject&) const;

        void serialize(Serializer* s) override;

        std::string name;
        // The project's folder, ending in "/"; identifies the entry.
        std::string path;
        // The project's version text (the record's own version is `version`).
        std::string projectVersion;
    };

    // Root record of the recent-projects list.
    class SProjectInfo : public Archive
    {
    public:
        bool operator==(const SProjectInfo&) const;

        void serialize(Serializer* s) override;

        std::vector<SProject> projects;
    };

    // Import settings of a 3D model, kept in "<model path>.meta".
    class SModel3DMeta : public Archive
    {
    public:
        bool operator==(const SModel3DMeta&) const;

        void serialize(Serializer* s) override;

        // The level-of-detail counts the inspector offers and import builds.
        static constexpr int32_t minLodLevels = 1;
        static constexpr int32_t maxLodLevels = 3;
        // `levels` brought into minLodLevels..maxLodLevels; a value outside is
        // logged once per `source` (the file or model it came from) and value.
        static int32_t clampLodLevels(int32_t levels, const std::string& source);

        // Saves to the meta file; false (with the reason logged) on failure.
        bool save(const std::string& metaPath);
        // Reads the meta file (its LOD count clamped); on any failure logs it and keeps the current values.
        void load(const std::string& metaPath);

        bool calculateNormals = false;
        float maxSmoothingAngle = 80;
        float scaleFactor = 1;
        bool optimizeMeshes = false;
        bool generateLightmapUVs = false;
        bool generateLOD = false;
        int32_t lodLevels = 2;
        float lodError = 0.25f;
        bool preserveMeshTopology = false;
    };
}
