/*
 * Tests the utilities singleton: script functions called through a window script's Lua state set
 * its flags and pause chosen timers, and a tick advances every unpaused timer by what the manual
 * clock moved. Each test starts a manual clock at 1000 and destroys the singleton afterwards, so
 * the next test's Create starts fresh.
 */
#include "game/app/utils.h"

#include "engine/os/time.h"
#include "engine/uiscript/windowscript.h"

#include <gtest/gtest.h>

namespace {

class UtilsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A manual clock makes timer deltas exact.
        os::UseManualClock(true);
        os::SetManualTime(1000);
    }
    void TearDown() override
    {
        TUtils::Destroy();
        os::UseManualClock(false);
    }
    TWindowScript script;
};

} // namespace

TEST_F(UtilsTest, ScriptFunctionsSetTheFlagsAndPauseTheirTimers)
{
    TUtils* utils = TUtils::Create(script.GetState());
    EXPECT_EQ(TUtils::Get(), utils);
    EXPECT_FALSE(utils->mPauseMenuCanShow);
    EXPECT_EQ(utils->mLoadPart, -1);
    EXPECT_TRUE(utils->mStartLoader);
    ASSERT_TRUE(script.DoLuaString("SetPauseMenuCanShow(1); SetConfirmExitCanShow(nil); SetLoadPart(2.9);"
                                   "SetGamePause(true); SetPanelSpritePause(true)"));
    EXPECT_TRUE(utils->mPauseMenuCanShow);
    EXPECT_FALSE(utils->mConfirmExitCanShow);
    // SetLoadPart(2.9) stores 2, so the number is truncated, not rounded.
    EXPECT_EQ(utils->mLoadPart, 2);
    for (int i = 0; i < TUtils::kTimerCount; ++i)
        EXPECT_EQ(utils->mTimers[i].IsPaused(), i == TUtils::kGameTimer || i == TUtils::kPanelSpriteTimer) << i;
}

TEST_F(UtilsTest, TickStepsEveryTimerButThePausedOne)
{
    TUtils* utils = TUtils::Create(nullptr);
    utils->SetGamePause(true);
    // 16 ms on the clock becomes a delta of 0.016 seconds for each unpaused timer.
    os::AdvanceManualTime(16);
    utils->TickTimers();
    for (int i = 0; i < TUtils::kTimerCount; ++i)
        EXPECT_FLOAT_EQ(utils->mTimers[i].GetDelta(), i == TUtils::kGameTimer ? 0.0f : 0.016f) << i;
    // A second instance replaces the first.
    EXPECT_NE(TUtils::Create(nullptr), nullptr);
    // The replacing instance's game timer starts unpaused; the first instance's pause does not
    // carry over.
    EXPECT_FALSE(TUtils::Get()->mTimers[TUtils::kGameTimer].IsPaused());
}
