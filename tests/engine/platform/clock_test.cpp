#include "engine/system/clock.h"

#include "engine/os/time.h"
#include "engine/platform/platform.h"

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

TEST_F(ClockTest, SurvivesTheSystemTimerWrapping)
{
    os::SetManualTime(0xFFFFFF00u);
    TClock clock;
    clock.Start();
    os::AdvanceManualTime(0x200);
    EXPECT_EQ(clock.GetTime(), 0x200u);
}

}  // namespace
