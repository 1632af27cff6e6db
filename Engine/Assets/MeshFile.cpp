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

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace GX
{
    namespace
    {
        // Scales a colour byte to the float kept in the file: 0 gives 0.0 and 255 gives about 1.0.
        // writeVertices multiplies by it, and the read paths go back through colorChannelByte.
        constexpr float byteToFloat = 0.003921569f;

        // Turns one record read field by field into a renderer vertex. decodeVertex and
        // decodeVertexRecords produce the same vertex from raw words, so a change to the fields or
        // their conversion has to be made in all three, and in writeVertices.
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
        // 38 words make 152 bytes: 1 for the record's version, 4 x (1 + 3) for the vec3 fields, 2
        // x (1 + 2) for the texture coordinates, 2 x (1 + 4) for the blend fields and 1 + 4 for
        // the colour.
        constexpr std::size_t vertexBytes = vertexWords * 4;
        // Vertices decoded per read of the whole-record path.
        constexpr std::size_t vertexChunk = 4096;

        // These three helpers reinterpret bits and do not convert numbers, so the words must
        // already be in the processor's byte order.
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

        // Picks the floats out of one 38-word record. Each offset steps over the version word in
        // front of its field: position fills words 2 to 4, word 5 is the normal's version, so the
        // normal starts at 6. The version words are passed over without being looked at.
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
            // The copy gives aligned words to work on, and lets the swap happen without touching
            // the input bytes.
            std::uint32_t w[vertexWords];
            std::memcpy(w, bytes, vertexBytes);
            if (swap)
                for (std::uint32_t& word : w)
                    word = __builtin_bswap32(word);
            return decodeVertex(w);
        }

        // The value whose bytes start at `bytes` (any alignment).
        template <typename T>
        T valueAt(const unsigned char* bytes)
        {
            // Copying the bytes is what makes an unaligned address usable here; reading through a
            // cast pointer would not be valid C++. No bytes are swapped, so it suits only input
            // already in the processor's byte order.
            T value;
            std::memcpy(&value, bytes, sizeof(T));
            return value;
        }

        // Appends `n` whole vertex records in memory (unswapped) to `out`,
        // built in place, and grows `range` by their positions.
        void decodeVertexRecords(const unsigned char* records, std::size_t n, std::vector<MeshVertex>& out,
                                 PositionRange& range)
        {
            // A local copy, kept in registers.
            PositionRange grown = range;
            for (std::size_t i = 0; i < n; ++i)
            {
                const unsigned char* r = records + i * vertexBytes;
                // Byte offsets of words 2, 6, 10, 14, 18, 21, 24, 29 and 34.
                const auto position = valueAt<glm::vec3>(r + 8);
                // The arguments fill MeshVertex in the order its members are declared, so
                // reordering those members would silently put values in the wrong fields. Colour
                // is the last member and is not passed: it starts as zeros and is set through the
                // returned reference just below.
                MeshVertex& v = out.emplace_back(position, valueAt<glm::vec3>(r + 24), valueAt<glm::vec3>(r + 40),
                                                 valueAt<glm::vec3>(r + 56), valueAt<glm::vec2>(r + 72),
                                                 valueAt<glm::vec2>(r + 84), valueAt<glm::vec4>(r + 96),
                                                 valueAt<glm::vec4>(r + 116));
                const auto color = valueAt<glm::vec4>(r + 136);
                for (int c = 0; c < 4; ++c)
                    v.color[c] = colorChannelByte(color[c]);
                grown.add(position);
            }
            range = grown;
        }

        // Copies `n` little-endian indices from `from` to `to`; true when each
        // one is below `vertexCount`.
        bool copyIndicesBelow(const unsigned char* from, std::size_t n, std::uint32_t* to, std::size_t vertexCount)
        {
            // This test comes before the one on the vertex count, so an empty list is in range
            // even for a sub-mesh without vertices.
            if (n == 0)
                return true;
            // Without vertices no index can be valid, and vertexCount - 1 below would wrap around
            // to a huge limit. The indices are copied all the same, so the list holds what the
            // file held.
            if (vertexCount == 0)
            {
                std::memcpy(to, from, n * sizeof(std::uint32_t));
                return false;
            }
            // The greatest valid index, compared inclusively: with 3 vertices it is 2, so index 2
            // passes and 3 fails. The clamp keeps the cast from cutting off high bits when there
            // are more vertices than 32 bits can number.
            const auto last = static_cast<std::uint32_t>(std::min<std::size_t>(vertexCount - 1, UINT32_MAX));
            std::size_t i = 0;
            bool inRange = true;
#if defined(__SSE2__)
            // Unsigned compare as signed with the top bit flipped.
            const __m128i bias = _mm_set1_epi32(INT32_MIN);
            // SSE2 compares 32-bit integers only as signed. Unflipped, index 0x80000000 would
            // count as negative and pass any small limit; flipped it becomes 0, while a limit of 2
            // becomes 0x80000002, a large negative number, so the index is found to be over.
            const __m128i limit = _mm_xor_si128(_mm_set1_epi32(static_cast<int>(last)), bias);
            __m128i over = _mm_setzero_si128();
            // Takes eight indices a turn as two unaligned loads. With n = 21 it handles 16 and
            // leaves 5 to the plain loop below.
            for (; i + 8 <= n; i += 8)
            {
                const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i * 4));
                const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i * 4 + 16));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i), a);
                _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i + 4), b);
                // A lane with an index over the limit turns to all ones and stays so through the
                // later ORs. The loop does not stop at a bad index, because the whole list has to
                // be copied.
                over = _mm_or_si128(over, _mm_cmpgt_epi32(_mm_xor_si128(a, bias), limit));
                over = _mm_or_si128(over, _mm_cmpgt_epi32(_mm_xor_si128(b, bias), limit));
            }
            // A zero mask means that no lane was ever over the limit.
            inRange = _mm_movemask_epi8(over) == 0;
