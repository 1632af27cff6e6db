/*
 * Reads and writes whole scenes and the game objects in them. When a scene is read from shared,
 * packed, unswapped bytes, its objects are first only checked against the record plan and their
 * start positions kept; `decode` later turns one into a record through the ordinary `serialize`.
 * Otherwise, or when the check fails, the objects are read at once into `gameObjects`. Writing
 * joins both places into one list, deferred objects first. The deferred list keeps the bytes'
 * owner beside its pointers, which point into those bytes.
 */
#include "Serialization/SGameObject.h"

#include "Serialization/BinarySerializer.h"
#include "Serialization/RecordPlan.h"

#include <stdexcept>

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

        // One list per component type, each with its own count, so an object lacking a type still
        // stores a zero for it.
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
        // Lists are gated one version at a time: a version 2 object stores `textInputs` and
        // `csgModels` and ends there.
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
        if (isReading())
        {
            // Objects deferred by an earlier read would otherwise survive a read that fills
            // `gameObjects`, and be written out with them.
            deferredObjects.clear();
            // From shared bytes the objects are checked now, decoded on use;
            // a list that fails the check is read whole, failing as it does.
            const char* listStart = serializer->cursor;
            int32_t count = 0;
            // The plan checks packed values in native byte order, and the kept pointers need an
            // owner for the bytes; if one condition is missing, the list is read whole.
            if (serializer->bytesOwner && listStart && serializer->packedScalars && !serializer->swapBytes)
            {
                // Moves the cursor past the count, so the check starts at the first record.
                dataCount(count);
                gameObjects.clear();
                if (!deferredObjects.check(*serializer, count))
                {
                    // Back before the count, because `data` reads it again; otherwise the first
                    // record's leading bytes would be taken for a count.
                    serializer->cursor = listStart;
                    data(gameObjects);
                }
            }
            else
                data(gameObjects);
        }
        else if (!deferredObjects.empty())
        {
            // 3 deferred objects and 2 in `gameObjects` are written as one list of 5; the two
            // members themselves don't change.
            std::vector<SGameObject> objects = deferredObjects.decodeAll();
            objects.insert(objects.end(), gameObjects.begin(), gameObjects.end());
            data(objects);
        }
        else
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

namespace GX
{
    void DeferredObjects::clear()
    {
        owner.reset();
        end = nullptr;
        starts.reset();
        count = 0;
    }

    void DeferredObjects::decode(size_t i, SGameObject& record) const
    {
        BinarySerializer serializer;
        // The scene calls `check` only for unswapped bytes, so the setting is fixed here.
        serializer.swapBytes = false;
        // Tested before `starts` is indexed, which also covers the cleared state, where `starts`
        // is null and `count` is 0.
        if (i >= count)
            throw std::out_of_range("deferred object");
        serializer.deserializeAt(starts[i], end, &record);
    }

    std::vector<SGameObject> DeferredObjects::decodeAll() const
    {
        std::vector<SGameObject> records(count);
        for (size_t i = 0; i < count; ++i)
            decode(i, records[i]);
        return records;
    }

    bool DeferredObjects::operator==(const DeferredObjects& other) const
    {
        if (size() != other.size())
            return false;
        // Reused for each pair; checked records have the planned version, so no version-gated
        // field keeps a value from the pair before.
        SGameObject mine, theirs;
        for (size_t i = 0; i < size(); ++i)
        {
            decode(i, mine);
            other.decode(i, theirs);
            if (!(mine == theirs))
                return false;
        }
        return true;
    }

    // Takes over the list only if every record passes: on failure this object is left empty and
    // the serializer's cursor isn't moved, so the caller can go back and read the list whole.
    bool DeferredObjects::check(Serializer& serializer, int32_t objects)
    {
        clear();
        const RecordPlan& plan = Archive::planOf<SGameObject>();
        const char* cursor = serializer.cursor;
        const char* last = serializer.cursorEnd;
        // The count has passed the bytes-left check (4 bytes per object at least).
        // Filled by the check, so not cleared first.
        const auto n = static_cast<size_t>(objects);
        std::shared_ptr<const char*[]> found(new const char*[n]);
        cursor = plan.checkList(cursor, last, n, found.get());
        if (!cursor)
            return false;
        owner = serializer.bytesOwner;
        end = last;
        starts = std::move(found);
        count = n;
        // Continues after the last object, where the scene's next fields begin.
        serializer.cursor = cursor;
        return true;
    }
}
