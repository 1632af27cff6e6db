// Models that were not written here (Debian's Assimp test models): they import
// without crashing, with the vertex and triangle counts Assimp reports, with
// their textures, skins and animations, and survive an OBJ round trip.
#include "ImportTestSupport.h"

#include "Assets/AnimationClip.h"
#include "Assets/Texture.h"
#include "Components/Transform.h"
#include "Core/IO.h"
#include "Import/ModelAnimations.h"
#include "Import/ModelExporter.h"
#include "Serialization/SProject.h"

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>

#include <array>
#include <map>
#include <set>

using namespace importtest;

namespace
{
    // The slash at the end is needed because folder names are appended directly. Both suites skip
    // when the models they look for here are absent, so a machine without them reports skips and
    // not failures.
    const std::string modelsRoot = "/usr/share/assimp/models/";

    // One parameter of the import suite, filled by position in the list further down. New fields
    // belong at the end, where entries that leave them out take the default, as most do with
    // meshesOnRoot.
    struct RealModel
    {
        // Written without a slash at either end, since the fixture adds both. The same folder is
        // recreated below Real/ in the assets, so relative references inside a model keep working.
        const char* folder;              // below the test models
        // Must hold at least one name, because files[0] is read without a check. The others are
        // copied beside it under the names the model uses for them.
        std::vector<const char*> files;  // the model first, then what it refers to
        bool skinned = false;
        // States what the import yields, not which files are listed: faerie.md2 is copied together
        // with faerie2.bmp and still expects false here.
        bool textured = false;           // a material gets a texture
        // Becomes the last part of the test name, so it has to be unique within the suite and made
        // of letters, digits or underscores, as GoogleTest demands.
        const char* label = "";
        bool meshesOnRoot = false;       // the meshes hang on the root node
    };

    // Totals over nodes, compared as a whole by the defaulted operator. A mismatch in one number
    // fails the comparison, and the stream operator below then shows the three values of both
    // sides.
    struct Counts
    {
        std::size_t vertices = 0, triangles = 0, meshNodes = 0;
        bool operator==(const Counts&) const = default;
    };

    // What Assimp itself reports for the nodes the engine converts.
    Counts assimpCounts(const aiScene* scene)
    {
        Counts c;
        GX::walkModelNodes(scene, [&](aiNode* node, int) {
            // Nodes that carry no mesh, such as groups or bones, add nothing, which matches the
            // engine's list of mesh entries.
            if (node->mNumMeshes > 0)
                ++c.meshNodes;
            for (unsigned i = 0; i < node->mNumMeshes; ++i)
            {
                // A node holds indices into the scene's mesh array. A mesh used by two nodes
                // therefore counts twice: 24 vertices under two nodes give 48.
                c.vertices += scene->mMeshes[node->mMeshes[i]]->mNumVertices;
                // A face is counted as one triangle, so the scene has to be read with flags that
                // split larger polygons.
                c.triangles += scene->mMeshes[node->mMeshes[i]]->mNumFaces;
            }
        });
        return c;
    }

    // The engine's side of the comparison. An entry stands for one converted node and its
    // submeshes for that node's meshes, so the totals are built the same way as those from Assimp.
    Counts engineCounts(const std::vector<GX::ModelMeshEntry>& entries)
    {
        Counts c;
        for (const GX::ModelMeshEntry& entry : entries)
        {
            ++c.meshNodes;
            for (const GX::SubMesh* sub : entry.mesh->subMeshes)
            {
                c.vertices += sub->vertices.size();
                // Indices come in threes: 36 of them make 12 triangles.
                c.triangles += sub->indices.size() / 3;
            }
        }
        return c;
    }

    // GoogleTest finds this operator through the namespace of Counts and uses it in failure
    // messages, so it must stay in the same namespace as the type.
    std::ostream& operator<<(std::ostream& out, const Counts& c)
    {
        return out << c.vertices << " vertices, " << c.triangles << " triangles, " << c.meshNodes << " nodes";
    }

    // Copies one model with its companions into the test's asset folder, so that the import writes
    // its materials and clips there and leaves the installed models alone.
    class RealModelImport : public ImportTest, public ::testing::WithParamInterface<RealModel>
    {
    protected:
        void SetUp() override
        {
            // The check comes first because GTEST_SKIP returns from SetUp at once and GoogleTest
            // then leaves out the test body.
            if (!std::filesystem::is_directory(modelsRoot))
                GTEST_SKIP() << "Assimp's test models are not installed";
            // Has to run before the copies below, which write under the asset folder of the base
            // fixture.
            ImportTest::SetUp();
            const RealModel& m = GetParam();
            name = std::string("Real/") + m.folder + "/" + m.files[0];
            for (const char* file : m.files)
            {
                // An existing folder is no error for create_directories, so repeating the call in
                // the loop does no harm.
                std::filesystem::create_directories(assets + "Real/" + m.folder);
                // Throws when the source is missing or the target already exists. An incomplete
                // set of models thus fails in SetUp instead of giving odd counts later.
                std::filesystem::copy_file(modelsRoot + m.folder + "/" + file, assets + "Real/" + m.folder + "/" + file);
            }
        }

