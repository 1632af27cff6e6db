// The Player's command line, window flags, start-up logo fade and the heap readied for its first scene.

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include "PlayerStartup.h"

using GX::PlayerStartup::Arguments;
using GX::PlayerStartup::Logo;

namespace
{
    // Puts the program's path in front as argv[0], so the lists in the tests begin with the first
    // real argument. The "/games/" passed last is the executable's folder, which serves as the
    // project root when none is given.
    Arguments read(std::vector<const char*> args)
    {
        args.insert(args.begin(), "/games/Player");
        return GX::PlayerStartup::readArguments(int(args.size()), args.data(), "/games/");
    }
}

TEST(PlayerArguments, NoArgumentsKeepTheDefaults)
{
    const Arguments a = read({});
    EXPECT_EQ(a.projectRoot, "/games/");
    EXPECT_EQ(a.scriptsFolder, "");
    EXPECT_EQ(a.firstScene, "");
    EXPECT_FALSE(a.useLibrary);
    EXPECT_EQ(a.width, 1280);
    EXPECT_EQ(a.height, 800);
    EXPECT_FALSE(a.fullScreen);
    EXPECT_FALSE(a.debugConsole);
    EXPECT_FALSE(a.sizeGiven);
}

TEST(PlayerArguments, PositionsAndTheirExactTests)
{
    struct Case
    {
        std::vector<const char*> args;
        bool useLibrary, fullScreen, debugConsole, sizeGiven;
        int width, height;
    };
    // Sizes are read as C's atoi reads them: leading blanks are skipped, a sign is taken, and
    // reading stops at the first other character. "  -12px" gives -12, "+7" gives 7 and "abc"
    // gives 0, with no lower limit applied. The words must match exactly and in their own
    // position, and an argument after the eighth changes nothing.
    const Case cases[] = {
        {{"/p/", "", "", "useLibrary"}, true, false, false, false, 1280, 800},
        {{"/p/", "", "", "UseLibrary"}, false, false, false, false, 1280, 800},
        {{"/p/", "", "", "useLibrary "}, false, false, false, false, 1280, 800},
        {{"/p/", "", "", "", "640"}, false, false, false, true, 640, 800},
        {{"/p/", "", "", "", "abc", "480"}, false, false, false, true, 0, 480},
        {{"/p/", "", "", "", "  -12px", "+7"}, false, false, false, true, -12, 7},
        {{"/p/", "", "", "", "640", "480", "true"}, false, true, false, true, 640, 480},
        {{"/p/", "", "", "", "640", "480", "True"}, false, false, false, true, 640, 480},
        {{"/p/", "", "", "", "640", "480", "1"}, false, false, false, true, 640, 480},
        {{"/p/", "", "", "", "640", "480", "", "/d"}, false, false, true, true, 640, 480},
        {{"/p/", "", "", "", "640", "480", "/d"}, false, false, false, true, 640, 480},
        {{"/p/", "", "", "/d", "640", "480", "", "/D"}, false, false, false, true, 640, 480},
        {{"/p/", "", "", "", "640", "480", "", "/d", "/d"}, false, false, true, true, 640, 480},
    };
    for (const Case& c : cases)
    {
        const Arguments a = read(c.args);
        SCOPED_TRACE(c.args.size());
        EXPECT_EQ(a.useLibrary, c.useLibrary);
        EXPECT_EQ(a.fullScreen, c.fullScreen);
        EXPECT_EQ(a.debugConsole, c.debugConsole);
        EXPECT_EQ(a.sizeGiven, c.sizeGiven);
        EXPECT_EQ(a.width, c.width);
        EXPECT_EQ(a.height, c.height);
    }
}

