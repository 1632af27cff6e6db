#pragma once

#include "Serialization/Archive.h"
#include "Serialization/SBasic.h"
#include "Serialization/SMatrix4.h"

#include <cstdint>
#include <string>
#include <vector>

namespace GX
{
    // Records of the ".mesh" file (data type "Mesh"), all version 0.

    // One vertex, 152 bytes: the colour is stored as four floats of 0 to 1.
    class SVertexBuffer : public Archive
    {
    public:
        bool operator==(const SVertexBuffer&) const = default;

        void serialize(Serializer* s) override
        {
            Archive::serialize(s);
            data(position);
            data(normal);
            data(tangent);
            data(bitangent);
            data(texcoord0);
            data(texcoord1);
            data(blendWeights);
            data(blendIndices);
            data(color);
        }

        SVector3 position;
        SVector3 normal;
        SVector3 tangent;
        SVector3 bitangent;
        SVector2 texcoord0;
        SVector2 texcoord1;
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
