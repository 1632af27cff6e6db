/*
 * Turns SDL events and the polled pointer position into static state that can be read at any time,
 * and passes events to subscribers as they arrive. Within a frame, processEvent and updateCursor
 * have to run before the state is read, and updateEndFrame after it, because that call wipes the
 * one-frame values: key and button transitions, wheel and cursor movement. Held keys and buttons
 * stay set until their release event or reset. While the cursor is locked, movement is measured
 * from the window centre and the pointer is put back there on each update.
 */
#include "Core/InputManager.h"

#include <algorithm>
#include <cstring>

#include <SDL.h>

#include "Core/Hash.h"

namespace GX
{
    InputManager::Point InputManager::cursorDirection;
    InputManager::Point InputManager::mouseWheel;
    InputManager::Point InputManager::cursorPosition;
    InputManager::Point InputManager::cursorRelativePosition;
    // Keyed by SDL scan code, not key code. This map holds what is down now; the two below hold
    // only the changes since the last updateEndFrame.
    std::map<int, bool> InputManager::keys;
    std::map<int, bool> InputManager::keysDown;
    std::map<int, bool> InputManager::keysUp;
    bool InputManager::mouseButtons[32] = {};
    bool InputManager::mouseButtonsDown[32] = {};
    bool InputManager::mouseButtonsUp[32] = {};
    // Updates counted since a lock was requested; movement is not measured until the count passes
    // 1.
    int InputManager::lockSettleFrames = 0;
    // Trails cursorLocked: the two differ from a change of the lock until updateCursorState has
    // caught up with it.
    bool InputManager::lockApplied = false;
    bool InputManager::cursorLocked = false;
    bool InputManager::cursorVisible = true;
    InputManager::Point InputManager::lastCursorPosition;
    InputManager::SubscriberList<void(int, int)> InputManager::mouseMoveSubscribers;
    InputManager::SubscriberList<void(InputManager::MouseButton, int, int)> InputManager::mouseDownSubscribers;
    InputManager::SubscriberList<void(InputManager::MouseButton, int, int)> InputManager::mouseUpSubscribers;
    InputManager::SubscriberList<void(int, int)> InputManager::mouseWheelSubscribers;
    InputManager::SubscriberList<void(int)> InputManager::keyDownSubscribers;
    InputManager::SubscriberList<void(int)> InputManager::keyUpSubscribers;
    std::function<void()> InputManager::hideInterfaceCursor;

    namespace
    {
        struct InitialState
        {
            InitialState() { InputManager::reset(); }
        };
        // Has to stay below the member definitions: statics of one source file are constructed in
        // order, and reset() uses the maps and subscriber lists above.
        const InitialState initialState;

        // Returns false for other buttons, such as the side buttons, and leaves `out` unset, so
        // the result must be checked before `out` is used.
        bool toMouseButton(Uint8 sdlButton, InputManager::MouseButton& out)
        {
            switch (sdlButton)
            {
            case SDL_BUTTON_LEFT: out = InputManager::Left; return true;
            case SDL_BUTTON_RIGHT: out = InputManager::Right; return true;
            case SDL_BUTTON_MIDDLE: out = InputManager::Middle; return true;
            default: return false;
            }
        }

        // The returned id is stored beside the callback and is what unsubscribe needs to find it
        // again.
        template <typename List, typename F>
        std::string subscribe(List& list, F callback)
        {
            std::string id = generateUUID();
            list.emplace_back(id, std::move(callback));
            return id;
        }

        template <typename List>
        void removeById(List& list, const std::string& id)
        {
            list.erase(std::remove_if(list.begin(), list.end(), [&](const auto& e) { return e.first == id; }),
                       list.end());
        }

        // Uses find rather than [], so asking about a key that was never seen gives false without
        // adding an entry.
        bool readMap(const std::map<int, bool>& map, int key)
        {
            auto it = map.find(key);
            return it != map.end() && it->second;
        }

        // The range check lets callers pass any int; outside 0 to 31 the answer is false.
        bool readButton(const bool* buttons, int index) { return index >= 0 && index < 32 && buttons[index]; }
    }

