/*
 * Applies one dab of the terrain brush: it changes heights, paints texture weights, or adds and
 * removes trees, detail meshes and grass. applyTerrainDab chooses the tool and walks whole-unit
 * offsets in a square around the hit point, with an effect that falls off linearly from the
 * centre; paintTerrainSplat makes a similar walk for textures, followed by an upload. Heights are
 * addressed in world coordinates, while texture weights and vegetation use brush space, where
 * terrainBrushCenter mirrors x. The result reports vegetation changes and a picked flatten height,
 * but not changes to heights or textures.
 */
#include "Inspectors/TerrainBrush.h"

#include <algorithm>
#include <cmath>

#include "Assets/Texture.h"
#include "Core/Random.h"
#include "Inspectors/TerrainEditor.h"
#include "Terrain/Terrain.h"

namespace GX
{
    namespace
    {
        // The modes are kept as int constants because a dab carries its tool as a number, and the
        // switch needs constant case labels.
        constexpr int Raise = int(TerrainEditor::EditMode::Raise);
        constexpr int Lower = int(TerrainEditor::EditMode::Lower);
        constexpr int Smooth = int(TerrainEditor::EditMode::Smooth);
        constexpr int Flatten = int(TerrainEditor::EditMode::Flatten);
        constexpr int PaintTextures = int(TerrainEditor::EditMode::PaintTextures);
        constexpr int PaintTrees = int(TerrainEditor::EditMode::PaintTrees);
        constexpr int PaintDetailMeshes = int(TerrainEditor::EditMode::PaintDetailMeshes);
        constexpr int PaintGrass = int(TerrainEditor::EditMode::PaintGrass);

        float clampHeight(float v) { return std::clamp(v, terrainMinHeight, terrainMaxHeight); }

        template <class T>
        T* layerAt(std::vector<T*>& list, int index)
        {
            // An index outside the list, negative ones included, gives null, which applyTerrainDab
            // takes as no layer chosen.
            return index >= 0 && std::size_t(index) < list.size() ? list[std::size_t(index)] : nullptr;
        }

        // The square the samples cover, strictly inside on both axes.
        struct Square
        {
            float minX, maxX, minZ, maxZ;
            bool inside(float x, float z) const { return minX < x && x < maxX && minZ < z && z < maxZ; }
        };

        Square squareOf(const Terrain& terrain)
        {
            // The terrain's world position is its centre, not a corner: at x = 100 with a world
            // size of 200 the square runs from 0 to 200.
            const glm::vec3 t = terrain.getWorldPosition();
            const float half = float(terrain.getWorldSize()) / 2.0f;
            return {t.x - half, t.x + half, t.z - half, t.z + half};
        }

        // A random point of the brush's square in brush space (x drawn first).
        glm::vec2 vegetationPoint(const glm::vec3& b, float s)
        {
            // The two draws are separate statements because the order of calls inside one argument
            // list is not fixed, and swapping them would give another point for the same random
            // sequence.
            const float r1 = float(Random::next()) / float(Random::maxValue);
            const float r2 = float(Random::next()) / float(Random::maxValue);
            // Maps 0 to 1 onto the brush's width: with b.x = 50, s = 10 and r1 = 0.25 this gives
            // 40 + 20 * 0.25 = 45.
            const float x = (b.x - s) + ((s + b.x) - (b.x - s)) * r1;
            const float z = (b.z - s) + ((s + b.z) - (b.z - s)) * r2;
            return glm::vec2(x, z);
        }

        // Erases the first tree of every layer near the brush point; true when one went.
        bool eraseTrees(Terrain& terrain, const glm::vec2& p, float tolerance)
        {
            // Turns brush space back into tree positions, which count from the terrain's centre
            // with x not mirrored. For a size of 100 the brush point (30, 70) becomes x = 20, z =
            // 20.
            const float half = float(terrain.getSize()) / 2.0f;
            const float x = half - p.x, z = p.y - half;
            bool changed = false;
            for (TerrainTreeData* layer : terrain.getTreeLayers())
            {
                auto& trees = layer->trees;
                for (auto it = trees.begin(); it != trees.end(); ++it)
                {
                    // Near means within the tolerance on each axis separately, so the area is a
                    // square and not a circle.
                    if (std::fabs((*it)->position.x - x) < tolerance && std::fabs((*it)->position.z - z) < tolerance)
                    {
                        delete *it;
                        trees.erase(it);
                        changed = true;
                        // Needed because erase invalidates the iterator; it also limits each call
                        // to one tree per layer.
                        break;
                    }
                }
            }
            return changed;
        }

