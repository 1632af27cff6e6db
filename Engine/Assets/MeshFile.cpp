// The ".mesh" file: static load and save of GX::Mesh.
#include "Assets/Mesh.h"
#include "Assets/MeshRecords.h"

#include "Core/Debug.h"
#include "Core/Hash.h"
#include "Core/IO.h"
#include "Serialization/BinarySerializer.h"
#include "Serialization/Serializer.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <istream>
#include <ostream>
#include <stdexcept>
#include <vector>

namespace GX
{
    namespace
    {
        constexpr float byteToFloat = 0.003921569f;

        MeshVertex toMeshVertex(const SVertexBuffer& s)
        {
            MeshVertex v;
            s.load(v);
            v.blendWeights = s.blendWeights.getValue();
            v.blendIndices = s.blendIndices.getValue();
            v.color[0] = colorChannelByte(s.color.r);
            v.color[1] = colorChannelByte(s.color.g);
            v.color[2] = colorChannelByte(s.color.b);
            v.color[3] = colorChannelByte(s.color.a);
            return v;
        }

        // An SVertexBuffer record is 38 four-byte words: its version, then
        // each field's version followed by its floats.
        constexpr std::size_t vertexWords = 38;
        constexpr std::size_t vertexBytes = vertexWords * 4;
        // Vertices decoded per read of the whole-record path.
        constexpr std::size_t vertexChunk = 4096;

        glm::vec2 vec2At(const std::uint32_t* w) { return {std::bit_cast<float>(w[0]), std::bit_cast<float>(w[1])}; }
        glm::vec3 vec3At(const std::uint32_t* w)
        {
            return {std::bit_cast<float>(w[0]), std::bit_cast<float>(w[1]), std::bit_cast<float>(w[2])};
        }
        glm::vec4 vec4At(const std::uint32_t* w)
        {
            return {std::bit_cast<float>(w[0]), std::bit_cast<float>(w[1]), std::bit_cast<float>(w[2]),
                    std::bit_cast<float>(w[3])};
        }

        MeshVertex decodeVertex(const std::uint32_t* w)
        {
            MeshVertex v;
            v.position = vec3At(w + 2);
            v.normal = vec3At(w + 6);
            v.tangent = vec3At(w + 10);
            v.bitangent = vec3At(w + 14);
            v.texcoord0 = vec2At(w + 18);
            v.texcoord1 = vec2At(w + 21);
            v.blendWeights = vec4At(w + 24);
            v.blendIndices = vec4At(w + 29);
            for (int c = 0; c < 4; ++c)
                v.color[c] = colorChannelByte(std::bit_cast<float>(w[34 + c]));
            return v;
        }

        // The same from the record's bytes in place (little-endian words, any alignment).
        MeshVertex decodeVertexBytes(const unsigned char* bytes, bool swap)
        {
            std::uint32_t w[vertexWords];
            std::memcpy(w, bytes, vertexBytes);
            if (swap)
                for (std::uint32_t& word : w)
                    word = __builtin_bswap32(word);
            return decodeVertex(w);
        }

        // Reads an SSubMesh record straight into a sub-mesh. A record cut
        // short leaves the sub-mesh with what was read, the element being
        // read included, as the record itself would hold it.
        class SubMeshReader : public Archive
        {
        public:
            explicit SubMeshReader(SubMesh& target) : subMesh(target) {}

            void serialize(Serializer* s) override
            {
                Archive::serialize(s);
                data(subMesh.materialName);
                data(subMesh.hasLightmapUVs);
                readVertices();
                data(subMesh.indices);
                readBones();
                readLods();
            }

        private:
            void readVertices()
            {
                std::int32_t count = 0;
                dataCount(count);
                std::vector<MeshVertex>& out = subMesh.vertices;
                out.clear();
                const std::int64_t left = serializer->bytesLeft();
                if (left < 0 || static_cast<std::int64_t>(count) > left / static_cast<std::int64_t>(vertexBytes))
                {
                    // Unknown size or a count past the end: record by record,
                    // up to the first one that cannot be read.
                    for (std::int32_t i = 0; i < count; ++i)
                    {
                        SVertexBuffer record;
                        try
                        {
                            record.serialize(serializer);
                        }
                        catch (...)
                        {
                            out.push_back(toMeshVertex(record));
                            throw;
                        }
                        out.push_back(toMeshVertex(record));
                    }
                    return;
                }

                // Every record is in the input: decoded in place from bytes in memory,
                // else read in chunks of raw words.
                const auto total = static_cast<std::size_t>(count);
                out.reserve(total);
                IO::prefaultForWrite(out.data(), total * sizeof(MeshVertex));
                if (const unsigned char* bytes = serializer->takeBytes(total * vertexBytes))
                {
                    for (std::size_t i = 0; i < total; ++i)
                        out.push_back(decodeVertexBytes(bytes + i * vertexBytes, serializer->swapBytes));
                    return;
                }
                std::vector<std::uint32_t> words(std::min(total, vertexChunk) * vertexWords);
                for (std::size_t first = 0; first < total; first += vertexChunk)
                {
                    const std::size_t n = std::min(vertexChunk, total - first);
                    serializer->readBytes(words.data(), n * vertexBytes);
                    if (serializer->swapBytes)
                        for (std::size_t i = 0; i < n * vertexWords; ++i)
                            words[i] = __builtin_bswap32(words[i]);
                    for (std::size_t i = 0; i < n; ++i)
                        out.push_back(decodeVertex(words.data() + i * vertexWords));
                }
            }

