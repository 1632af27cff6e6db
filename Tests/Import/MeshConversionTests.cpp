// Conversion of one Assimp mesh: vertex attributes, skin weights, levels of
// detail and lightmap UVs.
#include "ImportTestSupport.h"

#include "Core/Hash.h"
#include "Import/MeshConversion.h"

#include <assimp/mesh.h>

#include <memory>
#include <numeric>
#include <set>
#include <tuple>

using namespace importtest;

namespace
{
    // makeMesh hands back a raw pointer, and the unique_ptr takes it over. The aiMesh destructor
    // then frees every array a test hangs on the mesh, so those arrays must come from new[] and
    // must not be deleted by the test.
    std::unique_ptr<aiMesh> meshOf(const MeshSpec& spec) { return std::unique_ptr<aiMesh>(makeMesh(spec)); }

    // Appends one bone whose list pairs a vertex index with a weight. The mesh owns the bone
    // afterwards.
    void addBone(aiMesh* mesh, const std::string& name, std::vector<std::pair<unsigned, float>> weights)
    {
        auto* bone = new aiBone();
        bone->mName = aiString(name);
        bone->mNumWeights = static_cast<unsigned>(weights.size());
        bone->mWeights = new aiVertexWeight[weights.size()];
        for (std::size_t i = 0; i < weights.size(); ++i)
            bone->mWeights[i] = aiVertexWeight(weights[i].first, weights[i].second);
        // The offset moves up by the bone's own index: the first bone gets y = 0, the third y = 2.
        // This lets a test tell the matrices apart, and it relies on mNumBones being raised only
        // at the end.
        aiMatrix4x4::Translation(aiVector3D(0, static_cast<float>(mesh->mNumBones), 0), bone->mOffsetMatrix);
        // aiMesh keeps its bones in a plain array of pointers, so growing it means copying into
        // one that is a slot longer. The delete[] below frees the old pointer array, not the
        // bones, which live on in the new one.
        auto** bones = new aiBone*[mesh->mNumBones + 1];
        std::copy(mesh->mBones, mesh->mBones + mesh->mNumBones, bones);
        bones[mesh->mNumBones] = bone;
        delete[] mesh->mBones;
        mesh->mBones = bones;
        ++mesh->mNumBones;
    }
}

// Limiting works in place: the weakest influences beyond four are dropped, the rest are divided by
// their sum, and the list ends up ordered from weakest to strongest.
TEST(SkinWeights, KeepTheFourStrongestNormalised)
{
    // The kept weights are 0.3, 0.25, 0.2 and one of the two 0.1 entries, together 0.85. That sum
    // is the divisor in the checks below.
    GX::BoneInfluences six = {{0, 0.3f}, {1, 0.25f}, {2, 0.2f}, {3, 0.1f}, {4, 0.1f}, {5, 0.05f}};
    GX::limitInfluences(six);
    ASSERT_EQ(six.size(), 4u);
    // Bones 3 and 4 tie at 0.1 and one of them has to go. Which one survives is left open, so both
    // are accepted.
    EXPECT_TRUE(six[0].first == 3 || six[0].first == 4);
    EXPECT_FLOAT_EQ(six[0].second, 0.1f / 0.85f);
    EXPECT_EQ(six[1].first, 2);
    EXPECT_FLOAT_EQ(six[1].second, 0.2f / 0.85f);
    EXPECT_EQ(six[2].first, 1);
    EXPECT_EQ(six[3].first, 0);
    EXPECT_FLOAT_EQ(six[3].second, 0.3f / 0.85f);
    EXPECT_NEAR(six[0].second + six[1].second + six[2].second + six[3].second, 1.0f, 1e-6f);

    // These weights already sum to 1 and are exact in binary, so dividing changes nothing and the
    // lists can be compared exactly. Just the order changes, to weakest first.
    GX::BoneInfluences whole = {{7, 0.75f}, {2, 0.25f}};
    GX::limitInfluences(whole);
    EXPECT_EQ(whole, (GX::BoneInfluences{{2, 0.25f}, {7, 0.75f}}));

    // A sum of zero must not be used as a divisor: 0 / 0 gives NaN, which would fail the equality
    // below.
    GX::BoneInfluences zero = {{1, 0.0f}, {2, 0.0f}};
    GX::limitInfluences(zero);
    for (const auto& influence : zero)
        EXPECT_EQ(influence.second, 0.0f);

    GX::BoneInfluences none;
    GX::limitInfluences(none);
    EXPECT_TRUE(none.empty());
}

