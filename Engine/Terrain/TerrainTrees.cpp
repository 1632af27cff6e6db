// Tree layers: placement, full-model and impostor drawing, and the snapshot preview.

#include <algorithm>
#include <cctype>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include "Assets/Material.h"
#include "Assets/Mesh.h"
#include "Assets/Texture.h"
#include "Components/Transform.h"
#include "Core/Engine.h"
#include "Core/IO.h"
#include "Core/Random.h"
#include "Import/ModelImporter.h"
#include "Math/Mathf.h"
#include "Renderer/Camera.h"
#include "Renderer/Environment.h"
#include "Renderer/Light.h"
#include "Renderer/Renderer.h"
#include "Terrain/Terrain.h"

namespace GX
{
    namespace
    {
        // Places trees on a terrain, draws them as full models or as camera-facing quads, and
        // renders the picture those quads show. A layer loads its model entries, derives one local
        // box from them, and shares both with its trees, which cache their own world matrix and
        // world box. Changing the model therefore has to refresh the bounds, then the trees, then
        // the preview. Placement asks a spacing grid shared by the terrain's layers, and a
        // generation counter raised by tree creation and destruction tells when that grid is out
        // of date. While drawing, the distance to the camera chooses between model, quad and
        // nothing.
        std::string lowerExtension(const std::string& path)
        {
            std::string ext = IO::getFileExtension(path);
            // The unsigned char parameter matters: std::tolower is undefined for negative values,
            // which plain char can hold for non-ASCII bytes.
            std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
            // The leading dot is dropped so that callers compare bare names: \".PREFAB\" becomes
            // \"prefab\".
            if (!ext.empty() && ext[0] == '.')
                ext.erase(0, 1);
            return ext;
        }

        // A box that is not finite, such as that of a model without meshes, is returned unchanged
        // instead of being multiplied by the matrix.
        AxisAlignedBox transformed(const AxisAlignedBox& box, const glm::mat4& m)
        {
            AxisAlignedBox out = box;
            if (out.isFinite())
                out.transform(m);
            return out;
        }
    }

    // ---- Model entries shared by tree and detail layers

    std::vector<TerrainModelMesh> loadTerrainModelMeshes(const std::string& path)
    {
        std::vector<TerrainModelMesh> entries;
        if (path.empty())
            return entries;
        const std::string assets = Engine::getSingleton()->assetsPath;
        // Prefabs and model files give the same kind of entry, so the code after this point needs
        // no distinction between them.
        const std::vector<ModelMeshEntry> found =
            lowerExtension(path) == "prefab" ? getPrefabMeshes(assets, path) : getModelMeshes(assets, path);
        for (const ModelMeshEntry& e : found)
            entries.push_back({e.mesh, e.materials, e.transform});
        return entries;
    }

    // Merges the mesh boxes after moving each by its entry's transform. Without a usable mesh the
    // result is still the default box, so callers test isFinite() before measuring it.
    AxisAlignedBox terrainModelBounds(const std::vector<TerrainModelMesh>& entries)
    {
        AxisAlignedBox box;
        for (const TerrainModelMesh& entry : entries)
            if (entry.mesh)
                box.merge(transformed(entry.mesh->bounds, entry.transform));
        return box;
    }

