/*
 * Keeps a player's settings but plays nothing: open, play and setting a non-null clip all end in
 * warnOnce, whose process-wide flag lets one warning through. stop returns the playback state to
 * zero and leaves the settings alone.
 */
#include "Audio/VideoPlayer.h"

#include "Core/Debug.h"
#include "Core/Engine.h"

namespace GX
{
    bool VideoPlayer::warned = false;

    VideoPlayer::VideoPlayer() { initManagedObject("VideoPlayer"); }

    VideoPlayer::~VideoPlayer() { stop(); }

    void VideoPlayer::warnOnce()
    {
        if (warned)
            return;
        Debug::log(disabledWarning, Debug::Warning, true);
        warned = true;
    }

    void VideoPlayer::onSceneLoaded()
    {
        if (Engine::getSingleton()->isRuntime && playOnStart)
            play();
    }

    void VideoPlayer::onStateChanged()
    {
        // Enabling the player again does not start it.
        if (!enabled)
            stop();
    }

    Component* VideoPlayer::onClone()
    {
        auto* copy = new VideoPlayer();
        copy->enabled = enabled;
        // Going through the setter means that cloning a player with a clip can trigger the
        // warning; both players then point to the same clip.
        copy->setVideoClip(clip);
        copy->playOnStart = playOnStart;
        copy->loop = loop;
        return copy;
    }

    bool VideoPlayer::open()
    {
        warnOnce();
        return false;
    }

    void VideoPlayer::setVideoClip(VideoClip* value)
    {
        clip = value;
        if (clip)
            warnOnce();
    }

    void VideoPlayer::play() { warnOnce(); }

    void VideoPlayer::stop()
    {
        running = false;
        playing = false;
        finishing = false;
        decodedFrames = 0;
        presentedFrames = 0;
        frameIndex = 0;
        playbackPosition = 0;
        frameBuffers.clear();
    }
}