        // Asset path relative to the asset folder, for example Real/OBJ/spider.obj.
        std::string name;
    };
}

TEST_P(RealModelImport, ImportsWithAssimpsCounts)
{
    const RealModel& m = GetParam();
    // The importer owns the scene it returns. It must outlive the last use of scene, which is the
    // loop over animations at the end of the test.
    Assimp::Importer reference;
    // Reading with the engine's own flags for default settings is what makes the counts
    // comparable: splitting polygons or joining vertices differently would change them.
    const aiScene* scene = reference.ReadFile(assets + name, GX::modelImportFlags(GX::SModel3DMeta()));
    ASSERT_NE(scene, nullptr) << reference.GetErrorString();
    const Counts expected = assimpCounts(scene);

    const std::vector<GX::ModelMeshEntry> entries = GX::getModelMeshes(assets, name);
    EXPECT_EQ(engineCounts(entries), expected);

    // Gathered over the whole model and compared once after the loop, because a skinned or
    // textured model may also have submeshes without bones or texture.
    bool anyBones = false, weightsSumToOne = true, anyTexture = false;
    for (const GX::ModelMeshEntry& entry : entries)
    {
        // Materials and submeshes are parallel lists. This has to stop the test on a mismatch,
        // since materials[s] is read further down.
        ASSERT_EQ(entry.materials.size(), entry.mesh->subMeshes.size());
        for (std::size_t s = 0; s < entry.mesh->subMeshes.size(); ++s)
        {
            const GX::SubMesh* sub = entry.mesh->subMeshes[s];
            // Indices are local to their submesh: with 24 vertices the highest valid index is 23.
            for (std::uint32_t index : sub->indices)
                ASSERT_LT(index, sub->vertices.size());
            // With a start position of 0, rfind can match at the beginning alone, so this checks
            // that the material name starts with the Materials folder beside the model.
            EXPECT_EQ(sub->materialName.rfind(GX::IO::getFilePath(name) + "Materials/", 0), 0u) << sub->materialName;
            if (!sub->bones.empty())
            {
                anyBones = true;
                for (const GX::MeshVertex& v : sub->vertices)
                {
                    // A sum of exactly zero is accepted as a vertex that no bone moves. Otherwise
                    // the weights may miss 1 by up to 0.0001, so 0.99995 passes and 0.999 does
                    // not.
                    const float sum = v.blendWeights.x + v.blendWeights.y + v.blendWeights.z + v.blendWeights.w;
                    if (sum != 0.0f && std::abs(sum - 1.0f) > 1e-4f)
                        weightsSumToOne = false;
                    // Bone indices are stored as floats, hence the cast of the bone count. All
                    // four slots must be in range, even those whose weight is zero: with two bones
                    // the values may be 0 or 1.
                    for (int k = 0; k < 4; ++k)
                        ASSERT_LT(v.blendIndices[k], static_cast<float>(sub->bones.size()));
                }
            }
            // A material may be null, and a sampler without a texture does not count as textured.
            if (GX::Material* material = entry.materials[s])
                for (const GX::Uniform& uniform : material->uniforms)
                    if (uniform.type == GX::Uniform::Sampler2D && uniform.sampler2DValue.texture)
                        anyTexture = true;
        }
    }
    // Compared for equality, so bones in a model marked as not skinned fail just as missing ones
    // do. The texture flag works the same way.
    EXPECT_EQ(anyBones, m.skinned);
    EXPECT_TRUE(weightsSumToOne);
    EXPECT_EQ(anyTexture, m.textured);

    // The tree: one renderer per converted node.
    GX::GameObject* root = GX::instantiateModel(assets, name);
    ASSERT_NE(root, nullptr);
    // A node with several meshes still gets a single renderer, which is why this is compared with
    // the node count and not with the number of meshes.
    EXPECT_EQ(attached.size(), expected.meshNodes);

    // Animations: one clip per animation with a distinct name.
    GX::importAnimations(assets, name);
    // A set, because animations whose names lead to the same file name leave one file. For a model
    // without animations it stays empty and the loop after it checks nothing.
    std::set<std::string> clipNames;
    for (unsigned a = 0; a < scene->mNumAnimations; ++a)
        clipNames.insert(GX::AnimationClip::fileNameFor(GX::animationClipName(name, scene->mAnimations[a]->mName.C_Str(), a)));
    for (const std::string& clip : clipNames)
        EXPECT_TRUE(GX::IO::fileExists(assets + clip)) << clip;
}

