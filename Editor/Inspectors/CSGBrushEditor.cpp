/*
 * Shows and edits the selected CSG brushes in the inspector, and draws a quad over the hovered
 * cube face in the scene view. The rows take their values from the first selected brush, while a
 * change is written to the whole selection. A change handler opens an undo step, records old and
 * new values keyed by component, applies the change at once, and queues the model rebuild for
 * after the frame. Undo and redo are free function templates that work from the recorded data
 * alone, so they do not depend on the inspector that made the step.
 */
#include "Inspectors/CSGBrushEditor.h"

#include <algorithm>
#include <cstdint>
#include <cstring>


#include "Assets/Material.h"
#include "Assets/Texture.h"
#include "CSG/CSGBrush.h"
#include "CSG/CSGManager.h"
#include "Components/Transform.h"
#include "Core/Engine.h"
#include "Core/GameObject.h"
#include "Inspectors/ComponentEdit.h"
#include "Renderer/BuiltinUniform.h"
#include "Renderer/Renderer.h"
#include "Shell/MainWindow.h"
#include "Widgets/Property.h"
#include "Widgets/TreeView.h"
#include "Windows/HierarchyWindow.h"

namespace GX
{
    namespace
    {
        using Face = CSGBrush::Face;

        // Subdivisions a change may apply; others leave the brush as it is.
        constexpr int minCount = 3;
        constexpr int maxCount = 64;
        // Both ends are included: 3 and 64 apply, 2 and 65 do not.
        bool countApplies(int count) { return count >= minCount && count <= maxCount; }

        // Record keys are Component pointers stored as void*. They must be turned back into
        // Component* before the cast down to CSGBrush, so a handler has to use the Component* as
        // the key and not a CSGBrush*.
        CSGBrush& brushOf(void* key) { return Edit::target<Component, CSGBrush>(key); }
        Face* faceAt(CSGBrush& brush, int index)
        {
            // The sign is tested before the conversion to size_t, since -1 would otherwise become
            // a huge index. Callers treat null as "this brush has no such face", which can happen
            // when the selected brushes have different face counts.
            return index >= 0 && std::size_t(index) < brush.faces.size() ? &brush.faces[std::size_t(index)] : nullptr;
        }

        const std::string& assetsFolder() { return Engine::getSingleton()->assetsPath; }
        // Null when either string is empty (Material::load's rule).
        Material* loadMaterial(const std::string& location, const std::string& name)
        {
            return Material::load(location, name);
        }
        std::string locationOf(const Material* m) { return m ? m->getLocation() : std::string(); }
        std::string nameOf(const Material* m) { return m ? m->getName() : std::string(); }

        // The value a step keeps once for every brush (under the null key of map `index`).
        template <class V>
        V shared(const UndoData& u, std::size_t index = 0)
        {
            // The const_cast is there because ValueList::of is called with a non-const record;
            // this function itself only reads. A missing map or a missing null key gives V(), so
            // an int comes back as 0 and a string as empty.
            const auto& list = Edit::ValueList<V>::of(const_cast<UndoData&>(u));
            if (list.size() <= index)
                return V();
            const auto it = list[index].find(nullptr);
            return it == list[index].end() ? V() : Edit::ValueList<V>::load(it->second);
        }
        template <class V>
        void keepShared(UndoData& u, const V& value, std::size_t maps, std::size_t index)
        {
            // The null key cannot clash with a brush, whose key is its own address. `maps` is the
            // number of maps the step uses for V, and `index` must be below it.
            Edit::values<V>(u, maps)[index][nullptr] = Edit::ValueList<V>::store(value);
        }

        void rebuildModels(const std::vector<Component*>& brushes)
        {
            CSGManager::getSingleton().rebuildForComponents(brushes);
        }
        // After the frame: the current inspector refreshed, then the models of the brushes rebuilt.
        void queueRefreshAndRebuild(std::vector<Component*> brushes)
        {
            // Handlers run from inside a row's own change callback, and a refresh may replace the
            // rows, so the work waits until that callback has returned. The list is held by value
            // because the editor's own `components` can change before the action runs.
            MainWindow::addDeferredAction([brushes = std::move(brushes)] {
                refreshCurrentInspector();
                rebuildModels(brushes);
            });
        }
        void queueRebuild(std::vector<Component*> brushes)
        {
            // Used by the edits of a single face's mapping: the edited row already shows the new
            // value, so the rows are left alone and just the models are rebuilt.
            MainWindow::addDeferredAction([brushes = std::move(brushes)] { rebuildModels(brushes); });
        }
        // The brushes behind the keys of a record map, in key order.
        template <class Map>
        std::vector<Component*> brushesOf(const Map& map)
        {
            std::vector<Component*> list;
            // The null key holds a step's shared value and not a brush, so it is left out.
            for (const auto& entry : map)
                if (entry.first)
                    list.push_back(static_cast<Component*>(entry.first));
            return list;
        }

        void refreshIcon(CSGBrush& brush)
        {
            // The window may not exist and a brush may have no object, in which case there is no
            // node to update.
            if (hierarchyWindow && brush.getGameObject())
                hierarchyWindow->updateNodeIcon(brush.getGameObject()->getTransform());
        }

        // ---- The face snapshot of the steps that rebuild a brush's shape

