/*
 * Turns a millisecond clock into frame seconds: update() measures the ticks since its last call
 * and feeds the difference to the totals and the frame-rate history. Without a reset() first, the
 * first update() measures from tick 0 and takes the clock's whole reading as one frame.
 */
#include "Core/Time.h"

#include <SDL.h>

#include <cmath>
#include <string>

#include "Core/Debug.h"

namespace GX
{
    float Time::deltaTime = 0.0f;
    float Time::timeScale = 1.0f;
    int Time::frameRate = 0;
    float Time::timeSinceGameStart = 0.0f;
    float Time::timeSinceGameStartScaled = 0.0f;
    float Time::timeSinceLevelStart = 0.0f;
    float Time::timeSinceLevelStartScaled = 0.0f;
    std::uint32_t Time::currentTicks = 0;
    std::uint32_t Time::lastTicks = 0;
    float Time::frameRateTimer = 0.0f;
    int Time::frameRateSamples[Time::sampleCount] = {};
    std::function<std::uint32_t()> Time::tickSource;

    bool Time::setTimeScale(float value)
    {
        if (!std::isfinite(value))
        {
            // NaN is tested first: it fails every comparison and would otherwise be reported as
            // "-Infinity".
            const std::string text = std::isnan(value) ? "NaN" : value > 0.0f ? "Infinity" : "-Infinity";
            Debug::logError("Time scale " + text + " is not a finite number; it stays " + std::to_string(timeScale));
            return false;
        }
        timeScale = value;
        return true;
    }

    std::uint32_t Time::getTicks()
    {
        return tickSource ? tickSource() : SDL_GetTicks();
    }

    void Time::update()
    {
        lastTicks = currentTicks;
        currentTicks = getTicks();
        // Unsigned difference: the counter's wrap-around is harmless.
        const float dt = float(std::uint32_t(currentTicks - lastTicks)) / 1000.0f;

        // A zero-length frame has no finite rate; it adds no sample.
        if (dt > 0.0f)
        {
            // Goes from the oldest slot down, so each sample is copied before it is overwritten.
            for (int i = sampleCount - 1; i > 0; --i)
                frameRateSamples[i] = frameRateSamples[i - 1];
            frameRateSamples[0] = int(1.0f / dt);
        }

        deltaTime = dt;

        if (frameRateTimer < 0.5f)
            frameRateTimer += dt;
        else
        {
            frameRateTimer = 0.0f;
            int sum = 0;
            for (int sample : frameRateSamples)
                sum += sample;
            // Divides by all 60 slots, filled or not: after a reset, 30 samples of 60 give an
            // average of 30.
            frameRate = sum / sampleCount;
        }

        timeSinceGameStart += dt;
        timeSinceLevelStart += dt;
        timeSinceGameStartScaled += timeScale * dt;
        timeSinceLevelStartScaled += timeScale * dt;
    }

    void Time::reset()
    {
        for (int& sample : frameRateSamples)
            sample = 0;
        // Both tick values start equal, so the next update() counts only the time since this call.
        currentTicks = getTicks();
        lastTicks = currentTicks;
        frameRate = 0;
        deltaTime = 0.0f;
        timeSinceLevelStart = 0.0f;
        timeSinceLevelStartScaled = 0.0f;
    }
}