            void readBones()
            {
                std::int32_t count = 0;
                dataCount(count);
                for (std::int32_t i = 0; i < count; ++i)
                {
                    SBoneInfo record;
                    try
                    {
                        record.serialize(serializer);
                    }
                    catch (...)
                    {
                        addBone(record);
                        throw;
                    }
                    addBone(record);
                }
            }

            void addBone(const SBoneInfo& record)
            {
                auto* bone = new BoneInfo();
                bone->name = record.name;
                bone->nameHash = Hash::fnv1a(record.name);
                bone->offsetMatrix = record.offsetMatrix.getValue();
                subMesh.bones.push_back(bone);
            }

            void readLods()
            {
                std::int32_t count = 0;
                dataCount(count);
                for (std::int32_t i = 0; i < count; ++i)
                {
                    SLodInfo record;
                    try
                    {
                        record.serialize(serializer);
                    }
                    catch (...)
                    {
                        subMesh.lodIndices.push_back(std::move(record.indices));
                        throw;
                    }
                    subMesh.lodIndices.push_back(std::move(record.indices));
                }
            }

            SubMesh& subMesh;
        };

        // Reads an SMesh record straight into a mesh, appending its sub-meshes.
        class MeshReader : public Archive
        {
        public:
            explicit MeshReader(Mesh& target) : mesh(target) {}

            void serialize(Serializer* s) override
            {
                Archive::serialize(s);
                data(mesh.sourceNodeName);
                data(mesh.sourceFile);
                std::int32_t count = 0;
                dataCount(count);
                for (std::int32_t i = 0; i < count; ++i)
                {
                    auto* subMesh = new SubMesh();
                    mesh.subMeshes.push_back(subMesh);
                    SubMeshReader(*subMesh).serialize(s);
                }
            }

        private:
            Mesh& mesh;
        };
    }

    namespace
    {
        // Writes a mesh as its SMesh record would, the vertices of each
        // sub-mesh in one block of 38-word records (every version 0).
        class MeshWriter : public Archive
        {
        public:
            explicit MeshWriter(const Mesh& source) : mesh(source) {}

            void serialize(Serializer* s) override
            {
                Archive::serialize(s);
                std::string text = mesh.sourceNodeName;
                data(text);
                text = mesh.sourceFile;
                data(text);
                std::int32_t count = static_cast<std::int32_t>(mesh.subMeshes.size());
                dataCount(count);
                for (const SubMesh* subMesh : mesh.subMeshes)
                    writeSubMesh(*subMesh);
            }

        private:
            void writeSubMesh(const SubMesh& subMesh)
            {
                std::int32_t recordVersion = 0;
                data(recordVersion);
                std::string materialName = subMesh.materialName;
                data(materialName);
                bool lightmapUVs = subMesh.hasLightmapUVs;
                data(lightmapUVs);
                writeVertices(subMesh.vertices);
                // Written, not changed.
                data(const_cast<std::vector<std::uint32_t>&>(subMesh.indices));
                std::int32_t bones = static_cast<std::int32_t>(subMesh.bones.size());
                dataCount(bones);
                for (const BoneInfo* bone : subMesh.bones)
                {
                    SBoneInfo record;
                    record.name = bone->name;
                    record.offsetMatrix = SMatrix4(bone->offsetMatrix);
                    record.serialize(serializer);
                }
                std::int32_t lods = static_cast<std::int32_t>(subMesh.lodIndices.size());
                dataCount(lods);
                for (const auto& lod : subMesh.lodIndices)
                {
                    std::int32_t lodVersion = 0;
                    data(lodVersion);
                    data(const_cast<std::vector<std::uint32_t>&>(lod));
                }
            }

