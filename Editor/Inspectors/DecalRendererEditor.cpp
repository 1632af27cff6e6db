/*
 * Shows and changes the material of the selected decals, and makes the inspectors for decals and
 * CSG models. The rows are built from the first decal, while a change or removal is handed to
 * Edit::change with the whole component list. Both callbacks update the slot, record the edit and
 * then refresh, since the embedded material inspector depends on which material is set.
 */
#include "Inspectors/DecalRendererEditor.h"

#include "Assets/Material.h"
#include "Core/Engine.h"
#include "Core/IO.h"
#include "Effects/DecalRenderer.h"
#include "Inspectors/ComponentEdit.h"
#include "Inspectors/MaterialEditor.h"
#include "Inspectors/MeshRendererEditor.h"
#include "Shell/MainWindow.h"
#include "Widgets/Property.h"

namespace GX
{
    namespace
    {
        // The material travels through Edit::change as void*, so this pair must agree on the real
        // type: whatever is passed as the new value has to be a Material* or null.
        void* readMaterial(const DecalRenderer& d) { return static_cast<void*>(d.material); }
        void applyMaterial(DecalRenderer& d, void* material) { d.material = static_cast<Material*>(material); }
    }

    ComponentEditor* newDecalRendererEditor() { return new DecalRendererEditor(); }
    ComponentEditor* newCSGModelEditor() { return new CSGModelEditor(); }

    // The name is set here because the CSGModel line of the kinds table has a null editorName; the
    // decal inspector gets its name from its line.
    CSGModelEditor::CSGModelEditor() { setName("CSGModelEditor"); }

    void DecalRendererEditor::init(std::vector<Component*> list)
    {
        ComponentEditor::init(std::move(list));
        if (components.empty())
            return;
        // The list was moved into the base class, so only components may be read from here on.
        // They must all be decal renderers, as the cast does not check.
        Material* material = static_cast<DecalRenderer*>(components.front())->material;
        PropAsset* slot = addAssetSlot(
            "Material", material, {"material"}, [this](Property* row, std::string path) { onChangeMaterial(row, path); },
            [this](Property* row) { onClearMaterial(row); });
        slot->slotIcon = MainWindow::loadEditorIcon("Assets/material.png");
        // Other materials get the slot alone. The material is dereferenced below, after this
        // check.
        if (!isProjectMaterial(material))
            return;
        auto* nested = new MaterialEditor();
        nested->init(material, false);
        auto* host = new PropEditorHost(this, IO::getFileName(material->getName()), nested);
        host->icon = MainWindow::loadEditorIcon("Assets/material.png");
        addProperty(host);
    }

    void DecalRendererEditor::onChangeMaterial(Property* row, std::string path)
    {
        Material* material = Material::load(Engine::getSingleton()->assetsPath, path);
        if (auto* slot = dynamic_cast<PropAsset*>(row))
            slot->setAsset(material);
        Edit::change<Component, DecalRenderer>(components, "Change decal material", static_cast<void*>(material),
                                               [](const DecalRenderer& d) { return readMaterial(d); },
                                               [](DecalRenderer& d, void* m) { applyMaterial(d, m); });
        refreshCurrentInspector();
    }

    void DecalRendererEditor::onClearMaterial(Property* row)
    {
        if (auto* slot = dynamic_cast<PropAsset*>(row))
            slot->setAsset(nullptr);
        // The null is cast to void* so that the new value has the same type that the reader and
        // writer use.
        Edit::change<Component, DecalRenderer>(components, "Remove decal material", static_cast<void*>(nullptr),
                                               [](const DecalRenderer& d) { return readMaterial(d); },
                                               [](DecalRenderer& d, void* m) { applyMaterial(d, m); });
        refreshCurrentInspector();
    }
}
