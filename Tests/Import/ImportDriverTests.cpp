// Reading models with their settings, the node walk and its cache names,
// instantiation, caching with progress, mesh lists.
#include "ImportTestSupport.h"

#include "Import/ModelImportSettings.h"
#include "Import/PrimitiveMeshes.h"
#include "Renderer/MeshRenderer.h"
#include "Components/Transform.h"
#include "Core/Hash.h"
#include "Core/IO.h"
#include "Serialization/BinarySerializer.h"
#include "Serialization/SGameObject.h"
#include "Serialization/SProject.h"
#include "Serialization/SceneServices.h"

#include <assimp/Importer.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include <chrono>
#include <fstream>
#include <memory>
#include <map>
#include <thread>

using namespace importtest;

namespace
{
    // Lets a test show that a file was left alone: an equal time before and after a call means the
    // call did not write it.
    std::filesystem::file_time_type mtime(const std::string& path) { return std::filesystem::last_write_time(path); }

    // Every file below a folder with its modification time.
    std::map<std::string, std::filesystem::file_time_type> snapshot(const std::string& folder)
    {
        // Keyed by full path, so comparing two snapshots with one equality check catches files
        // that were added, removed or rewritten. Only regular files go in, which means a newly
        // created empty folder does not show.
        std::map<std::string, std::filesystem::file_time_type> files;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
            if (entry.is_regular_file())
                files[entry.path().string()] = entry.last_write_time();
        return files;
    }
}

// Pins the exact bits for each combination of the two settings. Calculating normals adds
// 0x20000040 (0x0800C00B becomes 0x2800C04B) and optimizing adds 0x00200000, whether or not the
// other setting is on. A post-processing step added or dropped for all models changes all four
// rows.
TEST(ImportFlags, FollowTheNormalsAndOptimizeSettings)
{
    struct Case
    {
        bool calculate, optimize;
        unsigned flags;
    };
    for (const Case& c : {Case{false, false, 0x0800C00Bu}, Case{true, false, 0x2800C04Bu},
                          Case{true, true, 0x2820C04Bu}, Case{false, true, 0x0820C00Bu}})
    {
        GX::SModel3DMeta settings;
        settings.calculateNormals = c.calculate;
        settings.optimizeMeshes = c.optimize;
        // The two bools are streamed as digits, so a failure that ends in 10 means normals on and
        // optimizing off.
        EXPECT_EQ(GX::modelImportFlags(settings), c.flags) << c.calculate << c.optimize;
    }
}

TEST(ImportNames, NodeMarkersAreRemoved)
{
    // The marker goes together with the underscore on either side of it, which joins the two
    // halves into one word. The third case holds two markers and the last has a lone dollar sign,
    // which is not a marker and stays.
    EXPECT_EQ(GX::cleanNodeName("Arm_$AssimpFbx$_Rotation"), "ArmRotation");
    EXPECT_EQ(GX::cleanNodeName("Hand_$AssimpFbx$_PreRotation"), "HandPreRotation");
    EXPECT_EQ(GX::cleanNodeName("Leg_$AssimpFbx$_Translation_$AssimpFbx$_Scaling"), "LegTranslationScaling");
    EXPECT_EQ(GX::cleanNodeName("Plain_Name$"), "Plain_Name$");
}

TEST(ImportNames, MeshCacheNamesFollowTheNodeIndex)
{
    // The model's folder stays in front and the file part becomes a hash with the .mesh ending.
    // The literal fixes the result: if the naming changes, caches already in a library are no
    // longer found under their names.
    EXPECT_EQ(GX::meshCacheName("Models/House.fbx", 3), "Models/a0ae933c90dbec62e644c556c03ed501.mesh");
    EXPECT_EQ(GX::meshCacheName("House.fbx", 0), GX::Hash::md5("House.fbx_0") + ".mesh");
}

TEST(ImportWalk, VisitsDepthFirstInPreOrderWithoutTheRoot)
{
    // The tree is A with children B and D, C below B, and E beside A. Pre-order gives A, B, C, D,
    // E, while a level by level walk would give A, E, B, D, C.
    SceneBuilder b;
    aiNode* a = b.addNode(b.root(), "A");
    aiNode* bn = b.addNode(a, "B");
    b.addNode(bn, "C");
    b.addNode(a, "D");
    b.addNode(b.root(), "E");
    std::vector<std::string> order;
    GX::walkModelNodes(b.finish(), [&](aiNode* node, int index) {
        // The index equals the number of nodes visited before, so the first child of the root gets
        // 0 and numbers run without gaps. Nodes without meshes take a number too, as none here has
        // one. Cache names depend on this.
        EXPECT_EQ(index, static_cast<int>(order.size()));
        order.emplace_back(node->mName.C_Str());
    });
    EXPECT_EQ(order, (std::vector<std::string>{"A", "B", "C", "D", "E"}));
}

using ModelImport = ImportTest;

