#include "engine/system/clock.h"

#include "engine/system/timer.h"

uint32_t TClock::GetTime() const
{
    if (mPaused)
        return mPausedValue;
    return mBase + (GetEngineTimer() - mStartMark) - mPausedTotal;
}

uint32_t TClock::SetTime(uint32_t t)
{
    mStartMark = GetEngineTimer();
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
