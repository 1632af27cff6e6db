#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <gfx/gfx.h>

#include "Components/Component.h"
#include "Math/AxisAlignedBox.h"
#include "Renderer/Raycast.h"
#include "Renderer/Renderable.h"
#include "Serialization/STerrainData.h"
#include "Terrain/TerrainDraw.h"
#include "Terrain/TerrainVegetation.h"

namespace GX
{
    class Material;
    class Texture;
    class Transform;

    // A square height-mapped ground ("Terrain"): height samples, the mesh built
    // from them, two splat maps weighting up to five texture layers, and tree,
    // detail-mesh and grass layers. Its state lives in a ".terrain" file under
    // the assets folder; a scene keeps only the file's path.
    class Terrain : public Renderable, public Component, public RaycastTerrain
    {
    public:
        static constexpr int maxSize = 4096;
        static constexpr int maxDrawnLayers = 5;
        static constexpr const char* materialLocation = "system/terrain/materials/";
        static constexpr const char* materialName = "StandardTerrain";
        static constexpr const char* splatLocation = "system/terrain/splat_textures/";
        static constexpr const char* shaderName = "Shaders/StandardDeferredTerrain.shader";

        struct TextureLayer
        {
            Texture* diffuse = nullptr;
            Texture* normal = nullptr;
            float worldSize = 4.0f;
        };

        Terrain();
        ~Terrain() override;

        std::string getComponentType() const override { return "Terrain"; }
        void onAttach() override;
        void onDetach() override;
        Component* onClone() override;
        void onRefresh() override;

        // ---- Renderable
        AxisAlignedBox getBounds(bool world) override;
        bool isTransparent() override { return false; }
        void onRender(RenderCamera* camera, int view, std::uint64_t state, gfx::ProgramHandle program,
                      RenderPath renderPath, std::function<void()> callback) override;
        bool checkLayerMask(const std::bitset<32>& mask) override;
        bool isLightmapStatic() override;

        // ---- Scene rays
        AxisAlignedBox getRaycastBounds() override { return getBounds(true); }
        bool getRaycastCastShadows() override { return castShadows; }
        bool raycastVerticesPending() override { return dirty; }
        const std::vector<glm::vec3>& getRaycastPositions() override;
        const std::vector<std::uint32_t>& getRaycastIndices() override;

        // ---- Height field
        // Allocates flat heights, vertices, indices and two blank splat maps.
        void createHeightmap();
        // Frees the height field, splat maps, buffers and every layer.
        void destroyResources();
        // Samples per side, 1..4096 (others are refused with a logged error);
        // a flat field with blank splat maps, layers kept, instances removed.
        void setSize(int n);
        // World units per side, at least 1 (others are refused with a logged error).
        void setWorldSize(int w);
        // The sample at the truncated row and column of a world position.
        float getHeight(const glm::vec3& position) const;
        void setHeight(const glm::vec3& position, float height);
        // The height on the cell's triangle plane under a world position.
        float getInterpolatedHeight(const glm::vec3& position) const;
        // Rebuilds vertices, indices and local bounds from the heights.
        void rebuildVertices();
        // Hands the vertex and index arrays to the GPU buffers (made on first use).
        void uploadBuffers();
        void updateTreeTransforms();
        // Puts every vegetation instance back on the surface.
        void updateGrassHeights();

        TerrainGrassData* addGrass();
        void removeGrass(int index);

        // ---- Data file
        void getTerrainData(STerrainData& record);
        void setTerrainData(STerrainData record, std::string path);
        // Writes the file under the assets folder; throws the serializer's
        // "Writing to file failed" when it cannot be written.
        void save(const std::string& path);
        // Reads and applies the file; on a failed read nothing changes.
        void load(const std::string& path);
        // False after a failed read until a load succeeds or the terrain's
        // state (heights, splat maps, layers or settings) changes.
        bool isSavable();

        STerrainGrassData grassDataToRecord(TerrainGrassData* layer);
        TerrainGrassData* grassDataFromRecord(const STerrainGrassData& record);
        STerrainTreeData treeDataToRecord(TerrainTreeData* layer);
        TerrainTreeData* treeDataFromRecord(const STerrainTreeData& record);
        STerrainDetailMeshData detailMeshDataToRecord(TerrainDetailMeshData* layer);
        TerrainDetailMeshData* detailMeshDataFromRecord(const STerrainDetailMeshData& record);