TEST(MeshConversion, MissingAttributesGiveZerosAndWhite)
{
    auto mesh = meshOf(box());
    GX::SubMesh sub;
    GX::convertMesh(mesh.get(), {}, sub);
    ASSERT_EQ(sub.vertices.size(), 8u);
    ASSERT_EQ(sub.indices.size(), 36u);
    // The flat list holds three entries per face in source order: entry 7 is face 2, corner 1.
    for (std::size_t i = 0; i < sub.indices.size(); ++i)
        EXPECT_EQ(sub.indices[i], mesh->mFaces[i / 3].mIndices[i % 3]);
    for (std::size_t v = 0; v < sub.vertices.size(); ++v)
    {
        const GX::MeshVertex& out = sub.vertices[v];
        EXPECT_EQ(out.position, glm::vec3(mesh->mVertices[v].x, mesh->mVertices[v].y, mesh->mVertices[v].z));
        EXPECT_EQ(out.normal, glm::vec3(0.0f));
        EXPECT_EQ(out.tangent, glm::vec3(0.0f));
        EXPECT_EQ(out.bitangent, glm::vec3(0.0f));
        EXPECT_EQ(out.texcoord0, glm::vec2(0.0f));
        EXPECT_EQ(out.texcoord1, glm::vec2(0.0f));
        EXPECT_EQ(out.blendWeights, glm::vec4(0.0f));
        EXPECT_EQ(out.blendIndices, glm::vec4(0.0f));
        // Colour is the one attribute whose default is not zero. All four bytes are 255, opaque
        // white, which leaves a colour unchanged when multiplied with it.
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(out.color[c], 255);
    }
    // The default options ask for neither lightmap UVs nor levels of detail, and the box has no
    // bones, so all three stay unset.
    EXPECT_FALSE(sub.hasLightmapUVs);
    EXPECT_TRUE(sub.lodIndices.empty());
    EXPECT_TRUE(sub.bones.empty());
}

TEST(MeshConversion, PresentAttributesAreCopiedAsGiven)
{
    auto mesh = meshOf(box());
    const unsigned n = mesh->mNumVertices;
    mesh->mNormals = new aiVector3D[n];
    mesh->mTangents = new aiVector3D[n];
    mesh->mBitangents = new aiVector3D[n];
    mesh->mTextureCoords[0] = new aiVector3D[n];
    mesh->mNumUVComponents[0] = 2;
    mesh->mColors[0] = new aiColor4D[n];
    for (unsigned v = 0; v < n; ++v)
    {
        mesh->mNormals[v] = aiVector3D(0, 2, 0); // not normalised on purpose
        mesh->mTangents[v] = aiVector3D(1, 0, 0);
        mesh->mBitangents[v] = aiVector3D(0, 0, -1);
        // For the eight corners u runs from 0 to 1.75, so clamping or wrapping the coordinate to
        // 0..1 would show up as a difference.
        mesh->mTextureCoords[0][v] = aiVector3D(0.25f * static_cast<float>(v), 0.5f, 0.0f);
        // Assimp stores colours as floats and the vertex stores bytes. The value 10 / 255 has to
        // come back as 10, so a conversion that lost a step on the way would fail.
        mesh->mColors[0][v] = aiColor4D(10.0f / 255.0f, 20.0f / 255.0f, 30.0f / 255.0f, 1.0f);
    }
    GX::SubMesh sub;
    GX::convertMesh(mesh.get(), {}, sub);
    for (unsigned v = 0; v < n; ++v)
    {
        EXPECT_EQ(sub.vertices[v].normal, glm::vec3(0, 2, 0));
        EXPECT_EQ(sub.vertices[v].tangent, glm::vec3(1, 0, 0));
        EXPECT_EQ(sub.vertices[v].bitangent, glm::vec3(0, 0, -1));
        EXPECT_EQ(sub.vertices[v].texcoord0, glm::vec2(0.25f * static_cast<float>(v), 0.5f));
        EXPECT_EQ(sub.vertices[v].color[0], 10);
        EXPECT_EQ(sub.vertices[v].color[1], 20);
        EXPECT_EQ(sub.vertices[v].color[2], 30);
        EXPECT_EQ(sub.vertices[v].color[3], 255);
    }
}

