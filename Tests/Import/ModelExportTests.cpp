// Export of game objects to model files: the scene built, the formats, and
// files that read back with their geometry.
#include "ImportTestSupport.h"

#include "Components/Transform.h"
#include "Core/IO.h"
#include "Import/ModelExporter.h"

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>

#include <fstream>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtc/matrix_transform.hpp>

using namespace importtest;

namespace
{
    // Carries nothing but the type name. The geometry for such an object comes from
    // csgExportHooks, which the test fills in.
    class TestCSGModel : public GX::Component
    {
    public:
        std::string getComponentType() const override { return "CSGModel"; }
    };

    // Builds a unit cube of 8 corners and 12 triangles, shifted along x. The caller owns the
    // result until it is handed to a mesh.
    GX::SubMesh* cubeSubMesh(const std::string& material, float offset)
    {
        auto* sub = new GX::SubMesh();
        const MeshSpec spec = box(aiVector3D(1, 1, 1), aiVector3D(offset, 0, 0));
        for (const aiVector3D& p : spec.positions)
        {
            GX::MeshVertex v;
            v.position = glm::vec3(p.x, p.y, p.z);
            // Normals point away from the origin, not from the cube's centre. The length is never
            // zero, since y and z are always 0.5 or -0.5.
            v.normal = glm::normalize(v.position);
            v.texcoord0 = glm::vec2(p.x + 0.5f, p.y + 0.5f);
            sub->vertices.push_back(v);
        }
        sub->indices.assign(spec.indices.begin(), spec.indices.end());
        sub->materialName = material;
        return sub;
    }

    // Returns at most count bytes from the start of a file. The text is cut to what was really
    // read, so a short file gives less and one that cannot be opened gives an empty string.
    std::string head(const std::string& path, std::size_t count)
    {
        std::ifstream in(path, std::ios::binary);
        std::string text(count, '\0');
        in.read(text.data(), static_cast<std::streamsize>(count));
        text.resize(static_cast<std::size_t>(in.gcount()));
        return text;
    }
}

// Offers objects with and without a mesh to the export tests, and undoes their changes to the CSG
// hooks.
class ModelExport : public ImportTest
{
protected:
    // An object showing a two-part mesh with the materials A and B.
    GX::GameObject* cube(const std::string& name, GX::GameObject* parent = nullptr)
    {
        GX::GameObject* object = GX::Engine::getSingleton()->createGameObject();
        object->setName(name);
        if (parent)
            object->getTransform()->setParent(parent->getTransform());
        GX::Mesh* mesh = GX::Mesh::create(library, name + ".mesh");
        mesh->addSubMesh(cubeSubMesh("Materials/A.material", 0.0f));
        mesh->addSubMesh(cubeSubMesh("Materials/B.material", 2.0f));
        mesh->load();
        GX::meshRendererHooks().attach(object, mesh, object);
        return object;
    }

    GX::GameObject* empty(const std::string& name, GX::GameObject* parent = nullptr)
    {
        GX::GameObject* object = GX::Engine::getSingleton()->createGameObject();
        object->setName(name);
        if (parent)
            object->getTransform()->setParent(parent->getTransform());
        return object;
    }

    void TearDown() override
    {
        // The hooks outlive a test. Without this reset, a later test could call a lambda that
        // reads submeshes already deleted.
        GX::csgExportHooks() = GX::CSGExportHooks();
        ImportTest::TearDown();
    }
};

TEST_F(ModelExport, OneNodePerObjectAndOneMaterialPerName)
{
    GX::GameObject* first = cube("First");
    GX::GameObject* second = cube("Second");
    // The caller owns the returned scene. Deleting it frees its nodes, meshes and materials as
    // well.
    aiScene* scene = GX::buildExportScene({first, second});
    ASSERT_EQ(scene->mRootNode->mNumChildren, 2u);
    EXPECT_EQ(std::string(scene->mRootNode->mName.C_Str()), "");
    const aiNode* node = scene->mRootNode->mChildren[0];
    EXPECT_EQ(std::string(node->mName.C_Str()), "First");
    ASSERT_EQ(node->mNumMeshes, 2u);
    // Two objects with two parts each give four meshes, none of them shared. Materials are shared
    // by name, so the parts point to 0, 1, 0, 1.
    EXPECT_EQ(scene->mNumMeshes, 4u);
    EXPECT_EQ(scene->mNumMaterials, 2u);
    EXPECT_EQ(scene->mMeshes[0]->mMaterialIndex, 0u);
    EXPECT_EQ(scene->mMeshes[1]->mMaterialIndex, 1u);
    EXPECT_EQ(scene->mMeshes[2]->mMaterialIndex, 0u);
    EXPECT_EQ(scene->mMeshes[3]->mMaterialIndex, 1u);
    const aiMesh* mesh = scene->mMeshes[0];
    EXPECT_EQ(mesh->mNumVertices, 8u);
    EXPECT_EQ(mesh->mNumFaces, 12u);
    EXPECT_TRUE(mesh->HasNormals());
    // cubeSubMesh sets no tangents, yet they are part of the exported mesh. Colours and the second
    // UV set are left out.
    EXPECT_TRUE(mesh->HasTangentsAndBitangents());
    EXPECT_EQ(mesh->mNumUVComponents[0], 2u);
    EXPECT_FALSE(mesh->HasVertexColors(0));
    EXPECT_FALSE(mesh->HasTextureCoords(1));
    delete scene;
}

