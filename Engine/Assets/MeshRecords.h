#pragma once

#include "Serialization/Archive.h"
#include "Serialization/SBasic.h"
#include "Serialization/SMatrix4.h"

#include <cstdint>
#include <string>
#include <vector>

namespace GX
{
    struct MeshVertex;

    // Records of the ".mesh" file (data type "Mesh"), all version 0.

    // The attributes every vertex record stores first, after its version:
    // position, normal, tangent, bitangent and the two UV sets. The mesh and
    // the static-batch vertex records add their own fields after them.
    class SVertexGeometry : public Archive
    {
    public:
        bool operator==(const SVertexGeometry&) const = default;

        void serialize(Serializer* s) override
        {
            Archive::serialize(s);
            data(position);
            data(normal);
            data(tangent);
            data(bitangent);
            data(texCoord0);
            data(texCoord1);
        }

        // Takes the attributes of a runtime vertex.
        void store(const MeshVertex& v);
        // Gives the attributes to a runtime vertex.
        void load(MeshVertex& v) const;

        SVector3 position;
        SVector3 normal;
        SVector3 tangent;
        SVector3 bitangent;
        SVector2 texCoord0;
        SVector2 texCoord1;
    };

    // Appends one record per runtime vertex: its shared attributes, then the
    // fields `extra` fills from the vertex.
    template <typename Record, typename Extra>
    void storeVertices(std::vector<Record>& records, const std::vector<MeshVertex>& vertices, Extra&& extra)
    {
        records.reserve(records.size() + vertices.size());
        for (const MeshVertex& v : vertices)
        {
            Record& record = records.emplace_back();
            record.store(v);
            extra(record, v);
        }
    }

    // A stored colour channel of 0 to 1 as its byte: x 255 truncated toward
    // zero and limited to 0..255; NaN gives 0. Branch-free, for bulk decoding.
    inline std::uint8_t colorChannelByte(float value)
    {
        float scaled = value > 0.0f ? value * 255.0f : 0.0f;
        scaled = scaled < 255.0f ? scaled : 255.0f;
        return static_cast<std::uint8_t>(static_cast<int>(scaled));
    }

    // One vertex, 152 bytes: the colour is stored as four floats of 0 to 1.
    class SVertexBuffer : public SVertexGeometry
    {
    public:
        bool operator==(const SVertexBuffer&) const = default;

        void serialize(Serializer* s) override
        {
            SVertexGeometry::serialize(s);
            data(blendWeights);
            data(blendIndices);
            data(color);
        }

        SVector4 blendWeights;
        SVector4 blendIndices;
        SColor color;
    };

    class SBoneInfo : public Archive
    {
    public:
        bool operator==(const SBoneInfo&) const = default;

        void serialize(Serializer* s) override
        {
            Archive::serialize(s);
            data(name);
            data(offsetMatrix);
        }

        std::string name;
        SMatrix4 offsetMatrix;
    };

    class SLodInfo : public Archive
    {
    public:
        bool operator==(const SLodInfo&) const = default;

        void serialize(Serializer* s) override
        {
            Archive::serialize(s);
            data(indices);
        }

        std::vector<uint32_t> indices;
    };

    class SSubMesh : public Archive
    {
    public:
        bool operator==(const SSubMesh&) const = default;

        void serialize(Serializer* s) override
        {
            Archive::serialize(s);
            data(materialName);
            data(hasLightmapUVs);
            data(vertices);
            data(indices);
            data(bones);
            data(lods);
        }

        std::string materialName;
        bool hasLightmapUVs = false;
        std::vector<SVertexBuffer> vertices;
        std::vector<uint32_t> indices;
        std::vector<SBoneInfo> bones;
        std::vector<SLodInfo> lods;
    };

    class SMesh : public Archive
    {
    public:
        bool operator==(const SMesh&) const = default;

        void serialize(Serializer* s) override
        {
            Archive::serialize(s);
            data(sourceNodeName);
            data(sourceFile);
            data(subMeshes);
        }

        std::string sourceNodeName;
        std::string sourceFile;
        std::vector<SSubMesh> subMeshes;
    };
}