    // Draws the entries into a new square texture and stores its handle in preview. The old handle
    // is overwritten without being destroyed, so the caller releases it first and owns the new one
    // afterwards.
    void renderTerrainModelPreview(const std::vector<TerrainModelMesh>& entries, const AxisAlignedBox& bounds,
                                   int sizePixels, bool topView, gfx::ProgramHandle program,
                                   gfx::TextureHandle& preview)
    {
        const std::uint64_t flags = GFX_TEXTURE_RT | GFX_SAMPLER_U_CLAMP | GFX_SAMPLER_V_CLAMP |
                                    GFX_SAMPLER_MIN_ANISOTROPIC | GFX_SAMPLER_MAG_ANISOTROPIC;
        const auto side = std::uint16_t(sizePixels);
        gfx::TextureHandle targets[2] = {
            gfx::createTexture2D(side, side, false, 1, gfx::TextureFormat::BGRA8, flags),
            gfx::createTexture2D(side, side, false, 1, gfx::TextureFormat::D24S8, flags)};
        // The false argument keeps the textures out of the frame buffer's ownership, so the colour
        // texture outlives it and the depth texture is destroyed by hand below.
        const gfx::FrameBufferHandle frameBuffer = gfx::createFrameBuffer(2, targets, false);
        preview = targets[0];

        float s = 0.0f;
        if (bounds.isFinite())
        {
            const glm::vec3 extent = bounds.getMaximum() - bounds.getMinimum();
            s = std::max(extent.x, extent.y);
        }
        // The negated comparison also catches NaN. The value is a divisor in the projection, so an
        // empty or flat model falls back to 1.
        if (!(s > 0.0f))
            s = 1.0f;
        // x from s/2 (left) to -s/2 (right); y over [0, s] (trees) or [-s/2, s/2]
        // (top view); depth 0.5 - 0.005 z.
        glm::mat4 projection(0.0f);
        projection[0][0] = -2.0f / s;
        projection[1][1] = 2.0f / s;
        // For trees with s = 10, y = 0 lands on -1 and y = 10 on 1, which puts the model's foot on
        // the lower edge of the picture.
        projection[3][1] = topView ? 0.0f : -1.0f;
        projection[2][2] = -0.005f;
        projection[3][2] = 0.5f;
        projection[3][3] = 1.0f;
        const glm::mat4 identity(1.0f);

        const gfx::ViewId view = TerrainTreeData::previewView;
        gfx::setViewClear(view, GFX_CLEAR_COLOR | GFX_CLEAR_DEPTH | GFX_CLEAR_STENCIL, 0x00000000, 1.0f, 0);
        gfx::setViewRect(view, 0, 0, side, side);
        gfx::setViewFrameBuffer(view, frameBuffer);
        gfx::setViewTransform(view, &identity[0][0], &projection[0][0]);

        const gfx::UniformHandle albedo = TerrainUniforms::get().albedoMap;
        const gfx::UniformHandle color = Renderer::getUniform("u_color");
        const gfx::TextureHandle none = Renderer::nullTexture ? Renderer::nullTexture->handle : gfx::TextureHandle{};
        // Looks down the model's vertical axis: x to y, y to z, z to x.
        const glm::mat4 topRotation = glm::mat4_cast(glm::quat(0.5f, 0.5f, 0.5f, 0.5f));
        for (const TerrainModelMesh& entry : entries)
        {
            if (!entry.mesh)
                continue;
            const glm::mat4 model = topView ? topRotation * entry.transform : entry.transform;
            for (std::size_t s2 = 0; s2 < entry.mesh->subMeshes.size(); ++s2)
            {
                SubMesh* sub = entry.mesh->subMeshes[s2];
                if (!sub || !gfx::isValid(sub->vertexBuffer) || !gfx::isValid(sub->indexBuffer))
                    continue;
                gfx::setTransform(&model[0][0]);
                gfx::setVertexBuffer(0, sub->vertexBuffer);
                gfx::setIndexBuffer(sub->indexBuffer);
                gfx::setState(GFX_STATE_WRITE_RGB | GFX_STATE_WRITE_A | GFX_STATE_WRITE_Z | GFX_STATE_DEPTH_TEST_LEQUAL);
                gfx::TextureHandle texture = none;
                glm::vec4 tint(1.0f);
                // The material list may be shorter than the list of submeshes. A submesh without a
                // loaded material is drawn with the null texture and a white tint.
                Material* m = s2 < entry.materials.size() ? entry.materials[s2] : nullptr;
                if (m && m->loaded)
                {
                    // The first sampler that holds a texture and the first colour are used; later
                    // uniforms of the same type are ignored.
                    bool textured = false, coloured = false;
                    for (const Uniform& u : m->uniforms)
                    {
                        if (!textured && u.type == Uniform::Sampler2D && u.sampler2DValue.texture)
                        {
                            texture = u.sampler2DValue.texture->handle;
                            textured = true;
                        }
                        if (!coloured && u.type == Uniform::Color)
                        {
                            tint = gammaToLinear(glm::vec4(u.colorValue.r, u.colorValue.g, u.colorValue.b, u.colorValue.a));
                            coloured = true;
                        }
                    }
                }
                gfx::setTexture(0, albedo, texture);
                if (!topView && gfx::isValid(color))
                    gfx::setUniform(color, &tint[0]);
                gfx::submit(view, program);
            }
        }
        // The draws are sent off while their targets still exist. The targets are then destroyed
        // and a second frame is ended after that.
        Renderer::endFrame();
        gfx::destroy(frameBuffer);
        gfx::destroy(targets[1]);
        Renderer::endFrame();
    }

