#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Assets/MeshRecords.h"
#include "Serialization/Archive.h"
#include "Serialization/SBasic.h"

namespace GX
{
    // Records of the static-geometry cache (data type "Batched Geometry"), all
    // version 0.

    // One world-space vertex; the colour is stored as four floats of 0 to 1.
    // Bone weights and indices are not stored.
    class SBatchVertexBuffer : public SVertexGeometry
    {
    public:
        bool operator==(const SBatchVertexBuffer&) const = default;

        void serialize(Serializer* s) override
        {
            SVertexGeometry::serialize(s);
            data(color);
        }

        SColor color;
    };

    class SBatch : public Archive
    {
    public:
        bool operator==(const SBatch&) const = default;

        void serialize(Serializer* s) override
        {
            Archive::serialize(s);
            data(materialName);
            data(lightmapName);
            data(transparent);
            data(lightmapStatic);
            data(hasLightmapUvs);
            data(castShadows);
            data(lightmapSize);
            data(layer);
            data(id);
            data(vertices);
            data(indices);
        }

        std::string materialName;
        std::string lightmapName;
        bool transparent = false;
        bool lightmapStatic = false;
        bool hasLightmapUvs = false;
        bool castShadows = true;
        char lightmapSize = 0;
        std::int32_t layer = 0;
        std::int32_t id = 0;
        std::vector<SBatchVertexBuffer> vertices;
        std::vector<std::uint32_t> indices;
    };

    class SBatchedGeometry : public Archive
    {
    public:
        static constexpr const char* dataType = "Batched Geometry";

        bool operator==(const SBatchedGeometry&) const = default;

        void serialize(Serializer* s) override
        {
            Archive::serialize(s);
            data(batches);
        }

        // Writes folder + fileName atomically; throws std::invalid_argument with
        // the serializer's message when it cannot be written.
        void save(const std::string& folder, const std::string& fileName);
        // Clears the record, then reads folder + fileName (a folder on disk or
        // an opened resource archive). False without a log line when the file
        // is missing; a damaged file is logged and gives false.
        bool load(const std::string& folder, const std::string& fileName);

        std::vector<SBatch> batches;
    };
}
