/*
 * Turns the engine's built-in primitive models into single meshes of a standard size, centred on
 * the origin, and caches them in the library folder. loadPrimitiveMesh takes the mesh from memory,
 * then from the cache file, and otherwise instantiates the model as a temporary object tree,
 * measures it, bakes transforms and scale into copied vertices and saves the result. The tree
 * stands in the live scene meanwhile, so it has to be deleted on the way out.
 */
#include "Import/PrimitiveMeshes.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <mutex>
#include <string>
#include <unordered_map>

#include <glm/gtc/matrix_inverse.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "Assets/Mesh.h"
#include "Components/Component.h"
#include "Components/Transform.h"
#include "Core/Debug.h"
#include "Core/Engine.h"
#include "Core/EngineTables.h"
#include "Core/GameObject.h"
#include "Core/Hash.h"
#include "Core/IO.h"
#include "Import/ModelImporter.h"

namespace GX
{
    namespace
    {
        glm::vec3 normalised(const glm::vec3& v)
        {
            const float lengthSquared = glm::dot(v, v);
            // A vector shorter than about 0.000001 becomes zero, so that degenerate normals and
            // tangents do not turn into NaN.
            return lengthSquared > 1e-12f ? v / std::sqrt(lengthSquared) : glm::vec3(0.0f);
        }

        // The temporary tree is deleted directly, never through the destroy queue.
        void deleteTree(GameObject* root)
        {
            Engine* engine = Engine::getSingleton();
            auto& roots = engine->rootTransforms;
            // The root leaves the engine's list while its transform still exists; afterwards the
            // list would hold a dangling pointer.
            roots.erase(std::remove(roots.begin(), roots.end(), root->getTransform()), roots.end());
            delete root;
            engine->gameObjectsDirty = true;
        }
    }

    std::string primitiveCacheName(const std::string& name)
    {
        // Hashed once per name: every mesh renderer of a primitive asks for it.
        static std::mutex mutex;
        static std::unordered_map<std::string, std::string> names;
        const std::lock_guard<std::mutex> lock(mutex);
        auto it = names.find(name);
        // The cache is looked up by this name alone, with no check against the way the mesh was
        // made. A change to the normalising below therefore needs another suffix, or old files
        // stay in use.
        if (it == names.end())
            it = names.emplace(name, primitiveMeshFolder + Hash::md5(name + "_unit_scale_v1") + ".mesh").first;
        return it->second;
    }

    glm::vec3 getPrimitiveTargetSize(const std::string& name)
    {
        const std::string base = IO::getFileNameWithoutExtension(name);
        if (base == "Plane")
            return {10.0f, 0.0f, 10.0f};
        if (base == "Cylinder" || base == "Capsule" || base == "Cone")
            return {1.0f, 2.0f, 1.0f};
        return {1.0f, 1.0f, 1.0f};
    }

    glm::vec3 getPrimitiveScale(const std::string& name, const glm::vec3& size)
    {
        const glm::vec3 target = getPrimitiveTargetSize(name);
        glm::vec3 scale(1.0f);
        // A Cylinder measuring (2, 2, 2) has the target (1, 2, 1) and gets the scale (0.5, 1,
        // 0.5). A flat axis, or a target of 0 as in a Plane's height, keeps 1, which avoids
        // dividing by zero and flattening the mesh.
        for (int axis = 0; axis < 3; ++axis)
            if (size[axis] > 1e-6f && target[axis] > 0.0f)
                scale[axis] = target[axis] / size[axis];
        const std::string base = IO::getFileNameWithoutExtension(name);
        // These two keep their proportions: one factor brings the largest side to 1, so a size of
        // (4, 2, 3) is scaled by 0.25 on all axes.
        if (base == "Teapot" || base == "Torus")
        {
            const float largest = std::max({size.x, size.y, size.z});
            scale = glm::vec3(largest > 1e-6f ? 1.0f / largest : 1.0f);
        }
        return scale;
    }

    std::vector<Component*> collectMeshRenderers(GameObject* root)
    {
        std::vector<Component*> renderers;
        const MeshRendererHooks& hooks = meshRendererHooks();
        if (!root || !hooks.meshOf)
            return renderers;
        for (Transform* transform : Transform::getAllChildren(root->getTransform()))
        {
            GameObject* object = transform->getGameObject();
            Component* renderer = object ? object->getComponent("MeshRenderer") : nullptr;
            // Renderers without a mesh are left out here, so loadPrimitiveMesh can use meshOf's
            // result untested.
            if (renderer && hooks.meshOf(renderer))
                renderers.push_back(renderer);
        }
        return renderers;
    }

