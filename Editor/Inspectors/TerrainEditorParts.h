#pragma once

// What the terrain inspector's sources share: the three owned layer kinds (their list, record and how
// a layer is made and removed), the images its buttons show and the asset drops they accept.

#include <functional>
#include <string>
#include <vector>

#include <gfx/gfx.h>
#include <imgui.h>

#include "Inspectors/TerrainEditor.h"
#include "Terrain/Terrain.h"

namespace GX
{
    class Material;
    class Texture;

    namespace TerrainParts
    {
        // Tree and detail-mesh layers: owned by the terrain, made with it as owner, destroyed when removed.
        template <class L, class R, TerrainEditor::EditMode M, std::vector<L*>& (Terrain::*List)(),
                  R (Terrain::*ToRecord)(L*), L* (Terrain::*FromRecord)(const R&)>
        struct ModelLayers
        {
            using Layer = L;
            using Record = R;
            static constexpr TerrainEditor::EditMode mode = M;
            static std::vector<Layer*>& of(Terrain& t) { return (t.*List)(); }
            static Layer* make(Terrain& t) { return new Layer(&t); }
            static Record toRecord(Terrain& t, Layer* l) { return (t.*ToRecord)(l); }
            static Layer* fromRecord(Terrain& t, const Record& r) { return (t.*FromRecord)(r); }
            // Destroys layer i and takes it out of the list.
            static void remove(Terrain& t, int i)
            {
                delete of(t)[std::size_t(i)];
                of(t).erase(of(t).begin() + i);
            }
        };
        using TreeLayers = ModelLayers<TerrainTreeData, STerrainTreeData, TerrainEditor::EditMode::PaintTrees,
                                       &Terrain::getTreeLayers, &Terrain::treeDataToRecord, &Terrain::treeDataFromRecord>;
        using DetailMeshLayers =
            ModelLayers<TerrainDetailMeshData, STerrainDetailMeshData, TerrainEditor::EditMode::PaintDetailMeshes,
                        &Terrain::getDetailMeshLayers, &Terrain::detailMeshDataToRecord,
                        &Terrain::detailMeshDataFromRecord>;

        struct GrassLayers
        {
            using Layer = TerrainGrassData;
            using Record = STerrainGrassData;
            static constexpr TerrainEditor::EditMode mode = TerrainEditor::EditMode::PaintGrass;
            static std::vector<Layer*>& of(Terrain& t) { return t.getGrassLayers(); }
            // A new layer as the terrain makes it, not yet in its list.
            static Layer* make(Terrain& t)
            {
                Layer* layer = t.addGrass();
                of(t).pop_back();
                return layer;
            }
            static Record toRecord(Terrain& t, Layer* l) { return t.grassDataToRecord(l); }
            static Layer* fromRecord(Terrain& t, const Record& r) { return t.grassDataFromRecord(r); }
            // Through the terrain, which also releases the layer's batches.
            static void remove(Terrain& t, int i) { t.removeGrass(i); }
        };

        // The button image of a texture; the renderer's null texture for none.
        ImTextureID image(Texture* texture);
        // The button image of a preview; the null texture for an invalid handle.
        ImTextureID image(gfx::TextureHandle handle);
        // Texture coordinates that show a tree or detail-mesh layer's rendered preview upright.
        void previewUvs(ImVec2& uv0, ImVec2& uv1);
        // The texture of the material's first 2D-sampler uniform that holds one, or null.
        Texture* samplerTexture(Material* material);
        // The path (relative to the assets folder) of an asset-browser node dropped on the last item whose
        // lower-case extension `accepts`; empty for no drop or another payload.
        std::string droppedAssetPath(const std::function<bool(const std::string& extension)>& accepts);
        // Shows the asset in the asset browser.
        void focusOnFile(const std::string& path);
    }
}
