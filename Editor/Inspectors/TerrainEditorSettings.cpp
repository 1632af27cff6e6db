// The settings page's setters: each applies its value to every edited terrain and records one step
// whose undo and redo open the settings page.

#include "Assets/Material.h"
#include "Core/Engine.h"
#include "Inspectors/ComponentEdit.h"
#include "Inspectors/TerrainEditor.h"
#include "Terrain/Terrain.h"

namespace GX
{
    namespace
    {
        // Map keys are the Component pointers stored while recording, so the lookup names
        // Component as the stored type and Terrain as the wanted one.
        Terrain& terrainOf(void* key) { return Edit::target<Component, Terrain>(key); }

        // A type rather than a function, so that it can be a template argument of Edit::change and
        // also be called directly at the end of the hand-written undo functions below.
        struct ShowSettings
        {
            void operator()() const { TerrainEditor::editMode = int(TerrainEditor::EditMode::Settings); }
        };

        // One step of a plain setting over the terrains (map 0 old, map 1 new); undo and redo open the settings page.
        template <class V, class Read, class Apply>
        void settingChange(const std::vector<Component*>& terrains, const std::string& text, const V& value, Read read,
                           Apply apply)
        {
            // V is deduced from `value` alone, so a caller whose field has another type must
            // convert the argument before the call.
            Edit::change<Component, Terrain, V, ShowSettings>(terrains, text, value, read, apply);
        }

        // The snapshot of a terrain the record owns.
        STerrainData* snapshotOf(UndoData& u, Terrain& terrain)
        {
            // The record owns the snapshot from the start; the returned pointer is for its pointer
            // map and must not be deleted by the caller.
            auto* snapshot = u.own(new STerrainData());
            terrain.getTerrainData(*snapshot);
            return snapshot;
        }

        // Applies a copy of every snapshot of pointer map 0; the path from string map 0 when kept, else the terrain's own.
        void restoreSnapshots(UndoData* u)
        {
            // Undo of both the resize steps and the file path step. Resize records have no string
            // map, so those terrains keep their current path; file path records hold the old path
            // in string map 0.
            if (!u->pointerData.empty())
                for (const auto& [key, data] : u->pointerData[0])
                {
                    Terrain& terrain = terrainOf(key);
                    std::string path = terrain.getFilePath();
                    if (!u->stringData.empty())
                        if (const auto it = u->stringData[0].find(key); it != u->stringData[0].end())
                            path = it->second;
                    // The snapshot is read through a const pointer and stays with the record, so
                    // the same step can be undone again after a redo.
                    terrain.setTerrainData(*static_cast<const STerrainData*>(data), path);
                }
            ShowSettings{}();
        }

        // The setter is a template argument, so each resize gets its own plain function to hand to
        // the record. Redo needs only the new value from int map 0, because the undo before it has
        // put back the state the resize started from.
        template <void (Terrain::*Resize)(int)>
        void redoResize(UndoData* u)
        {
            if (!u->intData.empty())
                for (const auto& [key, value] : u->intData[0])
                    (terrainOf(key).*Resize)(value);
            ShowSettings{}();
        }

        // Size and world size: a snapshot per terrain, then the resize.
        template <void (Terrain::*Resize)(int)>
        void resizeTerrains(const std::vector<Component*>& terrains, const std::string& text, int value)
        {
            UndoData* u = Edit::beginChange(text, &restoreSnapshots, &redoResize<Resize>);
            u->intData.resize(1);
            u->pointerData.resize(1);
            for (Component* c : terrains)
            {
                // The list may hold null entries; they get no map entry, so undo and redo never
                // meet them.
                if (!c)
                    continue;
                Terrain& terrain = *static_cast<Terrain*>(c);
                u->intData[0][c] = value;
                // Must come before the resize on the next line: undo restores this snapshot and
                // not the old number. Going from 512 to 1024, int map 0 holds 1024 for redo and
                // the snapshot holds the terrain as it was at 512.
                u->pointerData[0][c] = snapshotOf(*u, terrain);
                (terrain.*Resize)(value);
            }
        }

        // Redo reads the new path from string map 1 and loads the file again; the old path in map
        // 0 is read by restoreSnapshots.
        void redoFilePath(UndoData* u)
        {
            if (u->stringData.size() > 1)
                for (const auto& [key, path] : u->stringData[1])
                    terrainOf(key).load(path);
            ShowSettings{}();
        }

