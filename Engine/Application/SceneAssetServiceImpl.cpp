#include "Application/SceneAssetServiceImpl.h"

#include <exception>

#include "Assets/Asset.h"
#include "Assets/Material.h"
#include "Assets/Mesh.h"
#include "Assets/ModelImporter.h"
#include "Assets/PrimitiveMeshes.h"
#include "Core/Debug.h"
#include "Renderer/Renderer.h"

namespace GX
{
    namespace
    {
        void* opaque(Asset* asset)
        {
            return asset;
        }
    }

    void SceneAssetCacheService::unloadAll(const std::string& kind)
    {
        Asset::unloadAllOfType(kind);
    }

    void* SceneAssetCacheService::loadMesh(const std::string& folder, const std::string& name)
    {
        return opaque(Mesh::load(folder, name));
    }

    void* SceneAssetCacheService::loadPrimitiveMesh(const std::string& folder, const std::string& model)
    {
        return opaque(GX::loadPrimitiveMesh(folder, model));
    }

    void SceneAssetCacheService::cacheModel(const std::string& folder, const std::string& model,
                                            const SceneProgress& progress)
    {
        GX::cacheModel(folder, model, progress);
    }

    void* SceneAssetCacheService::loadMaterial(const std::string& folder, const std::string& name)
    {
        return opaque(Material::load(folder, name));
    }

    void* SceneAssetCacheService::getDefaultMaterial()
    {
        return opaque(Renderer::defaultDeferredMaterial);
    }

    void* SceneAssetCacheService::createMaterial(const std::string& folder, const std::string& name)
    {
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
            Debug::logError("[" + name + "] Error saving material: " + Asset::describe(e));
        }
        return opaque(material);
    }

    void SceneAssetCacheService::install()
    {
        static SceneAssetCacheService service;
        SceneServices::setAssets(&service);
    }
}