    // ---- Layer

    TerrainTreeData::TerrainTreeData(Terrain* owner) : terrain(owner) {}

    // Deleting a tree reaches through the layer to the terrain's spacing grid, so the terrain has
    // to be alive when its layer is destroyed.
    TerrainTreeData::~TerrainTreeData()
    {
        clearTrees();
        if (gfx::isValid(previewTexture))
            gfx::destroy(previewTexture);
        previewTexture = {};
        modelMeshes.clear();
    }

    void TerrainTreeData::clearTrees()
    {
        for (TreeMesh* tree : trees)
            delete tree;
        trees.clear();
    }

    void TerrainTreeData::setMeshPath(const std::string& path)
    {
        meshPath = path;
        modelMeshes = loadTerrainModelMeshes(path);
        // The order matters: a tree computes its world box from the layer's bounds, and the
        // preview is framed by them.
        updateBounds();
        for (TreeMesh* tree : trees)
            tree->updateTransform();
        renderPreview();
    }

    // Gives all trees of the layer a new random scale, so earlier scales are not kept. The
    // transform update carries the new scale into the cached matrix and box.
    void TerrainTreeData::rescale()
    {
        for (TreeMesh* tree : trees)
        {
            tree->scale = Random::range(minScale, maxScale);
            tree->updateTransform();
        }
    }

    void TerrainTreeData::setMinScale(float value)
    {
        minScale = value;
        rescale();
    }

    void TerrainTreeData::setMaxScale(float value)
    {
        maxScale = value;
        rescale();
    }

    void TerrainTreeData::updateBounds() { bounds = terrainModelBounds(modelMeshes); }

    // Plants one tree and returns whether it was placed. The negated density test refuses zero,
    // negative values and NaN before the division below.
    bool TerrainTreeData::addTree(const glm::vec2& point, float density)
    {
        if (!terrain || modelMeshes.empty() || !(density > 0.0f))
            return false;
        const glm::vec2 local = brushToLocal(*terrain, point);
        if (!insidePlacementBounds(*terrain, local.x, local.y))
            return false;
        // A density of 0.5 asks for a gap of 2 units.
        const float spacing = 1.0f / density;
        // The test covers the trees of all layers on this terrain, so different kinds of tree keep
        // apart as well.
        if (terrain->treeSpacing.crowded(*terrain, local.x, local.y, spacing))
            return false;
        const glm::vec3 t = terrain->getWorldPosition();
        const float y = terrain->getInterpolatedHeight(glm::vec3(local.x + t.x, t.y, local.y + t.z));
        // This has to be read before the tree is created, because the TreeMesh constructor raises
        // the generation and makes the grid look outdated.
        const bool gridCurrent = terrain->treeSpacing.current();
        auto* tree = new TreeMesh(this);
        tree->position = glm::vec3(local.x, y, local.y);
        tree->rotation = float(Random::next()) / float(Random::maxValue) * 180.0f;
        tree->scale = Random::range(minScale, maxScale);
        trees.push_back(tree);
        // The constructor leaves a sentinel matrix in place, so the transform is computed once
        // position, rotation and scale are set.
        tree->updateTransform();
        terrain->treeSpacing.added(local.x, local.y, gridCurrent);
        return true;
    }

