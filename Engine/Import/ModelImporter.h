#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

struct aiScene;
struct aiNode;
namespace Assimp
{
    class Importer;
}

namespace GX
{
    class Component;
    class GameObject;
    class Material;
    class Mesh;
    class SModel3DMeta;

    // Model files are read through Assimp under the per-model settings of the
    // library's ".meta" file. Every walk over a model's nodes visits them in
    // the same depth-first pre-order, the root's first child numbered 0 (the
    // root itself is never visited); the number names the node's mesh cache,
    // library folder + model's folder + MD5(model name + "_" + index) + ".mesh".
    // Main thread only.

    // A read model: the scene (null when reading failed) belongs to the
    // importer, which the caller deletes.
    struct ImportedModel
    {
        const aiScene* scene = nullptr;
        Assimp::Importer* importer = nullptr;
    };

    // One mesh of a model with its materials (one per sub-mesh) and its place
    // in the model's space. Everything pointed at belongs to the asset cache.
    struct ModelMeshEntry
    {
        Mesh* mesh = nullptr;
        std::vector<Material*> materials;
        glm::mat4 transform = glm::mat4(1.0f);
    };

    using ImportProgress = std::function<void(float fraction, std::string text)>;

    // The mesh renderer component as model import needs it; the defaults
    // drive GX::MeshRenderer (tests put stand-ins in their place).
    struct MeshRendererHooks
    {
        // Adds a mesh renderer to `object` that shows `mesh` (materials loaded)
        // and is skinned under `skinRoot`; returns it.
        std::function<Component*(GameObject* object, Mesh* mesh, GameObject* skinRoot)> attach;
        // Finds the bones of the skinned sub-meshes under the skin root again.
        std::function<void(Component* renderer)> resetBoneLinks;
        // The mesh a renderer shows, or null.
        std::function<Mesh*(Component* renderer)> meshOf;
    };
    MeshRendererHooks& meshRendererHooks();
    MeshRendererHooks defaultMeshRendererHooks();

    // Assimp post-processing flags for the settings.
    unsigned int modelImportFlags(const SModel3DMeta& settings);
    // The settings of a model: defaults, or library folder + name + ".meta".
    SModel3DMeta loadModelImportSettings(const std::string& name);
    // A node name without the markers Assimp adds to its helper nodes
    // ("Arm_$AssimpFbx$_Rotation" gives "ArmRotation").
    std::string cleanNodeName(const std::string& name);
    // The mesh cache of a node, relative to the library folder.
    std::string meshCacheName(const std::string& modelName, int nodeIndex);

    // The node index of the root node's own meshes: kept apart from the walk's
    // indices (0 is the root's first child), so no other cache name moves.
    constexpr int rootNodeIndex = -1;

    // Visits the root node when it carries meshes (index rootNodeIndex), then
    // the nodes below the root in walk order with their index.
    void walkModelNodes(const aiScene* scene, const std::function<void(aiNode* node, int index)>& visit);

    ImportedModel importModel(std::string location, std::string name);
    GameObject* instantiateModel(std::string location, std::string name);
    // Converts and caches every mesh of the model that is neither loaded nor cached; true when the model was
    // read and every cache is in place. A failed conversion or cache write throws (no half-filled mesh is left).
    bool cacheModel(std::string location, std::string name, ImportProgress progress);
    // The model's meshes with their materials (made and saved beside the model when missing) and placements,
    // converted and cached as cacheModel does; `finished`, when given, tells whether the model was read and
    // every cache is in place.
    std::vector<ModelMeshEntry> getModelMeshes(std::string location, std::string name, bool* finished = nullptr);
    // The prefab's meshes with their materials and placements relative to its first object; a material found
    // neither in the built-in resources nor at `location` is the scene's default material (nothing is written).
    std::vector<ModelMeshEntry> getPrefabMeshes(std::string location, std::string name);
    // root x ... x parent x node, each split into translation, rotation and
    // scale and rebuilt (shear is dropped).
    glm::mat4 getNodeWorldMatrix(const aiNode* node);

    // Saves a material an import of the model made. Within a walk over the
    // model the file is written meanwhile and in place when the walk returns;
    // a failure is logged ("[" + path + "] Writing to file failed") either way.
    void saveModelMaterial(Material& material, const std::string& modelName);

    // Converts the meshes of one node into one cached mesh (read from its
    // cache when that exists); null for a node without meshes.
    Mesh* processMesh(const aiScene* scene, aiNode* node, std::string location, std::string name, int nodeIndex);
}
