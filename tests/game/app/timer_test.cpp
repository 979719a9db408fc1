/*
 * Tests the frame timer under the manual clock, which SetUp switches on at 5000 ms and TearDown
 * switches off. Each test advances the clock by hand, calls Tick, and reads the step in seconds
 * from GetDelta.
 */
#include "game/app/timer.h"

#include "engine/os/time.h"

#include <gtest/gtest.h>

namespace {

class TimerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        os::UseManualClock(true);
        os::SetManualTime(5000);
    }
    void TearDown() override { os::UseManualClock(false); }
};

TEST_F(TimerTest, StepIsTheFrameTimeCappedAtSixtyMilliseconds)
{
    TTimer timer;
    struct Case {
        uint32_t frameMs;
        float step;
    } cases[] = {{16, 0.016f}, {250, 0.06f}, {60, 0.06f}, {0, 0.0f}, {61, 0.06f}, {1, 0.001f}};
    for (const Case& c : cases) {
        os::AdvanceManualTime(c.frameMs);
        timer.Tick();
        EXPECT_FLOAT_EQ(timer.GetDelta(), c.step) << c.frameMs << " ms";
    }
}

TEST_F(TimerTest, PausedTimeNeverCounts)
{
    TTimer timer;
    os::AdvanceManualTime(20);
    timer.Tick();
    // The 30 ms that pass while paused give a zero step.
    timer.SetPaused(true);
    os::AdvanceManualTime(30);
    timer.Tick();
    EXPECT_EQ(timer.GetDelta(), 0.0f);

    // The 5000 ms spent paused are dropped; only the 10 ms after unpausing count.
    os::AdvanceManualTime(5000);
    timer.SetPaused(false);
    os::AdvanceManualTime(10);
    timer.Tick();
    EXPECT_FLOAT_EQ(timer.GetDelta(), 0.010f);
}

TEST_F(TimerTest, EachTimerPausesAlone)
{
    TTimer game, panels;
    // Pausing game leaves panels untouched, so panels still sees the full 33 ms.
    game.SetPaused(true);
    os::AdvanceManualTime(33);
    game.Tick();
    panels.Tick();
    EXPECT_EQ(game.GetDelta(), 0.0f);
    EXPECT_FLOAT_EQ(panels.GetDelta(), 0.033f);
}

}  // namespace