TEST_F(ModelExport, SubtreesAreWalkedDepthFirstWithWorldValues)
{
    GX::GameObject* parent = empty("Parent");
    parent->getTransform()->setPosition(glm::vec3(1, 2, 3));
    parent->getTransform()->setScale(glm::vec3(2, 2, 2));
    GX::GameObject* child = cube("Child", parent);
    empty("Grandchild", child);
    empty("Second", parent);
    // The local values are set after parenting, so they hold no matter what attaching did to them.
    child->getTransform()->setLocalPosition(glm::vec3(1, 0, 0));
    child->getTransform()->setLocalScale(glm::vec3(1, 1, 1));
    child->getTransform()->updateTransform();

    // The child is given again on its own: it is written twice.
    aiScene* scene = GX::buildExportScene({parent, child});
    ASSERT_EQ(scene->mRootNode->mNumChildren, 2u);
    const aiNode* p = scene->mRootNode->mChildren[0];
    ASSERT_EQ(p->mNumChildren, 2u);
    EXPECT_EQ(std::string(p->mChildren[0]->mName.C_Str()), "Child");
    EXPECT_EQ(std::string(p->mChildren[0]->mChildren[0]->mName.C_Str()), "Grandchild");
    EXPECT_EQ(std::string(p->mChildren[1]->mName.C_Str()), "Second");
    EXPECT_EQ(std::string(scene->mRootNode->mChildren[1]->mName.C_Str()), "Child");
    // The child's two parts are written once under the parent and once at the top level, and the
    // second copy does not reuse the first.
    EXPECT_EQ(scene->mNumMeshes, 4u);

    // A top-level node carries its object's world matrix, a nested one the
    // matrix relative to its parent's object: composed, both give the world.
    const aiMatrix4x4& top = scene->mRootNode->mChildren[1]->mTransformation;
    // Assimp keeps the translation in the fourth column. The child's world x is 1 + 2 * 1 = 3,
    // from the parent's position and its scale times the local x; y and z are the parent's 2 and
    // 3.
    EXPECT_FLOAT_EQ(top.a4, 3.0f);
    EXPECT_FLOAT_EQ(top.b4, 2.0f);
    EXPECT_FLOAT_EQ(top.c4, 3.0f);
    EXPECT_FLOAT_EQ(top.a1, 2.0f);
    EXPECT_FLOAT_EQ(top.b2, 2.0f);
    const aiMatrix4x4& nested = p->mChildren[0]->mTransformation;
    EXPECT_NEAR(nested.a4, 1.0f, 1e-6f);
    EXPECT_NEAR(nested.b4, 0.0f, 1e-6f);
    EXPECT_NEAR(nested.a1, 1.0f, 1e-6f);
    // Parent times child is the order in which a reader of the file combines nested nodes, so it
    // must give the same world matrix as the top-level copy.
    const aiMatrix4x4 composed = p->mTransformation * nested;
    EXPECT_NEAR(composed.a4, 3.0f, 1e-5f);
    EXPECT_NEAR(composed.c4, 3.0f, 1e-5f);
    EXPECT_NEAR(composed.a1, 2.0f, 1e-5f);

    // Non-uniform scale under a rotation scales along the object's own axes.
    GX::GameObject* turned = empty("Turned");
    turned->getTransform()->setRotation(glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 0, 1)));
    turned->getTransform()->setScale(glm::vec3(3, 1, 1));
    aiScene* single = GX::buildExportScene({turned});
    const aiMatrix4x4& t = single->mRootNode->mChildren[0]->mTransformation;
    // Scaling comes first: (1, 0, 0) becomes (3, 0, 0), and the quarter turn about z takes it to
    // (0, 3, 0). Rotating first would leave a length of 1, because the scale along x would miss
    // the vector.
    const aiVector3D xAxis = t * aiVector3D(1, 0, 0);
    EXPECT_NEAR(xAxis.x, 0.0f, 1e-5f);
    EXPECT_NEAR(xAxis.y, 3.0f, 1e-5f);
    delete single;
    delete scene;
}

