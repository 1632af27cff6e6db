#pragma once

#include <cstdint>

union SDL_Event;

namespace GX
{
    // What the main loop's frames handed out of the polled events.
    struct FrameEvents
    {
        // Events of the person at the window (keys, text, pointer, window changes).
        int input = 0;
        // Any event, those that only wake the loop included.
        int total = 0;
        // Events that wait for a later frame.
        bool waiting = false;
    };

    // How the main loop paces its frames. The default (the Player's) draws
    // every frame and hands each one every event polled; a program installs
    // its own to keep taps apart across frames and to rest while nothing it
    // shows would change.
    class FramePacing
    {
    public:
        virtual ~FramePacing() = default;

        // The installed pacing, else the default.
        static FramePacing& get();
        // Installs one (not owned); null restores the default.
        static void set(FramePacing* pacing);

        // Whether a frame's events stop before one that would change a key or button the frame already changed
        // (EventPacer); the rest wait for the next frame, in order.
        virtual bool keepsTapsApart() { return false; }
        // A frame begins (before its events are polled).
        virtual void beginFrame() {}
        // After a frame with these events: the milliseconds the loop may wait for an event before the next frame
        // (0: the next frame follows at once). An event ends the wait.
        virtual std::uint32_t restAfterFrame(const FrameEvents& events) { return 0; }

        // Ends a wait of the main loop from any thread: the loop draws a frame.
        static void wake();
        // Whether the event is a wake; taking it lets the next wake post again.
        static bool takeWake(const SDL_Event& event);
    };
}
