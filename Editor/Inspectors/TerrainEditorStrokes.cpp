// The brush strokes of the terrain inspector: a press, drag and release over the scene view applies
// the active tool and records one undo step with snapshots of every edited terrain.

#include <algorithm>
#include <cstring>

#include "Assets/Texture.h"
#include "Components/Transform.h"
#include "Core/Debug.h"
#include "Core/Engine.h"
#include "Core/GameObject.h"
#include "Core/InputManager.h"
#include "Inspectors/ComponentEdit.h"
#include "Inspectors/TerrainBrush.h"
#include "Inspectors/TerrainEditor.h"
#include "Inspectors/TerrainEditorParts.h"
#include "Renderer/Camera.h"
#include "Renderer/Raycast.h"
#include "Terrain/Terrain.h"
#include "Windows/SceneWindow.h"

namespace GX
{
    namespace
    {
        using Mode = TerrainEditor::EditMode;
        // Key code given to InputManager::getKey when a dab is built; it sets the dab's shift
        // flag.
        constexpr int keyLeftShift = 225;

        Terrain& terrainOf(void* key) { return Edit::target<Component, Terrain>(key); }
        // The inverse of terrainOf. Both must go through Component, because a record's maps are
        // keyed by that base pointer.
        void* keyOf(Terrain* terrain) { return Edit::keyOf<Component>(terrain); }

        // Drops null entries and keeps the order, so the front of the result is the first real
        // terrain. The result is empty when the list has none.
        std::vector<Terrain*> terrainsOf(const std::vector<Component*>& list)
        {
            std::vector<Terrain*> terrains;
            for (Component* c : list)
                if (c)
                    terrains.push_back(static_cast<Terrain*>(c));
            return terrains;
        }

        // Reports a terrain whose data no longer fits the record. The callers then continue, so
        // the other terrains of the step are still restored.
        void skipped(const Terrain& terrain, const char* what)
        {
            const std::string name = terrain.getGameObject() ? terrain.getGameObject()->getName() : std::string();
            Debug::logError("Terrain \"" + name + "\" skipped by the undo step: its " + what +
                            " changed since the stroke");
        }

        // The record's tool under the null key of int map 0.
        int recordedTool(const UndoData& u, int fallback)
        {
            // Several height tools share one kind of record, so the tool used is kept in it. The
            // null key can't clash with a terrain, as real keys are never null.
            if (u.intData.empty())
                return fallback;
            const auto it = u.intData[0].find(nullptr);
            return it == u.intData[0].end() ? fallback : it->second;
        }

        // ---- Heights: pointer map 0 before, 1 after; int maps 1 and 2 their byte sizes

        void storeHeights(UndoData& u, const std::vector<Terrain*>& terrains, std::size_t map)
        {
            for (Terrain* t : terrains)
            {
                // The height map is square: a size of 512 gives 262144 floats, stored below as
                // 1048576 bytes.
                const std::size_t count = std::size_t(t->getSize()) * std::size_t(t->getSize());
                const float* heights = t->getHeights();
                // With no height data the range runs from null to null and yields an empty block,
                // so the pointer is never offset or read.
                auto* block = u.own(new std::vector<float>(heights, heights ? heights + count : heights));
                u.pointerData[map][keyOf(t)] = block;
                // Shifted by one because int map 0 holds the tool: pointer map 0 pairs with int
                // map 1, pointer map 1 with int map 2.
                u.intData[map + 1][keyOf(t)] = int(block->size() * sizeof(float));
            }
        }

        template <std::size_t Map>
        void applyHeights(UndoData* u)
        {
            if (u->pointerData.size() > Map && u->intData.size() > Map + 1)
                for (const auto& [key, data] : u->pointerData[Map])
                {
                    Terrain& terrain = terrainOf(key);
                    const auto& block = *static_cast<const std::vector<float>*>(data);
                    const std::size_t bytes = std::size_t(terrain.getSize()) * std::size_t(terrain.getSize()) * 4;
                    const auto size = u->intData[Map + 1].find(key);
                    // The copy below writes as many bytes as the terrain has now, so both the
                    // recorded size and the block must match that. A block of 262144 bytes from
                    // size 256 is refused once the terrain is 512 and needs 1048576.
                    if (!terrain.getHeights() || size == u->intData[Map + 1].end() || std::size_t(size->second) != bytes ||
                        block.size() * sizeof(float) != bytes)
                    {
                        skipped(terrain, "size");
                        continue;
                    }
                    // The heights go in first; marking the terrain dirty and updating the grass
                    // heights both depend on the new values.
                    std::memcpy(terrain.getHeights(), block.data(), bytes);
                    terrain.markDirty();
                    terrain.updateGrassHeights();
                }
            TerrainEditor::editMode = recordedTool(*u, int(Mode::Raise));
        }