        // Loads the material of string maps `location` and `name` into every terrain of them.
        template <std::size_t Location, std::size_t Name>
        void applyMaterial(UndoData* u)
        {
            // Name is the higher index in both uses, 0 and 1 for undo, 2 and 3 for redo, so this
            // one check covers the Location map too.
            if (u->stringData.size() > Name)
                for (const auto& [key, location] : u->stringData[Location])
                {
                    const auto it = u->stringData[Name].find(key);
                    const std::string name = it == u->stringData[Name].end() ? std::string() : it->second;
                    // An empty location or name stands for "no material" and gives null, which is
                    // how undo returns a terrain to having none.
                    Material* material = location.empty() || name.empty() ? nullptr : Material::load(location, name);
                    terrainOf(key).setMaterial(material);
                }
            ShowSettings{}();
        }

        // The draw-flag steps: the terrain's flag, and the recording inspector's saved copy while it exists.
        void drawFlagChange(TerrainEditor& editor, const std::string& text, bool value, bool Terrain::*flag,
                            bool TerrainEditor::*saved)
        {
            // The record can outlive the inspector, so the actions hold a weak handle and check it
            // on each run instead of keeping a pointer to the editor.
            std::weak_ptr<TerrainEditor::Handle> handle = editor.handleOf();
            // Builds the action for one bool map: apply(0) writes the old values back for undo,
            // apply(1) the new ones for redo.
            auto apply = [handle, flag, saved](std::size_t index) {
                return [handle, flag, saved, index](UndoData* u) {
                    if (u->boolData.size() > index)
                        for (const auto& [key, v] : u->boolData[index])
                        {
                            terrainOf(key).*flag = v;
                            // A height stroke hides vegetation and later writes the saved flags
                            // back to the terrain. Without this update, a step undone or redone
                            // during a stroke would be overwritten when the stroke ends.
                            if (const auto h = handle.lock(); h && h->editor)
                                h->editor->*saved = v;
                        }
                    ShowSettings{}();
                };
            };
            UndoData* u = Undo::addUndo(text);
            u->undoAction = apply(0);
            u->redoAction = apply(1);
            // Maps 0 and 1 are indexed in the loop below, so they have to be there before it
            // starts.
            Edit::values<bool>(*u);
            for (Component* c : editor.components)
            {
                if (!c)
                    continue;
                Terrain& terrain = *static_cast<Terrain*>(c);
                // The old value has to be read before the flag is overwritten two lines down.
                u->boolData[0][c] = terrain.*flag;
                u->boolData[1][c] = value;
                terrain.*flag = value;
            }
            editor.*saved = value;
        }
    }

    void TerrainEditor::setTerrainTreeImpostorStartDistance(int value)
    {
        // The conversion makes V a float, matching what the apply lambda takes: a value of 250 is
        // recorded and applied as 250.0.
        settingChange(components, "Set terrain tree impostor start distance", float(value),
                      [](const Terrain& t) { return t.treeImpostorStartDistance; },
                      [](Terrain& t, float v) { t.treeImpostorStartDistance = v; });
    }

    void TerrainEditor::setTerrainTreeDrawDistance(int value)
    {
        settingChange(components, "Set terrain tree draw distance", float(value),
                      [](const Terrain& t) { return t.treeDrawDistance; },
                      [](Terrain& t, float v) { t.treeDrawDistance = v; });
    }

    void TerrainEditor::setTerrainDetailMeshesDrawDistance(int value)
    {
        settingChange(components, "Set terrain detail meshes draw distance", float(value),
                      [](const Terrain& t) { return t.detailMeshesDrawDistance; },
                      [](Terrain& t, float v) { t.detailMeshesDrawDistance = v; });
    }

    void TerrainEditor::setTerrainGrassDrawDistance(int value)
    {
        settingChange(components, "Set terrain grass draw distance", float(value),
                      [](const Terrain& t) { return t.grassDrawDistance; },
                      [](Terrain& t, float v) { t.grassDrawDistance = v; });
    }

    void TerrainEditor::setTerrainCastShadows(bool value)
    {
        // This flag sits behind a getter and setter on the terrain, while the other shadow flags
        // below are plain fields written directly.
        settingChange(components, "Set terrain cast shadows", value, [](Terrain& t) { return t.getCastShadows(); },
                      [](Terrain& t, bool v) { t.setCastShadows(v); });
    }