    // ---- Spacing grid

    namespace
    {
        // Cells whose index would leave 32 bits: the spacing test walks every tree instead.
        constexpr float maxCellIndex = 1.0e9f;

        // Compares each axis separately, which makes the occupied area a square. With a spacing of
        // 2, a tree 1.9 away on both axes still blocks, although it is about 2.7 away in a
        // straight line.
        bool anyTreeWithin(Terrain& terrain, float x, float z, float spacing)
        {
            for (TerrainTreeData* layer : terrain.getTreeLayers())
                for (TerrainTreeData::TreeMesh* tree : layer->trees)
                    if (std::fabs(tree->position.x - x) < spacing && std::fabs(tree->position.z - z) < spacing)
                        return true;
            return false;
        }
    }

    // Packs the cell's x index into the upper 32 bits and its z index into the lower 32. Rounding
    // down keeps the cells evenly sized across zero: with a cell of 2, the point (5, -3) falls
    // into cell (2, -2), where truncation would give (2, -1).
    std::int64_t TreeSpacingGrid::key(float x, float z) const
    {
        const auto ix = std::int64_t(std::floor(x / cell));
        const auto iz = std::int64_t(std::floor(z / cell));
        return (ix << 32) ^ (iz & 0xffffffff);
    }

    // Sorts the trees of all layers into cells as wide as the spacing, then notes the generation
    // this content belongs to.
    void TreeSpacingGrid::rebuild(Terrain& terrain, float spacing)
    {
        cells.clear();
        cell = spacing;
        for (TerrainTreeData* layer : terrain.getTreeLayers())
            for (TerrainTreeData::TreeMesh* tree : layer->trees)
                cells[key(tree->position.x, tree->position.z)].emplace_back(tree->position.x, tree->position.z);
        builtGeneration = generation;
    }

    // Tells whether a tree lies within the spacing on both axes, looking just at nearby cells. The
    // grid is built on demand, and a different spacing also forces a rebuild because the cell size
    // follows it.
    bool TreeSpacingGrid::crowded(Terrain& terrain, float x, float z, float spacing)
    {
        // Takes the farthest coordinate in play to estimate the largest cell index. A spacing that
        // is zero, not finite or tiny against this extent goes to the plain walk over the trees.
        const float extent = std::max({std::fabs(x), std::fabs(z), float(terrain.getWorldSize())}) + spacing;
        if (!(spacing > 0.0f) || !std::isfinite(spacing) || !std::isfinite(x) || !std::isfinite(z) ||
            extent / spacing > maxCellIndex)
            return anyTreeWithin(terrain, x, z, spacing);
        if (!current() || cell != spacing)
            rebuild(terrain, spacing);
        // One cell more on each side than the spacing reaches: rounding cannot hide a neighbour.
        const auto x0 = std::int64_t(std::floor((x - spacing) / cell)) - 1;
        const auto x1 = std::int64_t(std::floor((x + spacing) / cell)) + 1;
        const auto z0 = std::int64_t(std::floor((z - spacing) / cell)) - 1;
        const auto z1 = std::int64_t(std::floor((z + spacing) / cell)) + 1;
        // With x = 5 and a spacing of 2, x0 is 0 and x1 is 4, so five columns are visited.
        for (std::int64_t ix = x0; ix <= x1; ++ix)
            for (std::int64_t iz = z0; iz <= z1; ++iz)
            {
                // This packing has to stay identical to key(), or the lookup misses cells that
                // rebuild() and added() have filled.
                const auto it = cells.find((ix << 32) ^ (iz & 0xffffffff));
                if (it == cells.end())
                    continue;
                // Cells just narrow the candidates; the exact test is the same one anyTreeWithin()
                // uses, so both paths agree.
                for (const glm::vec2& p : it->second)
                    if (std::fabs(p.x - x) < spacing && std::fabs(p.y - z) < spacing)
                        return true;
            }
        return false;
    }

