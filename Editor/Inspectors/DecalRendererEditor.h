#pragma once

#include <string>
#include <vector>

#include "Inspectors/ComponentEditor.h"

namespace GX
{
    // The inspector of decal renderers: the "Material" slot and, for a project material, its embedded
    // material inspector. The steps record the decals' material pointers.
    class DecalRendererEditor : public ComponentEditor
    {
    public:
        // Stores the decals, then the slot and the embedded inspector of the first decal's material.
        void init(std::vector<Component*> list) override;

    private:
        // The dropped ".material" (path relative to the assets folder) on every decal; null when it does not load.
        void onChangeMaterial(Property* row, std::string path);
        void onClearMaterial(Property* row);
    };

    // The inspector of CSG models: its host row only, no rows and no steps.
    class CSGModelEditor : public ComponentEditor
    {
    public:
        CSGModelEditor();
    };

    // The object inspector's makers for "DecalRenderer" and "CSGModel".
    ComponentEditor* newDecalRendererEditor();
    ComponentEditor* newCSGModelEditor();
}
