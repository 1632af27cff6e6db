#pragma once

#include <memory>
#include <vector>

#include "Assets/Asset.h"

namespace testsupport
{
    // The assets a test makes, owned by the test. At the end of the scope the
    // assets handed to own() are deleted (registered or not), then every asset
    // left in the asset cache. The test must not delete owned assets itself.
    class AssetScope
    {
    public:
        AssetScope() = default;
        AssetScope(const AssetScope&) = delete;
        AssetScope& operator=(const AssetScope&) = delete;
        ~AssetScope() { release(); }

        // Takes `asset` (made outside the cache, by create() say) and returns it.
        template <typename T>
        T* own(T* asset)
        {
            if (asset)
                owned.emplace_back(asset);
            return asset;
        }

        // Deletes the owned assets, then every cached one.
        void release()
        {
            owned.clear();
            GX::Asset::unloadAll();
        }

    private:
        std::vector<std::unique_ptr<GX::Asset>> owned;
    };
}
