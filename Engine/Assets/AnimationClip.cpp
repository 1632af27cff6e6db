/*
 * Holds keyframe clips: reads and writes them as binary records, cuts frame ranges out of them and
 * samples their nodes into local pose matrices. load turns a record into nodes that the clip owns
 * through raw pointers, and each such node points back to its clip, because sample needs the
 * clip's duration. Key times, durations and the sampled time share one unit, frames. Clips are
 * looked up by location and name, so loading one that is known but unloaded refills the same
 * object, and pointers to the clip survive an unload while pointers to its nodes do not.
 */
#include "Assets/AnimationClip.h"
#include "Assets/AnimationClipRecords.h"

#include "Components/Transform.h"
#include "Core/Debug.h"
#include "Core/Hash.h"
#include "Core/IO.h"
#include "Core/Services.h"
#include "Serialization/BinarySerializer.h"
#include "Serialization/Serializer.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cassert>
#include <stdexcept>

namespace GX
{
    namespace
    {
        glm::mat4 localMatrix(Transform* target)
        {
            if (!target)
                return glm::mat4(1.0f);
            // World is parent times local, so multiplying by the inverse of the parent's world
            // matrix leaves the local part. A root has no parent and its world matrix is already
            // local.
            const glm::mat4 world = target->getTransformMatrix();
            if (Transform* parent = target->getParent())
                return glm::inverse(parent->getTransformMatrix()) * world;
            return world;
        }

        // Interpolation factor between the previous and the next key of a channel.
        template <class Key, class Value>
        float channel(const std::vector<Key>& keys, float t, float duration, const Value& own, Value& from, Value& to)
        {
            const double time = t;
            float previousTime = 0.0f;
            from = own;
            // Finds the latest key at or before t. The search starts from time 0 with the target's
            // own value, which stays in use when no key has been reached yet. The >= lets a key at
            // exactly 0 replace it, and among keys with equal times the one earliest in the list
            // wins.
            for (auto it = keys.rbegin(); it != keys.rend(); ++it)
                if (it->time <= time && it->time >= static_cast<double>(previousTime))
                {
                    previousTime = static_cast<float>(it->time);
                    from = it->value;
                }
            float nextTime = duration;
            to = own;
            // Finds the nearest key after t, up to the duration. When there is none, the target's
            // own value stands at the end of the clip: with a duration of 30 and the last key at
            // 20, time 25 lies halfway between that key and the object's current value.
            for (const Key& key : keys)
                if (key.time > time && key.time <= static_cast<double>(nextTime))
                {
                    nextTime = static_cast<float>(key.time);
                    to = key.value;
                }
            const float span = nextTime - previousTime;
            // Both ends meet when t has reached a key that sits at the duration. Returning 0 keeps
            // the value of that key and avoids a division by zero; the negated test also catches
            // NaN.
            if (!(span > 0.0f))
                return 0.0f;
            // With keys at 10 and 20 and t at 15, the span is 10 and the result is 1 - (10 - 5) /
            // 10 = 0.5. The clamp holds times past the duration at 1.
            return std::clamp(1.0f - (span - (t - previousTime)) / span, 0.0f, 1.0f);
        }
    }

    glm::mat4& AnimationClipNode::sample(glm::mat4& out, float t, Transform* target)
    {
        // Without a clip, a positive duration or a target there is nothing to interpolate, so the
        // result is the target's present local matrix, or identity for a null target.
        if (!clip || !(clip->duration > 0.0f) || !target)
        {
            out = localMatrix(target);
            return out;
        }
        const float duration = clip->duration;

        glm::quat r0, r1;
        const float fr = channel(rotationKeys, t, duration, target->getLocalRotation(), r0, r1);
        // At factor 0 the earlier rotation is taken as it is, which skips the slerp and leaves the
        // key's value unchanged.
        const glm::quat rotation = fr > 0.0f ? glm::slerp(r0, r1, fr) : r0;

        glm::vec3 p0, p1;
        const float fp = channel(positionKeys, t, duration, target->getLocalPosition(), p0, p1);
        const glm::vec3 position = p0 + (p1 - p0) * fp;

        glm::vec3 s0, s1;
        const float fs = channel(scaleKeys, t, duration, target->getLocalScale(), s0, s1);
        const glm::vec3 scale = s0 + (s1 - s0) * fs;

        // Builds translation * rotation * scale directly: scaling the three rotation columns
        // equals multiplying by a scale matrix on the right, and the fourth column takes the
        // position. Scaling rows instead would apply the scale after the rotation.
        glm::mat4 m = glm::mat4_cast(rotation);
        m[0] *= scale.x;
        m[1] *= scale.y;
        m[2] *= scale.z;
        m[3] = glm::vec4(position, 1.0f);
        out = m;
        return out;
    }