TEST_P(RealModelImport, AnObjRoundTripKeepsTheCounts)
{
    GX::GameObject* tree = GX::instantiateModel(assets, name);
    ASSERT_NE(tree, nullptr);
    // OBJ keeps positions, normals and the first UV set: corners that differ
    // only in what it drops become one.
    std::size_t vertices = 0, triangles = 0;
    // The expected numbers are taken from the renderers' meshes and not from the source file, so
    // this test measures the export alone.
    for (TestMeshRenderer* renderer : attached)
        for (const GX::SubMesh* sub : renderer->mesh->subMeshes)
        {
            // Started anew for each submesh, so equal corners in two submeshes still count twice.
            // The floats are compared exactly: two vertices that differ in a tangent merge, while
            // a tiny difference in position keeps them apart.
            std::set<std::array<float, 8>> kept;
            for (const GX::MeshVertex& v : sub->vertices)
                kept.insert({v.position.x, v.position.y, v.position.z, v.normal.x, v.normal.y, v.normal.z,
                             v.texcoord0.x, v.texcoord0.y});
            vertices += kept.size();
            // Merging vertices removes no triangle, so this is the plain index count.
            triangles += sub->indices.size() / 3;
        }
    // Meshes on the root node are converted onto the root object.
    if (GetParam().meshesOnRoot)
    {
        // Guards against an empty success: if nothing had been converted onto the root, the
        // comparisons at the end could hold with zero on both sides.
        EXPECT_GT(triangles, 0u);
    }

    // Here root is the fixture's directory, whereas the test above hides that name behind a local
    // game object.
    const std::string path = root + "RoundTrip.obj";
    GX::exportModel(path, {tree}, 1);
    ASSERT_TRUE(GX::IO::fileExists(path));
    Assimp::Importer reader;
    // Tangents are not in the file; computing them again from the written UVs
    // would keep corners apart that the file shares.
    const aiScene* scene = reader.ReadFile(path, aiProcess_JoinIdenticalVertices | aiProcess_Triangulate);
    ASSERT_NE(scene, nullptr) << reader.GetErrorString();
    std::size_t readVertices = 0, readTriangles = 0;
    // Summed over the scene's meshes directly, without walking the nodes, so a mesh counts once
    // here however many nodes use it.
    for (unsigned i = 0; i < scene->mNumMeshes; ++i)
    {
        readVertices += scene->mMeshes[i]->mNumVertices;
        readTriangles += scene->mMeshes[i]->mNumFaces;
    }
    EXPECT_EQ(readTriangles, triangles);
    EXPECT_EQ(readVertices, vertices);
}

// The function at the end turns the label into the test name, giving for example
// Debian/RealModelImport.ImportsWithAssimpsCounts/ObjSpider.
INSTANTIATE_TEST_SUITE_P(
    Debian, RealModelImport,
    ::testing::Values(
        RealModel{"OBJ", {"spider.obj", "spider.mtl", "SpiderTex.jpg", "drkwood2.jpg", "engineflare1.jpg",
                          "wal67ar_small.jpg", "wal69ar_small.jpg"}, false, true, "ObjSpider"},
        RealModel{"OBJ", {"cube_with_vertexcolors.obj"}, false, false, "ObjVertexColours"},
        RealModel{"glTF2/BoxTextured-glTF", {"BoxTextured.gltf", "BoxTextured0.bin", "CesiumLogoFlat.png"}, false, true,
                  "GltfTextured"},
        RealModel{"glTF2/BoxTextured-glTF-Binary", {"BoxTextured.glb"}, false, true, "GlbEmbeddedTexture"},
        RealModel{"glTF2/simple_skin", {"simple_skin.gltf"}, true, false, "GltfSkinOnRoot", true},
        RealModel{"FBX", {"animation_with_skeleton.fbx"}, true, false, "FbxSkinAndAnimation"},
        RealModel{"FBX", {"spider.fbx"}, false, false, "FbxSpider"},
        RealModel{"FBX", {"box_orphant_embedded_texture.fbx"}, false, true, "FbxOrphanTexture"},
        RealModel{"Collada", {"duck.dae", "duckCM.tga"}, false, true, "ColladaDuck"},
        RealModel{"3DS", {"cube_with_diffuse_texture.3DS"}, false, false, "ThreeDsCube"},
        RealModel{"3DS", {"RotatingCube.3DS"}, false, false, "ThreeDsAnimated"},
        RealModel{"PLY", {"cube.ply"}, false, false, "PlyCubeOnRoot", true},
        RealModel{"MD2", {"faerie.md2", "faerie2.bmp"}, false, false, "Md2MeshOnRoot", true},
        RealModel{"3DS", {"test1.3ds", "IMAGE1.jpg", "IMAGE2.jpg", "CWALL02.jpg"}, false, true,
                  "ThreeDsTexturesInAnotherCase"}),
    [](const ::testing::TestParamInfo<RealModel>& info) { return std::string(info.param.label); });