        void keepFaces(UndoData& u, void* key, const CSGBrush& brush)
        {
            // The lists are appended to, so this must run once per brush and step, and before
            // setBrushType, while the old faces are still there. Each face adds two strings, two
            // vectors and one float: a brush with 6 faces leaves 12, 12 and 6 entries, which
            // restoreFaces reads back by the same strides.
            auto& strings = u.stringListData[key];
            auto& mapping = u.vec2ListData[key];
            auto& rotations = u.floatListData[key];
            for (const Face& face : brush.faces)
            {
                strings.push_back(locationOf(face.material));
                strings.push_back(nameOf(face.material));
                mapping.push_back(face.uvOffset);
                mapping.push_back(face.uvScale);
                rotations.push_back(face.uvRotation);
            }
        }

        void restoreFaces(const UndoData& u, void* key, CSGBrush& brush)
        {
            const auto strings = u.stringListData.find(key);
            const auto mapping = u.vec2ListData.find(key);
            const auto rotations = u.floatListData.find(key);
            // All three lists are needed to rebuild a face, so a brush without a full snapshot is
            // left as setBrushType made it.
            if (strings == u.stringListData.end() || mapping == u.vec2ListData.end() ||
                rotations == u.floatListData.end())
                return;
            // The smallest count wins, so neither the lists nor the brush are read past their end.
            // With 12 strings, 12 vectors, 6 rotations and a brush that now has 24 faces, min(6,
            // 6, 6, 24) restores the first 6.
            const std::size_t kept = std::min({strings->second.size() / 2, mapping->second.size() / 2,
                                               rotations->second.size(), brush.faces.size()});
            for (std::size_t k = 0; k < kept; ++k)
            {
                Face& face = brush.faces[k];
                // Materials are kept as location and name and loaded again here, so the undo
                // record holds no Material pointer. A face that had no material was stored as two
                // empty strings and gets null back.
                face.material = loadMaterial(strings->second[2 * k], strings->second[2 * k + 1]);
                face.uvOffset = mapping->second[2 * k];
                face.uvScale = mapping->second[2 * k + 1];
                face.uvRotation = rotations->second[k];
            }
        }

        // ---- Type, subdivisions, operation, shadows

        template <std::size_t Index>
        void applyType(UndoData* u)
        {
            // Index 0 is undo and 1 is redo, matching the order in which onChangeBrushType fills
            // the maps.
            if (u->intData.size() <= Index)
                return;
            for (const auto& [key, type] : u->intData[Index])
            {
                CSGBrush& brush = brushOf(key);
                brush.setBrushType(type);
                // Undo alone puts the snapshot back, and it must follow setBrushType, which builds
                // the shape whose faces are then filled. Redo repeats what the first change did,
                // which was setBrushType without a restore.
                if (Index == 0)
                    restoreFaces(*u, key, brush);
                refreshIcon(brush);
            }
            queueRefreshAndRebuild(brushesOf(u->intData[Index]));
        }

        // A count within 3..64 goes into the field and the shape is built again for the brush's type.
        template <std::int32_t CSGBrush::*Count>
        void applyCount(CSGBrush& brush, int count)
        {
            if (!countApplies(count))
                return;
            // The field is set first because the shape is built from it; passing the brush's
            // present type keeps the type and only builds again. An out-of-range count returns
            // above without touching field or shape.
            brush.*Count = count;
            brush.setBrushType(brush.brushType);
        }

        template <std::int32_t CSGBrush::*Count, std::size_t Index>
        void applyCountMap(UndoData* u)
        {
            if (u->intData.size() <= Index)
                return;
            // For a step whose new count was refused, say 12 to 100, redo does nothing to the
            // shape, and undo applies 12 again and then restores the faces from the snapshot.
            for (const auto& [key, count] : u->intData[Index])
            {
                CSGBrush& brush = brushOf(key);
                applyCount<Count>(brush, count);
                if (Index == 0)
                    restoreFaces(*u, key, brush);
            }
            queueRefreshAndRebuild(brushesOf(u->intData[Index]));
        }

        // Undo and redo of a brush value: map Index applied with Apply, then refresh and rebuild.
        template <class V, class Apply, std::size_t Index>
        void applyBrushMap(UndoData* u)
        {
            auto& list = Edit::ValueList<V>::of(*u);
            if (list.size() <= Index)
                return;
            // Apply{} creates the function object from its type alone, since an undo callback is a
            // plain function pointer and can carry no state. The lambdas passed as Apply must
            // therefore capture nothing.
            for (const auto& [key, stored] : list[Index])
                Apply{}(brushOf(key), Edit::ValueList<V>::load(stored));
            queueRefreshAndRebuild(brushesOf(list[Index]));
        }

        // ---- Materials of all faces or of a range of faces

        // Entries 2k, 2k + 1: location and name of face k's material, for the faces first..end-1 (all: 0..F).
        std::vector<std::string> keptMaterials(const CSGBrush& brush, std::size_t first, std::size_t end)
        {
            // The list is sized for all faces, not just the range, so face k has the same slots
            // whatever the range is: face 16 uses entries 32 and 33. Slots outside the range stay
            // empty, and restoreMaterials must be given the same range so that it does not read
            // them as "no material".
            std::vector<std::string> list(2 * brush.faces.size());
            for (std::size_t k = first; k < end && k < brush.faces.size(); ++k)
            {
                list[2 * k] = locationOf(brush.faces[k].material);
                list[2 * k + 1] = nameOf(brush.faces[k].material);
            }
            return list;
        }

