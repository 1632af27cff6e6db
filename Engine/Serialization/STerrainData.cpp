#include "Serialization/STerrainData.h"

#include <algorithm>
#include <cstring>

namespace GX
{
    bool STerrainSplatTexture::operator==(const STerrainSplatTexture&) const = default;
    void STerrainSplatTexture::serialize(Serializer* s)
    {
        Archive::serialize(s);
        data(pixels);
    }

    void STerrainSplatTexture::copyTo(unsigned char* target, size_t size) const
    {
        const size_t n = std::min(size, pixels.size());
        if (n > 0)
            std::memcpy(target, pixels.data(), n);
        if (size > n)
            std::memset(target + n, 0, size - n);
    }

    bool STerrainTextureData::operator==(const STerrainTextureData&) const = default;
    void STerrainTextureData::serialize(Serializer* s)
    {
        Archive::serialize(s);
        data(diffuse);
        data(normal);
        data(worldSize);
    }

    bool STerrainModelMeshData::operator==(const STerrainModelMeshData&) const = default;
    void STerrainModelMeshData::serialize(Serializer* s)
    {
        Archive::serialize(s);
        data(mesh);
        data(transform);
        data(materials);
    }

    bool STerrainTreeMeshData::operator==(const STerrainTreeMeshData&) const = default;
    void STerrainTreeMeshData::serialize(Serializer* s)
    {
        Archive::serialize(s);
        data(position);
        data(scale);
        data(rotation);
    }

    bool STerrainDetailMeshInfoData::operator==(const STerrainDetailMeshInfoData&) const = default;
    void STerrainDetailMeshInfoData::serialize(Serializer* s)
    {
        Archive::serialize(s);
        data(position);
        data(scale);
        data(rotation);
    }

    bool STerrainTreeData::operator==(const STerrainTreeData&) const = default;
    void STerrainTreeData::serialize(Serializer* s)
    {
        Archive::serialize(s);
        data(meshPath);
        data(minScale);
        data(maxScale);
        data(instances);
        data(meshes);
    }

    bool STerrainDetailMeshData::operator==(const STerrainDetailMeshData&) const = default;
    void STerrainDetailMeshData::serialize(Serializer* s)
    {
        Archive::serialize(s);
        data(meshPath);
        data(minScale);
        data(maxScale);
        data(instances);
        data(meshes);
    }

    bool STerrainGrassMeshData::operator==(const STerrainGrassMeshData&) const = default;
    void STerrainGrassMeshData::serialize(Serializer* s)
    {
        Archive::serialize(s);
        data(position);
        data(rotation);
        data(width);
        data(height);
    }

    bool STerrainGrassData::operator==(const STerrainGrassData&) const = default;
    void STerrainGrassData::serialize(Serializer* s)
    {
        Archive::serialize(s);
        data(material);
        data(minSize);
        data(maxSize);
        data(instances);
    }

    STerrainData::STerrainData() = default;
    STerrainData::STerrainData(const STerrainData&) = default;
    STerrainData::STerrainData(STerrainData&&) noexcept = default;
    STerrainData& STerrainData::operator=(const STerrainData&) = default;
    STerrainData& STerrainData::operator=(STerrainData&&) noexcept = default;
    STerrainData::~STerrainData() = default;

    bool STerrainData::operator==(const STerrainData&) const = default;
    void STerrainData::serialize(Serializer* s)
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

    void STerrainData::copyHeights(float* target, size_t count) const
    {
        const size_t n = std::min(count, heights.size());
        if (n > 0)
            std::memcpy(target, heights.data(), n * sizeof(float));
        std::fill(target + n, target + count, 0.0f);
    }
}
