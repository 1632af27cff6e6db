/*
 * Checks how a frame's time becomes fixed updates, script calls and a scene load. The tests of
 * updateGameLogic pass it a RecordingServices, which carries the accumulated and fixed clocks from
 * frame to frame and logs the calls in order. A fixed update runs while the fixed clock, moving in
 * steps of 0.01 s, is strictly below the accumulated time. The last two tests also change
 * process-wide state and reset it at their end.
 */
#include <gtest/gtest.h>

#include <limits>

#include "Core/Engine.h"
#include "Core/Window.h"
#include "WindowDoubles.h"

using WindowDoubles::RecordingServices;

namespace
{
    int fixedUpdates(const RecordingServices& services)
    {
        return services.count("FixedUpdate");
    }
}

// Starts at 0, 0.01 up to 0.09 give ten updates. The eleventh comes because ten summed steps land
// just under the single-precision 0.1, which is about 0.1000000015. The exact list also pins the
// order, with queued objects destroyed both before and after the decals.
TEST(GameLogic, HundredMillisecondFrameRunsElevenFixedUpdatesThenUpdate)
{
    RecordingServices services;
    GX::Window::updateGameLogic(services, 100 / 1000.0f, 1.0f);
    std::vector<std::string> expected(11, "FixedUpdate");
    expected.insert(expected.end(), {"Update", "destroyQueuedObjects", "decals 0.100000", "destroyQueuedObjects"});
    EXPECT_EQ(services.calls, expected);
}

TEST(GameLogic, NoFixedUpdateWithoutScaledTime)
{
    struct Case
    {
        float deltaTime;
        float timeScale;
    };
    // Either factor being zero makes the scaled time zero, so 0 < 0 fails on every frame while
    // Update still runs.
    for (const Case c : {Case{0.1f, 0.0f}, Case{0.0f, 1.0f}})
    {
        RecordingServices services;
        for (int frame = 0; frame < 3; ++frame)
            GX::Window::updateGameLogic(services, c.deltaTime, c.timeScale);
        EXPECT_EQ(fixedUpdates(services), 0) << c.deltaTime << " " << c.timeScale;
        EXPECT_EQ(services.count("Update"), 3);
    }
}

TEST(GameLogic, FixedUpdatesCatchUpWithoutCap)
{
    RecordingServices services;
    GX::Window::updateGameLogic(services, 0.005f, 1.0f);
    EXPECT_EQ(fixedUpdates(services), 1);  // 0 < 0.005
    GX::Window::updateGameLogic(services, 0.004f, 1.0f);
    EXPECT_EQ(fixedUpdates(services), 1);  // 0.01 is not below 0.009
    GX::Window::updateGameLogic(services, 2.0f, 1.0f);
    EXPECT_GE(fixedUpdates(services), 200);
}

TEST(GameLogic, AGameClockPastThreeDaysStillRunsAHundredFixedUpdatesAGameSecond)
{
    // 300 000 s lies past the reach of a single-precision sum plus the step.
    for (const double start : {0.0, 300000.0, 3.0e8})
    {
        SCOPED_TRACE(start);
        RecordingServices services;
        // Both clocks must start together, or the first frame would try to catch up the whole
        // difference. At 300 000 single-precision values lie 0.03125 apart, so adding 0.01 would
        // change nothing.
        services.accumulatedTime = services.fixedUpdateTime = start;
        std::vector<int> perSecond;
        for (int second = 0; second < 5; ++second)
        {
            const int before = fixedUpdates(services);
            for (int frame = 0; frame < 60; ++frame)
                GX::Window::updateGameLogic(services, 1.0f / 60.0f, 1.0f);
            perSecond.push_back(fixedUpdates(services) - before);
        }
        // 60 frames of the single-precision 1/60 s are a hair over a second: one second in five
        // may gather the extra update.
        int total = 0;
        for (int n : perSecond)
        {
            EXPECT_GE(n, 100);
            EXPECT_LE(n, 101);
            total += n;
        }
        EXPECT_LE(total, 501);
        EXPECT_EQ(services.count("Update"), 300);
    }
}

// An infinite total could never be caught up by the fixed clock, and a NaN total would fail every
// later comparison, so such a frame must leave the accumulated time untouched.
TEST(GameLogic, AScaleThatIsNoNumberGathersNoTime)
{
    for (const float scale : {std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                              std::numeric_limits<float>::quiet_NaN()})
    {
        RecordingServices services;
        GX::Window::updateGameLogic(services, 0.1f, scale);
        GX::Window::updateGameLogic(services, 0.1f, scale);
        EXPECT_EQ(fixedUpdates(services), 0) << scale;
        EXPECT_EQ(services.count("Update"), 2);
        // A sound frame after it runs as before.
        GX::Window::updateGameLogic(services, 0.035f, 1.0f);
        // Starts at 0, 0.01, 0.02 and 0.03 lie below 0.035. Exactly four shows that the bad frames
        // added nothing.
        EXPECT_EQ(fixedUpdates(services), 4) << scale;
    }
    // A huge finite scale runs every update it asks for.
    RecordingServices services;
    GX::Window::updateGameLogic(services, 0.01f, 1000.0f);
    EXPECT_EQ(fixedUpdates(services), 1000);
}

TEST(GameLogic, RequestedSceneIsTakenOnce)
{
    GX::Engine::getSingleton()->assetsPath = "/game/Assets/";
    RecordingServices services;
    services.requestedScene = "Scenes/Two.scene";
    GX::Window::updateGameLogic(services, 0.0f, 1.0f);
    // The first frame emptied the request when it took it, so this one finds no scene to load.
    GX::Window::updateGameLogic(services, 0.0f, 1.0f);
    EXPECT_EQ(services.count("loadScene /game/Assets/Scenes/Two.scene"), 1);
    GX::Engine::getSingleton()->assetsPath.clear();
}

TEST(GameLogic, BothProgramsRunOnTheEngineServicesOnceInstalled)
{
    GX::RuntimeServices::set(nullptr);
    // The pointer form of dynamic_cast gives null on a mismatch instead of throwing.
    EXPECT_EQ(dynamic_cast<GX::EngineServices*>(&GX::RuntimeServices::get()), nullptr)
        << "the core's defaults start no renderer";
    GX::Application::installServices();
    EXPECT_EQ(&GX::RuntimeServices::get(), &GX::Application::services());
    GX::RuntimeServices::set(nullptr);
}