    // Enters a new tree without a full rebuild. If the grid was already outdated before the tree
    // was created, it is left that way, since other changes are missing too and the next crowded()
    // call rebuilds it.
    void TreeSpacingGrid::added(float x, float z, bool wasCurrent)
    {
        if (!wasCurrent || !(cell > 0.0f))
            return;
        cells[key(x, z)].emplace_back(x, z);
        // Absorbs the generation step made by the new tree's constructor. Without it, each planted
        // tree would cost a rebuild at the next test.
        builtGeneration = generation;
    }

    // Without the capture program the existing preview stays as it is. Otherwise the old texture
    // is released first, and a layer without a model ends up with no preview.
    void TerrainTreeData::renderPreview()
    {
        if (!gfx::isValid(Renderer::programs.treeCapture))
            return;
        if (gfx::isValid(previewTexture))
            gfx::destroy(previewTexture);
        previewTexture = {};
        if (modelMeshes.empty())
            return;
        renderTerrainModelPreview(modelMeshes, bounds, previewSize, false, Renderer::programs.treeCapture,
                                  previewTexture);
    }

    // ---- One tree

    TerrainTreeData::TreeMesh::TreeMesh(TerrainTreeData* owner)
        : layer(owner), worldMatrix(terrainSentinelMatrix())
    {
        // A new tree makes the spacing grid outdated; addTree() repairs that through added(),
        // while trees created elsewhere lead to a rebuild.
        if (layer && layer->terrain)
            ++layer->terrain->treeSpacing.generation;
    }

    TerrainTreeData::TreeMesh::~TreeMesh()
    {
        if (layer && layer->terrain)
            ++layer->terrain->treeSpacing.generation;
    }

    // The world box is the one cached by the last updateTransform(), and the local box is shared
    // by the whole layer.
    AxisAlignedBox TerrainTreeData::TreeMesh::getBounds(bool world)
    {
        if (!world)
            return layer ? layer->bounds : AxisAlignedBox();
        return worldBounds;
    }

    bool TerrainTreeData::TreeMesh::checkLayerMask(const std::bitset<32>& mask)
    {
        return layer && layer->terrain && layer->terrain->checkLayerMask(mask);
    }

    bool TerrainTreeData::TreeMesh::getCastShadows()
    {
        return layer && layer->terrain && layer->terrain->treesCastShadows;
    }

    // Recomputes the cached matrix and world box. It has to run after a change to the tree's
    // position, rotation or scale, to the layer's bounds or to the terrain's matrix, since drawing
    // and culling data are not derived again elsewhere.
    void TerrainTreeData::TreeMesh::updateTransform()
    {
        const glm::mat4 terrainMatrix = layer && layer->terrain ? layer->terrain->getWorldMatrix() : glm::mat4(1.0f);
        worldMatrix = terrainMatrix * terrainPlacement(position, rotation, scale);
        worldBounds = transformed(layer ? layer->bounds : AxisAlignedBox(), worldMatrix);
    }

