#include "engine/system/clock.h"

#include "engine/os/time.h"
#include "engine/platform/platform.h"
#include "engine/system/timer.h"

#include <gtest/gtest.h>

namespace {

class ClockTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        os::UseManualClock(true);
        os::SetManualTime(10000);
    }
    void TearDown() override { os::UseManualClock(false); }
};

TEST_F(ClockTest, PlatformTimerFollowsTheSystemTimeWithoutAnEngineObject)
{
    EXPECT_EQ(GetPlatform(), nullptr);
    EXPECT_EQ(TPlatform::GetTimer(), 10000u);
    os::AdvanceManualTime(25);
    EXPECT_EQ(TPlatform::GetTimer(), 10025u);
}

TEST_F(ClockTest, FirstStartSetsZeroAndResetPausesAtZero)
{
    TClock clock;
    EXPECT_TRUE(clock.IsPaused());
    os::AdvanceManualTime(300);
    EXPECT_EQ(clock.GetTime(), 0u);
    clock.Start();
    EXPECT_EQ(clock.GetTime(), 0u);
    os::AdvanceManualTime(120);
    EXPECT_EQ(clock.GetTime(), 120u);

    clock.Reset();
    EXPECT_TRUE(clock.IsPaused());
    os::AdvanceManualTime(50);
    EXPECT_EQ(clock.GetTime(), 0u);
}

TEST_F(ClockTest, ResumesAtThePausedValue)
{
    TClock clock;
    clock.Start();
    os::AdvanceManualTime(500);
    EXPECT_FALSE(clock.Pause());
    EXPECT_TRUE(clock.Pause());  // already paused
    os::AdvanceManualTime(2000);
    EXPECT_EQ(clock.GetTime(), 500u);
    clock.Start();
    EXPECT_EQ(clock.GetTime(), 500u);
    EXPECT_EQ(clock.GetPausedTotal(), 2000u);
    os::AdvanceManualTime(40);
    EXPECT_EQ(clock.GetTime(), 540u);
    clock.Start();  // running: no change
    EXPECT_EQ(clock.GetTime(), 540u);
}

TEST_F(ClockTest, SetTimeKeepsThePausedState)
{
    TClock clock;
    clock.Start();
    EXPECT_EQ(clock.SetTime(7000), 7000u);
    os::AdvanceManualTime(10);
    EXPECT_EQ(clock.GetTime(), 7010u);
    clock.Pause();
    EXPECT_EQ(clock.SetTime(3), 3u);
    EXPECT_TRUE(clock.IsPaused());
    EXPECT_EQ(clock.GetTime(), 3u);
}

// A timer read on another thread, or across a portal pause's edge, can stand still or be a
// millisecond behind the one the clock last saw; the clock then stays put instead of wrapping.
TEST_F(ClockTest, ATimerThatStandsStillOrStepsBackNeitherWrapsNorMovesTheClockBack)
{
    TClock started;
    started.Start();
    os::SetManualTime(9999);
    EXPECT_EQ(started.GetTime(), 0u);
    os::SetManualTime(10010);
    EXPECT_EQ(started.GetTime(), 10u);

    TClock resumed;
    resumed.Start();
    os::AdvanceManualTime(500);
    resumed.Pause();
    os::AdvanceManualTime(2000);
    resumed.Start();
    os::SetManualTime(os::GetMilliseconds() - 1);
    EXPECT_EQ(resumed.GetTime(), 500u);  // never back
    resumed.Pause();
    os::SetManualTime(os::GetMilliseconds() - 1);
    resumed.Start();  // a span paused of -1 ms
    EXPECT_EQ(resumed.GetTime(), 500u);
    EXPECT_EQ(resumed.GetPausedTotal(), 2000u);
    os::AdvanceManualTime(7);  // 5 ms beyond the latest time the clock saw
    EXPECT_EQ(resumed.GetTime(), 505u);
}

// Spans are unsigned and wrap only with the timer's whole 32-bit turn (49.7 days): a clock that ran
// or stood paused for 24.9 days or more has counted every millisecond of it.
TEST_F(ClockTest, LongSpansCountInFull)
{
    for (uint32_t span : {0x7FFFFFFFu, 0x80000000u, 0xC0000000u, 0xFFFF0000u}) {
        SCOPED_TRACE(span);
        EXPECT_EQ(TimeSince(1000, 1000 + span), span);
        os::SetManualTime(1000);
        TClock clock;
        clock.Start();
        os::SetManualTime(1000 + span);
        EXPECT_EQ(clock.GetTime(), span);
        os::AdvanceManualTime(10);
        EXPECT_EQ(clock.GetTime(), span + 10);
        clock.Pause();
        os::AdvanceManualTime(span);
        EXPECT_EQ(clock.GetTime(), span + 10);
        clock.Start();
        EXPECT_EQ(clock.GetTime(), span + 10);
        os::AdvanceManualTime(5);
        EXPECT_EQ(clock.GetTime(), span + 15);
    }
    EXPECT_EQ(TimeSince(1000, 999), 0u);  // read out of order: no time at all
}

TEST_F(ClockTest, SurvivesTheSystemTimerWrapping)
{
    os::SetManualTime(0xFFFFFF00u);
    TClock clock;
    clock.Start();
    os::AdvanceManualTime(0x200);
    EXPECT_EQ(clock.GetTime(), 0x200u);
}

}  // namespace
