// The terrain inspector's layer steps (add, remove, texture paths), the four layer editor sections
// and the mass tree placement.

#include <algorithm>
#include <cctype>

#include <gfx/imgui_impl_gfx.h>
#include <imgui.h>

#include "Assets/Material.h"
#include "Assets/Texture.h"
#include "Core/Debug.h"
#include "Core/Engine.h"
#include "Core/EngineTables.h"
#include "Core/IO.h"
#include "Core/Random.h"
#include "Inspectors/ComponentEdit.h"
#include "Inspectors/TerrainEditor.h"
#include "Inspectors/TerrainEditorParts.h"
#include "Renderer/Renderer.h"
#include "Serialization/BinarySerializer.h"
#include "Shell/MainWindow.h"
#include "Shell/Toast.h"
#include "Terrain/Terrain.h"
#include "Widgets/TreeView.h"
#include "Windows/AssetsWindow.h"

namespace GX
{
    namespace
    {
        using Mode = TerrainEditor::EditMode;

        // The undo maps key terrains by their Component pointer stored as void*, so the way back
        // goes through Component first and then to Terrain. New undo code should store the
        // Component pointer too, as the steps below do.
        Terrain& terrainOf(void* key) { return Edit::target<Component, Terrain>(key); }
        std::string assetsFolder() { return Engine::getSingleton()->assetsPath; }
        // An empty path gives null instead of a load. Together with pathOf, which gives an empty
        // string for null, this lets an empty slot be recorded as a path and restored as an empty
        // slot.
        Texture* loadTexture(const std::string& path)
        {
            return path.empty() ? nullptr : Texture::load(assetsFolder(), path, true, Texture::CompressionDefault);
        }
        Material* loadMaterial(const std::string& path)
        {
            return path.empty() ? nullptr : Material::load(assetsFolder(), path);
        }

        // The layer index kept under the null key of int map 0 (-1 when none).
        void keepIndex(UndoData& u, int index)
        {
            // The resize only ever grows the vector, so int maps that a step has already filled
            // survive. The null key cannot collide with a terrain, since the steps here skip null
            // components before they record them.
            u.intData.resize(std::max<std::size_t>(u.intData.size(), 1));
            u.intData[0][nullptr] = index;
        }
        // Returns -1 both when no int map exists and when the null key is missing. The undo and
        // redo functions check for that value, or look the layer up with a bounds check, before
        // they touch a list.
        int keptIndex(const UndoData& u)
        {
            if (u.intData.empty())
                return -1;
            const auto it = u.intData[0].find(nullptr);
            return it == u.intData[0].end() ? -1 : it->second;
        }

        // Bounds-checked lookup for the lists that hold layer pointers. An index of -1, which the
        // editor sections use for "nothing open", gives null, so callers can pass their index
        // without testing it first.
        template <class T>
        T* at(std::vector<T*>& list, int index)
        {
            return index >= 0 && std::size_t(index) < list.size() ? list[std::size_t(index)] : nullptr;
        }

        // Texture layers are stored by value, unlike the other three kinds, so the result points
        // into the vector's own storage. Inserting, appending or erasing a layer can leave it
        // dangling; fetch it again after such a change.
        Terrain::TextureLayer* textureAt(Terrain& terrain, int index)
        {
            auto& list = terrain.getTextureLayers();
            return index >= 0 && std::size_t(index) < list.size() ? &list[std::size_t(index)] : nullptr;
        }

        using TerrainParts::DetailMeshLayers;
        using TerrainParts::GrassLayers;
        using TerrainParts::TreeLayers;