    // Builds two triangles for a square as high as the model, standing on y = 0. A box 10 high
    // gives x from -5 to 5 and y from 0 to 10, and a box that is not finite gives a quad of size
    // zero.
    std::vector<glm::vec4> TerrainTreeData::TreeMesh::impostorQuad(const AxisAlignedBox& box, bool topLeftOrigin,
                                                                   std::vector<glm::vec2>& uvs)
    {
        const float h = box.isFinite() ? box.getMaximum().y - box.getMinimum().y : 0.0f;
        const float w = h / 2.0f;
        const std::vector<glm::vec4> corners = {{-w, 0, 0, 1}, {-w, h, 0, 1}, {w, h, 0, 1},
                                                {w, h, 0, 1},  {w, 0, 0, 1},  {-w, 0, 0, 1}};
        uvs = {{0, 0}, {0, 1}, {1, 1}, {1, 1}, {1, 0}, {0, 0}};
        // The texture's v axis is flipped when its first row is the top one; otherwise the tree
        // would appear upside down.
        if (topLeftOrigin)
            for (glm::vec2& uv : uvs)
                uv.y = 1.0f - uv.y;
        return corners;
    }

    void TerrainTreeData::TreeMesh::onRender(RenderCamera* camera, int view, std::uint64_t state,
                                             gfx::ProgramHandle program, RenderPath renderPath,
                                             std::function<void()> callback)
    {
        if (!layer || !layer->terrain || !layer->terrain->drawTrees || !layer->terrain->isVisible())
            return;
        Terrain& terrain = *layer->terrain;
        const TerrainDrawCall call = TerrainDrawCall::of(camera, view, state, program, renderPath, callback);

        glm::vec3 eye(0.0f);
        // Without a camera position there is no distance to judge by, so the full model is drawn.
        if (!terrainCameraPosition(camera, eye))
        {
            drawModel(call);
            return;
        }
        // The fourth column of the matrix is the tree's world position. With an impostor start of
        // 50 and a draw distance of 200, a tree at 30 is a model, at 120 a quad, and at 250 it is
        // skipped.
        const float d = glm::distance(glm::vec3(worldMatrix[3]), eye);
        if (d > terrain.treeDrawDistance)
            return;
        if (d <= terrain.treeImpostorStartDistance)
        {
            drawModel(call);
            return;
        }
        // Quads are drawn in the forward path without an overriding program, and just when the
        // transient buffer has room for six vertices. In other cases a tree beyond the start
        // distance is left out.
        if (!call.overriding() && renderPath == RenderPath::Forward &&
            gfx::getAvailTransientVertexBuffer(6, Renderer::layouts.positionTexCoord) >= 6)
            drawImpostor(call, camera);
    }

    void TerrainTreeData::TreeMesh::drawModel(const TerrainDrawCall& call)
    {
        for (const TerrainModelMesh& entry : layer->modelMeshes)
        {
            if (!entry.mesh)
                continue;
            const glm::mat4 model = worldMatrix * entry.transform;
            const glm::mat4 inverseModel = glm::inverse(model);
            // The inverse transpose keeps normals perpendicular to their surfaces when the
            // transform scales the axes unequally.
            const glm::mat3 normalMatrix = glm::transpose(glm::inverse(glm::mat3(model)));
            for (std::size_t s = 0; s < entry.mesh->subMeshes.size(); ++s)
            {
                SubMesh* sub = entry.mesh->subMeshes[s];
                if (!sub || !gfx::isValid(sub->vertexBuffer) || !gfx::isValid(sub->indexBuffer))
                    continue;
                Material* m = s < entry.materials.size() ? entry.materials[s] : nullptr;
                // The function captures locals by reference, so it must be run before
                // submitTerrainDraw() returns and not be stored.
                submitTerrainDraw(call, m, model, normalMatrix, [&](Shader::PassProgram*) {
                    gfx::setVertexBuffer(0, sub->vertexBuffer);
                    gfx::setIndexBuffer(sub->indexBuffer);
                    const gfx::UniformHandle inv = Renderer::getUniform("u_invModel");
                    if (gfx::isValid(inv))
                        gfx::setUniform(inv, &inverseModel[0][0]);
                });
            }
        }
    }

