#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace GX
{
    class AnimationClip;

    // "Crop animation clip": a new clip beside a source clip from a range of its keys
    // (AnimationClip::createFromFrameRange), saved as "<name>.animation". The source is
    // held by location and name and looked up each frame: a clip gone closes the dialog.
    class DialogCropAnimationClip
    {
    public:
        // Shows the dialog for the clip (its values reset); hidden when there is no clip.
        void open(AnimationClip* source, std::function<void()> whenCropped);
        // Draws the dialog while visible; "OK" crops at once.
        void update();
        // Crops the source's keys startFrame .. endFrame - 1 into the clip named clipName beside it and saves it;
        // false (logged) when the source is gone, the name leaves its folder or names the source itself.
        bool crop();

        int32_t startFrame = 0;
        int32_t endFrame = 100;
        std::string sourceTitle;
        std::string clipName = "New animation";
        std::function<void()> onCropped;
        bool visible = false;

        // The source clip, or null when it is no longer registered.
        AnimationClip* source() const;

    private:
        std::string sourceLocation;
        std::string sourceName;
    };
}
