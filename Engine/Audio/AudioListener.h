#pragma once

#include "Components/Component.h"

namespace GX
{
    // The ear of the scene: the OpenAL listener follows this component's
    // object each frame. The listener constructed last is the active one.
    class AudioListener : public Component
    {
    public:
        AudioListener();
        ~AudioListener() override;

        std::string getComponentType() const override { return "AudioListener"; }
        // A new listener (so the active one) with the same enabled flag and volume.
        Component* onClone() override;

        float getVolume() const { return volume; }
        // Stores the volume and sets the OpenAL listener gain (a negative or non-finite volume becomes 0).
        void setVolume(float value);

    private:
        float volume = 1.0f;
    };
}