    std::string InputManager::subscribeMouseMoveEvent(std::function<void(int, int)> callback)
    {
        return subscribe(mouseMoveSubscribers, std::move(callback));
    }

    std::string InputManager::subscribeMouseDownEvent(std::function<void(MouseButton, int, int)> callback)
    {
        return subscribe(mouseDownSubscribers, std::move(callback));
    }

    std::string InputManager::subscribeMouseUpEvent(std::function<void(MouseButton, int, int)> callback)
    {
        return subscribe(mouseUpSubscribers, std::move(callback));
    }

    std::string InputManager::subscribeMouseWheelEvent(std::function<void(int, int)> callback)
    {
        return subscribe(mouseWheelSubscribers, std::move(callback));
    }

    std::string InputManager::subscribeKeyDownEvent(std::function<void(int)> callback)
    {
        return subscribe(keyDownSubscribers, std::move(callback));
    }

    std::string InputManager::subscribeKeyUpEvent(std::function<void(int)> callback)
    {
        return subscribe(keyUpSubscribers, std::move(callback));
    }

    // The id does not tell which event it belongs to, so every list is searched. An unknown id
    // changes nothing.
    void InputManager::unsubscribe(const std::string& id)
    {
        removeById(mouseMoveSubscribers, id);
        removeById(mouseDownSubscribers, id);
        removeById(mouseUpSubscribers, id);
        removeById(mouseWheelSubscribers, id);
        removeById(keyDownSubscribers, id);
        removeById(keyUpSubscribers, id);
    }

    // Callbacks run inside the loops over the lists, so one must not unsubscribe from the list
    // that is calling it.
    void InputManager::processEvent(const SDL_Event& event)
    {
        MouseButton button;
        switch (event.type)
        {
        case SDL_MOUSEMOTION:
            for (auto& s : mouseMoveSubscribers)
                s.second(event.motion.x, event.motion.y);
            break;
        case SDL_MOUSEBUTTONDOWN:
            if (!toMouseButton(event.button.button, button))
                break;
            // Mouse callbacks run before the button state changes: getMouseButton called from one
            // still gives the state before this event. Key callbacks below run after the change.
            for (auto& s : mouseDownSubscribers)
                s.second(button, event.button.x, event.button.y);
            mouseButtons[button] = true;
            mouseButtonsDown[button] = true;
            break;
        case SDL_MOUSEBUTTONUP:
            if (!toMouseButton(event.button.button, button))
                break;
            for (auto& s : mouseUpSubscribers)
                s.second(button, event.button.x, event.button.y);
            mouseButtons[button] = false;
            mouseButtonsUp[button] = true;
            break;
        case SDL_MOUSEWHEEL:
            for (auto& s : mouseWheelSubscribers)
                s.second(event.wheel.x, event.wheel.y);
            // Replaces the previous value, so with several wheel events in a frame the last one is
            // what remains.
            mouseWheel = {event.wheel.x, event.wheel.y};
            break;
        case SDL_KEYDOWN:
        {
            int code = event.key.keysym.scancode;
            keys[code] = true;
            // Auto-repeat keeps the key held but is no new press: getKeyDown and the subscribers
            // see only the first event.
            if (event.key.repeat)
                break;
            keysDown[code] = true;
            for (auto& s : keyDownSubscribers)
                s.second(code);
            break;
        }
        case SDL_KEYUP:
        {
            int code = event.key.keysym.scancode;
            keys[code] = false;
            if (event.key.repeat)
                break;
            keysUp[code] = true;
            for (auto& s : keyUpSubscribers)
                s.second(code);
            break;
        }
        default: break;
        }
    }

