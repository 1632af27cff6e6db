#pragma once

#include <string>
#include <vector>

namespace GX
{
    class ComponentEditor;

    // The object inspector's field that a kind's inspector also fills.
    enum class InspectorSlot
    {
        None,
        Transform,
        UIElement,
    };

    // One component kind that the object inspector lists: the inspector that edits it and its row's look.
    struct InspectorKind
    {
        // The component's type name (Component::getComponentType), also the row's label.
        const char* typeName;
        // The inspector's name set after construction; null when its constructor sets it.
        const char* editorName;
        // The row's icon below "Editor/Icons/"; null for none.
        const char* icon;
        InspectorSlot slot;
        // Makes the kind's inspector; null while it has none (its components get no row).
        ComponentEditor* (*make)();
        // Writes the first component's values into the inspector's rows without undo (transform and UI
        // element inspectors, after the objects moved by other means); null when it has nothing to write.
        void (*updateValues)(ComponentEditor*);
    };

    // The listed kinds, in the table's order.
    const std::vector<InspectorKind>& inspectorKinds();
    // The kind of that type name, or null when the object inspector does not list it.
    const InspectorKind* findInspectorKind(const std::string& typeName);

    // The makers of the kinds' inspectors, each defined beside its inspector. A kind's line in the table
    // (InspectorKinds.cpp) names its maker once the inspector exists.
    ComponentEditor* newTransformEditor();
    ComponentEditor* newMeshRendererEditor();
    ComponentEditor* newDecalRendererEditor();
    ComponentEditor* newLightEditor();
    ComponentEditor* newCameraEditor();
    ComponentEditor* newAnimationEditor();
    ComponentEditor* newRigidBodyEditor();
    ComponentEditor* newBoxColliderEditor();
    ComponentEditor* newCapsuleColliderEditor();
    ComponentEditor* newSphereColliderEditor();
    ComponentEditor* newMeshColliderEditor();
    ComponentEditor* newTerrainColliderEditor();
    ComponentEditor* newFixedJointEditor();
    ComponentEditor* newHingeJointEditor();
    ComponentEditor* newFreeJointEditor();
    ComponentEditor* newConeTwistJointEditor();
    ComponentEditor* newVehicleEditor();
    ComponentEditor* newAudioListenerEditor();
    ComponentEditor* newAudioSourceEditor();
    ComponentEditor* newNavMeshAgentEditor();
    ComponentEditor* newNavMeshObstacleEditor();
    ComponentEditor* newCanvasEditor();
    ComponentEditor* newImageEditor();
    ComponentEditor* newTextEditor();
    ComponentEditor* newButtonEditor();
    ComponentEditor* newTextInputEditor();
    ComponentEditor* newMaskEditor();
    ComponentEditor* newVideoPlayerEditor();
    ComponentEditor* newMonoScriptEditor();
    ComponentEditor* newTerrainEditor();
    ComponentEditor* newParticleSystemEditor();
    ComponentEditor* newWaterEditor();
    ComponentEditor* newCloudSystemEditor();
    ComponentEditor* newSplineEditor();
    ComponentEditor* newCSGModelEditor();
    ComponentEditor* newCSGBrushEditor();

    // The transform inspector's row refresh (TransformEditor.cpp).
    void updateTransformEditorValues(ComponentEditor* editor);
    // The UI element inspectors' Size and Anchor refresh (UIElementEditor.cpp), for every UI kind's line.
    void updateUIElementEditorValues(ComponentEditor* editor);
}
