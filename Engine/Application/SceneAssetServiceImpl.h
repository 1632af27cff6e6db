#pragma once

#include "Serialization/SceneServices.h"

namespace GX
{
    // The scene's asset seam over the asset cache, meshes, materials and the
    // model importer.
    class SceneAssetCacheService : public SceneAssetService
    {
    public:
        void unloadAll(const std::string& kind) override;
        Mesh* loadMesh(const std::string& folder, const std::string& name) override;
        Mesh* loadPrimitiveMesh(const std::string& folder, const std::string& model) override;
        void cacheModel(const std::string& folder, const std::string& model, const SceneProgress& progress) override;
        Material* loadMaterial(const std::string& folder, const std::string& name) override;
        Material* getDefaultMaterial() override;
        Material* createMaterial(const std::string& folder, const std::string& name) override;

        // The process-wide instance, installed through SceneServices::setAssets.
        static void install();
    };
}
