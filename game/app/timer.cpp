/*
 * Turns the clock's millisecond readings into a capped step in seconds on each Tick; pausing also
 * pauses the clock, so paused time never enters a step.
 */
#include "game/app/timer.h"

TTimer::TTimer()
{
    mClock.SetTime(0);
    mClock.Start();
}

void TTimer::Tick()
{
    uint32_t now = mClock.GetTime();
    if (!mPaused)
        mStep = static_cast<float>(now - mLastTick) / 1000.0f;  // unsigned: survives the wrap
    mLastTick = now;
    if (mStep > kMaxStep)
        mStep = kMaxStep;
}

void TTimer::SetPaused(bool paused)
{
    mPaused = paused;
    if (paused)
        mClock.Pause();
    else
        mClock.Start();
}
