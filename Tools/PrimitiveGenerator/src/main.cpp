// PrimitiveGenerator: writes the built-in primitive models (Cube.fbx, Sphere.fbx,
// ...) through Assimp's FBX exporter. The text form is written: Assimp 5.2 cannot
// read back the binary files its own exporter makes.
//
//   PrimitiveGenerator [output folder]   (default: BuiltinResources/Primitives)

#include <cstdio>
#include <filesystem>
#include <string>

#include <assimp/Exporter.hpp>
#include <assimp/material.h>
#include <assimp/scene.h>

#include "Shapes.h"

namespace
{
    // A scene with one node holding one mesh and one material, as modelling tools write it.
    aiScene* buildScene(const primgen::Shape& shape)
    {
        // The scene takes ownership of what is allocated below: the aiScene destructor frees its
        // nodes, meshes and materials, so main only has to delete the scene.
        auto* scene = new aiScene();
        scene->mRootNode = new aiNode("RootNode");

        auto* material = new aiMaterial();
        const aiString materialName(std::string("Default"));
        material->AddProperty(&materialName, AI_MATKEY_NAME);
        const aiColor3D white(1.0f, 1.0f, 1.0f);
        material->AddProperty(&white, 1, AI_MATKEY_COLOR_DIFFUSE);
        scene->mMaterials = new aiMaterial*[1]{material};
        scene->mNumMaterials = 1;

        auto* mesh = new aiMesh();
        mesh->mName = aiString(shape.name);
        mesh->mPrimitiveTypes = aiPrimitiveType_TRIANGLE;
        mesh->mMaterialIndex = 0;
        const auto count = static_cast<unsigned>(shape.positions.size());
        mesh->mNumVertices = count;
        mesh->mVertices = new aiVector3D[count];
        mesh->mNormals = new aiVector3D[count];
        mesh->mTextureCoords[0] = new aiVector3D[count];
        // Assimp keeps texture coordinates as 3D vectors; the component count of 2 marks x and y
        // as the used ones, and z is filled with 0.
        mesh->mNumUVComponents[0] = 2;
        // One index runs through positions, normals and uvs, so the three arrays must have the
        // same length.
        for (unsigned i = 0; i < count; ++i)
        {
            const glm::vec3& p = shape.positions[i];
            const glm::vec3& n = shape.normals[i];
            mesh->mVertices[i] = aiVector3D(p.x, p.y, p.z);
            mesh->mNormals[i] = aiVector3D(n.x, n.y, n.z);
            mesh->mTextureCoords[0][i] = aiVector3D(shape.uvs[i].x, shape.uvs[i].y, 0.0f);
        }
        mesh->mNumFaces = static_cast<unsigned>(shape.indices.size() / 3);
        mesh->mFaces = new aiFace[mesh->mNumFaces];
        // Face f takes the indices from f * 3 on: face 2 reads entries 6, 7 and 8. A list of 36
        // indices makes 12 faces.
        for (unsigned f = 0; f < mesh->mNumFaces; ++f)
        {
            aiFace& face = mesh->mFaces[f];
            face.mNumIndices = 3;
            face.mIndices = new unsigned[3]{shape.indices[f * 3], shape.indices[f * 3 + 1], shape.indices[f * 3 + 2]};
        }
        scene->mMeshes = new aiMesh*[1]{mesh};
        scene->mNumMeshes = 1;

        auto* node = new aiNode(shape.name);
        // A node refers to its mesh by the position in scene->mMeshes, here 0.
        node->mMeshes = new unsigned[1]{0};
        node->mNumMeshes = 1;
        scene->mRootNode->addChildren(1, &node);
        return scene;
    }

    // Exports next to the target and renames over it, so a failed run leaves the old file.
    bool exportScene(const aiScene* scene, const std::filesystem::path& path, std::string& error)
    {
        // The temporary file lies in the target's own folder (Cube.fbx.tmp beside Cube.fbx), so
        // the rename stays within one file system.
        const std::filesystem::path temp = path.string() + ".tmp";
        Assimp::Exporter exporter;
        // The id "fbxa" picks the text format, so the .tmp ending has no effect on what is
        // written.
        if (exporter.Export(scene, "fbxa", temp.string()) != aiReturn_SUCCESS)
        {
            error = exporter.GetErrorString();
            std::error_code ec;
            std::filesystem::remove(temp, ec);
            return false;
        }
        std::error_code ec;
        std::filesystem::rename(temp, path, ec);
        if (ec)
        {
            // The message is read before remove, which overwrites ec with its own result.
            error = ec.message();
            std::filesystem::remove(temp, ec);
            return false;
        }
        return true;
    }
}

int main(int argc, char** argv)
{
    const std::filesystem::path folder = argc > 1 ? argv[1] : "BuiltinResources/Primitives";
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);

    int failures = 0;
    for (const primgen::Shape& shape : primgen::makeAllShapes())
    {
        aiScene* scene = buildScene(shape);
        const std::filesystem::path path = folder / (shape.name + ".fbx");
        std::string error;
        if (!exportScene(scene, path, error))
        {
            std::fprintf(stderr, "%s: %s\n", path.string().c_str(), error.c_str());
            // A failed shape is counted and the loop goes on; one failure is enough for exit code
            // 1.
            ++failures;
        }
        else
        {
            std::printf("%s: %zu vertices, %zu triangles\n", path.string().c_str(), shape.positions.size(),
                        shape.indices.size() / 3);
        }
        // buildScene handed over ownership and the exporter does not take it, so the scene is
        // deleted after success and failure alike.
        delete scene;
    }
    return failures == 0 ? 0 : 1;
}