    // Returns true when the caller has to move the pointer back to the window centre. Kept apart
    // from the SDL calls, it works only on the values passed in.
    bool InputManager::updateCursorState(Point global, Point relative, int windowWidth, int windowHeight)
    {
        cursorPosition = global;
        cursorRelativePosition = relative;
        if (!cursorVisible && hideInterfaceCursor)
            hideInterfaceCursor();

        if (cursorLocked)
        {
            int cx = windowWidth / 2;
            int cy = windowHeight / 2;
            // With the lock settled, the offset from the centre is the movement since the last
            // warp: in an 800x600 window a pointer at (410, 295) gives (10, -5).
            if (cursorLocked == lockApplied)
                cursorDirection = {cursorRelativePosition.x - cx, cursorRelativePosition.y - cy};
            else
            {
                // The first two updates after locking only recentre the pointer, leaving
                // cursorDirection alone, so the distance from its old place to the centre is not
                // taken for movement. The third update is the first to measure.
                lockSettleFrames += 1;
                if (lockSettleFrames > 1)
                {
                    lockApplied = cursorLocked;
                    lockSettleFrames = 0;
                }
            }
            lastCursorPosition = cursorPosition;
            return true;
        }

        // Unlocked movement is the difference of desktop positions: from (100, 100) to (104, 98)
        // gives (4, -2).
        cursorDirection = {cursorPosition.x - lastCursorPosition.x, cursorPosition.y - lastCursorPosition.y};
        lastCursorPosition = cursorPosition;
        lockApplied = false;
        return false;
    }

    // A null window counts as size 0 by 0 and is never warped. The warp target uses the same
    // halving as updateCursorState, so an untouched pointer measures as zero even in a window of
    // odd size.
    void InputManager::updateCursor(SDL_Window* window)
    {
        Point global, relative;
        SDL_GetGlobalMouseState(&global.x, &global.y);
        SDL_GetMouseState(&relative.x, &relative.y);
        int w = 0, h = 0;
        if (window)
            SDL_GetWindowSize(window, &w, &h);
        if (updateCursorState(global, relative, w, h) && window)
            SDL_WarpMouseInWindow(window, w / 2, h / 2);
    }

    void InputManager::updateEndFrame()
    {
        for (auto& entry : keysDown)
            entry.second = false;
        for (auto& entry : keysUp)
            entry.second = false;
        std::memset(mouseButtonsDown, 0, sizeof mouseButtonsDown);
        std::memset(mouseButtonsUp, 0, sizeof mouseButtonsUp);
        cursorDirection = {};
        mouseWheel = {};
    }

    // The early return matters: a repeated call with true would otherwise copy true into
    // lockApplied and cut the settling short.
    void InputManager::setCursorLocked(bool value)
    {
        if (value == cursorLocked)
            return;
        lockApplied = cursorLocked;
        cursorLocked = value;
        lockSettleFrames = 0;
    }

    void InputManager::setCursorVisible(bool value)
    {
        cursorVisible = value;
        SDL_ShowCursor(value ? SDL_ENABLE : SDL_DISABLE);
    }

    bool InputManager::getKey(int scanCode) { return readMap(keys, scanCode); }
    bool InputManager::getKeyDown(int scanCode) { return readMap(keysDown, scanCode); }
    bool InputManager::getKeyUp(int scanCode) { return readMap(keysUp, scanCode); }
    bool InputManager::getMouseButton(int button) { return readButton(mouseButtons, button); }
    bool InputManager::getMouseButtonDown(int button) { return readButton(mouseButtonsDown, button); }
    bool InputManager::getMouseButtonUp(int button) { return readButton(mouseButtonsUp, button); }

    // Sets cursorVisible without calling SDL, so it can run during static construction. The
    // hideInterfaceCursor hook is kept, while all subscribers are dropped and their ids become
    // useless.
    void InputManager::reset()
    {
        cursorDirection = {};
        mouseWheel = {};
        cursorPosition = {};
        cursorRelativePosition = {};
        lastCursorPosition = {};
        keys.clear();
        for (int i = 0; i < 1024; ++i)
            keys[i] = false;
        keysDown.clear();
        keysUp.clear();
        std::memset(mouseButtons, 0, sizeof mouseButtons);
        std::memset(mouseButtonsDown, 0, sizeof mouseButtonsDown);
        std::memset(mouseButtonsUp, 0, sizeof mouseButtonsUp);
        lockSettleFrames = 0;
        lockApplied = false;
        cursorLocked = false;
        cursorVisible = true;
        mouseMoveSubscribers.clear();
        mouseDownSubscribers.clear();
        mouseUpSubscribers.clear();
        mouseWheelSubscribers.clear();
        keyDownSubscribers.clear();
        keyUpSubscribers.clear();
        updateEndFrame();
    }
}
