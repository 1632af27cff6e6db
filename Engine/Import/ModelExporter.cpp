/*
 * Turns game objects and their subtrees into an Assimp scene and writes it as OBJ or text FBX.
 * exportModel opens the model library, has buildExportScene walk the transforms depth first, and
 * hands the result to the exporter. A visited transform becomes one node; its geometry comes from
 * the mesh renderer hook or, failing that, from the CSG hook. Meshes and materials gather in
 * scene-wide lists that the nodes and meshes refer to by index. The lists are copied into the
 * scene's own arrays after the walk, and from then on deleting the scene frees them.
 */
#include "Import/ModelExporter.h"

#include <deque>
#include <utility>

#include <assimp/Exporter.hpp>
#include <assimp/scene.h>
#include <glm/glm.hpp>

#include "Assets/Mesh.h"
#include "Components/Transform.h"
#include "Core/GameObject.h"
#include "Import/ModelImporter.h"
#include "Import/ModelLibrary.h"

namespace GX
{
    namespace
    {
        // A material's position in `entries` is the index written into the meshes, so entries must
        // not be reordered or removed while a scene is being built. The table never deletes its
        // materials: buildExportScene passes the pointers to the scene, which owns them.
        struct MaterialTable
        {
            std::vector<std::pair<std::string, aiMaterial*>> entries;

            // Adds the name on first use. Asked for "Wood", "Stone", "Wood" on an empty table it
            // returns 0, 1, 0 and holds two materials.
            unsigned indexOf(const std::string& name)
            {
                for (std::size_t i = 0; i < entries.size(); ++i)
                    if (entries[i].first == name)
                        return static_cast<unsigned>(i);
                entries.emplace_back(name, new aiMaterial());
                return static_cast<unsigned>(entries.size() - 1);
            }
        };

        // Copies the geometry, so the source arrays are needed only during the call. The arrays
        // come from new[] because aiMesh's destructor releases them with delete[].
        aiMesh* buildMesh(const MeshVertex* vertices, std::size_t vertexCount, const std::uint32_t* indices,
                          std::size_t indexCount, unsigned materialIndex)
        {
            auto* mesh = new aiMesh();
            mesh->mPrimitiveTypes = aiPrimitiveType_TRIANGLE;
            const auto count = static_cast<unsigned>(vertexCount);
            mesh->mNumVertices = count;
            mesh->mVertices = new aiVector3D[count];
            mesh->mNormals = new aiVector3D[count];
            mesh->mTangents = new aiVector3D[count];
            mesh->mBitangents = new aiVector3D[count];
            mesh->mTextureCoords[0] = new aiVector3D[count];
            mesh->mNumUVComponents[0] = 2;
            for (unsigned i = 0; i < count; ++i)
            {
                const MeshVertex& v = vertices[i];
                mesh->mVertices[i] = aiVector3D(v.position.x, v.position.y, v.position.z);
                mesh->mNormals[i] = aiVector3D(v.normal.x, v.normal.y, v.normal.z);
                mesh->mTangents[i] = aiVector3D(v.tangent.x, v.tangent.y, v.tangent.z);
                mesh->mBitangents[i] = aiVector3D(v.bitangent.x, v.bitangent.y, v.bitangent.z);
                mesh->mTextureCoords[0][i] = aiVector3D(v.texcoord0.x, v.texcoord0.y, 0.0f);
            }
            // Indices beyond the vertices would make the exporter read out of bounds.
            std::vector<unsigned> kept;
            kept.reserve(indexCount);
            // Adding 2 on the left drops an incomplete last triangle without underflow at zero:
            // with 7 indices t takes 0 and 3, and index 6 is ignored. A triangle with one bad
            // index is left out whole, so `kept` stays a multiple of three.
            for (std::size_t t = 0; t + 2 < indexCount; t += 3)
                if (indices[t] < count && indices[t + 1] < count && indices[t + 2] < count)
                    kept.insert(kept.end(), {indices[t], indices[t + 1], indices[t + 2]});
            mesh->mNumFaces = static_cast<unsigned>(kept.size() / 3);
            mesh->mFaces = new aiFace[mesh->mNumFaces];
            for (unsigned f = 0; f < mesh->mNumFaces; ++f)
            {
                mesh->mFaces[f].mNumIndices = 3;
                // Each face owns its index array and frees it in its destructor, so the faces
                // cannot share the storage of `kept`.
                mesh->mFaces[f].mIndices = new unsigned[3]{kept[f * 3], kept[f * 3 + 1], kept[f * 3 + 2]};
            }
            mesh->mMaterialIndex = materialIndex;
            return mesh;
        }

        // The translation, which glm keeps in m[3][0], m[3][1] and m[3][2], ends up as the last
        // element of Assimp's first three rows.
        aiMatrix4x4 toAssimp(const glm::mat4& m)
        {
            // glm stores columns, Assimp rows.
            return aiMatrix4x4(m[0][0], m[1][0], m[2][0], m[3][0], m[0][1], m[1][1], m[2][1], m[3][1], m[0][2],
                               m[1][2], m[2][2], m[3][2], m[0][3], m[1][3], m[2][3], m[3][3]);
        }

