/*
 * Plays one clip through one OpenAL source, decoding the file itself as it goes. Opening a clip
 * picks a decoder by file extension and creates the buffers: one for a short clip, a small queue
 * for a long one. play() fills them, and updateSource() must then run regularly to refill the
 * queue, follow the object and notice the end. Stopping detaches the buffers and rewinds, which
 * has to happen before they are refilled or deleted. A source's own pause and the global pause are
 * separate flags, and sound runs only while both are clear.
 */
#include "Audio/AudioSource.h"

#include <AL/al.h>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>

#include <audiodecode/AudioDecode.h>

#include "Assets/Asset.h"
#include "Audio/AudioClip.h"
#include "Audio/SoundManager.h"
#include "Components/Transform.h"
#include "Core/Debug.h"
#include "Core/Engine.h"
#include "Core/GameObject.h"
#include "Core/IO.h"
#include "Core/Time.h"

namespace GX
{
    // The bytes a decoder reads: a file on disk, or an archive entry read whole into memory.
    class AudioInput
    {
    public:
        bool openFile(const std::string& path)
        {
            file.open(path, std::ios::binary);
            return bool(file);
        }

        // Switches the input to memory for good. Reading starts at position 0, which assumes a
        // freshly made object.
        void useBytes(std::vector<unsigned char> data)
        {
            bytes = std::move(data);
            byteCount = bytes.size();
            fromMemory = true;
        }

        // The callbacks carry a bare pointer to this object, so it must stay at the same address
        // and outlive the decoder that uses them.
        audiodecode::Input callbacks()
        {
            audiodecode::Input in;
            in.user = this;
            in.read = [](void* user, void* out, std::size_t n) { return static_cast<AudioInput*>(user)->read(out, n); };
            in.seek = [](void* user, std::int64_t offset, int whence) {
                return static_cast<AudioInput*>(user)->seek(offset, whence);
            };
            in.tell = [](void* user) { return static_cast<AudioInput*>(user)->tell(); };
            return in;
        }

    private:
        std::size_t read(void* out, std::size_t n)
        {
            if (fromMemory)
            {
                // At or past the end the count is 0, which tells the decoder that the data is
                // over. With 100 bytes, position 90 and n = 32, it copies 10.
                const std::size_t count = position < byteCount ? std::min(n, byteCount - position) : 0;
                if (count)
                    std::memcpy(out, bytes.data() + position, count);
                position += count;
                return count;
            }
            file.read(static_cast<char*>(out), std::streamsize(n));
            return std::size_t(file.gcount());
        }

        // whence follows the C convention: 0 counts from the start, 1 from the current position,
        // anything else from the end.
        bool seek(std::int64_t offset, int whence)
        {
            if (fromMemory)
            {
                const std::int64_t base =
                    whence == 0 ? 0 : whence == 1 ? std::int64_t(position) : std::int64_t(byteCount);
                const std::int64_t target = base + offset;
                // The end itself is a valid target, so a decoder can seek there and call tell() to
                // learn the size. With 100 bytes, offset -10 from the end gives 90; offset 1 from
                // the end is refused and the position stays.
                if (target < 0 || target > std::int64_t(byteCount))
                    return false;
                position = std::size_t(target);
                return true;
            }
            // A read that ran into the end leaves the fail bit set, and seekg would then fail too,
            // so a rewind after the last block needs this clear.
            file.clear();
            file.seekg(offset, whence == 0 ? std::ios::beg : whence == 1 ? std::ios::cur : std::ios::end);
            return !file.fail();
        }

        std::int64_t tell()
        {
            if (fromMemory)
                return std::int64_t(position);
            return std::int64_t(file.tellg());
        }

        std::ifstream file;
        std::vector<unsigned char> bytes;
        std::size_t byteCount = 0;
        std::size_t position = 0;
        bool fromMemory = false;
    };

    namespace
    {
        // Frames decoded per step of a fill, so no allocation follows a header's claim.
        constexpr std::uint64_t fillStepFrames = 16384;