TEST(PlayerArguments, TextArgumentsArriveUnchanged)
{
    const char* odd = "with spaces \"quoted\" Grüße";
    const Arguments a = read({"/p/a b/", odd, odd});
    EXPECT_EQ(a.projectRoot, "/p/a b/");
    EXPECT_EQ(a.scriptsFolder, odd);
    EXPECT_EQ(a.firstScene, odd);
    // A root gets its closing separator; an empty one keeps the executable's folder.
    EXPECT_EQ(read({"/p/q"}).projectRoot, "/p/q/");
    EXPECT_EQ(read({""}).projectRoot, "/games/");
}

TEST(PlayerWindowFlags, WindowedFullScreenAndDesktop)
{
    // Exclusive mode counts only together with full screen, so both windowed calls give 36.
    // Exclusive full screen adds 1 to that, and desktop full screen adds 4097.
    EXPECT_EQ(GX::PlayerStartup::windowFlags(false, false), 36u);
    EXPECT_EQ(GX::PlayerStartup::windowFlags(false, true), 36u);
    EXPECT_EQ(GX::PlayerStartup::windowFlags(true, true), 37u);
    EXPECT_EQ(GX::PlayerStartup::windowFlags(true, false), 4133u);
}

TEST(PlayerLogo, FadesInHoldsFadesOutAndEndsInFrame41)
{
    Logo logo;
    std::vector<float> alphas;
    int frames = 0;
    // The call returns true for each frame that still shows the logo. The limit of 100 turns a
    // logo that never ends into a failure instead of a hang.
    while (logo.advance(0.1f))
    {
        alphas.push_back(logo.alpha);
        ASSERT_LT(++frames, 100);
    }
    // Frames 1..40 advance the logo; frame 41 ends it.
    ASSERT_EQ(alphas.size(), 40u);
    // Alpha moves by a third in each step of 0.1. It reaches 1 in the third frame (index 2) and
    // holds; on the way out it is 2/3 at index 36, 0 at index 38 and -1/3 at index 39. The value
    // is not clamped, so the last shown frame has a negative alpha.
    EXPECT_FLOAT_EQ(alphas[0], 0.33333334f);
    EXPECT_FLOAT_EQ(alphas[2], 1.0f);
    EXPECT_FLOAT_EQ(alphas[19], 1.0f);
    EXPECT_FLOAT_EQ(alphas[36], 0.6666667f);
    EXPECT_NEAR(alphas[38], 0.0f, 1e-6f);
    EXPECT_FLOAT_EQ(alphas[39], -0.33333334f);
    // A logo that has ended stays ended, and a further call leaves its alpha alone.
    EXPECT_FALSE(logo.advance(0.1f));
    EXPECT_FLOAT_EQ(logo.alpha, -0.33333334f);
}

TEST(PlayerLogo, AnyArgumentEndsItOnTheFirstFrameUnseen)
{
    Logo logo;
    // With the elapsed time already at the full duration, the first call must report the end
    // before it touches alpha.
    logo.elapsed = Logo::duration;
    EXPECT_EQ(logo.alpha, 0.0f);
    EXPECT_FALSE(logo.advance(0.1f));
    EXPECT_EQ(logo.alpha, 0.0f);
}

TEST(PlayerStartup, FirstSceneHeapIsTenTimesTheFileWithinItsBounds)
{
    const std::uint64_t mb = 1u << 20;
    // A missing file gives 0, while an empty one still gets the lower bound of 8 MB. Between the
    // bounds the size is multiplied by ten: half a megabyte would give 5 and is raised to 8, 25
    // give 250, and 26 would give 260 and are cut to 256. The last case has to reach the upper
    // bound although ten times its size does not fit in 64 bits.
    const std::vector<std::pair<std::optional<std::uint64_t>, std::size_t>> cases = {
        {std::nullopt, 0},
        {0, 8 * mb},
        {mb / 2, 8 * mb},
        {3 * mb, 30 * mb},
        {25 * mb, 250 * mb},
        {26 * mb, 256 * mb},
        {std::numeric_limits<std::uint64_t>::max(), 256 * mb},
    };
    for (const auto& [file, heap] : cases)
        EXPECT_EQ(GX::PlayerStartup::firstSceneHeap(file), heap) << (file ? *file : 0);
}
