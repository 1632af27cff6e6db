#pragma once

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

#include <SDL_events.h>

#include "Core/FramePacing.h"

namespace GX
{
    // The events a window's polls returned, handed out one frame's worth at a
    // time. Dear ImGui reads keys and buttons as a state per frame, so a key
    // pressed and released between two frames would never read as pressed:
    // kept apart, a frame's events stop before the first one that changes a
    // key or button this frame already changed, before a second key press
    // (text typed stays in order with the keys that edit it), before a
    // modifier's release that follows a press (Ctrl+S read with Ctrl held),
    // before a pointer move that follows a button change (a press lands where
    // it was made) and before a release that follows a move (the pointer is
    // held where it went for a frame: a drop target hovers before the drop).
    // What a frame leaves waits, in order, for the next.
    class EventPacer
    {
    public:
        // Appends a polled event.
        void push(const SDL_Event& event);
        // Whether events wait for a later frame.
        bool pending() const { return !waiting.empty(); }
        // How many events wait.
        std::size_t size() const { return waiting.size(); }
        // Drops every waiting event.
        void clear() { waiting.clear(); }
        // Moves the next frame's events into `into` (cleared first): all of
        // them, or with `keepTapsApart` up to the first one that must wait.
        void takeFrame(std::vector<SDL_Event>& into, bool keepTapsApart);
        // Appends every event SDL has queued.
        void pollAll();
        // A loop's frame: takeFrame, then the wakes (FramePacing::wake) taken out of `into`; says what the frame
        // was handed, its wakes counted in the total.
        FrameEvents handOut(std::vector<SDL_Event>& into, bool keepTapsApart);
        // Waits at most `ms` milliseconds for an event and appends it.
        void waitForEvent(std::uint32_t ms);

        // Whether the event comes from the person at the window (keys, text, pointer, wheel, window changes, drops).
        static bool isUserInput(const SDL_Event& event);

    private:
        std::deque<SDL_Event> waiting;
    };

    // What one frame's events changed so far, for EventPacer::takeFrame.
    class FrameInputChanges
    {
    public:
        // Whether the event has to wait for the next frame after what this frame took.
        bool mustWait(const SDL_Event& event) const;
        // Notes an event the frame took.
        void take(const SDL_Event& event);

    private:
        std::bitset<SDL_NUM_SCANCODES> keys;
        unsigned buttons = 0;
        bool keyPressed = false;
        bool buttonPressed = false;
        bool moved = false;
    };
}