        // Add: object list 0 holds the terrains; undo drops the last layer, redo appends a new one.
        template <class Kind>
        void undoAddLayer(UndoData* u)
        {
            // Removing the last layer matches the append in redoAddLayer, as steps are undone in
            // reverse order and the added layer is then at the end again. A terrain whose list is
            // already empty is skipped.
            if (!u->objectData.empty())
                for (void* key : u->objectData[0])
                {
                    Terrain& terrain = terrainOf(key);
                    if (!Kind::of(terrain).empty())
                        Kind::remove(terrain, int(Kind::of(terrain).size()) - 1);
                }
        }
        template <class Kind>
        void redoAddLayer(UndoData* u)
        {
            // Each terrain gets a freshly made layer, on the first add as well as on redo. Nothing
            // of the layer that undo removed is kept in this step.
            if (!u->objectData.empty())
                for (void* key : u->objectData[0])
                {
                    Terrain& terrain = terrainOf(key);
                    Kind::of(terrain).push_back(Kind::make(terrain));
                }
        }
        // Records the non-null components and then calls the redo function itself, so the first
        // add and a later redo run the same code. The list must be filled before that call,
        // because redoAddLayer takes its terrains from it.
        template <class Kind>
        void addLayer(const std::vector<Component*>& terrains, const char* text)
        {
            UndoData* u = Edit::beginChange(text, &undoAddLayer<Kind>, &redoAddLayer<Kind>);
            u->objectData.resize(1);
            for (Component* c : terrains)
                if (c)
                    u->objectData[0].push_back(c);
            redoAddLayer<Kind>(u);
        }

        // Remove: string map 0 holds each terrain's layer record as bytes; undo inserts it back at the index.
        template <class Kind>
        void undoRemoveLayer(UndoData* u)
        {
            // Only terrains with an entry in string map 0 get a layer back, which are those that
            // had one at this index when the step was made.
            const int index = keptIndex(*u);
            if (index >= 0 && !u->stringData.empty())
                for (const auto& [key, bytes] : u->stringData[0])
                {
                    Terrain& terrain = terrainOf(key);
                    typename Kind::Record record;
                    try
                    {
                        // A record that cannot be read is logged and its terrain skipped, so the
                        // remaining terrains still get their layers back.
                        BinarySerializer::fromBytes(bytes, record, "");
                    }
                    catch (const std::exception& e)
                    {
                        Debug::logError(std::string("A removed terrain layer could not be read back: ") + e.what());
                        continue;
                    }
                    auto& list = Kind::of(terrain);
                    // The place is clamped to the list's end, because inserting past it is
                    // undefined. With index 3 and a list of 2 layers the record goes in at place
                    // 2, after the last one.
                    const std::size_t place = std::min(std::size_t(index), list.size());
                    list.insert(list.begin() + std::ptrdiff_t(place), Kind::fromRecord(terrain, record));
                }
            TerrainEditor::editMode = int(Kind::mode);
        }
        template <class Kind>
        void redoRemoveLayer(UndoData* u)
        {
            // Walks the recorded terrains, not the current selection, and checks the index against
            // each list again, so a terrain that now has too few layers is left as it is.
            const int index = keptIndex(*u);
            if (!u->stringData.empty())
                for (const auto& entry : u->stringData[0])
                {
                    Terrain& terrain = terrainOf(entry.first);
                    if (index >= 0 && std::size_t(index) < Kind::of(terrain).size())
                        Kind::remove(terrain, index);
                }
            TerrainEditor::editMode = int(Kind::mode);
        }
        // Does the first removal itself while recording it, in contrast to addLayer, which leaves
        // the work to its redo function. The index is the same for every terrain; one without a
        // layer there gets no record, so undo adds nothing to it.
        template <class Kind>
        void removeLayer(const std::vector<Component*>& terrains, const char* text, int index)
        {
            UndoData* u = Edit::beginChange(text, &undoRemoveLayer<Kind>, &redoRemoveLayer<Kind>);
            keepIndex(*u, index);
            u->stringData.resize(1);
            for (Component* c : terrains)
            {
                if (!c)
                    continue;
                Terrain& terrain = *static_cast<Terrain*>(c);
                typename Kind::Layer* layer = at(Kind::of(terrain), index);
                if (!layer)
                    continue;
                // The record has to be taken before Kind::remove, since the layer pointer refers
                // to the entry that is about to leave the list.
                typename Kind::Record record = Kind::toRecord(terrain, layer);
                u->stringData[0][c] = BinarySerializer::toBytes(record, "");
                Kind::remove(terrain, index);
            }
        }