        // Turns NaN, infinity and negatives into 0, so that no such value reaches OpenAL or an
        // integer cast.
        float safeNonNegative(float value) { return std::isfinite(value) && value > 0.0f ? value : 0.0f; }
    }

    // Registers the source in the shared list and sends the member defaults to OpenAL, so both
    // sides agree before any setter runs.
    AudioSource::AudioSource()
    {
        SoundManager::sources.push_back(this);
        // A source made during the global pause joins it.
        pausedByListener = SoundManager::paused;
        alGenSources(1, &source);
        alSourcef(source, AL_PITCH, getTimeFactor());
        alSourcef(source, AL_GAIN, volume);
        alSource3f(source, AL_POSITION, position.x, position.y, position.z);
        alSource3f(source, AL_VELOCITY, velocity.x, velocity.y, velocity.z);
        alSourcei(source, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
        alSourcei(source, AL_SOURCE_RELATIVE, is2D ? AL_TRUE : AL_FALSE);
        alSourcei(source, AL_REFERENCE_DISTANCE, ALint(minDistance));
        alSourcei(source, AL_MAX_DISTANCE, ALint(maxDistance));
        alSource3f(source, AL_DIRECTION, 0.0f, 0.0f, 0.0f);
        initManagedObject("AudioSource");
    }

    // The order matters: OpenAL refuses to delete a buffer that a source still uses, so playback
    // stops and the buffers go before the source itself. Leaving the shared list keeps
    // SoundManager::sources free of a dangling pointer.
    AudioSource::~AudioSource()
    {
        stop();
        releaseBuffers();
        if (source != 0 && alIsSource(source))
            alDeleteSources(1, &source);
        auto& list = SoundManager::sources;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }

    // A source without an object counts as active, so it can be opened and played on its own.
    bool AudioSource::onActiveObject() const
    {
        return !gameObject || gameObject->getActive();
    }

    // Reopens the clip from scratch, then starts it if asked. play() repeats the checks on clip,
    // enabled flag and object, so it may be called here without them.
    void AudioSource::onSceneLoaded()
    {
        if (!Engine::getSingleton()->isRuntime)
            return;
        if (clip && clip->loaded && enabled && onActiveObject())
        {
            stop();
            releaseBuffers();
            openAudioClip();
        }
        if (playOnStart)
            play();
    }

    // Disabling stops rather than pauses: the position is lost, and enabling the source again does
    // not restart it.
    void AudioSource::onStateChanged()
    {
        if ((!enabled || !onActiveObject()) && playing)
            stop();
    }

    // The copy has its own OpenAL source but shares the clip pointer. The clip is assigned
    // directly, not through setAudioClip, so no file is opened here; the decoder and buffers are
    // never shared. Volume, distances and the 2D flag use the setters because OpenAL must hear of
    // them too.
    Component* AudioSource::onClone()
    {
        auto* copy = new AudioSource();
        copy->enabled = enabled;
        copy->playOnStart = playOnStart;
        copy->playing = playing;
        copy->paused = paused;
        copy->pausedByListener = pausedByListener;
        copy->loop = loop;
        copy->pitch = pitch;
        copy->clip = clip;
        copy->setVolume(volume);
        copy->setMinDistance(minDistance);
        copy->setMaxDistance(maxDistance);
        copy->setIs2D(is2D);
        return copy;
    }

    // Closes whatever was open and opens the current clip anew. Playback is left stopped; someone
    // has to call play().
    void AudioSource::onRefresh()
    {
        if (clip && clip->loaded && enabled && onActiveObject())
        {
            stop();
            releaseBuffers();
            openAudioClip();
        }
    }

    void AudioSource::setAudioClip(AudioClip* value)
    {
        clip = value;
        onRefresh();
    }

    // Prepares decoder and buffers without filling them. The callers run stop() and
    // releaseBuffers() first, since new buffers are appended to the list. False means that there
    // is nothing to play from.
    bool AudioSource::openAudioClip()
    {
        // Attached sources stay closed outside a running game; one without an object may still
        // open.
        if (gameObject && !Engine::getSingleton()->isRuntime)
            return false;
        if (!clip || !clip->loaded)
            return false;

        const std::string location = clip->getLocation();
        const std::string name = clip->getName();
        // On disk in a folder location, else in the location's archive.
        if (!Asset::fileExists(location, name))
            return false;
        const bool onDisk = Asset::isOnDisk(location, name);

        // Set before the format is known, so it does not prove that decoding works. play() and
        // updateSource() therefore also test the decoder and the buffers.
        opened = true;
        std::string extension = IO::getFileExtension(name);
        // Taking the character as unsigned matters, as tolower is undefined for negative values.
        // "Song.OGG" ends up as "ogg".
        std::transform(extension.begin(), extension.end(), extension.begin(),
                       [](unsigned char c) { return char(std::tolower(c)); });
        audiodecode::Codec codec;
        if (extension == "ogg")
        {
            decoderKind = DecoderKind::OggVorbis;
            codec = audiodecode::Codec::OggVorbis;
        }
        else if (extension == "wav")
        {
            decoderKind = DecoderKind::Wav;
            codec = audiodecode::Codec::Wav;
        }
        else if (extension == "mp3")
        {
            decoderKind = DecoderKind::Mp3;
            codec = audiodecode::Codec::Mp3;
        }
        else
            return false;

        // The input comes from where the clip lives: its folder, or its location's archive.
        input = std::make_unique<AudioInput>();
        if (onDisk)
        {
            if (!input->openFile(location + name))
            {
                input.reset();
                return false;
            }
        }
        else
            input->useBytes(IO::readDataFile(location, name).value_or(std::vector<unsigned char>()));

        // An archive entry that could not be read arrives here as empty input, and the decoder's
        // open is left to judge it. On failure the input goes too, leaving both pointers null.
        decoder = audiodecode::open(codec, input->callbacks());
        if (!decoder)
        {
            input.reset();
            return false;
        }
        totalLength = decoder->totalFrames();
        sampleRate = decoder->sampleRate();
        channels = decoder->channels();
        undecodableLogged = false;

        // Short clips are decoded whole into one buffer; longer ones are streamed. At 44100 Hz,
        // 88200 frames are 2 seconds and use one buffer, while 441000 frames are 10 seconds and
        // stream.
        streaming = totalLength / sampleRate > 5;
        const int count = streaming ? streamBufferCount : 1;
        // A looping OpenAL source would repeat its queue and never report buffers as processed, so
        // the refill would starve. updateSource() does the looping of streams instead.
        if (streaming && source != 0)
            alSourcei(source, AL_LOOPING, AL_FALSE);
        // Anything above one channel is stored as stereo, because fillBuffer mixes larger layouts
        // down to two.
        const ALenum format = channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16;
        for (int i = 0; i < count; ++i)
        {
            ALuint name = 0;
            alGenBuffers(1, &name);
            // A buffer that OpenAL could not create is left out; if none remains, play() returns
            // early.
            if (name == 0)
                continue;
            buffers.push_back({name, sampleRate, std::uint32_t(format)});
        }
        return true;
    }

    // Decodes up to the given number of bytes of 16-bit samples into one buffer. Returns the
    // decoded size in the clip's own channel count, not the size uploaded after mixing; fillEnded
    // when no frame was left; fillFailed when OpenAL refused the data. Callers queue or attach the
    // buffer only for a positive result.
    long long AudioSource::fillBuffer(std::uint32_t buffer, std::size_t bytes)
    {
        if (bytes == 0 || !decoder || channels == 0)
            return fillEnded;
        const std::uint64_t frameBytes = std::uint64_t(channels) * 2;
        const std::uint64_t frames = bytes / frameBytes;
        std::uint64_t got = 0;
        samples.clear();
        // Memory grows only as frames really arrive. A request for 40000 frames runs as 16384,
        // 16384 and 7232; a short read is taken as the end of the sound.
        while (got < frames)
        {
            const std::uint64_t step = std::min(fillStepFrames, frames - got);
            samples.resize(std::size_t((got + step) * channels));
            const std::uint64_t read = decoder->read(samples.data() + got * channels, step);
            got += read;
            if (read < step)
                break;
        }
        if (got == 0)
            return fillEnded;
        // Drops the unused tail of the last step, so only decoded samples are left.
        samples.resize(std::size_t(got * channels));

        auto record = std::find_if(buffers.begin(), buffers.end(), [&](const Buffer& b) { return b.name == buffer; });
        const ALenum ownFormat = channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16;
        const ALenum format = record != buffers.end() ? ALenum(record->format) : ownFormat;
        const ALsizei rate = ALsizei(record != buffers.end() ? record->sampleRate : sampleRate);

        // More than two channels become the stereo pairs the buffer's format names.
        const std::int16_t* pairs = samples.data();
        std::uint32_t uploaded = channels;
        if (channels > 2)
        {
            stereo.resize(std::size_t(got) * 2);
            mixToStereo(samples.data(), std::size_t(got), channels, stereo.data());
            pairs = stereo.data();
            uploaded = 2;
        }

        // Clears any earlier error, so that the check below reports this upload alone.
        alGetError();
        // OpenAL positions only mono buffers in space; stereo ones play unplaced. A 3D source is
        // therefore mixed to mono here, at fill time, so changing is2D affects only buffers filled
        // afterwards.
        if (format == AL_FORMAT_STEREO16 && uploaded == 2 && !is2D)
        {
            mono.resize(std::size_t(got));
            mixToMono(pairs, std::size_t(got), mono.data());
            alBufferData(buffer, AL_FORMAT_MONO16, mono.data(), ALsizei(got * 2), rate);
        }
        else
            alBufferData(buffer, format, pairs, ALsizei(got * uploaded * 2), rate);

        const ALenum error = alGetError();
        if (error != AL_NO_ERROR)
        {
            const ALchar* text = alGetString(error);
            Debug::log(std::string("OpenAL error: ") + (text ? text : "unknown"), Debug::Error, true);
            return fillFailed;
        }
        return (long long)(got * frameBytes);
    }

    void AudioSource::rewind()
    {
        playbackPosition = 0.0f;
        if (decoder)
            decoder->seekToFrame(0);
    }

    // Starts from the beginning, also when already playing. A request made during the global pause
    // is dropped, not kept for later.
    void AudioSource::play()
    {
        if (pausedByListener)
            return;
        if (!clip || !clip->loaded || !opened || !enabled || !onActiveObject())
            return;
        // Nothing opened to play from (an unknown extension or a file no decoder took).
        if (buffers.empty() || !decoder)
            return;

        // Detaches the buffers first, because OpenAL rejects new data for a buffer that is still
        // in use.
        stop();
        if (totalLength != 0)
            rewind();

        // Only the first buffer's result decides whether the clip gave any sound. A stream may
        // well end before the later buffers are filled, and those are simply not queued.
        long long first = fillEnded;
        if (streaming)
        {
            for (const Buffer& buffer : buffers)
            {
                ALuint name = buffer.name;
                const long long filled = fillBuffer(name, streamBufferBytes);
                if (&buffer == &buffers.front())
                    first = filled;
                if (filled > 0)
                    alSourceQueueBuffers(source, 1, &name);
            }
        }
        else
        {
            const Buffer& buffer = buffers.front();
            // The whole clip in bytes, at two per sample: 88200 stereo frames make 88200 * 2 * 2 =
            // 352800.
            first = fillBuffer(buffer.name, std::size_t(totalLength * channels * 2));
            if (first > 0)
                alSourcei(source, AL_BUFFER, ALint(buffer.name));
        }
        // A clip that announces sound and decodes none (a damaged file) says so once.
        if (first == fillEnded && totalLength != 0 && !undecodableLogged)
        {
            undecodableLogged = true;
            Debug::logError(Debug::loadingError(clip->getLocation() + clip->getName(), "audio clip") +
                            "no sound could be decoded");
        }
        alSourcePlay(source);
        playing = true;
        paused = false;
    }

    // OpenAL gives back only processed buffers, and stopping a source marks its whole queue as
    // processed. Call this after alSourceStop.
    void AudioSource::unqueueAll()
    {
        ALint queued = 0;
        alGetSourcei(source, AL_BUFFERS_QUEUED, &queued);
        for (ALint i = 0; i < queued; ++i)
        {
            ALuint name = 0;
            alSourceUnqueueBuffers(source, 1, &name);
        }
    }

    // Returns the source to its start state while keeping the clip open, so play() can follow at
    // once. It may be called when nothing is playing.
    void AudioSource::stop()
    {
        if (source != 0 && alIsSource(source))
        {
            alSourceStop(source);
            // A queue has to be taken off buffer by buffer, while a single buffer is detached by
            // setting buffer 0.
            if (streaming)
                unqueueAll();
            else
                alSourcei(source, AL_BUFFER, 0);
        }
        if (opened && totalLength != 0)
            rewind();
        playing = false;
        paused = false;
        playbackPosition = 0.0f;
    }

    void AudioSource::refillAndQueueAll()
    {
        for (const Buffer& buffer : buffers)
        {
            ALuint name = buffer.name;
            if (fillBuffer(name, streamBufferBytes) > 0)
                alSourceQueueBuffers(source, 1, &name);
        }
    }

    // Does nothing unless the source is playing. A single buffer holds the whole clip, so OpenAL
    // can jump in it; a stream has to drop its queue and decode again from the new place.
    void AudioSource::setPlaybackPosition(int seconds)
    {
        if (!playing || buffers.empty() || source == 0)
            return;
        if (!streaming)
        {
            alSourcei(source, AL_SEC_OFFSET, seconds);
            playbackPosition = float(seconds);
            return;
        }
        // Stopping marks every queued buffer as processed, so the loop below empties the queue and
        // all buffers can be refilled.
        alSourceStop(source);
        ALint processed = 0;
        alGetSourcei(source, AL_BUFFERS_PROCESSED, &processed);
        for (ALint i = 0; i < processed; ++i)
        {
            ALuint name = 0;
            alSourceUnqueueBuffers(source, 1, &name);
        }
        seekDecoder(seconds);
        refillAndQueueAll();
        alSourcePlay(source);
    }

    // A negative time, or one at or beyond the end, leaves the decoder where it is.
    void AudioSource::seekDecoder(int seconds)
    {
        if (seconds < 0 || !decoder)
            return;
        // Widened before multiplying, since 48000 * 100000 would not fit in 32 bits. At 44100 Hz,
        // 3 seconds is frame 132300.
        const std::uint64_t frame = std::uint64_t(sampleRate) * std::uint64_t(seconds);
        if (frame >= totalLength)
            return;
        playbackPosition = float(seconds);
        decoder->seekToFrame(frame);
    }

    // The regular step of an open source. Position and pitch are updated even while it is paused
    // or stopped; the refill and the end check run only while it sounds.
    void AudioSource::updateSource()
    {
        if (!opened || source == 0 || !alIsSource(source))
            return;
        if (buffers.empty() || !decoder)
            return;

        if (!is2D && gameObject && gameObject->getTransform())
        {
            position = gameObject->getTransform()->getPosition();
            alSource3f(source, AL_POSITION, position.x, position.y, position.z);
        }
        const float factor = getTimeFactor();
        // OpenAL's pitch also sets the speed, so slowed time slows the sound: a factor of 0.5 with
        // pitch 1.2 gives 0.6.
        alSourcef(source, AL_PITCH, factor * pitch);

        if (!playing || paused || pausedByListener)
            return;
        ALint state = AL_STOPPED;
        alGetSourcei(source, AL_SOURCE_STATE, &state);

        bool ended = false;
        if (streaming)
        {
            ALint processed = 0;
            alGetSourcei(source, AL_BUFFERS_PROCESSED, &processed);
            // Played buffers come off the front of the queue in order, are filled with the next
            // data and go to the back, which keeps the sound continuous.
            for (ALint i = 0; i < processed; ++i)
            {
                ALuint name = 0;
                alSourceUnqueueBuffers(source, 1, &name);
                const long long result = fillBuffer(name, streamBufferBytes);
                if (result == fillEnded)
                    ended = true;
                if (result > 0)
                    alSourceQueueBuffers(source, 1, &name);
            }
        }

        playbackPosition += factor * Time::deltaTime;

        if (state == AL_STOPPED || ended)
        {
            // stop() clears the playing flag and detaches the buffers, then play() fills them
            // again. As play() repeats its checks, a source that may no longer play stays stopped.
            stop();
            if (loop)
                play();
        }
    }

    // Closes the clip but keeps the clip pointer and settings, so openAudioClip() can follow. It
    // may be called with nothing open.
    void AudioSource::releaseBuffers()
    {
        opened = false;
        if (source != 0 && alIsSource(source))
        {
            alSourceStop(source);
            // Takes the buffers off the stopped source, queue included, as OpenAL will not delete
            // one that is attached.
            alSourcei(source, AL_BUFFER, 0);
        }
        for (const Buffer& buffer : buffers)
        {
            ALuint name = buffer.name;
            alDeleteBuffers(1, &name);
        }
        buffers.clear();
        // The decoder goes before the input, because its callbacks point into it.
        decoder.reset();
        input.reset();
        decoderKind = DecoderKind::None;
    }

    // During the global pause OpenAL has already paused the source, so only the flag is set. The
    // source then stays silent when the global pause ends.
    void AudioSource::pause()
    {
        if (!playing)
            return;
        paused = true;
        if (!pausedByListener)
            alSourcePause(source);
    }

    // If the global pause is still on, only the flag is cleared, and setPausedByListener(false)
    // starts the sound later.
    void AudioSource::resume()
    {
        if (!playing || !paused)
            return;
        paused = false;
        if (!pausedByListener)
            alSourcePlay(source);
    }

    // Leaves OpenAL alone for a source that is stopped or paused on its own, so ending the global
    // pause does not wake it.
    void AudioSource::setPausedByListener(bool value)
    {
        if (playing && !paused)
        {
            if (value)
                alSourcePause(source);
            else
                alSourcePlay(source);
        }
        pausedByListener = value;
    }

    void AudioSource::setVolume(float value)
    {
        volume = safeNonNegative(value);
        alSourcef(source, AL_GAIN, volume);
    }

    void AudioSource::setMinDistance(float value)
    {
        minDistance = safeNonNegative(value);
        // The cap keeps the cast valid: a float above about 2.147e9 does not fit in an ALint, and
        // converting it is undefined. The member keeps the uncapped value.
        alSourcei(source, AL_REFERENCE_DISTANCE, ALint(std::min(minDistance, 2.0e9f)));
    }

    void AudioSource::setMaxDistance(float value)
    {
        maxDistance = safeNonNegative(value);
        alSourcei(source, AL_MAX_DISTANCE, ALint(std::min(maxDistance, 2.0e9f)));
    }

    // Relative to the listener, position 0 is the listener itself, so a 2D source sounds the same
    // wherever its object is. Back in 3D it takes the object's position at once, or keeps the old
    // one when there is no object.
    void AudioSource::setIs2D(bool value)
    {
        is2D = value;
        alSourcei(source, AL_SOURCE_RELATIVE, is2D ? AL_TRUE : AL_FALSE);
        if (is2D)
            position = glm::vec3(0.0f);
        else if (gameObject && gameObject->getTransform())
            position = gameObject->getTransform()->getPosition();
        alSource3f(source, AL_POSITION, position.x, position.y, position.z);
    }

    // Zero is allowed, while a negative or non-finite value becomes the neutral 1. The pitch
    // reaches OpenAL in the next updateSource().
    void AudioSource::setPitch(float value)
    {
        pitch = std::isfinite(value) && value >= 0.0f ? value : 1.0f;
    }

    // With use set, the source ignores Time::timeScale and can, for example, run at factor 1 while
    // the game is slowed.
    void AudioSource::setOwnTimeFactor(bool use, float factor)
    {
        ownTimeFactor = use;
        ownTimeFactorValue = std::isfinite(factor) && factor >= 0.0f ? factor : 1.0f;
    }

    float AudioSource::getTimeFactor() const
    {
        return ownTimeFactor ? ownTimeFactorValue : Time::timeScale;
    }

    // Whole seconds, rounded down: 5.9 gives 5. The zero test avoids a division by zero before any
    // clip was opened.
    int AudioSource::getTotalLength() const
    {
        return sampleRate == 0 ? 0 : int(totalLength / sampleRate);
    }

    // Mixes interleaved frames of three or more channels into left and right pairs; out needs room
    // for 2 * frames samples. Fewer channels leave it untouched.
    void AudioSource::mixToStereo(const std::int16_t* in, std::size_t frames, std::uint32_t channels,
                                  std::int16_t* out)
    {
        // Weights of each WAV position on the left and on the right, per channel count.
        constexpr float h = 0.70710678f, q = 0.5f;
        struct Weights
        {
            float left[8];
            float right[8];
        };
        static const Weights layouts[6] = {
            {{1, 0, h}, {0, 1, h}},                            // FL FR FC
            {{1, 0, h, 0}, {0, 1, 0, h}},                      // FL FR BL BR
            {{1, 0, h, h, 0}, {0, 1, h, 0, h}},                // FL FR FC BL BR
            {{1, 0, h, 0, h, 0}, {0, 1, h, 0, 0, h}},          // FL FR FC LFE BL BR
            {{1, 0, h, 0, q, h, 0}, {0, 1, h, 0, q, 0, h}},    // FL FR FC LFE BC SL SR
            {{1, 0, h, 0, h, 0, h, 0}, {0, 1, h, 0, 0, h, 0, h}},  // FL FR FC LFE BL BR SL SR
        };
        if (channels < 3)
            return;
        // Beyond eight channels only the first eight are heard, though the step from frame to
        // frame still uses the full count. The table starts at three channels, so six use entry 3.
        const std::uint32_t used = std::min<std::uint32_t>(channels, 8);
        const Weights& w = layouts[used - 3];
        // Dividing by the sum of the weights keeps a full-scale frame within range. For three
        // channels the sum is 1.7071: front left and centre at 10000 give 17071 / 1.7071 = 10000
        // on the left and 7071 / 1.7071 = 4142 on the right.
        float leftSum = 0.0f, rightSum = 0.0f;
        for (std::uint32_t c = 0; c < used; ++c)
        {
            leftSum += w.left[c];
            rightSum += w.right[c];
        }
        for (std::size_t f = 0; f < frames; ++f)
        {
            const std::int16_t* frame = in + f * channels;
            float left = 0.0f, right = 0.0f;
            for (std::uint32_t c = 0; c < used; ++c)
            {
                left += w.left[c] * float(frame[c]);
                right += w.right[c] * float(frame[c]);
            }
            out[2 * f] = std::int16_t(std::lrint(std::clamp(left / leftSum, -32768.0f, 32767.0f)));
            out[2 * f + 1] = std::int16_t(std::lrint(std::clamp(right / rightSum, -32768.0f, 32767.0f)));
        }
    }

    void AudioSource::mixToMono(const std::int16_t* stereo, std::size_t frames, std::int16_t* out)
    {
        // The sum needs 32 bits: 32767 + 32767 = 65534 overflows 16, but its half fits again.
        for (std::size_t i = 0; i < frames; ++i)
            out[i] = std::int16_t((std::int32_t(stereo[2 * i]) + std::int32_t(stereo[2 * i + 1])) / 2);
    }
}
