/*
 * Queues SDL events and deals them out frame by frame in their order of arrival. pollAll and
 * waitForEvent fill the queue; handOut takes a frame's share through takeFrame, removes the loop's
 * wakes and counts the rest. With taps kept apart, takeFrame asks a fresh FrameInputChanges about
 * the event at the front and notes there each event it takes, so the next answer reflects what the
 * frame already holds. The first refusal ends the frame, even if later events could have joined
 * it.
 */
#include "Core/EventPacer.h"

#include <algorithm>
#include <cstdint>

namespace GX
{
    namespace
    {
        // Shift, Ctrl, Alt and the system key, which are held around the key they modify.
        bool isModifier(SDL_Scancode code) { return code >= SDL_SCANCODE_LCTRL && code <= SDL_SCANCODE_RGUI; }

        unsigned buttonBit(const SDL_MouseButtonEvent& button)
        {
            // SDL keeps the button number in a byte, and shifting by 32 or more is undefined; such
            // buttons get no bit. Button 1 gives 2.
            return button.button < 32 ? 1u << button.button : 0u;
        }
    }

    bool FrameInputChanges::mustWait(const SDL_Event& event) const
    {
        switch (event.type)
        {
        case SDL_KEYDOWN:
        case SDL_KEYUP:
        {
            const SDL_Scancode code = event.key.keysym.scancode;
            if (code < 0 || code >= SDL_NUM_SCANCODES)
                return false;
            // A repeat leaves the key down as it was, so it neither waits nor is noted by take.
            if (event.key.repeat)
                return false;
            if (keys.test(std::size_t(code)))
                return true;
            // A modifier let go after a key or button it modifies went down: that press reads with it held.
            if (event.type == SDL_KEYUP && isModifier(code))
                return keyPressed || buttonPressed;
            // Shift down and A down share a frame, as a modifier does not set keyPressed; a B down
            // after them waits.
            return event.type == SDL_KEYDOWN && !isModifier(code) && keyPressed;
        }
        case SDL_MOUSEBUTTONDOWN:
            return (buttons & buttonBit(event.button)) != 0;
        case SDL_MOUSEBUTTONUP:
            // A release where the pointer went this frame: a frame there with the button held comes first
            // (a drop target takes a payload only after it hovered with the button down).
            return (buttons & buttonBit(event.button)) != 0 || moved;
        case SDL_MOUSEMOTION:
            return buttons != 0;
        default:
            return false;
        }
    }

    void FrameInputChanges::take(const SDL_Event& event)
    {
        switch (event.type)
        {
        case SDL_KEYDOWN:
        case SDL_KEYUP:
        {
            const SDL_Scancode code = event.key.keysym.scancode;
            if (code < 0 || code >= SDL_NUM_SCANCODES || event.key.repeat)
                break;
            keys.set(std::size_t(code));
            if (event.type == SDL_KEYDOWN && !isModifier(code))
                keyPressed = true;
            break;
        }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            buttons |= buttonBit(event.button);
            buttonPressed = buttonPressed || event.type == SDL_MOUSEBUTTONDOWN;
            break;
        case SDL_MOUSEMOTION:
            moved = true;
            break;
        default:
            break;
        }
    }

    void EventPacer::push(const SDL_Event& event) { waiting.push_back(event); }

    void EventPacer::takeFrame(std::vector<SDL_Event>& into, bool keepTapsApart)
    {
        into.clear();
        if (!keepTapsApart)
        {
            into.assign(waiting.begin(), waiting.end());
            waiting.clear();
            return;
        }
        FrameInputChanges changes;
        // A fresh FrameInputChanges refuses nothing, so a non-empty queue gives up at least one
        // event and cannot stall. A down, A up, B down takes two frames: the release waits for the
        // second, where B joins it because a release does not set keyPressed.
        while (!waiting.empty() && !changes.mustWait(waiting.front()))
        {
            changes.take(waiting.front());
            into.push_back(waiting.front());
            waiting.pop_front();
        }
    }

    void EventPacer::pollAll()
    {
        SDL_Event event;
        while (SDL_PollEvent(&event))
            waiting.push_back(event);
    }

    FrameEvents EventPacer::handOut(std::vector<SDL_Event>& into, bool keepTapsApart)
    {
        takeFrame(into, keepTapsApart);
        FrameEvents handed;
        handed.total = int(into.size());
        // takeWake also clears the posted flag, so each wake has to pass through it here for the
        // next one to be posted.
        into.erase(std::remove_if(into.begin(), into.end(), [](const SDL_Event& e) { return FramePacing::takeWake(e); }),
                   into.end());
        for (const SDL_Event& event : into)
            handed.input += isUserInput(event) ? 1 : 0;
        handed.waiting = pending();
        return handed;
    }

    void EventPacer::waitForEvent(std::uint32_t ms)
    {
        SDL_Event event;
        // SDL takes a signed int, in which a larger value would turn negative.
        if (SDL_WaitEventTimeout(&event, int(std::min<std::uint32_t>(ms, INT32_MAX))))
            waiting.push_back(event);
    }

    bool EventPacer::isUserInput(const SDL_Event& event)
    {
        switch (event.type)
        {
        case SDL_KEYDOWN:
        case SDL_KEYUP:
        case SDL_TEXTEDITING:
        case SDL_TEXTINPUT:
        case SDL_MOUSEMOTION:
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
        case SDL_MOUSEWHEEL:
        case SDL_WINDOWEVENT:
        case SDL_DROPFILE:
        case SDL_DROPTEXT:
        case SDL_DROPBEGIN:
        case SDL_DROPCOMPLETE:
        case SDL_QUIT:
            return true;
        default:
            return false;
        }
    }
}
