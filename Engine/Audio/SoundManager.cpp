/*
 * Opens one OpenAL device and context and runs the sound once per frame. Either init has to
 * succeed or useDevice has to hand over a current context before update's listener calls can reach
 * OpenAL. update places the OpenAL listener first and then runs the sources, so they work against
 * this frame's listener. The source list and the listener are shared static pointers that this
 * code reads but does not own, and shutdown releases only the device and context.
 */
#include "Audio/SoundManager.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <cstdio>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <string>

#include "Audio/AudioListener.h"
#include "Audio/AudioSource.h"
#include "Components/Transform.h"
#include "Core/Debug.h"
#include "Core/Engine.h"
#include "Core/GameObject.h"

namespace GX
{
    ALCdevice* SoundManager::device = nullptr;
    ALCcontext* SoundManager::context = nullptr;
    // update and setPaused dereference each entry without a null check, so a source has to leave
    // the list before it is destroyed.
    std::vector<AudioSource*> SoundManager::sources;
    AudioListener* SoundManager::listener = nullptr;
    bool SoundManager::paused = false;

    namespace
    {
        void step(const std::string& message, int type = Debug::Info) { Debug::log(message, type, true); }

        const char* alcErrorText(ALCdevice* device, ALCenum error)
        {
            const ALCchar* text = alcGetString(device, error);
            // alcGetString may return null, and building a std::string from null is undefined,
            // hence the fallback text.
            return text ? text : "unknown error";
        }
    }

    // A failed step returns at once and leaves the handles opened so far in place; shutdown
    // releases them.
    bool SoundManager::init()
    {
        step("Initializing SoundManager...", Debug::Warning);
        const ALfloat position[] = {0.0f, 0.0f, 0.0f};
        const ALfloat velocity[] = {0.0f, 0.0f, 0.0f};
        const ALfloat orientation[] = {0.0f, 0.0f, -1.0f, 0.0f, 1.0f, 0.0f};

        step("Checking for ALC enumeration extension...");
        if (alcIsExtensionPresent(nullptr, "ALC_ENUMERATION_EXT") == ALC_TRUE)
            step("ALC_ENUMERATION_EXT is supported");
        else
            step("Warning: ALC_ENUMERATION_EXT not supported", Debug::Warning);

        step("Retrieving sound devices...");
        const ALCchar* names = alcGetString(nullptr, ALC_DEVICE_SPECIFIER);
        if (!names)
        {
            step("Error: No sound devices found", Debug::Error);
            return false;
        }
        step("Available sound devices:");
        std::string chosen;
        // For a null device the names come as one block, each ended by a zero byte and the block
        // by one more. With "AB" and "C" the pointer moves 3 bytes, then 2, and stops on the empty
        // name. The first name is the one opened.
        for (const ALCchar* name = names; *name; name += std::string(name).size() + 1)
        {
            step(std::string("-- ") + name);
            if (chosen.empty())
                chosen = name;
        }
        if (chosen.empty())
            step("Warning: No default device found, trying to open default device", Debug::Warning);
        else
            step("Using default sound device: " + chosen);

        step("Opening sound device...");
        device = alcOpenDevice(chosen.c_str());
        if (!device)
        {
            step("Error: Failed to open default sound device", Debug::Error);
            return false;
        }
        step("Sound device opened successfully");

        step("Creating sound context...");
        context = alcCreateContext(device, nullptr);
        const ALCenum error = alcGetError(device);
        if (context && error != ALC_NO_ERROR)
        {
            step(std::string("ALC error: ") + alcErrorText(device, error), Debug::Error);
            step("Error: Failed to create sound context", Debug::Error);
            return false;
        }
        if (!context)
        {
            step("Error: Failed to create sound context", Debug::Error);
            return false;
        }
        step("Sound context created successfully");

        step("Making context current...");
        if (alcMakeContextCurrent(context) != ALC_TRUE)
        {
            step("Error: Failed to make context current", Debug::Error);
            return false;
        }
        step("Context made current");

        step("Setting listener properties...");
        // Listener calls act on the current context, so they have to follow alcMakeContextCurrent.
        alListenerfv(AL_POSITION, position);
        alListenerfv(AL_VELOCITY, velocity);
        alListenerfv(AL_ORIENTATION, orientation);
        // A listener may be registered before init runs; its gain is applied once a context can
        // take it.
        if (listener)
        {
            step("Setting listener volume...");
            alListenerf(AL_GAIN, listener->getVolume());
            char text[64];
            std::snprintf(text, sizeof text, "%f", double(listener->getVolume()));
            step(std::string("Listener volume set to: ") + text);
        }

        step("Setting distance model...");
        // Gain falls in a straight line from the reference to the maximum distance: with 10 and
        // 1000 and a rolloff of 1, a source 505 away plays at half gain.
        alDistanceModel(AL_LINEAR_DISTANCE);
        step("Distance model set to AL_LINEAR_DISTANCE");

        // An empty assets path changes only the closing message; the result is still true.
        if (!Engine::getSingleton()->assetsPath.empty())
            step("SoundManager initialized successfully", Debug::Success);
        else
            step("Warning: Engine assets path is empty", Debug::Warning);
        return true;
    }

    void SoundManager::update()
    {
        // Without a listener, its object or a transform, OpenAL keeps the last pose it was given.
        if (listener && listener->getGameObject())
        {
            Transform* transform = listener->getGameObject()->getTransform();
            if (transform)
            {
                const glm::vec3 position = transform->getPosition();
                const glm::quat rotation = transform->getRotation();
                // Forward is +Z, so an unrotated listener faces (0, 0, 1), unlike init's starting
                // (0, 0, -1). OpenAL reads the six floats as facing, then up.
                const glm::vec3 at = glm::normalize(rotation * glm::vec3(0.0f, 0.0f, 1.0f));
                const glm::vec3 up = glm::normalize(rotation * glm::vec3(0.0f, 1.0f, 0.0f));
                const ALfloat orientation[] = {at.x, at.y, at.z, up.x, up.y, up.z};
                alListenerfv(AL_POSITION, &position.x);
                alListenerfv(AL_ORIENTATION, orientation);
            }
        }
        // The size is read again on each pass, so a source appended during an update does not
        // invalidate the loop.
        for (std::size_t i = 0; i < sources.size(); ++i)
            sources[i]->updateSource();
    }

    void SoundManager::shutdown()
    {
        // A context must not be current when it is destroyed, and a device can be closed only once
        // its contexts are gone. The null checks let this run after a failed init or a second
        // time.
        alcMakeContextCurrent(nullptr);
        if (context)
            alcDestroyContext(context);
        if (device)
            alcCloseDevice(device);
        context = nullptr;
        device = nullptr;
    }

    void SoundManager::setPaused(bool value)
    {
        if (paused == value)
            return;
        paused = value;
        // Only sources listed now get the mark.
        for (AudioSource* source : sources)
            source->setPausedByListener(value);
    }

    void SoundManager::useDevice(ALCdevice* newDevice, ALCcontext* newContext)
    {
        // Only stores the handles; nothing here makes the context current.
        device = newDevice;
        context = newContext;
    }
}