        // Texture layers.
        void undoAddTexture(UndoData* u)
        {
            if (!u->objectData.empty())
                for (void* key : u->objectData[0])
                    if (auto& list = terrainOf(key).getTextureLayers(); !list.empty())
                        list.pop_back();
        }
        void redoAddTexture(UndoData* u)
        {
            if (!u->objectData.empty())
                for (void* key : u->objectData[0])
                    terrainOf(key).getTextureLayers().push_back(Terrain::TextureLayer{});
        }

        // Counterpart of loadTexture: the name is what the steps store in place of the texture
        // pointer, so undo and redo load the texture again by path and hold no pointer to it.
        std::string pathOf(const Texture* texture) { return texture ? texture->getName() : std::string(); }

        void undoRemoveTexture(UndoData* u)
        {
            const int index = keptIndex(*u);
            if (index < 0 || u->floatData.empty())
                return;
            // Float map 0 decides which terrains are restored, because removal writes a world size
            // for each layer it takes out, while a path is written only for a slot that had a
            // texture. A slot without a path keeps the default of a new TextureLayer.
            for (const auto& [key, worldSize] : u->floatData[0])
            {
                Terrain::TextureLayer layer;
                for (std::size_t slot = 0; slot < 2 && slot < u->stringData.size(); ++slot)
                    if (const auto it = u->stringData[slot].find(key); it != u->stringData[slot].end())
                        (slot == 0 ? layer.diffuse : layer.normal) = loadTexture(it->second);
                layer.worldSize = worldSize;
                auto& list = terrainOf(key).getTextureLayers();
                // The insertion place is limited to the current size, as in undoRemoveLayer. Index
                // 0 puts the layer back in front and moves the others up by one.
                list.insert(list.begin() + std::ptrdiff_t(std::min(std::size_t(index), list.size())), layer);
            }
        }
        void redoRemoveTexture(UndoData* u)
        {
            const int index = keptIndex(*u);
            if (index >= 0 && !u->floatData.empty())
                for (const auto& entry : u->floatData[0])
                    if (auto& list = terrainOf(entry.first).getTextureLayers(); std::size_t(index) < list.size())
                        list.erase(list.begin() + index);
        }

        // A slot path step of texture layer `index`: string map 0 old, map 1 new, per terrain.
        template <bool Normal, std::size_t Map>
        void applyTexturePath(UndoData* u)
        {
            // The same function serves both directions: the Map parameter is 0 for undo, which
            // reads the old paths, and 1 for redo, which reads the new ones. Normal picks the slot
            // at compile time, so the step needs to store only the index and the paths.
            const int index = keptIndex(*u);
            if (u->stringData.size() > Map)
                for (const auto& [key, path] : u->stringData[Map])
                    if (Terrain::TextureLayer* layer = textureAt(terrainOf(key), index))
                        (Normal ? layer->normal : layer->diffuse) = loadTexture(path);
            TerrainEditor::editMode = int(Mode::PaintTextures);
        }
        // Opens the step with both string maps present and the index kept, but with no paths in
        // it. The caller must fill map 0 and map 1 for each terrain it changes and must set the
        // texture itself, since nothing is applied here.
        UndoData* beginTexturePath(bool normal, int index)
        {
            UndoData* u = normal ? Edit::beginChange("Change terrain normal texture", &applyTexturePath<true, 0>,
                                                     &applyTexturePath<true, 1>)
                                 : Edit::beginChange("Change terrain diffuse texture", &applyTexturePath<false, 0>,
                                                     &applyTexturePath<false, 1>);
            u->stringData.resize(2);
            keepIndex(*u, index);
            return u;
        }

