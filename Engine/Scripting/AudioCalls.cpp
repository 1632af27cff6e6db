// Handlers of AudioSource, AudioListener and VideoPlayer. The source's own
// pause and the listener's global pause are separate marks: while the
// listener pauses everything, a source's pause and resume only flip its mark.
// Video playback is switched off; the player's calls keep its settings.

#include "InternalCallTable.g.h"

#include "Assets/Texture.h"
#include "Audio/AudioClip.h"
#include "Audio/AudioListener.h"
#include "Audio/AudioSource.h"
#include "Audio/SoundManager.h"
#include "Audio/VideoClip.h"
#include "Audio/VideoPlayer.h"
#include "Scripting/CallSupport.h"

namespace GX::InternalCalls
{
    namespace
    {
        AudioSource* sourceOf(MonoObject* self) { return componentAs<AudioSource>(self); }
        VideoPlayer* playerOf(MonoObject* self) { return componentAs<VideoPlayer>(self); }

        // The twin of a loaded asset only.
        MonoObject* loadedTwin(const Asset* asset) { return asset && asset->loaded ? asset->getManagedObject() : nullptr; }
    }

    void audioSourcePlay(MonoObject* self)
    {
        if (AudioSource* source = sourceOf(self))
            source->play();
    }

    // Pauses a playing source; OpenAL is told only when the listener does not pause it already.
    void audioSourcePause(MonoObject* self)
    {
        if (AudioSource* source = sourceOf(self))
            source->pause();
    }

    void audioSourceResume(MonoObject* self)
    {
        if (AudioSource* source = sourceOf(self))
            source->resume();
    }

    void audioSourceStop(MonoObject* self)
    {
        if (AudioSource* source = sourceOf(self))
            source->stop();
    }

    MonoBoolean audioSourceIsPlaying(MonoObject* self)
    {
        AudioSource* source = sourceOf(self);
        return source && source->isPlaying();
    }

    // The source's own pause (the listener's does not count).
    MonoBoolean audioSourceIsPaused(MonoObject* self)
    {
        AudioSource* source = sourceOf(self);
        return source && source->isPaused();
    }

    MonoBoolean audioSourceGetLoop(MonoObject* self)
    {
        AudioSource* source = sourceOf(self);
        return source && source->getLoop();
    }

    void audioSourceSetLoop(MonoObject* self, MonoBoolean value)
    {
        if (AudioSource* source = sourceOf(self))
            source->setLoop(value);
    }

    float audioSourceGetVolume(MonoObject* self)
    {
        AudioSource* source = sourceOf(self);
        return source ? source->getVolume() : 0.0f;
    }

    void audioSourceSetVolume(MonoObject* self, float value)
    {
        if (AudioSource* source = sourceOf(self))
            source->setVolume(value);
    }

    float audioSourceGetPitch(MonoObject* self)
    {
        AudioSource* source = sourceOf(self);
        return source ? source->getPitch() : 0.0f;
    }

    // Stored only; the frame's update passes it to OpenAL.
    void audioSourceSetPitch(MonoObject* self, float value)
    {
        if (AudioSource* source = sourceOf(self))
            source->setPitch(value);
    }

    float audioSourceGetMinDistance(MonoObject* self)
    {
        AudioSource* source = sourceOf(self);
        return source ? source->getMinDistance() : 0.0f;
    }

    // Stores the distance; OpenAL's reference distance is its whole part.
    void audioSourceSetMinDistance(MonoObject* self, float value)
    {
        if (AudioSource* source = sourceOf(self))
            source->setMinDistance(value);
    }

    float audioSourceGetMaxDistance(MonoObject* self)
    {
        AudioSource* source = sourceOf(self);
        return source ? source->getMaxDistance() : 0.0f;
    }

    void audioSourceSetMaxDistance(MonoObject* self, float value)
    {
        if (AudioSource* source = sourceOf(self))
            source->setMaxDistance(value);
    }

    MonoBoolean audioSourceGetIs2D(MonoObject* self)
    {
        AudioSource* source = sourceOf(self);
        return source && source->getIs2D();
    }

    void audioSourceSetIs2D(MonoObject* self, MonoBoolean value)
    {
        if (AudioSource* source = sourceOf(self))
            source->setIs2D(value);
    }

    MonoObject* audioSourceGetClip(MonoObject* self)
    {
        AudioSource* source = sourceOf(self);
        return source ? loadedTwin(source->getAudioClip()) : nullptr;
    }