TEST_F(ModelImport, MissingAndUnreadableFilesAreLoggedAndGiveNothing)
{
    // A missing file gives a null object and an empty list with a logged error; nothing is thrown,
    // so callers have to check the result.
    EXPECT_EQ(GX::instantiateModel(assets, "Models/None.fbx"), nullptr);
    EXPECT_TRUE(logged("[" + assets + "Models/None.fbx] Import error: File does not exists", GX::Debug::Error));
    EXPECT_TRUE(GX::getModelMeshes(assets, "Models/None.fbx").empty());

    std::filesystem::create_directories(assets + "Models");
    std::ofstream(assets + "Models/Broken.obj") << "this is not\x01 a model\n";
    std::ofstream(assets + "Models/Broken.fbx") << "Kaydara FBX Binary  \0garbage";
    log.clear();
    EXPECT_EQ(GX::instantiateModel(assets, "Models/Broken.fbx"), nullptr);
    EXPECT_TRUE(loggedContaining("[" + assets + "Models/Broken.fbx] Import error: "));
    // The failed read must not leave a root object registered with the engine.
    EXPECT_TRUE(GX::Engine::getSingleton()->rootTransforms.empty());
    // A null progress callback is allowed. Caching a model that cannot be read returns quietly and
    // does not even create the cache folder, as the next check shows.
    GX::cacheModel(assets, "Models/Broken.fbx", nullptr);
    EXPECT_FALSE(std::filesystem::exists(library + "Models"));
}

TEST_F(ModelImport, NamesThatLeaveTheLocationAreRefused)
{
    // Model names are relative to the location. One name here climbs out of it with "..", the
    // other is absolute; the first call answers with null and the second with an empty list, and
    // neither throws.
    EXPECT_EQ(GX::instantiateModel(assets, "../outside.fbx"), nullptr);
    EXPECT_TRUE(GX::getModelMeshes(assets, "/etc/passwd").empty());
}

TEST_F(ModelImport, TheFourthNodeIsCachedUnderItsIndexAndReused)
{
    // The walk numbers Walls 0, Door 1, Window 2 and Roof 3. Only Roof carries a mesh, yet its
    // cache is named for index 3, because numbering counts nodes and not meshes.
    SceneBuilder b;
    const unsigned cube = b.addMesh(box());
    aiNode* a = b.addNode(b.root(), "Walls");
    b.addNode(a, "Door");
    b.addNode(a, "Window");
    b.addNode(b.root(), "Roof", {cube}, translation(0, 2, 0));
    ASSERT_TRUE(b.write(assets + "Models/House.fbx", "fbxa"));

    GX::cacheModel(assets, "Models/House.fbx", nullptr);
    // The same literal as in MeshCacheNamesFollowTheNodeIndex, for this path and index 3.
    const std::string cache = library + "Models/a0ae933c90dbec62e644c556c03ed501.mesh";
    ASSERT_TRUE(GX::IO::fileExists(cache));
    // Caching also has a side effect in the assets folder: the materials folder beside the model.
    EXPECT_TRUE(std::filesystem::is_directory(assets + "Models/Materials"));
    // The cast gives null both when nothing is loaded under the name and when the asset is of
    // another type, so the one assertion below covers both.
    auto* mesh = dynamic_cast<GX::Mesh*>(GX::Asset::getLoadedAsset(library, "Models/a0ae933c90dbec62e644c556c03ed501.mesh"));
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->sourceFile, "Models/House.fbx");
    EXPECT_EQ(mesh->sourceNodeName, "Roof");
    ASSERT_EQ(mesh->subMeshes.size(), 1u);
    // 12 triangles with 3 indices each make 36.
    EXPECT_EQ(mesh->subMeshes[0]->indices.size(), 36u);
    // The builder was given no material, so finish() added one called Default, and the sub-mesh
    // refers to it by its path beside the model.
    EXPECT_EQ(mesh->subMeshes[0]->materialName, "Models/Materials/Default.material");

    // A second import converts nothing: the same object, no file touched.
    const auto before = snapshot(root);
    // Without the pause, a file rewritten at once could get the same modification time on a file
    // system with coarse times, and the snapshots would wrongly match.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    GX::cacheModel(assets, "Models/House.fbx", nullptr);
    // Compared by address: anyone who kept the mesh pointer from the first import still holds the
    // current mesh.
    EXPECT_EQ(GX::Asset::getLoadedAsset(library, "Models/a0ae933c90dbec62e644c556c03ed501.mesh"), mesh);
    EXPECT_EQ(snapshot(root), before);

    // After unloading, the cache file is read back and not rewritten.
    GX::Asset::unloadAll();
    // With no mesh in memory but its file in place, the import has to load from the library. The
    // unchanged modification time below tells loading apart from converting again.
    GX::cacheModel(assets, "Models/House.fbx", nullptr);
    auto* reread = dynamic_cast<GX::Mesh*>(GX::Asset::getLoadedAsset(library, "Models/a0ae933c90dbec62e644c556c03ed501.mesh"));
    ASSERT_NE(reread, nullptr);
    EXPECT_TRUE(reread->loaded);
    EXPECT_EQ(reread->subMeshes.size(), 1u);
    // The lookup works because the snapshot was taken from the project root, which contains the
    // library; at() would throw if the cache were absent from it.
    EXPECT_EQ(mtime(cache), before.at(cache));
}

