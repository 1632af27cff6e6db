// The terrain's ".terrain" file: conversion to and from its records, saving and loading.

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "Assets/Material.h"
#include "Assets/Mesh.h"
#include "Assets/Texture.h"
#include "Core/Debug.h"
#include "Core/Engine.h"
#include "Core/Hash.h"
#include "Core/IO.h"
#include "Import/ModelImporter.h"
#include "Serialization/BinarySerializer.h"
#include "Serialization/Serializer.h"
#include "Terrain/Terrain.h"

namespace GX
{
    namespace
    {
        // The same tag is used for writing, reading and hashing. Changing it on one side only
        // would make the two disagree about the record type.
        constexpr const char* fileType = "Terrain";

        std::string assetsFolder() { return Engine::getSingleton()->assetsPath; }

        std::vector<STerrainModelMeshData> modelMeshRecords(const std::vector<TerrainModelMesh>& entries)
        {
            std::vector<STerrainModelMeshData> records;
            for (const TerrainModelMesh& entry : entries)
            {
                STerrainModelMeshData record;
                // An entry without a mesh is stored under an empty name, which
                // modelMeshesFromRecords turns back into a null mesh.
                record.mesh = entry.mesh ? entry.mesh->getName() : std::string();
                record.transform = SMatrix4(entry.transform);
                for (Material* m : entry.materials)
                    if (m)
                        record.materials.push_back(m->getName());
                records.push_back(std::move(record));
            }
            return records;
        }

        // The runtime's model entries: meshes from the library (cached first
        // when missing and the model exists), materials by name.
        std::vector<TerrainModelMesh> modelMeshesFromRecords(const std::string& meshPath,
                                                             const std::vector<STerrainModelMeshData>& records)
        {
            const std::string assets = assetsFolder();
            const std::string library = Engine::getSingleton()->libraryPath;
            std::vector<TerrainModelMesh> entries;
            for (const STerrainModelMeshData& record : records)
            {
                TerrainModelMesh entry;
                entry.transform = record.transform.getValue();
                // A name whose material can't be loaded adds nothing to the entry.
                for (const std::string& name : record.materials)
                    if (Material* m = Material::load(assets, name))
                        entry.materials.push_back(m);
                // The model is converted only when the library lacks this mesh and the source
                // model is there to convert. This must come before Mesh::load, which reads from
                // the library. The empty-name tests keep the bare folder paths from being checked
                // as files.
                if (!record.mesh.empty() && !IO::fileExists(library + record.mesh) && !meshPath.empty() &&
                    IO::fileExists(assets + meshPath))
                    cacheModel(assets, meshPath, {});
                entry.mesh = record.mesh.empty() ? nullptr : Mesh::load(library, record.mesh);
                // The entry is kept even when its mesh is null, so there is one entry for each
                // record, in the same order. Code that walks modelMeshes has to allow for a null
                // mesh.
                entries.push_back(std::move(entry));
            }
            return entries;
        }

        // The model part of a tree or detail-mesh layer's record.
        template <typename Layer, typename Record>
        void modelLayerToRecord(const Layer& layer, Record& record)
        {
            // Shared by trees and detail meshes, whose layers and records use the same member
            // names. The instances differ between the two and are added by the callers.
            record.meshPath = layer.meshPath;
            record.minScale = layer.minScale;
            record.maxScale = layer.maxScale;
            record.meshes = modelMeshRecords(layer.modelMeshes);
        }

        // The model of a layer from its record: imported again in the editor,
        // the cached meshes in the running game.
        template <typename Layer, typename Record>
        void modelLayerFromRecord(Layer& layer, const Record& record)
        {
            // In the editor only the path is used and the stored mesh list is ignored, so the
            // model's current contents count rather than those at the time of saving.
            if (!Engine::getSingleton()->isRuntime)
                layer.setMeshPath(record.meshPath);
            else
            {
                // The path is assigned directly because setMeshPath is the editor's way in. Bounds
                // and preview are refreshed by hand afterwards, and both calls must follow the
                // assignment of modelMeshes that they depend on.
                layer.meshPath = record.meshPath;
                layer.modelMeshes = modelMeshesFromRecords(record.meshPath, record.meshes);
                layer.updateBounds();
                layer.renderPreview();
            }
        }
    }

