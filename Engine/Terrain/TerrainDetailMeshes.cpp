// Detail-mesh layers: instances baked on the CPU into batches of at most 128.

#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "Assets/Mesh.h"
#include "Core/Random.h"
#include "Renderer/Camera.h"
#include "Renderer/Renderer.h"
#include "Components/Transform.h"
#include "Terrain/Terrain.h"

namespace GX
{
    // Scatters copies of one model over a terrain and draws them with few submissions, by baking
    // the copies of each sub-mesh in a batch into one vertex and index buffer. The instance lists
    // are the source data, and the buffers are derived from them and from the layer's model
    // meshes. An edit therefore changes instances or meshes first, then calls clearBatches and
    // rebuildBatches, in that order, on the affected batches. Baked vertices are in terrain space,
    // so drawing needs only the terrain's world matrix.
    TerrainDetailMeshData::TerrainDetailMeshData(Terrain* owner) : terrain(owner) {}

    TerrainDetailMeshData::~TerrainDetailMeshData()
    {
        clearInstances();
        modelMeshes.clear();
        if (gfx::isValid(previewTexture))
            gfx::destroy(previewTexture);
        previewTexture = {};
    }

    // The layer owns its batches through raw pointers; each delete runs the Batch destructor,
    // which also releases that batch's GPU buffers.
    void TerrainDetailMeshData::clearInstances()
    {
        for (Batch* batch : batches)
            delete batch;
        batches.clear();
    }

    void TerrainDetailMeshData::rebakeAll()
    {
        for (Batch* batch : batches)
        {
            if (!batch)
                continue;
            batch->clearBatches();
            batch->rebuildBatches();
        }
    }

    // The order matters: bounds come from the newly loaded meshes, the preview uses those bounds,
    // and the rebake reads the new meshes. Instances keep their position, rotation and scale, so
    // changing the model keeps the layout.
    void TerrainDetailMeshData::setMeshPath(const std::string& path)
    {
        meshPath = path;
        modelMeshes = loadTerrainModelMeshes(path);
        updateBounds();
        renderPreview();
        rebakeAll();
    }

    // Draws a new random scale for every instance instead of remapping the old one, so each call
    // changes the sizes even when the range is unchanged. Scale is baked into the vertices, hence
    // the full rebake.
    void TerrainDetailMeshData::rescale()
    {
        for (Batch* batch : batches)
            for (Instance& i : batch->instances)
                i.scale = Random::range(minScale, maxScale);
        rebakeAll();
    }

    void TerrainDetailMeshData::setMinScale(float value)
    {
        minScale = value;
        rescale();
    }

    void TerrainDetailMeshData::setMaxScale(float value)
    {
        maxScale = value;
        rescale();
    }

    void TerrainDetailMeshData::updateBounds() { bounds = terrainModelBounds(modelMeshes); }

    void TerrainDetailMeshData::renderPreview()
    {
        if (gfx::isValid(previewTexture))
            gfx::destroy(previewTexture);
        // Resetting the handle keeps an empty model from leaving a destroyed texture behind, which
        // the next call or the destructor would destroy again.
        previewTexture = {};
        if (modelMeshes.empty())
            return;
        renderTerrainModelPreview(modelMeshes, bounds, previewSize, true, Renderer::programs.simpleTexture,
                                  previewTexture);
    }

    // Returns true only if at least one point became an instance. Points outside the placement
    // bounds or too close to existing instances are skipped.
    bool TerrainDetailMeshData::addMeshes(const std::vector<glm::vec2>& points, float density)
    {
        if (!terrain)
            return false;
        const glm::vec3 t = terrain->getWorldPosition();
        // Density becomes a minimum distance: a density of 4 gives a spacing of 0.25.
        const float spacing = 1.0f / density;
        std::vector<Batch*> touched;
        for (const glm::vec2& point : points)
        {
            const glm::vec2 local = brushToLocal(*terrain, point);
            const float y = terrain->getInterpolatedHeight(glm::vec3(local.x + t.x, t.y, local.y + t.z));
            if (!insidePlacementBounds(*terrain, local.x, local.y))
                continue;
            const float rotation = float(Random::next()) / float(Random::maxValue) * 180.0f;
            const float scale = Random::range(minScale, maxScale);
            Batch* target = openBatch(batches, this, std::size_t(maxInstancesPerBatch));
            if (crowdedAt(batches, local.x, local.y, spacing))
                continue;
            target->instances.push_back({local.x, y, local.y, scale, rotation});
            // Each batch is listed once, so a stroke that puts 50 points into one batch bakes it
            // once after the loop, not 50 times.
            if (std::find(touched.begin(), touched.end(), target) == touched.end())
                touched.push_back(target);
        }
        for (Batch* batch : touched)
        {
            batch->clearBatches();
            batch->rebuildBatches();
        }
        return !touched.empty();
    }

