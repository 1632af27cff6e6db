/*
 * Checks the start-up screen in two parts: the static functions that turn log text and times into
 * display lines, and the real window. The text tests need no display, as they pass in the log's
 * content, its size and its file stamps directly. The window tests depend on DISPLAY: one removes
 * it to see that showing and closing still work, the other needs an X server and compares the
 * window's position with the monitor bounds SDL reports.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "Shell/StartupScreen.h"

using GX::StartupScreen;

namespace
{
    StartupScreen::FileStamp stamp(std::uint64_t size, std::int64_t time)
    {
        StartupScreen::FileStamp s;
        s.valid = true;
        s.size = size;
        s.modifiedNs = time;
        return s;
    }

    using Lines = std::vector<std::string>;

    // The bounds of the monitor under the pointer (the first when it is on
    // none), as SDL sees the display the test runs on.
    SDL_Rect monitorUnderPointer()
    {
        // An empty rectangle means that no display was found; the caller checks for a width above
        // zero.
        SDL_Rect chosen{0, 0, 0, 0};
        // SDL counts subsystem starts, so a successful start is paired with the quit below, while
        // a failed one has nothing to undo.
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
            return chosen;
        SDL_Point pointer{0, 0};
        SDL_GetGlobalMouseState(&pointer.x, &pointer.y);
        SDL_GetDisplayBounds(0, &chosen);
        // Starts at 1 because display 0 is already the default choice.
        for (int i = 1; i < SDL_GetNumVideoDisplays(); ++i)
        {
            SDL_Rect bounds;
            if (SDL_GetDisplayBounds(i, &bounds) == 0 && SDL_PointInRect(&pointer, &bounds))
                chosen = bounds;
        }
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return chosen;
    }
}

TEST(StartupScreenLog, KeepsTheLastFiveLinesWithoutSeparatorsBlanksOrCarriageReturns)
{
    std::string log;
    for (int i = 1; i <= 100; ++i)
        log += "line " + std::to_string(i) + "\r\n" + (i % 10 == 0 ? "------\n \t-\n\n" : "");
    // Without a newline the line is still being written, so it is not shown.
    log += "unfinished";
    EXPECT_EQ(StartupScreen::tailLines(log, false),
              (Lines{"line 96", "line 97", "line 98", "line 99", "line 100"}));
}

TEST(StartupScreenLog, APartialFirstLineIsDroppedWhenReadingStartsInside)
{
    EXPECT_EQ(StartupScreen::tailLines("ial line\nwhole\n", true), (Lines{"whole"}));
    EXPECT_EQ(StartupScreen::tailLines("ial line\nwhole\n", false), (Lines{"ial line", "whole"}));
    // Reading began inside a line whose end never comes, so no whole line is left.
    EXPECT_TRUE(StartupScreen::tailLines("no newline at all", true).empty());
}

TEST(StartupScreenLog, Utf8StaysAndOtherBytesAreReadAsTheCodePage)
{
    EXPECT_EQ(StartupScreen::tailLines("Загрузка сцены\n", false), (Lines{"Загрузка сцены"}));
    // 0xE9 alone is not UTF-8: "é" in code page 1252.
    EXPECT_EQ(StartupScreen::tailLines("caf\xE9\n", false), (Lines{"café"}));
}

TEST(StartupScreenLog, AnUnchangedEarlierLogKeepsTheStatusLine)
{
    Lines lines{"Starting project selector..."};
    bool changed = false;
    const auto old = stamp(12, 1000);
    // The current stamp equals the one taken earlier, so the text belongs to the previous run and
    // is ignored.
    StartupScreen::readLogTail("old run\n", 12, old, old, changed, lines);
    EXPECT_FALSE(changed);
    EXPECT_EQ(lines, (Lines{"Starting project selector..."}));
    // Only separators so far: the status line stays.
    StartupScreen::readLogTail("------\n", 7, stamp(7, 2000), old, changed, lines);
    // The different stamp marks the log as new even though it yields no line to show. The caller
    // keeps this flag between calls.
    EXPECT_TRUE(changed);
    EXPECT_EQ(lines, (Lines{"Starting project selector..."}));
    // Once changed, even a stamp equal to the old one is read.
    StartupScreen::readLogTail("new\n", 4, old, old, changed, lines);
    // Comparing stamps again would have rejected this text; the flag set by the previous call
    // decides.
    EXPECT_EQ(lines, (Lines{"new"}));
    // A file that cannot be read keeps the lines.
    StartupScreen::readLogTail("other\n", 6, StartupScreen::FileStamp{}, old, changed, lines);
    EXPECT_EQ(lines, (Lines{"new"}));
}

TEST(StartupScreenLog, ALongFileIsReadFromInsideItsLastWindow)
{
    Lines lines{"status"};
    bool changed = false;
    const std::string tail = "rtial\nlast\n";
    // The file size given is three windows while the text is only its end, so reading must have
    // started inside a line and "rtial" is dropped.
    StartupScreen::readLogTail(tail, StartupScreen::tailWindow * 3, stamp(StartupScreen::tailWindow * 3, 5),
                               StartupScreen::FileStamp{}, changed, lines);
    EXPECT_EQ(lines, (Lines{"last"}));
}

TEST(StartupScreenLog, LoadingLineCountsDotsAndSeconds)
{
    EXPECT_EQ(StartupScreen::loadingText(0, 0), "Loading.   0 s");
    EXPECT_EQ(StartupScreen::loadingText(400, 0), "Loading..   0 s");
    // The seconds come from the difference, 13600 - 800 = 12800 ms, but the dots follow the first
    // time alone: 13600 / 400 = 34, and 34 % 3 = 1 gives two dots. From the difference, 32 % 3 = 2
    // would give three.
    EXPECT_EQ(StartupScreen::loadingText(12800 + 800, 800), "Loading..   12 s");
    // After three steps of 400 ms the dots start again at one.
    EXPECT_EQ(StartupScreen::loadingText(1200, 0), "Loading.   1 s");
}

TEST(StartupScreenWindow, CloseTwiceAndWithoutDisplayReturnsAtOnce)
{
    StartupScreen screen;
    const char* display = std::getenv("DISPLAY");
    // Copied into a string, because the pointer from getenv may not stay valid once the variable
    // is removed.
    const std::string saved = display ? display : "";
    unsetenv("DISPLAY");
    screen.show("Starting project selector...");
    // Restored before the checks, so that later window tests still find the display even if one
    // fails.
    if (!saved.empty())
        setenv("DISPLAY", saved.c_str(), 1);
    EXPECT_FALSE(screen.windowCreated);
    const auto start = std::chrono::steady_clock::now();
    // Must return promptly although no window was ever opened, and so must the repeat.
    screen.close();
    screen.close();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
}

TEST(StartupScreenWindow, UnderXShowsCentredAndClosesTwice)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs an X server";
    StartupScreen screen;
    screen.show("Starting project selector...");
    ASSERT_TRUE(screen.windowCreated);
    // Centred on the monitor it opened on, whatever the screen's size.
    const SDL_Rect monitor = monitorUnderPointer();
    ASSERT_GT(monitor.w, 0);
    // The window is 760 x 550. On a 1920 x 1080 monitor at the origin it would sit at (580, 265);
    // the monitor's own offset is added for a second screen.
    EXPECT_EQ(screen.windowX, monitor.x + (monitor.w - 760) / 2);
    EXPECT_EQ(screen.windowY, monitor.y + (monitor.h - 550) / 2);
    EXPECT_EQ(screen.lines, (Lines{"Starting project selector..."}));
    const auto start = std::chrono::steady_clock::now();
    screen.close();
    // The first call has already closed the window, so this one must find nothing left to wait
    // for.
    screen.close();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
}
