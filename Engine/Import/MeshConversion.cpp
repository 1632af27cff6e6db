/*
 * Turns an Assimp mesh into the engine's vertex, index, LOD and bone data. The conversion first
 * gathers bone influences per source vertex, then settles the index list, which is either copied
 * from the faces or taken from a lightmap atlas with its own vertex list. A remap table ties each
 * output vertex to its source vertex, so one loop fills the attributes in both cases. The LOD
 * lists come after that because they index the finished vertices, and the bones are appended in
 * the order by which the influences number them.
 */
#include "Import/MeshConversion.h"

#include <algorithm>
#include <numeric>

#include <assimp/mesh.h>
#include <atlas/Atlas.h>
#include <meshoptimizer.h>

#include "Assets/Mesh.h"
#include "Core/Hash.h"
#include "Math/Mathf.h"

namespace GX
{
    void limitInfluences(BoneInfluences& influences)
    {
        // Ascending order puts the weakest influences in front, where the erase below drops them.
        // With weights 0.1, 0.2, 0.3, 0.4 and 0.5 the 0.1 goes, the rest sum to 1.4, and the last
        // becomes 0.5 / 1.4, about 0.357. The sort is stable, so equal weights keep their bone
        // order and the result is the same on every run.
        std::stable_sort(influences.begin(), influences.end(),
                         [](const auto& a, const auto& b) { return a.second < b.second; });
        if (influences.size() > 4)
            influences.erase(influences.begin(), influences.end() - 4);
        if (influences.empty())
            return;
        float sum = 0.0f;
        for (const auto& influence : influences)
            sum += influence.second;
        // A zero sum would divide into NaN weights; such a vertex keeps its zeros.
        if (sum != 1.0f && sum != 0.0f)
            for (auto& influence : influences)
                influence.second /= sum;
    }

    std::vector<std::vector<std::uint32_t>> buildLodIndices(const std::vector<std::uint32_t>& indices,
                                                            const float* positions, std::size_t vertexCount,
                                                            std::size_t positionStride, std::int32_t levels,
                                                            float targetError, bool preserveTopology)
    {
        std::vector<std::vector<std::uint32_t>> lods;
        if (levels <= 0)
            return lods;
        const std::size_t count = indices.size();
        lods.resize(static_cast<std::size_t>(levels));
        for (std::int32_t i = 1; i <= levels; ++i)
        {
            // With 3 levels and 1200 indices the shares are 0.75, 0.5 and 0.25, so the targets are
            // 900, 600 and 300. The share never reaches 1 or 0: the full list is not among the
            // results, and no level aims at nothing.
            const float share = 1.0f - static_cast<float>(i) / static_cast<float>(levels + 1);
            const auto target = static_cast<std::size_t>(share * static_cast<float>(count));
            // The simplifier may stop early at the error limit and write more than the target, up
            // to the full count, so the buffer starts at full size and is cut to the written
            // length afterwards.
            std::vector<std::uint32_t> destination(count, 0u);
            std::size_t written = 0;
            float resultError = 0.0f;
            // An empty mesh skips the simplifier, but still yields one empty list per level, so
            // the caller gets the number of lists it asked for.
            if (count > 0 && vertexCount > 0)
            {
                if (preserveTopology)
                    written = meshopt_simplify(destination.data(), indices.data(), count, positions, vertexCount,
                                               positionStride, target, targetError, 0, &resultError);
                else
                    // This meshoptimizer has no locked-vertex argument for the sloppy
                    // simplifier; it locks none, which is what is asked for.
                    written = meshopt_simplifySloppy(destination.data(), indices.data(), count, positions,
                                                     vertexCount, positionStride, target, targetError, &resultError);
            }
            destination.resize(written);
            lods[static_cast<std::size_t>(i - 1)] = std::move(destination);
        }
        return lods;
    }

    namespace
    {
        // Corner `corner` of a face; missing corners and indices beyond the
        // vertices (a damaged file) give vertex 0, so nothing reads past the arrays.
        std::uint32_t faceIndex(const aiFace& face, unsigned corner, unsigned vertexCount)
        {
            // A face with two corners, 3 and 7, comes out as the triangle 3, 7, 0, so the index
            // list keeps exactly three entries per face.
            if (corner >= face.mNumIndices || face.mIndices[corner] >= vertexCount)
                return 0u;
            return face.mIndices[corner];
        }
    }

