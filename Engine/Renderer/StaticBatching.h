#pragma once

#include <bitset>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gfx/gfx.h>

#include "Assets/Mesh.h"
#include "Math/AxisAlignedBox.h"
#include "Renderer/Renderable.h"
#include "Serialization/SceneServices.h"

namespace GX
{
    class Material;
    class Texture;

    // Sub-meshes of "Batching static" objects merged by material, layer and a
    // few render settings into world-space buffers, drawn with the identity
    // transform. One process-wide instance holds the batches of the open scene.
    class BatchedGeometry
    {
    public:
        static constexpr int maxSources = 64;

        class Batch : public Renderable
        {
        public:
            explicit Batch(BatchedGeometry* owner);
            ~Batch() override;

            AxisAlignedBox getBounds(bool world) override { return bounds; }
            bool isTransparent() override { return transparent; }
            bool checkLayerMask(const std::bitset<32>& mask) override;
            bool isLightmapStatic() override { return lightmapStatic; }
            void onRender(RenderCamera* camera, int view, std::uint64_t state, gfx::ProgramHandle program,
                          RenderPath renderPath, std::function<void()> callback) override;

            // Buffers from copies of the vertices and indices (each only when
            // not made yet and not empty); registers the batch again.
            void createBuffers();
            // Unloads the previous lightmap; a lightmap-static batch then loads
            // "<scene folder><scene name>/Lightmaps/<lightmapName>" from the
            // assets folder, keeping it only when it loaded.
            void loadLightmap();

            BatchedGeometry* owner = nullptr;
            Material* material = nullptr;
            AxisAlignedBox bounds;
            std::string lightmapName;
            std::vector<MeshVertex> vertices;
            std::vector<std::uint32_t> indices;
            gfx::VertexBufferHandle vertexBuffer;
            gfx::IndexBufferHandle indexBuffer;
            Texture* lightmap = nullptr;
            bool transparent = false;
            bool lightmapStatic = false;
            bool hasLightmapUvs = false;
            std::uint8_t lightmapSize = 0;
            std::int32_t layer = 0;
            std::int32_t id = 0;
            std::int32_t sourceCount = 0;

        private:
            void unloadLightmap();
        };

        BatchedGeometry() = default;
        ~BatchedGeometry();
        BatchedGeometry(const BatchedGeometry&) = delete;
        BatchedGeometry& operator=(const BatchedGeometry&) = delete;

        static BatchedGeometry& getSingleton();

        // Rebuilds every batch from the engine's game objects. With unwrapping,
        // lightmap-static batches get a new lightmap UV atlas and their
        // lightmaps; throws std::runtime_error when an atlas cannot be made.
        void rebuild(bool unwrapLightmapAtlas);
        void clear();
        // Writes the batches to folder + fileName; nothing when there are none.
        void save(const std::string& folder, const std::string& fileName);
        // Replaces the batches with those of the file; false (no batches) when
        // it cannot be read.
        bool load(const std::string& folder, const std::string& fileName);

        // Replaces a batch's geometry by the output of a lightmap UV atlas over
        // it (second texture coordinates in 0..1); throws std::runtime_error.
        static void unwrapLightmapAtlas(Batch& batch);

        // Edits that change what would be batched ask for a rebuild before the
        // next scene save.
        void markForRebuild() { rebuildRequested = true; }
        bool needsRebuild() const { return rebuildRequested; }

        std::vector<Batch*> batches;
        bool lightmapsStale = false;

    private:
        bool rebuildRequested = false;
    };

    // Scene saving, loading and clearing through the process-wide batches. A
    // renderer service that also serves the scene-wide settings derives from it.
    // A rebuild that fails (atlas errors) is logged; the batches made so far stay.
    class StaticBatchingSceneService : public SceneRendererService
    {
    public:
        bool batchesNeedRebuild() override;
        void rebuildBatches() override;
        bool hasBatches() override;
        void saveBatches(const std::string& libraryFolder, const std::string& cachePath) override;
        bool loadBatches(const std::string& libraryFolder, const std::string& cachePath) override;
        void clearBatches() override;
    };

    // Installs a StaticBatchingSceneService as the scene's renderer service.
    // Safe to call again.
    void installStaticBatching();
}
