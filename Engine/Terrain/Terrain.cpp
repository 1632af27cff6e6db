/*
 * Keeps a square grid of heights with its mesh, splat textures and tree, grass and detail layers,
 * and draws it. Edits change the heights and set dirty; the next visible onRender runs
 * rebuildVertices and uploadBuffers, and bindLayers sets the textures for the draw. Bounds and
 * raycast data come from the built vertices, so they lag behind an edit until that draw, while the
 * height queries read the array directly. A size change goes through getTerrainData and
 * setTerrainData. size must not exceed worldSize, since the mesh uses their integer quotient as
 * its cell width.
 */
#include "Terrain/Terrain.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>

#include "Assets/Material.h"
#include "Assets/Shader.h"
#include "Assets/Texture.h"
#include "Components/Transform.h"
#include "Core/Debug.h"
#include "Core/Engine.h"
#include "Core/GameObject.h"
#include "Core/Hash.h"
#include "Renderer/Renderer.h"

namespace GX
{
    namespace
    {
        // Truncates toward zero and clamps to 0..n - 1 (NaN gives 0).
        int clampedIndex(float value, int n)
        {
            // The negated test also catches NaN, and both bounds are tested before the cast
            // because converting a float outside int's range is undefined. With n = 4, 2.9 gives
            // 2, 3.7 gives 3 and -0.5 gives 0.
            if (!(value > 0.0f))
                return 0;
            if (value >= float(n - 1))
                return n - 1;
            return int(value);
        }
    }

    Terrain::Terrain() : cachedWorldMatrix(terrainSentinelMatrix())
    {
        // Looks for an already loaded material by location and name before making one, so terrains
        // can share it. With no built-in path, or when the shader does not load, the new material
        // goes without a shader.
        material = dynamic_cast<Material*>(Asset::getLoadedAsset(materialLocation, materialName));
        if (!material)
        {
            const std::string builtin = Engine::getSingleton()->builtinResourcesPath;
            Shader* shader = builtin.empty() ? nullptr : Shader::load(builtin, shaderName);
            material = new Material();
            material->location = materialLocation;
            material->name = materialName;
            if (shader)
                material->setShader(shader);
            material->load();
        }
        TerrainUniforms::get();
    }

    Terrain::~Terrain() { destroyResources(); }

    void Terrain::registerRenderables()
    {
        Renderer::addRenderable(this);
        for (TerrainTreeData* layer : treeLayers)
            for (TerrainTreeData::TreeMesh* tree : layer->trees)
                Renderer::addRenderable(tree);
        for (TerrainGrassData* layer : grassLayers)
            for (TerrainGrassData::Batch* batch : layer->batches)
                Renderer::addRenderable(batch);
        for (TerrainDetailMeshData* layer : detailMeshLayers)
            for (TerrainDetailMeshData::Batch* batch : layer->batches)
                Renderer::addRenderable(batch);
    }

    void Terrain::unregisterRenderables()
    {
        Renderer::removeRenderable(this);
        for (TerrainTreeData* layer : treeLayers)
            for (TerrainTreeData::TreeMesh* tree : layer->trees)
                Renderer::removeRenderable(tree);
        for (TerrainGrassData* layer : grassLayers)
            for (TerrainGrassData::Batch* batch : layer->batches)
                Renderer::removeRenderable(batch);
        for (TerrainDetailMeshData* layer : detailMeshLayers)
            for (TerrainDetailMeshData::Batch* batch : layer->batches)
                Renderer::removeRenderable(batch);
    }

    void Terrain::onAttach()
    {
        attached = true;
        transform = gameObject ? gameObject->getTransform() : nullptr;
        if (transform)
            transform->setOnChange([this] { updateTreeTransforms(); });
        // Heights loaded before attaching are kept; only a terrain without any gets a flat grid.
        if (!heights)
            createHeightmap();
        registerRenderables();
    }

    void Terrain::onDetach()
    {
        attached = false;
        // The callback captures this, so it is removed before the terrain can go away while the
        // transform lives on.
        if (transform)
            transform->setOnChange({});
        unregisterRenderables();
    }

