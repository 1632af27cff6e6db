#pragma once

#include "Assets/Asset.h"

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace GX
{
    class AnimationClip;
    class Transform;

    struct TimeVector3
    {
        double time = 0.0;  // frames
        glm::vec3 value = glm::vec3(0.0f);
    };

    struct TimeQuaternion
    {
        double time = 0.0;  // frames
        glm::quat value = glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
    };

    // The keys of one animated node, found at play time by the FNV-1a hash of
    // its name. Keys need not be sorted: sampling looks at every key.
    class AnimationClipNode
    {
    public:
        AnimationClipNode() = default;
        AnimationClipNode(const AnimationClipNode&) = delete;
        AnimationClipNode& operator=(const AnimationClipNode&) = delete;
        ~AnimationClipNode() = default;

        // The node's local matrix at time t (frames). Each channel runs from
        // the latest key at or before t (or the target's own value at time 0)
        // to the first key after t up to the clip's duration (or the target's
        // own value at the duration). A clip of duration 0 gives the target's
        // local matrix. The target is never written.
        glm::mat4& sample(glm::mat4& out, float t, Transform* target);

        std::string name;
        std::uint64_t nameHash = 0;
        std::vector<TimeVector3> positionKeys;
        std::vector<TimeVector3> scaleKeys;
        std::vector<TimeQuaternion> rotationKeys;
        AnimationClip* clip = nullptr;
    };

    // Keyframe animation of a model's nodes; time is counted in frames and
    // `framesPerSecond` converts seconds to frames. Stored in ".animation"
    // files (data type "AnimationClip").
    class AnimationClip : public Asset
    {
    public:
        static constexpr float defaultFramesPerSecond = 25.0f;

        AnimationClip();
        ~AnimationClip() override;

        using Asset::load;
        // Empties the clip unless it is persistent.
        void unload() override;
        std::string getAssetType() override { return "AnimationClip"; }
        void reload() override;

        // A new, empty, unregistered clip; none may be registered under location + name.
        static AnimationClip* create(std::string location, std::string name);
        // The registered, loaded clip, or one read from location + name. A
        // missing file gives the registered, unloaded clip or null (a warning
        // when logMissing); a damaged file gives what could be read.
        static AnimationClip* load(std::string location, std::string name, bool logMissing = true);
        static void unloadAll();

        // The file path a save to `path` writes: every "|" becomes "_", and
        // ".animation" is appended unless the path contains it.
        static std::string fileNameFor(std::string path);
        // Writes the clip atomically to fileNameFor(path); throws
        // std::invalid_argument ("Writing to file failed") when it cannot.
        void save(std::string path);

        // A new, unregistered clip in the source's location holding the keys
        // startFrame .. endFrame - 1 of every node, shifted to start at 0.
        static AnimationClip* createFromFrameRange(AnimationClip* source, int startFrame, int endFrame,
                                                   std::string name);

        std::vector<AnimationClipNode*> nodes;
        float duration = 0.0f;
        float framesPerSecond = defaultFramesPerSecond;

    private:
        void deleteNodes();
    };
}