        // The byte of texture layer `layer` at pixel index `pixel`, or null when its splat map is missing.
        std::uint8_t* weightAt(const std::vector<Texture*>& splats, int layer, std::size_t pixel)
        {
            // Each splat map holds four layers, one per byte of a pixel: layer 6 is byte 2 of map
            // 1, and at pixel 10 that is byte 10 * 4 + 2 = 42.
            const std::size_t map = std::size_t(layer / 4);
            if (map >= splats.size() || !splats[map] || !splats[map]->pixels)
                return nullptr;
            const std::size_t index = pixel * 4 + std::size_t(layer % 4);
            if (index >= std::size_t(std::max(splats[map]->size, 0)))
                return nullptr;
            return splats[map]->pixels + index;
        }

        // The fraction is cut off first, then the value is limited, so it cannot wrap when
        // narrowed to a byte: 254.9 gives 254, 300 gives 255 and -3 gives 0.
        std::uint8_t clampByte(float v) { return std::uint8_t(std::clamp(int(v), 0, 255)); }
    }

    glm::vec3 terrainBrushCenter(const Terrain& terrain, const glm::vec3& h)
    {
        // Moves the origin from the terrain's centre to a corner and mirrors x. With a size of 100
        // and the terrain at the origin, a hit at x = 20, z = 30 becomes x = 30, z = 80.
        const float n = float(terrain.getSize());
        const glm::vec3 t = terrain.getWorldPosition();
        return glm::vec3(n - (h.x - t.x + n / 2.0f), h.y - t.y + n / 2.0f, h.z - t.z + n / 2.0f);
    }

    void uploadTerrainSplats(Terrain& terrain)
    {
        for (Texture* splat : terrain.getSplatTextures())
            if (splat && !splat->immutable)
                splat->updateTexture();
    }

    void paintTerrainSplat(Terrain& terrain, const TerrainDab& dab)
    {
        const int layer = dab.texture;
        const int layers = int(terrain.getTextureLayers().size());
        if (layer < 0 || layer >= layers)
            return;
        const std::vector<Texture*>& splats = terrain.getSplatTextures();
        const std::size_t map = std::size_t(layer / 4);
        if (map >= splats.size() || !splats[map])
            return;
        // The width serves for both axes and for all the maps, so the pixel computed below assumes
        // square splat maps of equal size.
        const int q = splats[map]->width;
        const float s = dab.size;
        const float h = dab.strength / 100.0f;
        const float d = float(terrain.getWorldSize()) / float(terrain.getSize());
        const glm::vec3 b = terrainBrushCenter(terrain, dab.hitPoint);
        const Square square = squareOf(terrain);
        // Keeps the middle of the terrain at the middle of the map after the division by d. With q
        // = 512 and d = 2 the shift is 128, and brush x 256 lands on 256 / 2 + 128 = 256; with d =
        // 1 the shift is 0.
        const float shift = (float(q) - float(q) / d) * 0.5f;
        for (int o = int(-s); float(o) < s; ++o)
        {
            for (int f = int(-s); float(f) < s; ++f)
            {
                // This position is used for the bounds test alone; the pixel is found from the
                // brush centre below.
                const float px0 = float(f) + dab.hitPoint.x - 1.0f, pz0 = float(o) + dab.hitPoint.z + 1.0f;
                if (!square.inside(px0, pz0))
                    continue;
                const float r = std::sqrt(float(f * f + o * o));
                // Zero from distance s outwards, which cuts the square down to a disc. It is not
                // scaled to 1: with s = 10, d = 2 and r = 4 it is 3, and at the centre it is s /
                // d, so a larger brush also works harder.
                const float m = std::max(0.0f, (s - r) / d);
                const float a = m * h;
                const int bx = int(float(f) + b.x);
                const int bz = int(float(o) + b.z);
                const int px = int(float(bx) / d + shift);
                const int pz = int(float(bz) / d + shift);
                if (px < 0 || pz < 0 || px >= q || pz >= q)
                    continue;
                const std::size_t pixel = std::size_t(pz) * std::size_t(q) + std::size_t(px);
                // Layers with higher numbers lose what the painted one gains, and lower ones stay
                // as they are. With a = 0.5 the change is 127.5: a higher layer at 200 drops to 72
                // and the painted one rises from 100 to 227.
                for (int i = layer + 1; i < layers; ++i)
                    if (std::uint8_t* w = weightAt(splats, i, pixel))
                        *w = clampByte(float(*w) - a * 255.0f);
                if (std::uint8_t* w = weightAt(splats, layer, pixel))
                    *w = clampByte(a * 255.0f + float(*w));
            }
        }
    }