    // Takes a snapshot of the terrain without changing it. Both save and stateHash use it, so a
    // field added here reaches the file and also counts as a change in isSavable. It needs its
    // counterpart in setTerrainData, or the value is lost on loading.
    void Terrain::getTerrainData(STerrainData& record)
    {
        // Clears whatever the caller's record held, since the lists below are only appended to.
        record = STerrainData();
        // The name is written only when it differs from materialName. An empty name makes
        // setTerrainData skip loading a material.
        if (material && material->getName() != materialName)
            record.material = material->getName();
        record.size = size;
        record.worldSize = worldSize;
        record.treeImpostorStartDistance = treeImpostorStartDistance;
        record.treeDrawDistance = treeDrawDistance;
        record.detailMeshesDrawDistance = detailMeshesDrawDistance;
        record.grassDrawDistance = grassDrawDistance;
        record.drawGrass = drawGrass;
        record.drawTrees = drawTrees;
        record.drawDetailMeshes = drawDetailMeshes;
        record.grassCastShadows = grassCastShadows;
        record.treesCastShadows = treesCastShadows;
        record.detailMeshesCastShadows = detailMeshesCastShadows;
        record.castShadows = castShadows;
        // The heights form a square of size by size samples: size 512 gives 262144. The factors
        // are widened before multiplying so that the product can't overflow an int. Without
        // heights the list stays empty, and load would refuse such a file for having too few
        // samples.
        if (heights)
            record.heights.assign(heights, heights + std::size_t(size) * std::size_t(size));
        for (Texture* splat : splatTextures)
        {
            if (!splat || !splat->pixels)
                continue;
            STerrainSplatTexture s;
            // Four bytes for each pixel, so a 64 by 64 splat takes 16384 bytes. setTerrainData
            // uses the same formula.
            const std::size_t bytes = std::size_t(splat->width) * std::size_t(splat->height) * 4;
            s.pixels.assign(splat->pixels, splat->pixels + bytes);
            record.splatTextures.push_back(std::move(s));
        }
        for (const TextureLayer& layer : textureLayers)
        {
            STerrainTextureData t;
            // A missing texture is stored as an empty name and the layer is still written, so the
            // layers keep their number and order.
            t.diffuse = layer.diffuse ? layer.diffuse->getName() : std::string();
            t.normal = layer.normal ? layer.normal->getName() : std::string();
            t.worldSize = layer.worldSize;
            record.textures.push_back(std::move(t));
        }
        // A null layer is not skipped here: the conversion returns a default record for it, which
        // keeps the positions of the layers behind it.
        for (TerrainTreeData* layer : treeLayers)
            record.trees.push_back(treeDataToRecord(layer));
        for (TerrainDetailMeshData* layer : detailMeshLayers)
            record.detailMeshes.push_back(detailMeshDataToRecord(layer));
        for (TerrainGrassData* layer : grassLayers)
            record.grass.push_back(grassDataToRecord(layer));
    }