    AnimationClip::AnimationClip() : Asset(Services::scripting().getClass("AnimationClip")) {}

    AnimationClip::~AnimationClip() { deleteNodes(); }

    void AnimationClip::deleteNodes()
    {
        for (AnimationClipNode* node : nodes)
            delete node;
        nodes.clear();
    }

    void AnimationClip::unload()
    {
        // Persistent clips keep their data. For others the object itself stays alive with its name
        // and location, which reload needs to fill it again.
        if (!loaded || persistent)
            return;
        loaded = false;
        deleteNodes();
        duration = 0.0f;
        framesPerSecond = defaultFramesPerSecond;
    }

    void AnimationClip::reload()
    {
        if ((location + name).empty())
            return;
        // Unloading first matters because load returns a clip that is still marked loaded without
        // reading its file. A persistent clip ignores the unload and so keeps its present data.
        if (loaded)
            unload();
        load(location, name, true);
    }

    void AnimationClip::unloadAll() { Asset::unloadAllOfType("AnimationClip"); }

    AnimationClip* AnimationClip::create(std::string location, std::string name)
    {
        // The lookup needs both strings, so it runs before they are moved from. Its result is used
        // by the assert alone, so builds with NDEBUG do not check for duplicates.
        [[maybe_unused]] Asset* cachedAsset = Asset::getLoadedAsset(location, name);
        assert(cachedAsset == nullptr && "Asset with these location and name already exists");
        auto* clip = new AnimationClip();
        clip->location = std::move(location);
        clip->name = std::move(name);
        return clip;
    }

    AnimationClip* AnimationClip::load(std::string location, std::string name, bool logMissing)
    {
        const std::string path = location + name;
        Asset* registered = Asset::getLoadedAsset(location, name);
        // The cast gives null both when nothing is registered and when the asset is of another
        // type; comparing with registered tells the two apart, and the second case is refused.
        auto* clip = dynamic_cast<AnimationClip*>(registered);
        if (registered && !clip)
        {
            Debug::log(Debug::loadingError(path, "animation clip") + "another asset is registered there", Debug::Error,
                       true);
            return nullptr;
        }
        if (clip && clip->loaded)
            return clip;
        // From here on an early return hands back whatever was found: null, or the known clip that
        // is still unloaded. A non-null result therefore does not prove that the clip has data.
        if (location.empty() || !Asset::checkName(location, name))
            return clip;
        if (!Asset::fileExists(location, name))
        {
            if (logMissing)
            {
                const bool folder = IO::isDirectory(location);
                Debug::log(Debug::loadingError((folder ? name : path), "animation clip") + "file does not exists",
                           Debug::Warning, true);
            }
            return clip;
        }
        if (!clip)
        {
            clip = new AnimationClip();
            clip->location = location;
            clip->name = name;
        }

        SAnimationClip record;
        try
        {
            // An exception from reading is logged and goes no further; the clip is then filled
            // from the record as it stands.
            Asset::readRecord(location, name, record, "AnimationClip");
        }
        catch (const std::exception& e)
        {
            Debug::log(Debug::loadingError(name, "animation clip") + Asset::describe(e), Debug::Info, true);
        }

        // A reused object may still own nodes, which have to be freed before the new ones are
        // added.
        clip->deleteNodes();
        clip->duration = record.duration;
        clip->framesPerSecond = record.framesPerSecond;
        for (const SAnimationClipNode& stored : record.nodes)
        {
            auto* node = new AnimationClipNode();
            node->name = stored.name;
            node->nameHash = Hash::fnv1a(stored.name);
            node->clip = clip;
            // Rounds times to float precision while keeping the double type. channel casts the key
            // time it picks to float and compares other keys against it, so the cast must be
            // exact: an unrounded 0.1 would become slightly larger than itself.
            auto single = [](double time) { return static_cast<double>(static_cast<float>(time)); };
            node->positionKeys.reserve(stored.positionKeys.size());
            for (const auto& k : stored.positionKeys)
                node->positionKeys.push_back({single(k.time), k.value.getValue()});
            node->scaleKeys.reserve(stored.scaleKeys.size());
            for (const auto& k : stored.scaleKeys)
                node->scaleKeys.push_back({single(k.time), k.value.getValue()});
            node->rotationKeys.reserve(stored.rotationKeys.size());
            for (const auto& k : stored.rotationKeys)
                node->rotationKeys.push_back({single(k.time), k.value.getValue()});
            clip->nodes.push_back(node);
        }
        clip->load();
        return clip;
    }

