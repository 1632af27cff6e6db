#pragma once

#include "Assets/Asset.h"

namespace GX
{
    // A video file named by location + name; nothing in this runtime decodes it.
    class VideoClip : public Asset
    {
    public:
        VideoClip();

        using Asset::load;
        std::string getAssetType() override { return "VideoClip"; }
        void reload() override;

        // As AudioClip::load, for video clips.
        static VideoClip* load(std::string location, std::string name, bool logMissing = true);
        static void unloadAll();
    };
}
