// The ".mesh" file: static load and save of GX::Mesh.
#include "Assets/Mesh.h"
#include "Assets/MeshRecords.h"

#include "Core/Debug.h"
#include "Core/Hash.h"
#include "Serialization/BinarySerializer.h"
#include "Serialization/Serializer.h"

#include <cmath>
#include <stdexcept>

namespace GX
{
    namespace
    {
        constexpr float byteToFloat = 0.003921569f;

        std::uint8_t floatToByte(float value)
        {
            // Truncated toward zero and limited to 0..255; NaN gives 0.
            if (!(value > 0.0f))
                return 0;
            const float scaled = value * 255.0f;
            if (scaled >= 255.0f)
                return 255;
            return static_cast<std::uint8_t>(scaled);
        }

        glm::vec3 v3(const SVector3& s) { return s.getValue(); }
        glm::vec2 v2(const SVector2& s) { return s.getValue(); }
        glm::vec4 v4(const SVector4& s) { return s.getValue(); }
    }

    Mesh* Mesh::load(std::string location, std::string name)
    {
        const std::string path = location + name;
        Asset* registered = Asset::getLoadedAsset(location, name);
        auto* mesh = dynamic_cast<Mesh*>(registered);
        if (registered && !mesh)
        {
            Debug::log("[" + path + "] Error loading mesh: another asset is registered there", Debug::Error, true);
            return nullptr;
        }
        if (mesh && mesh->loaded)
            return mesh;
        if (location.empty() || !Asset::checkName(location, name))
            return nullptr;
        if (!Asset::fileExists(location, name))
        {
            Debug::log("[" + path + "] Error loading mesh: file does not exists", Debug::Error, true);
            return nullptr;
        }
        if (!mesh)
        {
            mesh = new Mesh();
            mesh->location = location;
            mesh->name = name;
        }

        SMesh record;
        try
        {
            Asset::readRecord(location, name, record, "Mesh");
        }
        catch (const std::exception& e)
        {
            Debug::log("[" + name + "] Error loading model cache: " + Asset::describe(e), Debug::Error, true);
        }

        mesh->sourceNodeName = record.sourceNodeName;
        mesh->sourceFile = record.sourceFile;
        for (const SSubMesh& stored : record.subMeshes)
        {
            auto* subMesh = new SubMesh();
            subMesh->materialName = stored.materialName;
            subMesh->hasLightmapUVs = stored.hasLightmapUVs;
            subMesh->vertices.resize(stored.vertices.size());
            for (std::size_t i = 0; i < stored.vertices.size(); ++i)
            {
                const SVertexBuffer& s = stored.vertices[i];
                MeshVertex& v = subMesh->vertices[i];
                v.position = v3(s.position);
                v.normal = v3(s.normal);
                v.tangent = v3(s.tangent);
                v.bitangent = v3(s.bitangent);
                v.texcoord0 = v2(s.texcoord0);
                v.texcoord1 = v2(s.texcoord1);
                v.blendWeights = v4(s.blendWeights);
                v.blendIndices = v4(s.blendIndices);
                v.color[0] = floatToByte(s.color.r);
                v.color[1] = floatToByte(s.color.g);
                v.color[2] = floatToByte(s.color.b);
                v.color[3] = floatToByte(s.color.a);
            }
            subMesh->indices = stored.indices;
            for (const SLodInfo& lod : stored.lods)
                subMesh->lodIndices.push_back(lod.indices);
            for (const SBoneInfo& b : stored.bones)
            {
                auto* bone = new BoneInfo();
                bone->name = b.name;
                bone->nameHash = Hash::fnv1a(b.name);
                bone->offsetMatrix = b.offsetMatrix.getValue();
                subMesh->bones.push_back(bone);
            }
            mesh->subMeshes.push_back(subMesh);
        }

        mesh->load();
        return mesh;
    }

    void Mesh::save() { saveToFile(location + name); }

    void Mesh::saveToFile(std::string path)
    {
        SMesh record;
        record.sourceNodeName = sourceNodeName;
        record.sourceFile = sourceFile;
        for (const SubMesh* subMesh : subMeshes)
        {
            SSubMesh& s = record.subMeshes.emplace_back();
            s.materialName = subMesh->materialName;
            s.hasLightmapUVs = subMesh->hasLightmapUVs;
            s.vertices.reserve(subMesh->vertices.size());
            for (const MeshVertex& v : subMesh->vertices)
            {
                SVertexBuffer& sv = s.vertices.emplace_back();
                sv.position = v.position;
                sv.normal = v.normal;
                sv.tangent = v.tangent;
                sv.bitangent = v.bitangent;
                sv.texcoord0 = v.texcoord0;
                sv.texcoord1 = v.texcoord1;
                sv.blendWeights = v.blendWeights;
                sv.blendIndices = v.blendIndices;
                sv.color = SColor(v.color[0] * byteToFloat, v.color[1] * byteToFloat, v.color[2] * byteToFloat,
                                  v.color[3] * byteToFloat);
            }
            s.indices = subMesh->indices;
            for (const auto& lod : subMesh->lodIndices)
                s.lods.emplace_back().indices = lod;
            for (const BoneInfo* bone : subMesh->bones)
            {
                SBoneInfo& sb = s.bones.emplace_back();
                sb.name = bone->name;
                sb.offsetMatrix = SMatrix4(bone->offsetMatrix);
            }
        }
        std::string error;
        if (!BinarySerializer::saveFile(path, record, "Mesh", &error))
            throw std::invalid_argument(Serializer::writeFailed);
    }
}
