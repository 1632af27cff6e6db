// Grass layers: upright quads in batches of at most 2048, one draw each.

#include <cassert>
#include <cmath>

#include "Core/Random.h"
#include "Renderer/Renderer.h"
#include "Terrain/Terrain.h"

namespace GX
{
    // Keeps a terrain's grass as batches of instances and turns a batch into one mesh of quads,
    // held in CPU arrays and in a vertex and an index buffer. Edits change the instance lists
    // first and rebuild the affected batches afterwards, because drawing uses the buffers and not
    // the instances. Positions are local to the terrain, and its world matrix is applied at draw
    // time, so moving the terrain needs no new mesh. The layer owns its batches, and a batch owns
    // its arrays and buffers.
    TerrainGrassData::TerrainGrassData(Terrain* owner) : terrain(owner) {}

    TerrainGrassData::~TerrainGrassData() { clearInstances(); }

    void TerrainGrassData::clearInstances()
    {
        for (Batch* batch : batches)
            delete batch;
        batches.clear();
    }

    void TerrainGrassData::rebuildAll()
    {
        for (Batch* batch : batches)
            if (batch)
                batch->rebuild();
    }

    TerrainGrassData::Batch* TerrainGrassData::targetBatch()
    {
        return openBatch(batches, this, std::size_t(maxInstancesPerBatch));
    }

    // Returns true when at least one blade was planted. Points outside the placement bounds or too
    // close to existing grass are skipped without ending the stroke.
    bool TerrainGrassData::addGrass(const std::vector<glm::vec2>& points, float density)
    {
        if (!material || !terrain)
            return false;
        const glm::vec3 t = terrain->getWorldPosition();
        // Density is turned into a minimum gap: a density of 4 gives 0.25 units between blades.
        const float spacing = 1.0f / density;
        std::vector<Batch*> touched;
        for (const glm::vec2& point : points)
        {
            const glm::vec2 local = brushToLocal(*terrain, point);
            // The height lookup takes a world position, so the terrain's translation is added to
            // the local point. The returned height is stored as the local y.
            const float y = terrain->getInterpolatedHeight(glm::vec3(local.x + t.x, t.y, local.y + t.z));
            if (!insidePlacementBounds(*terrain, local.x, local.y))
                continue;
            Batch* target = targetBatch();
            // Blades pushed earlier in this same loop are already in the batches, so the points of
            // one stroke are also spaced against each other.
            if (crowdedAt(batches, local.x, local.y, spacing))
                continue;
            Instance g;
            g.x = local.x;
            g.y = y;
            g.z = local.y;
            // Degrees, from 0 to 180. A half turn lays the quad back onto its own plane, so this
            // range covers all its orientations.
            g.rotation = float(Random::next()) / float(Random::maxValue) * 180.0f;
            g.width = Random::range(minSize.x, maxSize.x);
            g.height = Random::range(minSize.y, maxSize.y);
            target->instances.push_back(g);
            if (std::find(touched.begin(), touched.end(), target) == touched.end())
                touched.push_back(target);
        }
        // Rebuilding waits until the loop is done, so a batch that took hundreds of blades builds
        // its mesh once.
        for (Batch* batch : touched)
            batch->rebuild();
        return !touched.empty();
    }

    // Appends a blade as given, with no spacing or bounds test. The mesh is rebuilt just when the
    // batch reaches its limit, so a caller has to finish with rebuildAll() to make a partly filled
    // last batch visible.
    void TerrainGrassData::addInstance(const glm::vec3& position, float rotation, float width, float height)
    {
        Batch* target = targetBatch();
        Instance g;
        g.x = position.x;
        g.y = position.y;
        g.z = position.z;
        g.width = width;
        g.height = height;
        g.rotation = rotation;
        target->instances.push_back(g);
        if (target->instances.size() == std::size_t(maxInstancesPerBatch))
            target->rebuild();
    }

    bool TerrainGrassData::removeGrass(const std::vector<glm::vec2>& points, float radius)
    {
        if (!terrain)
            return false;
        // The stroke can change the number of batches as well as their contents, so the count is
        // kept to report a change even when no remaining batch needs a rebuild.
        const std::size_t before = batches.size();
        std::vector<Batch*> changed = removeUnderStroke(*terrain, batches, points, radius);
        for (Batch* batch : changed)
            batch->rebuild();
        return !changed.empty() || batches.size() != before;
    }

    // Draws a new random width and height for each blade, keeping position and rotation. The
    // former sizes are lost, including those passed to addInstance().
    void TerrainGrassData::resize()
    {
        for (Batch* batch : batches)
            for (Instance& g : batch->instances)
            {
                g.width = Random::range(minSize.x, maxSize.x);
                g.height = Random::range(minSize.y, maxSize.y);
            }
        rebuildAll();
    }

    void TerrainGrassData::setMinSize(const glm::vec2& value)
    {
        minSize = value;
        resize();
    }

    void TerrainGrassData::setMaxSize(const glm::vec2& value)
    {
        maxSize = value;
        resize();
    }

    // ---- Batch

    TerrainGrassData::Batch::Batch(TerrainGrassData* owner) : layer(owner) {}

    TerrainGrassData::Batch::~Batch()
    {
        instances.clear();
        releaseGeometry();
    }

    // Handles, pointers and counts all go back to their empty values, so a second call does
    // nothing and createMesh() finds the null arrays it requires.
    void TerrainGrassData::Batch::releaseGeometry()
    {
        if (gfx::isValid(vertexBuffer))
            gfx::destroy(vertexBuffer);
        if (gfx::isValid(indexBuffer))
            gfx::destroy(indexBuffer);
        vertexBuffer = {};
        indexBuffer = {};
        delete[] vertices;
        delete[] indices;
        vertices = nullptr;
        indices = nullptr;
        vertexCount = indexCount = 0;
    }

