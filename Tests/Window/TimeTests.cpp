/*
 * Checks the frame clock's arithmetic: delta time, level and game totals, the scaled totals and
 * the averaged frame rate. The fixture swaps the tick source for a hand-moved millisecond clock,
 * so a test sets clock.now, calls Time::update and reads the static fields of Time. Those fields
 * outlive a test, which is why the fixture sets them again before each one.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Core/Debug.h"
#include "Core/Time.h"
#include "WindowDoubles.h"

using GX::Time;
using WindowDoubles::FakeClock;

namespace
{
    class TimeTest : public ::testing::Test
    {
    protected:
        // As a member it is built before SetUp runs, so Time::reset there already reads the fake
        // ticks.
        FakeClock clock;
        void SetUp() override
        {
            // Time::reset leaves the scale and the game totals alone, so they are set by hand.
            Time::timeScale = 1.0f;
            Time::frameRateTimer = 0.0f;
            Time::timeSinceGameStart = 0.0f;
            Time::timeSinceGameStartScaled = 0.0f;
            Time::reset();
        }
        void TearDown() override { Time::timeScale = 1.0f; }
    };
}

TEST_F(TimeTest, FirstUpdateMeasuresFromReset)
{
    clock.now = 5000;
    Time::reset();
    clock.now = 5040;
    Time::update();
    EXPECT_FLOAT_EQ(Time::deltaTime, 0.04f);
    // A 40 ms frame is 1000 / 40 = 25 frames a second.
    EXPECT_EQ(Time::frameRateSamples[0], 25);
    EXPECT_EQ(Time::frameRateSamples[1], 0);
}

TEST_F(TimeTest, ZeroLengthFrameAddsNothing)
{
    clock.now = 100;
    Time::update();
    const float scaled = Time::timeSinceLevelStartScaled;
    Time::update();
    EXPECT_EQ(Time::deltaTime, 0.0f);
    EXPECT_EQ(Time::timeSinceLevelStartScaled, scaled);
    // A rate taken from a zero delta would be infinite, and converting that to int is undefined.
    for (int sample : Time::frameRateSamples)
        EXPECT_GE(sample, 0);
}

TEST_F(TimeTest, TickWrapAroundGivesShortFrame)
{
    clock.now = 0xFFFFFFF0u;
    Time::reset();
    // Unsigned subtraction wraps: 0x10 - 0xFFFFFFF0 is 0x20, which is 32.
    clock.now = 0x10u;  // 32 ms later, past the wrap
    Time::update();
    EXPECT_FLOAT_EQ(Time::deltaTime, 0.032f);
}

TEST_F(TimeTest, ResetRestartsLevelTotalsOnly)
{
    Time::timeScale = 0.5f;
    clock.now += 200;
    Time::update();
    EXPECT_FLOAT_EQ(Time::timeSinceLevelStart, 0.2f);
    EXPECT_FLOAT_EQ(Time::timeSinceLevelStartScaled, 0.1f);
    Time::reset();
    EXPECT_EQ(Time::timeSinceLevelStart, 0.0f);
    EXPECT_EQ(Time::timeSinceLevelStartScaled, 0.0f);
    EXPECT_EQ(Time::deltaTime, 0.0f);
    EXPECT_FLOAT_EQ(Time::timeSinceGameStart, 0.2f);
    EXPECT_FLOAT_EQ(Time::timeSinceGameStartScaled, 0.1f);
    EXPECT_FLOAT_EQ(Time::timeScale, 0.5f);
}

TEST_F(TimeTest, TimeScaleZeroStopsScaledTotals)
{
    Time::timeScale = 0.0f;
    for (int i = 0; i < 3; ++i)
    {
        clock.now += 16;
        Time::update();
    }
    EXPECT_EQ(Time::timeSinceLevelStartScaled, 0.0f);
    EXPECT_FLOAT_EQ(Time::timeSinceLevelStart, 0.048f);
}

TEST_F(TimeTest, FrameRateIsTheSampleAverageEveryHalfSecond)
{
    // Frames of 10 ms: once the timer has gathered 0.5 s the next update
    // refreshes the rate as the average of all 60 slots (zeros included),
    // by integer division.
    int frames = 0;
    for (; frames < 60; ++frames)
    {
        clock.now += 10;
        Time::update();
        if (Time::frameRate != 0)
            break;
    }
    // The break skips the loop's own increment, so this makes frames the number of updates run.
    // Without a refresh it ends at 61 and fails the upper bound.
    ++frames;
    ASSERT_GE(frames, 51);
    ASSERT_LE(frames, 52);
    // Each 10 ms frame adds a sample of 100, so 51 frames give 5100 / 60 = 85 and 52 give 86.
    EXPECT_EQ(Time::frameRate, frames * 100 / 60);
    EXPECT_EQ(Time::frameRateTimer, 0.0f);
}

TEST_F(TimeTest, AScaleThatIsNoNumberIsRefusedWithAnError)
{
    std::vector<std::string> errors;
    // The listener holds a reference to the local vector, so it has to be removed before the test
    // returns.
    GX::Debug::errorListener = [&errors](std::string m) { errors.push_back(m); };
    EXPECT_TRUE(Time::setTimeScale(2.5f));
    for (const float bad : {std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                            std::numeric_limits<float>::quiet_NaN()})
    {
        EXPECT_FALSE(Time::setTimeScale(bad));
        EXPECT_EQ(Time::timeScale, 2.5f);
    }
    ASSERT_EQ(errors.size(), 3u);
    EXPECT_EQ(errors[0], "Time scale Infinity is not a finite number; it stays 2.500000");
    // Zero and huge finite scales are taken.
    EXPECT_TRUE(Time::setTimeScale(0.0f));
    EXPECT_TRUE(Time::setTimeScale(1.0e30f));
    EXPECT_EQ(Time::timeScale, 1.0e30f);
    EXPECT_EQ(errors.size(), 3u);
    GX::Debug::clearListeners();
}
