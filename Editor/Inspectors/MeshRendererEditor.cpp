/*
 * Builds the inspector rows for a selection of mesh renderers and turns row edits into recorded
 * changes. init fills the rows from the first renderer; the edit handlers then write to the
 * selection through recordChange, Edit::change or, for material slots, a hand-filled undo record
 * that applySlot replays. Skin roots and slot materials are recorded by name or path, so applying
 * a step looks them up again. Shadow and material changes on a batching-static renderer end in
 * queueStaticBatchRebuild, which folds requests into one deferred rebuild.
 */
#include "Inspectors/MeshRendererEditor.h"

#include <algorithm>

#include "Assets/Material.h"
#include "Core/Engine.h"
#include "Core/GameObject.h"
#include "Core/IO.h"
#include "Inspectors/ComponentEdit.h"
#include "Inspectors/MaterialEditor.h"
#include "Renderer/MeshRenderer.h"
#include "Renderer/StaticBatching.h"
#include "Shell/MainWindow.h"
#include "Widgets/Property.h"
#include "Widgets/TreeView.h"
#include "Windows/AssetsWindow.h"
#include "Windows/HierarchyWindow.h"

namespace GX
{
    namespace
    {
        // True from the moment a rebuild is queued until its deferred action starts, so ten edits
        // made before that action runs cost one rebuild.
        bool staticRebuildQueued = false;

        std::string filePathOf(const Material* material)
        {
            // A null material gives the empty string. Location and name are joined as they are,
            // with no separator added.
            return material ? material->getLocation() + material->getName() : std::string();
        }

        bool sameMaterial(const Material* a, const Material* b)
        {
            // Null is settled before paths are compared: two empty slots match, while an empty
            // slot never matches a material, even one whose path is empty. Past this point, two
            // separate Material objects of the same file count as equal.
            if (!a || !b)
                return a == b;
            return filePathOf(a) == filePathOf(b);
        }

        bool batchingStatic(const MeshRenderer& renderer)
        {
            // A renderer without a game object counts as not static, so callers need no check of
            // their own.
            const GameObject* object = renderer.getGameObject();
            return object && object->getBatchingStatic();
        }

        // Slot `slot` of the renderer takes `material`; its per-instance copy goes. True when batching static.
        bool setSlot(MeshRenderer& renderer, int slot, Material* material)
        {
            // Rejected before the cast to the unsigned index, where -1 would become the largest
            // std::size_t. Nothing changes, so no rebuild is asked for.
            if (slot < 0)
                return false;
            const auto index = std::size_t(slot);
            // The shared list and the per-instance list get their own bounds checks, so a slot
            // present in one is handled even when the other is shorter. With two shared materials
            // and no copies, slot 1 is set and nothing is dropped.
            if (index < renderer.getSharedMaterials().size())
                renderer.setSharedMaterial(index, material);
            if (index < renderer.getMaterials().size())
                renderer.dropMaterial(index);
            return batchingStatic(renderer);
        }

        // Undo (entries 0, 1) and redo (entries 2, 3) of a slot step.
        template <std::size_t First>
        void applySlot(UndoData* u)
        {
            bool rebuild = false;
            // A record without both string maps or without the slot number is not applied, though
            // the inspector is still refreshed below. For First = 2 the string data needs at least
            // four entries.
            if (u->stringData.size() > First + 1 && !u->intData.empty())
            {
                // The slot sits under the null key because one number serves every renderer of the
                // step.
                const int slot = u->intData[0][nullptr];
                for (const auto& [key, location] : u->stringData[First])
                {
                    // Entry First holds the locations and First + 1 the names, matched by renderer
                    // key. A missing or empty half leaves the material null, which is how an empty
                    // slot is restored.
                    const auto name = u->stringData[First + 1].find(key);
                    Material* material = nullptr;
                    if (name != u->stringData[First + 1].end() && !location.empty() && !name->second.empty())
                        material = Material::load(location, name->second);
                    // setSlot stands left of || so that it runs for each renderer. The other way
                    // round, the first static renderer would short-circuit the rest and leave
                    // their slots unchanged.
                    rebuild = setSlot(Edit::target<Component, MeshRenderer>(key), slot, material) || rebuild;
                }
            }
            refreshCurrentInspector();
            if (rebuild)
                queueStaticBatchRebuild();
        }

