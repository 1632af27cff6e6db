#pragma once

#include <cstdint>
#include <functional>

namespace GX
{
    // Frame timing, updated once per frame by the window's loop and read by
    // every subsystem.
    class Time
    {
    public:
        static constexpr int sampleCount = 60;

        static float deltaTime;  // seconds of the last frame, unscaled
        static float timeScale;
        static int frameRate;  // average, refreshed every 0.5 s
        static float timeSinceGameStart;
        static float timeSinceGameStartScaled;
        static float timeSinceLevelStart;
        static float timeSinceLevelStartScaled;
        static std::uint32_t currentTicks;
        static std::uint32_t lastTicks;
        static float frameRateTimer;
        static int frameRateSamples[sampleCount];  // newest first

        // The millisecond clock (SDL_GetTicks when empty); tests install a fake one.
        static std::function<std::uint32_t()> tickSource;

        // Stores a finite scale (0 stops physics, fixed updates and the scaled
        // totals); an infinite or NaN one is refused with a logged error and the
        // scale stays. False when refused.
        static bool setTimeScale(float value);

        static void update();
        // Clears the frame-rate history and the level totals and restarts the
        // tick count; the time scale and the game totals stay.
        static void reset();

        static std::uint32_t getTicks();
    };
}