        void restoreMaterials(CSGBrush& brush, const std::vector<std::string>& kept, std::size_t first,
                              std::size_t end)
        {
            // Three limits stop the loop: the end of the range, the brush's present face count and
            // the length of the kept list. The test on 2k + 1 makes sure the name entry exists as
            // well as the location.
            for (std::size_t k = first; k < end && k < brush.faces.size() && 2 * k + 1 < kept.size(); ++k)
                brush.faces[k].material = loadMaterial(kept[2 * k], kept[2 * k + 1]);
        }

        void giveMaterial(CSGBrush& brush, Material* material, std::size_t first, std::size_t end)
        {
            for (std::size_t k = first; k < end && k < brush.faces.size(); ++k)
                brush.faces[k].material = material;
        }

        // The range a material step covers: every face, or intData's first (map 0) and end (map 1).
        std::pair<std::size_t, std::size_t> rangeOf(const UndoData& u)
        {
            // A master material step stores no ints, and that absence is what marks it as covering
            // all faces; the loops that use the range cut SIZE_MAX down to the face count. A range
            // step stores both ends: the bottom slot of a cylinder with 8 segments gives {16, 24}.
            if (u.intData.size() < 2)
                return {0, SIZE_MAX};
            return {std::size_t(std::max(0, shared<int>(u, 0))), std::size_t(std::max(0, shared<int>(u, 1)))};
        }

        void undoMaterials(UndoData* u)
        {
            const auto [first, end] = rangeOf(*u);
            // The keys of stringListData double as the list of brushes the step touched, for redo
            // as well, although redo does not need the kept strings themselves.
            for (const auto& [key, kept] : u->stringListData)
                restoreMaterials(brushOf(key), kept, first, end);
            queueRefreshAndRebuild(brushesOf(u->stringListData));
        }
        void redoMaterials(UndoData* u)
        {
            const auto [first, end] = rangeOf(*u);
            // Redo loads by the dropped name again. An empty name, left by clearing the slot,
            // gives a null material and so clears the range again.
            const std::string location = shared<std::string>(*u, 0), name = shared<std::string>(*u, 1);
            for (const auto& entry : u->stringListData)
                giveMaterial(brushOf(entry.first), loadMaterial(location, name), first, end);
            queueRefreshAndRebuild(brushesOf(u->stringListData));
        }

        // ---- Master mapping values (every face of every brush)

        template <class V>
        auto& faceLists(UndoData& u);
        // Picks the per-face list storage of the undo record by value type, so that undoMaster,
        // redoMaster and changeMaster can be written once. A mapping field of another type needs
        // its own specialization here, placed before its first use.
        template <>
        auto& faceLists<glm::vec2>(UndoData& u) { return u.vec2ListData; }
        template <>
        auto& faceLists<float>(UndoData& u) { return u.floatListData; }
        template <>
        auto& faceLists<bool>(UndoData& u) { return u.boolListData; }

        template <class V, V Face::*Field>
        void undoMaster(UndoData* u)
        {
            for (const auto& [key, kept] : faceLists<V>(*u))
            {
                CSGBrush& brush = brushOf(key);
                // Old values return by position, so they fit as long as the faces are in the order
                // they had when recorded. The double bound covers a brush whose face count differs
                // from the list's length.
                for (std::size_t k = 0; k < kept.size() && k < brush.faces.size(); ++k)
                    brush.faces[k].*Field = kept[k];
            }
            queueRefreshAndRebuild(brushesOf(faceLists<V>(*u)));
        }
        template <class V, V Face::*Field>
        void redoMaster(UndoData* u)
        {
            // One value serves all faces, so redo needs no list per face; it takes just the
            // brushes from the keys of the lists.
            const V value = shared<V>(*u);
            for (const auto& entry : faceLists<V>(*u))
                for (Face& face : brushOf(entry.first).faces)
                    face.*Field = value;
            queueRefreshAndRebuild(brushesOf(faceLists<V>(*u)));
        }

        // ---- One face's values (face i kept under the null key of intData map 0)

        template <class V, V Face::*Field, std::size_t Index>
        void applyFaceMap(UndoData* u)
        {
            // The face index lives in the int maps while the values live in the maps of V. V must
            // not be int: the null key would then sit among the brush keys of map 0 and be passed
            // to brushOf.
            const int index = shared<int>(*u);
            auto& list = Edit::ValueList<V>::of(*u);
            if (list.size() <= Index)
                return;
            // A brush without this face was still recorded, and faceAt returning null skips it
            // here just as changeFace did.
            for (const auto& [key, stored] : list[Index])
                if (Face* face = faceAt(brushOf(key), index))
                    face->*Field = Edit::ValueList<V>::load(stored);
            queueRefreshAndRebuild(brushesOf(list[Index]));
        }