TEST_F(ModelImport, AnUnloadedMeshIsRefilledInPlace)
{
    // Crate is the only node, so its index is 0 and the cache name below follows from that.
    SceneBuilder b;
    b.addNode(b.root(), "Crate", {b.addMesh(box())});
    ASSERT_TRUE(b.write(assets + "Crate.obj", "obj"));
    GX::cacheModel(assets, "Crate.obj", nullptr);
    const std::string cacheName = GX::meshCacheName("Crate.obj", 0);
    auto* mesh = dynamic_cast<GX::Mesh*>(GX::Asset::getLoadedAsset(library, cacheName));
    ASSERT_NE(mesh, nullptr);

    // What a re-import after a settings change does: cache removed, mesh unloaded.
    std::filesystem::remove(library + cacheName);
    // Unloading empties the mesh but keeps the object registered, so the next import finds a known
    // asset with neither data nor a file and has to convert the node again.
    mesh->unload();
    GX::cacheModel(assets, "Crate.obj", nullptr);
    // The data must go into the existing object. A new one would leave renderers that point at the
    // old mesh with an empty one.
    EXPECT_EQ(GX::Asset::getLoadedAsset(library, cacheName), mesh);
    EXPECT_TRUE(mesh->loaded);
    EXPECT_EQ(mesh->subMeshes.size(), 1u);
    EXPECT_TRUE(GX::IO::fileExists(library + cacheName));
}

TEST_F(ModelImport, InstantiationBuildsTheNodeTreeWithRenderers)
{
    // Arm and Hand test nesting, Empty a node with no mesh, and Flat a scale with a zero in it.
    // Only Hand has a mesh, so exactly one renderer is expected.
    SceneBuilder b;
    const unsigned body = b.addMesh(box());
    aiNode* arm = b.addNode(b.root(), "Arm", {}, translation(1, 2, 3));
    b.addNode(arm, "Hand", {body}, scaling(2, 2, 2));
    b.addNode(b.root(), "Empty");
    b.addNode(b.root(), "Flat", {}, scaling(2, 0, 1));
    ASSERT_TRUE(b.write(assets + "Characters/Robot.dae", "collada"));

    GX::GameObject* root = GX::instantiateModel(assets, "Characters/Robot.dae");
    ASSERT_NE(root, nullptr);
    // The root object is named after the file without folder and extension: "Characters/Robot.dae"
    // gives "Robot".
    EXPECT_EQ(root->getName(), "Robot");
    EXPECT_EQ(root->getTransform()->getParent(), nullptr);

    std::vector<std::string> names;
    // Collects the names at every depth, since Hand lies two levels below the root object.
    for (GX::Transform* t : GX::Transform::getAllChildren(root->getTransform()))
        names.push_back(t->getGameObject()->getName());
    ASSERT_FALSE(names.empty());
    for (const std::string& n : names)
        EXPECT_EQ(n.find("$Assimp"), std::string::npos) << n;
    EXPECT_NE(std::find(names.begin(), names.end(), "Arm"), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), "Hand"), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), "Empty"), names.end());

    ASSERT_EQ(attached.size(), 1u);
    TestMeshRenderer* renderer = attached[0];
    EXPECT_EQ(renderer->getGameObject()->getName(), "Hand");
    EXPECT_EQ(renderer->skinRoot, root);
    EXPECT_EQ(renderer->boneResets, 1);
    ASSERT_NE(renderer->mesh, nullptr);
    // The mesh is cached in the library, but its source location is the assets folder, where the
    // model file can be found again.
    EXPECT_EQ(renderer->mesh->sourceLocation, assets);

    // The hand sits at (1, 2, 3) at twice the size.
    GX::Transform* hand = renderer->getGameObject()->getTransform();
    // Hand has no translation of its own. The position comes from Arm, and Hand's scale of 2 does
    // not move its own origin.
    EXPECT_NEAR(hand->getPosition().x, 1.0f, 1e-4f);
    EXPECT_NEAR(hand->getPosition().y, 2.0f, 1e-4f);
    EXPECT_NEAR(hand->getPosition().z, 3.0f, 1e-4f);
    EXPECT_NEAR(hand->getScale().x, 2.0f, 1e-4f);

    // A zero scale is stored as 0.0001.
    int flat = 0;
    // Only direct children are searched, because Flat was added to the root of the model.
    for (GX::Transform* t : root->getTransform()->getChildren())
    {
        if (t->getGameObject()->getName() != "Flat")
            continue;
        ++flat;
        EXPECT_NEAR(t->getLocalScale().x, 2.0f, 1e-5f);
        // Just the zero axis is replaced; x and z keep the 2 and 1 from the file.
        EXPECT_FLOAT_EQ(t->getLocalScale().y, 0.0001f);
        EXPECT_NEAR(t->getLocalScale().z, 1.0f, 1e-5f);
        const glm::quat q = t->getLocalRotation();
        // Taking a rotation out of a matrix with a zero-length axis can divide by zero, so each
        // component is checked for NaN and infinity.
        EXPECT_TRUE(std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w));
    }
    // Shows that the loop met the node. If Flat were missing or renamed, the checks inside would
    // be skipped without a failure.
    EXPECT_EQ(flat, 1);
}

