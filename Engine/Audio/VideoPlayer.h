#pragma once

#include <cstdint>
#include <thread>
#include <vector>

#include "Components/Component.h"

namespace GX
{
    class Texture;
    class VideoClip;

    // Keeps a video player's settings for scenes and scripts. Video playback
    // through the engine is switched off: opening or playing a clip only
    // warns, once per process.
    class VideoPlayer : public Component
    {
    public:
        static constexpr const char* disabledWarning =
            "FFmpeg support is disabled in the modern runtime; VideoPlayer is unavailable";

        VideoPlayer();
        ~VideoPlayer() override;

        std::string getComponentType() const override { return "VideoPlayer"; }
        // While the game runs and play on start is set: play.
        void onSceneLoaded() override;
        // Stops when now disabled.
        void onStateChanged() override;
        // A player with the same enabled flag, clip, play on start and loop.
        Component* onClone() override;

        // Always false: warns once.
        bool open();
        // Stores the clip; a clip that is not null warns once.
        void setVideoClip(VideoClip* value);
        VideoClip* getVideoClip() const { return clip; }
        // Warns once; nothing plays.
        void play();
        // Clears the state flags, counters, position and frame buffers.
        void stop();

        // Pause and resume both clear the running flag.
        void halt() { running = false; }
        // Back to position 0.
        void rewind() { playbackPosition = 0; }
        Texture* getOutputTexture() const { return outputTexture; }
        bool getPlayOnStart() const { return playOnStart; }
        void setPlayOnStart(bool value) { playOnStart = value; }
        bool getLoop() const { return loop; }
        void setLoop(bool value) { loop = value; }
        bool isRunning() const { return running; }
        bool isPlaying() const { return playing; }
        int getPlaybackPosition() const { return playbackPosition; }

        // Logs the warning unless it was logged before in this process.
        static void warnOnce();
        static bool hasWarned() { return warned; }

    private:
        VideoClip* clip = nullptr;
        Texture* outputTexture = nullptr;
        bool playOnStart = false;
        bool loop = false;
        bool running = false;
        bool playing = false;
        bool finishing = false;
        int playbackPosition = 0;
        std::vector<std::vector<std::uint8_t>> frameBuffers;
        // The decoder's worker and bookkeeping, which nothing in this runtime starts or reads.
        std::thread worker;
        int decodedFrames = 0;
        int presentedFrames = 0;
        int frameIndex = -1;

        static bool warned;
    };
}