    TerrainDabResult applyTerrainDab(Terrain& terrain, const TerrainDab& dab)
    {
        TerrainDabResult result;
        if (terrain.getSize() < 1 || !terrain.getHeights())
            return result;
        // The upload follows once the whole dab is painted, not after each pixel.
        if (dab.tool == PaintTextures)
        {
            paintTerrainSplat(terrain, dab);
            uploadTerrainSplats(terrain);
            return result;
        }
        const glm::vec3 hit = dab.hitPoint;
        // With shift held, Flatten reads the height under the cursor for the caller to use as its
        // target and leaves the terrain unchanged.
        if (dab.tool == Flatten && dab.shift)
        {
            result.flattenPicked = true;
            result.flattenHeight = terrain.getInterpolatedHeight(glm::vec3(hit.x, 0.0f, hit.z));
            return result;
        }
        TerrainTreeData* tree = dab.tool == PaintTrees ? layerAt(terrain.getTreeLayers(), dab.tree) : nullptr;
        TerrainDetailMeshData* mesh =
            dab.tool == PaintDetailMeshes ? layerAt(terrain.getDetailMeshLayers(), dab.detailMesh) : nullptr;
        TerrainGrassData* grass = dab.tool == PaintGrass ? layerAt(terrain.getGrassLayers(), dab.grass) : nullptr;
        // This range test relies on the three vegetation modes lying next to each other in
        // EditMode.
        const bool vegetation = dab.tool >= PaintTrees && dab.tool <= PaintGrass;
        // A vegetation tool needs a chosen layer whose kind is being drawn, even for erasing.
        // Passing this check also guarantees that tree is not null in the PaintTrees case.
        if (vegetation && !((tree && terrain.drawTrees) || (mesh && terrain.drawDetailMeshes) ||
                            (grass && terrain.drawGrass)))
            return result;
        // Shift turns Raise into Lower but leaves Lower as it is; for vegetation it means erasing
        // instead.
        const int tool = dab.tool == Raise && dab.shift ? Lower : dab.tool;

        const float s = dab.size;
        const float h = dab.strength / 100.0f;
        const float d = float(terrain.getWorldSize()) / float(terrain.getSize());
        // Half the width of the smoothing window. A brush size of 8 gives 2, so each point
        // averages offsets -2 to 1 on both axes, up to 16 samples.
        const float q = s * 0.25f;
        const bool erase = dab.removeVegetation || dab.shift;
        const glm::vec3 b = vegetation ? terrainBrushCenter(terrain, hit) : glm::vec3(0.0f);
        const Square square = squareOf(terrain);
        std::vector<glm::vec2> points;
        // The bound is cut towards zero and the upper end is left out: size 3 gives -3 to 2, size
        // 2.5 gives -2 to 2.
        for (int o = int(-s); float(o) < s; ++o)
        {
            for (int f = int(-s); float(f) < s; ++f)
            {
                const glm::vec3 p(float(f) + hit.x - 1.0f, 0.0f, float(o) + hit.z + 1.0f);
                if (!square.inside(p.x, p.z))
                    continue;
                const float r = std::sqrt(float(f * f + o * o));
                const float m = std::max(0.0f, (s - r) / d);
                switch (tool)
                {
                    // Strength 20 and a falloff of 5 raise the point by 0.2 * 5 = 1, within the
                    // height limits.
                    case Raise: terrain.setHeight(p, clampHeight(terrain.getHeight(p) + h * m)); break;
                    case Lower: terrain.setHeight(p, clampHeight(terrain.getHeight(p) - h * m)); break;
                    case Flatten:
                    {
                        const float y = terrain.getHeight(p);
                        // Covers the fraction h * m of the way to the target: from 10 towards 20
                        // with a fraction of 0.3 the result is 13.
                        terrain.setHeight(p, clampHeight((dab.flattenHeight - y) * h * m + y));
                        break;
                    }
                    case Smooth:
                    {
                        // Smoothing works in place, so the average can include neighbours that
                        // this same dab has already changed.
                        const float y = terrain.getHeight(p);
                        float sum = 0.0f;
                        int count = 0;
                        for (int j = int(float(o) - q); float(j) < float(o) + q; ++j)
                            for (int i = int(float(f) - q); float(i) < float(f) + q; ++i)
                            {
                                const glm::vec3 at(float(int(hit.x + float(i) - 1.0f)), 0.0f,
                                                   float(int(float(j) + hit.z + 1.0f)));
                                if (!square.inside(at.x, at.z))
                                    continue;
                                sum += terrain.getHeight(at);
                                ++count;
                            }
                        // The count is zero when no neighbour lies inside the square, and dividing
                        // by it must be avoided.
                        if (sum != 0.0f && count != 0)
                        {
                            // w is the share of the average: with height 10, average 20 and w =
                            // 0.25 the new height is 12.5.
                            const double w = double(m) * double(h);
                            const double blended = double(sum / float(count)) * w + (1.0 - w) * double(y);
                            terrain.setHeight(p, clampHeight(float(blended)));
                        }
                        break;
                    }
                    case PaintTrees:
                    {
                        // Offsets beyond the brush's radius stop here before any random number is
                        // drawn.
                        if (!(m * h > 0.0f))
                            break;
                        const glm::vec2 point = vegetationPoint(b, s);
                        // The call stands left of the || so that it still runs when an earlier
                        // point has already set the flag. Erasing goes through all the tree
                        // layers, while adding uses the chosen one.
                        if (erase)
                            result.treesChanged = eraseTrees(terrain, point, 5.0f * h) || result.treesChanged;
                        else if (tree->addTree(point, 5.0f * h))
                            result.treesChanged = true;
                        break;
                    }
                    case PaintDetailMeshes:
                    case PaintGrass:
                        // The offset decides only whether a point is drawn, not where: each one
                        // falls anywhere in the brush's square. The points are gathered and handed
                        // over in one call after the loops.
                        if (m * h > 0.0f)
                            points.push_back(vegetationPoint(b, s));
                        break;
                    default: break;
                }
            }
        }

        // Height tools and trees leave this list empty and finish here.
        if (points.empty())
            return result;
        if (grass)
        {
            // Adding goes to the chosen layer, erasing to all the grass layers. The distance
            // passed on grows with strength: 30 * 0.5 = 15 at strength 50.
            if (!erase)
                result.grassChanged = grass->addGrass(points, 30.0f * h);
            else
                for (TerrainGrassData* layer : terrain.getGrassLayers())
                    result.grassChanged = layer->removeGrass(points, 30.0f * h) || result.grassChanged;
        }
        if (mesh)
        {
            if (!erase)
                result.detailMeshesChanged = mesh->addMeshes(points, 30.0f * h);
            else
                for (TerrainDetailMeshData* layer : terrain.getDetailMeshLayers())
                    result.detailMeshesChanged = layer->removeMeshes(points, 30.0f * h) || result.detailMeshesChanged;
        }
        return result;
    }
}