        // A layer value step of the first terrain: map 0 old, map 1 new, applied with Set to layer `index`.
        template <class V, class Layer, class Get, class Set, Mode Tool, std::size_t Map>
        void applyLayerValue(UndoData* u)
        {
            const int index = keptIndex(*u);
            // The layer is looked up again by terrain and index on every undo or redo, since a
            // pointer kept from recording time could be stale after layers were added or removed.
            // Get and Set are built on the spot from their types, so both must be
            // default-constructible: function objects without state, or lambdas without captures.
            auto& list = Edit::ValueList<V>::of(*u);
            if (list.size() > Map)
                for (const auto& [key, value] : list[Map])
                    if (Layer* layer = Get{}(terrainOf(key), index))
                        Set{}(*layer, value);
            TerrainEditor::editMode = int(Tool);
        }
        // Only records; the caller changes the layer itself, before or after this call. The last
        // two arguments are unnamed because just their types matter: they become template
        // arguments of applyLayerValue. A lambda with captures would not compile here, as it
        // cannot be default-constructed.
        template <class V, class Layer, Mode Tool, class Get, class Set>
        void recordLayerValue(const char* text, Component* first, int index, const V& before, const V& after, Get, Set)
        {
            UndoData* u = Edit::beginChange(text, &applyLayerValue<V, Layer, Get, Set, Tool, 0>,
                                            &applyLayerValue<V, Layer, Get, Set, Tool, 1>);
            auto& maps = Edit::values<V>(*u);
            keepIndex(*u, index);
            maps[0][first] = before;
            maps[1][first] = after;
        }

        // An image slot of 64 x 64; true when clicked.
        bool slot(ImTextureID image, const ImVec2& uv0, const ImVec2& uv1)
        {
            // The two uv corners set the orientation of the picture: (0,0) to (1,1) shows it as
            // stored, while (0,1) to (1,0), as the grass section passes, flips it vertically.
            return ImGui::ImageButton(image, ImVec2(64.0f, 64.0f), uv0, uv1, int(ImGui::GetStyle().FramePadding.x),
                                      ImVec4(0, 0, 0, 0), ImVec4(1, 1, 1, 1));
        }

        // Returns false while the header is collapsed, and the callers then leave out the whole
        // body. They test for a missing layer first, so no separator or header is drawn when no
        // layer is open.
        bool section(const char* title)
        {
            ImGui::Separator();
            return ImGui::CollapsingHeader(title, ImGuiTreeNodeFlags_DefaultOpen);
        }

        // A number field that reports every edit; true with the value before it when it changed.
        bool numberField(const char* id, float& value, float& before)
        {
            // The old value must be saved first because InputFloat writes into value directly.
            // Changing 1 to 2.5 returns true with before at 1 and value at 2.5. The two zero steps
            // leave out the plus and minus buttons.
            before = value;
            return ImGui::InputFloat(id, &value, 0.0f, 0.0f, "%.3f");
        }

        // These four lookups are types and not plain functions so that applyLayerValue can take
        // them as template arguments and create them when the step is applied. Each gives null for
        // an index out of range, and the step then skips that terrain.
        struct GetGrass
        {
            TerrainGrassData* operator()(Terrain& t, int i) const { return at(t.getGrassLayers(), i); }
        };
        struct GetTree
        {
            TerrainTreeData* operator()(Terrain& t, int i) const { return at(t.getTreeLayers(), i); }
        };
        struct GetMesh
        {
            TerrainDetailMeshData* operator()(Terrain& t, int i) const { return at(t.getDetailMeshLayers(), i); }
        };
        struct GetTexture
        {
            Terrain::TextureLayer* operator()(Terrain& t, int i) const { return textureAt(t, i); }
        };
    }

    // ---- Add and remove