        // stringData maps: 0 old name, 1 new name, 2 old location, 3 new location.
        template <std::size_t NameMap, std::size_t LocationMap>
        void applyFaceMaterial(UndoData* u)
        {
            const int index = shared<int>(*u);
            // The template arguments pair a name map with its location map: <0, 2> is undo and <1,
            // 3> is redo. The four maps are filled together, so fewer than four means there is
            // nothing to apply.
            if (u->stringData.size() < 4)
                return;
            for (const auto& [key, name] : u->stringData[NameMap])
            {
                Face* face = faceAt(brushOf(key), index);
                if (!face)
                    continue;
                const auto location = u->stringData[LocationMap].find(key);
                // An empty name means the face had, or was given, no material. Its location may
                // still be filled, as it is when a slot is cleared, so the name decides.
                face->material = name.empty() || location == u->stringData[LocationMap].end()
                                     ? nullptr
                                     : loadMaterial(location->second, name);
            }
            queueRefreshAndRebuild(brushesOf(u->stringData[NameMap]));
        }

        // ---- The highlight quad

        struct QuadVertex
        {
            // These 20 bytes are copied as they are into the vertex buffer, so the order and size
            // of the fields must match Renderer::layouts.positionTexCoord.
            float x, y, z, u, v;
        };
        const QuadVertex quadVertices[4] = {{-1.0f, 1.0f, 0.0f, 0.0f, 0.0f},
                                            {1.0f, 1.0f, 0.0f, 32767.0f, 0.0f},
                                            {-1.0f, -1.0f, 0.0f, 0.0f, 32767.0f},
                                            {1.0f, -1.0f, 0.0f, 32767.0f, 32767.0f}};
        // Two triangles that share the diagonal between vertices 1 and 2. Seen from +z both run
        // counter-clockwise.
        const std::uint16_t quadIndices[6] = {0, 2, 1, 1, 2, 3};
        const glm::vec4 highlightColor(1.0f, 1.0f, 0.0f, 0.5f);
        // Depth always passes and is written, blended over everything drawn before; no culling.
        constexpr std::uint64_t highlightState = GFX_STATE_WRITE_RGB | GFX_STATE_WRITE_A | GFX_STATE_WRITE_Z |
                                                 GFX_STATE_DEPTH_TEST_ALWAYS | GFX_STATE_BLEND_ALPHA;
    }

    ComponentEditor* newCSGBrushEditor() { return new CSGBrushEditor(); }

    CSGBrushEditor::CSGBrushEditor()
    {
        setName("CSGBrushEditor");
        // The callback holds a bare `this`, so its id is kept and the destructor must remove it;
        // otherwise the renderer would call into a deleted editor.
        renderCallbackId = Renderer::addRenderCallback(
            [this](int overlayView, int, int firstView, RenderCamera* camera) {
                renderFaceHighlight(overlayView, firstView, camera);
            },
            0);
    }

    CSGBrushEditor::~CSGBrushEditor()
    {
        Renderer::removeRenderCallback(renderCallbackId);
        faceProps.clear();
    }

    void CSGBrushEditor::addMaterialSlot(Property* group, const std::string& label, Asset* shown,
                                         std::function<void(const std::string&)> onDrop)
    {
        // Drop and clear share one handler: a drop passes the material's name, a clear passes an
        // empty string. The handlers need no separate clear path, because loading an empty name
        // gives null and the undo step records the empty name like any other.
        PropAsset* slot = addAssetSlot(
            label, shown, {"material"}, [onDrop](Property*, const std::string& name) { onDrop(name); },
            [onDrop](Property*) { onDrop(std::string()); }, group);
        slot->slotIcon = MainWindow::loadEditorIcon("Assets/material.png");
    }

    void CSGBrushEditor::init(std::vector<Component*> list)
    {
        ComponentEditor::init(std::move(list));
        // A rebuild of the rows deleted the old group with the others.
        const auto& rows = treeView->root->children;
        // The pointer is only compared, not followed, because the group may already be deleted. If
        // it is no longer among the root's children, it and the face rows under it are forgotten
        // here; otherwise updateFaceProps would delete it a second time. If it is still there,
        // updateFaceProps removes it properly.
        if (std::find(rows.begin(), rows.end(), facesProperty) == rows.end())
        {
            facesProperty = nullptr;
            faceProps.clear();
        }
        if (components.empty())
            return;
        const CSGBrush& brush = *static_cast<CSGBrush*>(components.front());
        const int type = brush.brushType;

        auto* typeRow = new PropComboBox(this, "Type", {"Cube", "Sphere", "Cone", "Cylinder"});
        // The row index is used directly as the brush type, here and in onChangeBrushType, so the
        // order of the labels must follow the type numbers: 0 for Cube up to 3 for Cylinder.
        typeRow->currentIndex = type;
        typeRow->setOnChange([this](Property* row, int value) { onChangeBrushType(row, value); });
        addProperty(typeRow);
        auto* operation = new PropComboBox(this, "Operation", {"Add", "Subtract"});
        operation->currentIndex = brush.operation;
        operation->setOnChange([this](Property* row, int value) { onChangeBrushOperation(row, value); });
        addProperty(operation);
        Edit::addRow<PropBool>(this, "Cast shadows", brush.castShadows, &CSGBrushEditor::onChangeCastShadows);
        // A cube has no subdivisions to edit, and only the sphere (type 1) has stacks as well as
        // segments.
        if (type >= 1 && type <= 3)
            Edit::addRow<PropInt>(this, "Segments", int(brush.segments), &CSGBrushEditor::onChangeNumSegments);
        if (type == 1)
            Edit::addRow<PropInt>(this, "Stacks", int(brush.stacks), &CSGBrushEditor::onChangeNumStacks);

        // The master values: face 0's, or the defaults without faces.
        const Face first = brush.faces.empty() ? Face{} : brush.faces.front();
        const bool smooth = brush.faces.empty() ? false : first.smoothNormals;
        auto* group = new Property(this, "Brush");
        addProperty(group);
        addMaterialSlot(group, "Material", first.material, [this](const std::string& n) { onDropMasterMaterial(n); });
        // Wires a row to a member function and puts it under the group. The generic `v` lets one
        // lambda serve the vector, float and bool rows, whose handlers differ only in the value's
        // type.
        auto child = [this, group](auto* row, auto handler) {
            row->setOnChange([this, handler](Property* r, auto v) { (this->*handler)(r, v); });
            group->addChild(row);
        };
        child(new PropVector2(this, "UV Scale", first.uvScale), &CSGBrushEditor::onChangeMasterUVScale);
        child(new PropVector2(this, "UV Offset", first.uvOffset), &CSGBrushEditor::onChangeMasterUVOffset);
        child(new PropFloat(this, "UV Rotation", first.uvRotation), &CSGBrushEditor::onChangeMasterUVRotation);
        if (type != 0)
            child(new PropBool(this, "Smooth normals", smooth), &CSGBrushEditor::onChangeMasterSmoothNormals);

        // The face rows come last, so that they stand below the master rows. This function is also
        // called alone, after a master edit, to replace just those rows.
        updateFaceProps();
    }

