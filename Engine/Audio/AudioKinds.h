#pragma once

namespace GX
{
    // Registers the scene-file kinds of the audio listener, the audio source and the video player.
    void registerAudioKinds();
}