    void TerrainEditor::addTerrainTexture()
    {
        Terrain* first = firstTerrain();
        // The layer limit is tested on the first terrain only, and when it is reached no undo step
        // is opened. The return comes before beginChange for that reason.
        if (!first || first->getTextureLayers().size() == std::size_t(Terrain::maxDrawnLayers))
            return;
        UndoData* u = Edit::beginChange("Add terrain texture", &undoAddTexture, &redoAddTexture);
        u->objectData.resize(1);
        for (Component* c : components)
            if (c)
                u->objectData[0].push_back(c);
        redoAddTexture(u);
    }

    void TerrainEditor::addTerrainGrass() { addLayer<GrassLayers>(components, "Add terrain grass"); }
    void TerrainEditor::addTerrainTree() { addLayer<TreeLayers>(components, "Add terrain tree"); }
    void TerrainEditor::addTerrainMesh() { addLayer<DetailMeshLayers>(components, "Add terrain detail mesh"); }

    namespace
    {
        // A selection below the removed index stays, because those layers do not move. Otherwise
        // it goes to the layer before the removed one, and never below 0: removing index 3 with 3
        // selected gives 2, and removing index 0 gives 0.
        void selectBefore(int& selected, int index)
        {
            if (selected >= index)
                selected = std::max(index - 1, 0);
        }
    }

    void TerrainEditor::removeTerrainTexture(int index)
    {
        selectBefore(selectedTexture, index);
        UndoData* u = Edit::beginChange("Remove terrain texture", &undoRemoveTexture, &redoRemoveTexture);
        keepIndex(*u, index);
        u->stringData.resize(2);
        u->floatData.resize(1);
        for (Component* c : components)
        {
            if (!c)
                continue;
            Terrain* terrain = static_cast<Terrain*>(c);
            Terrain::TextureLayer* layer = textureAt(*terrain, index);
            if (!layer)
                continue;
            // Paths are written only for slots that hold a texture, while the world size below is
            // written for every removed layer and marks the terrain as part of the step. All three
            // have to be read before the erase, which invalidates the layer pointer.
            if (layer->diffuse)
                u->stringData[0][c] = pathOf(layer->diffuse);
            if (layer->normal)
                u->stringData[1][c] = pathOf(layer->normal);
            u->floatData[0][c] = layer->worldSize;
            terrain->getTextureLayers().erase(terrain->getTextureLayers().begin() + index);
        }
    }

    void TerrainEditor::removeTerrainGrass(int index)
    {
        selectBefore(selectedGrass, index);
        removeLayer<GrassLayers>(components, "Remove terrain grass", index);
    }

    void TerrainEditor::removeTerrainTree(int index)
    {
        selectBefore(selectedTree, index);
        removeLayer<TreeLayers>(components, "Remove terrain tree", index);
    }

    void TerrainEditor::removeTerrainMesh(int index)
    {
        selectBefore(selectedDetailMesh, index);
        removeLayer<DetailMeshLayers>(components, "Remove terrain detail mesh", index);
    }

    void TerrainEditor::setTerrainTexturePath(int index, bool normal, const std::string& path)
    {
        Terrain* first = firstTerrain();
        Terrain::TextureLayer* shown = first ? textureAt(*first, index) : nullptr;
        // The comparison looks at the first terrain's slot alone. If it already has this path,
        // nothing is changed on any terrain and no empty undo step appears.
        if (!shown || pathOf(normal ? shown->normal : shown->diffuse) == path)
            return;
        UndoData* u = beginTexturePath(normal, index);
        for (Component* c : components)
        {
            Terrain::TextureLayer* layer = c ? textureAt(*static_cast<Terrain*>(c), index) : nullptr;
            if (!layer)
                continue;
            // A reference to the pointer inside the layer, so the assignment at the end of the
            // loop body changes the terrain itself. The old path has to be read before that
            // assignment.
            Texture*& slotTexture = normal ? layer->normal : layer->diffuse;
            u->stringData[0][c] = pathOf(slotTexture);
            u->stringData[1][c] = path;
            slotTexture = loadTexture(path);
        }
    }

    // ---- Editor sections