#endif
            // Finishes the last few indices, or does the whole list where SSE2 is not available.
            // The &= below keeps a failure already found by the vector loop.
            for (; i < n; ++i)
            {
                std::uint32_t index = 0;
                std::memcpy(&index, from + i * 4, sizeof(index));
                to[i] = index;
                inRange &= index <= last;
            }
            return inRange;
        }

        // Indices grown per step of the bulk read: the new ones are zeroed
        // while in cache, then overwritten.
        constexpr std::size_t indexStep = 4096;

        // What the read of one sub-mesh found out on the way: its position
        // range, and whether every index list came in bulk and lies in range.
        struct SubMeshFindings
        {
            // Set only when the vertices were decoded from unswapped bytes in memory. On the other
            // paths it stays false and Mesh::load measures the positions itself.
            bool rangeKnown = false;
            PositionRange range;
            // Says that the lists were compared with the vertex count, not that they passed;
            // indicesInRange holds the outcome.
            bool indicesChecked = false;
            // Meaningful when indicesChecked.
            bool indicesInRange = true;
        };

        // Reads an SSubMesh record straight into a sub-mesh. A record cut
        // short leaves the sub-mesh with what was read, the element being
        // read included, as the record itself would hold it.
        class SubMeshReader : public Archive
        {
        public:
            explicit SubMeshReader(SubMesh& target) : subMesh(target) {}

            // Reads the fields in the order writeSubMesh writes them, so the two must change
            // together. The vertices have to come before the index lists for another reason too:
            // readIndices compares indices with the number of vertices already in the sub-mesh.
            void serialize(Serializer* s) override
            {
                Archive::serialize(s);
                data(subMesh.materialName);
                data(subMesh.hasLightmapUVs);
                readVertices();
                bool bulk = readIndices(subMesh.indices);
                readBones();
                // The call stands to the left of && so that it runs even when bulk is already
                // false. The other way round, the level-of-detail lists would be left unread and
                // the next sub-mesh would start at the wrong place in the input.
                bulk = readLods() && bulk;
                findings.indicesChecked = bulk;
            }

            SubMeshFindings findings;

        private:
            // Whether the input is unswapped packed bytes in memory.
            bool inMemory() const { return serializer->cursor && serializer->packedScalars && !serializer->swapBytes; }

            // Chooses between three ways of reading the same records: one at a time when the input
            // may be too short, in place when the bytes are in memory, and in chunks otherwise.
            // The first is slower but keeps the vertices ahead of a cut.
            void readVertices()
            {
                std::int32_t count = 0;
                dataCount(count);
                std::vector<MeshVertex>& out = subMesh.vertices;
                out.clear();
                const std::int64_t left = serializer->bytesLeft();
                // Dividing what is left avoids multiplying an untested count. With 1000 bytes left
                // there is room for 6 records of 152 bytes, so a count of 7 goes record by record.
                // It also means that a damaged count cannot cause a reserve larger than the input
                // justifies.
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
                            // Keeps the partly read vertex, then lets the error travel on through
                            // MeshReader to Mesh::load, which logs it.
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
                // Reserving first gives the prefault real storage to work on, and keeps the
                // vertices from moving as they are appended. The size there is in MeshVertex units
                // of 100 bytes, not the 152 of a file record.
                out.reserve(total);
                IO::prefaultForWrite(out.data(), total * sizeof(MeshVertex));
                const bool swap = serializer->swapBytes;
                // A null result means the bytes cannot be had in place, and the chunked read below
                // takes over.
                if (const unsigned char* bytes = serializer->takeBytes(total * vertexBytes))
                {
                    if (!swap)
                    {
                        decodeVertexRecords(bytes, total, out, findings.range);
                        findings.rangeKnown = true;
                        return;
                    }
                    // Swapped input is decoded without measuring, so rangeKnown stays false on
                    // this path.
                    for (std::size_t i = 0; i < total; ++i)
                        out.push_back(decodeVertexBytes(bytes + i * vertexBytes, swap));
                    return;
                }
                // Sized for one chunk, or for the whole list when that is shorter, and reused for
                // each read. For 10000 vertices the reads take 4096, 4096 and 1808 records.
                std::vector<std::uint32_t> words(std::min(total, vertexChunk) * vertexWords);
                for (std::size_t first = 0; first < total; first += vertexChunk)
                {
                    const std::size_t n = std::min(vertexChunk, total - first);
                    serializer->readBytes(words.data(), n * vertexBytes);
                    if (swap)
                        for (std::size_t i = 0; i < n * vertexWords; ++i)
                            words[i] = __builtin_bswap32(words[i]);
                    for (std::size_t i = 0; i < n; ++i)
                        out.push_back(decodeVertex(words.data() + i * vertexWords));
                }
            }

            // Reads an index list as its field would. From bytes in memory it
            // is copied in bulk and checked against the vertices on the way
            // (true); otherwise read through the serializer (false).
            bool readIndices(std::vector<std::uint32_t>& out)
            {
                // Input that is swapped, not packed or not in memory goes through the general
                // field read. Returning false makes Mesh::load scan the indices afterwards.
                if (!inMemory())
                {
                    data(out);
                    return false;
                }
                std::int32_t count = 0;
                dataCount(count, sizeof(std::uint32_t));
                const auto total = static_cast<std::size_t>(count);
                const unsigned char* bytes = serializer->takeBytes(total * sizeof(std::uint32_t));
                out.clear();
                out.reserve(total);
                bool inRange = true;
                // For 10000 indices the list grows to 4096, 8192 and then 10000. The reserve above
                // keeps these steps from moving what was already copied.
                for (std::size_t first = 0; first < total; first += indexStep)
                {
                    const std::size_t n = std::min(indexStep, total - first);
                    out.resize(first + n);
                    // The &= evaluates its right side even after a failure, where && would skip
                    // the copy and leave zeros in the list.
                    inRange &= copyIndicesBelow(bytes + first * sizeof(std::uint32_t), n, out.data() + first,
                                                subMesh.vertices.size());
                }
                // The main list and the level-of-detail lists share this flag, so it is only ever
                // lowered: a good list must not hide an earlier bad one.
                if (!inRange)
                    findings.indicesInRange = false;
                return true;
            }
            // Bones are read one record at a time whatever the input is, and a bone cut short is
            // still added before the error goes on.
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

            // The hash is not part of the file, as writeSubMesh stores just the name and the
            // matrix, so it is worked out again from the name here.
            void addBone(const SBoneInfo& record)
            {
                auto* bone = new BoneInfo();
                bone->name = record.name;
                bone->nameHash = Hash::fnv1a(record.name);
                bone->offsetMatrix = record.offsetMatrix.getValue();
                subMesh.bones.push_back(bone);
            }

            // True when every list came in bulk (and was checked on the way).
            bool readLods()
            {
                std::int32_t count = 0;
                dataCount(count);
                if (inMemory())
                {
                    // Each record: its version, then its indices.
                    bool bulk = true;
                    // The list is added to the sub-mesh before it is read, so one cut short stays
                    // there with what it received. The version is not used, but it must be read to
                    // reach the indices behind it. With a count of 0 the result is true, so a
                    // sub-mesh without such lists can still count as checked.
                    for (std::int32_t i = 0; i < count; ++i)
                    {
                        std::vector<std::uint32_t>& lod = subMesh.lodIndices.emplace_back();
                        std::int32_t lodVersion = 0;
                        data(lodVersion);
                        bulk = readIndices(lod) && bulk;
                    }
                    return bulk;
                }
                for (std::int32_t i = 0; i < count; ++i)
                {
                    SLodInfo record;
                    try
                    {
                        record.serialize(serializer);
                    }
                    catch (...)
                    {
                        // Hands over the indices read before the failure, then passes the error
                        // on.
                        subMesh.lodIndices.push_back(std::move(record.indices));
                        throw;
                    }
                    subMesh.lodIndices.push_back(std::move(record.indices));
                }
                // These lists came through SLodInfo without a range check, so the caller has to
                // treat the indices as unchecked.
                return false;
            }

            SubMesh& subMesh;
        };

        // Reads an SMesh record straight into a mesh, appending its sub-meshes.
        class MeshReader : public Archive
        {
        public:
            // The mesh may already hold sub-meshes, and the read appends to them. The starting
            // count lets findingsOf turn a position in the mesh into a position among the
            // findings.
            explicit MeshReader(Mesh& target) : mesh(target), firstSubMesh(target.subMeshes.size()) {}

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
                    // The sub-mesh joins the mesh before its contents are read, so an error part
                    // way leaves it in place with what arrived instead of leaking it.
                    mesh.subMeshes.push_back(subMesh);
                    SubMeshReader reader(*subMesh);
                    reader.serialize(s);
                    // Reached only when the sub-mesh was read to its end. If the third of three is
                    // cut short, the mesh has three sub-meshes but there are two findings.
                    findings.push_back(reader.findings);
                }
            }

            // What the read found out about sub-mesh n of the mesh; nothing
            // for one it did not read to its end.
            SubMeshFindings findingsOf(std::size_t n) const
            {
                // With 2 sub-meshes present beforehand and 3 read, n = 3 gives findings[1], while
                // n = 0 or 1 gives default findings. Those defaults say that nothing is known,
                // which makes Mesh::load measure and check for itself.
                if (n < firstSubMesh || n - firstSubMesh >= findings.size())
                    return {};
                return findings[n - firstSubMesh];
            }

        private:
            Mesh& mesh;
            const std::size_t firstSubMesh;
            std::vector<SubMeshFindings> findings;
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

            // Mirrors MeshReader field by field, and the order here is the file format. The
            // strings go through a local copy because the mesh is const and data takes something
            // it may also read into. sourceLocation is not written, so it does not survive a save
            // and load.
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
                // Written by hand because no record object stands behind the sub-mesh;
                // SubMeshReader expects this version ahead of the material name.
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
                    // Stands in for the version an SLodInfo record would begin with, which
                    // readLods takes off before the indices.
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
                // Takes its pointer by value, so advancing it does not disturb the caller's
                // offsets. It writes float words only, which is how the zeroed version words last
                // from one chunk to the next.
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
                    // The block bypasses data and goes straight to the stream, so the layout of
                    // the words must match exactly what decodeVertex expects.
                    serializer->output->write(reinterpret_cast<const char*>(words.data()),
                                              static_cast<std::streamsize>(n * vertexBytes));
                    // A standard stream records a failed write in its state and by default does
                    // not throw, so the state is tested after each chunk and writing stops at the
                    // first failure.
                    if (serializer->output->fail())
                        throw std::invalid_argument(Serializer::writeFailed);
                }
            }

            const Mesh& mesh;
        };
    }

    // Looks for the mesh among the registered assets first, then at the name and the file, and
    // only then reads. After the read it checks the indices and gathers position ranges before
    // loadRead finishes the mesh, so a damaged file still gives a usable result.
    Mesh* Mesh::load(std::string location, std::string name)
    {
        const std::string path = location + name;
        Asset* registered = Asset::getLoadedAsset(location, name);
        auto* mesh = dynamic_cast<Mesh*>(registered);
        // The cast gives null both for nothing registered and for an asset of another type;
        // testing registered as well tells the two apart.
        if (registered && !mesh)
        {
            Debug::log(Debug::loadingError(path, "mesh") + "another asset is registered there", Debug::Error, true);
            return nullptr;
        }
        // A loaded mesh is returned without touching the file. One that is registered but not
        // loaded goes on and is filled in place, so pointers to it stay valid.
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
        // Cleared so that a file failing before its names are read does not leave the old ones
        // behind.
        mesh->sourceFile.clear();
        // Declared outside the try block because its findings are needed after a failed read as
        // well.
        MeshReader reader(*mesh);
        try
        {
            Asset::readRecord(location, name, reader, "Mesh");
        }
        catch (const std::exception& e)
        {
            // The error ends the reading but not the load: what reached the mesh is checked and
            // used below.
            Debug::log(Debug::loadingError(name, "model cache") + Asset::describe(e), Debug::Error, true);
        }
        // A damaged file's indices may name vertices it does not hold: such a sub-mesh keeps no indices.
        // Lists read in bulk were checked on the way, and positions measured.
        std::vector<PositionRange> ranges(mesh->subMeshes.size());
        for (std::size_t n = 0; n < mesh->subMeshes.size(); ++n)
        {
            SubMesh* subMesh = mesh->subMeshes[n];
            const SubMeshFindings found = reader.findingsOf(n);
            // Measures only where the read did not, which saves a second pass over the vertices on
            // the fast path.
            ranges[n] = found.rangeKnown ? found.range : PositionRange::of(subMesh->vertices);
            // If the lists were checked during the read, the stored outcome decides; otherwise
            // indicesInRange scans them now. A sub-mesh cut short is therefore scanned against the
            // vertices that did arrive.
            if (found.indicesChecked ? !found.indicesInRange : !subMesh->indicesInRange())
            {
                Debug::log(Debug::loadingError(name, "model cache") + "indices past the sub-mesh's vertices",
                           Debug::Error, true);
                // Both kinds of list go even if just one was bad, since the findings do not tell
                // which. This has to come before loadRead, which relies on the indices having been
                // checked. The vertices stay and still count towards the bounds.
                subMesh->indices.clear();
                subMesh->lodIndices.clear();
            }
        }

        mesh->loadRead(ranges);
        return mesh;
    }

    // Copies the geometry half of a vertex into record form; blend data and colour are not
    // touched. The load below is its inverse, and a field added to one belongs in the other.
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

    std::string Mesh::fileBytes() const
    {
        // Room for the file as written (a little more, never less for the arrays).
        std::size_t size = 256 + sourceNodeName.size() + sourceFile.size();
        for (const SubMesh* subMesh : subMeshes)
        {
            // For 4 vertices, 6 indices and an empty material name this adds 64 + 608 + 24 = 696
            // bytes.
            size += 64 + subMesh->materialName.size() + subMesh->vertices.size() * vertexBytes +
                    subMesh->indices.size() * 4;
            for (const BoneInfo* bone : subMesh->bones)
                size += 96 + bone->name.size();
            for (const auto& lod : subMesh->lodIndices)
                size += 16 + lod.size() * 4;
        }
        MeshWriter record(*this);
        return BinarySerializer::toBytes(record, "Mesh", size);
    }

    // Writes through the same MeshWriter record and type name as fileBytes, so the two stay in
    // step when the format changes.
    void Mesh::saveToFile(std::string path)
    {
        MeshWriter record(*this);
        std::string error;
        // A cache rebuilt from its model when lost: written whole and renamed, not synced.
        if (!BinarySerializer::saveFile(path, record, "Mesh", &error, IO::Durability::Cache))
            throw std::invalid_argument(Serializer::writeFailed);
    }
}