        PropButton* slotButton(PropertyEditor* owner, const std::string& label, const std::string& text,
                               const char* icon)
        {
            // The button is created but not placed; the caller attaches it with addChild.
            auto* row = new PropButton(owner, label, text);
            row->image = MainWindow::loadEditorIcon(icon);
            return row;
        }
    }

    bool isProjectMaterial(const Material* material)
    {
        if (!material)
            return false;
        // The built-in folder has to equal the location exactly, while a system material is
        // recognised by its folder text at any position. An unset built-in path is skipped, as it
        // would otherwise match a material whose location is empty too.
        const std::string builtin = Engine::getSingleton()->builtinResourcesPath;
        const std::string location = material->getLocation();
        return !(!builtin.empty() && location == builtin) && location.find("system/materials/") == std::string::npos;
    }

    std::vector<Material*> withoutAdjacentRepeats(const std::vector<Material*>& list)
    {
        // Each entry is compared with the last one kept, so order matters: [A, A, B] becomes [A,
        // B], but [A, B, A] stays as it is. Null entries are kept, a run of them as one.
        std::vector<Material*> result;
        for (Material* material : list)
            if (result.empty() || !sameMaterial(result.back(), material))
                result.push_back(material);
        return result;
    }

    void queueStaticBatchRebuild()
    {
        if (staticRebuildQueued)
            return;
        staticRebuildQueued = true;
        MainWindow::addDeferredAction([] {
            // Cleared before the rebuild, so a request made while it runs queues a fresh one
            // instead of being lost.
            staticRebuildQueued = false;
            BatchedGeometry::getSingleton().rebuild(false);
        });
    }

    ComponentEditor* newMeshRendererEditor() { return new MeshRendererEditor(); }

    void MeshRendererEditor::init(std::vector<Component*> list)
    {
        ComponentEditor::init(std::move(list));
        if (components.empty())
            return;
        // The rows show the first renderer's values even when the others differ. The unchecked
        // cast relies on the selection holding nothing but MeshRenderer components.
        MeshRenderer& renderer = *static_cast<MeshRenderer*>(components.front());

        Edit::addRow<PropBool>(this, "Cast shadows", renderer.getCastShadows(), &MeshRendererEditor::onChangeCastShadows);
        // The renderer stores the index into this list, not the size itself: 3 shows "256".
        // Reordering the choices would change the meaning of stored values. An index beyond the
        // eight entries is shown as the last one, 7.
        auto* lightmap = new PropComboBox(this, "Lightmap size",
                                          {"Default", "64", "128", "256", "512", "1024", "2048", "4096"});
        lightmap->currentIndex = std::min<int>(renderer.lightmapSize, 7);
        lightmap->setOnChange([this](Property* row, int value) { onChangeLightmapSize(row, value); });
        addProperty(lightmap);
        auto* lod = Edit::addRow<PropFloat>(this, "LOD max distance", renderer.lodMaxDistance,
                                            &MeshRendererEditor::onChangeLodMaxDistance);
        lod->minValue = 1.0f;
        lod->maxValue = 200.0f;
        Edit::addRow<PropBool>(this, "Cull over max distance", renderer.cullOverMaxDistance,
                               &MeshRendererEditor::onChangeCullOverMaxDistance);

        // The first renderer alone decides whether the skin rows appear.
        if (renderer.isSkinned())
        {
            auto* skin = new Property(this, "Skin");
            skin->icon = MainWindow::loadEditorIcon("Inspector/skin.png");
            addProperty(skin);
            PropButton* root = slotButton(this, "Root", renderer.skinRoot ? renderer.skinRoot->getName() : "None",
                                          "Hierarchy/empty.png");
            root->setSupportedFormats({"::GameObject"});
            root->setOnDrop([this](TreeNode* row, TreeNode* dropped) { onDropSkinRoot(row, dropped); });
            root->setOnClick([this](Property* row) { onClickSkinRoot(row); });
            skin->addChild(root);
        }

        // With differing lists neither slot rows nor hosted material inspectors appear. A single
        // renderer always passes.
        if (haveSameMaterials())
            listMaterials();
    }