    bool TerrainDetailMeshData::removeMeshes(const std::vector<glm::vec2>& points, float radius)
    {
        if (!terrain)
            return false;
        // Counted before the removal, so that a stroke which shortens the list but leaves no
        // changed batch to rebake still returns true.
        const std::size_t before = batches.size();
        const std::vector<Batch*> changed = removeUnderStroke(*terrain, batches, points, radius);
        for (Batch* batch : changed)
        {
            batch->clearBatches();
            batch->rebuildBatches();
        }
        return !changed.empty() || batches.size() != before;
    }

    // ---- Batch

    TerrainDetailMeshData::Batch::Batch(TerrainDetailMeshData* owner) : layer(owner) {}

    TerrainDetailMeshData::Batch::~Batch()
    {
        instances.clear();
        clearBatches();
    }

    void TerrainDetailMeshData::Batch::clearBatches()
    {
        for (std::vector<Buffer>& list : meshBuffers)
        {
            for (Buffer& b : list)
            {
                if (gfx::isValid(b.vertexBuffer))
                    gfx::destroy(b.vertexBuffer);
                if (gfx::isValid(b.indexBuffer))
                    gfx::destroy(b.indexBuffer);
                delete[] b.vertices;
                delete[] b.indices;
            }
            list.clear();
        }
        meshBuffers.clear();
    }

    // Call clearBatches first: the entries kept here get new arrays and handles written over the
    // old ones without releasing them.
    void TerrainDetailMeshData::Batch::rebuildBatches()
    {
        if (!layer)
            return;
        const std::size_t entries = layer->modelMeshes.size();
        if (meshBuffers.size() > entries)
        {
            // Shrinking the vector alone would lose the handles and arrays of the dropped entries.
            // The tail is swapped into meshBuffers so clearBatches frees just that part, then the
            // kept entries are swapped back. With 3 entries and a model that now has 1, surplus
            // takes the last 2.
            std::vector<std::vector<Buffer>> surplus(meshBuffers.begin() + std::ptrdiff_t(entries), meshBuffers.end());
            meshBuffers.resize(entries);
            std::swap(meshBuffers, surplus);
            clearBatches();
            std::swap(meshBuffers, surplus);
        }
        meshBuffers.resize(entries);
        if (entries == 0)
            return;
        cachedWorldMatrix = terrainSentinelMatrix();
        // Starts from an empty box so the bounds cover only this bake, not instances removed since
        // the last one.
        localBounds.setNull();

        std::vector<glm::mat4> placements;
        std::vector<glm::mat3> rotations;
        for (const Instance& i : instances)
        {
            placements.push_back(terrainPlacement(glm::vec3(i.x, i.y, i.z), i.rotation, i.scale));
            // Built with no offset and a scale of 1, so normals, tangents and bitangents are
            // turned but keep their length.
            rotations.push_back(glm::mat3(terrainPlacement(glm::vec3(0.0f), i.rotation, 1.0f)));
        }

        for (std::size_t e = 0; e < entries; ++e)
        {
            Mesh* mesh = layer->modelMeshes[e].mesh;
            // A null mesh still keeps its empty slot, because onRender pairs meshBuffers[e] with
            // modelMeshes[e] by index.
            const std::size_t subCount = mesh ? mesh->subMeshes.size() : 0;
            meshBuffers[e].resize(subCount);
            for (std::size_t s = 0; s < subCount; ++s)
            {
                Buffer& b = meshBuffers[e][s];
                SubMesh* sub = mesh->subMeshes[s];
                const std::uint32_t v = sub ? std::uint32_t(sub->vertices.size()) : 0;
                const std::uint32_t n = sub ? std::uint32_t(sub->indices.size()) : 0;
                // Sized for all instances together: 10 copies of a sub-mesh with 24 vertices and
                // 36 indices need 240 and 360.
                b.vertexCount = v * std::uint32_t(instances.size());
                b.indexCount = n * std::uint32_t(instances.size());
                if (b.vertexCount == 0 || b.indexCount == 0)
                    continue;
                b.vertices = new TerrainVertex[b.vertexCount];
                b.indices = new std::uint32_t[b.indexCount];
                std::uint32_t base = 0, vo = 0, io = 0;
                for (std::size_t k = 0; k < instances.size(); ++k)
                {
                    const glm::mat4& m = placements[k];
                    const glm::mat3& r = rotations[k];
                    for (const MeshVertex& source : sub->vertices)
                    {
                        TerrainVertex& out = b.vertices[vo++];
                        out.position = glm::vec3(m * glm::vec4(source.position, 1.0f));
                        out.normal = r * source.normal;
                        out.tangent = r * source.tangent;
                        out.bitangent = r * source.bitangent;
                        out.texcoord0 = source.texcoord0;
                        out.texcoord1 = source.texcoord1;
                        localBounds.mergePoint(out.position);
                    }
                    // Indices are shifted past the vertices of earlier copies: with 24 vertices
                    // per copy, index 5 of the second copy becomes 29. They are 32-bit because 128
                    // copies of a 600-vertex sub-mesh already reach 76800 vertices, beyond a
                    // 16-bit index.
                    for (std::uint32_t index : sub->indices)
                        b.indices[io++] = base + index;
                    base += v;
                }
                // The CPU arrays stay with the Buffer after this call; clearBatches deletes them
                // along with the handles.
                b.vertexBuffer = gfx::createVertexBuffer(
                    gfx::makeRef(b.vertices, b.vertexCount * sizeof(TerrainVertex)), Renderer::layouts.terrain);
                b.indexBuffer =
                    gfx::createIndexBuffer(gfx::makeRef(b.indices, b.indexCount * sizeof(std::uint32_t)), GFX_BUFFER_INDEX32);
            }
        }
    }