    void CSGBrushEditor::updateFaceProps()
    {
        // faceProps points at rows inside the group, so it is emptied before the group is deleted;
        // hoveredFace would otherwise read freed rows during the next render. The group also has
        // to leave `properties` before deleteNode destroys it.
        faceProps.clear();
        if (facesProperty)
        {
            properties.erase(std::remove(properties.begin(), properties.end(), facesProperty), properties.end());
            treeView->deleteNode(facesProperty);
            facesProperty = nullptr;
        }
        if (components.empty())
            return;
        const CSGBrush& brush = *static_cast<CSGBrush*>(components.front());
        if (brush.brushType == int(CSGBrush::Type::Cube))
        {
            facesProperty = new Property(this, "Faces");
            for (std::size_t i = 0; i < brush.faces.size(); ++i)
            {
                const Face& face = brush.faces[i];
                // The index is captured by value in the handlers below, since they run long after
                // this loop has ended.
                const int index = int(i);
                auto* group = new Property(this, "Face " + std::to_string(i));
                facesProperty->addChild(group);
                addMaterialSlot(group, "Material", face.material,
                                [this, index](const std::string& n) { onDropMaterial(n, index); });
                auto* scale = new PropVector2(this, "UV Scale", face.uvScale);
                scale->setOnChange([this, index](Property* r, glm::vec2 v) { onChangeUVScale(r, v, index); });
                group->addChild(scale);
                auto* offset = new PropVector2(this, "UV Offset", face.uvOffset);
                offset->setOnChange([this, index](Property* r, glm::vec2 v) { onChangeUVOffset(r, v, index); });
                group->addChild(offset);
                auto* rotation = new PropFloat(this, "UV Rotation", face.uvRotation);
                rotation->setOnChange([this, index](Property* r, float v) { onChangeUVRotation(r, v, index); });
                group->addChild(rotation);
                // Rows are pushed in face order, so a position in faceProps is the face index that
                // hoveredFace returns. The cylinder branch pushes nothing, which means its slots
                // cause no highlight.
                faceProps.push_back(group);
            }
        }
        else if (brush.brushType == int(CSGBrush::Type::Cylinder))
        {
            facesProperty = new Property(this, "Faces");
            // The slots rely on the cylinder's face order: s top faces, then s side faces, then s
            // bottom faces. With 8 segments, top is 0..7, main is 8..15 and bottom is 16..23; the
            // ends in the table are exclusive.
            const int s = brush.segments;
            // Each slot shows the material of the first face in its range, or none if the brush
            // has fewer faces than that.
            const auto shownAt = [&brush](int k) { return k < int(brush.faces.size()) ? brush.faces[std::size_t(k)].material : nullptr; };
            const struct
            {
                const char* label;
                int first, end;
            } slots[] = {{"Top material", 0, s}, {"Bottom material", 2 * s, 3 * s}, {"Main material", s, 2 * s}};
            for (const auto& slot : slots)
            {
                const int first = slot.first, end = slot.end;
                addMaterialSlot(facesProperty, slot.label, shownAt(first),
                                [this, first, end](const std::string& n) { onDropMaterialRange(n, first, end); });
            }
        }
        // Spheres and cones reach this point with a null group, as they have no per-face rows.
        if (facesProperty)
            addProperty(facesProperty);
    }

    int CSGBrushEditor::hoveredFace() const
    {
        for (std::size_t i = 0; i < faceProps.size(); ++i)
            if (faceProps[i] && faceProps[i]->hovered)
                return int(i);
        return -1;
    }

    void CSGBrushEditor::queueFacesAndRebuild()
    {
        // The editor may be gone when the action runs, so it is looked up again through its
        // handle, and the rows are updated only if it still exists. The brushes are copied into
        // the action, so their models are rebuilt either way. Only the face rows are replaced,
        // because the master row that was edited already shows its value.
        MainWindow::addDeferredAction([handle = handle(), brushes = components] {
            if (PropertyEditor* alive = PropertyEditor::resolve(handle))
                static_cast<CSGBrushEditor*>(alive)->updateFaceProps();
            rebuildModels(brushes);
        });
    }