        // ---- Splat maps: pointer maps k and S + k, S the most splat maps of an edited terrain

        std::size_t splatMaps(const UndoData& u) { return u.pointerData.size() / 2; }

        // `half` is 0 for the state before the stroke and 1 for after. With S = 3, maps 0 to 2 are
        // before and 3 to 5 after, so splat 1 after the stroke lands in map 1 * 3 + 1 = 4.
        void storeSplats(UndoData& u, const std::vector<Terrain*>& terrains, std::size_t half)
        {
            const std::size_t s = splatMaps(u);
            for (Terrain* t : terrains)
            {
                const std::vector<Texture*>& splats = t->getSplatTextures();
                // The bound on s keeps the index inside the maps sized at the start of the stroke,
                // even if a terrain has more splat maps by its end.
                for (std::size_t k = 0; k < splats.size() && k < s; ++k)
                {
                    const Texture* splat = splats[k];
                    // A splat without pixels gets no entry, so undo and redo leave it alone.
                    if (!splat || !splat->pixels || splat->size <= 0)
                        continue;
                    auto* block = u.own(new std::vector<std::uint8_t>(splat->pixels, splat->pixels + splat->size));
                    u.pointerData[half * s + k][keyOf(t)] = block;
                    u.intData[half * s + k][keyOf(t)] = int(block->size());
                }
            }
        }

        template <std::size_t Half>
        void applySplats(UndoData* u)
        {
            const std::size_t s = splatMaps(*u);
            for (std::size_t k = 0; k < s; ++k)
            {
                const std::size_t map = Half * s + k;
                if (map >= u->intData.size())
                    break;
                for (const auto& [key, data] : u->pointerData[map])
                {
                    Terrain& terrain = terrainOf(key);
                    const auto& block = *static_cast<const std::vector<std::uint8_t>*>(data);
                    const std::vector<Texture*>& splats = terrain.getSplatTextures();
                    Texture* splat = k < splats.size() ? splats[k] : nullptr;
                    const auto size = u->intData[map].find(key);
                    // Recorded size, block and current texture must all agree in bytes. A splat
                    // that is gone or was resized since the stroke is reported and skipped, and
                    // the others still apply.
                    if (!splat || size == u->intData[map].end() || std::size_t(size->second) != block.size() ||
                        splat->size != size->second)
                    {
                        skipped(terrain, "splat maps");
                        continue;
                    }
                    splat->setPixels(block.data(), std::int32_t(block.size()));
                }
            }
            TerrainEditor::editMode = int(Mode::PaintTextures);
        }

        // ---- Vegetation layers: pointer maps i and K + i, K the most layers of that kind of an edited terrain

        using TerrainParts::DetailMeshLayers;
        using TerrainParts::GrassLayers;
        using TerrainParts::TreeLayers;

        // Kind supplies the list, the record type and the conversion, so one function serves
        // trees, detail meshes and grass. Each record is a separate copy of a layer, so later
        // painting doesn't alter it.
        template <class Kind>
        void storeLayers(UndoData& u, const std::vector<Terrain*>& terrains, std::size_t half)
        {
            const std::size_t k = u.pointerData.size() / 2;
            for (Terrain* t : terrains)
            {
                auto& list = Kind::of(*t);
                for (std::size_t i = 0; i < list.size() && i < k; ++i)
                    u.pointerData[half * k + i][keyOf(t)] = u.own(new typename Kind::Record(Kind::toRecord(*t, list[i])));
            }
        }

        template <class Kind, std::size_t Half>
        void applyLayers(UndoData* u)
        {
            const std::size_t k = u->pointerData.size() / 2;
            for (std::size_t i = 0; i < k; ++i)
                for (const auto& [key, data] : u->pointerData[Half * k + i])
                {
                    Terrain& terrain = terrainOf(key);
                    // The terrain may have lost layers since the stroke; without this check the
                    // removal below would index past the end of the list.
                    if (i >= Kind::of(terrain).size())
                    {
                        skipped(terrain, "layers");
                        continue;
                    }
                    // The replacement is built first, then takes the old layer's index, so the
                    // other layers keep their positions. For trees and detail meshes the old
                    // object is deleted, so pointers to it must not be kept across an undo or
                    // redo.
                    typename Kind::Layer* fresh =
                        Kind::fromRecord(terrain, *static_cast<const typename Kind::Record*>(data));
                    Kind::remove(terrain, int(i));
                    auto& list = Kind::of(terrain);
                    list.insert(list.begin() + std::ptrdiff_t(i), fresh);
                }
            TerrainEditor::editMode = int(Kind::mode);
        }