TEST_F(ModelImport, MeshesOnTheRootGoOntoTheRootObject)
{
    SceneBuilder b;
    b.addNode(b.root(), "Solid", {b.addMesh(box())});
    ASSERT_TRUE(b.write(assets + "Flat.ply", "ply"));
    // PLY files read back with their mesh on the root node.
    Assimp::Importer reader;
    // A plain Assimp read with no post-processing gives the reference values. The scene belongs to
    // the reader, which therefore has to live until the vertex count is compared at the end.
    const aiScene* read = reader.ReadFile(assets + "Flat.ply", 0);
    ASSERT_NE(read, nullptr);
    // These assertions check the premise of the test: if the format came back with a child node,
    // the rest would exercise the ordinary walk and not the root case.
    ASSERT_GT(read->mRootNode->mNumMeshes, 0u);
    ASSERT_EQ(read->mRootNode->mNumChildren, 0u);

    GX::GameObject* root = GX::instantiateModel(assets, "Flat.ply");
    ASSERT_NE(root, nullptr);
    EXPECT_TRUE(root->getTransform()->getChildren().empty());
    ASSERT_EQ(attached.size(), 1u);
    // The renderer sits on the root object itself, with no extra child made to hold it.
    EXPECT_EQ(attached[0]->getGameObject(), root);
    ASSERT_NE(attached[0]->mesh, nullptr);
    const std::vector<GX::ModelMeshEntry> meshes = GX::getModelMeshes(assets, "Flat.ply");
    ASSERT_EQ(meshes.size(), 1u);
    // Listing the meshes after instantiation gives the same mesh object, so both ways of importing
    // share one cache entry for the root.
    EXPECT_EQ(meshes[0].mesh, attached[0]->mesh);
    std::size_t vertices = 0;
    // Sums over the sub-meshes so that the check holds however the mesh is divided up.
    for (const GX::SubMesh* sub : meshes[0].mesh->subMeshes)
        vertices += sub->vertices.size();
    EXPECT_EQ(vertices, read->mMeshes[0]->mNumVertices);
    // Its cache has a name of its own: no node of the walk (index 0 upwards) shares it.
    EXPECT_TRUE(GX::IO::fileExists(GX::Engine::getSingleton()->libraryPath +
                                   GX::meshCacheName("Flat.ply", GX::rootNodeIndex)));
    // The first node of a walk also has a cache name, so the root needs an index that the walk
    // does not use. A shared name would let one mesh overwrite the other.
    EXPECT_NE(GX::meshCacheName("Flat.ply", GX::rootNodeIndex), GX::meshCacheName("Flat.ply", 0));
}

// Debian's Assimp test models whose meshes hang on the root node import with
// the vertex and face counts `assimp info` reports for them.
TEST_F(ModelImport, RootMeshModelsKeepAssimpInfoCounts)
{
    const std::string models = "/usr/share/assimp/models/";
    if (!std::filesystem::is_directory(models))
        GTEST_SKIP() << "Assimp's test models are not installed";
    // One model with the totals expected over all its sub-meshes.
    struct Case
    {
        const char* file;
        std::size_t vertices, faces;
    };
    for (const Case& c : {Case{"PLY/cube.ply", 8, 12}, Case{"PLY/Wuson.ply", 11154, 3732},
                          Case{"MD2/faerie.md2", 861, 654}, Case{"MD2/sydney.md2", 879, 679}})
    {
        SCOPED_TRACE(c.file);
        // The model is copied into the scratch assets first, since an import writes materials
        // beside its source and the installed folder must stay as it is.
        const std::string name = std::string("Root/") + c.file;
        // copy_file does not create missing folders, so the parent, such as Root/PLY, has to exist
        // before the copy.
        std::filesystem::create_directories(std::filesystem::path(assets + name).parent_path());
        std::filesystem::copy_file(models + c.file, assets + name, std::filesystem::copy_options::overwrite_existing);
        std::size_t vertices = 0, faces = 0;
        for (const GX::ModelMeshEntry& entry : GX::getModelMeshes(assets, name))
            for (const GX::SubMesh* sub : entry.mesh->subMeshes)
            {
                vertices += sub->vertices.size();
                // Sub-meshes store triangle lists, so three indices count as one face.
                faces += sub->indices.size() / 3;
            }
        EXPECT_EQ(vertices, c.vertices);
        EXPECT_EQ(faces, c.faces);
    }
}

TEST_F(ModelImport, ProgressIsReportedEveryFivePercentOfTheMeshes)
{
    // With 10 meshes no report is expected at all, and with 100 meshes one for every fifth mesh,
    // which makes 20.
    struct Case
    {
        int nodes;
        std::vector<float> fractions;
    };
    std::vector<float> twenty;
    // Runs from 0.00 to 0.95 in steps of 0.05. There is no report at 1.0, so a caller cannot wait
    // for that value to learn that caching is done.
    for (int i = 0; i < 20; ++i)
        twenty.push_back(static_cast<float>(i * 5) / 100.0f);
    for (const Case& c : {Case{10, {}}, Case{100, twenty}})
    {
        SceneBuilder b;
        // Each part has a mesh of its own, moved along x by its number, so the meshes in the file
        // differ from one another.
        for (int i = 0; i < c.nodes; ++i)
            b.addNode(b.root(), "Part" + std::to_string(i), {b.addMesh(box(aiVector3D(1, 1, 1), aiVector3D(static_cast<float>(i), 0, 0)))});
        const std::string name = "Parts" + std::to_string(c.nodes) + ".dae";
        ASSERT_TRUE(b.write(assets + name, "collada"));

        std::vector<float> fractions;
        std::vector<std::string> texts;
        GX::cacheModel(assets, name, [&](float fraction, std::string text) {
            fractions.push_back(fraction);
            texts.push_back(text);
        });
        // Has to be an assertion: the loop below indexes the expected list by the reported count
        // and would run past its end if more reports came in.
        ASSERT_EQ(fractions.size(), c.fractions.size()) << c.nodes;
        for (std::size_t i = 0; i < fractions.size(); ++i)
            EXPECT_NEAR(fractions[i], c.fractions[i], 1e-6f);
        for (const std::string& text : texts)
            EXPECT_EQ(text.rfind("Caching mesh: ", 0), 0u);
    }
}

