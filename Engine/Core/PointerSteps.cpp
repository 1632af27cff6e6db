/*
 * Turns SDL mouse events into a queue of pointer states and gives the interface one per frame.
 * record() tracks the latest position and held buttons and queues a state at each change of a
 * known button; motion alone queues nothing. apply() takes the oldest state and overwrites the
 * interface's input with it. One static state is shared by all of them.
 */
#include "Core/PointerSteps.h"

#include <SDL.h>
#include <imgui.h>

#include <deque>

namespace GX::PointerSteps
{
    namespace
    {
        struct State
        {
            std::deque<Step> waiting;
            // The pointer as the last recorded event left it.
            Step last;
            // Where the interface was last shown the pointer by a step (or a motion since).
            bool movedSinceStep = false;
        };

        State& state()
        {
            static State s;
            return s;
        }

        // The result indexes Step::down; -1 marks other buttons, which record() skips.
        int indexOf(Uint8 button)
        {
            return button == SDL_BUTTON_LEFT ? 0 : button == SDL_BUTTON_RIGHT ? 1 : button == SDL_BUTTON_MIDDLE ? 2 : -1;
        }

        void push(const Step& step)
        {
            std::deque<Step>& waiting = state().waiting;
            waiting.push_back(step);
            while (int(waiting.size()) > maximumWaiting)
                waiting.pop_front();
        }
    }

    void record(const SDL_Event& event)
    {
        State& s = state();
        switch (event.type)
        {
        case SDL_MOUSEMOTION:
            s.last.x = event.motion.x;
            s.last.y = event.motion.y;
            s.movedSinceStep = true;
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
        {
            const int index = indexOf(event.button.button);
            if (index < 0)
                break;
            const bool down = event.type == SDL_MOUSEBUTTONDOWN;
            // A button event carries its own position, which may differ from the last motion seen.
            // Example: press at (10,10), move to (50,40), release there. The queue gets (10,10)
            // held, (50,40) held and (50,40) released, spread over three frames.
            const bool moved = s.movedSinceStep || s.last.x != event.button.x || s.last.y != event.button.y;
            s.last.x = event.button.x;
            s.last.y = event.button.y;
            // A release where the pointer arrived since the last step: first a frame there, still held.
            if (!down && moved && s.last.down[index])
                push(s.last);
            s.last.down[index] = down;
            push(s.last);
            // The queued state already shows this position, so a release without further motion
            // needs no extra step.
            s.movedSinceStep = false;
            break;
        }
        default:
            break;
        }
    }

    bool take(Step& step)
    {
        std::deque<Step>& waiting = state().waiting;
        if (waiting.empty())
            return false;
        step = waiting.front();
        waiting.pop_front();
        return true;
    }

    void apply(ImGuiIO& io)
    {
        Step step;
        if (!take(step))
            return;
        io.MousePos = ImVec2(float(step.x), float(step.y));
        for (int button = 0; button < 3; ++button)
            io.MouseDown[button] = step.down[button];
    }

    void clear()
    {
        // The last position and held buttons are kept, so the next recorded step still starts from
        // them.
        state().waiting.clear();
        state().movedSinceStep = false;
    }
}