    void TerrainGrassData::Batch::rebuild()
    {
        releaseGeometry();
        createMesh();
    }

    void TerrainGrassData::Batch::createMesh()
    {
        assert(vertices == nullptr && "Vertices must be null");
        assert(indices == nullptr && "Indices must be null");
        if (vertices || indices)
            return;
        // Four corners and two triangles per blade: a full batch of 2048 has 8192 vertices and
        // 12288 indices.
        vertexCount = 4 * std::uint32_t(instances.size());
        indexCount = 6 * std::uint32_t(instances.size());
        cachedWorldMatrix = terrainSentinelMatrix();
        localBounds.setNull();
        // An empty batch keeps null bounds and invalid buffers, and onRender() then skips it.
        if (instances.empty())
            return;
        vertices = new TerrainVertex[vertexCount]();
        indices = new std::uint32_t[indexCount]();
        for (std::size_t k = 0; k < instances.size(); ++k)
        {
            const Instance& g = instances[k];
            // The offset runs from the blade's foot to one side edge. With width 2, a rotation of
            // 0 gives (1, 0, 0) and 90 gives (0, 0, -1).
            const float a = glm::radians(g.rotation);
            // (w / 2, 0, 0) turned about +y.
            const glm::vec3 o(std::cos(a) * g.width / 2.0f, 0.0f, -std::sin(a) * g.width / 2.0f);
            const glm::vec3 base(g.x, g.y, g.z);
            TerrainVertex* v = vertices + 4 * k;
            v[0].position = base - o;
            v[0].texcoord0 = {0, 0};
            v[1].position = base + glm::vec3(0.0f, g.height, 0.0f) - o;
            v[1].texcoord0 = {0, 1};
            v[2].position = base + glm::vec3(0.0f, g.height, 0.0f) + o;
            v[2].texcoord0 = {1, 1};
            v[3].position = base + o;
            v[3].texcoord0 = {1, 0};
            for (int c = 0; c < 4; ++c)
                localBounds.mergePoint(v[c].position);
            // Blade k = 3 owns vertices 12 to 15 and indices 18 to 23, which become 12, 13, 14 and
            // 12, 14, 15.
            const auto b = std::uint32_t(4 * k);
            std::uint32_t* i = indices + 6 * k;
            i[0] = b;
            i[1] = b + 1;
            i[2] = b + 2;
            i[3] = b;
            i[4] = b + 2;
            i[5] = b + 3;
        }
        // Corners 0 and 2 belong to both triangles and are written twice. The two triangles share
        // plane and winding, so the normal comes out the same.
        for (std::uint32_t t = 0; t + 2 < indexCount; t += 3)
        {
            TerrainVertex& v0 = vertices[indices[t]];
            TerrainVertex& v1 = vertices[indices[t + 1]];
            TerrainVertex& v2 = vertices[indices[t + 2]];
            const glm::vec3 n = glm::normalize(glm::cross(v1.position - v0.position, v2.position - v0.position));
            glm::vec3 e = v1.position == v0.position ? v2.position - v0.position : v1.position - v0.position;
            const float du = v1.texcoord0.x - v0.texcoord0.x;
            // Along a side edge u does not change, as from corner 0 to corner 1, so the division
            // is skipped there.
            if (du != 0.0f)
                e /= du;
            const glm::vec3 tangent = glm::normalize(e - n * glm::dot(n, e));
            const glm::vec3 bitangent = glm::normalize(glm::cross(tangent, n));
            for (TerrainVertex* v : {&v0, &v1, &v2})
            {
                v->normal = n;
                v->tangent = tangent;
                v->bitangent = bitangent;
            }
        }
        vertexBuffer = gfx::createVertexBuffer(gfx::makeRef(vertices, vertexCount * sizeof(TerrainVertex)),
                                               Renderer::layouts.terrain);
        // The flag has to agree with the 32-bit element type of the index array.
        indexBuffer = gfx::createIndexBuffer(gfx::makeRef(indices, indexCount * sizeof(std::uint32_t)), GFX_BUFFER_INDEX32);
    }

    bool TerrainGrassData::Batch::getCastShadows()
    {
        return layer && layer->terrain && layer->terrain->grassCastShadows;
    }

    void TerrainGrassData::Batch::onRender(RenderCamera* camera, int view, std::uint64_t state,
                                           gfx::ProgramHandle program, RenderPath renderPath,
                                           std::function<void()> callback)
    {
        // Covers batches that are empty or not built yet.
        if (!gfx::isValid(vertexBuffer) || !gfx::isValid(indexBuffer))
            return;
        Terrain* drawing = drawingTerrain(camera, &Terrain::drawGrass, &Terrain::grassDrawDistance);
        if (!drawing)
            return;
        Terrain& terrain = *drawing;
        const TerrainDrawCall call = TerrainDrawCall::of(camera, view, state, program, renderPath, callback);
        const glm::mat4 model = terrain.getWorldMatrix();
        const glm::mat3 normalMatrix = call.overriding() ? glm::mat3(1.0f) : glm::mat3(model);
        submitTerrainDraw(call, layer->material, model, normalMatrix, [this](Shader::PassProgram*) {
            gfx::setVertexBuffer(0, vertexBuffer);
            gfx::setIndexBuffer(indexBuffer);
        });
    }
}