TEST_F(ModelImport, SettingsFromTheMetaFileApplyWhenReading)
{
    SceneBuilder b;
    b.addNode(b.root(), "Crate", {b.addMesh(box())});
    ASSERT_TRUE(b.write(assets + "Props/Crate.obj", "obj"));

    // The settings are saved under the library path for this model before its first import.
    // Nothing is passed to getModelMeshes, so values that take effect can only have come from that
    // file.
    GX::ModelImportSettings meta;
    meta.settings.scaleFactor = 3.0f;
    meta.settings.generateLOD = true;
    meta.settings.lodLevels = 1;
    ASSERT_TRUE(meta.save(GX::ModelImportSettings::metaPath(library, "Props/Crate.obj")));

    std::vector<GX::ModelMeshEntry> entries = GX::getModelMeshes(assets, "Props/Crate.obj");
    ASSERT_EQ(entries.size(), 1u);
    GX::Mesh* mesh = entries[0].mesh;
    ASSERT_EQ(mesh->subMeshes.size(), 1u);
    // One LOD level was asked for, which gives one extra index list beside the full one.
    EXPECT_EQ(mesh->subMeshes[0]->lodIndices.size(), 1u);
    float largest = 0.0f;
    for (const GX::MeshVertex& v : mesh->subMeshes[0]->vertices)
        largest = std::max(largest, std::abs(v.position.x));
    // The box is 1 wide and centred, so its corners lie at 0.5 from the middle; a scale factor of
    // 3 moves them to 1.5.
    EXPECT_NEAR(largest, 1.5f, 1e-4f);
    ASSERT_EQ(entries[0].materials.size(), 1u);
    EXPECT_NE(entries[0].materials[0], nullptr);
}

TEST_F(ModelImport, NodeWorldMatricesIncludeTheRoot)
{
    // No file is involved here: the matrices are read straight from the nodes, which live as long
    // as the builder.
    SceneBuilder b;
    b.root()->mTransformation = translation(10, 0, 0);
    aiNode* parent = b.addNode(b.root(), "Parent", {}, scaling(2, 2, 2));
    aiNode* child = b.addNode(parent, "Child", {}, translation(0, 1, 0));
    b.finish();
    // Applied from child to root, the child's origin goes from (0, 1, 0) to (0, 2, 0) through the
    // parent's scale, then to (10, 2, 0) through the root. Multiplying in the wrong order or
    // leaving out the root changes the result.
    const glm::mat4 world = GX::getNodeWorldMatrix(child);
    const glm::vec4 origin = world * glm::vec4(0, 0, 0, 1);
    EXPECT_NEAR(origin.x, 10.0f, 1e-5f);
    EXPECT_NEAR(origin.y, 2.0f, 1e-5f);
    EXPECT_NEAR(origin.z, 0.0f, 1e-5f);
}

TEST_F(ModelImport, PrefabMeshesSitRelativeToTheFirstObject)
{
    SceneBuilder b;
    b.addNode(b.root(), "Trunk", {b.addMesh(box())});
    ASSERT_TRUE(b.write(assets + "Trees/Oak.dae", "collada"));
    // The name can be worked out before any import because it depends only on the path and the
    // node index.
    const std::string meshName = GX::meshCacheName("Trees/Oak.dae", 0);

    GX::SScene prefab;
    // The first object's position is the origin for the whole list, so it is set away from zero to
    // make the subtraction visible.
    GX::SGameObject& first = prefab.gameObjects.emplace_back();
    first.position = GX::SVector3(5, 0, 0);
    GX::SMeshRenderer& renderer = first.meshRenderers.emplace_back();
    renderer.meshName = meshName;
    renderer.meshSourceFile = "Trees/Oak.dae";
    // The material the model's import writes beside it.
    renderer.materialNames = {"Trees/Materials/Default.material"};
    GX::SGameObject& second = prefab.gameObjects.emplace_back();
    second.position = GX::SVector3(7, 0, 0);
    // Refers to a model that does not exist. It stands between two good renderers, so the test
    // also shows that one failure does not end the listing.
    GX::SMeshRenderer& missing = second.meshRenderers.emplace_back();
    missing.meshName = "Trees/gone.mesh";
    missing.meshSourceFile = "Trees/Gone.dae";
    GX::SMeshRenderer& again = second.meshRenderers.emplace_back();
    again = renderer;
    ASSERT_TRUE(GX::BinarySerializer::saveFile(assets + "Trees/Oak.prefab", prefab, "Prefab"));

    // The mesh cache is missing at first: the source model is cached again.
    const std::vector<GX::ModelMeshEntry> entries = GX::getPrefabMeshes(assets, "Trees/Oak.prefab");
    // Three renderers are stored and one cannot be loaded, which leaves two entries.
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_TRUE(GX::IO::fileExists(library + meshName));
    // Both entries name the same cache and share one mesh object; only their transforms differ.
    EXPECT_EQ(entries[0].mesh, entries[1].mesh);
    // Column 3 of a glm matrix holds the translation. The first object gives 5 - 5 = 0 and the
    // second 7 - 5 = 2.
    EXPECT_NEAR(entries[0].transform[3].x, 0.0f, 1e-6f);
    EXPECT_NEAR(entries[1].transform[3].x, 2.0f, 1e-6f);
    ASSERT_EQ(entries[0].materials.size(), 1u);
    ASSERT_NE(entries[0].materials[0], nullptr);
    EXPECT_EQ(entries[0].materials[0]->getName(), "Trees/Materials/Default.material");
    // The material belongs to the assets folder, unlike the mesh cache, which is in the library.
    EXPECT_EQ(entries[0].materials[0]->getLocation(), assets);
    EXPECT_TRUE(logged("[Trees/Oak.prefab] Vegetation prefab mesh could not be loaded: Trees/gone.mesh", GX::Debug::Error));

    EXPECT_TRUE(GX::getPrefabMeshes(assets, "Trees/None.prefab").empty());
    EXPECT_TRUE(logged("[Trees/None.prefab] Error loading prefab: file does not exists", GX::Debug::Error));
}