    void TerrainEditor::textureEditorWindow()
    {
        Terrain* first = firstTerrain();
        Terrain::TextureLayer* layer = first ? textureAt(*first, editedTexture) : nullptr;
        if (!layer || !section("Edit terrain texture"))
            return;
        Component* key = components.front();
        // Draws one slot, called once for diffuse and once for normal. A dropped file changes only
        // the first terrain's layer and is recorded under the one key, whereas Clear goes through
        // setTerrainTexturePath and reaches every edited terrain.
        auto textureSlot = [&](const char* label, const char* scope, bool normal) {
            Texture*& slotTexture = normal ? layer->normal : layer->diffuse;
            ImGui::BeginGroup();
            // Both slots contain a button labelled "Clear", and ImGui derives its ids from labels,
            // so each slot needs its own id scope to keep the two apart. The PopID and EndGroup
            // below must be reached on every path.
            ImGui::PushID(scope);
            ImGui::Text("%s", label);
            if (slot(TerrainParts::image(slotTexture), ImVec2(0, 0), ImVec2(1, 1)) && slotTexture)
                TerrainParts::focusOnFile(slotTexture->getName());
            const std::string dropped =
                TerrainParts::droppedAssetPath([](const std::string& e) { return tableContains(imageFileExtensions, e); });
            if (!dropped.empty())
            {
                UndoData* u = beginTexturePath(normal, editedTexture);
                // Records the old path while the slot still holds the old texture; the load two
                // lines down replaces it.
                u->stringData[0][key] = pathOf(slotTexture);
                u->stringData[1][key] = dropped;
                slotTexture = loadTexture(dropped);
            }
            if (slotTexture && ImGui::Button("Clear", ImVec2(64.0f, 0.0f)))
                setTerrainTexturePath(editedTexture, normal, "");
            ImGui::PopID();
            ImGui::EndGroup();
        };
        textureSlot("Diffuse", "terrain_diffuse_texture", false);
        ImGui::SameLine();
        textureSlot("Normal", "terrain_normal_texture", true);
        ImGui::Separator();
        ImGui::Text("World size");
        float before = 0.0f;
        // The field edits the layer's world size in place, so the new value is already applied
        // when the step is recorded, and only undo and redo use the setter lambda.
        if (numberField("##texture_world_size", layer->worldSize, before))
            recordLayerValue<float, Terrain::TextureLayer, Mode::PaintTextures>(
                "Change terrain texture world size", key, editedTexture, before, layer->worldSize, GetTexture{},
                [](Terrain::TextureLayer& l, float v) { l.worldSize = v; });
        // An index of -1 makes the lookup at the top return null, so from the next frame the
        // section is no longer drawn.
        if (ImGui::Button("Close"))
            editedTexture = -1;
    }

