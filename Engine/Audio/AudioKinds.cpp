// Scene-file conversions of the audio listener, audio source and video player.

#include "Audio/AudioKinds.h"

#include "Audio/AudioClip.h"
#include "Audio/AudioListener.h"
#include "Audio/AudioSource.h"
#include "Audio/VideoClip.h"
#include "Audio/VideoPlayer.h"
#include "Core/CreatableComponents.h"
#include "Serialization/ComponentKinds.h"
#include "Serialization/SAudioNavigation.h"
#include "Serialization/SEffects.h"

namespace GX
{
    namespace
    {
        void listenerToRecord(AudioListener& listener, SAudioListener& record) { record.volume = listener.getVolume(); }

        // The volume goes through setVolume, so a negative or non-finite number in the file
        // becomes 0 and the gain reaches OpenAL at once. Nothing has to wait for attachment, hence
        // the empty function.
        std::function<void()> listenerFromRecord(const SAudioListener& record, AudioListener& listener,
                                                 const ComponentLoadContext&)
        {
            listener.setVolume(record.volume);
            return {};
        }

        // Only settings are written; whether the source is playing, and how far it has got, is not
        // put in the record.
        void sourceToRecord(AudioSource& source, SAudioSource& record)
        {
            // With no clip, or one that is not loaded, clipName keeps the value the record came
            // with.
            if (source.getAudioClip() && source.getAudioClip()->loaded)
                record.clipName = source.getAudioClip()->getName();
            record.playOnStart = source.getPlayOnStart();
            record.loop = source.getLoop();
            record.volume = source.getVolume();
            record.minDistance = source.getMinDistance();
            record.maxDistance = source.getMaxDistance();
            record.is2D = source.getIs2D();
            record.pitch = source.getPitch();
        }

        // Plain settings are applied at once and the clip last, through the returned function.
        // That function holds a bare reference, so the source must still exist when it runs.
        std::function<void()> sourceFromRecord(const SAudioSource& record, AudioSource& source,
                                               const ComponentLoadContext& context)
        {
            // The false keeps a missing file out of the log. The null that load then returns is
            // passed on to setAudioClip, whose refresh skips a null clip.
            AudioClip* clip = AudioClip::load(context.assetsFolder, record.clipName, false);
            source.setPlayOnStart(record.playOnStart);
            source.setLoop(record.loop);
            source.setPitch(record.pitch);
            // Out-of-range file values are corrected in the setters: a volume of -1 becomes 0.
            source.setVolume(record.volume);
            source.setIs2D(record.is2D);
            source.setMinDistance(record.minDistance);
            source.setMaxDistance(record.maxDistance);
            // Set once attached, so that outside a running game the clip is not opened.
            return [clip, &source] { source.setAudioClip(clip); };
        }

        void videoToRecord(VideoPlayer& player, SVideoPlayer& record)
        {
            if (player.getVideoClip() && player.getVideoClip()->loaded)
                record.videoClip = player.getVideoClip()->getName();
            record.playOnStart = player.getPlayOnStart();
            record.loop = player.getLoop();
        }

        std::function<void()> videoFromRecord(const SVideoPlayer& record, VideoPlayer& player,
                                              const ComponentLoadContext& context)
        {
            // Unlike the audio source, the player gets its clip here, before its other settings,
            // so nothing is left for the returned function.
            player.setVideoClip(VideoClip::load(context.assetsFolder, record.videoClip, false));
            player.setPlayOnStart(record.playOnStart);
            player.setLoop(record.loop);
            return {};
        }
    }

    // Each kind ties a component to its record type, the SGameObject member that holds those
    // records and the two conversions above. The clone function must be set before add, because
    // the kind is moved into it.
    void registerAudioKinds()
    {
        ComponentKind listener = ComponentKinds::define<AudioListener, SAudioListener>(
            "AudioListener", ComponentKinds::AudioListenerOrder, &SGameObject::audioListeners, listenerToRecord,
            listenerFromRecord);
        listener.clone = ComponentKinds::cloneByOnClone<AudioListener>();
        ComponentKinds::add(std::move(listener));

        ComponentKind source = ComponentKinds::define<AudioSource, SAudioSource>(
            "AudioSource", ComponentKinds::AudioSourceOrder, &SGameObject::audioSources, sourceToRecord,
            sourceFromRecord);
        source.clone = ComponentKinds::cloneByOnClone<AudioSource>();
        ComponentKinds::add(std::move(source));

        ComponentKind video = ComponentKinds::define<VideoPlayer, SVideoPlayer>(
            "VideoPlayer", ComponentKinds::VideoPlayerOrder, &SGameObject::videoPlayers, videoToRecord,
            videoFromRecord);
        video.clone = ComponentKinds::cloneByOnClone<VideoPlayer>();
        ComponentKinds::add(std::move(video));

        // What scripts may add: sources any number of times; a new listener becomes the active one.
        CreatableComponents::add({"AudioListener", true, [] { return new AudioListener(); }});
        // Each call builds a new source, whose constructor enters it in SoundManager::sources
        // before any object owns it.
        CreatableComponents::add({"AudioSource", false, [] { return new AudioSource(); }});
    }
}