            void writeVertices(const std::vector<MeshVertex>& vertices)
            {
                std::int32_t count = static_cast<std::int32_t>(vertices.size());
                dataCount(count);
                // Encoded and written a chunk at a time; the versions stay 0.
                std::vector<std::uint32_t> words(std::min(vertices.size(), vertexChunk) * vertexWords, 0u);
                const auto put = [](std::uint32_t* w, std::initializer_list<float> values) {
                    for (float value : values)
                        *w++ = std::bit_cast<std::uint32_t>(value);
                };
                for (std::size_t first = 0; first < vertices.size(); first += vertexChunk)
                {
                    const std::size_t n = std::min(vertexChunk, vertices.size() - first);
                    for (std::size_t i = 0; i < n; ++i)
                    {
                        const MeshVertex& v = vertices[first + i];
                        std::uint32_t* w = words.data() + i * vertexWords;
                        // Words 0, 1, 5, 9, 13, 17, 20, 23, 28 and 33 are the versions.
                        put(w + 2, {v.position.x, v.position.y, v.position.z});
                        put(w + 6, {v.normal.x, v.normal.y, v.normal.z});
                        put(w + 10, {v.tangent.x, v.tangent.y, v.tangent.z});
                        put(w + 14, {v.bitangent.x, v.bitangent.y, v.bitangent.z});
                        put(w + 18, {v.texcoord0.x, v.texcoord0.y});
                        put(w + 21, {v.texcoord1.x, v.texcoord1.y});
                        put(w + 24, {v.blendWeights.x, v.blendWeights.y, v.blendWeights.z, v.blendWeights.w});
                        put(w + 29, {v.blendIndices.x, v.blendIndices.y, v.blendIndices.z, v.blendIndices.w});
                        put(w + 34, {v.color[0] * byteToFloat, v.color[1] * byteToFloat, v.color[2] * byteToFloat,
                                     v.color[3] * byteToFloat});
                    }
                    serializer->output->write(reinterpret_cast<const char*>(words.data()),
                                              static_cast<std::streamsize>(n * vertexBytes));
                    if (serializer->output->fail())
                        throw std::invalid_argument(Serializer::writeFailed);
                }
            }

            const Mesh& mesh;
        };
    }

    Mesh* Mesh::load(std::string location, std::string name)
    {
        const std::string path = location + name;
        Asset* registered = Asset::getLoadedAsset(location, name);
        auto* mesh = dynamic_cast<Mesh*>(registered);
        if (registered && !mesh)
        {
            Debug::log(Debug::loadingError(path, "mesh") + "another asset is registered there", Debug::Error, true);
            return nullptr;
        }
        if (mesh && mesh->loaded)
            return mesh;
        if (location.empty() || !Asset::checkName(location, name))
            return nullptr;
        if (!Asset::fileExists(location, name))
        {
            Debug::log(Debug::loadingError(path, "mesh") + "file does not exists", Debug::Error, true);
            return nullptr;
        }
        if (!mesh)
        {
            mesh = new Mesh();
            mesh->location = location;
            mesh->name = name;
        }

        // Read straight into the mesh: a damaged file leaves what was read.
        mesh->sourceNodeName.clear();
        mesh->sourceFile.clear();
        MeshReader reader(*mesh);
        try
        {
            Asset::readRecord(location, name, reader, "Mesh");
        }
        catch (const std::exception& e)
        {
            Debug::log(Debug::loadingError(name, "model cache") + Asset::describe(e), Debug::Error, true);
        }
        // A damaged file's indices may name vertices it does not hold: such a sub-mesh keeps no indices.
        for (SubMesh* subMesh : mesh->subMeshes)
            if (!subMesh->indicesInRange())
            {
                Debug::log(Debug::loadingError(name, "model cache") + "indices past the sub-mesh's vertices",
                           Debug::Error, true);
                subMesh->indices.clear();
                subMesh->lodIndices.clear();
            }

        mesh->load();
        return mesh;
    }

    std::uint8_t colorChannelByte(float value)
    {
        if (!(value > 0.0f))
            return 0;
        const float scaled = value * 255.0f;
        if (scaled >= 255.0f)
            return 255;
        return static_cast<std::uint8_t>(scaled);
    }

    void SVertexGeometry::store(const MeshVertex& v)
    {
        position = v.position;
        normal = v.normal;
        tangent = v.tangent;
        bitangent = v.bitangent;
        texCoord0 = v.texcoord0;
        texCoord1 = v.texcoord1;
    }

    void SVertexGeometry::load(MeshVertex& v) const
    {
        v.position = position.getValue();
        v.normal = normal.getValue();
        v.tangent = tangent.getValue();
        v.bitangent = bitangent.getValue();
        v.texcoord0 = texCoord0.getValue();
        v.texcoord1 = texCoord1.getValue();
    }

    void Mesh::save() { saveToFile(location + name); }

    void Mesh::saveToFile(std::string path)
    {
        MeshWriter record(*this);
        std::string error;
        // A cache rebuilt from its model when lost: written whole and renamed, not synced.
        if (!BinarySerializer::saveFile(path, record, "Mesh", &error, IO::Durability::Cache))
            throw std::invalid_argument(Serializer::writeFailed);
    }
}