    // Draws the preview texture on a quad turned to the camera. It uses the tree's position and
    // scale but not its own rotation, which a camera-facing quad would not show.
    void TerrainTreeData::TreeMesh::drawImpostor(const TerrainDrawCall& call, RenderCamera* camera)
    {
        Transform* cameraTransform = nullptr;
        glm::vec3 eye(0.0f);
        if (!terrainCameraPosition(camera, eye, &cameraTransform))
            return;
        const gfx::Caps* caps = gfx::getCaps();
        std::vector<glm::vec2> uvs;
        const std::vector<glm::vec4> corners = impostorQuad(layer->bounds, !caps || !caps->originBottomLeft, uvs);

        gfx::TransientVertexBuffer tvb;
        gfx::allocTransientVertexBuffer(&tvb, 6, Renderer::layouts.positionTexCoord);
        if (!tvb.data)
            return;
        auto* out = reinterpret_cast<float*>(tvb.data);
        // Five floats per vertex, three for position and two for texture coordinates; vertex 2
        // starts at float 10. This order has to match the positionTexCoord layout.
        for (int i = 0; i < 6; ++i)
        {
            out[i * 5 + 0] = corners[std::size_t(i)].x;
            out[i * 5 + 1] = corners[std::size_t(i)].y;
            out[i * 5 + 2] = corners[std::size_t(i)].z;
            out[i * 5 + 3] = uvs[std::size_t(i)].x;
            out[i * 5 + 4] = uvs[std::size_t(i)].y;
        }

        Terrain& terrain = *layer->terrain;
        const glm::quat cameraRotation = cameraTransform->getRotation();
        // The axes come from the camera's rotation and not from the direction to the tree, so the
        // quads of one view are parallel. An unrotated camera gives the identity.
        const glm::vec3 f = glm::normalize(cameraRotation * glm::vec3(0.0f, 0.0f, 1.0f));
        const glm::vec3 up = glm::normalize(cameraRotation * glm::vec3(0.0f, 1.0f, 0.0f));
        const glm::vec3 first = glm::normalize(glm::cross(up, f));
        const glm::vec3 second = glm::cross(f, first);
        const glm::mat4 facing(glm::vec4(first, 0.0f), glm::vec4(second, 0.0f), glm::vec4(f, 0.0f),
                               glm::vec4(0.0f, 0.0f, 0.0f, 1.0f));
        const glm::quat terrainRotation =
            terrain.getTransform() ? terrain.getTransform()->getRotation() : glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
        // The terrain's world matrix is applied on the left below, so its rotation is cancelled
        // here; otherwise a rotated terrain would turn the quads away from the camera.
        const glm::mat4 r = glm::mat4_cast(glm::inverse(terrainRotation)) * facing;
        const glm::mat4 model = terrain.getWorldMatrix() * glm::translate(glm::mat4(1.0f), position) *
                                glm::scale(glm::mat4(1.0f), glm::vec3(scale)) * r;

        gfx::setVertexBuffer(0, &tvb);
        gfx::setTransform(&model[0][0]);
        gfx::setState(call.state & ~GFX_STATE_WRITE_A);
        if (gfx::isValid(layer->previewTexture))
            gfx::setTexture(0, TerrainUniforms::get().albedoMap, layer->previewTexture);
        setRendererVec4("u_normal", glm::vec4(glm::vec3(model[2]), 1.0f));
        if (call.callback && *call.callback)
            (*call.callback)();
        Environment::bindEnvironment(false);
        gfx::ProgramHandle program = Renderer::programs.treeBillboard;
        // The first directional light whose uniforms can be set selects the lit program and ends
        // the search. With none, the unlit program stays.
        for (Light* light : Renderer::lights)
        {
            if (light && light->getType() == LightType::Directional && light->setUniforms())
            {
                program = Renderer::programs.treeBillboardLight;
                break;
            }
        }
        // Discarding all bindings keeps this quad's buffer, texture and state from carrying over
        // into the next draw.
        gfx::submit(gfx::ViewId(call.view), program, 0, GFX_DISCARD_ALL);
    }
}
