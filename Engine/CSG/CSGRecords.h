#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Assets/MeshRecords.h"
#include "Serialization/Archive.h"
#include "Serialization/SBasic.h"

namespace GX
{
    // Records of the CSG geometry cache (data type "CSG Geometry"), all version 0.

    // One world-space vertex, 112 bytes: the shared attributes, then the colour
    // as four floats (byte x 0.003921569). Skinning data is not stored.
    class SCSGSubMeshVertexBuffer : public SVertexGeometry
    {
    public:
        bool operator==(const SCSGSubMeshVertexBuffer&) const = default;

        void serialize(Serializer* s) override
        {
            SVertexGeometry::serialize(s);
            data(color);
        }

        SColor color;
    };

    class SCSGSubMesh : public Archive
    {
    public:
        bool operator==(const SCSGSubMesh&) const = default;

        void serialize(Serializer* s) override
        {
            Archive::serialize(s);
            data(material);
            data(name);
            data(castShadows);
            data(layer);
            data(vertices);
            data(indices);
            data(brushHashes);
        }

        // Asset name; "" for the default CSG material.
        std::string material;
        std::string name;
        bool castShadows = true;
        std::int32_t layer = 0;
        std::vector<SCSGSubMeshVertexBuffer> vertices;
        std::vector<std::uint32_t> indices;
        std::vector<std::uint64_t> brushHashes;
    };

    class SCSGGeometry : public Archive
    {
    public:
        static constexpr const char* dataType = "CSG Geometry";

        bool operator==(const SCSGGeometry&) const = default;

        void serialize(Serializer* s) override
        {
            Archive::serialize(s);
            data(subMeshes);
        }

        // Writes location + name atomically; throws std::invalid_argument
        // ("Writing to file failed") when it cannot be written.
        void save(const std::string& location, const std::string& name);
        // Reads location + name from the folder, or from the resource archive
        // standing for it. False when it is missing (silently) or cannot be read
        // (logged "Error loading CSG geometry cache: " + reason); a sub-mesh
        // whose indices pass its vertices or whose brush hashes are not one per
        // vertex is a read error. After a failure the record is empty.
        bool load(const std::string& location, const std::string& name);
        // Empties every sub-mesh's vertex and index lists, then the list.
        void clear();

        std::vector<SCSGSubMesh> subMeshes;
    };
}
