#pragma once

#include "Assets/Asset.h"

namespace GX
{
    // A sound file (Ogg Vorbis, WAV or MP3) named by location + name. It holds
    // no audio data: each source opens and decodes the file itself.
    class AudioClip : public Asset
    {
    public:
        AudioClip();

        using Asset::load;
        std::string getAssetType() override { return "AudioClip"; }
        void reload() override;

        // The registered clip, or one for location + name when that file exists; null when
        // missing (a warning when `logMissing`).
        static AudioClip* load(std::string location, std::string name, bool logMissing = true);
        // Deletes every clip that is not persistent.
        static void unloadAll();
    };
}
