/*
 * Gives the batching tests a private project on disk and small helpers to fill a scene with cubes.
 * SetUp points the process-wide engine paths, the shader compile hook and the error listener at
 * the fixture, and TearDown undoes this, so cases can follow each other in one process. The
 * helpers build on one another: a material and a cube mesh go into an object, whose renderer gets
 * one material slot for each sub-mesh. They rely on the folders made in SetUp, so a derived
 * fixture with its own SetUp has to call this one first.
 */
#pragma once

#include <unistd.h>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <gtest/gtest.h>

#include "AssetScope.h"

#include "Assets/Material.h"
#include "Assets/Mesh.h"
#include "Components/Transform.h"
#include "Core/Debug.h"
#include "Core/Engine.h"
#include "Core/GameObject.h"
#include "Renderer/MeshRenderer.h"
#include "Renderer/Renderer.h"
#include "Renderer/StaticBatching.h"
#include "Serialization/Scene.h"
#include "Serialization/SceneServices.h"

// A fresh project folder per case, shaders never compiled, the process-wide
// batches, the engine's objects and the assets made emptied afterwards.
class BatchingTest : public ::testing::Test
{
protected:
    testsupport::AssetScope ownedAssets;
    GX::Engine& engine = *GX::Engine::getSingleton();
    std::filesystem::path root;
    std::string assetsFolder;
    std::string libraryFolder;
    std::string savedAssets, savedLibrary;
    std::function<void(GX::Shader*, const std::string&)> savedCompile;
    std::vector<std::string> errors;
    // Shared by all cases of the process and never reset, so mesh names such as "cube0.mesh" and
    // "cube1.mesh" do not repeat even across tests.
    static inline int meshCounter = 0;

    void SetUp() override
    {
        // Outside a test case (a benchmark's scene) the folder is named by the process alone.
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        const std::string name = info ? std::string(info->test_suite_name()) + "_" + info->name() : "scene";
        root = std::filesystem::temp_directory_path() /
               ("norva_batching_" + name + "_" + std::to_string(::getpid()));
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root / "Assets" / "Scenes");
        std::filesystem::create_directories(root / "Library");
        assetsFolder = (root / "Assets").string() + "/";
        libraryFolder = (root / "Library").string() + "/";
        // The old paths must be saved before the next lines overwrite them, as TearDown restores
        // from these copies.
        savedAssets = engine.assetsPath;
        savedLibrary = engine.libraryPath;
        engine.assetsPath = assetsFolder;
        engine.libraryPath = libraryFolder;
        engine.isRuntime = false;
        savedCompile = GX::Material::compileShader;
        GX::Material::compileShader = [](GX::Shader*, const std::string&) {};
        // The listener holds a pointer to this fixture, so it has to be removed before the fixture
        // is destroyed. TearDown does that by clearing the listeners.
        GX::Debug::errorListener = [this](std::string m) { errors.push_back(m); };
        GX::Scene::loadedScene.clear();
    }

    void TearDown() override
    {
        GX::BatchedGeometry::getSingleton().clear();
        // Batches live in a singleton that outlasts the case, so this flag is reset too and cannot
        // carry over into the next one.
        GX::BatchedGeometry::getSingleton().lightmapsStale = false;
        GX::Renderer::billboards.clear();
        engine.clear();
        // Comes after the engine is cleared, so the renderers that refer to these meshes and
        // materials go first.
        ownedAssets.release();
        GX::Debug::clearListeners();
        GX::Material::compileShader = savedCompile;
        GX::Scene::loadedScene.clear();
        engine.assetsPath = savedAssets;
        engine.libraryPath = savedLibrary;
        engine.isRuntime = true;
        std::error_code ec;
        // The overload with an error code does not throw, so a folder that cannot be deleted does
        // not fail the case.
        std::filesystem::remove_all(root, ec);
    }

    GX::Material* material(const std::string& name)
    {
        GX::Material* m = GX::Material::create(assetsFolder, name);
        m->load();
        return m;
    }

    // Adds the six faces of the box [lo, hi], facing outwards, as one sub-mesh.
    static void addBox(GX::Mesh* mesh, glm::vec3 lo, glm::vec3 hi)
    {
        auto* subMesh = new GX::SubMesh();
        const glm::vec3 normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
        const glm::vec3 centre = (lo + hi) * 0.5f;
        const glm::vec3 half = (hi - lo) * 0.5f;
        for (const glm::vec3& n : normals)
        {
            // u x v = n, so corners in the order c, c+u, c+u+v, c+v face along n.
            const glm::vec3 u = std::abs(n.y) > 0.5f ? glm::vec3(0, 0, n.y) : glm::vec3(-n.z, 0, n.x);
            // For n = (0, 1, 0), u is (0, 0, 1) and v is (1, 0, 0). Vertical normals need their
            // own branch above, because the other formula would give them a zero u and collapse
            // the face.
            const glm::vec3 v = glm::cross(n, u);
            const glm::vec3 faceCentre = centre + n * half;
            // Taken before the face's four corners are added, so it is the index of the first one.
            // The third face starts at 8 and gets the triangles 8, 9, 10 and 8, 10, 11.
            const auto base = std::uint32_t(subMesh->vertices.size());
            const glm::vec2 corners[4] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
            for (const glm::vec2& c : corners)
            {
                GX::MeshVertex vertex;
                // u and v lie along the axes, so multiplying by half scales each direction by the
                // box's own extent. On the +x face of a box from -1 to 1, the corner (-1, -1)
                // lands at (1, 1, -1).
                vertex.position = faceCentre + (u * c.x + v * c.y) * half;
                vertex.normal = n;
                vertex.texcoord0 = (c + glm::vec2(1.0f)) * 0.5f;
                // The four channels have different values, so a batch that swaps or drops one can
                // be told from a correct one.
                vertex.color[0] = 200;
                vertex.color[1] = 100;
                vertex.color[2] = 7;
                vertex.color[3] = 255;
                subMesh->vertices.push_back(vertex);
            }
            for (std::uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u})
                subMesh->indices.push_back(base + i);
        }
        mesh->addSubMesh(subMesh);
    }

    // A loaded mesh of `count` unit cubes around the origin, one sub-mesh each.
    GX::Mesh* cubeMesh(int count = 1)
    {
        GX::Mesh* mesh = GX::Mesh::create("memory/", "cube" + std::to_string(meshCounter++) + ".mesh");
        // Each pass adds the same box, so the sub-meshes coincide in space. A count of 3 gives 3
        // sub-meshes with 72 vertices and 108 indices in total.
        for (int i = 0; i < count; ++i)
            addBox(mesh, glm::vec3(-1.0f), glm::vec3(1.0f));
        mesh->load();
        return mesh;
    }

    // An object with a mesh renderer of `mesh`, every slot holding `mat`.
    GX::MeshRenderer* object(GX::Mesh* mesh, GX::Material* mat, glm::vec3 position = glm::vec3(0.0f),
                             bool batchingStatic = true, int layer = 0)
    {
        GX::GameObject* go = engine.createGameObject();
        go->setBatchingStatic(batchingStatic);
        go->setLayer(layer);
        go->getTransform()->setPosition(position);
        auto* renderer = new GX::MeshRenderer();
        go->addComponent(renderer);
        renderer->setMesh(mesh, false);
        // The list is sized from the mesh as it is now, so its sub-meshes must be added before
        // this call. A mesh of three gets three pointers to the same material.
        renderer->setSharedMaterials(std::vector<GX::Material*>(mesh->subMeshes.size(), mat));
        return renderer;
    }
};
