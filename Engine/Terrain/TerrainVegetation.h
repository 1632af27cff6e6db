#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include <glm/glm.hpp>
#include <gfx/gfx.h>

#include "Math/AxisAlignedBox.h"
#include "Renderer/Renderable.h"
#include "Terrain/TerrainDraw.h"

namespace GX
{
    class Material;
    class Mesh;
    class Terrain;

    // One mesh of a tree or detail model with its materials (one per sub-mesh)
    // and its placement in the model.
    struct TerrainModelMesh
    {
        Mesh* mesh = nullptr;
        std::vector<Material*> materials;
        glm::mat4 transform = glm::mat4(1.0f);
    };

    // The meshes of a model or ".prefab" under the assets folder (none when it fails).
    std::vector<TerrainModelMesh> loadTerrainModelMeshes(const std::string& path);
    // The box of every entry's mesh placed by its transform (null without meshes).
    AxisAlignedBox terrainModelBounds(const std::vector<TerrainModelMesh>& entries);
    // Renders an orthographic snapshot of the entries into a new square colour
    // target on view 305: from the front over the box height (trees, with the
    // material colour) or down the model's vertical axis (top view).
    void renderTerrainModelPreview(const std::vector<TerrainModelMesh>& entries, const AxisAlignedBox& bounds,
                                   int sizePixels, bool topView, gfx::ProgramHandle program,
                                   gfx::TextureHandle& preview);

    // A vegetation batch baked in its terrain's space, culled by its box and
    // its kind's draw distance, drawn on the terrain's layer.
    class TerrainBatch : public Renderable
    {
    public:
        TerrainBatch();

        AxisAlignedBox getBounds(bool world) override;
        bool isTransparent() override { return false; }
        bool checkLayerMask(const std::bitset<32>& mask) override;

        AxisAlignedBox localBounds;
        AxisAlignedBox worldBounds;
        glm::mat4 cachedWorldMatrix;

    protected:
        virtual Terrain* owner() const = 0;
        // The terrain when the batch is drawn for this camera (the terrain
        // visible, its draw flag of this kind set, the box in range), else null.
        Terrain* drawingTerrain(RenderCamera* camera, bool Terrain::*drawFlag, float Terrain::*drawDistance);
    };

    // The terrain's tree positions in square cells of the last spacing asked, so that a placement tests
    // only the trees near it. Rebuilt from the layers when a tree was made or destroyed since.
    class TreeSpacingGrid
    {
    public:
        // Whether a tree of any of the terrain's layers lies closer than `spacing` to (x, z) on both axes.
        bool crowded(Terrain& terrain, float x, float z, float spacing);
        // Records a tree just placed at (x, z) when the grid was current before it was made.
        void added(float x, float z, bool wasCurrent);
        bool current() const { return builtGeneration == generation; }

        // Bumped by every tree made or destroyed.
        std::uint64_t generation = 0;

    private:
        void rebuild(Terrain& terrain, float spacing);
        std::int64_t key(float x, float z) const;

        std::uint64_t builtGeneration = ~std::uint64_t(0);
        float cell = 0.0f;
        std::unordered_map<std::int64_t, std::vector<glm::vec2>> cells;
    };

    // Copies of one model or prefab placed on a terrain, each its own renderable:
    // the full model near the camera, a camera-facing impostor further away.
    class TerrainTreeData
    {
    public:
        static constexpr int previewSize = 128;
        static constexpr int previewView = 305;

        class TreeMesh : public Renderable
        {
        public:
            explicit TreeMesh(TerrainTreeData* layer);
            ~TreeMesh() override;

            AxisAlignedBox getBounds(bool world) override;
            bool isTransparent() override { return false; }
            void onRender(RenderCamera* camera, int view, std::uint64_t state, gfx::ProgramHandle program,
                          RenderPath renderPath, std::function<void()> callback) override;
            bool checkLayerMask(const std::bitset<32>& mask) override;
            bool getCastShadows() override;

            // World matrix and box from the terrain's transform and the tree's placement.
            void updateTransform();
            // The six impostor corners (position, texture coordinate) for the layer's box.
            static std::vector<glm::vec4> impostorQuad(const AxisAlignedBox& bounds, bool topLeftOrigin,
                                                       std::vector<glm::vec2>& uvs);

            TerrainTreeData* layer = nullptr;
            AxisAlignedBox worldBounds;
            glm::mat4 worldMatrix;
            glm::vec3 position = glm::vec3(0.0f);
            float scale = 1.0f;
            float rotation = 0.0f;

