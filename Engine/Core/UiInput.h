#pragma once

#include <functional>

union SDL_Event;
struct ImGuiIO;

namespace GX
{
    // Where window events reach Dear ImGui: the keys with the modifiers each
    // event carries, the text, the wheel, the buttons and the pointer where
    // each event put them, and the window's focus. Dear ImGui 1.86 reads keys
    // and buttons as a state per frame; the main loop and the modal file
    // dialog hand it their events through here, a frame's worth at a time
    // (EventPacer), each with its own UiInput for its own context.
    class UiInput
    {
    public:
        // The main loop's: fed by the window, read at the renderer's frame start.
        static UiInput& main();

        // Applies one event to the io.
        void processEvent(ImGuiIO& io, const SDL_Event& event);
        // Starts a frame's input: runs the platform back end's frame start when given (display size, time,
        // cursor shape), then sets the buttons the events gave (a button pressed since the last frame reads as
        // down for this one) and, when an event moved it or events still wait, the pointer: the back end reads
        // the device, which is ahead of the events handed out.
        void beginFrame(ImGuiIO& io, const std::function<void()>& platformFrame = {});

        // Lets go of the buttons held by the events that are not in SDL's button mask (after a loop of another
        // took their releases).
        void letGoOfButtonsNotIn(unsigned mask);

        // Set by the loop after handing out a frame's events: whether later ones still wait.
        bool eventsWaiting = false;

    private:
        static constexpr int buttonCount = 5;
        bool down[buttonCount] = {};
        bool pressed[buttonCount] = {};
        bool pointerMoved = false;
        bool pointerKnown = false;
        float pointerX = 0.0f, pointerY = 0.0f;
    };
}