// A cube from Create Object keeps the renderer's built-in default material,
// which has no file: a prefab of it shows that default and writes nothing.
TEST_F(ModelImport, PrefabMeshesTakeTheDefaultForAMaterialWithoutAFileAndWriteNothing)
{
    // A small asset service that hands out a known material, so the checks can recognise the
    // default by its address.
    struct Defaults : GX::SceneAssetService
    {
        GX::Material* standIn = nullptr;
        GX::Material* getDefaultMaterial() override { return standIn; }
    } defaults;
    // The test owns this material and the service only points to it, so it is declared here to
    // live until the last comparison.
    const std::unique_ptr<GX::Material> standIn(GX::Material::create("system/test/", "StandIn"));
    defaults.standIn = standIn.get();
    GX::SceneServices::setAssets(&defaults);
    GX::Engine& engine = *GX::Engine::getSingleton();
    // Loading the cube first gives the exact mesh name to store in the prefab, and the object to
    // compare with afterwards.
    GX::Mesh* cube = GX::loadPrimitiveMesh(engine.builtinResourcesPath, "Primitives/Cube.fbx");
    ASSERT_NE(cube, nullptr);

    GX::SScene prefab;
    GX::SMeshRenderer& renderer = prefab.gameObjects.emplace_back().meshRenderers.emplace_back();
    renderer.meshName = cube->getName();
    renderer.meshSourceFile = "Primitives/Cube.fbx";
    // Two ways of having no material file: a plain name that is not a path, and a path whose file
    // does not exist. Both must end up as the default, in their own slots.
    renderer.materialNames = {"DefaultMaterial", "Materials/Gone.material"};
    GX::IO::createDir(assets + "Prefabs", true);
    ASSERT_TRUE(GX::BinarySerializer::saveFile(assets + "Prefabs/Cube.prefab", prefab, "Prefab"));
    // Taken after the prefab is saved, so that file is part of the starting state and only writes
    // made by the listing count as changes.
    const auto before = snapshot(assets);

    const std::vector<GX::ModelMeshEntry> entries = GX::getPrefabMeshes(assets, "Prefabs/Cube.prefab");
    // The service is a local of this test, so the global pointer to it is cleared before the
    // checks below, which may return early.
    GX::SceneServices::setAssets(nullptr);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].mesh, cube);
    // The number of slots is kept: two names give two materials, even though both are the same
    // object.
    ASSERT_EQ(entries[0].materials.size(), 2u);
    EXPECT_EQ(entries[0].materials[0], defaults.standIn);
    EXPECT_EQ(entries[0].materials[1], defaults.standIn);
    EXPECT_EQ(snapshot(assets), before) << "nothing is written into the assets folder";
    EXPECT_FALSE(GX::IO::fileExists(assets + "DefaultMaterial"));
}

TEST_F(ModelImport, AnUnwritableCacheLeavesNoHalfBuiltTree)
{
    SceneBuilder b;
    b.addNode(b.root(), "Crate", {b.addMesh(box())});
    ASSERT_TRUE(b.write(assets + "Models/Crate.dae", "collada"));
    // A file where the cache folder should be: the cache cannot be written.
    std::ofstream(library + "Models") << "in the way";

    // The error reaches the caller as an exception, in contrast to an unreadable model, which
    // gives null.
    EXPECT_ANY_THROW(GX::instantiateModel(assets, "Models/Crate.dae"));
    // Objects built before the failure have to be gone again, or a half-made model would stay in
    // the open scene.
    EXPECT_TRUE(GX::Engine::getSingleton()->rootTransforms.empty());

}

