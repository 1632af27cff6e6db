/*
 * Holds the fixed table that ties each component type name to its inspector's maker, icon and
 * optional value refresh, and looks kinds up by name. The table is the single source: the list
 * accessor returns it directly, and the lookup indexes the same elements by pointer. A line with a
 * slot other than None also has a refresh function, and a line with None has null there, so the
 * two columns change together. An inspector name is given only where the inspector's constructor
 * does not set it.
 */
#include "Inspectors/InspectorKinds.h"

#include <unordered_map>

namespace GX
{
    namespace
    {
        using S = InspectorSlot;

        // One line per kind, blank lines between them: an inspector that lands changes only its own line
        // (its maker, and for the UI elements their value refresh).
        const std::vector<InspectorKind> kinds = {
            {"Transform", "TransformEditor", "Inspector/transform.png", S::Transform, newTransformEditor, updateTransformEditorValues},

            {"MeshRenderer", "MeshRendererEditor", "Hierarchy/mesh_renderer.png", S::None, newMeshRendererEditor, nullptr},

            {"DecalRenderer", "DecalRendererEditor", "Hierarchy/decal_renderer.png", S::None, newDecalRendererEditor, nullptr},

            {"Light", "LightEditor", "Hierarchy/light.png", S::None, newLightEditor, nullptr},

            {"Camera", "CameraEditor", "Hierarchy/camera.png", S::None, newCameraEditor, nullptr},

            {"Animation", "AnimationEditor", "Inspector/animation.png", S::None, newAnimationEditor, nullptr},

            {"Rigidbody", "RigidBodyEditor", "Inspector/rigidbody.png", S::None, newRigidBodyEditor, nullptr},

            {"BoxCollider", "BoxColliderEditor", "Inspector/box_collider.png", S::None, newBoxColliderEditor, nullptr},

            {"CapsuleCollider", "CapsuleColliderEditor", "Inspector/capsule_collider.png", S::None, newCapsuleColliderEditor, nullptr},

            {"SphereCollider", "SphereColliderEditor", "Inspector/sphere_collider.png", S::None, newSphereColliderEditor, nullptr},

            {"MeshCollider", nullptr, "Inspector/mesh_collider.png", S::None, newMeshColliderEditor, nullptr},

            {"TerrainCollider", nullptr, "Inspector/terrain_collider.png", S::None, newTerrainColliderEditor, nullptr},

            {"FixedJoint", nullptr, "Inspector/fixed_joint.png", S::None, newFixedJointEditor, nullptr},

            {"HingeJoint", nullptr, "Inspector/hinge_joint.png", S::None, newHingeJointEditor, nullptr},

            {"FreeJoint", nullptr, "Inspector/free_joint.png", S::None, newFreeJointEditor, nullptr},

            {"ConeTwistJoint", "ConeTwistJointEditor", "Inspector/hinge_joint.png", S::None, newConeTwistJointEditor, nullptr},

            {"Vehicle", "VehicleEditor", "Inspector/vehicle.png", S::None, newVehicleEditor, nullptr},

            {"AudioListener", nullptr, "Inspector/audio_listener.png", S::None, newAudioListenerEditor, nullptr},

            {"AudioSource", "AudioSourceEditor", "Inspector/audio_source.png", S::None, newAudioSourceEditor, nullptr},

            {"NavMeshAgent", nullptr, "Inspector/navmesh_agent.png", S::None, newNavMeshAgentEditor, nullptr},

            {"NavMeshObstacle", "NavMeshObstacleEditor", "Inspector/navmesh_obstacle.png", S::None, newNavMeshObstacleEditor, nullptr},

            {"Canvas", "CanvasEditor", "Hierarchy/canvas.png", S::None, newCanvasEditor, nullptr},

            {"Image", nullptr, "Hierarchy/image.png", S::UIElement, newImageEditor, updateUIElementEditorValues},

            {"Text", nullptr, "Hierarchy/text.png", S::UIElement, newTextEditor, updateUIElementEditorValues},

            {"Button", nullptr, "Hierarchy/button.png", S::UIElement, newButtonEditor, updateUIElementEditorValues},

            {"TextInput", "TextInputEditor", "Hierarchy/text_input.png", S::UIElement, newTextInputEditor, updateUIElementEditorValues},

            {"Mask", "MaskEditor", "Hierarchy/mask.png", S::UIElement, newMaskEditor, updateUIElementEditorValues},

            {"VideoPlayer", "VideoPlayerEditor", "Inspector/video_player.png", S::None, newVideoPlayerEditor, nullptr},

            {"MonoScript", "MonoScriptEditor", "Inspector/cs.png", S::None, newMonoScriptEditor, nullptr},

            {"Terrain", "TerrainEditor", "Inspector/terrain.png", S::None, newTerrainEditor, nullptr},

            {"ParticleSystem", nullptr, "Inspector/particle_system.png", S::None, newParticleSystemEditor, nullptr},

            {"Water", nullptr, "Inspector/water.png", S::None, newWaterEditor, nullptr},

            {"CloudSystem", nullptr, nullptr, S::None, newCloudSystemEditor, nullptr},

            {"Spline", nullptr, "Inspector/spline.png", S::None, newSplineEditor, nullptr},

            {"CSGModel", nullptr, "CSG/csg_model.png", S::None, newCSGModelEditor, nullptr},

            {"CSGBrush", nullptr, "CSG/brush_cube.png", S::None, newCSGBrushEditor, nullptr},
        };
    }

    // Returns the table itself and not a copy, so references and pointers to its elements stay
    // valid while the program runs. The table is filled during static initialization, so neither
    // this nor the lookup may be used from another file's static initializer.
    const std::vector<InspectorKind>& inspectorKinds() { return kinds; }

    // The match is exact and case-sensitive: "Light" gives the Light line, while "light" gives
    // null. The result points into the table, so it equals the address of the element met when
    // walking inspectorKinds().
    const InspectorKind* findInspectorKind(const std::string& typeName)
    {
        // Built once, on the first call, and then only read. Keeping pointers is possible because
        // the table is const and never grows, which would move its elements.
        static const std::unordered_map<std::string, const InspectorKind*> byName = [] {
            std::unordered_map<std::string, const InspectorKind*> map;
            // The loop variable must stay a reference: with a copy, the stored address would be
            // that of a temporary gone after each turn. If a type name were listed twice, emplace
            // would keep the first line.
            for (const InspectorKind& kind : kinds)
                map.emplace(kind.typeName, &kind);
            return map;
        }();
        // Null is the normal answer for a component type without a line, so callers must test the
        // result.
        const auto it = byName.find(typeName);
        return it == byName.end() ? nullptr : it->second;
    }
}