    Component* Terrain::onClone()
    {
        // The copy shares the material pointer and takes the settings and filePath, but no
        // heights, textures or layers. Its heights stay null until a load, or until onAttach gives
        // it a flat grid.
        auto* copy = new Terrain();
        copy->material = material;
        copy->size = size;
        copy->worldSize = worldSize;
        copy->treeImpostorStartDistance = treeImpostorStartDistance;
        copy->treeDrawDistance = treeDrawDistance;
        copy->detailMeshesDrawDistance = detailMeshesDrawDistance;
        copy->grassDrawDistance = grassDrawDistance;
        copy->drawGrass = drawGrass;
        copy->drawTrees = drawTrees;
        copy->drawDetailMeshes = drawDetailMeshes;
        copy->grassCastShadows = grassCastShadows;
        copy->treesCastShadows = treesCastShadows;
        copy->detailMeshesCastShadows = detailMeshesCastShadows;
        copy->filePath = filePath;
        return copy;
    }

    void Terrain::onRefresh() { load(filePath); }

    // ---- Height field

    std::vector<Texture*> Terrain::makeSplatTextures(int n)
    {
        // Gives up to two zeroed RGBA textures of n * n texels, at n = 256 262144 bytes each. A
        // failed create is skipped, so callers go by the vector's size. The UUID keeps the names
        // of different calls apart.
        std::vector<Texture*> made;
        const std::string id = generateUUID();
        const std::size_t bytes = std::size_t(n) * std::size_t(n) * 4;
        for (int i = 0; i < 2; ++i)
        {
            Texture* texture =
                Texture::create(splatLocation, id + "_texture_" + std::to_string(i), n, n, Texture::FormatRGBA8, nullptr, 0, false);
            if (!texture)
                continue;
            texture->load();
            assert(!texture->immutable && "Texture must be not immutable");
            delete[] texture->pixels;
            texture->pixels = new std::uint8_t[bytes]();
            texture->size = std::int32_t(bytes);
            texture->updateTexture();
            made.push_back(texture);
        }
        return made;
    }

    void Terrain::createHeightmap()
    {
        const std::size_t count = std::size_t(size) * std::size_t(size);
        vertices = new TerrainVertex[count]();
        // An upper bound: the mesh needs 6 * (size - 1) * (size - 1) indices, so size 4 reserves
        // 96 and uses 54.
        indices = new std::uint32_t[6 * count]();
        heights = new float[count]();
        vertexCount = indexCount = 0;
        for (Texture* texture : makeSplatTextures(size))
            splatTextures.push_back(texture);
        dirty = true;
    }

    // Frees the grid, buffers, splat textures and layers; the material is left alone, as other
    // terrains may use it.
    void Terrain::destroyResources()
    {
        if (gfx::isValid(vertexBuffer))
            gfx::destroy(vertexBuffer);
        if (gfx::isValid(indexBuffer))
            gfx::destroy(indexBuffer);
        vertexBuffer = {};
        indexBuffer = {};
        delete[] heights;
        delete[] vertices;
        delete[] indices;
        heights = nullptr;
        vertices = nullptr;
        indices = nullptr;
        vertexCount = indexCount = 0;
        for (Texture* texture : splatTextures)
            delete texture;
        splatTextures.clear();
        for (TerrainGrassData* layer : grassLayers)
            delete layer;
        for (TerrainTreeData* layer : treeLayers)
            delete layer;
        for (TerrainDetailMeshData* layer : detailMeshLayers)
            delete layer;
        grassLayers.clear();
        treeLayers.clear();
        detailMeshLayers.clear();
        textureLayers.clear();
        raycastPositions.clear();
        raycastIndices.clear();
        // Makes the raycast copies stale, so the next getRaycastPositions refills them from the
        // now empty mesh.
        ++rebuildCount;
    }

    void Terrain::rebuildAtCurrentSize()
    {
        STerrainData record;
        getTerrainData(record);
        // Frees and reallocates everything at the record's size.
        setTerrainData(std::move(record), filePath);
        // The layers that setTerrainData leaves are emptied, so trees, grass and detail instances
        // have to be placed again after a resize.
        for (TerrainTreeData* layer : treeLayers)
            layer->clearTrees();
        for (TerrainGrassData* layer : grassLayers)
            layer->clearInstances();
        for (TerrainDetailMeshData* layer : detailMeshLayers)
            layer->clearInstances();
    }