// Follows bones from the mesh into the submesh and their weights through the same limiting as in
// the SkinWeights test, down to the four slots of a vertex.
TEST(MeshConversion, BonesAndTheirInfluencesReachTheVertices)
{
    auto mesh = meshOf(box());
    // Vertex 0: six bones; vertex 1: one; the rest: none.
    const float weights[6] = {0.3f, 0.25f, 0.2f, 0.1f, 0.1f, 0.05f};
    // Each bone gets a list for vertex 0, using the six weights whose strongest four sum to 0.85.
    // Bone 5 also holds vertex 1, with 0.5.
    for (int b = 0; b < 6; ++b)
    {
        std::vector<std::pair<unsigned, float>> list = {{0u, weights[b]}};
        if (b == 5)
            list.emplace_back(1u, 0.5f);
        addBone(mesh.get(), "Bone" + std::to_string(b), list);
    }
    GX::SubMesh sub;
    GX::convertMesh(mesh.get(), {}, sub);

    ASSERT_EQ(sub.bones.size(), 6u);
    for (int b = 0; b < 6; ++b)
    {
        EXPECT_EQ(sub.bones[b]->name, "Bone" + std::to_string(b));
        EXPECT_EQ(sub.bones[b]->nameHash, GX::Hash::fnv1a("Bone" + std::to_string(b)));
        // Assimp's row-major translation lands in glm's last column.
        EXPECT_EQ(sub.bones[b]->offsetMatrix[3], glm::vec4(0, static_cast<float>(b), 0, 1));
    }
    // The slots are filled from weakest to strongest, so w holds bone 0 with 0.3 / 0.85 and x
    // holds whichever of the tied bones 3 and 4 was kept.
    const GX::MeshVertex& v0 = sub.vertices[0];
    EXPECT_NEAR(v0.blendWeights.x + v0.blendWeights.y + v0.blendWeights.z + v0.blendWeights.w, 1.0f, 1e-6f);
    EXPECT_FLOAT_EQ(v0.blendWeights.w, 0.3f / 0.85f);
    EXPECT_EQ(v0.blendIndices.w, 0.0f);
    EXPECT_EQ(v0.blendIndices.z, 1.0f);
    EXPECT_EQ(v0.blendIndices.y, 2.0f);
    EXPECT_TRUE(v0.blendIndices.x == 3.0f || v0.blendIndices.x == 4.0f);

    const GX::MeshVertex& v1 = sub.vertices[1];
    // A lone influence of 0.5 is divided by itself and becomes 1. It goes into x, and the unused
    // slots keep index 0 with weight 0, so they add nothing.
    EXPECT_EQ(v1.blendWeights, glm::vec4(1, 0, 0, 0));
    EXPECT_EQ(v1.blendIndices, glm::vec4(5, 0, 0, 0));
    // Without influences there is no sum to divide by, and the weights stay zero.
    EXPECT_EQ(sub.vertices[2].blendWeights, glm::vec4(0.0f));
}

TEST(MeshConversion, LevelsOfDetailAimAtShrinkingShares)
{
    auto mesh = meshOf(grid(24));
    const std::size_t full = static_cast<std::size_t>(mesh->mNumFaces) * 3;
    struct Case
    {
        int levels;
        bool preserve;
    };
    for (const Case& c : {Case{2, false}, Case{2, true}, Case{3, true}, Case{1, false}})
    {
        GX::MeshConversionOptions options;
        // The error bound is the same in every case, so the cases differ just in the number of
        // levels and in the preserve flag.
        options.generateLod = true;
        options.lodLevels = c.levels;
        options.lodError = 1.0f;
        options.preserveTopology = c.preserve;
        GX::SubMesh sub;
        GX::convertMesh(mesh.get(), options, sub);
        ASSERT_EQ(sub.lodIndices.size(), static_cast<std::size_t>(c.levels));
        for (int i = 1; i <= c.levels; ++i)
        {
            // Level i aims at the share 1 - i / (levels + 1) of the full list: three levels give
            // 3/4, 1/2 and 1/4, a single level gives 1/2. The cast cuts off any fraction.
            const auto target = static_cast<std::size_t>((1.0f - static_cast<float>(i) / static_cast<float>(c.levels + 1)) *
                                                         static_cast<float>(full));
            const std::vector<std::uint32_t>& lod = sub.lodIndices[static_cast<std::size_t>(i - 1)];
            EXPECT_EQ(lod.size() % 3, 0u);
            // An empty list would pass every other check in this loop, so it is ruled out here.
            // The upper bound depends on the simplifier: for a target of 1200 it is 1203 with
            // preserved topology and 1263 without.
            EXPECT_GT(lod.size(), 0u) << c.levels << " " << i;
            // The simplifiers stop within a triangle (sloppy: a few percent) of their target.
            EXPECT_LE(lod.size(), c.preserve ? target + 3 : target + target / 20 + 3) << c.levels << " " << i;
            // The levels have no vertices of their own; their indices point into the vertex array
            // of the full mesh.
            for (std::uint32_t index : lod)
                EXPECT_LT(index, sub.vertices.size());
        }
        // Each level starts from the full list, so the lists shrink level by level.
        for (std::size_t i = 1; i < sub.lodIndices.size(); ++i)
            EXPECT_LT(sub.lodIndices[i].size(), sub.lodIndices[i - 1].size());
    }
}