    void TerrainEditor::grassEditorWindow()
    {
        Terrain* first = firstTerrain();
        TerrainGrassData* layer = first ? at(first->getGrassLayers(), editedGrass) : nullptr;
        if (!layer || !section("Edit grass data"))
            return;
        Component* key = components.front();
        if (slot(TerrainParts::image(TerrainParts::samplerTexture(layer->material)), ImVec2(0, 1), ImVec2(1, 0)) && layer->material)
            TerrainParts::focusOnFile(layer->material->getName());
        const std::string dropped = TerrainParts::droppedAssetPath([](const std::string& e) { return e == "material"; });
        if (!dropped.empty())
        {
            // The name is copied into its own string before the material is replaced further down,
            // and becomes the undo value. It stays empty when the layer had no material, which
            // loadMaterial turns back into null.
            const std::string old = layer->material ? layer->material->getName() : std::string();
            recordLayerValue<std::string, TerrainGrassData, Mode::PaintGrass>(
                "Change terrain grass material", key, editedGrass, old, dropped, GetGrass{},
                [](TerrainGrassData& l, const std::string& p) { l.material = loadMaterial(p); });
            layer->material = loadMaterial(dropped);
        }
        ImGui::Text("%s", layer->material ? layer->material->getName().c_str() : "No material");
        ImGui::Separator();
        auto sizeField = [&](const char* label, const char* id, glm::vec2 TerrainGrassData::*field, const char* text,
                             void (TerrainGrassData::*set)(const glm::vec2&)) {
            ImGui::Text("%s", label);
            // The input works on a copy, so the layer changes only through its setter, the same
            // one that undo and redo call. Passing the address of x to InputFloat2 relies on the
            // two floats of a glm::vec2 lying next to each other.
            glm::vec2 value = layer->*field;
            const glm::vec2 before = value;
            if (ImGui::InputFloat2(id, &value.x, "%.3f"))
            {
                (layer->*set)(value);
                // The setter is known only at run time here, but a step needs it as a type without
                // captures. The comparison therefore picks between two fixed lambdas, one for each
                // setter. A third size field would need its own branch, or it would be recorded as
                // a max size.
                if (set == &TerrainGrassData::setMinSize)
                    recordLayerValue<glm::vec2, TerrainGrassData, Mode::PaintGrass>(
                        text, key, editedGrass, before, value, GetGrass{},
                        [](TerrainGrassData& l, const glm::vec2& v) { l.setMinSize(v); });
                else
                    recordLayerValue<glm::vec2, TerrainGrassData, Mode::PaintGrass>(
                        text, key, editedGrass, before, value, GetGrass{},
                        [](TerrainGrassData& l, const glm::vec2& v) { l.setMaxSize(v); });
            }
        };
        sizeField("Min size", "##grass_min_size", &TerrainGrassData::minSize, "Change terrain grass min size",
                  &TerrainGrassData::setMinSize);
        sizeField("Max size", "##grass_max_size", &TerrainGrassData::maxSize, "Change terrain grass max size",
                  &TerrainGrassData::setMaxSize);
        if (ImGui::Button("Close"))
            editedGrass = -1;
    }

    namespace
    {
        // The tree and detail-mesh sections: one design over the two layer kinds.
        template <class Layer, Mode Tool, class Get>
        void modelSection(const char* title, Layer* layer, Component* key, int& edited, const char* modelText,
                          const char* minText, const char* maxText)
        {
            if (!layer || !section(title))
                return;
            ImVec2 uv0, uv1;
            TerrainParts::previewUvs(uv0, uv1);
            slot(TerrainParts::image(layer->previewTexture), uv0, uv1);
            const std::string dropped = TerrainParts::droppedAssetPath(
                [](const std::string& e) { return e == "prefab" || tableContains(modelFileExtensions, e); });
            if (!dropped.empty())
            {
                // Recording comes before setMeshPath because the old path is passed by reference
                // to the layer's own member. In the other order both maps would end up with the
                // new path.
                recordLayerValue<std::string, Layer, Tool>(modelText, key, edited, layer->meshPath, dropped, Get{},
                                                           [](Layer& l, const std::string& p) { l.setMeshPath(p); });
                layer->setMeshPath(dropped);
            }
            ImGui::Text("%s", layer->meshPath.c_str());
            ImGui::Separator();
            float before = 0.0f;
            ImGui::Text("Min scale");
            // Edits a copy so that the layer takes the number only through setMinScale. When 0.5
            // is changed to 0.8, value holds 0.8 while the layer still has 0.5, which is read as
            // the undo value just before the setter runs.
            float value = layer->minScale;
            if (numberField("##mesh_min_scale", value, before))
            {
                before = layer->minScale;
                layer->setMinScale(value);
                recordLayerValue<float, Layer, Tool>(minText, key, edited, before, value, Get{},
                                                     [](Layer& l, float v) { l.setMinScale(v); });
            }
            ImGui::Text("Max scale");
            // Reuses the variable of the min field, so it must be loaded again from the layer;
            // otherwise the max field would show the min scale.
            value = layer->maxScale;
            if (numberField("##mesh_max_scale", value, before))
            {
                before = layer->maxScale;
                layer->setMaxScale(value);
                recordLayerValue<float, Layer, Tool>(maxText, key, edited, before, value, Get{},
                                                     [](Layer& l, float v) { l.setMaxScale(v); });
            }
            if (ImGui::Button("Close"))
                edited = -1;
        }
    }

