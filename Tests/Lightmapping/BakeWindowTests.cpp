/*
 * Tests the progress window from outside, as the X server shows it: xdotool finds and clicks it,
 * and capture reads its pixels over a connection of its own. The tests begin a BakeProgress, set a
 * stage and step it by hand in place of a baker. The window's text is refreshed on the window's
 * own thread, so they wait on getView with waitFor and then sleep briefly before a capture. Two
 * tests add an SDL window as the owner and pump its events, and the last ones collect the logged
 * warnings.
 */
#include <gtest/gtest.h>

#include <SDL.h>

// Before the X11 headers, whose macros clash with its names.
#include "Core/Debug.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <pngwrite/PNGWrite.h>

#include "Lightmapping/BakeProgress.h"

namespace fs = std::filesystem;
using GX::BakeProgress;

// The progress window as the X server shows it, driven by the server's own
// pointer (xdotool), and the owner window's input during a bake.
namespace
{
    // Returns what the shell command printed, without trailing newlines and spaces. The exit
    // status is dropped, so an empty string stands for both a failure and no output.
    std::string run(const std::string& command)
    {
        std::string out;
        if (FILE* pipe = popen(command.c_str(), "r"))
        {
            char buffer[256];
            while (std::fgets(buffer, sizeof buffer, pipe))
                out += buffer;
            pclose(pipe);
        }
        while (!out.empty() && (out.back() == '\n' || out.back() == ' '))
            out.pop_back();
        return out;
    }

    // Tries up to 100 times, at least 20 ms apart, because a window may appear some time after it
    // is asked for. 0 means not found, an id X gives to no window. The title stands between single
    // quotes in a shell command, so it must hold none itself.
    unsigned long findWindow(const std::string& title)
    {
        for (int i = 0; i < 100; ++i)
        {
            const std::string id = run("xdotool search --name '" + title + "' 2>/dev/null | head -1");
            if (!id.empty())
                return std::stoul(id);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return 0;
    }

    struct Shot
    {
        int width = 0, height = 0;
        std::vector<std::uint8_t> rgb;
        // Returns 0xRRGGBB. The coordinates are not checked, and a failed capture has no pixels to
        // read.
        std::uint32_t at(int x, int y) const
        {
            const std::size_t i = (std::size_t(y) * std::size_t(width) + std::size_t(x)) * 3;
            return (std::uint32_t(rgb[i]) << 16) | (std::uint32_t(rgb[i + 1]) << 8) | rgb[i + 2];
        }
    };

    Shot capture(unsigned long window, const std::string& file)
    {
        Shot shot;
        Display* display = XOpenDisplay(nullptr);
        if (!display)
            return shot;
        XWindowAttributes a{};
        if (XGetWindowAttributes(display, window, &a))
            if (XImage* image = XGetImage(display, window, 0, 0, unsigned(a.width), unsigned(a.height), AllPlanes, ZPixmap))
            {
                shot.width = a.width;
                shot.height = a.height;
                shot.rgb.resize(std::size_t(a.width) * std::size_t(a.height) * 3);
                for (int y = 0; y < a.height; ++y)
                    for (int x = 0; x < a.width; ++x)
                    {
                        // Takes red from bits 16 to 23, green from 8 to 15 and blue from 0 to 7,
                        // the layout of a 24-bit true-colour visual: 0x06B025 gives 0x06, 0xB0,
                        // 0x25.
                        const unsigned long p = XGetPixel(image, x, y);
                        std::uint8_t* o = &shot.rgb[(std::size_t(y) * std::size_t(a.width) + std::size_t(x)) * 3];
                        o[0] = std::uint8_t(p >> 16);
                        o[1] = std::uint8_t(p >> 8);
                        o[2] = std::uint8_t(p);
                    }
                XDestroyImage(image);
            }
        XCloseDisplay(display);
        std::vector<std::uint8_t> png;
        if (shot.width > 0 &&
            pngwrite::encodeRGB8(std::uint32_t(shot.width), std::uint32_t(shot.height),
                             [&](std::uint32_t row, std::uint8_t* out) {
                                 std::copy_n(&shot.rgb[std::size_t(row) * std::size_t(shot.width) * 3],
                                             std::size_t(shot.width) * 3, out);
                             },
                             png))
            std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(png.data()),
                                                          std::streamsize(png.size()));
        return shot;
    }