        private:
            void drawModel(const TerrainDrawCall& call);
            void drawImpostor(const TerrainDrawCall& call, RenderCamera* camera);
        };

        explicit TerrainTreeData(Terrain* terrain);
        ~TerrainTreeData();
        TerrainTreeData(const TerrainTreeData&) = delete;
        TerrainTreeData& operator=(const TerrainTreeData&) = delete;

        // Imports the model or prefab, then bounds, tree transforms and preview.
        void setMeshPath(const std::string& path);
        // Store the bound and give every tree a new random scale.
        void setMinScale(float value);
        void setMaxScale(float value);
        // Places one tree at a brush point; false when none was placed.
        bool addTree(const glm::vec2& point, float density);
        void updateBounds();
        // Renders the model's snapshot into previewTexture on view 305.
        void renderPreview();
        // Deletes every tree.
        void clearTrees();

        Terrain* terrain = nullptr;
        std::string meshPath;
        float minScale = 0.85f;
        float maxScale = 1.25f;
        std::vector<TerrainModelMesh> modelMeshes;
        gfx::TextureHandle previewTexture;
        std::vector<TreeMesh*> trees;
        AxisAlignedBox bounds;

    private:
        // A new random scale for every tree.
        void rescale();
    };

    // Many small copies of one model baked on the CPU in batches of at most 128.
    class TerrainDetailMeshData
    {
    public:
        static constexpr int previewSize = 256;
        static constexpr int previewView = 305;

        struct Instance
        {
            float x = 0, y = 0, z = 0;
            float scale = 1;
            float rotation = 0;
        };

        struct Buffer
        {
            TerrainVertex* vertices = nullptr;
            std::uint32_t* indices = nullptr;
            std::uint32_t vertexCount = 0;
            std::uint32_t indexCount = 0;
            gfx::VertexBufferHandle vertexBuffer;
            gfx::IndexBufferHandle indexBuffer;
        };

        class Batch : public TerrainBatch
        {
        public:
            explicit Batch(TerrainDetailMeshData* layer);
            ~Batch() override;

            void onRender(RenderCamera* camera, int view, std::uint64_t state, gfx::ProgramHandle program,
                          RenderPath renderPath, std::function<void()> callback) override;
            bool getCastShadows() override;

            // Bakes every instance's copy of every sub-mesh into fresh buffers.
            void rebuildBatches();
            // Destroys every buffer and empties meshBuffers.
            void clearBatches();

            TerrainDetailMeshData* layer = nullptr;
            std::vector<Instance> instances;
            std::vector<std::vector<Buffer>> meshBuffers;

        protected:
            Terrain* owner() const override { return layer ? layer->terrain : nullptr; }
        };

        explicit TerrainDetailMeshData(Terrain* terrain);
        ~TerrainDetailMeshData();
        TerrainDetailMeshData(const TerrainDetailMeshData&) = delete;
        TerrainDetailMeshData& operator=(const TerrainDetailMeshData&) = delete;

        void setMeshPath(const std::string& path);
        void setMinScale(float value);
        void setMaxScale(float value);
        // Places instances at the brush points at least 1 / density apart; true when it placed any.
        bool addMeshes(const std::vector<glm::vec2>& points, float density);
        // Removes at most one instance per batch and point under the stroke; true when it removed any.
        bool removeMeshes(const std::vector<glm::vec2>& points, float radius);
        void updateBounds();
        void renderPreview();
        // Re-bakes every batch.
        void rebakeAll();
        // Deletes every batch.
        void clearInstances();

        Terrain* terrain = nullptr;
        std::string meshPath;
        float minScale = 0.85f;
        float maxScale = 1.25f;
        const std::int32_t maxInstancesPerBatch = 128;
        std::vector<TerrainModelMesh> modelMeshes;
        gfx::TextureHandle previewTexture;
        std::vector<Batch*> batches;
        AxisAlignedBox bounds;

    private:
        // A new random scale for every instance, then every batch baked again.
        void rescale();
    };

    // Upright textured quads with one material, in batches of at most 2048.
    class TerrainGrassData
    {
    public:
        struct Instance
        {
            float x = 0, y = 0, z = 0;
            float width = 1, height = 1;
            float rotation = 0;
        };

        class Batch : public TerrainBatch
        {
        public:
            explicit Batch(TerrainGrassData* layer);
            ~Batch() override;