    void TerrainEditor::treeEditorWindow()
    {
        // An index out of range, or no terrain at all, becomes a null layer, on which modelSection
        // returns at once. The edited index is passed by reference so that the section's Close
        // button can reset it.
        Terrain* first = firstTerrain();
        modelSection<TerrainTreeData, Mode::PaintTrees, GetTree>(
            "Edit tree data", first ? at(first->getTreeLayers(), editedTree) : nullptr, components.front(), editedTree,
            "Change terrain tree model", "Change terrain tree min scale", "Change terrain tree max scale");
    }

    void TerrainEditor::meshEditorWindow()
    {
        Terrain* first = firstTerrain();
        modelSection<TerrainDetailMeshData, Mode::PaintDetailMeshes, GetMesh>(
            "Edit detail mesh data", first ? at(first->getDetailMeshLayers(), editedDetailMesh) : nullptr,
            components.front(), editedDetailMesh, "Change terrain detail mesh model",
            "Change terrain detail mesh min scale", "Change terrain detail mesh max scale");
    }

    // ---- Mass placement

    void TerrainEditor::massPlaceTreesWindow()
    {
        // ImGui requires End after every Begin, even when Begin returns false for a collapsed
        // window, which is why End stands outside the if.
        if (ImGui::Begin("Mass place trees", nullptr, ImGuiWindowFlags_AlwaysAutoResize))
        {
            ImGui::Text("Number Of Trees");
            // The buttons step by 1, or by 100 with Ctrl held. The number is not limited here;
            // with zero or a negative value the loop in massPlaceTrees does not run.
            ImGui::InputInt("##numTrees", &numberOfTrees, 1, 100);
            ImGui::Checkbox("##keepTrees", &keepExistingTrees);
            ImGui::SameLine();
            ImGui::Text("Keep Existing Trees");
            ImGui::Separator();
            if (ImGui::Button("Close"))
                massPlaceOpen = false;
            ImGui::SameLine();
            if (ImGui::Button("Place"))
            {
                massPlaceOpen = false;
                massPlaceTrees();
            }
        }
        ImGui::End();
    }

    void TerrainEditor::massPlaceTrees()
    {
        Terrain* terrain = firstTerrain();
        if (!terrain)
            return;
        std::vector<TerrainTreeData*>& layers = terrain->getTreeLayers();
        // Besides the message, this return protects the modulo in the loop, which would divide by
        // zero with no layers.
        if (layers.empty())
        {
            Toast::showMessage("No trees added in terrain", Toast::iconWarning);
            return;
        }
        for (int n = 0; n < numberOfTrees; ++n)
        {
            const float w = float(terrain->getWorldSize());
            // Moves the random square so that its middle falls on the middle of the terrain's own
            // size. With a world size of 1024 and a size of 256, off is 512 - 128 = 384; a draw of
            // x = 512 then becomes 128, half of 256, and x = 0 becomes -384.
            const float off = w * 0.5f - float(terrain->getSize()) * 0.5f;
            const float x = float(Random::next()) / float(Random::maxValue) * w;
            const float z = float(Random::next()) / float(Random::maxValue) * w;
            // Each tree picks its layer by the remainder of a new random number, so with 3 layers
            // k is 0, 1 or 2 and the layers get roughly equal shares.
            const std::size_t k = std::size_t(Random::next()) % layers.size();
            // The second argument depends on the requested number and not on the loop counter, so
            // it is the same for every call: 10000 trees give 1000.
            layers[k]->addTree(glm::vec2(x - off, z - off), float(numberOfTrees) * 0.1f);
        }
    }
}