    bool MeshRendererEditor::haveSameMaterials()
    {
        if (components.empty())
            return true;
        // Renderers with [A, A, B] and [A, B] both reduce to [A, B] and count as the same, so a
        // true result does not promise equal slot counts.
        const std::vector<Material*> first =
            withoutAdjacentRepeats(static_cast<MeshRenderer*>(components.front())->getSharedMaterials());
        for (Component* component : components)
        {
            const std::vector<Material*>& own = static_cast<MeshRenderer*>(component)->getSharedMaterials();
            // Lists that are the same vector contents need no copy.
            if (own.size() == first.size() && std::equal(own.begin(), own.end(), first.begin()))
                continue;
            const std::vector<Material*> list = withoutAdjacentRepeats(own);
            // The sizes are compared first because std::equal reads as many entries from `first`
            // as `list` has, and would run past the end of a shorter one.
            if (list.size() != first.size() || !std::equal(list.begin(), list.end(), first.begin(), sameMaterial))
                return false;
        }
        return true;
    }

    void MeshRendererEditor::listMaterials()
    {
        if (components.empty())
            return;
        const std::vector<Material*>& slots = static_cast<MeshRenderer*>(components.front())->getSharedMaterials();
        auto* group = new Property(this, "Materials");
        group->icon = MainWindow::loadEditorIcon("Inspector/materials.png");
        addProperty(group);
        // One row per slot, repeats included, so `i` is the first renderer's real slot number and
        // can be captured by the drop and delete handlers.
        for (std::size_t i = 0; i < slots.size(); ++i)
        {
            Material* material = slots[i];
            const int slot = int(i);
            PropButton* row = slotButton(this, "Material " + std::to_string(i),
                                         material ? IO::getFileName(material->getName()) : "None",
                                         "Assets/material.png");
            row->setSupportedFormats({"material"});
            row->setOnDrop([this, slot](TreeNode* r, TreeNode* dropped) { onDropMaterial(r, dropped, slot); });
            // The name is copied into the click handler, which then does not depend on the
            // material still existing when the row is clicked.
            const std::string shown = material ? material->getName() : std::string();
            row->setOnClick([shown](Property*) {
                if (!shown.empty() && assetsWindow)
                    assetsWindow->focusOnFile(shown);
            });
            // Deleting reuses the drop handler with no dropped node, which empties the slot.
            row->setOnDelete([this, slot](Property* r) { onDropMaterial(r, nullptr, slot); });
            group->addChild(row);
        }
        // [A, A, B] gives three slot rows but two hosted inspectors when both are project
        // materials. isProjectMaterial also rejects null, which keeps the getName call below
        // valid.
        for (Material* material : withoutAdjacentRepeats(slots))
        {
            if (!isProjectMaterial(material))
                continue;
            auto* nested = new MaterialEditor();
            nested->init(material, false);
            auto* host = new PropEditorHost(this, IO::getFileName(material->getName()), nested);
            host->icon = MainWindow::loadEditorIcon("Assets/material.png");
            addProperty(host);
        }
    }

    void MeshRendererEditor::onChangeCastShadows(Property*, bool value)
    {
        recordChange<MeshRenderer>(
            "Change mesh renderer cast shadows", value, [](MeshRenderer& r) { return r.getCastShadows(); },
            [](MeshRenderer& r, bool v) {
                r.setCastShadows(v);
                // The check sits in the setter, so each batching-static renderer it is applied to
                // asks for a rebuild; the queue flag folds those requests into one.
                if (batchingStatic(r))
                    queueStaticBatchRebuild();
            });
    }

    void MeshRendererEditor::onChangeLightmapSize(Property*, int value)
    {
        recordChange<MeshRenderer>(
            "Change mesh renderer lightmap size", value, [](const MeshRenderer& r) { return int(r.lightmapSize); },
            [](MeshRenderer& r, int v) {
                // Clamped before narrowing to a byte: -1 would otherwise be stored as 255, beyond
                // the eight choices.
                r.lightmapSize = std::uint8_t(std::clamp(v, 0, 7));
                r.noteChanged();
            });
    }

    void MeshRendererEditor::onChangeLodMaxDistance(Property*, float value)
    {
        // The 1 to 200 range comes from the row limits set in init; the value is stored here as it
        // arrives.
        recordChange<MeshRenderer>(
            "Change mesh renderer LOD max distance", value, [](const MeshRenderer& r) { return r.lodMaxDistance; },
            [](MeshRenderer& r, float v) {
                r.lodMaxDistance = v;
                r.noteChanged();
            });
    }