TEST_F(ModelExport, CSGModelsExportTheirResultsWithNamedMaterials)
{
    GX::GameObject* object = empty("Level");
    object->getTransform()->setPosition(glm::vec3(5, 0, 0));
    object->addComponent(new TestCSGModel());
    // Being static, the array can be read by the lambda below without a capture.
    static GX::SubMesh* parts[3];
    // The first two parts have no material name and the third has one, to show that unnamed parts
    // share a single material.
    parts[0] = cubeSubMesh("", 0);
    parts[1] = cubeSubMesh("", 1);
    parts[2] = cubeSubMesh("Materials/Rock.material", 2);
    GX::csgExportHooks().meshesOf = [](GX::GameObject*, std::vector<GX::CSGExportMesh>& meshes) {
        // The hook passes pointers into the submeshes' own vectors, so the parts must stay alive
        // and unchanged while the scene is built.
        for (GX::SubMesh* sub : parts)
            meshes.push_back({sub->vertices.data(), sub->vertices.size(), sub->indices.data(), sub->indices.size(),
                              sub->materialName});
        return true;
    };
    aiScene* scene = GX::buildExportScene({object});
    const aiNode* node = scene->mRootNode->mChildren[0];
    // The object stands at x = 5, but its node has no transform: CSG results are written as they
    // come, and applying the object's matrix would move them a second time.
    EXPECT_TRUE(node->mTransformation.IsIdentity());
    EXPECT_EQ(node->mNumMeshes, 3u);
    EXPECT_EQ(scene->mNumMaterials, 2u);
    EXPECT_EQ(scene->mMeshes[0]->mMaterialIndex, 0u);
    EXPECT_EQ(scene->mMeshes[1]->mMaterialIndex, 0u);
    EXPECT_EQ(scene->mMeshes[2]->mMaterialIndex, 1u);
    delete scene;
    // The hook still refers to these parts, so it has to be replaced, as happens next, before
    // another scene is built.
    for (GX::SubMesh* sub : parts)
        delete sub;

    // No results: an empty node.
    GX::csgExportHooks().meshesOf = [](GX::GameObject*, std::vector<GX::CSGExportMesh>&) { return false; };
    scene = GX::buildExportScene({object});
    EXPECT_EQ(scene->mRootNode->mChildren[0]->mNumMeshes, 0u);
    EXPECT_EQ(scene->mNumMeshes, 0u);
    delete scene;
}

TEST_F(ModelExport, AnEmptySelectionGivesOnlyTheRoot)
{
    aiScene* scene = GX::buildExportScene({});
    EXPECT_EQ(scene->mRootNode->mNumChildren, 0u);
    EXPECT_EQ(scene->mNumMeshes, 0u);
    EXPECT_EQ(scene->mNumMaterials, 0u);
    delete scene;
    // Nothing is expected of the file here; the call just has to return with no objects to write.
    GX::exportModel(root + "empty.obj", {}, 1);
}

TEST_F(ModelExport, TheFormatNumberPicksObjOrFbx)
{
    GX::GameObject* object = cube("Crate");
    struct Case
    {
        int format;
        bool obj;
    };
    // Format 1 selects OBJ. Every other number tried, including a negative one, falls back to FBX.
    for (const Case& c : {Case{1, true}, Case{0, false}, Case{2, false}, Case{-1, false}})
    {
        const std::string path = root + "out" + std::to_string(c.format) + (c.obj ? ".obj" : ".fbx");
        GX::exportModel(path, {object}, c.format);
        ASSERT_TRUE(GX::IO::fileExists(path)) << c.format;
        // Both formats identify themselves early: OBJ in a header comment naming the library, FBX
        // by its own name. The check reads content because the extension was chosen by the test
        // itself.
        const std::string start = head(path, 64);
        if (c.obj)
            EXPECT_NE(start.find("Open Asset Import Library"), std::string::npos);
        else
            EXPECT_NE(start.find("FBX"), std::string::npos) << start;

        // What was written reads back with its geometry.
        Assimp::Importer reader;
        // Joining merges vertices that are equal in all attributes, as a format may store each
        // triangle corner separately.
        const aiScene* scene = reader.ReadFile(path, aiProcess_Triangulate | aiProcess_JoinIdenticalVertices);
        ASSERT_NE(scene, nullptr) << c.format << ": " << reader.GetErrorString();
        unsigned vertices = 0, faces = 0;
        for (unsigned i = 0; i < scene->mNumMeshes; ++i)
        {
            vertices += scene->mMeshes[i]->mNumVertices;
            faces += scene->mMeshes[i]->mNumFaces;
        }
        // Two cubes of 12 triangles give exactly 24. Vertices have just a lower bound of 2 * 8,
        // since corners that differ in some attribute stay split after reading.
        EXPECT_EQ(faces, 24u) << c.format;
        EXPECT_GE(vertices, 16u) << c.format;
    }
}

TEST_F(ModelExport, AnUnwritablePathIsIgnored)
{
    GX::GameObject* object = cube("Crate");
    // The folder does not exist and the export must not create it. The failure may not surface as
    // an exception either, which would end the test here.
    GX::exportModel(root + "no/such/folder/out.fbx", {object}, 0);
    EXPECT_FALSE(GX::IO::fileExists(root + "no/such/folder/out.fbx"));
}
