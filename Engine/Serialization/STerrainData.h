#pragma once

#include "Serialization/SMatrix4.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace GX
{
    // The pixel bytes of one splat map.
    class STerrainSplatTexture : public Archive
    {
    public:
        bool operator==(const STerrainSplatTexture&) const = default;

        void serialize(Serializer* s) override
        {
            Archive::serialize(s);
            data(pixels);
        }

        // Fills a splat map of `size` bytes: at most the stored bytes are
        // copied and the rest of the map is zeroed.
        void copyTo(unsigned char* target, size_t size) const
        {
            const size_t n = std::min(size, pixels.size());
            if (n > 0)
                std::memcpy(target, pixels.data(), n);
            if (size > n)
                std::memset(target + n, 0, size - n);
        }

        std::vector<unsigned char> pixels;
    };

    class STerrainTextureData : public Archive
    {
    public:
        bool operator==(const STerrainTextureData&) const = default;

        void serialize(Serializer* s) override
        {
            Archive::serialize(s);
            data(diffuse);
            data(normal);
            data(worldSize);
        }

        std::string diffuse;
        std::string normal;
        float worldSize = 4;
    };

    class STerrainModelMeshData : public Archive
    {
    public:
        bool operator==(const STerrainModelMeshData&) const = default;

        void serialize(Serializer* s) override
        {
            Archive::serialize(s);
            data(mesh);
            data(transform);
            data(materials);
        }

        std::string mesh;
        SMatrix4 transform;
        std::vector<std::string> materials;
    };

    // A placed tree: position, scale, then rotation.
    class STerrainTreeMeshData : public Archive
    {
    public:
        bool operator==(const STerrainTreeMeshData&) const = default;

        void serialize(Serializer* s) override
        {
            Archive::serialize(s);
            data(position);
            data(scale);
            data(rotation);
        }

        SVector3 position;
        float scale = 0;
        float rotation = 0;
    };

    // A placed detail mesh, laid out as a tree.
    class STerrainDetailMeshInfoData : public Archive
    {
    public:
        bool operator==(const STerrainDetailMeshInfoData&) const = default;

        void serialize(Serializer* s) override
        {
            Archive::serialize(s);
            data(position);
            data(scale);
            data(rotation);
        }

        SVector3 position;
        float scale = 0;
        float rotation = 0;
    };

    class STerrainTreeData : public Archive
    {
    public:
        bool operator==(const STerrainTreeData&) const = default;

        void serialize(Serializer* s) override
        {
            Archive::serialize(s);
            data(meshPath);
            data(minScale);
            data(maxScale);
            data(instances);
            data(meshes);
        }

        std::string meshPath;
        float minScale = 1;
        float maxScale = 1.5f;
        std::vector<STerrainTreeMeshData> instances;
        std::vector<STerrainModelMeshData> meshes;
    };

    class STerrainDetailMeshData : public Archive
    {
    public:
        bool operator==(const STerrainDetailMeshData&) const = default;

        void serialize(Serializer* s) override
        {
            Archive::serialize(s);
            data(meshPath);
            data(minScale);
            data(maxScale);
            data(instances);
            data(meshes);
        }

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
        bool operator==(const STerrainGrassMeshData&) const = default;

        void serialize(Serializer* s) override
        {
            Archive::serialize(s);
            data(position);
            data(rotation);
            data(width);
            data(height);
        }

        SVector3 position;
        float rotation = 0;
        float width = 0;
        float height = 0;
    };

    class STerrainGrassData : public Archive
    {
    public:
        bool operator==(const STerrainGrassData&) const = default;

        void serialize(Serializer* s) override
        {
            Archive::serialize(s);
            data(material);
            data(minSize);
            data(maxSize);
            data(instances);
        }

        std::string material;
        SVector2 minSize = SVector2(1, 1);
        SVector2 maxSize = SVector2(2, 2);
        std::vector<STerrainGrassMeshData> instances;
    };

    // Root record of terrain data files.
    class STerrainData : public Archive
    {
    public:
        bool operator==(const STerrainData&) const = default;

        void serialize(Serializer* s) override
        {
            Archive::serialize(s);
            data(material);
            data(size);
            data(worldSize);
            data(treeImpostorStartDistance);
            data(treeDrawDistance);
            data(detailMeshesDrawDistance);
            data(grassDrawDistance);
            data(drawGrass);
            data(drawTrees);
            data(drawDetailMeshes);
            data(grassCastShadows);
            data(treesCastShadows);
            data(detailMeshesCastShadows);
            data(castShadows);
            data(splatTextures);
            data(textures);
            data(trees);
            data(detailMeshes);
            data(grass);
            data(heights);
        }

        // Fills a height grid of `count` samples: at most the stored heights
        // are copied and the rest of the grid is zeroed.
        void copyHeights(float* target, size_t count) const
        {
            const size_t n = std::min(count, heights.size());
            if (n > 0)
                std::memcpy(target, heights.data(), n * sizeof(float));
            std::fill(target + n, target + count, 0.0f);
        }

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
