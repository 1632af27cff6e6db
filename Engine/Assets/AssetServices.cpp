/*
 * Forwards the engine core's asset requests to the asset cache and the texture loader, exchanging
 * plain Asset pointers.
 */
#include "Assets/AssetServices.h"

#include "Assets/Asset.h"
#include "Assets/Texture.h"

namespace GX
{
    std::vector<AssetService::LoadedAsset> AssetCacheService::getLoadedAssets()
    {
        std::vector<LoadedAsset> result;
        for (const auto& [key, asset] : Asset::getLoadedAssets())
            result.push_back({key, asset->getAssetType(), asset->loaded, asset});
        return result;
    }

    std::string AssetCacheService::getTextureCachePath(Asset* texture)
    {
        // Null and assets of other kinds both fail the cast and give an empty path.
        auto* t = dynamic_cast<Texture*>(texture);
        return t ? t->getCachePath() : std::string();
    }

    void AssetCacheService::reloadAsset(Asset* asset)
    {
        if (asset)
            asset->reload();
    }

    Asset* AssetCacheService::loadTexture(const std::string& location, const std::string& name)
    {
        return Texture::load(location, name, true, 0, false, true, {});
    }

    void AssetCacheService::deleteAsset(Asset* asset)
    {
        // The destructor also removes the cache entry, so pointers from an earlier
        // getLoadedAssets() list may dangle afterwards.
        delete asset;
    }

    void AssetCacheService::install()
    {
        static AssetCacheService service;
        Services::setAssets(&service);
    }
}