    void convertMesh(const aiMesh* source, const MeshConversionOptions& options, SubMesh& target)
    {
        const unsigned vertexCount = source->mNumVertices;
        target.vertices.assign(vertexCount, MeshVertex());
        target.indices.assign(static_cast<std::size_t>(source->mNumFaces) * 3, 0u);

        // Maps an output vertex to the source vertex it is filled from. It starts as the identity,
        // which holds unless the atlas below supplies its own vertices.
        std::vector<std::uint32_t> remap(vertexCount);
        std::iota(remap.begin(), remap.end(), 0u);

        std::vector<BoneInfluences> influences(vertexCount);
        for (unsigned b = 0; b < source->mNumBones; ++b)
        {
            const aiBone* bone = source->mBones[b];
            for (unsigned w = 0; w < bone->mNumWeights; ++w)
            {
                const aiVertexWeight& weight = bone->mWeights[w];
                // The stored bone number is the position in mBones; the loop at the end appends
                // the bones in that same order, so the two must stay in step. Weights for vertices
                // outside the mesh are dropped.
                if (weight.mVertexId < vertexCount)
                    influences[weight.mVertexId].emplace_back(static_cast<std::int32_t>(b), weight.mWeight);
            }
        }
        for (BoneInfluences& list : influences)
            limitInfluences(list);

        std::vector<glm::vec2> lightmapUVs;
        if (options.lightmapUVs)
        {
            // The atlas takes flat float arrays. Normals and UVs that the source lacks stay zero,
            // so the pointers handed over below are valid either way.
            std::vector<float> positions(static_cast<std::size_t>(vertexCount) * 3, 0.0f);
            std::vector<float> normals(static_cast<std::size_t>(vertexCount) * 3, 0.0f);
            std::vector<float> uvs(static_cast<std::size_t>(vertexCount) * 2, 0.0f);
            for (unsigned v = 0; v < vertexCount; ++v)
            {
                positions[v * 3] = source->mVertices[v].x;
                positions[v * 3 + 1] = source->mVertices[v].y;
                positions[v * 3 + 2] = source->mVertices[v].z;
                if (source->HasNormals())
                {
                    normals[v * 3] = source->mNormals[v].x;
                    normals[v * 3 + 1] = source->mNormals[v].y;
                    normals[v * 3 + 2] = source->mNormals[v].z;
                }
                if (source->HasTextureCoords(0))
                {
                    uvs[v * 2] = source->mTextureCoords[0][v].x;
                    uvs[v * 2 + 1] = source->mTextureCoords[0][v].y;
                }
            }
            std::vector<std::uint32_t> faceIndices(static_cast<std::size_t>(source->mNumFaces) * 3, 0u);
            // Three corners are read per face, so the mesh is expected to be triangulated already;
            // further corners of a larger polygon are not read.
            for (unsigned f = 0; f < source->mNumFaces; ++f)
                for (unsigned c = 0; c < 3; ++c)
                    faceIndices[f * 3 + c] = faceIndex(source->mFaces[f], c, vertexCount);

            atlas::MeshDecl decl;
            decl.positions = positions.data();
            // Strides are in bytes: 12 for three floats, 8 for two. They must follow the layout of
            // the arrays above.
            decl.positionStride = 12;
            decl.normals = normals.data();
            decl.normalStride = 12;
            decl.uvs = uvs.data();
            decl.uvStride = 8;
            decl.vertexCount = vertexCount;
            decl.indices = faceIndices.data();
            decl.indexCount = static_cast<std::uint32_t>(faceIndices.size());

            atlas::Atlas chartAtlas;
            atlas::PackOptions pack;
            pack.padding = 4;
            // The order of the conditions matters: charts are generated only once the mesh was
            // accepted, and the first mesh is read below only if there is one.
            if (chartAtlas.addMesh(decl) == atlas::AddMeshError::Success &&
                chartAtlas.generate({}, pack) == atlas::GenerateResult::Success && chartAtlas.meshCount() > 0)
            {
                const atlas::Mesh& out = chartAtlas.meshes()[0];
                // The atlas indices refer to the atlas's own vertex list, so indices, vertices,
                // remap and lightmap UVs have to be replaced together. Keeping the old size of any
                // one of them would mismatch the others.
                target.indices = out.indices;
                const std::size_t outCount = out.vertices.size();
                target.vertices.assign(outCount, MeshVertex());
                remap.resize(outCount);
                lightmapUVs.resize(outCount);
                // Atlas UVs are in texels and are divided by the atlas size: 256 in a width of
                // 1024 becomes 0.25. The lower bound of 1 prevents a division by zero.
                const float width = static_cast<float>(std::max(1u, chartAtlas.width()));
                const float height = static_cast<float>(std::max(1u, chartAtlas.height()));
                for (std::size_t i = 0; i < outCount; ++i)
                {
                    remap[i] = out.vertices[i].xref;
                    lightmapUVs[i] = glm::vec2(out.vertices[i].uv[0] / width, out.vertices[i].uv[1] / height);
                }
            }
            else
            {
                // No atlas: nothing to draw for this part, and no lightmap UVs.
                lightmapUVs.assign(vertexCount, glm::vec2(0.0f));
            }
        }
        else
        {
            for (unsigned f = 0; f < source->mNumFaces; ++f)
                for (unsigned c = 0; c < 3; ++c)
                    target.indices[f * 3 + c] = faceIndex(source->mFaces[f], c, vertexCount);
        }

        const bool hasNormals = source->HasNormals();
        const bool hasTangents = source->HasTangentsAndBitangents();
        const bool hasUVs = source->HasTextureCoords(0);
        const bool hasColors = source->HasVertexColors(0);
        for (std::size_t i = 0; i < target.vertices.size(); ++i)
        {
            // Source data is read through v, while the output is written through i. Two output
            // vertices split from one source vertex share position, normal and weights.
            const std::uint32_t v = remap[i];
            MeshVertex& out = target.vertices[i];
            out.position = glm::vec3(source->mVertices[v].x, source->mVertices[v].y, source->mVertices[v].z);
            if (hasNormals)
                out.normal = glm::vec3(source->mNormals[v].x, source->mNormals[v].y, source->mNormals[v].z);
            if (hasTangents)
            {
                out.tangent = glm::vec3(source->mTangents[v].x, source->mTangents[v].y, source->mTangents[v].z);
                out.bitangent =
                    glm::vec3(source->mBitangents[v].x, source->mBitangents[v].y, source->mBitangents[v].z);
            }
            if (hasUVs)
                out.texcoord0 = glm::vec2(source->mTextureCoords[0][v].x, source->mTextureCoords[0][v].y);
            // Indexed by i, not v, because copies of one source vertex can lie in different charts
            // and then need different lightmap UVs.
            if (!lightmapUVs.empty())
                out.texcoord1 = lightmapUVs[i];
            const BoneInfluences& list = influences[v];
            // The list is ascending, so the strongest influence sits in the last used slot. Unused
            // slots keep the defaults of MeshVertex.
            for (std::size_t k = 0; k < list.size() && k < 4; ++k)
            {
                out.blendWeights[static_cast<int>(k)] = list[k].second;
                out.blendIndices[static_cast<int>(k)] = static_cast<float>(list[k].first);
            }
            // A mesh without vertex colours gets opaque white, which leaves a multiplied colour
            // unchanged.
            const glm::vec4 colour = hasColors ? glm::vec4(source->mColors[0][v].r, source->mColors[0][v].g,
                                                           source->mColors[0][v].b, source->mColors[0][v].a)
                                               : glm::vec4(1.0f);
            const std::uint32_t packed = packColorRGBA8(colour);
            // Takes the bytes from the lowest up: a packed value of 0x04030201 gives 1, 2, 3, 4.
            for (int k = 0; k < 4; ++k)
                out.color[k] = static_cast<std::uint8_t>((packed >> (8 * k)) & 0xFFu);
        }

        if (options.generateLod)
        {
            // Positions are taken from the output vertices, not the source, because the LOD lists
            // index the output vertices and the atlas may have changed their number and order.
            std::vector<float> positions(target.vertices.size() * 3);
            for (std::size_t i = 0; i < target.vertices.size(); ++i)
            {
                positions[i * 3] = target.vertices[i].position.x;
                positions[i * 3 + 1] = target.vertices[i].position.y;
                positions[i * 3 + 2] = target.vertices[i].position.z;
            }
            // A negative level count becomes 0, for which buildLodIndices returns no lists and the
            // loop below does nothing.
            const std::int32_t levels = std::max(0, options.lodLevels);
            target.setLodCount(levels);
            std::vector<std::vector<std::uint32_t>> lods =
                buildLodIndices(target.indices, positions.data(), target.vertices.size(), 12, levels,
                                options.lodError, options.preserveTopology);
            for (std::size_t i = 0; i < lods.size(); ++i)
                target.lodIndices[i] = std::move(lods[i]);
        }

        for (unsigned b = 0; b < source->mNumBones; ++b)
        {
            const aiBone* bone = source->mBones[b];
            auto* info = new BoneInfo();
            info->name = bone->mName.C_Str();
            info->nameHash = Hash::fnv1a(info->name);
            const aiMatrix4x4& m = bone->mOffsetMatrix;
            // Assimp names its elements by row (a1 to a4 is the first row), while glm takes
            // columns, so the values are passed column by column. The translation a4, b4, c4 thus
            // lands in the fourth column.
            info->offsetMatrix = glm::mat4(m.a1, m.b1, m.c1, m.d1, m.a2, m.b2, m.c2, m.d2, m.a3, m.b3, m.c3, m.d3,
                                           m.a4, m.b4, m.c4, m.d4);
            target.bones.push_back(info);
        }
        target.hasLightmapUVs = options.lightmapUVs;
    }
}
