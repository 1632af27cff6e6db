#pragma once

#include <vector>

typedef struct ALCdevice_struct ALCdevice;
typedef struct ALCcontext_struct ALCcontext;

namespace GX
{
    class AudioListener;
    class AudioSource;

    // The process-wide sound state: the output device with its one context,
    // every live audio source, the active listener and the global pause.
    // Main thread only. Without a device or context the audio calls of the
    // sources and listeners have no effect in OpenAL.
    class SoundManager
    {
    public:
        // Opens the default device and a context, logging every step; false on a failed step.
        static bool init();
        // The frame's audio step: the OpenAL listener follows the active
        // listener's transform, then every source updates in list order.
        static void update();
        // No context current, the context destroyed, the device closed, both handles cleared.
        static void shutdown();

        // Pauses or resumes every source that plays and is not paused on its own.
        static void setPaused(bool value);
        static bool getPaused() { return paused; }

        // Takes a device and a current context opened elsewhere (a loopback
        // device, say) instead of opening the default one; shutdown closes them.
        static void useDevice(ALCdevice* device, ALCcontext* context);

        static ALCdevice* device;
        static ALCcontext* context;
        static std::vector<AudioSource*> sources;
        static AudioListener* listener;
        static bool paused;
    };
}
