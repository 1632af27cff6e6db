/*
 * Gives scene code its meshes, models and materials by passing requests on to the asset cache, the
 * importer and the renderer. It holds no data itself; install publishes one process-wide instance
 * through SceneServices, and that has to happen before a scene asks for assets.
 */
#include "Application/SceneAssetServiceImpl.h"

#include <exception>

#include "Assets/Asset.h"
#include "Assets/Material.h"
#include "Assets/Mesh.h"
#include "Core/Debug.h"
#include "Import/ModelImporter.h"
#include "Import/PrimitiveMeshes.h"
#include "Renderer/Renderer.h"

namespace GX
{
    void SceneAssetCacheService::unloadAll(const std::string& kind)
    {
        Asset::unloadAllOfType(kind);
    }

    Mesh* SceneAssetCacheService::loadMesh(const std::string& folder, const std::string& name)
    {
        return Mesh::load(folder, name);
    }

    Mesh* SceneAssetCacheService::loadPrimitiveMesh(const std::string& folder, const std::string& model)
    {
        // The GX:: prefix picks the free function; without it the name would resolve to this
        // method, which would call itself without end.
        return GX::loadPrimitiveMesh(folder, model);
    }

    void SceneAssetCacheService::cacheModel(const std::string& folder, const std::string& model,
                                            const SceneProgress& progress)
    {
        GX::cacheModel(folder, model, progress);
    }

    Material* SceneAssetCacheService::loadMaterial(const std::string& folder, const std::string& name)
    {
        return Material::load(folder, name);
    }

    Material* SceneAssetCacheService::getDefaultMaterial()
    {
        return Renderer::defaultDeferredMaterial;
    }

    Material* SceneAssetCacheService::createMaterial(const std::string& folder, const std::string& name)
    {
        // Refused names and empty parts end here with null, before anything is created, so callers
        // must check the result.
        if (name.empty() || folder.empty() || !Asset::checkName(folder, name))
            return nullptr;
        Material* material = Material::create(folder, name);
        if (!material)
            return nullptr;
        material->load();
        try
        {
            material->save();
        }
        catch (const std::exception& e)
        {
            // A failed save is logged but not fatal: the new material is still returned and usable
            // in memory, without its file having been written.
            Debug::logError(Debug::savingError(name, "material") + Asset::describe(e));
        }
        return material;
    }

    void SceneAssetCacheService::install()
    {
        static SceneAssetCacheService service;
        SceneServices::setAssets(&service);
    }
}
