/*
 * Reads and writes animation records, each `serialize` storing its fields in the order of its
 * `data` calls after the base, so reordering them breaks existing files.
 */
#include "Serialization/SAnimation.h"

namespace GX
{
    bool SAnimationClipInfo::operator==(const SAnimationClipInfo&) const = default;
    void SAnimationClipInfo::serialize(Serializer* s)
    {
        Archive::serialize(s);
        data(clipName);
        data(name);
        data(startFrame);
        data(endFrame);
        data(loop);
        data(speed);
    }

    bool SAnimation::operator==(const SAnimation&) const = default;
    void SAnimation::serialize(Serializer* s)
    {
        SComponent::serialize(s);
        data(animationClips);
    }
}
