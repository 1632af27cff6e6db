/*
 * Plays clips on an object's subtree by blending sampled local matrices and writing the results
 * back, parents first. playByIndex saves the untouched poses and puts a new state at the front of
 * states; onUpdate advances the states through updateAnimation and then shifts the weights towards
 * the front one. stop() puts the saved poses back. Clip nodes find their transforms by name hash
 * in a flattened copy of the subtree, rebuilt when the engine's hierarchyVersion changes. The end
 * of the code registers the component for saving, cloning and creation.
 */
#include "Animation/Animation.h"

#include <algorithm>
#include <functional>
#include <unordered_set>
#include <utility>

#include "Assets/AnimationClip.h"
#include "Components/Transform.h"
#include "Core/CreatableComponents.h"
#include "Core/Engine.h"
#include "Core/GameObject.h"
#include "Core/Hash.h"
#include "Core/Services.h"
#include "Core/Time.h"
#include "Serialization/ComponentKinds.h"
#include "Serialization/SAnimation.h"

namespace GX
{
    namespace
    {
        // The transform's matrix relative to its parent.
        glm::mat4 localMatrix(Transform* transform)
        {
            // This is the inverse of the write in updateAnimation, where world is the parent's
            // matrix times the local one. Without a parent the two are equal.
            const glm::mat4 world = transform->getTransformMatrix();
            if (Transform* parent = transform->getParent())
                return glm::inverse(parent->getTransformMatrix()) * world;
            return world;
        }

        // Appends the descendants depth first, each before its children.
        void collectDescendants(Transform* transform, std::vector<Transform*>& out)
        {
            for (Transform* child : transform->getChildren())
            {
                out.push_back(child);
                collectDescendants(child, out);
            }
        }

        // The object's descendants (not the object), parents before children.
        std::vector<Transform*> descendantsOf(GameObject* object)
        {
            std::vector<Transform*> out;
            if (object && object->getTransform())
                collectDescendants(object->getTransform(), out);
            return out;
        }
    }

    Animation::Animation() { initManagedObject("Animation"); }

    Animation::~Animation() = default;

    void Animation::addAnimationClip(const AnimationClipInfo& entry) { clips.push_back(entry); }

    void Animation::insertAnimationClip(int index, const AnimationClipInfo& entry)
    {
        // Out-of-range positions are pulled in: with three clips, index 10 appends and -1 inserts
        // at the front.
        const int at = std::clamp(index, 0, getNumAnimationClips());
        clips.insert(clips.begin() + at, entry);
    }

    void Animation::removeAnimationClip(int index)
    {
        if (index < 0 || index >= getNumAnimationClips())
            return;
        clips.erase(clips.begin() + index);
    }

    AnimationClipInfo* Animation::getAnimationClipInfo(int index)
    {
        if (index < 0 || index >= getNumAnimationClips())
            return nullptr;
        // The pointer leads into the vector, so it holds only until an entry is added, inserted or
        // removed.
        return &clips[static_cast<std::size_t>(index)];
    }

    AnimationClipInfo* Animation::findAnimationClipInfo(const std::string& name)
    {
        // Where names repeat, the first entry wins, as in play().
        for (AnimationClipInfo& entry : clips)
            if (entry.name == name)
                return &entry;
        return nullptr;
    }

    void Animation::play(const std::string& name, float fade)
    {
        // An unknown name changes nothing, and what is playing goes on.
        for (std::size_t i = 0; i < clips.size(); ++i)
            if (clips[i].name == name)
            {
                playByIndex(static_cast<int>(i), fade);
                return;
            }
    }

    void Animation::playByIndex(int index, float fade)
    {
        // Refused before anything is touched, so a bad index or an entry without a clip does not
        // interrupt the current clip.
        if (index < 0 || index >= getNumAnimationClips() || !clips[static_cast<std::size_t>(index)].clip)
            return;
        // Must come before the new state can move anything, as these are the poses stop() returns
        // to.
        storeInitialTransforms();
        // Without a fade the old states go at once, which also gives the new one full weight
        // below.
        if (fade <= 0.0f)
            states.clear();
        fadeTime = fade;
        // Only the previous newest state stays beside the new one.
        while (states.size() >= 2)
            states.pop_back();
        State state;
        state.clipIndex = index;
        // A first clip starts at full weight even when a fade was asked for, since there is
        // nothing to blend with. Otherwise the new state starts at 0 and onUpdate raises it.
        state.weight = states.empty() ? 1.0f : 0.0f;
        state.time = static_cast<float>(clips[static_cast<std::size_t>(index)].startFrame);
        // The front is the newest; the trimming above and the fade in onUpdate both rely on that
        // order.
        states.insert(states.begin(), state);
    }

