/*
 * Feeds hand-made SDL events and cursor positions to the static InputManager and checks the state
 * it reports. processEvent changes key, button and wheel state and calls subscribers,
 * updateCursorState works out the cursor movement, and updateEndFrame closes a frame by clearing
 * what lasts for one frame only. The state is shared by the whole process, so the fixture resets
 * it before and after each case.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include <vector>

#include "Core/InputManager.h"

using GX::InputManager;

namespace
{
    SDL_Event key(Uint32 type, SDL_Scancode code, bool repeat = false)
    {
        SDL_Event e{};
        e.type = type;
        e.key.keysym.scancode = code;
        e.key.repeat = repeat ? 1 : 0;
        return e;
    }

    // MouseButtonsAndWheel relies on the default position 5, 6 in the numbers it expects.
    SDL_Event button(Uint32 type, Uint8 which, int x = 5, int y = 6)
    {
        SDL_Event e{};
        e.type = type;
        e.button.button = which;
        e.button.x = x;
        e.button.y = y;
        return e;
    }

    SDL_Event wheel(int x, int y)
    {
        SDL_Event e{};
        e.type = SDL_MOUSEWHEEL;
        e.wheel.x = x;
        e.wheel.y = y;
        return e;
    }

    struct InputTest : ::testing::Test
    {
        void SetUp() override { InputManager::reset(); }
        // The subscribers in these cases capture locals by reference, so no subscription may
        // outlive its test body into another case.
        void TearDown() override { InputManager::reset(); }
    };
}

TEST_F(InputTest, KeysWithinOneFrame)
{
    int downs = 0, ups = 0;
    InputManager::subscribeKeyDownEvent([&](int) { ++downs; });
    InputManager::subscribeKeyUpEvent([&](int) { ++ups; });

    InputManager::processEvent(key(SDL_KEYDOWN, SDL_SCANCODE_A));
    InputManager::processEvent(key(SDL_KEYUP, SDL_SCANCODE_A));
    // Down and up are flags that last until updateEndFrame, while getKey gives the present state.
    // A press and release inside one frame sets both flags although the key is no longer held, so
    // a quick tap is not lost.
    EXPECT_TRUE(InputManager::getKeyDown(SDL_SCANCODE_A));
    EXPECT_TRUE(InputManager::getKeyUp(SDL_SCANCODE_A));
    EXPECT_FALSE(InputManager::getKey(SDL_SCANCODE_A));
    InputManager::updateEndFrame();
    EXPECT_FALSE(InputManager::getKeyDown(SDL_SCANCODE_A));
    EXPECT_FALSE(InputManager::getKeyUp(SDL_SCANCODE_A));

    // Repeats keep the key held but set no new down and call nobody.
    InputManager::processEvent(key(SDL_KEYDOWN, SDL_SCANCODE_B));
    InputManager::updateEndFrame();
    InputManager::processEvent(key(SDL_KEYDOWN, SDL_SCANCODE_B, true));
    EXPECT_TRUE(InputManager::getKey(SDL_SCANCODE_B));
    EXPECT_FALSE(InputManager::getKeyDown(SDL_SCANCODE_B));
    // One down came from A and one from the first press of B; the repeat added none.
    EXPECT_EQ(downs, 2);
    EXPECT_EQ(ups, 1);
    // 5000 is past SDL's scancode range of 512 and has to read as not held.
    EXPECT_FALSE(InputManager::getKey(5000));
}

TEST_F(InputTest, MouseButtonsAndWheel)
{
    // Each press is packed as button * 100 + x * 10 + y. At 5, 6 the right button gives 100 + 50 +
    // 6 = 156 and the middle one 256, so Right is 1 and Middle is 2, while SDL numbers them 3 and
    // 2.
    std::vector<int> pressed;
    std::string id = InputManager::subscribeMouseDownEvent(
        [&](InputManager::MouseButton b, int x, int y) { pressed.push_back(b * 100 + x * 10 + y); });

    InputManager::processEvent(button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT));
    InputManager::processEvent(button(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT));
    EXPECT_TRUE(InputManager::getMouseButtonDown(InputManager::Right));
    EXPECT_TRUE(InputManager::getMouseButtonUp(InputManager::Right));
    EXPECT_FALSE(InputManager::getMouseButton(InputManager::Right));
    InputManager::processEvent(button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_MIDDLE));
    EXPECT_TRUE(InputManager::getMouseButton(InputManager::Middle));
    EXPECT_EQ(pressed, (std::vector<int>{156, 256}));

    // SDL's fourth and fifth buttons change nothing and call nobody.
    InputManager::processEvent(button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_X1));
    InputManager::processEvent(button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_X2));
    EXPECT_EQ(pressed.size(), 2u);
    // A trace of the two extra buttons would show at index 3 or above. The calls after the loop
    // probe indexes outside 0 to 31, which must read as not pressed too.
    for (int i = 3; i < 32; ++i)
        EXPECT_FALSE(InputManager::getMouseButton(i));
    EXPECT_FALSE(InputManager::getMouseButton(-1));
    EXPECT_FALSE(InputManager::getMouseButtonDown(32));
    EXPECT_FALSE(InputManager::getMouseButtonUp(1 << 20));

    InputManager::unsubscribe(id);
    InputManager::processEvent(button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT));
    EXPECT_EQ(pressed.size(), 2u);

    InputManager::processEvent(wheel(1, 2));
    InputManager::processEvent(wheel(0, -3));
    // The wheel holds the last event and not a sum: adding (1, 2) and (0, -3) would give (1, -1).
    EXPECT_EQ(InputManager::mouseWheel.x, 0);
    EXPECT_EQ(InputManager::mouseWheel.y, -3);
    InputManager::updateEndFrame();
    EXPECT_EQ(InputManager::mouseWheel.y, 0);
    // The end of the frame drops the down flag, but the button stays held until its up event
    // arrives.
    EXPECT_FALSE(InputManager::getMouseButtonDown(InputManager::Left));
    EXPECT_TRUE(InputManager::getMouseButton(InputManager::Left));
}

TEST_F(InputTest, CursorLockSettlesForTwoFrames)
{
    using P = InputManager::Point;
    InputManager::updateCursorState(P{100, 100}, P{10, 10}, 200, 100);
    InputManager::updateEndFrame();
    // The earlier call supplied the position to measure from, so the movement is 103 - 100 = 3 and
    // 98 - 100 = -2.
    EXPECT_FALSE(InputManager::updateCursorState(P{103, 98}, P{13, 8}, 200, 100));
    EXPECT_EQ(InputManager::cursorDirection.x, 3);
    EXPECT_EQ(InputManager::cursorDirection.y, -2);
    InputManager::updateEndFrame();

    // While locked, movement is the offset of the second point from the centre of the 200 by 100
    // area: 130 - 100 = 30 and 40 - 50 = -10. The first two locked frames report zero, which keeps
    // the jump to the centre out of the movement.
    InputManager::setCursorLocked(true);
    std::vector<std::pair<int, int>> moves;
    for (int frame = 0; frame < 3; ++frame)
    {
        EXPECT_TRUE(InputManager::updateCursorState(P{500, 500}, P{130, 40}, 200, 100));
        moves.emplace_back(InputManager::cursorDirection.x, InputManager::cursorDirection.y);
        InputManager::updateEndFrame();
    }
    EXPECT_EQ(moves, (std::vector<std::pair<int, int>>{{0, 0}, {0, 0}, {30, -10}}));

    InputManager::setCursorLocked(false);
    // Unlocked again, the first point counts, measured from the 500 passed in the locked frames:
    // 505 - 500 = 5. Measuring from the last unlocked position, 103, would give a jump of 402.
    EXPECT_FALSE(InputManager::updateCursorState(P{505, 500}, P{0, 0}, 200, 100));
    EXPECT_EQ(InputManager::cursorDirection.x, 5);
    EXPECT_FALSE(InputManager::lockApplied);
}

TEST_F(InputTest, HiddenCursorHidesTheInterfacePointer)
{
    int hides = 0;
    InputManager::hideInterfaceCursor = [&] { ++hides; };
    InputManager::updateCursorState({}, {}, 10, 10);
    InputManager::cursorVisible = false;
    InputManager::updateCursorState({}, {}, 10, 10);
    // The lambda refers to a local counter, so the static hook is cleared before that counter goes
    // out of scope.
    InputManager::hideInterfaceCursor = nullptr;
    EXPECT_EQ(hides, 1);
}