    // Stores the clip (null clears it), then refreshes the source.
    void audioSourceSetClip(MonoObject* self, MonoObject* clip)
    {
        if (AudioSource* source = sourceOf(self))
            source->setAudioClip(assetAs<AudioClip>(clip));
    }

    // Whole seconds of the open clip.
    std::int32_t audioSourceGetTotalLength(MonoObject* self)
    {
        AudioSource* source = sourceOf(self);
        return source ? source->getTotalLength() : 0;
    }

    std::int32_t audioSourceGetPlaybackPosition(MonoObject* self)
    {
        AudioSource* source = sourceOf(self);
        return source ? std::int32_t(source->getPlaybackPosition()) : 0;
    }

    void audioSourceSetPlaybackPosition(MonoObject* self, std::int32_t seconds)
    {
        if (AudioSource* source = sourceOf(self))
            source->setPlaybackPosition(seconds);
    }

    MonoBoolean audioSourceGetPlayOnStart(MonoObject* self)
    {
        AudioSource* source = sourceOf(self);
        return source && source->getPlayOnStart();
    }

    void audioSourceSetPlayOnStart(MonoObject* self, MonoBoolean value)
    {
        if (AudioSource* source = sourceOf(self))
            source->setPlayOnStart(value);
    }

    float audioListenerGetVolume(MonoObject* self)
    {
        AudioListener* listener = componentAs<AudioListener>(self);
        return listener ? listener->getVolume() : 0.0f;
    }

    void audioListenerSetVolume(MonoObject* self, float value)
    {
        if (AudioListener* listener = componentAs<AudioListener>(self))
            listener->setVolume(value);
    }

    // The process-wide pause, whichever listener is asked.
    MonoBoolean audioListenerGetPaused(MonoObject* self)
    {
        return componentAs<AudioListener>(self) && SoundManager::getPaused();
    }

    // Pauses or resumes every source that plays and is not paused on its own.
    void audioListenerSetPaused(MonoObject* self, MonoBoolean paused)
    {
        if (componentAs<AudioListener>(self))
            SoundManager::setPaused(paused);
    }

    // Warns once per process; nothing plays.
    void videoPlayerPlay(MonoObject* self)
    {
        if (VideoPlayer* player = playerOf(self))
            player->play();
    }

    void videoPlayerHalt(MonoObject* self)
    {
        if (VideoPlayer* player = playerOf(self))
            player->halt();
    }

    void videoPlayerStop(MonoObject* self)
    {
        if (VideoPlayer* player = playerOf(self))
            player->stop();
    }

    MonoBoolean videoPlayerIsPlaying(MonoObject* self)
    {
        VideoPlayer* player = playerOf(self);
        return player && player->isPlaying();
    }

    MonoBoolean videoPlayerIsPaused(MonoObject* self)
    {
        VideoPlayer* player = playerOf(self);
        return player && player->isPlaying() && !player->isRunning();
    }

    MonoBoolean videoPlayerGetLoop(MonoObject* self)
    {
        VideoPlayer* player = playerOf(self);
        return player && player->getLoop();
    }

    void videoPlayerSetLoop(MonoObject* self, MonoBoolean value)
    {
        if (VideoPlayer* player = playerOf(self))
            player->setLoop(value);
    }

    MonoObject* videoPlayerGetClip(MonoObject* self)
    {
        VideoPlayer* player = playerOf(self);
        return player ? loadedTwin(player->getVideoClip()) : nullptr;
    }

    // Stores the clip; opening a clip only warns.
    void videoPlayerSetClip(MonoObject* self, MonoObject* clip)
    {
        if (VideoPlayer* player = playerOf(self))
            player->setVideoClip(assetAs<VideoClip>(clip));
    }

    // The position and the length are 0 while playback is switched off.
    std::int32_t videoPlayerGetTime(MonoObject*) { return 0; }

    void videoPlayerSetPlaybackPosition(MonoObject* self, std::int32_t)
    {
        if (VideoPlayer* player = playerOf(self))
            player->rewind();
    }

    MonoObject* videoPlayerGetTexture(MonoObject* self)
    {
        VideoPlayer* player = playerOf(self);
        return player ? loadedTwin(player->getOutputTexture()) : nullptr;
    }

    MonoBoolean videoPlayerGetPlayOnStart(MonoObject* self)
    {
        VideoPlayer* player = playerOf(self);
        return player && player->getPlayOnStart();
    }

    void videoPlayerSetPlayOnStart(MonoObject* self, MonoBoolean value)
    {
        if (VideoPlayer* player = playerOf(self))
            player->setPlayOnStart(value);
    }
}
