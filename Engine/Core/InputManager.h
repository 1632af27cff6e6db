#pragma once

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

union SDL_Event;
struct SDL_Window;

namespace GX
{
    // The process-wide input state: keys by SDL scan code, the three mouse
    // buttons, mouse positions and movement, the wheel, and the cursor's
    // visibility and lock. Fed by the main loop; main thread only.
    class InputManager
    {
    public:
        enum MouseButton
        {
            Left = 0,
            Right = 1,
            Middle = 2
        };

        struct Point
        {
            int x = 0;
            int y = 0;
        };

        template <typename F>
        using SubscriberList = std::vector<std::pair<std::string, std::function<F>>>;

        static Point cursorDirection;
        static Point mouseWheel;
        static Point cursorPosition;
        static Point cursorRelativePosition;
        static std::map<int, bool> keys;
        static std::map<int, bool> keysDown;
        static std::map<int, bool> keysUp;
        static bool mouseButtons[32];
        static bool mouseButtonsDown[32];
        static bool mouseButtonsUp[32];
        static int lockSettleFrames;
        static bool lockApplied;
        static bool cursorLocked;
        static bool cursorVisible;
        static Point lastCursorPosition;

        static SubscriberList<void(int, int)> mouseMoveSubscribers;
        static SubscriberList<void(MouseButton, int, int)> mouseDownSubscribers;
        static SubscriberList<void(MouseButton, int, int)> mouseUpSubscribers;
        static SubscriberList<void(int, int)> mouseWheelSubscribers;
        static SubscriberList<void(int)> keyDownSubscribers;
        static SubscriberList<void(int)> keyUpSubscribers;

        // Set by the user interface layer: hides the interface's own pointer
        // for the frame while the cursor is hidden.
        static std::function<void()> hideInterfaceCursor;

        static std::string subscribeMouseMoveEvent(std::function<void(int, int)> callback);
        static std::string subscribeMouseDownEvent(std::function<void(MouseButton, int, int)> callback);
        static std::string subscribeMouseUpEvent(std::function<void(MouseButton, int, int)> callback);
        static std::string subscribeMouseWheelEvent(std::function<void(int, int)> callback);
        static std::string subscribeKeyDownEvent(std::function<void(int)> callback);
        static std::string subscribeKeyUpEvent(std::function<void(int)> callback);
        // Removes a subscription from whichever list holds it.
        static void unsubscribe(const std::string& id);

        static void processEvent(const SDL_Event& event);

        // After the frame's events: positions from SDL, movement, lock.
        static void updateCursor(SDL_Window* window);
        // The same from given values; returns whether the pointer must be
        // warped to the window's centre.
        static bool updateCursorState(Point global, Point relative, int windowWidth, int windowHeight);

        // After rendering: clears the one-frame states.
        static void updateEndFrame();

        static void setCursorLocked(bool value);
        static void setCursorVisible(bool value);

        // Reads; unknown keys and button indices outside 0..31 are not pressed.
        static bool getKey(int scanCode);
        static bool getKeyDown(int scanCode);
        static bool getKeyUp(int scanCode);
        static bool getMouseButton(int button);
        static bool getMouseButtonDown(int button);
        static bool getMouseButtonUp(int button);

        // The state after static construction (subscriptions dropped too).
        static void reset();
    };
}
