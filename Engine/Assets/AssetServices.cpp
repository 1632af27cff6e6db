#include "Assets/AssetServices.h"

#include "Assets/Asset.h"
#include "Assets/Texture.h"

namespace GX
{
    std::vector<AssetService::LoadedAsset> AssetCacheService::getLoadedAssets()
    {
        std::vector<LoadedAsset> result;
        for (const auto& [key, asset] : Asset::getLoadedAssets())
            result.push_back({key, asset->getAssetType(), asset->loaded, static_cast<Asset*>(asset)});
        return result;
    }

    std::string AssetCacheService::getTextureCachePath(void* texture)
    {
        auto* asset = static_cast<Asset*>(texture);
        auto* t = dynamic_cast<Texture*>(asset);
        return t ? t->getCachePath() : std::string();
    }

    void AssetCacheService::reloadAsset(void* asset)
    {
        if (asset)
            static_cast<Asset*>(asset)->reload();
    }

    void* AssetCacheService::loadTexture(const std::string& location, const std::string& name)
    {
        return static_cast<Asset*>(Texture::load(location, name, true, 0, false, true, {}));
    }

    void AssetCacheService::deleteAsset(void* asset)
    {
        delete static_cast<Asset*>(asset);
    }

    void AssetCacheService::install()
    {
        static AssetCacheService service;
        Services::setAssets(&service);
    }
}