    void Terrain::setSize(int n)
    {
        if (n < 1 || n > maxSize)
        {
            Debug::logError("Terrain size " + std::to_string(n) + " is outside 1.." + std::to_string(maxSize) +
                            ", ignored");
            return;
        }
        size = n;
        dirty = true;
        // Keeps the integer cell width at 1 or more: size 512 with worldSize 256 would give 256 /
        // 512 = 0, so worldSize becomes 512.
        worldSize = std::max(worldSize, n);
        const std::size_t count = std::size_t(n) * std::size_t(n);
        // Heights and splat textures must already match the new size when rebuildAtCurrentSize
        // collects the record. The new heights are zero, so a call flattens the terrain, even with
        // an unchanged n.
        delete[] heights;
        heights = new float[count]();
        std::vector<Texture*> fresh = makeSplatTextures(n);
        for (Texture* texture : splatTextures)
            delete texture;
        splatTextures = std::move(fresh);
        rebuildAtCurrentSize();
    }

    void Terrain::setWorldSize(int w)
    {
        if (w < 1)
        {
            Debug::logError("Terrain world size " + std::to_string(w) + " is below 1, ignored");
            return;
        }
        worldSize = w;
        dirty = true;
        // Lowered with the world to keep the cell width at 1 or more: worldSize 128 turns size 256
        // into 128.
        size = std::min(size, w);
        rebuildAtCurrentSize();
    }

    Terrain::Sample Terrain::sampleAt(const glm::vec3& p) const
    {
        const float n = float(size);
        const float cell = float(worldSize) / n;
        const glm::vec3 t = getWorldPosition();
        // Inverts the vertex layout of rebuildVertices: rows grow with z and columns shrink with
        // x. With size 256, worldSize 512 and the terrain at the origin, a cell is 2 wide, and x =
        // 10, z = 6 gives row 3 + 128 = 131 and column 256 - (5 + 128) = 123. Only the terrain's
        // position enters, not its rotation or scale.
        Sample s;
        s.row = (p.z / cell - t.z / cell) + n * 0.5f;
        s.column = n - ((p.x / cell - t.x / cell) + n * 0.5f);
        return s;
    }

    float Terrain::sampleClamped(int row, int column) const
    {
        // Neighbours past the border repeat the border sample, which lets the interpolation ask
        // for row r0 + 1 without a check. size must be at least 1, as std::clamp needs an ordered
        // range; the callers test that first.
        row = std::clamp(row, 0, size - 1);
        column = std::clamp(column, 0, size - 1);
        return heights[std::size_t(row) * std::size_t(size) + std::size_t(column)];
    }

    float Terrain::getHeight(const glm::vec3& position) const
    {
        if (!heights || size < 1)
            return 0.0f;
        const Sample s = sampleAt(position);
        return sampleClamped(clampedIndex(s.row, size), clampedIndex(s.column, size));
    }

    void Terrain::setHeight(const glm::vec3& position, float height)
    {
        if (!heights || size < 1)
            return;
        const Sample s = sampleAt(position);
        // A position outside the field is not refused; it writes a border sample.
        const int row = clampedIndex(s.row, size);
        const int column = clampedIndex(s.column, size);
        heights[std::size_t(row) * std::size_t(size) + std::size_t(column)] = height;
        dirty = true;
    }

    float Terrain::getInterpolatedHeight(const glm::vec3& position) const
    {
        if (!heights || size < 1)
            return 0.0f;
        const Sample s = sampleAt(position);
        // Far outside the field the corners clamp anyway; keep the fractions finite.
        const float r = std::isfinite(s.row) ? std::clamp(s.row, -1.0f, float(size)) : 0.0f;
        const float c = std::isfinite(s.column) ? std::clamp(s.column, -1.0f, float(size)) : 0.0f;
        const int r0 = int(r);
        const int c0 = int(c);
        const float fr = r - float(r0);
        const float fc = c - float(c0);
        const float h00 = sampleClamped(r0, c0);
        const float h01 = sampleClamped(r0, c0 + 1);
        const float h10 = sampleClamped(r0 + 1, c0);
        const float h11 = sampleClamped(r0 + 1, c0 + 1);
        // The drawn mesh splits every cell from (r0, c0 + 1) to (r0 + 1, c0): the
        // height is the plane of the drawn triangle that holds the point.
        if (fc >= 1.0f - fr)
            return h01 - h11 + h10 + (h11 - h01) * fr + (h11 - h10) * fc;
        // Both planes agree on the shared diagonal. With h00 = 0, h01 = 2, h10 = 4 and h11 = 10,
        // the point fr = 0.25, fc = 0.5 gives 0 + 1 + 1 = 2 here, while fr = 0.5, fc = 0.75 lies
        // in the other triangle and gives 4.5.
        return h00 + (h01 - h00) * fc + (h10 - h00) * fr;
    }

