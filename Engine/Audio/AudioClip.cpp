/*
 * Ties the clip type to the shared asset helpers: loading and reloading go through the named-file
 * routines, and bulk unloading selects clips by type name.
 */
#include "Audio/AudioClip.h"

#include "Audio/ClipAssets.h"
#include "Core/Services.h"

namespace GX
{
    AudioClip::AudioClip() : Asset(Services::scripting().getClass("AudioClip")) {}

    void AudioClip::reload() { reloadNamedFile(*this); }

    AudioClip* AudioClip::load(std::string location, std::string name, bool logMissing)
    {
        return loadNamedFile<AudioClip>(location, name, logMissing, "audio clip");
    }

    void AudioClip::unloadAll() { unloadAllOfType("AudioClip"); }
}