        // Nodes nest, so each carries its object's matrix relative to the object
        // of its parent node: readers that compose the chain get the world placement.
        aiMatrix4x4 nodeTransformation(Transform* transform, Transform* parentObject)
        {
            const glm::mat4 world = transform->getTransformMatrix();
            if (!parentObject)
                return toAssimp(world);
            // Multiplying by the parent's inverse takes the parent's placement out: with the
            // parent at x = 10 and the object at x = 12, both unrotated and unscaled, the node
            // gets a translation of 2.
            return toAssimp(glm::inverse(parentObject->getTransformMatrix()) * world);
        }

        void attachMeshes(aiNode* node, const std::vector<unsigned>& indices)
        {
            if (indices.empty())
                return;
            node->mNumMeshes = static_cast<unsigned>(indices.size());
            node->mMeshes = new unsigned[indices.size()];
            std::copy(indices.begin(), indices.end(), node->mMeshes);
        }
    }

    // One instance serves the whole process and is built on the first call. `meshesOf` starts
    // empty, which is why it is tested before use.
    CSGExportHooks& csgExportHooks()
    {
        static CSGExportHooks hooks;
        return hooks;
    }

    aiScene* buildExportScene(const std::vector<GameObject*>& objects)
    {
        auto* scene = new aiScene();
        // Faces share vertices through their indices here; the flag tells Assimp not to assume
        // that each face has vertices of its own.
        scene->mFlags |= AI_SCENE_FLAGS_NON_VERBOSE_FORMAT;
        scene->mRootNode = new aiNode();

        std::vector<aiMesh*> meshes;
        MaterialTable materials;
        const MeshRendererHooks& renderers = meshRendererHooks();

        struct Item
        {
            Transform* transform;
            aiNode* parent;
            Transform* parentObject; // null below the root node
        };
        std::deque<Item> work;
        for (GameObject* object : objects)
            if (object && object->getTransform())
                work.push_back({object->getTransform(), scene->mRootNode, nullptr});

        while (!work.empty())
        {
            auto [transform, parent, parentObject] = work.front();
            work.pop_front();
            GameObject* object = transform->getGameObject();

            auto* node = new aiNode(object ? object->getName() : std::string());
            // The parent node owns the new node from here on, so it is released with the scene.
            parent->addChildren(1, &node);
            node->mTransformation = nodeTransformation(transform, parentObject);

            std::vector<unsigned> nodeMeshes;
            Component* renderer = object ? object->getComponent("MeshRenderer") : nullptr;
            // Without a `meshOf` hook, or when the renderer has no mesh, the object is treated as
            // having none and the CSG branch gets its turn.
            Mesh* mesh = renderer && renderers.meshOf ? renderers.meshOf(renderer) : nullptr;
            if (mesh)
            {
                for (SubMesh* subMesh : mesh->subMeshes)
                {
                    nodeMeshes.push_back(static_cast<unsigned>(meshes.size()));
                    meshes.push_back(buildMesh(subMesh->vertices.data(), subMesh->vertices.size(),
                                               subMesh->indices.data(), subMesh->indices.size(),
                                               materials.indexOf(subMesh->materialName)));
                }
            }
            else if (object && object->getComponent("CSGModel"))
            {
                // CSG results are in world space.
                node->mTransformation = parentObject ? toAssimp(glm::inverse(parentObject->getTransformMatrix()))
                                                     : aiMatrix4x4();
                std::vector<CSGExportMesh> parts;
                if (csgExportHooks().meshesOf && csgExportHooks().meshesOf(object, parts))
                {
                    for (const CSGExportMesh& part : parts)
                    {
                        // The index is noted before the push, so it is the place the mesh is about
                        // to take. Parts without a material name share the single entry "No
                        // Material".
                        nodeMeshes.push_back(static_cast<unsigned>(meshes.size()));
                        meshes.push_back(buildMesh(static_cast<const MeshVertex*>(part.vertices), part.vertexCount,
                                                   part.indices, part.indexCount,
                                                   materials.indexOf(part.materialName.empty() ? "No Material"
                                                                                                : part.materialName)));
                    }
                }
            }
            attachMeshes(node, nodeMeshes);

            // Children go to the front of the queue in their own order, which makes the walk depth
            // first: visiting A with children A1 and A2 while B waits leaves A1, A2, B.
            std::vector<Item> next;
            for (Transform* child : transform->getChildren())
                next.push_back({child, node, transform});
            work.insert(work.begin(), next.begin(), next.end());
        }

        if (!meshes.empty())
        {
            scene->mNumMeshes = static_cast<unsigned>(meshes.size());
            scene->mMeshes = new aiMesh*[meshes.size()];
            std::copy(meshes.begin(), meshes.end(), scene->mMeshes);
        }
        if (!materials.entries.empty())
        {
            scene->mNumMaterials = static_cast<unsigned>(materials.entries.size());
            scene->mMaterials = new aiMaterial*[materials.entries.size()];
            for (std::size_t i = 0; i < materials.entries.size(); ++i)
                scene->mMaterials[i] = materials.entries[i].second;
        }
        return scene;
    }

    void exportModel(std::string path, std::vector<GameObject*> objects, int format)
    {
        // Without the model library nothing is written (its absence is logged once).
        if (!ModelLibrary::ensureOpen())
            return;
        Assimp::Exporter exporter;
        aiScene* scene = buildExportScene(objects);
        // FBX goes out in its text form: this Assimp cannot read back the binary
        // files its own exporter writes.
        exporter.Export(scene, format == 1 ? "obj" : "fbxa", path, 0, nullptr);
        // The exporter takes the scene as const and does not keep it, so it is still ours to
        // delete.
        delete scene;
    }
}
