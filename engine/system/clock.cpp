#include "engine/system/clock.h"

#include "engine/system/timer.h"

// The timer as this clock last saw it or later. A reading a little behind the latest one was taken
// out of order and is no time at all; any other is time gone by, however long (a clock that runs
// for weeks counts every millisecond until the 32-bit count itself wraps).
uint32_t TClock::ReadTimer() const
{
    uint32_t now = GetEngineTimer();
    if (!IsTimerStepBack(mLastReading, now))
        mLastReading = now;
    return mLastReading;
}

uint32_t TClock::GetTime() const
{
    if (mPaused)
        return mPausedValue;
    return mBase + (ReadTimer() - mStartMark - mPausedTotal);
}

uint32_t TClock::SetTime(uint32_t t)
{
    mStartMark = mLastReading = GetEngineTimer();
    mBase = t;
    mPausedValue = t;
    mPausedTotal = 0;
    return t;
}

void TClock::Start()
{
    if (!mPaused)
        return;
    mPaused = false;
    if (!mStarted) {
        mStarted = true;
        SetTime(0);
        return;
    }
    mPausedTotal += GetTime() - mPausedValue;
}

bool TClock::Pause()
{
    if (mPaused)
        return true;
    mPausedValue = GetTime();
    mPaused = true;
    return false;
}

void TClock::Reset()
{
    SetTime(0);
    mPaused = true;
}