TEST(MeshConversion, LodLevelsBelowOneGiveNoLists)
{
    auto mesh = meshOf(grid(4));
    // Generation is switched on in both rounds, so it is the level count alone that suppresses the
    // lists. The full index list must come through untouched.
    for (int levels : {0, -3})
    {
        GX::MeshConversionOptions options;
        options.generateLod = true;
        options.lodLevels = levels;
        GX::SubMesh sub;
        GX::convertMesh(mesh.get(), options, sub);
        EXPECT_TRUE(sub.lodIndices.empty());
        EXPECT_EQ(sub.indices.size(), static_cast<std::size_t>(mesh->mNumFaces) * 3);
    }
}

TEST(MeshConversion, LightmapUVsReindexAroundTheAtlas)
{
    auto mesh = meshOf(box());
    mesh->mNormals = new aiVector3D[mesh->mNumVertices];
    // The box is centred on the origin, so the direction to a corner serves as its normal.
    for (unsigned v = 0; v < mesh->mNumVertices; ++v)
        mesh->mNormals[v] = aiVector3D(mesh->mVertices[v]).NormalizeSafe();
    // The bone holds vertices 0 and 7, the two opposite corners at -0.5 and 0.5 on all axes. The
    // check on skinned corners below depends on this choice.
    addBone(mesh.get(), "Root", {{0u, 1.0f}, {7u, 1.0f}});

    GX::MeshConversionOptions options;
    options.lightmapUVs = true;
    GX::SubMesh sub;
    GX::convertMesh(mesh.get(), options, sub);
    EXPECT_TRUE(sub.hasLightmapUVs);
    // A closed box needs seams: more output vertices than corners.
    EXPECT_GT(sub.vertices.size(), 8u);
    ASSERT_EQ(sub.indices.size(), 36u);

    // Corners are looked up by exact float values, which works because output vertices take their
    // positions from the source unchanged.
    std::set<std::tuple<float, float, float>> corners;
    for (unsigned v = 0; v < mesh->mNumVertices; ++v)
        corners.emplace(mesh->mVertices[v].x, mesh->mVertices[v].y, mesh->mVertices[v].z);
    for (const GX::MeshVertex& v : sub.vertices)
    {
        EXPECT_TRUE(corners.count({v.position.x, v.position.y, v.position.z}));
        EXPECT_GE(v.texcoord1.x, 0.0f);
        EXPECT_LE(v.texcoord1.x, 1.0f);
        EXPECT_GE(v.texcoord1.y, 0.0f);
        EXPECT_LE(v.texcoord1.y, 1.0f);
        // Copies keep the influences of the corner they copy.
        const bool skinned = v.position == glm::vec3(-0.5f) || v.position == glm::vec3(0.5f);
        EXPECT_EQ(v.blendWeights.x, skinned ? 1.0f : 0.0f);
    }
    // Triangle t still spans the corners of source triangle t.
    for (std::size_t i = 0; i < sub.indices.size(); ++i)
    {
        // Indices cannot be compared with the source, because splitting at seams renumbers the
        // vertices. Positions reached through the indices can.
        const aiVector3D& p = mesh->mVertices[mesh->mFaces[i / 3].mIndices[i % 3]];
        EXPECT_EQ(sub.vertices[sub.indices[i]].position, glm::vec3(p.x, p.y, p.z));
    }
}

// All three corners coincide, so the triangle has no area to lay out. The vertices stay, every
// index becomes 0, and the flag is set all the same: it does not prove that an atlas was made.
TEST(MeshConversion, ADegenerateMeshWithoutAnAtlasDrawsNothing)
{
    MeshSpec flat;
    flat.positions = {aiVector3D(0, 0, 0), aiVector3D(0, 0, 0), aiVector3D(0, 0, 0)};
    flat.indices = {0, 1, 2};
    auto mesh = meshOf(flat);
    GX::MeshConversionOptions options;
    options.lightmapUVs = true;
    GX::SubMesh sub;
    GX::convertMesh(mesh.get(), options, sub);
    EXPECT_EQ(sub.vertices.size(), 3u);
    EXPECT_EQ(sub.indices, (std::vector<std::uint32_t>{0, 0, 0}));
    EXPECT_TRUE(sub.hasLightmapUVs);
}

TEST(MeshConversion, IndicesBeyondTheVerticesBecomeZero)
{
    MeshSpec damaged = box();
    // Entry 4 is the middle corner of the second triangle, and 99 lies far beyond the eight
    // vertices of the box.
    damaged.indices[4] = 99;
    auto mesh = meshOf(damaged);
    // Both settings are tried because the lightmap step rebuilds the vertex and index lists, so
    // the range has to hold after that as well.
    for (bool lightmap : {false, true})
    {
        GX::MeshConversionOptions options;
        options.lightmapUVs = lightmap;
        GX::SubMesh sub;
        GX::convertMesh(mesh.get(), options, sub);
        for (std::uint32_t index : sub.indices)
            EXPECT_LT(index, sub.vertices.size());
    }
}
