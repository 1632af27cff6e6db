#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

struct aiScene;

namespace GX
{
    class GameObject;

    // Writes the geometry of game objects and their subtrees (mesh renderers
    // and CSG models) to a model file: format 1 OBJ, anything else FBX. Only
    // positions, normals, tangents, bitangents and the first UV set are
    // written, one node per object and one empty material per material name.
    void exportModel(std::string path, std::vector<GameObject*> objects, int format);

    // The scene exportModel hands to the exporter; the caller deletes it. It needs the model library (ModelLibrary.h).
    aiScene* buildExportScene(const std::vector<GameObject*>& objects);

    // CSG geometry as export needs it; installed by the CSG subsystem.
    struct CSGExportMesh
    {
        const void* vertices = nullptr; // MeshVertex array
        std::size_t vertexCount = 0;
        const unsigned int* indices = nullptr;
        std::size_t indexCount = 0;
        std::string materialName; // empty when the sub-mesh has no material
    };
    struct CSGExportHooks
    {
        // The result sub-meshes of the CSG model component of an object; false when none is found.
        std::function<bool(GameObject* object, std::vector<CSGExportMesh>& meshes)> meshesOf;
    };
    CSGExportHooks& csgExportHooks();
}
