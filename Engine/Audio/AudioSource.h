#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "Components/Component.h"

namespace audiodecode
{
    class Decoder;
}

namespace GX
{
    class AudioClip;
    class AudioInput;

    // Plays an AudioClip through one OpenAL source. The source opens and
    // decodes the clip's file itself: a short clip (at most 5 whole seconds)
    // goes into one buffer per play, a longer one streams through four
    // rotating buffers of 64 KiB refilled each frame. Clips of more than two
    // channels are mixed down to stereo, and stereo data on a 3D source to
    // mono so that it is placed in the world.
    // Looping always restarts the clip; OpenAL looping is never used.
    class AudioSource : public Component
    {
    public:
        enum class DecoderKind
        {
            None,
            OggVorbis,
            Wav,
            Mp3
        };

        // One OpenAL buffer and the format its data is given in.
        struct Buffer
        {
            std::uint32_t name = 0;
            std::uint32_t sampleRate = 0;
            std::uint32_t format = 0;
        };

        static constexpr int streamBufferCount = 4;
        static constexpr std::size_t streamBufferBytes = 65536;
        // fillBuffer results beside the byte count.
        static constexpr long long fillEnded = -20;
        static constexpr long long fillFailed = -10;

        AudioSource();
        ~AudioSource() override;

        std::string getComponentType() const override { return "AudioSource"; }
        // While the game runs: reopens the clip on an enabled, active object, then plays when set to.
        void onSceneLoaded() override;
        // Stops a playing source that is now disabled or on an inactive object.
        void onStateChanged() override;
        // A copy of the settings and the clip; the copy opens nothing until refreshed or loaded.
        Component* onClone() override;
        // Reopens the clip when it is loaded and the source enabled on an enabled, active object (or on none).
        void onRefresh() override;

        AudioClip* getAudioClip() const { return clip; }
        // Stores the clip, then refreshes.
        void setAudioClip(AudioClip* value);

        // Opens the clip's file and its decoder and makes the buffers; false when nothing can play.
        bool openAudioClip();
        // Decodes up to `bytes` bytes into the OpenAL buffer `buffer`; returns the bytes decoded,
        // fillEnded when nothing was left or fillFailed after an OpenAL error.
        long long fillBuffer(std::uint32_t buffer, std::size_t bytes);
        // Plays from the start (nothing while paused by the listener, or unless opened with buffers).
        void play();
        // Stops, takes the buffers off the source and rewinds.
        void stop();
        // Jumps to whole second `seconds` while playing.
        void setPlaybackPosition(int seconds);
        // Moves the decoder to whole second `seconds` when that lies inside the clip.
        void seekDecoder(int seconds);
        // The frame's update: position, pitch, streaming refills, clock and looping.
        void updateSource();
        // Closes the decoder and the input and deletes the buffers.
        void releaseBuffers();

        // Pauses or resumes on its own (only while playing).
        void pause();
        void resume();
        // The global pause's mark; pauses or resumes a source playing and not paused on its own.
        void setPausedByListener(bool value);

        float getVolume() const { return volume; }
        // Stores the volume (a negative or non-finite value becomes 0) and sets the gain.
        void setVolume(float value);
        float getMinDistance() const { return minDistance; }
        float getMaxDistance() const { return maxDistance; }
        // Stores the distance (negative or non-finite: 0) and gives OpenAL its whole part.
        void setMinDistance(float value);
        void setMaxDistance(float value);
        bool getIs2D() const { return is2D; }
        // Listener-relative at the listener when 2D, else at the object's world position.
        void setIs2D(bool value);

        bool getLoop() const { return loop; }
        void setLoop(bool value) { loop = value; }
        float getPitch() const { return pitch; }
        // A negative or non-finite pitch becomes 1.
        void setPitch(float value);
        bool getPlayOnStart() const { return playOnStart; }
        void setPlayOnStart(bool value) { playOnStart = value; }
        // A factor used instead of the global time scale (clip previews use 1).
        void setOwnTimeFactor(bool use, float factor = 1.0f);
        // The factor the pitch and the clock follow.
        float getTimeFactor() const;

        bool isPlaying() const { return playing; }
        bool isPaused() const { return paused; }
        bool isPausedByListener() const { return pausedByListener; }
        bool isOpened() const { return opened; }
        bool isStreaming() const { return streaming; }
        DecoderKind getDecoderKind() const { return decoderKind; }
        const std::vector<Buffer>& getBuffers() const { return buffers; }
        std::uint32_t getSourceName() const { return source; }
        std::uint64_t getTotalFrames() const { return totalLength; }
        std::uint32_t getSampleRate() const { return sampleRate; }
        // Total frames / sample rate in whole seconds (0 without a rate).
        int getTotalLength() const;
        float getPlaybackPosition() const { return playbackPosition; }

        // Stereo pairs to mono: (L + R) / 2 in 32 bits, truncated toward zero.
        static void mixToMono(const std::int16_t* stereo, std::size_t frames, std::int16_t* mono);
        // Frames of 3 to 8 channels in the decoders' WAV order to stereo pairs: each side
        // takes its front channel, the centre and its back and side channels at -3 dB (a
        // back centre at -6 dB on both), the LFE is dropped, and each side is divided by
        // the sum of its weights so that nothing clips. Channels past the eighth are dropped.
        static void mixToStereo(const std::int16_t* in, std::size_t frames, std::uint32_t channels,
                                std::int16_t* stereo);

    private:
        bool onActiveObject() const;
        void rewind();
        void refillAndQueueAll();
        void unqueueAll();

        glm::vec3 velocity = glm::vec3(0.0f);
        glm::vec3 position = glm::vec3(0.0f);
        bool loop = false;
        std::uint32_t source = 0;
        AudioClip* clip = nullptr;
        bool opened = false;
        DecoderKind decoderKind = DecoderKind::None;
        std::vector<Buffer> buffers;
        std::unique_ptr<AudioInput> input;
        std::unique_ptr<audiodecode::Decoder> decoder;
        std::uint32_t channels = 0;
        bool streaming = false;
        bool playOnStart = false;
        bool playing = false;
        float volume = 1.0f;
        float minDistance = 10.0f;
        float maxDistance = 1000.0f;
        bool paused = false;
        bool pausedByListener = false;
        bool is2D = false;
        std::uint64_t totalLength = 0;
        float playbackPosition = 0.0f;
        std::uint32_t sampleRate = 1;
        float pitch = 1.0f;
        bool ownTimeFactor = false;
        float ownTimeFactorValue = 1.0f;
        // Decoded samples of the last fill, kept to spare an allocation per fill.
        std::vector<std::int16_t> samples;
        std::vector<std::int16_t> stereo;
        std::vector<std::int16_t> mono;
        // The open clip decoded nothing when played; logged once per open.
        bool undecodableLogged = false;
    };
}