TEST_F(ModelImport, EveryCacheOfAWalkIsInPlaceWhenItReturns)
{
    // Twelve nodes share one mesh, but each still gets a cache of its own because the name follows
    // the node.
    SceneBuilder b;
    const unsigned cube = b.addMesh(box());
    std::vector<std::string> caches;
    for (int i = 0; i < 12; ++i)
    {
        b.addNode(b.root(), "Part" + std::to_string(i), {cube}, translation(float(i), 0, 0));
        // All parts are direct children of the root and are visited in the order they were added,
        // so part i has index i.
        caches.push_back(GX::meshCacheName("Models/Parts.fbx", i));
    }
    ASSERT_TRUE(b.write(assets + "Models/Parts.fbx", "fbxa"));

    // One round for each way of walking a model: caching, listing and instantiating.
    for (int round = 0; round < 3; ++round)
    {
        SCOPED_TRACE(round);
        // Memory and disk are both emptied. If either kept the meshes, the walk could reuse them
        // and the round would show nothing about writing.
        GX::Asset::unloadAll();
        std::filesystem::remove_all(library + "Models");
        if (round == 0)
            GX::cacheModel(assets, "Models/Parts.fbx", nullptr);
        else if (round == 1)
            EXPECT_EQ(GX::getModelMeshes(assets, "Models/Parts.fbx").size(), caches.size());
        else
            EXPECT_NE(GX::instantiateModel(assets, "Models/Parts.fbx"), nullptr);
        for (const std::string& cache : caches)
        {
            ASSERT_TRUE(GX::IO::fileExists(library + cache)) << cache;
            auto* mesh = dynamic_cast<GX::Mesh*>(GX::Asset::getLoadedAsset(library, cache));
            ASSERT_NE(mesh, nullptr);
            const auto bytes = GX::IO::readFile(library + cache);
            ASSERT_TRUE(bytes.has_value());
            // Comparing the bytes with what the mesh would serialize to proves that the file is
            // complete on return; a file still being written would already exist but be too short.
            EXPECT_EQ(std::string(bytes->begin(), bytes->end()), mesh->fileBytes()) << cache;
        }
    }

    // A folder where one cache should go: each walk converts the rest, then
    // fails as the mesh save would; instantiation leaves no tree behind.
    const std::function<void()> walks[] = {
        [&] { GX::cacheModel(assets, "Models/Parts.fbx", nullptr); },
        [&] { GX::getModelMeshes(assets, "Models/Parts.fbx"); },
        [&] { GX::instantiateModel(assets, "Models/Parts.fbx"); },
    };
    for (const auto& walk : walks)
    {
        GX::Asset::unloadAll();
        std::filesystem::remove_all(library + "Models");
        // A folder now has the name of part 4's cache, so no file can be written there. The folder
        // Models itself is fine, so the other parts can still be saved.
        std::filesystem::create_directories(library + caches[4]);
        // The count is compared and not expected to be zero, as the instantiation in the last
        // round above made a root object too.
        const std::size_t roots = GX::Engine::getSingleton()->rootTransforms.size();
        try
        {
            walk();
            ADD_FAILURE() << "no error";
        }
        catch (const std::invalid_argument& e)
        {
            EXPECT_STREQ(e.what(), "Writing to file failed");
        }
        // Part 11 comes after the failing part 4, so its file shows that the error is raised only
        // after the rest has been converted.
        EXPECT_TRUE(GX::IO::fileExists(library + caches[11]));
        EXPECT_EQ(GX::Engine::getSingleton()->rootTransforms.size(), roots);
    }

    // The material it makes is saved synced and in place when the walk returns;
    // one that cannot be written is logged, and the walk goes on.
    GX::Asset::unloadAll();
    std::filesystem::remove_all(library + "Models");
    std::filesystem::remove_all(assets + "Models/Materials");
    GX::cacheModel(assets, "Models/Parts.fbx", nullptr);
    EXPECT_TRUE(GX::IO::fileExists(assets + "Models/Materials/Default.material"));
    GX::Asset::unloadAll();
    std::filesystem::remove_all(library + "Models");
    std::filesystem::remove_all(assets + "Models/Materials");
    // A folder with something in it takes the material's place, so no file can be put there.
    std::filesystem::create_directories(assets + "Models/Materials/Default.material/in-the-way");
    // Emptied so that the message checked below must come from this walk.
    log.clear();
    GX::cacheModel(assets, "Models/Parts.fbx", nullptr);
    EXPECT_TRUE(logged("[" + assets + "Models/Materials/Default.material] Writing to file failed", GX::Debug::Error));
    // Unlike a mesh cache that cannot be written, a failing material does not throw, and the last
    // mesh is still converted.
    EXPECT_TRUE(GX::IO::fileExists(library + caches[11]));
    std::filesystem::remove_all(assets + "Models/Materials");
}

