#include "Serialization/SGameObject.h"

namespace GX
{
    SGameObject::SGameObject() = default;
    SGameObject::SGameObject(const SGameObject&) = default;
    SGameObject::SGameObject(SGameObject&&) noexcept = default;
    SGameObject& SGameObject::operator=(const SGameObject&) = default;
    SGameObject& SGameObject::operator=(SGameObject&&) noexcept = default;
    SGameObject::~SGameObject() = default;

    bool SGameObject::operator==(const SGameObject&) const = default;
    void SGameObject::serialize(Serializer* s)
    {
        Archive::serialize(s);
        data(enabled);
        data(name);
        data(uniqueName);
        data(parentName);
        data(position);
        data(rotation);
        data(scale);
        data(navigationStatic);
        data(lightingStatic);
        data(batchingStatic);
        data(tag);
        data(layer);
        data(occlusionStatic);

        data(meshRenderers);
        data(lights);
        data(cameras);
        data(animations);
        data(rigidBodies);
        data(boxColliders);
        data(capsuleColliders);
        data(meshColliders);
        data(sphereColliders);
        data(vehicles);
        data(fixedJoints);
        data(freeJoints);
        data(hingeJoints);
        data(audioListeners);
        data(audioSources);
        data(navMeshAgents);
        data(navMeshObstacles);
        data(monoScripts);
        data(canvases);
        data(images);
        data(texts);
        data(buttons);
        data(terrains);
        data(particleSystems);
        data(terrainColliders);
        data(coneTwistJoints);
        data(waters);
        data(masks);
        data(splines);
        data(videoPlayers);
        data(csgBrushes);
        if (version >= 1)
            data(textInputs);
        if (version >= 2)
            data(csgModels);
        if (version >= 3)
            data(decalRenderers);
        if (version >= 4)
            data(cloudSystems);
    }

    bool SNavMeshSettings::operator==(const SNavMeshSettings&) const = default;
    void SNavMeshSettings::serialize(Serializer* s)
    {
        Archive::serialize(s);
        data(walkableSlopeAngle);
        data(walkableHeight);
        data(walkableClimb);
        data(walkableRadius);
        data(maxEdgeLength);
        data(maxSimplificationError);
        data(minRegionArea);
        data(mergeRegionArea);
        data(cellSize);
        data(cellHeight);
    }

    SScene::SScene() = default;
    SScene::SScene(const SScene&) = default;
    SScene::SScene(SScene&&) noexcept = default;
    SScene& SScene::operator=(const SScene&) = default;
    SScene& SScene::operator=(SScene&&) noexcept = default;
    SScene::~SScene() = default;

    bool SScene::operator==(const SScene&) const = default;
    void SScene::serialize(Serializer* s)
    {
        Archive::serialize(s);
        data(ambientColor);
        data(navMeshSettings);
        data(skyboxMaterial);
        // Always written as 256; the stored value is read and dropped.
        int32_t reservedValue = 256;
        data(reservedValue);
        data(skyModel);
        data(gameObjects);
        if (version >= 1)
        {
            data(realtimeGI);
            data(realtimeGIIntensity);
        }
        if (version >= 2)
        {
            data(fogEnabled);
            data(fogIncludeSkybox);
            data(fogStartDistance);
            data(fogEndDistance);
            data(fogDensity);
            data(fogColor);
            data(fogType);
        }
    }
}
