/*
 * Holds an animation component as a list of clip records, each with its own version since it
 * derives from Archive rather than SComponent.
 */
#pragma once

#include "Serialization/SComponents.h"

namespace GX
{
    class SAnimationClipInfo : public Archive
    {
    public:
        bool operator==(const SAnimationClipInfo&) const;

        void serialize(Serializer* s) override;

        std::string clipName;
        std::string name;
        /* Declared before the frame range but stored last, after `loop`. */
        float speed = 1;
        int32_t startFrame = 0;
        int32_t endFrame = 0;
        bool loop = false;
    };

    class SAnimation : public SComponent
    {
    public:
        bool operator==(const SAnimation&) const;

        void serialize(Serializer* s) override;

        std::vector<SAnimationClipInfo> animationClips;
    };
}