        // ---- Read access (collider, navigation build)
        int getSize() const { return size; }
        int getWorldSize() const { return worldSize; }
        const float* getHeights() const { return heights; }
        float* getHeights() { return heights; }
        const TerrainVertex* getVertices() const { return vertices; }
        const std::uint32_t* getIndices() const { return indices; }
        std::uint32_t getVertexCount() const { return vertexCount; }
        std::uint32_t getIndexCount() const { return indexCount; }
        Transform* getTransform() const { return transform; }
        glm::mat4 getWorldMatrix() const;
        glm::vec3 getWorldPosition() const;
        bool isDirty() const { return dirty; }
        // The vertices are rebuilt from the heights before the next draw (after the heights were written directly).
        void markDirty() { dirty = true; }
        // Whether the object, its hierarchy and the component are enabled.
        bool isVisible() const;

        Material* getMaterial() const { return material; }
        void setMaterial(Material* value) { material = value; }
        const std::vector<Texture*>& getSplatTextures() const { return splatTextures; }
        std::vector<TextureLayer>& getTextureLayers() { return textureLayers; }
        std::vector<TerrainTreeData*>& getTreeLayers() { return treeLayers; }
        std::vector<TerrainDetailMeshData*>& getDetailMeshLayers() { return detailMeshLayers; }
        std::vector<TerrainGrassData*>& getGrassLayers() { return grassLayers; }
        const std::string& getFilePath() const { return filePath; }

        float treeImpostorStartDistance = 90.0f;
        float treeDrawDistance = 250.0f;
        float detailMeshesDrawDistance = 40.0f;
        float grassDrawDistance = 50.0f;
        bool drawGrass = true;
        bool drawTrees = true;
        bool drawDetailMeshes = true;
        bool grassCastShadows = true;
        bool treesCastShadows = true;
        bool detailMeshesCastShadows = true;

        // The tree positions by cell, for the spacing test of new trees.
        TreeSpacingGrid treeSpacing;

        // GPU buffer uploads made so far (one per dirty draw).
        std::uint32_t uploadCount = 0;

    private:
        struct Sample
        {
            float row = 0, column = 0;
        };
        Sample sampleAt(const glm::vec3& position) const;
        float sampleClamped(int row, int column) const;
        std::vector<Texture*> makeSplatTextures(int n);
        void rebuildAtCurrentSize();
        void bindLayers(Shader::PassProgram* variant);
        void registerRenderables();
        void unregisterRenderables();

        bool dirty = true;
        Transform* transform = nullptr;
        AxisAlignedBox localBounds = AxisAlignedBox(AxisAlignedBox::Extent::EXTENT_INFINITE);
        AxisAlignedBox worldBounds = AxisAlignedBox(AxisAlignedBox::Extent::EXTENT_INFINITE);
        glm::mat4 cachedWorldMatrix;
        gfx::DynamicVertexBufferHandle vertexBuffer;
        gfx::DynamicIndexBufferHandle indexBuffer;
        float* heights = nullptr;
        TerrainVertex* vertices = nullptr;
        std::uint32_t* indices = nullptr;
        std::uint32_t vertexCount = 0;
        std::uint32_t indexCount = 0;
        Material* material = nullptr;
        std::string filePath;
        int size = 128;
        int worldSize = 256;
        std::vector<Texture*> splatTextures;
        std::vector<TextureLayer> textureLayers;
        std::vector<TerrainTreeData*> treeLayers;
        std::vector<TerrainDetailMeshData*> detailMeshLayers;
        std::vector<TerrainGrassData*> grassLayers;
        bool savable = true;
        // The state's hash when a read failed, to tell a later edit.
        std::uint64_t failedLoadState = 0;
        std::uint64_t stateHash();

        // Scene-ray copies of the mesh, refreshed after each rebuild.
        std::vector<glm::vec3> raycastPositions;
        std::vector<std::uint32_t> raycastIndices;
        std::uint64_t rebuildCount = 0;
        std::uint64_t raycastBuiltFor = ~std::uint64_t(0);
    };
}
