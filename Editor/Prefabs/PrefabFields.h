#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Serialization/SGameObject.h"

// The 35 component sections in the inspector's order: record type, member of GX::SGameObject, header text.
#define NORVA_PREFAB_SECTIONS(X) \
    X(SMeshRenderer, meshRenderers, "MeshRenderer") \
    X(SLight, lights, "Light") \
    X(SCamera, cameras, "Camera") \
    X(SAnimation, animations, "Animation") \
    X(SRigidBody, rigidBodies, "RigidBody") \
    X(SBoxCollider, boxColliders, "BoxCollider") \
    X(SCapsuleCollider, capsuleColliders, "CapsuleCollider") \
    X(SMeshCollider, meshColliders, "MeshCollider") \
    X(SSphereCollider, sphereColliders, "SphereCollider") \
    X(STerrainCollider, terrainColliders, "TerrainCollider") \
    X(SVehicle, vehicles, "Vehicle") \
    X(SFixedJoint, fixedJoints, "FixedJoint") \
    X(SFreeJoint, freeJoints, "FreeJoint") \
    X(SHingeJoint, hingeJoints, "HingeJoint") \
    X(SConeTwistJoint, coneTwistJoints, "ConeTwistJoint") \
    X(SAudioListener, audioListeners, "AudioListener") \
    X(SAudioSource, audioSources, "AudioSource") \
    X(SNavMeshAgent, navMeshAgents, "NavMeshAgent") \
    X(SNavMeshObstacle, navMeshObstacles, "NavMeshObstacle") \
    X(SCanvas, canvases, "Canvas") \
    X(SImage, images, "Image") \
    X(SText, texts, "Text") \
    X(SButton, buttons, "Button") \
    X(SMask, masks, "Mask") \
    X(SMonoScript, monoScripts, "MonoScript") \
    X(STerrain, terrains, "Terrain") \
    X(SParticleSystem, particleSystems, "ParticleSystem") \
    X(SWater, waters, "Water") \
    X(SCloudSystem, cloudSystems, "CloudSystem") \
    X(SSpline, splines, "Spline") \
    X(SVideoPlayer, videoPlayers, "VideoPlayer") \
    X(SCSGModel, csgModels, "CSGModel") \
    X(SCSGBrush, csgBrushes, "CSGBrush") \
    X(STextInput, textInputs, "TextInput") \
    X(SDecalRenderer, decalRenderers, "DecalRenderer")

namespace GX
{
    class Material;

    // The rows of the prefab draft inspector: Dear ImGui widgets that write
    // straight into a draft's records. Every row reads its value from the
    // record each frame and returns true in the frame it changed the record;
    // rows keep no undo of their own (the draft's snapshots do). Call them
    // inside an ImGui window on the UI thread.
    namespace PrefabFields
    {
        // The open draft's objects while the draft inspector draws them; null otherwise.
        extern std::vector<SGameObject>* currentObjects;
        // Shows a loaded shared material in the inspector ("Open shared material"); empty: nothing happens.
        extern std::function<void(Material*)> showMaterial;
        // Called after each row and button with its label while set (the last item is that row), for hit tests.
        extern std::function<void(const char* label)> afterRow;
        // Lists longer than this show their count only, and no rows.
        constexpr std::size_t listLimit = 512;

        // A text row; a label with "guid" picks an object of currentObjects, one with "Material", "Texture",
        // "File", "Path", "Mesh" or "Model" takes drops of asset tree rows, one with "Material" opens the material.
        bool field(const char* label, std::string& value);
        bool boolField(const char* label, bool& value);
        // Signed number box, step 1, fast step 100.
        bool intField(const char* label, int32_t& value);
        // Unsigned number box without step buttons.
        bool uintField(const char* label, uint32_t& value);
        // Drag, speed 0.01, unbounded, "%.3f".
        bool floatField(const char* label, float& value);
        bool vector2Field(const char* label, SVector2& value);
        bool vector3Field(const char* label, SVector3& value);
        bool vector4Field(const char* label, SVector4& value);
        bool colorField(const char* label, SColor& value);
        // "Rotation": the quaternion as glm's Euler angles in degrees, rebuilt from the dragged angles.
        bool rotationField(SQuaternion& value);

        // A list node "label (count)" with one row per element under the list's label (none past listLimit).
        bool floatArrayField(const char* label, std::vector<float>& values);
        bool stringArrayField(const char* label, std::vector<std::string>& values);
        bool vector3ArrayField(const char* label, std::vector<SVector3>& values);

        // The rows of one record, in its stored order.
        bool recordFields(SMeshRenderer& record);
        bool recordFields(SLight& record);
        bool recordFields(SCamera& record);
        bool recordFields(SRigidBody& record);
        bool recordFields(SVehicle& record);
        bool recordFields(SWheelInfo& record);
        bool recordFields(SCSGBrush& record);
        bool recordFields(SFaceInfo& record);
        bool recordFields(SUIElement& record);
        bool recordFields(SButton& record);
        bool recordFields(STextInput& record);
        bool recordFields(SMaterial& record);
        bool recordFields(SUniform& record);
        bool recordFields(SParticleSystem& record);
        bool recordFields(SParticleEmitter& record);
        bool recordFields(SParticleModifier& record);

        // One collapsing header per record of the object's list of one component type, open by default,
        // with "Remove component"; a removal ends the section's drawing for this frame.
        template <typename Record>
        bool componentSection(std::vector<Record>& records);

        // The object's 35 component sections in the inspector's order.
        bool componentSections(SGameObject& object);
    }
}