    Mesh* loadPrimitiveMesh(std::string location, std::string name)
    {
        Engine* engine = Engine::getSingleton();
        const std::string& library = engine->libraryPath;
        const std::string cacheName = primitiveCacheName(name);

        if (Mesh* mesh = dynamic_cast<Mesh*>(Asset::getLoadedAsset(library, cacheName)); mesh && mesh->loaded)
        {
            mesh->setSourceLocation(location);
            return mesh;
        }
        if (Asset::fileExists(library, cacheName))
        {
            Mesh* mesh = Mesh::load(library, cacheName);
            if (mesh && mesh->loaded)
                mesh->setSourceLocation(location);
            return mesh;
        }

        GameObject* root = instantiateModel(location, name);
        if (!root)
            return nullptr;
        const std::vector<Component*> renderers = collectMeshRenderers(root);
        if (renderers.empty())
        {
            deleteTree(root);
            Debug::logError("[" + name + "] Built-in primitive has no mesh renderer", true);
            return nullptr;
        }

        const MeshRendererHooks& hooks = meshRendererHooks();
        // The bounds start inside out, so the first vertex sets both. They are taken in world
        // space because the parts of a model may carry transforms of their own.
        glm::vec3 lo(FLT_MAX), hi(-FLT_MAX);
        for (Component* renderer : renderers)
        {
            const glm::mat4 world = renderer->getGameObject()->getTransform()->getTransformMatrix();
            for (SubMesh* subMesh : hooks.meshOf(renderer)->subMeshes)
                for (const MeshVertex& vertex : subMesh->vertices)
                {
                    const glm::vec3 p = glm::vec3(world * glm::vec4(vertex.position, 1.0f));
                    lo = glm::min(lo, p);
                    hi = glm::max(hi, p);
                }
        }
        const glm::vec3 size = hi - lo;
        const glm::vec3 scale = getPrimitiveScale(name, size);
        const glm::vec3 offset = -(lo + hi) * 0.5f;
        // The right-hand matrix acts first: centre, then scale. For a Cylinder with bounds (0, 0,
        // 0) to (2, 4, 2), the corner (2, 4, 2) moves to (1, 2, 1) and shrinks to (0.5, 1, 0.5).
        const glm::mat4 normalise =
            glm::scale(glm::mat4(1.0f), scale) * glm::translate(glm::mat4(1.0f), offset);

        IO::createDir(library + primitiveMeshFolder, true);
        Mesh* mesh = Mesh::create(library, cacheName);
        mesh->setSourceFile(name);
        mesh->setSourceLocation(location);

        for (Component* renderer : renderers)
        {
            const glm::mat4 w = normalise * renderer->getGameObject()->getTransform()->getTransformMatrix();
            const glm::mat3 a(w);
            // The scale can differ per axis; normals then stay perpendicular to the surface only
            // under the inverse transpose, while tangents follow the plain matrix.
            const glm::mat3 n = glm::inverseTranspose(a);
            for (const SubMesh* source : hooks.meshOf(renderer)->subMeshes)
            {
                // The vertices are changed in a copy, so the imported model's own mesh stays as it
                // was.
                auto* copy = new SubMesh();
                copy->indices = source->indices;
                copy->lodIndices = source->lodIndices;
                copy->materialName = source->materialName;
                copy->hasLightmapUVs = source->hasLightmapUVs;
                copy->vertices = source->vertices;
                for (MeshVertex& v : copy->vertices)
                {
                    v.position = glm::vec3(w * glm::vec4(v.position, 1.0f));
                    v.normal = normalised(n * v.normal);
                    glm::vec3 t = normalised(a * v.tangent);
                    // Removes the part of the tangent along the normal, since unequal scaling can
                    // leave the two no longer at right angles.
                    t = normalised(t - v.normal * glm::dot(v.normal, t));
                    const glm::vec3 b = normalised(a * v.bitangent);
                    const glm::vec3 cross = glm::cross(v.normal, t);
                    // Keeps the handedness of mirrored texture coordinates: with normal (0, 0, 1)
                    // and tangent (1, 0, 0) the cross product is (0, 1, 0), so an old bitangent of
                    // (0, -1, 0) gives -1 and keeps its direction.
                    const float sign = glm::dot(b, cross) < 0.0f ? -1.0f : 1.0f;
                    v.tangent = t;
                    v.bitangent = sign * normalised(cross);
                }
                mesh->addSubMesh(copy);
            }
        }
        mesh->load();
        try
        {
            mesh->saveToFile(mesh->getLocation() + mesh->getName());
        }
        catch (...)
        {
            // The temporary tree must not stay in the scene.
            deleteTree(root);
            throw;
        }
        deleteTree(root);
        return mesh;
    }
}