    // Replaces the whole content of the terrain with the record. The order matters: old resources
    // go first, then the sizes are set, then the height buffer is made from them and filled, and
    // the layers come last. The record is not validated as strictly as in load; sizes are only
    // brought into range.
    void Terrain::setTerrainData(STerrainData record, std::string path)
    {
        filePath = std::move(path);
        // Has to run before anything new is made, because the loops below append to the layer
        // lists and the height buffer is created afresh.
        destroyResources();
        const std::string assets = assetsFolder();
        if (!record.material.empty())
        {
            Material* loadedMaterial = Material::load(assets, record.material);
            // A material that can't be loaded leaves the current one in place instead of replacing
            // it with an unusable one.
            if (loadedMaterial && loadedMaterial->loaded)
                material = loadedMaterial;
        }
        // Records from a file were checked by load; keep any other caller's safe too.
        size = std::clamp(record.size, 1, maxSize);
        // Keeps zero and negative world sizes out of the terrain.
        worldSize = std::max(record.worldSize, 1);
        treeImpostorStartDistance = record.treeImpostorStartDistance;
        treeDrawDistance = record.treeDrawDistance;
        detailMeshesDrawDistance = record.detailMeshesDrawDistance;
        grassDrawDistance = record.grassDrawDistance;
        drawGrass = record.drawGrass;
        drawTrees = record.drawTrees;
        drawDetailMeshes = record.drawDetailMeshes;
        grassCastShadows = record.grassCastShadows;
        treesCastShadows = record.treesCastShadows;
        detailMeshesCastShadows = record.detailMeshesCastShadows;
        castShadows = record.castShadows;

        // Needs the final value of size. The copy that follows is told the same size squared, so
        // it fills the buffer just made.
        createHeightmap();
        record.copyHeights(heights, std::size_t(size) * std::size_t(size));
        // Splats are matched by position, and records beyond the number of existing textures are
        // ignored.
        for (std::size_t i = 0; i < record.splatTextures.size() && i < splatTextures.size(); ++i)
        {
            const STerrainSplatTexture& s = record.splatTextures[i];
            Texture* splat = splatTextures[i];
            if (s.pixels.empty() || !splat || !splat->pixels)
                continue;
            const std::size_t bytes = std::size_t(splat->width) * std::size_t(splat->height) * 4;
            // Copies the shorter of the two lengths, so a record made for another resolution can
            // neither overrun the texture nor be read past its end. With 4096 stored bytes and a
            // texture of 16384, the last 12288 keep their present values.
            std::memcpy(splat->pixels, s.pixels.data(), std::min(bytes, s.pixels.size()));
            // The pixels were changed in memory only; this call passes them on to the texture.
            splat->updateTexture();
        }
        for (const STerrainTextureData& t : record.textures)
        {
            // The layer is added even when a texture is missing, because its position in the list
            // must match the one it had when saved.
            TextureLayer layer;
            layer.diffuse = t.diffuse.empty() ? nullptr : Texture::load(assets, t.diffuse);
            layer.normal = t.normal.empty() ? nullptr : Texture::load(assets, t.normal);
            layer.worldSize = t.worldSize;
            textureLayers.push_back(layer);
        }
        for (const STerrainTreeData& t : record.trees)
            treeLayers.push_back(treeDataFromRecord(t));
        for (const STerrainDetailMeshData& d : record.detailMeshes)
            detailMeshLayers.push_back(detailMeshDataFromRecord(d));
        for (const STerrainGrassData& g : record.grass)
            grassLayers.push_back(grassDataFromRecord(g));
        // The new heights may sit under an unchanged world matrix, so comparing matrices alone
        // would keep the old bounds. The sentinel differs from any real matrix and forces them to
        // be computed again.
        cachedWorldMatrix = terrainSentinelMatrix();
        dirty = true;
    }

    // Writes the current state to path and throws std::invalid_argument when the path is refused
    // or the writing fails.
    void Terrain::save(const std::string& path)
    {
        filePath = path;
        const std::string assets = assetsFolder();
        if (!Asset::checkName(assets, path))
            throw std::invalid_argument("the path leaves its data folder");
        STerrainData record;
        getTerrainData(record);
        std::string error;
        // The record is complete before the file is opened, and the writer only streams it out. A
        // failure comes back as false and is turned into an exception below.
        const bool written = IO::saveFileAtomic(
            assets + path,
            [&record](std::ostream& out) {
                BinarySerializer serializer;
                serializer.serialize(out, &record, fileType);
            },
            &error);
        if (!written)
            throw std::invalid_argument(Serializer::writeFailed);
        // Reached only after a successful write. The file now matches the terrain, so a block left
        // by an earlier failed load ends here.
        savable = true;
    }