    void MeshRendererEditor::onChangeCullOverMaxDistance(Property*, bool value)
    {
        recordChange<MeshRenderer>(
            "Change mesh renderer cull over max distance", value,
            [](const MeshRenderer& r) { return r.cullOverMaxDistance; },
            [](MeshRenderer& r, bool v) {
                r.cullOverMaxDistance = v;
                r.noteChanged();
            });
    }

    void MeshRendererEditor::onDropSkinRoot(TreeNode* row, TreeNode* dropped)
    {
        if (!dropped)
            return;
        if (auto* button = dynamic_cast<PropButton*>(row))
            button->text = dropped->name;
        // The change carries the root's unique name instead of a pointer, so the setter looks the
        // object up each time it is applied.
        Edit::change<Component, MeshRenderer>(
            components, "Change mesh renderer skin root", dropped->alias,
            [](const MeshRenderer& r) { return r.skinRootName; },
            [](MeshRenderer& r, const std::string& uniqueName) {
                r.skinRoot = objectByReference(uniqueName);
                // The stored name is taken from the object found, so a reference that resolves to
                // nothing clears root and name together. Bone links are reset last, once the new
                // root is in place.
                r.skinRootName = r.skinRoot ? r.skinRoot->getUniqueName() : std::string();
                r.resetBoneLinks();
            });
    }

    void MeshRendererEditor::onClickSkinRoot(TreeNode*)
    {
        if (components.empty())
            return;
        auto* renderer = static_cast<MeshRenderer*>(components.front());
        if (!renderer->skinRoot || !hierarchyWindow || !hierarchyWindow->treeView)
            return;
        // By the time the deferred action runs, the tree or the object may be gone. The lambda
        // therefore carries a handle, tested before the raw tree pointer is used, and the object's
        // name, looked up afresh.
        MainWindow::addDeferredAction([tree = hierarchyWindow->treeView, alive = hierarchyWindow->treeView->handle(),
                                       uniqueName = renderer->skinRoot->getUniqueName()] {
            if (!TreeView::resolve(alive))
                return;
            TreeNode* node = tree->getNodeByAlias(uniqueName);
            if (!node)
                return;
            tree->selectNodes({uniqueName}, false);
            tree->expandParents(node);
            tree->scrollToNode = node;
        });
    }

    void MeshRendererEditor::onDropMaterial(TreeNode* row, TreeNode* dropped, int slot)
    {
        const std::string assets = Engine::getSingleton()->assetsPath;
        const std::string path = droppedAssetPath(dropped);
        Material* material = nullptr;
        // No dropped node means "empty the slot" and goes on with a null material, unlike a file
        // that fails to load.
        if (dropped)
        {
            material = Material::load(assets, path);
            // A file that does not load changes no slot and records nothing.
            if (!material)
                return;
        }
        if (auto* button = dynamic_cast<PropButton*>(row))
            button->text = material ? IO::getFileName(material->getName()) : "None";

        // The template argument is the first of the two string entries to replay: 0 for the old
        // material, 2 for the new one.
        UndoData* u = Edit::beginChange("Set mesh renderer material", &applySlot<0>, &applySlot<2>);
        // Entries 0 and 1 hold the old location and name per renderer, 2 and 3 the new ones.
        // Replacing a.mat with b.mat puts a.mat in entry 1 and b.mat in entry 3.
        u->stringData.resize(4);
        u->intData.resize(1);
        u->intData[0][nullptr] = slot;
        bool rebuild = false;
        for (Component* component : components)
        {
            auto& renderer = *static_cast<MeshRenderer*>(component);
            void* key = Edit::keyOf(component);
            const std::vector<Material*>& shared = renderer.getSharedMaterials();
            // Read before setSlot replaces the entry. A slot this renderer does not have is
            // recorded as empty.
            const Material* old = slot >= 0 && std::size_t(slot) < shared.size() ? shared[std::size_t(slot)] : nullptr;
            u->stringData[0][key] = old ? old->getLocation() : std::string();
            u->stringData[1][key] = old ? old->getName() : std::string();
            u->stringData[2][key] = assets;
            // For an emptied slot the assets folder is still stored in entry 2, but the empty name
            // here makes applySlot redo it as null.
            u->stringData[3][key] = dropped ? path : std::string();
            rebuild = setSlot(renderer, slot, material) || rebuild;
        }
        updateEditor();
        if (rebuild)
            queueStaticBatchRebuild();
    }
}