    void Animation::storeInitialTransforms()
    {
        // Poses already saved are kept. A second clip started during the first would otherwise
        // save half-animated poses as the originals.
        if (!initialTransforms.empty())
            return;
        for (Transform* transform : descendantsOf(gameObject))
        {
            StoredPose pose;
            pose.matrix = localMatrix(transform);
            pose.position = transform->getLocalPosition();
            pose.rotation = transform->getLocalRotation();
            pose.scale = transform->getLocalScale();
            // Keyed by unique name rather than by pointer, so that a clone can carry the map over
            // and onRemapReference can rename its keys.
            initialTransforms[transform->getGameObject()->getUniqueNameHash()] = pose;
        }
    }

    void Animation::stop()
    {
        // Parents first; a transform below a restored one follows it once.
        const std::vector<Transform*> transforms = descendantsOf(gameObject);
        // Restores poses only; the states stay until reset() empties them. An object with no saved
        // pose, such as one added after play began, is updated only if its parent was restored.
        std::unordered_set<Transform*> restored;
        for (Transform* transform : transforms)
        {
            auto it = initialTransforms.find(transform->getGameObject()->getUniqueNameHash());
            if (it != initialTransforms.end())
            {
                transform->setLocalTransform(it->second.position, it->second.rotation, it->second.scale, false);
                restored.insert(transform);
            }
            else if (restored.count(transform->getParent()))
            {
                transform->updateTransform();
                restored.insert(transform);
            }
        }
        // Emptied so that the next play saves fresh poses.
        initialTransforms.clear();
    }

    void Animation::reset()
    {
        states.clear();
        stop();
    }

    void Animation::collectSubtree()
    {
        // Kept while no object is created, destroyed, renamed or moved.
        const std::uint64_t version = Engine::getSingleton()->hierarchyVersion;
        // The cache holds for one owner at one version. A null owner never counts as cached.
        if (subtreeOwner == gameObject && subtreeVersion == version && subtreeOwner)
            return;
        subtreeOwner = gameObject;
        subtreeVersion = version;
        // All three lists are emptied before the check below, so without an object updateAnimation
        // has nothing to write.
        subtree.clear();
        parentIndex.clear();
        byName.clear();
        if (!gameObject || !gameObject->getTransform())
            return;
        // Depth first, each object before its children.
        appendSubtree(gameObject->getTransform(), -1);
        // By hash, the earliest object of each name first.
        std::sort(byName.begin(), byName.end());
    }

    void Animation::appendSubtree(Transform* transform, int parent)
    {
        // Taken before the push, so it is the transform's own slot. For A with children B and D,
        // and C under B, the order is A, B, C, D and the parents are -1, 0, 1, 0. Unlike
        // descendantsOf, this includes the object itself.
        const int index = static_cast<int>(subtree.size());
        subtree.push_back(transform);
        parentIndex.push_back(parent);
        byName.emplace_back(static_cast<std::uint64_t>(transform->getGameObject()->getNameHash()), index);
        for (Transform* child : transform->getChildren())
            appendSubtree(child, index);
    }

    int Animation::findTarget(std::uint64_t nameHash) const
    {
        // Searching for the hash with index 0 lands on its lowest index, so the earliest of
        // several equal names is taken. With (5,1), (5,3), (9,2), hash 5 gives 1, while 7 stops at
        // (9,2) and gives -1.
        auto it = std::lower_bound(byName.begin(), byName.end(), std::make_pair(nameHash, 0));
        return it != byName.end() && it->first == nameHash ? it->second : -1;
    }