    // Reports failures to the log instead of throwing them, unlike save. Reading and checking go
    // into a local record, and setTerrainData runs only when both have passed.
    void Terrain::load(const std::string& path)
    {
        filePath = path;
        Engine& engine = *Engine::getSingleton();
        const std::string assets = engine.assetsPath;
        const std::string full = assets + path;
        if (!Asset::checkName(assets, path))
            return;
        zip_t* archive = nullptr;
        // The assets path is either a folder on disk or an archive. The archive pointer stays null
        // for a folder, and the reading code below chooses its route by that.
        if (IO::isDirectory(assets))
        {
            if (!IO::fileExists(full))
            {
                Debug::logError(Debug::loadingError(full, "terrain") + "file does not exists");
                return;
            }
        }
        else
        {
            archive = engine.getArchive(assets);
            if (!archive || !zipFileExists(archive, path))
            {
                Debug::logError(Debug::loadingError(full, "terrain") + "file does not exists");
                return;
            }
        }

        // Applied only once the whole record was read: a failed read changes
        // nothing, and scene saves leave the file alone until it is fixed.
        STerrainData record;
        try
        {
            if (archive)
            {
                // An entry that can't be read throws into the handlers below, so it is logged and
                // blocked like a damaged file.
                std::optional<std::vector<unsigned char>> bytes = zipReadEntry(archive, path);
                if (!bytes)
                    throw std::invalid_argument(Serializer::readFailed);
                BinarySerializer::fromBytes(*bytes, record, fileType);
            }
            else
                Asset::readRecord(assets, path, record, fileType);
            // The range is checked before size is squared: a negative size cast to std::size_t
            // would turn into a huge number.
            if (record.size < 1 || record.size > maxSize || record.worldSize < 1)
                throw std::invalid_argument(Serializer::readFailed);
            // Checked before anything of that size is made.
            const std::size_t samples = std::size_t(record.size) * std::size_t(record.size);
            // A size of 4 needs 16 samples: 15 are refused, while 20 pass and only the first 16
            // are asked for later.
            if (record.heights.size() < samples)
                throw std::invalid_argument("the file holds " + std::to_string(record.heights.size()) +
                                            " height samples, fewer than its size squared (" +
                                            std::to_string(samples) + ")");
        }
        catch (const std::exception& e)
        {
            Debug::logError(Debug::loadingError(full, "terrain") + Asset::describe(e));
            // Protects the unreadable file from being overwritten by a scene save.
            savable = false;
            // Remembers what the terrain looks like right after the failure, so that isSavable can
            // tell later whether it has been edited.
            failedLoadState = stateHash();
            return;
        }
        catch (...)
        {
            // Catches what does not derive from std::exception, with the same consequences for
            // saving.
            Debug::logError(Debug::loadingError(full, "terrain") + "Unknown exception");
            savable = false;
            failedLoadState = stateHash();
            return;
        }
        // Runs outside the try block, so an exception from here goes to the caller and is not
        // taken for a bad file.
        setTerrainData(std::move(record), path);
        savable = true;
    }

    // Hashes the serialized record, heights, splat pixels and all instances included. That makes a
    // call costly on a large terrain, and any change that reaches the record changes the bytes
    // being hashed.
    std::uint64_t Terrain::stateHash()
    {
        STerrainData record;
        getTerrainData(record);
        return Hash::fnv1a(BinarySerializer::toBytes(record, fileType));
    }

    bool Terrain::isSavable()
    {
        // The hash is computed only while saving is blocked. As long as the terrain equals its
        // state after the failed load, the answer is false. The first difference found lifts the
        // block for good, even if the edit is undone afterwards, until another load fails.
        if (!savable && stateHash() != failedLoadState)
            savable = true;
        return savable;
    }

    // ---- Layer records

    STerrainGrassData Terrain::grassDataToRecord(TerrainGrassData* layer)
    {
        STerrainGrassData record;
        if (!layer)
            return record;
        if (layer->material)
            record.material = layer->material->getName();
        record.minSize = layer->minSize;
        record.maxSize = layer->maxSize;
        // The batches are flattened into one list. How the instances were grouped is not stored,
        // and addInstance distributes them again on loading.
        for (TerrainGrassData::Batch* batch : layer->batches)
        {
            if (!batch)
                continue;
            for (const TerrainGrassData::Instance& g : batch->instances)
            {
                STerrainGrassMeshData i;
                i.position = glm::vec3(g.x, g.y, g.z);
                i.rotation = g.rotation;
                i.width = g.width;
                i.height = g.height;
                record.instances.push_back(i);
            }
        }
        return record;
    }