TEST_F(ModelImport, WalksWriteTheCachesANodeConvertedAloneWrites)
{
    // Nodes of different meshes, some of two, nested, so that a node given
    // another node's conversion shows.
    SceneBuilder b;
    // Two materials are used in turn, so a mix-up between nodes can show in the material as well
    // as in the geometry.
    const unsigned wood = b.addMaterial("Wood"), metal = b.addMaterial("Metal");
    std::vector<unsigned> meshes;
    for (int i = 0; i < 9; ++i)
    {
        // Meshes 0, 3 and 6 are grids of 2, 5 and 8 quads a side; the others are boxes that grow
        // wider and move along x. No two are alike, so swapped results cannot pass as equal.
        MeshSpec spec = i % 3 == 0 ? grid(2 + i) : box(aiVector3D(1.0f + float(i), 1, 1), aiVector3D(float(i), 0, 0));
        spec.material = i % 2 == 0 ? wood : metal;
        meshes.push_back(b.addMesh(spec));
    }
    // The walk order is Frame 0, Arm 1, Hand 2, Empty 3, Wheel 4, Body 5, Door 6, Hood 7. Arm and
    // Wheel have two meshes each, and Empty leaves a gap in the cached indices.
    aiNode* frame = b.addNode(b.root(), "Frame", {meshes[0]});
    aiNode* arm = b.addNode(frame, "Arm", {meshes[1], meshes[2]});
    b.addNode(arm, "Hand", {meshes[3]});
    b.addNode(frame, "Empty");
    b.addNode(b.root(), "Wheel", {meshes[4], meshes[5]});
    aiNode* body = b.addNode(b.root(), "Body", {meshes[6]});
    b.addNode(body, "Door", {meshes[7]});
    b.addNode(body, "Hood", {meshes[8]});
    const std::string model = "Models/Rig.fbx";
    ASSERT_TRUE(b.write(assets + model, "fbxa"));

    // What each node's cache holds when converted on its own, outside a walk.
    std::map<std::string, std::string> alone;
    {
        GX::ImportedModel read = GX::importModel(assets, model);
        ASSERT_NE(read.scene, nullptr);
        GX::walkModelNodes(read.scene, [&](aiNode* node, int index) {
            // False means the node gave no mesh, as for Empty, so there is no cache file to read.
            if (!GX::processMesh(read.scene, node, assets, model, index))
                return;
            const auto bytes = GX::IO::readFile(library + GX::meshCacheName(model, index));
            ASSERT_TRUE(bytes.has_value());
            alone[GX::meshCacheName(model, index)] = std::string(bytes->begin(), bytes->end());
        });
        // The caller has to delete the importer, which owns the scene. It goes only after the
        // walk, because the nodes are used until then.
        delete read.importer;
    }
    // Eight nodes less Empty leaves seven caches. This also keeps the comparisons below from
    // passing on an empty map.
    ASSERT_GE(alone.size(), 7u);

    const std::function<void()> walks[] = {
        [&] { GX::cacheModel(assets, model, nullptr); },
        [&] { EXPECT_EQ(GX::getModelMeshes(assets, model).size(), alone.size()); },
        [&] { EXPECT_NE(GX::instantiateModel(assets, model), nullptr); },
    };
    // Three walks in two modes make six runs, all compared with the same reference bytes.
    for (std::size_t w = 0; w < std::size(walks); ++w)
        for (int kept = 0; kept < 2; ++kept)
        {
            SCOPED_TRACE(std::to_string(w) + (kept ? " with some caches kept" : ""));
            // Drops the meshes from memory, so each run depends on which cache files are left on
            // disk.
            GX::Asset::unloadAll();
            // With some caches kept, the walk reads those and converts the rest.
            int n = 0;
            for (const auto& [cache, bytes] : alone)
                if (!kept || n++ % 2 == 0)
                    std::filesystem::remove(library + cache);
            walks[w]();
            for (const auto& [cache, bytes] : alone)
            {
                const auto written = GX::IO::readFile(library + cache);
                ASSERT_TRUE(written.has_value()) << cache;
                // Compared inside EXPECT_TRUE so that a mismatch names the cache and does not
                // print two binary files.
                EXPECT_TRUE(std::string(written->begin(), written->end()) == bytes) << cache;
            }
        }
}

TEST_F(ModelImport, TheDefaultHooksDriveTheEngineMeshRenderer)
{
    GX::meshRendererHooks() = GX::defaultMeshRendererHooks();
    SceneBuilder b;
    b.addNode(b.root(), "Crate", {b.addMesh(box())});
    ASSERT_TRUE(b.write(assets + "Props/Crate.dae", "collada"));

    GX::GameObject* root = GX::instantiateModel(assets, "Props/Crate.dae");
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(root->getTransform()->getChildren().size(), 1u);
    GX::GameObject* crate = root->getTransform()->getChildren()[0]->getGameObject();
    // The component is asked for by its type name and must be the engine's own class here.
    auto* renderer = crate->getComponent<GX::MeshRenderer>("MeshRenderer");
    ASSERT_NE(renderer, nullptr);
    ASSERT_NE(renderer->getMesh(), nullptr);
    EXPECT_EQ(renderer->skinRoot, root);
    // The skin root is kept both as a pointer and by unique name, and the two have to refer to the
    // same object.
    EXPECT_EQ(renderer->getSkinRootName(), root->getUniqueName());
    EXPECT_EQ(renderer->getSharedMaterials().size(), 1u);
    // The hook that reads a mesh back must agree with the renderer it was attached to.
    EXPECT_EQ(GX::meshRendererHooks().meshOf(renderer), renderer->getMesh());

    const std::string builtin = GX::Engine::getSingleton()->builtinResourcesPath;
    // The built-in cube is loaded from the resources folder that SetUp pointed the engine to.
    GX::Mesh* cube = GX::loadPrimitiveMesh(builtin, "Primitives/Cube.fbx");
    ASSERT_NE(cube, nullptr);
    EXPECT_EQ(cube->subMeshes.size(), 1u);
}