    void Animation::updateAnimation(float deltaTime)
    {
        const float timeScale = Time::timeScale;
        collectSubtree();
        // Old sums are left in place; touched tells which slots were written in this update, and
        // the others must not be read.
        sums.resize(subtree.size());
        touched.assign(subtree.size(), 0);
        ended.clear();
        const glm::mat4 identity(1.0f);

        for (State& state : states)
        {
            // States refer to clips by index, which may have gone out of range since entries were
            // removed.
            if (state.clipIndex < 0 || state.clipIndex >= getNumAnimationClips())
                continue;
            const AnimationClipInfo& entry = clips[static_cast<std::size_t>(state.clipIndex)];
            AnimationClip* clip = entry.clip;
            if (!clip)
                continue;

            // A state of zero weight is not sampled, but its time below still runs.
            if (state.weight > 0.0f)
            {
                for (AnimationClipNode* node : clip->nodes)
                {
                    const int found = findTarget(node->nameHash);
                    if (found < 0)
                        continue;
                    const std::size_t k = static_cast<std::size_t>(found);
                    Transform* target = subtree[k];
                    glm::mat4 sample;
                    node->sample(sample, state.time, target);
                    // A sample of exactly identity is replaced by the target's current local
                    // matrix, so the transform holds its pose instead of snapping onto its parent.
                    if (sample == identity)
                        sample = localMatrix(target);
                    // Matrices are added by weight and not divided by the total, so the result is
                    // a full pose when the weights add up to 1, as 0.1 and 0.9 do.
                    if (touched[k])
                        sums[k] += sample * state.weight;
                    else
                    {
                        sums[k] = sample * state.weight;
                        touched[k] = 1;
                    }
                }
            }

            // endFrame is exclusive: with 30, the last time is 29. At 30 frames per second and a
            // delta of 0.1, time 28 would become 31 and is held at 29. The end is noticed only in
            // the next update, after frame 29 has been sampled.
            const float last = static_cast<float>(entry.endFrame - 1);
            if (state.time < last)
                state.time = std::min(state.time + deltaTime * clip->framesPerSecond * timeScale * entry.speed, last);
            else
            {
                // A clip that does not loop reports its end once; a looping one clears the flag
                // and reports on every pass.
                if (!state.ended)
                {
                    ended.push_back(entry.name);
                    state.ended = true;
                }
                if (entry.loop)
                {
                    state.time = static_cast<float>(entry.startFrame);
                    state.ended = false;
                }
            }
        }

        // Parents first, so each parent's world matrix is final when its
        // children read it; descendants of a written transform follow once.
        moved.assign(subtree.size(), 0);
        for (std::size_t k = 0; k < subtree.size(); ++k)
        {
            Transform* transform = subtree[k];
            const int parent = parentIndex[k];
            if (touched[k])
            {
                // The sums are local matrices, so the parent's world matrix, already final in this
                // pass, goes in front.
                const glm::mat4 world =
                    transform->getParent() ? transform->getParent()->getTransformMatrix() * sums[k] : sums[k];
                transform->setTransformMatrix(world, false);
                moved[k] = 1;
            }
            else if (parent >= 0 && moved[static_cast<std::size_t>(parent)])
            {
                transform->updateTransform();
                moved[k] = 1;
            }
        }

        std::vector<std::string> names;
        // Moved into a local list because the calls below run scripts, which may lead back into an
        // update that clears ended. The loop reads only locals for the same reason.
        names.swap(ended);
        // Outside the runtime, or without a managed object, the names are dropped rather than kept
        // for later.
        if (names.empty() || !Engine::getSingleton()->isRuntime || !managedObject)
            return;
        MonoObject* twin = managedObject;
        for (const std::string& name : names)
            Services::scripting().executeWithObjectAndText(twin, "CallOnEnded", "Animation,string", twin, name);
    }

    void Animation::onUpdate(float deltaTime)
    {
        updateAnimation(deltaTime);
        // Weights change after sampling, so a step shows in the next update. The negated test also
        // turns away NaN, and it keeps the division below from a zero fadeTime.
        if (states.size() < 2 || !(fadeTime > 0.0f))
            return;
        // The step is shared among the states. With fadeTime 0.5, a delta of 0.1, two states and a
        // time scale of 1 it is 0.1, so the weights go from 0 and 1 to 0.1 and 0.9, and the whole
        // change takes twice fadeTime.
        const float step = deltaTime / fadeTime / static_cast<float>(states.size()) * Time::timeScale;
        for (std::size_t i = 0; i < states.size(); ++i)
        {
            float& weight = states[i].weight;
            // A state that has faded to 0 stays in the list until a later play drops it.
            weight = std::clamp(i == 0 ? weight + step : weight - step, 0.0f, 1.0f);
        }
    }

