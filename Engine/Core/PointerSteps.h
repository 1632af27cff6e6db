#pragma once

struct ImGuiIO;
union SDL_Event;

namespace GX
{
    // The pointer's button changes of a frame, one per interface frame: Dear ImGui 1.86 reads only a
    // frame's last pointer state, so at a few frames a second a press followed by a move in the same
    // frame would land where the pointer went, and a move onto a drop target with the release in the
    // same frame would never hover it before the release. Each press and release is kept with the
    // position where it happened (a release after a move is preceded by a step there with the button
    // still held) and handed to the interface a frame at a time.
    namespace PointerSteps
    {
        struct Step
        {
            int x = 0, y = 0;
            // Left, right and middle held.
            bool down[3] = {false, false, false};
        };

        // Records one event of the frame (motion, button press or release; others are ignored).
        void record(const SDL_Event& event);
        // The next step for the interface's frame; false when none is waiting (the pointer's present
        // state is then the frame's).
        bool take(Step& step);
        // After the platform layer's new frame: the next waiting step's position and buttons replace
        // what it read; nothing when none waits.
        void apply(ImGuiIO& io);
        // Forgets what is waiting.
        void clear();
        // How many steps may wait; older ones are dropped beyond it.
        constexpr int maximumWaiting = 16;
    }
}
