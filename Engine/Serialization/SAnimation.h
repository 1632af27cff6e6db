#pragma once

#include "Serialization/SComponents.h"

namespace GX
{
    class SAnimationClipInfo : public Archive
    {
    public:
        bool operator==(const SAnimationClipInfo&) const = default;

        void serialize(Serializer* s) override
        {
            Archive::serialize(s);
            data(clipName);
            data(name);
            data(startFrame);
            data(endFrame);
            data(loop);
            data(speed);
        }

        std::string clipName;
        std::string name;
        float speed = 1;
        int32_t startFrame = 0;
        int32_t endFrame = 0;
        bool loop = false;
    };

    class SAnimation : public SComponent
    {
    public:
        bool operator==(const SAnimation&) const = default;

        void serialize(Serializer* s) override
        {
            SComponent::serialize(s);
            data(animationClips);
        }

        std::vector<SAnimationClipInfo> animationClips;
    };
}