    void Terrain::rebuildVertices()
    {
        // The bounds can change while the world matrix stays the same, so the matrix that
        // getBounds passes along with the cached world bounds is reset here.
        cachedWorldMatrix = terrainSentinelMatrix();
        localBounds.setNull();
        vertexCount = 0;
        indexCount = 0;
        ++rebuildCount;
        // Leaves both counts at zero, which makes uploadBuffers and onRender skip the terrain.
        if (!heights || !vertices || !indices || size < 1)
            return;
        const int n = size;
        const int half = n / 2;
        const int cell = worldSize / size;
        glm::vec3 lo(0.0f), hi(0.0f);
        for (int i = 0; i < n; ++i)
        {
            for (int j = 0; j < n; ++j)
            {
                TerrainVertex& v = vertices[vertexCount];
                v.position = glm::vec3(float((half - j) * cell), heights[std::size_t(i) * n + j], float((i - half) * cell));
                // Texel centres: with n = 4 the columns map to 0.125, 0.375, 0.625 and 0.875.
                v.texcoord0 = glm::vec2((float(j) + 0.5f) / float(n), (float(i) + 0.5f) / float(n));
                v.texcoord1 = glm::vec2(0.0f);
                if (vertexCount == 0)
                    lo = hi = v.position;
                else
                {
                    lo = glm::min(lo, v.position);
                    hi = glm::max(hi, v.position);
                }
                ++vertexCount;
            }
        }
        localBounds.setExtents(lo, hi);

        for (int i = 0; i + 1 < n; ++i)
        {
            for (int j = 0; j + 1 < n; ++j)
            {
                const std::uint32_t b = std::uint32_t(i * n + j);
                const std::uint32_t un = std::uint32_t(n);
                std::uint32_t* out = indices + indexCount;
                // The two triangles share the edge from b + 1 to b + n, the split
                // getInterpolatedHeight assumes. With n = 4, i = 1, j = 2, b is 6 and the
                // triangles are 7, 10, 6 and 11, 10, 7.
                out[0] = b + 1;
                out[1] = b + un;
                out[2] = b;
                out[3] = b + un + 1;
                out[4] = b + un;
                out[5] = b + 1;
                indexCount += 6;
            }
        }

        // dx runs along the row and dz along the column, so their cross
        // product needs only the height differences and the spans.
        const float fcell = float(cell);
        for (int i = 0; i < n; ++i)
        {
            // Neighbours are clamped at the border, so an edge vertex takes a one-sided slope over
            // one cell and an inner one a slope over two; dzz and dx carry the true span.
            const int up = std::min(i + 1, n - 1);
            const int down = std::max(i - 1, 0);
            const float* row = heights + std::size_t(i) * n;
            const float* rowUp = heights + std::size_t(up) * n;
            const float* rowDown = heights + std::size_t(down) * n;
            const float dzz = float(up - down) * fcell;
            for (int j = 0; j < n; ++j)
            {
                const int right = std::min(j + 1, n - 1);
                const int left = std::max(j - 1, 0);
                const glm::vec3 dx(-float(right - left) * fcell, row[right] - row[left], 0.0f);
                const float dzy = rowUp[j] - rowDown[j];
                // dx.x is negative, so the y part is positive and normals point up. On flat ground
                // with cell 2, an inner vertex has dx = (-4, 0, 0) and dzz = 4, which gives (0,
                // 16, 0) and then (0, 1, 0).
                glm::vec3 normal(dx.y * dzz, -dx.x * dzz, dx.x * dzy);
                const float nl = glm::dot(normal, normal);
                // A grid of size 1 has no span, so the length is zero and the fallback avoids a
                // division by zero.
                normal = nl > 1e-8f ? normal / std::sqrt(nl) : glm::vec3(0.0f, 1.0f, 0.0f);
                // Points along growing columns, like texcoord0.x; removing the part along the
                // normal keeps the two at right angles.
                glm::vec3 tangent = dx - normal * glm::dot(dx, normal);
                const float tl = glm::dot(tangent, tangent);
                tangent = tl > 1e-8f ? tangent / std::sqrt(tl) : glm::vec3(-1.0f, 0.0f, 0.0f);
                TerrainVertex& v = vertices[std::size_t(i) * n + j];
                v.normal = normal;
                v.tangent = tangent;
                v.bitangent = glm::normalize(glm::cross(normal, tangent));
            }
        }
    }

