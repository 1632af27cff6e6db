#pragma once

#include "Core/Services.h"

namespace GX
{
    // The asset cache and textures behind the engine core's asset seam (the
    // project-wide texture reload). Assets cross it as GX::Asset pointers.
    class AssetCacheService : public AssetService
    {
    public:
        std::vector<LoadedAsset> getLoadedAssets() override;
        std::string getTextureCachePath(Asset* texture) override;
        void reloadAsset(Asset* asset) override;
        Asset* loadTexture(const std::string& location, const std::string& name) override;
        void deleteAsset(Asset* asset) override;

        // The process-wide instance, installed through Services::setAssets.
        static void install();
    };
}