            void onRender(RenderCamera* camera, int view, std::uint64_t state, gfx::ProgramHandle program,
                          RenderPath renderPath, std::function<void()> callback) override;
            bool getCastShadows() override;

            // Builds the quads of a batch whose geometry was released.
            void createMesh();
            // Releases the geometry and builds it again.
            void rebuild();

            TerrainVertex* vertices = nullptr;
            std::uint32_t* indices = nullptr;
            std::uint32_t vertexCount = 0;
            std::uint32_t indexCount = 0;
            gfx::VertexBufferHandle vertexBuffer;
            gfx::IndexBufferHandle indexBuffer;
            TerrainGrassData* layer = nullptr;
            std::vector<Instance> instances;

        protected:
            Terrain* owner() const override { return layer ? layer->terrain : nullptr; }

        private:
            void releaseGeometry();
        };

        explicit TerrainGrassData(Terrain* terrain);
        ~TerrainGrassData();
        TerrainGrassData(const TerrainGrassData&) = delete;
        TerrainGrassData& operator=(const TerrainGrassData&) = delete;

        // Places quads at the brush points; true when a batch changed.
        bool addGrass(const std::vector<glm::vec2>& points, float density);
        // Appends one instance (loading); a batch that fills up is built at once.
        void addInstance(const glm::vec3& position, float rotation, float width, float height);
        // Removes at most one instance per batch and point; true when one was removed.
        bool removeGrass(const std::vector<glm::vec2>& points, float radius);
        void setMinSize(const glm::vec2& value);
        void setMaxSize(const glm::vec2& value);
        void rebuildAll();
        void clearInstances();

        Terrain* terrain = nullptr;
        Material* material = nullptr;
        glm::vec2 minSize = glm::vec2(1.0f, 1.0f);
        glm::vec2 maxSize = glm::vec2(2.0f, 2.0f);
        const std::int32_t maxInstancesPerBatch = 2048;
        std::vector<Batch*> batches;

    private:
        void resize();
        // The batch new instances go to (a new one when the last is full or absent).
        Batch* targetBatch();
    };

    // The last batch, or a new one appended when there is none or the last is
    // absent or full.
    template <typename Batch, typename Layer>
    Batch* openBatch(std::vector<Batch*>& batches, Layer* layer, std::size_t capacity)
    {
        if (batches.empty() || !batches.back() || batches.back()->instances.size() >= capacity)
            batches.push_back(new Batch(layer));
        return batches.back();
    }

    // Whether an instance of any batch lies closer than `spacing` to (x, z) on both axes.
    template <typename Batch>
    bool crowdedAt(const std::vector<Batch*>& batches, float x, float z, float spacing)
    {
        for (const Batch* batch : batches)
            if (batch)
                for (const auto& i : batch->instances)
                    if (std::fabs(x - i.x) < spacing && std::fabs(z - i.z) < spacing)
                        return true;
        return false;
    }

    // Removes, for each brush point, at most one instance per batch lying
    // within the stroke's tolerance of it; a batch left empty is deleted at the
    // end of that point. Returns the surviving batches that lost an instance.
    template <typename Batch>
    std::vector<Batch*> removeUnderStroke(const Terrain& terrain, std::vector<Batch*>& batches,
                                          const std::vector<glm::vec2>& points, float radius)
    {
        const float tolerance = strokeTolerance(points, radius);
        std::vector<Batch*> changed;
        for (const glm::vec2& point : points)
        {
            const glm::vec2 local = brushToLocal(terrain, point);
            std::vector<Batch*> emptied;
            for (Batch* batch : batches)
            {
                if (!batch)
                    continue;
                auto& list = batch->instances;
                for (auto it = list.begin(); it != list.end(); ++it)
                {
                    if (std::fabs(it->x - local.x) < tolerance && std::fabs(it->z - local.y) < tolerance)
                    {
                        list.erase(it);
                        if (list.empty())
                            emptied.push_back(batch);
                        else if (std::find(changed.begin(), changed.end(), batch) == changed.end())
                            changed.push_back(batch);
                        break;
                    }
                }
            }
            for (Batch* batch : emptied)
            {
                batches.erase(std::find(batches.begin(), batches.end(), batch));
                changed.erase(std::remove(changed.begin(), changed.end(), batch), changed.end());
                delete batch;
            }
        }
        return changed;
    }
}