    void Terrain::updateTreeTransforms()
    {
        for (TerrainTreeData* layer : treeLayers)
            for (TerrainTreeData::TreeMesh* tree : layer->trees)
                tree->updateTransform();
    }

    void Terrain::updateGrassHeights()
    {
        const glm::vec3 t = getWorldPosition();
        for (TerrainGrassData* layer : grassLayers)
        {
            for (TerrainGrassData::Batch* batch : layer->batches)
            {
                // Instance positions are relative to the terrain, while the query takes a world
                // position, hence the added t; sampleAt subtracts it again.
                for (TerrainGrassData::Instance& g : batch->instances)
                    g.y = getInterpolatedHeight(glm::vec3(t.x + g.x, t.y, t.z + g.z));
                batch->rebuild();
            }
        }
        for (TerrainTreeData* layer : treeLayers)
        {
            for (TerrainTreeData::TreeMesh* tree : layer->trees)
            {
                tree->position.y = getInterpolatedHeight(glm::vec3(t.x + tree->position.x, t.y, t.z + tree->position.z));
                tree->updateTransform();
            }
        }
        for (TerrainDetailMeshData* layer : detailMeshLayers)
        {
            for (TerrainDetailMeshData::Batch* batch : layer->batches)
            {
                for (TerrainDetailMeshData::Instance& d : batch->instances)
                    d.y = getInterpolatedHeight(glm::vec3(t.x + d.x, t.y, t.z + d.z));
                batch->clearBatches();
                batch->rebuildBatches();
            }
        }
    }

    TerrainGrassData* Terrain::addGrass()
    {
        auto* layer = new TerrainGrassData(this);
        grassLayers.push_back(layer);
        return layer;
    }

    void Terrain::removeGrass(int index)
    {
        // An index out of range is ignored; after a removal the later layers move down by one.
        if (index < 0 || std::size_t(index) >= grassLayers.size())
            return;
        delete grassLayers[std::size_t(index)];
        grassLayers.erase(grassLayers.begin() + index);
    }

    // ---- Placement and bounds

    glm::mat4 Terrain::getWorldMatrix() const
    {
        return transform ? transform->getTransformMatrix() : glm::mat4(1.0f);
    }

    glm::vec3 Terrain::getWorldPosition() const { return transform ? transform->getPosition() : glm::vec3(0.0f); }

    bool Terrain::isVisible() const
    {
        return gameObject && gameObject->getActive() && enabled;
    }

    AxisAlignedBox Terrain::getBounds(bool world)
    {
        if (!world)
            return localBounds;
        return terrainWorldBounds(this, localBounds, worldBounds, cachedWorldMatrix);
    }

    bool Terrain::checkLayerMask(const std::bitset<32>& mask)
    {
        if (!gameObject)
            return false;
        const int layer = gameObject->getLayer();
        // The range is tested first because bitset::test throws for a position of 32 or more, and
        // a negative layer would turn into a huge one.
        return layer >= 0 && layer < 32 && mask.test(std::size_t(layer));
    }

    bool Terrain::isLightmapStatic() { return gameObject && gameObject->getLightingStatic(); }

    const std::vector<glm::vec3>& Terrain::getRaycastPositions()
    {
        // One rebuildCount comparison covers both vectors, so they are refilled together and stay
        // in step.
        if (raycastBuiltFor != rebuildCount)
        {
            raycastPositions.resize(vertexCount);
            for (std::uint32_t i = 0; i < vertexCount; ++i)
                raycastPositions[i] = vertices[i].position;
            raycastIndices.assign(indices, indices + indexCount);
            raycastBuiltFor = rebuildCount;
        }
        return raycastPositions;
    }

    const std::vector<std::uint32_t>& Terrain::getRaycastIndices()
    {
        getRaycastPositions();
        return raycastIndices;
    }
}

