// The start-up screen shown many times in a row under X (one case at a time
// beside the other programs' windows, as its window sits at the screen's centre).

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "Shell/StartupScreen.h"

using GX::StartupScreen;

// The screen shown again and again (as reopening projects does), its window
// drawn on a thread of its own each time: every one opens, none raises an X
// error.
TEST(StartupScreenWindow, FiftyScreensInARowOpenAndDrawWithoutAnXError)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs an X server";
    for (int i = 0; i < 50; ++i)
    {
        StartupScreen screen;
        screen.show("Opening project " + std::to_string(i) + "...");
        ASSERT_TRUE(screen.windowCreated) << "screen " << i;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        screen.close();
    }
}