    void TerrainEditor::setTerrainTreesCastShadows(bool value)
    {
        settingChange(components, "Set terrain trees cast shadows", value,
                      [](const Terrain& t) { return t.treesCastShadows; },
                      [](Terrain& t, bool v) { t.treesCastShadows = v; });
    }

    void TerrainEditor::setTerrainDetailMeshesCastShadows(bool value)
    {
        settingChange(components, "Set terrain detail meshes cast shadows", value,
                      [](const Terrain& t) { return t.detailMeshesCastShadows; },
                      [](Terrain& t, bool v) { t.detailMeshesCastShadows = v; });
    }

    void TerrainEditor::setTerrainGrassCastShadows(bool value)
    {
        settingChange(components, "Set terrain grass cast shadows", value,
                      [](const Terrain& t) { return t.grassCastShadows; },
                      [](Terrain& t, bool v) { t.grassCastShadows = v; });
    }

    void TerrainEditor::setTerrainDrawTrees(bool value)
    {
        // The three draw flags don't use settingChange, because a height stroke switches them off
        // for a while and the editor's saved copy has to follow the change.
        drawFlagChange(*this, "Set terrain draw trees", value, &Terrain::drawTrees, &TerrainEditor::savedDrawTrees);
    }

    void TerrainEditor::setTerrainDrawDetailMeshes(bool value)
    {
        drawFlagChange(*this, "Set terrain draw detail meshes", value, &Terrain::drawDetailMeshes,
                       &TerrainEditor::savedDrawDetailMeshes);
    }

    void TerrainEditor::setTerrainDrawGrass(bool value)
    {
        drawFlagChange(*this, "Set terrain draw grass", value, &Terrain::drawGrass, &TerrainEditor::savedDrawGrass);
    }

    void TerrainEditor::setTerrainSize(int size)
    {
        // Undo restores a full snapshot; calling setSize with the old number would not be the same
        // as getting the old terrain data back.
        resizeTerrains<&Terrain::setSize>(components, "Set terrain size", size);
    }

    void TerrainEditor::setTerrainWorldSize(int worldSize)
    {
        resizeTerrains<&Terrain::setWorldSize>(components, "Set terrain world size", worldSize);
    }

    void TerrainEditor::setTerrainFilePath(std::string path)
    {
        // Undo puts back the data the terrain had in memory, with its old path, so it doesn't
        // depend on reading the old file again.
        UndoData* u = Edit::beginChange("Set terrain file path", &restoreSnapshots, &redoFilePath);
        u->stringData.resize(2);
        u->pointerData.resize(1);
        for (Component* c : components)
        {
            if (!c)
                continue;
            Terrain& terrain = *static_cast<Terrain*>(c);
            u->stringData[0][c] = terrain.getFilePath();
            u->stringData[1][c] = path;
            // Taken before load() replaces the terrain's data; swapping the two lines would make
            // undo restore the new file's contents.
            u->pointerData[0][c] = snapshotOf(*u, terrain);
            terrain.load(path);
        }
    }

    void TerrainEditor::setTerrainMaterial(std::string path)
    {
        // String maps 0 and 1 hold the old location and name, 2 and 3 the new ones. The record
        // keeps strings instead of material pointers, so undo and redo load the material by name.
        UndoData* u = Edit::beginChange("Set terrain material", &applyMaterial<0, 1>, &applyMaterial<2, 3>);
        u->stringData.resize(4);
        const std::string assets = Engine::getSingleton()->assetsPath;
        // Loaded once, before the loop, and shared by all the edited terrains.
        Material* loaded = Material::load(assets, path);
        for (Component* c : components)
        {
            if (!c)
                continue;
            Terrain& terrain = *static_cast<Terrain*>(c);
            Material* old = terrain.getMaterial();
            // A terrain without a material is recorded as two empty strings, which applyMaterial
            // turns back into null.
            u->stringData[0][c] = old ? old->location : std::string();
            u->stringData[1][c] = old ? old->getName() : std::string();
            // A material that does not load leaves the terrain's; its redo keeps it too.
            u->stringData[2][c] = loaded ? assets : u->stringData[0][c];
            u->stringData[3][c] = loaded ? path : u->stringData[1][c];
            if (loaded)
                terrain.setMaterial(loaded);
        }
    }
}
