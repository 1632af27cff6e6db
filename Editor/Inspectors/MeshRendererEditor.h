#pragma once

#include <vector>

#include "Inspectors/ComponentEditor.h"

namespace GX
{
    class Material;
    class TreeNode;

    // The inspector of mesh renderers: shadows, lightmap size, level of detail, the skin root of a skinned
    // renderer and the material slots, with an embedded material inspector for each project material.
    class MeshRendererEditor : public ComponentEditor
    {
    public:
        // Stores the renderers, then builds the rows from the first one.
        void init(std::vector<Component*> list) override;
        // Whether every edited renderer has the first one's material list (adjacent repeats counted once,
        // materials compared by file path).
        bool haveSameMaterials();
        // The "Materials" group with a slot row per material of the first renderer, then a hosted material
        // inspector per project material (adjacent repeats once).
        void listMaterials();

    private:
        void onChangeCastShadows(Property* row, bool value);
        void onChangeLightmapSize(Property* row, int value);
        void onChangeLodMaxDistance(Property* row, float value);
        void onChangeCullOverMaxDistance(Property* row, bool value);
        void onDropSkinRoot(TreeNode* row, TreeNode* dropped);
        void onClickSkinRoot(TreeNode* row);
        void onDropMaterial(TreeNode* row, TreeNode* dropped, int slot);
    };

    // Whether a material is a project one (neither in the built-in resources nor a system material).
    bool isProjectMaterial(const Material* material);
    // The slot list with adjacent entries of the same file path (or both empty) counted once.
    std::vector<Material*> withoutAdjacentRepeats(const std::vector<Material*>& list);
    // Queues one static-batch rebuild (no lightmap unwrapping) after the frame; further calls before it runs add none.
    void queueStaticBatchRebuild();

    // A new mesh renderer inspector (the object inspector's maker for "MeshRenderer").
    ComponentEditor* newMeshRendererEditor();
}