namespace GX
{
    // ---- Drawing

    void Terrain::onRender(RenderCamera* camera, int view, std::uint64_t state, gfx::ProgramHandle program,
                           RenderPath renderPath, std::function<void()> callback)
    {
        if (!isVisible())
            return;
        // Comes after the visibility test, so a hidden terrain stays dirty and is rebuilt when it
        // is next shown. Later passes and views then reuse the buffers.
        if (dirty)
        {
            rebuildVertices();
            uploadBuffers();
            dirty = false;
        }
        if (vertexCount == 0 || indexCount == 0)
            return;

        const TerrainDrawCall call = TerrainDrawCall::of(camera, view, state, program, renderPath, callback);
        const glm::mat4 model = getWorldMatrix();
        const glm::mat3 normalMatrix = call.overriding() ? glm::mat3(1.0f) : glm::mat3(model);
        submitTerrainDraw(call, material, model, normalMatrix, [this](Shader::PassProgram* variant) {
            gfx::setVertexBuffer(0, vertexBuffer);
            gfx::setIndexBuffer(indexBuffer);
            bindLayers(variant);
        });
    }

    void Terrain::uploadBuffers()
    {
        if (vertexCount == 0 || indexCount == 0)
            return;
        // Buffers are sized once for the current counts and reused after height edits; a new grid
        // size needs destroyResources first, which frees them.
        if (!gfx::isValid(vertexBuffer))
            vertexBuffer = gfx::createDynamicVertexBuffer(vertexCount, Renderer::layouts.terrain);
        if (!gfx::isValid(indexBuffer))
            indexBuffer = gfx::createDynamicIndexBuffer(indexCount, GFX_BUFFER_INDEX32);
        // By reference: the layer reads the terrain's own arrays.
        gfx::update(vertexBuffer, 0, gfx::makeRef(vertices, vertexCount * sizeof(TerrainVertex)));
        gfx::update(indexBuffer, 0, gfx::makeRef(indices, indexCount * sizeof(std::uint32_t)));
        ++uploadCount;
    }

    void Terrain::bindLayers(Shader::PassProgram* variant)
    {
        TerrainUniforms& u = TerrainUniforms::get();
        const gfx::TextureHandle none = Renderer::nullTexture ? Renderer::nullTexture->handle : gfx::TextureHandle{};
        const gfx::Caps* caps = gfx::getCaps();
        const std::uint32_t maxSamplers = caps ? caps->limits.maxTextureSamplers : 16;
        glm::vec4 sizes[maxDrawnLayers] = {};
        for (std::size_t i = 0; i < textureLayers.size() && i < std::size_t(maxDrawnLayers); ++i)
        {
            if (i > maxSamplers)
                break;
            const TextureLayer& layer = textureLayers[i];
            const auto stage = std::uint8_t(i);
            // Diffuse textures take stages from 0, normals from 5, and the splats 10 and 11: layer
            // 2 uses stages 2 and 7.
            gfx::setTexture(stage, u.textures[i], layer.diffuse ? layer.diffuse->handle : none);
            // Layer 4's normal shares its stage budget: bound only when the pass reads it.
            if (i < 4 || (variant && Shader::Pass::findUniform(variant, "u_texture4Normal")))
                gfx::setTexture(std::uint8_t(stage + 5), u.normals[i], layer.normal ? layer.normal->handle : none);
            // Repeats of the texture across the terrain: worldSize 512 and a layer worldSize of 8
            // give 64. The lower limit prevents a division by zero; the third component tells
            // whether a normal map is set.
            const float t = float(worldSize) / std::max(0.001f, layer.worldSize);
            sizes[i] = glm::vec4(t, t, layer.normal ? 1.0f : 0.0f, 0.0f);
        }
        for (std::size_t j = 0; j < splatTextures.size() && j < 2; ++j)
            gfx::setTexture(std::uint8_t(10 + j), u.splats[j], splatTextures[j] ? splatTextures[j]->handle : none);
        gfx::setUniform(u.textureSizes, &sizes[0][0], maxDrawnLayers);
        const glm::vec4 count(float(textureLayers.size()), 0.0f, 0.0f, 0.0f);
        gfx::setUniform(u.textureCount, &count[0]);
    }
}
