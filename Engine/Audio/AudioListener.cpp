/*
 * Keeps SoundManager::listener pointing at the newest listener and passes the volume on as
 * OpenAL's listener gain.
 */
#include "Audio/AudioListener.h"

#include <AL/al.h>
#include <cmath>

#include "Audio/SoundManager.h"

namespace GX
{
    AudioListener::AudioListener()
    {
        SoundManager::listener = this;
        initManagedObject("AudioListener");
    }

    AudioListener::~AudioListener()
    {
        // Only the active listener clears the pointer; destroying an older one must not unset the
        // newer one that replaced it.
        if (SoundManager::listener == this)
            SoundManager::listener = nullptr;
    }

    Component* AudioListener::onClone()
    {
        auto* copy = new AudioListener();
        copy->enabled = enabled;
        copy->volume = volume;
        return copy;
    }

    void AudioListener::setVolume(float value)
    {
        volume = std::isfinite(value) && value > 0.0f ? value : 0.0f;
        alListenerf(AL_GAIN, volume);
    }
}
