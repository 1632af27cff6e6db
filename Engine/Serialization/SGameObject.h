#pragma once

#include "Serialization/SAnimation.h"
#include "Serialization/SAudioNavigation.h"
#include "Serialization/SCSGBrush.h"
#include "Serialization/SComponents.h"
#include "Serialization/SEffects.h"
#include "Serialization/SMatrix4.h"
#include "Serialization/SMonoScript.h"
#include "Serialization/SParticleSystem.h"
#include "Serialization/SPhysics.h"
#include "Serialization/SUI.h"

#include <memory>

namespace GX
{
    // One saved game object: identity, flags, world transform and one list of
    // records per component type.
    class SGameObject : public Archive
    {
    public:
        // Copying, moving and destroying are compiled once, in SGameObject.cpp.
        SGameObject();
        SGameObject(const SGameObject& other);
        SGameObject(SGameObject&& other) noexcept;
        SGameObject& operator=(const SGameObject& other);
        SGameObject& operator=(SGameObject&& other) noexcept;
        ~SGameObject() override;

        bool operator==(const SGameObject&) const;

        int getVersion() override { return 4; }
        void serialize(Serializer* s) override;

        bool enabled = true;
        std::string name;
        std::string uniqueName;
        // Unique name of the parent; empty at the root.
        std::string parentName;
        SVector3 position;
        SQuaternion rotation = SQuaternion(0, 0, 0, 1);
        SVector3 scale = SVector3(1, 1, 1);
        bool navigationStatic = false;
        bool lightingStatic = false;
        bool batchingStatic = false;
        int32_t tag = 0;
        int32_t layer = 0;
        bool occlusionStatic = false;

        std::vector<SMeshRenderer> meshRenderers;
        std::vector<SLight> lights;
        std::vector<SCamera> cameras;
        std::vector<SAnimation> animations;
        std::vector<SRigidBody> rigidBodies;
        std::vector<SBoxCollider> boxColliders;
        std::vector<SCapsuleCollider> capsuleColliders;
        std::vector<SMeshCollider> meshColliders;
        std::vector<SSphereCollider> sphereColliders;
        std::vector<SVehicle> vehicles;
        std::vector<SFixedJoint> fixedJoints;
        std::vector<SFreeJoint> freeJoints;
        std::vector<SHingeJoint> hingeJoints;
        std::vector<SAudioListener> audioListeners;
        std::vector<SAudioSource> audioSources;
        std::vector<SNavMeshAgent> navMeshAgents;
        std::vector<SNavMeshObstacle> navMeshObstacles;
        std::vector<SMonoScript> monoScripts;
        std::vector<SCanvas> canvases;
        std::vector<SImage> images;
        std::vector<SText> texts;
        std::vector<SButton> buttons;
        std::vector<STerrain> terrains;
        std::vector<SParticleSystem> particleSystems;
        std::vector<STerrainCollider> terrainColliders;
        std::vector<SConeTwistJoint> coneTwistJoints;
        std::vector<SWater> waters;
        std::vector<SMask> masks;
        std::vector<SSpline> splines;
        std::vector<SVideoPlayer> videoPlayers;
        std::vector<SCSGBrush> csgBrushes;
        std::vector<STextInput> textInputs;
        std::vector<SCSGModel> csgModels;
        std::vector<SDecalRenderer> decalRenderers;
        std::vector<SCloudSystem> cloudSystems;
    };

    // Navigation-mesh build settings, in the navigation system's order.
    class SNavMeshSettings : public Archive
    {
    public:
        bool operator==(const SNavMeshSettings&) const;

        void serialize(Serializer* s) override;

        float walkableSlopeAngle = 45;
        float walkableHeight = 2;
        float walkableClimb = 3.9f;
        float walkableRadius = 1.6f;
        float maxEdgeLength = 12;
        float maxSimplificationError = 3;
        float minRegionArea = 4;
        float mergeRegionArea = 20;
        float cellSize = 1;
        float cellHeight = 0.2f;
    };

    // The object list of a scene read from shared bytes: each object checked
    // in place by its field plan, decoded through SGameObject::serialize when
    // it is used. The bytes stay shared with every copy.
    class DeferredObjects
    {
    public:
        size_t size() const { return count; }
        bool empty() const { return count == 0; }
        void clear();
        // Object i, decoded into `record` (every field of its version set).
        void decode(size_t i, SGameObject& record) const;
        // Every object, decoded.
        std::vector<SGameObject> decodeAll() const;
        // Equal when the objects decode equal.
        bool operator==(const DeferredObjects& other) const;

        // Checks `objects` objects at the serializer's cursor and moves past
        // them; false (nothing kept, cursor unchanged) when any would fail to
        // read or has another version than the plan's.
        bool check(Serializer& serializer, int32_t objects);

    private:
        std::shared_ptr<const void> owner;
        const char* end = nullptr;
        // Each object's first byte; shared by copies, never changed.
        std::shared_ptr<const char* const[]> starts;
        size_t count = 0;
    };

    // Root record of scene and prefab files.
    class SScene : public Archive
    {
    public:
        // Copying, moving and destroying are compiled once, in SGameObject.cpp.
        SScene();
        SScene(const SScene& other);
        SScene(SScene&& other) noexcept;
        SScene& operator=(const SScene& other);
        SScene& operator=(SScene&& other) noexcept;
        ~SScene() override;

        bool operator==(const SScene&) const;

        int getVersion() override { return 2; }
        void serialize(Serializer* s) override;

        // Number of objects, deferred and decoded.
        size_t objectCount() const { return gameObjects.size() + deferredObjects.size(); }

        SColor ambientColor = SColor(0.7f, 0.7f, 0.7f, 1);
        SNavMeshSettings navMeshSettings;
        std::string skyboxMaterial;
        // Stored as 256 whatever it holds; reading leaves it unchanged.
        int32_t reserved = 256;
        int32_t skyModel = 0;
        std::vector<SGameObject> gameObjects;
        // Instead of `gameObjects` when read from shared bytes (the scene
        // loader): the objects checked, decoded on use; they come before
        // any in `gameObjects`.
        DeferredObjects deferredObjects;
        bool realtimeGI = true;
        float realtimeGIIntensity = 1;
        bool fogEnabled = false;
        bool fogIncludeSkybox = false;
        float fogStartDistance = 10;
        float fogEndDistance = 100;
        float fogDensity = 0.25f;
        SColor fogColor = SColor(1, 1, 1, 1);
        int32_t fogType = 0;
    };
}