    void clickAt(unsigned long window, int x, int y)
    {
        const std::string w = std::to_string(window);
        run("xdotool mousemove --window " + w + " " + std::to_string(x) + " " + std::to_string(y));
        // A move to where the pointer already stands makes no motion, so the step of one pixel
        // makes sure of one. The click lands at x + 1.
        run("xdotool mousemove --window " + w + " " + std::to_string(x + 1) + " " + std::to_string(y));
        run("xdotool click 1");
    }

    // Calls ready on the calling thread about every 10 ms, so it may do work of its own, as the X
    // error test does with advance. False means the time ran out.
    bool waitFor(const std::function<bool()>& ready, int ms = 3000)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < end)
        {
            if (ready())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    fs::path outputFolder()
    {
        const fs::path p = fs::temp_directory_path() / ("norva-bake-window-" + std::to_string(::getpid()));
        fs::create_directories(p);
        return p;
    }
}

// The screenshots stay for a look when NORVA_KEEP_SHOTS is set.
class BakeWindowEnvironment : public ::testing::Environment
{
public:
    void TearDown() override
    {
        if (!std::getenv("NORVA_KEEP_SHOTS"))
            fs::remove_all(outputFolder());
    }
};
// Registered before main runs. googletest takes ownership and deletes the environment, so the
// pointer must not be deleted here.
static ::testing::Environment* const bakeWindowEnvironment =
    ::testing::AddGlobalTestEnvironment(new BakeWindowEnvironment);

class BakeWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A skip in SetUp also keeps the test body from running. command -v prints where xdotool
        // is found, or nothing when it is not installed.
        if (!std::getenv("DISPLAY") || run("command -v xdotool").empty())
            GTEST_SKIP() << "needs an X server and xdotool";
    }
    // A bake with the native window, its report in the test's folder.
    static BakeProgress begin(SDL_Window* owner = nullptr)
    {
        GX::BakeProgressOptions options;
        options.reportRoot = outputFolder();
        return BakeProgress::begin(owner, options);
    }
};

TEST_F(BakeWindow, ShowsTheStatusAndACancelClickGreysTheButton)
{
    const fs::path folder = outputFolder();
    BakeProgress p = begin();
    const unsigned long window = findWindow(BakeProgress::windowTitle);
    ASSERT_NE(window, 0u);
    p.stage("Lighting", "Map 1/1: Crate [64]", 4, "triangles");
    p.advance();
    p.advance();
    p.poll(true);
    ASSERT_TRUE(waitFor([&] { return p.getView().text.rfind("Lighting", 0) == 0; }));
    // The text in the view can be ahead of the pixels, so the drawing gets 100 ms more.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const Shot before = capture(window, (folder / "bake-window.png").string());
    ASSERT_EQ(before.width, BakeProgress::windowWidth);
    ASSERT_EQ(before.height, BakeProgress::windowHeight);
    // Half the bar is green, the rest the track; the button is enabled (its face grey).
    EXPECT_EQ(before.at(16 + 130, 249), 0x06B025u);
    // Two of four steps are done, so x = 146 must be filled and x = 416 not.
    EXPECT_EQ(before.at(16 + 400, 249), 0xE6E6E6u);
    EXPECT_EQ(before.at(560, 240), 0xE1E1E1u);

    clickAt(window, 605, 250);
    ASSERT_TRUE(waitFor([&] { return p.isCancelRequested(); }));
    ASSERT_TRUE(waitFor([&] {
        return p.getView().text.find("Cancellation requested; waiting for a safe checkpoint...") != std::string::npos;
    }));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const Shot after = capture(window, (folder / "bake-window-cancelled.png").string());
    // A greyed button: the face colour of the window.
    EXPECT_EQ(after.at(560, 240), 0xF0F0F0u);
    EXPECT_FALSE(p.getView().cancelEnabled);
    // The click only sets the request; the bake learns of it as an exception from its next step.
    EXPECT_THROW(p.advance(), GX::BakeCancelled);
}

