#pragma once

#include "Serialization/SMatrix4.h"

#include <cstddef>
#include <string>
#include <vector>

namespace GX
{
    // The pixel bytes of one splat map.
    class STerrainSplatTexture : public Archive
    {
    public:
        bool operator==(const STerrainSplatTexture&) const;

        void serialize(Serializer* s) override;

        // Fills a splat map of `size` bytes: at most the stored bytes are
        // copied and the rest of the map is zeroed.
        void copyTo(unsigned char* target, size_t size) const;

        std::vector<unsigned char> pixels;
    };

    class STerrainTextureData : public Archive
    {
    public:
        bool operator==(const STerrainTextureData&) const;

        void serialize(Serializer* s) override;

        std::string diffuse;
        std::string normal;
        float worldSize = 4;
    };

    class STerrainModelMeshData : public Archive
    {
    public:
        bool operator==(const STerrainModelMeshData&) const;

        void serialize(Serializer* s) override;

        std::string mesh;
        SMatrix4 transform;
        std::vector<std::string> materials;
    };

    // A placed tree: position, scale, then rotation.
    class STerrainTreeMeshData : public Archive
    {
    public:
        bool operator==(const STerrainTreeMeshData&) const;

        void serialize(Serializer* s) override;

        SVector3 position;
        float scale = 0;
        float rotation = 0;
    };

    // A placed detail mesh, laid out as a tree.
    class STerrainDetailMeshInfoData : public Archive
    {
    public:
        bool operator==(const STerrainDetailMeshInfoData&) const;

        void serialize(Serializer* s) override;

        SVector3 position;
        float scale = 0;
        float rotation = 0;
    };

    class STerrainTreeData : public Archive
    {
    public:
        bool operator==(const STerrainTreeData&) const;

        void serialize(Serializer* s) override;

        std::string meshPath;
        float minScale = 1;
        float maxScale = 1.5f;
        std::vector<STerrainTreeMeshData> instances;
        std::vector<STerrainModelMeshData> meshes;
    };

    class STerrainDetailMeshData : public Archive
    {
    public:
        bool operator==(const STerrainDetailMeshData&) const;

        void serialize(Serializer* s) override;

        std::string meshPath;
        float minScale = 1;
        float maxScale = 1.5f;
        std::vector<STerrainDetailMeshInfoData> instances;
        std::vector<STerrainModelMeshData> meshes;
    };

    // A placed grass quad: position, rotation, width, then height.
    class STerrainGrassMeshData : public Archive
    {
    public:
        bool operator==(const STerrainGrassMeshData&) const;

        void serialize(Serializer* s) override;

        SVector3 position;
        float rotation = 0;
        float width = 0;
        float height = 0;
    };

    class STerrainGrassData : public Archive
    {
    public:
        bool operator==(const STerrainGrassData&) const;

        void serialize(Serializer* s) override;

        std::string material;
        SVector2 minSize = SVector2(1, 1);
        SVector2 maxSize = SVector2(2, 2);
        std::vector<STerrainGrassMeshData> instances;
    };

    // Root record of terrain data files.
    class STerrainData : public Archive
    {
    public:
        // Copying, moving and destroying are compiled once, in STerrainData.cpp.
        STerrainData();
        STerrainData(const STerrainData& other);
        STerrainData(STerrainData&& other) noexcept;
        STerrainData& operator=(const STerrainData& other);
        STerrainData& operator=(STerrainData&& other) noexcept;
        ~STerrainData() override;

        bool operator==(const STerrainData&) const;

        void serialize(Serializer* s) override;

        // Fills a height grid of `count` samples: at most the stored heights
        // are copied and the rest of the grid is zeroed.
        void copyHeights(float* target, size_t count) const;

        // Empty when the built-in terrain material is used.
        std::string material;
        int32_t size = 128;
        int32_t worldSize = 256;
        float treeImpostorStartDistance = 90;
        float treeDrawDistance = 250;
        float detailMeshesDrawDistance = 40;
        float grassDrawDistance = 50;
        bool drawGrass = true;
        bool drawTrees = true;
        bool drawDetailMeshes = true;
        bool grassCastShadows = true;
        bool treesCastShadows = true;
        bool detailMeshesCastShadows = true;
        bool castShadows = true;
        std::vector<STerrainSplatTexture> splatTextures;
        std::vector<STerrainTextureData> textures;
        std::vector<STerrainTreeData> trees;
        std::vector<STerrainDetailMeshData> detailMeshes;
        std::vector<STerrainGrassData> grass;
        // size × size samples in the terrain's order.
        std::vector<float> heights;
    };
}
