#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "Components/Component.h"

namespace GX
{
    class AnimationClip;
    class GameObject;
    class Transform;

    // One clip of an animation component: which clip, the name scripts play
    // it by, its frame range, speed and looping.
    class AnimationClipInfo
    {
    public:
        AnimationClipInfo() = default;
        AnimationClipInfo(const AnimationClipInfo&) = default;
        AnimationClipInfo& operator=(const AnimationClipInfo&) = default;

        AnimationClip* clip = nullptr;
        std::string name;
        float speed = 1.0f;
        int startFrame = 0;
        int endFrame = 0;
        bool loop = false;
    };

    // Plays clips on the hierarchy below its object: every weighted state is
    // sampled, the samples are summed by weight per transform (not
    // normalised) and written as local poses; the newest state fades in over
    // the fade time. The local poses of the descendants are remembered before
    // the first play and put back by stop.
    class Animation : public Component
    {
    public:
        struct State
        {
            int clipIndex = 0;
            float weight = 0.0f;
            float time = 0.0f;  // frames
            bool ended = false;
        };

        // A remembered local pose: the matrix, and the local values it was
        // taken from so that stop puts them back unchanged.
        struct StoredPose
        {
            glm::mat4 matrix = glm::mat4(1.0f);
            glm::vec3 position = glm::vec3(0.0f);
            glm::quat rotation = glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
            glm::vec3 scale = glm::vec3(1.0f);
        };

        Animation();
        ~Animation() override;

        std::string getComponentType() const override { return "Animation"; }
        // updateAnimation, then the cross-fade.
        void onUpdate(float deltaTime) override;
        // A copy with the same enabled flag, clip entries, states, stored poses and fade time.
        Component* onClone() override;
        // Moves the pose stored under the old unique name to the new one.
        void onRemapReference(std::string oldUniqueName, std::string newUniqueName) override;
        // True for an animation with as many clip entries.
        bool isCompatible(Component* other) const override;

        void addAnimationClip(const AnimationClipInfo& entry);
        // Puts the entry at the index (clamped to 0 .. count), moving the later entries up.
        void insertAnimationClip(int index, const AnimationClipInfo& entry);
        // Removes the entry, keeping the order of the rest; nothing when out of range.
        void removeAnimationClip(int index);
        // The number of clip entries.
        int getNumAnimationClips() const { return static_cast<int>(clips.size()); }
        // The entry at the index, or null.
        AnimationClipInfo* getAnimationClipInfo(int index);
        // The first entry with exactly this name, or null.
        AnimationClipInfo* findAnimationClipInfo(const std::string& name);

        // playByIndex of the first entry with the name; nothing for an unknown name.
        void play(const std::string& name, float fadeTime = 0.0f);
        // Starts the entry as the newest state: without a fade it replaces all
        // states at weight 1; with one it fades in from 0 beside the previous
        // newest state. Nothing for a bad index or an entry without a clip.
        void playByIndex(int index, float fadeTime = 0.0f);
        // Remembers the local pose of every descendant, unless poses are remembered already.
        void storeInitialTransforms();
        // Puts the remembered poses back (parents first) and forgets them; the states stay.
        void stop();
        // Empties the states, then stops.
        void reset();
        // Samples and blends the weighted states, writes the poses, advances the
        // clocks (at the global time scale) and reports the clips that ended.
        void updateAnimation(float deltaTime);

        // The playing states, newest first.
        const std::vector<State>& getStates() const { return states; }
        // Removes every state; the poses stay as they are.
        void clearStates() { states.clear(); }
        // The remembered local poses by the unique-name hash of their objects.
        const std::map<std::uint64_t, StoredPose>& getInitialTransforms() const { return initialTransforms; }
        // The fade time of the latest play, in seconds.
        float getFadeTime() const { return fadeTime; }

    private:
        // The object's subtree in hierarchy order with each entry's parent
        // index, walked again after a change of the hierarchy.
        void collectSubtree();
        void appendSubtree(Transform* transform, int parent);
        // The subtree index of the first object with the name hash, or -1.
        int findTarget(std::uint64_t nameHash) const;

        std::vector<AnimationClipInfo> clips;
        std::map<std::uint64_t, StoredPose> initialTransforms;
        std::vector<State> states;
        float fadeTime = 0.0f;

        // The subtree of `subtreeOwner` at `subtreeVersion` of the hierarchy,
        // and per-update scratch kept to reuse its storage.
        GameObject* subtreeOwner = nullptr;
        std::uint64_t subtreeVersion = 0;
        std::vector<Transform*> subtree;
        std::vector<int> parentIndex;
        std::vector<std::pair<std::uint64_t, int>> byName;  // sorted
        std::vector<glm::mat4> sums;
        std::vector<char> touched;
        std::vector<char> moved;
        std::vector<std::string> ended;
    };

    // Plugs the animation component into the scene's component kinds and
    // installs the core's animation reset; safe to call again.
    void installAnimation();
}