    // ---- Type, operation, shadows, subdivisions

    void CSGBrushEditor::onChangeBrushType(Property*, int type)
    {
        UndoData* u = Edit::beginChange("Change CSG brush type", &applyType<0>, &applyType<1>);
        auto& maps = Edit::values<int>(*u);
        for (Component* c : components)
        {
            CSGBrush& brush = *static_cast<CSGBrush*>(c);
            // The order matters: old type and faces must be recorded before setBrushType replaces
            // them. Maps 0 and 1 are what applyType<0> and applyType<1> read.
            maps[0][c] = brush.brushType;
            maps[1][c] = type;
            keepFaces(*u, c, brush);
            brush.setBrushType(type);
            refreshIcon(brush);
        }
        queueRefreshAndRebuild(components);
    }

    void CSGBrushEditor::onChangeBrushOperation(Property*, int operation)
    {
        // The same captureless lambda makes the change here and, through its type, in undo and
        // redo, so the three cannot drift apart. updateBounds has to follow the write to the
        // field.
        constexpr auto apply = [](CSGBrush& b, int v) {
            b.operation = v;
            b.updateBounds();
        };
        UndoData* u = Edit::beginChange("Change CSG brush operation", &applyBrushMap<int, decltype(apply), 0>,
                                        &applyBrushMap<int, decltype(apply), 1>);
        auto& maps = Edit::values<int>(*u);
        for (Component* c : components)
        {
            CSGBrush& brush = *static_cast<CSGBrush*>(c);
            maps[0][c] = brush.operation;
            maps[1][c] = operation;
            apply(brush, operation);
        }
        queueRefreshAndRebuild(components);
    }

    void CSGBrushEditor::onChangeCastShadows(Property*, bool value)
    {
        constexpr auto apply = [](CSGBrush& b, bool v) {
            b.castShadows = v;
            b.updateBounds();
        };
        UndoData* u = Edit::beginChange("Change CSG brush cast shadows", &applyBrushMap<bool, decltype(apply), 0>,
                                        &applyBrushMap<bool, decltype(apply), 1>);
        auto& maps = Edit::values<bool>(*u);
        for (Component* c : components)
        {
            CSGBrush& brush = *static_cast<CSGBrush*>(c);
            maps[0][c] = brush.castShadows;
            maps[1][c] = value;
            apply(brush, value);
        }
        queueRefreshAndRebuild(components);
    }

    namespace
    {
        // The segments or stacks step: the entry recorded even when outside 3..64 (then nothing changes).
        template <std::int32_t CSGBrush::*Count>
        void changeCount(const std::vector<Component*>& brushes, const char* text, int count)
        {
            UndoData* u = Edit::beginChange(text, &applyCountMap<Count, 0>, &applyCountMap<Count, 1>);
            auto& maps = Edit::values<int>(*u);
            for (Component* c : brushes)
            {
                CSGBrush& brush = *static_cast<CSGBrush*>(c);
                maps[0][c] = brush.*Count;
                maps[1][c] = count;
                keepFaces(*u, c, brush);
                applyCount<Count>(brush, count);
            }
            // The refresh also matters for a refused count: after typing 100 the row is filled
            // again from the brush, which still has its old count.
            queueRefreshAndRebuild(brushes);
        }
    }

    void CSGBrushEditor::onChangeNumSegments(Property*, int count)
    {
        changeCount<&CSGBrush::segments>(components, "Change CSG brush segments count", count);
    }

    void CSGBrushEditor::onChangeNumStacks(Property*, int count)
    {
        changeCount<&CSGBrush::stacks>(components, "Change CSG brush stacks count", count);
    }

    // ---- Materials

    void CSGBrushEditor::onDropMasterMaterial(const std::string& name)
    {
        UndoData* u = Edit::beginChange("Change CSG brush material", &undoMaterials, &redoMaterials);
        // Map 0 holds the location and map 1 the name, the order in which redoMaterials reads
        // them. No ints are stored, so rangeOf later reports all faces.
        keepShared<std::string>(*u, assetsFolder(), 2, 0);
        keepShared<std::string>(*u, name, 2, 1);
        Material* material = loadMaterial(assetsFolder(), name);
        for (Component* c : components)
        {
            CSGBrush& brush = *static_cast<CSGBrush*>(c);
            u->stringListData[c] = keptMaterials(brush, 0, brush.faces.size());
            giveMaterial(brush, material, 0, brush.faces.size());
        }
        queueRefreshAndRebuild(components);
    }

    void CSGBrushEditor::onDropMaterialRange(const std::string& name, int first, int end)
    {
        UndoData* u = Edit::beginChange("Change CSG brush material", &undoMaterials, &redoMaterials);
        keepShared<std::string>(*u, assetsFolder(), 2, 0);
        keepShared<std::string>(*u, name, 2, 1);
        // These two ints turn the step into a range step for rangeOf: first in map 0, exclusive
        // end in map 1. Undo and redo clamp negatives to 0 in the same way as the next line does,
        // so they cover the same faces as this change.
        keepShared<int>(*u, first, 2, 0);
        keepShared<int>(*u, end, 2, 1);
        const std::size_t from = std::size_t(std::max(0, first)), to = std::size_t(std::max(0, end));
        Material* material = loadMaterial(assetsFolder(), name);
        for (Component* c : components)
        {
            CSGBrush& brush = *static_cast<CSGBrush*>(c);
            u->stringListData[c] = keptMaterials(brush, from, to);
            giveMaterial(brush, material, from, to);
        }
        queueRefreshAndRebuild(components);
    }