    TerrainGrassData* Terrain::grassDataFromRecord(const STerrainGrassData& record)
    {
        // Returned as a raw pointer that setTerrainData puts into grassLayers; another caller
        // would have to take charge of it.
        auto* layer = new TerrainGrassData(this);
        if (!record.material.empty())
        {
            Material* m = Material::load(assetsFolder(), record.material);
            // A material that fails to load leaves the one the new layer started with.
            if (m && m->loaded)
                layer->material = m;
        }
        layer->setMinSize(record.minSize.getValue());
        layer->setMaxSize(record.maxSize.getValue());
        for (const STerrainGrassMeshData& i : record.instances)
            layer->addInstance(i.position.getValue(), i.rotation, i.width, i.height);
        // Comes after the loop so that the geometry is built with all instances and the size
        // limits in place.
        layer->rebuildAll();
        return layer;
    }

    STerrainTreeData Terrain::treeDataToRecord(TerrainTreeData* layer)
    {
        STerrainTreeData record;
        if (!layer)
            return record;
        modelLayerToRecord(*layer, record);
        // Unlike the batches of the other layers, the trees are not tested for null, so the list
        // must not hold a null pointer.
        for (TerrainTreeData::TreeMesh* tree : layer->trees)
        {
            STerrainTreeMeshData i;
            i.position = tree->position;
            i.scale = tree->scale;
            i.rotation = tree->rotation;
            record.instances.push_back(i);
        }
        return record;
    }

    TerrainTreeData* Terrain::treeDataFromRecord(const STerrainTreeData& record)
    {
        auto* layer = new TerrainTreeData(this);
        // Sets up the model before the trees are added, so each tree joins a layer whose meshes
        // and bounds are already in place.
        modelLayerFromRecord(*layer, record);
        layer->setMinScale(record.minScale);
        layer->setMaxScale(record.maxScale);
        for (const STerrainTreeMeshData& i : record.instances)
        {
            auto* tree = new TerrainTreeData::TreeMesh(layer);
            tree->position = i.position.getValue();
            tree->scale = i.scale;
            tree->rotation = i.rotation;
            layer->trees.push_back(tree);
            // Must follow the three assignments above, since the transform is made from position,
            // scale and rotation.
            tree->updateTransform();
        }
        return layer;
    }

    STerrainDetailMeshData Terrain::detailMeshDataToRecord(TerrainDetailMeshData* layer)
    {
        STerrainDetailMeshData record;
        if (!layer)
            return record;
        modelLayerToRecord(*layer, record);
        // As with grass, the instances of all batches go into one list and the grouping is left
        // out.
        for (TerrainDetailMeshData::Batch* batch : layer->batches)
        {
            if (!batch)
                continue;
            for (const TerrainDetailMeshData::Instance& d : batch->instances)
            {
                STerrainDetailMeshInfoData i;
                i.position = glm::vec3(d.x, d.y, d.z);
                i.scale = d.scale;
                i.rotation = d.rotation;
                record.instances.push_back(i);
            }
        }
        return record;
    }

    TerrainDetailMeshData* Terrain::detailMeshDataFromRecord(const STerrainDetailMeshData& record)
    {
        auto* layer = new TerrainDetailMeshData(this);
        modelLayerFromRecord(*layer, record);
        layer->minScale = record.minScale;
        layer->maxScale = record.maxScale;
        for (const STerrainDetailMeshInfoData& i : record.instances)
        {
            // Asked for again with every instance, because a batch may hold no more than
            // maxInstancesPerBatch and the current one may have become full.
            TerrainDetailMeshData::Batch* batch =
                openBatch(layer->batches, layer, std::size_t(layer->maxInstancesPerBatch));
            const glm::vec3 p = i.position.getValue();
            // The values are matched by position, so their order must follow the member order of
            // Instance.
            batch->instances.push_back({p.x, p.y, p.z, i.scale, i.rotation});
        }
        // The instances were pushed straight into the batches, which bakes nothing by itself. This
        // call builds the meshes from them and must stay behind the loop.
        layer->rebakeAll();
        return layer;
    }
}