    // The setting lives on the terrain, so its detail layers share it; a batch without a layer or
    // terrain casts no shadow.
    bool TerrainDetailMeshData::Batch::getCastShadows()
    {
        return layer && layer->terrain && layer->terrain->detailMeshesCastShadows;
    }

    void TerrainDetailMeshData::Batch::onRender(RenderCamera* camera, int view, std::uint64_t state,
                                                gfx::ProgramHandle program, RenderPath renderPath,
                                                std::function<void()> callback)
    {
        Terrain* drawing = drawingTerrain(camera, &Terrain::drawDetailMeshes, &Terrain::detailMeshesDrawDistance);
        if (!drawing)
            return;
        Terrain& terrain = *drawing;
        const TerrainDrawCall call = TerrainDrawCall::of(camera, view, state, program, renderPath, callback);
        // Instance placement is already in the vertices, so one matrix serves the whole batch.
        const glm::mat4 model = terrain.getWorldMatrix();
        const glm::mat3 normalMatrix = call.overriding() ? glm::mat3(1.0f) : glm::mat3(model);
        for (std::size_t e = 0; e < meshBuffers.size() && e < layer->modelMeshes.size(); ++e)
        {
            const TerrainModelMesh& entry = layer->modelMeshes[e];
            for (std::size_t s = 0; s < meshBuffers[e].size(); ++s)
            {
                const Buffer& b = meshBuffers[e][s];
                // Sub-meshes without geometry were skipped during the bake and have no buffers to
                // bind.
                if (!gfx::isValid(b.vertexBuffer) || !gfx::isValid(b.indexBuffer))
                    continue;
                // A model may list fewer materials than sub-meshes; the remaining ones are
                // submitted with a null material.
                Material* m = s < entry.materials.size() ? entry.materials[s] : nullptr;
                submitTerrainDraw(call, m, model, normalMatrix, [&b](Shader::PassProgram*) {
                    gfx::setVertexBuffer(0, b.vertexBuffer);
                    gfx::setIndexBuffer(b.indexBuffer);
                });
            }
        }
    }
}