    void CSGBrushEditor::onDropMaterial(const std::string& name, int index)
    {
        UndoData* u = Edit::beginChange("Change CSG brush material", &applyFaceMaterial<0, 2>,
                                        &applyFaceMaterial<1, 3>);
        auto& maps = Edit::values<std::string>(*u, 4);
        // Goes into the int maps, so it does not disturb the four string maps already referenced
        // by `maps`.
        keepShared<int>(*u, index, 1, 0);
        Material* material = loadMaterial(assetsFolder(), name);
        for (Component* c : components)
        {
            Face* face = faceAt(*static_cast<CSGBrush*>(c), index);
            // A brush without this face is recorded with an empty old name; undo and redo skip it
            // through faceAt, so the entry has no effect.
            maps[0][c] = nameOf(face ? face->material : nullptr);
            maps[1][c] = name;
            maps[2][c] = locationOf(face ? face->material : nullptr);
            maps[3][c] = assetsFolder();
            if (face)
                face->material = material;
        }
        queueRefreshAndRebuild(components);
    }

    // ---- Mapping of every face

    namespace
    {
        template <class V, V Face::*Field>
        void changeMaster(const std::vector<Component*>& brushes, const char* text, const V& value)
        {
            UndoData* u = Edit::beginChange(text, &undoMaster<V, Field>, &redoMaster<V, Field>);
            // The new value is stored once, while the old values need one list per brush because
            // faces may differ. With scales (1,1) and (2,2) set to (3,3), the lists keep both old
            // values and the record keeps a single (3,3) for redo.
            keepShared<V>(*u, value, 1, 0);
            auto& lists = faceLists<V>(*u);
            for (Component* c : brushes)
            {
                auto& kept = lists[c];
                for (Face& face : static_cast<CSGBrush*>(c)->faces)
                {
                    // Each old value is pushed before it is overwritten, in face order, which is
                    // how undoMaster matches it to its face. The models are not rebuilt here; the
                    // callers queue that.
                    kept.push_back(face.*Field);
                    face.*Field = value;
                }
            }
        }
    }

    void CSGBrushEditor::onChangeMasterUVScale(Property*, glm::vec2 value)
    {
        changeMaster<glm::vec2, &Face::uvScale>(components, "Change CSG brush UV coords scale", value);
        queueFacesAndRebuild();
    }

    void CSGBrushEditor::onChangeMasterUVOffset(Property*, glm::vec2 value)
    {
        changeMaster<glm::vec2, &Face::uvOffset>(components, "Change CSG brush UV coords offset", value);
        queueFacesAndRebuild();
    }

    void CSGBrushEditor::onChangeMasterUVRotation(Property*, float value)
    {
        changeMaster<float, &Face::uvRotation>(components, "Change CSG brush UV coords rotation", value);
        queueFacesAndRebuild();
    }

    void CSGBrushEditor::onChangeMasterSmoothNormals(Property*, bool value)
    {
        changeMaster<bool, &Face::smoothNormals>(components, "Change CSG brush smooth normals", value);
        queueFacesAndRebuild();
    }

    // ---- Mapping of one face

    namespace
    {
        // A brush without face `index` keeps it; its old value is the default face's.
        template <class V, V Face::*Field>
        void changeFace(const std::vector<Component*>& brushes, const char* text, const V& value, int index)
        {
            UndoData* u = Edit::beginChange(text, &applyFaceMap<V, Field, 0>, &applyFaceMap<V, Field, 1>);
            auto& maps = Edit::values<V>(*u);
            // The face index is kept once for the step, since the same face number is edited on
            // all the selected brushes.
            keepShared<int>(*u, index, 1, 0);
            for (Component* c : brushes)
            {
                Face* face = faceAt(*static_cast<CSGBrush*>(c), index);
                maps[0][c] = face ? face->*Field : Face{}.*Field;
                maps[1][c] = value;
                if (face)
                    face->*Field = value;
            }
            queueRebuild(brushes);
        }
    }

    void CSGBrushEditor::onChangeUVScale(Property*, glm::vec2 value, int face)
    {
        changeFace<glm::vec2, &Face::uvScale>(components, "Change CSG brush face UV coords scale", value, face);
    }

    void CSGBrushEditor::onChangeUVOffset(Property*, glm::vec2 value, int face)
    {
        changeFace<glm::vec2, &Face::uvOffset>(components, "Change CSG brush face UV coords offset", value, face);
    }

    void CSGBrushEditor::onChangeUVRotation(Property*, float value, int face)
    {
        changeFace<float, &Face::uvRotation>(components, "Change CSG brush face UV coords rotation", value, face);
    }

    // ---- Face highlight