namespace
{
    // Parameter of the texture suite. Its files are copied straight into Real/ without their
    // folder, so they have to be plain file names that do not clash.
    struct TexturedModel
    {
        const char* folder;
        // A single name is enough where the model carries its textures inside, as the .zae and
        // .glb entries do.
        std::vector<const char*> files; // the model first
        const char* label;
    };

    // GoogleTest calls this to print the parameter. Without it the struct would appear as raw
    // bytes, pointers included, which can differ from run to run.
    void PrintTo(const TexturedModel& m, std::ostream* out) { *out << m.label; }

    // Adds no SetUp of its own, so the test body does the copying and decides whether to skip.
    class TexturesOfRealModels : public ImportTest, public ::testing::WithParamInterface<TexturedModel>
    {
    };

    // The caches of every loaded texture, by cache path.
    std::map<std::string, std::string> textureCaches()
    {
        std::map<std::string, std::string> caches;
        for (const auto& entry : GX::Asset::getLoadedAssets())
            if (entry.second->getAssetType() == "Texture")
            {
                // The type string has been compared just before, which this cast relies on, as
                // static_cast checks nothing at run time.
                auto* texture = static_cast<GX::Texture*>(entry.second);
                // A cache that cannot be read is kept as an empty string instead of being left
                // out, so the test can name its path in the failure.
                const auto bytes = GX::IO::readFile(texture->getCachePath());
                caches[texture->getCachePath()] = bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
            }
        return caches;
    }
}

// Textures an import decodes while Assimp is still reading the model are the
// textures a plain load of their files makes, byte for byte.
TEST_P(TexturesOfRealModels, AreWhatALoadOfTheirFileMakes)
{
    const TexturedModel& m = GetParam();
    // Looks for the model file alone. If a companion is missing, copy_file below throws and the
    // test fails.
    if (!std::filesystem::exists(modelsRoot + m.folder + "/" + m.files[0]))
        GTEST_SKIP() << "Assimp's test models are not installed";
    std::filesystem::create_directories(assets + "Real");
    for (const char* file : m.files)
        std::filesystem::copy_file(modelsRoot + m.folder + "/" + file, assets + "Real/" + file);
    const std::string name = std::string("Real/") + m.files[0];

    GX::cacheModel(assets, name, nullptr);
    // Holds copies of the strings, because the texture objects they come from are gone after
    // unloadAll and the names are needed to load them again.
    std::vector<std::pair<std::string, std::string>> textures; // location, name
    for (const auto& entry : GX::Asset::getLoadedAssets())
        if (entry.second->getAssetType() == "Texture")
            textures.emplace_back(entry.second->getLocation(), entry.second->getName());
    // Without this, an import that made no texture would compare two empty maps and pass.
    ASSERT_FALSE(textures.empty());
    const std::map<std::string, std::string> imported = textureCaches();

    // Both steps are needed before the second load. Unloading keeps it from finding the textures
    // already in memory, and removing the files keeps the comparison from reading the import's own
    // caches again.
    GX::Asset::unloadAll();
    for (const auto& [cache, bytes] : imported)
    {
        // Two unreadable caches would be equal as empty strings, so emptiness is checked
        // separately.
        EXPECT_FALSE(bytes.empty()) << cache;
        std::filesystem::remove(cache);
    }
    for (const auto& [location, texture] : textures)
        ASSERT_NE(GX::Texture::load(location, texture, true, 0, false, true, {}), nullptr) << texture;
    // Keys count as well as contents: a texture that gets another cache path, or a missing or
    // additional one, fails here too.
    EXPECT_EQ(textureCaches(), imported);
}

// The prefix may repeat the one used above because the two suites have different names.
INSTANTIATE_TEST_SUITE_P(
    Debian, TexturesOfRealModels,
    ::testing::Values(TexturedModel{"Collada", {"human.zae"}, "ZippedColladaEmbeddedPng"},
                      TexturedModel{"glTF2/BoxTextured-glTF-Binary", {"BoxTextured.glb"}, "GlbEmbeddedPng"},
                      TexturedModel{"glTF2/BoxTextured-glTF", {"BoxTextured.gltf", "BoxTextured0.bin", "CesiumLogoFlat.png"},
                                    "GltfPngBesideTheModel"},
                      TexturedModel{"OBJ", {"spider.obj", "spider.mtl", "SpiderTex.jpg", "drkwood2.jpg", "engineflare1.jpg",
                                            "wal67ar_small.jpg", "wal69ar_small.jpg"},
                                    "ObjJpegsBesideTheModel"}),
    [](const ::testing::TestParamInfo<TexturedModel>& info) { return std::string(info.param.label); });