    std::string AnimationClip::fileNameFor(std::string path)
    {
        // The replacement covers the whole path, and the extension is added just when the path
        // does not contain it: "Hero|Walk" becomes "Hero_Walk.animation", while "Walk.animation"
        // stays as it is.
        std::replace(path.begin(), path.end(), '|', '_');
        if (path.find(".animation") == std::string::npos)
            path += ".animation";
        return path;
    }

    void AnimationClip::save(std::string path)
    {
        // Names and keys are copied into a record, but the name hash is left out because load
        // computes it again from the name. A failed write throws, so callers have to catch it.
        SAnimationClip record;
        record.duration = duration;
        record.framesPerSecond = framesPerSecond;
        for (const AnimationClipNode* node : nodes)
        {
            SAnimationClipNode& s = record.nodes.emplace_back();
            s.name = node->name;
            for (const auto& k : node->positionKeys)
            {
                STimeVector3& key = s.positionKeys.emplace_back();
                key.time = k.time;
                key.value = k.value;
            }
            for (const auto& k : node->scaleKeys)
            {
                STimeVector3& key = s.scaleKeys.emplace_back();
                key.time = k.time;
                key.value = k.value;
            }
            for (const auto& k : node->rotationKeys)
            {
                STimeQuaternion& key = s.rotationKeys.emplace_back();
                key.time = k.time;
                key.value = k.value;
            }
        }
        std::string error;
        if (!BinarySerializer::saveFile(fileNameFor(path), record, "AnimationClip", &error))
            throw std::invalid_argument(Serializer::writeFailed);
    }

    AnimationClip* AnimationClip::createFromFrameRange(AnimationClip* source, int startFrame, int endFrame,
                                                       std::string name)
    {
        if (!source)
            return nullptr;
        // The new clip gets the source's location, so its name must not already be taken there. It
        // exists in memory until someone calls save.
        AnimationClip* clip = create(source->location, std::move(name));
        clip->duration = static_cast<float>(endFrame - startFrame);
        clip->framesPerSecond = source->framesPerSecond;
        for (const AnimationClipNode* from : source->nodes)
        {
            auto* node = new AnimationClipNode();
            node->name = from->name;
            node->nameHash = from->nameHash;
            node->clip = clip;
            // The range is cut by key index, with endFrame excluded and limited to the number of
            // position keys. Frames 10 to 20 of a node with 15 position keys give first 10 and
            // last 15, so keys 10 to 14 are copied.
            const std::uint64_t last64 =
                std::min<std::uint64_t>(static_cast<std::uint64_t>(static_cast<std::int64_t>(endFrame)),
                                        from->positionKeys.size());
            const auto last = static_cast<std::size_t>(last64);
            // A negative start counts as 0, and a start past the end is pulled back to last, which
            // leaves the loop with nothing to copy.
            const std::size_t first =
                startFrame < 0 ? 0 : std::min(static_cast<std::size_t>(startFrame), last);
            // Subtracting the first index moves the cut to time 0, on the footing that key i lies
            // at frame i: a key at frame 12 in a cut from 10 lands at 2.
            const double shift = static_cast<double>(first);
            auto single = [](double time) { return static_cast<double>(static_cast<float>(time)); };
            for (std::size_t i = first; i < last; ++i)
            {
                node->positionKeys.push_back({single(from->positionKeys[i].time - shift), from->positionKeys[i].value});
                // The loop runs over position keys, so shorter scale or rotation lists need their
                // own bounds checks; they simply contribute fewer keys.
                if (i < from->scaleKeys.size())
                    node->scaleKeys.push_back({single(from->scaleKeys[i].time - shift), from->scaleKeys[i].value});
                if (i < from->rotationKeys.size())
                    node->rotationKeys.push_back(
                        {single(from->rotationKeys[i].time - shift), from->rotationKeys[i].value});
            }
            clip->nodes.push_back(node);
        }
        return clip;
    }
}
