/*
 * Lets import tests run on models they describe in a few lines, with no shader compiling and with
 * renderers they can inspect. A test describes shapes as MeshSpec values, hangs them on nodes in a
 * SceneBuilder and writes a real model file, which the importer then reads like any other.
 * ImportTest swaps the engine's global hooks for its own before each test and restores them
 * afterwards; renderers made in between are collected in a list the test can read. Meshes and
 * materials have to be added before the scene is finished or written.
 */
#pragma once

// Shared set-up of the import tests: the asset tests' scratch project with the
// built-in resources of the source tree, a stand-in mesh renderer behind the
// import hooks, and small models made in memory and written through Assimp's
// exporter.

#include "Assets/AssetTestSupport.h"

#include "Assets/Material.h"
#include "Assets/Mesh.h"
#include "Components/Component.h"
#include "Core/Engine.h"
#include "Core/GameObject.h"
#include "Import/ModelImporter.h"

#include <assimp/Exporter.hpp>
#include <assimp/scene.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace importtest
{
    // The mesh renderer as import sees it: the mesh, the skin root and how
    // often its bone links were reset.
    class TestMeshRenderer : public GX::Component
    {
    public:
        std::string getComponentType() const override { return "MeshRenderer"; }
        GX::Mesh* mesh = nullptr;
        GX::GameObject* skinRoot = nullptr;
        int boneResets = 0;
    };

    inline std::string sourceDir()
    {
        // Without the variable the path is the working directory, so the tests then have to be
        // started from the top of the source tree.
        const char* dir = std::getenv("NORVA_SOURCE_DIR");
        return dir ? dir : ".";
    }

    // ---- Models made in memory

    struct MeshSpec
    {
        // Three indices make a triangle and refer to positions. The material is an index as
        // returned by addMaterial; 0 also fits the default that finish() adds when there are none.
        std::vector<aiVector3D> positions;
        std::vector<unsigned> indices;
        unsigned material = 0;
    };

    // A box of `size` centred on `centre`: 8 corners, 12 triangles.
    inline MeshSpec box(aiVector3D size = aiVector3D(1, 1, 1), aiVector3D centre = aiVector3D(0, 0, 0))
    {
        MeshSpec m;
        // The low three bits of i choose the side on x, y and z. Corner 5 is binary 101, which
        // gives +x, -y, +z.
        for (int i = 0; i < 8; ++i)
            m.positions.emplace_back(centre.x + size.x * ((i & 1) ? 0.5f : -0.5f),
                                     centre.y + size.y * ((i & 2) ? 0.5f : -0.5f),
                                     centre.z + size.z * ((i & 4) ? 0.5f : -0.5f));
        m.indices = {0, 2, 1, 1, 2, 3, 4, 5, 6, 5, 7, 6, 0, 1, 4, 1, 5, 4,
                     2, 6, 3, 3, 6, 7, 0, 4, 2, 2, 4, 6, 1, 3, 5, 3, 7, 5};
        return m;
    }

    // An n x n grid of quads on the xz plane.
    inline MeshSpec grid(int n)
    {
        MeshSpec m;
        // Makes (n + 1) * (n + 1) points row by row, so neighbouring quads share their corners.
        // For n = 2 that is 9 points and 8 triangles.
        for (int z = 0; z <= n; ++z)
            for (int x = 0; x <= n; ++x)
                m.positions.emplace_back(static_cast<float>(x), 0.0f, static_cast<float>(z));
        for (int z = 0; z < n; ++z)
            for (int x = 0; x < n; ++x)
            {
                // a and b are neighbours in one row, c and d the points below them in the next.
                // For n = 2 and x = z = 1 they are 4, 5, 7 and 8.
                const unsigned a = static_cast<unsigned>(z * (n + 1) + x), b = a + 1,
                               c = a + static_cast<unsigned>(n + 1), d = c + 1;
                m.indices.insert(m.indices.end(), {a, c, b, b, c, d});
            }
        return m;
    }

    inline aiMesh* makeMesh(const MeshSpec& spec)
    {
        auto* mesh = new aiMesh();
        mesh->mPrimitiveTypes = aiPrimitiveType_TRIANGLE;
        mesh->mNumVertices = static_cast<unsigned>(spec.positions.size());
        // The arrays are allocated with new[] because the destructor of aiMesh releases them that
        // way; the mesh must not point into the spec's vectors.
        mesh->mVertices = new aiVector3D[mesh->mNumVertices];
        std::copy(spec.positions.begin(), spec.positions.end(), mesh->mVertices);
        mesh->mNumFaces = static_cast<unsigned>(spec.indices.size() / 3);
        mesh->mFaces = new aiFace[mesh->mNumFaces];
        for (unsigned f = 0; f < mesh->mNumFaces; ++f)
        {
            mesh->mFaces[f].mNumIndices = 3;
            mesh->mFaces[f].mIndices =
                new unsigned[3]{spec.indices[f * 3], spec.indices[f * 3 + 1], spec.indices[f * 3 + 2]};
        }
        mesh->mMaterialIndex = spec.material;
        return mesh;
    }

    // Builds a scene: meshes, named materials, and a node tree filled by `build`
    // (which gets the root and adds children with addNode).
    class SceneBuilder
    {
    public:
        SceneBuilder()
        {
            scene = new aiScene();
            scene->mRootNode = new aiNode("RootNode");
        }
        // Deleting the scene also frees its nodes and the meshes and materials that finish()
        // handed over.
        ~SceneBuilder() { delete scene; }

        // The returned index is the mesh's final place in the scene, because finish() keeps the
        // order. Several nodes may use the same index.
        unsigned addMesh(const MeshSpec& spec)
        {
            meshes.push_back(makeMesh(spec));
            return static_cast<unsigned>(meshes.size() - 1);
        }
        unsigned addMaterial(const std::string& name)
        {
            auto* material = new aiMaterial();
            const aiString n(name);
            // The property stores its own copy of the string, so the local can go out of scope.
            material->AddProperty(&n, AI_MATKEY_NAME);
            materials.push_back(material);
            return static_cast<unsigned>(materials.size() - 1);
        }
        // Nodes keep the order in which they are added, which decides their index in the walk. The
        // mesh indices are not checked here; they have to come from addMesh.
        aiNode* addNode(aiNode* parent, const std::string& name, std::vector<unsigned> meshIndices = {},
                        const aiMatrix4x4& transformation = aiMatrix4x4())
        {
            auto* node = new aiNode(name);
            node->mTransformation = transformation;
            if (!meshIndices.empty())
            {
                node->mNumMeshes = static_cast<unsigned>(meshIndices.size());
                node->mMeshes = new unsigned[meshIndices.size()];
                std::copy(meshIndices.begin(), meshIndices.end(), node->mMeshes);
            }
            // From here on the parent owns the node and frees it with the tree; the pointer
            // returned is for adding children only.
            parent->addChildren(1, &node);
            return node;
        }
        aiNode* root() { return scene->mRootNode; }

        // Moves the meshes and materials into the scene (a default material when none).
        aiScene* finish()
        {
            // Each mesh refers to a material by index, so the scene needs at least one for index 0
            // to be valid.
            if (materials.empty())
                addMaterial("Default");
            scene->mNumMeshes = static_cast<unsigned>(meshes.size());
            scene->mMeshes = new aiMesh*[meshes.size()];
            std::copy(meshes.begin(), meshes.end(), scene->mMeshes);
            scene->mNumMaterials = static_cast<unsigned>(materials.size());
            scene->mMaterials = new aiMaterial*[materials.size()];
            std::copy(materials.begin(), materials.end(), scene->mMaterials);
            // The scene owns the objects now, and emptying the lists leaves it as their only
            // holder.
            meshes.clear();
            materials.clear();
            return scene;
        }

        // Writes the scene ("fbxa", "obj", "collada", ...); false on failure.
        bool write(const std::string& path, const char* format)
        {
            // Finishes the scene itself, so tests that write a file must not call finish() as
            // well.
            finish();
            std::filesystem::create_directories(std::filesystem::path(path).parent_path());
            Assimp::Exporter exporter;
            return exporter.Export(scene, format, path) == aiReturn_SUCCESS;
        }

        aiScene* scene = nullptr;

    private:
        std::vector<aiMesh*> meshes;
        std::vector<aiMaterial*> materials;
    };

    inline aiMatrix4x4 translation(float x, float y, float z)
    {
        // Assimp's function fills the matrix passed to it, hence the local.
        aiMatrix4x4 m;
        aiMatrix4x4::Translation(aiVector3D(x, y, z), m);
        return m;
    }

    inline aiMatrix4x4 scaling(float x, float y, float z)
    {
        aiMatrix4x4 m;
        aiMatrix4x4::Scaling(aiVector3D(x, y, z), m);
        return m;
    }

    // ---- The fixture

    class ImportTest : public assettest::AssetTest
    {
    protected:
        void SetUp() override
        {
            // The base comes first, as the steps below change the engine that it sets up.
            assettest::AssetTest::SetUp();
            GX::Engine& engine = *GX::Engine::getSingleton();
            savedBuiltin = engine.builtinResourcesPath;
            engine.builtinResourcesPath = sourceDir() + "/BuiltinResources/";
            savedCompile = GX::Material::compileShader;
            // Shader compiling is replaced by an empty function, so materials can be made without
            // a graphics device.
            GX::Material::compileShader = [](GX::Shader*, const std::string&) {};
            GX::MeshRendererHooks& hooks = GX::meshRendererHooks();
            savedHooks = hooks;
            // Captures the fixture to record each renderer, so this hook must not outlive the
            // test; TearDown replaces it.
            hooks.attach = [this](GX::GameObject* object, GX::Mesh* mesh, GX::GameObject* skinRoot) {
                auto* renderer = new TestMeshRenderer();
                renderer->mesh = mesh;
                renderer->skinRoot = skinRoot;
                object->addComponent(renderer);
                attached.push_back(renderer);
                return renderer;
            };
            // The plain cast relies on attach being the only source of renderers passed here.
            // meshOf below checks the type and gives null for any other component.
            hooks.resetBoneLinks = [](GX::Component* renderer) { ++static_cast<TestMeshRenderer*>(renderer)->boneResets; };
            hooks.meshOf = [](GX::Component* renderer) {
                auto* r = dynamic_cast<TestMeshRenderer*>(renderer);
                return r ? r->mesh : nullptr;
            };
        }

        void TearDown() override
        {
            GX::Engine& engine = *GX::Engine::getSingleton();
            // Clears the engine while the hooks and paths of the test are still installed; they
            // are restored only after that, and the base is torn down last.
            engine.clear();
            GX::meshRendererHooks() = savedHooks;
            GX::Material::compileShader = savedCompile;
            engine.builtinResourcesPath = savedBuiltin;
            assettest::AssetTest::TearDown();
        }

        // In the order of attachment. The pointers are not deleted here and are not to be used
        // after the engine is cleared.
        std::vector<TestMeshRenderer*> attached;

    private:
        std::string savedBuiltin;
        std::function<void(GX::Shader*, const std::string&)> savedCompile;
        GX::MeshRendererHooks savedHooks;
    };
}