        template <class Kind>
        UndoData* beginLayers(const std::vector<Terrain*>& terrains, const char* text)
        {
            // K is the largest layer count among the terrains. With counts of 2 and 5, K is 5 and
            // there are 10 maps; the smaller terrain has entries only in 0, 1, 5 and 6.
            std::size_t k = 0;
            for (Terrain* t : terrains)
                k = std::max(k, Kind::of(*t).size());
            UndoData* u = Edit::beginChange(text, &applyLayers<Kind, 0>, &applyLayers<Kind, 1>);
            u->pointerData.resize(2 * k);
            u->intData.resize(1);
            // The "before" half, stored before the first dab. endLayers fills the other half when
            // the stroke ends.
            storeLayers<Kind>(*u, terrains, 0);
            return u;
        }

        // Whether the record is still in the history (an undo or a new step may have dropped it).
        bool listed(const UndoData* u)
        {
            // Compares addresses only and never reads the record, so a pointer to one that has
            // already been destroyed can be passed.
            return u && std::find(Undo::records.begin(), Undo::records.end(), u) != Undo::records.end();
        }

        // Takes the pointer by reference so that the editor's member is cleared with it. A stroke
        // that changed no layer removes its record, leaving no empty step in the history.
        template <class Kind>
        void endLayers(UndoData*& u, bool changed, const std::vector<Terrain*>& terrains)
        {
            if (listed(u))
            {
                if (changed)
                    storeLayers<Kind>(*u, terrains, 1);
                else
                    Undo::removeUndo(u);
            }
            u = nullptr;
        }
    }

    void TerrainEditor::beginStroke(int mode)
    {
        // Needs at least one non-null component, as front() is taken right after; onEditTerrain
        // checks for a first terrain before calling.
        const std::vector<Terrain*> terrains = terrainsOf(components);
        Terrain& first = *terrains.front();
        if (heightTool(mode))
        {
            // Saved before being switched off on the next lines. Vegetation stays hidden on the
            // first terrain while heights are painted, and endStroke brings it back.
            savedDrawGrass = first.drawGrass;
            savedDrawTrees = first.drawTrees;
            savedDrawDetailMeshes = first.drawDetailMeshes;
            first.drawGrass = first.drawTrees = first.drawDetailMeshes = false;
            heightUndo = Edit::beginChange("Paint terrain height", &applyHeights<0>, &applyHeights<1>);
            heightUndo->pointerData.resize(2);
            // Three int maps: the tool, then the byte sizes of the heights before and after.
            heightUndo->intData.resize(3);
            heightUndo->intData[0][nullptr] = mode;
            storeHeights(*heightUndo, terrains, 0);
        }
        else if (mode == int(Mode::PaintTextures))
        {
            // The terrain with the most splat maps sets the layout; terrains with fewer leave
            // their later maps without entries.
            std::size_t s = 0;
            for (Terrain* t : terrains)
                s = std::max(s, t->getSplatTextures().size());
            textureUndo = Edit::beginChange("Paint terrain texture", &applySplats<0>, &applySplats<1>);
            textureUndo->pointerData.resize(2 * s);
            textureUndo->intData.resize(2 * s);
            storeSplats(*textureUndo, terrains, 0);
        }
        else if (mode == int(Mode::PaintTrees))
            treeUndo = beginLayers<TreeLayers>(terrains, "Paint terrain trees");
        else if (mode == int(Mode::PaintDetailMeshes))
            detailMeshUndo = beginLayers<DetailMeshLayers>(terrains, "Paint terrain detail meshes");
        else if (mode == int(Mode::PaintGrass))
            grassUndo = beginLayers<GrassLayers>(terrains, "Paint terrain grass");
    }

    void TerrainEditor::endStroke(int mode)
    {
        const std::vector<Terrain*> terrains = terrainsOf(components);
        if (heightTool(mode))
        {
            Terrain& first = *terrains.front();
            // Only a press over the scene view went through beginStroke and saved the flags. After
            // a press elsewhere, restoring would write values left from an earlier stroke.
            if (isPainting)
            {
                first.drawGrass = savedDrawGrass;
                first.drawTrees = savedDrawTrees;
                first.drawDetailMeshes = savedDrawDetailMeshes;
            }
            // False when the press began outside the view and made no record, or when the record
            // was dropped from the history during the stroke.
            if (listed(heightUndo))
                storeHeights(*heightUndo, terrains, 1);
            heightUndo = nullptr;
        }
        else if (mode == int(Mode::PaintTextures))
        {
            if (listed(textureUndo))
                storeSplats(*textureUndo, terrains, 1);
            textureUndo = nullptr;
        }
        else if (mode == int(Mode::PaintTrees))
            endLayers<TreeLayers>(treeUndo, treesChanged, terrains);
        else if (mode == int(Mode::PaintDetailMeshes))
            endLayers<DetailMeshLayers>(detailMeshUndo, detailMeshesChanged, terrains);
        else if (mode == int(Mode::PaintGrass))
            endLayers<GrassLayers>(grassUndo, grassChanged, terrains);
    }

