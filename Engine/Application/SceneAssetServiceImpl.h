#pragma once

#include "Serialization/SceneServices.h"

namespace GX
{
    // The scene's asset seam over the asset cache, meshes, materials and the
    // model importer. Assets cross it as GX::Asset pointers.
    class SceneAssetCacheService : public SceneAssetService
    {
    public:
        void unloadAll(const std::string& kind) override;
        void* loadMesh(const std::string& folder, const std::string& name) override;
        void* loadPrimitiveMesh(const std::string& folder, const std::string& model) override;
        void cacheModel(const std::string& folder, const std::string& model, const SceneProgress& progress) override;
        void* loadMaterial(const std::string& folder, const std::string& name) override;
        void* getDefaultMaterial() override;
        void* createMaterial(const std::string& folder, const std::string& name) override;

        // The process-wide instance, installed through SceneServices::setAssets.
        static void install();
    };
}
