/*
 * Collects window events into button and pointer state of its own, which beginFrame() then lays
 * over whatever the platform back end wrote to the io. Keys, text, wheel and focus go straight to
 * the io as each event arrives. Events are expected before the beginFrame() of the frame that
 * should see them, since that call uses up the pending presses and the pointer move.
 */
#include "Core/UiInput.h"

#include <cfloat>
#include <cstdint>

#include <SDL.h>
#include <imgui.h>

namespace GX
{
    namespace
    {
        // Dear ImGui's button index of an SDL button, -1 for others.
        int buttonIndex(std::uint8_t button)
        {
            // The orders differ: SDL numbers middle 2 and right 3, while Dear ImGui has right at 1
            // and middle at 2.
            switch (button)
            {
            case SDL_BUTTON_LEFT: return 0;
            case SDL_BUTTON_RIGHT: return 1;
            case SDL_BUTTON_MIDDLE: return 2;
            case SDL_BUTTON_X1: return 3;
            case SDL_BUTTON_X2: return 4;
            default: return -1;
            }
        }

        // Keeps only the sign: an amount of 3 gives 1.0, and -2 gives -1.0.
        float wheelStep(Sint32 amount) { return amount > 0 ? 1.0f : amount < 0 ? -1.0f : 0.0f; }
    }

    UiInput& UiInput::main()
    {
        static UiInput input;
        return input;
    }

    void UiInput::processEvent(ImGuiIO& io, const SDL_Event& event)
    {
        const auto setPointer = [&](float x, float y) {
            pointerX = x;
            pointerY = y;
            pointerMoved = pointerKnown = true;
            io.MousePos = ImVec2(x, y);
        };
        switch (event.type)
        {
        case SDL_MOUSEMOTION:
            setPointer(float(event.motion.x), float(event.motion.y));
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
        {
            const int index = buttonIndex(event.button.button);
            if (index < 0)
                break;
            down[index] = event.type == SDL_MOUSEBUTTONDOWN;
            // Remembers a press even when its release arrives before the next frame: down is then
            // false, but pressed still makes that frame see the click.
            pressed[index] = pressed[index] || down[index];
            io.MouseDown[index] = down[index];
            // The click also places the pointer, so it lands where the button changed even without
            // a motion event before it.
            setPointer(float(event.button.x), float(event.button.y));
            break;
        }
        case SDL_MOUSEWHEEL:
            // One step per event, as a mouse wheel turns.
            io.MouseWheelH += wheelStep(event.wheel.x);
            // Adds up, so two upward events before a frame scroll by 2.
            io.MouseWheel += wheelStep(event.wheel.y);
            break;
        case SDL_TEXTINPUT:
            io.AddInputCharactersUTF8(event.text.text);
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
        {
            const int code = int(event.key.keysym.scancode);
            if (code >= 0 && code < int(IM_ARRAYSIZE(io.KeysDown)))
                io.KeysDown[code] = event.type == SDL_KEYDOWN;
            // The modifiers as they were at this event, not as the device holds them now.
            const Uint16 mods = event.key.keysym.mod;
            io.KeyShift = (mods & KMOD_SHIFT) != 0;
            io.KeyCtrl = (mods & KMOD_CTRL) != 0;
            io.KeyAlt = (mods & KMOD_ALT) != 0;
            io.KeySuper = (mods & KMOD_GUI) != 0;
            break;
        }
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED)
                io.AddFocusEvent(true);
            else if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST)
            {
                io.AddFocusEvent(false);
                // The releases may go to another window, so held buttons are let go here.
                for (int b = 0; b < buttonCount; ++b)
                    down[b] = io.MouseDown[b] = false;
            }
            else if (event.window.event == SDL_WINDOWEVENT_LEAVE)
            {
                bool held = false;
                for (bool button : down)
                    held = held || button;
                // A drag that leaves the window keeps following the pointer.
                if (!held)
                    setPointer(-FLT_MAX, -FLT_MAX);
            }
            break;
        default:
            break;
        }
    }

    void UiInput::letGoOfButtonsNotIn(unsigned mask)
    {
        // Same order as the indices buttonIndex() returns.
        const Uint8 buttons[buttonCount] = {SDL_BUTTON_LEFT, SDL_BUTTON_RIGHT, SDL_BUTTON_MIDDLE, SDL_BUTTON_X1,
                                            SDL_BUTTON_X2};
        // This only clears, never presses: mask 0x4 is SDL's right button, so index 1 keeps its
        // state and the other four are let go.
        for (int b = 0; b < buttonCount; ++b)
            if (!(mask & SDL_BUTTON(buttons[b])))
                down[b] = pressed[b] = false;
    }

    void UiInput::beginFrame(ImGuiIO& io, const std::function<void()>& platformFrame)
    {
        // Runs first, because the buttons and pointer it may set are overwritten below.
        if (platformFrame)
            platformFrame();
        for (int b = 0; b < buttonCount; ++b)
        {
            io.MouseDown[b] = down[b] || pressed[b];
            pressed[b] = false;
        }
        // With no move and nothing waiting, the position the back end set stands.
        if (pointerMoved || (eventsWaiting && pointerKnown))
            io.MousePos = ImVec2(pointerX, pointerY);
        pointerMoved = false;
    }
}