    Component* Animation::onClone()
    {
        // The clip entries share their clip pointers with the original. The subtree cache is left
        // out, as it points at this object's transforms.
        auto* copy = new Animation();
        copy->enabled = enabled;
        copy->clips = clips;
        copy->states = states;
        copy->initialTransforms = initialTransforms;
        copy->fadeTime = fadeTime;
        return copy;
    }

    void Animation::onRemapReference(std::string oldUniqueName, std::string newUniqueName)
    {
        const std::uint64_t from = Hash::fnv1a(oldUniqueName);
        const std::uint64_t to = Hash::fnv1a(newUniqueName);
        auto it = initialTransforms.find(from);
        // Names without a saved pose need no change.
        if (from == to || it == initialTransforms.end())
            return;
        // Copied first, because erasing ends the iterator's life. A pose already under the new
        // name is overwritten.
        const StoredPose pose = it->second;
        initialTransforms.erase(it);
        initialTransforms[to] = pose;
    }

    bool Animation::isCompatible(Component* other) const
    {
        auto* animation = dynamic_cast<Animation*>(other);
        // Only the number of clips is compared, not their names or contents.
        return animation && animation->getNumAnimationClips() == getNumAnimationClips();
    }

    namespace
    {
        // One record per clip entry; the clip by its asset name when there is one.
        void animationToRecord(Animation& animation, SAnimation& record)
        {
            for (int i = 0; i < animation.getNumAnimationClips(); ++i)
            {
                const AnimationClipInfo& entry = *animation.getAnimationClipInfo(i);
                SAnimationClipInfo saved;
                // An entry without a clip leaves clipName empty, which animationFromRecord reads
                // back as no clip to load.
                if (entry.clip)
                    saved.clipName = entry.clip->getName();
                saved.name = entry.name;
                saved.speed = entry.speed;
                saved.startFrame = entry.startFrame;
                saved.endFrame = entry.endFrame;
                saved.loop = entry.loop;
                record.animationClips.push_back(std::move(saved));
            }
        }

        // One clip entry per record; a named clip is loaded from the assets folder.
        std::function<void()> animationFromRecord(const SAnimation& record, Animation& animation,
                                                  const ComponentLoadContext& context)
        {
            for (const SAnimationClipInfo& saved : record.animationClips)
            {
                AnimationClipInfo entry;
                if (!saved.clipName.empty())
                    entry.clip = AnimationClip::load(context.assetsFolder, saved.clipName, true);
                entry.name = saved.name;
                entry.speed = saved.speed;
                entry.startFrame = saved.startFrame;
                entry.endFrame = saved.endFrame;
                entry.loop = saved.loop;
                animation.addAnimationClip(entry);
            }
            // The empty function means no work is left for after the load.
            return {};
        }

        // The core's animation reset.
        class AnimationResetService : public AnimationService
        {
        public:
            void resetAnimation(Component* component) override
            {
                // A null component or one of another type is ignored.
                if (auto* animation = dynamic_cast<Animation*>(component))
                    animation->reset();
            }
        };

        // Initialising this constant runs the registration during static initialisation, without
        // an explicit call.
        [[maybe_unused]] const bool installed = (installAnimation(), true);
    }

    void installAnimation()
    {
        // A static inside the function is built on the first call, so it is ready even during
        // static initialisation, and the pointer handed to Services stays valid afterwards.
        static AnimationResetService service;
        Services::setAnimation(&service);
        ComponentKind kind = ComponentKinds::define<Animation, SAnimation>(
            "Animation", ComponentKinds::AnimationOrder, &SGameObject::animations, animationToRecord,
            animationFromRecord);
        // Cloning goes through the virtual onClone, so playing states and saved poses are copied
        // too, which the saved record does not hold.
        kind.clone = [](Component* component) { return component->onClone(); };
        ComponentKinds::add(std::move(kind));
        CreatableComponents::add({"Animation", true, [] { return new Animation(); }});
    }
}