    glm::mat4 CSGBrushEditor::faceQuadMatrix(int face, const glm::mat4& world)
    {
        // The quad (two units wide in its XY plane) over face i of the cube from -1 to 1: moved one unit out
        // along the face's axis, turned a quarter about x onto the x-z plane (faces 2, 3) or about y onto the
        // y-z plane (faces 4, 5). Through the world matrix T(P) R(Q) S this is T(P + Q c) R(Q) R(E) S(k); the
        // quarter turns only swap columns of the world matrix and flip one.
        glm::mat4 m = world;
        switch (face)
        {
        // Columns 0 to 2 of the matrix are the cube's axes in world space and column 3 is its
        // centre. Adding the z column moves the centre one local unit along z, so scale and
        // rotation are already included.
        case 0: m[3] += world[2]; break;
        case 1: m[3] -= world[2]; break;
        case 2:
        case 3:
            // The columns are read from `world`, not from `m`, because m[1] is already overwritten
            // when m[2] is set. With an identity matrix and face 2, the corner (1, 1, 0) becomes
            // (1, 0, 0) + (0, 0, 1) + (0, 1, 0) = (1, 1, 1), which lies in the plane y = 1.
            m[1] = world[2];   // y to +z
            m[2] = -world[1];  // z to -y
            m[3] += face == 2 ? world[1] : -world[1];
            break;
        case 4:
        case 5:
            // With an identity matrix and face 4, the corner (1, 1, 0) becomes (0, 0, -1) + (0, 1,
            // 0) + (1, 0, 0) = (1, 1, -1), which lies in the plane x = 1.
            m[0] = -world[2];  // x to -z
            m[2] = world[0];   // z to +x
            m[3] += face == 4 ? world[0] : -world[0];
            break;
        default: break;
        }
        return m;
    }

    void CSGBrushEditor::renderFaceHighlight(int overlayView, int, RenderCamera* camera)
    {
        // The callback is run for cameras in general, so others are turned away here and the
        // highlight appears just in the editor's view.
        if (!camera || !camera->isEditorCamera())
            return;
        // -1 covers both "no row is hovered" and "no face rows exist", so nothing is allocated in
        // either case.
        const int face = hoveredFace();
        if (face < 0)
            return;
        const gfx::VertexLayout& layout = Renderer::layouts.positionTexCoord;
        const gfx::UniformHandle albedo = Renderer::uniform(BuiltinUniform::AlbedoMap);
        const gfx::UniformHandle color = Renderer::uniform(BuiltinUniform::Color);
        // Every brush's quad is the same four vertices under its own matrix: one copy serves the frame.
        if (gfx::getAvailTransientVertexBuffer(4, layout) < 4 || gfx::getAvailTransientIndexBuffer(6) < 6)
            return;
        gfx::TransientVertexBuffer vertices;
        gfx::TransientIndexBuffer indices;
        gfx::allocTransientVertexBuffer(&vertices, 4, layout);
        gfx::allocTransientIndexBuffer(&indices, 6);
        if (!vertices.data || !indices.data)
            return;
        // Copies 4 vertices of 20 bytes and 6 indices of 2 bytes, exactly the amounts allocated
        // above.
        std::memcpy(vertices.data, quadVertices, sizeof quadVertices);
        std::memcpy(indices.data, quadIndices, sizeof quadIndices);
        // The brushes lie apart in memory: each is asked for a few brushes ahead, its object and transform after it.
        constexpr std::size_t brushAhead = 12, objectAhead = 8, transformAhead = 4;
        // The three distances form a chain in which each read finds its data already requested. At
        // brush i the code asks for component i + 12, reads component i + 8 (asked for four
        // brushes earlier) to find its object, and reads object i + 4 (also asked for four brushes
        // earlier) to find its transform. Changing one distance means keeping this order.
        const std::size_t count = components.size();
        for (std::size_t i = 0; i < count; ++i)
        {
            if (i + brushAhead < count && components[i + brushAhead])
                __builtin_prefetch(components[i + brushAhead]);
            if (i + objectAhead < count && components[i + objectAhead])
                if (GameObject* ahead = components[i + objectAhead]->getGameObject())
                    __builtin_prefetch(ahead);
            if (i + transformAhead < count && components[i + transformAhead])
                if (GameObject* ahead = components[i + transformAhead]->getGameObject())
                    if (Transform* t = ahead->getTransform())
                    {
                        // Three requests at offsets 0, 64 and 128 cover more than one cache line
                        // of the transform, as a single prefetch fetches only the line it points
                        // into.
                        __builtin_prefetch(t);
                        __builtin_prefetch(reinterpret_cast<const char*>(t) + 64);
                        __builtin_prefetch(reinterpret_cast<const char*>(t) + 128);
                    }
            Component* c = components[i];
            GameObject* object = c ? c->getGameObject() : nullptr;
            Transform* transform = object ? object->getTransform() : nullptr;
            if (!transform)
                continue;
            const glm::mat4 model = faceQuadMatrix(face, transform->getTransformMatrix());
            gfx::setVertexBuffer(0, &vertices);
            gfx::setIndexBuffer(&indices);
            gfx::setTransform(&model[0][0]);
            gfx::setState(highlightState, 0);
            if (Renderer::nullTexture)
                gfx::setTexture(0, albedo, Renderer::nullTexture->handle, UINT32_MAX);
            gfx::setUniform(color, &highlightColor[0]);
            // The submit discards all bound state, which is why buffers, matrix, state, texture
            // and colour are set again for each brush, although only the matrix differs.
            gfx::submit(gfx::ViewId(overlayView), Renderer::programs.simple, 0, GFX_DISCARD_ALL);
        }
    }
}