// A bake's warning is the status text's last line, drawn at once: below the
// lines the window showed before, dark text where there was none.
TEST_F(BakeWindow, AWarningIsTheStatusTextsLastLine)
{
    const fs::path folder = outputFolder();
    BakeProgress p = begin();
    const unsigned long window = findWindow(BakeProgress::windowTitle);
    ASSERT_NE(window, 0u);
    p.stage("Allocating lightmaps", "", 0, "");
    ASSERT_TRUE(waitFor([&] { return p.getView().text.rfind("Allocating lightmaps", 0) == 0; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const Shot before = capture(window, (folder / "bake-window-before-warning.png").string());
    const std::string warning = "Nothing was baked: no static objects";
    p.warn(warning);
    // Well before the next tick of the window's 250 ms refresh.
    ASSERT_TRUE(waitFor([&] {
        const std::string text = p.getView().text;
        // The text must end with the warning and be longer than it, so there are still status
        // lines above it.
        return text.size() > warning.size() && text.compare(text.size() - warning.size(), warning.size(), warning) == 0;
    }, 200));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const Shot after = capture(window, (folder / "bake-window-warning.png").string());
    ASSERT_EQ(before.width, after.width);
    // Dark pixels of the status text (x 16 .. 656, y 16 .. 231) per line of 13 pixels: the last line that has
    // any, before and after.
    auto lastTextLine = [](const Shot& shot) {
        // Finds the lowest row with a dark pixel, taking a blue byte below 0x60 as dark; -1 when
        // there is none.
        int last = -1;
        for (int y = 16; y < 231; ++y)
            for (int x = 16; x < 656; ++x)
                if ((shot.at(x, y) & 0xFF) < 0x60)
                {
                    last = y;
                    break;
                }
        return last;
    };
    // One more line moves the last dark row down by about 13. Asking for more than 8 leaves room
    // for lines that end in letters with or without tails.
    EXPECT_GT(lastTextLine(after), lastTextLine(before) + 8);
}

TEST_F(BakeWindow, TheMarqueeMovesWhileTheTotalIsUnknown)
{
    const fs::path folder = outputFolder();
    BakeProgress p = begin();
    const unsigned long window = findWindow(BakeProgress::windowTitle);
    ASSERT_NE(window, 0u);
    p.stage("Building shadow acceleration", "", 0, "");
    // Two steps show that the animation is running before the first capture.
    ASSERT_TRUE(waitFor([&] { return p.getView().marqueeSteps >= 2; }));
    const Shot first = capture(window, (folder / "bake-marquee-1.png").string());
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const Shot second = capture(window, (folder / "bake-marquee-2.png").string());
    ASSERT_EQ(first.width, second.width);
    int differing = 0;
    for (int x = 17; x < 540; ++x)
        differing += first.at(x, 249) != second.at(x, 249);
    EXPECT_GT(differing, 0) << "the marquee did not move";
    EXPECT_NE(p.getView().text.find("Work total unknown for this operation"), std::string::npos);
}

TEST_F(BakeWindow, AClickIntoTheOwnerDuringABakeNeverReplays)
{
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    SDL_Window* owner = SDL_CreateWindow("bake owner", 0, 0, 320, 240, SDL_WINDOW_SHOWN);
    ASSERT_NE(owner, nullptr);
    const unsigned long ownerId = findWindow("bake owner");
    ASSERT_NE(ownerId, 0u);
    // Pumps the queue for the given time and counts presses and releases, so one click gives 2.
    // Other events are thrown away on the way.
    auto buttonEvents = [](int ms) {
        int count = 0;
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < end)
        {
            SDL_Event e;
            while (SDL_PollEvent(&e))
                count += e.type == SDL_MOUSEBUTTONDOWN || e.type == SDL_MOUSEBUTTONUP;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return count;
    };
    buttonEvents(200);
    // Without a bake the click arrives.
    clickAt(ownerId, 100, 100);
    // The counter-check: without it, the 0 at the end could also mean that clicks never reach the
    // window.
    EXPECT_GT(buttonEvents(500), 0);
    {
        // The scope ends the bake before the last count, so a click handed on by finish or by the
        // destructor would still be seen.
        BakeProgress p = begin(owner);
        p.stage("Lighting", "", 10, "triangles");
        clickAt(ownerId, 120, 100);
        for (int i = 0; i < 20; ++i)
        {
            p.poll(true);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        p.finish("Completed");
    }
    EXPECT_EQ(buttonEvents(300), 0);
    SDL_DestroyWindow(owner);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// Bakes follow one another as a person bakes again and again: each shows its
// window on a thread of its own, draws its status text while the owner's
// events are pumped, and closes; none raises an X error.
TEST_F(BakeWindow, FiftyBakesInARowShowTheirWindowsWithoutAnXError)
{
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    SDL_Window* owner = SDL_CreateWindow("bake owner", 0, 0, 320, 240, SDL_WINDOW_SHOWN);
    ASSERT_NE(owner, nullptr);
    std::vector<std::string> warnings;
    GX::Debug::warningListener = [&](std::string m) { warnings.push_back(m); };
    for (int i = 0; i < 50; ++i)
    {
        BakeProgress p = begin(owner);
        p.stage("Lighting", "Map 1/1: Ground [" + std::to_string(64 + i) + "]", 10, "triangles");
        for (int k = 0; k < 10; ++k)
            p.advance();
        // At least one refresh of the window's text on its thread.
        ASSERT_TRUE(waitFor([&] { return p.getView().text.rfind("Lighting", 0) == 0; })) << "bake " << i;
        p.finish("Completed");
        SDL_Event e;
        while (SDL_PollEvent(&e))
        {
        }
    }
    GX::Debug::warningListener = nullptr;
    // The message after the check is evaluated only when it fails, so front is not called on an
    // empty vector.
    EXPECT_TRUE(warnings.empty()) << warnings.front();
    SDL_DestroyWindow(owner);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// The server drops the window's connection in the middle of a bake: the
// window ends with a warning in the log, the bake goes on to its end, and the
// next bake shows its window again.
TEST_F(BakeWindow, AnXErrorEndsTheWindowAndTheBakeGoesOn)
{
    std::vector<std::string> warnings;
    GX::Debug::warningListener = [&](std::string m) { warnings.push_back(m); };
    {
        BakeProgress p = begin();
        const unsigned long window = findWindow(BakeProgress::windowTitle);
        ASSERT_NE(window, 0u);
        Display* other = XOpenDisplay(nullptr);
        ASSERT_NE(other, nullptr);
        // XKillClient closes the connection of the client that made the window, not just the
        // window. The XSync after it waits until the server has handled that before this
        // connection closes.
        XKillClient(other, window);
        XSync(other, False);
        XCloseDisplay(other);
        p.stage("Lighting", "Map 1/1: Crate [64]", 100, "triangles");
        std::uint64_t steps = 0;
        // The waiting itself does the work: each try is one more step of the bake until the
        // warning comes. At one try per 10 ms for 3 seconds that can be up to about 300 steps,
        // past the stage's total of 100.
        ASSERT_TRUE(waitFor([&] {
            p.advance();
            ++steps;
            return !warnings.empty();
        })) << "the window's end is logged";
        for (int i = 0; i < 50; ++i)
            p.advance();
        // If the warning came at the fourth step, done must be 54. Steps past the total of 100
        // have to count too.
        EXPECT_EQ(p.getWork().done, steps + 50) << "every step counted after the window ended";
        p.finish("Completed");
    }
    GX::Debug::warningListener = nullptr;
    // One lost connection gives one warning, however many steps follow it.
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0], "Lighting progress window closed after an X error (the connection to the X server was lost); "
                           "the bake goes on");

    // The earlier window went with its connection, so a window found under this title belongs to
    // the new bake.
    BakeProgress next = begin();
    EXPECT_NE(findWindow(BakeProgress::windowTitle), 0u) << "the next bake has its window";
    next.finish("Completed");
}