    void TerrainEditor::onEditTerrain()
    {
        if (!brushTool(editMode))
            return;
        Terrain* terrain = firstTerrain();
        if (!terrain || !terrain->getEnabled() || !terrain->getGameObject() || !terrain->getGameObject()->getActive())
            return;
        const int mode = editMode;
        const bool hovered = currentSceneView && currentSceneView->hovered && currentSceneView->camera;
        // Set by a press anywhere, while isPainting needs the press to be over the scene view.
        // That is why endStroke can run for a stroke that never began.
        if (InputManager::getMouseButtonDown(InputManager::Left))
            isMouseDown = true;
        if (hovered && InputManager::getMouseButtonDown(InputManager::Left))
        {
            isPainting = true;
            // Comes before updateBrush, which may apply the first dab in this same call; the
            // "before" snapshots must not contain it.
            beginStroke(mode);
        }
        if (hovered)
            updateBrush();
        if (InputManager::getMouseButtonUp(InputManager::Left))
        {
            if (isMouseDown)
            {
                // Runs after updateBrush, so the "after" snapshots include the last dab, and
                // before the flags below are cleared, because it reads them.
                endStroke(mode);
                isMouseDown = false;
            }
            isPainting = false;
            treesChanged = detailMeshesChanged = grassChanged = false;
        }
    }

    void TerrainEditor::updateBrush()
    {
        Terrain* terrain = firstTerrain();
        SceneWindow* view = currentSceneView;
        if (!terrain || !view || !view->camera)
            return;
        const glm::vec2 mouse(float(InputManager::cursorRelativePosition.x), float(InputManager::cursorRelativePosition.y));
        // Compared with the position from the previous call, and updated even when the ray misses
        // the terrain.
        const bool moved = mouse != lastMousePosition;
        lastMousePosition = mouse;
        const glm::vec2 target = view->windowToTarget(mouse);
        const auto [origin, direction] = view->camera->viewportPointToRay(target.x, target.y);
        const std::vector<SceneRaycastHit> hits =
            Engine::getSingleton()->raycast(SceneRaycastOptions{}, origin, direction, 0xFFFFFFFFu);
        for (const SceneRaycastHit& hit : hits)
        {
            // Hits on other objects are passed over, so something in front of the terrain doesn't
            // block the brush.
            if (!hit.transform || hit.transform->getGameObject() != terrain->getGameObject())
                continue;
            brushHitPoint = hit.point;
            brushCenter = terrainBrushCenter(*terrain, hit.point);
            if (isPainting)
            {
                if (InputManager::getMouseButtonDown(InputManager::Left))
                    applyBrush();
                // Dragging paints only on calls where the mouse has moved; holding it still adds
                // nothing after the first dab.
                if (moved && InputManager::getMouseButton(InputManager::Left))
                    applyBrush();
            }
            // Only the first listed hit on the terrain places the brush.
            break;
        }
        // Done at release and not in the drag branch above. The caller ends the stroke after this.
        if (InputManager::getMouseButtonUp(InputManager::Left) && heightTool(editMode))
            terrain->updateGrassHeights();
    }

    void TerrainEditor::applyBrush()
    {
        Terrain* terrain = firstTerrain();
        if (!terrain)
            return;
        // Gathers the inspector's current settings for one dab. The dab goes to the first terrain
        // only, although the undo step holds snapshots of all the edited ones.
        TerrainDab dab;
        dab.tool = editMode;
        dab.hitPoint = brushHitPoint;
        dab.size = brushSize;
        dab.strength = brushStrength;
        dab.flattenHeight = flattenHeight;
        dab.shift = InputManager::getKey(keyLeftShift);
        dab.removeVegetation = removeVegetation;
        dab.texture = selectedTexture;
        dab.tree = selectedTree;
        dab.detailMesh = selectedDetailMesh;
        dab.grass = selectedGrass;
        const TerrainDabResult result = applyTerrainDab(*terrain, dab);
        // A dab can pick a height instead of using the given one; keeping it here makes the
        // following dabs flatten to it.
        if (result.flattenPicked)
            flattenHeight = result.flattenHeight;
        // Accumulated over the stroke, so one dab that changed something is enough for endLayers
        // to keep the step. Cleared on mouse release.
        treesChanged = treesChanged || result.treesChanged;
        detailMeshesChanged = detailMeshesChanged || result.detailMeshesChanged;
        grassChanged = grassChanged || result.grassChanged;
    }
}
